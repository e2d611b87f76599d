// The story as a player meets it, headless on the sample tree: a new game
// from the attract screen, each story level played to its end by a
// recorded input, through its tally and the save, to the next level's
// start, and after the last through the ending to the title. The digest
// is written beside the other replays' for the builds to compare.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actor.h"
#include "body.h"
#include "frontend/front.h"
#include "frontend/menu.h"
#include "frontend/screens.h"
#include "game.h"
#include "host/pad.h"
#include "host/save.h"
#include "level.h"
#include "sample/sample.h"
#include "support/headless_game.h"
#include "support/menu_replay.h"
#include "support/replay_digest.h"
#include "support/sample_game_test.h"
#include "support/tempdir.h"

namespace {

using menu_replay::Pass;
using menu_replay::Tap;
using menu_replay::Until;

// Whether a pass ended with a level load screen on top since this was last
// cleared.
bool gLoadScreenShown = false;
void NoteLoadScreen() { gLoadScreenShown = gLoadScreenShown || front_TopScreen() == SCREEN_LEVEL_LOAD; }

// The walk along a hall with a blow every 16 passes: pass i of it.
void WalkAndFight(int i)
{
    if (i % 16 == 15)
        Pass({SDL_SCANCODE_W, SDL_SCANCODE_J});
    else
        Pass({SDL_SCANCODE_W});
}
// A blow every 16 passes, standing.
void Fight(int i)
{
    if (i % 16 == 0)
        Pass({SDL_SCANCODE_J});
    else
        Pass();
}

// A level's start: in play under its level-start screen.
bool AtLevelStart(int level)
{
    return game_Record.GameState == 6 && game_Record.ActiveLevelId == level && game_Record.FrontEndActive == 1 &&
           front_TopScreen() == SCREEN_LEVEL_START;
}

// The save image's completion mark of a level for a character.
uint8_t SavedProgress(int character, int level)
{
    return save_GameImage.bytes[0x36 + character * 30 + level];
}

// The story's levels in their order and the level each hands over to.
struct StoryLevel {
    int level;
    int next;
};
const StoryLevel kStory[] = {{1, 2}, {2, 3}, {3, 4}, {4, 5},  {5, 6},
                             {6, 15}, {15, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11}};

// The screens after the story's end.
constexpr int kCredits = 19;
constexpr int kNewGamePlusNotice = 158;

// The character the new game's flow picks.
constexpr int kCharacter = 1;

// What the run saw of each level: the pass of its start, the pass its end
// rule ended it, the state and the tally after the end, and the save's mark.
struct LevelSeen {
    int level = -1;
    int startPass = -1, endPass = -1;
    bool loadScreenBefore = false;  // since the level before it ended
    int stateAtEnd = -1, nextId = -1, topAtEnd = -1;
    bool tallyLeft = false;
    uint8_t saved = 0;
    int deaths = -1;  // the deaths counted by its end
};
struct StorySeen {
    bool levelSelect = false;
    std::vector<LevelSeen> levels;
    bool credits = false, notice = false, title = false;
    uint32_t newGamePlus = 0;
};

class StoryReplayTest : public SampleGameTest {
protected:
    // The program as it starts, on the attract screen.
    static void Fresh()
    {
        menu_replay::Start();
        menu_replay::afterPass = NoteLoadScreen;
    }

    // A new game to the level select, and Return on it: the first story
    // level's load screen.
    static bool NewGame(StorySeen& seen)
    {
        seen.levelSelect = menu_replay::NewGameToLevelSelect();
        Tap(SDL_SCANCODE_RETURN);
        return seen.levelSelect;
    }

    // A story level played from its level-start screen: Return, then the
    // walk along the hall with a blow every 16 passes until the level's
    // rule ends it; then the tally's boxes confirmed until it hands over.
    static void PlayLevel(const StoryLevel& s, LevelSeen& seen)
    {
        seen.level = s.level;
        if (!Until([&] { return AtLevelStart(s.level); }, 1500))
            return;
        seen.startPass = menu_replay::passes;
        seen.loadScreenBefore = gLoadScreenShown;
        Tap(SDL_SCANCODE_RETURN, 6);
        for (int i = 0; i < 3000 && LevelId != s.next; ++i)
            WalkAndFight(i);
        if (LevelId != s.next)
            return;
        seen.endPass = menu_replay::passes;
        seen.deaths = game_Record.DeathCount;
        Until([] { return front_TopScreen() == SCREEN_TALLY; }, 10);
        seen.stateAtEnd = game_Record.GameState;
        seen.nextId = LevelId;
        seen.topAtEnd = front_TopScreen();
        for (int i = 0; i < 400 && front_TopScreen() == SCREEN_TALLY; ++i)
            Tap(SDL_SCANCODE_RETURN, 3);
        seen.tallyLeft = front_TopScreen() != SCREEN_TALLY;
        gLoadScreenShown = false;
        // The second city-planet level counts as the first, which marks
        // nothing itself.
        seen.saved = SavedProgress(kCharacter, s.level == 15 ? 6 : s.level);
    }

    static uint64_t PlayStory(StorySeen& seen)
    {
        Fresh();
        if (NewGame(seen)) {
            for (const StoryLevel& s : kStory) {
                seen.levels.emplace_back();
                PlayLevel(s, seen.levels.back());
                if (seen.levels.back().endPass < 0)
                    break;
            }
        }
        // The finished story: the ending movie, then the credits over the
        // new-game-plus notice over the title, each left with Return.
        seen.credits = Until([] { return front_TopScreen() == kCredits; }, 600);
        seen.newGamePlus = game_Record.NewGamePlusFlag;
        for (int i = 0; i < 40 && front_TopScreen() == kCredits; ++i)
            Tap(SDL_SCANCODE_RETURN, 49);
        seen.notice = front_TopScreen() == kNewGamePlusNotice;
        for (int i = 0; i < 40 && front_TopScreen() == kNewGamePlusNotice; ++i)
            Tap(SDL_SCANCODE_RETURN, 49);
        seen.title = front_TopScreen() == SCREEN_TITLE;
        menu_replay::Stop();
        return ReplayTablesDigest();
    }
};

TEST_F(StoryReplayTest, ReplayTheStoryFromNewGame)
{
    StorySeen seen;
    const uint64_t digest = PlayStory(seen);
    EXPECT_TRUE(seen.levelSelect);
    ASSERT_EQ(seen.levels.size(), std::size(kStory));
    for (size_t i = 0; i < seen.levels.size(); ++i) {
        const StoryLevel& s = kStory[i];
        const LevelSeen& l = seen.levels[i];
        SCOPED_TRACE(s.level);
        EXPECT_GE(l.startPass, 0) << "never started";
        // The second city-planet level follows the first without screens;
        // the streets start without a load screen.
        EXPECT_EQ(l.loadScreenBefore, s.level != 15 && s.level != 8) << "its load screen";
        EXPECT_GE(l.endPass, 0) << "its rule never ended it";
        EXPECT_EQ(l.nextId, s.next);
        // Level 6 hands over to 15 at once; the others through the next
        // level's load screen; both show the tally first.
        EXPECT_EQ(l.stateAtEnd, s.level == 6 ? 3 : 1);
        EXPECT_EQ(l.topAtEnd, SCREEN_TALLY);
        EXPECT_TRUE(l.tallyLeft);
        EXPECT_EQ(l.saved, s.level == 6 ? 0 : 1) << "the save's mark";
        // The walks lose no life (nor does what the level before left).
        EXPECT_EQ(l.deaths, 0);
    }
    // The core hands over to the story's end: the ending, then the credits,
    // the new-game-plus notice (the first time) and the title.
    EXPECT_EQ(seen.newGamePlus, 1u);
    EXPECT_TRUE(seen.credits);
    EXPECT_TRUE(seen.notice);
    EXPECT_TRUE(seen.title);
    EXPECT_TRUE(WriteReplayDigest("story", digest));
}

// A training level, entered from "Training" (Right steps the training
// levels in their ids' order) and played under a recorded input until its
// rule ends it.
struct TrainingCase {
    const char* name;
    int level;
    int steps;
    bool walk;  // walk and fight, else fight standing
    int passes;
    int next;   // the level the end hands over to
};
void PrintTo(const TrainingCase& c, std::ostream* os) { *os << c.name; }
const TrainingCase kTrainingCases[] = {
    {"training_1", 16, 0, true, 800, 17},   {"training_2", 17, 1, true, 800, 18},
    {"training_3", 18, 2, true, 700, 19},   {"training_5", 19, 3, false, 700, 20},
    {"training_6", 20, 4, false, 800, 21},  {"training_7", 21, 5, false, 800, 22},
    {"training_4", 22, 6, false, 1400, 23},
};

struct TrainingSeen {
    bool started = false;
    int endPass = -1, state = -1, nextId = -1, top = -1;
};

class StoryReplayTrainingTest : public StoryReplayTest, public ::testing::WithParamInterface<TrainingCase> {
protected:
    static TrainingSeen PlayTraining(const TrainingCase& c)
    {
        TrainingSeen seen;
        Fresh();
        Pass();
        Tap(SDL_SCANCODE_RETURN, 19);
        // "Training", the first character, then the training level.
        Tap(SDL_SCANCODE_DOWN, 19);
        Tap(SDL_SCANCODE_RETURN, 39);
        Tap(SDL_SCANCODE_RETURN, 19);
        for (int i = 0; i < c.steps; ++i)
            Tap(SDL_SCANCODE_RIGHT, 19);
        Tap(SDL_SCANCODE_RETURN, 1);
        seen.started = Until([&] { return AtLevelStart(c.level); }, 1500);
        if (seen.started) {
            Tap(SDL_SCANCODE_RETURN, 6);
            for (int i = 0; i < c.passes && LevelId != c.next; ++i)
                c.walk ? WalkAndFight(i) : Fight(i);
            if (LevelId == c.next) {
                seen.endPass = menu_replay::passes;
                seen.nextId = LevelId;
                Until([] { return game_Record.GameState != 6 && game_Record.GameState != 5; }, 10);
                seen.state = game_Record.GameState;
                seen.top = front_TopScreen();
            }
        }
        menu_replay::Stop();
        return seen;
    }
};

// Each ends by its rule: its objective met, the next level chosen and the
// tally shown over the next one's load screen.
TEST_P(StoryReplayTrainingTest, ReplayEndsByItsRule)
{
    const TrainingCase& c = GetParam();
    const TrainingSeen seen = PlayTraining(c);
    const uint64_t digest = ReplayTablesDigest();
    EXPECT_TRUE(seen.started);
    EXPECT_GE(seen.endPass, 0) << "its rule never ended it";
    EXPECT_EQ(seen.nextId, c.next);
    EXPECT_EQ(seen.state, 1);
    EXPECT_EQ(seen.top, SCREEN_TALLY);
    EXPECT_TRUE(WriteReplayDigest(c.name, digest));
}
INSTANTIATE_TEST_SUITE_P(Cases, StoryReplayTrainingTest, ::testing::ValuesIn(kTrainingCases),
                         [](const ::testing::TestParamInfo<TrainingCase>& i) { return std::string(i.param.name); });

}  // namespace
