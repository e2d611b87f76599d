// The race (bonus level 12) as a player meets it, headless on the sample
// tree: a new game from the attract screen, the race chosen on the level
// select, ridden to the finish with the two boost buttons, and the title
// after it. The digest is written beside the other replays' for the
// builds to compare.
#include <SDL.h>
#include <gtest/gtest.h>

#include "actor.h"
#include "body.h"
#include "frontend/front.h"
#include "frontend/menu.h"
#include "frontend/screens.h"
#include "game.h"
#include "level.h"
#include "sample/sample.h"
#include "support/menu_replay.h"
#include "support/replay_digest.h"
#include "support/sample_game_test.h"

namespace {

using menu_replay::Pass;
using menu_replay::Tap;
using menu_replay::Until;

constexpr int kRace = 12;
// The level select's Down presses from the first level to the race, one a
// level.
constexpr int kStepsToTheRace = 11;

struct RaceSeen {
    bool chosen = false, started = false;
    int startPass = -1, endPass = -1;
    int stateAtEnd = -1, nextId = -1;
    int32_t lead = 0;  // player 1's beast ahead of the game's at the end
    bool title = false;
    int stateAfter = -1;
};

class RaceReplayTest : public SampleGameTest {
protected:
    static RaceSeen PlayRace()
    {
        RaceSeen seen;
        menu_replay::Start();
        if (menu_replay::NewGameToLevelSelect(kStepsToTheRace)) {
            seen.chosen = LevelId == kRace;
            Tap(SDL_SCANCODE_RETURN, 1);
        }
        seen.started = Until(
            [] {
                return game_Record.GameState == 6 && game_Record.ActiveLevelId == kRace &&
                       front_TopScreen() == SCREEN_LEVEL_START;
            },
            1500);
        if (seen.started) {
            seen.startPass = menu_replay::passes;
            Tap(SDL_SCANCODE_RETURN, 6);
            // The two boost buttons in turn, one a pass.
            for (int i = 0; i < 1500 && LevelId == kRace; ++i)
                Pass({i % 2 ? SDL_SCANCODE_K : SDL_SCANCODE_SPACE});
            if (LevelId != kRace) {
                seen.endPass = menu_replay::passes;
                seen.stateAtEnd = game_Record.GameState;
                seen.nextId = LevelId;
                seen.lead = body_Table[2].positionInt.z - body_Table[3].positionInt.z;
            }
            seen.title = Until([] { return game_Record.GameState == 0 && front_TopScreen() == SCREEN_TITLE; }, 60);
            seen.stateAfter = game_Record.GameState;
        }
        menu_replay::Stop();
        return seen;
    }
};

// The race chosen from the level select, won by player 1's beast at the
// finish well inside the race's 200 seconds; the end goes back to the
// title without a tally.
TEST_F(RaceReplayTest, ReplayTheRaceFromTheLevelSelect)
{
    const RaceSeen seen = PlayRace();
    const uint64_t digest = ReplayTablesDigest();
    EXPECT_TRUE(seen.chosen) << "the level select stood on " << (int)LevelId;
    ASSERT_TRUE(seen.started);
    EXPECT_GE(seen.endPass, 0) << "the race never ended";
    EXPECT_EQ(seen.stateAtEnd, 5) << "the level's end, not a restart";
    EXPECT_EQ(seen.nextId, kRace + 1);
    EXPECT_GT(seen.lead, 0);
    EXPECT_LT(seen.endPass - seen.startPass, 200 * 60);
    EXPECT_TRUE(seen.title);
    EXPECT_EQ(seen.stateAfter, 0);
    EXPECT_TRUE(WriteReplayDigest("race", digest));
}

}  // namespace
