// UI sprites: rectangles of the front-end texture pages drawn at a position,
// size, colour and alpha; nine-slice panels, sprite lists and backdrops; the
// UI brightness and layer depth that all UI drawing shares.
#include "frontend/ui.h"

#include "host/save.h"
#include "host/texture.h"
#include "host/texture2d.h"
#include "maths.h"
#include "wHook.h"

#include <algorithm>
#include <utility>

// Draws front-end sprites by turning a sprite id into a table entry, a page material, a source
// cell and a pixel rectangle for the host. The masked part of an id indexes the table, and flag
// bits ask for mirroring or a fixed alpha. Most rectangle draws meet in DrawSpriteCore, while the
// plain and polygon forms do their own set-up. They share the brightness, the texel scales and a
// layer depth that rises by a small step from draw to draw. The table starts empty, so it must be
// filled before sprites have a cell or a size.
UiSpriteEntry UiSpriteTable[UI_SPRITE_COUNT] = {};
// Added to colour channels by Brighten, not multiplied: colour 128 at brightness 64 becomes 192.
uint8_t UiBrightness = 128;
float UiGamma = 1.0f;
// NextLayerDepth raises this, and the layered sprite-font print lowers it by a whole 1.0.
float UiLayerDepth = UI_LAYER_DEPTH_START;
// These scale positions only; sizes use the console scales instead.
float UiTexelScaleX = 1.0f;
float UiTexelScaleY = 1.0f;

namespace {

// The white material of the front-end images.
constexpr int32_t kWhiteImage = 249;
// First of nine consecutive sprites, 157 to 165, in the row order NineSlice uses.
constexpr int32_t kDefaultPanel = 157;
constexpr int32_t kDefaultPanelAlpha = 200;

MaterialHandle PageMaterial(int32_t page)
{
    return page >= 0 && page < FRONT_IMAGE_COUNT ? FrontImageTable[page] : nullptr;
}

uint32_t SpriteWord(int32_t r, int32_t g, int32_t b, int32_t a)
{
    // Red sits in the lowest byte. The masks wrap and do not clamp, so 256 would come out as 0;
    // channels should already be within 0 to 255.
    return ((uint32_t)r & 0xFFu) | (((uint32_t)g & 0xFFu) << 8) | (((uint32_t)b & 0xFFu) << 16) |
           (((uint32_t)a & 0xFFu) << 24);
}

// 0xAARRGGBB for the primitive forms.
uint32_t PrimitiveWord(int32_t r, int32_t g, int32_t b, int32_t a)
{
    return ((uint32_t)b & 0xFFu) | (((uint32_t)g & 0xFFu) << 8) | (((uint32_t)r & 0xFFu) << 16) |
           (((uint32_t)a & 0xFFu) << 24);
}

int32_t Brighten(int32_t c)
{
    // Capped at the top only: 128 + 128 is cut to 255, while a negative sum stays negative.
    return std::min(c + (int32_t)UiBrightness, 255);
}

// A double-precision step rounded back to float.
float NextLayerDepth()
{
    // The step comes before the value is returned, so consecutive draws get rising depths. From
    // 32768 up, floats lie too far apart for the step to register.
    UiLayerDepth = (float)((double)UiLayerDepth + 0.001);
    return UiLayerDepth;
}

int32_t SpriteAlpha(int32_t id, int32_t alpha)
{
    return (id & UI_SPRITE_ALPHA200) ? 200 : ui_AlphaFromCode(alpha);
}

struct PixelClip {
    float left, top, right, bottom;
};

// The sprite of ui_DrawSprite in pixels: destination and source corners.
struct SpriteQuad {
    const UiSpriteEntry* entry;
    float x0, y0, width, height;
    float su0, sv0, su1, sv1;
};

SpriteQuad PlaceSprite(int32_t id, float x, float y, float w, float h)
{
    SpriteQuad q{};
    const UiSpriteEntry& e = UiSpriteTable[id & UI_SPRITE_INDEX_MASK];
    q.entry = &e;
    q.x0 = x * UiTexelScaleX;
    q.y0 = y * UiTexelScaleY;
    // A size above zero is taken as pixels already scaled; zero or less means the entry's own size
    // times UiScale169. An entry 32 wide at scale 0.5 gives 16 before the console scale.
    q.width = (w > 0.0f ? w : (float)e.width * UiScale169) * UI_CONSOLE_SCALE_X;
    q.height = (h > 0.0f ? h : (float)e.height * UiScale169) * UI_CONSOLE_SCALE_Y;
    // Table cells count in units of four page texels: u 10 and width 16 cover 40 to 104.
    q.su0 = (float)e.u * 4.0f;
    q.sv0 = (float)e.v * 4.0f;
    q.su1 = (float)(e.u + e.width) * 4.0f;
    q.sv1 = (float)(e.v + e.height) * 4.0f;
    if (id & UI_SPRITE_MIRROR)
        std::swap(q.su0, q.su1);
    return q;
}

// ui_DrawSprite and its depth and clip forms. The depth advances whether or
// not the page has a material.
int32_t DrawSpriteCore(int32_t id, float x, float y, float w, float h, int32_t alpha, int32_t r, int32_t g, int32_t b,
                       const float* depth, const PixelClip* clip)
{
    r = Brighten(r);
    g = Brighten(g);
    b = Brighten(b);
    const SpriteQuad q = PlaceSprite(id, x, y, w, h);
    const int32_t a = SpriteAlpha(id, alpha);
    // Taken before the sprite is tested for drawing, and even when the caller gives a depth, so
    // the depths of later sprites do not depend on clipping.
    const float layer = NextLayerDepth();
    float x0 = q.x0, y0 = q.y0, x1 = q.x0 + q.width, y1 = q.y0 + q.height;
    bool visible = true;
    if (clip) {
        x0 = std::max(x0, clip->left);
        y0 = std::max(y0, clip->top);
        x1 = std::min(x1, clip->right);
        y1 = std::min(y1, clip->bottom);
        visible = x0 < x1 && y0 < y1;
    }
    if (MaterialHandle m = PageMaterial(q.entry->page); m && visible) {
        // Corners are converted, not sizes, so neighbours that share an edge value share the pixel
        // edge too.
        const ScreenRect dst{math_TruncF(x0), math_TruncF(y0), math_TruncF(x1), math_TruncF(y1)};
        const ScreenRect src{math_TruncF(q.su0), math_TruncF(q.sv0), math_TruncF(q.su1), math_TruncF(q.sv1)};
        host_DrawMaterialRect(m, &dst, &src, SpriteWord(r, g, b, a), depth ? *depth : layer);
    }
    // The width before clipping, so a caller moving a pen by it gets the same step whether or not
    // anything was drawn.
    return math_TruncF(q.width);
}

// The nine sprites of a panel from its origin and inner size.
void NineSlice(int32_t base, int32_t alpha, float X, float Y, float c, float iw, float ih, int32_t r, int32_t g,
               int32_t b)
{
    const float sx = UI_CONSOLE_SCALE_X, sy = UI_CONSOLE_SCALE_Y;
    // The corner size is c. With c 8 and an inner width of 84 the columns start at 0, 8 and 92
    // from X, before the console scale.
    const float xs[3] = {X, X + c * sx, X + (iw + c) * sx};
    const float ys[3] = {Y, Y + c * sy, Y + (ih + c) * sy};
    // Zero lets a sprite keep its own size in that direction, so only the middle column and row
    // stretch. An inner size of zero or less also falls back to the sprite's own.
    const float ws[3] = {0.0f, iw, 0.0f};
    const float hs[3] = {0.0f, ih, 0.0f};
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t col = 0; col < 3; ++col)
            ui_DrawSprite(base + row * 3 + col, xs[col], ys[row], ws[col], hs[row], alpha, r, g, b);
}

// Records are five 16-bit values, id, x, y, width and height, and an id of 0 ends the list, so
// sprite 0 cannot be listed.
void SpriteList(const uint16_t* list, int32_t ox, int32_t oy, const PixelClip* clip)
{
    if (!list)
        return;
    const float s = UiScale169;
    const int64_t W = (uint32_t)save_Options.width, H = (uint32_t)save_Options.height;
    int32_t flagBits = 0;
    for (const uint16_t* p = list; p[0] != 0; p += 5) {
        const uint16_t id = p[0], x = p[1], y = p[2], w = p[3], h = p[4];
        if (id == UI_LIST_FLAGS) {
            // Holds for the sprites that follow until the next flag record, which replaces the
            // bits and does not add to them.
            flagBits = x;
            continue;
        }
        if (id == UI_LIST_BLACK) {
            // Black rectangles are laid on a 512 by 240 grid stretched over the window: a sum of
            // 256 at 1920 wide lands on 960.
            const int64_t left = (int64_t)wrap_To16(ox + x) * W / 512;
            const int64_t top = (int64_t)wrap_To16(oy + y) * H / 240;
            const int64_t width = (int64_t)w * W / 512, height = (int64_t)h * H / 240;
            ScreenRect dst{(int32_t)left, (int32_t)top, (int32_t)(left + width), (int32_t)(top + height)};
            const float layer = NextLayerDepth();
            if (clip) {
                dst.left = std::max(dst.left, math_TruncF(clip->left));
                dst.top = std::max(dst.top, math_TruncF(clip->top));
                dst.right = std::min(dst.right, math_TruncF(clip->right));
                dst.bottom = std::min(dst.bottom, math_TruncF(clip->bottom));
                if (dst.left >= dst.right || dst.top >= dst.bottom)
                    continue;
            }
            if (MaterialHandle white = PageMaterial(kWhiteImage))
                host_DrawMaterialRect(white, &dst, nullptr, 0xFF000000u, layer);
            continue;
        }
        // List values are scaled here but the offsets are already pixels. The id is masked first,
        // so flags come from a flag record alone. Colour 128 reaches 255 at full brightness.
        DrawSpriteCore((id & UI_SPRITE_INDEX_MASK) | flagBits, (float)x * s + (float)ox, (float)y * s + (float)oy,
                       (float)w * s, (float)h * s, 255, 128, 128, 128, nullptr, clip);
    }
}

void SpriteListClipped(const uint16_t* list, int32_t ox, int32_t oy, int32_t enable, int32_t enable2,
                       const UiClipBox* box, float topExtra)
{
    // A missing box or a zero switch draws nothing at all; it does not mean unclipped.
    if (!enable || !enable2 || !box)
        return;
    if (oy > 100000)
        oy = 0;
    const float s = UiScale169;
    // The box is in virtual units, and topExtra moves only the top edge: 240 at scale 0.5 takes
    // off 120 pixels.
    const PixelClip clip{box->left * s, (box->top + topExtra) * s, box->right * s, box->bottom * s};
    SpriteList(list, ox, oy, &clip);
}

void SpritePolygon(int32_t id, float x, float y, float w, float h, int32_t alpha, int32_t r, int32_t g, int32_t b,
                   char flip, float depth)
{
    const SpriteQuad q = PlaceSprite(id, x, y, w, h);
    const MaterialHandle m = PageMaterial(q.entry->page);
    if (!m || !m->texture || !m->texture->pixelWidth || !m->texture->pixelHeight)
        return;
    const float tw = (float)m->texture->pixelWidth, th = (float)m->texture->pixelHeight;
    // Page texels from the unmirrored corners; the flips exchange them.
    float u0 = (float)q.entry->u * 4.0f / tw, u1 = (float)(q.entry->u + q.entry->width) * 4.0f / tw;
    float v0 = (float)q.entry->v * 4.0f / th, v1 = (float)(q.entry->v + q.entry->height) * 4.0f / th;
    // The flip letter and the mirror flag are one test, so both together still flip once.
    if (flip == 'H' || flip == 'h' || (id & UI_SPRITE_MIRROR))
        std::swap(u0, u1);
    if (flip == 'V' || flip == 'v')
        std::swap(v0, v1);
    // Pixels into the 2D primitive space, which spans the frame.
    const float W = (float)(uint32_t)save_Options.width, H = (float)(uint32_t)save_Options.height;
    // A window size of zero puts the corners at 0 and avoids the division. At 1920 wide, pixel 960
    // becomes about 428.6.
    const float kx = W > 0.0f ? 857.14276f / W : 0.0f, ky = H > 0.0f ? 492.6108f / H : 0.0f;
    const float X0 = q.x0 * kx, Y0 = q.y0 * ky, X1 = (q.x0 + q.width) * kx, Y1 = (q.y0 + q.height) * ky;
    const uint32_t colour = PrimitiveWord(r, g, b, SpriteAlpha(id, alpha));
    PolygonVertex2D v[4] = {
        {X0, Y0, u0, v0, r, g, b, colour},
        {X1, Y0, u1, v0, r, g, b, colour},
        {X0, Y1, u0, v1, r, g, b, colour},
        {X1, Y1, u1, v1, r, g, b, colour},
    };
    host_DrawPolygon2D(m, 4, v, depth);
}

} // namespace

int32_t ui_AlphaFromCode(int32_t code)
{
    if (code >= 0 && code <= 255)
        return code;
    switch (code) {
    case 0x8100:
        return 127;
    case 0x8400:
        return 63;
    default:
        return 255;
    }
}

int32_t ui_SetBrightness(int32_t)
{
    // The cap is written back to UiGamma and so outlasts the call. Gamma 0.5 gives brightness 64,
    // and 1.0 gives 128.
    if (UiGamma > 1.0f)
        UiGamma = 1.0f;
    // A gamma below 0 (only the console sets one) gives no brightness.
    UiBrightness = (uint8_t)std::clamp(math_TruncF(UiGamma * 128.0f), 0, 128);
    return UiBrightness;
}

int32_t ui_DrawSprite(int32_t id, float x, float y, float width, float height, int32_t alpha, int32_t red,
                      int32_t green, int32_t blue)
{
    return DrawSpriteCore(id, x, y, width, height, alpha, red, green, blue, nullptr, nullptr);
}

int32_t ui_DrawSpriteColour(int32_t id, float x, float y, float width, float height, int32_t alpha, int32_t colour)
{
    // The index must lie inside the table. Red is the low byte, and the table's own alpha byte is
    // not used.
    const uint32_t c = UiColourTable[colour];
    return ui_DrawSprite(id, x, y, width, height, alpha, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int32_t ui_DrawSpriteAtDepth(int32_t id, float x, float y, float width, float height, int32_t alpha, int32_t red,
                             int32_t green, int32_t blue, float layerDepth)
{
    return DrawSpriteCore(id, x, y, width, height, alpha, red, green, blue, &layerDepth, nullptr);
}

int32_t ui_DrawSpriteColourAtDepth(int32_t id, float x, float y, float width, float height, int32_t alpha,
                                   int32_t colour, float layerDepth)
{
    const uint32_t c = UiColourTable[colour];
    return ui_DrawSpriteAtDepth(id, x, y, width, height, alpha, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF,
                                layerDepth);
}

int32_t ui_DrawSpritePlain(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, int32_t alpha,
                           int32_t red, int32_t green, int32_t blue)
{
    const UiSpriteEntry& e = UiSpriteTable[id & UI_SPRITE_INDEX_MASK];
    // Unlike in PlaceSprite, zero picks the entry's size unscaled, and a given size is multiplied
    // by UiScale169 here.
    const int32_t w = width == 0 ? e.width : math_TruncF((float)width * UiScale169);
    const int32_t h = height == 0 ? e.height : math_TruncF((float)height * UiScale169);
    // The pages hold four texels per console texel, as for every other
    // sprite of the same cells.
    ScreenRect src{e.u * 4, e.v * 4, (e.u + e.width) * 4, (e.v + e.height) * 4};
    if (id & UI_SPRITE_MIRROR)
        std::swap(src.left, src.right);
    const float layer = NextLayerDepth();
    if (MaterialHandle m = PageMaterial(e.page)) {
        const ScreenRect dst{x, y, wrap_Add32(x, w), wrap_Add32(y, h)};
        // Colours go in as given: the bitmap text has already added the brightness, and a second
        // addition would wash it out.
        host_DrawMaterialRect(m, &dst, &src, SpriteWord(red, green, blue, SpriteAlpha(id, alpha)), layer);
    }
    return w;
}

void ui_DrawPanel(int32_t base, int32_t alpha, float x, float y, float width, float height, int32_t red,
                  int32_t green, int32_t blue)
{
    const float s = UiScale169;
    const float W = (float)(uint32_t)save_Options.width, H = (float)(uint32_t)save_Options.height;
    const float X = x * s * UI_CONSOLE_SCALE_X + W * 0.5f;
    const float Y = y * s * UI_CONSOLE_SCALE_Y + H * 0.5f;
    // Corners are 8 units: a width of 100 at scale 1 leaves 84 in the middle.
    const float c = 8.0f * s;
    NineSlice(base, alpha, X, Y, c, width * s - 2.0f * c, height * s - 2.0f * c, red, green, blue);
}

void ui_DrawPanelDefault(float x, float y, float width, float height, int32_t red, int32_t green, int32_t blue)
{
    ui_DrawPanel(kDefaultPanel, kDefaultPanelAlpha, x, y, width, height, red, green, blue);
}

void ui_DrawSafeAreaPanel(int32_t base, int32_t alpha, float x, float y, float marginX, float marginY, int32_t red,
                          int32_t green, int32_t blue)
{
    const float s = UiScale169;
    const UiSafeArea a = ui_GetSafeArea();
    const float X = (x + marginX) * s * UI_CONSOLE_SCALE_X + a.x;
    const float Y = (y + marginY) * s * UI_CONSOLE_SCALE_Y + a.y;
    const float c = 8.0f * s;
    // Margins come off both sides, while x and y only move the panel. The area is divided by the
    // console scale because PlaceSprite multiplies sizes by it again.
    const float iw = a.width / UI_CONSOLE_SCALE_X - 2.0f * marginX * s - 2.0f * c;
    const float ih = a.height / UI_CONSOLE_SCALE_Y - 2.0f * marginY * s - 2.0f * c;
    NineSlice(base, alpha, X, Y, c, iw, ih, red, green, blue);
}

void ui_DrawSpriteList(const uint16_t* list, int32_t offsetX, int32_t offsetY)
{
    SpriteList(list, offsetX, offsetY, nullptr);
}

void ui_DrawSpriteListClipped(const uint16_t* list, int32_t offsetX, int32_t offsetY, int32_t enable,
                              int32_t enable2, const UiClipBox* clip)
{
    SpriteListClipped(list, offsetX, offsetY, enable, enable2, clip, 0.0f);
}

void ui_DrawSpriteListClippedConsole(const uint16_t* list, int32_t offsetX, int32_t offsetY, int32_t enable,
                                     int32_t enable2, const UiClipBox* clip, int32_t mode)
{
    SpriteListClipped(list, offsetX, offsetY, enable, enable2, clip, mode ? 0.0f : 240.0f);
}

void ui_DrawBackdrop(int32_t page)
{
    const MaterialHandle m = PageMaterial(page);
    if (!m)
        return;
    const UiSafeArea a = ui_GetSafeArea();
    const ScreenRect dst{math_TruncF(a.x), math_TruncF(a.y), math_TruncF(a.x + a.width),
                         math_TruncF(a.y + a.height)};
    // Fixed depth 1.0 and full white: a backdrop neither takes a layer step nor follows the
    // brightness.
    host_DrawMaterialRect(m, &dst, nullptr, 0xFFFFFFFFu, 1.0f);
}

void ui_DrawSpritePolygon(int32_t id, float x, float y, float width, float height, int32_t alpha, int32_t red,
                          int32_t green, int32_t blue, char flip)
{
    const float layer = NextLayerDepth();
    SpritePolygon(id, x, y, width, height, alpha, red, green, blue, flip, layer);
}

// Unlike ui_DrawSpriteAtDepth, this leaves UiLayerDepth alone.
void ui_DrawSpritePolygonAtDepth(int32_t id, float x, float y, float width, float height, int32_t alpha,
                                 int32_t red, int32_t green, int32_t blue, char flip, float layerDepth)
{
    SpritePolygon(id, x, y, width, height, alpha, red, green, blue, flip, layerDepth);
}

void ui_DrawSpritePolygonBright(int32_t id, float x, float y, float width, float height, int32_t alpha,
                                int32_t red, int32_t green, int32_t blue, char flip)
{
    // SpritePolygon uses colours as given, so the brightness is added here.
    ui_DrawSpritePolygon(id, x, y, width, height, alpha, Brighten(red), Brighten(green), Brighten(blue), flip);
}

void ui_DrawSpritePolygonAtDepthBright(int32_t id, float x, float y, float width, float height, int32_t alpha,
                                       int32_t red, int32_t green, int32_t blue, char flip, float layerDepth)
{
    ui_DrawSpritePolygonAtDepth(id, x, y, width, height, alpha, Brighten(red), Brighten(green), Brighten(blue), flip,
                                layerDepth);
}
