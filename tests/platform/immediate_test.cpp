// The immediate-mode primitive renderer and the host drawing functions in
// front of it: the 2D mapping and its screen-edge test, view-space
// projection with clipping and facing, translucent kinds to the batch
// renderer, the fixed capacity of the frame's arrays and the sprites of
// material rectangles; rendered offscreen and read back where pixels tell.
#include "draw_fixture.h"

#include "game.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

using namespace draw_test;

// A quad in strip order over the 2D primitive space.
void Quad2D(MaterialHandle m, float x0, float y0, float x1, float y1, uint32_t colour, float z = 0.5f)
{
    host_BeginPrimitive(4, m);
    host_SetVertex(0, x0, y0, z, colour, 0.0f, 0.0f);
    host_SetVertex(1, x1, y0, z, colour, 1.0f, 0.0f);
    host_SetVertex(2, x0, y1, z, colour, 0.0f, 1.0f);
    host_SetVertex(3, x1, y1, z, colour, 1.0f, 1.0f);
    host_EndPrimitive2D();
}

struct P3 {
    float x, y, z;
};

void Triangle3D(MaterialHandle m, P3 a, P3 b, P3 c, uint32_t colour)
{
    host_BeginPrimitive(3, m);
    host_SetVertex(0, a.x, a.y, a.z, colour, 0.0f, 0.0f);
    host_SetVertex(1, b.x, b.y, b.z, colour, 1.0f, 0.0f);
    host_SetVertex(2, c.x, c.y, c.z, colour, 0.0f, 1.0f);
    host_EndPrimitive3D();
}

using ImmediateTest = DrawTest;

TEST_F(ImmediateTest, TheTwoDSpaceCoversTheFrameWithPrimitiveColours)
{
    MaterialHandle white = White(0);
    BeginFrame();
    Quad2D(white, 0.0f, 0.0f, k2DWidth, k2DHeight, 0xFF0000FFu);
    ASSERT_EQ(app->quadCount, 1);
    const GpuVertex& tl = app->quadVertices[0];
    const GpuVertex& br = app->quadVertices[3];
    EXPECT_FLOAT_EQ(tl.position[0], -1.0f);
    EXPECT_FLOAT_EQ(tl.position[1], 1.0f);
    EXPECT_FLOAT_EQ(tl.position[2], 0.5f);
    EXPECT_FLOAT_EQ(tl.position[3], 1.0f);
    EXPECT_NEAR(br.position[0], 1.0f, 1e-5);
    EXPECT_NEAR(br.position[1], -1.0f, 1e-5);
    EXPECT_EQ(tl.textureIndex, (uint32_t)white->texture->srvIndex);
    EXPECT_EQ(br.uv[0], 1.0f);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(app->quadIndices[i], i);
    std::vector<Rgba> frame = EndFrame();
    // 0xAARRGGBB: the low byte is blue.
    for (UINT y : {0u, kHeight / 2, kHeight - 1})
        for (UINT x : {0u, kWidth / 2, kWidth - 1})
            EXPECT_EQ(Pixel(frame, x, y), (Rgba{0, 0, 255, 255})) << x << "," << y;
    EXPECT_EQ(app->quadCount, 0);

    // The same word on a material rectangle is 0xAABBGGRR: red.
    BeginFrame();
    const ScreenRect dest{0, 0, (int32_t)kWidth / 2, (int32_t)kHeight};
    host_DrawMaterialRect(white, &dest, nullptr, 0xFF0000FFu, 0.0f);
    ASSERT_EQ(app->spriteQueue.size(), 1u);
    const SpriteRecord& s = app->spriteQueue[0];
    EXPECT_EQ(s.texture, white->texture);
    EXPECT_EQ(s.hasSource, 0);
    EXPECT_EQ(s.hasScissor, 0);
    frame = EndFrame();
    EXPECT_EQ(Pixel(frame, 1, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(frame, kWidth / 2 - 2, kHeight - 2), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(frame, kWidth / 2 + 2, kHeight / 2), kBlack);
}

TEST_F(ImmediateTest, TwoDPrimitivesBeyondOneScreenEdgeAreDropped)
{
    MaterialHandle white = White(0);
    const float below = kHeight + 10.0f; // past the back buffer's height
    struct Case {
        const char* what;
        float x[4], y[4];
        bool kept;
    };
    const Case cases[] = {
        {"all left", {-9, -5, -9, -5}, {1, 1, 5, 5}, false},
        {"one back on screen", {-9, 10, -9, -5}, {1, 1, 5, 5}, true},
        {"left and below, no edge shared", {-9, 5, 5, 5}, {1, below, below, below}, true},
        {"all below", {1, 5, 1, 5}, {below, below, below, below}, false},
        {"all above", {1, 5, 1, 5}, {-1, -1, -2, -2}, false},
    };
    for (const Case& c : cases) {
        app->quadCount = 0;
        host_BeginPrimitive(4, white);
        for (int i = 0; i < 4; ++i)
            host_SetVertex(i, c.x[i], c.y[i], 0.5f, 0xFFFFFFFFu, 0, 0);
        host_EndPrimitive2D();
        EXPECT_EQ(app->quadCount, c.kept ? 1 : 0) << c.what;
    }
    app->quadCount = 0;

    // A count that is not 3 draws a quad of vertices 0..3; 3 a triangle.
    host_BeginPrimitive(2, white);
    for (int i = 0; i < 4; ++i)
        host_SetVertex(i, 1.0f, 1.0f, 0.5f, 0xFFFFFFFFu, 0, 0);
    host_EndPrimitive2D();
    EXPECT_EQ(app->quadCount, 1);
    EXPECT_EQ(app->triangleCount, 0);
    host_BeginPrimitive(3, white);
    for (int i = 0; i < 3; ++i)
        host_SetVertex(i, 10.0f * i, 5.0f, 0.25f, 0xFF00FF00u, 0, 0);
    // Out-of-range indices are ignored and write nothing.
    host_SetVertex(-1, 500.0f, 500.0f, 0.0f, 0, 0, 0);
    host_SetVertex(4, 500.0f, 500.0f, 0.0f, 0, 0, 0);
    host_EndPrimitive2D();
    // A second flush submits the same primitive again.
    host_EndPrimitive2D();
    ASSERT_EQ(app->triangleCount, 2);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(app->triangleIndices[i], i);
    EXPECT_NEAR(Unmap2DX(app->triangleVertices[5]), 20.0f, 1e-3);
    EXPECT_EQ(app->triangleVertices[5].colour[1], 1.0f);

    // A null handle leaves everything as it was: the next vertices go into
    // the previous primitive (a triangle with the white texture).
    host_BeginPrimitive(4, nullptr);
    for (int i = 0; i < 4; ++i)
        host_SetVertex(i, 1.0f, 1.0f, 0.5f, 0xFFFFFFFFu, 0, 0);
    host_EndPrimitive2D();
    EXPECT_EQ(app->triangleCount, 3);
    EXPECT_EQ(app->triangleVertices[6].textureIndex, (uint32_t)white->texture->srvIndex);

    // Polygons: every vertex in the colour of the first record.
    PolygonVertex2D poly[4] = {};
    const uint32_t colours[4] = {0xFF102030u, 0xFFFFFFFFu, 0xFF000000u, 0x00ABCDEFu};
    for (int i = 0; i < 4; ++i) {
        poly[i].x = 10.0f * i;
        poly[i].y = 5.0f;
        poly[i].colour = colours[i];
    }
    app->quadCount = 0;
    host_DrawPolygon2D(white, 4, poly, 0.75f);
    ASSERT_EQ(app->quadCount, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(app->quadVertices[i].colour[0], 0x10 / 255.0f);
        EXPECT_FLOAT_EQ(app->quadVertices[i].colour[2], 0x30 / 255.0f);
        EXPECT_EQ(app->quadVertices[i].position[2], 0.75f);
    }
    app->quadCount = app->triangleCount = 0;
}

TEST_F(ImmediateTest, ViewSpaceTrianglesProjectAndAreCulledWhenOutsideOrFacingAway)
{
    MaterialHandle white = White(0);
    LevelId = 0;
    // Lower right of the centre: view-space y grows downwards on the screen.
    const P3 a{0.0f, 0.0f, 10.0f}, b{8.0f, 0.0f, 10.0f}, c{0.0f, 6.0f, 10.0f};
    BeginFrame();
    Triangle3D(white, a, c, b, 0xFFFF0000u); // facing away: dropped
    EXPECT_EQ(app->triangleCount, 0);
    Triangle3D(white, P3{a.x, a.y, 20000.0f}, P3{b.x, b.y, 20000.0f}, P3{c.x, c.y, 20000.0f},
               0xFFFF0000u); // past the far plane
    Triangle3D(white, P3{a.x, a.y, 0.5f}, P3{b.x, b.y, 0.5f}, P3{c.x, c.y, 0.5f}, 0xFFFF0000u); // nearer than 1
    EXPECT_EQ(app->triangleCount, 0);
    Triangle3D(white, a, b, c, 0xFFFF0000u);
    ASSERT_EQ(app->triangleCount, 1);

    // Where the projection of the device puts it (x by w / z, y by h / z).
    const float h = 1.0f / std::tan(0.9250245f / 2.0f), w = h / ((float)kWidth / (float)kHeight);
    const GpuVertex& vb = app->triangleVertices[1];
    const GpuVertex& vc = app->triangleVertices[2];
    EXPECT_NEAR(vb.position[0], 8.0f * w / 10.0f, 1e-5);
    EXPECT_NEAR(vb.position[1], 0.0f, 1e-6);
    EXPECT_NEAR(vc.position[1], -6.0f * h / 10.0f, 1e-5);
    EXPECT_NEAR(vc.position[2], (10000.0f / 9999.0f) * (1.0f - 1.0f / 10.0f), 1e-5);

    std::vector<Rgba> frame = EndFrame();
    const Rgba red{255, 0, 0, 255};
    // Inside, near the right angle at the centre, and outside it.
    EXPECT_EQ(Pixel(frame, kWidth / 2 + 2, kHeight / 2 + 2), red);
    EXPECT_EQ(Pixel(frame, kWidth / 2 - 3, kHeight / 2 + 2), kBlack);
    EXPECT_EQ(Pixel(frame, kWidth / 2 + 2, kHeight / 2 - 3), kBlack);
    const UINT farX = kWidth / 2 + (UINT)(0.5f * 0.8f * w * kWidth / 2.0f);
    EXPECT_EQ(Pixel(frame, farX, kHeight / 2 + 1), red);
    EXPECT_EQ(Pixel(frame, kWidth - 1, kHeight - 1), kBlack);
}

TEST_F(ImmediateTest, ClipTestCountsOutsideVerticesAndTheLenientModeProbes)
{
    struct Case {
        const char* what;
        float x[3], y[3], z[3];
        int32_t mode0, mode1;
    };
    const Case cases[] = {
        {"inside", {0, 0.5f, 0}, {0, 0, 0.5f}, {0.5f, 0.5f, 0.5f}, 0, 0},
        {"depth 1 is outside", {0, 0.5f, 0}, {0, 0, 0.5f}, {1.0f, 1.0f, 1.0f}, 1, 0},
        {"depth 0.01 is inside", {0, 0.5f, 0}, {0, 0, 0.5f}, {0.01f, 1.0f, 1.0f}, 0, 0},
        {"across the view", {-1.5f, 1.5f, 1.5f}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 1, 0},
        // The extremes start at 0, so one probe stays at the centre.
        {"far right", {10, 11, 12}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 1, 0},
        {"deep", {10, 11, 12}, {0, 0, 0}, {6, 6, 6}, 1, 1},
    };
    for (const Case& c : cases) {
        ImmediateVertex v[3] = {};
        for (int i = 0; i < 3; ++i)
            v[i] = ImmediateVertex{c.x[i], c.y[i], c.z[i], 0, 0, 0, 0, 0};
        EXPECT_EQ(app->IsPrimitiveClipped(v, 3, 0), c.mode0) << c.what;
        EXPECT_EQ(app->IsPrimitiveClipped(v, 3, 2), c.mode0) << c.what;
        EXPECT_EQ(app->IsPrimitiveClipped(v, 3, 1), c.mode1) << c.what;
    }
}

TEST_F(ImmediateTest, TranslucentKindsGoToTheBatchRendererByDrawMode)
{
    // Loaded before the frame: a texture load submits the frame's commands.
    MaterialHandle additive = White(1);
    MaterialHandle blended = White(2);
    MaterialHandle ordinary = White(0);
    BatchRenderer& batch = *app->batchRenderer;
    BeginFrame();
    Quad2D(additive, 0, 0, 10, 10, 0x80FFFFFFu, 0.3f);
    Quad2D(blended, 0, 0, 10, 10, 0x80FFFFFFu, 0.3f);
    EXPECT_EQ(app->quadCount, 0);
    EXPECT_EQ(app->triangleCount, 0);
    ASSERT_EQ(batch.additiveVertices.size(), 4u);
    ASSERT_EQ(batch.blendedVertices.size(), 4u);
    EXPECT_EQ(batch.additiveIndices, (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(batch.blendedVertices[0].textureIndex, (uint32_t)blended->texture->srvIndex);
    EXPECT_FLOAT_EQ(batch.additiveVertices[0].colour[3], 0x80 / 255.0f);

    // A triangle facing away: dropped in draw mode 0, drawn in modes 1 and 2;
    // mode 2 puts it in front at depth 0.0001.
    const P3 a{0.0f, 0.0f, 10.0f}, b{8.0f, 0.0f, 10.0f}, c{0.0f, 6.0f, 10.0f};
    for (int32_t mode : {0, 1, 2}) {
        batch.additiveVertices.clear();
        batch.additiveIndices.clear();
        additive->drawMode = mode;
        Triangle3D(additive, a, c, b, 0xFFFFFFFFu);
        ASSERT_EQ(batch.additiveVertices.size(), mode == 0 ? 0u : 3u) << mode;
        if (mode == 0)
            continue;
        EXPECT_EQ(batch.additiveIndices, (std::vector<uint32_t>{0, 1, 2}));
        for (const GpuVertex& v : batch.additiveVertices)
            EXPECT_EQ(v.position[2] == 0.0001f, mode == 2) << mode;
    }
    // An ordinary texture keeps its projected depth whatever its draw mode.
    ordinary->drawMode = 2;
    Triangle3D(ordinary, a, b, c, 0xFFFFFFFFu);
    ASSERT_EQ(app->triangleCount, 1);
    EXPECT_NE(app->triangleVertices[0].position[2], 0.0001f);
    EndFrame();
}

TEST_F(ImmediateTest, TheFrameArraysDropWhatExceedsTheirCapacity)
{
    MaterialHandle white = White(0);
    const float cell = k2DWidth / kWidth; // one pixel of the 2D space across
    for (int32_t extra : {0, 1}) {
        BeginFrame();
        // Tiny quads in the top-left pixel, then a green quad over the centre
        // as the 8,192nd or the 8,193rd.
        for (int32_t i = 0; i < 8191 + extra; ++i)
            Quad2D(white, 0, 0, cell * 0.5f, cell * 0.5f, 0xFF0000FFu);
        Quad2D(white, k2DWidth * 0.25f, k2DHeight * 0.25f, k2DWidth * 0.75f, k2DHeight * 0.75f, 0xFF00FF00u);
        EXPECT_EQ(app->quadCount, 8192);
        for (int32_t i = 0; i < 8191 + extra; ++i)
            host_BeginPrimitive(3, white), host_EndPrimitive2D();
        EXPECT_EQ(app->triangleCount, extra ? 8192 : 8191);
        app->triangleCount = 0;
        std::vector<Rgba> frame = EndFrame();
        EXPECT_EQ(Pixel(frame, kWidth / 2, kHeight / 2), extra ? kBlack : (Rgba{0, 255, 0, 255})) << extra;
    }
}

// The arrays keep whatever earlier frames left in them: a primitive writes
// every field of its vertices, each colour byte exactly over 255 and no
// texture scroll, in 2D and in view space alike.
TEST_F(ImmediateTest, APrimitiveWritesItsWholeVerticesOverWhatTheArraysHeld)
{
    MaterialHandle white = White(0);
    LevelId = 0;
    const P3 a{0.0f, 0.0f, 10.0f}, b{8.0f, 0.0f, 10.0f}, c{0.0f, 6.0f, 10.0f};
    std::memset(app->quadVertices, 0xFF, 4 * sizeof(GpuVertex));
    std::memset(app->triangleVertices, 0xFF, 3 * sizeof(GpuVertex));
    for (uint32_t byte = 0; byte < 256; ++byte) {
        // Each channel a different byte, alpha in the top one.
        const uint32_t colour = byte << 24 | ((byte + 1) & 0xFFu) << 16 | ((byte + 2) & 0xFFu) << 8 | ((byte + 3) & 0xFFu);
        app->quadCount = app->triangleCount = 0;
        Quad2D(white, 10.0f, 10.0f, 20.0f, 20.0f, colour);
        Triangle3D(white, a, b, c, colour);
        ASSERT_EQ(app->quadCount, 1);
        ASSERT_EQ(app->triangleCount, 1);
        const float want[4] = {(float)((byte + 1) & 0xFFu) / 255.0f, (float)((byte + 2) & 0xFFu) / 255.0f,
                               (float)((byte + 3) & 0xFFu) / 255.0f, (float)byte / 255.0f};
        for (const GpuVertex* v : {&app->quadVertices[0], &app->quadVertices[3], &app->triangleVertices[0],
                                   &app->triangleVertices[2]}) {
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(v->colour[k], want[k]) << byte << " channel " << k;
            ASSERT_EQ(v->position[3], 1.0f);
            ASSERT_EQ(v->uv2[0], 0.0f);
            ASSERT_EQ(v->uv2[1], 0.0f);
            ASSERT_EQ(v->textureIndex, (uint32_t)white->texture->srvIndex);
        }
        ASSERT_EQ(app->triangleVertices[1].uv[0], 1.0f);
        ASSERT_EQ(app->quadVertices[2].uv[1], 1.0f);
    }
    app->quadCount = app->triangleCount = 0;
}

// The one-call primitive lands in the frame's arrays exactly as begun, set
// and ended call by call: kept, facing away or outside, triangles and quads,
// with and without the level's bus rule (no culling, a drop far below).
TEST_F(ImmediateTest, AWholePrimitiveInOneCallIsTheCallByCallPrimitive)
{
    MaterialHandle white = White(0);
    const std::string name = white->texture->fileName;
    struct Rule {
        LevelIdValue level;
        const char* fileName;
    };
    const Rule rules[] = {{(LevelIdValue)0, name.c_str()}, {(LevelIdValue)6, "/r/bus.tga"}};
    struct Case {
        int32_t count;
        PrimitiveVertex v[4];
    };
    const Case cases[] = {
        {3, {{0.0f, 0.0f, 10.0f, 0xFF102030u, 0.0f, 0.0f}, {8.0f, 0.0f, 10.0f, 0x80405060u, 1.0f, 0.0f},
             {0.0f, 6.0f, 10.0f, 0xFF708090u, 0.0f, 1.0f}}},
        {3, {{0.0f, 0.0f, 10.0f, 0xFFFFFFFFu, 0.0f, 0.0f}, {0.0f, 6.0f, 10.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
             {8.0f, 0.0f, 10.0f, 0xFFFFFFFFu, 1.0f, 0.0f}}},
        {3, {{0.0f, 0.0f, 20000.0f, 0xFFFFFFFFu, 0.0f, 0.0f}, {8.0f, 0.0f, 20000.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
             {0.0f, 6.0f, 20000.0f, 0xFFFFFFFFu, 0.0f, 1.0f}}},
        {4, {{-3.0f, -2.0f, 12.0f, 0xFFA0B0C0u, 0.25f, 0.5f}, {5.0f, -2.0f, 12.0f, 0xFFA0B0C1u, 0.75f, 0.5f},
             {-3.0f, 4.0f, 12.0f, 0xFFA0B0C2u, 0.25f, 1.0f}, {5.0f, 4.0f, 12.5f, 0xFFA0B0C3u, 0.75f, 1.0f}}},
        {4, {{-3.0f, -2.0f, 0.5f, 0xFFFFFFFFu, 0.0f, 0.0f}, {5.0f, -2.0f, 0.5f, 0xFFFFFFFFu, 1.0f, 0.0f},
             {-3.0f, 4.0f, 0.5f, 0xFFFFFFFFu, 0.0f, 1.0f}, {5.0f, 4.0f, 0.5f, 0xFFFFFFFFu, 1.0f, 1.0f}}},
        {3, {{0.0f, 0.0f, 10.0f, 0xFFFFFFFFu, 0.0f, 0.0f}, {8.0f, 0.0f, 10.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
             {0.0f, -200.0f, 10.0f, 0xFFFFFFFFu, 0.0f, 1.0f}}},
        {3, {{0.0f, 0.0f, 10.0f, 0xFFFFFFFFu, 0.0f, 0.0f}, {0.0f, 200.0f, 10.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
             {8.0f, 0.0f, 10.0f, 0xFFFFFFFFu, 1.0f, 0.0f}}},
        {4, {{-3.0f, -2.0f, 12.0f, 0xFFFFFFFFu, 0.0f, 0.0f}, {5.0f, -2.0f, 12.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
             {-3.0f, -300.0f, 12.0f, 0xFFFFFFFFu, 0.0f, 1.0f}, {5.0f, 300.0f, 12.0f, 0xFFFFFFFFu, 1.0f, 1.0f}}},
    };
    int32_t keptByRule[2] = {};
    for (const Rule& rule : rules) {
        LevelId = rule.level;
        std::snprintf(white->texture->fileName, sizeof white->texture->fileName, "%s", rule.fileName);
        host_ResetTextureRules();
        int32_t kept[5] = {}, dropped[5] = {};
        for (const Case& c : cases) {
            const int32_t n = c.count;
            app->quadCount = app->triangleCount = 0;
            host_BeginPrimitive(n, white);
            for (int32_t k = 0; k < n; ++k)
                host_SetVertex(k, c.v[k].x, c.v[k].y, c.v[k].z, c.v[k].colour, c.v[k].u, c.v[k].v);
            host_EndPrimitive3D();
            const int32_t quads = app->quadCount, triangles = app->triangleCount;
            GpuVertex want[4];
            std::memcpy(want, n == 3 ? app->triangleVertices : app->quadVertices, sizeof want);

            // In one call, projecting as it goes or given the points
            // projected beforehand.
            FloatVector from[4], projected[4];
            for (int32_t k = 0; k < n; ++k)
                from[k] = FloatVector{c.v[k].x, c.v[k].y, c.v[k].z};
            host_ProjectPoints(from, projected, n);
            for (const FloatVector* given : {(const FloatVector*)nullptr, (const FloatVector*)projected}) {
                app->quadCount = app->triangleCount = 0;
                std::memset(app->quadVertices, 0xFF, 4 * sizeof(GpuVertex));
                std::memset(app->triangleVertices, 0xFF, 3 * sizeof(GpuVertex));
                host_DrawPrimitive3D(n, white, c.v, given);
                const std::string what = std::to_string(n) + (given ? " projected" : "") + " level " +
                                         std::to_string((int)rule.level);
                ASSERT_EQ(app->quadCount, quads) << what;
                ASSERT_EQ(app->triangleCount, triangles) << what;
                if (quads + triangles > 0) {
                    const GpuVertex* got = n == 3 ? app->triangleVertices : app->quadVertices;
                    EXPECT_EQ(std::memcmp(want, got, (size_t)n * sizeof(GpuVertex)), 0) << what;
                }
            }
            (quads + triangles > 0 ? kept : dropped)[n] += 1;
        }
        for (int32_t n : {3, 4}) {
            EXPECT_GT(kept[n], 0) << n << " level " << (int)rule.level;
            EXPECT_GT(dropped[n], 0) << n << " level " << (int)rule.level;
        }
        keptByRule[&rule - rules] = kept[3] + kept[4];
    }
    // The bus keeps what faces away.
    EXPECT_GT(keptByRule[1], keptByRule[0]);
    std::snprintf(white->texture->fileName, sizeof white->texture->fileName, "%s", name.c_str());
    host_ResetTextureRules();
    LevelId = (LevelIdValue)0;
    app->quadCount = app->triangleCount = 0;
}

TEST_F(ImmediateTest, ViewTransformAndProjectPoint)
{
    TransformMatrix m{};
    const float rot[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    std::memcpy(m.m, rot, sizeof(rot));
    m.t[0] = -5;
    m.t[1] = 6;
    m.t[2] = 70000;
    app->viewMatrix.m[0][3] = 0.25f;
    host_SetViewTransform(&m, 256.0f, -256.0f, 283.4f);
    // Row-vector rows: the transposed rotation, then the translation.
    EXPECT_EQ(app->viewMatrix.m[0][0], 1.0f);
    EXPECT_EQ(app->viewMatrix.m[0][1], 4.0f);
    EXPECT_EQ(app->viewMatrix.m[0][2], 7.0f);
    EXPECT_EQ(app->viewMatrix.m[2][0], 3.0f);
    EXPECT_EQ(app->viewMatrix.m[1][2], 8.0f);
    EXPECT_EQ(app->viewMatrix.m[3][0], -5.0f);
    EXPECT_EQ(app->viewMatrix.m[3][2], 70000.0f);
    EXPECT_EQ(app->viewMatrix.m[0][3], 0.25f); // the fourth column is left
    const float scale[4] = {256.0f, -256.0f, 283.4f, 1.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(app->sceneConstants.meshScale[i], scale[i]);

    FloatVector p{4.0f, -3.0f, 10.0f};
    host_ProjectPoint(&p);
    const float h = 1.0f / std::tan(0.9250245f / 2.0f), w = h / ((float)kWidth / (float)kHeight);
    EXPECT_NEAR(p.x, 4.0f * w / 10.0f, 1e-5);
    EXPECT_NEAR(p.y, -3.0f * h / 10.0f, 1e-5);
}

TEST_F(ImmediateTest, MaterialRectanglesQueueSprites)
{
    MaterialHandle white = White(0);
    white->pointSample = 1;
    const ScreenRect dest{1, 2, 30, 40}, src{0, 0, 2, 2};
    struct Case {
        ScreenRect scissor;
        uint8_t has;
    };
    for (Case c : {Case{{-1, 10, 100, 100}, 0}, Case{{10, 10, 100, -1}, 0}, Case{{5, 6, 7, 8}, 1}}) {
        app->spriteQueue.clear();
        host_DrawMaterialRectClipped(white, &dest, &src, 0x80C04020u, 0.5f, &c.scissor);
        ASSERT_EQ(app->spriteQueue.size(), 1u);
        const SpriteRecord& s = app->spriteQueue[0];
        EXPECT_EQ(s.hasScissor, c.has);
        if (c.has)
            EXPECT_EQ(s.scissor.right, 7);
        EXPECT_EQ(s.hasSource, 1);
        EXPECT_EQ(s.source.right, 2);
        EXPECT_EQ(s.destination.bottom, 40);
        EXPECT_FLOAT_EQ(s.colour[0], 0x20 / 255.0f);
        EXPECT_FLOAT_EQ(s.colour[2], 0xC0 / 255.0f);
        EXPECT_FLOAT_EQ(s.colour[3], 0x80 / 255.0f);
        EXPECT_EQ(s.layerDepth, 0.5f);
        EXPECT_EQ(s.samplerMode, 1);
        EXPECT_EQ(s.effects, 0);
        EXPECT_EQ(s.rotation, 0.0f);
    }
    app->spriteQueue.clear();
}

} // namespace
