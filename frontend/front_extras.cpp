// The extras of the front end: the move list with the combo lists behind it
// (also the tally's new combos), the art gallery, the credits crawl, and the
// console-era memory page, completion count and save slot.
#include "frontend/screens.h"

#include "actor.h"
#include "combo.h"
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
#include <cstring>
#include <iterator>

// Builds and draws the extras from state that lives in the globals below, so each screen carries
// on where its last frame stopped. The combo part reads the actor's combo table: one builder
// records entries with a count of the shorter combos they start with, another collects those the
// player can still earn, and both rely on the same string and chain helpers. The move list must be
// built before it is drawn, since drawing only reads the stored slots. The gallery and credits
// take one step per call, while the memory page runs its own frame loop. Filling a save slot
// copies the live game state and ends with the completion count.
MoveListState MoveList{};
EligibleComboList EligibleCombos{};
// Pages count from 1; 0 means that the gallery has not been shown yet and turns into 1 on its
// first frame.
int32_t front_GalleryPage = 0;
// Frames for which the left and right arrows still show their pressed picture.
int32_t front_GalleryArrowTimer[2] = {0, 0};
CreditsState front_Credits{};
OldSaveSlot front_OldSaveSlots[OLD_SAVE_SLOTS]{};
uint8_t front_OldSaveSlot = 0;
// Asked after each pass of the memory page; a nonzero answer ends its loop.
int32_t (*front_MemoryBanksStop)() = nullptr;

namespace {

// An index outside the slots gives null, which Character turns into -1.
ActorRecord* PlayerActor(int32_t player)
{
    return player >= 0 && player < ACTOR_SLOTS ? &actor_Slots[player] : nullptr;
}

int32_t Character(const ActorRecord* a)
{
    return a ? a->type : -1;
}

bool Earned(int32_t character, int32_t n)
{
    return game_TestCharacterComboBit(character, n) != 0;
}

// The length comes back separately because the string need not be terminated. A missing entry
// gives an empty string of length 0, so callers can compare without a null test.
const char* Buttons(const ActorRecord* a, int32_t i, size_t* length)
{
    const ComboEntry* e = combo_Entry(a, i);
    if (!e) {
        *length = 0;
        return "";
    }
    *length = e->buttonLength();
    return e->buttons();
}

// Entry j's string is a prefix of entry k's (equal strings count).
bool IsPrefix(const ActorRecord* a, int32_t j, int32_t k)
{
    size_t lj = 0, lk = 0;
    const char* sj = Buttons(a, j, &lj);
    const char* sk = Buttons(a, k, &lk);
    // The length test comes first and keeps memcmp inside the shorter string. "ns" is a prefix of
    // "nsw", but "nsw" is not one of "ns".
    return lj <= lk && std::memcmp(sj, sk, lj) == 0;
}

// Player 1's control type of the options, as play and the controls screen
// read it.
bool UsingSecondType()
{
    // The keyboard overrides the option, so its prompts use the first type's letters.
    return save_Options.controlScheme[0] != 0 && !pad_UsingKeyboard();
}

void BackHint(int32_t colour)
{
    float x = 100.0f, y = 100.0f;
    ui_AnchorPoint169(&x, &y, 6);
    const int32_t text = pad_UsingKeyboard() ? 476 : 239;
    ui_PrintScaled169(colour, 255, 0, math_TruncF(x), math_TruncF(y), 2.25f, 0, "%s", front_Text(text));
}

} // namespace

// ---------------------------------------------------------------------------
// Combo lists.

void front_BuildMoveList(int32_t player)
{
    const ActorRecord* a = PlayerActor(player);
    // The limit keeps the loops inside the slot array; table entries past it are left out.
    const int32_t n = std::min<int32_t>(combo_EntryCount(a), MOVE_LIST_SLOTS);
    uint32_t count = 0;
    for (int32_t j = 0; j < n; ++j) {
        size_t length = 0;
        Buttons(a, j, &length);
        if (length == 0)
            continue;
        ++count;
        MoveList.slots[j] = (uint16_t)((MoveList.slots[j] & 0xff00) | j);
    }
    MoveList.count = count;
    // The high bytes must be cleared before the prefixes are counted, or a second build would add
    // to the counts of the first.
    for (uint32_t j = 0; j < count; ++j)
        MoveList.slots[j] &= 0x00ff;
    // Each prefix found adds one to the high byte of the longer combo's slot. A slot holding entry
    // 5 with two prefixes becomes 0x0205. Two equal strings count each other, which is why j and k
    // run over all pairs and not just j < k.
    for (uint32_t j = 0; j < count; ++j)
        for (uint32_t k = 0; k < count; ++k)
            if (j != k && IsPrefix(a, (int32_t)j, (int32_t)k))
                MoveList.slots[k] = (uint16_t)(MoveList.slots[k] + 0x100);
}

// Turns a button string into prompt text such as "<y>". The buffer must hold
// FRONT_PROMPT_TEXT_BYTES; a longer result is cut short but still terminated.
void front_MoveToPromptText(char* out, const char* buttons, int32_t index)
{
    const size_t cap = FRONT_PROMPT_TEXT_BYTES;
    size_t n = 0;
    // Stops one byte before the end of the buffer, which leaves room for the terminator written
    // last.
    auto put = [&](const char* text) {
        for (; *text && n + 1 < cap; ++text)
            out[n++] = *text;
    };
    put("  ");
    // The range test guards the cursor comparison, so callers can pass an index outside 0 to 7 for
    // text that is not to be highlighted. A highlighted move has its letters in capitals.
    const bool lit = !front_TallyHighlightOff && index >= 0 && index <= 7 &&
                     front_Ring.cursorA[front_TopSlot()] == index;
    const bool second = UsingSecondType();
    int32_t separators = 0;
    // An entry's string need not end inside its field: read what the
    // combo matcher reads.
    const char* text = buttons ? buttons : "";
    const size_t length = strnlen(text, COMBO_BUTTONS_MAX);
    for (const char* p = text; p < text + length; ++p) {
        char letter = 0;
        switch (*p) {
        case 'f': letter = 'f'; break;
        // The second control type changes the letters of two buttons: n shows b instead of y, and
        // s shows y instead of a. The letters for f and w stay the same.
        case 'n': letter = second ? 'b' : 'y'; break;
        case 's': letter = second ? 'y' : 'a'; break;
        case 'w': letter = 'x'; break;
        default: break;
        }
        if (letter) {
            separators = 0;
            const char marker[4] = {'<', (char)(lit ? letter - 'a' + 'A' : letter), '>', 0};
            put(marker);
            continue;
        }
        // Any character other than the four buttons is a separator. The first adds three spaces; a
        // second in a row turns the last space into a dash and adds four more. With the first
        // control type, "s..w" thus gives "<a>  -    <x>" after the leading spaces. A third in a
        // row starts over with three spaces, and a button resets the count.
        if (separators == 1) {
            if (n > 0 && out[n - 1] == ' ')
                out[n - 1] = '-';
            put("    ");
            separators = 2;
        } else {
            put("   ");
            separators = 1;
        }
    }
    out[n] = 0;
}

// Follows the follow-up links from entry i and returns 1 only if the chain ends and each later
// entry is already earned. Entry i itself is not tested for that, so callers check it separately.
// A missing entry gives 0.
int32_t front_ComboChainUsable(int32_t player, int32_t i)
{
    const ActorRecord* a = PlayerActor(player);
    const int32_t count = combo_EntryCount(a);
    const int32_t c = Character(a);
    const ComboEntry* e = combo_Entry(a, i);
    // The chain comes from a combo file: it may leave the table or loop.
    for (int32_t steps = 0; e; ++steps) {
        const int32_t next = e->followUp();
        if (next < 0)
            return 1;
        // A chain without repeats has at most count - 1 links, so reaching count steps proves a
        // loop. With three entries, a chain that alternates between two of them is refused at step
        // 3.
        if (next >= count || steps >= count)
            return 0;
        if (!Earned(c, next))
            return 0;
        e = combo_Entry(a, next);
    }
    return 0;
}

// Collects the combos that are unlocked and not yet earned, have buttons, and whose follow-ups are
// all earned. The results are packed at the front in table order.
void front_BuildEligibleComboList(int32_t player)
{
    EligibleComboList& list = EligibleCombos;
    const ActorRecord* a = PlayerActor(player);
    const int32_t c = Character(a);
    list.character = c;
    const int32_t n = std::min<int32_t>(combo_EntryCount(a), ELIGIBLE_COMBO_MAX);
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Clearing while filling is harmless because count never exceeds i: a result is written at
        // or before the current index, and later clears lie beyond it. If entries 0 and 2 of three
        // qualify, the list ends as 0, 2, 0.
        list.entries[i] = 0;
        size_t length = 0;
        const char* buttons = Buttons(a, i, &length);
        if (Earned(c, i) || length == 0 || !combo_IsUnlocked(player, i) || !front_ComboChainUsable(player, i))
            continue;
        list.buttons[count] = buttons;
        list.entries[count++] = (uint8_t)i;
    }
    list.count = count;
}

void front_DrawMoveList()
{
    // The mask keeps the player to 0 or 1.
    const int32_t player = front_TallyPlayer & 1;
    ActorRecord* a = PlayerActor(player);
    // The table is prepared before the loop reads its strings, and only when the actor has
    // entries.
    if (combo_EntryCount(a) > 0)
        combo_PrepareTable(a);
    const int32_t c = Character(a);
    float x = 40.0f, y = 222.0f;
    const uint32_t count = std::min<uint32_t>(MoveList.count, MOVE_LIST_SLOTS);
    for (uint32_t i = 0; i < count; ++i) {
        // A skipped combo does not advance y, so the rows close up without a gap.
        if (!front_ComboChainUsable(player, (int32_t)i))
            continue;
        const uint16_t slot = MoveList.slots[i];
        // The 16 extra bytes make room for the two numbers and colons in front of the prompt.
        char text[FRONT_PROMPT_TEXT_BYTES + 16];
        if (combo_IsUnlocked(player, (int32_t)i)) {
            size_t length = 0;
            const char* buttons = Buttons(a, slot & 0xff, &length);
            char prompt[FRONT_PROMPT_TEXT_BYTES];
            front_MoveToPromptText(prompt, buttons, (int32_t)i);
            std::snprintf(text, sizeof text, "%02d:%02d:%s", (int)i, slot >> 8, prompt);
        } else {
            std::snprintf(text, sizeof text, "NOT ELIGABLE");
        }
        ui_PrintSpriteFont(Earned(c, (int32_t)i) ? 11 : 1, 0, math_TruncF(x), math_TruncF(y), "%s", text);
        y += 60.0f * UiScale169;
        // At scale 1 the first column holds the rows at 222, 282 and 342; the next would be at
        // 402, so it moves to x 256 at the top.
        if (y > 400.0f) {
            x = 256.0f;
            y = 62.0f;
        }
    }
}

// ---------------------------------------------------------------------------
// The art gallery.

void front_ArtGallery()
{
    const FrontInput& in = front_Input;
    int32_t& page = front_GalleryPage;
    if (page == 0)
        page = 1;
    // Either player can turn the page or leave, but the arrows below react to player 1 alone. Left
    // and right in the same frame cancel out.
    const uint32_t both = in.press[0] | in.press[1];
    if (both & FRONT_LEFT)
        --page;
    if (both & FRONT_RIGHT)
        ++page;
    // The wrap is applied after both steps, so left from page 1 reaches 0 and becomes the last
    // page.
    if (page <= 0)
        page = FRONT_GALLERY_PAGES;
    if (page > FRONT_GALLERY_PAGES)
        page = 1;

    float x = 78.0f, y = 104.0f;
    ui_AnchorPoint169(&x, &y, 7);
    // A single-digit page gets a leading zero, so page 7 is printed as "07".
    ui_PrintScaled169(9, 255, 1, math_TruncF(x), math_TruncF(y), 2.25f, 0, page < 10 ? "0%d / %d" : "%d / %d", page,
                      FRONT_GALLERY_PAGES);

    int32_t* timer = front_GalleryArrowTimer;
    const uint32_t p1 = in.press[0];
    // The pressed picture shows in the frame of the press and for as long as the timer runs.
    const int32_t left = (p1 & FRONT_LEFT) || timer[0] > 0 ? 193 : 197;
    const int32_t right = (p1 & FRONT_RIGHT) || timer[1] > 0 ? 194 : 198;
    const float arrowX[2] = {-140.0f, 90.0f};
    const int32_t images[2] = {left, right};
    for (int32_t k = 0; k < 2; ++k) {
        float ax = arrowX[k], ay = 108.0f;
        ui_AnchorPoint169(&ax, &ay, 7);
        const MaterialHandle m = FrontImageTable[images[k]];
        if (!m)
            continue;
        const ScreenRect r{math_TruncF(ax), math_TruncF(ay), math_TruncF(ax + 50.0f * UiScale169),
                           math_TruncF(ay + 54.0f * UiScale169)};
        host_DrawMaterialRect(m, &r, nullptr, 0xffffffffu, 0.1f);
    }
    // Counting down comes before the timers are set, so a press keeps its full 3. The arrow then
    // stays pressed for the next three frames, four in all.
    for (int32_t k = 0; k < 2; ++k)
        if (timer[k] > 0)
            --timer[k];
    if (p1 & FRONT_LEFT)
        timer[0] = 3;
    if (p1 & FRONT_RIGHT)
        timer[1] = 3;

    BackHint(9);
    front_DrawSkipBits = 0;

    const float W = (float)save_Options.width, H = (float)save_Options.height;
    // Finds the largest centred 16:9 area. A 1280x1024 window gives a height of 720 and oy 152;
    // 2560x1080 gives a width of 1920 and ox 320.
    float w = W, h = H, ox = 0.0f, oy = 0.0f;
    if (H > 0.0f && W / H < 1.7777778f) {
        h = W / 1.7777778f;
        oy = (H - h) / 2.0f;
    } else {
        w = H * 1.7777778f;
        ox = (W - w) / 2.0f;
    }
    // Pages start at 1 and the pictures at FRONT_GALLERY_IMAGE, hence the minus one.
    const MaterialHandle picture = FrontImageTable[FRONT_GALLERY_IMAGE + page - 1];
    if (picture) {
        const ScreenRect r{math_TruncF(ox), math_TruncF(oy), math_TruncF(ox + w), math_TruncF(oy + h)};
        host_DrawMaterialRect(picture, &r, nullptr, 0xffffffffu, 1.0f);
    }
    if (both & FRONT_BACK)
        front_PopScreen();
}

// ---------------------------------------------------------------------------
// The credits.

void front_DrawCredits()
{
    CreditsState& c = front_Credits;
    // Drops one whole call, without scrolling or printing. It returns before the clip box is set,
    // so there is none to turn off.
    if (c.skipFrame) {
        c.skipFrame = 0;
        return;
    }
    float l = 18.75f, t = 22.5f, r = 18.75f, b = 22.5f;
    ui_AnchorPoint169(&l, &t, 0);
    ui_AnchorPoint169(&r, &b, 8);
    dbgtext_SetClipBox(&l, &t, &r, &b);

    const float W = (float)save_Options.width, H = (float)save_Options.height;
    // Only the whole part above the low 16 bits counts: 0x18000 gives a speed of 1.
    const float speed = (float)(c.speed >> 16);
    // Frame time and window height are factored in, so the crawl takes the same time at any frame
    // rate or size. At speed 1 and 1080 lines it moves 240 pixels a second, or 4 in a frame of
    // 1/60 second.
    c.offset += speed * 120.0f * host_FrameSeconds * (H / 1080.0f) * 2.0f;

    // The first line starts at the bottom edge of the window, and a growing offset moves it up.
    uint32_t position = (uint32_t)math_TruncF(H);
    int32_t printed = 0;
    for (int32_t n = 0; n < FRONT_CREDITS_SHOWN && front_CreditsLines[n]; ++n) {
        // Positions only increase, so once one line lies below the window the rest do too.
        if ((float)position > H + c.offset)
            break;
        const float y = (float)position - c.offset;
        // The margin of 20 keeps a line printed while it slides out at the top.
        if (y > -20.0f && y < H) {
            const char* line = front_CreditsLines[n];
            // A first byte of 1 marks a heading; it selects the other colour and is skipped when
            // printing.
            const bool heading = line[0] == 1;
            ui_PrintScaled169(heading ? 16 : 15, 255, 2, math_TruncF(W / 2.0f), math_TruncF(y), 2.0f, 0, "%s",
                              heading ? line + 1 : line);
            ++printed;
        }
        position = (uint32_t)math_TruncF((float)position + 60.0f * UiScale169);
    }
    c.lineCount = printed;
    // No line is printed at the very start either, since the first one sits exactly on the bottom
    // edge. The offset test tells that case from the end of the crawl, when the list starts again.
    if (printed == 0 && c.offset > 1000.0f * H / 1080.0f)
        c.offset = 0.0f;

    BackHint(15);
    // The clip box would otherwise still apply to text drawn after the credits.
    dbgtext_ClipOff();
}

// ---------------------------------------------------------------------------
// The memory page, the completion count and the old save slot.

void front_DrawMemoryBanksPass(const char* title)
{
    // Each pass opens and closes a frame of its own, so it can run without the usual frame loop
    // around it.
    host_BeginFrame();
    ui_Print(11, 0, 20, 20, 0, "%s", title ? title : "");
    ui_Print(11, 0, 20, 44, 0, "MEM USE\n");
    uint32_t used = 0, free = 0;
    for (int32_t p = 0; p < 3; ++p) {
        const MemoryPool& pool = memory_PoolTable[p];
        ui_Print(11, 0, 20, 56 + 16 * p, 0, "Bank %02d: F:%03dK T:%03dK", (int)p, (int)(pool.free / 1024),
                 (int)(pool.size / 1024));
        used += pool.used;
        free += pool.free;
    }
    ui_Print(11, 0, 20, 104, 0, "All:used %03dK, free %03dK\n", (int)(used / 1024), (int)(free / 1024));
    host_EndFrame();
}

// Does not return until the stop callback answers nonzero, and loops for good when none is set.
// The test follows the drawing, so at least one pass is shown.
void front_DrawMemoryBanks(const char* title)
{
    front_DrawSkipBits = 0;
    // The page has no way out: only a test stops it.
    do
        front_DrawMemoryBanksPass(title);
    while (!(front_MemoryBanksStop && front_MemoryBanksStop()));
}

int32_t front_CompletionCount()
{
    GameRecord& g = game_Record;
    // The character fields are borrowed for the queries below and put back afterwards. A return
    // added in between would leave the game with the wrong characters.
    const int16_t kept[2] = {g.PlayerCharacter[0], g.PlayerCharacter[1]};
    int32_t sum = 0;
    // Levels 1 to 10 are asked for each of five characters and add the state value itself, so one
    // level can add more than one point.
    for (int32_t level = 1; level <= 10; ++level) {
        for (int16_t c = 0; c <= 4; ++c) {
            g.PlayerCharacter[0] = g.PlayerCharacter[1] = c;
            int32_t state = 0;
            if (roster_GetLevelAccess(level, &state))
                sum += state;
        }
    }
    // These levels add one point each whatever their state. They are queried with character 4,
    // left in place by the loop above.
    for (int32_t level = 11; level <= 14; ++level) {
        int32_t state = 0;
        if (roster_GetLevelAccess(level, &state))
            ++sum;
    }
    // A two-player game can gain one more point, for level 10 with character 2.
    if (g.PlayerCount == 2) {
        g.PlayerCharacter[0] = g.PlayerCharacter[1] = 2;
        int32_t state = 0;
        if (roster_GetLevelAccess(10, &state))
            ++sum;
    }
    g.PlayerCharacter[0] = kept[0];
    g.PlayerCharacter[1] = kept[1];
    // Each of these flags adds one point if set, so 0x10 and 0x200 together add two.
    for (uint32_t bit : {0x10u, 0x20u, 0x40u, 0x200u})
        if (UnlockFlags & bit)
            ++sum;
    return std::min(sum, 157);
}

// Takes a snapshot of the current game into the slot chosen by front_OldSaveSlot, overwriting what
// it held. An index past the last slot changes nothing.
void front_FillOldSaveSlot()
{
    if (front_OldSaveSlot >= OLD_SAVE_SLOTS)
        return;
    const GameRecord& g = game_Record;
    OldSaveSlot& s = front_OldSaveSlots[front_OldSaveSlot];
    s.valid = 1;
    s.slot = front_OldSaveSlot;
    s.levelType = g.ActiveLevelId;
    s.options = save_Options;
    // The size is that of the destination, so the source must be at least as large. The std::copy
    // calls work the other way round: they copy the whole source, and the slot's arrays must have
    // room for it.
    std::memcpy(s.secretBits, SecretBits, sizeof s.secretBits);
    std::copy(std::begin(CharacterProgress), std::end(CharacterProgress), s.progress);
    s.playerCharacter[0] = g.PlayerCharacter[0];
    s.playerCharacter[1] = g.PlayerCharacter[1];
    s.activeLevel = g.ActiveLevelId;
    s.playerCount = g.PlayerCount;
    std::copy(std::begin(g.StatRows), std::end(g.StatRows), s.statRows);
    std::memcpy(s.comboBits, g.ComboUnlockBits, sizeof s.comboBits);
    s.unlockFlags = UnlockFlags;
    s.rosterPosition[0] = front_RosterPosition[0];
    s.rosterPosition[1] = front_RosterPosition[1];
    // The count briefly changes the player characters, but they are already copied above and are
    // restored before it returns.
    s.completion = front_CompletionCount();
}
