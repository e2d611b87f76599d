// Host drawing functions that need no device: the screen-marker clamp, the
// name helpers and the bounded debug output.
#include "host/save.h"
#include "wHook.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ScreenMarkerTest, ClampsTowardsTheCentreAndFadesWithTheOvershoot)
{
    const OptionsRecord saved = save_Options;
    save_Options.width = 1920;
    save_Options.height = 1080;
    struct Case {
        int16_t x, y;
        int16_t wantX, wantY;
        int32_t alpha;
    };
    const Case cases[] = {
        {960, 540, 960, 540, 255},   // inside: left alone
        {2000, 540, 1896, 540, 151}, // level with the centre: to the side
        {0, 0, 24, 13, 231},         // corner: the side first, y still inside
        {0, -1000, 628, 8, 0},       // corner: the side leaves y outside, so the top
        {960, 1100, 960, 1072, 199}, // straight below the centre
        {500, 1100, 522, 1072, 199}, // below, along the slope (truncated towards zero)
        {-300, 540, 24, 540, 0},     // far out: transparent
    };
    for (const Case& c : cases) {
        ScreenMarker m{c.x, c.y};
        EXPECT_EQ(host_ClampScreenMarker(&m), c.alpha) << c.x << "," << c.y;
        EXPECT_EQ(m.x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(m.y, c.wantY) << c.x << "," << c.y;
    }
    // A centre in line with a marker out at the side leaves that slope
    // without a divisor: it counts as flat.
    save_Options.width = 0;
    ScreenMarker m{0, 100};
    EXPECT_EQ(host_ClampScreenMarker(&m), 231);
    EXPECT_EQ(m.x, 24);
    EXPECT_EQ(m.y, 100);
    // A huge stored size wraps in 32 bits instead of overflowing.
    save_Options.width = save_Options.height = 0x7FFFFFFF;
    m = ScreenMarker{-32768, -32768};
    EXPECT_EQ(host_ClampScreenMarker(&m), 0);
    save_Options = saved;
}

TEST(TextureNameTest, ExtensionMappingAndReplacement)
{
    struct Case {
        const char* name;
        const char* mapped;
    };
    for (Case c : {Case{"a/x_sgi.bmp", "a/x_sgi.tim"}, Case{"lvl/a.pvr", "lvl/a.tga"},
                   Case{"sgi.pvr", "sgi.tim"},          // the "tim" name no longer holds "pvr"
                   Case{"pvrsgi.x", "pvrsgi.tga"},      // both, in that order
                   Case{"plain.tga", "plain.tga"}, Case{"nodot_sgi", "nodot_sgi"}}) {
        char out[64];
        host_MapTextureExtension(c.name, out, sizeof(out));
        EXPECT_STREQ(out, c.mapped) << c.name;
    }
    char out[64];
    host_ReplaceExtension("a.b.tga", "png", out, sizeof(out));
    EXPECT_STREQ(out, "a.b.png");
    host_ReplaceExtension("name", ".tga", out, sizeof(out));
    EXPECT_STREQ(out, "name.tga");
    // A short buffer is never overrun.
    char small[6];
    host_ReplaceExtension("abcdefgh", "tga", small, sizeof(small));
    EXPECT_STREQ(small, "abcde");
    host_ReplaceExtension("ab.c", "longer", small, sizeof(small));
    EXPECT_STREQ(small, "ab.lo");

    EXPECT_STREQ(host_TrophyIdText(1), "QVK_Trophy_001");
    EXPECT_STREQ(host_TrophyIdText(43), "QVK_Trophy_043");
    EXPECT_STREQ(host_TrophyIdText(0), "");
    EXPECT_STREQ(host_TrophyIdText(44), "");
}

TEST(DebugOutputTest, FormatsAtMost255Characters)
{
    const std::string longText(300, 'q');
    testing::internal::CaptureStderr();
    EXPECT_EQ(host_DebugOutputf("%s|%d", longText.c_str(), 7), 0);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, std::string(255, 'q'));
}

} // namespace
