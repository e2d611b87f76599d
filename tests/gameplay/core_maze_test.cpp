// The core's maze as a player meets it, headless on the sample tree: the
// level entered from the story's level select starts its players inside
// the maze's region, the walk on along +z steps the maze and passes its
// gates to the way out, and a lit gate walked into hurts and knocks back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "actor.h"
#include "body.h"
#include "game.h"
#include "level.h"
#include "level_core.h"
#include "sample/sample.h"
#include "support/menu_replay.h"
#include "support/sample_game_test.h"

namespace {

using menu_replay::Pass;
using menu_replay::Tap;
using menu_replay::Until;

// The colours the maze draws its gates in at steps 0 and 1, fully in
// either step.
constexpr uint32_t kStep0Colour = 0x7F00007Fu, kStep1Colour = 0x7F7F0000u;

// What the core's rules played and drew, counted through its hooks.
int gGateSounds = 0;
bool gDrawn[2] = {};
uint16_t CountGateSound(const int32_t* at, int32_t row, const char* name, int32_t flags)
{
    if (std::strcmp(name, "lasrgate") == 0)
        ++gGateSounds;
    return level_HostCoreHooks.playAt(at, row, name, flags);
}
void NoteColour(int32_t i, float x, float y, float z, uint32_t colour, float u, float v)
{
    gDrawn[0] = gDrawn[0] || colour == kStep0Colour;
    gDrawn[1] = gDrawn[1] || colour == kStep1Colour;
    level_HostCoreHooks.setVertex(i, x, y, z, colour, u, v);
}

class CoreMazeTest : public SampleGameTest {
protected:
    void SetUp() override
    {
        gGateSounds = 0;
        gDrawn[0] = gDrawn[1] = false;
        level_CoreHooks.playAt = CountGateSound;
        level_CoreHooks.setVertex = NoteColour;
    }
    void TearDown() override
    {
        menu_replay::Stop();
        level_CoreHooks = level_HostCoreHooks;
    }

    // A new game at the difficulty, the level select stepped up to the
    // core, and Return: in play under the core's level-start screen, which
    // Return then takes. False when the core never came.
    static bool EnterCore(int difficulty)
    {
        menu_replay::Start();
        if (!menu_replay::NewGameToLevelSelect(9))
            return false;
        game_Record.Difficulty = (uint8_t)difficulty;
        Tap(SDL_SCANCODE_RETURN);
        if (!Until([] { return game_Record.GameState == 6 && game_Record.ActiveLevelId == 10; }, 1500))
            return false;
        Tap(SDL_SCANCODE_RETURN, 6);
        return game_Record.FrontEndActive == 0;
    }
};

// From the level select the core starts its player in the maze's region;
// the story's walk (up, a blow every 16 passes) steps the maze (on
// `Difficulty` 1 by entering the first step's forward zones, on 0 by its
// timer) and reaches the way out past the gates without touching one.
TEST_F(CoreMazeTest, TheWalkFromTheLevelSelectPassesTheMazeToTheWayOut)
{
    for (int difficulty : {1, 0}) {
        SCOPED_TRACE(difficulty);
        gGateSounds = 0;
        gDrawn[0] = gDrawn[1] = false;
        ASSERT_TRUE(EnterCore(difficulty));
        EXPECT_EQ(level_CoreRegionActive(2), 1);
        EXPECT_EQ(body_Table[0].positionInt.x, kSampleCoreStart[0]);
        EXPECT_EQ(body_Table[0].positionInt.z, kSampleCoreStart[2]);
        const int32_t health = game_GetHealth(0);
        int32_t lowest = health;
        int inMaze = 0, stepsBefore = 0;
        for (int i = 0; i < 1200 && LevelId == 10; ++i) {
            Pass(i % 16 == 15 ? std::initializer_list<SDL_Scancode>{SDL_SCANCODE_W, SDL_SCANCODE_J}
                              : std::initializer_list<SDL_Scancode>{SDL_SCANCODE_W});
            if (LevelId != 10)
                break;
            lowest = std::min(lowest, game_GetHealth(0));
            if (level_CoreRegionActive(2)) {
                ++inMaze;
                stepsBefore = gGateSounds;
            }
        }
        EXPECT_GT(inMaze, 300) << "passes in the maze's region";
        EXPECT_EQ(stepsBefore, 1) << "the maze's steps";
        EXPECT_TRUE(gDrawn[0]);
        EXPECT_TRUE(gDrawn[1]) << "the gates of the next step";
        EXPECT_EQ(lowest, health) << "a gate touched";
        EXPECT_EQ(LevelId, 11);
        EXPECT_EQ(game_Record.GameState, 5);
        EXPECT_EQ(game_Record.DeathCount, 0u);
        EXPECT_GT(body_Table[0].positionInt.z, kSampleCoreWayOut[2] - kSampleWayOutReach - 100);
    }
}

// A gate of the first step (`Difficulty` 1) walked into: 20 health, the
// heading away from the side it came from, the standing knock-back move;
// no further hurt while that move plays. Cell 4 (column 57, row 56) lights
// its -x wall, along x from (18048, -18048) to (17792, -18048); cell 0
// (column 51, row 56) its +z wall, along z at x 19840 from z -17792 on.
TEST_F(CoreMazeTest, ALitGateHurtsAndKnocksBack)
{
    struct GateCase {
        int32_t x, z;
        int32_t heading;
    };
    const GateCase cases[] = {
        {17920, -18048 - 30, 4096},
        {17920, -18048 + 30, 2048},
        {19840 + 30, -17500, 3072},
        {19840 - 30, -17500, 5120},
    };
    ASSERT_TRUE(EnterCore(1));
    for (const GateCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at x " << c.x << " z " << c.z);
        // Far from every gate until the last knock-back has played out.
        actor_SetPosition(&actor_Slots[0], kSampleCoreStart[0], kSampleCoreStart[1], kSampleCoreStart[2]);
        for (int i = 0; i < 60; ++i)
            Pass();
        game_SetHealth(0, 100);
        actor_SetPosition(&actor_Slots[0], c.x, kSampleCoreStart[1], c.z);
        Pass();
        EXPECT_EQ(level_CoreRegionActive(2), 1);
        EXPECT_EQ(game_GetHealth(0), 80);
        EXPECT_EQ(body_Table[0].angles[1], c.heading);
        EXPECT_EQ(actor_Slots[0].currentMove, 39);
        Pass();
        Pass();
        EXPECT_EQ(actor_Slots[0].currentMove, 39);
        EXPECT_EQ(game_GetHealth(0), 80) << "hurt again in the knock-back";
    }
}

}  // namespace
