/*
 * Fills an opaque picture with one colour, blends a line of white text into it through SDL_ttf and
 * saves it as PNG.
 */
#include "support/labels.h"

#include "support/debugfont.h"
#include "support/images.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

bool WriteLabelledPanel(const std::string& path, int width, int height, uint32_t rgb, const std::string& label)
{
    TestImage image(width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            uint8_t* p = image.at(r, c);
            p[0] = (uint8_t)(rgb >> 16);
            p[1] = (uint8_t)(rgb >> 8);
            p[2] = (uint8_t)rgb;
            p[3] = 255;
        }
    // Starts and stops SDL_ttf only if it was not running, so that a caller's own fonts stay
    // usable.
    const bool started = TTF_WasInit() == 0;
    if (started && TTF_Init() != 0)
        return false;
    // A panel 100 high gets size 20; one 30 high gets 8, not 6.
    TTF_Font* font = TTF_OpenFont(kNotoSansPath, std::max(8, height / 5));
    bool ok = font != nullptr;
    if (font) {
        SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, label.c_str(), SDL_Color{255, 255, 255, 255});
        // On a little-endian machine this format lies in memory as R, G, B, A, so s[3] below is
        // the alpha.
        SDL_Surface* text = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
        if (rendered)
            SDL_FreeSurface(rendered);
        if (text) {
            // Text wider than the panel makes ox negative; the bounds check then cuts both ends.
            const int ox = (width - text->w) / 2, oy = 0;
            SDL_LockSurface(text);
            for (int y = 0; y < text->h; ++y)
                for (int x = 0; x < text->w; ++x) {
                    const int r = oy + y, c = ox + x;
                    if (r < 0 || r >= height || c < 0 || c >= width)
                        continue;
                    const uint8_t* s = static_cast<const uint8_t*>(text->pixels) + (size_t)y * text->pitch + (size_t)x * 4;
                    uint8_t* d = image.at(r, c);
                    // A channel of 100 under alpha 51 becomes (100 * 204 + 255 * 51) / 255 = 131.
                    for (int k = 0; k < 3; ++k)
                        d[k] = (uint8_t)((d[k] * (255 - s[3]) + 255 * s[3]) / 255);
                }
            SDL_UnlockSurface(text);
            SDL_FreeSurface(text);
        }
        TTF_CloseFont(font);
    }
    if (started)
        TTF_Quit();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // Without a font no picture is written, though its folder is made.
    return ok && WritePng(path, image);
}
