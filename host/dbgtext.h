// Debug text: bitmap-font text and boxes of the console-era diagnostics,
// labels handed to the UI text printers, and the clip rectangle that the
// rectangle text applies to its glyphs.
//
// The bitmap fonts draw through the immediate-mode 2D path (857 x 492 units
// over the frame); colours are 0xAARRGGBB.
#pragma once

#include <cstdint>

// Shared by every printf-style operation; formatting stops at 511 characters.
constexpr int DEBUG_TEXT_BUFFER_SIZE = 512;
extern char DebugTextBuffer[DEBUG_TEXT_BUFFER_SIZE];

struct DebugCursor {
    float x, y;
};
extern DebugCursor dbgtext_Cursor;

struct DebugClipRectRecord {
    float left, top, right, bottom;
    int32_t enabled;
};
extern DebugClipRectRecord DebugClipRect;

// Per character code: u, v and width of the proportional glyph, u and v of
// the fixed cell; fractions of the 256-pixel font image, v counted on the
// flipped image (a glyph's bottom edge is v minus its height).
struct DebugFontGlyphTable {
    float propU[256];
    float propV[256];
    float propWidth[256];
    float cellU[256];
    float cellV[256];
};
extern const DebugFontGlyphTable DebugFontGlyphs;

// The font images and their sizes: the debug font (256 x 256, proportional
// glyphs 30 high, fixed cells 8 x 12) and the console font (128 x 128, 16
// columns of 8 x 15 cells from code 32).
constexpr int DEBUG_FONT_IMAGE_SIZE = 256;
constexpr int DEBUG_FONT_GLYPH_HEIGHT = 30;
constexpr int DEBUG_FONT_CELL_WIDTH = 8;
constexpr int DEBUG_FONT_CELL_HEIGHT = 12;
constexpr int CONSOLE_FONT_IMAGE_SIZE = 128;
extern const char DEBUG_FONT_NAME[];   // "a_dbfont.tga"
extern const char CONSOLE_FONT_NAME[]; // "p_consle.tga"

// ---- bitmap-font text and boxes ----------------------------------------------

// Draws the text in 10 x 15 cells from (*x, *y), moving *x (and *y at a line
// break back to startX); answers the final x.
float dbgtext_DrawString(float startX, float* x, float* y, uint32_t colour, const char* text);
float dbgtext_DrawPrintf(float startX, float* x, float* y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void dbgtext_PrintfAt(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void dbgtext_PrintfAtColour(int32_t x, int32_t y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void dbgtext_PrintfAtGrey(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// At the print cursor, which successive calls move down the screen.
void dbgtext_CursorPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Centred on a world point through the view register and the console-era
// 640 x 480 projection.
void dbgtext_WorldPrintf(int16_t x, int16_t y, int16_t z, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The same with the point in view space, without perspective.
void dbgtext_WorldPrintfFlat(int16_t x, int16_t y, int16_t z, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// A flat box from (x, y) to (x + width + 1, y + height + 1).
void dbgtext_DrawRect(float x, float y, float width, float height, uint32_t colour);
// The same at dbgtext_RectDepth.
void dbgtext_DrawRectAtDepth(float x, float y, float width, float height, uint32_t colour);
extern float dbgtext_RectDepth;
// The four edges as 1-unit boxes.
void dbgtext_DrawFrame(float x, float y, float width, float height, uint32_t colour);
// The console's box and its font in 8 x 15 cells (no line breaks).
void dbgtext_DrawConsoleRect(float x, float y, float width, float height, uint32_t colour);
void dbgtext_DrawConsoleText(float x, float y, uint32_t colour, const char* text);

// The proportional font: glyphs 30 x scale high; '\n' and '\f' go back to x
// and down a line; the clip rectangle cuts glyphs while it is enabled.
// Answers the width of the last line.
float dbgtext_DrawScaledText(float x, float y, float depth, float scale, uint32_t colour, const char* text);
float dbgtext_DrawScaledText3D(float x, float y, float depth, float scale, uint32_t colour, const char* text);
// The proportional glyphs as sprites of the debug font, scaled by the window
// size over 640 x 480; colour 0xAABBGGRR.
void dbgtext_DrawScaledTextSprites(float x, float y, float depth, float scale, uint32_t colour,
                                   const char* format, ...) __attribute__((format(printf, 6, 7)));

// ---- materials and the cursor ---------------------------------------------------
void dbgtext_LoadFont();
void dbgtext_LoadConsoleFont();
// Forgets the debug font material; the next debug text makes it again.
void dbgtext_ForgetFont();
void dbgtext_ResetCursor();

// ---- text through the UI printers ------------------------------------------------

// Font 2 at 3 x scale with palette colour 11; only the colour's alpha is used.
void dbgtext_Printf(float x, float y, float unused, float scale, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 6, 7)));
// A label over a world point, drawn as 3D text; nothing while the HUD is off
// or the point is 460 or less deep.
void dbgtext_WorldLabel(float x, float y, float z, float scale, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 6, 7)));
void dbgtext_TracePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- measuring --------------------------------------------------------------------

// The proportional extent: lines 30 x scale high, spaces 12 x scale.
void dbgtext_MeasureText(float scale, int32_t* width, int32_t* height, const char* text);
void dbgtext_MeasurePrintfScaled(float scale, int32_t* width, int32_t* height, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// In 10 x 15 cells; '\n' and '\f' end a line.
void dbgtext_MeasureBuffer(const char* text, int32_t* width, int32_t* height);
void dbgtext_MeasurePrintf(int32_t* width, int32_t* height, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// ---- the clip rectangle -------------------------------------------------------------
void dbgtext_SetClipRect(const float* x, const float* y, const float* width, const float* height);
void dbgtext_SetClipRectInt(int32_t x, int32_t y, int32_t width, int32_t height);
void dbgtext_SetClipBox(const float* left, const float* top, const float* right, const float* bottom);
void dbgtext_ClipOff();
// Cuts a quad (position, size and texture corners) to the clip rectangle:
// 0 when nothing is left, else 1.
int32_t dbgtext_ClipQuad(float* x, float* y, float* width, float* height, float* u0, float* v0, float* u1,
                         float* v1);
