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
// A panel of the colour with a darker frame and the lines in its top left in
// black or white, whichever reads better; false when no font could be opened.
bool DrawLabelledPanel(TestImage& image, PanelColour colour, const std::vector<std::string>& lines);
// A key cap: a light rounded key with a dark rim and its label centred,
// transparent around it.
bool DrawKeyCap(TestImage& image, const std::string& label);
