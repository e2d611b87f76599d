#include "pending/pending.h"
#include "camera.h"
#include "game.h"
#include "loader.h"

PENDING_DEF const char* loader_GetLevelName()
{
    static const char* const names[28] = {
        "council", "feyl", "marsh", "vexa", "palace", "dunm", "zenth1", "ruins", "streets", "hangar",
        "core", "mini1", "mini2", "mini3", "mini4", "zenth2", "train1", "train2", "train3", "train5",
        "train6", "train7", "train4", "train1", "train1", "arena", "malto", "vosa",
    };
    int8_t id = (int8_t)LevelId;
    return id >= 0 && id < 28 ? names[id] : "";
}

PENDING_DEF void loader_LoadLevel() {}
PENDING_DEF void loader_ClearTables() {}

