// The level tally after a story level: the score counted up digit by digit,
// up to three bonus panels counted in turn, the rank gauge, the character's
// score picture and the offers earned (health, force, new combos), and the
// drawings it owns: the award list, the sliding award boxes and the bands.
#include "frontend/screens.h"

#include "frontend/gfx.h"
#include "frontend/menu.h"
#include "frontend/select.h"
#include "frontend/ui.h"
#include "game.h"
#include "host/dbgtext.h"
#include "host/pad.h"
#include "host/save.h"
#include "maths.h"
#include "memory.h"
#include "roster.h"
#include "wHook.h"

#include <algorithm>
#include <cstdio>

// Runs the tally as a small state machine stepped once per drawn frame. front_PrepareLevelStats
// turns each player's result bits into up to three panels and resets front_Tally;
// front_DrawLevelTally then counts, runs the current state and draws. States 9, 10 and 11 count
// the panels, 6, 7 and 8 hold their boxes open, 13 and 12 replace them when no panel was earned,
// and 1 and 3 change player or leave. The helpers work on the player named by front_TallyPlayer,
// so that value must be switched before the second player's round starts.
TallyRecord front_TallyRecords[2]{};
TallyState front_Tally{};
uint8_t front_TallyPlayer = 0;
// A positive value is passed on as the depth of award text; -1 means no depth was asked for.
// PassedBoxContent sets it and the highlight flag around its drawing and must put both back, or
// the open box would lose its cursor.
float front_TallyTextDepth = -1.0f;
uint8_t front_TallyHighlightOff = 0;
// Keeps all result bits of each player, not just those that opened a panel, because
// front_DrawAwardList tests them against its own table.
uint32_t front_TallyOffers[2] = {};
// Called once per active player in front_PrepareLevelStats; the bits it returns decide the panels.
TallyResultSource front_TallyResultSource = roster_RecordLevelResult;

namespace {

// Score steps in thousands: the three rank thresholds and the third panel's
// points. Row 0 repeats row 1; the bonus levels and the second city-planet
// row hold nothing.
constexpr uint8_t kScoreSteps[TALLY_LEVEL_ROWS][4] = {
    {8, 16, 24, 24},  {8, 16, 24, 24},  {8, 16, 24, 25},  {12, 24, 36, 37}, {10, 20, 30, 34}, {10, 20, 30, 34},
    {12, 24, 36, 79}, {10, 20, 30, 38}, {12, 24, 36, 100}, {4, 8, 12, 24},  {5, 10, 15, 16},  {0, 0, 0, 0},
    {0, 0, 0, 0},     {0, 0, 0, 0},     {0, 0, 0, 0},     {0, 0, 0, 0},
};
// The level-result bits that open the three panels (the fourth mask adds to
// the third panel). No story level uses rows 11 to 15.
constexpr uint16_t kBonusMasks[TALLY_LEVEL_ROWS][4] = {
    {0, 0, 0, 0},          {0x4, 0x3, 0x40, 0},   {0x4, 0x3, 0x4000, 0}, {0x3, 0x4, 0x20, 0},
    {0x3, 0x4, 0x10, 0},   {0x4, 0x3, 0x2000, 0}, {0x4, 0x3, 0x100, 0},  {0x3, 0x4, 0x80, 0},
    {0x40, 0x4, 0x3, 0},   {0x40, 0x3, 0x4, 0},   {0x4, 0x3, 0x400, 0},  {0, 0, 0, 0},
    {0x3, 0x4, 0x200, 0},  {0x4, 0x3, 0x800, 0},  {0x4, 0x3, 0x1000, 0}, {0xffff, 0xffff, 0xffff, 0xffff},
};
// A training or debug level past the table reads as a row of zeros.
constexpr uint8_t kNoSteps[4] = {0, 0, 0, 0};
constexpr uint16_t kNoMasks[4] = {0, 0, 0, 0};

// The gauge is 16.16 fixed point: it starts at 177 whole units and falls as points are counted.
// The fraction lets a step move it by less than one unit.
constexpr int32_t kGaugeStart = 177 << 16;
constexpr int32_t kGaugeFloor = 20 << 16;
constexpr uint32_t kCountStep = 250;
constexpr int32_t kSlideInMax = 96;
constexpr int32_t kPlayerText = 237;
constexpr uint32_t kBackdropColour = 0xffe1e1e1u;
constexpr uint32_t kWhite = 0xffffffffu;
constexpr int32_t kOpaque = 0x8000;
constexpr int32_t kPictureAlpha = 0x8200;
constexpr int32_t kNoPicture = 425;
constexpr int16_t kBoxStartX = -166;
constexpr int16_t kBoxY[3] = {110, 85, 60};
constexpr int16_t kOpenWidth = 64;
constexpr int16_t kContentWidth = 106;
constexpr float kClipTop[3] = {610.0f, 495.0f, 385.0f};
constexpr float kPassedPenY[3] = {140.0f, 115.0f, 90.0f};
constexpr float kOfferY[3] = {626.0f, 513.0f, 401.0f};
constexpr float kContentDepth[3] = {0.275f, 0.225f, 0.175f};
constexpr uint8_t kNoBoxCode[1] = {0};
constexpr uint16_t kLevelLoadScreen = SCREEN_LEVEL_LOAD;

int32_t Player()
{
    return front_TallyPlayer & 1;
}

TallyRecord& Record()
{
    return front_TallyRecords[Player()];
}

// Level 15 shares row 6 and level 0 shares row 1. Other numbers pass unchanged, even past the
// table, so read the rows through Steps and Masks, which check the range.
int32_t TallyLevel(int32_t level)
{
    if (level == 15)
        return 6;
    if (level == 0)
        return 1;
    return level;
}

const uint8_t* Steps(int32_t t)
{
    return t >= 0 && t < TALLY_LEVEL_ROWS ? kScoreSteps[t] : kNoSteps;
}

const uint16_t* Masks(int32_t t)
{
    return t >= 0 && t < TALLY_LEVEL_ROWS ? kBonusMasks[t] : kNoMasks;
}

uint32_t PlayerScore()
{
    return (uint32_t)game_GetScore(Player());
}

void ClearCursors()
{
    const uint32_t slot = front_TopSlot();
    front_Ring.cursorA[slot] = 0;
    front_Ring.cursorB[slot] = 0;
}

// Cuts text above the given height: the box runs from there to the far screen corner (anchor 8
// with no offset). It stays in force until dbgtext_ClipOff, which front_DrawLevelTally calls after
// the open box.
void Clip(float top)
{
    float l = 0.0f, t = top, r = 0.0f, b = 0.0f;
    ui_AnchorPoint169(&l, &t, 0);
    ui_AnchorPoint169(&r, &b, 8);
    dbgtext_SetClipBox(&l, &t, &r, &b);
}

ScreenRect SafeRect()
{
    const UiSafeArea a = ui_GetSafeArea();
    return {math_TruncF(a.x), math_TruncF(a.y), math_TruncF(a.x + a.width), math_TruncF(a.y + a.height)};
}

// A front-end image between two anchored corners, clipped to the scissor.
void ClippedImage(int32_t image, float x0, float y0, int32_t anchor0, float x1, float y1, int32_t anchor1,
                  uint32_t colour, float depth, const ScreenRect& scissor)
{
    if (image < 0 || image >= FRONT_IMAGE_COUNT || !FrontImageTable[image])
        return;
    ui_AnchorPoint169(&x0, &y0, anchor0);
    ui_AnchorPoint169(&x1, &y1, anchor1);
    // The two corners may use different anchors or arrive in either order, as with the gauge bar,
    // so they are sorted to keep the rectangle the right way round.
    const ScreenRect r{math_TruncF(std::min(x0, x1)), math_TruncF(std::min(y0, y1)), math_TruncF(std::max(x0, x1)),
                       math_TruncF(std::max(y0, y1))};
    host_DrawMaterialRectClipped(FrontImageTable[image], &r, nullptr, colour, depth, &scissor);
}

bool SelectingPlayerPressed()
{
    return (front_Input.press[Player()] & (FRONT_CONFIRM | FRONT_BACK)) != 0;
}

// The player number changes first because the advance works on that player's record.
// EligibleCombos is a single shared list and has to be rebuilt for the second player; state 0 then
// resets score, boxes and gauge on the next frame.
void SwitchToPlayer2()
{
    front_TallyPlayer = 1;
    front_BuildEligibleComboList(1);
    front_TallyAdvance(0);
}

// Fills the menu pen from a point of console units (kinds 0 and 2 scale it
// themselves) or from an anchored pixel point (the offers).
void PenConsole(float x, float y)
{
    front_Menu.x = math_TruncF(x);
    front_Menu.y = math_TruncF(y);
}

void PenPixels(float x, float y, int32_t anchor)
{
    ui_AnchorPoint169(&x, &y, anchor);
    front_Menu.x = math_TruncF(x);
    front_Menu.y = math_TruncF(y);
}

MenuScript ComboScript()
{
    // The move-list condition from its second instruction: the tally player
    // and the combo rows.
    return front_ScriptMoveListCondition + 2;
}

void PassedBoxContent(int32_t k)
{
    TallyState& s = front_Tally;
    front_TallyTextDepth = kContentDepth[k];
    front_TallyHighlightOff = 1;
    switch (Record().panelKind[k]) {
    case 0:
        PenConsole(40.0f, kPassedPenY[k]);
        front_RunScript(ComboScript());
        break;
    case 1:
        PenPixels(160.0f, kOfferY[k], 0);
        front_RunScript(front_ScriptTallyOffers);
        break;
    default:
        PenConsole(40.0f, kPassedPenY[k]);
        s.lineCount[k] = front_DrawAwardList();
        break;
    }
    front_TallyHighlightOff = 0;
    front_TallyTextDepth = -1.0f;
}

// Draws the box being opened and handles its input. The text pen follows the growing width: for
// the first box (y 110) it starts at 110 + 0 - 106 + 28 = 32 and ends at 138, so the content
// slides down into place.
void CurrentBoxContent()
{
    TallyState& s = front_Tally;
    // The index is copied because a purchase made inside the script advances the state, which sets
    // currentBox to -1 while lineCount[k] still has to be written.
    const int32_t k = s.currentBox;
    if (k < 0 || k > 2)
        return;
    TallyBox& b = s.box[k];
    b.target = kContentWidth;
    const float penX = (float)b.x + 6.0f;
    const float penY = (float)(b.y + b.width - b.target + 28);
    const bool navigate = b.width >= b.target;
    const uint8_t kind = Record().panelKind[k];
    if (kind == 0 || kind == 1) {
        if (kind == 0) {
            PenConsole(penX, penY);
        } else {
            PenPixels(penX * UiTexelScaleX + 10.0f, penY * UiTexelScaleY - 4.0f, 0);
        }
        const MenuScript script = kind == 0 ? ComboScript() : front_ScriptTallyOffers;
        // Until the box reaches its full 106 the script runs through front_RunScript, as for
        // passed boxes; only then does front_RunScreenScript take over.
        if (navigate)
            front_RunScreenScript(script);
        else
            front_RunScript(script);
        s.lineCount[k] = (int32_t)front_Menu.itemCount;
        // A combo box with nothing left to choose would hold the tally for
        // good: it closes on a press as the bonus box does.
        if (kind == 0 && EligibleCombos.count == 0 && b.width >= kOpenWidth && SelectingPlayerPressed())
            front_TallyAdvance(s.nextState);
    } else {
        PenConsole(penX, penY);
        s.lineCount[k] = front_DrawAwardList();
        if (b.width >= kOpenWidth && SelectingPlayerPressed())
            front_TallyAdvance(s.nextState);
    }
}

// The image is 373 high and mostly hidden above the clip line c, so its position sets how much
// shows. For the first box with two lines, y is 120 + 283 + 11 = 414 and the bottom 787, leaving
// 186 visible below 601; a third line adds 60, the line step of front_DrawAwardList.
void BoxFrame(int32_t k, float y, float c, float depth)
{
    const int32_t lines = front_Tally.lineCount[k];
    y += lines == 1 ? 19.0f : 11.0f;
    const float left = 35.0f * UI_CONSOLE_SCALE_X;
    float cl = 0.0f, ct = c, cr = 0.0f, cb = 0.0f;
    ui_AnchorPoint169(&cl, &ct, 0);
    ui_AnchorPoint169(&cr, &cb, 8);
    const ScreenRect scissor{math_TruncF(cl), math_TruncF(ct), math_TruncF(cr), math_TruncF(cb)};
    ClippedImage(234, left, y, 0, left + 679.0f, y + 373.0f, 0, kBackdropColour, depth, scissor);
}

// Picks a place for each counted panel's frame. A panel overtaken by a later one gets a fixed
// place, while the current one follows its box once the slide has ended. The third has no later
// panel to fix it, so state 3 does that.
void BoxFrames()
{
    const TallyState& s = front_Tally;
    const bool later1 = s.counted[1] || s.counted[2];
    const bool later2 = s.counted[2] != 0;
    const int32_t cur = s.currentBox;
    const bool settled = cur >= 0 && cur <= 2 && s.box[cur].slide == 2;
    for (int32_t k = 0; k < 3; ++k) {
        if (!s.counted[k])
            continue;
        const float L = (float)s.lineCount[k];
        if (k == 0 && later1) {
            BoxFrame(0, 60.0f * L + 283.0f, 601.0f, 0.3f);
        } else if (k == 1 && later2) {
            BoxFrame(1, 60.0f * L + 170.5f, 488.5f, 0.25f);
        } else if (settled) {
            const float base = (float)(s.box[cur].y + s.box[cur].width - 84) * UI_CONSOLE_SCALE_Y;
            BoxFrame(k, base + 60.0f * L - 320.0f, base + 7.0f, 0.3f - 0.05f * (float)k);
        } else if (k == 2 && s.shown[2] && s.state == 3) {
            BoxFrame(2, 60.0f * L + 58.0f, 376.0f, 0.2f);
        }
    }
}

void ScorePicture()
{
    const int16_t c = game_Record.PlayerCharacter[Player()];
    // A character without a score picture, negative or past the range, gets the stand-by sprite
    // instead of an index outside the set.
    const int32_t sprite = c >= 0 && c < FRONT_SCORE_SCREEN_COUNT ? FRONT_SCORE_SCREEN_SPRITE + c : kNoPicture;
    float x = 339.0f, y = 54.5f;
    ui_AnchorPoint169Tex(&x, &y, 0);
    const int32_t v = front_Tally.slideIn;
    ui_DrawSpriteAtDepth(sprite, x, y, 139.0f * UiScale169, 124.0f * UiScale169, kPictureAlpha, v, v, v, 0.8f);
}

void GaugeBar()
{
    // Only whole units are drawn, 4.55 high each, so the full gauge of 177 is about 805 high.
    const int32_t g = front_Tally.gauge >> 16;
    if (g == 0)
        return;
    ClippedImage(246, 925.0f, 0.0f, 6, 1165.0f, 4.55f * (float)g, 6, kWhite, 0.6f, SafeRect());
}

// Steps 2's states; a state change inside runs on the next frame.
void RunState()
{
    TallyState& s = front_Tally;
    TallyRecord& r = Record();
    switch (s.state) {
    case 0:
        s.shownScore = 0;
        s.skipped = 0;
        for (int32_t k = 0; k < 3; ++k)
            s.box[k] = TallyBox{kBoxStartX, kBoxY[k], 0, 0, kOpenWidth};
        // The tally waits in state 0 until front_BoxCount is above zero. shownScore is cleared
        // before this advance, because entering state 9 works out the points to count from it.
        if (front_BoxCount > 0) {
            front_TallyAdvance(9);
            s.slideIn = 0;
            s.gauge = kGaugeStart;
            front_TallyGaugeRate = 0;
        }
        for (int32_t k = 0; k < 3; ++k) {
            s.counted[k] = 0;
            s.shown[k] = 0;
            s.lineCount[k] = 0;
        }
        break;
    case 9:
    case 10:
    case 11: {
        const int32_t k = s.state - 9;
        Clip(kClipTop[k]);
        // The spans 47, 29 and 29 are how far the gauge falls for each panel. A panel that was not
        // earned adds its span to skipped, so a later one covers it: with the first two missing,
        // the third moves the gauge 76 + 29 = 105 units.
        const int32_t rank = k == 0 ? 47 : s.skipped + 29;
        front_TallyRate(rank);
        if (!r.panelMask[k]) {
            s.skipped += k == 0 ? 47 : 29;
            front_TallyAdvance(k == 2 ? 1 : s.nextState);
        } else {
            s.counted[k] = 1;
            // The rate has to be set before this call, since the counting step is what moves the
            // gauge. Box state 6 + k follows when the panel's points are reached.
            if (front_TallyCount(r.panelPoints[k]))
                front_TallyAdvance(6 + k);
        }
        break;
    }
    case 6:
    case 7:
    case 8: {
        const int32_t k = s.state - 6;
        s.shown[k] = 1;
        Clip(kClipTop[k]);
        // With the rate at zero the gauge stands still while a box is open, even though
        // front_DrawLevelTally may go on counting the score up to the player's total.
        front_TallyRate(0);
        s.currentBox = k;
        TallyBox& b = s.box[k];
        if (b.slide == 0)
            b.slide = 1;
        // The box opens only after its slide has ended, by 4 a frame. CurrentBoxContent raises the
        // target from 64 to 106, so a full opening takes 27 frames, the last one cut to fit.
        if (b.slide == 2 && b.width < b.target)
            b.width = (int16_t)std::min<int32_t>(b.width + 4, b.target);
        if (s.state == 8 && b.slide == 2 && SelectingPlayerPressed()) {
            front_TallyAdvance(s.nextState);
            ClearCursors();
        }
        break;
    }
    case 1:
        // With no panel earned the plain score still has to be counted, in state 13. Otherwise the
        // first of two players hands over to the second, and the last player leaves through state
        // 3.
        if (r.panelsEarned == 0) {
            front_TallyAdvance(13);
        } else if (game_Record.PlayerCount == 2 && Player() == 0) {
            SwitchToPlayer2();
        } else {
            front_TallyAdvance(3);
        }
        break;
    case 13: {
        // Setting panelsEarned makes this block run once. panelsShown stays 0, so the two still
        // differ and front_DrawLevelTally does not count the score a second time in the same
        // frame.
        if (!r.panelsEarned) {
            r.panelsEarned = 1;
            const uint8_t* steps = Steps(front_Tally.level);
            const uint32_t score = PlayerScore();
            int32_t rank = 105;
            int32_t threshold = steps[2] * 1000;
            // The gauge rate comes from the rank threshold, not from the score. With steps of 8,
            // 16 and 24 thousand, a score of 10000 takes rank 76 and threshold 16000: 71 units
            // over 64 steps, so its 40 steps lower the gauge by about 44. A row of zeros gives a
            // zero rate and the gauge stays put.
            if (score <= (uint32_t)steps[0] * 1000) {
                rank = 47;
                threshold = steps[0] * 1000;
            } else if (score <= (uint32_t)steps[1] * 1000) {
                rank = 76;
                threshold = steps[1] * 1000;
            }
            s.countDelta = threshold;
            front_TallyRate(rank - 5);
        }
        if (front_TallyCount(PlayerScore()))
            front_TallyAdvance(12);
        break;
    }
    case 12:
        if (SelectingPlayerPressed()) {
            if (game_Record.PlayerCount == 2 && Player() == 0)
                SwitchToPlayer2();
            else
                front_TallyAdvance(3);
        }
        break;
    // Leaves the tally. The save is written here, after the purchases of both players have changed
    // the game record. Levels 14 and 23 also push the title screen on top of the load screen.
    // Presses are discarded last, so that the one that closed the tally does not act on the next
    // screen.
    case 3:
        front_Deferred[0] = 0;
        front_PushScreenDirect(kLevelLoadScreen);
        save_WriteGame();
        if (LevelId == 14 || LevelId == 23) {
            GameRecord& g = game_Record;
            front_MenuEntered = 1;
            g.GameState = 9;
            g.FrontEndActive = 1;
            host_SetDisplayFlag(1);
            front_BusyIcon = 0;
            front_PushScreenDirect(SCREEN_TITLE);
            front_ScreenSetup();
        }
        host_ReleaseLevelResources();
        front_DiscardPresses();
        break;
    default:
        break;
    }
}

void SetTallyLevel(uint8_t level)
{
    front_Tally.level = (uint8_t)TallyLevel(level);
}

} // namespace

uint32_t front_TallyGaugeRate = 0;

// Must run before the first front_DrawLevelTally of a level: it puts the state machine at 0 with
// the first player selected and fills the panel records that the states read.
void front_PrepareLevelStats()
{
    GameRecord& g = game_Record;
    TallyState& s = front_Tally;
    for (int32_t p = 0; p < 2; ++p) {
        const char* name = nullptr;
        int32_t sprite = 0;
        if (g.PlayerCharacter[p] > 22)
            front_PlayableEnemyName(&name, &sprite, g.PlayerCharacter[p]);
    }
    MemoryPool& pool = memory_PoolTable[2];
    pool.used = 0;
    front_LoadScreen.poolBase = pool.data;
    front_LoadScreen.width = (uint16_t)save_Options.width;
    front_LoadScreen.height = (uint16_t)save_Options.height;
    // The console-era background goes black, as when a load screen begins.
    gfx_SetBackgroundColour(0, 0, 0);
    front_OverlayLevel = 0;
    front_BusyIcon = 1;
    g.ProgressFlag = 1;
    // Stays set while the tally runs; state 3 clears it on leaving.
    front_Deferred[0] = 1;
    front_AppendBox(kNoBoxCode, nullptr);
    s.shownScore = 0;
    s.state = 0;
    front_TallyPlayer = 0;
    s.neighbour = 0;
    s.currentBox = -1;
    SetTallyLevel(g.ActiveLevelId);

    const uint8_t* steps = Steps(s.level);
    const uint16_t* masks = Masks(s.level);
    // Only active players get a new record and have their result fetched, and the count is capped
    // at the two records there are.
    const int32_t players = std::min<int32_t>(g.PlayerCount, 2);
    for (int32_t p = 0; p < players; ++p) {
        TallyRecord& r = front_TallyRecords[p];
        r = TallyRecord{};
        const uint32_t bits = front_TallyResultSource(p, game_GetScore(p));
        front_TallyOffers[p] = bits;
        for (int32_t k = 0; k < 3; ++k) {
            uint32_t mask = masks[k];
            // The third panel also opens for any of the bits 0x7000, whatever the level. Its
            // points are paid only for the level's own bits: on row 4, where the masks give 0x10,
            // a result of just 0x1000 opens the panel with 0 points.
            if (k == 2)
                mask |= masks[3] | 0x7000u;
            if (!(bits & mask))
                continue;
            r.panelMask[k] = mask;
            ++r.panelsEarned;
            uint32_t points = 0;
            if (k < 2)
                points = steps[k] * 1000u;
            else if (bits & ((uint32_t)masks[2] | masks[3]))
                points = steps[3] * 1000u;
            r.panelPoints[k] = points;
            r.largestPoints = std::max(r.largestPoints, points);
        }
        for (int32_t k = 0; k < 3; ++k) {
            const uint32_t m = r.panelMask[k];
            // Bits 0x3 are tested first, so a third panel whose mask is 0x7003 still becomes the
            // health and force offer (1). Bit 0x4 gives the combo list (0), and the rest the award
            // list (2).
            r.panelKind[k] = (m & 0x3) ? 1 : (m & 0x4) ? 0 : 2;
            if (g.PlayerCount == 2)
                r.panelPoints[k] /= 2;
        }
    }
    front_BuildEligibleComboList(0);
}

// Moves the shown score one step of 250 towards the target and returns 1 once it is there. An
// overshoot is cut back: for 12345 the 50th step reaches 12500 and is set to 12345. A target at or
// below the shown score is taken over at once.
uint32_t front_TallyCount(uint32_t target)
{
    TallyState& s = front_Tally;
    if (s.shownScore < target) {
        if (s.soundCounter == 0)
            front_PlayMenuSound(10);
        s.soundCounter = (uint8_t)((s.soundCounter + 1) % 3);
        s.shownScore += kCountStep;
        // The floor is tested before the subtraction, so the last step may end a little below 20
        // units. The 64-bit difference keeps the unsigned rate from wrapping the signed gauge.
        if (s.gauge > kGaugeFloor)
            s.gauge = (int32_t)std::max<int64_t>((int64_t)s.gauge - front_TallyGaugeRate, INT32_MIN);
        if (s.shownScore < target)
            return 0;
    }
    s.shownScore = target;
    return 1;
}

// The one place that changes state while the tally runs. Entering 9, 10 or 11 sets nextState, and
// the box states 6 to 8 leave it alone, so closing a box or buying in it leads on to the next
// panel.
void front_TallyAdvance(int32_t state)
{
    TallyState& s = front_Tally;
    TallyRecord& r = Record();
    ClearCursors();
    s.soundCounter = 0;
    // Asking for the current state again clears the cursors and the sound counter but goes no
    // further, so panelsShown cannot count one box twice.
    if (state == s.state)
        return;
    s.state = (uint8_t)state;
    switch (state) {
    case 6:
    case 7:
    case 8: ++r.panelsShown; break;
    case 9:
        s.countDelta = (int32_t)(r.panelPoints[0] - s.shownScore);
        s.nextState = 10;
        break;
    case 10:
        s.countDelta = (int32_t)(r.panelPoints[1] - s.shownScore);
        s.nextState = 11;
        break;
    case 11:
        s.countDelta = (int32_t)(r.panelPoints[2] - s.shownScore);
        s.nextState = 1;
        break;
    case 13:
        s.countDelta = (int32_t)(r.panelPoints[0] - s.shownScore);
        s.nextState = 1;
        break;
    default: break;
    }
    if (state < 6 || state > 8)
        s.currentBox = -1;
}

// Spreads n gauge units over the steps needed for countDelta: 47 units over 8000 points is 32
// steps of 96256, about 1.47 units each. A delta under 250 makes no step and gives rate 0, which
// also avoids dividing by zero.
void front_TallyRate(int32_t n)
{
    const uint32_t steps = (uint32_t)front_Tally.countDelta / kCountStep;
    front_TallyGaugeRate = steps == 0 ? 0 : (uint32_t)n * 65536u / steps;
}

void front_DrawLevelTally()
{
    TallyState& s = front_Tally;
    TallyRecord& r = Record();
    // The console scales are in force for the whole drawing and go back to 1 at the end, so a
    // return added in between would leave them set for other screens.
    UiTexelScaleX = UI_CONSOLE_SCALE_X;
    UiTexelScaleY = UI_CONSOLE_SCALE_Y;

    // 1. Backdrops, heading, slide-in, and the score after the panels.
    front_DrawImageRect(164, 0.0f, 0.0f, 0, 0.0f, 0.0f, 8, kBackdropColour, 0.9f, nullptr);
    front_DrawImageRect(165, 0.0f, 0.0f, 0, 0.0f, 0.0f, 8, kBackdropColour, 0.4f, nullptr);
    {
        float x = 0.0f, y = 145.0f;
        ui_AnchorPoint169(&x, &y, 1);
        ui_PrintScaled169(11, 255, 2, math_TruncF(x), math_TruncF(y), 2.5f, 0, "%s",
                          front_Text(kPlayerText + Player()));
    }
    // slideIn is the grey level of the score picture; it brightens from 0 to 96 in 24 frames.
    if (s.slideIn < kSlideInMax)
        s.slideIn += 4;
    // Once the last earned box has opened, the count goes on from the panel points to the player's
    // whole score.
    if (r.panelsEarned && r.panelsShown == r.panelsEarned)
        front_TallyCount(PlayerScore());

    // 2. The state.
    RunState();
    // Fetched again because RunState may have switched to the second player, which leaves r on the
    // first player's record.
    TallyRecord& shownRecord = Record();

    // 3. The counted score, counted up from 000000 and ending on the score
    // (the score less the shown amount would count down and end on 000000).
    if (s.state != 0) {
        const uint32_t score = PlayerScore();
        front_DrawScoreDigits((int32_t)std::min(score, s.shownScore), 301, 183);
    }

    // 4. What the passed boxes offered.
    const bool later1 = s.counted[1] || s.counted[2];
    if (later1 && s.shown[0])
        PassedBoxContent(0);
    if (s.counted[2] && s.shown[1])
        PassedBoxContent(1);
    if (s.shown[2] && s.state == 3)
        PassedBoxContent(2);

    // 5. The open box. The states' text clip keeps the box contents inside
    // their boxes; left on, it would cut the next frame's heading too.
    if (s.state >= 6 && s.state <= 8)
        CurrentBoxContent();
    dbgtext_ClipOff();

    // 7 to 11. Frames, headers, picture, gauge, bands.
    if (s.state != 0)
        BoxFrames();
    front_AnimateMenu(Player(), &shownRecord);
    ScorePicture();
    GaugeBar();
    front_DrawTallyPanels();
    ClippedImage(247, 960.0f, 165.0f, 0, 1276.0f, 841.0f, 0, kWhite, 0.7f, SafeRect());

    UiTexelScaleX = 1.0f;
    UiTexelScaleY = 1.0f;
}

// ---------------------------------------------------------------------------
// Purchases.

namespace {

void AfterPurchase()
{
    front_TallyAdvance(front_Tally.nextState);
    ClearCursors();
}

int32_t BuyerCharacter()
{
    const int16_t c = game_Record.PlayerCharacter[Player()];
    return c >= 0 && c < GAME_CHARACTER_ENTRIES ? c : -1;
}

} // namespace

// A cursor outside the list buys nothing, but the tally still moves on, so an empty or shortened
// list cannot hold it up.
void front_TallyBuyCombo()
{
    const EligibleComboList& list = EligibleCombos;
    const int32_t cursor = front_CursorByte();
    if (cursor >= 0 && cursor < list.count && cursor < ELIGIBLE_COMBO_MAX)
        game_SetCharacterComboBit(list.character, list.entries[cursor]);
    AfterPurchase();
}

// Each purchase adds 20 to the maximum and 5 to the bar length. The upgrade count is kept only for
// characters below GAME_PLAYER_CHARACTERS; others get the larger values alone.
void front_TallyBuyHealth()
{
    GameRecord& g = game_Record;
    const int32_t c = BuyerCharacter();
    if (c >= 0) {
        g.CharMaxHealth[c] = (int16_t)(g.CharMaxHealth[c] + 20);
        g.CharHealthBarLength[c] = (int16_t)(g.CharHealthBarLength[c] + 5);
        if (c < GAME_PLAYER_CHARACTERS)
            ++CharacterProgress[c].healthUpgrades;
    }
    AfterPurchase();
}

void front_TallyBuyForce()
{
    GameRecord& g = game_Record;
    const int32_t c = BuyerCharacter();
    if (c >= 0) {
        g.CharMaxForce[c] = (int16_t)(g.CharMaxForce[c] + 20);
        g.CharForceBarLength[c] = (int16_t)(g.CharForceBarLength[c] + 5);
        if (c < GAME_PLAYER_CHARACTERS)
            ++CharacterProgress[c].forceUpgrades;
    }
    AfterPurchase();
}

// ---------------------------------------------------------------------------
// The award drawings.

namespace {

struct Award {
    uint32_t bit;
    const char* plain;      // first control type, or text number below
    const char* second;     // second control type (null: as plain)
    int32_t text;           // a text of the table, or -1
};
// The table order is the order on screen. Rows with a text number have no glyph strings, so the
// number has to be tested before either string is used.
constexpr Award kAwards[] = {
    {0x1000, "<f>   <x>", nullptr, -1},
    {0x2000, "<f>   <b>", "<f>   <a>", -1},
    {0x4000, "<f>   <a>", "<f>   <y>", -1},
    {0x80, nullptr, nullptr, 364},
    {0x100, nullptr, nullptr, 365},
    {0x200, nullptr, nullptr, 364},
    {0x400, nullptr, nullptr, 365},
    {0x10, nullptr, nullptr, 364},
    {0x20, nullptr, nullptr, 365},
    {0x40, nullptr, nullptr, 366},
};

// Player 1's control type of the options, as play and the controls screen
// read it.
bool SecondControlType()
{
    return save_Options.controlScheme[0] == 1 && !pad_UsingKeyboard();
}

// The highlighted glyph line: two spaces ahead, the letters in upper case.
void Highlight(char* out, size_t size, const char* line)
{
    // Turns "<f>   <x>" into "  <F>   <X>". Looking one character ahead stays inside the string,
    // because at worst it meets the terminator.
    std::snprintf(out, size, "  %s", line);
    for (char* p = out; *p; ++p)
        if (p[0] == '<' && p[1] >= 'a' && p[1] <= 'z')
            p[1] = (char)(p[1] - 'a' + 'A');
}

} // namespace

int32_t front_DrawAwardList()
{
    // Each line is placed from the pen the caller gave: scaling the stored
    // cursor again for every line would multiply it by the texel scales line
    // after line and throw the list off the screen. The cursor ends on the
    // last line printed.
    MenuScriptState& m = front_Menu;
    const float penX = (float)m.x * UiTexelScaleX + 10.0f;
    const float penY = (float)m.y * UiTexelScaleY;
    const uint32_t offers = front_TallyOffers[Player()];
    const uint8_t cursor = front_Ring.cursorA[front_TopSlot()];
    int32_t a = 0, i = 0;
    for (const Award& w : kAwards) {
        if (!(offers & w.bit))
            continue;
        float x = penX;
        float y = penY + (float)a;
        ui_AnchorPoint169(&x, &y, 0);
        m.x = math_TruncF(x);
        m.y = math_TruncF(y);
        const bool lit = !front_TallyHighlightOff && i == cursor;
        char line[64];
        const char* text = line;
        if (w.text >= 0) {
            text = front_Text(w.text);
        } else {
            const char* glyphs = w.second && SecondControlType() ? w.second : w.plain;
            if (lit)
                Highlight(line, sizeof line, glyphs);
            else
                std::snprintf(line, sizeof line, "%s", glyphs);
        }
        const char* format = front_TallyHighlightOff ? "%s" : "> %s <";
        const float extra = front_TallyTextDepth > 0.0f ? front_TallyTextDepth : 0.0f;
        ui_PrintScaled169Ex(lit ? 14 : 15, 255, 0, m.x, m.y, 2.5f, 0, extra, format, text);
        // Only awards that were earned are numbered, so the cursor counts visible lines, not table
        // rows. The total is returned as the line count that sets the height of the box frame.
        ++i;
        a += 60;
    }
    return i;
}

void front_AnimateMenu(int32_t player, const TallyRecord* kinds)
{
    // The slide belongs to the box being opened for the selecting player.
    (void)player;
    TallyState& s = front_Tally;
    const int32_t cur = s.currentBox;
    TallyBox* b = cur >= 0 && cur <= 2 ? &s.box[cur] : nullptr;
    if (b && b->slide == 1) {
        // From -166 the box moves 16 a frame and reaches 34 on the 13th, where it is held. Setting
        // slide to 2 is the signal for RunState to start opening it.
        b->x = (int16_t)(b->x + 16);
        if (b->x >= 34) {
            b->x = 34;
            b->slide = 2;
        }
    }
    const int16_t slide = b ? b->slide : 0;
    static const int32_t kTitleY[3] = {555, 670, 780};
    static const float kFixedY[3] = {495.0f, 382.5f, 270.0f};
    for (int32_t i = 0; i < 3; ++i) {
        if (!s.shown[i])
            continue;
        const uint8_t kind = kinds ? kinds->panelKind[i] : 2;
        const int32_t text = kind == 0 ? 360 : kind == 1 ? 359 : 369;
        float tx = 150.0f, ty = (float)kTitleY[i];
        ui_AnchorPoint169(&tx, &ty, 6);
        ui_PrintScaled169Ex(11, 255, 0, math_TruncF(tx), math_TruncF(ty), 2.5f, 0, 0.4f - (float)i * 0.001f, "%s",
                            front_Text(text));
        // Without a current box slide is 0, so the fixed place is used; this test is what keeps
        // the null b from being read below.
        bool fixed = slide == 0;
        if (i == 0)
            fixed = fixed || s.shown[1] || s.shown[2];
        else if (i == 1)
            fixed = fixed || (s.shown[0] && s.shown[2]);
        else
            fixed = fixed || s.state == 3;
        float x = 126.5f, y = kFixedY[i];
        if (!fixed) {
            x = (float)b->x * UiTexelScaleX - 1.0f;
            y = (float)b->y * UiTexelScaleY;
        }
        ClippedImage(235, x, y, 0, x + 847.0f, y + 106.0f, 0, kBackdropColour, 0.5f - (float)i * 0.001f, SafeRect());
    }
}

void front_DrawTallyPanels()
{
    // The three bands have one size, 1156 by 494, and step down and to the left.
    static const float kBands[3][4] = {
        {108.0f, 314.0f, 1264.0f, 808.0f}, {66.0f, 450.0f, 1222.0f, 944.0f}, {25.0f, 582.0f, 1181.0f, 1076.0f}};
    for (const auto& band : kBands)
        ClippedImage(248, band[0], band[1], 0, band[2], band[3], 0, 0xff170e87u, 0.8f, SafeRect());
}
