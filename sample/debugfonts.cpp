// The debug text's images for the sample tree: the two bitmap fonts and the
// white image of its boxes, in default/; beside them the default texture
// that stands in for a level texture that cannot be had (a grey and magenta
// checker).
#include "sample/sample.h"

#include "support/debugfont.h"
#include "support/images.h"

#include <cstdio>

bool sample_WriteDebugText(const std::string& resDir)
{
    const std::string folder = resDir + "/default";
    TestImage white(4, 4);
    for (uint8_t& b : white.rgba)
        b = 255;
    bool ok = WritePng(folder + "/white.png", white);
    ok = WriteDebugFontImages(folder) && ok;
    TestImage checker(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = checker.at(y, x);
            const bool magenta = ((x / 4) ^ (y / 4)) & 1;
            p[0] = magenta ? 255 : 128;
            p[1] = magenta ? 0 : 128;
            p[2] = magenta ? 255 : 128;
            p[3] = 255;
        }
    ok = WriteTga(folder + "/o_default.tga", checker) && ok;
    if (!ok)
        std::fprintf(stderr, "qvk_sample: cannot write the debug text images in %s\n", folder.c_str());
    return ok;
}
