// The level select screen after the characters are chosen: the level's
// number, name and picture, the wheel of bars that turns with each step and
// the panel of the level's progress that opens when it stops; the locked
// bonus levels stepped over; number drawing with sprite digits.
#include "frontend/screens.h"

#include "frontend/lang.h"
#include "frontend/menu.h"
#include "frontend/ui.h"
#include "game.h"
#include "host/pad.h"
#include "memory.h"
#include "roster.h"

#include <algorithm>
#include <cstdio>

// Runs and draws the screen on which a level is picked from a turning wheel of bars, and holds two
// helpers that draw numbers as sprites. front_BeginLoadScreen sets the shared browser state; after
// that each draw call runs the menu script, then steps the fade, the panel and the wheel, so the
// animation advances once per call. A step sets the wheel's offset and clears panelShown; the
// panel stays shut until the offset and its own spin count are both back at 0, then opens and
// takes over the new level. The panel is stepped before the wheel and so sees the offset before it
// shrinks.
LevelBrowserState front_Browser{};
LoadScreenRecord front_LoadScreen{};
int32_t front_Deferred[2] = {0, 0};
uint8_t front_HoldFlag = 0;

namespace {

// Also the spacing of the wheel's bars: at an offset of one step each bar sits where its neighbour
// rests, so a turn starts without a jump.
constexpr int32_t kStep = 36;
constexpr int32_t kSettle = 4;
constexpr uint8_t kSpinFrames = 24;
constexpr int16_t kPanelY = 134, kPanelWidth = 120, kPanelHeight = 2;
constexpr int16_t kPanelOpen = 21;
constexpr int32_t kDigitSprite = 232;
constexpr int32_t kSelectLevelText = 190;
constexpr uint16_t SCREEN_LEVEL_SELECT = 26;
constexpr uint32_t kPictureColour = 0xffe1e1e1u;
constexpr int32_t kOpaque = 0x8000;
constexpr int32_t kHalf = 0x8100;
constexpr int32_t kFrameColour = 11;
// The byte code of the boxes the set-up appends; nothing runs them.
constexpr uint8_t kNoBoxCode[1] = {0};

float S()
{
    return UiScale169;
}

// English and Chinese set the number and hints further right.
bool WideLanguage()
{
    return LanguageIndex == 0 || LanguageIndex == LANG_CHINESE;
}

void TexPoint(float& x, float& y)
{
    ui_AnchorPoint169Tex(&x, &y, 0);
}

// One bar of the wheel: its end caps and the stretched middle.
void WheelRow(float x, float y, float depth)
{
    TexPoint(x, y);
    ui_DrawSpriteColourAtDepth(277, x, y, 0.0f, 0.0f, kOpaque, kFrameColour, depth);
    // The middle piece runs 85 units from 8 to 93, where the right cap begins; the three numbers
    // have to change together.
    ui_DrawSpriteColourAtDepth(278, x + 8.0f * S(), y, 85.0f * S(), 0.0f, kOpaque, kFrameColour, depth);
    ui_DrawSpriteColourAtDepth(279, x + 93.0f * S(), y, 0.0f, 0.0f, kOpaque, kFrameColour, depth);
}

void ResetPanel()
{
    front_Browser.panelY = kPanelY;
    front_Browser.panelWidth = kPanelWidth;
    front_Browser.panelHeight = kPanelHeight;
}

// A digit sprite at an anchored point of the 16:9 area, in console units.
void Digit(int32_t sprite, float x, float y, int32_t anchor)
{
    ui_AnchorPoint169(&x, &y, anchor);
    ui_DrawSpriteAtDepth(sprite, x / UiTexelScaleX, y / UiTexelScaleY, 0.0f, 0.0f, kOpaque, 96, 96, 96, 0.2f);
}

void Hints()
{
    const bool keyboard = pad_UsingKeyboard() != 0;
    const float x = WideLanguage() ? 607.5f : 555.0f;
    // DrawGlyph takes any positive override in place of the caller's scale, so it must go back to
    // -1 after the two prints or later glyphs would shrink as well.
    GlyphScaleOverride = 0.3f;
    front_PrintAt(keyboard ? 476 : 239, x, 246.0f, 7, 0, 1.75f);
    front_PrintAt(keyboard ? 475 : 241, x, 193.0f, 7, 0, 1.75f);
    GlyphScaleOverride = -1.0f;
}

void Background()
{
    front_DrawImageRect(164, 0.0f, 0.0f, 0, 0.0f, 0.0f, 8, kPictureColour, 0.9f, nullptr);
    front_DrawImageRect(165, 0.0f, 0.0f, 0, 0.0f, 0.0f, 8, kPictureColour, 0.4f, nullptr);
    front_PrintAt(kSelectLevelText, 0.0f, 145.0f, 1, 2, 2.5f);
}

// Moves the shared fade by 16 per call, up to 0 while the panel counts as shown and down to -256
// otherwise, so a full change takes 16 calls. The test against -255 lets -240 take its last step
// and then holds -256.
void LevelFade()
{
    int16_t& fade = front_LoadFade;
    if (front_Browser.panelShown) {
        if (fade < 0)
            fade = (int16_t)(fade + 16);
    } else if (fade >= -255) {
        fade = (int16_t)(fade - 16);
    }
}

void FrameSprites()
{
    float x = 389.0f, y = 21.0f;
    TexPoint(x, y);
    ui_DrawSpriteColourAtDepth(275, x, y, 0.0f, 188.0f * UiScale169, kOpaque, kFrameColour, 0.8f);
    x = 469.0f;
    y = 61.0f;
    TexPoint(x, y);
    ui_DrawSpriteColourAtDepth(276, x, y, 0.0f, 117.0f * UiScale169, kOpaque, kFrameColour, 0.8f);
}

} // namespace

// ---------------------------------------------------------------------------
// The browser.

void front_BeginLoadScreen()
{
    GameRecord& g = game_Record;
    LevelBrowserState& b = front_Browser;
    // The title is pushed first so that it lies beneath the level select and is there when that
    // screen is popped.
    front_PushScreenDirect(SCREEN_TITLE);
    front_PushScreenDirect(SCREEN_LEVEL_SELECT);
    MemoryPool& pool = memory_PoolTable[2];
    pool.used = 0;
    front_LoadScreen.poolBase = pool.data;
    front_LoadScreen.width = (uint16_t)save_Options.width;
    front_LoadScreen.height = (uint16_t)save_Options.height;
    front_LoadFade = -256;
    front_OverlayLevel = 0;
    front_BusyIcon = 1;
    ResetPanel();
    b.spin = 0;
    b.panelShown = 1;
    gfx_SetBackgroundColour(0, 0, 0);
    g.GameState = 0;
    LevelId = 1;
    front_PlayerLock = 0;
    b.browsedLevel = 1;
    front_Deferred[0] = 1;
    // Keeps appending until front_AppendBox returns a negative number, so the loop relies on that
    // call failing at some point.
    while (front_AppendBox(kNoBoxCode, nullptr) >= 0) {
    }
    // The swap bytes live for two players only.
    const int32_t players = std::min<int32_t>(g.PlayerCount, 2);
    for (int32_t p = 0; p < players; ++p) {
        if (!front_SwapBytes[p])
            continue;
        int16_t& c = g.PlayerCharacter[p];
        // Maps 0 to 6, 1 to 5 and 4 to 7 and leaves other characters alone. No result is itself a
        // source value, so a character already swapped stays as it is.
        c = c == 0 ? 6 : c == 1 ? 5 : c == 4 ? 7 : c;
    }
}

// Resets the menu state to this screen's defaults, lets the script change them and mark a
// highlighted item, then applies this frame's presses to that item. The defaults must come before
// the script, and the presses after it, because the player mask and the highlight are read from
// what the script left.
void front_RunBrowseScript(MenuScript script)
{
    MenuScriptState& m = front_Menu;
    LevelBrowserState& b = front_Browser;
    const FrontInput& in = front_Input;
    m.anchor = 4;
    m.textScale = 2.25f;
    m.lineHeight = 60.0f;
    m.flags = 0;
    m.playerMask = 3;
    m.cursorSet = 0;
    if (script[0] != MENU_END)
        front_RunScript(script);
    uint32_t presses = 0;
    if (m.playerMask & 1)
        presses |= in.press[0];
    if (m.playerMask & 2)
        presses |= in.press[1];
    if (m.flags & MENU_FLAG_STOPPED)
        return;

    const int32_t* h = m.highlighted;
    const bool valueRow = h && (h[0] & 0x7fff) == 9;
    // A new step is taken only once the wheel has come to rest, so presses during a turn are
    // dropped. Up steps the item down and starts the wheel at -36, down steps it up and starts at
    // 36.
    if (b.offset == 0 && valueRow) {
        if (presses & FRONT_UP) {
            front_ItemStepDown(h);
            b.panelShown = 0;
            b.offset = -kStep;
        } else if (presses & FRONT_DOWN) {
            front_ItemStepUp(h);
            b.panelShown = 0;
            b.offset = kStep;
        }
    }
    const uint16_t top = front_TopScreen();
    if (top == SCREEN_TITLE && !b.confirmEnable)
        presses &= ~FRONT_CONFIRM;
    int32_t answer = 0;
    bool sound = false;
    if (h && (presses & FRONT_CONFIRM)) {
        const int32_t op = h[0] & 0x7fff;
        // Op 15 pops its screen directly and leaves answer at 0; the command ops pop only when
        // front_MenuCommand returns nonzero, through the test shared with the back button.
        if (op == 15)
            front_PopScreen();
        else if (op == 8 || op == 9 || op == 25)
            answer = front_MenuCommand((uint32_t)h[3]);
        front_DiscardPresses();
        sound = true;
    }
    if (top == SCREEN_PAUSE && (presses & FRONT_START))
        answer = 1;
    if ((presses & FRONT_BACK) || answer != 0) {
        front_PopScreen();
        sound = true;
    }
    if (sound)
        front_PlayMenuSound(1);
}

// Draws nine bars along a curve and brings the offset 4 nearer to 0, so a step of 36 takes nine
// calls. The value a is 12 * (o - 170), and its square shifted down by 16 pulls each bar towards
// 170, crowding the outer ones. At rest bar 0 has a = -2040 and bow 63 and is drawn at 63 - 50 =
// 13, bar 1 at 25, while bars 4 and 5 lie at 95 and 130.
void front_DrawLevelWheel()
{
    LevelBrowserState& b = front_Browser;
    int32_t o = b.offset;
    int32_t a = 12 * o - 2040;
    const int32_t H = save_Options.height;
    for (int32_t bar = 0; bar < 9; ++bar) {
        const int32_t bow = (int32_t)(((uint32_t)a * (uint32_t)a) >> 16);
        const int32_t y = o <= 170 ? o + bow : o - bow;
        if (y - 50 > 0 && y - 50 < H)
            WheelRow(373.0f, (float)(y - 50), 0.7f);
        o += kStep;
        // 432 is 12 * 36, which keeps a in line with o as both move on by one bar.
        a += 432;
    }
    if (b.offset > 0)
        b.offset = std::max(b.offset - kSettle, 0);
    else if (b.offset < 0)
        b.offset = std::min(b.offset + kSettle, 0);
}

void front_DrawLevelPanel()
{
    LevelBrowserState& b = front_Browser;
    if (b.offset != 0) {
        // The count starts at 24 and drops once per call, also while the wheel still turns. After
        // a single step it reaches 0 on the 24th call, which is 15 calls after the wheel's last
        // move, and the panel begins to open in that same call.
        if (b.spin == 0)
            b.spin = kSpinFrames;
        --b.spin;
    } else if (b.spin != 0) {
        --b.spin;
    }
    if (b.offset != 0 || b.spin != 0) {
        ResetPanel();
        return;
    }

    if (b.panelWidth < kPanelWidth)
        b.panelWidth = (int16_t)std::min(b.panelWidth + 15, (int32_t)kPanelWidth);
    if (b.panelHeight > kPanelOpen) {
        int32_t n = 0;
        // The first n icons are drawn full and the rest dimmed. The count belongs to browsedLevel,
        // which catches up with LevelId only when the panel has finished opening.
        roster_GetLevelAccess(b.browsedLevel, &n);
        const int32_t icons[3] = {242, 245, 248};
        const float xs[3] = {307.0f, 361.0f, 416.0f};
        for (int32_t i = 0; i < 3; ++i) {
            float x = xs[i], y = 127.0f;
            TexPoint(x, y);
            const bool full = i < n;
            ui_DrawSpriteColourAtDepth(icons[i], x, y, 30.625f * S(), 17.5f * S(), full ? kOpaque : kHalf,
                                       full ? 4 : kFrameColour, 0.5f);
        }
    } else {
        // Moving up by 1 while growing by 2 keeps the middle at 135. Height goes from 2 to 22 in
        // ten calls, and the last one restarts the fade at -256 for the newly browsed level.
        --b.panelY;
        b.panelHeight = (int16_t)(b.panelHeight + 2);
        if (b.panelHeight > kPanelOpen) {
            b.panelShown = 1;
            front_LoadFade = -256;
            b.browsedLevel = LevelId;
        }
    }

    const float y = b.panelY, h = b.panelHeight, w = b.panelWidth;
    // The span from the left edge at 373 - w to the right edge at 472, hence w + 99; with w at 120
    // the edges are 253 and 472 and the length is 219.
    const float length = (w + 99.0f) * S();
    float rx = 472.0f, ry = y;
    TexPoint(rx, ry);
    ui_DrawSpriteColourAtDepth(280, rx, ry, 0.0f, h * S(), kOpaque, kFrameColour, 0.6f);
    float lx = 373.0f - w, ly = y;
    TexPoint(lx, ly);
    ui_DrawSpriteColourAtDepth(280, lx, ly, 0.0f, h * S(), kOpaque, kFrameColour, 0.6f);
    ui_DrawSpriteColourAtDepth(281, lx, ly, length, 0.0f, kOpaque, kFrameColour, 0.6f);
    ui_DrawSpriteColourAtDepth(282, lx, ly + h * S() - 2.0f * S(), length, 0.0f, kOpaque, kFrameColour, 0.6f);
    ui_DrawSpriteColourAtDepth(283, lx, ly, length, h * S(), kOpaque, kFrameColour, 0.65f);
    // These two bars continue the wheel's bar that rests at 130: with y 134 and height 2 both
    // would lie at 130, and as the panel opens they part to 120 and 140.
    WheelRow(373.0f, y - 4.0f, 0.7f);
    WheelRow(373.0f, y + h - 6.0f, 0.7f);
}

// ---------------------------------------------------------------------------
// The level select screen.

namespace {

void DrawLevelSelect(int32_t flag, bool old)
{
    // The console scales hold for this screen only and are put back to 1 at the end, so an early
    // return from here would leave them set for whatever is drawn next.
    UiTexelScaleX = UI_CONSOLE_SCALE_X;
    UiTexelScaleY = UI_CONSOLE_SCALE_Y;
    Background();
    // The script runs before the number, title and picture so that a level it changes shows in the
    // same frame.
    if (flag)
        front_RunBrowseScript(front_ScriptLevelBrowser);
    // Only the old layout honours the hold flag. Holding also skips the panel and wheel calls, so
    // their animation stands still until it is released.
    const bool held = old && front_HoldFlag;
    if (old) {
        if (!held) {
            ui_DrawSpriteAtDepth(kDigitSprite + LevelId / 10, 330.0f, 181.0f, 0.0f, 0.0f, kOpaque, 96, 96, 96, 0.2f);
            ui_DrawSpriteAtDepth(kDigitSprite + LevelId % 10, 358.0f, 181.0f, 0.0f, 0.0f, kOpaque, 96, 96, 96, 0.2f);
        }
    } else {
        const float x = WideLanguage() ? 365.0f : 345.0f;
        // Tens and units are always both drawn: level 7 uses sprites 232 and 239, level 12 uses
        // 233 and 234.
        Digit(kDigitSprite + LevelId / 10, x, 265.0f, 7);
        Digit(kDigitSprite + LevelId % 10, x + 100.0f, 265.0f, 7);
    }
    Hints();
    front_PrintAt(FRONT_LEVEL_TITLE_TEXT + LevelId, -800.0f, 225.0f, 7, 0, 2.5f);
    if (!held)
        front_DrawLevelPicture(FRONT_LEVEL_PICTURE_SPRITE + LevelId);
    LevelFade();
    if (!held) {
        front_DrawLevelPanel();
        front_DrawLevelWheel();
    }
    if (!old)
        FrameSprites();
    front_DrawLoadOverlay();
    UiTexelScaleX = 1.0f;
    UiTexelScaleY = 1.0f;
}

} // namespace

void front_DrawLevelSelect(int32_t flag)
{
    DrawLevelSelect(flag, false);
}

void front_DrawLevelSelectOld(int32_t flag)
{
    DrawLevelSelect(flag, true);
}

// Stores level in LevelId after moving it off any bonus level that can't be entered. Levels 11 to
// 14 need bits 0 to 3 of UnlockFlags, and 14 is also passed over with two or more players. Other
// levels are stored unchanged.
void front_SkipLockedBonusLevel(int32_t level, int32_t back)
{
    const GameRecord& g = game_Record;
    // One pass is enough going forward: with all four locked, 11 runs through 12, 13 and 14 and
    // wraps to 1. Going back, i has already passed the lower level, so the passes repeat until
    // nothing moves, taking 14 down to 10.
    for (bool moved = true; moved;) {
        moved = false;
        for (int32_t i = 11; i <= 14; ++i) {
            const bool locked = !(UnlockFlags & (1u << (i - 11)));
            if (level != i || !(locked || (i == 14 && g.PlayerCount >= 2)))
                continue;
            level = back ? level - 1 : level == 14 ? 1 : level + 1;
            moved = true;
        }
    }
    LevelId = (LevelIdValue)level;
}

// ---------------------------------------------------------------------------
// Numbers in sprite digits.

void front_DrawNumberSprites(int32_t value, int32_t digits, int32_t x, int32_t y, int32_t red, int32_t green,
                             int32_t blue)
{
    // The text holds at most FRONT_NUMBER_DIGITS characters, whatever count
    // is asked for; a negative count would turn into a flag of the format.
    char format[16];
    std::snprintf(format, sizeof format, "%%0%dd", std::clamp(digits, 0, FRONT_NUMBER_DIGITS));
    char text[FRONT_NUMBER_DIGITS + 1];
    std::snprintf(text, sizeof text, format, value);
    // Character codes index the sprites directly, '0' being 48 and so sprite 181; each digit moves
    // x by the width ui_DrawSprite returns plus 1.
    for (const char* c = text; *c; ++c)
        x += ui_DrawSprite(133 + (uint8_t)*c, (float)x, (float)y, 0.0f, 0.0f, 255, red, green, blue) + 1;
}

void front_DrawScoreDigits(int32_t value, int32_t x, int32_t y)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06d", value);
    float px = (float)x;
    for (const char* c = text; *c; ++c) {
        // '0' is 48, which gives 232, the same digit sprites as the level number.
        const int32_t sprite = 184 + (uint8_t)*c;
        // Each digit is anchored from a copy, since TexPoint overwrites its arguments; px itself
        // stays in unanchored units, to which the table's widths are added.
        float ax = px, ay = (float)y;
        TexPoint(ax, ay);
        ui_DrawSprite(sprite, ax, ay, 0.0f, 0.0f, kOpaque, 96, 96, 96);
        px += UiSpriteTable[sprite].width;
    }
}
