// The core's regions as a player meets them, headless on the sample tree:
// the level entered from the story's level select starts its players
// inside the maze's region, the walk on along +z steps the maze and passes
// its gates to the way out, and a lit gate walked into hurts and knocks
// back; the walk round the maze reaches the flat beams, which electrify,
// and the corridor toward -x a shaft, which carries the player off, and
// beside it the stair to the floor strips, which glow under his feet.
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

// The colour of a flat beam's quad while the beam is fully on.
constexpr uint32_t kBeamQuadColour = 0x90804020u;

// What the core's rules played and drew, counted through its hooks: the
// floor strips' glow as last drawn (by the strip's z; -1 not drawn).
int gGateSounds = 0, gBeamSounds = 0;
bool gDrawn[2] = {}, gBeamDrawn = false;
int32_t gStripGlow[6] = {-1, -1, -1, -1, -1, -1};
constexpr int32_t kFirstStripZ = -6092, kStripStep = 128;
void NoteGlow(const FixedVec3* a, const FixedVec3* b, int32_t width, uint32_t colour)
{
    const int32_t strip = (a->z - kFirstStripZ) / kStripStep;
    if (width == 32 && a->y == 3296 && a->z == kFirstStripZ + kStripStep * strip && strip >= 0 && strip < 6)
        gStripGlow[strip] = (int32_t)(colour & 0xff);
    level_HostCoreHooks.glowSegment(a, b, width, colour);
}
uint16_t CountGateSound(const int32_t* at, int32_t row, const char* name, int32_t flags)
{
    if (std::strcmp(name, "lasrgate") == 0)
        ++gGateSounds;
    if (std::strcmp(name, "beam_on") == 0)
        ++gBeamSounds;
    return level_HostCoreHooks.playAt(at, row, name, flags);
}
void NoteColour(int32_t i, float x, float y, float z, uint32_t colour, float u, float v)
{
    gDrawn[0] = gDrawn[0] || colour == kStep0Colour;
    gDrawn[1] = gDrawn[1] || colour == kStep1Colour;
    gBeamDrawn = gBeamDrawn || colour == kBeamQuadColour;
    level_HostCoreHooks.setVertex(i, x, y, z, colour, u, v);
}

class CoreMazeTest : public SampleGameTest {
protected:
    void SetUp() override
    {
        gGateSounds = gBeamSounds = 0;
        gDrawn[0] = gDrawn[1] = gBeamDrawn = false;
        std::fill(std::begin(gStripGlow), std::end(gStripGlow), -1);
        level_CoreHooks.playAt = CountGateSound;
        level_CoreHooks.glowSegment = NoteGlow;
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

    // The key held until the condition holds, at most `limit` passes;
    // false when it never did.
    template <class F>
    static bool WalkUntil(SDL_Scancode key, F done, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            Pass({key});
        }
        return done();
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

// "Down" from the start leaves the maze behind, "left" runs along behind
// it and "up" enters the flat beams' region; there the beams light in
// turn, and the one overhead electrifies: the level set and held at 4096
// in the beams' colour while it is on, a point of health lost each pass
// while it is above 3072; the beam's quad drawn and its sound played.
TEST_F(CoreMazeTest, TheWayRoundTheMazeLeadsUnderTheFlatBeams)
{
    ASSERT_TRUE(EnterCore(1));
    const int32_t health = game_GetHealth(0);
    const FixedVec3L& at = body_Table[0].positionInt;
    ASSERT_TRUE(WalkUntil(SDL_SCANCODE_S, [&] { return at.z <= kSampleCoreBehindMazeZ; }, 400)) << at.z;
    EXPECT_EQ(level_CoreRegionActive(2), 0) << "behind the maze";
    ASSERT_TRUE(WalkUntil(SDL_SCANCODE_A, [&] { return at.x >= kSampleCoreBeamX; }, 1600)) << at.x;
    EXPECT_EQ(level_CoreRegionActive(3), 0) << "before the chamber";
    ASSERT_TRUE(WalkUntil(SDL_SCANCODE_W, [] { return level_CoreRegionActive(3) == 1; }, 200)) << at.z;
    EXPECT_EQ(game_GetHealth(0), health) << "hurt on the way";
    EXPECT_EQ(level_Electrify[0].level, 0);
    ASSERT_TRUE(Until([] { return level_Electrify[0].level > 0; }, 400)) << "never electrified";
    EXPECT_EQ(level_Electrify[0].colour, 0xFF703218u);
    EXPECT_TRUE(gBeamDrawn) << "the lit beam's quad";
    EXPECT_GE(gBeamSounds, 1);
    EXPECT_EQ(level_CoreRegionActive(3), 1);
    // Held at the top while the beam stays on, then fading.
    const int32_t touched = game_GetHealth(0);
    Pass();
    EXPECT_GE(level_Electrify[0].level, 4096 - 64);
    Pass();
    EXPECT_LT(game_GetHealth(0), touched) << "the electrified lose health";
    EXPECT_EQ(game_Record.DeathCount, 0u);
}

// "Right" from the start leaves the maze toward -x and "up" runs along the
// corridor into the shafts' region: the shaft ahead takes the player
// (move mode 5, drawn to its middle), lifts him and carries him off,
// which costs a life.
TEST_F(CoreMazeTest, TheCorridorTowardMinusXEndsInAShaftThatCarriesThePlayerOff)
{
    ASSERT_TRUE(EnterCore(1));
    const FixedVec3L& at = body_Table[0].positionInt;
    ASSERT_TRUE(WalkUntil(SDL_SCANCODE_D, [&] { return at.x <= kSampleCoreShaft[0]; }, 600)) << at.x;
    EXPECT_EQ(level_CoreRegionActive(0), 0) << "before the corridor";
    ASSERT_TRUE(WalkUntil(SDL_SCANCODE_W, [] { return body_Table[0].moveMode == 5; }, 1200))
        << "never taken at z " << at.z;
    EXPECT_EQ(level_CoreRegionActive(0), 1);
    EXPECT_EQ(game_Record.DeathCount, 0u);
    EXPECT_EQ(body_Table[0].modeVector[0], kSampleCoreShaft[0]);
    EXPECT_EQ(body_Table[0].modeVector[2], kSampleCoreShaft[1] + 96);
    const int32_t floor = at.y;
    int32_t highest = floor;
    const bool died = Until(
        [&] {
            highest = std::max(highest, at.y);
            return game_Record.DeathCount == 1u;
        },
        300);
    EXPECT_TRUE(died) << "still carried at y " << at.y;
    EXPECT_GT(highest, floor + 1024) << "lifted";
}

// Along the corridor's -x side past the shaft's reach, off it toward -x
// and up the stair into the floor glow's region: the strips are drawn dark
// (their glow 0) until he stands on one, whose glow then rises 6 a pass
// (8 for him, less the 2 that no other actor on it gives) to 127, while
// the others stay dark; left for the next, it falls 4 a pass.
TEST_F(CoreMazeTest, TheStairBesideTheShaftsLeadsOntoTheGlowingFloor)
{
    ASSERT_TRUE(EnterCore(1));
    const FixedVec3L& at = body_Table[0].positionInt;
    ASSERT_TRUE(WalkUntil(SDL_SCANCODE_D, [&] { return at.x <= kSampleCoreCorridorX; }, 600)) << at.x;
    ASSERT_TRUE(WalkUntil(SDL_SCANCODE_W, [&] { return at.z >= kSampleCoreToStairZ; }, 900)) << at.z;
    ASSERT_TRUE(WalkUntil(SDL_SCANCODE_D, [&] { return at.x <= kSampleCoreStairX; }, 600)) << at.x;
    EXPECT_EQ(level_CoreRegionActive(4), 0) << "before the stair";
    EXPECT_EQ(gStripGlow[0], -1) << "drawn before the region";
    // Up the stair into the region, then on to the first strip.
    ASSERT_TRUE(WalkUntil(SDL_SCANCODE_W, [] { return level_CoreRegionActive(4) == 1; }, 900)) << at.z;
    EXPECT_EQ(at.y, kSampleCoreGlowFloor) << "on the chamber's floor";
    Pass({SDL_SCANCODE_W});
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(gStripGlow[k], 0) << "strip " << k << " on entering";
    ASSERT_TRUE(WalkUntil(SDL_SCANCODE_W, [&] { return at.z >= kFirstStripZ - 40; }, 200)) << at.z;
    EXPECT_EQ(level_CoreRegionActive(4), 1);
    EXPECT_EQ(body_Table[0].moveMode, 0) << "taken by a shaft";
    for (int i = 0; i < 3; ++i)
        Pass();
    ASSERT_LT(std::abs(at.z - kFirstStripZ), 66) << "stopped off the strip";
    EXPECT_GT(gStripGlow[0], 0);
    const int32_t rising = gStripGlow[0];
    Pass();
    EXPECT_EQ(gStripGlow[0], std::min(rising + 6, 127));
    ASSERT_TRUE(Until([] { return gStripGlow[0] == 127; }, 40)) << gStripGlow[0];
    for (int k = 1; k < 6; ++k)
        EXPECT_EQ(gStripGlow[k], 0) << "strip " << k;
    // Walked on onto the second strip and off the first: the first fades
    // and the second rises.
    ASSERT_TRUE(WalkUntil(SDL_SCANCODE_W, [&] { return at.z >= kFirstStripZ + 70; }, 60)) << at.z;
    const int32_t left = gStripGlow[0];
    Pass({SDL_SCANCODE_W});
    EXPECT_EQ(gStripGlow[0], left - 4);
    EXPECT_GT(gStripGlow[1], 0);
    EXPECT_EQ(game_Record.DeathCount, 0u);
}

}  // namespace
