// The field pages of the effect editor: the four element pages of the edit
// buffer, the particle table page and the projectile table page.
#include "tools/effedit.h"

#include "actor.h"
#include "filesys.h"
#include "frontend/effect.h"
#include "hitzone.h"
#include "maths.h"
#include "shot.h"
#include "tools/edit_fields.h"
#include "wHook.h"

#include <cstdlib>
#include <cstring>

using namespace editfield;

namespace {

// The same object effedit.cpp works on, so the buffer, the cursors and the save screen flag are
// shared between the two.
EffectEditorState& S = effedit_State;

// How a field is stored. The first four are plain numbers, BIT16 and BIT32 are one flag inside a
// word, MODE is a three-bit number inside a flag word, and NONE is a placeholder that reads as 0
// and cannot be changed.
enum Kind : uint8_t { U_8, I_8, I_16, I_32, BIT16, BIT32, MODE, NONE };
// HOLD stops at the ends, WRAP passes from one end to the other, and FREE applies no limit before
// the value is stored.
enum Bound : uint8_t { HOLD, WRAP, FREE };
// The effect count is known at run time, so the constant tables hold this mark and Change swaps in
// the real number. No field may use -1000 as a true bound.
constexpr int32_t LAST_EFFECT = -1000;  // the bound "the last effect"

// Describes one editable value inside a raw record. The byte offset is at, bit is the mask for the
// two flag kinds, and step, lo and hi have no effect on flags. With FREE, lo and hi are ignored.
struct Field {
    const char* label;
    uint8_t kind, at;
    int32_t step, lo, hi;
    uint8_t bound;
    uint32_t bit;
};

int32_t LastEffect()
{
    return filesys_EffectCount - 1;
}

// Reads through the byte helpers, so a field needs no alignment. Flags answer 0 or 1, and the
// 64-bit result leaves room to add a step to a 32-bit value without overflow.
int64_t Get(const uint8_t* r, const Field& f)
{
    switch (f.kind) {
    case U_8: return le_U8(r + f.at);
    case I_8: return le_S8(r + f.at);
    case I_16: return le_S16(r + f.at);
    case I_32: return (int32_t)le_U32(r + f.at);
    case BIT16: return (le_S16(r + f.at) & f.bit) != 0;
    case BIT32: return (le_U32(r + f.at) & f.bit) != 0;
    // Bits 6 to 8 of the word: 0xC5 shifted right by 6 gives mode 3.
    case MODE: return (le_U32(r + f.at) >> 6) & 7;
    default: return 0;
    }
}

// Flags and placeholders fall through to the default and store nothing, as Change flips flags
// itself and returns early on a placeholder.
void Set(uint8_t* r, const Field& f, int64_t v)
{
    switch (f.kind) {
    case U_8:
    case I_8: le_Put8(r + f.at, v); break;
    case I_16: le_Put16(r + f.at, v); break;
    case I_32: le_Put32(r + f.at, v); break;
    // Clears bits 6 to 8 and puts the new number there, keeping the flags that share the word.
    // Setting mode 2 in 0x25 gives 0xA5.
    case MODE: le_Put32(r + f.at, (le_U32(r + f.at) & ~0x1C0u) | ((uint32_t)v & 7) << 6); break;
    default: break;
    }
}

// The field gains delta steps and is held to its bounds; a bit flips when
// delta is not 0.
void Change(uint8_t* r, const Field& f, int64_t delta, int32_t step)
{
    if (f.kind == NONE)
        return;
    if (f.kind == BIT16 || f.kind == BIT32) {
        // The sign of delta does not matter for a flag: up and down both flip it, and a larger
        // delta still flips it once.
        if (delta == 0)
            return;
        if (f.kind == BIT16)
            le_Put16(r + f.at, le_S16(r + f.at) ^ (int32_t)f.bit);
        else
            le_Put32(r + f.at, le_U32(r + f.at) ^ f.bit);
        return;
    }
    const int64_t lo = f.lo == LAST_EFFECT ? LastEffect() : f.lo;
    const int64_t hi = f.hi == LAST_EFFECT ? LastEffect() : f.hi;
    // A delta of 0 still passes through the bounds, so merely showing a field with the cursor on
    // it pulls a loaded value into range. With HOLD, 16380 + 32 stops at a limit of 16384. With
    // WRAP, 255 + 1 in the range 0 to 255 gives 0.
    int64_t v = Get(r, f) + delta * step;
    if (f.bound == HOLD)
        v = Clamp(v, lo, hi);
    else if (f.bound == WRAP)
        v = WrapWithin(v, lo, hi);
    Set(r, f, v);
}

// The usual form, with the step taken from the table. The sprite page calls the longer form
// because one of its steps depends on the value.
void Change(uint8_t* r, const Field& f, int64_t delta)
{
    Change(r, f, delta, f.step);
}

// Both texts are three characters wide, which keeps the flag columns lined up.
const char* OnOff(int64_t v)
{
    return v ? " ON" : "OFF";
}

// The cursor line: one spacer per column before it, then the marker.
void PrintCursor(int32_t column, const char* spacer = "    \t", const char* format = "  %s\n")
{
    for (int32_t i = 0; i < column; i++)
        host_Printf("%s", spacer);
    host_Printf(format, effedit_NextMarker());
}

// A header, then the row's values through one format of up to nine.
void PrintRow(const char* header, const char* format, const uint8_t* r, const Field* row, int32_t n, bool bits)
{
    host_Printf("%s", header);
    int64_t v[9] = {};
    for (int32_t i = 0; i < n && i < 9; i++)
        v[i] = Get(r, row[i]);
    if (bits)
        host_Printf(format, OnOff(v[0]), OnOff(v[1]), OnOff(v[2]), OnOff(v[3]), OnOff(v[4]), OnOff(v[5]),
                    OnOff(v[6]), OnOff(v[7]), OnOff(v[8]));
    else
        host_Printf(format, (int)v[0], (int)v[1], (int)v[2], (int)v[3], (int)v[4], (int)v[5], (int)v[6], (int)v[7],
                    (int)v[8]);
}

// Left and right move the column, page up and page down the row.
void MoveRowColumn(int32_t& row, int32_t& column, int32_t rows, const int32_t* columns, bool wrapColumn)
{
    if (Pressed(EDKEY_PAGE_UP))
        row = MoveCursor(row, -1, rows, true);
    if (Pressed(EDKEY_PAGE_DOWN))
        row = MoveCursor(row, 1, rows, true);
    if (row < 0 || row >= rows)
        row = 0;
    // The column is fitted to the new row before it moves: going from column 7 of an eight-field
    // row to a seven-field row lands on column 6.
    const int32_t n = columns[row];
    if (column >= n)
        column = n - 1;
    if (Pressed(EDKEY_LEFT))
        column = MoveCursor(column, -1, n, wrapColumn);
    if (Pressed(EDKEY_RIGHT))
        column = MoveCursor(column, 1, n, wrapColumn);
    if (column < 0)
        column = 0;
}

// ---- element pages ---------------------------------------------------------------

const Field kSprite0[] = {
    {"typ", U_8, 1, 1, 0, 50, HOLD, 0},         {"rx", I_16, 36, 32, -2048, 2048, HOLD, 0},
    {"rvx", I_16, 38, 8, -2048, 2048, HOLD, 0}, {"offx", I_16, 40, 8, -256, 256, HOLD, 0},
    {"offy", I_16, 42, 8, -256, 256, HOLD, 0},  {"offz", I_16, 44, 8, -256, 256, HOLD, 0},
};
// In these tables the column cursor indexes the array directly, so the order of the entries has to
// match the header and format that the page prints.
const Field kSprite1[] = {
    {"BRT", I_16, 20, 1, 0, 255, HOLD, 0},          {"BRTR", I_16, 22, 1, -255, 255, HOLD, 0},
    {"BRTA", I_16, 24, 1, -255, 255, HOLD, 0},      {"BRTL", I_16, 26, 1, -255, 255, HOLD, 0},
    {"SCL", I_16, 28, 32, 0, 16384, HOLD, 0},       {"SCLR", I_16, 30, 8, -16384, 16384, HOLD, 0},
    {"SCLA", I_16, 32, 1, -16384, 16384, HOLD, 0},  {"SCLL", I_16, 34, 32, -16384, 16384, HOLD, 0},
};
// effedit_SpritePage picks out columns 1 and 7 of this row by number, so moving VY or DLY means
// changing it too. The step given here for VY is overridden there.
const Field kSprite2[] = {
    {"VX", I_16, 4, 1, -512, 512, HOLD, 0},   {"VY", I_16, 6, 1, -32768, 32767, HOLD, 0},
    {"VZ", I_16, 8, 1, -512, 512, HOLD, 0},   {"AX", I_16, 12, 1, -512, 512, HOLD, 0},
    {"AY", I_16, 14, 1, -512, 512, HOLD, 0},  {"AZ", I_16, 16, 1, -512, 512, HOLD, 0},
    {"CT", I_16, 10, 1, 0, 191, HOLD, 0},     {"DLY", I_16, 2, 1, -255, 255, HOLD, 0},
};
// All seven fields live in the word at offset 48: six flags in the low bits, and MODE above them,
// held to 0 to 3.
const Field kSprite3[] = {
    {"FLPA", BIT32, 48, 0, 0, 0, HOLD, 0x1},  {"FLPB", BIT32, 48, 0, 0, 0, HOLD, 0x2},
    {"FLPC", BIT32, 48, 0, 0, 0, HOLD, 0x4},  {"FLIK", BIT32, 48, 0, 0, 0, HOLD, 0x8},
    {"ZZ90", BIT32, 48, 0, 0, 0, HOLD, 0x10}, {"SHRD", BIT32, 48, 0, 0, 0, HOLD, 0x20},
    {"MODE", MODE, 48, 1, 0, 3, HOLD, 0},
};

// A record number may go up to 64, beyond the 32 records in the table. effedit_TryBuffer passes a
// null record for numbers past the end.
const Field kParticle[] = {
    {"typ", U_8, 1, 1, 0, 64, HOLD, 0},
    {"loc", I_16, 12, 1, 0, 0, FREE, 0},
    {"idx", I_16, 14, 1, 0, 15, HOLD, 0},
    {"dly", I_16, 2, 1, 0, 0, FREE, 0},
};

// The upper limit of typ follows the loaded effects: with 40 of them it stops at 39.
const Field kEmbed0[] = {
    {"typ", U_8, 1, 1, 0, LAST_EFFECT, HOLD, 0}, {"dly", I_16, 2, 1, 0, 0, FREE, 0},
    {"rpt", I_16, 12, 1, 0, 0, FREE, 0},         {"offx", I_16, 40, 8, -512, 512, HOLD, 0},
    {"offy", I_16, 42, 8, -512, 512, HOLD, 0},   {"offz", I_16, 44, 8, -512, 512, HOLD, 0},
};
// Uses the same word and the same low bits as FLPA, FLPB and FLPC of a sprite, so these bits mean
// something only together with the element's type.
const Field kEmbed1[] = {
    {"RNDP", BIT32, 48, 0, 0, 0, HOLD, 0x1},
    {"FLSH", BIT32, 48, 0, 0, 0, HOLD, 0x2},
    {"SHAK", BIT32, 48, 0, 0, 0, HOLD, 0x4},
};
// These offsets overlap the VX, VY, VZ and AY fields of a sprite. A slot whose type is changed
// without being cleared shows the old bytes here under new names.
const Field kEmbed2[] = {
    {"rotx", I_16, 4, 64, 0, 4096, HOLD, 0},
    {"roty", I_16, 6, 64, 0, 4096, HOLD, 0},
    {"rotz", I_16, 8, 64, 0, 4096, HOLD, 0},
    {"secd", I_16, 14, 1, 0, 0, FREE, 0},
};

// Most numbers here wrap, so 255 steps on to 0. The life field is 32 bits wide and held, taking
// 450 steps of 512 from 0 to its limit of 230400.
const Field kRing0[] = {
    {"sprt", U_8, 1, 1, 0, 50, WRAP, 0},     {"brt", I_16, 2, 1, 0, 255, WRAP, 0},
    {"vel", I_8, 4, 1, 0, 0, FREE, 0},       {"acc", I_8, 5, 1, 0, 0, FREE, 0},
    {"lim", I_16, 6, 1, 0, 255, WRAP, 0},    {"clut", U_8, 40, 1, 0, 255, WRAP, 0},
    {"life", I_32, 44, 512, 0, 230400, HOLD, 0},
};
// One edge of the ring, with radius fields at 8 to 13 and height fields at 20 to 25. kRing2 holds
// the other edge in the same layout, each offset 6 higher, so a change to one table usually
// belongs in both.
const Field kRing1[] = {
    {"rad", I_16, 8, 16, 0, 3072, HOLD, 0},      {"vel", I_8, 10, 1, 0, 0, FREE, 0},
    {"acc", I_8, 11, 1, 0, 0, FREE, 0},          {"lim", I_16, 12, 1, -3072, 3072, HOLD, 0},
    {"hgt", I_16, 20, 16, -1536, 1536, HOLD, 0}, {"vel", I_8, 22, 1, 0, 0, FREE, 0},
    {"acc", I_8, 23, 1, 0, 0, FREE, 0},          {"lim", I_16, 24, 1, -1536, 1536, HOLD, 0},
};
const Field kRing2[] = {
    {"rad", I_16, 14, 16, 0, 3072, HOLD, 0},     {"vel", I_8, 16, 1, 0, 0, FREE, 0},
    {"acc", I_8, 17, 1, 0, 0, FREE, 0},          {"lim", I_16, 18, 1, -3072, 3072, HOLD, 0},
    {"hgt", I_16, 26, 16, -1536, 1536, HOLD, 0}, {"vel", I_8, 28, 1, 0, 0, FREE, 0},
    {"acc", I_8, 29, 1, 0, 0, FREE, 0},          {"lim", I_16, 30, 1, -1536, 1536, HOLD, 0},
};
const Field kRing3[] = {
    {"rx", I_16, 32, 8, 0, 4096, HOLD, 0},  {"ry", I_16, 34, 8, 0, 4096, HOLD, 0},
    {"rz", I_16, 36, 8, 0, 4096, HOLD, 0},  {"rvel", I_8, 41, 4, -127, 127, HOLD, 0},
    {"ratio", U_8, 42, 4, 0, 255, HOLD, 0}, {"mode", U_8, 48, 1, 0, 4, HOLD, 0},
};
// The last entry is a placeholder. The page gives this row six columns but prints five, so the
// cursor can rest on a sixth where the keys change nothing.
const Field kRing4[] = {
    {"b", BIT16, 38, 0, 0, 0, HOLD, 0x1},   {"r1", BIT16, 38, 0, 0, 0, HOLD, 0x2},
    {"r2", BIT16, 38, 0, 0, 0, HOLD, 0x8},  {"SP", BIT16, 38, 0, 0, 0, HOLD, 0x40},
    {"NT", BIT16, 38, 0, 0, 0, HOLD, 0x80}, {"", NONE, 0, 0, 0, 0, HOLD, 0},
};

// Falls back to slot 0 for a number out of range, so the pages always get a pointer inside the
// buffer.
uint8_t* Slot(int32_t slot)
{
    return S.buffer[slot < 0 || slot >= EFFEDIT_SLOTS ? 0 : slot];
}

} // namespace

// Moves the cursor, changes the field under it and then prints, so the row shows the new value in
// the same frame. The row and column stay in the state between slots.
void effedit_SpritePage(const uint32_t*, const int32_t*, int32_t slot)
{
    uint8_t* e = Slot(slot);
    static const Field* const kRows[4] = {kSprite0, kSprite1, kSprite2, kSprite3};
    static const int32_t kColumns[4] = {6, 8, 8, 7};
    MoveRowColumn(S.spriteRow, S.spriteColumn, 4, kColumns, true);
    const int32_t row = S.spriteRow, column = S.spriteColumn;
    const Field& f = kRows[row][column];
    // Shift makes each press count eight times: SCL, with a step of 32, moves by 256. Flags still
    // flip once.
    const int32_t delta = KeyStep(EDKEY_UP, EDKEY_DOWN) * (Shift() ? 8 : 1);
    int32_t step = f.step;
    if (row == 2 && column == 1) {
        // Fast vertical speeds, either way, step coarsely: the sprite falls
        // above 256.
        const bool gravity = std::abs((int32_t)le_S16(e + 6)) > 256;
        step = gravity ? 128 : 1;
        if (delta)
            host_Printf(gravity ? "\t\t\t\t\tgravity on\n" : "\t\t\t\t\tover 256 to get gravity on\n");
    }
    if (row == 2 && column == 7 && delta)
        host_Printf("\n\t\t\t\t-premotion +postmotion\n");
    Change(e, f, delta, step);

    if (row == 0) {
        host_Printf("effect\n");
        PrintRow(" typ\t  rx\t rvx\toffx\toffy\toffz\n", "%4d\t%4d\t%4d\t%4d\t%4d\t%4d\n", e, kSprite0, 6, false);
    } else if (row == 1) {
        PrintRow(" BRT\tBRTR\tBRTA\tBRTL\t SCL\tSCLR\tSCLA\tSCLL\n", "%4d\t%4d\t%4d\t%4d\t%4d\t%4d\t%4d\t%4d\n\n", e,
                 kSprite1, 8, false);
    } else if (row == 2) {
        PrintRow("  VX\t  VY\t  VZ\t  AX\t  AY\t  AZ\t  CT\t  DLY\n", "%4d\t%4d\t%4d\t%4d\t%4d\t%4d\t%4d\t%4d\n\n", e,
                 kSprite2, 8, false);
    } else {
        // This row mixes flags with a number, which PrintRow cannot do in one call, so it is
        // printed field by field.
        host_Printf("FLPA\tFLPB\tFLPC\tFLIK\tZZ90\tSHRD\tMODE\n");
        host_Printf(" %s\t %s\t %s\t %s\t %s\t %s\t%2d\n\n", OnOff(Get(e, kSprite3[0])), OnOff(Get(e, kSprite3[1])),
                    OnOff(Get(e, kSprite3[2])), OnOff(Get(e, kSprite3[3])), OnOff(Get(e, kSprite3[4])),
                    OnOff(Get(e, kSprite3[5])), (int)Get(e, kSprite3[6]));
    }
    PrintCursor(column);
}

// A single row of four fields whose cursor stops at both ends. Shift has no effect on the step.
void effedit_ParticlePage(const uint32_t*, const int32_t*, int32_t slot)
{
    uint8_t* e = Slot(slot);
    if (Pressed(EDKEY_LEFT))
        S.particleColumn = MoveCursor(S.particleColumn, -1, 4, false);
    if (Pressed(EDKEY_RIGHT))
        S.particleColumn = MoveCursor(S.particleColumn, 1, 4, false);
    Change(e, kParticle[S.particleColumn], KeyStep(EDKEY_UP, EDKEY_DOWN));
    // Runs after the change and before printing, so loc shows and stores 0 whatever the keys did
    // to it.
    le_Put16(e + 12, 0);
    if (e[0] > EFFECT_RING)
        e[0] = EFFECT_RING;
    host_Printf("particle\n");
    PrintRow(" typ\t loc\t idx\t dly\n", "%4d\t%4d\t%4d\t%4d\n", e, kParticle, 4, false);
    PrintCursor(S.particleColumn);
}

// Three rows of different lengths, with a cursor that stops at the ends of a row instead of
// wrapping. The middle row holds flags and is the one printed as ON and OFF.
void effedit_EmbeddedPage(const uint32_t*, const int32_t*, int32_t slot)
{
    uint8_t* e = Slot(slot);
    static const Field* const kRows[3] = {kEmbed0, kEmbed1, kEmbed2};
    static const int32_t kColumns[3] = {6, 3, 4};
    MoveRowColumn(S.embedRow, S.embedColumn, 3, kColumns, false);
    Change(e, kRows[S.embedRow][S.embedColumn], KeyStep(EDKEY_UP, EDKEY_DOWN));
    host_Printf("embedded\n");
    if (S.embedRow == 0)
        PrintRow(" typ\t dly\t rpt\toffx\toffy\toffz\n", "%4d\t%4d\t%4d\t%4d\t%4d\t%4d\n", e, kEmbed0, 6, false);
    else if (S.embedRow == 1)
        PrintRow("RNDP\tFLSH\tSHAK\n", " %s\t %s\t %s\n", e, kEmbed1, 3, true);
    else
        PrintRow("rotx\troty\trotz\tsecd\n", "%4d\t%4d\t%4d\t%4d\n", e, kEmbed2, 4, false);
    PrintCursor(S.embedColumn);
}

// The five rows share one path: the row picks its table, title and print format. Rows 1 and 2
// print alike because the two edges have the same layout.
void effedit_RingPage(const uint32_t*, const int32_t*, int32_t slot)
{
    uint8_t* e = Slot(slot);
    static const Field* const kRows[5] = {kRing0, kRing1, kRing2, kRing3, kRing4};
    static const int32_t kColumns[5] = {7, 8, 8, 6, 6};
    static const char* const kTitles[5] = {"ring effectors\n", "ring edge 1\n", "ring edge 2\n", "ring spin\n",
                                           "ring ping\n"};
    MoveRowColumn(S.ringRow, S.ringColumn, 5, kColumns, true);
    const int32_t row = S.ringRow;
    int32_t delta = KeyStep(EDKEY_UP, EDKEY_DOWN);
    // The flag row changes only while Shift is held. Without it the delta is dropped, so a plain
    // up or down leaves the flags alone.
    if (row == 4 && !Shift())
        delta = 0;
    Change(e, kRows[row][S.ringColumn], delta);
    host_Printf("%s", kTitles[row]);
    if (row == 0)
        PrintRow("sprt\t brt\t vel\t acc\t lim\tclut\tlife\n", "%4d\t%4d\t%4d\t%4d\t%4d\t%4d\t%4d\n", e, kRing0, 7,
                 false);
    else if (row == 1 || row == 2)
        PrintRow(" rad\t vel\t acc\t lim\t hgt\t vel\t acc\t lim\n", "%4d\t%4d\t%4d\t%4d\t%4d\t%4d\t%4d\t%4d\n", e,
                 kRows[row], 8, false);
    else if (row == 3)
        PrintRow("  rx\t  ry\t  rz\trvel\tratio\tmode\n", "%4d\t%4d\t%4d\t%4d\t%4d\t%4d\n", e, kRing3, 6, false);
    else
        PrintRow("    b   r1   r2   SP   NT\n", "  %s  %s  %s  %s  %s\n", e, kRing4, 5, true);
    PrintCursor(S.ringColumn);
}

// ---- the particle table ------------------------------------------------------------

namespace {

// Columns 6 and 7 name the first of three consecutive colour bytes, and column 8 is a placeholder.
// effedit_ParticleTable tests for these three by number, so inserting an entry before them means
// changing those tests.
const Field kTable[15] = {
    {"rate", I_16, 0, 128, 32, 8192, HOLD, 0},
    {"count", I_16, 2, 1, 1, 64, HOLD, 0},
    {"velocity min", U_8, 6, 1, 0, 0, FREE, 0},
    {"velocity max", U_8, 7, 1, 0, 0, FREE, 0},
    {"spread", U_8, 11, 1, 0, 8, HOLD, 0},
    {"tail on/off", BIT16, 4, 0, 0, 0, HOLD, 0x1},
    {"start rgb", U_8, 8, 1, 0, 0, FREE, 0},
    {"end   rgb", U_8, 12, 1, 0, 0, FREE, 0},
    {"trans mode", NONE, 0, 0, 0, 0, HOLD, 0},
    {"color speed", I_16, 40, 8, 32, 4096, HOLD, 0},
    {"call", I_8, 47, 1, 0, 4, HOLD, 0},
    {"v1", I_8, 44, 1, 0, 0, FREE, 0},
    {"v2", I_8, 45, 1, 0, 0, FREE, 0},
    {"v3", I_8, 46, 1, 0, 0, FREE, 0},
    {"death speed", I_16, 42, 32, 32, 4096, HOLD, 0},
};

// Answers an empty text for a number outside 0 to 4, which a record can still hold when it is
// first shown.
const char* CallMode(int32_t call)
{
    static const char* const kModes[5] = {
        "MODE_ACC   v1=ax,     v2=ay,     v3=az", "MODE_RED   v1=scale,  v2=framerate",
        "MODE_ROT   v1=start,  v2=inc,    v3=scale", "MODE_GRAV  v1=time", "MODE_4     no parameters"};
    return call >= 0 && call < 5 ? kModes[call] : "";
}

// Passing one end gives the other: -32 becomes 4096 and 4128 becomes 0. Both 0 and 4096 can be
// reached, and the result fits in 16 bits.
int16_t WrapRotation(int32_t v)
{
    return (int16_t)(v < 0 ? 4096 : v > 4096 ? 0 : v);
}

} // namespace

// Edits the selected record in filesys_ParticleTable itself, so there is no buffer to discard and
// a change stays in the table. Left and right keys choose the field, Tab the record, and the pad
// changes the value.
void effedit_ParticleTable(const uint32_t pad[2], const int32_t point[3])
{
    if (Pressed(EDKEY_RIGHT))
        S.tableColumn = MoveCursor(S.tableColumn, 1, 15, true);
    if (Pressed(EDKEY_LEFT))
        S.tableColumn = MoveCursor(S.tableColumn, -1, 15, true);
    if (Pressed(EDKEY_TAB))
        S.tableEntry = MoveCursor(S.tableEntry, Shift() ? -1 : 1, PARTICLE_RECORDS, true);
    if (S.tableColumn < 0 || S.tableColumn >= 15)
        S.tableColumn = 0;
    if (S.tableEntry < 0 || S.tableEntry >= PARTICLE_RECORDS)
        S.tableEntry = 0;
    uint8_t* r = filesys_ParticleTable + S.tableEntry * PARTICLE_RECORD_BYTES;
    // Read before the change below, so the heading lines show the values the frame began with.
    const int32_t call = le_S8(r + 47);
    host_Printf("%s\ncall %d\tv1 %d,\tv2 %d,  v3 %d\n", CallMode(call), (int)call, (int)le_S8(r + 44), (int)le_S8(r + 45),
                (int)le_S8(r + 46));
    // A colour speed of 0 from the file is shown as 0 frames, not divided by.
    const int32_t speed = le_S16(r + 40);
    // The frame count is 4096 divided by the speed: 128 gives 32 frames.
    host_Printf("rgb %d-%d-%d to %d-%d-%d in %d frames\n", r[8], r[9], r[10], r[12], r[13], r[14],
                speed != 0 ? 4096 / speed : 0);
    if (pad[1] & PAD_L2)
        effedit_PrintProjectilePrompts();

    const int32_t column = S.tableColumn;
    const Field& f = kTable[column];
    // The colour fields bypass Change: R, G and B each add to their own byte, and the cast makes
    // 255 + 1 give 0.
    if (column == 6 || column == 7) {
        const int32_t sign = Shift() ? -1 : 1;
        if (Pressed(EDKEY_R))
            r[f.at] = (uint8_t)(r[f.at] + sign * f.step);
        if (Pressed(EDKEY_G))
            r[f.at + 1] = (uint8_t)(r[f.at + 1] + sign * f.step);
        if (Pressed(EDKEY_B))
            r[f.at + 2] = (uint8_t)(r[f.at + 2] + sign * f.step);
        host_Printf("\n\tparticle rgb %d,%d,%d\n", r[f.at], r[f.at + 1], r[f.at + 2]);
    } else if (column == 8) {
        host_Printf("\n\t\t\ttrans disabled\n");
    } else {
        // Uses the held pad word, so the value keeps changing on each frame while the button is
        // down. Left wins if both are held.
        const int32_t delta = (pad[1] & PAD_LEFT) ? -1 : (pad[1] & PAD_RIGHT) ? 1 : 0;
        Change(r, f, delta);
        int32_t rx = S.testRotationX, rz = S.testRotationZ;
        if (pad[1] & PAD_LEFT_FACE)
            rx += 32;
        if (pad[1] & PAD_RIGHT_FACE)
            rx -= 32;
        if (pad[1] & PAD_TOP)
            rz += 32;
        if (pad[1] & PAD_BOTTOM)
            rz -= 32;
        S.testRotationX = WrapRotation(rx);
        S.testRotationZ = WrapRotation(rz);
    }
    // With a delta of 0 no flag flips, but each held number of the shown record is forced into its
    // range. Selecting a record with a rate of 0 is enough to make it 32.
    for (const Field& g : kTable)
        if (g.bound == HOLD)
            Change(r, g, 0);
    host_Printf("\n\tparticle effect %s[%d] %d\n", f.label, (int)S.tableEntry, (int)Get(r, f));
    host_Printf("\n\tparticle rotation %d,%d\n", (int)S.testRotationX, (int)S.testRotationZ);
    // effect_EditorHook gets nothing but the record, so the position and the test rotation have to
    // be stored in it first. They stay in the table afterwards.
    if (pad[0] & PAD_START) {
        for (int k = 0; k < 3; k++)
            le_Put32(r + 24 + 4 * k, point[k]);
        le_Put16(r + 16, S.testRotationX);
        le_Put16(r + 18, 0);
        le_Put16(r + 20, S.testRotationZ);
        effect_EditorHook(r);
    }
}

// ---- the projectile table -------------------------------------------------------------

namespace {

// Fields bounded by the last effect hold effect numbers and may go one below the first, to -1.
// With 40 effects they run from -1 to 39.
const Field kShot0[] = {
    {"rng", I_8, 0, 1, 0, 0, FREE, 0},
    {"rad", U_8, 1, 1, 0, 0, FREE, 0},
    {"len", U_8, 2, 1, 0, 0, FREE, 0},
    {"wid", U_8, 3, 1, 0, 0, FREE, 0},
    {"muz", I_8, 4, 1, -1, LAST_EFFECT, HOLD, 0},
    {"bul", I_8, 5, 1, -1, LAST_EFFECT, HOLD, 0},
    {"hit", I_8, 6, 1, -1, LAST_EFFECT, HOLD, 0},
    {"rem", I_8, 7, 1, -1, LAST_EFFECT, HOLD, 0},
};
const Field kShot1[] = {
    {"die", I_8, 8, 1, -1, LAST_EFFECT, HOLD, 0},
    {"spr", I_8, 9, 1, -128, LAST_EFFECT, HOLD, 0},
    {"spd", I_8, 26, 1, 0, 0, FREE, 0},
    {"rct", U_8, 27, 1, 0, 0, FREE, 0},
    {"dmg", U_8, 28, 1, 0, 0, FREE, 0},
    {"fxr", U_8, 29, 1, 0, LAST_EFFECT, HOLD, 0},
    {"clut", U_8, 32, 1, 0, 64, HOLD, 0},
};
// Listed in the order of the printed header, not by bit value. Bits without a column here, such as
// 0x20, keep their state because a change flips a single bit.
const Field kShot2[] = {
    {"area", BIT16, 30, 0, 0, 0, HOLD, 0x1},   {"grav", BIT16, 30, 0, 0, 0, HOLD, 0x2},
    {"nrft", BIT16, 30, 0, 0, 0, HOLD, 0x4},   {"__2d", BIT16, 30, 0, 0, 0, HOLD, 0x8},
    {"bnce", BIT16, 30, 0, 0, 0, HOLD, 0x80},  {"barl", BIT16, 30, 0, 0, 0, HOLD, 0x10},
    {"expl", BIT16, 30, 0, 0, 0, HOLD, 0x40},  {"trak", BIT16, 30, 0, 0, 0, HOLD, 0x100},
    {"nblk", BIT16, 30, 0, 0, 0, HOLD, 0x4000},
};

constexpr int32_t LIGHTNING_TYPE = 19;

// Fires one shot of the selected type from a hit zone position towards that position plus the
// target offset, with actor slot 0 passed as the shooter. Does nothing when no shot can be
// allocated.
void TestShot()
{
    Projectile* shot = shot_Alloc(S.shotEntry);
    if (!shot)
        return;
    const int32_t* from = hitzone_GetPosition(0, 0);
    // The shot is already allocated here and has not been fired, so it must be given back before
    // leaving.
    if (!from) {
        // Without a zone to fire from there is no shot.
        shot_Free(shot);
        return;
    }
    const FixedVec3 at{wrap_To16(from[0]), wrap_To16(from[1]), wrap_To16(from[2]), 0};
    const FixedVec3 to{wrap_To16(from[0] + S.targetOffset[0]), wrap_To16(from[1] + S.targetOffset[1]),
                       wrap_To16(from[2] + S.targetOffset[2]), 0};
    if (S.shotEntry == LIGHTNING_TYPE) {
        // Builds a colour whose middle byte is v and whose outer bytes are an eighth of it: v = 80
        // gives 0x0A500A. The flag, zone and colour are set before shot_Fire receives the shot.
        const uint32_t v = 64 + (uint32_t)(math_Rand() % 100);
        shot->flags |= SHOT_LIGHTNING;
        shot->lightningZone = 0;
        shot->lightningColour = (v / 8) | v << 8 | (v / 8) << 16;
    }
    shot_Fire(shot, &actor_Slots[0], &at, &to, nullptr);
}

} // namespace

// Edits the projectile table in place, while the pad moves the target of the test shot. The type
// number is printed before Tab is read, so the heading follows one frame later.
void effedit_ProjectileTable(const uint32_t pad[2])
{
    host_Printf("projectile type %d\n", (int)S.shotEntry);
    if (Pressed(EDKEY_TAB))
        S.shotEntry = MoveCursor(S.shotEntry, Shift() ? -1 : 1, EFFEDIT_PROJECTILE_ENTRIES, false);
    if (S.shotEntry < 0 || S.shotEntry >= EFFEDIT_PROJECTILE_ENTRIES)
        S.shotEntry = 0;
    if (Pressed(EDKEY_CTRL_S))
        S.saveScreen = 1;
    if (S.saveScreen) {
        effedit_PrintProjectilePrompts();
        // Read before saving, so that with both keys down the table is saved first and then loaded
        // back. If the save fails the load is dropped, since it would replace edits that reached
        // no file.
        bool load = Pressed(EDKEY_UP);
        if (Pressed(EDKEY_DOWN)) {
            S.saveScreen = 0;
            // A failed write keeps the table as it is.
            if (!effedit_SaveProjectiles())
                load = false;
        }
        if (load) {
            S.saveScreen = 0;
            effedit_LoadProjectiles();
        }
        return;
    }
    // The target moves 16 units a frame for as long as a button is held. Right, R1 and up win over
    // their opposites.
    const uint32_t held = pad[1];
    const int32_t dx = (held & PAD_RIGHT) ? 16 : (held & PAD_LEFT) ? -16 : 0;
    const int32_t dy = (held & PAD_R1) ? 16 : (held & PAD_L1) ? -16 : 0;
    const int32_t dz = (held & PAD_UP) ? 16 : (held & PAD_DOWN) ? -16 : 0;
    S.targetOffset[0] = wrap_Add32(S.targetOffset[0], dx);
    S.targetOffset[1] = wrap_Add32(S.targetOffset[1], dy);
    S.targetOffset[2] = wrap_Add32(S.targetOffset[2], dz);
    host_Printf("test target projectile %d,%d,%d\n", (int)S.targetOffset[0], (int)S.targetOffset[1],
                (int)S.targetOffset[2]);

    static const Field* const kRows[3] = {kShot0, kShot1, kShot2};
    static const int32_t kColumns[3] = {8, 7, 9};
    MoveRowColumn(S.shotRow, S.shotColumn, 3, kColumns, true);
    uint8_t* r = filesys_ProjectileTable + S.shotEntry * PROJECTILE_RECORD_BYTES;
    // Values change by the up and down keys, which are separate from the pad's directions, so
    // aiming and editing do not disturb each other.
    Change(r, kRows[S.shotRow][S.shotColumn], KeyStep(EDKEY_UP, EDKEY_DOWN));
    if (S.shotRow == 0)
        PrintRow(" rng\t rad\t len\t wid\t muz\t bul\t hit\t rem\n", "%4d\t%4d\t%4d\t%4d\t%4d\t%4d\t%4d\t%4d\n", r,
                 kShot0, 8, false);
    else if (S.shotRow == 1)
        PrintRow(" die\t spr\t spd\t rct\t dmg\t fxr\tclut\n", "%4d\t%4d\t%4d\t%4d\t%4d\t%4d\t%4d\n", r, kShot1, 7,
                 false);
    else
        PrintRow(" area grav nrft __2d bnce barl expl trak nblk\n", "  %s  %s  %s  %s  %s  %s  %s  %s  %s\n", r,
                 kShot2, 9, true);
    // A flag cell is two spaces and three letters, so this row needs a five-character spacer in
    // place of the tabbed one.
    if (S.shotRow == 2)
        PrintCursor(S.shotColumn, "    -", "    %s\n");
    else
        PrintCursor(S.shotColumn);
    // Comes after the change, so a value altered in this frame is already in the table when the
    // shot is allocated.
    if (Pressed(EDKEY_SPACE))
        TestShot();
}
