// Combos: the input string of pressed button letters, its timers and lock
// window, the match against the actor's sorted combo table, the table's
// preparation and the unlock tiers.
#include "combo.h"
#include "fatal.h"

#include "actor_control.h"
#include "anim.h"
#include "game.h"
#include "roster.h"
#include "wHook.h"


#include <cstring>

// Written per slot by combo_PrepareEntries and compared with an entry's class in combo_IsUnlocked.
// It is zero until the slot's table has been prepared, which admits class 0 entries but no higher
// class.
uint8_t ComboUnlockTier[ACTOR_SLOTS];

namespace {

// GameClock ticks per unit. Hold spans are multiplied by it and the entries' timing windows are
// compared after dividing by it.
constexpr uint32_t kHoldUnit = 512;
// Both limits are in GameClock ticks since the last input: 2048 is 4 hold units, 12288 is 24.
constexpr uint32_t kDirectionForget = 2048;
constexpr uint32_t kInputForget = 12288;

// Letters by PadWord bit.
const char* const kLetters[COMBO_HOLD_TIMERS] = {"", "", "", "", "n", "e", "s", "w",
                                                 "", "", "", "", "", "", "", ""};

// The entry's string as a terminated copy of at most 31 characters.
struct Buttons {
    char text[COMBO_BUTTONS_MAX + 1];
    size_t length;
    explicit Buttons(const ComboEntry* e)
    {
        length = e->buttonLength();
        std::memcpy(text, e->buttons(), length);
        text[length] = 0;
    }
};

// Writes the terminator at the last index before measuring, so strlen stays inside the array even
// if nothing ended the string. This is why the actor cannot be const here.
size_t InputLength(ActorRecord* a)
{
    a->comboString[COMBO_INPUT_MAX] = 0;
    return std::strlen(a->comboString);
}

// Appends a text the matcher adds; the oldest characters make room so that
// the input stays within its 31 characters.
void AppendMarker(ActorRecord* a, const char* text)
{
    char* s = a->comboString;
    size_t n = InputLength(a);
    size_t k = std::strlen(text);
    if (k > COMBO_INPUT_MAX)
        k = COMBO_INPUT_MAX;
    // With 30 characters present and 4 to add, drop is 3: the last 27 move to the front and the
    // result is exactly 31 long. Capping k first guarantees that drop never exceeds n. The ranges
    // overlap, hence memmove.
    if (n + k > COMBO_INPUT_MAX) {
        size_t drop = n + k - COMBO_INPUT_MAX;
        std::memmove(s, s + drop, n - drop);
        n -= drop;
    }
    std::memcpy(s + n, text, k);
    s[n + k] = 0;
}

// The last two characters become "SERR"; a shorter input becomes "SERR".
void MarkRefused(ActorRecord* a)
{
    size_t n = InputLength(a);
    // "nes" becomes "n" and then "nSERR".
    a->comboString[n >= 2 ? n - 2 : 0] = 0;
    AppendMarker(a, "SERR");
}

// Keeps the last `keep` characters.
void KeepTail(ActorRecord* a, size_t keep)
{
    size_t n = InputLength(a);
    if (n > keep) {
        std::memmove(a->comboString, a->comboString + (n - keep), keep);
        a->comboString[keep] = 0;
    }
}

bool EveryEntryUsable(const ActorRecord* a)
{
    uint8_t level = game_Record.ActiveLevelId;
    return level == 11 || level == 13 || game_Record.VersusMode != 0 || a->type >= 9;
}

// Null means there is no move table or the index is outside it, so callers must test the result.
MoveRecord* MoveOf(ActorRecord* a, int32_t m)
{
    return a->moveTable && m >= 0 && m < a->moveCount ? &a->moveTable[m] : nullptr;
}

// 1 started, -1 queued behind the current move, 0 not started.
int32_t StartMove(ActorRecord* a, MoveRecord* move, bool queue, bool force)
{
    int32_t r = anim_PlayMoveEx(a, move, queue ? 1 : 0, force ? 1 : 0, 0);
    // The same return value reads differently in the two modes: with queue set, 0 from
    // anim_PlayMoveEx is the accepted case, while without it 1 alone counts as started.
    if (queue)
        return r == 0 ? -1 : 0;
    return r == 1 ? 1 : 0;
}

// The first chain entry shorter than the input that equals its end; the
// input becomes that end.
bool TakeChainTail(ActorRecord* a)
{
    size_t n = InputLength(a);
    int32_t count = combo_EntryCount(a);
    for (int32_t i = 0; i < count; ++i) {
        const ComboEntry* e = combo_Entry(a, i);
        if (!(e->flags() & COMBO_CHAIN))
            continue;
        Buttons b(e);
        // The length test comes first because n - b.length would wrap for a longer entry. It also
        // demands a strictly shorter entry, so a success always shortens the input. For input
        // "n.nes" and entry "nes" the comparison starts at offset 2.
        if (b.length >= n || std::memcmp(a->comboString + (n - b.length), b.text, b.length) != 0)
            continue;
        KeepTail(a, b.length);
        return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Entries.

size_t ComboEntry::buttonLength() const
{
    // The length is bounded because a string that fills its whole field has no terminator.
    return strnlen(buttons(), COMBO_BUTTONS_MAX);
}

// The entry count that loops may trust: 0 for a null actor, a missing table or a count that is not
// positive, and capped at COMBO_MAX_ENTRIES.
int32_t combo_EntryCount(const ActorRecord* a)
{
    if (!a || !a->comboTable || a->comboCount <= 0)
        return 0;
    return a->comboCount < COMBO_MAX_ENTRIES ? a->comboCount : COMBO_MAX_ENTRIES;
}

ComboEntry* combo_Entry(const ActorRecord* a, int32_t i)
{
    if (i < 0 || i >= combo_EntryCount(a))
        return nullptr;
    // Entries are found by a fixed byte stride in the raw table. The pointer leads into the
    // actor's own data, so the setters called through it change the table in place.
    return (ComboEntry*)(a->comboTable + (size_t)i * COMBO_ENTRY_BYTES);
}

// The second move set is applied here rather than stored, so that preparing
// a table again (the move list does it every frame it is shown) never moves
// an entry further, and a raised move past 255 stays out of every table.
int32_t combo_EntryMove(const ActorRecord* a, const ComboEntry* e)
{
    int32_t m = e->move();
    // The marker stands for "no move to start", so the second set's offset must not be added to
    // it.
    if (m == COMBO_CHAIN_MARKER)
        return m;
    if ((e->flags() & COMBO_SECOND_SET) && a->type < 9)
        m += COMBO_SECOND_SET_OFFSET;
    return m;
}

// ---------------------------------------------------------------------------
// Timers and the input string.

uint32_t actor_TimeSince(uint32_t t)
{
    return GameClock - t;
}

// Returns the clock itself as the true value, and counts a start of 0 as elapsed. The comparison
// is strict: start 1000 with span 512 is still running at 1512 and elapsed at 1513.
uint32_t actor_TimerElapsed(uint32_t start, uint32_t span)
{
    return (start == 0 || GameClock - start > span) ? GameClock : 0;
}

int32_t actor_LowestBitNumber(uint16_t bits)
{
    return actor_LowestBitNumber32(bits);
}

// Bits are numbered from 1 so that 0 can mean "none": 0x10 gives 5. The zero test is required
// because __builtin_ctz is undefined for 0.
int32_t actor_LowestBitNumber32(uint32_t bits)
{
    return bits ? __builtin_ctz(bits) + 1 : 0;
}

// Looks at the lowest set bit of the mask alone, even if that button is up and a higher one is
// held. A stopped timer holds 0, so the result is then the whole clock value.
uint32_t combo_TimeSinceFirstHeld(const uint32_t* timers, uint32_t mask)
{
    int32_t k = actor_LowestBitNumber32(mask);
    if (k == 0 || k > COMBO_HOLD_TIMERS)
        return 0;
    return GameClock - timers[k - 1];
}

// pad[1] holds the buttons that are down. A timer of 0 means not held, otherwise it is the clock
// at which the hold began. A bit enters heldLongBits once the hold exceeds holdUnits * 512 ticks
// and is not removed here on release; combo_ResetInput does that.
void combo_UpdateHoldTimers(uint32_t* pad, ActorRecord* a, uint32_t mask, int32_t holdUnits)
{
    uint32_t span = (uint32_t)holdUnits * kHoldUnit;
    for (int32_t b = 0; b < COMBO_HOLD_TIMERS; ++b) {
        uint32_t bit = 1u << b;
        if (!(mask & bit))
            continue;
        uint32_t& timer = a->holdTimers[b];
        if (pad[1] & bit) {
            if (timer == 0)
                timer = GameClock;
            else if (actor_TimerElapsed(timer, span))
                a->heldLongBits |= bit;
        } else {
            // A release is reported for one call: the first call with the button up finds a
            // running timer and sets the bit, the next finds 0 and clears it.
            if (timer != 0)
                a->releasedBits |= bit;
            else
                a->releasedBits &= ~bit;
            timer = 0;
        }
    }
}

// Starts a new input at the given clock value and closes the lock window. The hold timers
// themselves are left running.
void combo_ResetInput(int32_t value, ActorRecord* a)
{
    uint32_t t = (uint32_t)value;
    a->previousInputTime = t;
    a->lastInputTime = t;
    a->inputInterval = t;
    a->comboString[0] = 0;
    a->earlyPressTime = 0;
    a->lastDirection = 0;
    a->flags &= ~ACTOR_LOCK_WINDOW_OPEN;
    if ((a->flags & ACTOR_COMBO_MATCHED) && !(a->flags & ACTOR_CHAIN_PENDING))
        a->flags |= ACTOR_CHAIN_PENDING;
    a->lockWindow = 0;
    for (int32_t b = 0; b < COMBO_HOLD_TIMERS; ++b) {
        // A button that is still down keeps its long-hold bit, so clearing the input does not
        // interrupt a hold.
        if (a->holdTimers[b] == 0)
            a->heldLongBits &= ~(1u << b);
        a->releasedBits &= ~(1u << b);
    }
}

// Adds one call's presses as a group, cut to the space left. The force button is read from the
// held word, so it prefixes a press made while it is down: bits 4 and 5 pressed together give
// "n+e", or "fn+e" with force held.
void combo_AppendPressed(ActorRecord* a, uint32_t* pad)
{
    size_t n = InputLength(a);
    if (n >= COMBO_INPUT_MAX)
        return;
    char add[64];
    size_t k = 0;
    if (pad[1] & actor_RoleButton(ROLE_FORCE))
        add[k++] = 'f';
    uint32_t pressed = pad[0] & 0xFFFF;
    for (int32_t b = 0; b < COMBO_HOLD_TIMERS; ++b) {
        if (!(pressed & (1u << b)))
            continue;
        const char* letter = kLetters[b];
        size_t len = std::strlen(letter);
        std::memcpy(add + k, letter, len);
        k += len;
        if (len && (pressed >> (b + 1)))
            add[k++] = '+';
    }
    if (k > COMBO_INPUT_MAX - n)
        k = COMBO_INPUT_MAX - n;
    std::memcpy(a->comboString + n, add, k);
    a->comboString[n + k] = 0;
}

void combo_ButtonNames(ActorRecord* a, uint32_t* pad)
{
    char* out = a->heldNames;
    size_t k = 0;
    for (int32_t b = 0; b < COMBO_HOLD_TIMERS; ++b) {
        const char* letter = kLetters[b];
        if (!(pad[1] & (1u << b)) || !*letter)
            continue;
        // The separator goes before each name except the first and is counted in the length. A
        // name that does not fit ends the list whole instead of being cut.
        size_t len = std::strlen(letter) + (k ? 1 : 0);
        if (k + len > COMBO_INPUT_MAX)
            break;
        if (k)
            out[k++] = '+';
        std::memcpy(out + k, letter, std::strlen(letter));
        k += std::strlen(letter);
    }
    out[k] = 0;
}

// Turns the pad words into input text, after the lockout and the lock window have had their say.
// pad[0] holds new presses and pad[1] held buttons.
void combo_ReadCombo(uint32_t* pad, ActorRecord* a)
{
    AnimPlayer* p = anim_PlayerOf(a);
    int32_t w = a->lockWindow, e = a->lockEndFrame;
    int32_t f = p ? p->frame >> 12 : 0;
    // The window is the lockWindow frames that end at lockEndFrame. With a window of 6 ending at
    // frame 30, frame 27 gives 3 and is inside, frame 23 gives -1 and frame 31 gives 7, both
    // outside.
    int32_t into = f - e + w;
    bool outside = !(into >= 0 && into <= w);
    if (a->flags & ACTOR_COMBO_LOCKOUT) {
        host_Printf("\n\ncombo_ReadCombo: combo lock out\n");
        // Clears the caller's own words, so whatever reads the pad afterwards sees no input
        // either. The forget timeouts below still run.
        pad[0] = pad[1] = 0;
    }
    // A press outside an open window is never appended: it marks the input as refused and closes
    // the window, so the next call reads input normally.
    if (outside && (a->flags & ACTOR_LOCK_WINDOW_OPEN)) {
        if (pad[0]) {
            host_Printf("LOCKED %3d %3d\n", (int)f, (int)e);
            MarkRefused(a);
            a->flags &= ~ACTOR_LOCK_WINDOW_OPEN;
            a->lockWindow = 0;
        }
        // Moving the last input time forward by a unit per call holds off the forget timeouts
        // while input is locked.
        a->lastInputTime += kHoldUnit;
        a->lastDirection = 0;
        return;
    }
    if (pad[1])
        combo_ButtonNames(a, pad);
    else
        a->heldNames[0] = 0;
    uint32_t now = GameClock;
    if (pad[0]) {
        combo_AppendPressed(a, pad);
        // The interval must be taken before the last input time is overwritten.
        a->inputInterval = now - a->lastInputTime;
        a->lastInputTime = now;
        if (pad[0] & CONTROL_DIRECTIONS)
            a->lastDirection = pad[0];
        return;
    }
    if (now - a->lastInputTime > kDirectionForget)
        a->lastDirection = 0;
    if (now - a->lastInputTime > kInputForget)
        combo_ResetInput((int32_t)now, a);
}

// ---------------------------------------------------------------------------
// The match.

int32_t combo_MatchInput(uint32_t*, ActorRecord* a)
{
    size_t n = InputLength(a);
    int32_t count = combo_EntryCount(a);
    if (n > 0) {
        bool usable = EveryEntryUsable(a);
        for (int32_t i = 0; i < count; ++i) {
            if (!usable && !game_TestCharacterComboBit(a->type, i))
                continue;
            ComboEntry* e = combo_Entry(a, i);
            Buttons b(e);
            if (b.length != n)
                continue;
            // The input as it stands: a marker added for an earlier entry
            // makes a later equal entry fail this frame.
            int c = std::strcmp(b.text, a->comboString);
            // Entries of equal length are sorted ascending, so the first one greater than the
            // input ends the search. combo_CheckOrder guards that order.
            if (c > 0)
                break;
            if (c != 0)
                continue;
            int16_t lo = e->windowMin(), hi = e->windowMax();
            if (lo != 0 || hi != 0) {
                // previousInputTime moves on when a timed entry passes its window, not at every
                // press, so the time is measured from the last such match. 1600 ticks give 3
                // units, which a window of 2 to 4 accepts. A window of 0 to 0 means no timing
                // test.
                int32_t d = (int32_t)(a->lastInputTime - a->previousInputTime) / (int32_t)kHoldUnit;
                if (d < lo) {
                    if (d <= hi) {
                        AppendMarker(a, "J");
                        // Remembering the early press lets a later match choose its entry's
                        // alternate move.
                        a->earlyPressTime = a->lastInputTime;
                    } else {
                        AppendMarker(a, "K");
                    }
                    continue;
                }
                if (d > hi) {
                    AppendMarker(a, "K");
                    continue;
                }
                a->previousInputTime = a->lastInputTime;
            }
            uint32_t flags = e->flags();
            bool ends = (flags & COMBO_END) != 0;
            if (ends)
                host_Printf("combo end flag set\n");
            if ((flags & COMBO_CHAIN) && (a->flags & ACTOR_COMBO_MATCHED))
                continue;
            bool force = false;
            if (flags & COMBO_HELD_LONG_MASK) {
                // One long-held button out of the entry's mask is enough, and such a match forces
                // its move.
                if (!(a->heldLongBits & flags & COMBO_HELD_LONG_MASK))
                    continue;
                force = true;
            }
            if (flags & COMBO_NEEDS_MOVE) {
                if (a->currentMove != e->requiredMove() || anim_GetFramesPlayed(a) <= 6) {
                    AppendMarker(a, "K");
                    continue;
                }
            }
            // A marker entry starts no move. It leaves "." in the input so that longer entries can
            // continue from it: "n" becomes "n.", and a following e makes "n.e".
            if (e->move() == COMBO_CHAIN_MARKER) {
                AppendMarker(a, ".");
                a->flags |= ACTOR_COMBO_MATCHED;
                return 1;
            }
            int32_t m = (e->alternateMove() != 0 && a->earlyPressTime != 0) ? e->alternateMove()
                                                                            : combo_EntryMove(a, e);
            MoveRecord* move = MoveOf(a, m);
            int32_t r = 0;
            if (move) {
                if (move->flags() & 0x100000)
                    move->setBehaviourSlot(26);
                r = StartMove(a, move, (flags & COMBO_QUEUE) != 0, force);
            }
            // Also reached when the move index was invalid, since r then stays 0. Past this block
            // move is therefore never null.
            if (r == 0) {
                AppendMarker(a, "!");
                if (move)
                    move->setComboIndex((uint8_t)i);
                a->earlyPressTime = 0;
                return 1;
            }
            // Both limits keep the index inside the counters, which are kept for slots 0 and 1.
            if ((a->slot == 0 || a->slot == 1) && i < ROSTER_COUNTED_COMBOS)
                ComboUseCounts[a->slot][i] = (int16_t)(ComboUseCounts[a->slot][i] + 1);
            move->setComboIndex((uint8_t)i);
            AppendMarker(a, ".");
            a->lastDirection = 0;
            // A queued move hands the lock length to the move of the follow-up entry. Either
            // lookup may give null, and then nothing is linked.
            if (r == -1) {
                if (const ComboEntry* next = combo_Entry(a, e->followUp()))
                    if (MoveRecord* linked = MoveOf(a, combo_EntryMove(a, next)))
                        linked->setLinkLength((uint8_t)e->lockLength());
            }
            if (flags & COMBO_LOCK_WINDOW) {
                a->flags |= ACTOR_LOCK_WINDOW_OPEN;
                a->lockWindow = (int16_t)e->lockLength();
                int32_t start = 0, end = 0;
                anim_GetMoveFrames(a, move, &start, &end);
                a->lockEndFrame = (int16_t)end;
            }
            a->flags |= ACTOR_COMBO_MATCHED;
            a->flags &= ~ACTOR_CHAIN_PENDING;
            // Runs after the lock window was set up, so an ending entry closes it again. While the
            // lockout flag is set, combo_ReadCombo discards the pad.
            if (ends) {
                a->flags &= ~ACTOR_LOCK_WINDOW_OPEN;
                a->flags |= ACTOR_COMBO_LOCKOUT;
                a->lockWindow = 0;
            }
            a->followUp = e->requiredMove();
            a->earlyPressTime = 0;
            return 1;
        }
    }
    // The first unmatched call after a match just raises the pending flag. Later calls may cut the
    // input down to a chain entry, if the current move has a priority of at most 22 or has played
    // fewer than 6 frames.
    if ((a->flags & ACTOR_COMBO_MATCHED) && !(a->flags & ACTOR_CHAIN_PENDING))
        a->flags |= ACTOR_CHAIN_PENDING;
    else if (anim_GetPriority(a) <= 22 || anim_GetFramesPlayed(a) < 6)
        TakeChainTail(a);
    KeepTail(a, COMBO_INPUT_KEEP);
    return 0;
}

// An input shorter than 6 characters is accepted untouched. A longer one must end in a chain entry
// and is cut to it.
int32_t combo_MatchChainTail(uint32_t*, ActorRecord* a)
{
    if (InputLength(a) < 6)
        return 1;
    return TakeChainTail(a) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Preparation and unlock tiers.

int32_t combo_CheckOrder(const ActorRecord* a)
{
    int32_t count = combo_EntryCount(a);
    for (int32_t i = 1; i < count; ++i) {
        Buttons prev(combo_Entry(a, i - 1)), cur(combo_Entry(a, i));
        if (cur.length == prev.length && std::strcmp(cur.text, prev.text) < 0)
            return i;
    }
    return -1;
}

// Derives each entry's length and class from its buttons, so running it again gives the same
// values. It then sets the slot's tier from how many entries of one class the character has.
void combo_PrepareEntries(ActorRecord* a)
{
    int32_t counts[COMBO_CLASSES] = {};
    int32_t count = combo_EntryCount(a);
    for (int32_t i = 0; i < count; ++i) {
        ComboEntry* e = combo_Entry(a, i);
        Buttons b(e);
        e->setLength((int16_t)b.length);
        int16_t cls = 0;
        // Any f puts the entry in class 6. Otherwise the class counts the letters n, s and w,
        // while e adds nothing: "n+e+s" is class 2.
        if (std::strchr(b.text, 'f')) {
            cls = 6;
        } else {
            for (size_t k = 0; k < b.length; ++k)
                if (b.text[k] == 'n' || b.text[k] == 's' || b.text[k] == 'w')
                    ++cls;
        }
        e->setClass(cls);
        if (game_TestCharacterComboBit(a->type, i))
            ++counts[cls < COMBO_CLASSES - 1 ? cls : COMBO_CLASSES - 1];
    }
    // Type 2 with two class 3 entries gets tier 3, and with three of them tier 6, which also
    // admits the force entries. Types not listed stay at 0.
    uint8_t tier = 0;
    switch (a->type) {
    case 0:
    case 5: tier = counts[4] < 3 ? 4 : 6; break;
    case 2: tier = counts[3] < 3 ? 3 : 6; break;
    case 3: tier = counts[3] < 6 ? 3 : 6; break;
    case 1:
    case 4:
    case 8: tier = counts[3] < 4 ? 3 : 6; break;
    default: tier = 0; break;
    }
    if (a->slot >= 0 && a->slot < ACTOR_SLOTS)
        ComboUnlockTier[a->slot] = tier;
}

void combo_PrepareTable(ActorRecord* a)
{
    if (!a)
        return;
    // Order is checked before anything is written, because the matcher's early stop depends on it.
    const int32_t bad = combo_CheckOrder(a);
    if (bad >= 0)
        fatal_Exit("combo table of actor slot %d: entry %d is out of order", a->slot, bad);
    combo_PrepareEntries(a);
}

// Needs combo_PrepareTable to have run for the slot, since both the tier and the entry's class
// come from it. Tier 3 admits classes 0 to 3. A player or entry out of range counts as locked.
int32_t combo_IsUnlocked(int32_t player, int32_t entry)
{
    if (player < 0 || player >= ACTOR_SLOTS)
        return 0;
    const ComboEntry* e = combo_Entry(&actor_Slots[player], entry);
    return e && ComboUnlockTier[player] >= e->comboClass() ? 1 : 0;
}
