// Button glyphs: which device family's glyph set a player sees, and the
// prompt glyphs that the text drawing puts in place of button characters.
#include "frontend/front_assets.h"

#include "frontend/front.h"
#include "frontend/ui.h"
#include "host/pad.h"
#include "host/texture.h"
#include "maths.h"
#include "wHook.h"

#include <SDL.h>

#include <cstring>

// Picks a set of button images for a player from the input device in use and draws single glyphs
// from it. FamilyOf turns the player number into a family, front_GetGlyphSet copies that family's
// images out, and DrawGlyph fetches the set anew on each call, so a change of device shows at the
// next glyph. The two globals steer DrawGlyph from outside: one replaces the caller's scale, the
// other forces the set of player index 1.
float GlyphScaleOverride = -1.0f;
int32_t Player2PromptFlag = 0;

namespace {

const GlyphSet& Set(int32_t type)
{
    return front_GlyphSets[type - GLYPH_FIRST_TYPE];
}

// Player 2's controller for player index 1 before a second controller has
// been bound: the first slot holding another controller than player 1's, else
// player 1's own; null when no slot holds one.
SDL_GameController* SearchSecondController(bool& anySlot)
{
    SDL_GameController* own = nullptr;
    anySlot = false;
    for (SDL_GameController* c : pad_State.list) {
        if (!c)
            continue;
        anySlot = true;
        if (c != pad_State.player1)
            return c;
        own = c;
    }
    return own;
}

int32_t FamilyOf(int32_t player)
{
    if (player == 0 && pad_UsingKeyboard())
        return GLYPH_KEYBOARD;
    SDL_GameController* controller = nullptr;
    if (player == 0) {
        controller = pad_State.player1;
    } else if (player == 1) {
        if (pad_State.chosen) {
            controller = pad_State.player2;
        } else {
            bool anySlot = false;
            controller = SearchSecondController(anySlot);
            // With every slot empty player 2 gets the generic set, whereas a controller missing on
            // the other paths falls through to the keyboard set.
            if (!anySlot)
                return GLYPH_GENERIC;
        }
    }
    const char* name = controller ? SDL_GameControllerName(controller) : nullptr;
    if (!name)
        return GLYPH_KEYBOARD;
    // Only 0 and 1 arrive here as an index: for -1 the controller stayed null and the name test
    // has returned. The type is tested first, so it wins over the name.
    const uint32_t steamType = host_SteamInputTypes[player];
    if (steamType == 5)
        return GLYPH_PS4;
    if (steamType == 13)
        return GLYPH_PS5;
    struct Named {
        const char* name;
        int32_t family;
    };
    static const Named kNames[] = {
        {"PS5 Controller", GLYPH_PS5},
        {"PS4 Controller", GLYPH_PS4},
        {"Nintendo Switch Pro Controller", GLYPH_SWITCH_PRO},
        {"Nintendo Switch Joy-Con (L/R)", GLYPH_JOYCON},
        {"Xbox Series X Controller", GLYPH_XBOX},
    };
    for (const Named& n : kNames)
        if (std::strcmp(name, n.name) == 0)
            return n.family;
    return GLYPH_GENERIC;
}

void DrawGlyph(int32_t glyph, float scale, float x, float y, int32_t level, int32_t player, ScreenRect scissor,
               float depth)
{
    MaterialHandle set[GLYPH_SET_SIZE];
    front_GetGlyphSet(Player2PromptFlag ? 1 : player, set);
    if (glyph == GLYPH_ESCAPE && !Player2PromptFlag && !pad_UsingKeyboard())
        glyph = 3;
    if (glyph < 0 || glyph >= GLYPH_SET_SIZE)
        return;
    const MaterialHandle m = set[glyph];
    if (!m)
        return;
    const float d = (GlyphScaleOverride > 0.0f ? GlyphScaleOverride : scale) * UiScale169;
    const float w = (float)m->width, h = (float)m->height;
    ScreenRect r;
    // The glyph's centre lies 5 * d below y. Right and bottom are measured from the truncated left
    // and top: a 64 by 64 image with d 0.5 at (100, 50) gives left 84, top 36, right 116, bottom
    // 68.
    r.left = math_TruncF(x - 0.5f * w * d);
    r.top = math_TruncF(y - (0.5f * h - 5.0f) * d);
    r.right = math_TruncF((float)r.left + w * d);
    r.bottom = math_TruncF((float)r.top + h * d);
    // Only the low byte of level counts, so 256 draws like 0; it fills all four colour bytes, 0x80
    // giving 0x80808080.
    const uint32_t b = (uint32_t)level & 0xffu;
    const uint32_t colour = b | b << 8 | b << 16 | b << 24;
    host_DrawMaterialRectClipped(m, &r, nullptr, colour, depth, &scissor);
}

} // namespace

int32_t front_GetGlyphSet(int32_t player, MaterialHandle out[GLYPH_SET_SIZE])
{
    const GlyphSet& set = Set(FamilyOf(player == 0 || player == 1 ? player : -1));
    std::memcpy(out, set.image, sizeof set.image);
    return 1;
}

void front_DrawPromptGlyph(int32_t glyph, float scale, float x, float y, int32_t level, int32_t player,
                           ScreenRect scissor)
{
    DrawGlyph(glyph, scale, x, y, level, player, scissor, 0.0f);
}

void front_DrawPromptGlyphEx(int32_t glyph, float scale, float x, float y, int32_t level, int32_t player,
                             ScreenRect scissor, float layerDepth)
{
    DrawGlyph(glyph, scale, x, y, level, player, scissor, layerDepth);
}
