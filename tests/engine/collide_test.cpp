/*
 * Checks the collision queries: ground probes, swept rays and moving points run against a tiny
 * level built in memory, while the ray, plane and view-mask arithmetic gets hand-made planes and
 * needs no level. The fixture builds a grid, passes it through the level loader and wires one
 * player into slot 0; tests that need a platform add one in slot 3. The queries read global
 * tables, so these are emptied before each test, and the geometry they refer to is held in fixture
 * members that live as long as the test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "actor.h"
#include "body.h"
#include "collide.h"
#include "game.h"
#include "host/registry.h"
#include "levelfile.h"
#include "memory.h"
#include "model.h"
#include "support/levelfile.h"
#include "world.h"

using namespace levelfile;

namespace {

constexpr int COL = 5, ROW = 2;

// Low-x and low-z corners of a cell. Cells are 256 units wide, so offsets of 0 to 255 stay inside;
// the wall cases use 356 to start 100 units into the neighbouring cell.
int32_t X0(int column) { return GridBuilder::cellX0(column); }
int32_t Z0(int row) { return GridBuilder::cellZ0(row); }

// A small level: flat floors at 512, a marked no-floor, a floor at 0, a
// wall, a free polygon at 300; the player in slot 0 and a platform body.
class CollideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        memory_UninstallAllForTesting();
        memory_Init();
        // addPlatform makes a host index for a vector owned by the fixture, so indices left by an
        // earlier test would refer to freed storage.
        host_ClearPointerIndex();
        std::memset(&level_Record, 0, sizeof level_Record);
        std::memset(actor_Slots, 0, sizeof actor_Slots);
        std::memset(body_Table, 0, sizeof body_Table);
        // Zeroing alone would leave every entry claiming slot 0, which is the player's; -1 marks
        // an entry as unused.
        for (int i = 0; i < ACTOR_SLOTS; ++i) actor_Slots[i].slot = body_Table[i].slot = -1;
        body_ColliderCount = 0;
        world_ClearGrid();

        GridBuilder g(4);
        // The normal's y of 511 comes back from the probe as 511 * 8 = 4088, just under the 4096
        // that stands for 1.0.
        uint32_t flat = g.plane(0, 511, 0);
        uint32_t marked = g.plane(0, 511, 0, 0x8000);
        uint32_t wall = g.plane(511, 0, 0);
        Piece floor;
        floor.polys.push_back(PiecePoly{flat, 1, 0, 3, 2});
        Piece fall;
        fall.polys.push_back(PiecePoly{marked, 1, 0, 3, 2});
        Piece w;
        w.polys.push_back(PiecePoly{wall, 0, 2, 4, 6});
        Piece ghost = w;
        ghost.polys[0].notSolid = true;
        floorPiece_ = g.piece(floor);
        // The height argument counts steps of 256: 2 puts the floor at 512, and 0 below puts it at
        // 0.
        g.block(COL, ROW, 2, 8, 0, {Entry{floorPiece_}});
        g.block(COL + 1, ROW, 2, 8, 0, {Entry{g.piece(fall)}});
        g.block(COL + 2, ROW, 0, 8, 0, {Entry{floorPiece_}});  // floor at height 0
        g.block(COL + 3, ROW, 2, 8, 0, {Entry{g.piece(w)}});
        g.block(COL + 5, ROW, 2, 8, 0, {Entry{g.piece(ghost)}});
        const int16_t heights[4] = {300, 300, 300, 300};
        int32_t x0 = X0(COL + 7), z0 = Z0(ROW);
        // Corners in ring order, as a sweep needs them; the floor query then
        // covers the half on the A-B-C side.
        const int32_t ox[4] = {x0, x0 + 256, x0 + 256, x0}, oz[4] = {z0, z0, z0 + 256, z0 + 256};
        g.objectBlock(COL + 7, ROW, 1, 4, g.objectPolygon(flat, 0, 0, heights, ox, oz));
        LevelWriter lw;
        lw.grid(0, 0, 0, 0, g.build());
        // Words of 64 bits keep the image 8-byte aligned. The division rounds down, so 2 is added
        // to cover the remainder: 20 bytes give 2 + 2 = 4 words, or 32 bytes.
        image_.assign(lw.bytes().size() / 8 + 2, 0);
        std::memcpy(image_.data(), lw.bytes().data(), lw.bytes().size());
        // A fatal failure here leaves SetUp at once, and the test framework then skips the test
        // body.
        ASSERT_NE(filesys_WalkLevel((uint8_t*)image_.data(), (uint32_t)lw.bytes().size()), nullptr);

        // Player 1 in slot 0.
        object_[0].links[LINK_BODY] = &body_Table[0];
        object_[0].links[LINK_ACTOR] = &actor_Slots[0];
        actor_Slots[0].object = &object_[0];
        actor_Slots[0].slot = 0;
        body_Table[0].object = &object_[0];
        body_Table[0].slot = 0;
        objectPtr_ = &object_[0];
    }

    // A platform in body slot 3: one quad over cell (COL, ROW) at height h,
    // its mesh of two vertex triples (the last two unused).
    void addPlatform(int16_t h, uint32_t mask = 1)
    {
        // Mesh vertices are 16-bit, so the platform's cell must lie where x0 + 256 and z0 + 256
        // still fit.
        int16_t x0 = (int16_t)X0(COL), z0 = (int16_t)Z0(ROW);
        verts_ = {{x0, h, z0, 0}, {(int16_t)(x0 + 256), h, z0, 0}, {x0, h, (int16_t)(z0 + 256), 0},
                  {(int16_t)(x0 + 256), h, (int16_t)(z0 + 256), 0}, {}, {}};
        normals_ = {{0, 4096, 0, 0}};
        // The four corners run row by row, not round the ring as the free polygon's do. Tests
        // overwrite these values in place; a longer list could move the storage that the mesh's
        // index refers to.
        polys_ = {0, 1, 2, 3};
        mesh_ = ModelMesh{1, 2, 6, 0, 0, host_PointerToIndex(polys_.data(), REG_MODEL_POLYGONS)};
        collider_ = MeshCollider{};
        // One bit per body slot: 1 admits slot 0, while 2 leaves the player out.
        collider_.bodyMask = mask;
        collider_.mesh = &mesh_;
        collider_.owner = &body_Table[3];
        collider_.vertices = verts_.data();
        collider_.normals = normals_.data();
        object_[3].links[LINK_BODY] = &body_Table[3];
        body_Table[3].object = &object_[3];
        body_Table[3].slot = 3;
        body_Table[3].meshCollider = &collider_;
        body_ColliderCount = 1;
    }

    // What context must point to depends on flags: with PROBE_GRID_ONLY it is a FloorHit to fill,
    // and with 0 it is the address of an object pointer, through which the body's floor fields are
    // updated.
    int32_t probe(int column, int dx, int y, int dz, void* context, uint32_t flags, int32_t* normal = nullptr)
    {
        int32_t p[3] = {X0(column) + dx, y, Z0(ROW) + dz};
        return collide_GroundProbe(p, normal, context, flags);
    }

    uint32_t floorPiece_ = 0;
    std::vector<uint64_t> image_;
    ObjectRecord object_[ACTOR_SLOTS] = {};
    ObjectRecord* objectPtr_ = nullptr;
    std::vector<FixedVec3> verts_, normals_;
    std::vector<int16_t> polys_;
    ModelMesh mesh_{};
    MeshCollider collider_{};
};

TEST_F(CollideTest, GroundProbeAnswers)
{
    struct Case {
        const char* what;
        int column, y;
        int32_t answer;
    } cases[] = {
        {"flat floor", COL, 600, 512},
        {"floor exactly at y + 64", COL, 448, PROBE_NO_FLOOR},
        {"empty cell", COL + 20, 600, PROBE_NO_FLOOR},
        {"marked no-floor", COL + 1, 600, PROBE_FALL},
        {"floor at height 0", COL + 2, 100, PROBE_NO_FLOOR},
        {"free polygon", COL + 7, 400, 300},
    };
    // The offset (150, 100) matters for the free polygon: its A-B-C half is where x is at least z,
    // so swapping the two would miss it. The second case shows the ceiling is exclusive, as 448 +
    // 64 is exactly 512. A floor at height 0 is reported as no floor at all.
    for (const Case& c : cases) {
        FloorHit hit{};
        EXPECT_EQ(probe(c.column, 150, c.y, 100, &hit, PROBE_GRID_ONLY), c.answer) << c.what;
    }
    int32_t normal[3] = {0, 0, 0};
    FloorHit hit{};
    EXPECT_EQ(probe(COL, 100, 600, 100, &hit, PROBE_GRID_ONLY, normal), 512);
    EXPECT_EQ(normal[1], 511 * 8);
    ASSERT_NE(hit.entry, nullptr);  // the caller's FloorHit receives the floor
    // Only the low 16 bits of the entry word name the piece, so the rest is masked off.
    EXPECT_EQ(world_Load(hit.entry) & 0xffff, floorPiece_);

    // Through a body: its probe and, close enough, its standing floor.
    BodyRecord& body = body_Table[0];
    // Set beforehand to show that landing on a grid floor clears it.
    body.ridden = &body_Table[3];
    // 639 - 512 = 127, just inside the 128 units within which the probed floor also becomes the
    // ground.
    EXPECT_EQ(probe(COL, 100, 639, 100, &objectPtr_, 0), 512);
    EXPECT_NE(body.probeBlock, nullptr);
    EXPECT_NE(body.floorPolygon, nullptr);
    EXPECT_EQ(body.groundBlock, body.probeBlock);
    EXPECT_EQ(body.groundGroup, body.probeGroup);
    EXPECT_EQ(body.groundPolygon, body.floorPolygon);
    EXPECT_EQ(body.ridden, nullptr);
    // Cleared first, since the earlier probe's value would otherwise hide whether this one writes
    // it.
    body.groundBlock = nullptr;
    EXPECT_EQ(probe(COL, 100, 640, 100, &objectPtr_, 0), 512);  // 128 above: no ground copy
    EXPECT_EQ(body.groundBlock, nullptr);
}

TEST_F(CollideTest, GroundProbeFindsPlatforms)
{
    addPlatform(700);
    BodyRecord& body = body_Table[0];
    EXPECT_EQ(probe(COL, 100, 800, 100, &objectPtr_, 0), 700);
    EXPECT_EQ(body.ridden, &body_Table[3]);
    EXPECT_EQ(body.probeBlock, nullptr);  // a platform floor clears the grid hit
    EXPECT_EQ(body.floorPolygon, nullptr);
    // Grid only: the platform is not considered.
    FloorHit hit{};
    EXPECT_EQ(probe(COL, 100, 800, 100, &hit, PROBE_GRID_ONLY), 512);
    // At or above the ceiling the platform is ignored.
    EXPECT_EQ(probe(COL, 100, 636, 100, &objectPtr_, 0), 512);
    // A platform that slot 0 may not stand on.
    collider_.bodyMask = 2;
    EXPECT_EQ(probe(COL, 100, 800, 100, &objectPtr_, 0), 512);
    collider_.bodyMask = 1;
    // A face naming a vertex past the transformed ones is skipped.
    polys_ = {0, 1, 6, 3};
    EXPECT_EQ(probe(COL, 100, 800, 100, &objectPtr_, 0), 512);
    // The good face is restored so that only the object's flag can rule the platform out below.
    polys_ = {0, 1, 2, 3};
    object_[3].flagWord = OBJECT_GONE;
    EXPECT_EQ(probe(COL, 100, 800, 100, &objectPtr_, 0), 512);
}

TEST_F(CollideTest, SweepsStopAtWallsAndFloors)
{
    addPlatform(700);
    struct Case {
        const char* what;
        float origin[3], dir[3], length;
        int32_t kind, distance;
    } cases[] = {
        {"down onto a floor", {(float)X0(COL) + 100, 1000, (float)Z0(ROW) + 100}, {0, -1, 0}, 1000, SWEEP_COLLIDER, 300},
        {"down through an empty cell", {(float)X0(COL + 8) + 100, 1000, (float)Z0(ROW) + 100}, {0, -1, 0}, 1000,
         SWEEP_NOTHING, 1000},
        {"free polygon", {(float)X0(COL + 7) + 100, 1000, (float)Z0(ROW) + 100}, {0, -1, 0}, 1000, SWEEP_OBJECT, 700},
        {"into the wall", {(float)X0(COL + 3) + 356, 600, (float)Z0(ROW) + 100}, {-1, 0, 0}, 300, SWEEP_PIECE, 100},
        {"short of the wall", {(float)X0(COL + 3) + 356, 600, (float)Z0(ROW) + 100}, {-1, 0, 0}, 80, SWEEP_NOTHING,
         80},
        {"wall at exactly the length", {(float)X0(COL + 3) + 356, 600, (float)Z0(ROW) + 100}, {-1, 0, 0}, 100,
         SWEEP_NOTHING, 100},
        {"away from the wall", {(float)X0(COL + 3) + 356, 600, (float)Z0(ROW) + 100}, {1, 0, 0}, 300, SWEEP_NOTHING,
         300},
        {"a wall that is not solid", {(float)X0(COL + 5) + 356, 600, (float)Z0(ROW) + 100}, {-1, 0, 0}, 300,
         SWEEP_NOTHING, 300},
        {"off the grid", {-40000, 600, 0}, {-1, 0, 0}, 5000, SWEEP_NOTHING, 5000},
    };
    // The nearest surface wins: from 1000 the platform at 700 is 300 away and the grid floor at
    // 512 is 488 away. The wall stands at x0 + 256, so a ray from x0 + 356 meets it after 100, and
    // a length of exactly 100 does not reach it. A miss reports the full length as its distance.
    for (const Case& c : cases) {
        void* entry = nullptr;
        void* poly = nullptr;
        // Starts at a value that no case expects, so a sweep that leaves it unwritten fails.
        int32_t dist = -1;
        float end[3];
        EXPECT_EQ(collide_SweepGrid(c.origin, c.dir, c.length, &entry, &poly, &dist, end), c.kind) << c.what;
        EXPECT_EQ(dist, c.distance) << c.what;
        EXPECT_EQ(end[0], c.origin[0] + c.dir[0] * (float)c.distance) << c.what;
        EXPECT_EQ(end[1], c.origin[1] + c.dir[1] * (float)c.distance) << c.what;
        if (c.kind == SWEEP_COLLIDER) {
            EXPECT_EQ(entry, &collider_);
            // For a platform the polygon output receives the address of the face's normal, here
            // the first and only one.
            EXPECT_EQ(poly, normals_.data());
        }
        // A free polygon belongs to no piece, so there is no entry to report.
        if (c.kind == SWEEP_OBJECT) {
            EXPECT_EQ(entry, nullptr);
        }
    }
    // Without the platform the grid floor stops the same ray.
    body_Table[3].slot = -1;
    const float o[3] = {(float)X0(COL) + 100, 1000, (float)Z0(ROW) + 100}, d[3] = {0, -1, 0};
    void* entry = nullptr;
    int32_t dist;
    // The polygon and end-point outputs are optional and may be null.
    EXPECT_EQ(collide_SweepGrid(o, d, 1000, &entry, nullptr, &dist, nullptr), SWEEP_PIECE);
    EXPECT_EQ(dist, 488);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(*(uint32_t*)entry & 0xffff, floorPiece_);
}

TEST_F(CollideTest, MovingPointSweeps)
{
    // 4.12 straight down; speed 1000 in the fourth word: 500 units a frame.
    FixedVec3 down{0, -4096, 0, 1000};
    int32_t p[3] = {X0(COL) + 100, 1000, Z0(ROW) + 100};
    // A step of 500 would end at 500, below the floor, so the point stops at 512. With speed 400
    // the step is 200, which ends at 800 with nothing hit and returns -1.
    EXPECT_EQ(collide_SweepDir(&down, p, 12), 0);  // a piece that does not switch
    EXPECT_EQ(p[1], 512);
    down.pad = 400;
    p[1] = 1000;
    EXPECT_EQ(collide_SweepDir(&down, p, 12), -1);
    EXPECT_EQ(p[1], 800);
    // A shot: half its speed, and the surface normal.
    FixedVec3 shot{0, -4096, 0, 1000}, normal{1, 2, 3, 0};
    p[1] = 1000;
    EXPECT_EQ(collide_SweepShot(&shot, p, 12, &normal), 0);
    EXPECT_EQ(p[1], 512);
    // The normal started as (1, 2, 3), so these values show that the sweep overwrote it.
    EXPECT_EQ(normal.y, 511 * 8);
    EXPECT_EQ(normal.x, 0);
}

TEST_F(CollideTest, RaysPlanesAndViewMasks)
{
    const FloatVector square[4] = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};
    const FloatVector up{0, 1, 0};
    struct Ray {
        float o[3], d[3], limit;
        int32_t dist;
    } rays[] = {
        {{50, 10, 50}, {0, -1, 0}, 100, 10},
        {{50, -0.5f, 50}, {0, -1, 0}, 100, 0},         // just behind: distance 0
        {{50, -1.5f, 50}, {0, -1, 0}, 100, INT_MAX},   // too far behind
        {{50, 10, 50}, {0, 1, 0}, 100, INT_MAX},       // moving away
        {{150, 10, 50}, {0, -1, 0}, 100, INT_MAX},     // outside an edge
        {{50, 10, 50}, {0, -1, 0}, 10, INT_MAX},       // beyond the limit
    };
    // INT_MAX means no hit. The limit is exclusive: the last ray meets the square at exactly 10
    // and still misses.
    for (const Ray& r : rays) EXPECT_EQ(collide_RayPolygon(square, 4, &up, r.o, r.d, r.limit), r.dist) << r.o[1];

    ViewPlane floor{0, 1, 0, 0};
    const float above[3] = {0, 10, 0}, below[3] = {0, -1, 0}, down[3] = {0, -1, 0}, rise[3] = {0, 1, 0};
    // The margin is taken off the distance, 10 - 4 = 6, and the result is capped at the ray's
    // length, 5 in the third call. Starting behind the plane gives 0, and moving away gives the
    // whole length.
    EXPECT_EQ(collide_RayPlane(&floor, above, down, 100, 0), 10.0f);
    EXPECT_EQ(collide_RayPlane(&floor, above, down, 100, 4), 6.0f);
    EXPECT_EQ(collide_RayPlane(&floor, above, down, 5, 0), 5.0f);
    EXPECT_EQ(collide_RayPlane(&floor, below, down, 100, 0), 0.0f);
    EXPECT_EQ(collide_RayPlane(&floor, above, rise, 100, 0), 100.0f);

    ViewPlane planes[5] = {{1, 0, 0, -100}, {-1, 0, 0, -100}, {0, 1, 0, -100}, {0, -1, 0, -100}, {0, 0, 1, -100}};
    struct Mask {
        float p[3];
        int32_t margin, mask;
    } masks[] = {
        {{0, 0, 0}, 50, 0},
        {{-150, 0, 0}, 0, 16},
        {{0, 0, -150}, 0, 1},
        {{0, 0, 0}, 100, 0},
        {{0, 0, 0}, 101, 31},
    };
    // Each distance is the normal times the point, minus the plane's fourth value, and a bit is
    // set when it is below the margin. The first plane has the highest bit: at x = -150 it gives
    // -150 + 100 = -50, hence 16. At the origin all five distances are 100, so margin 100 sets
    // nothing and 101 sets all five bits, 31.
    for (const Mask& m : masks) EXPECT_EQ(collide_FrustumMask(planes, m.p, m.margin, nullptr), m.mask) << m.p[0];
    int32_t dist[5];
    const float p[3] = {10.5f, 0, 0};
    collide_FrustumMask(planes, p, 0, dist);
    // 10.5 + 100 = 110.5 and -10.5 + 100 = 89.5; the fractions are dropped.
    EXPECT_EQ(dist[0], 110);
    EXPECT_EQ(dist[1], 89);
}

TEST_F(CollideTest, LineReaction)
{
    ActorRecord& a = actor_Slots[0];
    BodyRecord& b = body_Table[0];
    b.radius = 50;
    const FixedVec3 s{0, 0, 0, 0}, e{200, 0, 0, 77};  // e's fourth word is ignored
    struct Case {
        const char* what;
        float x, z;
        int32_t factor;
        uint32_t flags;
        int16_t move;
        int32_t reacted;
    } cases[] = {
        {"on the line", 100, 0, 1, 0, 0, 1},
        {"too far", 100, 100, 1, 0, 0, 0},
        {"within a wider range", 100, 100, 5, 0, 0, 1},
        {"past the end", 300, 0, 1, 0, 0, 0},
        {"already reacting", 100, 0, 1, 0, 39, 0},
        {"already reacting, mirrored", 100, 0, 1, 0, 44, 0},
        {"dying", 100, 0, 1, ACTOR_DYING, 0, 0},
    };
    // Only its address matters: the actor must record who caused the reaction.
    int source = 0;
    for (const Case& c : cases) {
        b.position = FloatVector{c.x, 0, c.z};
        a.flags = c.flags;
        a.currentMove = c.move;
        // Reset for each case, because a refused reaction must leave both fields untouched, and a
        // value from the case before would look like a new reaction.
        a.reacting = 0;
        a.reactionSource = nullptr;
        EXPECT_EQ(collide_LineOfSight(&a, &s, &e, &source, c.factor), c.reacted) << c.what;
        EXPECT_EQ(a.reacting, c.reacted) << c.what;
        EXPECT_EQ(a.reactionSource, c.reacted ? &source : nullptr) << c.what;
    }
    // A mirrored actor's reaction vector turns round in x and z.
    b.position = FloatVector{100, 0, 0};
    b.airVelocity = FloatVector{3, 4, 5};
    a.flags = ACTOR_MIRRORED;
    a.currentMove = 0;
    EXPECT_EQ(collide_LineOfSight(&a, &s, &e, &source, 1), 1);
    EXPECT_EQ(b.airVelocity.x, -3.0f);
    EXPECT_EQ(b.airVelocity.y, 4.0f);
    EXPECT_EQ(b.airVelocity.z, -5.0f);
    a.object->flagWord = OBJECT_GONE;
    EXPECT_EQ(collide_LineOfSight(&a, &s, &e, &source, 1), 0);
}

}  // namespace
