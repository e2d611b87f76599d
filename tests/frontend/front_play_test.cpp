// Play and the front end: the input of a level in play (quit chord, pause,
// HUD mode), the game's hand-overs (pause, level start, level end, game over,
// messages) and what the ring, the game state and the flags are after each.
#include "front_fixture.h"

#include "host/steam.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace {

using namespace front_test;

using Ids = std::vector<uint16_t>;

constexpr uint32_t kSelect = 0x100;

// The ring from the top down, `n` entries.
Ids Top(size_t n)
{
    Ids out;
    for (size_t k = 0; k < n; ++k)
        out.push_back(front_Ring.ids[(front_Ring.index - k) & 7]);
    return out;
}

class PlayTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        savedLevel = LevelId;
        std::memcpy(savedTable, steam_AchievementTable, sizeof savedTable);
        save_SetBaseFolder(dir.path().c_str());
        InPlay(3);
    }
    void TearDown() override
    {
        StopSteam();
        std::memcpy(steam_AchievementTable, savedTable, sizeof savedTable);
        save_SetBaseFolder(nullptr);
        LevelId = savedLevel;
        pad_State.held[0] = pad_State.held[1] = 0;
        HudModeTimer = 0;
        FrontTest::TearDown();
    }
    // Level `level` in play: the front end inactive over the floor screen.
    static void InPlay(uint8_t level)
    {
        GameRecord& g = game_Record;
        g.GameState = 6;
        g.ActiveLevelId = level;
        LevelId = level;
        g.FrontEndActive = 0;
        g.OptionBits = 0;
        g.PlayerCount = 1;
        front_ResetRing(SCREEN_FLOOR);
        front_Ring.index = 0;
        front_ModeFlags = 0;
    }
    // One frame of in-play input with these presses and player 1's held word.
    static void Step(uint32_t press1, uint32_t press2 = 0, uint32_t held = 0)
    {
        front_Input.press[0] = press1;
        front_Input.press[1] = press2;
        pad_State.held[0] = held;
        front_InPlayInputStep();
    }
    void StartSteam()
    {
        steam_ResetState();
        steam_SetAvailable(true);
        ASSERT_TRUE(SteamAPI_Init());
        steam_Achievements = new CSteamAchievements(steam_AchievementTable, STEAM_ACHIEVEMENT_COUNT);
        steam_FrameUpdate();  // the stats arrive
    }
    static void StopSteam()
    {
        delete steam_Achievements;
        steam_Achievements = nullptr;
        steam_ResetState();
    }
    static std::set<int> Awarded()
    {
        std::set<int> got;
        for (int n = 1; n <= 43; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "QVK_Trophy_%03d", n);
            if (steam_IsAchievementStored(name))
                got.insert(n);
        }
        return got;
    }
    int StoredHudMode() const
    {
        std::ifstream in(dir.path() + "SAVEDATA0/Options", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes.size() == 56 ? (uint8_t)bytes[27] : -1;
    }

    LevelIdValue savedLevel = 0;
    SteamAchievementEntry savedTable[STEAM_ACHIEVEMENT_COUNT];
};

TEST_F(PlayTest, TheQuitChordEndsTheLevelOnItsThirtyFirstFrame)
{
    GameRecord& g = game_Record;
    const uint32_t chord = kSelect | FRONT_START;
    // The chord's first frame also presses start: it does not pause.
    Step(FRONT_START, 0, chord);
    for (int i = 1; i < 30; ++i)
        Step(0, 0, chord);
    EXPECT_EQ(g.GameState, 6);
    EXPECT_EQ(g.OptionBits & OPTION_PAUSED, 0u);
    EXPECT_EQ(g.FrontEndActive, 0);
    Step(0, 0, chord);
    EXPECT_EQ(g.GameState, 9);
    EXPECT_EQ(g.OptionBits & 0x2u, 0x2u);
    EXPECT_EQ(g.FrontEndActive, 0);

    // Letting go restarts the count.
    InPlay(3);
    g.QuitChordCounter = 0;
    for (int i = 0; i < 20; ++i)
        Step(0, 0, chord);
    Step(0, 0, 0);
    for (int i = 0; i < 20; ++i)
        Step(0, 0, chord);
    EXPECT_EQ(g.GameState, 6);
}

TEST_F(PlayTest, StartOrALostControllerPausesUnlessRefused)
{
    struct Case {
        const char* what;
        uint32_t optionBits;
        uint8_t frontEnd, active, players;
        uint32_t press1, press2;
        bool disconnected;
        Ids ring;  // top first; {} when nothing opens
        uint8_t levelId = 3;  // the gate is the level to load
    };
    const Case cases[] = {
        {"start pauses", 0, 0, 3, 1, FRONT_START, 0, false, {20, 64, 50}},
        {"a lost controller pauses with its notice", 0, 0, 3, 1, 0, 0, true, {160, 20, 64, 50}},
        {"player 2's start with two players", 0, 0, 3, 2, 0, FRONT_START, false, {20, 64, 50}},
        {"player 2's start with one player", 0, 0, 3, 1, 0, FRONT_START, false, {}},
        {"the effect editor holds it off", 0x800000, 0, 3, 1, FRONT_START, 0, false, {}},
        {"a debug command holds it off", 0x4000, 0, 3, 1, FRONT_START, 0, false, {}},
        {"a menu is already showing", 0, 1, 3, 1, FRONT_START, 0, false, {}},
        {"the council backdrop", 0, 0, 0, 1, FRONT_START, 0, false, {}, 0},
        {"no level in play but one to load", 0, 0, 0, 1, FRONT_START, 0, false, {20, 64, 50}, 7},
        {"no level to load", 0, 0, 3, 1, FRONT_START, 0, false, {}, 0},
        {"no press", 0, 0, 3, 1, FRONT_CONFIRM, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int entry = 0; entry < 2; ++entry) {
            // The same gate for the game's own pause request, which needs no press.
            if (entry == 1 && c.press1 == 0 && c.press2 == 0 && !c.disconnected)
                continue;
            if (entry == 1 && (c.press2 || c.press1 == FRONT_CONFIRM))
                continue;
            InPlay(c.active);
            GameRecord& g = game_Record;
            LevelId = c.levelId;
            g.OptionBits = c.optionBits;
            g.FrontEndActive = c.frontEnd;
            g.PlayerCount = c.players;
            g.MusicLevel = 7;
            g.MusicLevelPauseCopy = 0;
            if (c.disconnected)
                front_ModeFlags |= FRONT_MODE_DISCONNECTED;
            if (entry == 0)
                Step(c.press1, c.press2);
            else
                front_PauseLevel();
            if (c.ring.empty()) {
                EXPECT_EQ(front_Ring.index, 0u) << entry;
                EXPECT_EQ(g.OptionBits & OPTION_PAUSED, 0u) << entry;
                EXPECT_EQ(g.FrontEndActive, c.frontEnd) << entry;
                continue;
            }
            EXPECT_EQ(Top(c.ring.size()), c.ring) << entry;
            EXPECT_EQ(g.OptionBits & OPTION_PAUSED, OPTION_PAUSED) << entry;
            EXPECT_EQ(g.FrontEndActive, 1) << entry;
            EXPECT_EQ(g.MusicLevelPauseCopy, 7) << entry;
        }
    }
}

TEST_F(PlayTest, SelectStepsTheHudModeAndWritesTheOptionsEachTime)
{
    GameRecord& g = game_Record;
    save_Options.hudMode = 0;
    g.HudHide = 2;
    for (int want : {1, 2, 0, 1}) {
        HudModeTimer = 0;
        Step(0, kSelect);
        EXPECT_EQ(save_Options.hudMode, want);
        EXPECT_EQ(StoredHudMode(), want);
        EXPECT_EQ(HudModeTimer, 12);
        EXPECT_EQ(g.HudHide, 0);
    }
    // A mode byte of 255 (a foreign options file) turns into 0 with the HUD hidden.
    save_Options.hudMode = 255;
    Step(kSelect);
    EXPECT_EQ(save_Options.hudMode, 0);
    EXPECT_EQ(g.HudHide, 2);
    EXPECT_EQ(StoredHudMode(), 0);
}

TEST_F(PlayTest, LevelEndByLevelAndKind)
{
    struct Case {
        uint8_t level;   // the level in play
        int32_t kind;
        uint8_t state;   // the game state after
        Ids ring;        // top first, down to the floor (the title's set-up fills the ring)
        uint8_t levelId; // LevelId after (the main loop set it to the next one)
        std::set<int> awards;
    };
    const Case cases[] = {
        {2, 3, 1, {39, 102, 50}, 3, {8}},       // the tally's bookkeeping awards the level
        {6, 3, 3, {39, 50}, 15, {}},            // straight on, the tally first
        {11, 3, 0, {0, 0}, 12, {17}},
        {12, 3, 0, {0, 0}, 13, {18}},
        {13, 3, 0, {0, 0}, 14, {19}},
        {14, 3, 1, {39, 102, 50}, 14, {20}},    // the level kept: the tally leads to the title
        {17, 3, 1, {39, 102, 50}, 18, {}},
        {22, 3, 1, {39, 102, 50}, 23, {}},
        {25, 3, 0, {0, 0}, 26, {}},            // the arena never loads test level 26
        {3, 9, 0, {0, 0}, 3, {}},              // game over
        {12, 9, 0, {0, 0}, 12, {18}},          // a bonus level's award comes with any end
        {14, 9, 0, {0, 0}, 14, {}},
        {14, 4, 7, {39, 50}, 14, {20}},         // another kind: the level-14 rule alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << (int)c.level << " kind " << c.kind);
        StartSteam();
        InPlay(c.level);
        GameRecord& g = game_Record;
        g.GameState = 7;
        LevelId = c.kind == 9 ? c.level : (LevelIdValue)(c.level == 6 ? 15 : c.level + 1);
        if (c.kind == 4)
            LevelId = 15;
        front_MenuEntered = 1;
        front_LevelEnd(c.kind);
        EXPECT_EQ(g.GameState, c.state);
        EXPECT_EQ(Top(c.ring.size()), c.ring);
        EXPECT_EQ(LevelId, c.levelId);
        EXPECT_EQ(g.OptionBits & OPTION_PAUSED, OPTION_PAUSED);
        EXPECT_EQ(g.FrontEndActive, 1);
        EXPECT_EQ(front_MenuEntered, c.ring[0] == SCREEN_TITLE ? 1 : 0) << "the title enters the menus";
        EXPECT_EQ(Awarded(), c.awards);
        StopSteam();
    }
}

TEST_F(PlayTest, MessagesGameOverAndTheLevelStartOverTheLevel)
{
    GameRecord& g = game_Record;
    struct Case {
        const char* what;
        void (*enter)();
        Ids ring;
    };
    static const char other[] = "Objective Failed";  // the same words, not the table's entry
    const Case cases[] = {
        {"objective failed", [] { front_ShowMessage(TextTable[376]); }, {44, 65, 50}},
        {"its words from elsewhere", [] { front_ShowMessage(other); }, {44, 65, 50}},
        {"another message", [] { front_ShowMessage(TextTable[377]); }, {43, 65, 50}},
        {"game over", [] { front_ShowGameOver(); }, {45, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InPlay(3);
        front_MenuEntered = 1;
        c.enter();
        EXPECT_EQ(Top(c.ring.size()), c.ring);
        EXPECT_EQ(g.OptionBits & OPTION_PAUSED, OPTION_PAUSED);
        EXPECT_EQ(g.FrontEndActive, 1);
        EXPECT_EQ(front_MenuEntered, 0);
    }
    EXPECT_EQ(front_Menu.customText, TextTable[377]);

    InPlay(3);
    front_PushLevelStart();
    EXPECT_EQ(Top(3), (Ids{42, 65, 50}));
    EXPECT_EQ(g.FrontEndActive, 1);
    EXPECT_EQ(g.OptionBits & OPTION_PAUSED, 0u);
}

TEST_F(PlayTest, ResetToTitleOpensTheStoryMenuOrTheLoadPrompt)
{
    GameRecord& g = game_Record;
    for (uint8_t progress : {0, 1}) {
        InPlay(0);
        g.OptionBits = OPTION_PAUSED;
        g.ProgressFlag = progress;
        front_RosterPosition[0] = 4;
        front_RosterPrevious[0] = 9;
        front_ResetToTitle();
        EXPECT_EQ(Top(2), (Ids{(uint16_t)(progress ? 5 : 7), 0}));
        EXPECT_EQ(g.OptionBits & OPTION_PAUSED, 0u);
        EXPECT_EQ(g.FrontEndActive, 1);
        EXPECT_EQ(front_RosterPrevious[0], 4);
    }
}

} // namespace
