// Movement of the bodies over a fixture grid, stepped by the body update:
// standing, falling and landing, slopes, conveyors, pads and the lift
// shaft, splashes, walls, ledges, pushes, refusals, riding and regions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "actor.h"
#include "anim.h"
#include "body.h"
#include "body_move.h"
#include "body_sweep.h"
#include "camera.h"
#include "effects.h"
#include "frontend/effect.h"
#include "game.h"
#include "heap.h"
#include "host/registry.h"
#include "level.h"
#include "matrix.h"
#include "levelfile.h"
#include "memory.h"
#include "model.h"
#include "support/anim_files.h"
#include "support/fresh_tables.h"
#include "support/levelfile.h"
#include "world.h"

using namespace levelfile;

namespace {

int32_t X0(int column) { return GridBuilder::cellX0(column); }
int32_t Z0(int row) { return GridBuilder::cellZ0(row); }
float CX(int column) { return (float)X0(column) + 128; }
float CZ(int row) { return (float)Z0(row) + 128; }

// Cells of the fixture grid.
constexpr int ROW_FLOOR = 3;           // floor at 512 on columns 100..112
constexpr int COL_WALL = 113;          // a wall facing +x at x = X0(112)
constexpr int COL_CONVEYOR = 106;      // conveyor +z on row 3
constexpr int COL_OUTSIDE = 110;       // a floor outside the world on row 3
constexpr int ROW_SPECIAL = 5;         // floors at 512 on row 5 ...
constexpr int COL_RAMP = 104;          // ... a ramp rising +z from 512 to 768
constexpr int COL_PAD = 102;           // ... a launch pad
constexpr int COL_WATER = 108;         // ... water at 256
constexpr int COL_LEVEL_SLOPE = 111;   // ... a level floor flagged as a slope
constexpr int ROW_LEDGES = 8;          // box slabs at 768, one per column
constexpr int COL_LEDGE = 100;

struct Slab {
    int column;
    int depth;  // the +x edge's length in z
    int rise;   // the +x edge's rise along z
};
const Slab kSlabs[] = {{COL_LEDGE, 256, 0}, {COL_LEDGE + 2, 16, 0}, {COL_LEDGE + 4, 17, 0},
                       {COL_LEDGE + 6, 256, 32}, {COL_LEDGE + 8, 256, 31}};

AnimSetFiles gAnims;

class MovementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLevelTables();
        memory_UninstallAllForTesting();
        memory_Init();
        ForgetEffectFiles(); // they were in the pools
        host_ClearPointerIndex();
        heap_Init();
        std::memset(&level_Record, 0, sizeof level_Record);
        world_ClearGrid();
        effect_ResetLists();
        actor_ResetObjects(0);
        actor_InitSlots(0);
        actor_InitBodies(0);
        actor_ResetDistanceCache();
        for (ViewPlane& p : BoundaryPlanes) p = ViewPlane{1, 0, 0, BOUNDARY_OFF};
        ConfineBox = ConfineBoxRecord{};
        camera_SetMode(0);
        LevelId = 2;
        game_Record.ActiveLevelId = 2;
        game_Record.OptionBits = 0;
        game_Record.PlayerCount = 2;
        LevelLive = 1;
        LiveFrames = 2;
        GameClock = 0x10000;
        FallenPlayer = nullptr;
        for (int i = 0; i < WORLD_SECTION_COUNT; ++i) WorldSections[i] = 1;

        // An animation set with moves 0..63 (move 0 an idle loop).
        AnimSetSpec spec;
        spec.boneCount = 1;
        AnimSpec a;
        for (int f = 0; f < 8; ++f) a.frames.push_back(Pose{{0, 0, 0, 0}, {2000, 0, 0, 0}});
        spec.anims = {a};
        for (int i = 0; i < 64; ++i) {
            MoveSpec m;
            m.moveNumber = (uint16_t)i;
            m.flags = i == 0 ? MOVE_LOOP : 0;
            spec.moves.push_back(m);
        }
        gAnims = WriteAnimSet(spec);
        tab_ = gAnims.huff.tab;
        val_ = gAnims.huff.val;
        opt_ = gAnims.huff.opt;
        tab_.resize(HUFF_TREE_NODES * 4, 0);
        val_.resize(HUFF_VALUES * 2, 0);
        opt_.resize(HUFF_FAST_ENTRIES * 8, 0);
        huff_SetTables(opt_.data(), val_.data(), tab_.data());
        ASSERT_EQ(anim_RegisterSet(gAnims.set.data() + 4, (int32_t)gAnims.set.size() - 4), 1);
        anim_InitPlayers(0);

        buildGrid();
    }
    void TearDown() override
    {
        LevelLive = 0;
        world_ClearGrid();
    }

    void buildGrid()
    {
        GridBuilder g(12);
        uint32_t flat = g.plane(0, 511, 0);
        uint32_t wall = g.plane(511, 0, 0);
        uint32_t outside = g.plane(0, 511, 0, 0x8000);
        uint32_t conveyor = g.plane(0, 511, 0, POLY_CONVEYOR_PLUS_Z);
        uint32_t ramp = g.plane(0, 362, -362, 0x4000);
        uint32_t pad = g.plane(0, 100, 0, POLY_LAUNCH);
        uint32_t water = g.plane(0, 511, 0, POLY_WATER);
        uint32_t levelSlope = g.plane(0, 511, 0, 0x4000);
        auto floorPiece = [&](uint32_t plane) {
            Piece p;
            p.polys.push_back(PiecePoly{plane, 1, 0, 3, 2});
            return g.piece(p);
        };
        uint32_t floor = floorPiece(flat);
        Piece w;
        w.polys.push_back(PiecePoly{wall, 0, 2, 4, 6});
        Piece r;
        r.polys.push_back(PiecePoly{ramp, 1, 0, 7, 6});
        for (int c = 100; c <= 112; ++c) {
            uint32_t piece = c == COL_CONVEYOR ? floorPiece(conveyor) : c == COL_OUTSIDE ? floorPiece(outside) : floor;
            g.block(c, ROW_FLOOR, 2, 8, 0, {Entry{piece}});
            g.block(c, ROW_FLOOR - 1, 2, 8, 0, {Entry{floor}});
            g.block(c, ROW_FLOOR + 1, 2, 8, 0, {Entry{floor}});
        }
        g.block(COL_WALL, ROW_FLOOR, 2, 8, 0, {Entry{g.piece(w)}});
        for (int c = 100; c <= 112; ++c) {
            if (c == COL_WATER) {
                g.block(c, ROW_SPECIAL, 1, 8, 0, {Entry{floorPiece(water)}});
                continue;
            }
            uint32_t piece = c == COL_RAMP           ? g.piece(r)
                             : c == COL_PAD          ? floorPiece(pad)
                             : c == COL_LEVEL_SLOPE  ? floorPiece(levelSlope)
                                                     : floor;
            g.block(c, ROW_SPECIAL, 2, 8, 0, {Entry{piece}});
        }
        g.block(COL_RAMP, ROW_SPECIAL + 1, 3, 8, 0, {Entry{floor}});  // the ramp's top at 768
        for (const Slab& s : kSlabs) {
            int32_t x0 = X0(s.column), z0 = Z0(ROW_LEDGES);
            // Corners A, B, C, D: the +x edge runs from B to D and rises.
            const int16_t h[4] = {768, 768, 768, (int16_t)(768 + s.rise)};
            const int32_t bx[4] = {x0, x0 + 256, x0, x0 + 256}, bz[4] = {z0, z0, z0 + s.depth, z0 + s.depth};
            g.objectBlock(s.column, ROW_LEDGES, 2, 8, g.objectPolygon(flat, 0, 0, h, bx, bz));
        }
        LevelWriter lw;
        lw.grid(0, 0, 0, 0, g.build());
        image_.assign(lw.bytes().size() / 8 + 2, 0);
        std::memcpy(image_.data(), lw.bytes().data(), lw.bytes().size());
        ASSERT_NE(filesys_WalkLevel((uint8_t*)image_.data(), (uint32_t)lw.bytes().size()), nullptr);
    }

    // Object n with a body, an animation player and an actor of the type,
    // standing (or held) at the point.
    ActorRecord* make(int32_t n, float x, float y, float z, int16_t type = 0)
    {
        ObjectRecord* o = actor_AllocObject(n);
        EXPECT_NE(o, nullptr);
        actor_AttachObject(o, o, LINK_SELF);
        EXPECT_NE(actor_AttachBody(o), nullptr);
        EXPECT_NE(anim_AttachPlayer(o, gAnims.set.data() + 4, nullptr), nullptr);
        ActorRecord* a = actor_AllocSlot(o, type, nullptr);
        actor_LoadEventTable(a, gAnims.set.data() + 4);
        actor_SetPosition(a, (int32_t)x, (int32_t)y, (int32_t)z);
        BodyRecord& b = body(a);
        b.position = FloatVector{x, y, z};
        b.groundHeight = y;
        b.lastGround = y;
        return a;
    }
    static BodyRecord& body(ActorRecord* a) { return *body_OfActor(a); }

    void step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            actor_UpdateBodies();
            GameClock += 256;
        }
    }

    static int32_t effectCount()
    {
        int32_t n = 0;
        for (EffectNode* e = (EffectNode*)EffectObjectLists[EffectObjectList].head; e; e = e->next) ++n;
        return n;
    }

    std::vector<uint64_t> image_;
    Bytes tab_, val_, opt_;
};

TEST_F(MovementTest, StandingFallingAndLanding)
{
    ActorRecord* idle = make(0, CX(101), 512, CZ(ROW_FLOOR));
    ActorRecord* high = make(1, CX(103), 900, CZ(ROW_FLOOR));
    step(1);
    EXPECT_EQ(body(idle).position.y, 512.0f);
    EXPECT_EQ(body(idle).position.x, CX(101));
    EXPECT_FALSE(idle->flags & ACTOR_AIRBORNE);
    EXPECT_TRUE(high->flags & ACTOR_AIRBORNE);  // the fall started
    int frames = 1;
    while ((high->flags & ACTOR_AIRBORNE) && frames < 120) {
        step(1);
        ++frames;
    }
    ASSERT_LT(frames, 120);
    EXPECT_TRUE(high->flags & ACTOR_LANDED);
    EXPECT_EQ(body(high).position.y, 512.0f);
    EXPECT_EQ(body(high).moveVector.y, 0.0f);
    step(10);
    EXPECT_EQ(body(idle).position.y, 512.0f);
    EXPECT_EQ(body(high).position.y, 512.0f);
    EXPECT_EQ(body(idle).position.x, CX(101));
}

TEST_F(MovementTest, SlopesAndConveyors)
{
    struct Case {
        const char* what;
        int level, column, row;
        float z;     // start z within the cell
        float dx, dz;  // after one frame
    } cases[] = {
        {"slope: 26 down the slope at the half step", 2, COL_RAMP, ROW_SPECIAL, 128, 0, -13},
        {"conveyor +z: 12", 2, COL_CONVEYOR, ROW_FLOOR, 128, 0, 6},
        {"conveyor on level 1: 21", 1, COL_CONVEYOR, ROW_FLOOR, 128, 0, 10.5f},
        {"flat floor", 2, 101, ROW_FLOOR, 128, 0, 0},
        {"a slope with no downhill: no slide, no NaN", 2, COL_LEVEL_SLOPE, ROW_SPECIAL, 128, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        LevelId = (LevelIdValue)c.level;
        const float y = c.column == COL_RAMP ? 512 + c.z : 512;
        ActorRecord* a = make(0, CX(c.column), y, (float)Z0(c.row) + c.z);
        // The first frame finds the floor, the second moves on it.
        step(1);
        FloatVector before = body(a).position;
        step(1);
        const FloatVector& p = body(a).position;
        EXPECT_FLOAT_EQ(p.x - before.x, c.dx) << c.what;
        EXPECT_FLOAT_EQ(p.z - before.z, c.dz) << c.what;
        // Held on the floor: the ramp's height where the body now is.
        float ground = c.column == COL_RAMP ? 512 + (p.z - (float)Z0(c.row)) : 512;
        EXPECT_NEAR(p.y, ground, 0.5f) << c.what;
        EXPECT_EQ(body(a).position.y, body(a).groundHeight) << c.what;
        EXPECT_FALSE(a->flags & ACTOR_AIRBORNE) << c.what;
        EXPECT_EQ((a->flags & ACTOR_SLIDING) != 0, c.column == COL_RAMP || c.column == COL_LEVEL_SLOPE) << c.what;
    }
}

TEST_F(MovementTest, LaunchPadAndLiftShaft)
{
    // A pad: mode 4 with the polygon's vector times 8 times 5, then rising.
    ActorRecord* a = make(0, CX(COL_PAD), 512, CZ(ROW_SPECIAL));
    step(2);
    BodyRecord& b = body(a);
    ASSERT_EQ(b.moveMode, 4);
    EXPECT_EQ(b.modeVector[0], 0);
    EXPECT_EQ(b.modeVector[1], 100 * 8 * 5);
    EXPECT_TRUE(a->flags & ACTOR_AIRBORNE);
    float y = b.position.y;
    step(3);
    EXPECT_GT(b.position.y, y);
    // Mode 0 comes back once the timer has passed 40,960.
    b.modeTimer = 40960;
    b.position.y = 5000;
    step(1);
    EXPECT_EQ(b.moveMode, 4);
    step(1);
    EXPECT_EQ(b.moveMode, 0);
    EXPECT_EQ(a->behaviour, BehaviourTable[6]);
    EXPECT_EQ(b.splashGuard, 0);

    // The shaft level: mode 5 pulls to the point, rising at most 96 x the
    // half step a frame, and kills once its timer passes 200.
    SetUp();
    LevelId = 10;
    ActorRecord* p = make(0, CX(COL_PAD) + 20, 512, CZ(ROW_SPECIAL));
    step(2);
    BodyRecord& s = body(p);
    ASSERT_EQ(s.moveMode, 5);
    EXPECT_EQ(s.modeVector[0], (int32_t)(CX(COL_PAD) + 20));
    float last = s.position.y, most = 0;
    int frames = 0;
    while (s.moveMode == 5 && frames < 100) {
        step(1);
        ++frames;
        most = std::fmax(most, s.position.y - last);
        last = s.position.y;
    }
    EXPECT_EQ(most, 48.0f);
    EXPECT_EQ(frames + 1, 67);  // 3 a frame from the first: 201 passes 200
    EXPECT_TRUE(p->flags & ACTOR_DYING);
    EXPECT_TRUE(game_Record.OptionBits & 0x20);
    EXPECT_EQ(FallenPlayer, p);
    EXPECT_TRUE(p->object->flagWord & OBJECT_GONE);
    EXPECT_EQ(s.moveMode, 0);
}

TEST_F(MovementTest, OneSplashPerFall)
{
    // A one-element sprite definition for the splash.
    static uint8_t def[4 + EFFECT_ELEMENT_BYTES] = {1, 0, 0, 0, EFFECT_SPRITE};
    filesys_EffectTable[SplashEffect[2]] = EffectDefinition{def, (int32_t)sizeof def, 1};
    const int32_t loaded = filesys_EffectCount;
    filesys_EffectCount = EFFECT_FILE_COUNT;
    ActorRecord* a = make(0, CX(COL_WATER), 700, CZ(ROW_SPECIAL));
    a->flags |= ACTOR_AIRBORNE;
    int before = effectCount();
    step(40);
    EXPECT_EQ(effectCount() - before, 1);
    EXPECT_EQ(body(a).splashGuard, 61440);
    EXPECT_TRUE(a->flags & ACTOR_AIRBORNE);  // water is no floor
    EXPECT_LT(body(a).position.y, 256.0f);
    filesys_EffectTable[SplashEffect[2]] = EffectDefinition{};
    filesys_EffectCount = loaded;
}

TEST_F(MovementTest, WallsStopHeadOnMoves)
{
    // Facing -x into the wall at X0(112).
    ActorRecord* a = make(0, (float)X0(112) + 100, 512, CZ(ROW_FLOOR));
    BodyRecord& b = body(a);
    b.angles[1] = 3072;
    actor_SetLocalSpeed(a, 0, 0, 40);
    int frames = 0;
    while (b.wallPushTime == 0 && frames < 10) {
        step(1);
        ++frames;
    }
    ASSERT_LT(frames, 10);
    for (int i = 0; i < 3; ++i) {
        int32_t push = b.wallPushTime;
        float x = b.position.x;
        step(1);
        EXPECT_EQ(b.wallPushTime, push + FrameDelta);
        EXPECT_EQ(b.position.x, x);  // blocked: no creeping into the wall
    }
    EXPECT_GE(b.position.x, (float)X0(112) + 54 - 1);
    EXPECT_TRUE(a->flags & ACTOR_WALL);
    EXPECT_EQ(b.freeMoves, 0);
}

TEST_F(MovementTest, LedgeGrabsAndRefusals)
{
    // Falling past the +x edge of a slab at 768: 8 to 64 under the edge at
    // the end of the frame, facing the ledge's own way within 540. The edge
    // faces 1025: the heading of its cross product with the slab's normal,
    // truncated, turned half round.
    struct Case {
        const char* what;
        const Slab* slab;
        int32_t heading;
        bool grab;
    } cases[] = {
        {"a long level edge", &kSlabs[0], 1025, true},
        {"heading 540 off", &kSlabs[0], 1025 + 540, true},
        {"heading 541 off", &kSlabs[0], 1025 - 541, false},
        {"an edge of 16", &kSlabs[1], 1025, false},
        {"an edge of 17", &kSlabs[2], 1025, true},
        {"rising 1 in 8", &kSlabs[3], 1025, false},
        {"rising 31 in 256", &kSlabs[4], 1025, true},
    };
    for (const Case& c : cases) {
        SetUp();
        const float edgeX = (float)X0(c.slab->column) + 256;
        const float z = (float)Z0(ROW_LEDGES) + (float)c.slab->depth / 2;
        const float edgeY = 768 + (float)c.slab->rise / 2;
        // The middle (55 above the feet while airborne) 60 above the edge.
        ActorRecord* a = make(0, edgeX + 30, edgeY + 5, z);
        BodyRecord& b = body(a);
        a->flags |= ACTOR_AIRBORNE;
        b.angles[1] = c.heading;
        b.airVelocity = FloatVector{0, -160, 0};  // 80 down this frame
        step(1);
        EXPECT_EQ((a->flags & ACTOR_GRAB_LEDGE) != 0, c.grab) << c.what;
        if (!c.grab) {
            EXPECT_TRUE(a->flags & ACTOR_AIRBORNE) << c.what;
            continue;
        }
        EXPECT_EQ(b.angles[1], 1025) << c.what;
        EXPECT_NEAR(b.groundHeight, edgeY, 1.0f) << c.what;
        // Next frame it hangs 4 units out from the edge.
        step(1);
        EXPECT_TRUE(a->flags & ACTOR_HANGING) << c.what;
        EXPECT_FALSE(a->flags & ACTOR_GRAB_LEDGE) << c.what;
        EXPECT_NEAR(b.position.x, edgeX + 4, 1.0f) << c.what;
    }
}

TEST_F(MovementTest, PushesShareByMass)
{
    struct Case {
        const char* what;
        int16_t massA, massB;
        bool hangA;
        float gap;  // x distance between the two
        float shareA, shareB;
    } cases[] = {
        {"equal masses", 2048, 2048, false, 60, 24, 24},
        {"a share is at most 48", 2048, 2048, false, 4, 48, 48},
        {"1000 against 3000", 1000, 3000, false, 60, 36, 12},
        {"immovable A", 32767, 2048, false, 60, 0, 48},
        {"immovable B", 2048, 32767, false, 60, 48, 0},
        {"two immovable", 32767, 32767, false, 60, 0, 48},
        {"A hanging", 2048, 2048, true, 60, 0, 48},
        {"apart", 2048, 2048, false, 120, 0, 0},
        {"one place", 2048, 2048, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        ActorRecord* a = make(2, 1000, 512, 0);
        ActorRecord* o = make(3, 1000 + c.gap, 512, 0);
        BodyRecord &A = body(a), &B = body(o);
        A.mass = c.massA;
        B.mass = c.massB;
        if (c.hangA) a->flags |= ACTOR_HANGING;
        A.moveVector = B.moveVector = FloatVector{};
        const FloatVector target = A.position;
        float d = actor_PushBodies(a, &A, &B, &A.position, &target, &target, 0);
        EXPECT_FLOAT_EQ(d, c.gap) << c.what;
        // A is pushed away from B (-x), B away from A (+x).
        EXPECT_FLOAT_EQ(A.moveVector.x, c.gap ? -c.shareA : 0) << c.what;
        EXPECT_FLOAT_EQ(B.moveVector.x, c.gap ? c.shareB : 0) << c.what;
        EXPECT_FALSE(std::isnan(A.moveVector.x) || std::isnan(B.moveVector.z)) << c.what;
        EXPECT_EQ((A.flags & 0x80800) == 0x80800, c.gap < 108) << c.what;
    }
}

TEST_F(MovementTest, APushIsCarriedWithTheMoveNotSwept)
{
    // Player 0 stands 10 beyond its radius from the wall; player 1, 60 off
    // on its other side, pushes it 24 toward the wall. The target is taken
    // before the pushes, so the sweep misses the wall and the push goes
    // through whole.
    const float wall = (float)X0(112);
    ActorRecord* a = make(0, wall + 64, 512, CZ(ROW_FLOOR));
    make(1, wall + 124, 512, CZ(ROW_FLOOR));
    step(1);
    EXPECT_FLOAT_EQ(body(a).position.x, wall + 40);
    EXPECT_FALSE(a->flags & ACTOR_WALL);
}

TEST_F(MovementTest, TheGroundSnapBandOfTheSlideLoop)
{
    // A move ending above the floor of a level cell: snapped to it within 16,
    // or 32 while sliding (an eighth and a quarter of a cell per frame step).
    struct Case {
        float above;
        bool sliding, snapped;
    } cases[] = {
        {15, false, true}, {17, false, false}, {31, true, true}, {33, true, false},
    };
    for (const Case& c : cases) {
        SetUp();
        ActorRecord* a = make(0, CX(101), 512, CZ(ROW_FLOOR));
        if (c.sliding) a->flags |= ACTOR_SLIDING;
        const float y = 512 + c.above;
        FloatVector target{CX(101) + 10, y, CZ(ROW_FLOOR)}, move{10, 0, 0};
        const FloatVector direction{1, 0, 0};
        float ground = 0;
        EXPECT_EQ(actor_LedgeGrab(a, &target, &move, &direction, 10, &ground), 0) << c.above;
        EXPECT_EQ(ground, 512.0f) << c.above;
        EXPECT_EQ(target.y, c.snapped ? 512.0f : y) << c.above << (c.sliding ? " sliding" : "");
    }
}

TEST_F(MovementTest, MovesOffTheWorldAreRefused)
{
    // Walking +x... toward the outside floor (column 110 lies at smaller x).
    ActorRecord* a = make(0, (float)X0(109) + 30, 512, CZ(ROW_FLOOR));
    BodyRecord& b = body(a);
    b.angles[1] = 3072;  // facing -x, toward column 110
    actor_SetLocalSpeed(a, 0, 0, 120);
    step(1);
    FloatVector p = b.position;
    step(1);
    EXPECT_EQ(b.position.x, p.x);
    EXPECT_EQ(b.position.z, p.z);
    EXPECT_EQ(b.position.y, 512.0f);
}

TEST_F(MovementTest, RidersGoWithTheColliderTheyStandOn)
{
    // Body 4 carries a floor quad at 600 over (101, 3) that moves +10 in x a
    // frame; player 0 stands on it. The collider stays built, as the body
    // update's rebuild would keep it while the player is near.
    ActorRecord* owner = make(4, CX(108), 512, CZ(ROW_FLOOR + 1));
    ActorRecord* rider = make(0, CX(101), 600, CZ(ROW_FLOOR));
    const int16_t x0 = (int16_t)X0(101), z0 = (int16_t)Z0(ROW_FLOOR);
    std::vector<FixedVec3> verts = {{x0, 600, z0, 0}, {(int16_t)(x0 + 256), 600, z0, 0},
                                    {x0, 600, (int16_t)(z0 + 256), 0}, {(int16_t)(x0 + 256), 600, (int16_t)(z0 + 256), 0},
                                    {}, {}};
    std::vector<FixedVec3> normals = {{0, 4096, 0, 0}};
    std::vector<int16_t> faces = {0, 1, 2, 3};
    ModelMesh mesh{1, 2, 6, 0, 0, host_PointerToIndex(faces.data(), REG_MODEL_POLYGONS)};
    ModelPart zone{};
    zone.worldPosition[0] = x0 + 128;
    zone.worldPosition[1] = 600;
    zone.worldPosition[2] = z0 + 128;
    MeshCollider collider{};
    collider.bodyMask = 1;
    collider.mesh = &mesh;
    collider.zone = &zone;
    collider.owner = &body(owner);
    collider.vertices = verts.data();
    collider.normals = normals.data();
    collider.transform.m[0][0] = collider.transform.m[1][1] = collider.transform.m[2][2] = 1;
    collider.inverseScale[0] = collider.inverseScale[1] = collider.inverseScale[2] = 4096;
    body(owner).meshCollider = &collider;

    auto frame = [&]() {
        body_ColliderCount = 1;
        for (BodyRecord& b : body_Table)
            if (body_Live(b)) b.flags &= ~(BODY_THOUGHT | BODY_PUSHED);
        for (BodyRecord& b : body_Table)
            if (body_Live(b)) actor_Think(&b);
        for (BodyRecord& b : body_Table)
            if (body_Live(b)) actor_Move(&b);
        for (BodyRecord& b : body_Table)
            if (body_Live(b)) actor_PostMove(&b);
        GameClock += 256;
    };
    frame();
    ASSERT_EQ(body(rider).ridden, &body(owner));
    EXPECT_EQ(body(rider).position.y, 600.0f);
    for (int i = 0; i < 5; ++i) {
        for (FixedVec3& v : verts) v.x = (int16_t)(v.x + 10);
        zone.worldPosition[0] += 10;
        float x = body(rider).position.x;
        frame();
        EXPECT_FLOAT_EQ(body(rider).position.x, x + 10) << i;
        EXPECT_EQ(body(rider).position.y, 600.0f) << i;
    }
    // The owner turns: the rider's heading follows it.
    body(owner).angles[1] += 100;
    int32_t heading = body(rider).angles[1];
    frame();
    EXPECT_EQ(body(rider).angles[1], heading + 100);
    // A collider of a model scaled 2 and turned gives its local points back
    // where they were.
    MeshCollider scaled = collider;
    TransformMatrix& m = scaled.transform;
    util_IdentityMatrix(&m);
    math_RotateMatrixY(300, &m);
    const FixedVec3L two{8192, 8192, 8192};
    math_ScaleMatrix(&m, &two);
    scaled.inverseScale[0] = scaled.inverseScale[1] = scaled.inverseScale[2] = 16777216 / 8192;
    const FloatVector p{(float)x0 + 40, 650, (float)z0 - 30};
    FloatVector local, back;
    actor_WorldToMeshLocal(&scaled, &p, &local);
    actor_MeshLocalToWorld(&scaled, &local, &back);
    EXPECT_NEAR(back.x, p.x, 1e-2);
    EXPECT_NEAR(back.y, p.y, 1e-2);
    EXPECT_NEAR(back.z, p.z, 1e-2);

    // Without the collider the ride ends.
    body(owner).meshCollider = nullptr;
    frame();
    EXPECT_EQ(body(rider).ridden, nullptr);
}

TEST_F(MovementTest, RegionWords)
{
    static uint8_t def[4 + EFFECT_ELEMENT_BYTES] = {1, 0, 0, 0, EFFECT_SPRITE};
    filesys_EffectTable[10] = EffectDefinition{def, (int32_t)sizeof def, 1};
    const int32_t loaded = filesys_EffectCount;
    filesys_EffectCount = EFFECT_FILE_COUNT;
    auto word = [](uint32_t kind) { return kind << 24 | 0x020305u; };
    struct Case {
        const char* what;
        int level;
        uint32_t kinds[2];
        int effects;
        int hidden, shown;  // sections; -1 none
    } cases[] = {
        {"level 1, kind 14", 1, {14, 14}, 0, 0, 1},
        {"level 5, kind 2", 5, {2, 5}, 2, 2, 1},
        {"level 5, another kind", 5, {3, 3}, 2, -1, -1},
        {"level 8: section 2k hidden, 2k - 1 shown", 8, {3, 3}, 2, 6, 5},
        {"level 8, kind 0: no effect, 0 hidden", 8, {0, 0}, 0, 0, -1},
        {"level 4: nothing", 4, {1, 2}, 0, -1, -1},
        {"level 9: nothing", 9, {1, 2}, 0, -1, -1},
        {"kind 15: no effect", 2, {15, 15}, 0, -1, -1},
    };
    const int32_t at[3] = {1000, 512, 1000};
    for (const Case& c : cases) {
        LevelId = (LevelIdValue)c.level;
        for (int i = 0; i < WORLD_SECTION_COUNT; ++i) WorldSections[i] = i % 2;  // odd shown
        if (c.shown >= 0) WorldSections[c.shown] = 0;
        if (c.hidden >= 0) WorldSections[c.hidden] = 1;
        const uint32_t words[2] = {word(c.kinds[0]), word(c.kinds[1])};
        int before = effectCount();
        actor_ApplyRegions(2, at, words);
        EXPECT_EQ(effectCount() - before, c.effects) << c.what;
        for (int i = 0; i < WORLD_SECTION_COUNT; ++i) {
            int want = i == c.hidden ? 0 : i == c.shown ? 1 : i % 2;
            EXPECT_EQ(WorldSections[i], want) << c.what << " section " << i;
        }
    }

    // A player landing on a switchable floor of the streets level fires its
    // region once: its replacement is not switchable.
    SetUp();
    filesys_EffectTable[10] = EffectDefinition{def, (int32_t)sizeof def, 1};
    filesys_EffectCount = EFFECT_FILE_COUNT;
    GridBuilder g(6);
    uint32_t flat = g.plane(0, 511, 0);
    Piece plain;
    plain.polys.push_back(PiecePoly{flat, 1, 0, 3, 2});
    uint32_t replacement = g.piece(plain);
    Piece trigger = plain;
    trigger.switchable = true;
    trigger.sw = Switch{replacement, 0, 3, 0, 3};  // reached by a landing (rank 12), not by standing (8)
    g.block(100, 3, 2, 8, 0, {Entry{g.piece(trigger)}});
    LevelWriter lw;
    lw.grid(0, 0, 0, 0, g.build());
    image_.assign(lw.bytes().size() / 8 + 2, 0);
    std::memcpy(image_.data(), lw.bytes().data(), lw.bytes().size());
    ASSERT_NE(filesys_WalkLevel((uint8_t*)image_.data(), (uint32_t)lw.bytes().size()), nullptr);
    world_ResetSwitchLog();
    LevelId = 8;
    WorldSections[5] = 0;
    ActorRecord* a = make(0, CX(100), 700, CZ(3));
    int before = effectCount();
    step(1);  // falling toward it switches nothing
    EXPECT_EQ(world_SwitchLogCount(), 0);
    for (int i = 0; i < 60 && !(a->flags & ACTOR_LANDED); ++i) step(1);
    ASSERT_TRUE(a->flags & ACTOR_LANDED);
    EXPECT_EQ(world_SwitchLogCount(), 1);
    EXPECT_EQ(effectCount() - before, 1);
    EXPECT_EQ(WorldSections[6], 0);
    EXPECT_EQ(WorldSections[5], 1);
    step(10);
    EXPECT_EQ(world_SwitchLogCount(), 1);
    EXPECT_EQ(effectCount() - before, 1);
    filesys_EffectTable[10] = EffectDefinition{};
    filesys_EffectCount = loaded;
}
}  // namespace
