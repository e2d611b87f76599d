// Power-up files: read into the node block and the two lists, the list
// rebuilt, then a few frames of the pass with both players standing on the
// first pick-ups, the warps and the console's listing over whatever loaded.
#include "actor.h"
#include "body.h"
#include "console.h"
#include "frontend/effect.h"
#include "frontend/lang.h"
#include "game.h"
#include "heap.h"
#include "levelfile.h"
#include "loader.h"
#include "powerup.h"
#include "support.h"
#include "support/fresh_tables.h"

#include <cstdio>
#include <cstring>

namespace {

void NoBegin(int32_t, MaterialHandle) {}
void NoVertex(int32_t, float, float, float, uint32_t, float, float) {}
void NoEnd() {}
uint16_t NoSound(const int32_t*, int32_t, const char*, int32_t) { return 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        FuzzFolder();
        lang_SelectLanguage(0);
        pwrup_Hooks = PowerupHooks{NoBegin, NoVertex, NoEnd, NoSound};
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)ready;
    FuzzFreshPools();
    heap_Init();
    effect_ResetLists();
    std::memset(&level_Record, 0, sizeof level_Record);
    game_Record = GameRecord{};
    game_Record.PlayerCount = 2;
    game_Record.ActiveLevelId = size > 0 ? (uint8_t)(data[0] % 26) : 1;
    game_Record.DifficultyTuning[5] = 8;
    LevelId = 1;
    PlaceTwoPlayers(actor_Objects, 0, 17);
    FuzzWrite(std::string("res/level/powerups/") + loader_GetLevelNameOf(1) + ".pwr", data, size);
    pwrup_LoadLevel();
    pwrup_Reset();
    for (int f = 0; f < 4; ++f) {
        // Each frame both players stand on another pick-up.
        for (int p = 0; p < 2; ++p)
            if (PowerupCount > 0) {
                const PowerupNode& n = PowerupBlock[(2 * f + p) % PowerupCount];
                actor_SetPosition(&actor_Slots[p], n.x, n.y, n.z);
            }
        pwrup_Update();
        GameClock += TICKS_PER_FRAME;
    }
    pwrup_WarpToNextCheckpoint();
    pwrup_WarpToCurrentCheckpoint();
    pwrup_WarpToNextCheckpointAfter();
    char points[] = "points";
    char* argv[] = {points};
    int32_t ints[1] = {0};
    float floats[1] = {0};
    pwrup_ConsoleCommand(1, argv, ints, floats);
    pwrup_CountCheckpoints();
    return 0;
}
