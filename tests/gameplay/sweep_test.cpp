#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "actor.h"
#include "body.h"
#include "model.h"
#include "body_sweep.h"
#include "camera.h"
#include "game.h"
#include "host/registry.h"
#include "levelfile.h"
#include "memory.h"
#include "support/levelfile.h"
#include "support/fresh_tables.h"
#include "world.h"

using namespace levelfile;

namespace {

FloatVector V3(float x, float y, float z) { return FloatVector{x, y, z}; }

FloatVector unitOf(FloatVector v)
{
    float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return V3(v.x / l, v.y / l, v.z / l);
}

void expectNear(const FloatVector& a, const FloatVector& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-3) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3) << what;
}

struct Polygon {
    std::vector<FloatVector> v;  // ring order, edge normals outward
    FloatVector n;
};

// The floor quad (0..256, 0, 0..256) and the triangle on its first half.
const Polygon kQuad{{V3(0, 0, 0), V3(256, 0, 0), V3(256, 0, 256), V3(0, 0, 256)}, V3(0, 1, 0)};
const Polygon kTriangle{{V3(0, 0, 0), V3(256, 0, 0), V3(0, 0, 256)}, V3(0, 1, 0)};
// A wall hanging from the quad's edge z = 0, facing -z.
const Polygon kWall{{V3(256, 0, 0), V3(0, 0, 0), V3(0, -256, 0), V3(256, -256, 0)}, V3(0, 0, -1)};

void load(const Polygon& p)
{
    for (size_t i = 0; i < p.v.size(); ++i) actor_Sweep.vertices[i] = p.v[i];
    actor_Sweep.vertexCount = (int32_t)p.v.size();
    actor_Sweep.normal = p.n;
}

void begin(FloatVector s, FloatVector d, float length, float radius)
{
    FloatVector e = V3(s.x + d.x * length, s.y + d.y * length, s.z + d.z * length);
    actor_BeginSweep(&s, &e, &d, length, radius);
}

class SweepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        memory_UninstallAllForTesting();
        memory_Init();
        ForgetEffectFiles(); // they were in the pools
        host_ClearPointerIndex();
        std::memset(&level_Record, 0, sizeof level_Record);
        std::memset(body_Table, 0, sizeof body_Table);
        for (BodyRecord& b : body_Table) b.slot = -1;
        body_ColliderCount = 0;
        camera_SetMode(0);
        world_ClearGrid();
        for (ViewPlane& p : BoundaryPlanes) p = ViewPlane{1, 0, 0, BOUNDARY_OFF};
        ConfineBox = ConfineBoxRecord{};
        actor_Collision = CollisionResult{};
    }
    void TearDown() override { world_ClearGrid(); }

    void install(const GridBuilder& g)
    {
        LevelWriter lw;
        lw.grid(0, 0, 0, 0, g.build());
        image_.assign(lw.bytes().size() / 8 + 2, 0);
        std::memcpy(image_.data(), lw.bytes().data(), lw.bytes().size());
        ASSERT_NE(filesys_WalkLevel((uint8_t*)image_.data(), (uint32_t)lw.bytes().size()), nullptr);
    }

    int32_t sweep(FloatVector s, FloatVector d, float length, int32_t slot, float radius = 54)
    {
        FloatVector e = V3(s.x + d.x * length, s.y + d.y * length, s.z + d.z * length);
        block_ = group_ = polygon_ = nullptr;
        return actor_CollideLevelBoxes(&s, &e, &d, length, radius, slot, &block_, &group_, &polygon_);
    }

    std::vector<uint64_t> image_;
    uint8_t *block_ = nullptr, *group_ = nullptr, *polygon_ = nullptr;
};

TEST_F(SweepTest, SphereAgainstOnePolygon)
{
    const FloatVector down = V3(0, -1, 0), none = V3(0, 0, 0);
    struct Case {
        const char* what;
        const Polygon* poly;
        FloatVector start, dir;
        float length;
        uint16_t kind;  // HIT_NONE: no touch
        float t;
        FloatVector contact, pushOut;
        int32_t edge;
    } cases[] = {
        {"moving away", &kQuad, V3(128, 100, 128), V3(0, 1, 0), 100, HIT_NONE, 0, none, none, 0},
        {"parallel", &kQuad, V3(128, 100, 128), V3(1, 0, 0), 500, HIT_NONE, 0, none, none, 0},
        {"out of reach", &kQuad, V3(128, 200, 128), down, 100, HIT_NONE, 0, none, none, 0},
        {"beside the polygon", &kQuad, V3(400, 100, 128), down, 200, HIT_NONE, 0, none, none, 0},
        {"behind the plane", &kQuad, V3(128, -10, 128), down, 100, HIT_NONE, 0, none, none, 0},
        {"face", &kQuad, V3(128, 100, 128), down, 100, HIT_FACE, 50, V3(128, 0, 128), none, 0},
        {"edge", &kQuad, V3(128, 100, -30), down, 200, HIT_EDGE, 60, V3(128, 0, 0), none, 0},
        {"vertex", &kQuad, V3(-30, 100, -30), down, 200, HIT_VERTEX, 100 - std::sqrt(700.0f), V3(0, 0, 0), none, 0},
        {"embedded face: t = r - s", &kQuad, V3(128, 30, 128), down, 10, HIT_EMBEDDED | HIT_FACE, 20,
         V3(128, 0, 128), V3(0, 1, 0), 0},
        {"embedded edge", &kQuad, V3(128, 30, -20), down, 10, HIT_EMBEDDED | HIT_EDGE, 30 - std::sqrt(2100.0f),
         V3(128, 0, 0), V3(0, 1, 0), 0},
        // A corner inside the sphere: embedded, t negative (the corner stops
        // the body rather than letting it pass).
        {"embedded vertex", &kQuad, V3(-20, 30, -20), down, 10, HIT_EMBEDDED | HIT_VERTEX,
         std::sqrt(800.0f) - 40, V3(0, 0, 0), V3(-0.70710677f, 0, -0.70710677f), 0},
        {"triangle face", &kTriangle, V3(64, 100, 64), down, 100, HIT_FACE, 50, V3(64, 0, 64), none, 0},
        {"triangle, beyond its long edge", &kTriangle, V3(200, 100, 200), down, 200, HIT_NONE, 0, none, none, 0},
        {"triangle long edge", &kTriangle, V3(150, 100, 150), down, 200, HIT_EDGE, 100 - std::sqrt(1532.0f),
         V3(128, 0, 128), none, 1},
    };
    for (const Case& c : cases) {
        begin(c.start, c.dir, c.length, 50);
        load(*c.poly);
        int32_t touched = actor_SweptSphereTest();
        const SweepHit& h = actor_Sweep.candidate;
        if (c.kind == HIT_NONE) {
            EXPECT_EQ(touched, 0) << c.what;
            continue;
        }
        ASSERT_EQ(touched, 1) << c.what;
        EXPECT_EQ(h.kind, c.kind) << c.what;
        EXPECT_NEAR(h.t, c.t, 1e-2) << c.what;
        expectNear(h.contact, c.contact, c.what);
        expectNear(h.normal, c.poly->n, c.what);
        if (c.kind & HIT_EMBEDDED) {
            expectNear(h.pushOut, c.pushOut, c.what);
        }
        if ((c.kind & 3) == HIT_EDGE) {
            EXPECT_EQ(h.edge, c.edge) << c.what;
        }
        // The same hit through the selection, which keeps the edge's ends.
        EXPECT_EQ(actor_SweepPolygon(), 1) << c.what;
        EXPECT_EQ(actor_Collision.kind, c.kind) << c.what;
        if ((c.kind & 3) == HIT_EDGE) {
            expectNear(actor_Collision.edgeStart, c.poly->v[c.edge], c.what);
            expectNear(actor_Collision.edgeEnd, c.poly->v[(c.edge + 1) % c.poly->v.size()], c.what);
        }
    }
}

TEST_F(SweepTest, SelectionBetweenPolygons)
{
    // Floor and wall meet the sphere on their shared edge at the same t: the
    // floor's normal is the steeper up, whichever comes first.
    const Polygon* orders[2][2] = {{&kWall, &kQuad}, {&kQuad, &kWall}};
    for (auto& order : orders) {
        begin(V3(128, 100, -100), unitOf(V3(0, -1, 1)), 200, 50);
        int32_t took = 0;
        for (const Polygon* p : order) {
            load(*p);
            took += actor_SweepPolygon();
        }
        EXPECT_EQ(actor_Collision.kind, HIT_EDGE);
        EXPECT_EQ(actor_Collision.normal.y, 1.0f);
        EXPECT_EQ(took, order[0] == &kWall ? 2 : 1);
    }

    // An embedded result stays against a nearer plain hit and against an
    // embedded one of larger t; an embedded one of smaller t replaces it.
    const Polygon near{{V3(190, -100, 256), V3(190, -100, 0), V3(190, 200, 0), V3(190, 200, 256)}, V3(-1, 0, 0)};
    begin(V3(128, 30, 128), unitOf(V3(1, -0.1f, 0)), 100, 50);
    load(kQuad);
    ASSERT_EQ(actor_SweepPolygon(), 1);
    EXPECT_EQ(actor_Collision.kind, HIT_EMBEDDED | HIT_FACE);
    load(near);
    ASSERT_EQ(actor_SweptSphereTest(), 1);
    EXPECT_EQ(actor_Sweep.candidate.kind, HIT_FACE);
    EXPECT_LT(actor_Sweep.candidate.t, actor_Collision.t);
    EXPECT_EQ(actor_SweepPolygon(), 0);
    EXPECT_EQ(actor_Collision.kind, HIT_EMBEDDED | HIT_FACE);
    const Polygon low{{V3(-100, 10, -100), V3(400, 10, -100), V3(400, 10, 400), V3(-100, 10, 400)}, V3(0, 1, 0)};
    load(low);  // t = r - s = 30
    EXPECT_EQ(actor_SweepPolygon(), 0);
    const Polygon high{{V3(-100, -5, -100), V3(400, -5, -100), V3(400, -5, 400), V3(-100, -5, 400)}, V3(0, 1, 0)};
    begin(V3(128, 30, 128), unitOf(V3(1, -0.1f, 0)), 100, 50);
    load(kQuad);
    actor_SweepPolygon();
    load(high);  // t = 15
    EXPECT_EQ(actor_SweepPolygon(), 1);
    EXPECT_NEAR(actor_Collision.t, 15, 1e-3);
}

TEST_F(SweepTest, BoundaryPlanes)
{
    // Off when the source plane is nearly horizontal; else the vertical plane
    // through the line where it cuts the height.
    ViewPlane source[5] = {{0.6f, 0.8f, 0, 100}, {0.05f, 0.998f, 0.03f, 10}, {0, -0.6f, -0.8f, -40}, {0, 1, 0, 0}};
    level_Record.cameraFocus[0] = 1000;
    level_Record.cameraFocus[2] = -3000;
    ViewPlane out[4];
    EXPECT_EQ(actor_UpdateBoundaryPlanes(50, source, out), 16);
    EXPECT_NEAR(out[0].nx, 1, 1e-6);
    EXPECT_EQ(out[0].ny, 0);
    EXPECT_NEAR(out[0].d, (100 - 0.8 * 50) / 0.6, 1e-2);
    EXPECT_EQ(out[1].d, BOUNDARY_OFF);
    EXPECT_NEAR(out[2].nz, -1, 1e-6);
    EXPECT_NEAR(out[2].d, (-40 + 0.6 * 50) / 0.8, 1e-2);
    EXPECT_EQ(out[3].d, BOUNDARY_OFF);

    // The plane x = 1000 (inside below) with its margin of 24; a confinement
    // box of half size 500 around the origin.
    struct Case {
        const char* what;
        int32_t slot;
        uint8_t stuck;
        int32_t mode;
        bool planes, box;
        FloatVector start, dir;
        float t;  // -1: no hit
    } cases[] = {
        {"head-on, player", 0, 0, 0, true, false, V3(800, 0, 0), V3(1, 0, 0), 200 - 78},
        {"oblique, player 2", 1, 0, 0, true, false, V3(800, 0, 0), unitOf(V3(1, 0, 1)), (200 - 78) * std::sqrt(2.0f)},
        {"already inside the band", 0, 0, 0, true, false, V3(950, 0, 0), V3(1, 0, 0), 0},
        {"moving away", 0, 0, 0, true, false, V3(800, 0, 0), V3(-1, 0, 0), -1},
        {"enemy", 2, 0, 0, true, false, V3(800, 0, 0), V3(1, 0, 0), -1},
        {"stuck player", 0, 2, 0, true, false, V3(800, 0, 0), V3(1, 0, 0), -1},
        {"camera mode 6", 0, 0, 6, true, false, V3(800, 0, 0), V3(1, 0, 0), -1},
        {"box wall", 0, 0, 0, false, true, V3(0, 0, -300), V3(0, 0, -1), 200 - 54},
        {"box, enemy", 3, 0, 0, false, true, V3(0, 0, -300), V3(0, 0, -1), -1},
        {"box, stuck", 0, 3, 0, false, true, V3(0, 0, -300), V3(0, 0, -1), -1},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.planes) BoundaryPlanes[0] = ViewPlane{-1, 0, 0, -1000};
        if (c.box) ConfineBox = ConfineBoxRecord{0, 0, 0, 500, 500, 0};
        camera_SetMode(c.mode);
        for (BodyRecord& b : body_Table) b.stuckCount = c.stuck;
        int32_t hit = sweep(c.start, c.dir, 300, c.slot);
        if (c.t < 0) {
            EXPECT_EQ(hit, 0) << c.what;
            continue;
        }
        ASSERT_EQ(hit, 1) << c.what;
        EXPECT_EQ(actor_Collision.kind, HIT_PLANE) << c.what;
        EXPECT_NEAR(actor_Collision.t, c.t, 1e-2) << c.what;
        EXPECT_EQ(block_, nullptr) << c.what;
    }
    // A camera zone of 128 or more leaves the view's planes out, not the box.
    SetUp();
    BoundaryPlanes[0] = ViewPlane{-1, 0, 0, -1000};
    level_Record.currentZone = 128;
    EXPECT_EQ(sweep(V3(800, 0, 0), V3(1, 0, 0), 300, 0), 0);
    ConfineBox = ConfineBoxRecord{0, 0, 0, 500, 500, 1};
    EXPECT_EQ(sweep(V3(0, 0, -300), V3(0, 0, -1), 300, 0), 0);  // the box is off
}

// The box the camera's level reset writes is the one the sweep reads: on
// bonus level 14 its walls hold the players; a scripted camera hold lets
// them through.
TEST_F(SweepTest, TheLevel14BoxHoldsThePlayers)
{
    const uint8_t level = game_Record.ActiveLevelId;
    game_Record.ActiveLevelId = 14;
    camera_ResetLevel();
    const FloatVector nearWall = V3(15104, 0, -20480 + 1484 - 100);
    ASSERT_EQ(sweep(nearWall, V3(0, 0, 1), 300, 0), 1);
    EXPECT_EQ(actor_Collision.kind, HIT_PLANE);
    EXPECT_NEAR(actor_Collision.t, 100 - 54, 1e-2);
    EXPECT_EQ(sweep(nearWall, V3(0, 0, 1), 300, 2), 0) << "enemies pass";
    ConfineBox.off = 1;
    EXPECT_EQ(sweep(nearWall, V3(0, 0, 1), 300, 0), 0);

    // Elsewhere the reset opens it.
    game_Record.ActiveLevelId = 3;
    camera_ResetLevel();
    EXPECT_EQ(sweep(nearWall, V3(0, 0, 1), 300, 0), 0);
    game_Record.ActiveLevelId = level;
}

TEST_F(SweepTest, FrustumPlanes)
{
    TransformMatrix m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 1;
    const int32_t eye[3] = {100, 0, 0};
    ViewPlane p[5];
    actor_BuildFrustumPlanes(&m, p, eye, 100, 320, 180);
    const float k = 1.0f / std::sqrt(460.0f * 460 + 320 * 320), h = 1.0f / std::sqrt(460.0f * 460 + 180 * 180);
    const ViewPlane expect[5] = {{-460 * k, -320 * k, 0, -46000 * k},
                                 {460 * k, -320 * k, 0, 46000 * k},
                                 {0, -180 * h, -460 * h, 0},
                                 {0, -180 * h, 460 * h, 0},
                                 {0, -1, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(p[i].nx, expect[i].nx, 1e-6) << i;
        EXPECT_NEAR(p[i].ny, expect[i].ny, 1e-6) << i;
        EXPECT_NEAR(p[i].nz, expect[i].nz, 1e-6) << i;
        EXPECT_NEAR(p[i].d, expect[i].d, 1e-3) << i;
    }
    // The camera-space products are truncated before normalising.
    m.m[0][0] = 0.999f;
    actor_BuildFrustumPlanes(&m, p, eye, 115, 320, 180);  // w = 368; 459.54 becomes 459
    EXPECT_NEAR(p[0].ny / p[0].nx, 368.0f / 459, 1e-6);
}

// A fixture grid: a floor piece, a water floor beside it and a wall on
// row 2; a box floor on row 128 (z 256..512, whose stored z words are above
// 0x7fff); a floor on row 2 at column 228, which a column of -28 on row 3
// would alias.
TEST_F(SweepTest, GridWalk)
{
    GridBuilder g(130);
    uint32_t flat = g.plane(0, 511, 0);
    uint32_t water = g.plane(0, 511, 0, 0x20000);
    uint32_t wall = g.plane(511, 0, 0);
    Piece floor;
    floor.polys.push_back(PiecePoly{flat, 1, 0, 3, 2});
    Piece pool;
    pool.polys.push_back(PiecePoly{water, 1, 0, 3, 2});
    Piece w;
    w.polys.push_back(PiecePoly{wall, 0, 2, 4, 6});
    uint32_t floorPiece = g.piece(floor);
    g.block(10, 2, 2, 8, 0, {Entry{floorPiece}});
    g.block(11, 2, 2, 8, 0, {Entry{g.piece(pool)}});
    g.block(12, 2, 2, 8, 0, {Entry{g.piece(w)}});
    g.block(228, 2, 0, 8, 0, {Entry{floorPiece}});
    const int16_t heights[4] = {300, 300, 300, 300};
    int32_t x0 = GridBuilder::cellX0(10), z0 = GridBuilder::cellZ0(128);
    const int32_t bx[4] = {x0, x0 + 256, x0, x0 + 256}, bz[4] = {z0, z0, z0 + 256, z0 + 256};
    uint32_t box = g.objectPolygon(flat, 0, 0, heights, bx, bz);
    g.objectBlock(10, 128, 1, 4, box);
    install(g);

    const float cx = (float)GridBuilder::cellX0(10) + 128, cz = (float)GridBuilder::cellZ0(2) + 128;
    const FloatVector down = V3(0, -1, 0);
    // The grid's unit normals are 511 / 512 long: t = gap - r / n.
    const float rn = 54.0f * 512 / 511;
    ASSERT_EQ(sweep(V3(cx, 700, cz), down, 400, 5), 1);
    EXPECT_EQ(actor_Collision.kind, HIT_FACE);
    EXPECT_NEAR(actor_Collision.t, 700 - 512 - rn, 1e-3);
    EXPECT_NE(block_, nullptr);
    ASSERT_NE(group_, nullptr);
    EXPECT_EQ(world_Load(group_) & 0xffff, floorPiece);
    EXPECT_NE(polygon_, nullptr);

    // The water floor is not solid; the wall faces +x.
    EXPECT_EQ(sweep(V3(cx - 256, 700, cz), down, 400, 5), 0);
    const float wallX = (float)GridBuilder::cellX0(11);
    ASSERT_EQ(sweep(V3(wallX + 100, 600, cz), V3(-1, 0, 0), 300, 5), 1);
    EXPECT_NEAR(actor_Collision.t, 100 - rn, 1e-3);
    EXPECT_EQ(actor_Collision.normal.x, 511.0f / 512);

    // The box floor: the result names its block and the box, no group.
    ASSERT_EQ(sweep(V3(cx, 500, (float)z0 + 128), down, 400, 5), 1);
    EXPECT_EQ(actor_Collision.kind, HIT_FACE);
    EXPECT_NEAR(actor_Collision.t, 500 - 300 - rn, 1e-3);
    EXPECT_EQ(group_, nullptr);
    EXPECT_EQ(polygon_, world_ObjectPolygon(box));

    // Off the grid at x = 40,000: nothing is read from the row before.
    EXPECT_EQ(sweep(V3(40000, 100, (float)GridBuilder::cellZ0(3) + 128), down, 200, 5), 0);
}

TEST_F(SweepTest, MeshColliders)
{
    // A floor quad of collider faces at y = 0 on body 4, which bodies 0 and 2
    // collide with.
    // Its mesh transformed two vertex threes (the last two unused); a second
    // face names a vertex past them and is skipped.
    std::vector<FixedVec3> verts = {{0, 0, 0, 0}, {256, 0, 0, 0}, {0, 0, 256, 0}, {256, 0, 256, 0}, {}, {}};
    std::vector<FixedVec3> normals = {{0, 4096, 0, 0}, {0, 4096, 0, 0}};
    std::vector<int16_t> faces = {0, 1, 2, 3, 0, 1, 2, 6};
    ModelMesh mesh{2, 2, 6, 0, 0, host_PointerToIndex(faces.data(), REG_MODEL_POLYGONS)};
    MeshCollider collider{};
    collider.bodyMask = 0x5;
    collider.mesh = &mesh;
    collider.owner = &body_Table[4];
    collider.vertices = verts.data();
    collider.normals = normals.data();
    ObjectRecord objects[BODY_SLOTS] = {};
    for (int i : {0, 2, 4}) {
        body_Table[i].slot = i;
        body_Table[i].object = &objects[i];
    }
    body_Table[4].meshCollider = &collider;
    body_ColliderCount = 1;

    ASSERT_EQ(sweep(V3(128, 100, 128), V3(0, -1, 0), 100, 0, 50), 1);
    EXPECT_EQ(actor_Collision.kind, HIT_FACE);
    EXPECT_EQ(actor_Collision.kindWord() & HIT_MESH_FLAGS, HIT_MESH_FLAGS);
    EXPECT_EQ(actor_CollisionMesh, &collider);
    EXPECT_EQ(block_, nullptr);
    EXPECT_NEAR(actor_Collision.t, 50, 1e-3);

    // Moving up out of a face: a player is pushed by it, an enemy is not.
    actor_Collision.isPlayer = 1;
    ASSERT_EQ(sweep(V3(128, 30, 128), V3(0, 1, 0), 10, 0, 50), 1);
    EXPECT_EQ(actor_Collision.kind, HIT_EMBEDDED | HIT_FACE);
    EXPECT_EQ(actor_Collision.extra, 1u);
    actor_Collision.isPlayer = 0;
    EXPECT_EQ(sweep(V3(128, 30, 128), V3(0, 1, 0), 10, 2, 50), 0);
    // Not in the mask, or a gone owner.
    body_Table[1].slot = 1;
    body_Table[1].object = &objects[1];
    EXPECT_EQ(sweep(V3(128, 100, 128), V3(0, -1, 0), 100, 1, 50), 0);
    objects[4].flagWord = OBJECT_GONE;
    EXPECT_EQ(sweep(V3(128, 100, 128), V3(0, -1, 0), 100, 0, 50), 0);
}
}  // namespace
