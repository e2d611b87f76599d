// qvk_sample <bindir>: writes the sample resource tree into <bindir>/res/.
// qvk_sample --colour <n>: prints the colour of front-end picture n as
// "R G B" (for the end-to-end tests' screenshots).
// qvk_sample --figure <n>: the same for the figure of player character n
// (0..8); any other n gives the guards' colour.
// qvk_sample --hall <n>: the same for the walls of level n's hall.
// qvk_sample --beast: the same for the race's riding beasts.
#include "sample/sample.h"

#include "support/level_tree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int PrintRgb(uint32_t c)
{
    std::printf("%u %u %u\n", (unsigned)(c >> 16), (unsigned)(c >> 8 & 0xff), (unsigned)(c & 0xff));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--beast") == 0)
        return PrintRgb(kSampleBeastColour);
    const bool figure = argc == 3 && std::strcmp(argv[1], "--figure") == 0;
    const bool hall = argc == 3 && std::strcmp(argv[1], "--hall") == 0;
    if (figure || hall || (argc == 3 && std::strcmp(argv[1], "--colour") == 0)) {
        const int n = std::atoi(argv[2]);
        const uint32_t c = hall     ? sample_HallColour(n)
                           : !figure ? sample_FrontImageColour(n)
                           : n >= 0 && n <= 8 ? SampleFighterColour(n)
                                              : kSampleGuardColour;
        return PrintRgb(c);
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: qvk_sample <bindir> | --colour <n> | --figure <n> | --hall <n> | --beast\n");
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
    ok = sample_WriteFrontImages(res) && ok;
    ok = sample_WriteMovies(res) && ok;
    return ok ? 0 : 1;
}
