#include "frontend/fontatlas.h"
#include "host/texture2d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char kFont[] = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
const char kItalic[] = "/usr/share/fonts/truetype/noto/NotoSans-Italic.ttf";

TEST(ShelfPackingTest, FillsShelvesLeftToRightAndOpensANewOneWhenFull)
{
    ShelfGlyphPackingPolicy p(100, 50);
    struct Case {
        int32_t w, h;
        bool packed;
        GlyphRect rect;
    };
    const Case cases[] = {
        {40, 10, true, {0, 0, 40, 10}},
        {40, 20, true, {40, 0, 80, 20}},   // the shelf is now 20 high
        {20, 5, true, {0, 20, 20, 25}},    // 80 + 20 reaches the width: new shelf at 20
        {79, 5, true, {20, 20, 99, 25}},
        {10, 30, false, {}},               // 20 + 30 reaches the height, room to the right or not
    };
    for (int i = 0; i < 5; ++i) {
        const Case& c = cases[i];
        std::optional<GlyphRect> r = p.Pack(GlyphBox{3, 3 + c.w, -2, -2 + c.h});
        ASSERT_EQ(r.has_value(), c.packed) << i;
        if (r) {
            EXPECT_EQ(r->x0, c.rect.x0) << i;
            EXPECT_EQ(r->y0, c.rect.y0) << i;
            EXPECT_EQ(r->x1, c.rect.x1) << i;
            EXPECT_EQ(r->y1, c.rect.y1) << i;
        }
    }
    // The failure kept the shelf: an empty glyph still goes beside the last.
    std::optional<GlyphRect> r = p.Pack(GlyphBox{0, 0, 0, 29});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->x0, 99u);
    EXPECT_EQ(r->y0, 20u);
    EXPECT_EQ(r->y1, 49u);
}

TEST(GlyphKeyTest, HashIsFnv1aOfNameAndSizeXorCodePoint)
{
    EXPECT_EQ(font_Fnv1a("", 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(font_Fnv1a("a", 1), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(GlyphKeyHash()(GlyphKey{"font/NotoSans.ttf", 0x41, 24}), (size_t)0xccf19dc540d82040ull);
    EXPECT_EQ(FontPathHash()("a"), (size_t)0xaf63dc4c8601ec8cull);
}

// Counts the uploads the atlas hands to its texture.
class CountingTexture final : public Texture {
public:
    CountingTexture() : Texture(nullptr) {}
    void Update(const void* p, uint32_t bytes) override
    {
        ++updates;
        lastPixels = p;
        lastBytes = bytes;
    }
    void UpdateRows(const void* p, uint32_t first, uint32_t count) override
    {
        ++rowUpdates;
        lastPixels = p;
        lastFirstRow = first;
        lastRowCount = count;
    }
    int updates = 0;
    int rowUpdates = 0;
    const void* lastPixels = nullptr;
    uint32_t lastBytes = 0;
    uint32_t lastFirstRow = 0;
    uint32_t lastRowCount = 0;
};

uint32_t MaxAlpha(SDL_Surface* s, const GlyphRect& r)
{
    uint32_t best = 0;
    for (uint32_t y = r.y0; y < r.y1; ++y)
        for (uint32_t x = r.x0; x < r.x1; ++x) {
            const uint8_t* px = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            best = std::max<uint32_t>(best, px[3]); // ABGR8888: R, G, B, A in memory
        }
    return best;
}

TEST(FontAtlasTest, PacksRealGlyphsOnceMarksDirtyAndUploadsTheirRows)
{
    FontAtlas atlas(SDL_PIXELFORMAT_ABGR8888, 256, 256);
    ASSERT_NE(atlas.surface, nullptr);
    EXPECT_EQ(atlas.dirty, 0);
    delete atlas.texture;
    auto* counting = new CountingTexture;
    atlas.texture = counting;

    GlyphInfo a = atlas.GetGlyph(kFont, 'A', 24);
    ASSERT_TRUE(a.present);
    EXPECT_EQ(atlas.dirty, 1);
    const GlyphEntry& e = a.entry;
    EXPECT_GT(e.advance, 0);
    EXPECT_EQ(e.rect.x1 - e.rect.x0, (uint32_t)(e.maxX - e.minX));
    EXPECT_EQ(e.rect.y1 - e.rect.y0, (uint32_t)(e.maxY - e.minY));
    EXPECT_GT(MaxAlpha(atlas.surface, e.rect), 200u); // the glyph was drawn there

    // The glyph's rows and the row below it (it starts on the first row).
    atlas.Upload();
    EXPECT_EQ(counting->updates, 0);
    EXPECT_EQ(counting->rowUpdates, 1);
    EXPECT_EQ(counting->lastPixels, atlas.surface->pixels);
    EXPECT_EQ(e.rect.y0, 0u);
    EXPECT_EQ(counting->lastFirstRow, 0u);
    EXPECT_EQ(counting->lastRowCount, e.rect.y1 + 1);
    EXPECT_EQ(atlas.dirty, 0);

    // A second request is the cached record: nothing is drawn again.
    GlyphInfo again = atlas.GetGlyph(kFont, 'A', 24);
    ASSERT_TRUE(again.present);
    EXPECT_EQ(again.entry.rect.x0, e.rect.x0);
    EXPECT_EQ(again.entry.rect.y0, e.rect.y0);
    EXPECT_EQ(atlas.dirty, 0);

    // Another size is another glyph; the code point is cut to 16 bits.
    GlyphInfo bigger = atlas.GetGlyph(kFont, 0x10000 + 'A', 25);
    ASSERT_TRUE(bigger.present);
    EXPECT_EQ(bigger.key.codePoint, 'A');
    EXPECT_NE(bigger.entry.rect.x0, e.rect.x0);
    EXPECT_EQ(atlas.glyphCache.size(), 2u);
    EXPECT_EQ(atlas.fontCache.size(), 1u);

    EXPECT_EQ(atlas.GetGlyph(kFont, 0x2019, 24).entry.advance, 10);
    EXPECT_EQ(atlas.GetGlyph(kFont, 0x201D, 24).entry.advance, 18);
}

TEST(FontAtlasTest, AnUploadCoversTheRowsOfEveryGlyphSinceTheLastOne)
{
    FontAtlas atlas(SDL_PIXELFORMAT_ABGR8888, 40, 256);
    delete atlas.texture;
    auto* counting = new CountingTexture;
    atlas.texture = counting;
    // Two of these glyphs are too wide for one row of 40 texels: each opens
    // a shelf below the last.
    GlyphInfo w = atlas.GetGlyph(kFont, 'W', 30);
    atlas.Upload();
    GlyphInfo m = atlas.GetGlyph(kFont, 'M', 30), h = atlas.GetGlyph(kFont, 'W', 31);
    ASSERT_TRUE(w.present && m.present && h.present);
    const GlyphRect first = w.entry.rect, second = m.entry.rect, third = h.entry.rect;
    ASSERT_GT(second.y0, first.y0);
    ASSERT_GT(third.y0, second.y0);
    atlas.Upload();
    EXPECT_EQ(counting->rowUpdates, 2);
    EXPECT_EQ(counting->lastFirstRow, second.y0 - 1);
    EXPECT_EQ(counting->lastRowCount, third.y1 + 1 - (second.y0 - 1));
    // Nothing new: a set flag alone uploads the whole surface.
    atlas.dirty = 1;
    atlas.Upload();
    EXPECT_EQ(counting->rowUpdates, 2);
    EXPECT_EQ(counting->updates, 1);
    EXPECT_EQ(counting->lastBytes, (uint32_t)(atlas.surface->pitch * 256));
}

TEST(FontAtlasTest, AFullAtlasAnswersNothingAndStoresNothing)
{
    FontAtlas atlas(SDL_PIXELFORMAT_ABGR8888, 16, 16);
    testing::internal::CaptureStdout();
    GlyphInfo g = atlas.GetGlyph(kFont, 'W', 48);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(g.present);
    EXPECT_TRUE(atlas.glyphCache.empty());
    EXPECT_EQ(atlas.dirty, 0);
    EXPECT_FALSE(atlas.GetGlyph(kFont, 'W', 48).present);
}

TEST(FontAtlasTest, AGlyphTheFontLacksIsNotPresentAndStoresNothing)
{
    FontAtlas atlas(SDL_PIXELFORMAT_ABGR8888, 256, 256);
    GlyphInfo han = atlas.GetGlyph(kFont, 0x4E2D, 24);  // no Han glyphs in this font
    EXPECT_FALSE(han.present);
    EXPECT_TRUE(atlas.glyphCache.empty());
    EXPECT_EQ(atlas.dirty, 0);
    EXPECT_TRUE(atlas.GetGlyph(kFont, 'A', 24).present);
}

// Text asks for a missing glyph every frame: the font is asked once per size,
// so the size set for another glyph since stays set.
TEST(FontAtlasTest, AGlyphTheFontLacksIsAskedOfTheFontOncePerSize)
{
    FontAtlas atlas(SDL_PIXELFORMAT_ABGR8888, 256, 256);
    TTF_Font* font = atlas.OpenFont(kFont);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(TTF_SetFontSize(font, 40), 0);
    const int height40 = TTF_FontHeight(font);
    for (int32_t size : {12, 24}) {
        EXPECT_FALSE(atlas.GetGlyph(kFont, 0x4E2D, size).present) << size;
        EXPECT_NE(TTF_FontHeight(font), height40) << size; // asked at its own size
        ASSERT_EQ(TTF_SetFontSize(font, 40), 0);
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_FALSE(atlas.GetGlyph(kFont, 0x4E2D, size).present) << size;
            EXPECT_EQ(TTF_FontHeight(font), height40) << size << " frame " << frame;
        }
    }
    EXPECT_TRUE(atlas.glyphCache.empty());
    EXPECT_EQ(atlas.dirty, 0);
    EXPECT_TRUE(atlas.GetGlyph(kFont, 'A', 24).present);
}

TEST(FontAtlasTest, AMissingFontIsReportedOnceAndDoesNotCrash)
{
    FontAtlas atlas(SDL_PIXELFORMAT_ABGR8888, 64, 64);
    testing::internal::CaptureStdout();
    GlyphInfo a = atlas.GetGlyph("/no/such/font.ttf", 'A', 24);
    GlyphInfo b = atlas.GetGlyph("/no/such/font.ttf", 'B', 24);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(a.present);
    EXPECT_TRUE(b.present);
    EXPECT_EQ(a.entry.rect.x1 - a.entry.rect.x0, 0u);
    EXPECT_EQ(out.find("[Error] SDL TTF"), out.rfind("[Error] SDL TTF"));
    EXPECT_NE(out.find("[Error] SDL TTF"), std::string::npos);
    EXPECT_EQ(atlas.fontCache.size(), 1u);
    EXPECT_EQ(atlas.fontCache.begin()->second, nullptr);
}

// Asked again, in another order and after many other glyphs, every glyph is
// what the first request answered and what the map holds: fonts, sizes and
// code points never stand in for one another.
TEST(FontAtlasTest, AGlyphAskedAgainIsItsFirstAnswerWhateverCameBetween)
{
    FontAtlas atlas(SDL_PIXELFORMAT_ABGR8888, 1024, 1024);
    testing::internal::CaptureStdout();
    struct Ask {
        std::string font;
        uint32_t codePoint;
        int32_t size;
    };
    std::vector<Ask> asks;
    for (const char* font : {kFont, kItalic})
        for (int32_t size : {12, 24})
            for (uint32_t c = '!'; c <= '~'; ++c)
                asks.push_back(Ask{font, c, size});
    // More fonts than the atlas numbers: missing ones, which answer empty
    // glyphs in their own places.
    for (int i = 0; i < 70; ++i)
        asks.push_back(Ask{"/no/such/font" + std::to_string(i) + ".ttf", 'A', 24});
    std::vector<GlyphEntry> first;
    for (const Ask& a : asks) {
        GlyphInfo g = atlas.GetGlyph(a.font.c_str(), a.codePoint, a.size);
        ASSERT_TRUE(g.present) << a.font << " " << a.codePoint;
        first.push_back(g.entry);
    }
    for (int round = 0; round < 2; ++round)
        for (size_t k = 0; k < asks.size(); ++k) {
            const size_t i = round == 0 ? asks.size() - 1 - k : (k * 7) % asks.size();
            const Ask& a = asks[i];
            GlyphInfo g = atlas.GetGlyph(a.font.c_str(), a.codePoint, a.size);
            ASSERT_TRUE(g.present);
            const GlyphEntry& m = atlas.glyphCache.at(GlyphKey{a.font, (uint16_t)a.codePoint, a.size});
            for (const GlyphEntry* e : {(const GlyphEntry*)&first[i], &m}) {
                EXPECT_EQ(g.entry.rect.x0, e->rect.x0) << a.font << " " << a.codePoint << " " << a.size;
                EXPECT_EQ(g.entry.rect.y0, e->rect.y0) << a.font << " " << a.codePoint << " " << a.size;
                EXPECT_EQ(g.entry.rect.x1, e->rect.x1);
                EXPECT_EQ(g.entry.advance, e->advance);
                EXPECT_EQ(g.entry.maxY, e->maxY);
            }
            EXPECT_EQ(g.key.fontPath, a.font);
            EXPECT_EQ(g.key.pixelSize, a.size);
        }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(atlas.glyphCache.size(), asks.size());
}

} // namespace
