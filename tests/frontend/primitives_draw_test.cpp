// The effect primitives and the bodies as the renderer draws them, read back
// from the CPU Vulkan driver: a glow segment lights only its capsule, a beam
// is bright on its line and clear at its edges, rings are closed annuli, a
// gradient ring shows its two colours, and a model stands where its object
// does in its vertex colours, a triangle face as a triangle.
#include "platform/draw_fixture.h"

#include "actor.h"
#include "anim.h"
#include "body.h"
#include "effects.h"
#include "frontend/bodydraw.h"
#include "frontend/effect_draw.h"
#include "frontend/front.h"
#include "game.h"
#include "level.h"
#include "matrix.h"
#include "model.h"
#include "support/models.h"

#include <cmath>

namespace {

using namespace draw_test;

// The drawing tests render between BeginFrame and EndFrame, then sample the pixels EndFrame
// returns at projected view-space points. PrimitivesDrawTest writes small textures into the test's
// directory and resets the global material handles the effects draw with. ModelDrawTest builds
// models in memory, places them in object slots and has body_DrawAll draw them. Both set the view
// to identity, so positions given to the draw calls can go to At unchanged.
class PrimitivesDrawTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // looked for here.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WriteTga(dir.path() + "res/default/a_glow.tga", TestImage::GlowQuadrant(32)));
        for (const char* name : {"a_water.tga", "a_blob.tga"})
            ASSERT_TRUE(WriteTga(dir.path() + "res/default/" + name, TestImage::Pattern(8, 8)));
        util_IdentityMatrix(&ViewRegisters);
        // The ring test overwrites entries of both material tables; TearDown puts these copies
        // back.
        std::memcpy(savedEffects, filesys_EffectMaterials, sizeof savedEffects);
        savedPlain = filesys_PlainEffectMaterials[1];
        // With the flag and handles cleared, effect_ParticleListsInit has to make the materials
        // from this test's files.
        effect_ParticleMaterialsMade = 0;
        effect_GlowMaterialA = effect_GlowMaterialB = effect_WaterMaterialA = effect_WaterMaterialB = nullptr;
        effect_BlobMaterial = effect_BeamMaterial = nullptr;
        GameClock = 0;
    }
    void TearDown() override
    {
        std::memcpy(filesys_EffectMaterials, savedEffects, sizeof savedEffects);
        filesys_PlainEffectMaterials[1] = savedPlain;
        effect_GlowMaterialA = effect_GlowMaterialB = effect_WaterMaterialA = effect_WaterMaterialB = nullptr;
        effect_BlobMaterial = effect_BeamMaterial = nullptr;
        effect_ParticleMaterialsMade = 0;
        front_LoadingBarActive = 0;
        DrawTest::TearDown();
    }
    // Where a view-space point lands in back-buffer pixels.
    static void Project(float x, float y, float z, UINT* px, UINT* py)
    {
        // Perspective with a vertical field of view of 0.925 radians. h is about 2.006, so at z
        // 1000 the point y = 498.6 lands on the bottom edge. The casts are to unsigned, so points
        // must lie in front of the eye and inside the view.
        const float h = 1.0f / std::tan(0.9250245f / 2.0f), w = h / ((float)kWidth / (float)kHeight);
        *px = (UINT)((1.0f + x * w / z) * kWidth / 2.0f);
        *py = (UINT)((1.0f + y * h / z) * kHeight / 2.0f);
    }
    static Rgba At(const std::vector<Rgba>& px, float x, float y, float z)
    {
        UINT u, v;
        Project(x, y, z, &u, &v);
        return Pixel(px, u, v);
    }

    MaterialHandle savedEffects[EFFECT_MATERIAL_COUNT];
    MaterialHandle savedPlain = nullptr;
};

TEST_F(PrimitivesDrawTest, ParticleMaterialsAreMadeOnceWithTwoBarSteps)
{
    front_LoadingBarActive = 1;
    LoadProgress = 0;
    effect_ParticleListsInit();
    EXPECT_EQ(LoadProgress, 200u);
    ASSERT_NE(effect_GlowMaterialB, nullptr);
    ASSERT_NE(effect_WaterMaterialB, nullptr);
    ASSERT_NE(effect_BlobMaterial, nullptr);
    EXPECT_NE(std::strstr(effect_GlowMaterialB->fileName, "default/a_glow.tga"), nullptr);
    // The cache answers the second blend argument with the first handle.
    EXPECT_EQ(effect_GlowMaterialA, effect_GlowMaterialB);
    EXPECT_EQ(effect_WaterMaterialA, effect_WaterMaterialB);
    const MaterialHandle glow = effect_GlowMaterialB;
    // Only the blob handle is dropped: the second call must fill it again while the glow handle
    // and the progress of 200 stay as they were.
    effect_BlobMaterial = nullptr;
    effect_ParticleListsInit();
    EXPECT_EQ(LoadProgress, 200u);
    EXPECT_EQ(effect_GlowMaterialB, glow);
    EXPECT_NE(effect_BlobMaterial, nullptr);  // made again when missing
}

TEST_F(PrimitivesDrawTest, AGlowSegmentLightsOnlyItsCapsule)
{
    effect_ParticleListsInit();
    const FixedVec3 a{-100, 0, 1000, 0}, b{100, 0, 1000, 0};
    BeginFrame();
    effect_DrawGlowSegment(&a, &b, 40, 0xffffffff);
    const std::vector<Rgba> px = EndFrame();
    EXPECT_GT(At(px, 0, 0, 1000).r, 180) << At(px, 0, 0, 1000);
    EXPECT_GT(At(px, -100, 0, 1000).g, 180);
    // With a reach of 40 around the line, y 30 and x 120 lie inside the capsule and are partly
    // lit. The outside points below lie 20 beyond its sides and 10 beyond its caps, and must be
    // exactly black.
    const Rgba side = At(px, 0, 30, 1000), cap = At(px, 120, 0, 1000);
    EXPECT_GT(side.r, 20) << side;
    EXPECT_LT(side.r, 150) << side;
    EXPECT_GT(cap.r, 60) << cap;
    EXPECT_LT(cap.r, 200) << cap;
    for (const auto& outside : {std::make_pair(0.0f, 60.0f), std::make_pair(0.0f, -60.0f),
                                std::make_pair(150.0f, 0.0f), std::make_pair(-150.0f, 0.0f)})
        EXPECT_EQ(At(px, outside.first, outside.second, 1000), kBlack) << outside.first << "," << outside.second;
}

TEST_F(PrimitivesDrawTest, ABeamIsBrightOnItsLineAndClearAtItsEdges)
{
    const FixedVec3 a{-100, 0, 1000, 0}, b{100, 0, 1000, 0};
    BeginFrame();
    effect_DrawBeam(&a, &b, 40, 0xff00ff00);
    const std::vector<Rgba> px = EndFrame();
    // The limits ask for a fade steeper than a linear one: half way out, at y 20, linear would
    // give about 127 but at most 109 passes; at y 36 it would give about 25 but at most 11 passes.
    const Rgba line = At(px, 0, 0, 1000), half = At(px, 0, 20, 1000), edge = At(px, 0, -36, 1000);
    EXPECT_GT(line.g, 240) << line;
    EXPECT_LT(line.r, 10) << line;
    EXPECT_GT(half.g, 30) << half;
    EXPECT_LT(half.g, 110) << half;
    EXPECT_LT(edge.g, 12) << edge;
    EXPECT_EQ(At(px, 0, 50, 1000), kBlack);
    // Only 30 past the end point, yet black: unlike the glow segment, a beam has no cap.
    EXPECT_EQ(At(px, 130, 0, 1000), kBlack);
}

TEST_F(PrimitivesDrawTest, RingsAreClosedAnnuliAndGradientsShowBothColours)
{
    filesys_EffectMaterials[3] = White(0, "ring");
    filesys_PlainEffectMaterials[1] = White(2, "plain");
    const int32_t at[3] = {0, 0, 1000};
    // A quarter turn about x stands the ring up to face the eye.
    const FixedVec3 upright{1024, 0, 0, 0};
    BeginFrame();
    effect_DrawRing(at, &upright, 100.0f, 150.0f, 0.0f, 0.0f, 0xffffffff, 0, 3, 0, 0);
    std::vector<Rgba> px = EndFrame();
    const Rgba white{255, 255, 255, 255};
    EXPECT_EQ(At(px, 0, 0, 1000), kBlack);
    EXPECT_EQ(At(px, 175, 0, 1000), kBlack);
    // Sixteen samples on the middle radius, 22.5 degrees apart. The 0.1 radian shift keeps them
    // off the axes, and k names the place of a gap.
    for (int k = 0; k < 16; ++k) {
        const float a = (float)k * 3.14159265f / 8.0f + 0.1f;
        EXPECT_EQ(At(px, 125.0f * std::cos(a), 125.0f * std::sin(a), 1000), white) << k;
    }
    // Where the ring's first and last points meet.
    EXPECT_EQ(At(px, 1, 125, 1000), white);
    EXPECT_EQ(At(px, 1, -125, 1000), white);

    BeginFrame();
    effect_DrawGradientRing(at, &upright, 100.0f, 150.0f, 0.0f, 0.0f, 0xffff0000, 0xff0000ff);
    px = EndFrame();
    // Radius 106 is 12 percent of the way from 100 to 150 and radius 144 is 88 percent, so a
    // linear blend gives about 224 of the nearer colour and 31 of the other.
    const Rgba inner = At(px, 106, 0, 1000), outer = At(px, -144, 0, 1000);
    EXPECT_GT(inner.r, 200) << inner;
    EXPECT_LT(inner.b, 50) << inner;
    EXPECT_GT(outer.b, 200) << outer;
    EXPECT_LT(outer.r, 50) << outer;
    EXPECT_EQ(At(px, 0, 0, 1000), kBlack);
}

class ModelDrawTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        if (HasFatalFailure())
            return;
        TestImage white(8, 8);
        // White texels add no colour of their own, so pixels can be compared with the vertex
        // colours exactly.
        for (uint8_t& b : white.rgba)
            b = 255;
        ASSERT_TRUE(WriteTga(dir.path() + "res/model/tga/skin.tga", white));
        LevelId = 1;
        model_ResetSlots();
        actor_ResetObjects(0);
        actor_InitBodies(0);
        util_IdentityMatrix(&level_View.matrix);
        // Three zeros and a far constant treat all positions alike, which keeps view culling out
        // of these tests.
        for (ViewPlane& p : ViewPlanes[0])
            p = ViewPlane{0.0f, 0.0f, 0.0f, -100000.0f};
    }
    void TearDown() override
    {
        // Objects go before the model slots, in reverse of SetUp, since they link to model
        // instances.
        actor_ResetObjects(0);
        model_ResetSlots();
        LevelId = 0;
        DrawTest::TearDown();
    }
    // Callers must check for null, which is returned when the object can't be made. files keeps
    // the model's bytes and the fixture owns the pose that extraData points to, so both last as
    // long as the test.
    ObjectRecord* Make(int32_t slot, const std::vector<ModelPartSpec>& parts, int16_t x, int16_t y, int16_t z)
    {
        files.push_back(WriteModel(parts));
        Bytes& f = files.back();
        // The check and the creation both start 4 bytes into the buffer. EXPECT is used because
        // ASSERT can't return from a function with a result.
        EXPECT_EQ(model_CheckFile(f.data() + 4, (int32_t)f.size() - 4), 1);
        ObjectRecord* o = actor_CreateModelObject(("m" + std::to_string(slot)).c_str(), f.data() + 4, slot);
        if (!o)
            return nullptr;
        o->shortPosition[0] = x;
        o->shortPosition[1] = y;
        o->shortPosition[2] = z;
        o->extraData = &pose;
        return o;
    }
    // The same projection as in PrimitivesDrawTest; a change to the field of view has to be made
    // in both.
    static void Project(float x, float y, float z, UINT* px, UINT* py)
    {
        const float h = 1.0f / std::tan(0.9250245f / 2.0f), w = h / ((float)kWidth / (float)kHeight);
        *px = (UINT)((1.0f + x * w / z) * kWidth / 2.0f);
        *py = (UINT)((1.0f + y * h / z) * kHeight / 2.0f);
    }
    static Rgba At(const std::vector<Rgba>& px, float x, float y, float z)
    {
        UINT u, v;
        Project(x, y, z, &u, &v);
        return Pixel(px, u, v);
    }

    std::vector<Bytes> files;
    AnimPose pose{};
};

TEST_F(ModelDrawTest, AModelStandsWhereItsObjectIsInItsVertexColours)
{
    std::vector<ModelPartSpec> parts(4);
    parts[1] = PaintedCube("root", 0x1000, 20, 0xff0000);
    parts[2] = PaintedCube("child", 0x1001, 10, 0x00ff00);
    parts[3] = PaintedCube("leaf", 0x1002, 10, 0x0000ff);
    for (int i = 1; i < 4; ++i)
        parts[i].texture = "skin.bmp";
    parts[2].offset[0] = 100;
    parts[3].offset[1] = 60;
    // Children are indices into parts, whose entry 0 stays unnamed. The chain adds up the offsets:
    // the leaf stands at x -100 + 2 * 100 = 100 and y 2 * 60 = 120.
    parts[1].children = {2};
    parts[2].children = {3};
    ObjectRecord* o = Make(4, parts, -100, 0, 1000);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(((ModelInstance*)o->links[LINK_MODEL])->root->drawMesh.material, nullptr);
    BeginFrame();
    body_DrawAll();
    const std::vector<Rgba> px = EndFrame();
    // Scale 2: the root box +-40 about (-100, 0), the child at x 100, the
    // leaf 120 below it (y runs down the screen).
    EXPECT_EQ(At(px, -100, 0, 1000), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(At(px, -130, 30, 1000), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(At(px, 100, 0, 1000), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(At(px, 100, 120, 1000), (Rgba{0, 0, 255, 255}));
    // The black samples lie between the root, which ends near x -60, and the child, which starts
    // near x 80; then below the root, and right of the child.
    EXPECT_EQ(At(px, 0, 0, 1000), kBlack);
    EXPECT_EQ(At(px, -100, 60, 1000), kBlack);
    EXPECT_EQ(At(px, 200, 0, 1000), kBlack);
}

TEST_F(ModelDrawTest, AFaceEndingIn7fffIsATriangle)
{
    std::vector<ModelPartSpec> parts(2);
    ModelPartSpec& p = parts[1];
    p.name = "plate";
    p.partId = 0x1000;
    p.texture = "skin.bmp";
    p.c = 3;
    p.b = 1;
    // Doubled by the scale, the corners are (-80, -80), (80, -80) and (-80, 80), so the long edge
    // runs along x + y = 0. The sample (60, -70) sums to -10 and is inside; (40, 40) sums to 80
    // and is outside.
    p.packedVertices = {PackVertex(-40, -40, 0), PackVertex(40, -40, 0), PackVertex(-40, 40, 0)};
    p.faces = {0, 1, 2, 0x7fff};
    // Four bytes for each of three corners. The fourth byte is 0, yet the pixels are expected with
    // alpha 255.
    p.cornerColours = {255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0};
    ASSERT_NE(Make(3, parts, 0, 0, 1000), nullptr);
    BeginFrame();
    body_DrawAll();
    const std::vector<Rgba> px = EndFrame();
    const Rgba yellow{255, 255, 0, 255};
    EXPECT_EQ(At(px, -60, -60, 1000), yellow);
    EXPECT_EQ(At(px, 60, -70, 1000), yellow);
    EXPECT_EQ(At(px, -70, 60, 1000), yellow);
    EXPECT_EQ(At(px, 40, 40, 1000), kBlack);  // the corner a quad would have
    EXPECT_EQ(At(px, 70, 70, 1000), kBlack);
}

} // namespace
