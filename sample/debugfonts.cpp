// The debug text's images for the sample tree: the two bitmap fonts and the
// white image of its boxes, in default/.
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
    if (!ok)
        std::fprintf(stderr, "qvk_sample: cannot write the debug text images in %s\n", folder.c_str());
    return ok;
}
