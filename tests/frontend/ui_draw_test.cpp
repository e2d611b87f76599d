// UI drawing rendered offscreen: backdrop, panel and text in their layers,
// and the order of overlapping sprites.
#include "platform/draw_fixture.h"

#include "frontend/gfx.h"
#include "frontend/lang.h"
#include "frontend/ui.h"
#include "frontend/ui_testing.h"
#include "host/save.h"
#include "support/gamefonts.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace draw_test;

// Fixture for tests that read back rendered pixels. The tests overwrite global options, image
// handles and sprite entries, so whole copies are taken in SetUp and put back in TearDown. A test
// may then change any entry without listing it for clean-up.
class UiDrawTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        savedOptions = save_Options;
        std::copy(std::begin(FrontImageTable), std::end(FrontImageTable), savedImages);
        std::copy(std::begin(UiSpriteTable), std::end(UiSpriteTable), savedSprites);
        save_Options.width = kWidth;
        save_Options.height = kHeight;
        save_Options.language = 0;
        // Both scales are worked out from the window size in the options, so width and height must
        // be set before these two calls.
        UiScale = ui_GetScaleY();
        UiScale169 = ui_GetScale169();
        // Each queued sprite moves this depth on, so every test starts from the same value and its
        // layer order does not depend on earlier tests.
        UiLayerDepth = UI_LAYER_DEPTH_START;
        ui_CloseFontsForTesting();
        ui_ClearTextMetrics();
    }
    void TearDown() override
    {
        ui_CloseFontsForTesting();
        ui_ClearTextMetrics();
        save_Options = savedOptions;
        // Puts back the handles that Page replaced, so later tests do not find this test's pages
        // in the table.
        std::copy(std::begin(savedImages), std::end(savedImages), FrontImageTable);
        std::copy(std::begin(savedSprites), std::end(savedSprites), UiSpriteTable);
        UiScale = UiScale169 = 0.0f;
        UiLayerDepth = UI_LAYER_DEPTH_START;
        DrawTest::TearDown();
    }
    // A one-colour front-end page as image number `image`.
    void Page(int32_t image, uint8_t r, uint8_t g, uint8_t b)
    {
        // Writes an opaque 8 x 8 PNG into the test's own directory and loads it through the host
        // like a real page. The helper must return void because the ASSERT macros return without a
        // value; a failed one ends this helper, not the calling test.
        TestImage picture(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint8_t* p = picture.at(y, x);
                p[0] = r;
                p[1] = g;
                p[2] = b;
                p[3] = 255;
            }
        const std::string path = dir.path() + "res/front/page" + std::to_string(image) + ".png";
        ASSERT_TRUE(WritePng(path, picture));
        FrontImageTable[image] = host_CreateMaterialHandle(path.c_str(), MATERIAL_FRONT, 0);
        ASSERT_NE(FrontImageTable[image], nullptr);
    }
    // Compares the three colour channels and ignores alpha. Each may differ by at most 23, which
    // leaves room for blending and filtering: an expected 240 accepts 217 to 255.
    static bool Near(const Rgba& c, int r, int g, int b)
    {
        return std::abs(c.r - r) < 24 && std::abs(c.g - g) < 24 && std::abs(c.b - b) < 24;
    }
    OptionsRecord savedOptions{};
    MaterialHandle savedImages[FRONT_IMAGE_COUNT] = {};
    UiSpriteEntry savedSprites[UI_SPRITE_COUNT] = {};
};

TEST_F(UiDrawTest, TextLiesOverThePanelOverTheBackdrop)
{
    InstallAtlas();
    Page(5, 255, 0, 0);
    Page(2, 0, 255, 0);
    // All nine panel pieces use page 2, which is plain green, so a pixel anywhere in the panel has
    // one expected colour.
    for (int k = 0; k < 9; ++k)
        UiSpriteTable[157 + k] = UiSpriteEntry{0, 2, 0, 0, 8, 8};
    BeginFrame();
    ui_DrawBackdrop(5);
    // 80 x 40 units about the centre: 135 x 81 pixels at this window's scale.
    ui_DrawPanel(157, 255, -40, -20, 80, 40, 128, 128, 128);
    // Flag 2 centres the text on x, which is why the scan below runs half the width to each side.
    // The text is printed after the panel and must still appear above it, although among plain
    // sprites the later one lies behind.
    const int32_t width = ui_PrintScaled169(11, 255, 2, kWidth / 2, 220, 2.5f, 0, "WWW");
    ASSERT_GT(width, 40);
    const std::vector<Rgba> frame = EndFrame();
    const UiSafeArea area = ui_GetSafeArea();
    // Row 1 is black only if the safe area starts below it, so the next check needs this margin to
    // mean anything.
    ASSERT_GT(area.y, 2.0f);
    EXPECT_EQ(Pixel(frame, 10, 1), kBlack);           // above the safe area
    EXPECT_TRUE(Near(Pixel(frame, 10, 100), 255, 0, 0)) << Pixel(frame, 10, 100);
    EXPECT_TRUE(Near(Pixel(frame, 370, 280), 0, 255, 0)) << Pixel(frame, 370, 280);
    // Neither the red backdrop nor the green panel comes near 240 in all three channels, so only
    // text pixels are counted. A minimum count is used because the exact number depends on glyph
    // shapes and edge blending.
    int text = 0;
    for (UINT y = 220; y < 260; ++y)
        for (UINT x = kWidth / 2 - width / 2; x < kWidth / 2 + width / 2; ++x)
            text += Near(Pixel(frame, x, y), 240, 240, 240);
    EXPECT_GT(text, 50);
}

TEST_F(UiDrawTest, OfTwoOverlappingSpritesTheFirstIsOnTop)
{
    Page(3, 0, 0, 255);
    Page(4, 255, 255, 0);
    // Both sprites are given 10 x 10 units, which become 37 x 45 pixels (factors 3.75 and 4.5).
    // The first covers x 100 to 137 and y 100 to 145, the second x 110 to 147 and y 110 to 155.
    // The three sampled pixels therefore lie in the first alone, in both, and in the second alone.
    UiSpriteTable[20] = UiSpriteEntry{0, 3, 0, 0, 2, 2};
    UiSpriteTable[21] = UiSpriteEntry{0, 4, 0, 0, 2, 2};
    BeginFrame();
    ui_DrawSprite(20, 100, 100, 10, 10, 255, 128, 128, 128);
    ui_DrawSprite(21, 110, 110, 10, 10, 255, 128, 128, 128);
    const std::vector<Rgba> frame = EndFrame();
    EXPECT_TRUE(Near(Pixel(frame, 105, 105), 0, 0, 255)) << Pixel(frame, 105, 105);
    EXPECT_TRUE(Near(Pixel(frame, 130, 130), 0, 0, 255)) << Pixel(frame, 130, 130); // the overlap
    EXPECT_TRUE(Near(Pixel(frame, 145, 150), 255, 255, 0)) << Pixel(frame, 145, 150);
}

TEST_F(UiDrawTest, AMissingFontDrawsNothing)
{
    InstallAtlas();
    TempDir empty;
    // Points file lookup at an empty directory, so the font cannot be found. The directory object
    // has to stay alive until the end of the test.
    path_SetBaseForTesting(empty.path().c_str());
    BeginFrame();
    // The capture starts after BeginFrame and ends right after the print, so the message searched
    // for comes from the print call.
    testing::internal::CaptureStdout();
    EXPECT_EQ(ui_PrintScaled169(11, 255, 0, 10, 10, 1.0f, 0, "Hello"), 12);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Invalid parameters"), std::string::npos);
    // The host lays out empty glyphs: nothing with an area.
    for (const SpriteRecord& s : app->spriteQueue)
        EXPECT_TRUE(s.destination.left == s.destination.right || s.destination.top == s.destination.bottom);
    const std::vector<Rgba> frame = EndFrame();
    EXPECT_EQ(std::count(frame.begin(), frame.end(), kBlack), (long)frame.size());
}

TEST_F(UiDrawTest, TheLegacyBackgroundColourChangesNoPixel)
{
    gfx_SetBackgroundColour(255, 255, 255);
    BeginFrame();
    const std::vector<Rgba> frame = EndFrame();
    // The colour is global and TearDown does not reset it, so the test does.
    gfx_SetBackgroundColour(0, 0, 0);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), kBlack), (long)frame.size());
}

TEST_F(UiDrawTest, ALabelInEachLanguagePrintsWithItsGlyphs)
{
    for (const GameFont& f : kGameFonts)
        ASSERT_TRUE(CopyFontAs(f.source, dir.path() + "res/font", f.name));
    InstallAtlas();
    const int32_t saved = LanguageIndex;
    for (int32_t language = 0; language < LANG_COUNT; ++language) {
        SCOPED_TRACE(language);
        save_Options.language = (uint8_t)language;
        lang_SelectLanguage(language);
        // Read after the selection, since the table then holds the text of the chosen language.
        const char* label = TextTable[182]; // "New Game"
        ASSERT_NE(label, nullptr);
        ASSERT_GT(std::strlen(label), 0u);
        char16_t* units = nullptr;
        // The conversion hands over an array that the caller must free with delete[], so the text
        // is copied first.
        const int32_t count = ui_Utf8ToUtf16(label, &units);
        const std::u16string text(units, units + count);
        delete[] units;
        // The glyph checks below would pass for the word ERROR too, so it is ruled out here.
        ASSERT_NE(text, u"ERROR");

        BeginFrame();
        const int32_t width = ui_PrintScaled169(11, 255, 0, 20, 40, 2.5f, 0, "%s", label);
        ASSERT_GT(width, 0);
        // One sprite per code unit; every character but a space has ink.
        ASSERT_EQ(app->spriteQueue.size(), text.size());
        // Sprites are queued in text order, so sprite i belongs to code unit i. A space may have
        // an empty rectangle and is skipped.
        for (size_t i = 0; i < text.size(); ++i) {
            const ScreenRect& r = app->spriteQueue[i].destination;
            if (text[i] != u' ') {
                EXPECT_TRUE(r.right > r.left && r.bottom > r.top) << "character " << i;
            }
        }
        const std::vector<Rgba> frame = EndFrame();
        int lit = 0;
        for (UINT y = 0; y < kHeight; ++y)
            for (UINT x = 0; x < kWidth; ++x)
                if (Pixel(frame, x, y).g > 128) {
                    ++lit;
                    // Only the label lights pixels, within its measured width.
                    EXPECT_TRUE(x >= 20 && x < 20u + (UINT)width + 8) << x << ", " << y;
                }
        // Asks for more than 20 lit pixels per code unit on average: a label of 8 units needs more
        // than 160.
        EXPECT_GT(lit, 40 * (int)text.size() / 2);
    }
    // TearDown restores the options but not the selected language, so it is put back here.
    lang_SelectLanguage(saved);
    save_Options.language = 0;
}

} // namespace
