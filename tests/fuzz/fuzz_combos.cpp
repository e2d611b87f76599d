// Combo files: read into an actor's combo table with the move fixes (tables
// in order; one out of order ends the process by design, so it is prepared
// without the check), then matched against presses made from the file's own
// bytes, with a real animation player starting the moves.
#include "actor.h"
#include "anim.h"
#include "combo.h"
#include "frontend/screens.h"
#include "game.h"
#include "host/save.h"
#include "loader.h"
#include "support.h"
#include "support/anim_files.h"

#include <cstring>

namespace {

constexpr int kMoves = 130;

// Owns the bytes behind the raw pointers given to huff_SetTables, so it must outlive their use;
// Moves() keeps it in a static.
struct MoveSet {
    Bytes set, tab, val, opt;
};

// Builds the set once, on the first call. Move 0 alone uses the first animation and the top flag
// bit; the others share the second animation, and every seventh carries 0x100000. Priorities cycle
// through 0 to 39, so move 40 has priority 0 again.
const MoveSet& Moves()
{
    static const MoveSet m = [] {
        AnimSetSpec spec;
        spec.boneCount = 1;
        spec.anims = {CountingAnim(4), CountingAnim(12)};
        for (int i = 0; i < kMoves; ++i) {
            MoveSpec s;
            s.moveNumber = (uint16_t)i;
            s.anim = i == 0 ? 0 : 1;
            s.flags = i == 0 ? 0x80000000u : (i % 7 == 0 ? 0x100000u : 0u);
            s.priority = (uint8_t)(i % 40);
            spec.moves.push_back(s);
        }
        AnimSetFiles files = WriteAnimSet(spec);
        MoveSet out;
        out.set = files.set;
        // Each table gets its full fixed size, with the generated code copied to the front and
        // zeros behind it, because huff_SetTables receives pointers without lengths.
        out.tab = Bytes(HUFF_TREE_NODES * 4, 0);
        out.val = Bytes(HUFF_VALUES * 2, 0);
        out.opt = Bytes(HUFF_FAST_ENTRIES * 8, 0);
        std::copy(files.huff.tab.begin(), files.huff.tab.end(), out.tab.begin());
        std::copy(files.huff.val.begin(), files.huff.val.end(), out.val.begin());
        std::copy(files.huff.opt.begin(), files.huff.opt.end(), out.opt.begin());
        return out;
    }();
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Larger files end the process by design; the size is checked first.
    if (size > LOADER_MAX_COMBOS * LOADER_COMBO_BYTES)
        return 0;
    FuzzFolder();
    const MoveSet& moves = Moves();
    huff_SetTables(moves.opt.data(), moves.val.data(), moves.tab.data());
    static Bytes set;
    set = moves.set;  // the fix-ups write into it
    // The set is generated here and not taken from the input, so a refusal is a failure and not an
    // input to skip.
    if (!anim_RegisterSet(set.data() + 4, (int32_t)set.size() - 4))
        __builtin_trap();

    static uint8_t table[LOADER_MAX_COMBOS * LOADER_COMBO_BYTES];
    std::memcpy(table, data, size);
    ActorRecord probe{};
    probe.comboTable = table;
    // The division counts whole records only; a partial record at the end is left out.
    probe.comboCount = (int16_t)(size / LOADER_COMBO_BYTES);
    // A negative result means no entry is out of order. A separate probe actor asks this first,
    // because the answer decides which way the table may be loaded below.
    const bool sorted = combo_CheckOrder(&probe) < 0;

    std::memset(actor_Slots, 0, sizeof actor_Slots);
    std::memset(actor_Objects, 0, sizeof actor_Objects);
    game_Record = GameRecord{};
    save_Options = save_DefaultOptions;
    // The input's size also selects the setup. With 130 bytes the control scheme is 130 % 6 = 4,
    // the active level is 1 (130 / 60 is 2), the type is 0 and the combo bits are set in steps of
    // 2.
    save_Options.controlScheme[0] = (uint8_t)(size % 6);
    game_Record.ActiveLevelId = (size / 60) % 3 == 1 ? 11 : 1;
    GameClock = 100000;
    LevelId = 1;
    anim_InitPlayers(0);
    ObjectRecord* obj = &actor_Objects[0];
    ActorRecord* a = &actor_Slots[0];
    obj->index = 0;
    obj->links[LINK_ACTOR] = a;
    a->object = obj;
    a->slot = 0;
    a->type = (int16_t)(size % 10);
    AnimPlayer* p = anim_AttachPlayer(obj, set.data() + 4, nullptr);
    if (!p)
        __builtin_trap();
    a->moveTable = p->moveTable;
    a->moveCount = kMoves;
    // Points at the player's own field, so the actor sees each change of move without a copy to
    // keep in step.
    a->currentMoveSlot = &p->currentMove;
    for (int n = 0; n < 48; n += 1 + (int)(size % 3))
        game_SetCharacterComboBit(a->type, n);

    if (sorted) {
        game_Record.PlayerCharacter[0] = a->type;
        FuzzWrite(std::string("res/combo/") + loader_GetModelName(a->type) + ".cmb", data, size);
        loader_LoadCombos(0, a);
    } else {
        // The unsorted table skips the loader and is prepared where it lies, in the static buffer.
        a->comboTable = table;
        a->comboCount = probe.comboCount;
        combo_PrepareEntries(a);
    }
    if (a->comboCount < 0 || a->comboCount > LOADER_MAX_COMBOS)
        __builtin_trap();

    anim_Play(a, &a->moveTable[0]);
    combo_ResetInput((int32_t)GameClock, a);
    for (size_t i = 0; i < size && i < 160; ++i) {
        uint8_t b = data[i];
        // Bit 7 means nothing newly pressed; otherwise the low four bits move to bits 4 to 7. Held
        // buttons include the pressed ones. For 0x35, pressed is 0x50 with PAD_UP, and held adds
        // PAD_L2 and PAD_L1.
        uint32_t pressed = (b & 0x80) ? 0 : ((uint32_t)(b & 0xF) << 4) | ((b & 0x10) ? PAD_UP : 0u);
        uint32_t held = pressed | ((b & 0x20) ? PAD_L2 | PAD_L1 : 0u) | ((b & 0x40) ? PAD_TOP : 0u);
        uint32_t pad[2] = {pressed, held};
        // The two masks are complements, so bits 12 to 15 go to the second call and all other bits
        // to the first.
        combo_UpdateHoldTimers(pad, a, 0xFFFF0FFFu, 3);
        combo_UpdateHoldTimers(pad, a, 0xF000, 12);
        combo_ReadCombo(pad, a);
        combo_MatchInput(pad, a);
        // The memchr must come first: it proves a terminator within 32 bytes before strlen walks
        // the string.
        if (std::memchr(a->comboString, 0, 32) == nullptr || std::strlen(a->comboString) > 31 ||
            std::memchr(a->heldNames, 0, 32) == nullptr)
            __builtin_trap();
        anim_UpdateAll();
        // When both low bits are set the clock jumps 15360 ticks instead of 256, putting a long
        // pause between presses.
        GameClock += (b & 0x3) == 3 ? 256 * 60 : 256;
    }
    // The bound is inclusive, so the index just past the last combo is queried too, even for an
    // empty table.
    for (int32_t e = 0; e <= a->comboCount; ++e)
        combo_IsUnlocked(0, e);
    // The move list and the tally's combo list walk the file's follow-ups.
    front_BuildMoveList(0);
    front_BuildEligibleComboList(0);
    char prompt[FRONT_PROMPT_TEXT_BYTES];
    for (int32_t e = 0; e < a->comboCount; ++e) {
        front_ComboChainUsable(0, e);
        front_MoveToPromptText(prompt, combo_Entry(a, e)->buttons(), e);
        if (std::memchr(prompt, 0, sizeof prompt) == nullptr)
            __builtin_trap();
    }
    loader_SetupCharacter(a);
    return 0;
}
