#include "support/images.h"

#include "support/bytes.h"
#include "support/debugfont.h"

#include <cmath>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

// Starts as transparent black. The cast comes first so that the whole product is computed in
// size_t and not in int.
TestImage::TestImage(int w, int h) : width(w), height(h), rgba((size_t)w * h * 4, 0) {}

// Red holds the column, green the row and blue their exclusive or, so a swapped channel or flipped
// row changes the values. They wrap at 256: column 300 gives red 44.
TestImage TestImage::Pattern(int w, int h, uint8_t alpha)
{
    TestImage img(w, h);
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) {
            uint8_t* p = img.at(r, c);
            p[0] = (uint8_t)c;
            p[1] = (uint8_t)r;
            p[2] = (uint8_t)(r ^ c);
            p[3] = alpha;
        }
    return img;
}

// White throughout; only alpha varies, falling linearly with the distance from the bottom right
// corner and reaching zero one image size away. With size 4, the last pixel has du = dv = 0.125,
// so glow is about 0.823 and alpha 210; the first pixel lies beyond the radius and gets 0.
TestImage TestImage::GlowQuadrant(int size)
{
    TestImage img(size, size);
    for (int r = 0; r < size; r++)
        for (int c = 0; c < size; c++) {
            const double du = 1.0 - (c + 0.5) / size, dv = 1.0 - (r + 0.5) / size;
            const double glow = 1.0 - std::sqrt(du * du + dv * dv);
            uint8_t* p = img.at(r, c);
            p[0] = p[1] = p[2] = 255;
            p[3] = (uint8_t)(glow > 0.0 ? glow * 255.0 + 0.5 : 0.0);
        }
    return img;
}

namespace {

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The error is not looked at here: if the directory is missing, the open below fails and
    // reports it.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first in the condition so that it happens after a short write too. Its
    // result counts because buffered bytes may reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

} // namespace

bool WritePng(const std::string& path, const TestImage& image)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // The surface borrows the image's pixels, so the image must outlive it and freeing the surface
    // leaves them alone. ABGR8888 names a packed word: on a little-endian machine its bytes lie in
    // memory as red, green, blue, alpha.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                                        image.height, 32, image.width * 4,
                                                        SDL_PIXELFORMAT_ABGR8888);
    if (!s)
        return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

bool WriteTga(const std::string& path, const TestImage& image, bool topDown)
{
    ByteWriter w;
    w.u8(0);  // no image id
    w.u8(0);  // no colour map
    w.u8(2);  // uncompressed true colour
    w.zeros(5);  // colour map fields
    w.u16(0);    // x origin
    w.u16(0);    // y origin
    w.u16((uint32_t)image.width).u16((uint32_t)image.height);
    w.u8(32);
    w.u8(8 | (topDown ? 0x20 : 0));  // 8 alpha bits, origin
    for (int k = 0; k < image.height; k++) {
        // The rows follow the origin bit in the header, so both settings decode to the same
        // upright picture.
        int row = topDown ? k : image.height - 1 - k;
        for (int c = 0; c < image.width; c++) {
            const uint8_t* p = image.at(row, c);
            w.u8(p[2]).u8(p[1]).u8(p[0]).u8(p[3]);
        }
    }
    return WriteBytes(path, w.out);
}

bool WriteBmp(const std::string& path, const TestImage& image)
{
    // BMP rows are padded to a multiple of four bytes: width 5 needs 15 bytes and gets a stride of
    // 16.
    uint32_t stride = ((uint32_t)image.width * 3 + 3) & ~3u;
    uint32_t dataSize = stride * (uint32_t)image.height;
    ByteWriter w;
    w.u8('B').u8('M');
    // File size, reserved word, and the offset of the pixels, which follow the 14-byte file header
    // and the 40-byte info header directly.
    w.u32(14 + 40 + dataSize).u32(0).u32(14 + 40);
    w.u32(40).u32((uint32_t)image.width).u32((uint32_t)image.height).u16(1).u16(24);
    w.u32(0);  // BI_RGB
    w.u32(dataSize).u32(2835).u32(2835).u32(0).u32(0);
    for (int k = 0; k < image.height; k++) {
        // A positive height in the header means the bottom row comes first. Alpha is dropped, as
        // the format here has 24 bits.
        const int row = image.height - 1 - k;
        for (int c = 0; c < image.width; c++) {
            const uint8_t* p = image.at(row, c);
            w.u8(p[2]).u8(p[1]).u8(p[0]);
        }
        w.zeros(stride - (uint32_t)image.width * 3);
    }
    return WriteBytes(path, w.out);
}

bool WriteDds(const std::string& path, const TestImage& image, bool bgra, bool alpha)
{
    return WriteBytes(path, DdsBytes(image, bgra, alpha));
}

std::vector<uint8_t> DdsBytes(const TestImage& image, bool bgra, bool alpha)
{
    ByteWriter w;
    w.text("DDS ", 4);
    w.u32(124);
    w.u32(0x1 | 0x2 | 0x4 | 0x1000 | 0x8);  // caps, height, width, pixel format, pitch
    w.u32((uint32_t)image.height).u32((uint32_t)image.width).u32((uint32_t)image.width * 4);
    w.u32(0);  // depth
    w.u32(1);  // levels
    w.zeros(11 * 4);
    w.u32(32);
    w.u32(0x40 | (alpha ? 0x1 : 0));  // RGB, alpha pixels
    w.u32(0).u32(32);
    // The masks apply to a little-endian word, so 0x00FF0000 picks the third byte. They must agree
    // with the byte order written in the pixel loop below.
    w.u32(bgra ? 0x00FF0000u : 0x000000FFu).u32(0x0000FF00u).u32(bgra ? 0x000000FFu : 0x00FF0000u);
    w.u32(alpha ? 0xFF000000u : 0);
    w.u32(0x1000);  // texture
    w.zeros(4 * 4);
    for (int r = 0; r < image.height; r++)
        for (int c = 0; c < image.width; c++) {
            const uint8_t* p = image.at(r, c);
            // Without alpha the fourth byte is written as 0 and its mask is 0 too, so the pixel
            // stays 32 bits wide.
            w.u8(bgra ? p[2] : p[0]).u8(p[1]).u8(bgra ? p[0] : p[2]).u8(alpha ? p[3] : 0);
        }
    return w.out;
}

// Converts hue, saturation and value to RGB, so the same n gives the same colour. For n = 0 the
// hue is 0.6, sector 0, and the value 0.55, which gives 140, 104, 49.
PanelColour LabelledPanelColour(int n)
{
    // Golden-ratio steps of the hue, saturation 0.65, value 0.55 to 0.9.
    const double hue = std::fmod(n * 0.6180339887 + 0.1, 1.0) * 6.0;
    // n * 7 % 5 runs 0, 2, 4, 1, 3, so neighbouring numbers differ in brightness as well as in
    // hue.
    const double value = 0.55 + 0.35 * ((n * 7 % 5) / 4.0);
    const double saturation = 0.65;
    const int sector = (int)hue;
    const double f = hue - sector;
    const double p = value * (1 - saturation), q = value * (1 - saturation * f),
                 t = value * (1 - saturation * (1 - f));
    // These are the values of sector 0, which the default case leaves as they are.
    double r = value, g = t, b = p;
    switch (sector) {
    case 1: r = q, g = value, b = p; break;
    case 2: r = p, g = value, b = t; break;
    case 3: r = p, g = q, b = value; break;
    case 4: r = t, g = p, b = value; break;
    case 5: r = value, g = p, b = q; break;
    default: break;
    }
    return {(uint8_t)std::lround(r * 255), (uint8_t)std::lround(g * 255), (uint8_t)std::lround(b * 255)};
}

namespace {

// Each line of text, centred, as large as fits the box; blended over the
// image in the colour. A label (`label`) that would not fit its box even at
// the smallest size keeps its first lines only, as many as fit, and stays
// inside the image, so that what it shows is whole.
bool DrawLines(TestImage& image, const std::vector<std::string>& all, int left, int top, int width, int height,
               PanelColour ink, bool label = false)
{
    if (all.empty())
        return true;
    // Only a call that started SDL_ttf shuts it down again; otherwise a caller's open fonts would
    // lose the library.
    const bool started = TTF_WasInit() == 0;
    if (started && TTF_Init() != 0)
        return false;
    constexpr int kProbe = 32;
    constexpr int kSmallest = 6;
    TTF_Font* probe = TTF_OpenFont(kNotoSansPath, kProbe);
    if (!probe) {
        if (started)
            TTF_Quit();
        return false;
    }
    std::vector<std::string> lines = all;
    const int lineBox = TTF_FontLineSkip(probe);
    double fits = 0.0;
    for (;;) {
        // Starting at 1 keeps the division below from dividing by zero.
        int widest = 1;
        for (const std::string& l : lines) {
            int w = 0, h = 0;
            if (TTF_SizeUTF8(probe, l.empty() ? " " : l.c_str(), &w, &h) == 0)
                widest = std::max(widest, w);
        }
        // Text width grows roughly with the point size, so one measurement at 32 points is scaled
        // to the box, with a margin. A widest line of 200 pixels in a box of 100 gives 32 * 0.9 *
        // 100 / 200 = 14.4 points.
        const double byWidth = kProbe * 0.9 * width / widest;
        const double byHeight = kProbe * 0.85 * height / ((double)lineBox * lines.size());
        fits = std::min(byWidth, byHeight);
        if (!label || fits >= kSmallest || lines.size() == 1)
            break;
        // Dropping the last line can change both the widest line and the total height, so the loop
        // measures again. At least one line stays.
        lines.pop_back();
    }
    TTF_CloseFont(probe);
    // Text that would need less than the smallest size is drawn at that size anyway and may run
    // out of its box.
    const int points = std::max(kSmallest, (int)fits);
    TTF_Font* font = TTF_OpenFont(kNotoSansPath, points);
    bool ok = font != nullptr;
    if (font) {
        const int skip = TTF_FontLineSkip(font);
        int y = top + (height - skip * (int)lines.size()) / 2;
        // The outer max wins, so a block taller than the image starts at row 0 and loses its lower
        // end.
        if (label)
            y = std::max(0, std::min(y, image.height - skip * (int)lines.size()));
        for (const std::string& l : lines) {
            // An empty line draws nothing but still moves y on by one line. White ink is enough,
            // since only the alpha is used below.
            SDL_Surface* rendered =
                l.empty() ? nullptr : TTF_RenderUTF8_Blended(font, l.c_str(), SDL_Color{255, 255, 255, 255});
            SDL_Surface* text = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
            if (rendered)
                SDL_FreeSurface(rendered);
            if (text) {
                int x0 = left + (width - text->w) / 2;
                if (label)
                    x0 = std::max(0, std::min(x0, image.width - text->w));
                SDL_LockSurface(text);
                for (int ty = 0; ty < text->h; ++ty)
                    for (int tx = 0; tx < text->w; ++tx) {
                        const int r = y + ty, c = x0 + tx;
                        if (r < 0 || r >= image.height || c < 0 || c >= image.width)
                            continue;
                        // Alpha is the fourth byte after the conversion. Rows are stepped by pitch
                        // because a surface may pad them.
                        const uint8_t a = static_cast<const uint8_t*>(text->pixels)[(size_t)ty * text->pitch +
                                                                                      (size_t)tx * 4 + 3];
                        uint8_t* d = image.at(r, c);
                        // Integer blend by coverage: a ground of 200 under black ink with a = 128
                        // becomes 200 * 127 / 255 = 99.
                        d[0] = (uint8_t)((d[0] * (255 - a) + ink.r * a) / 255);
                        d[1] = (uint8_t)((d[1] * (255 - a) + ink.g * a) / 255);
                        d[2] = (uint8_t)((d[2] * (255 - a) + ink.b * a) / 255);
                        // Text on a transparent ground becomes as opaque as its coverage, while an
                        // opaque ground stays opaque.
                        d[3] = std::max(d[3], a);
                    }
                SDL_UnlockSurface(text);
                SDL_FreeSurface(text);
            }
            y += skip;
        }
        TTF_CloseFont(font);
    }
    if (started)
        TTF_Quit();
    return ok;
}

} // namespace

namespace {

PanelColour Half(PanelColour c)
{
    return {(uint8_t)(c.r / 2), (uint8_t)(c.g / 2), (uint8_t)(c.b / 2)};
}

// Replaces all four bytes without blending; r and c must lie inside the image.
void Put(TestImage& image, int r, int c, PanelColour colour, uint8_t alpha = 255)
{
    uint8_t* p = image.at(r, c);
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = alpha;
}

// Black or white, whichever reads better on the colour.
PanelColour InkOn(PanelColour c)
{
    // The weights add up to 1000, so luma stays within 0 to 255. Pure red gives 76 and white ink,
    // yellow gives 225 and black ink.
    const int luma = (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
    return luma > 140 ? PanelColour{0, 0, 0} : PanelColour{255, 255, 255};
}

int FrameWidth(const TestImage& image)
{
    // A 480 by 240 image gets a frame of 10; below 48 pixels on the shorter side it is 1.
    return std::max(1, std::min(image.width, image.height) / 24);
}

// The label: a small opaque tab of the darker colour in the top left corner
// (or the bottom right or top right one), a sixth of the width and a twelfth of the
// height at most, so that the texts a screen prints over the picture stay clear of
// it.
enum class Corner { TopLeft, BottomRight, TopRight };

bool DrawLabel(TestImage& image, PanelColour colour, const std::vector<std::string>& lines, Corner corner)
{
    // Without lines there is no tab either, and the picture stays unmarked.
    if (lines.empty())
        return true;
    // For 480 by 240 the tab is 80 by 20. The lower bounds of 8 and 6 outweigh the shares on tiny
    // images.
    const int w = std::max(8, image.width / 6), h = std::max(6, std::min(image.height / 12, w / 2));
    const int left = corner == Corner::TopLeft ? 0 : image.width - w;
    const int top = corner == Corner::BottomRight ? image.height - h : 0;
    const PanelColour tab = Half(colour);
    for (int r = top; r < top + h && r < image.height; ++r)
        for (int c = left; c < left + w && c < image.width; ++c)
            Put(image, r, c, tab);
    const int pad = std::max(1, h / 12);
    return DrawLines(image, lines, left + pad, top + pad, w - 2 * pad, h - 2 * pad, InkOn(tab), true);
}

} // namespace

bool DrawLabelledPanel(TestImage& image, PanelColour colour, const std::vector<std::string>& lines, bool bottomRight)
{
    const int frame = FrameWidth(image);
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c) {
            const bool edge = r < frame || c < frame || r >= image.height - frame || c >= image.width - frame;
            Put(image, r, c, edge ? Half(colour) : colour);
        }
    return DrawLabel(image, colour, lines, bottomRight ? Corner::BottomRight : Corner::TopLeft);
}

bool DrawLabelledFrame(TestImage& image, PanelColour colour, int border, const std::vector<std::string>& lines)
{
    const int edge = std::max(1, border / 4);
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c) {
            // Distance to the nearest edge, 0 on the outermost pixels. With border 8 the edge is
            // 2: distances 0, 1, 6 and 7 are dark, 2 to 5 take the colour, and from 8 on the
            // picture is open.
            const int d = std::min({r, c, image.height - 1 - r, image.width - 1 - c});
            if (d >= border)
                Put(image, r, c, PanelColour{0, 0, 0}, 0);
            else
                Put(image, r, c, d < edge || d >= border - edge ? Half(colour) : colour);
        }
    return DrawLabel(image, colour, lines, Corner::TopLeft);
}

bool DrawLabelledBars(TestImage& image, PanelColour colour, int bars, const std::vector<std::string>& lines)
{
    const int thick = std::max(1, image.height / 40);
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c) {
            bool bar = false;
            // The bars divide the height into bars + 1 parts. At height 240 with two bars the
            // centres are rows 80 and 160, and thick is 6, so the first covers rows 75 to 85.
            for (int k = 1; k <= bars; ++k)
                bar = bar || std::abs(r - image.height * k / (bars + 1)) < thick;
            Put(image, r, c, bar ? colour : PanelColour{0, 0, 0}, bar ? 255 : 0);
        }
    return DrawLabel(image, colour, lines, Corner::BottomRight);
}

bool DrawLabelledStripe(TestImage& image, PanelColour colour, const std::vector<std::string>& lines)
{
    // From the bottom left corner to the top right one, a fifth of the
    // width across.
    const double half = image.width / 10.0;
    for (int r = 0; r < image.height; ++r) {
        // The centre moves left as the rows go down: in a 100 by 100 image from 99.5 in the top
        // row to 0.5 in the bottom one. The band reaches 10 to each side, darker beyond 8.
        const double centre = image.width * (1.0 - (r + 0.5) / image.height);
        for (int c = 0; c < image.width; ++c) {
            const double d = std::abs(c + 0.5 - centre);
            Put(image, r, c, d < half * 0.8 ? colour : Half(colour), d < half ? 255 : 0);
        }
    }
    // On the band's upper end: the corners beside it are open, and what
    // shows there is the screen's.
    return DrawLabel(image, colour, lines, Corner::TopRight);
}

bool DrawLabelledArrow(TestImage& image, PanelColour colour, char direction, const std::vector<std::string>& lines)
{
    // A direction other than 'l', 'r' or 'u' is drawn as pointing down.
    const bool across = direction == 'l' || direction == 'r';
    const double length = across ? image.width : image.height, breadth = across ? image.height : image.width;
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c) {
            // How far along from the tip, and how far off the middle line,
            // both as shares of the arrow's length and half breadth.
            const double x = c + 0.5, y = r + 0.5;
            const double along = direction == 'l' ? x : direction == 'r' ? length - x : direction == 'u' ? y : length - y;
            const double off = std::abs((across ? y : x) - breadth / 2) / (breadth / 2);
            // Zero on the slanted sides and positive within, as the half breadth grows in step
            // with the distance from the tip. At the broad end it is 1 - off, so the base spans
            // the full breadth.
            const double inside = along / length - off;
            Put(image, r, c, inside < 0.08 ? Half(colour) : colour, inside >= 0 ? 255 : 0);
        }
    // The label goes to the broad end, where the arrow is filled: right or bottom for 'l' and 'u',
    // left or top for the others.
    const bool tipFirst = direction == 'l' || direction == 'u';
    return DrawLabel(image, colour, lines, tipFirst ? Corner::BottomRight : Corner::TopLeft);
}

bool DrawLabelledRamp(TestImage& image, PanelColour colour, int openColumns, const std::vector<std::string>& lines)
{
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c) {
            if (c < openColumns) {
                Put(image, r, c, PanelColour{0, 0, 0}, 0);
                continue;
            }
            // Darker at the left end, the colour at the right.
            const double t = 0.5 + 0.5 * (c - openColumns) / std::max(1, image.width - 1 - openColumns);
            // The factor runs from 0.5 at the first coloured column to 1 at the last; at width 101
            // with no open columns, column 50 gets 0.75. The max above avoids dividing by zero
            // when one column is left.
            Put(image, r, c, PanelColour{(uint8_t)(colour.r * t), (uint8_t)(colour.g * t), (uint8_t)(colour.b * t)});
        }
    return DrawLabel(image, colour, lines, Corner::BottomRight);
}

bool DrawGlyphSheet(TestImage& image, int cell, const std::vector<std::string>& glyphs, PanelColour ink,
                    PanelColour colour, const std::vector<std::string>& lines)
{
    // The cell size must not be zero. A cell wider than the image still gives one cell per row.
    const int perRow = std::max(1, image.width / cell);
    bool ok = true;
    for (size_t k = 0; k < glyphs.size(); ++k) {
        // An empty string keeps its place in the numbering, so later glyphs do not move up.
        if (glyphs[k].empty())
            continue;
        // Cells count along the rows: at width 128 and cell 32, glyph 5 sits at left 32, top 32.
        const int left = (int)(k % perRow) * cell, top = (int)(k / perRow) * cell;
        // The ink given on an empty cell, black or white on a filled one.
        const uint8_t* ground = image.at(std::min(top + cell / 2, image.height - 1), std::min(left + 1, image.width - 1));
        // The ground is sampled near the cell's left side before its glyph is drawn, and a nonzero
        // alpha counts as filled.
        const PanelColour pen = ground[3] ? InkOn(PanelColour{ground[0], ground[1], ground[2]}) : ink;
        // A line's box holds more than a glyph's ink: a box a little taller
        // than the cell fills the cell with a single glyph.
        const int inset = std::max(1, cell / 16);
        // The size is in bytes, so a single character outside ASCII takes the inset box. For cell
        // 48 a single byte gets a box from 8 above the cell, 64 high, with the same centre as the
        // cell.
        const bool single = glyphs[k].size() == 1;
        const int boxTop = single ? top - cell / 6 : top + inset, boxHeight = single ? cell + cell / 3 : cell - 2 * inset;
        // The drawing stands before && so that one failure does not skip the glyphs after it.
        ok = DrawLines(image, {glyphs[k]}, left + inset, boxTop, cell - 2 * inset, boxHeight, pen) && ok;
    }
    return DrawLabel(image, colour, lines, Corner::BottomRight) && ok;
}

// Uses the same cell numbering as DrawGlyphSheet. Fill the cells before drawing the glyphs, since
// the sheet picks its ink from the ground it finds. Parts of cells beyond the image are left out.
void DrawPanelCells(TestImage& image, int cell, int first, int count, PanelColour colour)
{
    const int perRow = std::max(1, image.width / cell);
    for (int k = first; k < first + count; ++k) {
        const int left = (k % perRow) * cell, top = (k / perRow) * cell;
        for (int r = top; r < top + cell && r < image.height; ++r)
            for (int c = left; c < left + cell && c < image.width; ++c)
                Put(image, r, c, colour);
    }
}

bool DrawKeyCap(TestImage& image, const std::string& label)
{
    const int w = image.width, h = image.height;
    const double radius = std::min(w, h) * 0.2, rim = std::max(2.0, std::min(w, h) * 0.06);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // Distance outside the rounded rectangle's inner box.
            const double dx = std::max({radius - c - 0.5, c + 0.5 - (w - radius), 0.0});
            const double dy = std::max({radius - r - 0.5, r + 0.5 - (h - radius), 0.0});
            // Negative inside the key, positive outside. At 100 by 100 the radius is 20 and the
            // rim 6: the middle of the left edge gives -0.5, which is rim, and the corner pixel
            // about 7.6, which is cleared.
            const double out = std::sqrt(dx * dx + dy * dy) - radius;
            uint8_t* p = image.at(r, c);
            if (out > 0) {
                p[0] = p[1] = p[2] = p[3] = 0;
            } else if (out > -rim) {
                p[0] = p[1] = p[2] = 40;
                p[3] = 255;
            } else {
                p[0] = p[1] = p[2] = 225;
                p[3] = 255;
            }
        }
    // Keeps the text box off the rim and part of the corner rounding: 12 on each side at 100 by
    // 100, leaving 76 by 76.
    const int inset = (int)(rim + radius * 0.3);
    return DrawLines(image, {label}, inset, inset, w - 2 * inset, h - 2 * inset, PanelColour{20, 20, 20});
}
