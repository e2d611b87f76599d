/*
 * Drives achievements, rich presence, the overlay, controller kinds and handheld detection against
 * a Steam whose answers the tests set and whose traffic they count. The order matters:
 * SteamAPI_Init comes first, then the three global objects, then steam_FrameUpdate, which delivers
 * the stats and does the per-frame work, so many results are checked after a frame. The objects,
 * the achievement table and the game record are global, and the fixture resets them around its
 * tests. The two tests without the fixture clean up by hand.
 */
#include "game.h"
#include "host/steam.h"
#include "support/tempdir.h"
#include "wHook.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Numbers start at 1 and are padded to three digits: 7 gives QVK_Trophy_007, which is row 6 of the
// table.
std::string Trophy(int n)
{
    char name[32];
    std::snprintf(name, sizeof(name), "QVK_Trophy_%03d", n);
    return name;
}

class SteamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Delivering the stats overwrites names in the table, row 6 turning from QVK_Trophy_007
        // into Trophy 7, so the table is kept here and copied back in TearDown.
        std::memcpy(savedTable_, steam_AchievementTable, sizeof(savedTable_));
        steam_ResetState();
        steam_SetAvailable(true);
        game_Record = GameRecord{};
        host_SteamInputTypes[0] = host_SteamInputTypes[1] = 0;
        steam_InputRequery = 0;
    }
    void TearDown() override
    {
        // The objects go before the Steam state is reset, as deleting the achievements withdraws
        // their callbacks. Deleting null is allowed, which serves tests that made none; the
        // pointers are then cleared so that nothing reaches a freed object.
        delete steam_Achievements;
        delete steam_GameManager;
        delete steam_Presence;
        steam_Achievements = nullptr;
        steam_GameManager = nullptr;
        steam_Presence = nullptr;
        std::memcpy(steam_AchievementTable, savedTable_, sizeof(savedTable_));
        steam_ResetState();
        steam_SetAvailable(true);
        game_Record = GameRecord{};
    }
    // The entry's order: Steam first, then the three objects.
    void Start()
    {
        ASSERT_TRUE(SteamAPI_Init());
        steam_Achievements = new CSteamAchievements(steam_AchievementTable, STEAM_ACHIEVEMENT_COUNT);
        steam_GameManager = new CSteamGameManager;
        steam_Presence = new SteamRichPresence;
    }

private:
    SteamAchievementEntry savedTable_[STEAM_ACHIEVEMENT_COUNT];
};

TEST_F(SteamTest, AchievementsAreStoredAndTheFirstComesAfterAllOthers)
{
    EXPECT_STREQ(steam_AchievementTable[6].name, "QVK_Trophy_007");
    Start();
    EXPECT_EQ(steam_CallbackRegistrations(UserStatsReceived_t::k_iCallback), 1);
    // Before Steam has delivered the stats an achievement is dropped.
    EXPECT_EQ(steam_UnlockAchievement(7), 0);
    // The early unlock is lost, not queued: number 7 has to be unlocked again after the stats
    // arrive.
    EXPECT_FALSE(steam_IsAchievementStored(Trophy(7).c_str()));
    EXPECT_EQ(steam_StoreCount(), 0);

    steam_FrameUpdate();  // delivers the stats
    ASSERT_TRUE(steam_Achievements->Initialised());
    EXPECT_STREQ(steam_AchievementTable[6].name, "Trophy 7");

    EXPECT_EQ(steam_UnlockAchievement(7), 1);
    EXPECT_TRUE(steam_IsAchievementStored(Trophy(7).c_str()));
    EXPECT_FALSE(steam_IsAchievementStored(Trophy(1).c_str()));
    EXPECT_EQ(steam_StoreCount(), 1);

    for (int n = 2; n <= 42; ++n)
        steam_AwardTrophy(n);
    EXPECT_FALSE(steam_IsAchievementStored(Trophy(1).c_str()));
    const int stores = steam_StoreCount();
    EXPECT_EQ(steam_UnlockAchievement(43), 1);
    EXPECT_TRUE(steam_IsAchievementStored(Trophy(43).c_str()));
    EXPECT_TRUE(steam_IsAchievementStored(Trophy(1).c_str()));
    EXPECT_EQ(steam_StoreCount(), stores + 1);

    // A registration left behind would let Steam call into the freed object. The pointer is
    // cleared because TearDown deletes it too.
    delete steam_Achievements;
    steam_Achievements = nullptr;
    EXPECT_EQ(steam_CallbackRegistrations(UserStatsReceived_t::k_iCallback), 0);
    EXPECT_EQ(steam_CallbackRegistrations(UserStatsStored_t::k_iCallback), 0);
    EXPECT_EQ(steam_CallbackRegistrations(UserAchievementStored_t::k_iCallback), 0);
}

TEST_F(SteamTest, NumbersOutsideTheTablePassAnEmptyName)
{
    Start();
    steam_FrameUpdate();
    // 0 and 44 fall just outside the numbers 1 to 43. The call still succeeds and stores, but the
    // loop below shows that no real achievement is set by it.
    EXPECT_EQ(steam_UnlockAchievement(0), 1);
    EXPECT_EQ(steam_UnlockAchievement(44), 1);
    EXPECT_EQ(steam_StoreCount(), 2);
    for (int n = 1; n <= 43; ++n)
        EXPECT_FALSE(steam_IsAchievementStored(Trophy(n).c_str())) << n;
}

TEST_F(SteamTest, EarlierRunsCountTowardTheCompletionTrophy)
{
    for (int n = 2; n <= 42; ++n)
        steam_SetStoredAchievement(Trophy(n).c_str(), true);
    Start();
    steam_FrameUpdate();
    // This call takes a row from 0 while steam_UnlockAchievement takes a number from 1: row 0 is
    // trophy 1, row 1 is trophy 2 and row 42 is trophy 43, still locked here.
    EXPECT_EQ(steam_IsAchievementUnlocked(0), 0);
    EXPECT_EQ(steam_IsAchievementUnlocked(1), 1);
    EXPECT_EQ(steam_IsAchievementUnlocked(42), 0);
    EXPECT_EQ(steam_IsAchievementUnlocked(43), 0);  // past the table
    EXPECT_EQ(steam_IsAchievementUnlocked(-1), 0);
    EXPECT_FALSE(steam_Achievements->AllOthersAchieved());

    // The table-based check waits for every entry of the table.
    steam_AwardCompletionTrophy(5);
    EXPECT_FALSE(steam_IsAchievementStored(Trophy(1).c_str()));
    // Changes only what Steam holds; the game's table learns of it through the request and the
    // frame that delivers the answer.
    steam_SetStoredAchievement(Trophy(43).c_str(), true);
    steam_RequestCurrentStats();
    steam_FrameUpdate();
    // With the table complete, the argument decides: 1 awards nothing and 5 does.
    steam_AwardCompletionTrophy(1);
    EXPECT_FALSE(steam_IsAchievementStored(Trophy(1).c_str()));
    steam_AwardCompletionTrophy(5);
    EXPECT_TRUE(steam_IsAchievementStored(Trophy(1).c_str()));
}

TEST_F(SteamTest, RichPresenceByMenuAndLevel)
{
    struct Case {
        int inMenu, level;
        const char* value;
    };
    // Levels 6 and 15 share a value, and 23 and 26 both have none, yet each costs one write: a
    // change of level triggers it, not a change of text. Level 0 follows the arena, so the old
    // value must be removed, not just left.
    const Case cases[] = {
        {1, 5, "#Menu"},
        {0, 1, "#Playing_Level_FEYL"},
        {0, 6, "#Playing_Level_ZENTH"},
        {0, 15, "#Playing_Level_ZENTH"},
        {0, 8, "#Playing_Level_STREETS"},
        {0, 10, "#Playing_Level_CORE"},
        {0, 11, "#Playing_Level_MINI1"},
        {0, 14, "#Playing_Level_MINI4"},
        {0, 16, "#Playing_Level_TRAINING1"},
        {0, 22, "#Playing_Level_TRAINING7"},
        {0, 25, "#Playing_Level_ARENA"},
        {0, 0, nullptr},
        {0, 23, nullptr},
        {0, 26, nullptr},
        {1, 0, "#Menu"},
    };
    Start();
    for (const Case& c : cases) {
        game_Record.FrontEndActive = (uint8_t)c.inMenu;
        game_Record.ActiveLevelId = (uint8_t)c.level;
        const int writes = steam_RichPresenceWrites();
        steam_FrameUpdate();
        steam_FrameUpdate();  // unchanged: not written again
        EXPECT_EQ(steam_RichPresenceWrites(), writes + 1) << c.level;
        const char* got = steam_GetRichPresenceValue("steam_display");
        if (c.value)
            EXPECT_STREQ(got, c.value) << c.level;
        else
            EXPECT_EQ(got, nullptr) << c.level;
    }
}

TEST_F(SteamTest, OverlayOpeningPausesTheLevel)
{
    Start();
    // Level 3 in play: the pause asks for a level to load.
    game_Record.ActiveLevelId = 3;
    const LevelIdValue savedLevel = LevelId;
    LevelId = 3;
    steam_FrameUpdate();
    steam_RaiseOverlay(false);
    steam_FrameUpdate();
    EXPECT_EQ(game_Record.OptionBits & 0x2000000u, 0u);
    EXPECT_EQ(game_Record.FrontEndActive, 0);
    steam_RaiseOverlay(true);
    steam_FrameUpdate();
    EXPECT_NE(game_Record.OptionBits & 0x2000000u, 0u);
    EXPECT_EQ(game_Record.FrontEndActive, 1);
    // The pause raises FrontEndActive within a frame; one more frame lets rich presence see it,
    // whichever of the two runs first.
    steam_FrameUpdate();
    EXPECT_STREQ(steam_GetRichPresenceValue("steam_display"), "#Menu");
    LevelId = savedLevel;
}

TEST_F(SteamTest, ControllerKindsAreReadAgainAfterAHotPlug)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    SDL_VirtualJoystickDesc desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.vendor_id = 0x054c;  // a PS4 pad
    desc.product_id = 0x09cc;
    desc.name = "test pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    Start();

    steam_FrameUpdate();
    // The pad is attached, but the kinds stay 0 until steam_InputRequery asks; the frame that
    // reads them clears the request again.
    EXPECT_EQ(host_SteamInputTypes[0], 0u);  // no re-query asked
    steam_InputRequery = 1;
    steam_FrameUpdate();
    EXPECT_EQ(host_SteamInputTypes[0], (uint32_t)k_ESteamInputType_PS4Controller);
    EXPECT_EQ(host_SteamInputTypes[1], (uint32_t)k_ESteamInputType_Unknown);
    EXPECT_EQ(steam_InputRequery, 0u);

    SDL_JoystickDetachVirtual(device);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TEST_F(SteamTest, WithoutSteamEveryCallIsSkipped)
{
    steam_SetAvailable(false);
    EXPECT_FALSE(SteamAPI_Init());
    EXPECT_EQ(SteamUserStats(), nullptr);
    ::testing::internal::CaptureStderr();
    // The objects are made although Steam failed to start, so constructors and frames have to do
    // without its interfaces. Each of the two messages appears once in the exact comparison below,
    // although three frames run.
    steam_Achievements = new CSteamAchievements(steam_AchievementTable, STEAM_ACHIEVEMENT_COUNT);
    steam_GameManager = new CSteamGameManager;
    steam_Presence = new SteamRichPresence;
    EXPECT_EQ(steam_Presence->Available(), 0);
    game_Record.ActiveLevelId = 2;
    steam_InputRequery = 1;
    for (int i = 0; i < 3; ++i)
        steam_FrameUpdate();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "Failed to initialize SteamAPI or retrieve SteamUser/SteamFriends.\n"
              "SteamAPI is not initialized or SteamUser/SteamFriends is not available.\n");
    EXPECT_EQ(steam_InputRequery, 0u);
    EXPECT_EQ(steam_UnlockAchievement(3), 0);
    EXPECT_EQ(steam_IsAchievementUnlocked(2), 0);
    steam_AwardCompletionTrophy(2);
    steam_RequestCurrentStats();
    steam_ClearRichPresence();
    EXPECT_EQ(steam_StoreCount(), 0);

    // And with the objects not made at all.
    delete steam_Achievements;
    steam_Achievements = nullptr;
    EXPECT_EQ(steam_AwardTrophy(3), 0);
    EXPECT_EQ(steam_IsAchievementUnlocked(2), 0);
}

TEST(SteamCountersTest, CountersByAchievementNumber)
{
    steam_SetTrophyCounter(43, 9);
    // 0 has a counter although no trophy has that number; numbers beyond 43 and negative ones are
    // ignored on writing and read as 0.
    steam_SetTrophyCounter(0, 4);
    steam_SetTrophyCounter(44, 5);  // outside the table: ignored
    steam_SetTrophyCounter(-1, 5);
    EXPECT_EQ(steam_GetTrophyCounter(43), 9);
    EXPECT_EQ(steam_GetTrophyCounter(0), 4);
    EXPECT_EQ(steam_GetTrophyCounter(44), 0);
    EXPECT_EQ(steam_GetTrophyCounter(-1), 0);
    steam_SetTrophyCounter(43, 0);
    steam_SetTrophyCounter(0, 0);
}

} // namespace

namespace {

TEST(SteamDeckTest, TheHandheldIsKnownByItsVariableOrItsFirmware)
{
    TempDir dir;
    steam_SetFirmwareFolder(dir.path().c_str());
    unsetenv("SteamDeck");
    struct Case {
        const char* variable; // null: unset
        const char* vendor;   // board_vendor; null: no entry
        const char* board;    // board_name
        bool deck;
    };
    // Either source is enough: a variable of 0 does not overrule matching firmware. The firmware
    // needs both the vendor and a known board name, so the right vendor with another board fails,
    // as does a known board from another vendor. A trailing newline is ignored.
    for (const Case& c : {Case{"1", nullptr, nullptr, true}, Case{"0", nullptr, nullptr, false},
                          Case{nullptr, nullptr, nullptr, false}, Case{nullptr, "Valve\n", "Jupiter\n", true},
                          Case{nullptr, "Valve", "Galileo", true}, Case{nullptr, "Valve", "Index", false},
                          Case{nullptr, "Other", "Jupiter", false}, Case{"0", "Valve", "Jupiter", true}}) {
        SCOPED_TRACE(std::string(c.variable ? c.variable : "-") + " " + (c.vendor ? c.vendor : "-") + " " +
                     (c.board ? c.board : "-"));
        if (c.variable)
            setenv("SteamDeck", c.variable, 1);
        else
            unsetenv("SteamDeck");
        std::remove((dir.path() + "board_vendor").c_str());
        std::remove((dir.path() + "board_name").c_str());
        if (c.vendor) {
            dir.write("board_vendor", c.vendor);
            dir.write("board_name", c.board);
        }
        EXPECT_EQ(steam_DetectSteamDeck(), c.deck);
    }
    // Steam's own answer follows the detection unless a test sets it.
    std::remove((dir.path() + "board_vendor").c_str());
    ASSERT_TRUE(SteamAPI_Init());
    setenv("SteamDeck", "1", 1);
    EXPECT_TRUE(SteamUtils()->IsSteamRunningOnSteamDeck());
    steam_SetRunningOnSteamDeck(false);
    EXPECT_FALSE(SteamUtils()->IsSteamRunningOnSteamDeck());
    steam_DetectRunningOnSteamDeck();
    EXPECT_TRUE(SteamUtils()->IsSteamRunningOnSteamDeck());
    unsetenv("SteamDeck");
    // board_name is still there from the last case, but without board_vendor it does not count.
    // The answer follows the variable without a new detection call.
    EXPECT_FALSE(SteamUtils()->IsSteamRunningOnSteamDeck());
    steam_ResetState();
    steam_SetFirmwareFolder(nullptr);
}

} // namespace
