// The conditions that a menu script's opcode 18 asks about the instruction
// after it, and small front-end routines of the same family.
#include "frontend/menu.h"

#include "frontend/front.h"
#include "frontend/screens.h"
#include "frontend/ui.h"
#include "game.h"
#include "host/pad.h"
#include "host/save.h"
#include "host/texture.h"
#include "roster.h"
#include "stub.h"

#include <cstring>

// Answers opcode 18's questions through MenuConditionTable, with zero or non-zero taken from the
// game record, tally offers, unlock flags and roster positions. Two conditions also act: one
// applies player 2's presses to the row it is asked about, the other builds combo rows and runs
// them through front_ScriptStep, moving the shared pen in front_Menu. The remaining routines match
// press histories, reset front-end state, map coordinates and draw small panels and sprites. They
// work on globals such as front_Input, so a match or reset is seen by whatever reads them next.
int32_t front_CondProgress(const int32_t*) { return game_Record.ProgressFlag; }

// Player 2 drives the row too; each test rereads the presses, since a
// command may clear them.
int32_t front_CondPlayer2Item(const int32_t* item)
{
    // The answer depends only on the player count: with two players it is 1 whether or not
    // anything was pressed.
    if (game_Record.PlayerCount != 2)
        return 0;
    const bool valueRow = item[0] == 9;
    if (valueRow && (front_Input.press[1] & FRONT_LEFT))
        front_ItemStepDown(item);
    if (valueRow && (front_Input.press[1] & FRONT_RIGHT))
        front_ItemStepUp(item);
    // Confirm and back apply to other rows as well as value rows. The command is the fourth word,
    // so the instruction asked about needs at least four.
    if (front_Input.press[1] & FRONT_CONFIRM)
        front_MenuCommand((uint32_t)item[3]);
    if (front_Input.press[1] & FRONT_BACK)
        front_PopScreen();
    return 1;
}

namespace {
uint32_t TallyOffers() { return front_TallyOffers[front_TallyPlayer & 1]; }
constexpr uint32_t MENU_FLAG_SUPPLIED_TEXT = 0x100;
} // namespace

int32_t front_CondAwardBit0(const int32_t*) { return (TallyOffers() & 1) != 0; }
int32_t front_CondAwardBit1(const int32_t*) { return (TallyOffers() & 2) != 0; }

// The tally's newly usable combos as label rows under the cursor.
int32_t front_CondComboList(const int32_t*)
{
    MenuScriptState& m = front_Menu;
    const int32_t player = front_TallyPlayer == 1 ? 1 : 0;
    m.cursorSet = (uint8_t)player;
    front_BuildEligibleComboList(player);
    int32_t count = EligibleCombos.count;
    // The count is held within 0 to ELIGIBLE_COMBO_MAX because it bounds the writes to rows and
    // texts below.
    if (count < 0)
        count = 0;
    if (count > ELIGIBLE_COMBO_MAX)
        count = ELIGIBLE_COMBO_MAX;
    // Each instruction is built as a tiny script of its own and executed singly at index 0.
    const int32_t begin[] = {0, count, MENU_END};
    front_ScriptStep(begin, 0);
    const int32_t align[] = {6, 0, MENU_END};
    front_ScriptStep(align, 0);
    // An empty list leaves here with the pen still unscaled; the conversion below happens only
    // when rows follow.
    if (count == 0)
        return 1;
    float x = (float)m.x * UiTexelScaleX;
    float y = (float)m.y * UiTexelScaleY;
    ui_AnchorPoint169(&x, &y, 0);
    m.x = (int32_t)x;
    m.y = (int32_t)y;
    // y2 follows the pen in floating point, so truncation does not build up over the rows. Its -1
    // per row matches the m.y step in the loop: with UiScale169 at 1, three rows end 177 below y.
    float y2 = y;
    // The rows outlive this call: the interpreter keeps the highlighted one.
    static int32_t rows[ELIGIBLE_COMBO_MAX][5];
    // Static because front_Menu.customText holds a pointer into it that must stay valid after the
    // return.
    static char texts[ELIGIBLE_COMBO_MAX][256];
    for (int32_t i = 0; i < count; ++i) {
        m.y -= 1;
        const char* buttons = EligibleCombos.buttons[i] ? EligibleCombos.buttons[i] : "";
        front_MoveToPromptText(texts[i], buttons, i);
        texts[i][255] = 0;
        m.flags |= MENU_FLAG_SUPPLIED_TEXT;
        m.customText = texts[i];
        int32_t* row = rows[i];
        row[0] = 25;
        row[1] = i;
        row[2] = 0;
        row[3] = 77;
        row[4] = MENU_END;
        front_ScriptStep(row, 0);
        y2 += 60.0f * UiScale169 - 1.0f;
    }
    m.x = (int32_t)x;
    m.y = (int32_t)y2;
    return 1;
}

int32_t front_CondTrue(const int32_t*) { return 1; }
int32_t front_CondUltimateSabre(const int32_t*) { return (UnlockFlags & 0x100) != 0; }
int32_t front_CondConceptArt(const int32_t*) { return (UnlockFlags & 0x80) != 0; }

int32_t front_CondTwoColourChosen(const int32_t*)
{
    const int32_t players = game_Record.PlayerCount < 2 ? game_Record.PlayerCount : 2;
    for (int32_t p = 0; p < players; ++p) {
        // The remainder keeps the lookup inside RosterOrder: a position equal to
        // ROSTER_ORDER_COUNT reads entry 0.
        const int32_t id = RosterOrder[front_RosterPosition[p] % ROSTER_ORDER_COUNT];
        if (id == 2 || id == 3 || id == 4 || id == 8)
            return 1;
    }
    return 0;
}

// The position in this table is the condition's number, so reordering entries changes what
// existing scripts ask.
MenuCondition MenuConditionTable[MENU_CONDITION_COUNT] = {
    front_CondProgress,  front_CondPlayer2Item,   front_CondAwardBit0,
    front_CondAwardBit1, front_CondComboList,     front_CondTrue,
    front_CondUltimateSabre, front_CondConceptArt, front_CondTwoColourChosen,
};

int32_t front_StringsEqual(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The prefix and the old text, cut to the 255 characters the buffer of 256
// bytes holds.
void front_PrependString(char* buffer, const char* prefix)
{
    // Joined in a separate buffer because the old text must be read before it is overwritten. The
    // prefix takes room first: 250 characters of prefix leave 5 for the old text, and 255 or more
    // leave none.
    char joined[256];
    size_t n = std::strlen(prefix);
    if (n > 255)
        n = 255;
    std::memcpy(joined, prefix, n);
    size_t rest = std::strlen(buffer);
    if (rest > 255 - n)
        rest = 255 - n;
    std::memcpy(joined + n, buffer, rest);
    joined[n + rest] = 0;
    std::memcpy(buffer, joined, n + rest + 1);
}

int32_t front_LevelAccess(int32_t level, int32_t* out) { return roster_GetLevelAccess(level, out); }

// ---------------------------------------------------------------------------
// Small routines of the menus that nothing calls.

void front_ClearWindowKind()
{
    front_Menu.windowKind = -1;
}

int32_t front_MatchPadSequence(const uint16_t* sequence, int32_t n, void (*action)(int32_t), int32_t argument)
{
    // A longer n would put the comparison's start before the history array.
    if (!sequence || n <= 0 || n > FRONT_PRESS_HISTORY)
        return 0;
    for (int32_t p = 0; p < 2; ++p) {
        uint16_t* history = front_Input.history[p];
        // The newest presses sit at the end of the history, so its last n entries are compared.
        // Player 1 is tried first, and a match there leaves player 2 untested and uncleared.
        if (std::memcmp(history + FRONT_PRESS_HISTORY - n, sequence, (size_t)n * sizeof(uint16_t)) != 0)
            continue;
        // The action may be null; the match still clears the history and answers 1. Clearing comes
        // last, so presses the action records for this player are wiped too.
        if (action)
            action(argument);
        std::memset(history, 0, FRONT_PRESS_HISTORY * sizeof(uint16_t));
        return 1;
    }
    return 0;
}

int32_t front_MatchKeySequence(const uint8_t* sequence, int32_t n, void (*action)())
{
    if (!sequence || n <= 0 || n > FRONT_KEY_HISTORY)
        return 0;
    FrontInput& in = front_Input;
    // The last n keys, oldest first; keyIndex is where the next one goes.
    for (int32_t j = 0; j < n; ++j) {
        // The history length is added before n is subtracted so the unsigned value cannot drop
        // below zero. With keyIndex 1 and n 3, the slots read are length - 2, length - 1 and 0.
        const uint32_t at = (in.keyIndex % FRONT_KEY_HISTORY + FRONT_KEY_HISTORY - (uint32_t)n + (uint32_t)j) %
                            FRONT_KEY_HISTORY;
        if (in.keys[at] != sequence[j])
            return 0;
    }
    // Cleared before the action, so keys it records survive. keyIndex stays where it was, since
    // the ring may start at any slot.
    std::memset(in.keys, 0, sizeof in.keys);
    if (action)
        action();
    return 1;
}

void front_ResetRingTo50()
{
    game_Record.FrontEndActive = 0;
    front_ClearCursorSets();
    for (uint16_t& id : front_Ring.ids)
        id = SCREEN_FLOOR;
    front_ClearPressHistory(0);
}

void front_WindowToSafeArea(float* x, float* y)
{
    constexpr float kWide = 1.7777778f;
    const float w = (float)save_Options.width, h = (float)save_Options.height;
    if (!x || !y || h <= 0.0f)
        return;
    // Squeezes the point into the centred 16:9 area of the window. At 2560 x 1080, x is scaled by
    // 0.75 and shifted by an eighth of the virtual width, y unchanged; at 1440 x 1080 the same
    // happens to y instead.
    const float a = w / h;
    if (a > kWide)
        *x = *x / a * kWide + (a - kWide) / a * 0.5f * (w / UiTexelScaleX);
    else
        *y = *y / kWide * a + (kWide - a) / kWide * 0.5f * (h / UiTexelScaleY);
}

void front_ResetIdle()
{
    FrontInput& in = front_Input;
    in.idleCounter = 0;
    in.idleFlag = 0;
    in.idleLevel = 0;
    in.attractTimer = 0;
}

uint32_t front_DrawSkipBits = 0;
uint8_t front_DrawSkipFlag = 0;

void front_SetDrawSkipBits()
{
    // The flag doubles as the mask to set. The first call raises it to 1, so after the bits are
    // cleared elsewhere a later call sets bit 0 again.
    if (front_DrawSkipFlag) {
        front_DrawSkipBits |= front_DrawSkipFlag;
    } else {
        front_DrawSkipBits |= 1;
        front_DrawSkipFlag = 1;
    }
}

void front_LegacyDrawInit()
{
    stub_WaitGpuIdle(0);
    stub_SetDisplayEnable(1);
    // A plain assignment, so other bits are dropped; front_DrawSkipFlag is left alone.
    front_DrawSkipBits = 1;
}

int32_t front_DrawPausePanel()
{
    const GameRecord& g = game_Record;
    // Bit 1 of deviceBits belongs to the second player, as in front_DrawPlayerTag; the panel
    // appears only while it is clear in a two-player game outside versus mode.
    if (g.PlayerCount != 2 || g.VersusMode || (pad_State.deviceBits & 2))
        return 0;
    const float W = (float)save_Options.width, H = (float)save_Options.height;
    ui_DrawPanel(157, 200, W / 2 - 180.0f, H / 2 - 12.0f, 360.0f, 50.0f, 75, 75, 75);
    return 1;
}

// One step of the tally player's countdown; once it has run out the shared
// page word goes back to its first-entry value.
void front_TallyCountdown()
{
    int32_t& t = front_GalleryArrowTimer[front_TallyPlayer & 1];
    if (t > 0)
        --t;
    // Tested after the decrement, so a timer of 1 clears the page in the same call. A timer
    // already at 0 clears it again on each call.
    if (t <= 0)
        front_GalleryPage = 0;
}

int32_t front_DrawSpriteRow(int32_t n, float x, float y, int32_t red, int32_t green, int32_t blue)
{
    // n counts from sprite 181, so 3 draws sprite 184; the answer is the draw call's result plus
    // one.
    return ui_DrawSprite(181 + n, x, y, 0.0f, 0.0f, 0x8000, red, green, blue) + 1;
}

void front_DrawPlayerTag(int32_t x, int32_t y, int32_t player)
{
    const uint32_t bit = 1u << (player & 1);
    // Without this player's device bit nothing is drawn; the menuFlag bit only adds sprite 154.
    if (!(pad_State.deviceBits & bit))
        return;
    ui_PrintSpriteFont(11, 2, x + 64, y - 12, "%s", front_Text(237 + (player & 1)));
    if (pad_State.menuFlag & bit)
        ui_DrawSprite(154, (float)(x + 29), (float)(y + 26), 0.0f, 0.0f, 0x8000, 128, 128, 128);
    ui_DrawSprite(168, (float)x, (float)y, 0.0f, 0.0f, 0x8000, 128, 128, 128);
}

uint8_t front_FlushFlags[2] = {};

namespace {
void FlushFrontTextures(int32_t times)
{
    for (int32_t i = 0; i < times; ++i)
        texture_Flush(0xF90);
    // Both flags are cleared after the repeated flushes but before the final one.
    front_FlushFlags[0] = front_FlushFlags[1] = 0;
    texture_Flush(0x100);
}
} // namespace

void front_FlushFrontTextures() { FlushFrontTextures(5); }
void front_FlushFrontTextures2() { FlushFrontTextures(4); }

void front_RunBoxList() { front_RunBoxes(); }
