// Rectangle text layout: glyph placement by the TrueType metrics, line feeds,
// the controller-button escapes and the clip rectangle.
#include "d3d/textdraw.h"

#include "filesys.h"
#include "frontend/fontatlas.h"
#include "frontend/ui.h"
#include "host/dbgtext.h"
#include "support/debugfont.h"
#include "support/tempdir.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSize = 24;

struct Prompt {
    int32_t glyph;
    float x, y;
    int32_t alpha;
    ScreenRect scissor;
};

class RecordingSink final : public TextSink {
public:
    void Glyph(const SpriteRecord& s) override { glyphs.push_back(s); }
    void Prompt(int32_t glyph, float x, float y, int32_t alpha, const ScreenRect& scissor) override
    {
        prompts.push_back({glyph, x, y, alpha, scissor});
    }
    std::vector<SpriteRecord> glyphs;
    std::vector<::Prompt> prompts;
};

struct Metrics {
    int minX, maxX, minY, maxY, advance;
};

// Text layout over a font of our own under the game's name for font type 0.
class TextLayoutTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CopyFontAs(kNotoSansPath, dir.path() + "res/font", "NotoSansSC-Regular.ttf"));
        path_SetBaseForTesting(dir.path().c_str());
        atlas = std::make_unique<FontAtlas>(SDL_PIXELFORMAT_ABGR8888, 512, 512);
        font = TTF_OpenFont(kNotoSansPath, kSize);
        ASSERT_NE(font, nullptr);
        DebugClipRect.enabled = 0;
    }
    void TearDown() override
    {
        TTF_CloseFont(font);
        atlas.reset();
        path_SetBaseForTesting(nullptr);
        DebugClipRect.enabled = 0;
    }

    // SDL_ttf's own measure of one character.
    Metrics Measure(char16_t c)
    {
        Metrics m{};
        EXPECT_EQ(TTF_GlyphMetrics32(font, c, &m.minX, &m.maxX, &m.minY, &m.maxY, &m.advance), 0);
        return m;
    }
    // How far the pen moves over a glyph: its advance less a positive left
    // bearing (a negative one reaches back under the glyph before).
    int Advance(char16_t c)
    {
        Metrics m = Measure(c);
        return m.advance - std::max(m.minX, 0);
    }
    // Where a glyph's picture starts from the pen.
    int Hang(char16_t c) { return std::min(Measure(c).minX, 0); }
    int LineTop(const std::u16string& text)
    {
        int top = -1000;
        for (char16_t c : text)
            top = std::max(top, Measure(c).maxY);
        return top;
    }

    RecordingSink Layout(const std::u16string& text, ScreenRect rect, uint32_t colour = 0xFFFFFFFF,
                         float depth = 0.0f)
    {
        RecordingSink sink;
        text_LayoutInRect(*atlas, atlas->texture, text.c_str(), rect, 0, kSize, colour, depth, sink);
        return sink;
    }

    TempDir dir;
    std::unique_ptr<FontAtlas> atlas;
    TTF_Font* font = nullptr;
};

TEST_F(TextLayoutTest, GlyphsSitOnOneLineAsSdlTtfMeasuresThem)
{
    const std::u16string text = u"Hig, jy";
    // The rectangle's right and bottom are not used: nothing is wrapped or cut.
    RecordingSink out = Layout(text, ScreenRect{100, 50, 101, 51}, 0x80402010, 0.25f);
    ASSERT_EQ(out.glyphs.size(), text.size());
    EXPECT_TRUE(out.prompts.empty());
    const int top = LineTop(text);
    int x = 100;
    for (size_t i = 0; i < text.size(); ++i) {
        const Metrics m = Measure(text[i]);
        const SpriteRecord& s = out.glyphs[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(s.texture, atlas->texture);
        EXPECT_EQ(s.destination.left, x + Hang(text[i]));
        EXPECT_EQ(s.destination.top, 50 + top - m.maxY);
        EXPECT_EQ(s.destination.right - s.destination.left, m.maxX - m.minX);
        EXPECT_EQ(s.destination.bottom - s.destination.top, m.maxY - m.minY);
        EXPECT_EQ(s.hasSource, 1);
        EXPECT_EQ(s.source.right - s.source.left, m.maxX - m.minX);
        // 0xAABBGGRR
        EXPECT_FLOAT_EQ(s.colour[0], 0x10 / 255.0f);
        EXPECT_FLOAT_EQ(s.colour[1], 0x20 / 255.0f);
        EXPECT_FLOAT_EQ(s.colour[2], 0x40 / 255.0f);
        EXPECT_FLOAT_EQ(s.colour[3], 0x80 / 255.0f);
        EXPECT_EQ(s.layerDepth, 0.25f);
        EXPECT_EQ(s.hasScissor, 0);
        EXPECT_EQ(s.samplerMode, 0);
        x += Advance(text[i]);
    }
    // The last glyph ends where SDL_ttf puts the end of the line.
    const SpriteRecord& last = out.glyphs.back();
    EXPECT_EQ(last.destination.left - Hang(text.back()) + Advance(text.back()), x);
}

TEST_F(TextLayoutTest, ANegativeLeftBearingReachesBackUnderTheGlyphBefore)
{
    // "j" hangs left of its pen: its picture starts that far before the end
    // of the "b"'s advance, so "Objective" shows no gap after the "b", and
    // the glyphs after it keep their places.
    for (int size : {kSize, 60}) {
        SCOPED_TRACE(size);
        TTF_Font* sized = TTF_OpenFont(kNotoSansPath, size);
        ASSERT_NE(sized, nullptr);
        Metrics b{}, j{}, e{};
        TTF_GlyphMetrics32(sized, 'b', &b.minX, &b.maxX, &b.minY, &b.maxY, &b.advance);
        TTF_GlyphMetrics32(sized, 'j', &j.minX, &j.maxX, &j.minY, &j.maxY, &j.advance);
        TTF_GlyphMetrics32(sized, 'e', &e.minX, &e.maxX, &e.minY, &e.maxY, &e.advance);
        TTF_CloseFont(sized);
        ASSERT_LT(j.minX, 0);
        ASSERT_GT(b.minX, 0);
        RecordingSink out;
        text_LayoutInRect(*atlas, atlas->texture, u"bje", ScreenRect{100, 50, 0, 0}, 0, size, 0xFFFFFFFF, 0.0f,
                          out);
        ASSERT_EQ(out.glyphs.size(), 3u);
        const ScreenRect& gb = out.glyphs[0].destination;
        const ScreenRect& gj = out.glyphs[1].destination;
        const ScreenRect& ge = out.glyphs[2].destination;
        EXPECT_EQ(gb.left, 100);
        // The distance between the pictures is the font's own.
        EXPECT_EQ(gj.left - gb.left, (b.advance + j.minX) - b.minX);
        EXPECT_EQ(ge.left - gj.left, (j.advance + e.minX) - j.minX - e.minX);
        EXPECT_EQ(gj.right - gj.left, j.maxX - j.minX);
        // The measure agrees with the layout.
        int width = 0, height = 0;
        TTF_Font* font = TTF_OpenFont(kNotoSansPath, size);
        ui_MeasureText(font, size, u"bje", &width, &height);
        TTF_CloseFont(font);
        EXPECT_EQ(100 + width, ge.right);
    }
}

TEST_F(TextLayoutTest, LineFeedStartsAgainAtTheLeftOneAndAHalfLineTopsLower)
{
    RecordingSink out = Layout(u"AB\nC", ScreenRect{10, 20, 0, 0});
    ASSERT_EQ(out.glyphs.size(), 3u);
    // The line feed takes part in the choice of the line top, not in the layout.
    const int top = LineTop(u"AB\nC");
    const SpriteRecord& c = out.glyphs[2];
    EXPECT_EQ(c.destination.left, 10);
    EXPECT_EQ(c.destination.top, 20 + (int)(top * 1.5f) + top - Measure(u'C').maxY);
    EXPECT_EQ(out.glyphs[1].destination.left, 10 + Advance(u'A'));
}

TEST_F(TextLayoutTest, ButtonEscapes)
{
    const int space = Advance(u' ');
    struct Case {
        std::u16string text;
        int32_t glyph;      // -1: none
        int32_t alpha;
        int wordX;          // where the word after the escape starts, past the left edge
        size_t sprites;     // glyph sprites drawn (spaces included)
    };
    const Case cases[] = {
        // The escape at the start is padded to three spaces; the button sits
        // after them and the text goes on from there.
        {u"\u2021ok", 3, 255, 3 * space, 5},
        {u"\u20ACok", 2, 255, 3 * space, 5},
        // Bracket escapes: the button at the left edge, two spaces after it.
        {u"<A>ok", 3, 255, 2 * space, 4},
        {u"<b>ok", 2, 128, 2 * space, 4},
        {u"<F>ok", 7, 255, 2 * space, 4},
        // An unknown letter: no button, still two spaces.
        {u"<Q>ok", -1, 0, 2 * space, 4},
        // Far enough in: no padding.
        {u"abcd\u017Dok", 9, 255, Advance(u'a') + Advance(u'b') + Advance(u'c') + Advance(u'd'), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        RecordingSink out = Layout(c.text, ScreenRect{40, 60, 0, 0});
        ASSERT_EQ(out.glyphs.size(), c.sprites);
        const SpriteRecord& o = out.glyphs[c.sprites - 2];
        EXPECT_EQ(o.destination.left, 40 + c.wordX);
        if (c.glyph < 0) {
            EXPECT_TRUE(out.prompts.empty());
            continue;
        }
        ASSERT_EQ(out.prompts.size(), 1u);
        const Prompt& p = out.prompts[0];
        EXPECT_EQ(p.glyph, c.glyph);
        EXPECT_EQ(p.alpha, c.alpha);
        EXPECT_EQ(p.x, (float)(c.text[0] == u'<' ? 40 : 40 + c.wordX));
        EXPECT_EQ(p.y, (float)(int)(60 + LineTop(c.text) * 0.5f));
        EXPECT_EQ(p.scissor.left, -1);
        EXPECT_EQ(p.scissor.bottom, -1);
    }
}

TEST_F(TextLayoutTest, TextBeforeAnEarlyEscapeIsLaidOutOnce)
{
    // The escape at position 1 is padded with two spaces in front of it.
    RecordingSink out = Layout(u"x\u2020y", ScreenRect{0, 0, 0, 0});
    const int space = Advance(u' ');
    ASSERT_EQ(out.glyphs.size(), 4u); // x, two spaces, y
    const ScreenRect xGlyph = out.glyphs[0].source;
    int copies = 0;
    for (const SpriteRecord& s : out.glyphs)
        copies += s.source.left == xGlyph.left && s.source.top == xGlyph.top &&
                  s.source.right == xGlyph.right && s.source.bottom == xGlyph.bottom;
    EXPECT_EQ(copies, 1);
    ASSERT_EQ(out.prompts.size(), 1u);
    EXPECT_EQ(out.prompts[0].glyph, 5);
    EXPECT_EQ(out.prompts[0].x, (float)(Advance(u'x') + 2 * space));
    EXPECT_EQ(out.glyphs[3].destination.left, Advance(u'x') + 2 * space);
}

TEST_F(TextLayoutTest, TheEnabledClipRectangleScissorsGlyphsAndButtons)
{
    const float l = 10.9f, t = 20.2f, w = 30.0f, h = 0.0f;
    dbgtext_SetClipRect(&l, &t, &w, &h);
    RecordingSink out = Layout(u"<A>a", ScreenRect{0, 0, 0, 0});
    ASSERT_EQ(out.glyphs.size(), 3u);
    for (const SpriteRecord& s : out.glyphs) {
        EXPECT_EQ(s.hasScissor, 1);
        EXPECT_EQ(s.scissor.left, 10);
        EXPECT_EQ(s.scissor.top, 20);
        EXPECT_EQ(s.scissor.right, 40);
        EXPECT_EQ(s.scissor.bottom, 20); // a zero height still clips
    }
    ASSERT_EQ(out.prompts.size(), 1u);
    EXPECT_EQ(out.prompts[0].scissor.left, 10);
    EXPECT_EQ(out.prompts[0].scissor.bottom, 20);

    dbgtext_ClipOff();
    out = Layout(u"a", ScreenRect{0, 0, 0, 0});
    ASSERT_EQ(out.glyphs.size(), 1u);
    EXPECT_EQ(out.glyphs[0].hasScissor, 0);
    EXPECT_EQ(DebugClipRect.left, l); // switching off keeps the values
}

TEST_F(TextLayoutTest, ACharacterOnlyTheFallbackFontHasMovesTheWholeTextToIt)
{
    // Font type 2: a Latin-only primary font; the fallback has Han glyphs.
    ASSERT_TRUE(CopyFontAs(kNotoSansPath, dir.path() + "res/font", "NotoSansSC-Bold.ttf"));
    ASSERT_TRUE(CopyFontAs("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", dir.path() + "res/font",
                           "NotoSansSC-Regular.ttf"));
    const std::string bold = path_Resource("NotoSansSC-Bold.ttf", 22);
    const std::string regular = path_Resource("NotoSansSC-Regular.ttf", 22);
    EXPECT_EQ(text_ChooseFont(*atlas, u"Ab", 2, kSize).fontPath, bold);
    EXPECT_EQ(text_ChooseFont(*atlas, u"A\u4E2D", 2, kSize).fontPath, regular);
    EXPECT_EQ(text_ChooseFont(*atlas, u"\u4E2DA", 2, kSize).fontPath, bold);
}

TEST_F(TextLayoutTest, EmptyTextDrawsNothing)
{
    RecordingSink out = Layout(u"", ScreenRect{0, 0, 0, 0});
    EXPECT_TRUE(out.glyphs.empty());
    EXPECT_TRUE(out.prompts.empty());
}

} // namespace
