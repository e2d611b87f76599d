// The drawing of the level's bodies as the state it leaves and the calls it
// makes: the pose of a small model (root box, child, leaf) from a hand-built
// pose, what flag 0x10 leaves undrawn, the mesh list's limit, debris, the
// depth of the matrix stack, the view test and the mesh drawing itself.
#include "frontend/bodydraw.h"

#include "actor.h"
#include "anim.h"
#include "body.h"
#include "effects.h"
#include "game.h"
#include "hitzone.h"
#include "host/registry.h"
#include "host/texture.h"
#include "level.h"
#include "matrix.h"
#include "model.h"
#include "support/effect_files.h"
#include "support/models.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct Primitive {
    MaterialHandle material;
    int32_t count;
    Vertex v[4];
};
struct Spawn {
    const uint8_t* elements;
    int32_t count, slot, zone;
};

std::vector<Primitive> g_primitives;
Primitive g_open;
std::vector<Spawn> g_spawns;
std::vector<std::string> g_sounds;

void RecordBegin(int32_t count, MaterialHandle m) { g_open = Primitive{m, count, {}}; }
void RecordVertex(int32_t i, float x, float y, float z, uint32_t colour, float u, float v)
{
    if (i >= 0 && i < 4)
        g_open.v[i] = Vertex{x, y, z, colour, u, v};
}
void RecordEnd() { g_primitives.push_back(g_open); }
EffectNode** RecordSpawn(const uint8_t* e, int32_t count, int32_t slot, int32_t zone)
{
    g_spawns.push_back(Spawn{e, count, slot, zone});
    return nullptr;
}
uint16_t RecordSound(const int32_t*, int32_t row, const char* name, int32_t)
{
    g_sounds.push_back(std::to_string(row) + ":" + name);
    return 1;
}

// Part ids that register as zones and still take pose angles.
constexpr uint32_t Part(uint32_t n) { return 0x1000u | n; }

class BodyDrawTest : public testing::Test {
protected:
    void SetUp() override
    {
        LevelId = 1;
        model_ResetSlots();
        actor_ResetObjects(0);
        actor_InitBodies(0);
        util_IdentityMatrix(&level_View.matrix);
        // Planes that everything lies well inside.
        for (ViewPlane& p : ViewPlanes[0])
            p = ViewPlane{0.0f, 0.0f, 0.0f, -100000.0f};
        g_primitives.clear();
        g_spawns.clear();
        g_sounds.clear();
        body_DrawHooks = {RecordBegin, RecordVertex, RecordEnd, RecordSpawn, RecordSound};
        std::memcpy(savedEffects, filesys_EffectTable, sizeof savedEffects);
        savedEffectCount = filesys_EffectCount;
    }
    void TearDown() override
    {
        body_DrawHooks = body_HostDrawHooks;
        std::memcpy(filesys_EffectTable, savedEffects, sizeof savedEffects);
        filesys_EffectCount = savedEffectCount;
        actor_ResetObjects(0);
        model_ResetSlots();
        LevelId = 0;
    }

    // Root box (part 0), a child 100 along x (part 1) and a leaf 50 up from
    // it (part 2), in red, green and blue.
    static std::vector<ModelPartSpec> Tiny()
    {
        std::vector<ModelPartSpec> p(4);
        p[1] = PaintedCube("root", Part(0), 20, 0xff0000);
        p[2] = PaintedCube("child", Part(1), 10, 0x00ff00);
        p[3] = PaintedCube("leaf", Part(2), 5, 0x0000ff);
        p[1].texture = p[2].texture = p[3].texture = "skin.bmp";
        p[2].offset[0] = 100;
        p[3].offset[1] = 50;
        p[1].children = {2};
        p[2].children = {3};
        return p;
    }

    // Object `slot` built from the parts, at the position, with the pose.
    ObjectRecord* Make(int32_t slot, const std::vector<ModelPartSpec>& parts, int16_t x = 0, int16_t y = 0,
                       int16_t z = 1000)
    {
        files.push_back(WriteModel(parts));
        Bytes& f = files.back();
        EXPECT_EQ(model_CheckFile(f.data() + 4, (int32_t)f.size() - 4), 1);
        ObjectRecord* o = actor_CreateModelObject(("m" + std::to_string(slot)).c_str(), f.data() + 4, slot);
        EXPECT_NE(o, nullptr);
        if (!o)
            return nullptr;
        o->shortPosition[0] = x;
        o->shortPosition[1] = y;
        o->shortPosition[2] = z;
        o->extraData = &pose;
        // Without a device the texture has no material; draw with our own.
        ModelInstance& m = Model(o);
        for (int32_t i = 0; i < m.partCount; ++i)
            m.parts[i].drawMesh.material = &material;
        return o;
    }
    static ModelInstance& Model(ObjectRecord* o) { return *(ModelInstance*)o->links[LINK_MODEL]; }
    static ModelPart& Root(ObjectRecord* o) { return *Model(o).root; }

    std::vector<Bytes> files;
    MaterialSlot material{};
    AnimPose pose{};
    EffectDefinition savedEffects[EFFECT_FILE_COUNT];
    int32_t savedEffectCount = 0;
};

TEST_F(BodyDrawTest, ATinyModelIsPosedFromItsObjectAndPose)
{
    ObjectRecord* o = Make(3, Tiny(), 10, 20, 1000);
    ASSERT_NE(o, nullptr);
    pose.channels[0] = FixedVec3{0, 30, 0, 0};      // root offset, times the model's scale 2
    pose.channels[2] = FixedVec3{0, 0, 1024, 0};    // part 1 a quarter turn about z
    pose.flags[0] = 0x1;                            // part 0 marks the object
    pose.flags[1] = 0x2 | 0x4;                      // bit 2 of a pose byte is dropped
    pose.flags[2] = 0x8;
    body_DrawAll();
    ModelPart& root = Root(o);
    ModelPart& child = root.children[0];
    ModelPart& leaf = child.children[0];
    EXPECT_EQ(o->position[0], 10);
    EXPECT_EQ(o->position[1], 80);
    EXPECT_EQ(o->position[2], 1000);
    const int32_t rootAt[3] = {10, 80, 1000}, childAt[3] = {210, 80, 1000}, leafAt[3] = {110, 80, 1000};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(root.worldPosition[k], rootAt[k]) << k;
        EXPECT_EQ(child.worldPosition[k], childAt[k]) << k;
        EXPECT_EQ(leaf.worldPosition[k], leafAt[k]) << k;
    }
    EXPECT_EQ(child.angles[2], 1024);
    EXPECT_EQ(o->flagWord & 0x10, 0x10u);
    EXPECT_EQ(Model(o).triggerMask, 1u << 1);
    EXPECT_EQ(Model(o).touchedParts, 1u << 2);
    EXPECT_EQ(child.flags & 0xf, 0x2u);
    EXPECT_TRUE(Model(o).displayFlags & MODEL_DRAWN);
    EXPECT_EQ(o->rootMatrix.t[1], 80);
    EXPECT_FLOAT_EQ(o->rootMatrix.m[0][0], 2.0f);
    // One entry per part, then each drawn as six quads.
    EXPECT_EQ(body_MeshCount, 3);
    EXPECT_EQ(body_MeshList[0].slot, 3);
    EXPECT_EQ(g_primitives.size(), 18u);

    // The next frame: motions are the change of position.
    o->shortPosition[0] = 16;
    o->shortPosition[2] = 990;
    body_DrawAll();
    for (const ModelPart* p : {&root, &child, &leaf}) {
        EXPECT_EQ(p->motion[0], 6);
        EXPECT_EQ(p->motion[1], 0);
        EXPECT_EQ(p->motion[2], -10);
    }
}

TEST_F(BodyDrawTest, PartIdsAndFlagsChooseTheAngles)
{
    struct Case {
        const char* what;
        uint32_t id;
        uint32_t flags;
        int16_t expected;
        uint32_t flagsAfter;  // of 0x20800000
    } cases[] = {
        {"pose angles", Part(1), 0, 700, 0},
        {"id bit 13: none", 0x2000u | 1, 0, 0, 0},
        {"id bit 15: none", 0x8000u | 0x1000u | 1, 0, 0, 0},
        {"rest angles, bit 23 cleared", Part(1), 0x800000, -300, 0},
        {"rest angles, bit 29 kept", Part(1), 0x20000000, -300, 0x20000000},
        {"not a zone: part number 4095, past the pose's bones", 0xFFFFFFFFu, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model_ResetSlots();
        actor_ResetObjects(0);
        std::vector<ModelPartSpec> parts = Tiny();
        parts[2].partId = c.id;
        ObjectRecord* o = Make(4, parts);
        ASSERT_NE(o, nullptr);
        for (int b = 0; b < ANIM_CHANNELS; ++b)
            pose.channels[b] = FixedVec3{700, 700, 700, 0};
        std::memset(pose.flags, 0xff, sizeof pose.flags);
        ModelPart& child = Root(o).children[0];
        child.flags |= c.flags;
        child.restAngles[0] = -300;
        body_DrawAll();
        EXPECT_EQ(child.angles[0], c.expected);
        EXPECT_EQ(child.flags & 0x20800000u, c.flagsAfter);
        const bool pastBones = (c.id & 0xfff) >= 32;
        EXPECT_EQ(child.flags & 0xb, pastBones ? 0u : 0xbu);
    }
}

// The brains and the sabre throw turn a zone through its offset: the drawing
// turns the part by it, as it would by a pose, for that frame only.
TEST_F(BodyDrawTest, AZoneTurnedThroughItsOffsetIsDrawnTurned)
{
    struct Case {
        const char* what;
        void (*turn)(int32_t slot, int32_t zone, int16_t, int16_t, int16_t);
        int16_t before;  // the roll already there
    } cases[] = {
        {"set", hitzone_SetOffset, 300},
        {"added", hitzone_AddOffset, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model_ResetSlots();
        actor_ResetObjects(0);
        ObjectRecord* o = Make(3, Tiny(), 10, 20, 1000);
        ASSERT_NE(o, nullptr);
        pose = AnimPose{};
        ModelPart& child = Root(o).children[0];
        ModelPart& leaf = child.children[0];
        ASSERT_EQ(hitzone_Get(3, 1), &child);
        child.restAngles[2] = c.before;
        c.turn(3, 1, 0, 0, 1024);
        body_DrawAll();
        // A quarter turn about z: the leaf, 50 up (times the scale 2) from
        // the child, lies 100 to its -x side.
        EXPECT_EQ(child.angles[2], 1024);
        const int32_t childAt[3] = {210, 20, 1000}, leafAt[3] = {110, 20, 1000};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(child.worldPosition[k], childAt[k]) << k;
            EXPECT_EQ(leaf.worldPosition[k], leafAt[k]) << k;
        }
        EXPECT_FALSE(child.flags & ZONE_OFFSET_SET);
        // Not set again: the next frame takes the pose.
        body_DrawAll();
        EXPECT_EQ(child.angles[2], 0);
        EXPECT_EQ(leaf.worldPosition[0], 210);
        EXPECT_EQ(leaf.worldPosition[1], 120);
    }
}

TEST_F(BodyDrawTest, FlagTenPosesWithoutDrawingAndOtherSlotsPoseOnlyTheirRoot)
{
    for (int32_t slot : {0, 5}) {
        SCOPED_TRACE(slot);
        model_ResetSlots();
        actor_ResetObjects(0);
        g_primitives.clear();
        ObjectRecord* o = Make(slot, Tiny(), 40, 0, 1000);
        ASSERT_NE(o, nullptr);
        Model(o).displayFlags |= MODEL_NOT_DRAWN | MODEL_DRAWN;
        body_DrawAll();
        EXPECT_EQ(body_MeshCount, 0);
        EXPECT_TRUE(g_primitives.empty());
        EXPECT_FALSE(Model(o).displayFlags & MODEL_DRAWN);
        const ModelPart& root = Root(o);
        EXPECT_EQ(root.worldPosition[0], 40);
        // A player's whole tree follows; another object stops at its root.
        EXPECT_EQ(root.children[0].worldPosition[0], slot < 2 ? 240 : 0);
        EXPECT_EQ(root.children[0].children[0].worldPosition[0], slot < 2 ? 240 : 0);
    }
}

TEST_F(BodyDrawTest, TheMeshListHoldsFiveHundredAndTwelve)
{
    // 20 objects of 27 parts with meshes: 540 visible meshes.
    std::vector<ModelPartSpec> parts(28);
    for (int i = 1; i < 28; ++i) {
        parts[i] = PaintedCube("p" + std::to_string(i), Part((uint32_t)i - 1), 4, 0x808080);
        parts[i].texture = "skin.bmp";
        if (i > 1)
            parts[(i - 2) / 8 + 1].children.push_back((uint32_t)i);
    }
    for (int32_t slot = 0; slot < OBJECT_SLOTS; ++slot)
        ASSERT_NE(Make(slot, parts), nullptr);
    body_DrawAll();
    EXPECT_EQ(body_MeshCount, BODY_MESH_LIST_SIZE);
    EXPECT_EQ(g_primitives.size(), 6u * BODY_MESH_LIST_SIZE);
    EXPECT_EQ(body_MeshList[BODY_MESH_LIST_SIZE - 1].slot, 18);  // 18 x 27 + 26 = 512
}

TEST_F(BodyDrawTest, DebrisBurstsOnceWhenItLandsOrHasFlownLongEnough)
{
    const Bytes burst = WriteEffectFile({SpriteElement({.material = 5})});
    filesys_EffectCount = EFFECT_FILE_COUNT;
    filesys_EffectTable[71] = {burst.data(), (int32_t)burst.size(), 1};
    filesys_EffectTable[83] = {burst.data(), (int32_t)burst.size(), 1};
    struct Case {
        const char* what;
        uint32_t partNumber;
        int16_t height;
        uint32_t extraFlags;
        int burstFrame;  // 0: never
        int32_t definition;
    } cases[] = {
        {"in the air past 2,048", 1, 30000, 0, 65, 83},
        {"the head in the air", 8, 30000, 0, 65, 71},
        {"landing", 1, 40, 0, 7, 83},
        {"at rest", 1, 40, PART_AT_REST, 0, 83},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model_ResetSlots();
        actor_ResetObjects(0);
        actor_InitBodies(0);
        g_spawns.clear();
        g_sounds.clear();
        std::vector<ModelPartSpec> parts = Tiny();
        parts[2].partId = Part(c.partNumber);
        ObjectRecord* o = Make(6, parts);
        ASSERT_NE(o, nullptr);
        BodyRecord* body = actor_AttachBody(o);
        ASSERT_NE(body, nullptr);
        body->groundHeight = 0.0f;
        ModelPart& piece = Root(o).children[0];
        piece.flags |= PART_DEBRIS;
        piece.debrisPosition[0] = 500;
        piece.debrisPosition[1] = c.height;
        piece.debrisTimer = 0;
        int burstAt = 0;
        for (int frame = 1; frame <= 100; ++frame) {
            // Gameplay marks a piece at rest between drawings; the drawing
            // keeps only the low pose bits.
            piece.flags |= c.extraFlags;
            const size_t before = g_spawns.size();
            body_DrawAll();
            if (g_spawns.size() > before && !burstAt)
                burstAt = frame;
            if (burstAt && frame > burstAt) {
                // Hidden from then on, and still falling.
                for (int32_t i = 0; i < body_MeshCount; ++i)
                    EXPECT_NE(body_MeshList[i].mesh, &piece.drawMesh) << frame;
            }
        }
        EXPECT_EQ(burstAt, c.burstFrame);
        EXPECT_EQ(g_spawns.size(), c.burstFrame ? 1u : 0u);
        EXPECT_EQ(g_sounds.size(), c.burstFrame ? 1u : 0u);
        if (c.burstFrame) {
            EXPECT_EQ(g_sounds[0], "0:explosm");
            EXPECT_EQ(g_spawns[0].zone, (int32_t)c.partNumber);
            EXPECT_EQ(g_spawns[0].slot, 6);
            EXPECT_EQ(g_spawns[0].elements, filesys_EffectElements(c.definition, nullptr));
            EXPECT_GE(piece.debrisTimer, 4096);
        }
        // The piece flies from its own position, not its parent's.
        EXPECT_EQ(piece.worldPosition[0] == 500, true);
    }
}

TEST_F(BodyDrawTest, AChainDeeperThanFourteenStopsAtFourteen)
{
    std::vector<ModelPartSpec> parts(21);
    for (int i = 1; i <= 20; ++i) {
        parts[i] = PaintedCube("c" + std::to_string(i), Part((uint32_t)i - 1), 3, 0xffffff);
        parts[i].texture = "skin.bmp";
        parts[i].offset[1] = 10;
        if (i < 20)
            parts[i].children = {(uint32_t)i + 1};
    }
    ObjectRecord* o = Make(2, parts, 0, 0, 1000);
    ASSERT_NE(o, nullptr);
    body_DrawAll();
    const ModelPart* p = &Root(o);
    for (int level = 0; level < 20; ++level, p = p->children) {
        SCOPED_TRACE(level);
        // Each level 20 higher (offset 10 times the scale 2); below 14 nothing.
        EXPECT_EQ(p->worldPosition[1], level <= 14 ? 20 * level : 0);
    }
    EXPECT_EQ(body_MeshCount, 15);
}

TEST_F(BodyDrawTest, RidingBodiesTakeTheirCarriersPoseAndOutOfRangeIndicesAreIgnored)
{
    body_Table[1].position = FloatVector{1, 2, 3};
    body_Table[1].angles[1] = 512;
    body_Table[4].flags = BODY_COPY_POSE | 1;
    body_Table[5].flags = BODY_COPY_POSE | 25;
    body_Table[5].position = FloatVector{7, 8, 9};
    body_DrawAll();
    EXPECT_FLOAT_EQ(body_Table[4].position.y, 2.0f);
    EXPECT_EQ(body_Table[4].angles[1], 512);
    EXPECT_FLOAT_EQ(body_Table[5].position.x, 7.0f);
}

TEST_F(BodyDrawTest, TheRootIsTestedAgainstTheView)
{
    // Plane 0 keeps x >= 0; a player's distances are kept.
    ViewPlanes[0][0] = ViewPlane{1.0f, 0.0f, 0.0f, 0.0f};
    struct Case {
        const char* what;
        int32_t slot;
        int16_t x;
        uint32_t flags;
        int32_t radius;
        bool outside;
        int32_t mask;
    } cases[] = {
        {"inside", 5, 300, 0, 100, false, 0},
        {"within its radius of the edge", 5, 60, 0, 100, true, 16},
        {"outside", 5, -50, 0, 0, true, 16},
        {"never out of view", 5, -50, MODEL_ALWAYS_IN_VIEW, 0, false, 0},
        {"a player", 0, 100, 0, 0, false, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model_ResetSlots();
        actor_ResetObjects(0);
        ObjectRecord* o = Make(c.slot, Tiny(), c.x);
        ASSERT_NE(o, nullptr);
        Model(o).displayFlags |= c.flags | MODEL_OUT_OF_VIEW;
        Model(o).radius = c.radius;
        body_DrawAll();
        EXPECT_EQ((Model(o).displayFlags & MODEL_OUT_OF_VIEW) != 0, c.outside);
        EXPECT_EQ(body_OutOfViewCount, c.outside ? 1 : 0);
        EXPECT_EQ(Model(o).viewMask, c.mask);
        if (c.slot < 2)
            EXPECT_EQ(Model(o).viewDistances[0], c.x);
        // Out of view or not, it is drawn.
        EXPECT_EQ(body_MeshCount, 3);
    }
}

TEST_F(BodyDrawTest, MeshesDrawTheirFacesInVertexColoursOrTheMaterialsShade)
{
    // Four packed words (two vertices in threes: words 4 and 5 read as 0),
    // a quad, a triangle and a face naming vertex 6, past the six unpacked.
    std::vector<ModelPartSpec> parts(2);
    ModelPartSpec& p = parts[1];
    p.name = "plate";
    p.partId = Part(0);
    p.texture = "skin.bmp";
    p.c = 4;
    p.b = 3;
    p.packedVertices = {PackVertex(-10, -10, 0), PackVertex(10, -10, 0), PackVertex(-10, 10, 0),
                        PackVertex(10, 10, 0)};
    p.faces = {0, 1, 2, 3, 0, 1, 4, 0x7fff, 0, 1, 6, 2};
    p.cornerCoords = {0.25f, 0.5f, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0};
    p.cornerColours = {200, 100, 50, 0, 1, 2, 3, 0, 9, 9, 9, 0, 250, 0, 0, 0, 2, 7, 7, 0, 30, 40, 50, 0};
    ObjectRecord* o = Make(7, parts, 0, 0, 500);
    ASSERT_NE(o, nullptr);
    ModelPart& plate = Root(o);
    EXPECT_EQ(plate.drawMesh.vertexCount, 2);
    struct Case {
        int32_t shade;
        uint32_t first, second, triangleFirst;
    } cases[] = {
        {-1, 0xffc86432, 0xff010203, 0xff020707},
        {-1000, 0xffc86432, 0xff121212, 0xff121212},
        {77, 0xff4d4d4d, 0xff4d4d4d, 0xff4d4d4d},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shade);
        g_primitives.clear();
        plate.drawMesh.material->shade = c.shade;
        body_DrawAll();
        ASSERT_EQ(g_primitives.size(), 2u);
        const Primitive& quad = g_primitives[0];
        const Primitive& triangle = g_primitives[1];
        EXPECT_EQ(quad.count, 4);
        EXPECT_EQ(triangle.count, 3);
        EXPECT_EQ(quad.v[0].colour, c.first);
        EXPECT_EQ(quad.v[1].colour, c.second);
        EXPECT_EQ(triangle.v[0].colour, c.triangleFirst);
        EXPECT_EQ(quad.v[0].u, 0.25f);
        EXPECT_EQ(quad.v[0].v, 0.5f);
        // Scale 2 about the object at z 500; vertex 4 is the origin.
        EXPECT_FLOAT_EQ(quad.v[0].x, -20.0f);
        EXPECT_FLOAT_EQ(quad.v[3].y, 20.0f);
        EXPECT_FLOAT_EQ(quad.v[3].z, 500.0f);
        EXPECT_FLOAT_EQ(triangle.v[2].x, 0.0f);
        EXPECT_FLOAT_EQ(triangle.v[2].y, 0.0f);
    }
    plate.drawMesh.material->shade = -1;
    // Without a material nothing is drawn.
    g_primitives.clear();
    plate.drawMesh.material = nullptr;
    body_DrawAll();
    EXPECT_TRUE(g_primitives.empty());
    EXPECT_EQ(body_MeshCount, 1);
    // A texture name of one character stays text, not a material.
    parts[1].texture = "x";
    files.push_back(WriteModel(parts));
    Bytes& f = files.back();
    ASSERT_EQ(model_CheckFile(f.data() + 4, (int32_t)f.size() - 4), 1);
    ModelInstance* bare = model_CreateInstance(f.data() + 4, "bare", 9);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->root->drawMesh.material, nullptr);
    EXPECT_EQ(bare->root->drawMesh.faceCount, 3);
}

} // namespace
