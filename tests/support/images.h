// Image files for tests: PNG through SDL_image, TGA and BMP by our own writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pixels as bytes R, G, B, A, rows top-down.
struct TestImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    TestImage(int w, int h);
    uint8_t* at(int row, int column) { return &rgba[((size_t)row * width + column) * 4]; }
    const uint8_t* at(int row, int column) const { return &rgba[((size_t)row * width + column) * 4]; }
    // Every pixel different: R = column, G = row, B = row ^ column, A as given.
    static TestImage Pattern(int w, int h, uint8_t alpha = 255);
    // One quadrant of a round glow: white, its alpha 255 at texture
    // coordinate (1, 1) (the last row and column) falling to 0 one
    // texture width away.
    static TestImage GlowQuadrant(int size);
};

// Each answers false when the file cannot be written.
bool WritePng(const std::string& path, const TestImage& image);
// Uncompressed 32-bit true-colour TGA, stored bottom-up unless topDown.
bool WriteTga(const std::string& path, const TestImage& image, bool topDown = false);
// 24-bit BI_RGB BMP, bottom-up, rows padded to 4 bytes; alpha is dropped.
bool WriteBmp(const std::string& path, const TestImage& image);
// Uncompressed 32-bit DDS, one level: bytes R, G, B, A, or B, G, R, A with
// bgra; without alpha the fourth byte is written 0 and declared unused.
bool WriteDds(const std::string& path, const TestImage& image, bool bgra = false, bool alpha = true);
std::vector<uint8_t> DdsBytes(const TestImage& image, bool bgra = false, bool alpha = true);

// Labelled pictures of the sample tree and the tests: plain but legible, so
// that a screenshot shows which picture is where.
struct PanelColour {
    uint8_t r, g, b;
};
// A colour of its own for picture number n: hues spread round the wheel,
// never dark, never grey.
PanelColour LabelledPanelColour(int n);
// Each labelled picture carries its lines (its number and file name) on a
// small tab of the darker colour in a corner, in black or white, whichever
// reads better; each answers false when no font could be opened.
//
// A panel of the colour with a darker frame (the label in the bottom right
// corner when asked: for a box whose texts start at its top left).
bool DrawLabelledPanel(TestImage& image, PanelColour colour, const std::vector<std::string>& lines,
                       bool bottomRight = false);
// A frame `border` pixels wide, transparent inside: what the screen draws
// behind it shows through.
bool DrawLabelledFrame(TestImage& image, PanelColour colour, int border, const std::vector<std::string>& lines);
// `bars` thin bars across, evenly spaced, transparent between them (the
// label in the bottom right corner).
bool DrawLabelledBars(TestImage& image, PanelColour colour, int bars, const std::vector<std::string>& lines);
// A band from the bottom left corner to the top right one, transparent
// beside it (the label on its upper end, in the top right corner).
bool DrawLabelledStripe(TestImage& image, PanelColour colour, const std::vector<std::string>& lines);
// A triangle pointing left, right, up or down ('l', 'r', 'u', 'd') from
// the middle of its base on the far side, transparent beside it (the label
// in the corner behind its base).
bool DrawLabelledArrow(TestImage& image, PanelColour colour, char direction, const std::vector<std::string>& lines);
// Transparent in the first `openColumns` columns, then a fill growing from
// half the colour to the whole of it (the label in the bottom right corner).
bool DrawLabelledRamp(TestImage& image, PanelColour colour, int openColumns, const std::vector<std::string>& lines);
// A sheet of square cells of `cell` pixels, row by row: cell k shows
// glyphs[k] (an empty string nothing), in the ink where the cell is
// transparent, in black or white on a cell filled before; a single
// character fills its cell. The label in the bottom right corner.
bool DrawGlyphSheet(TestImage& image, int cell, const std::vector<std::string>& glyphs, PanelColour ink,
                    PanelColour colour, const std::vector<std::string>& lines);
// Fills cells first to first + count - 1 of such a sheet with the colour.
void DrawPanelCells(TestImage& image, int cell, int first, int count, PanelColour colour);
// A key cap: a light rounded key with a dark rim and its label centred,
// transparent around it.
bool DrawKeyCap(TestImage& image, const std::string& label);
