// Screen set-up and menu commands: what the ring, the game state and the
// front end's flags are after a screen reaches the top or a row's command
// runs, from a given state.
#include "front_fixture.h"

#include "level.h"
#include "roster.h"

#include <functional>

namespace {

using namespace front_test;

using Ids = std::vector<uint16_t>;

// The ring from the top down, `n` entries.
Ids Top(size_t n)
{
    Ids out;
    // The subtraction is unsigned and the mask brings it back into the eight slots: with index 1,
    // k = 2 reads slot 7. More than eight entries would repeat the ring.
    for (size_t k = 0; k < n; ++k)
        out.push_back(front_Ring.ids[(front_Ring.index - k) & 7]);
    return out;
}

// FrontTest does not put LevelId and UnlockFlags back, and the cases and commands here write them,
// so this class keeps its own copies.
class CommandsTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        savedLevel = LevelId;
        savedUnlocks = UnlockFlags;
        std::copy(std::begin(SecretBits), std::end(SecretBits), std::begin(savedSecrets));
        LevelFrameCounter = 0;
        front_BusyIcon = 0;
        front_CreditsCycle = 0;
    }
    void TearDown() override
    {
        LevelId = savedLevel;
        UnlockFlags = savedUnlocks;
        std::copy(std::begin(savedSecrets), std::end(savedSecrets), std::begin(SecretBits));
        FrontTest::TearDown();
    }
    // The set-up of `id` as the frame runs it when `id` has become the top.
    static void Enter(uint16_t id)
    {
        // The id need not stay on top, because the set-up can push screens itself or reset the
        // ring. Entering 30 on level 5 over the title leaves 30, 102, 30, 0 from the top; entering
        // the title leaves eight zeros.
        front_PushScreenDirect(id);
        front_ScreenSetup();
    }
    LevelIdValue savedLevel = 0;
    uint32_t savedUnlocks = 0;
    uint8_t savedSecrets[GAME_SECRET_BYTES] = {};
};

// Each case starts from the title (0) over the floor (50), with a fresh record and one player. The
// ring is compared as deep as the case lists it. Globals outside the record, such as
// front_MenuVars and LevelId, carry over from case to case, so the before step must set those that
// a case depends on.
TEST_F(CommandsTest, SetUpAndCommandsTable)
{
    GameRecord& g = game_Record;
    struct Case {
        const char* what;
        std::function<void()> before;
        int32_t setup;    // screen whose set-up runs, or -1
        int32_t command;  // menu command, or -1
        Ids ring;         // top first
        int32_t state;    // expected GameState, -1 unchecked
        std::function<void()> check;
    };
    const Case cases[] = {
        {"new game without progress skips the confirmation", [&] { g.ProgressFlag = 0; }, -1, 144,
         {3, 0, 50}, -1, [&] { EXPECT_EQ(g.ProgressFlag, 0); }},
        {"new game with progress asks first", [&] { g.ProgressFlag = 1; }, -1, 144, {144, 0, 50}, -1, nullptr},
        {"level select on the council level pushes nothing",
         [&] { LevelId = 0; g.PlayerCount = 2; front_RequestedPlayerCount = 0; }, -1, 61, {0, 50}, -1,
         [&] {
             EXPECT_EQ(g.PlayerCount, 2);
             EXPECT_EQ(front_RequestedPlayerCount, 2);
         }},
        // The count the player-count screen set plays the level; the
        // requested count only takes a copy.
        {"level select of an open level",
         [&] { LevelId = 3; g.PlayerCount = 1; front_RequestedPlayerCount = 0; }, -1, 61, {102, 0, 50}, -1,
         [&] {
             EXPECT_EQ(g.PlayerCount, 1);
             EXPECT_EQ(front_RequestedPlayerCount, 1);
         }},
        {"level select of a locked bonus level", [&] { LevelId = 12; UnlockFlags = 0; }, -1, 61, {0, 50}, -1,
         nullptr},
        {"save prompt over the next load screen", [&] { LevelId = 5; }, 30, -1, {30, 102, 30, 0}, -1, nullptr},
        {"save prompt after level 14 goes to the title", [&] { LevelId = 14; }, 30, -1, {30, 0, 102, 30}, -1,
         nullptr},
        {"streets start without a load screen", [&] { LevelId = 8; g.ActiveLevelId = 8; g.GameState = 1; }, 102, -1,
         {102, 0}, 3, nullptr},
        // Chosen on the level select (the council in play), the streets and
        // the first bonus level load behind their load screens.
        {"streets chosen on the level select",
         [&] { LevelId = 8; g.ActiveLevelId = 0; g.GameState = 1; front_LoadFade = 0; }, 102, -1, {102, 0}, 1,
         [&] { EXPECT_EQ(front_LoadFade, -256); }},
        {"the first bonus level chosen on the level select",
         [&] { LevelId = 11; g.ActiveLevelId = 0; g.GameState = 1; front_LoadFade = 0; front_MovieChoice = 0; }, 102, -1, {102, 0}, 1,
         [&] {
             EXPECT_EQ(front_LoadFade, -256);
             // The end-of-story test enters the same screen with the same level 11, but with
             // ActiveLevelId 11, and gets movie 7. With ActiveLevelId 0 the choice must stay as it
             // was.
             EXPECT_EQ(front_MovieChoice, 0);
         }},
        {"a load screen arms its fade", [&] { LevelId = 4; front_LoadFade = 0; front_LoadDone = 1; }, 102, -1,
         {102, 0}, -1,
         [&] {
             EXPECT_EQ(front_LoadFade, -256);
             EXPECT_EQ(front_LoadDone, 0);
         }},
        {"an unknown code pushes itself", nullptr, -1, 200, {200, 0, 50}, -1, nullptr},
        {"the floor is never pushed", nullptr, -1, 50, {0, 50}, -1, nullptr},
        {"codes 129 to 134 push screens 0 to 5", [&] { front_CommandFlags[3] = 1; }, -1, 132, {3, 0, 50}, -1,
         [&] { EXPECT_EQ(front_CommandFlags[3], 0); }},
        {"the player-count screen goes on to the story", [&] { g.ActiveLevelId = 7; }, 4, -1, {14, 4, 0}, -1,
         [&] { EXPECT_EQ(g.ActiveLevelId, 0); }},
        {"versus set-up takes the humans as players",
         [&] { g.PlayerCount = 1; front_VersusHumans = 2; }, 13, -1, {13, 0}, -1,
         [&] {
             // The 2 is front_VersusHumans. The requested count is 1 afterwards, so the two counts
             // differ here, unlike on the level select, where the request copies PlayerCount.
             EXPECT_EQ(g.PlayerCount, 2);
             EXPECT_EQ(front_RequestedPlayerCount, 1);
         }},
        {"arena versus", nullptr, -1, 85, {0, 50}, 2,
         [&] {
             EXPECT_EQ(LevelId, 25);
             EXPECT_EQ(g.VersusMode, 1);
             EXPECT_EQ(g.PlayerCount, 2);
         }},
        {"training level 3 without progress keeps the character",
         [&] { g.ProgressFlag = 0; g.PlayerCharacter[0] = 4; g.PlayerCharacter[1] = 2; }, -1, 89, {0, 50}, 2,
         [&] {
             EXPECT_EQ(LevelId, 19);
             EXPECT_EQ(g.PlayerCharacter[0], 4);
         }},
        {"quit the level when the switch is set",
         [&] { front_MenuVars.quitLevelSwitch = 1; g.FrontEndActive = 1; }, -1, 70, {0, 50}, 9,
         [&] { EXPECT_EQ(g.FrontEndActive, 0); }},
        {"otherwise the quit row pops",
         [&] {
             // front_MenuVars is not reset between cases, and the case above sets this switch to
             // 1. The ring is 46, 20, 0, 50 from the top when the command runs, so one pop leaves
             // 20.
             front_MenuVars.quitLevelSwitch = 0;
             front_PushScreenDirect(20);
             front_PushScreenDirect(46);
         },
         -1, 70, {20, 0}, -1, nullptr},
        {"back to the title from a level",
         [&] { g.PlayerCount = 2; pad_State.deviceBits = 1; g.FrontEndActive = 0; }, -1, 84, {0, 0, 50}, 9,
         [&] {
             // Device bit 0 alone lets the count fall to 1; with bits 0 and 1 the next case keeps
             // 2. The command puts a second title over the first. As the top id is 0 before and
             // after, the loop does not run the title's set-up, which would have filled the ring
             // with zeros.
             EXPECT_EQ(g.PlayerCount, 1);
             EXPECT_EQ(g.FrontEndActive, 1);
             EXPECT_EQ(front_MenuEntered, 1);
         }},
        {"two players keep their count when player 2 has a pad",
         [&] { g.PlayerCount = 2; pad_State.deviceBits = 3; }, -1, 84, {0, 0, 50}, 9,
         [&] { EXPECT_EQ(g.PlayerCount, 2); }},
        {"easy mode", [&] { g.Difficulty = 1; }, -1, 104, {14, 4, 0, 50}, -1, [&] { EXPECT_EQ(g.Difficulty, 0); }},
        {"two players for the difficulty screen", nullptr, -1, 107, {55, 0, 50}, -1,
         [&] { EXPECT_EQ(g.PlayerCount, 2); }},
        {"versus with two humans, taken as players by the set-up", nullptr, -1, 155, {13, 0, 50}, -1,
         [&] {
             // Two steps lead here: the command stores the number of humans and pushes 13, then
             // the loop runs the set-up of 13, which turns the humans into PlayerCount.
             EXPECT_EQ(front_VersusHumans, 2);
             EXPECT_EQ(front_RequestedPlayerCount, 1);
             EXPECT_EQ(g.PlayerCount, 2);
         }},
        {"continue clears the swap bytes", [&] { front_SwapBytes[0] = front_SwapBytes[1] = 1; }, -1, 10,
         {153, 0, 50}, -1, [&] { EXPECT_EQ(front_SwapBytes[0] + front_SwapBytes[1], 0); }},
        {"restart the level", [&] { g.FrontEndActive = 1; }, -1, 53, {0, 50}, 3,
         [&] { EXPECT_EQ(g.FrontEndActive, 0); }},
        {"the debug level choice", [&] { front_MenuVars.levelChooser = 9; }, -1, 68, {0, 50}, 4,
         [&] { EXPECT_EQ(LevelId, 9); }},
        {"the pause set-up refreshes its items",
         [&] { LevelId = 6; g.OptionBits = 0x4000000; front_MenuVars.quitLevelSwitch = 1; front_BusyIcon = 1; },
         20, -1, {20, 0}, -1,
         [&] {
             // The chooser follows LevelId 6 and ultimateSabre shows the option bit 0x4000000. The
             // switch and the busy icon were 1 and must be cleared.
             EXPECT_EQ(front_MenuVars.levelChooser, 6);
             EXPECT_EQ(front_MenuVars.quitLevelSwitch, 0);
             EXPECT_EQ(front_MenuVars.ultimateSabre, 1);
             EXPECT_EQ(front_BusyIcon, 0);
         }},
        {"the title resets the ring and the players",
         [&] { g.PlayerCharacter[0] = 7; g.DeathCount = 3; g.GameState = 9; front_Input.attractTimer = 5; }, 0,
         -1, {0, 0, 0, 0, 0, 0, 0, 0}, 0,
         [&] {
             // Player 1 goes back to character 0 and player 2 to character 1. The eight zeros of
             // the ring mean that not even the floor is left. Secret bit 3 stands for player 1
             // with character 0.
             EXPECT_EQ(g.PlayerCharacter[0], 0);
             EXPECT_EQ(g.PlayerCharacter[1], 1);
             EXPECT_EQ(g.DeathCount, 0);
             EXPECT_EQ(LevelFrameCounter, 16u);
             EXPECT_EQ(front_Input.attractTimer, 0);
             EXPECT_EQ(front_MenuEntered, 1);
             EXPECT_TRUE(game_TestSecretBit(3));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show(SCREEN_TITLE);
        g = GameRecord{};
        g.PlayerCount = 1;
        g.GameState = 0;
        pad_State.deviceBits = 0;
        front_MenuEntered = 0;
        if (c.before)
            c.before();
        if (c.setup >= 0)
            Enter((uint16_t)c.setup);
        if (c.command >= 0) {
            // The top is compared by id, so pushing the id already on top does not count as a
            // change. Easy mode shows the other path: 4 becomes the top and its set-up puts 14
            // over it.
            const uint16_t top = front_TopScreen();
            EXPECT_EQ(front_MenuCommand((uint32_t)c.command), 0);
            // A new top runs its set-up as the frame would.
            if (front_TopScreen() != top)
                front_ScreenSetup();
        }
        EXPECT_EQ(Top(c.ring.size()), c.ring);
        if (c.state >= 0)
            EXPECT_EQ(g.GameState, c.state);
        if (c.check)
            c.check();
    }
    // The loop demands 0 from the commands in the table; 58 is the one here that returns 1.
    EXPECT_EQ(front_MenuCommand(58), 1);
}

TEST_F(CommandsTest, ASecondLockOnTheSameCharacterIsRefused)
{
    GameRecord& g = game_Record;
    Show(SCREEN_TITLE);
    g.PlayerCount = 2;
    front_RosterPrevious[0] = front_RosterPrevious[1] = 2;  // RosterOrder[2] is 8
    // front_PlayerLock holds one bit per player: 1 for player 1, 2 for player 2, 3 when both have
    // locked. Command 24 locks for player 1 and 25 for player 2.
    front_PlayerLock = 0;
    front_MenuCommand(24);
    EXPECT_EQ(g.PlayerCharacter[0], RosterOrder[2]);
    EXPECT_EQ(front_PlayerLock, 1);
    front_MenuCommand(25);
    EXPECT_EQ(front_PlayerLock, 1);  // refused: player 1 holds that character
    EXPECT_EQ(front_TopScreen(), SCREEN_TITLE);
    // The next roster position holds another character, so the same command is now accepted and
    // the lock becomes 1 | 2 = 3.
    front_RosterPrevious[1] = 3;
    front_MenuCommand(25);
    EXPECT_EQ(g.PlayerCharacter[1], RosterOrder[3]);
    EXPECT_EQ(front_PlayerLock, 3);
    EXPECT_EQ(front_TopScreen(), 26);
    // One player goes on at his own lock.
    Show(SCREEN_TITLE);
    g.PlayerCount = 1;
    front_PlayerLock = 0;
    front_MenuCommand(24);
    EXPECT_EQ(front_TopScreen(), 26);
    // A position past the roster order keeps the character.
    g.PlayerCharacter[0] = 5;
    front_RosterPrevious[0] = 200;
    front_MenuCommand(24);
    EXPECT_EQ(g.PlayerCharacter[0], 5);
}

TEST_F(CommandsTest, TheEndOfTheStoryShowsTheEndingTheNoticeOnceAndTheCredits)
{
    GameRecord& g = game_Record;
    // The record is kept between the visits, so the second runs with what the first left behind
    // and must not push 158 again.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        Show(SCREEN_TITLE);
        // As the last story level's end leaves them.
        LevelId = 11;
        // Equal to LevelId: this separates the end of the story from choosing level 11 on the
        // level select, where the table has ActiveLevelId 0.
        g.ActiveLevelId = 11;
        g.GameState = 1;
        const uint8_t cycle = front_CreditsCycle;
        Enter(102);
        EXPECT_EQ(front_MovieChoice, 7);
        EXPECT_EQ(g.NewGamePlusFlag, 1u);
        EXPECT_EQ(g.GameState, 0);
        EXPECT_EQ(front_Credits.skipFrame, 1u);
        EXPECT_EQ(front_Credits.speed, 0x10000u);
        EXPECT_EQ(front_CreditsCycle, (cycle + 1) & 7);
        if (visit == 0)
            EXPECT_EQ(Top(4), (Ids{19, 158, 0, 102}));
        else
            EXPECT_EQ(Top(3), (Ids{19, 0, 102}));
    }
}

TEST_F(CommandsTest, PlayerCountAndCharacterSecretBits)
{
    GameRecord& g = game_Record;
    // Bits 3 to 7 stand for player 1's characters 0 to 4 and bits 8 to 12 for player 2's. Setting
    // the second group first proves that changing the count clears it.
    for (int b = 8; b <= 12; ++b)
        game_SetSecretBit(b);
    front_SetPlayerCount(2);
    EXPECT_EQ(g.PlayerCount, 2);
    EXPECT_TRUE(game_TestSecretBit(2));
    for (int b = 8; b <= 12; ++b)
        EXPECT_FALSE(game_TestSecretBit(b));
    // The title rebuilds the bits: player 1 plays 0, player 2 plays 1.
    g.PlayerCharacter[0] = 3;
    // The title first resets the characters to 0 and 1, so the bits are 3 + 0 = 3 and 8 + 1 = 9.
    // Had the 3 survived, bit 6 would be set.
    Enter(SCREEN_TITLE);
    EXPECT_TRUE(game_TestSecretBit(3));
    EXPECT_TRUE(game_TestSecretBit(9));
    EXPECT_FALSE(game_TestSecretBit(6));
    front_SetPlayerCount(1);
    EXPECT_EQ(g.PlayerCount, 1);
    EXPECT_FALSE(game_TestSecretBit(2));
    // Characters beyond the first five set no bit.
    g.PlayerCharacter[0] = 85;  // 5 modulo 80
    // 85 modulo 80 is 5, past the last character with a bit, 4. Player 2's bit 9 must be gone as
    // well, since one player is left.
    front_RebuildCharacterBits();
    for (int b = 3; b <= 12; ++b)
        EXPECT_FALSE(game_TestSecretBit(b)) << b;
    g.PlayerCharacter[0] = 82;  // 2 modulo 80
    front_RebuildCharacterBits();
    EXPECT_TRUE(game_TestSecretBit(5));
}

TEST_F(CommandsTest, TheCreditsCycleThroughEightTracks)
{
    // Starts at the last track, so the first set-up shows the wrap from 7 to 0.
    front_CreditsCycle = 7;
    front_CreditsSetup();
    EXPECT_EQ(front_CreditsCycle, 0);
    for (int i = 0; i < 8; ++i)
        front_CreditsSetup();
    EXPECT_EQ(front_CreditsCycle, 0);
    EXPECT_EQ(game_Record.GameState, 0);
}

TEST_F(CommandsTest, ApplyingTheDisplayModeWithoutModesRequestsNothing)
{
    const DisplayModeList none{};
    DisplayModeTable = none;
    host_DisplayModeRequest = DisplayModeRequest{};
    MenuItemTable[ITEM_RESOLUTION].maximum = 0;
    front_ItemSetValue(&MenuItemTable[ITEM_RESOLUTION], 0, 0);
    front_MenuCommand(150);
    EXPECT_EQ(host_DisplayModeRequest.pending, 0);
    // 1920 is the width the fixture's Window wrote; without modes the command must leave the
    // options alone too.
    EXPECT_EQ(save_Options.width, 1920);
    // With modes listed, the chosen one is stored and requested.
    DisplayModeTable.count = 2;
    DisplayModeTable.modes[0] = {2560, 1440};
    DisplayModeTable.modes[1] = {1280, 720};
    MenuItemTable[ITEM_RESOLUTION].maximum = 1;
    // Index 1 picks the second mode, 1280 x 720, not the 2560 x 1440 in front of it.
    front_ItemSetValue(&MenuItemTable[ITEM_RESOLUTION], 1, 0);
    front_ItemSetValue(&MenuItemTable[72], 2, 0);
    front_MenuCommand(150);
    EXPECT_EQ(host_DisplayModeRequest.pending, 1);
    EXPECT_EQ(host_DisplayModeRequest.width, 1280);
    EXPECT_EQ(save_Options.height, 720);
    EXPECT_EQ(save_Options.windowMode, 2);
    EXPECT_EQ(save_Options.displayModeIndex, 1);
}

} // namespace
