// The bonus levels as a player meets them, headless on the sample tree: a
// new game from the attract screen, the bonus level chosen on the level
// select, played under a recorded input until its own rule ends it, and
// where the game goes after it. The digests are written beside the other
// replays' for the builds to compare.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "actor.h"
#include "frontend/front.h"
#include "frontend/screens.h"
#include "game.h"
#include "host/save.h"
#include "host/steam.h"
#include "level.h"
#include "support/menu_replay.h"
#include "support/replay_digest.h"
#include "support/sample_game_test.h"

namespace {

using menu_replay::Pass;
using menu_replay::Tap;
using menu_replay::Until;

// The recorded inputs: pass i of a blow every 12 passes standing, or of the
// walk "up" with a blow every 16.
void Fight(int i)
{
    i % 12 == 0 ? Pass({SDL_SCANCODE_J}) : Pass();
}
void WalkAndFight(int i)
{
    i % 16 == 15 ? Pass({SDL_SCANCODE_W, SDL_SCANCODE_J}) : Pass({SDL_SCANCODE_W});
}

// Whether the store holds achievement n.
bool Awarded(int n)
{
    char name[32];
    std::snprintf(name, sizeof name, "QVK_Trophy_%03d", n);
    return steam_IsAchievementStored(name);
}

// A bonus level: the steps up the level select from the first story level
// that show it, the input that plays it, the passes it may take, the level
// its end names and the achievement its end awards.
struct BonusCase {
    const char* name;
    int level;
    int stepsUp;
    void (*input)(int);
    int passes;
    int next;
    int award;
};
void PrintTo(const BonusCase& c, std::ostream* os) { *os << c.name; }
// Up from level 1 wraps to 14 and then steps down through 13 and 12 to 11.
const BonusCase kBonusCases[] = {
    {"bonus_11", 11, 4, Fight, 1200, 12, 17},
    {"bonus_13", 13, 2, WalkAndFight, 900, 14, 19},
    {"bonus_14", 14, 1, Fight, 3000, 15, 20},
};

// What the run saw: the level the select showed, the level's start, the
// pass of its end (counted from its start), the state it ended in (5, the
// level complete), the level its end named, the state and screen the end
// led to, the level chosen next, the kills.
struct BonusSeen {
    int shown = -1;
    bool started = false;
    int endPass = -1, endState = -1, nextId = -1;
    int state = -1, top = -1, levelAfter = -1;
    int kills = 0;
    // After the fourth's tally: the unlock word the save holds, and the
    // title.
    uint32_t savedUnlocks = 0;
    bool title = false;
};

// The unlock word of the save image.
uint32_t SavedUnlocks()
{
    uint32_t v;
    std::memcpy(&v, save_GameImage.bytes + 0x1144, sizeof v);
    return v;
}
// In play under the level-start screen of the level.
bool AtLevelStart(int level)
{
    return game_Record.GameState == 6 && game_Record.ActiveLevelId == level && front_TopScreen() == SCREEN_LEVEL_START;
}

class BonusReplayTest : public SampleGameTest, public ::testing::WithParamInterface<BonusCase> {
protected:
    void SetUp() override
    {
        steam_ResetState();
        steam_SetAvailable(true);
        ASSERT_TRUE(SteamAPI_Init());
        steam_Achievements = new CSteamAchievements(steam_AchievementTable, STEAM_ACHIEVEMENT_COUNT);
        steam_FrameUpdate();  // the stats arrive
    }
    void TearDown() override
    {
        menu_replay::Stop();
        delete steam_Achievements;
        steam_Achievements = nullptr;
        steam_ResetState();
    }

    // From the attract screen: Return on it and on "New Game", the
    // difficulty, one player and the character, to the level select; there
    // Up until the bonus level shows, and Return: its load screen, then its
    // level-start screen, left with Return; then the recorded input until
    // the level's rule ends it, and on until the front end has taken over.
    static BonusSeen Play(const BonusCase& c)
    {
        BonusSeen seen;
        menu_replay::Start();
        if (!menu_replay::NewGameToLevelSelect())
            return seen;
        // Each step settles before the next.
        for (int i = 0; i < c.stepsUp; ++i)
            Tap(SDL_SCANCODE_UP, 47);
        seen.shown = LevelId;
        Tap(SDL_SCANCODE_RETURN, 1);
        seen.started = Until([&] { return AtLevelStart(c.level); }, 1500);
        if (!seen.started)
            return seen;
        Tap(SDL_SCANCODE_RETURN, 6);
        int pass = 0;
        for (; pass < c.passes && game_Record.GameState == 6; ++pass)
            c.input(pass);
        if (game_Record.GameState == 6)
            return seen;
        seen.endPass = pass;
        seen.endState = game_Record.GameState;
        seen.nextId = LevelId;
        seen.kills = KillCounter;
        Until([] { return game_Record.GameState != 4 && game_Record.GameState != 5; }, 10);
        seen.state = game_Record.GameState;
        seen.top = front_TopScreen();
        seen.levelAfter = LevelId;
        if (seen.top == SCREEN_TALLY) {
            for (int i = 0; i < 400 && front_TopScreen() == SCREEN_TALLY; ++i)
                Tap(SDL_SCANCODE_RETURN, 3);
            seen.savedUnlocks = SavedUnlocks();
            seen.title = Until([] { return game_Record.GameState == 0 && front_TopScreen() == SCREEN_TITLE; }, 60);
        }
        return seen;
    }
};

// Each bonus level offered on the level select of a new game plays to its
// end by its rule: the first bonus level's 21 kills, the third's three
// finds and the fourth's hundred kills; the first and the third hand over
// to the title, the fourth shows the tally (over the load screen of itself,
// which the tally's end skips for the title), opens the ultimate sabre and
// saves it.
TEST_P(BonusReplayTest, ReplayEndsByItsRule)
{
    const BonusCase& c = GetParam();
    const BonusSeen seen = Play(c);
    const uint64_t digest = ReplayTablesDigest();
    EXPECT_EQ(seen.shown, c.level) << "the level select's choice";
    ASSERT_TRUE(seen.started);
    ASSERT_GE(seen.endPass, 0) << "its rule never ended it: " << KillCounter << " kills";
    EXPECT_EQ(seen.endState, 5) << "the level's end, not a restart or a game over";
    EXPECT_EQ(seen.nextId, c.next);
    EXPECT_TRUE(Awarded(c.award));
    if (c.level == 14) {
        EXPECT_GE(seen.kills, 100);
        EXPECT_EQ(seen.state, 1);
        EXPECT_EQ(seen.top, SCREEN_TALLY);
        EXPECT_EQ(seen.levelAfter, 14);
        EXPECT_NE(UnlockFlags & 0x100, 0u) << "the ultimate sabre";
        EXPECT_NE(seen.savedUnlocks & 0x100, 0u) << "the ultimate sabre saved";
        EXPECT_TRUE(seen.title) << "the title after the tally";
    } else {
        if (c.level == 11)
            EXPECT_GE(seen.kills, 21);
        EXPECT_EQ(seen.state, 0);
        EXPECT_EQ(seen.top, SCREEN_TITLE);
        EXPECT_EQ(UnlockFlags & 0x100, 0u);
    }
    EXPECT_TRUE(WriteReplayDigest(c.name, digest));
}
INSTANTIATE_TEST_SUITE_P(Cases, BonusReplayTest, ::testing::ValuesIn(kBonusCases),
                         [](const ::testing::TestParamInfo<BonusCase>& i) { return std::string(i.param.name); });

}  // namespace
