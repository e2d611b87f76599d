// The console's 2D layer that survives: draw buffers, the number pop-up,
// colour tables and the ageing of trail points.
#include "frontend/gfx.h"
#include "frontend/trail.h"

#include "filesys.h"
#include "host/save.h"
#include "stub.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

TEST(GfxTest, BackgroundColourIsStoredInBothBuffers)
{
    // Only the low byte of each channel is kept, so 0x112 becomes 0x12.
    gfx_SetBackgroundColour(0x112, 0x34, 0x56); // stored as bytes
    for (const DrawBuffer& b : gfx_DrawBuffers) {
        EXPECT_EQ(b.draw.background[0], 0x12);
        EXPECT_EQ(b.draw.background[1], 0x34);
        EXPECT_EQ(b.draw.background[2], 0x56);
    }
    gfx_SetBackgroundColour(0, 0, 0);
}

TEST(GfxTest, TheDigitSheetIsLookedForOffTheResourceTreeAndNotFound)
{
    const GfxDigitSheet before = gfx_DigitSheet;
    // The counter is cleared first so that the 1 below can only come from this load, and cleared
    // again afterwards for later tests.
    filesys_MissingFile = 0;
    gfx_LoadDigits();
    EXPECT_EQ(filesys_MissingFile, 1);  // it was asked for
    filesys_MissingFile = 0;
    // A failed load must leave the sheet description as it was, byte for byte.
    EXPECT_EQ(std::memcmp(&gfx_DigitSheet, &before, sizeof before), 0);
}

TEST(GfxTest, BuffersSwapAndBackgroundQuadsTileTheConsoleScreen)
{
    const int32_t before = gfx_CurrentBuffer;
    // The swap flips the index between 0 and 1 and returns the order table of the buffer it has
    // just made current, not of the one it leaves.
    EXPECT_EQ(gfx_SwapDrawBuffers(), gfx_DrawBuffers[before ^ 1].orderTable);
    EXPECT_EQ(gfx_CurrentBuffer, before ^ 1);
    // A second swap brings the first buffer back, so later tests see the index unchanged.
    gfx_SwapDrawBuffers();
    EXPECT_EQ(gfx_CurrentBuffer, before);
    gfx_BuildBackgroundQuads(1);
    // Four quads of 160 by 127 in two rows of two: x runs from 0 to 320, and y from 1 to 128 and
    // then from 128 to 255. Neighbours share their edge coordinates, so there is no gap between
    // them.
    const int16_t lefts[4] = {0, 160, 0, 160}, tops[4] = {1, 1, 128, 128};
    for (int i = 0; i < 4; ++i) {
        const GfxQuad& q = gfx_BackgroundQuads[1][i];
        EXPECT_EQ(q.x0, lefts[i]) << i;
        EXPECT_EQ(q.x3, lefts[i] + 160) << i;
        EXPECT_EQ(q.y0, tops[i]) << i;
        EXPECT_EQ(q.y3, tops[i] + 127) << i;
        EXPECT_EQ(q.r, 128);
    }
}

TEST(GfxTest, NumberPopupWritesTwoPacketsPerCharacterWhileThereIsRoom)
{
    const OptionsRecord saved = save_Options;
    // The popup is placed with the screen height from the options, so the test fixes it and
    // restores the whole record at the end.
    save_Options.height = 1080;
    const FixedVec3 point{0, 0, 1000, 0};
    // Besides returning the buffer, this call makes its popup packets free again, which gives the
    // counts below a known start.
    gfx_CurrentDrawBuffer();
    // A value of 0 draws nothing and uses no packets.
    EXPECT_EQ(gfx_DrawNumberPopup(&point, 0, 0xFFFFFF, 100), 0);
    EXPECT_EQ(gfx_DrawNumberPopup(&point, -42, 0x00FF00, 5000), 6);
    const GfxQuad* p = gfx_PopupPackets[gfx_CurrentBuffer];
    // A minus, then 4 and 2, each coloured and then shadowed.
    EXPECT_EQ(p[0].u0, 6);
    // Glyph cells are 6 wide, with the minus in cell 1 and digit d in cell d + 2. So 4 starts at 6
    // * 6 = 36 and 2 at 6 * 4 = 24.
    EXPECT_EQ(p[2].u0, 6 * 6);
    EXPECT_EQ(p[4].u0, 6 * 4);
    // Even packets are the coloured glyphs, 8 pixels apart; the odd packet after each is its
    // shadow, one pixel to the right.
    EXPECT_EQ(p[2].x0 - p[0].x0, 8);
    EXPECT_EQ(p[1].x0 - p[0].x0, 1);
    EXPECT_EQ(p[3].r, 0);
    // Ten more digits do not fit beside them.
    EXPECT_EQ(gfx_DrawNumberPopup(&point, 1234567890, 0, 0), 0);
    gfx_CurrentDrawBuffer();
    // INT_MIN has no positive int counterpart, so its digits cannot come from plain negation. A
    // minus and ten digits make 11 characters, or 22 packets, which fit only because the call
    // above freed the earlier ones.
    EXPECT_EQ(gfx_DrawNumberPopup(&point, INT_MIN, 0, 0), 22);
    gfx_CurrentDrawBuffer();
    save_Options = saved;
}

TEST(PaletteTest, TablesAndTheirIndexRules)
{
    struct Case {
        int32_t index;
        bool found;
        PaletteRect rect;
    };
    // Pages lie eight to a row, 64 wide from x = 512, with the second row at y = 256. Index 9 is
    // the second page of the second row: 512 + 64 = 576.
    const Case cases[] = {{0, true, {512, 0, 64, 256}}, {3, true, {704, 0, 64, 256}}, {9, true, {576, 256, 64, 256}},
                          {15, true, {960, 256, 64, 256}}, {16, false, {}}, {-1, false, {}}};
    for (const Case& c : cases) {
        // The filler shows that an index out of range returns null and also leaves the caller's
        // rectangle unwritten.
        PaletteRect out{-7, -7, -7, -7};
        const PaletteRect* r = palette_TexturePageRect(c.index, &out);
        ASSERT_EQ(r != nullptr, c.found) << c.index;
        const PaletteRect expect = c.found ? c.rect : PaletteRect{-7, -7, -7, -7};
        EXPECT_EQ(out.x, expect.x) << c.index;
        EXPECT_EQ(out.y, expect.y) << c.index;
        EXPECT_EQ(out.width, expect.width) << c.index;
        EXPECT_EQ(out.height, expect.height) << c.index;
    }
    PalettePosition pos{};
    EXPECT_EQ(palette_PagePosition(6, &pos), &palette_PagePositions[6]);
    EXPECT_EQ(pos.u, 128);
    EXPECT_EQ(pos.v, 64);
    // Unlike the rectangle lookup, this one clamps: -5 gives the first entry and 99 the last. The
    // output pointer may be null when only the entry is wanted.
    EXPECT_EQ(palette_PagePosition(-5, nullptr), &palette_PagePositions[0]);
    EXPECT_EQ(palette_PagePosition(99, nullptr), &palette_PagePositions[15]);
}

TEST(PaletteTest, ScalingKeepsChannelsInTheirBitsAndZeroEntriesRepeat)
{
    // A scale of 8192 doubles each 5-bit channel: 0x0421 holds 1 in all three and becomes 0x0842,
    // 2 in all three. A channel that would pass 31 stays at 31 and does not spill into its
    // neighbour.
    uint16_t entries[] = {0x801F, 0x0000, 0x0421, 0x7FFF};
    palette_ScaleClut(entries, 4, 8192);
    EXPECT_EQ(entries[0], 0x801F); // red 31 stays 31, bit 15 kept
    EXPECT_EQ(entries[1], 0x001F); // the previous channels, the entry's own bit 15
    EXPECT_EQ(entries[2], 0x0842);
    EXPECT_EQ(entries[3], 0x7FFF);

    // Reading back through the stubs finds nothing: no factor, no change and
    // no division by a zero maximum.
    std::memset(palette_ChannelMax, 0, sizeof palette_ChannelMax);
    palette_NormaliseCluts();
    EXPECT_EQ(palette_ChannelFactor[0], 0);
    // One channel is set per entry: red 3, green 10 (0x0140 >> 5) and blue 8 (0x2000 >> 10). The
    // scan keeps the largest value of each channel, shifted up from 5 to 8 bits.
    uint16_t scanned[] = {0x0003, 0x0140, 0x2000};
    palette_ScanClut(0, 3, scanned);
    EXPECT_EQ(palette_ChannelMax[0], 3 << 3);
    EXPECT_EQ(palette_ChannelMax[1], 10 << 3);
    EXPECT_EQ(palette_ChannelMax[2], 8 << 3);
    std::memset(palette_ChannelMax, 0, sizeof palette_ChannelMax);
}

// A point whose fade is at most twice the step drops to 0 and moves the first live index on;
// others lose one step. With step 16, 32 expires and 33 becomes 17. The walk stops before the last
// point, and once expiry has brought the first live index up to that point, both index and count
// go back to 0.
TEST(TrailAgeTest, FadesExpireAndEmptyTheTrail)
{
    struct Case {
        const char* what;
        int16_t first, count, step;
        std::vector<int16_t> fades;
        int16_t endFirst, endCount;
        std::vector<int16_t> endFades;
    };
    const Case cases[] = {
        {"every point expires in one call", 0, 3, 16, {10, 10, 255}, 0, 0, {0, 0, 255}},
        {"the oldest expires", 0, 4, 16, {20, 200, 255, 255}, 1, 4, {0, 184, 239, 255}},
        {"at twice the step a point expires", 0, 3, 16, {32, 33, 255}, 1, 3, {0, 17, 255}},
        {"walking starts at the first live point", 2, 5, 24, {0, 0, 30, 100, 255}, 3, 5, {0, 0, 0, 76, 255}},
        {"the last point is never aged", 0, 1, 16, {5}, 0, 1, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        static TrailRecord trail;
        // The record is static and keeps the previous case's values, so it is cleared each time.
        std::memset(&trail, 0, sizeof trail);
        TrailQuad quads[2][1] = {};
        trail.quads[0] = quads[0];
        trail.quads[1] = quads[1];
        trail.firstLive = c.first;
        trail.count = c.count;
        trail.fadeStep = c.step;
        for (size_t i = 0; i < c.fades.size(); ++i)
            trail.points[i].fade = c.fades[i];
        trail_AgePoints(&trail);
        EXPECT_EQ(trail.firstLive, c.endFirst);
        EXPECT_EQ(trail.count, c.endCount);
        for (size_t i = 0; i < c.endFades.size(); ++i)
            EXPECT_EQ(trail.points[i].fade, c.endFades[i]) << i;
        TrailQuad* scratch = nullptr;
        // Ageing also leaves the current buffer's quad pointer at scratch offset 0x50. It is
        // copied out as bytes because that memory is not declared as a pointer.
        std::memcpy(&scratch, stub_ScratchAddress(0x50), sizeof scratch);
        EXPECT_EQ(scratch, trail.quads[gfx_CurrentBuffer]);
    }
}

} // namespace
