// A label of every language drawn offscreen with the game's fonts.
#include "platform/draw_fixture.h"

#include "frontend/lang.h"
#include "frontend/ui.h"
#include "frontend/ui_testing.h"
#include "support/gamefonts.h"

namespace {

using namespace draw_test;

// Adds the game's fonts to the drawing fixture's temporary directory, under the names the game
// asks for. A failed copy is a fatal failure in SetUp, so the test body is then skipped.
class LangDrawTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        for (const GameFont& f : kGameFonts)
            ASSERT_TRUE(CopyFontAs(f.source, dir.path() + "res/font", f.name));
    }
    void TearDown() override
    {
        // Language and open fonts outlast a test, so both are reset before the base fixture is
        // taken down.
        lang_SelectLanguage(0);
        ui_CloseFontsForTesting();
        DrawTest::TearDown();
    }
};

TEST_F(LangDrawTest, ALabelOfEachLanguageShowsItsGlyphs)
{
    InstallAtlas();
    for (int32_t n = 0; n < LANG_COUNT; ++n) {
        lang_SelectLanguage(n);
        // "New Game" and the language's own name.
        for (int32_t entry : {182, 147 + n}) {
            char16_t* text = nullptr;
            // The converted text is a new array that the caller must delete; it is copied into a
            // string first so that the array can be freed at once.
            ui_Utf8ToUtf16(TextTable[entry], &text);
            ASSERT_NE(text, nullptr);
            const std::u16string label(text);
            delete[] text;
            SCOPED_TRACE(std::to_string(n) + " " + TextTable[entry]);

            BeginFrame();
            // The rectangle is a single pixel, so it gives only a position. The area to inspect is
            // taken from the queued sprites instead.
            host_DrawTextInRect(label.c_str(), ScreenRect{40, 200, 41, 201}, 0, 40, 0xFFFFFFFFu);
            // One glyph sprite for every character, non-Latin ones included.
            ASSERT_EQ(app->spriteQueue.size(), label.size());
            // The box starts inside out, so the first sprite sets all four edges.
            ScreenRect box{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
            for (const SpriteRecord& s : app->spriteQueue) {
                box.left = std::min(box.left, s.destination.left);
                box.top = std::min(box.top, s.destination.top);
                box.right = std::max(box.right, s.destination.right);
                box.bottom = std::max(box.bottom, s.destination.bottom);
            }
            const std::vector<Rgba> frame = EndFrame();
            int lit = 0;
            // Sprites may reach past the frame, so the box is clipped before pixels are read.
            for (int32_t y = std::max(box.top, 0); y < std::min<int32_t>(box.bottom, kHeight); ++y)
                for (int32_t x = std::max(box.left, 0); x < std::min<int32_t>(box.right, kWidth); ++x)
                    lit += Pixel(frame, (UINT)x, (UINT)y).g > 128;
            // Asks for 20 bright pixels per character on average, spaces included: 160 for the
            // eight characters of "New Game".
            EXPECT_GT(lit, 40 * (int)label.size() / 2);
        }
    }
}

} // namespace
