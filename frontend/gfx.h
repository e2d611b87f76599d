// What is left of the console's 2D layer: two alternating draw buffers, the
// background quads, the number pop-up and the colour-table routines. The data
// they write is read only by the console-library stubs.
#pragma once

#include "types.h"

#include <cstdint>

struct GfxDrawEnv {
    int16_t clip[4];
    int16_t offset[2];
    int16_t textureWindow[4];
    uint16_t texturePage;
    uint8_t dither;
    uint8_t drawOnDisplay;
    uint8_t clear;
    uint8_t background[3]; // red, green, blue
};

struct GfxDisplayEnv {
    int16_t display[4];
    int16_t screen[4];
    uint8_t interlace;
    uint8_t colour24;
    uint8_t pad[2];
};

constexpr int32_t GFX_ORDER_TABLE_SIZE = 8;

struct DrawBuffer {
    GfxDrawEnv draw;
    GfxDisplayEnv display;
    uint32_t orderTable[GFX_ORDER_TABLE_SIZE];
};

// A textured quad of the console layout (40 bytes).
struct GfxQuad {
    uint32_t tag;
    uint8_t r, g, b, code;
    int16_t x0, y0;
    uint8_t u0, v0;
    uint16_t clut;
    int16_t x1, y1;
    uint8_t u1, v1;
    uint16_t texturePage;
    int16_t x2, y2;
    uint8_t u2, v2;
    uint16_t pad2;
    int16_t x3, y3;
    uint8_t u3, v3;
    uint16_t pad3;
};
static_assert(sizeof(GfxQuad) == 40, "console quads are 40 bytes");

extern DrawBuffer gfx_DrawBuffers[2];
extern int32_t gfx_CurrentBuffer;
extern GfxQuad gfx_BackgroundQuads[2][4];

// The pop-up's packets: two per digit, at most 11 characters.
constexpr int32_t GFX_POPUP_PACKETS = 24;
extern GfxQuad gfx_PopupPackets[2][GFX_POPUP_PACKETS];
extern GfxQuad* gfx_PrimitiveWrite;
extern uint32_t* gfx_OrderTableWrite;

// The digit sheet of the number pop-up (never found: see gfx_LoadDigits).
struct GfxDigitSheet {
    uint16_t texturePage;
    uint16_t clut;
    uint8_t u, v;
    uint8_t colourBase;
    uint8_t alpha;
};
extern GfxDigitSheet gfx_DigitSheet;

// Stored in both draw buffers; nothing reads it.
void gfx_SetBackgroundColour(int32_t red, int32_t green, int32_t blue);
// A 2 x 2 tiling of the 320 x 256 console screen into the buffer's quads.
void gfx_BuildBackgroundQuads(int32_t buffer);
// Flips the buffers and answers the new buffer's ordering table.
uint32_t* gfx_SwapDrawBuffers();
void gfx_CurrentDrawBuffer();
// Reads the console digit sheet from its developer-drive path, outside the
// resource tree; the console image reader finds no image, so nothing is kept.
void gfx_LoadDigits();
// Writes the packets of n as digits at the projected point; answers the
// packets written.
int32_t gfx_DrawNumberPopup(const FixedVec3* position, int32_t n, uint32_t colour, int32_t alpha);
void gfx_ApplyToBothBuffers(void* record);
void gfx_SetPairSemiTransparent(void* a, void* b, int32_t on);

// Colour tables: 16-bit console colours, three 5-bit channels and bit 15
// the semi-transparency flag.
struct PaletteRect {
    int16_t x, y, width, height;
};
struct PalettePosition {
    int16_t u, v;
};
constexpr int32_t PALETTE_PAGES = 16;
extern const PaletteRect palette_PageRects[PALETTE_PAGES];
extern const PalettePosition palette_PagePositions[PALETTE_PAGES];
extern const uint16_t palette_LargeCluts[3];
extern const uint16_t palette_SmallCluts[16];
extern int32_t palette_ChannelFactor[3];
extern int32_t palette_ChannelMax[3];

// Null (and nothing copied) outside 0..15.
const PaletteRect* palette_TexturePageRect(int32_t index, PaletteRect* out);
// The index is clamped to 0..15.
const PalettePosition* palette_PagePosition(int32_t index, PalettePosition* out);
// Reads a table back into entries and raises the channel maxima (8-bit).
void palette_ScanClut(uint16_t clutId, int32_t count, uint16_t* entries);
// Each channel becomes factor x channel / 4096 (at most 31); a zero entry
// repeats the previous entry's channels; bit 15 is kept.
void palette_ScaleClut(uint16_t* entries, int32_t count, int32_t factor);
void palette_NormaliseCluts();
void palette_SetSemiTransparent(uint16_t clutId);
