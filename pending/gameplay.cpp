#include "pending/pending.h"
#include "game.h"
#include "powerup.h"

PENDING_DEF GameRecord game_Record{};
PENDING_DEF uint8_t LevelId = 0;
PENDING_DEF int32_t FreezeFlag = 0;
PENDING_DEF void game_InitLevelFromMenu() {}
PENDING_DEF int32_t pwrup_ConsoleCommand(int32_t, char**, int32_t*, float*) { return 0; }
