// Level meshes built from FBX scenes written by the test writer: records and
// parts, textures of the level folder, scroll rates, the translucent lists,
// the 16-bit split, the default texture, faces a later face repaints, and
// the mesh drawn by a frame.
#include "render_fixture.h"

#include "fbx/ufbx.h"
#include "filesys.h"
#include "game.h"
#include "host/texture.h"
#include "loader.h"
#include "support/fbx.h"
#include "support/images.h"
#include "support/tempdir.h"
#include "world.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace gpu_test;

namespace {

class LevelMeshTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        path_SetBaseForTesting(dir.path().c_str());
        SetLevel(1);
        std::memcpy(savedSections, WorldSections, sizeof(savedSections));
    }

    void TearDown() override
    {
        if (app) {
            app->WaitForGpu();
            app->BuildLevelMeshes(nullptr); // frees the lists
        }
        ::testing::internal::CaptureStdout();
        texture_Flush(0xFFFFFFFF);
        ::testing::internal::GetCapturedStdout();
        host_ClearMaterialCache();
        for (ufbx_scene* s : scenes)
            ufbx_free_scene(s);
        path_SetBaseForTesting(nullptr);
        SetLevel(0);
        std::memcpy(WorldSections, savedSections, sizeof(savedSections));
        world_CurrentView = nullptr;
        RenderTest::TearDown();
    }

    static void SetLevel(int id)
    {
        LevelId = LevelIdValue(id);
        game_Record.ActiveLevelId = uint8_t(id);
    }

    // A one-colour texture in the current level's mesh folder.
    void LevelTexture(const std::string& name, uint8_t r, uint8_t g, uint8_t b)
    {
        TestImage img(2, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                uint8_t* p = img.at(y, x);
                p[0] = r;
                p[1] = g;
                p[2] = b;
                p[3] = 255;
            }
        std::string relative = "res/level/jpx/" + std::string(loader_GetLevelName()) + "/" + name;
        dir.write(relative, ""); // makes the folders
        ASSERT_TRUE(WriteTga(dir.path() + relative, img));
    }

    const ufbx_scene* Load(const FbxTestScene& s)
    {
        std::string path = dir.path() + "scene" + std::to_string(scenes.size()) + ".fbx";
        EXPECT_TRUE(WriteFbx(path, s));
        ufbx_load_opts opts{};
        opts.target_axes = {UFBX_COORDINATE_AXIS_POSITIVE_X, UFBX_COORDINATE_AXIS_POSITIVE_Y,
                            UFBX_COORDINATE_AXIS_NEGATIVE_Z};
        opts.target_unit_meters = 1.0;
        ufbx_scene* scene = ufbx_load_file(path.c_str(), &opts, nullptr);
        EXPECT_NE(scene, nullptr);
        if (scene)
            scenes.push_back(scene);
        return scene;
    }

    // The slot of the level texture the build asked for.
    static int32_t SlotOf(const char* loadName)
    {
        MaterialHandle h = host_GetLevelTextureHandle(loadName, 0xFFFFFFFFu, 0);
        return h && h->texture ? h->texture->srvIndex : -2;
    }

    // The view at the origin looking along +z, with the game's projection;
    // meshes at their own scale.
    void LookDownTheDepthAxis()
    {
        world_CurrentView = &view;
        app->viewMatrix = d3d_Identity();
        app->projectionMatrix = d3d_PerspectiveFovLH(kProjectionFovY, float(kWidth) / float(kHeight),
                                                     kProjectionNear, kProjectionFar);
        for (float& f : app->sceneConstants.meshScale)
            f = 1.0f;
    }

    TempDir dir;
    std::vector<ufbx_scene*> scenes;
    int32_t savedSections[WORLD_SECTION_COUNT] = {};
    TransformMatrix view{};
};

TEST_F(LevelMeshTest, RecordsPartsTexturesAndTranslucentListsFollowTheScene)
{
    for (const char* t : {"belt.tga", "rock.tga", "t_orange.tga", "t_o_floor1.tga"})
        LevelTexture(t, 200, 100, 50);
    FbxTestScene s;
    s.nodes.push_back({"empty", {}, {}, {}, {}});
    s.nodes.push_back(FbxQuad("quad", 0, 1, 1, 0, 4, "c:\\art\\belt.bmp"));
    FbxTestNode two;
    two.name = "two";
    two.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}};
    two.uvs = {{0, 0}, {0.5f, 0}, {0, 1}, {1, 0}, {1, 1}, {0.5f, 1}};
    two.colours = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {1, 1, 0, 0.5f}};
    two.parts = {{"rock", {{0, 1, 2}}}, {"glass/t_orange.tga", {{1, 3, 5}}}, {"t_o_floor1.tga", {{1, 3, 4, 5}}}};
    s.nodes.push_back(two);
    s.nodes.push_back({"bare", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {}, {{"", {{0, 1, 2}}}}});
    const ufbx_scene* scene = Load(s);
    ASSERT_NE(scene, nullptr);

    for (int pass = 0; pass < 2; ++pass) { // a second build replaces the first
        app->BuildLevelMeshes(scene);
        ASSERT_EQ(app->opaqueMeshes.size(), 3u);
        ASSERT_EQ(app->glassMeshes.size(), 1u);
        ASSERT_EQ(app->transparentMeshes.size(), 1u);
    }
    EXPECT_STREQ(app->opaqueMeshes[0]->nodeName, "quad");
    EXPECT_STREQ(app->opaqueMeshes[1]->nodeName, "two");
    EXPECT_STREQ(app->opaqueMeshes[2]->nodeName, "bare");
    EXPECT_TRUE(app->opaqueMeshes[2]->parts.empty());

    // The belt quad: one vertex per corner, indices 0..5, the level 1 belt
    // scroll, no colour.
    const LevelMeshPart& q = app->opaqueMeshes[0]->parts.at(0);
    ASSERT_EQ(q.indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    const float corners[6][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}, {0, 0}};
    for (int c = 0; c < 6; ++c) {
        const GpuVertex& v = q.vertices[c];
        EXPECT_EQ(v.position[0], corners[c][0]) << c;
        EXPECT_EQ(v.position[1], corners[c][1]) << c;
        EXPECT_EQ(v.position[2], 4.0f) << c;
        EXPECT_EQ(v.position[3], 1.0f) << c;
        EXPECT_FLOAT_EQ(v.uv2[0], 0.082f) << c;
        EXPECT_EQ(v.uv2[1], 0.0f) << c;
        EXPECT_EQ(v.colour[3], 0.0f) << c;
        EXPECT_EQ(int32_t(v.textureIndex), SlotOf("belt.tga")) << c;
    }
    EXPECT_EQ(q.vertices[1].uv[0], 1.0f);
    EXPECT_EQ(q.vertices[2].uv[1], 1.0f);

    // Node "two": the rock part stays; the glass and the transparent part
    // have records of their own with the node's name; the floor's quad face
    // is two triangles. Vertex 1 is in all three, each with its own copy.
    const LevelMeshRecord* opaque = app->opaqueMeshes[1];
    ASSERT_EQ(opaque->parts.size(), 1u);
    const LevelMeshPart& rock = opaque->parts[0];
    ASSERT_EQ(rock.vertices.size(), 3u);
    const LevelMeshPart& glass = app->glassMeshes[0]->parts.at(0);
    const LevelMeshPart& floor = app->transparentMeshes[0]->parts.at(0);
    EXPECT_STREQ(app->glassMeshes[0]->nodeName, "two");
    EXPECT_STREQ(app->transparentMeshes[0]->nodeName, "two");
    ASSERT_EQ(glass.vertices.size(), 3u);
    ASSERT_EQ(floor.vertices.size(), 6u);
    EXPECT_EQ(floor.indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(int32_t(rock.vertices[1].textureIndex), SlotOf("rock.tga"));
    EXPECT_EQ(int32_t(glass.vertices[0].textureIndex), SlotOf("t_orange.tga"));
    EXPECT_EQ(int32_t(floor.vertices[0].textureIndex), SlotOf("t_o_floor1.tga"));
    for (const GpuVertex* v : {&rock.vertices[1], &glass.vertices[0], &floor.vertices[0], &floor.vertices[3]}) {
        EXPECT_EQ(v->position[0], 1.0f);
        EXPECT_EQ(v->position[1], 0.0f);
        EXPECT_EQ(v->uv[0], 0.5f);
        EXPECT_EQ(v->colour[1], 1.0f);
        EXPECT_EQ(v->uv2[0], 0.0f);
    }
    EXPECT_EQ(floor.vertices[5].position[0], 1.0f); // fan: (1, 3, 4), (1, 4, 5)
    EXPECT_EQ(floor.vertices[5].position[1], 1.0f);
    EXPECT_FLOAT_EQ(floor.vertices[5].colour[3], 0.5f);

    // The level buffers hold every part: 6 + 3 + 6 + 3 corners.
    EXPECT_EQ(rec->levelVertexBufferView.SizeInBytes, 18u * sizeof(GpuVertex));
    EXPECT_EQ(rec->levelVertexBufferView.StrideInBytes, sizeof(GpuVertex));
    EXPECT_EQ(rec->levelIndexBufferView.SizeInBytes, 18u * 2u);
    EXPECT_EQ(rec->levelIndexBufferView.Format, DXGI_FORMAT_R16_UINT);
}

// Corners told apart by a letter; a face is three of them.
LevelMeshPart PartOfFaces(const std::vector<const char*>& faces)
{
    LevelMeshPart part;
    for (const char* face : faces)
        for (int k = 0; k < 3; ++k) {
            GpuVertex v{};
            v.position[0] = float(face[k]);
            v.position[3] = 1.0f;
            part.indices.push_back(uint16_t(part.vertices.size()));
            part.vertices.push_back(v);
        }
    return part;
}

TEST(RepaintedFacesTest, AFaceThatALaterFaceRepeatsMovesBehindTheOthers)
{
    struct Case {
        std::vector<const char*> faces;
        std::vector<int> order; // faces, as the buffer holds them
        uint32_t repainted;
    } cases[] = {
        {{"abc", "acb"}, {1, 0}, 3},                 // seen from both sides
        {{"abc", "abc"}, {1, 0}, 3},                 // drawn twice alike
        {{"abc", "xyz", "acb"}, {1, 2, 0}, 3},       // whatever lies between
        {{"abc", "acb", "abc"}, {2, 0, 1}, 6},       // only the last copy stays
        {{"abc", "acb", "xyz", "axb"}, {1, 2, 3, 0}, 3},
        {{"abc", "bca"}, {0, 1}, 0},                 // another first corner
        {{"abc", "cba"}, {0, 1}, 0},
        {{"abc", "abd"}, {0, 1}, 0},
        {{"abc"}, {0}, 0},
    };
    for (const Case& c : cases) {
        LevelMeshPart part = PartOfFaces(c.faces);
        std::vector<uint16_t> want;
        for (int f : c.order)
            for (int k = 0; k < 3; ++k)
                want.push_back(uint16_t(3 * f + k));
        std::vector<uint16_t> order;
        EXPECT_EQ(d3d_RepaintedFacesLast(part, &order), c.repainted) << c.faces[0] << " ... " << c.faces.back();
        EXPECT_EQ(order, want) << c.faces[0] << " ... " << c.faces.back();
    }
    // A corner differing in one byte only is another corner.
    LevelMeshPart part = PartOfFaces({"abc", "acb"});
    part.vertices[4].colour[3] = 1.0f;
    std::vector<uint16_t> order;
    EXPECT_EQ(d3d_RepaintedFacesLast(part, &order), 0u);
}

TEST_F(LevelMeshTest, AOneQuadSceneAppearsWhereProjectedAndHidesWithItsSection)
{
    LevelTexture("red.tga", 255, 0, 0);
    FbxTestScene s;
    s.nodes.push_back(FbxQuad("mesh", -2, 1, 2, -1, 10, "textures/red.png"));
    app->BuildLevelMeshes(Load(s));
    ASSERT_EQ(app->opaqueMeshes.size(), 1u);

    LookDownTheDepthAxis();
    // x = +-2 and y = +-1 at depth 10 land at +-0.3 and +-0.2 of the screen;
    // pixels whose centres lie inside are covered (one pixel of margin on
    // each side for the rounding of the edges).
    float h = 1.0f / std::tan(kProjectionFovY / 2.0f);
    float x = 2.0f * h / (float(kWidth) / float(kHeight)) / 10.0f, y = h / 10.0f;
    auto span = [](float half, UINT size, LONG* out, LONG* in0, LONG* in1, LONG* out1) {
        float lo = (1.0f - half) * 0.5f * float(size), hi = (1.0f + half) * 0.5f * float(size);
        *out = LONG(std::floor(lo - 0.5f)); // last pixel before the edge
        *in0 = *out + 2;
        *out1 = LONG(std::ceil(hi - 0.5f)) + 1; // past the last covered pixel
        *in1 = *out1 - 2;
    };
    LONG l, l0, r0, r, t, t0, b0, b;
    span(x, kWidth, &l, &l0, &r0, &r);
    span(y, kHeight, &t, &t0, &b0, &b);

    const uint32_t red = Rgba(255, 0, 0, 255), black = Rgba(0, 0, 0, 255);
    WorldSections[0] = 1;
    Image img = Frame([] {});
    RECT inner{l0, t0, r0 + 1, b0 + 1};
    EXPECT_TRUE(Filled(img, inner, red, red, inner));
    for (auto [px, py] : {std::pair<LONG, LONG>{l, kHeight / 2}, {r, kHeight / 2}, {kWidth / 2, t},
                          {kWidth / 2, b}, {0, 0}})
        EXPECT_TRUE(Near(img.At(UINT(px), UINT(py)), black)) << px << "," << py;

    WorldSections[0] = 0;
    img = Frame([] {});
    EXPECT_TRUE(Near(img.At(kWidth / 2, kHeight / 2), Rgba(0, 0, 0, 255)));
}

TEST_F(LevelMeshTest, AnOpaqueFaceSeenFromBothSidesIsDrawnOnceWithTheSamePixels)
{
    LevelTexture("white.tga", 255, 255, 255);
    LevelTexture("t_o_floor1.tga", 255, 255, 255);
    // A shaded quad, the same quad in green, then the first from behind:
    // the last paints the quad, at the same depths as the green one.
    FbxTestNode node;
    node.name = "both";
    node.positions = {{-2, 1, 10}, {2, 1, 10}, {-2, -1, 10}, {2, -1, 10}};
    node.positions.insert(node.positions.end(), node.positions.begin(), node.positions.end());
    node.uvs.assign(8, {0.5f, 0.5f});
    node.colours = {{1, 0, 0, 1}, {0.5f, 0, 0.25f, 1}, {0.75f, 0.125f, 0, 1}, {0.25f, 0.0625f, 0.5f, 1},
                    {0, 1, 0, 1},  {0, 1, 0, 1},        {0, 1, 0, 1},         {0, 1, 0, 1}};
    node.parts = {{"textures/white.png", {{0, 1, 2}, {1, 3, 2}, {4, 5, 6}, {5, 7, 6}, {0, 2, 1}, {1, 2, 3}}}};
    FbxTestScene s;
    s.nodes.push_back(node);
    app->BuildLevelMeshes(Load(s));
    ASSERT_EQ(app->opaqueMeshes.size(), 1u);
    LevelMeshPart& part = app->opaqueMeshes[0]->parts.at(0);
    ASSERT_EQ(part.indices.size(), 18u);
    EXPECT_EQ(part.repainted, 6u);

    LookDownTheDepthAxis();
    WorldSections[0] = 1;
    const Image once = Frame([] {});
    const uint32_t middle = once.At(kWidth / 2, kHeight / 2);
    EXPECT_GT(middle & 0xFF, 0x40u) << std::hex << middle; // shaded red, not the green between
    EXPECT_LT(middle >> 8 & 0xFF, 0x40u) << std::hex << middle;
    // Drawing the moved faces too, after the rest, changes no pixel.
    part.repainted = 0;
    const Image all = Frame([] {});
    EXPECT_EQ(once.pixels, all.pixels);

    // Blended twice is not blended once: the translucent lists draw every face.
    node.parts[0].texture = "t_o_floor1.tga";
    FbxTestScene t;
    t.nodes.push_back(node);
    app->BuildLevelMeshes(Load(t));
    ASSERT_EQ(app->transparentMeshes.size(), 1u);
    EXPECT_EQ(app->transparentMeshes[0]->parts.at(0).repainted, 0u);
}

TEST_F(LevelMeshTest, WaterScrollsOnItsLevelAndBigPartsSplitBelowTheIndexLimit)
{
    SetLevel(9);
    for (const char* t : {"t_water.tga", "t_waterStatic.tga", "belt.tga", "rock.tga"})
        LevelTexture(t, 0, 0, 255);
    FbxTestScene s;
    s.nodes.push_back(FbxQuad("water", 0, 1, 1, 0, 0, "t_water.tga"));
    s.nodes.push_back(FbxQuad("still", 0, 1, 1, 0, 0, "pool\\t_waterStatic.tga"));
    s.nodes.push_back(FbxQuad("belt", 0, 1, 1, 0, 0, "belt.bmp"));
    FbxTestNode big{"big", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {1, 0}, {0, 1}}, {}, {{"rock", {}}}};
    big.parts[0].faces.assign(22000, {0, 1, 2}); // 66,000 corners
    s.nodes.push_back(big);
    app->BuildLevelMeshes(Load(s));
    // The parts of a node, in whichever list they went.
    auto partsOf = [&](const char* name) {
        std::vector<const LevelMeshPart*> out;
        for (auto* list : {&app->opaqueMeshes, &app->transparentMeshes, &app->glassMeshes})
            for (const LevelMeshRecord* r : *list)
                if (std::strcmp(r->nodeName, name) == 0)
                    for (const LevelMeshPart& p : r->parts)
                        out.push_back(&p);
        return out;
    };

    const struct {
        const char* node;
        float u, v;
    } rates[] = {{"water", 0.001f, 0.001f}, {"still", 0.0f, -0.1f}, {"belt", 0.0f, 0.0f}};
    for (const auto& k : rates) {
        auto found = partsOf(k.node);
        ASSERT_EQ(found.size(), 1u) << k.node;
        for (const GpuVertex& v : found[0]->vertices) {
            EXPECT_FLOAT_EQ(v.uv2[0], k.u) << k.node;
            EXPECT_FLOAT_EQ(v.uv2[1], k.v) << k.node;
        }
    }
    std::vector<const LevelMeshPart*> parts = partsOf("big");
    ASSERT_EQ(parts.size(), 2u);
    ASSERT_EQ(parts[0]->indices.size(), 65535u);
    ASSERT_EQ(parts[1]->indices.size(), 465u);
    for (const LevelMeshPart* p : parts) {
        ASSERT_EQ(p->vertices.size(), p->indices.size());
        for (size_t i = 0; i < p->indices.size(); ++i)
            ASSERT_EQ(p->indices[i], uint16_t(i));
    }
    EXPECT_EQ(rec->levelIndexBufferView.SizeInBytes, (18u + 66000u) * 2u);
}

TEST_F(LevelMeshTest, WithoutATextureHandleThePartUsesTheDefaultTexture)
{
    LevelTexture("rock.tga", 0, 255, 0);
    FbxTestScene s;
    s.nodes.push_back(FbxQuad("a", 0, 1, 1, 0, 0, "rock.tga"));
    const ufbx_scene* scene = Load(s);
    TestImage blue(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            uint8_t* p = blue.at(y, x);
            p[0] = p[1] = 0;
            p[2] = p[3] = 255;
        }
    dir.write("res/default/o_default.tga", "");
    ASSERT_TRUE(WriteTga(dir.path() + "res/default/o_default.tga", blue));
    // The default texture as the program makes it after its creation.
    app->OnCreated();
    ASSERT_NE(app->defaultTexture, nullptr);
    ASSERT_GE(app->defaultTexture->srvIndex, 0);
    EXPECT_EQ(app->defaultTexture->pixelWidth, 2u);

    // A full material table gives no handle.
    int taken = 0;
    while (texture_GetMaterial(0x80))
        ++taken;
    ASSERT_EQ(taken, MATERIAL_SLOT_COUNT);
    app->BuildLevelMeshes(scene);
    ASSERT_EQ(app->opaqueMeshes.at(0)->parts.size(), 1u);
    EXPECT_EQ(app->opaqueMeshes[0]->parts[0].vertices[0].textureIndex, uint32_t(app->defaultTexture->srvIndex));
    {
        // Drawn in the default texture's colour.
        TransformMatrix view{};
        world_CurrentView = &view;
        for (int32_t& f : WorldSections)
            f = 1;
        app->viewMatrix = d3d_Identity();
        app->projectionMatrix = d3d_Identity();
        for (int i = 0; i < 4; i++)
            app->sceneConstants.meshScale[i] = 1.0f;
        Image img = Frame([] {});
        // (y 0 to 1 runs down the view, as the figures' does.)
        EXPECT_EQ(img.At(kWidth / 2 + 2, kHeight / 2 + 2), 0xFFFF0000u); // 0xAABBGGRR: blue
    }

    // Without a device the default texture is a name only, and the part is
    // left out.
    Texture* made = app->defaultTexture;
    Texture bare("o_default.tga");
    app->defaultTexture = &bare;
    app->BuildLevelMeshes(scene);
    ASSERT_EQ(app->opaqueMeshes.size(), 1u);
    EXPECT_TRUE(app->opaqueMeshes[0]->parts.empty());
    app->defaultTexture = app->currentTexture = nullptr;
    delete made;
}

} // namespace

// The game's view space runs y downward, as the primitives' renderer takes
// it (it writes their projected y negated): a quad above the middle of the
// view (y -3 to -1 at depth 10) is drawn in the upper half of the frame,
// where a figure at the same points is, and nothing of it in the lower half.
TEST_F(LevelMeshTest, AQuadAboveTheViewsMiddleIsDrawnInTheUpperHalf)
{
    LevelTexture("red.tga", 255, 0, 0);
    FbxTestScene s;
    s.nodes.push_back(FbxQuad("mesh", -2, -1, 2, -3, 10, "textures/red.png"));
    app->BuildLevelMeshes(Load(s));
    LookDownTheDepthAxis();
    WorldSections[0] = 1;
    const Image img = Frame([] {});
    // y = -2 lands at -0.4 of the projection, 0.3 of the frame from its top.
    const float h = 1.0f / std::tan(kProjectionFovY / 2.0f);
    const UINT row = UINT((1.0f - 2.0f * h / 10.0f) * 0.5f * float(kHeight));
    const uint32_t red = Rgba(255, 0, 0, 255), black = Rgba(0, 0, 0, 255);
    EXPECT_TRUE(Near(img.At(kWidth / 2, row), red)) << row;
    EXPECT_TRUE(Near(img.At(kWidth / 2, kHeight - 1 - row), black)) << kHeight - 1 - row;
}
