// The UI text printers on a recorder of their host text calls, measuring
// with Noto fonts under the names the game opens.
#include "frontend/ui.h"
#include "frontend/ui_testing.h"

#include "d3d/d3dapp.h"
#include "filesys.h"
#include "host/dbgtext.h"
#include "host/save.h"
#include "support/debugfont.h"
#include "support/tempdir.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

// These fonts must be installed on the host; a copy that fails ends SetUp, so a machine without
// them fails the tests rather than measuring with another font.
const char kNotoBold[] = "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf";
const char kNotoItalic[] = "/usr/share/fonts/truetype/noto/NotoSans-Italic.ttf";

// Filled through Record and emptied in SetUp. A test that reads gCalls[0] after several rounds of
// printing has to clear it before each round, or it would read the first round's call again.
std::vector<UiTextCall> gCalls;

// Stores a copy, so a test can read the call after the print has returned.
void Record(const UiTextCall& call)
{
    gCalls.push_back(call);
}

// The printers work on globals: options, scales, layer depth, font slots and cached metrics. The
// fixture sets them before each test and resets them after, so tests can run in any order.
class UiTextTest : public testing::Test {
protected:
    void SetUp() override
    {
        savedOptions = save_Options;
        save_Options.language = 0;
        save_Options.width = 1920;
        save_Options.height = 1080;
        // With both scales at 1, a print of factor 1 comes out at 24 pixels; tests that need
        // another scale set it themselves.
        UiScale = UiScale169 = 1.0f;
        ASSERT_TRUE(CopyFontAs(kNotoSansPath, dir.path() + "res/font", "NotoSansSC-Regular.ttf"));
        ASSERT_TRUE(CopyFontAs(kNotoBold, dir.path() + "res/font", "NotoSansSC-Bold.ttf"));
        ASSERT_TRUE(CopyFontAs(kNotoItalic, dir.path() + "res/font", "NotoSans-Italic.ttf"));
        path_SetBaseForTesting(dir.path().c_str());
        // Fonts stay open in their slots between tests. Dropping them once the base path points at
        // this test's folder makes the next fetch open the copies made above.
        ui_CloseFontsForTesting();
        // Cached metrics do not record which font they came from, so those left by another test
        // would be taken for this one's.
        ui_ClearTextMetrics();
        gCalls.clear();
        ui_TextRecorder = Record;
        UiLayerDepth = UI_LAYER_DEPTH_START;
    }
    void TearDown() override
    {
        ui_TextRecorder = nullptr;
        ui_CloseFontsForTesting();
        ui_ClearTextMetrics();
        path_SetBaseForTesting(nullptr);
        save_Options = savedOptions;
        UiScale = UiScale169 = 0.0f;
        UiLayerDepth = UI_LAYER_DEPTH_START;
        // Empties the queue so that sprites queued during one test do not stay for the next.
        host_Application->spriteQueue.clear();
    }
    // The width and height the printers measure for a text.
    static std::pair<int32_t, int32_t> Measure(const char16_t* text, int32_t size, int32_t type = 0)
    {
        // Starting at -1 tells a measured 0 from a result that was never written, which matters
        // where a text is expected to measure (0, 0).
        int32_t w = -1, h = -1;
        ui_MeasureText(ui_GetFont(type, size), size, text, &w, &h);
        return {w, h};
    }
    OptionsRecord savedOptions{};
    TempDir dir;
};

// Names the print function a table row goes through in the switch of the next but one test.
enum Print { Plain, Scaled, ScaledEx, Scaled169, Scaled169Ex, AtFloat };

TEST_F(UiTextTest, ASlotFontMeasuresEachSizeAsAFreshlyOpenedFontDoes)
{
    // The slot's font keeps the size it was last set to and is set only on a
    // change: alternating sizes (with the metrics dropped in between, so that
    // the font itself is read) measure as a font opened at that size.
    std::pair<int32_t, int32_t> fresh[2];
    const int32_t sizes[2] = {24, 40};
    for (int k = 0; k < 2; ++k) {
        // Closing the slots for each size gives a reference from a font that has never been set to
        // another size.
        ui_CloseFontsForTesting();
        ui_ClearTextMetrics();
        fresh[k] = Measure(u"Wg", sizes[k]);
        ASSERT_GT(fresh[k].first, 0);
    }
    // If both sizes measured alike, the rounds below would pass even with the font stuck at one
    // size.
    ASSERT_NE(fresh[0], fresh[1]);
    // The loop above leaves the font at 40, so round 0 starts with a change to 24. In each round
    // the first measure follows a size change and the second repeats the size, which covers both
    // the set and the skipped set.
    for (int round = 0; round < 4; ++round) {
        ui_ClearTextMetrics();
        EXPECT_EQ(Measure(u"Wg", sizes[round % 2]), fresh[round % 2]) << round;
        ui_ClearTextMetrics();
        EXPECT_EQ(Measure(u"Wg", sizes[round % 2]), fresh[round % 2]) << round;
    }
}

TEST_F(UiTextTest, PixelSizeTargetAndColourByPrint)
{
    // The target tells the forms apart: 0 is placed by a rectangle, 1 by a rectangle with a depth,
    // 2 by a float point. A draw type can differ from the font type asked for, as in the plain
    // print.
    struct Case {
        const char* what;
        Print print;
        float factor, scale, scale169;
        int32_t fontType;
        int32_t size, drawType, target;
        uint32_t colour;
    };
    // The scale a print should ignore is given a value that would show. In the 2.5 row, 2.5 x 0.5
    // x 24 is 30, while the 16:9 scale of 7 would give 420. The truncating row has 1.3 x 24 =
    // 31.2, drawn at 31. The alpha argument 0x40 becomes the top byte of the colour.
    const Case cases[] = {
        {"plain print: 24 px, stored colour, type 2 drawn as 1", Plain, 3, 2, 2, 2, 24, 1, 0, 0xfff0f0f0},
        {"plain print of type 0", Plain, 1, 1, 1, 0, 24, 0, 0, 0xfff0f0f0},
        {"scaled: factor x UI scale x 24", Scaled, 2.5f, 0.5f, 7, 0, 30, 0, 0, 0x40f0f0f0},
        {"scaled truncates", Scaled, 1.3f, 1, 1, 1, 31, 1, 0, 0x40f0f0f0},
        {"a factor of -1 is 1", Scaled, -1, 1, 1, 0, 24, 0, 0, 0x40f0f0f0},
        {"a factor of 0 is 1", Scaled, 0, 2, 1, 0, 48, 0, 0, 0x40f0f0f0},
        {"scaled at a depth", ScaledEx, 1, 1, 1, 2, 24, 2, 1, 0x40f0f0f0},
        {"16:9 scale", Scaled169, 1.75f, 7, 0.5f, 0, 21, 0, 0, 0x40f0f0f0},
        {"16:9 scale at a depth", Scaled169Ex, 1, 7, 2, 0, 48, 0, 1, 0x40f0f0f0},
        {"point form: no UI scale, colour as given", AtFloat, 2, 0.5f, 0.5f, 2, 48, 2, 2, 0x12345678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiScale = c.scale;
        UiScale169 = c.scale169;
        gCalls.clear();
        switch (c.print) {
        case Plain: ui_Print(11, 0, 100, 200, c.fontType, "Go"); break;
        case Scaled: ui_PrintScaled(11, 0x40, 0, 100, 200, c.factor, c.fontType, "Go"); break;
        case ScaledEx: ui_PrintScaledEx(11, 0x40, 0, 100, 200, c.factor, c.fontType, 0.25f, "Go"); break;
        case Scaled169: ui_PrintScaled169(11, 0x40, 0, 100, 200, c.factor, c.fontType, "Go"); break;
        case Scaled169Ex: ui_PrintScaled169Ex(11, 0x40, 0, 100, 200, c.factor, c.fontType, 0.25f, "Go"); break;
        case AtFloat: ui_PrintAtFloat(0x12345678u, 0, 100.5f, 200.25f, 900.0f, c.factor, c.fontType, "Go"); break;
        }
        // An assertion, not an expectation, because the lines below index the first call; a
        // failure ends the whole test, including the remaining rows.
        ASSERT_EQ(gCalls.size(), 1u);
        const UiTextCall& call = gCalls[0];
        EXPECT_EQ(call.text, u"Go");
        EXPECT_EQ(call.pixelSize, c.size);
        EXPECT_EQ(call.fontType, c.drawType);
        EXPECT_EQ(call.target, c.target);
        EXPECT_EQ(call.colour, c.colour);
        if (c.target == 1) {
            // Exact comparison works because 0.25, like the coordinates of the point form, has an
            // exact float representation.
            EXPECT_EQ(call.depth, 0.25f);
        }
        if (c.target == 2) {
            EXPECT_EQ(call.x, 100.5f);
            EXPECT_EQ(call.y, 200.25f);
            // The point form's third coordinate arrives as the depth.
            EXPECT_EQ(call.depth, 900.0f);
        } else {
            EXPECT_EQ(call.rect.left, 100);
            EXPECT_EQ(call.rect.top, 200);
        }
    }
}

TEST_F(UiTextTest, AlignmentMovesXByTheMeasuredWidth)
{
    // A text of odd width shows the halving toward zero.
    const char* text = nullptr;
    int32_t width = 0, height = 0;
    // Widths depend on the installed font, so the test searches for a word of odd width instead of
    // relying on one. With a width of 27, half is 13 and the centred text starts at 487; an even
    // width could not show which way the half is rounded.
    for (const char* t : {"Ai", "Go", "Hello", "Wax", "Menu", "Level 3"}) {
        std::u16string u(t, t + std::strlen(t));
        std::tie(width, height) = Measure(u.c_str(), 24);
        if (width % 2 == 1) {
            text = t;
            break;
        }
    }
    // Without an odd width the centring checks would prove less, so the test fails here instead of
    // passing quietly.
    ASSERT_NE(text, nullptr);
    struct Case {
        uint32_t flags;
        int32_t left;
    };
    // 1 puts the text's right edge at x and 2 centres it there. Higher bits, as in 0x81 and 0x102,
    // do not disturb this, and 3 leaves x alone: the two low bits are read as one value, not as
    // separate switches.
    const Case cases[] = {{0, 500}, {1, 500 - width}, {2, 500 - width / 2}, {0x81, 500 - width}, {0x102, 500 - width / 2},
                          {3, 500}};
    for (const Case& c : cases) {
        gCalls.clear();
        // The returned width is the same for every alignment; only the rectangle moves.
        EXPECT_EQ(ui_PrintScaled169(15, 255, c.flags, 500, 40, 1.0f, 0, "%s", text), width) << c.flags;
        ASSERT_EQ(gCalls.size(), 1u);
        EXPECT_EQ(gCalls[0].rect.left, c.left) << c.flags;
        EXPECT_EQ(gCalls[0].rect.right, c.left + width) << c.flags;
        EXPECT_EQ(gCalls[0].rect.bottom, 40 + height) << c.flags;
    }
    gCalls.clear();
    ui_PrintAtFloat(0xFFFFFFFFu, 2, 500.0f, 0.0f, 600.0f, 1.0f, 0, "%s", text);
    // The float form also halves in whole pixels: a width of 27 gives 487, not 486.5.
    EXPECT_EQ(gCalls[0].x, 500.0f - (float)(width / 2));
}

TEST_F(UiTextTest, LongOutputIsCutWithoutBreakingACharacter)
{
    const std::string ascii(600, 'a');
    ui_PrintScaled169(11, 255, 0, 0, 0, 1.0f, 0, "%s", ascii.c_str());
    std::string accents;
    for (int i = 0; i < 300; ++i)
        accents += "\xC3\xA9"; // é, two bytes
    ui_PrintScaled169(11, 255, 0, 0, 0, 1.0f, 0, "%s", accents.c_str());
    // The sprite-font print formats into 256 bytes and goes on through the
    // debug text's print.
    ui_PrintSpriteFont(11, 0, 0, 0, "%s", ascii.c_str());
    ASSERT_EQ(gCalls.size(), 3u);
    // 511 bytes of text fit beside the terminator in 512.
    EXPECT_EQ(gCalls[0].text, std::u16string(511, u'a'));
    // 511 bytes hold 255 whole two-byte characters and one lead byte. That byte has to be dropped:
    // left in, it would make the text malformed and the print would show ERROR.
    EXPECT_EQ(gCalls[1].text, std::u16string(255, u'\u00e9'));
    EXPECT_EQ(gCalls[2].text, std::u16string(255, u'a'));
}

// The prints' text is what the C library formats, for the integer formats
// the HUD prints each frame as for any other.
TEST_F(UiTextTest, IntegerFormatsPrintWhatTheLibraryFormats)
{
    // The list mixes plain, zero-padded and space-padded widths with flags, surrounding text and
    // very wide fields. "%%d" prints a literal "%d" and leaves the argument unused.
    const char* const formats[] = {"%d", "%07d", "%7d", "%01d", "%012d", "%2d", "%0d", "%99d",
                                   "%d ", "x%d", "%u", "%-5d", "%+d", "%123d", "%%d"};
    // Chosen for sign and length. Under "%07d", -7 becomes -000007 with the sign counted in the
    // width, and 12345678 keeps its eight digits because a width is a minimum. INT_MIN cannot be
    // negated within an int.
    const int values[] = {0, 7, -7, 42, 1234567, 12345678, -1234567, INT_MIN, INT_MAX};
    for (const char* f : formats)
        for (int v : values) {
            gCalls.clear();
            ui_PrintScaled169(11, 255, 0, 0, 0, 1.0f, 0, f, v);
            char expected[512];
            std::snprintf(expected, sizeof expected, f, v);
            ASSERT_EQ(gCalls.size(), 1u);
            EXPECT_EQ(gCalls[0].text, std::u16string(expected, expected + std::strlen(expected))) << f << " " << v;
        }
}

TEST_F(UiTextTest, Utf8ToUtf16AndMalformedText)
{
    struct Case {
        const char* in;
        std::u16string out;
    };
    // One malformed sequence replaces the whole text, so the "ok" before 0xFF does not survive.
    const Case cases[] = {
        {"", u""},
        {"Level:%s", u"Level:%s"},
        {"Press    \xE2\x80\xA1    to continue...", u"Press    \u2021    to continue..."},
        {"\xE4\xB8\xAD\xE6\x96\x87", u"\u4e2d\u6587"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"ok\xFF", u"ERROR"},
        {"\xC3", u"ERROR"},             // cut short
        {"\xE4\xB8", u"ERROR"},
        {"\xC0\xAF", u"ERROR"},         // overlong
        {"\xED\xA0\x80", u"ERROR"},     // a surrogate
        {"\xF4\x90\x80\x80", u"ERROR"}, // past U+10FFFF
        {"a\x80", u"ERROR"},            // a stray continuation byte
    };
    for (const Case& c : cases) {
        char16_t* out = nullptr;
        // The result counts UTF-16 code units, not characters: the four-byte sequence returns 2
        // for its surrogate pair, and malformed input returns 5, the length of "ERROR".
        EXPECT_EQ(ui_Utf8ToUtf16(c.in, &out), (int32_t)c.out.size()) << c.in;
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::u16string(out), c.out) << c.in;
        // The converter hands over an array that the caller must release with delete[], for empty
        // and malformed input too.
        delete[] out;
    }
    ui_PrintScaled169(11, 255, 0, 0, 0, 1.0f, 0, "\xFF");
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].text, u"ERROR");
}

TEST_F(UiTextTest, TwoLinesMeasureTheLastLineAndBothHeights)
{
    const auto first = Measure(u"Wide first line", 24);
    const auto second = Measure(u"ab", 24);
    const auto both = Measure(u"Wide first line\nab", 24);
    // The first line has to be the wider one, or taking the widest line would give the same result
    // as taking the last.
    EXPECT_GT(first.first, second.first);
    EXPECT_EQ(both.first, second.first);
    EXPECT_EQ(both.second, first.second + second.second);
    // A lone line feed measures nothing.
    EXPECT_EQ(Measure(u"\n", 24), std::make_pair(0, 0));
    // The last code unit counts its ink, the others their advance.
    TTF_Font* font = ui_GetFont(0, 24);
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    ASSERT_EQ(TTF_GlyphMetrics32(font, 'W', &minX, &maxX, &minY, &maxY, &advance), 0);
    EXPECT_EQ(Measure(u"W", 24).first, maxX - minX);
    // With minX 1, maxX 22 and advance 23, the first W counts 22 and the last 21, giving 43. The
    // left bearing is taken off each letter.
    EXPECT_EQ(Measure(u"WW", 24).first, (advance - minX) + (maxX - minX));
    EXPECT_EQ(Measure(u"W", 24).second, maxY - minY);
}

TEST_F(UiTextTest, MetricsCacheIsKeyedByCodePointAndSizeOnly)
{
    // The fonts here are opened directly rather than through ui_GetFont, so the library may not
    // have been started yet.
    if (!TTF_WasInit())
        ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* regular = TTF_OpenFont((dir.path() + "res/font/NotoSansSC-Regular.ttf").c_str(), 24);
    TTF_Font* bold = TTF_OpenFont((dir.path() + "res/font/NotoSansSC-Bold.ttf").c_str(), 24);
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    auto width = [](TTF_Font* f, int32_t size) {
        int32_t w = 0, h = 0;
        ui_MeasureText(f, size, u"WWW", &w, &h);
        return w;
    };
    const int32_t r24 = width(regular, 24);
    EXPECT_EQ(ui_TextMetricsCount(), 1u);
    EXPECT_EQ(width(bold, 24), r24); // the regular font's metrics, reused
    // The font was opened at 24, so a larger result at 30 also depends on the measuring call
    // setting the size it is given.
    const int32_t b30 = width(bold, 30);
    EXPECT_EQ(ui_TextMetricsCount(), 2u);
    ui_ClearTextMetrics();
    EXPECT_EQ(ui_TextMetricsCount(), 0u);
    const int32_t b24 = width(bold, 24);
    // Shows that the two fonts really differ at this size; otherwise the reuse checks would hold
    // without any cache.
    EXPECT_GT(b24, r24);
    EXPECT_GT(b30, b24);
    EXPECT_EQ(width(regular, 24), b24); // and now the other way round
    TTF_CloseFont(regular);
    TTF_CloseFont(bold);
}

TEST_F(UiTextTest, FontSlotsFollowTheTypeAndOpenOnce)
{
    TTF_Font* regular = ui_GetFont(0, 24);
    ASSERT_NE(regular, nullptr);
    EXPECT_EQ(ui_GetFont(5, 60), regular); // other types use the regular slot, opened once
    TTF_Font* italic = ui_GetFont(1, 24);
    TTF_Font* bold = ui_GetFont(2, 24);
    ASSERT_NE(italic, nullptr);
    ASSERT_NE(bold, nullptr);
    EXPECT_NE(italic, regular);
    EXPECT_NE(bold, regular);
    // The print fetches its font only when the type changes.
    ui_PrintScaled169(11, 255, 0, 0, 0, 1.0f, 2, "x");
    EXPECT_EQ(UiFontType, 2);
    EXPECT_EQ(UiCurrentFont, bold);
    // Resetting the type does not touch the current font by itself; the next print, of type 0,
    // brings the regular one back.
    ui_ResetFont(3);
    EXPECT_EQ(UiCurrentFont, bold);
    ui_PrintScaled169(11, 255, 0, 0, 0, 1.0f, 0, "x");
    EXPECT_EQ(UiCurrentFont, regular);
}

TEST_F(UiTextTest, AMissingFontMeasuresNothingAndSaysSo)
{
    TempDir empty;
    // The folder holds no fonts, and closing the slots afterwards forces the next fetch to look
    // there.
    path_SetBaseForTesting(empty.path().c_str());
    ui_CloseFontsForTesting();
    testing::internal::CaptureStdout();
    const int32_t w = ui_PrintScaled169(11, 255, 2, 100, 50, 1.0f, 0, "Hello");
    const int32_t wp = ui_Print(11, 0, 100, 50, 0, "Hello");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(UiCurrentFont, nullptr);
    EXPECT_NE(out.find("[Font Atlas][Error] Invalid parameters, got urslef a nullpointer\n"), std::string::npos);
    // Without a font the scaled print falls back to 12 by 12: centred on 100 it starts at 94, and
    // from a top of 50 it ends at 62. The plain print has its own fallback, 145 wide and 32 high,
    // ending at 82.
    EXPECT_EQ(w, 12);
    EXPECT_EQ(wp, 145);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].rect.left, 94);
    EXPECT_EQ(gCalls[0].rect.bottom, 62);
    EXPECT_EQ(gCalls[1].rect.bottom, 82);
}

TEST_F(UiTextTest, SpriteFontPrintsTheDebugTextAtThreeQuarters)
{
    UiScale = 1.0f;
    int32_t w = 0, h = 0;
    dbgtext_MeasureText(0.75f, &w, &h, "Combo 12");
    const float depthBefore = UiLayerDepth;
    EXPECT_EQ(ui_PrintSpriteFont(4, 0x102, 300, 80, "Combo %d", 12), w);
    // This print moves the layer depth down by one, while the fixed form after it leaves the depth
    // where it is.
    EXPECT_FLOAT_EQ(UiLayerDepth, depthBefore - 1.0f);
    ui_PrintSpriteFontFixed(4, 0x100, 300, 80, "x");
    EXPECT_FLOAT_EQ(UiLayerDepth, depthBefore - 1.0f);
    ui_PrintSpriteFontScaled(4, 0, 300, 80, -2.0f, "x"); // 0 or less is 1
    ASSERT_EQ(gCalls.size(), 3u);
    // Bold at 3 x 0.75 of the UI scale, the palette colour's alpha.
    EXPECT_EQ(gCalls[0].text, u"Combo 12");
    EXPECT_EQ(gCalls[0].fontType, 2);
    // 24 x 3 x 0.75 is 54 at a UI scale of 1. The scaled print below reaches the same size because
    // its factor of -2 is taken as 1.
    EXPECT_EQ(gCalls[0].pixelSize, 54);
    EXPECT_EQ(gCalls[0].colour, 0xfff0f0f0u);
    EXPECT_EQ(gCalls[0].rect.left, 300 - w / 2);
    EXPECT_EQ(gCalls[2].pixelSize, 54);
}

TEST_F(UiTextTest, LowerCaseStringChangesAsciiLettersInPlace)
{
    // A writable array, since the letters are changed in place. The last two bytes encode a
    // capital letter outside ASCII and must stay as they are.
    char name[] = "WinIF2_CleanUp.PNG \xC3\x84";
    // Compares pointers: the function returns its own argument, and null for null.
    EXPECT_EQ(ui_LowerCaseString(name), name);
    EXPECT_STREQ(name, "winif2_cleanup.png \xC3\x84");
    EXPECT_EQ(ui_LowerCaseString(nullptr), nullptr);
}

TEST_F(UiTextTest, DebugFontAdvancesOnlyInsideTheirTable)
{
    const int32_t a = ui_BitmapGlyphWidth(0, 0, 'A', 0, 1.0f);
    EXPECT_EQ(a, std::lround(DebugFontGlyphs.propWidth['A'] * 256.0f));
    // A negative scale counts by its size, so -2 doubles the advance instead of turning it round.
    EXPECT_EQ(ui_BitmapGlyphWidth(5, 5, 'A', 0, -2.0f), 2 * a);
    // 31 and 0x80 lie just outside the 7-bit printable range; codes outside the table advance by
    // 0.
    for (int code : {0, 31, 0x80, 0x84, 0xFF})
        EXPECT_EQ(ui_BitmapGlyphWidth(0, 0, code, 0, 1.0f), 0) << code;
    float pen = 10.0f;
    ui_AddBitmapAdvance(&pen, 'A', 0.5f);
    EXPECT_FLOAT_EQ(pen, 10.0f + 0.5f * (float)a);
    // Here the widest line is the last, and in the layout call below it is the first, so together
    // they show that the widest counts, unlike ui_MeasureText, which keeps the last line's width.
    EXPECT_EQ(ui_MeasureBitmapPrintf(1.0f, "%s\n%s", "A", "AA"), 2 * a);
    EXPECT_EQ(ui_LayoutBitmapText(2, 0, 0, 1.0f, "AAA\nA"), 3 * a);
}

} // namespace
