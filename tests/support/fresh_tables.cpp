#include "support/fresh_tables.h"

#include <cstring>

#include "actor.h"
#include "anim.h"
#include "body.h"
#include "game.h"
#include "hitzone.h"
#include "host/registry.h"
#include "host/save.h"
#include "../../Work/levelfile.h"
#include "loader.h"
#include "model.h"

void ResetActorTables()
{
    model_ResetSlots();
    hitzone_ClearAll();
    actor_ResetObjects(0);
    actor_InitSlots(0);
    actor_InitBodies(0);
    anim_InitPlayers(0);
    actor_ResetDistanceCache();
}

void ResetLevelTables()
{
    filesys_FreeLevelTables();
    std::memset(&level_Record, 0, sizeof level_Record);
    host_ClearPointerIndex();
    game_Record = GameRecord{};
    std::memset(SecretBits, 0, sizeof SecretBits);
    save_Options = save_DefaultOptions;
    ResetActorTables();
    loader_ClearTables();
}
