/*
 * Rasterises font glyphs on demand into one CPU surface and copies the changed rows to a texture.
 * A glyph request goes through a small direct-mapped table, then the set of missing glyphs, then
 * the glyph map; after a miss in all three it is measured, packed on a shelf and drawn. Drawing
 * only widens a dirty row span, so new pixels reach the texture at the next upload. Open fonts are
 * shared by all sizes of a path, which is why the size is set again before measuring or rendering.
 */
#include "frontend/fontatlas.h"

#include "host/texture2d.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

// TTF_GetError reads SDL's own error text, so this also serves the failed blits and surface locks
// below.
void PrintError()
{
    std::printf("[Font Atlas][Error] %s", TTF_GetError());
}

// The hash of a font path. Text asks for glyph after glyph of one font, so
// the last path and its hash are kept: the same bytes give the same hash.
uint64_t PathHash(const std::string& path)
{
    thread_local std::string last;
    // The starting value is the hash of zero bytes, so it already matches the empty string that
    // `last` starts with. Both are per thread, so the pair needs no lock.
    thread_local uint64_t lastHash = kFnvBasis;
    if (path != last) {
        last = path;
        lastHash = font_Fnv1a(path.data(), path.size());
    }
    return lastHash;
}

} // namespace

uint64_t font_Fnv1a(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint64_t h = kFnvBasis;
    for (size_t i = 0; i < size; ++i) {
        // FNV-1a mixes the byte in before multiplying; swapping the two steps would give different
        // hashes.
        h ^= p[i];
        h *= kFnvPrime;
    }
    return h;
}

size_t GlyphKeyHash::operator()(const GlyphKey& key) const
{
    const uint32_t size = (uint32_t)key.pixelSize;
    // The size is split by shifts, low byte first, so the hash does not depend on the host's byte
    // order: 24 gives 24, 0, 0, 0.
    const uint8_t bytes[4] = {(uint8_t)size, (uint8_t)(size >> 8), (uint8_t)(size >> 16), (uint8_t)(size >> 24)};
    return (size_t)(PathHash(key.fontPath) ^ font_Fnv1a(bytes, 4) ^ key.codePoint);
}

size_t FontPathHash::operator()(const std::string& path) const
{
    return (size_t)PathHash(path);
}

// Fills shelves from left to right and top to bottom, and never takes space back. The comparisons
// are strict, so a rectangle's far edge stays below the atlas size: at width 256 with the cursor
// at 250, a 5 wide box fits (255) and a 6 wide one starts a new shelf.
std::optional<GlyphRect> ShelfGlyphPackingPolicy::Pack(const GlyphBox& box)
{
    const uint32_t w = (uint32_t)(box.maxX - box.minX);
    const uint32_t h = (uint32_t)(box.maxY - box.minY);
    if (!(shelfTop + h < atlasHeight))
        return std::nullopt;
    if (!(cursorX + w < atlasWidth)) {
        shelfTop += shelfHeight;
        cursorX = 0;
        shelfHeight = 0;
    }
    // The height is tested again because opening a new shelf moved shelfTop down by the height of
    // the tallest glyph on the old one.
    if (!(cursorX + w < atlasWidth) || !(shelfTop + h < atlasHeight))
        return std::nullopt;
    GlyphRect r{cursorX, shelfTop, cursorX + w, shelfTop + h};
    cursorX += w;
    shelfHeight = std::max(shelfHeight, h);
    return r;
}

FontAtlas::FontAtlas(uint32_t pixelFormat, uint32_t width, uint32_t height) : width(width), height(height)
{
    const size_t pitch = (size_t)width * 4;
    // Zeroed memory makes the atlas start out blank. SDL does not own pixels handed to it this
    // way, so the buffer must outlive the surface and be freed separately.
    surfacePixels = std::calloc(pitch * height, 1);
    if (surfacePixels)
        surface = SDL_CreateRGBSurfaceWithFormatFrom(surfacePixels, (int)width, (int)height, 32, (int)pitch, pixelFormat);
    if (!surface) {
        std::free(surfacePixels);
        surfacePixels = nullptr;
    }
    texture = font_CreateAtlasTexture(width, height, 0);
    if (!TTF_WasInit() && TTF_Init() != 0)
        std::printf("SDL_ttf init Error %s", TTF_GetError());
    policy = new ShelfGlyphPackingPolicy(width, height);
    if (texture)
        texture->SetDebugName("FontAtlas");
}

FontAtlas::~FontAtlas()
{
    delete texture;
    texture = nullptr;
    glyphCache.clear();
    for (auto& f : fontCache)
        font_CloseFont(f.second);
    fontCache.clear();
    delete policy;
    policy = nullptr;
    FreeSurface();
}

void FontAtlas::FreeSurface()
{
    SDL_FreeSurface(surface);
    surface = nullptr;
    std::free(surfacePixels);
    surfacePixels = nullptr;
}

// A failed open is cached as null too, so a bad path is tried and reported once, and callers must
// handle a null font. The size 0 here is a placeholder until TTF_SetFontSize.
TTF_Font* FontAtlas::OpenFont(const char* fontPath)
{
    std::string path = fontPath ? fontPath : "";
    auto it = fontCache.find(path);
    if (it != fontCache.end())
        return it->second;
    TTF_Font* font = TTF_OpenFont(path.c_str(), 0);
    if (!font)
        std::printf("[Error] SDL TTF %s", TTF_GetError());
    fontCache.emplace(path, font);
    return font;
}

// Font number (from 1), size and code point in one word; 0 when the atlas
// has seen too many fonts to number this one.
uint64_t FontAtlas::RecentKey(const char* fontPath, uint16_t codePoint, int32_t pixelSize)
{
    const char* path = fontPath ? fontPath : "";
    // Paths are compared by content, not by pointer, and the font of the previous call is tried
    // before the list is searched.
    if (lastFont == 0 || recentFonts[lastFont - 1] != path) {
        lastFont = 0;
        for (size_t i = 0; i < recentFonts.size(); ++i)
            if (recentFonts[i] == path) {
                lastFont = i + 1;
                break;
            }
        if (lastFont == 0) {
            if (recentFonts.size() >= kRecentFonts)
                return 0;
            recentFonts.emplace_back(path);
            lastFont = recentFonts.size();
        }
    }
    // The font number sits in bits 48 and up, the size in bits 16 to 47 and the code point in the
    // low 16. Font 1, size 24, code point 0x41 gives 0x0001000000180041. Numbering from 1 keeps a
    // real key from being 0.
    return (uint64_t)lastFont << 48 | (uint64_t)(uint32_t)pixelSize << 16 | codePoint;
}

FontAtlas::RecentGlyph& FontAtlas::RecentSlot(uint64_t key)
{
    // The multiplication spreads the key's bits and the shift keeps the top eight. Keys can share
    // a slot, so readers must compare the stored key; a newer glyph simply overwrites the older
    // one.
    return recentGlyphs[(size_t)((key * 0x9E3779B97F4A7C15ull) >> 56) % kRecentGlyphs];
}

GlyphInfo FontAtlas::GetGlyph(const char* fontPath, uint32_t codePoint, int32_t pixelSize)
{
    GlyphInfo info{GlyphKey{fontPath ? fontPath : "", (uint16_t)codePoint, pixelSize}, GlyphEntry{}, false};
    const uint64_t recent = RecentKey(fontPath, info.key.codePoint, pixelSize);
    if (recent != 0) {
        const RecentGlyph& r = RecentSlot(recent);
        if (r.key == recent) {
            info.entry = r.entry;
            info.present = !r.missing;
            return info;
        }
    }
    if (missingGlyphs.count(info.key) != 0) {
        if (recent != 0)
            RecentSlot(recent) = RecentGlyph{recent, GlyphEntry{}, true};
        return info;
    }
    auto hit = glyphCache.find(info.key);
    if (hit != glyphCache.end()) {
        info.entry = hit->second;
        info.present = true;
        if (recent != 0)
            RecentSlot(recent) = RecentGlyph{recent, hit->second};
        return info;
    }
    const uint16_t ch = info.key.codePoint;

    // The library does not take a null font: a font that could not be opened
    // fails each step here with its message instead.
    TTF_Font* font = OpenFont(info.key.fontPath.c_str());
    if (!font || TTF_SetFontSize(font, pixelSize) != 0)
        PrintError();
    // The library measures a glyph the font lacks as its placeholder box:
    // such a glyph is not present, so that the text drawing can go on to its
    // fallback font. It is remembered as missing: text asks for it every
    // frame, and each look-up would set the font's size again.
    if (font && !TTF_GlyphIsProvided32(font, ch)) {
        if (recent != 0)
            RecentSlot(recent) = RecentGlyph{recent, GlyphEntry{}, true};
        missingGlyphs.insert(info.key);
        return info;
    }
    GlyphEntry e{};
    if (!font || TTF_GlyphMetrics32(font, ch, &e.minX, &e.maxX, &e.minY, &e.maxY, &e.advance) != 0)
        PrintError();
    // These two code points get a fixed advance at every pixel size. It is set before the entry is
    // cached, so later hits return it as well.
    if (ch == 0x2019)
        e.advance = 10;
    else if (ch == 0x201D)
        e.advance = 18;

    // When the atlas has no room, nothing is cached and the glyph is returned as not present, so a
    // later request measures it and tries to pack it again.
    std::optional<GlyphRect> rect = policy->Pack(GlyphBox{e.minX, e.maxX, e.minY, e.maxY});
    if (!rect)
        return info;
    e.rect = *rect;
    glyphCache.emplace(info.key, e);
    if (recent != 0)
        RecentSlot(recent) = RecentGlyph{recent, e};
    info.entry = e;
    info.present = true;

    RenderGlyph(info.key, e);
    return info;
}

void FontAtlas::RenderGlyph(const GlyphKey& key, const GlyphEntry& e)
{
    TTF_Font* font = OpenFont(key.fontPath.c_str());
    if (!font || TTF_SetFontSize(font, key.pixelSize) != 0)
        PrintError();
    SDL_Surface* glyph = font ? TTF_RenderGlyph32_Blended(font, key.codePoint, SDL_Color{255, 255, 255, 255}) : nullptr;
    const int ascent = font ? TTF_FontAscent(font) : 0;
    // The rendered image has its baseline `ascent` rows down, so the glyph's top row is ascent -
    // maxY: ascent 20 and maxY 15 start the copy at row 5.
    SDL_Rect src{std::max(e.minX, 0), ascent - e.maxY, e.maxX - e.minX, e.maxY - e.minY};
    SDL_Rect dst{(int)e.rect.x0, (int)e.rect.y0, (int)(e.rect.x1 - e.rect.x0), (int)(e.rect.y1 - e.rect.y0)};
    if (SDL_BlitSurface(glyph, &src, surface, &dst) != 0)
        PrintError();
    const uint32_t top = std::min(e.rect.y0, height), bottom = std::min(e.rect.y1, height);
    if (top < bottom) {
        // An empty span is replaced, not merged; otherwise its zero top would stretch every upload
        // back to row 0.
        if (dirtyTop >= dirtyBottom) {
            dirtyTop = top;
            dirtyBottom = bottom;
        } else {
            dirtyTop = std::min(dirtyTop, top);
            dirtyBottom = std::max(dirtyBottom, bottom);
        }
    }
    dirty = 1;
    SDL_FreeSurface(glyph);
}

bool FontAtlas::HasGlyph(const GlyphKey& key) const
{
    return glyphCache.count(key) != 0;
}

// Never opens a font: null means the path was not asked for yet or failed to open.
TTF_Font* FontAtlas::FindFont(const char* fontPath) const
{
    auto it = fontCache.find(fontPath ? fontPath : "");
    return it == fontCache.end() ? nullptr : it->second;
}

std::optional<GlyphRect> FontAtlas::FindGlyphRect(const GlyphKey& key) const
{
    auto it = glyphCache.find(key);
    if (it == glyphCache.end())
        return std::nullopt;
    return it->second.rect;
}

void FontAtlas::Upload()
{
    if (!texture || !surface)
        return;
    if (SDL_LockSurface(surface) != 0)
        PrintError();
    // UpdateRows is used only if rows are tightly packed and a span is dirty; otherwise the whole
    // surface goes up. The span is widened by one row each way within the atlas: dirty rows 10 to
    // 19 send 9 to 20, which is 12 rows.
    if (dirtyTop < dirtyBottom && surface->pitch == (int)width * 4) {
        const uint32_t first = dirtyTop > 0 ? dirtyTop - 1 : 0;
        const uint32_t end = std::min(dirtyBottom + 1, height);
        texture->UpdateRows(surface->pixels, first, end - first);
    } else {
        texture->Update(surface->pixels, (uint32_t)(surface->h * surface->pitch));
    }
    SDL_UnlockSurface(surface);
    dirty = 0;
    dirtyTop = dirtyBottom = 0;
}

Texture* font_CreateAtlasTexture(uint32_t width, uint32_t height, uint32_t format)
{
    return Texture::TextureBlank(width, height, format);
}

void font_CloseFont(TTF_Font* font)
{
    // The font cache holds null for paths that failed to open, and the destructor passes those
    // here too.
    if (font)
        TTF_CloseFont(font);
}

void font_Nop() {}
