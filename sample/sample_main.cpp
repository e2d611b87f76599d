// qvk_sample <bindir>: writes the sample resource tree into <bindir>/res/.
#include "sample/sample.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qvk_sample <bindir>\n");
        return 2;
    }
    const std::string res = std::string(argv[1]) + "/res";
    bool ok = sample_WriteFonts(res);
    ok = sample_WriteSounds(res) && ok;
    ok = sample_WriteDebugText(res) && ok;
    ok = sample_WriteLevels(res) && ok;
    ok = sample_WriteEffects(res) && ok;
    ok = sample_WriteSpriteLayouts(res) && ok;
    ok = sample_WriteHudIcons(res) && ok;
    return ok ? 0 : 1;
}
