// The development pages of the front end: the stream page, the memory-use
// page, the arrows of the selection pages, the menu backdrop's letterbox and
// the small routines of the debug pages that nothing calls.
#include "frontend/front.h"
#include "frontend/menu.h"
#include "frontend/screens.h"
#include "frontend/select.h"
#include "frontend/ui.h"
#include "actor.h"
#include "game.h"
#include "host/dbgtext.h"
#include "host/save.h"
#include "maths.h"
#include "memory.h"
#include "stub.h"
#include "wHook.h"

#include <string>

namespace {
// Draws its pages afresh on each call from shared records such as the memory pools, the stream
// fields of the game record and the actor slots. The page functions work out positions and pass
// them to small helpers that print or draw, so their callers decide where and when a page appears.
// The card prompt is the exception: it keeps its choice in a global between calls and tells its
// caller when the player has finished. The short routines at the end mostly set or clear one piece
// of front-end state each.
constexpr uint32_t kWhite = 0xffffffffu;
constexpr int32_t kLetterboxImage = 120;
constexpr uint32_t kActorHidden = 0x20;
} // namespace

void front_DrawMemoryUse(int32_t x, int32_t y)
{
    // The totals are summed in bytes and divided once at the end, so they can exceed the sum of
    // the printed rows. Three pools with 1500 bytes free print 1K each, but the total of 4500
    // bytes prints as 4K.
    ui_Print(11, 0, x, y, 0, "MEM USE\n");
    uint32_t used = 0;
    uint32_t free = 0;
    for (int32_t pool = 0; pool < 3; ++pool) {
        const MemoryPool& p = memory_PoolTable[pool];
        ui_Print(11, 0, x, y + 12 + 16 * pool, 0, "Bank %02d: F:%03dK T:%03dK", pool, (int32_t)(p.free / 1024),
                 (int32_t)(p.size / 1024));
        used += p.used;
        free += p.free;
    }
    ui_Print(11, 0, x, y + 60, 0, "All:used %03dK, free %03dK\n", (int32_t)(used / 1024), (int32_t)(free / 1024));
}

namespace {

// The four numbers are edges, not a corner and a size. An image whose table entry is empty draws
// nothing.
void Image(int32_t image, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const MaterialHandle m = FrontImageTable[image];
    if (!m)
        return;
    const ScreenRect r = {left, top, right, bottom};
    host_DrawMaterialRect(m, &r, nullptr, 0xffffffffu, 0.0f);
}

} // namespace

// x1 is the right edge of the left arrow and x2 the left edge of the right one, so both grow
// outward and the space between them stays free at any scale. Right is tested first: with both
// flags set only the right arrow changes its picture.
void front_DrawSelectArrows(int32_t flags, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const float s = UiScale169;
    const int32_t w = (int32_t)(99.0f * s);
    const int32_t h = (int32_t)(107.0f * s);
    int32_t left = 172;
    int32_t right = 173;
    if (flags & FRONT_RIGHT)
        right = 170;
    else if (flags & FRONT_LEFT)
        left = 169;
    Image(left, x1 - w, y1, x1, y1 + h);
    Image(right, x2, y2, x2 + w, y2 + h);
}

// ---------------------------------------------------------------------------
// The stream page (screen 18).

void front_DrawStreamPrints(int32_t x, int32_t top, int32_t bottom)
{
    // Only the 60-unit row steps follow the UI scale; x, top and bottom are taken as pixels. At
    // scale 0.5 the rows lie 30 pixels apart.
    const GameRecord& g = game_Record;
    const float s = UiScale169;
    ui_Print(11, 0, x, top, 0, "xaNum:%08x", (uint32_t)g.StreamTest[0]);
    ui_Print(11, 0, x, top + math_TruncF(60.0f * s), 0, "xaFlag:%08x", (uint32_t)g.StreamTest[1]);
    ui_Print(11, 0, x, bottom, 0, "cd start pos:%08x", g.StreamStartPos);
    ui_Print(11, 0, x, bottom + math_TruncF(60.0f * s), 0, "cd cur pos:%08x", g.StreamCurrentPos);
    ui_Print(11, 0, x, bottom + math_TruncF(120.0f * s), 0, "cd end pos:%08x", g.StreamEndPos);
}

void front_DrawStreamPage()
{
    front_DrawStreamPrints(20, 20, 160);
    front_RunScreenScript(front_ScriptStreamPage);
}

// Both arguments act as flags: a nonzero column moves the text from x 20 to 256, and nonzero
// lowRows moves both blocks down by 40.
void front_DrawStreamPagePlaced(int32_t column, int32_t lowRows)
{
    front_DrawStreamPrints(column ? 256 : 20, lowRows ? 60 : 20, lowRows ? 200 : 160);
}

// ---------------------------------------------------------------------------
// The menu backdrop's letterbox and the selection markers over its actors.

void front_DrawLetterbox()
{
    if (LevelId != 0)
        return;
    constexpr float kWidth = 857.14276f, kHeight = 492.6108f, kWide = 16.0f / 9.0f;
    const float W = (float)(uint32_t)save_Options.width, H = (float)(uint32_t)save_Options.height;
    // A height of zero counts as exactly 16:9, which avoids the division and takes neither branch
    // below, leaving the full area.
    const float aspect = H > 0.0f ? W / H : kWide;
    float x0 = 0.0f, y0 = 0.0f, x1 = kWidth, y1 = kHeight;
    if (aspect > kWide) {
        // A wider window narrows the picture and centres it. At 2560x1080 the width becomes three
        // quarters of 857.14, about 642.86, and x0 about 107.14.
        const float w = kWidth * kWide / aspect;
        x0 = (kWidth - w) / 2.0f;
        x1 = x0 + w;
    } else if (aspect < kWide) {
        // A narrower window lowers the height instead. At 4:3 it is about 369.46, with y0 about
        // 61.58.
        const float h = kHeight * aspect / kWide;
        y0 = (kHeight - h) / 2.0f;
        y1 = y0 + h;
    }
    const MaterialHandle m = FrontImageTable[kLetterboxImage];
    if (m) {
        const PolygonVertex2D v[4] = {
            {x0, y0, 0.0f, 0.0f, 255, 255, 255, kWhite}, {x1, y0, 1.0f, 0.0f, 255, 255, 255, kWhite},
            {x0, y1, 0.0f, 1.0f, 255, 255, 255, kWhite}, {x1, y1, 1.0f, 1.0f, 255, 255, 255, kWhite},
        };
        host_DrawPolygon2D(m, 4, v, 1.0f);
    }
    // The markers do not depend on the picture: they are drawn even when its material is missing.
    // Slots marked -1 and hidden actors are passed over.
    for (const ActorRecord& a : actor_Slots)
        if (a.slot != -1 && !(a.flags & kActorHidden))
            front_DrawSelectMarkers(&a);
}

// ---------------------------------------------------------------------------
// Small routines of the debug pages that nothing calls.

namespace {

// The text with its first "%d" replaced by the number.
std::string WithNumber(const char* text, int32_t n)
{
    std::string s = text ? text : "";
    // A text without "%d" comes back unchanged, and only the first one is replaced.
    const size_t at = s.find("%d");
    if (at != std::string::npos)
        s.replace(at, 2, std::to_string(n));
    return s;
}

} // namespace

int32_t front_FormatCardChoice = 0;

// Call it once a frame until it returns 1. Confirm and Back both end the prompt, so the caller has
// to read front_FormatCardChoice to learn the answer.
int32_t front_FormatCardPromptOld(int32_t card)
{
    const uint32_t press = front_Input.press[0];
    // With two choices either direction is the same flip, and pressing both at once flips only
    // once.
    if (press & (FRONT_LEFT | FRONT_RIGHT))
        front_FormatCardChoice ^= 1;
    // This follows the flip so that Back ends with choice 0 even when a direction is pressed in
    // the same frame.
    if (press & FRONT_BACK)
        front_FormatCardChoice = 0;
    // The finished text goes through "%s", so a percent sign left in it is printed and not read as
    // a format.
    ui_Print(11, 0, 160, 100, 0, "%s", WithNumber(front_Text(170), card).c_str());
    ui_Print(11, 0, 160, 130, 0, "%s", front_Text(front_FormatCardChoice ? 273 : 272));
    if (press & (FRONT_CONFIRM | FRONT_BACK)) {
        front_PlayMenuSound(1);
        return 1;
    }
    return 0;
}

void front_DrawDebugTextRects(float x, float y, float width, float height)
{
    dbgtext_DrawRect(x, y, width, height, UiColourTable[9]);
    // The second rectangle reaches two units past the first at each side and one unit past it
    // above and below.
    dbgtext_DrawRect(x - 2.0f, y - 1.0f, width + 4.0f, height + 2.0f, UiColourTable[10]);
}

void front_DrawBackdropOutsidePlay()
{
    if (game_Record.GameState != 6 && game_Record.GameState != 7)
        ui_DrawBackdrop(5);
}

int32_t front_TopIsScreen55() { return front_TopScreen() == 55; }

void front_ClearDeferred() { front_Deferred[0] = front_Deferred[1] = 0; }
void front_LevelInitHook() {}

void front_EnableBrowserConfirm() { front_Browser.confirmEnable = 1; }

void front_ClearBusyIcon() { front_BusyIcon = 0; }

// The difference is taken unsigned and then made signed, so a target below the shown score gives a
// negative step: 100 against 150 gives -50.
void front_TallySetCountDelta(uint32_t target) { front_Tally.countDelta = (int32_t)(target - front_Tally.shownScore); }

void* front_OrderTable = nullptr;

void front_ClearStoredOrderTable()
{
    if (front_OrderTable)
        stub_ClearOrderTable(front_OrderTable, 1024);
}
