// The sample tree's HUD pictures, read back as the screen loads them.
#include "effects.h"
#include "game.h"
#include "sample/sample.h"
#include "support/effect_files.h"
#include "support/tempdir.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// The sample tree's HUD pictures are labelled with their number or name;
// the labels keep small to an edge that the HUD prints nothing over, so
// that no label reads as the count, score or charges printed on them:
// the counter's count and the charges sit right of the middle, the
// panel's score along its top and its bars across the middle.
TEST(HudSamplePictures, LabelsStayOffTheRowsWhereTheHudPrintsItsValues)
{
    TempDir dir;
    const std::string res = dir.path() + "res";
    ASSERT_TRUE(WriteEffectTree(res));
    ASSERT_TRUE(sample_WriteHudIcons(res));
    // Rows of the 64-row pictures, top-down, that must show no label ink.
    struct Case {
        std::string file;
        bool disc;  // an effect disc (dark ink), else a panel (light ink)
        int firstClear, lastClear;
    };
    const auto effect = [&](int m) { return res + "/effects/tga/" + filesys_EffectMaterialNames[m] + ".tga"; };
    std::vector<Case> cases = {
        {effect(43), true, 16, 63},  // the level counter
        {effect(44), true, 16, 63},  // the capital's counter
        {effect(40), true, 0, 47},   // the score panel: score, then the bars
    };
    for (int i = 0; i < HUD_CHARACTER_ICONS; ++i)
        cases.push_back({res + "/front/" + HudCharacterIconNames[i], false, 16, 63});
    for (const Case& c : cases) {
        SDL_Surface* loaded = c.disc ? IMG_LoadTyped_RW(SDL_RWFromFile(c.file.c_str(), "rb"), 1, "TGA")
                                     : IMG_Load(c.file.c_str());
        ASSERT_TRUE(loaded) << c.file;
        SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(loaded);
        ASSERT_TRUE(image) << c.file;
        ASSERT_EQ(image->h, 64) << c.file;
        const auto at = [&](int row, int column) {
            return static_cast<const uint8_t*>(image->pixels) + (size_t)row * image->pitch + (size_t)column * 4;
        };
        // A disc is never darker than half its colour, whose brightest
        // channel is full: what is darker is label ink. A panel is one
        // colour: what differs from its bottom left corner is ink.
        const uint8_t* plain = at(63, 0);
        int ink = 0;
        for (int r = c.firstClear; r <= c.lastClear; ++r)
            for (int x = 0; x < image->w; ++x) {
                const uint8_t* p = at(r, x);
                if (c.disc)
                    ink += p[3] > 0 && std::max({p[0], p[1], p[2]}) < 100;
                else
                    ink += std::abs(p[0] - plain[0]) + std::abs(p[1] - plain[1]) + std::abs(p[2] - plain[2]) > 24;
            }
        EXPECT_EQ(ink, 0) << c.file << " rows " << c.firstClear << "-" << c.lastClear;
        // And the label is there, at its edge.
        int labelled = 0;
        for (int r = 0; r < 64; ++r)
            for (int x = 0; x < image->w; ++x) {
                const uint8_t* p = at(r, x);
                labelled += c.disc ? p[3] > 0 && std::max({p[0], p[1], p[2]}) < 100
                                   : std::abs(p[0] - plain[0]) + std::abs(p[1] - plain[1]) + std::abs(p[2] - plain[2]) > 24;
            }
        EXPECT_GT(labelled, 10) << c.file;
        SDL_FreeSurface(image);
    }
}
