/*
 * Draws the debug text's font images by rendering single characters with SDL_ttf and copying their
 * alpha into boxes of a larger image. WriteDebugFontImages takes the boxes of the first image from
 * the game's glyph table and those of the second from a plain grid, and DrawGlyph fills one box at
 * a time. A glyph that cannot be rendered leaves its box empty and does not make the result false.
 */
#include "support/debugfont.h"

#include "host/dbgtext.h"
#include "support/images.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be local to this file.
const char kNotoSansPath[] = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";

namespace {

// The glyph of c rendered white at `points`, its alpha copied into the image
// box (column, row, width, height), cut to the box.
void DrawGlyph(TTF_Font* font, char c, TestImage& image, int column, int row, int width, int height)
{
    const char text[2] = {c, '\0'};
    SDL_Surface* rendered = TTF_RenderText_Blended(font, text, SDL_Color{255, 255, 255, 255});
    if (!rendered)
        return;
    // In this format the bytes lie as R, G, B, A on a little-endian host, so src[3] below is the
    // alpha.
    SDL_Surface* glyph = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(rendered);
    if (!glyph)
        return;
    // Centred horizontally, the font's line box from the top.
    const int offsetX = std::max(0, (glyph->w - width) / 2);
    SDL_LockSurface(glyph);
    // A glyph 14 wide in a box of 10 has offsetX 2 and shows its columns 2 to 11; a narrower one
    // starts at the box's left edge.
    for (int y = 0; y < std::min(height, glyph->h); ++y)
        for (int x = 0; x < width && x + offsetX < glyph->w; ++x) {
            const int r = row + y, col = column + x;
            if (r < 0 || r >= image.height || col < 0 || col >= image.width)
                continue;
            const uint8_t* src = static_cast<const uint8_t*>(glyph->pixels) + (size_t)y * glyph->pitch +
                                 (size_t)(x + offsetX) * 4;
            uint8_t* dst = image.at(r, col);
            dst[0] = dst[1] = dst[2] = 255;
            // Keeping the larger alpha means a box that overlaps an earlier one does not erase its
            // pixels.
            dst[3] = std::max(dst[3], src[3]);
        }
    SDL_UnlockSurface(glyph);
    SDL_FreeSurface(glyph);
}

} // namespace

bool WriteDebugFontImages(const std::string& folder)
{
    // The library is shut down at the end only if this call started it, so a caller already using
    // SDL_ttf keeps it running.
    const bool started = TTF_WasInit() == 0;
    if (started && TTF_Init() != 0)
        return false;
    TTF_Font* large = TTF_OpenFont(kNotoSansPath, 22);
    TTF_Font* small = TTF_OpenFont(kNotoSansPath, 9);
    TTF_Font* console = TTF_OpenFont(kNotoSansPath, 10);
    bool ok = large && small && console;
    if (ok) {
        // The debug font: rows counted from the top of the file, which the
        // flip on load turns into v counted from the bottom.
        TestImage debug(DEBUG_FONT_IMAGE_SIZE, DEBUG_FONT_IMAGE_SIZE);
        const DebugFontGlyphTable& t = DebugFontGlyphs;
        for (int c = 33; c < 128; ++c) {
            // A zero width, or a zero cellV below, means the table has no such glyph for this
            // code.
            if (t.propWidth[c] > 0.0f) {
                const int width = (int)(t.propWidth[c] * 256.0f + 0.5f);
                // The table's v counts from the bottom in 256ths, so v = 0.25 puts the top 64 rows
                // above the image's lower edge.
                const int top = DEBUG_FONT_IMAGE_SIZE - (int)(t.propV[c] * 256.0f + 0.5f);
                DrawGlyph(large, (char)c, debug, (int)(t.propU[c] * 256.0f + 0.5f), top, width,
                          DEBUG_FONT_GLYPH_HEIGHT);
            }
            if (t.cellV[c] > 0.0f) {
                const int top = DEBUG_FONT_IMAGE_SIZE - (int)(t.cellV[c] * 256.0f + 0.5f);
                DrawGlyph(small, (char)c, debug, (int)(t.cellU[c] * 256.0f + 0.5f), top, DEBUG_FONT_CELL_WIDTH,
                          DEBUG_FONT_CELL_HEIGHT);
            }
        }
        ok = WriteTga(folder + "/" + DEBUG_FONT_NAME, debug);

        // The console font, not flipped: cell e = code - 32.
        TestImage cells(CONSOLE_FONT_IMAGE_SIZE, CONSOLE_FONT_IMAGE_SIZE);
        for (int c = 33; c < 127; ++c) {
            const int e = c - 32;
            // 'A' (65) is cell 33, so its box starts at column 8, row 30.
            DrawGlyph(console, (char)c, cells, (e % 16) * 8, (e / 16) * 15, 8, 15);
        }
        // The write stands before ok, so the second image is written even when the first one
        // failed.
        ok = WriteTga(folder + "/" + CONSOLE_FONT_NAME, cells) && ok;
    }
    if (large)
        TTF_CloseFont(large);
    if (small)
        TTF_CloseFont(small);
    if (console)
        TTF_CloseFont(console);
    if (started)
        TTF_Quit();
    return ok;
}

bool CopyFontAs(const std::string& source, const std::string& folder, const std::string& name)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::copy_file(source, std::filesystem::path(folder) / name,
                               std::filesystem::copy_options::overwrite_existing, ec);
    // The copy resets ec, so only its outcome counts; a folder that could not be made shows up as
    // a failed copy.
    return !ec;
}
