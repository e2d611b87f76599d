// The console's 2D layer as it survives: draw buffers and colour tables that
// only the console-library stubs read, and the ageing of trail points.
#include "frontend/gfx.h"
#include "frontend/trail.h"

#include "filesys.h"
#include "host/save.h"
#include "maths.h"
#include "matrix.h"
#include "stub.h"
#include "wHook.h"

#include <algorithm>
#include <cstring>

// Keeps two copies of the console's draw state and uses gfx_CurrentBuffer to choose the one being
// filled. A frame flips the buffers with gfx_SwapDrawBuffers, then calls gfx_CurrentDrawBuffer to
// move the two write pointers, and after that number pop-ups can append packets. The palette
// routines work in stages: tables are scanned for their brightest channels, one common factor is
// derived, and the scaled tables are uploaded to where they were read. Trail ageing shares nothing
// with these except the buffer number.
DrawBuffer gfx_DrawBuffers[2] = {};
int32_t gfx_CurrentBuffer = 0;
GfxQuad gfx_BackgroundQuads[2][4] = {};
GfxQuad gfx_PopupPackets[2][GFX_POPUP_PACKETS] = {};
GfxQuad* gfx_PrimitiveWrite = gfx_PopupPackets[0];
uint32_t* gfx_OrderTableWrite = gfx_DrawBuffers[0].orderTable;
GfxDigitSheet gfx_DigitSheet = {};

void gfx_SetBackgroundColour(int32_t red, int32_t green, int32_t blue)
{
    for (DrawBuffer& b : gfx_DrawBuffers) {
        // The casts keep the low eight bits, so 256 is stored as 0 and -1 as 255.
        b.draw.background[0] = (uint8_t)red;
        b.draw.background[1] = (uint8_t)green;
        b.draw.background[2] = (uint8_t)blue;
    }
}

void gfx_BuildBackgroundQuads(int32_t buffer)
{
    if (buffer < 0 || buffer > 1)
        return;
    // Bit 0 of i picks the column and bit 1 the row. For i = 3 the quad runs from x 160 to 320 and
    // from y 128 to 255. Corners go top left, top right, bottom left, bottom right.
    for (int32_t i = 0; i < 4; ++i) {
        GfxQuad& q = gfx_BackgroundQuads[buffer][i];
        stub_InitTexturedQuad(&q);
        const int16_t left = (int16_t)((i & 1) ? 160 : 0), right = (int16_t)(left + 160);
        const int16_t top = (int16_t)((i & 2) ? 128 : 1), bottom = (int16_t)(top + 127);
        q.x0 = q.x2 = left;
        q.x1 = q.x3 = right;
        q.y0 = q.y1 = top;
        q.y2 = q.y3 = bottom;
        q.r = q.g = q.b = 128;
        q.u0 = q.u2 = 0;
        // The last texel is one less than the quad's size: 159 for a width of 160, and 126 below
        // for a height of 127.
        q.u1 = q.u3 = 159;
        q.v0 = q.v1 = 0;
        q.v2 = q.v3 = 126;
        // Columns lie 64 apart in video memory and rows 256 apart, so quad 3 takes its page at
        // (704, 256) and its colour table from row 483.
        q.texturePage = (uint16_t)stub_GetTexturePageId(1, 0, 640 + 64 * (i & 1), 256 * (i >> 1));
        q.clut = (uint16_t)stub_GetClutId(0, 480 + i);
    }
}

// Flips the index between 0 and 1 and hands both environments of the new buffer to the stubs. The
// write pointers still refer to the old buffer afterwards. Until gfx_CurrentDrawBuffer moves them,
// gfx_DrawNumberPopup finds its pointer outside the current packet area and writes nothing.
uint32_t* gfx_SwapDrawBuffers()
{
    stub_WaitGpuIdle(0);
    gfx_CurrentBuffer ^= 1;
    DrawBuffer& b = gfx_DrawBuffers[gfx_CurrentBuffer];
    stub_SetDisplayEnv(&b.display);
    stub_SetDrawEnv(&b.draw);
    return b.orderTable;
}

// Rewinds to the first packet of the current buffer. Call it once after a swap and before the
// frame's first pop-up, because a later call lets new packets overwrite those already linked.
void gfx_CurrentDrawBuffer()
{
    gfx_PrimitiveWrite = gfx_PopupPackets[gfx_CurrentBuffer];
    gfx_OrderTableWrite = gfx_DrawBuffers[gfx_CurrentBuffer].orderTable;
}

namespace {

// The console digit sheet stood on the developer's drive, outside the
// resource tree.
constexpr const char* kDigitSheetPath = "c:\\limeso\\winver\\digits.tim";
constexpr int32_t kDigitSheetBytes = 4096;
// Work area for the file; its size is also the limit passed to the loader.
uint8_t g_digitWork[kDigitSheetBytes];

} // namespace

void gfx_LoadDigits()
{
    // Both early returns leave gfx_DigitSheet as it was, so pop-ups then use its initial zeros.
    if (filesys_LoadFileMax(kDigitSheetPath, g_digitWork, kDigitSheetBytes) <= 0)
        return;
    // The console image reader finds no image in it.
    if (!stub_OpenImageFile(reinterpret_cast<const char*>(g_digitWork)))
        return;
    struct {
        int16_t x, y;
    } place{};
    stub_ReadImageEntry(&place);
    gfx_DigitSheet.texturePage = (uint16_t)stub_GetTexturePageId(0, 0, place.x, place.y);
    gfx_DigitSheet.clut = (uint16_t)stub_GetClutId(place.x, place.y);
    // A texture page starts at a multiple of 64, so the low six bits are the offset inside it: x =
    // 650 gives 10. The cast below likewise keeps y modulo 256.
    gfx_DigitSheet.u = (uint8_t)(place.x & 0x3f);
    gfx_DigitSheet.v = (uint8_t)place.y;
    gfx_DigitSheet.colourBase = 0;
    gfx_DigitSheet.alpha = 250;
}

// Turns n into sheet codes, projects the position and writes two quads per character, one coloured
// and one black. The result is 0 when n is zero, the point is missing or past the right or bottom
// limit, or the packets do not fit.
int32_t gfx_DrawNumberPopup(const FixedVec3* position, int32_t n, uint32_t colour, int32_t alpha)
{
    if (n == 0 || !position)
        return 0;
    // An alpha above 4096 becomes weight 0, not 4096.
    const int32_t weight = alpha > 4096 ? 0 : alpha;
    const uint32_t blended = math_BlendColourFixed(colour, 0xFFFFFFu, weight);
    host_Printf("ALPHA: %d, COLOR: %08x, COLOR2: %08x\n", (int)alpha, (unsigned)colour, (unsigned)blended);

    // Digit codes 2..11, a minus (1) in front.
    uint8_t codes[12];
    int32_t count = 0;
    // Negating as unsigned keeps the lowest int32 valid: its magnitude 2147483648 has ten digits,
    // which just fills the array below.
    uint32_t magnitude = n < 0 ? 0u - (uint32_t)n : (uint32_t)n;
    uint8_t reversed[10];
    int32_t digits = 0;
    // Digits come out lowest first and are reversed into codes. For -47 this array holds 9, 6 and
    // codes becomes 1, 6, 9.
    do {
        reversed[digits++] = (uint8_t)(magnitude % 10u + 2u);
        magnitude /= 10u;
    } while (magnitude != 0);
    if (n < 0)
        codes[count++] = 1;
    while (digits > 0)
        codes[count++] = reversed[--digits];

    uint32_t screen = 0;
    math_ProjectShortBatch(position, &screen, 1);
    // The projected point is packed with x in the low half and y in the high half. The int16_t
    // casts restore the sign of points left of or above the screen.
    const int32_t sx = (int16_t)(screen & 0xFFFFu), sy = (int16_t)(screen >> 16);
    if (sx > 511 || sy > save_Options.height)
        return 0;
    GfxQuad* area = gfx_PopupPackets[gfx_CurrentBuffer];
    // The whole number must fit or nothing is written. Pop-ups share the 24 packets of a buffer:
    // after a three-digit number has used 6, the next may have at most nine characters.
    if (!gfx_PrimitiveWrite || gfx_PrimitiveWrite < area || gfx_PrimitiveWrite + 2 * count > area + GFX_POPUP_PACKETS)
        return 0;
    int32_t x = sx;
    // Characters advance by 8 and are 6 wide, which leaves a gap of 2.
    for (int32_t i = 0; i < count; ++i, x += 8) {
        for (int32_t shadow = 0; shadow < 2; ++shadow) {
            GfxQuad& q = *gfx_PrimitiveWrite++;
            // Packets are reused from earlier frames, so stale fields have to be cleared before
            // the quad is filled.
            std::memset(&q, 0, sizeof q);
            const int16_t left = (int16_t)(x + shadow), top = (int16_t)(sy + shadow);
            q.x0 = q.x2 = left;
            q.x1 = q.x3 = (int16_t)(left + 6);
            q.y0 = q.y1 = top;
            q.y2 = q.y3 = (int16_t)(top + 5);
            const uint32_t c = shadow ? 0u : blended;
            q.r = (uint8_t)(c >> 16);
            q.g = (uint8_t)(c >> 8);
            q.b = (uint8_t)c;
            // Sheet cells are 6 texels wide and indexed by code: the minus starts at u + 6, digit
            // 0 at u + 12 and digit 9 at u + 66.
            q.u0 = q.u2 = (uint8_t)(gfx_DigitSheet.u + 6 * codes[i]);
            q.u1 = q.u3 = (uint8_t)(q.u0 + 6);
            q.v0 = q.v1 = gfx_DigitSheet.v;
            q.v2 = q.v3 = (uint8_t)(gfx_DigitSheet.v + 5);
            q.clut = gfx_DigitSheet.clut;
            q.texturePage = gfx_DigitSheet.texturePage;
            stub_AddPrimitive(gfx_OrderTableWrite, &q);
        }
    }
    return 2 * count;
}

void gfx_ApplyToBothBuffers(void* record)
{
    for (DrawBuffer& b : gfx_DrawBuffers)
        stub_AddPrimitive(b.orderTable, record);
}

void gfx_SetPairSemiTransparent(void* a, void* b, int32_t on)
{
    stub_SetSemiTransparent(a, on);
    stub_SetSemiTransparent(b, on);
}

// ---------------------------------------------------------------------------
// Colour tables

namespace {

// Pages stand in two rows of eight. Page 9 gives x = 576 and y = 256.
constexpr PaletteRect PageRect(int32_t i)
{
    return PaletteRect{(int16_t)(512 + 64 * (i % 8)), (int16_t)(256 * (i / 8)), 64, 256};
}

// Positions form a 4 by 4 grid with a spacing of 64, so page 9 gives (64, 128).
constexpr PalettePosition PagePos(int32_t i)
{
    return PalettePosition{(int16_t)(64 * (i % 4)), (int16_t)(64 * (i / 4))};
}

// k = 0 reads bits 0 to 4, k = 1 bits 5 to 9 and k = 2 bits 10 to 14, so the flag in bit 15 stays
// out of the value.
int32_t Channel(uint16_t entry, int32_t k)
{
    return (entry >> (5 * k)) & 0x1F;
}

// A table id holds x / 16 in its low six bits and the row above them: 0x7812 is x = 288 in row
// 480.
PaletteRect ClutRect(uint16_t id, int32_t count)
{
    return PaletteRect{(int16_t)((id & 0x3F) * 16), (int16_t)(id >> 6), (int16_t)count, 1};
}

} // namespace

const PaletteRect palette_PageRects[PALETTE_PAGES] = {
    PageRect(0), PageRect(1), PageRect(2),  PageRect(3),  PageRect(4),  PageRect(5),  PageRect(6),  PageRect(7),
    PageRect(8), PageRect(9), PageRect(10), PageRect(11), PageRect(12), PageRect(13), PageRect(14), PageRect(15),
};
const PalettePosition palette_PagePositions[PALETTE_PAGES] = {
    PagePos(0), PagePos(1), PagePos(2),  PagePos(3),  PagePos(4),  PagePos(5),  PagePos(6),  PagePos(7),
    PagePos(8), PagePos(9), PagePos(10), PagePos(11), PagePos(12), PagePos(13), PagePos(14), PagePos(15),
};
const uint16_t palette_LargeCluts[3] = {};
const uint16_t palette_SmallCluts[16] = {};
int32_t palette_ChannelFactor[3] = {};
int32_t palette_ChannelMax[3] = {};

const PaletteRect* palette_TexturePageRect(int32_t index, PaletteRect* out)
{
    if (index < 0 || index >= PALETTE_PAGES)
        return nullptr;
    if (out)
        *out = palette_PageRects[index];
    return &palette_PageRects[index];
}

const PalettePosition* palette_PagePosition(int32_t index, PalettePosition* out)
{
    index = std::clamp(index, 0, PALETTE_PAGES - 1);
    if (out)
        *out = palette_PagePositions[index];
    return &palette_PagePositions[index];
}

void palette_ScanClut(uint16_t clutId, int32_t count, uint16_t* entries)
{
    if (!entries || count <= 0)
        return;
    const PaletteRect r = ClutRect(clutId, count);
    stub_ReadVramRect(&r, entries);
    // Maxima rise and are not reset here, so successive scans build a peak over several tables.
    // The shift turns 0 to 31 into 0 to 248.
    for (int32_t i = 0; i < count; ++i)
        for (int32_t k = 0; k < 3; ++k)
            palette_ChannelMax[k] = std::max(palette_ChannelMax[k], Channel(entries[i], k) << 3);
}

void palette_ScaleClut(uint16_t* entries, int32_t count, int32_t factor)
{
    if (!entries)
        return;
    int32_t previous[3] = {};
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t e = entries[i];
        int32_t c[3];
        // A zero entry repeats the channels already scaled for its predecessor, or stays zero at
        // the start. With factor 8192, the entries 5, 0 become 10, 10. An entry of 0x8000 is not
        // zero, so it resets the carried channels to 0.
        for (int32_t k = 0; k < 3; ++k) {
            // A channel is kept within its five bits.
            c[k] = e == 0 ? previous[k]
                          : std::clamp((int32_t)(((int64_t)factor * Channel(e, k)) / 4096), 0, 31);
            previous[k] = c[k];
        }
        entries[i] = (uint16_t)((e & 0x8000u) | c[0] | (c[1] << 5) | (c[2] << 10));
    }
}

// Reads the tables before scaling any of them, because the factor depends on the peaks of the
// whole set.
void palette_NormaliseCluts()
{
    uint16_t large[3][256] = {};
    uint16_t small[16][16] = {};
    for (int32_t i = 0; i < 3; ++i)
        palette_ScanClut(palette_LargeCluts[i], 256, large[i]);
    for (int32_t i = 0; i < 16; ++i)
        palette_ScanClut(palette_SmallCluts[i], 16, small[i]);
    // A channel that never lights leaves no factor; with none, nothing changes.
    int32_t factor = 0;
    for (int32_t k = 0; k < 3; ++k) {
        // 0xF8000 is 248 x 4096, so the factor lifts a channel's peak to full. A peak of 128
        // (channel value 16) gives 7936, and 16 x 7936 / 4096 is 31.
        palette_ChannelFactor[k] = palette_ChannelMax[k] > 0 ? 0xF8000 / palette_ChannelMax[k] : 0;
        // The largest factor belongs to the dimmest channel. Using it for the three channels
        // brightens them alike, and palette_ScaleClut cuts brighter ones off at 31.
        factor = std::max(factor, palette_ChannelFactor[k]);
    }
    if (factor == 0)
        return;
    for (int32_t& f : palette_ChannelFactor)
        f = factor;
    for (int32_t i = 0; i < 3; ++i) {
        palette_ScaleClut(large[i], 256, factor);
        stub_UploadClut(large[i], (palette_LargeCluts[i] & 0x3F) * 16, palette_LargeCluts[i] >> 6);
    }
    for (int32_t i = 0; i < 16; ++i) {
        palette_ScaleClut(small[i], 16, factor);
        stub_UploadClut(small[i], (palette_SmallCluts[i] & 0x3F) * 16, palette_SmallCluts[i] >> 6);
    }
}

void palette_SetSemiTransparent(uint16_t clutId)
{
    uint16_t entries[256] = {};
    const PaletteRect r = ClutRect(clutId, 256);
    stub_ReadVramRect(&r, entries);
    // Zero entries are left alone and stay zero, without the flag.
    for (uint16_t& e : entries)
        if (e != 0)
            e |= 0x8000u;
    stub_UploadClut(entries, (clutId & 0x3F) * 16, clutId >> 6);
}

// ---------------------------------------------------------------------------
// Trails

void trail_AgePoints(TrailRecord* trail)
{
    if (!trail)
        return;
    // The console walked the points from its scratch memory.
    TrailQuad* buffer = trail->quads[gfx_CurrentBuffer & 1];
    int32_t walk = trail->firstLive;
    // The pointer and the index are only mirrored to scratch memory; the loop uses its locals. The
    // eight bytes between 0x50 and 0x58 leave room for a 64-bit pointer.
    if (uint8_t* scratch = stub_ScratchAddress(0x50))
        std::memcpy(scratch, &buffer, sizeof buffer);
    if (uint8_t* scratch = stub_ScratchAddress(0x58))
        std::memcpy(scratch, &walk, sizeof walk);
    // The last point is not aged, since walk + 1 must stay below count. The other tests keep the
    // index inside the points array.
    while (walk + 1 < trail->count && walk >= 0 && walk < TRAIL_POINTS) {
        TrailPoint& p = trail->points[walk];
        const int32_t fade = p.fade - trail->fadeStep;
        p.fade = (int16_t)fade;
        // A point expires once no more than one step is left. With a step of 10, a fade of 25
        // drops to 15 and lives, then to 5 and is set to 0.
        if (fade <= trail->fadeStep) {
            p.fade = 0;
            trail->firstLive = (int16_t)(trail->firstLive + 1);
            // With a single point left the trail is over, so both fields return to 0. With count 4
            // this happens when firstLive reaches 3.
            if (trail->firstLive == trail->count - 1) {
                trail->firstLive = 0;
                trail->count = 0;
                break;
            }
        }
        ++walk;
        if (uint8_t* scratch = stub_ScratchAddress(0x58))
            std::memcpy(scratch, &walk, sizeof walk);
    }
}
