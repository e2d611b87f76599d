/*
 * Runs one frame of an in-memory editor for an actor's moves, combos and hit-zone offsets.
 * moveedit_Main refreshes the move table and frame range in the shared state S, reads the keys and
 * pad, draws the header, then hands over to the page selected in S.page. Pages change record bytes
 * directly, so an edit is already in place when Main goes on to play the move in the same frame.
 * Length() and the limits built on it depend on Main having set S.start and S.end first. The combo
 * page differs: its return value can switch Main to another move, and nothing after the page runs
 * that frame.
 */
#include "tools/moveedit.h"

#include "anim.h"
#include "body.h"
#include "camera.h"
#include "combo.h"
#include "console.h"
#include "effects.h"
#include "frontend/ui.h"
#include "game.h"
#include "hitzone.h"
#include "host/dbgtext.h"
#include "host/pad.h"
#include "host/sound.h"
#include "tools/edit_fields.h"
#include "tools/effedit.h"
#include "wHook.h"

#include <cstdio>
#include <cstring>

using namespace editfield;

MotionEditorState moveedit_State;

const char moveedit_Title[] = "MOTION EDITOR";

// Indexed by the same zone number that the node page passes to the hitzone calls, so the order
// here has to follow the zone numbering.
const char* const moveedit_NodeNames[MOVEEDIT_NODES] = {
    "PELVIS_ID",      "RT_UPPERLEG_ID", "RT_LOWERLEG_ID", "RT_FOOT_ID",   "LF_UPPERLEG_ID", "LF_LOWERLEG_ID",
    "LF_FOOT_ID",     "TORSO_ID",       "HEAD_ID",        "RT_UPPERARM_ID", "RT_LOWERARM_ID", "RT_HAND_ID",
    "LF_UPPERARM_ID", "LF_LOWERARM_ID", "LF_HAND_ID",     "WEAPON_ID",    "WEAPON_COLLISION_1_ID",
    "WEAPON_COLLISION_2_ID",
};

namespace {

// The anonymous helpers, the pages and Main all work on this one object, so columns, cursors and
// timers last from frame to frame.
MotionEditorState& S = moveedit_State;

constexpr uint32_t OPTION_MOTION_EDITOR = 0x4000;
// Used on both sides of one boundary: a priority above 22 counts as a move in progress, and the
// resting move is requested with 22 as its level.
constexpr int32_t PLAYING_PRIORITY = 22;
// Byte offset of the name in a move record; the name may fill everything from here to the record's
// end.
constexpr int32_t MOVE_NAME_AT = 68;
// A bit of a combo's own flag word, at byte 4 of its entry. It has the same value as the HOLD bit
// of a move but is unrelated to it.
constexpr uint32_t COMBO_ALTERNATE = 0x4000000;
constexpr uint32_t TITLE_COLOUR = 0xff8080ffu;
constexpr uint32_t TEXT_COLOUR = 0x7fffffffu;
// Indexed by S.resting, which Main keeps within 0..3 by masking with 3; adding an entry means
// changing that mask as well.
const int32_t kResting[4] = {0, 20, 21, 19};

// The move record, or null for a number outside the table.
MoveRecord* Move(int32_t n)
{
    return S.table && n >= 0 && n < S.count ? &S.table[n] : nullptr;
}

// A move's name, never read past its record.
int32_t NameLength(const MoveRecord* m)
{
    return m ? (int32_t)strnlen((const char*)m->bytes + MOVE_NAME_AT, ANIM_MOVE_BYTES - MOVE_NAME_AT) : 0;
}
// The text may lack a terminating zero when it fills the record, so it is printed with NameLength
// as the precision.
const char* Name(const MoveRecord* m)
{
    return m ? (const char*)m->bytes + MOVE_NAME_AT : "";
}

// Frame count of the selected move, taken from the range Main fetched at the start of this frame;
// a byte edited on the frame page changes it from the next frame.
int32_t Length()
{
    return S.end - S.start;
}

void PlaySound(const char* name)
{
    sound_PlayAt(nullptr, 0, name, 0);
}

int32_t FieldStep()
{
    return KeyStep(EDKEY_UP, EDKEY_DOWN);
}

// Stops at either end, and left and right together cancel out. The result selects a switch case or
// an array entry in the page, so lo and hi must match what the page handles.
void MoveColumn(int32_t& column, int32_t lo, int32_t hi)
{
    if (Pressed(EDKEY_LEFT))
        column--;
    if (Pressed(EDKEY_RIGHT))
        column++;
    column = (int32_t)Clamp(column, lo, hi);
}

void PageTitle(const char* title)
{
    dbgtext_Printf(160.0f, 112.0f, 0.0f, 0.7f, TITLE_COLOUR, "%s", title);
}

// Prints one spacer for each column before the marker, so the spacer has to be as wide as a column
// of the page's table. Pages call it before MoveColumn, which makes the marker follow a key one
// frame later.
void Cursor(int32_t column, const char* spacer)
{
    for (int32_t i = 0; i < column; i++)
        host_Printf("%s", spacer);
    host_Printf("  %s\n", effedit_NextMarker());
}

// The field at this offset gains step x factor and is held to its bounds.
void Adjust(uint8_t* p, int bytes, int32_t factor, int64_t lo, int64_t hi)
{
    // The bytes argument is a code, not just a size: 1 is a signed byte, -1 an unsigned byte and 2
    // a signed 16-bit word.
    const int64_t v = bytes == 1 ? le_S8(p) : bytes == -1 ? le_U8(p) : le_S16(p);
    // The clamp and the store happen even when the step is 0, so merely selecting a column pulls
    // an out-of-range value into its bounds. The sum is formed in 64 bits and cannot overflow
    // before it is clamped.
    const int64_t n = Clamp(v + (int64_t)FieldStep() * factor, lo, hi);
    if (bytes == 2)
        le_Put16(p, n);
    else
        le_Put8(p, n);
}

} // namespace

void moveedit_Stub() {}

void moveedit_ResetForTesting()
{
    // Brings back the defaults of the struct, such as move 65 on the basic page. The table is null
    // again until Main runs with bank 0.
    S = MotionEditorState{};
}

// Prints the names of the set bits and then the whole word in hex: 0x90000000 gives NTWEEN, LOOP
// and 90000000. The masks are the ones the flag page edits, so the two lists must stay in step.
void moveedit_FlagNames(uint32_t flags)
{
    if (flags & 0x4000000)
        host_Printf("HOLD ");
    if (flags & 0x8000000)
        host_Printf(" KO  ");
    if (flags & 0x10000000)
        host_Printf("NTWEEN ");
    if (flags & 0x40000000)
        host_Printf("AIR ");
    if (flags & 0x80000000)
        host_Printf("LOOP ");
    host_Printf("\t%x\n", (unsigned)flags);
}

// Prints the fields first and edits the selected one afterwards, so the row shows a change one
// frame later. The title is drawn even when the move number has no record.
void moveedit_BasicPage(const uint32_t*, ActorRecord*, int32_t move)
{
    MoveRecord* m = Move(move);
    PageTitle("-BASIC EDITING-");
    if (!m)
        return;
    uint8_t* b = m->bytes;
    host_Printf("\n\n\n");
    moveedit_FlagNames(m->flags());
    host_Printf(" SPD\t ACC\t CHG\t ACC\tTWNI\tTWNO\tFRZI\tFRZO\n");
    host_Printf("%4d\t%4d\t%4d\t %3d\t%4d\t%4d\t%4d\t%4d\n", le_S16(b + 50), le_S16(b + 52), le_S16(b + 54), le_S16(b + 56), b[8],
                b[9], le_S8(b + 14), le_S8(b + 15));
    Cursor(S.basicColumn, "    \t");
    MoveColumn(S.basicColumn, 1, 8);
    switch (S.basicColumn) {
    // The lower bound is not a multiple of the step: a step of -1 from 0 asks for -128 and is held
    // at -1, and a step of 1 from there gives 127, not 128.
    case 1: Adjust(b + 50, 2, 128, -1, 16384); break;
    case 2: Adjust(b + 52, 2, 16, 0, 1024); break;
    case 3: Adjust(b + 54, 2, 4, -512, 512); break;
    case 4: Adjust(b + 56, 2, 1, -64, 127); break;
    case 5: Adjust(b + 8, -1, 1, 0, 32); break;
    case 6: Adjust(b + 9, -1, 1, 0, 32); break;
    // This field and the next are counted against the move's own length, so their upper limit
    // changes with the frame range.
    case 7: Adjust(b + 14, 1, 1, 0, Length()); break;
    default: Adjust(b + 15, 1, 1, 0, Length()); break;
    }
    // Reads the record again after the edit, so the note already reflects this frame's key. Word
    // 18 is the one the mechanics page edits as FAC.
    if (le_S16(b + 18) == 0 && le_S16(b + 54) != 0)
        host_Printf("\n\tNOTE: THIS MOVE WILL FACE TARGET WHEN STARTED\n");
}

void moveedit_FlagPage(const uint32_t*, ActorRecord*, int32_t move)
{
    // In the order of the printed columns; S.flagColumn indexes it directly, which is why the
    // column is held to 0..4.
    static const uint32_t kBits[5] = {0x4000000, 0x8000000, 0x10000000, 0x40000000, 0x80000000};
    MoveRecord* m = Move(move);
    PageTitle("-FLAG EDITING-");
    if (!m)
        return;
    const uint32_t f = m->flags();
    host_Printf("\n\n\n");
    moveedit_FlagNames(f);
    host_Printf("HLD\t KO\tNTW\tAIR\tLOP\n");
    host_Printf("%3d\t%3d\t%3d\t%3d\t%3d\n", (f & kBits[0]) != 0, (f & kBits[1]) != 0, (f & kBits[2]) != 0,
                (f & kBits[3]) != 0, (f & kBits[4]) != 0);
    Cursor(S.flagColumn, "   \t");
    MoveColumn(S.flagColumn, 0, 4);
    // A positive step sets the bit and a negative one clears it, so repeating a key does not
    // toggle it. The other bits are carried over from f.
    const int32_t step = FieldStep();
    if (step > 0)
        m->setFlags(f | kBits[S.flagColumn]);
    else if (step < 0)
        m->setFlags(f & ~kBits[S.flagColumn]);
}

void moveedit_CombatPage(const uint32_t*, ActorRecord*, int32_t move)
{
    MoveRecord* m = Move(move);
    PageTitle("-COMBAT EDITING-");
    if (!m)
        return;
    uint8_t* b = m->bytes;
    host_Printf("\n\n\n");
    moveedit_FlagNames(m->flags());
    host_Printf("DMG\tDLY\tRCT\tFTL\t RCL\tACC\n");
    host_Printf("%3d\t%3d\t%3d\t%3d\t%4d\t%4d\n", b[24], b[25], b[26], b[27], le_S16(b + 58), le_S16(b + 60));
    Cursor(S.combatColumn, "   \t");
    MoveColumn(S.combatColumn, 0, 5);
    const int32_t step = FieldStep();
    switch (S.combatColumn) {
    case 0:
        // The damage byte read unsigned, held within -127..127, stored low.
        le_Put8(b + 24, Clamp((int64_t)b[24] + step, -127, 127));
        break;
    case 1: Adjust(b + 25, -1, 1, 0, 64); break;
    case 2:
    case 3: {
        // Columns 2 and 3 share this case because their bytes are adjacent: 24 + 2 is byte 26
        // (RCT) and 24 + 3 is byte 27 (FTL).
        uint8_t* p = b + 24 + S.combatColumn;
        const int32_t v = p[0] + step;
        if (v < 0) {
            p[0] = 255;
            host_Printf("\t\t\tNORMAL REACTION\n");
        } else {
            p[0] = (uint8_t)(v > 65 ? 65 : v);
            // Only a move the table holds has a name to show.
            if (const MoveRecord* r = Move(p[0]))
                host_Printf("\t\t\t%.*s\n", NameLength(r), Name(r));
        }
        break;
    }
    case 4: Adjust(b + 58, 2, 4, -512, 512); break;
    default: Adjust(b + 60, 2, 1, 0, 2047); break;
    }
}

void moveedit_MechanicsPage(const uint32_t*, ActorRecord*, int32_t move)
{
    MoveRecord* m = Move(move);
    PageTitle("-MECHANICS EDITING-");
    if (!m)
        return;
    uint8_t* b = m->bytes;
    host_Printf("\n\n\n");
    moveedit_FlagNames(m->flags());
    host_Printf("LCK\tDSP\t FAC\n");
    host_Printf("%3d\t%3d\t%4d\n", b[13], b[12], le_S16(b + 18));
    Cursor(S.mechanicsColumn, "   \t");
    MoveColumn(S.mechanicsColumn, 0, 2);
    if (S.mechanicsColumn == 0)
        Adjust(b + 13, -1, 1, 0, 255);
    else if (S.mechanicsColumn == 1)
        Adjust(b + 12, -1, 1, 0, Length());
    else
        Adjust(b + 18, 2, 512, -2048, 2048);
    // Read after the edit so the note is current: two steps of 1 up from 0 store 1024 and the note
    // says 1024. The values 0 and -1 print no note.
    const int32_t fac = le_S16(b + 18);
    if (fac != 0 && fac != -1)
        host_Printf("\n\tNOTE: THIS MOVE WILL TURN %d AT END\n", fac);
}

void moveedit_EffectsPage(const uint32_t*, ActorRecord*, int32_t move)
{
    MoveRecord* m = Move(move);
    PageTitle("-EFFECTS EDITING-");
    if (!m)
        return;
    uint8_t* b = m->bytes;
    host_Printf("\n\n\n\n");
    host_Printf("FX1\tFXD\tFX2\tFXD\tSD1\tSDD\tSD2\tSDD\n");
    host_Printf("%3d\t%3d\t%3d\t%3d\t%3d\t%3d\t%3d\t%3d\n", le_S8(b + 46), le_S8(b + 47), le_S8(b + 48), le_S8(b + 49),
                sound_AdjustStub(), le_S8(b + 44), sound_AdjustStub(), le_S8(b + 45));
    Cursor(S.effectsColumn, "   \t");
    MoveColumn(S.effectsColumn, 0, 5);
    // Effect numbers run from none (-1) to the effect count, which a hit
    // plays as effect 2.
    const int32_t lastEffect = filesys_EffectCount;
    switch (S.effectsColumn) {
    case 0: Adjust(b + 46, 1, 1, -1, lastEffect); break;
    case 1: Adjust(b + 47, 1, 1, 0, Length()); break;
    case 2: Adjust(b + 48, 1, 1, -1, lastEffect); break;
    case 3: Adjust(b + 49, 1, 1, 0, Length()); break;
    case 4: {
        int32_t index = sound_AdjustStub() + FieldStep();
        // An empty bank makes this -1, which pulls the index down to -1 and leads to the no-sound
        // branch below.
        const int32_t last = sound_CountBankSounds(0) - 1;
        if (index > last)
            index = last;
        const char* name = index >= 0 ? sound_GetSoundName(0, index) : nullptr;
        // The record holds the sound by name in bytes 28 to 35, not by number. Clearing all eight
        // first removes the tail of a longer old name; a name of eight characters leaves no
        // terminator, hence the %.8s when printing.
        std::memset(b + 28, 0, 8);
        if (name) {
            std::memcpy(b + 28, name, strnlen(name, 8));
            host_Printf("\n\t\t\t\t%.8s\n", name);
        } else {
            // No sound is stored as the character '0' followed by seven zero bytes.
            b[28] = '0';
            host_Printf("\n\t\t\t\tNO SOUND\n");
            std::printf("ADDED A ZERO!!\n");
        }
        break;
    }
    default: Adjust(b + 44, 1, 1, 0, 60); break;
    }
}

// Edits the first and last frame bytes, 10 and 11, with left and right while F or L is held. The
// upper row of numbers is the range Main fetched before the edit, the lower row the bytes as they
// stand after it.
void moveedit_FramePage(const uint32_t*, ActorRecord*, int32_t move)
{
    MoveRecord* m = Move(move);
    // The length is captured only when the move number changes, so LEN keeps the value from before
    // the edits while CUR follows them.
    if (move != S.shownMove) {
        S.shownMove = move;
        S.shownLength = Length();
    }
    dbgtext_Printf(160.0f, 112.0f, 0.0f, 0.7f, TITLE_COLOUR, "-FRAME EDITING-");
    dbgtext_Printf(160.0f, 352.0f, 0.0f, 0.7f, TITLE_COLOUR, "F = first frame L = last frame");
    if (!m)
        return;
    const int32_t step = Pressed(EDKEY_RIGHT) ? 1 : Pressed(EDKEY_LEFT) ? -1 : 0;
    uint32_t startColour = TEXT_COLOUR, endColour = TEXT_COLOUR;
    // F wins if both keys are held. The byte wraps rather than stopping: 255 plus 1 is stored as
    // 0, and 0 minus 1 as 255.
    if (Held(EDKEY_F)) {
        m->bytes[10] = (uint8_t)(m->bytes[10] + step);
        startColour = 0x7fff8080u;
    } else if (Held(EDKEY_L)) {
        m->bytes[11] = (uint8_t)(m->bytes[11] + step);
        endColour = 0x7fff8080u;
    }
    dbgtext_Printf(160.0f, 184.0f, 0.0f, 0.5f, TITLE_COLOUR, "LEN = %d CUR = %d", (int)S.shownLength, (int)Length());
    dbgtext_Printf(444.0f, 184.0f, 0.0f, 0.5f, startColour, "%d", (int)S.start);
    dbgtext_Printf(516.0f, 184.0f, 0.0f, 0.5f, endColour, "%d", (int)S.end);
    dbgtext_Printf(444.0f, 208.0f, 0.0f, 0.5f, startColour, "%d", m->bytes[10]);
    dbgtext_Printf(516.0f, 208.0f, 0.0f, 0.5f, endColour, "%d", m->bytes[11]);
}

// Moves the cursors, edits the selected line and only then draws, so unlike the column pages it
// shows a change in the same frame.
int32_t moveedit_ComboPage(const uint32_t*, ActorRecord* actor)
{
    if (Pressed(EDKEY_LEFT))
        S.comboLine = MoveCursor(S.comboLine, -1, MOVEEDIT_COMBO_LINES, true);
    if (Pressed(EDKEY_RIGHT))
        S.comboLine = MoveCursor(S.comboLine, 1, MOVEEDIT_COMBO_LINES, true);
    if (Pressed(EDKEY_TAB))
        S.combo = MoveCursor(S.combo, Shift() ? -1 : 1, MOVEEDIT_COMBOS, true);
    dbgtext_Printf(160.0f, 112.0f, 0.0f, 0.7f, TITLE_COLOUR, "-COMBO EDITING-");
    dbgtext_Printf(160.0f, 160.0f, 0.0f, 0.7f, TITLE_COLOUR, "ID   = %d", (int)S.combo);
    // A combo the actor's table does not hold is never read.
    ComboEntry* c = combo_Entry(actor, S.combo);
    if (!c)
        return 0;
    uint8_t* b = c->bytes;
    const int32_t step = FieldStep();
    switch (S.comboLine) {
    case 0:
        // Either direction flips the bank bit, since there are only two states.
        if (step)
            le_Put32(b + 4, c->flags() ^ COMBO_ALTERNATE);
        break;
    case 1:
        // The move count itself names no move: play starts none for it.
        b[3] = (uint8_t)Clamp((int64_t)b[3] + step, 0, actor->moveTable ? actor->moveCount : 0);
        break;
    default: {
        uint8_t* p = b + 44 + 2 * (S.comboLine - 2);
        le_Put16(p, Clamp((int64_t)le_S16(p) + step, 0, 24));
        break;
    }
    }
    auto colour = [](int32_t line) { return line == S.comboLine ? 0x7fff80ffu : TEXT_COLOUR; };
    const bool alternate = (c->flags() & COMBO_ALTERNATE) != 0;
    dbgtext_Printf(320.0f, 160.0f, 0.0f, 0.7f, TEXT_COLOUR, "COMBO = %.*s", (int)c->buttonLength(), c->buttons());
    dbgtext_Printf(36.0f, 184.0f, 0.0f, 0.5f, colour(0), alternate ? "alt  bank" : "norm bank");
    const MoveRecord* m = Move(b[3]);
    // The number in brackets is byte 13 of the move, the LCK field of the mechanics page.
    dbgtext_Printf(36.0f, 208.0f, 0.0f, 0.5f, colour(1), "MOVE %2d %.*s(%d)", b[3], NameLength(m), Name(m),
                   m ? m->bytes[13] : 0);
    dbgtext_Printf(336.0f, 208.0f, 0.0f, 0.5f, colour(2), "kdmin %d", le_S16(b + 44));
    dbgtext_Printf(408.0f, 208.0f, 0.0f, 0.5f, colour(3), "kdmax %d", le_S16(b + 46));
    dbgtext_Printf(516.0f, 208.0f, 0.0f, 0.5f, colour(4), "slk %d", le_S16(b + 48));
    // The sign carries the bank: move 30 comes back as -30 for the alternate bank and 30 for the
    // normal one. Move 0 is 0 either way, which the caller takes as no request.
    if (Pressed(EDKEY_RETURN))
        return alternate ? -(int32_t)b[3] : (int32_t)b[3];
    return 0;
}

// Works from the pad rather than the keyboard: held buttons shift the zone's offset by 32 per
// frame on each axis, while pressed buttons reset it or choose another zone.
void moveedit_NodePage(const uint32_t* pad, ActorRecord* actor)
{
    PageTitle("-NODE EDITING-");
    const uint32_t held = pad[1], pressed = pad[0];
    const int16_t x = (held & PAD_RIGHT) ? 32 : (held & PAD_LEFT) ? -32 : 0;
    const int16_t y = (held & PAD_DOWN) ? 32 : (held & PAD_UP) ? -32 : 0;
    const int16_t z = (held & PAD_R1) ? 32 : (held & PAD_L1) ? -32 : 0;
    const int32_t row = actor->statRow;
    // A reference, so the choice made below is kept in S. Rows 0 to 3 have an entry each, and
    // every other row uses entry 4.
    int32_t& zone = S.zone[row >= 0 && row < 4 ? row : 4];
    if (pressed & PAD_BOTTOM)
        actor->flags &= ~0x4u;
    if (pressed & PAD_TOP)
        hitzone_SetOffset(actor->slot, zone, 0, 0, 0);
    if (pressed & PAD_RIGHT_FACE)
        zone = MoveCursor(zone, -1, MOVEEDIT_NODES, true);
    if (pressed & PAD_LEFT_FACE)
        zone = MoveCursor(zone, 1, MOVEEDIT_NODES, true);
    // Comes after the zone selection, so a shift made in the same frame goes to the newly chosen
    // zone, whereas the reset above applies to the old one.
    hitzone_AddOffset(actor->slot, zone, x, y, z);
    for (int32_t i = 0; i < 17; i++)
        hitzone_SetFlags(actor->slot, i, 0x800000);
    host_Printf("\n\n\nNODE: %d %s\n", (int)zone, moveedit_NodeNames[zone]);
    // Move 0 is requested on every frame of this page, which keeps the actor in one pose source
    // while offsets are changed.
    actor->currentMove = 0;
    if (MoveRecord* idle = Move(0))
        anim_Play(actor, idle);
}

// The order matters: table and frame range first, then input, the page, and last the selection and
// playing of moves. A null actor ends the call before any state changes.
void moveedit_Main(const uint32_t*, ActorRecord* actor)
{
    if (!actor)
        return;
    S.pulse++;
    // Done each frame, so the editor follows the actor it is given. With bank 1 the table and
    // count stay as they were.
    if (S.bank == 0) {
        S.table = actor->moveTable;
        S.count = actor->moveTable ? actor->moveCount : 0;
    }
    MoveRecord* m = Move(S.move);
    // Cleared before the call so that a range left from the previous move cannot pass for this
    // one.
    S.start = S.end = 0;
    anim_GetMoveFrames(actor, m, &S.start, &S.end);
    // Word 0 is used as buttons newly pressed and word 1 as buttons held. Each read has its own
    // previous-state variable, so neither disturbs the other.
    const uint32_t pad[2] = {pad_ReadButtonsMasked(0, 0, &S.previousPressed),
                             pad_ReadButtonsMasked(0, 0xFFFFFFFFu, &S.previousHeld)};

    // Leaving undoes what the editor changed around it, the hidden HUD included, and returns
    // before anything is drawn. S is not reset, so page, move and bank are kept.
    if (Pressed(EDKEY_ESCAPE)) {
        game_Record.HudHide = 0;
        game_ClearOptionBits(OPTION_MOTION_EDITOR);
        camera_SetMode(1);
        PlaySound("good");
        console_Resume();
        return;
    }
    game_Record.HudHide = 1;
    const int32_t page = S.page;
    if (Pressed(EDKEY_PAGE_UP))
        S.page = MoveCursor(S.page, -1, MOVEEDIT_PAGES, true);
    if (Pressed(EDKEY_PAGE_DOWN))
        S.page = MoveCursor(S.page, 1, MOVEEDIT_PAGES, true);
    // A new page lets the panel unroll again: it grows by 10 a frame from 0 and reaches 120 after
    // 12 frames.
    if (S.page != page)
        S.panel = 0;

    dbgtext_Printf(36.0f, 40.0f, 0.0f, 0.6f, 0x7f80ff80u, "%d / 8\n", (int)S.page + 1);
    if (S.panel < MOVEEDIT_PANEL_MAX)
        S.panel += 10;
    ui_DrawPanelDefault(16.0f, 16.0f, 592.0f, (float)S.panel, 64, 64, 96);
    // The pulse fills the top byte of the colour and wraps from 255 to 0, so the title's effect
    // repeats every 256 frames.
    dbgtext_Printf(36.0f, 64.0f, 0.0f, 0.6f, (uint32_t)S.pulse << 24 | 0xffffffu, "%s", moveedit_Title);
    dbgtext_Printf(480.0f, 64.0f, 0.0f, 0.6f, TEXT_COLOUR, "Bank.Seq %d.%d\n", (int)S.bank, (int)S.move);
    dbgtext_Printf(480.0f, 88.0f, 0.0f, 0.6f, TEXT_COLOUR, "%.*s", NameLength(m), Name(m));

    switch (S.page) {
    case MOVEEDIT_BASIC: moveedit_BasicPage(pad, actor, S.move); break;
    case MOVEEDIT_FLAGS: moveedit_FlagPage(pad, actor, S.move); break;
    case MOVEEDIT_COMBAT: moveedit_CombatPage(pad, actor, S.move); break;
    case MOVEEDIT_MECHANICS: moveedit_MechanicsPage(pad, actor, S.move); break;
    case MOVEEDIT_EFFECTS: moveedit_EffectsPage(pad, actor, S.move); break;
    case MOVEEDIT_FRAMES: moveedit_FramePage(pad, actor, S.move); break;
    case MOVEEDIT_COMBO: {
        const int32_t r = moveedit_ComboPage(pad, actor);
        // A request opens the move on the basic page, with the sign turned back into a bank. The
        // return below then skips the move selection, where TAB would also step S.move although
        // here it picks the combo.
        if (r != 0) {
            S.page = MOVEEDIT_BASIC;
            S.bank = r < 0 ? 1 : 0;
            S.move = r < 0 ? -r : r;
        }
        return;
    }
    default: moveedit_NodePage(pad, actor); break;
    }

    MoveRecord* resting = Move(kResting[S.resting]);
    // The frame page bypasses this block: no move selection or turning there, and a move can be
    // started again while one is still playing.
    if (S.page != MOVEEDIT_FRAMES) {
        // While a move is in progress, SPACE cuts it short with the resting move and the return
        // blocks selection. Fields stay editable, because the page has already run.
        if ((int32_t)anim_GetPriority(actor) > PLAYING_PRIORITY) {
            if (Pressed(EDKEY_SPACE) && resting)
                anim_Play(actor, resting);
            host_Printf("PLAYING...\n");
            return;
        }
        if (Pressed(EDKEY_I))
            S.resting = (S.resting + 1) & 3;
        if (Pressed(EDKEY_B)) {
            S.bank ^= 1;
            PlaySound("good");
        }
        // Holding TAB adds 512 per frame, so the timer reaches 4096 on the eighth frame and stops
        // at 6144; releasing it returns the timer to 0.
        S.tabTimer = Held(EDKEY_TAB) ? (S.tabTimer + 512 > MOVEEDIT_TAB_MAX ? MOVEEDIT_TAB_MAX : S.tabTimer + 512) : 0;
        if (Pressed(EDKEY_TAB) || S.tabTimer >= 4096) {
            // A first press moves by 1, as 512 / 4096 is 0. From 4096 up to the cap the quotient
            // is 1, so a held key moves by 2 each frame.
            const int32_t size = 1 + S.tabTimer / 4096;
            // Selection stops at both ends of the table; with no moves at all, stepping forward
            // gives move 0.
            if (Shift())
                S.move = S.move - size < 0 ? 0 : S.move - size;
            else
                S.move = S.move + size > S.count - 1 ? (S.count > 0 ? S.count - 1 : 0) : S.move + size;
            PlaySound("step1");
        }
        // Right selects move 26 and left move 9, right winning if both are held. The actor is
        // faced to its opponent before the move is requested, and the return keeps the resting
        // move below from being requested in the same frame.
        const int32_t turn = (pad[1] & PAD_RIGHT) ? 26 : (pad[1] & PAD_LEFT) ? 9 : -1;
        if (turn >= 0) {
            if (actor->opponent)
                actor_FaceActor(actor, actor->opponent);
            if (MoveRecord* t = Move(turn))
                anim_PlayIfPriorityAtLeast(actor, t);
            return;
        }
    }

    if ((pad[0] & PAD_START) || Pressed(EDKEY_SPACE)) {
        host_Printf("PLAYING %d\n", (int)S.move);
        // Looked up again instead of using m, because TAB may have changed S.move since m was
        // fetched.
        if (MoveRecord* play = Move(S.move))
            anim_PlayMoveEx(actor, play, 0, 0, S.bank);
    } else if (resting && anim_PlayIfBelowLevel(actor, resting, PLAYING_PRIORITY)) {
        // Reached only when the request for the resting move returns nonzero, so motion is not
        // stopped on frames where it was refused.
        actor_StopMotion(actor);
    }
}
