// Combo files: read into an actor's combo table with the move fixes.
#include "actor.h"
#include "anim.h"
#include "game.h"
#include "loader.h"
#include "support.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Larger files end the process by design; the size is checked first.
    if (size > LOADER_MAX_COMBOS * LOADER_COMBO_BYTES)
        return 0;
    FuzzFolder();
    static MoveRecord moves[140];
    std::memset(moves, 0, sizeof moves);
    FuzzWrite(std::string("res/combo/") + loader_GetModelName(size % 3) + ".cmb", data, size);
    ActorRecord a{};
    a.slot = 0;
    a.type = (int16_t)(size % 5);
    a.moveTable = moves;
    a.moveCount = (int16_t)(size % 141);
    game_Record.PlayerCharacter[0] = (int16_t)(size % 3);
    loader_LoadCombos(0, &a);
    if (a.comboCount < 0 || a.comboCount > LOADER_MAX_COMBOS)
        __builtin_trap();
    loader_SetupCharacter(&a);
    return 0;
}
