// The core level's rules: its regions, the barriers, the shafts and columns,
// the electrify levels, the maze, the flat beams, the floor strips, the
// placement change and the boss, with the draws and sounds recorded.
#include "moves_fixture.h"

#include "ai.h"
#include "body.h"
#include "level.h"
#include "level_core.h"
#include "levelfile.h"
#include "maths.h"
#include "support/levelfile.h"
#include "host/texture.h"
#include "world.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using levelfile::GridBuilder;

// One draw opened by Begin. Vertex fills the colours by vertex index, and those it does not reach
// stay 0 from Begin's empty initialiser.
struct Quad {
    MaterialHandle material;
    uint32_t colour[4];
    int count;
};
// Shared by three recordings: glows, beams and bolts. For a bolt the colour is the first of the
// three colours passed to BoltAt; the other two are dropped.
struct Glow {
    FixedVec3 a, b;
    int32_t width;
    uint32_t colour;
};
// The position itself is not kept, just whether the caller passed one.
struct Played {
    std::string name;
    int32_t row;
    bool positioned;
};
struct Spawned {
    int32_t effect, slot, zone;
};

// The recordings live at file scope because the hooks below are plain functions with no object to
// write to. SetUp empties them, so nothing from an earlier case is counted.
std::vector<Quad> gQuads;
std::vector<Glow> gGlows, gBeams, gBolts;
std::vector<Played> gSounds;
std::vector<Spawned> gSpawns;
std::vector<uint32_t> gArcs;
int gMaterialsMade;
// The one slot that Make hands out for each request. A test can therefore compare a quad's handle
// with its address and read back what the level wrote into it, such as the shade.
MaterialSlot gMaterial;

void Begin(int32_t count, MaterialHandle m) { gQuads.push_back({m, {}, count}); }
// Colours go to the quad opened last. A vertex before the first Begin, or with an index outside 0
// to 3, is ignored, so a wrong call cannot write outside the array.
void Vertex(int32_t i, float, float, float, uint32_t colour, float, float)
{
    if (!gQuads.empty() && i >= 0 && i < 4)
        gQuads.back().colour[i] = colour;
}
void End() {}
void GlowAt(const FixedVec3* a, const FixedVec3* b, int32_t w, uint32_t c) { gGlows.push_back({*a, *b, w, c}); }
void BeamAt(const FixedVec3* a, const FixedVec3* b, int32_t w, uint32_t c) { gBeams.push_back({*a, *b, w, c}); }
void BoltAt(uint32_t c1, uint32_t, uint32_t, const FixedVec3* a, const FixedVec3* b, int32_t, int32_t w)
{
    gBolts.push_back({*a, *b, w, c1});
}
void Arcs(ObjectRecord*, int32_t, int32_t, uint32_t c, uint32_t) { gArcs.push_back(c); }
uint16_t Play(const int32_t* at, int32_t row, const char* name, int32_t)
{
    gSounds.push_back({name, row, at != nullptr});
    return 1;
}
void Spawn(int32_t effect, int32_t slot, int32_t zone) { gSpawns.push_back({effect, slot, zone}); }
MaterialHandle Make(const char*, uint32_t, uint32_t)
{
    ++gMaterialsMade;
    return &gMaterial;
}
void NoWater(const int32_t*, int32_t, int32_t, uint32_t, float, int32_t) {}

// Adds the result of the comparison, 1 or 0, for each recorded sound. It covers the time since
// gSounds was last cleared, which the tests do themselves where they want one frame or one phase.
int Count(const std::string& name)
{
    int n = 0;
    for (const Played& p : gSounds)
        n += p.name == name;
    return n;
}

// A cell's centre at a height.
FloatVector Cell(int column, int row, float y)
{
    // Half of a 256-unit cell is added to its low corner in x and z. The height is passed through
    // in world units, not in levels.
    return FloatVector{(float)(GridBuilder::cellX0(column) + 128), y, (float)(GridBuilder::cellZ0(row) + 128)};
}

// Runs the core level's update on two players who share one animation set but have their own
// animation players and bodies. The level reads the fixture's own record, and what it draws, plays
// and spawns goes into the file's recordings. Each test places the actors, sets the secret bits or
// the reset pulse, runs Frames and then reads the bodies, health and recordings.
class CoreLevelTest : public MovesFixture {
protected:
    ActorRecord* players[2] = {};
    BodyRecord* bodies[2] = {};
    LevelRecord record{};
    LevelRuleHooks savedRules{};

    // Moves 39 and 44 are the knock-backs the tests expect from a barrier or gate: 39 on the
    // ground, 44 in the air. Their priority is set on top of the base fixture's table.
    void Moves(std::vector<MoveSpec>& m) override
    {
        MovesFixture::Moves(m);
        m[39].priority = 10;
        m[44].priority = 10;
    }
    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns from that function alone. This wrapper
        // stops here as well, before the code below uses an actor that was not made.
        ASSERT_NO_FATAL_FAILURE(MovesFixture::SetUp());
        level_CoreResetForTesting();
        // The list is positional and must follow the member order of the hooks. GlowAt and BeamAt
        // have the same signature, so exchanging them would compile and just fill the wrong
        // recordings.
        level_CoreHooks = {GlowAt, BoltAt, BeamAt, Arcs, Begin, Vertex, End, Play, Spawn, Make};
        // Saved before the water hook is replaced on the next line, so that TearDown can put the
        // whole table back.
        savedRules = level_RuleHooks;
        level_RuleHooks.waterField = NoWater;
        gQuads.clear();
        gGlows.clear();
        gBeams.clear();
        gBolts.clear();
        gSounds.clear();
        gSpawns.clear();
        gArcs.clear();
        gMaterialsMade = 0;
        gMaterial = MaterialSlot{};
        // The level now points into this fixture object. TearDown has to point it back at
        // level_Record, or the pointer would outlive the record.
        level_Data = &record;
        std::memset(SecretBits, 0, sizeof SecretBits);
        game_Record.ActiveLevelId = 10;
        LevelId = 10;
        game_Record.PlayerCount = 2;
        LevelTicks = 0;
        LevelResetPulse = 0;
        for (ViewPlane& p : ViewPlanes[0])
            p = ViewPlane{0, 0, 0, -1};
        // The shared tables are reset before the second player is entered in them; doing it later
        // would wipe the links made below.
        actor_ResetObjects(2);
        actor_InitSlots(2);
        actor_InitBodies(0);
        players[0] = a;
        // Player 1 with its own animation player on the same set.
        ObjectRecord* o1 = &actor_Objects[1];
        ActorRecord* a1 = &actor_Slots[1];
        o1->index = 1;
        // Object and actor must refer to each other, the object through its link and the actor
        // through its object pointer, since the code reaches one from the other.
        o1->links[LINK_ACTOR] = a1;
        a1->object = o1;
        a1->slot = 1;
        a1->statRow = 1;
        AnimPlayer* p1 = anim_AttachPlayer(o1, set.data() + 4, nullptr);
        ASSERT_NE(p1, nullptr);
        a1->moveTable = p1->moveTable;
        a1->moveCount = kMoves;
        // A pointer into the animation player, not a copy, so the actor sees the move change when
        // the player changes it.
        a1->currentMoveSlot = &p1->currentMove;
        anim_Play(a1, &a1->moveTable[0]);
        players[1] = a1;
        for (int p = 0; p < 2; ++p) {
            bodies[p] = actor_AttachBody(players[p]->object);
            ASSERT_NE(bodies[p], nullptr);
            // The maximum is set first and lies well above the starting 100, so a loss of 20 reads
            // plainly as 80.
            game_SetMaxHealth(p, 200);
            game_SetHealth(p, 100);
        }
        // Both far outside every region.
        Put(0, FloatVector{0, 512, -32000});
        Put(1, FloatVector{256, 512, -32000});
    }
    // Undoes the global changes in the derived fixture first and leaves the base fixture's to its
    // own TearDown at the end. The core state is cleared again so that fades or electrify levels
    // do not reach the next test.
    void TearDown() override
    {
        level_CoreHooks = level_HostCoreHooks;
        level_RuleHooks = savedRules;
        level_CoreResetForTesting();
        std::memset(SecretBits, 0, sizeof SecretBits);
        level_Data = &level_Record;
        LevelResetPulse = 0;
        LevelTicks = 0; // a case runs it near its wrap, where a frame's add would overflow
        MovesFixture::TearDown();
    }
    // Coordinates are cut to whole units here. A case that needs a fraction, such as the boss at
    // height 1854.5, writes the body's position directly.
    void Put(int p, FloatVector at) { actor_SetPosition(players[p], (int32_t)at.x, (int32_t)at.y, (int32_t)at.z); }
    // A body that stands anywhere, in an enemy slot.
    BodyRecord* Enemy(int slot, int16_t type, FloatVector at)
    {
        // Builds the object, its link to itself, the body and then the actor slot, and sets the
        // position last. The body is returned; the actor is reached through actor_Slots with the
        // same slot number.
        ObjectRecord* o = actor_AllocObject(slot);
        actor_AttachObject(o, o, LINK_SELF);
        BodyRecord* b = actor_AttachBody(o);
        ActorRecord* e = actor_AllocSlot(o, type, nullptr);
        actor_SetPosition(e, (int32_t)at.x, (int32_t)at.y, (int32_t)at.z);
        return b;
    }
    // The tick goes up after the update, so the first frame of a case runs at tick 0. The reset
    // pulse is left as the test set it.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            level_UpdateCore();
            ++LevelTicks;
        }
    }
    int32_t Health(int p) { return game_GetHealth(p); }
    // Sounds, spawns and the material count are kept, because tests follow those over a longer
    // stretch than one frame's drawing.
    void ClearDraws()
    {
        gQuads.clear();
        gGlows.clear();
        gBeams.clear();
        gBolts.clear();
        gArcs.clear();
    }
};

// ---------------------------------------------------------------------------
// Regions: every live player inside, or region 0 by the focus point.

TEST_F(CoreLevelTest, RegionsNeedEveryLivePlayerInside)
{
    // p1Out stands before p0Out, so the first of the two flags in a row belongs to player 1. In
    // "the other out of play", true, false takes player 1 out, and player 0 alone decides region
    // 3.
    struct Case {
        const char* what;
        int players;
        FloatVector p0, p1;
        bool p1Out;  // out of play
        bool p0Out;
        int32_t focusColumn, focusRow;
        int active[CORE_REGIONS];
    } cases[] = {
        {"one player in the shafts", 1, Cell(72, 87, 512), Cell(0, 0, 0), false, false, 0, 0, {1, 0, 0, 0, 0}},
        {"both in the maze", 2, Cell(46, 54, 2560), Cell(60, 62, 2560), false, false, 0, 0, {0, 0, 1, 0, 0}},
        {"low corner of the maze", 1, Cell(45, 53, 2304), {}, false, false, 0, 0, {0, 0, 1, 0, 0}},
        {"past its high column", 1, Cell(64, 53, 2304), {}, false, false, 0, 0, {0, 0, 0, 0, 0}},
        {"above its highest level", 1, Cell(50, 55, 14 * 256), {}, false, false, 0, 0, {0, 0, 0, 0, 0}},
        {"where shafts and columns meet", 2, Cell(112, 85, 17 * 256), Cell(112, 85, 17 * 256 + 255), false, false,
         0, 0, {1, 1, 0, 0, 0}},
        {"one in the shafts, one in the columns", 2, Cell(72, 87, 512), Cell(115, 60, 20 * 256), false, false, 0, 0,
         {0, 0, 0, 0, 0}},
        {"the other out of play", 2, Cell(8, 60, 512), Cell(72, 87, 512), true, false, 0, 0, {0, 0, 0, 1, 0}},
        {"nobody live, focus in the shafts", 2, Cell(8, 60, 512), Cell(8, 60, 512), true, true, 72, 87,
         {1, 0, 0, 0, 0}},
        {"nobody live, focus in the maze", 2, Cell(8, 60, 512), Cell(8, 60, 512), true, true, 50, 55,
         {0, 0, 0, 0, 0}},
        {"second player ignored in one-player game", 1, Cell(80, 104, 3296), Cell(0, 0, 0), false, false, 0, 0,
         {1, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        game_Record.PlayerCount = (uint8_t)c.players;
        Put(0, c.p0);
        Put(1, c.p1);
        // Player 0 is taken out with the dead flag and player 1 with the dying flag, so the rows
        // cover both ways of not being live.
        players[0]->flags = c.p0Out ? ACTOR_DEAD : 0;
        players[1]->flags = c.p1Out ? ACTOR_DYING : 0;
        // The focus is given in x and z at a cell's centre. Its height is left alone, and the
        // fallback for region 0 gives 1 without it.
        record.cameraFocus[0] = GridBuilder::cellX0(c.focusColumn) + 128;
        record.cameraFocus[2] = GridBuilder::cellZ0(c.focusRow) + 128;
        for (int r = 0; r < CORE_REGIONS; ++r)
            EXPECT_EQ(level_CoreRegionActive(r), c.active[r]) << c.what << ", region " << r;
    }
    // A gone player is not live either: region 0 falls back to the focus.
    game_Record.PlayerCount = 2;
    players[0]->flags = players[1]->flags = 0;
    Put(0, Cell(72, 87, 512));
    Put(1, Cell(72, 87, 512));
    actor_Objects[0].flagWord |= OBJECT_GONE;
    actor_Objects[1].flagWord |= OBJECT_GONE;
    // Both players stand in the shafts while the focus lies far outside. A 1 here would mean that
    // a gone player was still counted.
    record.cameraFocus[0] = 0;
    record.cameraFocus[2] = -32000;
    EXPECT_EQ(level_CoreRegionActive(0), 0);
}

// ---------------------------------------------------------------------------
// Barriers.

constexpr float kBarrier0 = -16780;

// The player is put beyond barrier 0's plane at z -16780, and being pushed back shows that it
// holds. The expected z of -16850 is 70 short of the plane. The x lies outside the panel, so
// holding is seen apart from touching.
TEST_F(CoreLevelTest, BarrierFadesInAndHoldsFromItsFirstFrame)
{
    game_Record.PlayerCount = 1;
    // Beside the panel (outside its x range and every region), beyond it.
    Put(0, FloatVector{25000, 2560, -15000});
    Frames(1);
    EXPECT_EQ(bodies[0]->position.z, -15000.0f);
    EXPECT_TRUE(gQuads.empty());
    // Secret bit 96 switches barrier 0 on. The frame before, with the bit clear, moved nobody and
    // drew nothing.
    game_SetSecretBit(96);
    Put(0, FloatVector{25000, 2560, -15000});
    Frames(1);
    EXPECT_EQ(bodies[0]->position.z, -16850.0f);
    ASSERT_EQ(gQuads.size(), 1u);
    // Fade 4: 2 in the red byte; the glowing edges twice its low bits.
    EXPECT_EQ(gQuads[0].colour[0], 0x7F020000u);
    EXPECT_EQ(gQuads[0].colour[3], 0x7F020000u);
    EXPECT_EQ(gQuads[0].material, &gMaterial);
    EXPECT_EQ(gMaterial.shade, 1);
    ASSERT_EQ(gGlows.size(), 3u);
    for (const Glow& g : gGlows) {
        EXPECT_EQ(g.colour, 0xC0040000u);
        EXPECT_EQ(g.width, 12);
    }
    EXPECT_EQ(gGlows[0].a.z, -16780);
    EXPECT_EQ(gGlows[0].b.y, 2560 + 768);
    // Full after 64 frames, the material made once.
    Frames(70);
    // The quad shows half the fade: 4 gave 0x02, and a full fade of 255 gives 127, or 0x7F. With
    // the first frame 71 have run, seven more than needed, so the value also stays at its limit.
    EXPECT_EQ(gQuads.back().colour[0], 0x7F7F0000u);
    EXPECT_EQ(gMaterialsMade, 1);
    // Switched off it fades by 4 a frame and holds until it reaches 0.
    game_ClearSecretBit(96);
    Frames(62);
    Put(0, FloatVector{25000, 2560, -15000});
    Frames(1);
    // This is the 63rd frame since the bit was cleared. It has taken off 252 in all, so a little
    // of the fade is left and the barrier still holds.
    EXPECT_EQ(bodies[0]->position.z, -16850.0f);
    // The last frame pushed the body back, so it must be put beyond the plane again. The 64th step
    // then brings the fade to 0 and the body stays where it is.
    Put(0, FloatVector{25000, 2560, -15000});
    ClearDraws();
    Frames(1);
    EXPECT_EQ(bodies[0]->position.z, -15000.0f);
    EXPECT_TRUE(gQuads.empty());
    // A reset pulse clears the fades at once.
    game_SetSecretBit(97);
    // Ten frames bring this fade to 40. Without the clearing, the next would draw 44 as 0x16 in
    // the red byte; the expected 0x02 is the first step of 4, added in the same frame as the
    // reset.
    Frames(10);
    LevelResetPulse = 1;
    ClearDraws();
    Frames(1);
    ASSERT_EQ(gQuads.size(), 1u);
    EXPECT_EQ(gQuads[0].colour[0], 0x7F020000u);
}

TEST_F(CoreLevelTest, BarrierTouchHurtsTurnsAndKnocksBack)
{
    // heldZ is where the body ends. Touching and holding are separate: a touch needs the panel's x
    // range, its height and less than 64 to the plane, while the hold also acts on an actor past
    // the plane who is at the panel's top or already knocked back.
    struct Case {
        const char* what;
        float at[3];
        bool airborne;
        int16_t move;  // 0: idle
        bool touch;
        float heldZ;
    } cases[] = {
        {"walked into it", {31000, 2560, kBarrier0 - 20}, false, 0, true, kBarrier0 - 70},
        {"just through it", {31000, 2560, kBarrier0 + 63}, false, 0, true, kBarrier0 - 70},
        {"in the air", {31000, 3000, kBarrier0 + 10}, true, 0, true, kBarrier0 - 70},
        {"already knocked back", {31000, 2560, kBarrier0 + 20}, false, 39, false, kBarrier0 - 70},
        {"knocked back in the air", {31000, 2560, kBarrier0 - 20}, false, 44, false, kBarrier0 - 20},
        {"at the panel's end", {31728, 2560, kBarrier0 - 20}, false, 0, false, kBarrier0 - 20},
        {"below its foot", {31000, 2495, kBarrier0 - 20}, false, 0, false, kBarrier0 - 20},
        {"at its top", {31000, 2560 + 768, kBarrier0 + 20}, false, 0, false, kBarrier0 - 70},
        {"64 before it", {31000, 2560, kBarrier0 - 64}, false, 0, false, kBarrier0 - 64},
    };
    game_Record.PlayerCount = 1;
    game_SetSecretBit(96);
    for (const Case& c : cases) {
        // Starts the fade from 0 again, so an untouched panel shows the first step, 0x7F020000, in
        // each row.
        level_CoreResetForTesting();
        game_SetHealth(0, 100);
        anim_Play(a, M(c.move));
        a->flags = c.airborne ? ACTOR_AIRBORNE : 0;
        Put(0, FloatVector{c.at[0], c.at[1], c.at[2]});
        // The turn is written as 4096, a whole turn. It faces the same way as 0 but can be told
        // from it, so this start value shows whether the heading was set.
        bodies[0]->angles[1] = 0;
        bodies[0]->airVelocity = FloatVector{5, 1, 7};
        gQuads.clear();
        Frames(1);
        EXPECT_EQ(Health(0), c.touch ? 80 : 100) << c.what;
        EXPECT_EQ(bodies[0]->position.z, c.heldZ) << c.what;
        ASSERT_EQ(gQuads.size(), 1u) << c.what;
        // A touch turns the panel white in the same frame, whatever its fade has reached.
        EXPECT_EQ(gQuads[0].colour[0], c.touch ? 0xFF7F7F7Fu : 0x7F020000u) << c.what;
        if (c.touch) {
            EXPECT_EQ(bodies[0]->angles[1], 4096) << c.what;
            EXPECT_EQ(a->currentMove, c.airborne ? 44 : 39) << c.what;
            // In the air the horizontal velocity is reversed, 5 to -5 and 7 to -7. On the ground
            // it is left as it was.
            EXPECT_EQ(bodies[0]->airVelocity.x, c.airborne ? -5.0f : 5.0f) << c.what;
            EXPECT_EQ(bodies[0]->airVelocity.z, c.airborne ? -7.0f : 7.0f) << c.what;
        }
    }
}

TEST_F(CoreLevelTest, SecondPlayerIsNotTestedWhenTheFirstTouched)
{
    game_SetSecretBit(96);
    Put(0, FloatVector{31000, 2560, kBarrier0 - 20});
    Put(1, FloatVector{30800, 2560, kBarrier0 + 30});
    Frames(1);
    EXPECT_EQ(Health(0), 80);
    EXPECT_EQ(Health(1), 100);
    // Player 1 stands 30 past the plane and stays there: the first player's touch skips the hold
    // for the second as well as the damage.
    EXPECT_EQ(bodies[1]->position.z, kBarrier0 + 30);
    // Without the first player's touch the second one is hurt and held.
    Put(0, FloatVector{31000, 2560, -20000});
    // Player 1 has not been moved since the first frame, so the same position now gives the touch
    // that was skipped.
    Frames(1);
    EXPECT_EQ(Health(1), 80);
    EXPECT_EQ(bodies[1]->position.z, kBarrier0 - 70);
}

// ---------------------------------------------------------------------------
// Shafts and columns.

TEST_F(CoreLevelTest, ShaftLiftsAPlayerWithin280)
{
    // The low corner of the shaft's cell, as level_ShaftLift expects it. The distance is measured
    // from the centre, 128 further in x and z.
    const int32_t corner[3] = {GridBuilder::cellX0(72), 0, GridBuilder::cellZ0(87)};
    const float cx = (float)(corner[0] + 128), cz = (float)(corner[2] + 128);
    // The reach is a circle of radius 280, with 280 itself outside. The diagonal row has 197 on
    // both axes: the squares add up to 77,618, below 78,400, which is about 278.6 away.
    struct Case {
        const char* what;
        float dx, dz;
        int32_t mode;
        uint32_t flags;
        bool lifted;
    } cases[] = {
        {"on its centre", 0, 0, 0, 0, true},
        {"279 away", 279, 0, 0, 0, true},
        {"diagonally within", 197, -197, 0, 0, true},
        {"280 away", 0, 280, 0, 0, false},
        {"already lifting", 0, 0, 5, 0, false},
        {"dead", 0, 0, 0, ACTOR_DEAD, false},
    };
    for (const Case& c : cases) {
        BodyRecord& b = *bodies[0];
        Put(0, FloatVector{cx + c.dx, 700, cz + c.dz});
        a->flags = c.flags;
        b.moveMode = c.mode;
        // Marker values that a lift would overwrite with others. A row without a lift must find
        // them unchanged.
        b.modeVector[0] = b.modeVector[2] = 1;
        b.modeTimer = 3;
        b.airVelocity = FloatVector{1, 12.75f, 2};
        b.moveVector = FloatVector{4, 5, 6};
        level_ShaftLift(a, corner);
        if (!c.lifted) {
            EXPECT_EQ(b.modeTimer, 3) << c.what;
            EXPECT_EQ(b.modeVector[0], 1) << c.what;
            continue;
        }
        EXPECT_EQ(b.moveMode, 5) << c.what;
        EXPECT_EQ(b.modeVector[0], corner[0] + 128) << c.what;
        // The target is the cell's centre in x, but 224 from the corner in z, which is 96 past the
        // centre.
        EXPECT_EQ(b.modeVector[2], corner[2] + 224) << c.what;
        EXPECT_EQ(b.moveVector.x, 0.0f) << c.what;
        EXPECT_EQ(b.moveVector.y, 0.0f) << c.what;
        EXPECT_EQ(b.moveVector.z, 6.0f) << c.what;
        // The timer takes the upward speed without its fraction, 12.75 to 12, and the speed is set
        // to 0 afterwards. In the other order the timer would be 0.
        EXPECT_EQ(b.modeTimer, 12) << c.what;
        EXPECT_EQ(b.airVelocity.y, 0.0f) << c.what;
    }
}

TEST_F(CoreLevelTest, ShaftsDrawTwoBeamSetsAndLiftInTheHandler)
{
    game_Record.PlayerCount = 1;
    const FloatVector shaft0 = Cell(72, 87, 512);
    Put(0, FloatVector{shaft0.x, 512, shaft0.z});
    Frames(1);
    EXPECT_EQ(bodies[0]->moveMode, 5);
    // Five shafts, two sets of seven beams, 2048 tall from -6144.
    ASSERT_EQ(gBeams.size(), 70u);
    EXPECT_EQ(gBeams[0].a.x, GridBuilder::cellX0(72) + 128);
    EXPECT_EQ(gBeams[0].a.z, GridBuilder::cellZ0(87));
    EXPECT_EQ(gBeams[0].a.y, -6144);
    // Seven beams of 2048 stacked from -6144 reach -6144 + 14,336 = 8192. The entry after them
    // opens the second set, which has another width.
    EXPECT_EQ(gBeams[6].b.y, 8192);
    EXPECT_NE(gBeams[0].width, gBeams[7].width);
}

TEST_F(CoreLevelTest, ColumnTouchElectrifiesOnceAndDecayHurtsAbove3072)
{
    const FixedVec3 foot{3200, 9268, (int16_t)(256 * (88 - 127) + 128), 0};
    // 63 off on both axes still touches, although the straight distance is about 89. The test is a
    // box around the foot, not a circle.
    Put(0, FloatVector{3263, 9300, (float)foot.z - 63});
    level_ColumnTouch(a, &foot);
    ASSERT_EQ(gSpawns.size(), 1u);
    EXPECT_EQ(gSpawns[0].effect, 13);
    EXPECT_EQ(gSpawns[0].slot, 0);
    EXPECT_EQ(gSpawns[0].zone, 8);
    ASSERT_EQ(gSounds.size(), 1u);
    EXPECT_EQ(gSounds[0].name, "vbjhit");
    EXPECT_EQ(gSounds[0].row, 1);
    EXPECT_EQ(level_Electrify[0].level, 4096);
    EXPECT_EQ(level_Electrify[0].colour, 0xFF281810u);
    // Still electrified: refreshed, nothing new.
    level_Electrify[0].level = 100;
    level_ColumnTouch(a, &foot);
    // Effect and sound belong to the change from 0 to electrified. With the level at 100 the touch
    // sets it back to 4096 and adds neither.
    EXPECT_EQ(level_Electrify[0].level, 4096);
    EXPECT_EQ(gSpawns.size(), 1u);
    EXPECT_EQ(gSounds.size(), 1u);
    // 64 from the foot is too far; the other player is not touched.
    level_Electrify[0].level = 0;
    Put(0, FloatVector{3264, 9300, (float)foot.z});
    level_ColumnTouch(a, &foot);
    EXPECT_EQ(level_Electrify[0].level, 0);
    EXPECT_EQ(level_Electrify[1].level, 0);

    // Decay: 64 a frame, 1 health a frame while still above 3072.
    level_Electrify[0] = {4096, 0xFF281810u};
    int frames = 0;
    // The limit of 100 makes a decay that does not end fail the count below instead of hanging the
    // test.
    while (level_Electrify[0].level != 0 && frames < 100) {
        level_ElectrifyDecay();
        ++frames;
    }
    EXPECT_EQ(frames, 64);
    EXPECT_EQ(Health(0), 100 - 15);  // 4032 down to 3136
    ASSERT_EQ(gArcs.size(), 64u);
    // The player's colour at full level, or now and then the white flash.
    const uint32_t first = gArcs.front();
    // Both candidates are blended at 4096, the level before the first step, so the arc is drawn
    // from the level as it stood when the frame began. The last arc accordingly uses 64.
    EXPECT_TRUE(first == math_BlendColourFixed(0xFF281810u, 0, 4096) ||
                first == math_BlendColourFixed(0xC07F7F7Fu, 0, 4096));
    EXPECT_EQ(gArcs.back() >> 24, (uint32_t)math_BlendColourFixed(0xFF000000u, 0, 64) >> 24);
    // Below a step it drops to 0 at once.
    level_Electrify[1] = {63, 0xFF703218u};
    level_ElectrifyDecay();
    EXPECT_EQ(level_Electrify[1].level, 0);
    EXPECT_EQ(Health(1), 100);
}

TEST_F(CoreLevelTest, ColumnsWobbleAndElectrifyInTheHandler)
{
    game_Record.PlayerCount = 1;
    // In region 1 (column 115, row 88, level 36), at column 0's bolt foot
    // (its wobble is 0 at tick 0).
    const int32_t zr = 256 * (88 - 127) + 128;
    Put(0, FloatVector{3200, 9300, (float)zr});
    ASSERT_EQ(level_CoreRegionActive(1), 1);
    LevelTicks = 0;
    level_UpdateCore();
    ASSERT_EQ(gBolts.size(), 7u);
    // At tick 0 the angle is 1280 << 3 = 10,240, two and a half turns of 4096. The sine there is
    // 0, so the bolt starts at the foot's own x, 3200.
    EXPECT_EQ(gBolts[0].a.x, 3200 + ((20 * math_Sin((10 * 128) << 3)) >> 8));
    EXPECT_EQ(gBolts[0].a.y, 9268);
    EXPECT_EQ(gBolts[0].width, 48);
    EXPECT_EQ(gBolts[0].colour, 0xBF7F003Fu);
    // Seven columns: two base glows each, the low one on all but column 2.
    EXPECT_EQ(gGlows.size(), 7u * 2 + 6);
    // Touched, then decayed once in the same frame.
    EXPECT_EQ(level_Electrify[0].level, 4096 - 64);
    // The touch set 4096 and the decay left 4032, still above 3072, which costs one health.
    EXPECT_EQ(Health(0), 99);
    // The wobble keeps wrapping far into a long level.
    LevelTicks = 0x7FFFFFF0;
    ClearDraws();
    level_UpdateCore();
    // Just the number of bolts is checked at this late tick, not where they stand.
    EXPECT_EQ(gBolts.size(), 7u);
}

// ---------------------------------------------------------------------------
// Placements and the boss.

class CorePlacementTest : public CoreLevelTest {
protected:
    // Owns the bytes of the placements. The table holds pointers into these arrays and the level
    // record points at the table, so changing the size of any of the three means calling
    // Placements again.
    std::vector<std::array<uint8_t, 248>> records;
    std::vector<uint8_t*> table;
    std::vector<uint32_t> lengths;
    void Placements(int n)
    {
        // Fills all records with zeros, so a placement that nobody changed reads as kind 0 and
        // enemy kind 0.
        records.assign((size_t)n, {});
        table.clear();
        // Taken by reference: the pointers must lead to the stored arrays, not to copies that end
        // with the loop.
        for (auto& r : records)
            table.push_back(r.data());
        lengths.assign((size_t)n, 248);
        record.enemyTable = table.data();
        record.enemyLengths = lengths.data();
        record.enemyCount = n;
    }
};

TEST_F(CorePlacementTest, PlacementsChangeOncePerStartWithinTheList)
{
    Placements(80);
    LevelResetPulse = 1;
    Frames(1);
    // All five get enemy kind 7, but just 68 and 69 get kind 3 as well. Record 70 in the middle
    // and 74 behind them are left out.
    for (int i : {68, 69, 71, 72, 73}) {
        EXPECT_EQ(ai_Placement(i).enemyKind(), 7) << i;
        EXPECT_EQ(ai_Placement(i).kind(), i < 70 ? 3 : 0) << i;
    }
    EXPECT_EQ(ai_Placement(70).enemyKind(), 0);
    EXPECT_EQ(ai_Placement(74).enemyKind(), 0);
    // Not again until the next start.
    LevelResetPulse = 0;
    // A value the change would overwrite. It survives a frame without the pulse and goes back to 7
    // when the pulse returns.
    ai_Placement(68).setEnemyKind(1);
    Frames(1);
    EXPECT_EQ(ai_Placement(68).enemyKind(), 1);
    LevelResetPulse = 1;
    Frames(1);
    EXPECT_EQ(ai_Placement(68).enemyKind(), 7);

    // A list of 70 (in a larger block): 68 and 69 change, nothing past the
    // list is written.
    level_CoreResetForTesting();
    Placements(80);
    // The list is shortened while the memory stays at 80 records. A write past the list would land
    // in records 70 to 79, where the comparison with zeros finds it in any of their bytes.
    record.enemyCount = 70;
    LevelResetPulse = 1;
    Frames(1);
    EXPECT_EQ(ai_Placement(69).enemyKind(), 7);
    EXPECT_EQ(ai_Placement(69).kind(), 3);
    for (size_t i = 70; i < records.size(); ++i)
        EXPECT_EQ(records[i], (std::array<uint8_t, 248>{})) << i;
}

TEST_F(CoreLevelTest, BossBelowItsPlatformIsPutBack)
{
    // The area is open at its edges: x between 30411 and 31725, z between -13770 and -12209 and a
    // height under 1855. A boss exactly on a limit is left alone.
    struct Case {
        const char* what;
        float at[3];
        bool back;
    } cases[] = {
        {"fallen", {31000, 1000, -13000}, true},
        {"at the low x edge", {30411, 1000, -13000}, false},
        {"just inside it", {30412, 1000, -13000}, true},
        {"at the high x edge", {31725, 1000, -13000}, false},
        {"at the low z edge", {31000, 1000, -13770}, false},
        {"at the high z edge", {31000, 1000, -12209}, false},
        {"at the height", {31000, 1855, -13000}, false},
        {"just under it", {31000, 1854.5f, -13000}, true},
    };
    game_Record.PlayerCount = 1;
    BodyRecord* boss = Enemy(3, 43, FloatVector{});
    for (const Case& c : cases) {
        actor_SetPosition(&actor_Slots[3], 0, 0, 0);
        // Written straight into the body because the position call takes whole units, and 1854.5
        // would lose the half that puts it just under 1855.
        boss->position = FloatVector{c.at[0], c.at[1], c.at[2]};
        Frames(1);
        if (c.back) {
            EXPECT_EQ(boss->position.x, 31113.0f) << c.what;
            EXPECT_EQ(boss->position.y, 2560.0f) << c.what;
            EXPECT_EQ(boss->position.z, -13656.0f) << c.what;
        } else {
            // x alone is enough here: no row starts at 31113, the x of the place it is put back
            // to.
            EXPECT_EQ(boss->position.x, c.at[0]) << c.what;
        }
    }
    // Not in a camera zone flagged 0x400.
    record.currentZone = 2;
    record.zones[2].flags = 0x400;
    boss->position = FloatVector{31000, 1000, -13000};
    Frames(1);
    EXPECT_EQ(boss->position.x, 31000.0f);
}

// ---------------------------------------------------------------------------
// The maze.

// The step whose colour the walls at rest show; -1 when none is drawn.
int RestingStep()
{
    // Indexed by step. Walls on the move are drawn in none of these colours, which is how a test
    // tells moving from resting.
    static const uint32_t colours[6] = {0x7F00007Fu, 0x7F7F0000u, 0x7F007F00u,
                                        0x7F007F7Fu, 0x7F7F7F00u, 0x7F7F007Fu};
    int found = -1;
    // Looks at the first vertex of each quad. If two steps' colours appear in the same recording
    // the result turns to -2 and stays there, so a mixture cannot pass for a step. Callers clear
    // gQuads first to see a single frame.
    for (const Quad& q : gQuads)
        for (int s = 0; s < 6; ++s)
            if (q.colour[0] == colours[s])
                found = found == -1 || found == s ? s : -2;
    return found;
}

TEST_F(CoreLevelTest, MazeOnEasyStepsOnATimerAndWraps)
{
    game_Record.PlayerCount = 1;
    game_Record.Difficulty = 0;
    Put(0, Cell(46, 54, 2560));  // in region 2, clear of every wall
    ASSERT_EQ(level_CoreRegionActive(2), 1);
    LevelResetPulse = 1;
    std::vector<int> soundFrames;
    int stepAt288 = -1, stepAt287 = -1;
    // Six steps of 271 frames end at 1626. The 20 frames after that cover the 17 of the last move,
    // so the final look finds the walls at rest.
    for (int f = 1; f <= 6 * 271 + 20; ++f) {
        gQuads.clear();
        gSounds.clear();
        Frames(1);
        if (Count("lasrgate"))
            soundFrames.push_back(f);
        if (f == 287)
            stepAt287 = RestingStep();
        if (f == 288)
            stepAt288 = RestingStep();
    }
    // Must stop the test on a wrong count, since the loop below indexes six entries.
    ASSERT_EQ(soundFrames.size(), 6u);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(soundFrames[(size_t)k], 271 * (k + 1)) << k;
    // 17 frames to move (the draw shows the step before the frame's move).
    EXPECT_EQ(stepAt287, -1);
    // The first move starts at frame 271, and 271 + 17 = 288 is the first frame that draws step 1.
    // The frame before still shows no resting colour.
    EXPECT_EQ(stepAt288, 1);
    // Six steps on: back at step 0.
    EXPECT_EQ(RestingStep(), 0);
    EXPECT_EQ(Health(0), 100);
}

// The maze moves when both players stand in the zone pair of the current step. The test first
// leaves one player outside it, then walks forward to step 5 and finally one step back.
TEST_F(CoreLevelTest, MazeOnHardMovesWhileBothStandInTheForwardPair)
{
    game_Record.Difficulty = 1;
    // The forward pair of each step as a cell: (2, 0), (1, 1), (2, 0),
    // (0, 3), (2, 0), and step 5's (3, 3) that nobody reaches.
    const FloatVector forward[5] = {Cell(60, 62, 2560), Cell(55, 58, 2560), Cell(60, 62, 2560), Cell(46, 54, 2560),
                                    Cell(60, 62, 2560)};
    // This pair is neither a forward pair nor the back pair used here, so a player parked on it
    // holds the maze still while its colour is read.
    const FloatVector elsewhere = Cell(63, 57, 2560);  // zones (1, 0)
    LevelResetPulse = 1;
    Put(0, forward[0]);
    Put(1, elsewhere);
    gQuads.clear();
    Frames(40);
    EXPECT_EQ(Count("lasrgate"), 0);
    gQuads.clear();
    Frames(1);
    EXPECT_EQ(RestingStep(), 0);
    // The other player out of play stands everywhere.
    players[1]->flags = ACTOR_DEAD;
    // The forward pairs of neighbouring steps differ, so a player who waits on one for 40 frames
    // starts a single move, and the 17 frames of that move are over before the step is read.
    for (int step = 0; step < 5; ++step) {
        Put(0, forward[step]);
        gSounds.clear();
        Frames(40);
        EXPECT_EQ(Count("lasrgate"), 1) << step;
        Put(0, elsewhere);
        gQuads.clear();
        Frames(1);
        EXPECT_EQ(RestingStep(), step + 1) << step;
    }
    // Step 5 goes no further: its forward pair lies on no cell.
    players[1]->flags = 0;
    Put(0, elsewhere);
    Put(1, elsewhere);
    gSounds.clear();
    Frames(40);
    EXPECT_EQ(Count("lasrgate"), 0);
    gQuads.clear();
    Frames(1);
    EXPECT_EQ(RestingStep(), 5);
    // Back: step 5's back pair (1, 2) for both.
    Put(0, Cell(52, 58, 2560));
    // Another cell than player 0's but the same zones, 1 and 2: the maze compares zones, not
    // cells.
    Put(1, Cell(53, 59, 2560));
    gSounds.clear();
    Frames(40);
    EXPECT_GE(Count("lasrgate"), 1);
    Put(0, elsewhere);
    Put(1, elsewhere);
    gQuads.clear();
    Frames(1);
    EXPECT_EQ(RestingStep(), 4);
}

TEST_F(CoreLevelTest, MazeZonesOfRowsAndColumns)
{
    // -1 marks the lines between zones: row 56 and 60, column 51, 54 and 57. Row zones count up
    // with the row, column zones count down from 3 to 0. Row 40 still gives zone 0, although it
    // lies far before the maze.
    struct Case {
        int column, row;
        int32_t rowZone, columnZone;
    } cases[] = {
        {50, 55, 0, 3}, {51, 56, -1, -1}, {52, 57, 1, 2}, {53, 59, 1, 2}, {54, 60, -1, -1},
        {55, 61, 2, 1}, {56, 63, 2, 1},   {57, 40, 0, -1}, {58, 58, 1, 0}, {63, 62, 2, 0},
    };
    for (const Case& c : cases) {
        Put(0, Cell(c.column, c.row, 2560));
        // 9 is no zone, so a result that was not written would be noticed.
        int32_t row = 9, column = 9;
        level_MazeZones(a, &row, &column);
        EXPECT_EQ(row, c.rowZone) << c.column << "," << c.row;
        EXPECT_EQ(column, c.columnZone) << c.column << "," << c.row;
    }
}

TEST_F(CoreLevelTest, GateTouchBoxAndHeadings)
{
    // Two walls from the same start: one runs 256 towards higher z, the other 256 towards lower x,
    // so the box must work with its ends in either order.
    const FixedVec3 s{1000, 2560, 1000, 0}, alongZ{1000, 2560, 1256, 0}, alongX{744, 2560, 1000, 0};
    // The box reaches less than 48 beyond the wall on each side and end: 1256 + 47 = 1303 and 744
    // - 47 = 697 touch, 48 does not. Standing exactly on the wall's line counts as the low side,
    // as the rows with x 1000 and z 1000 show.
    struct Case {
        const char* what;
        const FixedVec3* end;
        float x, z;
        int16_t move;
        int32_t heading;  // 0: no touch
    } cases[] = {
        {"z wall, +x side", &alongZ, 1047, 1100, 0, 3072},
        {"z wall, -x side", &alongZ, 953, 1100, 0, 5120},
        {"z wall, 48 off", &alongZ, 1048, 1100, 0, 0},
        {"z wall, before its start", &alongZ, 1000, 953, 0, 5120},
        {"z wall, 48 before", &alongZ, 1000, 952, 0, 0},
        {"z wall, past its end", &alongZ, 1010, 1303, 0, 3072},
        {"x wall, +z side", &alongX, 800, 1001, 0, 2048},
        {"x wall, -z side", &alongX, 800, 999, 0, 4096},
        {"x wall, beyond the low end", &alongX, 697, 1000, 0, 4096},
        {"x wall, 48 beyond", &alongX, 696, 1010, 0, 0},
        {"x wall, knocked back", &alongX, 800, 1001, 39, 0},
    };
    for (const Case& c : cases) {
        game_SetHealth(0, 100);
        anim_Play(a, M(c.move));
        Put(0, FloatVector{c.x, 9000, c.z});  // no height test
        // The headings a touch writes run from 2048 to 5120, so 0 can stand for an untouched actor
        // both here and in the table.
        bodies[0]->angles[1] = 0;
        const int32_t touched = level_GateTouch(a, &s, c.end);
        EXPECT_EQ(touched, c.heading ? 1 : 0) << c.what;
        EXPECT_EQ(Health(0), c.heading ? 80 : 100) << c.what;
        EXPECT_EQ(bodies[0]->angles[1], c.heading) << c.what;
        if (c.heading)
            EXPECT_EQ(a->currentMove, 39) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Flat beams and floor strips.

TEST_F(CoreLevelTest, FlatBeamElectrifiesUnderItWithoutAZTest)
{
    game_Record.PlayerCount = 1;
    // Under beam 0's x range, far from its z, in region 3.
    const float x = (float)(GridBuilder::cellX0(11) + 100);
    Put(0, FloatVector{x, 512, (float)GridBuilder::cellZ0(54)});
    ASSERT_EQ(level_CoreRegionActive(3), 1);
    LevelResetPulse = 1;
    int electrified = 0, beamsOn = 0, hits = 0;
    for (int f = 1; f <= 120; ++f) {
        gSounds.clear();
        gQuads.clear();
        Frames(1);
        beamsOn += Count("beam_on");
        hits += Count("vbjhit");
        for (const Quad& q : gQuads)
            EXPECT_EQ(q.colour[2], 0x90804020u) << f;
        // Keeps the first frame with a level. It already reads 4032, since the touch and the first
        // decay step happen in the same update.
        if (level_Electrify[0].level != 0 && !electrified) {
            electrified = f;
            EXPECT_EQ(level_Electrify[0].level, 4096 - 64);
            EXPECT_EQ(level_Electrify[0].colour, 0xFF703218u);
        }
    }
    // Beam 0 is fully on once its timer passes 8192 + 4096 (128 a frame),
    // counted from the second frame: the copy takes the pulse back to 0
    // there and resets once more.
    EXPECT_EQ(electrified, 99);
    // From frame 99 to 120 the level could lose at most 21 * 64 = 1344 of its 4096. It does not
    // get back to 0, so the hit sound cannot start a second time.
    EXPECT_EQ(hits, 1);
    // Beams 1, 5, 0, 2 and 3 came on by then, each sounding once.
    EXPECT_EQ(beamsOn, 5);
}

TEST_F(CoreLevelTest, FloorStripsGlowUnderTheActors)
{
    game_Record.PlayerCount = 1;
    // The middle line of strip i: the strips lie 128 apart in z, from -6092 for strip 0 to -5452
    // for strip 5.
    auto onStrip = [](int i) { return FloatVector{10500, 3296, (float)(128 * i - 6092)}; };
    Put(0, onStrip(0));
    ASSERT_EQ(level_CoreRegionActive(4), 1);
    Enemy(2, 10, onStrip(0));
    Enemy(3, 10, onStrip(3));
    Enemy(4, 72, onStrip(4));  // never counted
    BodyRecord* jumper = Enemy(5, 10, onStrip(5));
    // In the air over strip 5, which must therefore stay dark.
    actor_Slots[5].flags |= ACTOR_AIRBORNE;
    (void)jumper;
    // Picks out the strips' own glows by their width of 32 and returns the low byte of the colour,
    // which is the brightness, in drawing order.
    auto glows = [] {
        std::vector<uint32_t> g;
        for (const Glow& s : gGlows)
            if (s.width == 32)
                g.push_back(s.colour & 0xFF);
        return g;
    };
    // Reset at the start and again when the copy takes the 0 back.
    LevelResetPulse = 1;
    Frames(2);
    gGlows.clear();
    Frames(1);
    // Two frames of rising since the second reset: strip 0, with the player and an enemy on it,
    // gains 16 a frame and strip 3, with an enemy alone, 6.
    EXPECT_EQ(glows(), (std::vector<uint32_t>{32, 0, 0, 12, 0, 0}));
    Frames(11);
    gGlows.clear();
    Frames(1);
    // Twelve frames later strip 3 has 12 + 12 * 6 = 84. Strip 0 would be at 224 and is held at its
    // limit of 127.
    EXPECT_EQ(glows(), (std::vector<uint32_t>{127, 0, 0, 84, 0, 0}));
    // The player off the strips (still in the region): the enemy's strip
    // keeps rising, the player's falls by 4.
    Put(0, FloatVector{9000, 3296, -6092});
    // The enemy on strip 0 has to leave too, or it would keep that strip rising.
    actor_SetPosition(&actor_Slots[2], 9000, 3296, -6092);
    gGlows.clear();
    Frames(1);
    EXPECT_EQ(glows(), (std::vector<uint32_t>{123, 0, 0, 90, 0, 0}));
    ASSERT_EQ(gGlows.size(), 12u);
    // 127 - 4 = 123, or 0x7B, in all three colour bytes. The 12 glows are two for each of the six
    // strips.
    EXPECT_EQ(gGlows[0].colour, 0xC07B7B7Bu);
}

} // namespace
