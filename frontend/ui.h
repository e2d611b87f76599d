// The 2D user interface: layout on the 1080-line virtual screen, the UI text
// printers and their fonts, and the UI sprites, panels and backdrops.
#pragma once

#include "frontend/front.h"
#include "types.h"

#include <cstddef>
#include <cstdint>

typedef struct _TTF_Font TTF_Font;

// ---------------------------------------------------------------------------
// Layout. Coordinates are authored for a screen 1080 lines high; the window
// size W x H comes fresh from the live options record at every call.

// UiScale (H / 1080) and UiScale169 (the scale of the centred 16:9 safe
// area), with ui_GetScaleY and ui_GetScale169 that the main loop stores them
// from at every pass, are declared in front.h.

// The largest 16:9 rectangle centred in the window.
struct UiSafeArea {
    float x, y, width, height;
};
UiSafeArea ui_GetSafeArea();

// Anchors 0..8: top-left, top-centre, top-right, middle-left, centre,
// middle-right, bottom-left, bottom-centre, bottom-right. Right and bottom
// anchors measure inwards from the edge; any other code only scales. Each
// changes its arguments in place and answers the last value written.
float ui_AnchorPoint(float* x, float* y, int32_t anchor);
float ui_AnchorRect(float* x, float* y, float* width, float* height, int32_t anchor);
float ui_AnchorRect169(float* x, float* y, float* width, float* height, int32_t anchor);
float ui_AnchorPoint169(float* x, float* y, int32_t anchor);
// As ui_AnchorPoint169 for screens laid out in console coordinates: the
// safe area's offset is divided by the UI texel scales.
float ui_AnchorPoint169Tex(float* x, float* y, int32_t anchor);
float ui_ScaleOffset(float* x, float* y, float offsetX, float offsetY);
float ui_ScaleOffset169(float* x, float* y, float offsetX, float offsetY);

// ---------------------------------------------------------------------------
// Text. Colours are indices into UiColourTable (0xAABBGGRR words); alignment
// flags: low 7 bits 0 left, 1 right (x is the right edge), 2 centre.

constexpr int32_t UI_COLOUR_COUNT = 17;
extern const uint32_t UiColourTable[UI_COLOUR_COUNT];

// The font type of the last print and its font.
extern int32_t UiFontType;
extern TTF_Font* UiCurrentFont;

// The TrueType prints answer the measured width in pixels; x and y are
// pixels. Output past 511 bytes is cut.
int32_t ui_Print(int32_t colour, uint32_t flags, int32_t x, int32_t y, int32_t fontType, const char* format, ...)
    __attribute__((format(printf, 6, 7)));
int32_t ui_PrintScaledEx(int32_t colour, uint8_t alpha, uint32_t flags, int32_t x, int32_t y, float size,
                         int32_t fontType, float layerDepth, const char* format, ...)
    __attribute__((format(printf, 9, 10)));
int32_t ui_PrintScaled169(int32_t colour, uint8_t alpha, uint32_t flags, int32_t x, int32_t y, float size,
                          int32_t fontType, const char* format, ...) __attribute__((format(printf, 8, 9)));
int32_t ui_PrintScaled169Ex(int32_t colour, uint8_t alpha, uint32_t flags, int32_t x, int32_t y, float size,
                            int32_t fontType, float layerDepth, const char* format, ...)
    __attribute__((format(printf, 9, 10)));
// (ui_PrintScaled and ui_PrintAtFloat are declared in front.h.)

// The font of a type (0 regular, 1 light or italic, 2 bold; others 0) for
// the options' language, opened at the size of its first request.
TTF_Font* ui_GetFont(int32_t fontType, int32_t pixelSize);
void ui_ResetFont(int32_t language);

// A new NUL-terminated UTF-16 copy of the UTF-8 text, freed with delete[];
// malformed text gives "ERROR". Answers the code units written.
int32_t ui_Utf8ToUtf16(const char* text, char16_t** out);
// Width of the last line and the summed ink height of all lines; null
// arguments print a message and leave the outputs untouched.
void ui_MeasureText(TTF_Font* font, int32_t pixelSize, const char16_t* text, int32_t* width, int32_t* height);

// Glyph metrics by {code point, pixel size}, whatever the font.
struct TextMetrics {
    int32_t minX, maxX, minY, maxY, advance;
};
void ui_ClearTextMetrics();
size_t ui_TextMetricsCount();

// The sprite-font print: the debug text at scale 0.75, formatted into 256
// bytes. Flag 0x100 draws at UiLayerDepth and lowers it by 1.0.
int32_t ui_PrintSpriteFont(int32_t colour, uint32_t flags, int32_t x, int32_t y, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int32_t ui_PrintSpriteFontScaled(int32_t colour, uint32_t flags, int32_t x, int32_t y, float size,
                                 const char* format, ...) __attribute__((format(printf, 6, 7)));
int32_t ui_PrintSpriteFontFixed(int32_t colour, uint32_t flags, int32_t x, int32_t y, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// The console-era bitmap font drawn from UI sprites; scale in 4.12.
// Flags: 1 right, 2 centre, 4 fixed width 10, 0x20 wrap the pen back,
// 0x40 line feeds as spaces. Answers the width of the first line.
int32_t ui_PrintBitmap(int32_t intensity, int32_t colour, uint32_t flags, int32_t x, int32_t y, const char* format,
                       ...) __attribute__((format(printf, 6, 7)));
int32_t ui_DrawBitmapText(int32_t scale, int32_t intensity, int32_t colour, uint32_t flags, int32_t x, int32_t y,
                          const char* text);
// The UI sprite of a bitmap-font character.
int32_t ui_BitmapSprite(uint8_t c);
// The drawing loop of ui_DrawBitmapText alone (no measuring or alignment).
void ui_DrawBitmapTextUnmeasured(int32_t scale, int32_t intensity, int32_t colour, uint32_t flags, int32_t x,
                                 int32_t y, const char* text);
// One bitmap glyph at the pen, which moves on by its width + 2.
void ui_DrawBitmapGlyph(uint8_t c, int32_t* penX, int32_t y, int32_t red, int32_t green, int32_t blue);
// The UI-sprite widths + 1 of a formatted text.
int32_t ui_MeasureSpriteText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Debug-font advances times |size|.
void ui_AddBitmapAdvance(float* pen, uint8_t c, float size);
int32_t ui_MeasureBitmapPrintf(float size, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Lays the text out (lines 24 x size high, alignment as the prints) and
// answers its width; draws nothing.
int32_t ui_LayoutBitmapText(uint32_t flags, float x, float y, float size, const char* text);

// Lower-cases in place (per byte, C locale) and answers the same storage.
char* ui_LowerCaseString(char* text);

// ---------------------------------------------------------------------------
// Sprites. The table describes rectangles of the front-end texture pages in
// the console layout; the pages are stored at four times that resolution.

struct UiSpriteEntry {
    uint16_t baseline; // low byte: a bitmap-font glyph's baseline
    uint16_t page;     // front-end image number
    uint16_t v, u;
    uint16_t height, width;
};
constexpr int32_t UI_SPRITE_COUNT = 2048;
extern UiSpriteEntry UiSpriteTable[UI_SPRITE_COUNT];

// Id bits: the low 11 the table index, 0x2000 alpha 200, 0x8000 mirrored.
constexpr int32_t UI_SPRITE_INDEX_MASK = 0x7ff;
constexpr int32_t UI_SPRITE_ALPHA200 = 0x2000;
constexpr int32_t UI_SPRITE_MIRROR = 0x8000;

// The layer depth of the next UI sprite (reset every front-end frame).
extern float UiLayerDepth;
constexpr float UI_LAYER_DEPTH_START = 0.000101f;
// Sprite positions are multiplied by these; 3.75 and 4.5 while a screen
// lays out in console coordinates.
extern float UiTexelScaleX;
extern float UiTexelScaleY;
// The 1920 x 1080 layout over the console's 512 x 240 screen.
constexpr float UI_CONSOLE_SCALE_X = 3.75f;
constexpr float UI_CONSOLE_SCALE_Y = 4.5f;

// 0..255 as is; 0x8000 255, 0x8100 127, 0x8400 63, any other above 255: 255.
int32_t ui_AlphaFromCode(int32_t code);

// Sizes of 0 or less mean the sprite's own size x UiScale169; colours 0..255
// before UiBrightness. Each answers the drawn width in pixels.
int32_t ui_DrawSprite(int32_t id, float x, float y, float width, float height, int32_t alpha, int32_t red,
                      int32_t green, int32_t blue);
int32_t ui_DrawSpriteColour(int32_t id, float x, float y, float width, float height, int32_t alpha, int32_t colour);
int32_t ui_DrawSpriteAtDepth(int32_t id, float x, float y, float width, float height, int32_t alpha, int32_t red,
                             int32_t green, int32_t blue, float layerDepth);
int32_t ui_DrawSpriteColourAtDepth(int32_t id, float x, float y, float width, float height, int32_t alpha,
                                   int32_t colour, float layerDepth);
// At integer pixels and its own size (no texel or console factors), without
// brightness.
int32_t ui_DrawSpritePlain(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, int32_t alpha,
                           int32_t red, int32_t green, int32_t blue);

// Nine-slice panels from sprites base .. base + 8; x, y are virtual-unit
// offsets from the window centre (or from the safe area's corner).
void ui_DrawPanel(int32_t base, int32_t alpha, float x, float y, float width, float height, int32_t red,
                  int32_t green, int32_t blue);
void ui_DrawPanelDefault(float x, float y, float width, float height, int32_t red, int32_t green, int32_t blue);
void ui_DrawSafeAreaPanel(int32_t base, int32_t alpha, float x, float y, float marginX, float marginY, int32_t red,
                          int32_t green, int32_t blue);

// Records {id, x, y, w, h} ended by id 0; id 2048 sets flag bits for the
// sprites after it, id 156 is a black rectangle.
constexpr uint16_t UI_LIST_FLAGS = 2048;
constexpr uint16_t UI_LIST_BLACK = 156;
void ui_DrawSpriteList(const uint16_t* list, int32_t offsetX, int32_t offsetY);
// Clipped forms: nothing unless both switches are non-zero; the clip is in
// virtual units and cuts the destination only. The console form adds 240
// to the clip's top unless mode is set.
struct UiClipBox {
    float left, top, right, bottom;
};
void ui_DrawSpriteListClipped(const uint16_t* list, int32_t offsetX, int32_t offsetY, int32_t enable,
                              int32_t enable2, const UiClipBox* clip);
void ui_DrawSpriteListClippedConsole(const uint16_t* list, int32_t offsetX, int32_t offsetY, int32_t enable,
                                     int32_t enable2, const UiClipBox* clip, int32_t mode);

// The whole texture of a page over the safe area, behind everything.
void ui_DrawBackdrop(int32_t page);

// The sprite as a 2D polygon; flip 'H'/'h' or id bit 15 mirrors it
// horizontally, 'V'/'v' vertically. Colours 0..255 as given; the Bright
// forms add UiBrightness.
void ui_DrawSpritePolygon(int32_t id, float x, float y, float width, float height, int32_t alpha, int32_t red,
                          int32_t green, int32_t blue, char flip);
void ui_DrawSpritePolygonAtDepth(int32_t id, float x, float y, float width, float height, int32_t alpha,
                                 int32_t red, int32_t green, int32_t blue, char flip, float layerDepth);
void ui_DrawSpritePolygonBright(int32_t id, float x, float y, float width, float height, int32_t alpha,
                                int32_t red, int32_t green, int32_t blue, char flip);
void ui_DrawSpritePolygonAtDepthBright(int32_t id, float x, float y, float width, float height, int32_t alpha,
                                       int32_t red, int32_t green, int32_t blue, char flip, float layerDepth);
