// The in-game HUD: the lives left, each player's score panel with health and
// force bars, the charges with the character's icon and the level counter,
// all fading in and out; it also runs the out-of-area rule for the players.
#include "game.h"

#include "actor.h"
#include "body.h"
#include "camera.h"
#include "effects.h"
#include "filesys.h"
#include "frontend/effect.h"
#include "frontend/front.h"
#include "frontend/ui.h"
#include "host/save.h"
#include "host/texture.h"
#include "level.h"
#include "maths.h"
#include "roster.h"

#include <algorithm>
#include <iterator>

// Draws the HUD from the game record and keeps its quads and fade levels in this one record
// between frames. game_DrawHud hides the kept quads, moves the shared text and sprite levels
// towards shown or hidden, and then calls the drawing functions, which bring back the quads they
// need through Show with those levels as alpha. The levels must therefore be moved before anything
// is drawn. A quad pointer is filled on first use and stays until game_ForgetHudQuads clears it.
HudRecord game_Hud;

// CharacterIcon indexes this by character number, so the order of the paths must follow the
// numbering of the characters.
const char* const HudCharacterIconNames[HUD_CHARACTER_ICONS] = {
    "hud/char0.png", "hud/char1.png", "hud/char2.png", "hud/char3.png", "hud/char4.png",
    "hud/char5.png", "hud/char6.png", "hud/char7.png", "hud/char8.png", "hud/char9.png",
};

namespace {

constexpr int32_t WHITE = 11;  // the UI colour of the HUD's texts
constexpr int32_t HUD_FONT = 11;
constexpr int32_t COLOUR_PLAIN = 8;  // white in the effect colours
constexpr int32_t COLOUR_WARNING = 2;
constexpr int32_t LIFE_ICON_MATERIAL = 49;
constexpr int32_t PANEL_MATERIAL = 40;
constexpr int32_t COUNTER_MATERIAL = 43;
constexpr int32_t CAPITAL_COUNTER_MATERIAL = 44;
constexpr int32_t FADE_FULL = 200;
// DrawLives indexes lifeIcons and lifeFade up to this count, so it must not exceed the length of
// either array.
constexpr int32_t MAX_LIVES_SHOWN = 10;
constexpr int32_t FRONT_FOLDER = 8;

void Hide(EffectQuad* q)
{
    // An element that has not been shown yet, or whose quad could not be made, is still null here.
    if (q)
        q->flags |= QUAD_HIDDEN;
}

void HideAll()
{
    HudRecord& h = game_Hud;
    for (EffectQuad* q : h.lifeIcons)
        Hide(q);
    Hide(h.counterIcon);
    for (EffectQuad* q : h.characterIcons)
        Hide(q);
    for (EffectQuad* q : h.panels)
        Hide(q);
    for (EffectQuad* q : h.panelElements)
        Hide(q);
}

// One element's quad set up and shown at the level; the quad is made on
// first use and kept (none when the heap has no room).
EffectQuad* Show(EffectQuad*& quad, int32_t material, float x, float y, float width, float height, int32_t colour,
                 int32_t level)
{
    // The old pointer goes in and the result replaces it in the caller's slot of game_Hud, so the
    // next frame hands the same quad back.
    quad = effect_InitScreenQuad(quad, material, math_TruncF(x), math_TruncF(y), math_TruncF(width),
                                 math_TruncF(height), colour);
    if (!quad)
        return nullptr;
    // HideAll set this flag at the start of the frame; unless it is cleared here the element stays
    // invisible.
    quad->flags &= ~QUAD_HIDDEN;
    for (int v = 0; v < 3; ++v)
        quad->vertices[v].alpha = (int16_t)level;
    return quad;
}

bool Paused()
{
    return (game_Record.OptionBits & OPTION_PAUSED) != 0;
}

int32_t Level()
{
    return game_Record.ActiveLevelId;
}

void OutOfAreaRules()
{
    const GameRecord& g = game_Record;
    const ActorRecord* p1 = &actor_Slots[0];
    const ActorRecord* p2 = &actor_Slots[1];
    // The rule rests while the tool is open, until the clock has passed 8192, in cutscene zones
    // and while either slot has flag 0x2. The second slot's flag counts in a one-player game too.
    if ((g.OptionBits & OPTION_TOOL_OPEN) || GameClock <= 8192 || (camera_CurrentZoneFlags() & ZONE_CUTSCENE) ||
        (p1->flags & 0x2) || (p2->flags & 0x2))
        return;
    // The mask drops the top byte and passes on the low 24 bits of the colour.
    level_OutOfAreaRule(body_OfActor(p1), roster_SabreColour((uint32_t)g.PlayerCharacter[0]) & 0xFFFFFFu);
    if (g.PlayerCount == 2)
        level_OutOfAreaRule(body_OfActor(p2), roster_SabreColour((uint32_t)g.PlayerCharacter[1]) & 0xFFFFFFu);
}

// A row of at most five icons centred on the screen, and a second row one
// spacing lower.
void DrawLives(bool shown)
{
    HudRecord& h = game_Hud;
    const GameRecord& g = game_Record;
    // A damaged save can leave more deaths than the allowance, or a huge
    // allowance: the icons stay within the two rows.
    const int32_t n = (int32_t)std::clamp((int64_t)g.LivesAllowance - g.DeathCount, (int64_t)0, (int64_t)MAX_LIVES_SHOWN);
    // Runs from 0 to 32 and starts again at 0, one step a call, so the warning icon's level climbs
    // and drops back every 33 frames.
    h.blink = h.blink >= 32 ? 0 : h.blink + 1;
    const float s = UiScale;
    const float size = 54.0f * s, spacing = 38.0f * s, top = 44.0f * s;
    const float half = (float)(uint32_t)save_Options.width / 2.0f;
    // A row is its icon count times the spacing, plus the part of the last icon that sticks out
    // beyond the spacing. With scale 1, width 1280 and 7 lives the first row starts at 640 - 95 -
    // 8 = 537 and the second, with 2 icons, at 640 - 38 - 8 = 594.
    const float firstRow = half - (n > 5 ? 2.5f * spacing : (float)n * 0.5f * spacing) - (size - spacing) / 2.0f;
    const float secondRow = half - (float)(n - 5) * 0.5f * spacing - (size - spacing) / 2.0f;
    const bool rising = shown && save_Options.hudMode != 0;
    const bool lowHealth = game_GetHealth(0) < 25 || game_GetHealth(1) < 25;
    // The icons appear one after another: each waits until the one before it has reached 200,
    // which takes 20 frames at 10 a frame. The loop must run upwards for that test to see this
    // frame's value. Fading out, all drop together by 25 and are gone within 8 frames.
    for (int32_t i = 0; i < n; ++i) {
        int32_t& fade = h.lifeFade[i];
        if (!rising)
            fade = std::max(fade - 25, 0);
        else if (i == 0 || h.lifeFade[i - 1] >= FADE_FULL)
            fade = std::min(fade + 10, FADE_FULL);
        const float x = i < 5 ? firstRow + (float)i * spacing : secondRow + (float)(i - 5) * spacing;
        const float y = i < 5 ? top : top + spacing;
        int32_t colour = COLOUR_PLAIN, level = fade;
        // Only the last remaining icon warns, when stat row 0 or 1 has less than 25 health. Its
        // level peaks at 200 + 32 = 232, which still fits a byte.
        if (i == n - 1 && lowHealth) {
            colour = COLOUR_WARNING;
            level += h.blink;
        }
        Show(h.lifeIcons[i], LIFE_ICON_MATERIAL, x, y, size, size, colour, level);
    }
    // The fade of a lost life is left as it was, so an icon that comes back starts from its old
    // level, not from 0.
    for (int32_t i = n; i < HUD_LIFE_ICONS; ++i)
        Hide(h.lifeIcons[i]);
}

void DrawCounter()
{
    HudRecord& h = game_Hud;
    const GameRecord& g = game_Record;
    const bool counter = (g.OptionBits & OPTION_SHOW_COUNTER) != 0;
    // Level 11 shows the collect count without the option; when the option is set, LevelCounter is
    // shown there instead.
    if (!counter && Level() != 11)
        return;
    float x = 0.0f, y = 32.0f, w = 192.0f, hh = 192.0f;
    ui_AnchorRect(&x, &y, &w, &hh, 7);
    const int32_t material = counter && Level() == 3 ? CAPITAL_COUNTER_MATERIAL : COUNTER_MATERIAL;
    Show(h.counterIcon, material, x, y, w, hh, COLOUR_PLAIN, h.spriteLevelInt);
    const uint8_t alpha = (uint8_t)h.textLevelInt;
    if (counter) {
        float tx = 144.0f, ty = 112.0f;
        ui_ScaleOffset(&tx, &ty, x, y);
        ui_PrintScaled(WHITE, alpha, 0, math_TruncF(tx), math_TruncF(ty), 0.6f, 0, "%d", g.LevelCounter);
        return;
    }
    const int32_t collected = CollectCounter;
    // From 10 upwards the number is printed smaller and from another point: 7 goes at 144, 112 in
    // scale 1.8, but 12 at 153, 115 in scale 1.5.
    const bool small = collected < 10;
    float tx = small ? 144.0f : 153.0f, ty = small ? 112.0f : 115.0f;
    ui_ScaleOffset(&tx, &ty, x, y);
    ui_PrintScaled(WHITE, alpha, small ? 0 : 2, math_TruncF(tx), math_TruncF(ty), small ? 1.8f : 1.5f, HUD_FONT, "%d",
                   collected);
}

// The character's icon; characters past the last use the ninth.
MaterialHandle CharacterIcon(int32_t character)
{
    static MaterialHandle icons[HUD_CHARACTER_ICONS];
    // A negative number becomes a huge unsigned one and so also ends up at 8, which keeps the
    // index inside the table.
    const uint32_t c = std::min((uint32_t)(int32_t)character, 8u);
    // Each icon is loaded the first time its character is drawn and then reused; an empty handle
    // is tried again at the next call.
    if (!icons[c])
        icons[c] = host_CreateMaterialHandle(path_Resource(HudCharacterIconNames[c], FRONT_FOLDER), 16, 0);
    return icons[c];
}

// Moves one level towards the target by at most up or down.
void Towards(float& level, float target, float up, float down)
{
    // The min and max stop the level exactly on the target, so it never swings around it: from 195
    // towards 200 with a step of 10 it becomes 200, not 205.
    if (level < target)
        level = std::min(level + up, target);
    else if (level > target)
        level = std::max(level - down, target);
}

} // namespace

// Only the pointers are dropped; nothing is freed and the fade levels stay. Once the quads' memory
// is gone this must run before the next game_DrawHud, because HideAll writes through each pointer
// that is not null.
void game_ForgetHudQuads()
{
    HudRecord& h = game_Hud;
    std::fill(std::begin(h.lifeIcons), std::end(h.lifeIcons), nullptr);
    h.counterIcon = nullptr;
    h.characterIcons[0] = h.characterIcons[1] = nullptr;
    h.panels[0] = h.panels[1] = nullptr;
    std::fill(std::begin(h.panelElements), std::end(h.panelElements), nullptr);
}

void game_SmoothHudBars(float a, float b)
{
    HudRecord& h = game_Hud;
    // The steps are matched to the targets of game_DrawHud: 130 at 1.7333 and 200 at 2.6667 both
    // take about 75 frames to rise, and at 16.25 and 25 both fall in 8, so texts and sprites fade
    // together.
    Towards(h.textLevel, a, 1.7333f, 16.25f);
    Towards(h.spriteLevel, b, 2.6667f, 25.0f);
    h.textLevelInt = math_TruncF(h.textLevel);
    h.spriteLevelInt = math_TruncF(h.spriteLevel);
}

void game_DrawHud()
{
    HudRecord& h = game_Hud;
    const GameRecord& g = game_Record;
    const bool hidden = g.HudHide == 2 || save_Options.aiDebugMode >= 2 || Paused() || HudModeTimer > 0;
    // Every quad starts the frame hidden; what is drawn below shows again,
    // so an element that is no longer drawn does not linger.
    HideAll();
    if (hidden) {
        // A new display mode chosen in play: the HUD stays away until the
        // mode timer runs out.
        if (HudModeTimer > 0) {
            --HudModeTimer;
            // Zeroing the levels at once, not by steps, makes the HUD fade in from nothing when
            // the timer has run out.
            h.textLevel = h.spriteLevel = 0.0f;
            h.textLevelInt = h.spriteLevelInt = 0;
        } else {
            game_SmoothHudBars(0.0f, 0.0f);
        }
        for (int32_t& fade : h.panelElementFade)
            fade = std::max(fade - 10, 0);
    } else {
        game_SmoothHudBars(130.0f, 200.0f);
        // The area rule runs only in frames where the HUD is not hidden, so a pause or a running
        // mode timer suspends it.
        OutOfAreaRules();
    }

    // The lives are drawn even when the HUD is hidden or its mode is 0, so that their own fades
    // can run down; hence the mode test comes after this call.
    if (Level() != 0 && Level() != 12)
        DrawLives(!hidden);
    if (save_Options.hudMode == 0)
        return;
    game_DrawPlayerPanel(0);
    game_DrawPlayerCharges(0);
    if (g.PlayerCount == 2) {
        game_DrawPlayerPanel(1);
        game_DrawPlayerCharges(1);
    }
    DrawCounter();
}

void game_DrawPlayerPanel(int32_t p)
{
    const int32_t l = Level();
    if (p < 0 || p > 1 || !((l >= 1 && l <= 11) || (l >= 14 && l <= 22) || l == 25))
        return;
    HudRecord& h = game_Hud;
    const int32_t score = game_GetScore(p);
    const uint8_t alpha = (uint8_t)h.textLevelInt;
    if (save_Options.hudMode == 2) {
        float x = 48.0f, y = 36.0f, w = 480.0f, hh = 204.0f;
        ui_AnchorRect(&x, &y, &w, &hh, p == 0 ? 0 : 2);
        // Player 2's panel is the mirror of player 1's.
        Show(h.panels[p], PANEL_MATERIAL, p == 0 ? x : x + w, y, p == 0 ? w : -w, hh, COLOUR_PLAIN,
             h.spriteLevelInt);
        // The score and bar positions are measured from the panel's anchored corner, for player 2
        // as well, although that panel is drawn from its right edge.
        float sx = p == 0 ? 164.0f : 24.0f, sy = 24.0f;
        ui_ScaleOffset(&sx, &sy, x, y);
        ui_PrintScaled(WHITE, alpha, 0, math_TruncF(sx), math_TruncF(sy), 1.0f, 0, "%07d", score);
        // The two bar origins mirror each other in the 480 wide panel: 163 from the left for
        // player 1, and 480 - 163 = 317 for player 2.
        float bx = p == 0 ? 163.0f : 317.0f, by = 115.0f;
        ui_ScaleOffset(&bx, &by, x, y);
        game_DrawPlayerBars(&actor_Slots[p], bx, by, h.spriteLevelInt);
    } else if (save_Options.hudMode == 1) {
        float x = 48.0f, y = 62.0f;
        ui_AnchorPoint(&x, &y, p == 0 ? 0 : 2);
        // Anchored to the right edge, player 2's score ends there.
        ui_PrintScaled(WHITE, alpha, p == 0 ? 0 : 1, math_TruncF(x), math_TruncF(y), 3.24f, HUD_FONT, "%07d", score);
    }
}

void game_DrawPlayerBars(ActorRecord* actor, float x, float y, int32_t alpha)
{
    if (LevelId == 8 || game_Record.ActiveLevelId == 0 || !actor_InPlay(actor))
        return;
    const int32_t row = actor->statRow;
    const int32_t maxHealth = game_GetMaxHealth(row), maxForce = game_GetMaxForceBarLength(row);
    // The bar is the filled share of 158 units, doubled and scaled below: 50 of 100 health gives
    // 79, then 158 at scale 1. A maximum of 0 gives an empty bar instead of a division by zero.
    float healthWidth = maxHealth ? (float)game_GetHealth(row) / (float)maxHealth * 158.0f : 0.0f;
    float forceWidth = maxForce ? (float)game_GetForceBarLength(row) / (float)maxForce * 158.0f : 0.0f;
    const float s = UiScale;
    healthWidth *= 2.0f * s;
    forceWidth *= 2.0f * s;
    const float height = 12.0f * s + 1.0f;
    const bool left = actor->slot == 1;  // player 2's bars grow to the left
    // The alpha moves into the top byte of the colour: 200 becomes 0xC8000000. It must stay within
    // 0 to 255, or the higher bits are lost.
    const uint32_t a = (uint32_t)alpha << 24;
    // Growing to the left means the right end stays fixed at x, so the start moves back by the
    // width.
    const float health[2] = {left ? x - healthWidth : x, y};
    actor_DrawScreenRect(health, healthWidth, height, a | 0x10FC10u);
    const float force[2] = {left ? x - forceWidth : x, y + 24.0f * s};
    actor_DrawScreenRect(force, forceWidth, height, a | 0x0000FFu);
}

void game_DrawPlayerCharges(int32_t p)
{
    const int32_t l = Level();
    if (p < 0 || p > 1 || !((l >= 1 && l <= 10) || l == 14 || l == 15))
        return;
    HudRecord& h = game_Hud;
    float x = 44.0f, y = 32.0f, w = 192.0f, hh = 192.0f;
    ui_AnchorRect(&x, &y, &w, &hh, p == 0 ? 6 : 8);
    float tx = 144.0f, ty = 112.0f;
    ui_ScaleOffset(&tx, &ty, x, y);
    ui_PrintScaled(WHITE, (uint8_t)h.textLevelInt, 0, math_TruncF(tx), math_TruncF(ty), 1.0f, 0, "%d",
                   game_GetCharges(p));
    // Show is given material 0 and the character's own handle is put in afterwards, in each frame,
    // as Show sets the quad up anew. Without a quad the icon is skipped, but the number above is
    // already printed.
    if (EffectQuad* q = Show(h.characterIcons[p], 0, x, y, w, hh, COLOUR_PLAIN, h.spriteLevelInt))
        q->material = CharacterIcon(game_Record.PlayerCharacter[p]);
}

void game_DrawHalfAlphaRect(float x, float y, float width, float height, uint32_t colour)
{
    const float point[2] = {x, y};
    // The caller's top byte is thrown away and replaced by 0x7F, 127 of 255, so only the low 24
    // bits of the colour matter.
    actor_DrawScreenRect(point, width, height, (colour & 0xFFFFFFu) | 0x7F000000u);
}

// The value must be 0 to 99, because sprite 181 is the digit 0 and the others follow it: 47 draws
// sprites 185 and 188. From 100 on, the first index would run past the ten digits.
void game_DrawTwoDigits(int32_t value, float x, float y)
{
    ui_DrawSprite(181 + value / 10, x, y, 16.0f, 14.0f, 200, 128, 128, 128);
    ui_DrawSprite(181 + value % 10, x + 18.0f, y, 16.0f, 14.0f, 200, 128, 128, 128);
}
