// The effects runtime's quads as the renderer draws them, read back from
// the CPU Vulkan driver: screen quads as sprites in table colour and alpha,
// billboards upright and laid flat where the projection puts their corners.
#include "platform/draw_fixture.h"

#include "camera.h"
#include "effects.h"
#include "frontend/effect.h"
#include "game.h"
#include "heap.h"
#include "level.h"
#include "host/save.h"
#include "matrix.h"
#include "support/effect_files.h"

#include <cmath>

namespace {

using namespace draw_test;

// Fixture for reading effect quads back as pixels. SetUp empties the heap and effect lists and
// puts a white texture in material slot 5. A test then spawns or creates effects, calls Draw and
// compares the returned pixels, while TearDown puts the material table back.
class EffectDrawTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the set-up would carry on with no working renderer.
        if (HasFatalFailure())
            return;
        LevelId = 0;
        heap_Init();
        effect_ResetLists();
        game_Record.OptionBits = 0;
        save_Options.effectSwitches = 0;
        FrameParity = 0;
        camera_State.pitch = 0;
        // Taken before slot 5 is replaced, so that TearDown restores the table as it was found.
        std::memcpy(saved, filesys_EffectMaterials, sizeof saved);
        TestImage white(64, 64);
        // Colour and alpha bytes all become 255. Opaque white leaves the quad's own colour and
        // alpha unchanged when multiplied, so the tests can compare pixels with those directly.
        for (uint8_t& b : white.rgba)
            b = 255;
        const std::string path = dir.path() + "res/effects/tga/disc.png";
        ASSERT_TRUE(WritePng(path, white));
        disc = host_CreateMaterialHandle(path.c_str(), MATERIAL_FRONT, 0);
        ASSERT_NE(disc, nullptr);
        filesys_EffectMaterials[5] = disc;
        // With an identity view, world coordinates are also view coordinates, which lets the tests
        // hand spawn positions straight to Project.
        util_IdentityMatrix(&view);
    }
    void TearDown() override
    {
        std::memcpy(filesys_EffectMaterials, saved, sizeof saved);
        effect_ResetLists();
        DrawTest::TearDown();
    }
    // One level frame of effects, rendered.
    std::vector<Rgba> Draw()
    {
        BeginFrame();
        effect_FrameUpdate(&view);
        return EndFrame();
    }
    // Where a view-space point lands in back-buffer pixels.
    static void Project(float x, float y, float z, float* px, float* py)
    {
        // 0.9250245 is the full vertical viewing angle in radians, about 53 degrees, which gives h
        // of about 2.0. Dividing by the aspect ratio keeps pixels square. A point at x = y = 0
        // lands in the centre, and positive y goes down the screen. z must not be zero.
        const float h = 1.0f / std::tan(0.9250245f / 2.0f), w = h / ((float)kWidth / (float)kHeight);
        *px = (1.0f + x * w / z) * kWidth / 2.0f;
        *py = (1.0f + y * h / z) * kHeight / 2.0f;
    }

    MaterialHandle saved[EFFECT_MATERIAL_COUNT];
    MaterialHandle disc = nullptr;
    TransformMatrix view;
    // A member, so the bytes that effect_Spawn is pointed into stay allocated until the test ends.
    Bytes files;
};

bool Near(const Rgba& a, int r, int g, int b)
{
    // Two steps of slack per colour channel absorb rounding in blending. Alpha is not compared.
    return std::abs(a.r - r) <= 2 && std::abs(a.g - g) <= 2 && std::abs(a.b - b) <= 2;
}

TEST_F(EffectDrawTest, ScreenQuadsFillTheirRectangleInTableColourTimesAlpha)
{
    // 0xf82030: red 248, green 32, blue 48.
    effect_InitScreenQuad(nullptr, 5, 100, 50, 80, 40, 1);
    EffectQuad* half = effect_InitScreenQuad(nullptr, 5, 300, 50, 60, 40, 1);
    for (int i = 0; i < 3; i++)
        half->vertices[i].alpha = 128;
    EffectQuad* hidden = effect_InitScreenQuad(nullptr, 5, 500, 50, 60, 40, 1);
    // Hidden after creation, so the quad is still in the list when the frame is drawn and must be
    // skipped there.
    hidden->flags |= QUAD_HIDDEN;
    effect_InitScreenQuad(nullptr, 40, 600, 50, 60, 40, 1);  // a material without texture
    const std::vector<Rgba> px = Draw();
    // The first quad covers x 100 to 180 and y 50 to 90. These two samples lie just inside
    // opposite corners, and the three black ones lie just past the left, right and bottom edges.
    EXPECT_EQ(Pixel(px, 101, 51), (Rgba{248, 32, 48, 255}));
    EXPECT_EQ(Pixel(px, 178, 88), (Rgba{248, 32, 48, 255}));
    EXPECT_EQ(Pixel(px, 99, 70), kBlack);
    EXPECT_EQ(Pixel(px, 181, 70), kBlack);
    EXPECT_EQ(Pixel(px, 140, 91), kBlack);
    // Alpha 128 of 255 over black halves the colour: 248 x 128 / 255 is about 124, 32 gives 16 and
    // 48 gives 24.
    EXPECT_TRUE(Near(Pixel(px, 330, 70), 124, 16, 24)) << Pixel(px, 330, 70);
    EXPECT_EQ(Pixel(px, 530, 70), kBlack);
    EXPECT_EQ(Pixel(px, 630, 70), kBlack);
}

TEST_F(EffectDrawTest, BillboardsCoverTheirProjectedCornersUprightOrLaidFlat)
{
    // A 64 x 64 texture at scale 1.0: +-128 around the centre, 55 nearer.
    files = WriteEffectFile({SpriteElement({.material = 5, .colour = 8, .brightness = 255})});
    const int32_t centre[3] = {0, 0, 1000};
    struct Case {
        const char* name;
        int32_t pitch;
        uint32_t quadFlags;
    } cases[] = {{"upright", 0, 0}, {"laid flat under a pitched camera", 512, QUAD_FLAT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting over for each case keeps the upright billboard out of the picture of the flat
        // one.
        heap_Init();
        effect_ResetLists();
        camera_State.pitch = c.pitch;
        EffectNode** r = effect_Spawn(files.data() + 4, 1, centre, nullptr);
        ASSERT_NE(r, nullptr);
        EffectObject* o = effect_AsObject(r[0]);
        ASSERT_NE(o, nullptr);
        // The flag is added to the live quad, after the spawn and before Draw, which is when it
        // takes effect.
        o->quad->flags |= c.quadFlags;
        // The quad's corners after its turn about x by 1024 - pitch.
        const float a = c.quadFlags ? (float)(1024 - c.pitch) * 3.14159265f / 2048.0f : 0.0f;
        // For pitch 512 the angle is 45 degrees, so the top edge is at y = -90.5, z = 854.5 and
        // the bottom edge at y = 90.5, z = 1035.5. Upright, both edges stay at z = 945.
        const float top[2] = {-128.0f * std::cos(a), 1000.0f - 55.0f - 128.0f * std::sin(a)};
        const float bottom[2] = {128.0f * std::cos(a), 1000.0f - 55.0f + 128.0f * std::sin(a)};
        float x0, y0, x1, y1, xb, yb;
        Project(-128.0f, top[0], top[1], &x0, &y0);
        Project(128.0f, top[0], top[1], &x1, &y1);
        Project(128.0f, bottom[0], bottom[1], &xb, &yb);
        const std::vector<Rgba> px = Draw();
        const UINT cx = kWidth / 2;
        const Rgba white{255, 255, 255, 255};
        // Samples sit three pixels to either side of a computed edge, so rounding at the edge
        // itself cannot decide the result.
        EXPECT_EQ(Pixel(px, cx, (UINT)(y0 + 3)), white);
        EXPECT_EQ(Pixel(px, cx, (UINT)(y0 - 3)), kBlack);
        EXPECT_EQ(Pixel(px, cx, (UINT)(yb - 3)), white);
        EXPECT_EQ(Pixel(px, cx, (UINT)(yb + 3)), kBlack);
        EXPECT_EQ(Pixel(px, (UINT)(x1 - 3), (UINT)(y0 + 3)), white);
        EXPECT_EQ(Pixel(px, (UINT)(x1 + 3), (UINT)(y0 + 3)), kBlack);
        EXPECT_EQ(Pixel(px, (UINT)(xb + 3), (UINT)(yb - 3)), kBlack);
        if (c.quadFlags) {
            EXPECT_GT(x1 - x0, 2.0f * (xb - cx) + 10.0f);  // wider at its nearer edge
            // The farther bottom edge is also drawn closer to the screen centre: 90.5 / 1035.5 is
            // less than 90.5 / 854.5.
            EXPECT_LT(yb - kHeight / 2.0f, kHeight / 2.0f - y0);
        }
    }
}

TEST_F(EffectDrawTest, MirroredBillboardsShowOnEveryFrame)
{
    // Half-open texture: its left half opaque white, its right half clear.
    TestImage half(64, 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            // The row comes first in at, then the column.
            uint8_t* p = half.at(y, x);
            p[0] = p[1] = p[2] = 255;
            p[3] = x < 32 ? 255 : 0;
        }
    const std::string path = dir.path() + "res/effects/tga/half.png";
    ASSERT_TRUE(WritePng(path, half));
    filesys_EffectMaterials[6] = host_CreateMaterialHandle(path.c_str(), MATERIAL_FRONT, 0);
    files = WriteEffectFile({SpriteElement({.material = 6, .colour = 8, .brightness = 255, .flags = SPRITE_FLPA})});
    const int32_t centre[3] = {0, 0, 1000};
    ASSERT_NE(effect_Spawn(files.data() + 4, 1, centre, nullptr), nullptr);
    const Rgba white{255, 255, 255, 255};
    const UINT cx = kWidth / 2, cy = kHeight / 2;
    // Parity 0 mirrors it upside down (the opaque half stays left), parity 1
    // left to right (the opaque half goes right).
    for (int parity : {0, 1, 0}) {
        SCOPED_TRACE(parity);
        // The same spawned billboard is drawn three times. Going back to parity 0 at the end shows
        // that the mirroring of one frame does not carry over into the next.
        FrameParity = parity;
        const std::vector<Rgba> px = Draw();
        EXPECT_EQ(Pixel(px, parity ? cx + 20 : cx - 20, cy), white);
        EXPECT_EQ(Pixel(px, parity ? cx - 20 : cx + 20, cy), kBlack);
    }
}

} // namespace
