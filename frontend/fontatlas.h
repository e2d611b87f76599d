// The font atlas: every TrueType glyph the game draws is rendered once into
// one RGBA surface, whose changed rows are uploaded to one GPU texture
// (material 1) whenever glyphs were added.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Texture;

// A glyph's place in the atlas, in texels; x1 and y1 are exclusive.
struct GlyphRect {
    uint32_t x0, y0, x1, y1;
};

// A glyph's metric box as the TrueType library reports it.
struct GlyphBox {
    int32_t minX, maxX, minY, maxY;
};

class GlyphPackingPolicy {
public:
    virtual std::optional<GlyphRect> Pack(const GlyphBox& box) = 0;
    // The atlas deletes its policy through this base.
    virtual ~GlyphPackingPolicy() = default;
};

// Rows ("shelves") filled left to right without gaps, each as high as its
// tallest glyph; nothing is ever removed.
class ShelfGlyphPackingPolicy final : public GlyphPackingPolicy {
public:
    ShelfGlyphPackingPolicy(uint32_t atlasWidth, uint32_t atlasHeight)
        : atlasWidth(atlasWidth), atlasHeight(atlasHeight)
    {
    }
    std::optional<GlyphRect> Pack(const GlyphBox& box) override;

    uint32_t atlasWidth;
    uint32_t atlasHeight;
    uint32_t cursorX = 0;
    uint32_t shelfTop = 0;
    uint32_t shelfHeight = 0;
};

struct GlyphKey {
    std::string fontPath;
    uint16_t codePoint;
    int32_t pixelSize;
    bool operator==(const GlyphKey& o) const
    {
        return codePoint == o.codePoint && pixelSize == o.pixelSize && fontPath == o.fontPath;
    }
};

// 64-bit FNV-1a from its offset basis.
uint64_t font_Fnv1a(const void* data, size_t size);

// H(name) ^ H(size as four little-endian bytes) ^ code point.
struct GlyphKeyHash {
    size_t operator()(const GlyphKey& key) const;
};
// H(name).
struct FontPathHash {
    size_t operator()(const std::string& path) const;
};

struct GlyphEntry {
    int32_t minX, maxX, minY, maxY, advance;
    GlyphRect rect;
};

struct GlyphInfo {
    GlyphKey key;
    GlyphEntry entry;
    bool present;
};

class FontAtlas {
public:
    FontAtlas(uint32_t pixelFormat, uint32_t width, uint32_t height);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // The glyph of that font, code point (cut to 16 bits) and pixel size,
    // rendered into the atlas on its first request; not present when the
    // atlas has no room for it.
    GlyphInfo GetGlyph(const char* fontPath, uint32_t codePoint, int32_t pixelSize);
    // The cached font of that path, opened on first use at size 0 (null when
    // it could not be opened; that is remembered too).
    TTF_Font* OpenFont(const char* fontPath);
    // Renders the glyph of the key (blended, opaque white) into the entry's
    // rectangle and marks the atlas dirty.
    void RenderGlyph(const GlyphKey& key, const GlyphEntry& entry);
    // Hands the surface to the texture and clears dirty: the rows glyphs
    // were rendered into since the last upload (and one row either side,
    // which filtering at a glyph's edge reads), or the whole surface when
    // no glyph rows are known.
    void Upload();
    // Lookups without side effects; nothing in the game calls them.
    bool HasGlyph(const GlyphKey& key) const;
    TTF_Font* FindFont(const char* fontPath) const;
    std::optional<GlyphRect> FindGlyphRect(const GlyphKey& key) const;
    void FreeSurface();

    SDL_Surface* surface = nullptr;
    GlyphPackingPolicy* policy = nullptr;
    std::unordered_map<std::string, TTF_Font*, FontPathHash> fontCache;
    std::unordered_map<GlyphKey, GlyphEntry, GlyphKeyHash> glyphCache;
    // The glyphs their font lacks, each asked of the font once.
    std::unordered_set<GlyphKey, GlyphKeyHash> missingGlyphs;
    uint32_t width;
    uint32_t height;
    Texture* texture = nullptr;
    uint8_t dirty = 0;
    // The rows [dirtyTop, dirtyBottom) that glyphs were rendered into since
    // the last upload; empty when dirtyTop >= dirtyBottom.
    uint32_t dirtyTop = 0;
    uint32_t dirtyBottom = 0;

private:
    // The surface's pixels: zeroed pages that are only touched where glyphs
    // go (the library's own surface clears all 16 MB at creation).
    void* surfacePixels = nullptr;
    // The glyphs found lately, by font, size and code point. A frame's text
    // asks for the same few glyphs over and over; one small table stays in
    // the cache where the map's scattered nodes and key strings do not.
    struct RecentGlyph {
        uint64_t key = 0; // 0: empty
        GlyphEntry entry{};
        bool missing = false; // the font lacks it
    };
    static constexpr size_t kRecentGlyphs = 256;
    static constexpr size_t kRecentFonts = 64;
    uint64_t RecentKey(const char* fontPath, uint16_t codePoint, int32_t pixelSize);
    RecentGlyph& RecentSlot(uint64_t key);
    std::array<RecentGlyph, kRecentGlyphs> recentGlyphs{};
    std::vector<std::string> recentFonts; // font number - 1 -> path
    size_t lastFont = 0;                  // the number of the last font asked
};

// A new blank texture of that size, or null when it cannot be made.
Texture* font_CreateAtlasTexture(uint32_t width, uint32_t height, uint32_t format);
// Closes a font handle that is set.
void font_CloseFont(TTF_Font* font);
void font_Nop();
