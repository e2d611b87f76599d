// Debug text: the bitmap fonts' cells, the boxes, the world-point placement,
// the measures and the clip rectangle; the glyph cells rendered and read back.
#include "draw_fixture.h"

#include "matrix.h"

namespace {

using namespace draw_test;

using DebugTextTest = DrawTest;

// The quads of one batch list, four vertices each, in the 2D space.
struct Cell {
    float x0, y0, x1, y1, u0, v0, u1, v1, z;
};
std::vector<Cell> Cells(const std::vector<GpuVertex>& v)
{
    std::vector<Cell> cells;
    for (size_t i = 0; i + 3 < v.size(); i += 4)
        cells.push_back({Unmap2DX(v[i]), Unmap2DY(v[i]), Unmap2DX(v[i + 3]), Unmap2DY(v[i + 3]), v[i].uv[0],
                         v[i].uv[1], v[i + 3].uv[0], v[i + 3].uv[1], v[i].position[2]});
    return cells;
}

TEST_F(DebugTextTest, StringsGoInTenByFifteenCellsOfTheFixedGlyphs)
{
    BatchRenderer& batch = *app->batchRenderer;
    float x = 100.0f, y = 30.0f;
    EXPECT_EQ(dbgtext_DrawString(100.0f, &x, &y, 0xFF80FF40u, "AB\nC\x01"), 120.0f);
    EXPECT_EQ(y, 45.0f);
    // The debug font is additive.
    const std::vector<Cell> cells = Cells(batch.additiveVertices);
    ASSERT_EQ(cells.size(), 4u);
    const float xs[4] = {100, 110, 100, 110}, ys[4] = {30, 30, 45, 45};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(cells[i].x0, xs[i], 1e-3) << i;
        EXPECT_NEAR(cells[i].y0, ys[i], 1e-3) << i;
        EXPECT_NEAR(cells[i].x1, xs[i] + 10.0f, 1e-3) << i;
        EXPECT_NEAR(cells[i].y1, ys[i] + 15.0f, 1e-3) << i;
        EXPECT_FLOAT_EQ(cells[i].z, 0.000099f);
    }
    // 'A' at (2, 12) of the image; a code without a cell takes the blank spot.
    EXPECT_FLOAT_EQ(cells[0].u0, 2.0f / 256.0f);
    EXPECT_FLOAT_EQ(cells[0].v0, 12.0f / 256.0f);
    EXPECT_FLOAT_EQ(cells[0].u1, 2.0f / 256.0f + 8.0f / 255.0f);
    EXPECT_FLOAT_EQ(cells[0].v1, 12.0f / 256.0f - 12.0f / 255.0f);
    EXPECT_FLOAT_EQ(cells[3].u0, 220.0f / 255.0f);
    EXPECT_FLOAT_EQ(cells[3].v0, 15.0f / 255.0f);
    EXPECT_FLOAT_EQ(batch.additiveVertices[0].colour[0], 0x80 / 255.0f); // 0xAARRGGBB
    EXPECT_FLOAT_EQ(batch.additiveVertices[0].colour[2], 0x40 / 255.0f);

    // A formatted text is drawn as it stands, not formatted again.
    batch.additiveVertices.clear();
    dbgtext_PrintfAt(0, 0, "%s", "5%d");
    const std::vector<Cell> printed = Cells(batch.additiveVertices);
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_FLOAT_EQ(printed[1].u0, 129.0f / 256.0f); // '%'
    EXPECT_FLOAT_EQ(batch.additiveVertices[0].colour[1], 0xE0 / 255.0f);

    // Longer text than the shared buffer holds is cut at 511 characters.
    batch.additiveVertices.clear();
    std::string longText(600, 'x');
    for (size_t i = 49; i < longText.size(); i += 50)
        longText[i] = '\n';
    float px = 0.0f, py = 0.0f;
    dbgtext_DrawPrintf(0.0f, &px, &py, 0xFFFFFFFFu, "%s", longText.c_str());
    EXPECT_EQ(batch.additiveVertices.size(), (511u - 10u) * 4u);
    EXPECT_EQ(px, 110.0f);
    EXPECT_EQ(py, 150.0f);
}

TEST_F(DebugTextTest, BoxesAndTheConsoleFont)
{
    BatchRenderer& batch = *app->batchRenderer;
    dbgtext_DrawRect(10.0f, 20.0f, 5.0f, 5.0f, 0xFFFFFFFFu);
    std::vector<Cell> cells = Cells(batch.additiveVertices);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_NEAR(cells[0].x0, 10.0f, 1e-3);
    EXPECT_NEAR(cells[0].y0, 20.0f, 1e-3);
    EXPECT_NEAR(cells[0].x1, 16.0f, 1e-3);
    EXPECT_NEAR(cells[0].y1, 26.0f, 1e-3);
    EXPECT_FLOAT_EQ(cells[0].z, 0.0000968f);
    EXPECT_EQ(cells[0].u1, 0.0f);

    // The console font is alpha-blended; code 200 and a line feed take cell
    // 128, and nothing breaks the line.
    dbgtext_LoadConsoleFont();
    dbgtext_DrawConsoleText(5.0f, 7.0f, 0xFFFFFFFFu, "\xC8\n!");
    cells = Cells(batch.blendedVertices);
    ASSERT_EQ(cells.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(cells[i].u0, 0.0f);
        EXPECT_FLOAT_EQ(cells[i].v0, 0.9375f);
    }
    EXPECT_NEAR(cells[1].x0, 13.0f, 1e-3);
    EXPECT_NEAR(cells[2].x0, 21.0f, 1e-3);
    EXPECT_FLOAT_EQ(cells[2].u0, 0.0625f); // '!' is cell 1
    EXPECT_FLOAT_EQ(cells[2].v1, 0.1171875f);
    EXPECT_FLOAT_EQ(cells[2].z, 0.0000872f);
}

TEST_F(DebugTextTest, WorldTextIsCentredOnTheConsoleProjection)
{
    const TransformMatrix saved = ViewRegisters;
    util_IdentityMatrix(&ViewRegisters);
    ViewRegisters.t[0] = 46;
    ViewRegisters.t[2] = 460;
    dbgtext_WorldPrintf(0, 0, 0, "AB%d", 7);
    const std::vector<Cell> cells = Cells(app->batchRenderer->additiveVertices);
    ASSERT_EQ(cells.size(), 3u);
    // X 46 at depth 460 is 46 to the right of 320; 30 wide, 15 high.
    EXPECT_NEAR(cells[0].x0, 46.0f + 320.0f - 15.0f, 1e-3);
    EXPECT_NEAR(cells[0].y0, 240.0f - 7.0f, 1e-3);
    EXPECT_FLOAT_EQ(app->batchRenderer->additiveVertices[0].colour[2], 0xA0 / 255.0f);
    ViewRegisters = saved;
}

TEST_F(DebugTextTest, MeasuresAndTheClipRectangle)
{
    struct Case {
        const char* text;
        float scale;
        int32_t w, h;
    };
    for (Case c : {Case{"  ", 1.0f, 24, 30}, Case{"", 1.0f, 0, 30}, Case{"A\nxx", 1.0f, 35, 60},
                   Case{"A", 2.0f, 47, 60}}) {
        int32_t w = -1, h = -1;
        dbgtext_MeasureText(c.scale, &w, &h, c.text);
        EXPECT_EQ(w, c.w) << c.text;
        EXPECT_EQ(h, c.h) << c.text;
    }
    int32_t w = 0, h = 0;
    dbgtext_MeasureBuffer("abc\fde\n", &w, &h);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 45);

    dbgtext_ClipOff();
    const float x = 12.5f, y = 3.0f, zero = 0.0f, tall = 40.0f;
    dbgtext_SetClipRect(&x, &y, &zero, &tall);
    EXPECT_EQ(DebugClipRect.enabled, 1);
    EXPECT_EQ(DebugClipRect.right, DebugClipRect.left);
    EXPECT_EQ(DebugClipRect.bottom, 43.0f);
    const float l = 1, t = 2, r = 3, b = 4;
    dbgtext_ClipOff();
    dbgtext_SetClipBox(&l, &t, &r, &b);
    EXPECT_EQ(DebugClipRect.enabled, 1);
    EXPECT_EQ(DebugClipRect.right, 3.0f);
    dbgtext_ClipOff();
    EXPECT_EQ(DebugClipRect.enabled, 0);
    EXPECT_EQ(DebugClipRect.bottom, 4.0f);
}

TEST_F(DebugTextTest, GlyphCellsLightTheirPixels)
{
    // The whole 2D space fits the back buffer at about one unit a pixel.
    const float sx = (float)kWidth / k2DWidth, sy = (float)kHeight / k2DHeight;
    // Loaded before the frame: a texture load submits the frame's commands.
    dbgtext_LoadFont();
    BeginFrame();
    float x = 100.0f, y = 100.0f;
    dbgtext_DrawString(100.0f, &x, &y, 0xFFFFFFFFu, "M%Ax8");
    std::vector<Rgba> frame = EndFrame();
    int text = 0, stray = 0;
    for (UINT py = 0; py < kHeight; ++py)
        for (UINT px = 0; px < kWidth; ++px) {
            const Rgba p = Pixel(frame, px, py);
            const float ux = (float)px / sx, uy = (float)py / sy;
            const bool inText = ux >= 99.0f && ux <= 151.0f && uy >= 99.0f && uy <= 116.0f;
            if (p.r > 40 && inText)
                ++text;
            else if (p.r > 40 || p.g > 40)
                ++stray;
        }
    // Every cell draws part of its glyph, not the whole cell.
    EXPECT_GT(text, 5 * 12);
    EXPECT_LT(text, 5 * 10 * 15);
    EXPECT_EQ(stray, 0);
}

} // namespace
