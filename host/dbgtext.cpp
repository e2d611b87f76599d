/*
 * Formats debug text and draws it, with flat rectangles and frames, from two font images, and
 * measures text before drawing. Glyph positions come from a table built at compile time, while
 * materials are made on first use or by a load call. The printf-style entry points format first,
 * some into a local array and others into the shared DebugTextBuffer, then pass the result to a
 * fixed-cell drawer, a proportional drawer, a sprite queue or the UI printers. World-space
 * variants first take the point through ViewRegisters. The cursor and the clip rectangle are
 * global state that lasts from one call to the next.
 */
#include "host/dbgtext.h"

#include "d3d/d3dapp.h"

#include "filesys.h"
#include "frontend/front.h"
#include "host/save.h"
#include "host/texture.h"
#include "matrix.h"
#include "wHook.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

// Shared by most of the printf-style functions, so its contents last only until the next of them
// runs. Arguments to those functions must not point into it, because vsnprintf does not allow its
// source and destination to overlap.
char DebugTextBuffer[DEBUG_TEXT_BUFFER_SIZE];
DebugCursor dbgtext_Cursor = {20.0f, 40.0f};
// DrawScaled consults this rectangle. The cell text, rectangles, console text and sprites drawn
// here ignore it.
DebugClipRectRecord DebugClipRect = {280.0f, 304.0f, 381.0f, 357.0f, 0};
// Depth for dbgtext_DrawRectAtDepth. It starts equal to the constant in dbgtext_DrawRect, so the
// two functions draw alike until this is changed.
float dbgtext_RectDepth = 0.0000968f;

const char DEBUG_FONT_NAME[] = "a_dbfont.tga";
const char CONSOLE_FONT_NAME[] = "p_consle.tga";

namespace {

constexpr ResourceType kDefaultFolder = 18;
constexpr uint32_t kDebugTextMaterial = 0x40;
// The sprite effect that mirrors a sprite top to bottom.
constexpr int32_t kFlipVertically = 2;

// ---------------------------------------------------------------------------
// The font image's layout, in pixels of the 256-pixel image. Proportional
// glyphs sit in rows 30 high (v is a row's upper edge on the flipped image),
// packed left to right from u0; fixed cells are 8 apart in rows 15 apart.

struct GlyphRow {
    int v;
    int u0;
    const char* chars;
};

// Within a row, each glyph's u is the sum of the widths before it, so changing a width or the
// order of characters moves every later glyph in that row.
constexpr GlyphRow kProportionalRows[] = {
    {136, 1, "ABCDEFGHIJKL"}, {106, 1, "MNOPQRSTUVW"},      {76, 1, "XYZabcdefghijklm"},
    {166, 37, "nopqrstuvwxyz"}, {196, 1, "0123456789!\"$'()"}, {256, 129, "*,-./:;=?%"},
};
constexpr GlyphRow kCellRows[] = {
    {12, 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {27, 2, "abcdefghijklmnopqrstuvwxyz"},
    {42, 1, "0123456789:;=?!\"%$'()*,-./"},
};

// Runs parallel to kWidths: the character at index i has the width at index i, so an insertion in
// one needs the same insertion in the other.
constexpr const char* kWidthChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!\"$%'()*,-./:;=?";
constexpr unsigned char kWidths[] = {
    24, 20, 20, 21, 18, 17, 22, 21, 8,  12, 20, 17, 26, 21, 23, 19, 23, 20, 18, 18, 21, 22, 30, 21, 20, 19,
    16, 17, 15, 17, 16, 10, 17, 17, 7,  7,  15, 7,  26, 17, 17, 17, 17, 11, 14, 10, 17, 16, 24, 18, 16, 14,
    17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 8,  11, 17, 29, 6,  9,  9,  14, 7,  10, 7,  12, 7,  7,  17, 14,
};

// A linear search is enough, since it runs while the compiler builds kGlyphs. A character that is
// not listed gets 0, which the drawers take to mean that there is no glyph.
constexpr int PixelWidth(char c)
{
    for (int i = 0; kWidthChars[i]; ++i)
        if (kWidthChars[i] == c)
            return kWidths[i];
    return 0;
}

constexpr DebugFontGlyphTable BuildGlyphTable()
{
    // Zero-filled first, so a character found in no row keeps width 0 and is neither drawn nor
    // advanced over by the proportional drawers.
    DebugFontGlyphTable t{};
    for (const GlyphRow& row : kProportionalRows) {
        int u = row.u0;
        for (const char* p = row.chars; *p; ++p) {
            // The cast keeps the index non-negative where plain char is signed.
            const unsigned char c = (unsigned char)*p;
            t.propU[c] = (float)u / 256.0f;
            t.propV[c] = (float)row.v / 256.0f;
            t.propWidth[c] = (float)PixelWidth(*p) / 256.0f;
            u += PixelWidth(*p);
        }
    }
    for (const GlyphRow& row : kCellRows) {
        int u = row.u0;
        for (const char* p = row.chars; *p; ++p, u += DEBUG_FONT_CELL_WIDTH) {
            const unsigned char c = (unsigned char)*p;
            t.cellU[c] = (float)u / 256.0f;
            t.cellV[c] = (float)row.v / 256.0f;
        }
    }
    return t;
}

constexpr DebugFontGlyphTable kGlyphs = BuildGlyphTable();
// Exact comparison of floats works here because whole pixel counts divided by 256, a power of two,
// lose no bits.
static_assert(kGlyphs.propU['A'] * 256 == 1 && kGlyphs.propV['A'] * 256 == 136 && kGlyphs.propWidth['A'] * 256 == 24);
// Traced by hand: the row starts at 37 and the ten glyphs n to w take 160 pixels, which puts x at
// 197.
static_assert(kGlyphs.propU['x'] * 256 == 197 && kGlyphs.propV['x'] * 256 == 166 && kGlyphs.propWidth['x'] * 256 == 18);
// The nine glyphs before the percent sign take 95 pixels, so it starts at 129 + 95 = 224. Its v of
// 256 becomes exactly 1.0.
static_assert(kGlyphs.propU['%'] * 256 == 224 && kGlyphs.propV['%'] * 256 == 256 && kGlyphs.propWidth['%'] * 256 == 29);
static_assert(kGlyphs.cellU['A'] * 256 == 2 && kGlyphs.cellV['A'] * 256 == 12);
static_assert(kGlyphs.cellU['x'] * 256 == 186 && kGlyphs.cellV['x'] * 256 == 27);
static_assert(kGlyphs.cellU['%'] * 256 == 129 && kGlyphs.cellV['%'] * 256 == 42);

// ---------------------------------------------------------------------------
// Materials, made on first use.

MaterialHandle gDebugFont = nullptr;
MaterialHandle gConsoleFont = nullptr;
MaterialHandle gRectMaterial = nullptr;

bool Stale(MaterialHandle handle);

// Callers fetch the handle here for each string instead of keeping it, so a released font is
// replaced at the next draw. The image is loaded with MATERIAL_FLIP, which is why the drawers
// subtract from v to reach a glyph's lower edge; the console font has no such flag and adds to v.
MaterialHandle DebugFont()
{
    if (Stale(gDebugFont))
        gDebugFont = host_CreateMaterialHandle(path_Resource(DEBUG_FONT_NAME, kDefaultFolder), kDebugTextMaterial,
                                               MATERIAL_FLIP | 1);
    return gDebugFont;
}

// A slot that was freed since (its texture released) is made again.
bool Stale(MaterialHandle handle)
{
    return !handle || handle->type == 0 || !handle->texture;
}

MaterialHandle RectMaterial()
{
    if (Stale(gRectMaterial))
        gRectMaterial = host_CreateMaterialHandle(nullptr, kDebugTextMaterial, 1);
    return gRectMaterial;
}

// One textured quad in strip order through the 2D path.
void Quad2D(MaterialHandle material, float x0, float y0, float x1, float y1, float depth, uint32_t colour, float u0,
            float v0, float u1, float v1)
{
    host_BeginPrimitive(4, material);
    host_SetVertex(0, x0, y0, depth, colour, u0, v0);
    host_SetVertex(1, x1, y0, depth, colour, u1, v0);
    host_SetVertex(2, x0, y1, depth, colour, u0, v1);
    host_SetVertex(3, x1, y1, depth, colour, u1, v1);
    host_EndPrimitive2D();
}

// The extra pixel makes both end coordinates inclusive: x = 10 with width 0 covers 10 to 11.
// dbgtext_DrawFrame relies on this to get visible lines from zero-sized rectangles.
void FlatRect(float x, float y, float width, float height, uint32_t colour, float depth)
{
    Quad2D(RectMaterial(), x, y, x + width + 1.0f, y + height + 1.0f, depth, colour, 0.0f, 0.0f, 0.0f, 0.0f);
}

// Text that does not fit is cut to size - 1 characters and still terminated. A null format or a
// formatting error leaves an empty string.
void FormatInto(char* out, size_t size, const char* format, va_list args)
{
    if (std::vsnprintf(out, size, format ? format : "", args) < 0)
        out[0] = '\0';
}

// A macro, because va_start has to run in the variadic function itself. The target must be a true
// array: for a pointer, sizeof would give the pointer's size and cut the text short.
#define DBG_FORMAT(out, format)                                                                                  \
    do {                                                                                                         \
        va_list args_;                                                                                           \
        va_start(args_, format);                                                                                 \
        FormatInto(out, sizeof(out), format, args_);                                                             \
        va_end(args_);                                                                                           \
    } while (0)

// The view register applied to a 16-bit point: rotation truncated per axis,
// then the translation.
FixedVec3L ToView(int16_t x, int16_t y, int16_t z)
{
    FixedVec3 p{x, y, z, 0};
    FixedVec3L r{};
    math_RotateShortToInt(&ViewRegisters, &p, &r);
    r.x = wrap_Add32(r.x, ViewRegisters.t[0]);
    r.y = wrap_Add32(r.y, ViewRegisters.t[1]);
    r.z = wrap_Add32(r.z, ViewRegisters.t[2]);
    return r;
}

// Size in fixed cells of 10 by 15 screen pixels. "AB\nC" gives 20 by 30. The line count starts at
// 1, so empty or null text is 0 wide but 15 high, and a trailing newline adds a line. Either
// output may be null.
void CellExtent(const char* text, int32_t* width, int32_t* height)
{
    int32_t lines = 1, longest = 0, line = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\n' || *p == '\f') {
            ++lines;
            line = 0;
            continue;
        }
        longest = std::max(longest, ++line);
    }
    if (width)
        *width = 10 * longest;
    if (height)
        *height = 15 * lines;
}

// WorldPrintf's screen placement of a view-space point: the console-era
// projection (focal length 460 about 320, 240), the text centred.
void DrawCentred(int64_t X, int64_t Y, int64_t Z, uint32_t colour)
{
    int32_t w = 0, h = 0;
    CellExtent(DebugTextBuffer, &w, &h);
    // Avoids a division by zero. Points at or behind the viewer are still projected, as if at
    // depth 1, rather than dropped.
    if (Z < 1)
        Z = 1;
    float x = (float)(X * 460 / Z + 320 - w / 2);
    float y = (float)(Y * 460 / Z + 240 - h / 2);
    // The first argument passes the starting x by value, so it stays as the left margin while the
    // same variable moves along as the pen.
    dbgtext_DrawString(x, &x, &y, colour, DebugTextBuffer);
}

// The proportional drawers' common walk.
float DrawScaled(float x, float y, float depth, float scale, uint32_t colour, const char* text, bool world)
{
    const float startX = x;
    const float lineHeight = 30.0f * scale;
    float lineWidth = 0.0f;
    MaterialHandle font = DebugFont();
    for (const unsigned char* p = (const unsigned char*)(text ? text : ""); *p; ++p) {
        const unsigned char c = *p;
        if (c == '\n' || c == '\f') {
            x = startX;
            y += lineHeight;
            lineWidth = 0.0f;
            continue;
        }
        float advance;
        if (c == ' ') {
            advance = 12.0f * scale;
        } else if (c >= 0x80 && c <= 0x84) {
            // These five codes have no entry in the glyph table. The UI routine gets the position,
            // colour and scale and supplies the advance; the clip rectangle is not applied on this
            // branch.
            advance = (float)ui_BitmapGlyphWidth((int32_t)x, (int32_t)y, c, colour, scale);
        } else {
            const float gw = kGlyphs.propWidth[c];
            // The texture width is scaled by 255, not 256, so a 24-pixel glyph advances about 23.9
            // at scale 1. dbgtext_MeasureText uses the same factor, and the two must stay in step.
            advance = gw * 255.0f * scale;
            if (gw > 0.0f) {
                // Clipping works on copies, so a cut or hidden glyph still advances the pen by its
                // full width and the rest of the line keeps its place.
                float qx = x, qy = y, qw = advance, qh = lineHeight;
                float u0 = kGlyphs.propU[c], v0 = kGlyphs.propV[c];
                float u1 = u0 + gw, v1 = v0 - 30.0f / 255.0f;
                if (!DebugClipRect.enabled || dbgtext_ClipQuad(&qx, &qy, &qw, &qh, &u0, &v0, &u1, &v1)) {
                    host_BeginPrimitive(4, font);
                    host_SetVertex(0, qx, qy, depth, colour, u0, v0);
                    host_SetVertex(1, qx + qw, qy, depth, colour, u1, v0);
                    host_SetVertex(2, qx, qy + qh, depth, colour, u0, v1);
                    host_SetVertex(3, qx + qw, qy + qh, depth, colour, u1, v1);
                    if (world)
                        host_EndPrimitive3D();
                    else
                        host_EndPrimitive2D();
                }
            }
        }
        x += advance;
        lineWidth += advance;
    }
    return lineWidth;
}

} // namespace

const DebugFontGlyphTable DebugFontGlyphs = kGlyphs;

// ---------------------------------------------------------------------------
// Bitmap-font text and boxes

float dbgtext_DrawString(float startX, float* x, float* y, uint32_t colour, const char* text)
{
    MaterialHandle font = DebugFont();
    for (const unsigned char* p = (const unsigned char*)(text ? text : ""); *p; ++p) {
        const unsigned char c = *p;
        if (c == '\n' || c == '\f') {
            *x = startX;
            *y += 15.0f;
            continue;
        }
        // Position used for a space and for codes outside 33 to 127. They draw a quad and advance
        // by one cell like the others.
        float u = 220.0f / 255.0f, v = 15.0f / 255.0f;
        if (c >= 33 && c <= 127) {
            u = kGlyphs.cellU[c];
            v = kGlyphs.cellV[c];
        }
        // An area of 8 by 12 texels is stretched over a cell of 10 by 15 screen pixels.
        Quad2D(font, *x, *y, *x + 10.0f, *y + 15.0f, 0.000099f, colour, u, v, u + 8.0f / 255.0f, v - 12.0f / 255.0f);
        *x += 10.0f;
    }
    return *x;
}

float dbgtext_DrawPrintf(float startX, float* x, float* y, uint32_t colour, const char* format, ...)
{
    DBG_FORMAT(DebugTextBuffer, format);
    return dbgtext_DrawString(startX, x, y, colour, DebugTextBuffer);
}

// Formatting into a local array first keeps the source apart from DebugTextBuffer, which
// dbgtext_DrawPrintf writes to.
void dbgtext_PrintfAtColour(int32_t x, int32_t y, uint32_t colour, const char* format, ...)
{
    // Formatted once: the text is drawn as it stands, never read as a format.
    char text[DEBUG_TEXT_BUFFER_SIZE];
    DBG_FORMAT(text, format);
    float fx = (float)x, fy = (float)y;
    dbgtext_DrawPrintf(fx, &fx, &fy, colour, "%s", text);
}

void dbgtext_PrintfAt(int32_t x, int32_t y, const char* format, ...)
{
    char text[DEBUG_TEXT_BUFFER_SIZE];
    DBG_FORMAT(text, format);
    dbgtext_PrintfAtColour(x, y, 0xff30e030u, "%s", text);
}

void dbgtext_PrintfAtGrey(int32_t x, int32_t y, const char* format, ...)
{
    char text[DEBUG_TEXT_BUFFER_SIZE];
    DBG_FORMAT(text, format);
    dbgtext_PrintfAtColour(x, y, 0xff80e080u, "%s", text);
}

// Continues from where the last cursor text ended, so the text needs its own newline to start a
// fresh line at x = 20. dbgtext_ResetCursor takes it back to the top.
void dbgtext_CursorPrintf(const char* format, ...)
{
    DBG_FORMAT(DebugTextBuffer, format);
    dbgtext_DrawString(20.0f, &dbgtext_Cursor.x, &dbgtext_Cursor.y, 0xff80ff80u, DebugTextBuffer);
}

void dbgtext_WorldPrintf(int16_t x, int16_t y, int16_t z, const char* format, ...)
{
    DBG_FORMAT(DebugTextBuffer, format);
    const FixedVec3L v = ToView(x, y, z);
    DrawCentred(v.x, v.y, v.z, 0xff8090a0u);
}

// Like dbgtext_WorldPrintf, but the projection does not divide by depth, so no depth limit is
// needed and the position stays in floats.
void dbgtext_WorldPrintfFlat(int16_t x, int16_t y, int16_t z, const char* format, ...)
{
    DBG_FORMAT(DebugTextBuffer, format);
    FixedVec3 p{x, y, z, 0};
    FloatVector v{};
    math_ProjectShortNoPersp(&ViewRegisters, &p, &v);
    int32_t w = 0, h = 0;
    CellExtent(DebugTextBuffer, &w, &h);
    float sx = v.x + 320.0f - (float)(w / 2);
    float sy = v.y + 240.0f - (float)(h / 2);
    dbgtext_DrawString(sx, &sx, &sy, 0xffa04030u, DebugTextBuffer);
}

void dbgtext_DrawRect(float x, float y, float width, float height, uint32_t colour)
{
    FlatRect(x, y, width, height, colour, 0.0000968f);
}

void dbgtext_DrawRectAtDepth(float x, float y, float width, float height, uint32_t colour)
{
    FlatRect(x, y, width, height, colour, dbgtext_RectDepth);
}

// Four one-pixel lines. With x = 10 and width = 100 the sides cover 10 to 11 and 110 to 111, so
// the outer size is width + 1 by height + 1. The corner pixels are drawn twice, which shows if the
// colour is blended.
void dbgtext_DrawFrame(float x, float y, float width, float height, uint32_t colour)
{
    dbgtext_DrawRect(x, y, width, 0.0f, colour);
    dbgtext_DrawRect(x, y + height, width, 0.0f, colour);
    dbgtext_DrawRect(x, y, 0.0f, height, colour);
    dbgtext_DrawRect(x + width, y, 0.0f, height, colour);
}

void dbgtext_DrawConsoleRect(float x, float y, float width, float height, uint32_t colour)
{
    FlatRect(x, y, width, height, colour, 0.0000936f);
}

// Needs dbgtext_LoadConsoleFont to have run, because the handle is used as it is and not made
// here. There is no line handling: a newline is drawn as the substitute cell and advances 8 pixels
// like any other character.
void dbgtext_DrawConsoleText(float x, float y, uint32_t colour, const char* text)
{
    for (const unsigned char* p = (const unsigned char*)(text ? text : ""); *p; ++p) {
        const int c = *p;
        // The image holds 16 cells per row, starting at code 32. 'A' is 65, so e = 33, which is
        // column 1 of row 2: u = 8/128 and v = 30/128. Codes outside the range share cell 128.
        const int e = (c >= 32 && c <= 160) ? c - 32 : 128;
        const float u = (float)(e % 16) * 8.0f / 128.0f;
        const float v = (float)(e / 16) * 15.0f / 128.0f;
        Quad2D(gConsoleFont, x, y, x + 8.0f, y + 15.0f, 0.0000872f, colour, u, v, u + 0.0625f, v + 0.1171875f);
        x += 8.0f;
    }
}

float dbgtext_DrawScaledText(float x, float y, float depth, float scale, uint32_t colour, const char* text)
{
    return DrawScaled(x, y, depth, scale, colour, text, false);
}

float dbgtext_DrawScaledText3D(float x, float y, float depth, float scale, uint32_t colour, const char* text)
{
    return DrawScaled(x, y, depth, scale, colour, text, true);
}

// Queues one sprite per glyph instead of drawing vertices. Positions are in a 640 by 480 layout
// and are scaled to the window here, so x, y and scale do not depend on its size.
void dbgtext_DrawScaledTextSprites(float x, float y, float depth, float scale, uint32_t colour, const char* format,
                                   ...)
{
    DBG_FORMAT(DebugTextBuffer, format);
    MaterialHandle font = DebugFont();
    // Each sprite carries the texture itself, so without one there is nothing to queue.
    if (!font || !font->texture)
        return;
    int32_t windowW = 0, windowH = 0;
    host_GetWindowSize(&windowW, &windowH);
    const float sx = (float)windowW / 640.0f, sy = (float)windowH / 480.0f;
    const float startX = x;
    for (const unsigned char* p = (const unsigned char*)DebugTextBuffer; *p; ++p) {
        const unsigned char c = *p;
        if (c == '\n' || c == '\f') {
            x = startX;
            y += 30.0f * scale;
            continue;
        }
        if (c == ' ') {
            x += 12.0f * scale;
            continue;
        }
        const float gw = kGlyphs.propWidth[c];
        const float w = gw * 255.0f * scale;
        if (gw > 0.0f) {
            // The image lies flipped in the texture: the glyph's rows run
            // upwards from v, so the sprite is mirrored back.
            const int32_t top = (int32_t)(kGlyphs.propV[c] * 256.0f) - DEBUG_FONT_GLYPH_HEIGHT;
            const int32_t left = (int32_t)(kGlyphs.propU[c] * 256.0f);
            // The table's fractions times 256 give whole pixels again without rounding: 'A' spans
            // 1 to 25 across.
            ScreenRect source{left, top, left + (int32_t)(gw * 256.0f), top + DEBUG_FONT_GLYPH_HEIGHT};
            // Both edges are scaled and then truncated, instead of truncating a width. One glyph's
            // right edge is computed from the same position as the next one's left edge, so
            // rounding opens no gaps.
            ScreenRect dest{(int32_t)(x * sx), (int32_t)(y * sy), (int32_t)((x + w) * sx),
                            (int32_t)((y + 30.0f * scale) * sy)};
            SpriteRecord s{};
            s.texture = font->texture;
            s.source = source;
            s.hasSource = 1;
            s.destination = dest;
            // Unpacks from the lowest byte up: for 0xff8090a0, element 0 is 0xa0 / 255, about
            // 0.63, and element 3 is 1.0.
            for (int k = 0; k < 4; ++k)
                s.colour[k] = (float)((colour >> (8 * k)) & 0xFFu) / 255.0f;
            s.effects = kFlipVertically;
            s.layerDepth = depth;
            s.samplerMode = font->pointSample;
            host_Application->QueueSprite(s);
        }
        x += w;
    }
}

// ---------------------------------------------------------------------------
// Materials and the cursor

void dbgtext_LoadFont()
{
    DebugFont();
}

void dbgtext_LoadConsoleFont()
{
    if (Stale(gConsoleFont))
        gConsoleFont = host_CreateMaterialHandle(path_Resource(CONSOLE_FONT_NAME, kDefaultFolder), kDebugTextMaterial, 2);
}

// Clears only the cached pointer. The next call that needs the font creates a new handle.
void dbgtext_ForgetFont()
{
    gDebugFont = nullptr;
}

void dbgtext_ResetCursor()
{
    dbgtext_Cursor = DebugCursor{20.0f, 40.0f};
}

// ---------------------------------------------------------------------------
// Text through the UI printers: the formatted text goes on as text.

void dbgtext_Printf(float x, float y, float, float scale, uint32_t colour, const char* format, ...)
{
    DBG_FORMAT(DebugTextBuffer, format);
    ui_PrintScaled(11, (uint8_t)(colour >> 24), 0, math_TruncF(x), math_TruncF(y), 3.0f * scale, 2, "%s",
                   DebugTextBuffer);
}

void dbgtext_WorldLabel(float x, float y, float z, float scale, uint32_t colour, const char* format, ...)
{
    // Checked before formatting, so with the HUD off DebugTextBuffer keeps its earlier text.
    if (save_Options.hudMode == 0)
        return;
    DBG_FORMAT(DebugTextBuffer, format);
    // Coordinates are cut to 16 bits, so values beyond that range wrap around: 40000 becomes
    // -25536.
    const FixedVec3L v = ToView(wrap_To16(math_TruncF(x)), wrap_To16(math_TruncF(y)), wrap_To16(math_TruncF(z)));
    // Points at this view depth or nearer are dropped, unlike in DrawCentred, which clamps them.
    if (v.z <= 460)
        return;
    int32_t w = 0, h = 0;
    dbgtext_MeasureText(scale, &w, &h, DebugTextBuffer);
    // The label is centred across the point and sits above it, as half the width but the full
    // height is subtracted. The offsets are in view units, and the view depth goes along to the
    // printer.
    ui_PrintAtFloat(colour, 0, (float)(v.x - w / 2), (float)(v.y - h), (float)v.z, 1.5f * scale, 2, "%s",
                    DebugTextBuffer);
}

// Discards its input, but callers still evaluate the arguments, so any side effects in them
// remain.
void dbgtext_TracePrintf(const char*, ...) {}

// ---------------------------------------------------------------------------
// Measuring

void dbgtext_MeasureText(float scale, int32_t* width, int32_t* height, const char* text)
{
    float h = 30.0f * scale, line = 0.0f, widest = 0.0f;
    for (const unsigned char* p = (const unsigned char*)(text ? text : ""); *p; ++p) {
        if (*p == '\n') {
            line = 0.0f;
            h += 30.0f * scale;
        } else if (*p == ' ') {
            line += 12.0f * scale;
        } else {
            line += kGlyphs.propWidth[*p] * 255.0f * scale;
        }
        widest = std::max(widest, line);
    }
    if (width)
        *width = math_TruncF(widest);
    if (height)
        *height = math_TruncF(h);
}

void dbgtext_MeasurePrintfScaled(float scale, int32_t* width, int32_t* height, const char* format, ...)
{
    DBG_FORMAT(DebugTextBuffer, format);
    dbgtext_MeasureText(scale, width, height, DebugTextBuffer);
}

void dbgtext_MeasureBuffer(const char* text, int32_t* width, int32_t* height)
{
    CellExtent(text, width, height);
}

// Leaves the formatted text in DebugTextBuffer, replacing what was there.
void dbgtext_MeasurePrintf(int32_t* width, int32_t* height, const char* format, ...)
{
    DBG_FORMAT(DebugTextBuffer, format);
    CellExtent(DebugTextBuffer, width, height);
}

// ---------------------------------------------------------------------------
// The clip rectangle

void dbgtext_SetClipRect(const float* x, const float* y, const float* width, const float* height)
{
    DebugClipRect.left = *x;
    DebugClipRect.top = *y;
    DebugClipRect.right = *x + *width;
    DebugClipRect.bottom = *y + *height;
    DebugClipRect.enabled = 1;
}

void dbgtext_SetClipRectInt(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const float fx = (float)x, fy = (float)y, fw = (float)width, fh = (float)height;
    dbgtext_SetClipRect(&fx, &fy, &fw, &fh);
}

void dbgtext_SetClipBox(const float* left, const float* top, const float* right, const float* bottom)
{
    DebugClipRect.left = *left;
    DebugClipRect.top = *top;
    DebugClipRect.right = *right;
    DebugClipRect.bottom = *bottom;
    DebugClipRect.enabled = 1;
}

void dbgtext_ClipOff()
{
    DebugClipRect.enabled = 0;
}

// Trims the quad and its texture coordinates in place so that the visible part of the image does
// not shift or stretch. Returns 0, with the arguments untouched, when nothing is left to draw; a
// quad that only touches an edge counts as outside.
int32_t dbgtext_ClipQuad(float* x, float* y, float* width, float* height, float* u0, float* v0, float* u1, float* v1)
{
    const DebugClipRectRecord& c = DebugClipRect;
    // Also guards the divisions below.
    if (*width <= 0.0f || *height <= 0.0f)
        return 0;
    if (*x >= c.right || *y >= c.bottom || *x + *width <= c.left || *y + *height <= c.top)
        return 0;
    // Texture change per screen pixel, taken before any cut alters the sizes. For the debug font
    // dv is negative, and the same arithmetic holds.
    const float du = (*u1 - *u0) / *width, dv = (*v1 - *v0) / *height;
    // With left = 100, x = 90, width = 20 and u from 0 to 0.2, du is 0.01 and the cut is 10: u0
    // becomes 0.1, x 100 and width 10.
    if (*x < c.left) {
        const float cut = c.left - *x;
        *u0 += cut * du;
        *width -= cut;
        *x = c.left;
    }
    // Must follow the left cut, since it builds on the updated x and u0. Continuing with right =
    // 105, the width becomes 5 and u1 = 0.1 + 0.05 = 0.15.
    if (*x + *width > c.right) {
        *width = c.right - *x;
        *u1 = *u0 + *width * du;
    }
    if (*y < c.top) {
        const float cut = c.top - *y;
        *v0 += cut * dv;
        *height -= cut;
        *y = c.top;
    }
    if (*y + *height > c.bottom) {
        *height = c.bottom - *y;
        *v1 = *v0 + *height * dv;
    }
    return 1;
}
