// The front end's pictures for the sample tree: every named image, load
// screen and score screen in a colour of its own with its number and name on
// a small tab in a corner, shaped like what it stands for: panels where the
// screens draw a picture, frames, masks and foregrounds open where a screen
// shows something through them, bars and bands where the screens draw
// those, arrows pointing their way, the sprite pages as sheets of the glyphs their cells stand for; and
// the button glyphs of the seven device folders as key caps with their
// button's letters.
#include "sample/sample.h"

#include "filesys.h"
#include "frontend/front_assets.h"
#include "frontend/lang.h"
#include "support/images.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The sprite pages: 256 x 256 console texels at four times that (a sprite
// reads its texels at four times its cell), in the cells of their layout
// files (sample/front_layouts.cpp).
constexpr int kPageSize = 1024;
constexpr int kTexels = 4;

struct Size {
    int w, h;
};

// Sizes in the proportions the screens draw each picture at, kept small.
Size SizeOf(int image)
{
    if (image == 0 || image == 1 || image == 3)
        return {kPageSize, kPageSize};  // pages of the sprite layouts
    // Full-screen pictures, the selection pages' backdrop among them.
    if (image == 4 || image == 5 || image == 164 || image == 165 || image == 175)
        return {480, 270};
    if (image >= FRONT_LOAD_SCREEN_IMAGE && image < FRONT_LOAD_SCREEN_IMAGE + FRONT_LOAD_SCREEN_COUNT)
        return {256, 112};
    if (image >= FRONT_SCORE_SCREEN_IMAGE && image < FRONT_SCORE_SCREEN_IMAGE + FRONT_SCORE_SCREEN_COUNT)
        return {278, 248};
    if ((image >= 121 && image <= 162) || (image >= 227 && image <= 233))
        return {240, 136};
    if (image == 166)
        return {1024, 136};
    if (image == 167 || image == 168)
        return {260, 42};
    if ((image >= 169 && image <= 173) || (image >= 193 && image <= 200))
        return {100, 108};
    if (image >= 201 && image <= 226)
        return {160, 200};
    if (image == 183 || image == 184)
        return {230, 278};  // the selection card and its ground
    if (image == 191 || image == 192)
        return {201, 128};  // the card's bar details
    switch (image) {
    case 234: case 235: return {340, 186};
    case 236: return {468, 258};
    case 237: return {280, 121};
    case 238: return {312, 121};
    case 239: return {300, 134};
    case 240: return {325, 134};
    case 241: return {375, 134};
    case 242: case 243: return {395, 247};
    case 244: return {423, 75};
    case 246: return {120, 256};
    case 247: case 248: return {158, 338};
    default: return {256, 64};
    }
}

// What each cell of page `image` stands for.
std::vector<std::string> PageGlyphs(int image, int* cell)
{
    std::vector<std::string> glyphs;
    if (image == 3) {
        // winif2, sprites 232 to 283: the digits 0 to 9 first, then the level
        // select's icons, bars and frames, named by their sprite numbers;
        // the pieces the screen stretches (the frames 275 and 276, the
        // wheel bar's middle 278, the panel's edges and fill 280 to 283)
        // plain, as a number would stretch with them, and the wheel bar's
        // caps 277 and 279 too, whose numbers the middle would cut.
        *cell = 16 * kTexels;
        for (int k = 0; k < 52; ++k) {
            const int sprite = 232 + k;
            const bool plain = sprite >= 275;
            glyphs.push_back(k < 10 ? std::string(1, (char)('0' + k)) : plain ? std::string() : std::to_string(sprite));
        }
    } else if (image == 1) {
        // winif0, sprites 154 to 211 in 8-texel cells: the console font from
        // sprite 133 + its character (the digits at 181 to 190), the default
        // panel's nine pieces at 157 to 165 (filled apart).
        *cell = 8 * kTexels;
        for (int k = 0; k < 58; ++k) {
            const int c = 154 + k - 133;
            glyphs.push_back(c > 32 && c < 127 ? std::string(1, (char)c) : std::string());
        }
    } else {
        // winsys0, sprites 1 to 153 in 16-texel cells, named by number.
        *cell = 16 * kTexels;
        for (int k = 0; k < 153; ++k)
            glyphs.push_back(std::to_string(1 + k));
    }
    return glyphs;
}

// The digits' ink: amber, apart from the white of the texts and the light
// grey of the level select's pieces.
constexpr PanelColour kDigitInk{255, 200, 0};

bool WritePage(const std::string& path, int image, const std::vector<std::string>& lines)
{
    TestImage page(kPageSize, kPageSize);
    int cell = 0;
    const std::vector<std::string> glyphs = PageGlyphs(image, &cell);
    if (image == 1)
        DrawPanelCells(page, cell, 157 - 154, 9, PanelColour{60, 70, 110});
    if (image == 3)  // the level select's pieces, tinted by the screen
        DrawPanelCells(page, cell, 10, 42, PanelColour{225, 225, 225});
    return DrawGlyphSheet(page, cell, glyphs, image == 3 ? kDigitInk : PanelColour{255, 255, 255},
                          LabelledPanelColour(image), lines) &&
           WritePng(path, page);
}

// Pictures that a screen draws in front of something it means to show.
enum class Shape { Panel, Frame, Bars, Stripe, Ramp, Arrow };
// The way the arrows of the selection pages and the gallery point.
char ArrowDirection(int image)
{
    switch (image) {
    case 169: case 172: case 193: case 197: return 'l';
    case 170: case 173: case 194: case 198: return 'r';
    case 195: case 199: return 'u';
    case 196: case 200: return 'd';
    default: return 0;
    }
}
Shape ShapeOf(int image)
{
    if (ArrowDirection(image))
        return Shape::Arrow;
    switch (image) {
    case 165:  // the load screens' foreground: windows over the picture, bar and tally
    case 167:  // the bar's mask over its fill
    case 183:  // the selection card's frame over the portrait
        return Shape::Frame;
    case 191: case 192:  // the white bar details over the portrait
        return Shape::Bars;
    case 247: case 248:  // the tally's score line and diagonal bands
        return Shape::Stripe;
    case 166:  // the bar's fill, read from a sliding window
        return Shape::Ramp;
    default: return Shape::Panel;
    }
}

// The colour of a picture: its own, but white for the tally's bands, which
// the screen draws tinted in its dark red.
PanelColour PictureColour(int image)
{
    if (image == 248)
        return PanelColour{255, 255, 255};
    return LabelledPanelColour(image);
}

bool WritePanel(const std::string& path, int image, const std::vector<std::string>& lines)
{
    if (image == 0 || image == 1 || image == 3)
        return WritePage(path, image, lines);
    const Size s = SizeOf(image);
    TestImage picture(s.w, s.h);
    const PanelColour colour = PictureColour(image);
    bool ok = false;
    switch (ShapeOf(image)) {
    case Shape::Frame: {
        // The foreground keeps a narrow border; the mask and the card frame
        // a rim of about a tenth of their height.
        const int border = image == 165 ? std::max(2, s.h / 40) : std::max(2, s.h / 10);
        ok = DrawLabelledFrame(picture, colour, border, lines);
        break;
    }
    case Shape::Bars: ok = DrawLabelledBars(picture, colour, 2, lines); break;
    case Shape::Arrow: ok = DrawLabelledArrow(picture, colour, ArrowDirection(image), lines); break;
    case Shape::Stripe: ok = DrawLabelledStripe(picture, colour, lines); break;
    case Shape::Ramp:
        // The level gauges read columns 200 to 805, the load bar a window of
        // 967 from its progress on: open before column 200, so the bar
        // fills as the window moves on.
        ok = DrawLabelledRamp(picture, colour, 200, lines);
        break;
    case Shape::Panel:
        // The message, game-over and level-start boxes print from their top
        // left corner.
        ok = DrawLabelledPanel(picture, colour, lines, image == 237 || image == 238);
        break;
    }
    return ok && WritePng(path, picture);
}

std::string Base(const std::string& file)
{
    const size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// The buttons of each family for the actions Lock, Block, Jump, Attack 1 to
// 3, HUD Toggle and Force, and the name on its device picture.
struct Family {
    ResourceType type;
    const char* device;
    const char* buttons[GLYPH_ACTIONS];
};
const Family kFamilies[] = {
    {GLYPH_GENERIC, "controller", {"RB", "LB", "A", "X", "Y", "B", "View", "LT"}},
    {GLYPH_KEYBOARD, "keyboard", {"H", "Shift", "Space", "J", "K", "L", "T", "Shift"}},
    {GLYPH_PS4, "PS4 pad", {"R1", "L1", "X", "Sq", "Tri", "O", "Share", "L2"}},
    {GLYPH_PS5, "PS5 pad", {"R1", "L1", "X", "Sq", "Tri", "O", "Create", "L2"}},
    {GLYPH_JOYCON, "Joy-Con", {"R", "L", "B", "Y", "X", "A", "-", "ZL"}},
    {GLYPH_SWITCH_PRO, "Pro pad", {"R", "L", "B", "Y", "X", "A", "-", "ZL"}},
    {GLYPH_XBOX, "Series X pad", {"RB", "LB", "A", "X", "Y", "B", "View", "LT"}},
};

bool WriteKey(const std::string& path, const std::string& label)
{
    TestImage key(128, 128);
    return DrawKeyCap(key, label) && WritePng(path, key);
}

} // namespace

uint32_t sample_FrontImageColour(int image)
{
    // A file of several images has the colour of its first.
    for (const FrontNamedImage& row : front_NamedImages)
        if (row.image == image && row.file[0]) {
            for (const FrontNamedImage& first : front_NamedImages)
                if (std::string(first.file) == row.file) {
                    image = first.image;
                    break;
                }
            break;
        }
    const PanelColour c = PictureColour(image);
    return (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b;
}

bool sample_WriteFrontImages(const std::string& resDir)
{
    const std::string front = resDir + "/front/";
    bool ok = true;
    // Rows that share a file show all their numbers.
    std::map<std::string, std::vector<int>> files;
    for (const FrontNamedImage& row : front_NamedImages)
        if (row.file[0])
            files[row.file].push_back(row.image);
    for (const auto& [file, images] : files) {
        std::string numbers;
        for (int n : images)
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
        ok = WritePanel(front + file, images.front(), {numbers, Base(file)}) && ok;
    }
    for (int j = 0; j < FRONT_LOAD_SCREEN_COUNT; ++j) {
        const int image = FRONT_LOAD_SCREEN_IMAGE + j;
        const std::string name = front_LoadScreenNames[j];
        ok = WritePanel(front + "loadscreens/src/orig/" + name + ".png", image, {std::to_string(image), name}) && ok;
    }
    for (int k = 0; k < FRONT_SCORE_SCREEN_COUNT; ++k) {
        const int image = FRONT_SCORE_SCREEN_IMAGE + k;
        const std::string name = front_ScoreScreenNames[k];
        ok = WritePanel(front + "scorescreen/" + name + ".png", image, {std::to_string(image), name}) && ok;
    }
    // Glyphs, named by the English action texts.
    for (const Family& f : kFamilies) {
        const std::string folder = resDir + "/" + path_ResourceFolder(f.type);
        for (int e = 0; e < GLYPH_ACTIONS; ++e)
            ok = WriteKey(folder + lang_SourceTable[front_GlyphTexts[e]] + ".png", f.buttons[e]) && ok;
        TestImage device(342, 232);
        ok = DrawLabelledPanel(device, PanelColour{70, 80, 96}, {f.device}) &&
             WritePng(folder + front_GlyphDeviceName + ".png", device) && ok;
        if (f.type == GLYPH_KEYBOARD) {
            ok = WriteKey(folder + front_GlyphEscapeName + ".png", "Esc") && ok;
            for (int k = 0; k < FRONT_KEY_IMAGES; ++k)
                ok = WriteKey(folder + front_KeyImageNames[k] + ".png", std::string(1, front_KeyImageNames[k][0])) &&
                     ok;
        }
    }
    if (!ok)
        std::fprintf(stderr, "qvk_sample: cannot write the front-end pictures in %s\n", resDir.c_str());
    return ok;
}
