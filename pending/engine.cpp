#include "pending/pending.h"
#include "camera.h"
#include "game.h"
#include "collide.h"
#include "loader.h"
#include "model.h"

#include <cstdio>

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

// Name tables of numbered stand-in names, until the game's own exist.
namespace {
const char* PendingName(char (*table)[16], bool* made, int n, int32_t i, const char* format)
{
    if (i < 0 || i >= n)
        return "";
    if (!*made) {
        for (int k = 0; k < n; ++k)
            std::snprintf(table[k], sizeof table[k], format, k);
        *made = true;
    }
    return table[i];
}
} // namespace

PENDING_DEF const char* loader_GetModelName(int32_t model)
{
    static char names[LOADER_MODEL_COUNT][16];
    static bool made = false;
    return PendingName(names, &made, LOADER_MODEL_COUNT, model, "model_%03d");
}
PENDING_DEF const char* loader_GetModelName2(int32_t model) { return loader_GetModelName(model); }
PENDING_DEF const char* loader_GetAnimSetName(int32_t set)
{
    static char names[LOADER_ANIMSET_COUNT][16];
    static bool made = false;
    return PendingName(names, &made, LOADER_ANIMSET_COUNT, set, "animset_%02d");
}
PENDING_DEF const char* loader_GetLevelAnimName(int32_t model)
{
    static char names[LOADER_MODEL_COUNT][16];
    static bool made = false;
    return PendingName(names, &made, LOADER_MODEL_COUNT, model, "lvanim_%03d");
}
PENDING_DEF void* loader_AnimSets[LOADER_ANIMSET_COUNT] = {};
PENDING_DEF void* loader_Models[LOADER_MODEL_COUNT] = {};
PENDING_DEF void* loader_PowerupModels[LOADER_POWERUP_COUNT] = {};
PENDING_DEF LoaderEnemyType loader_EnemyTypes[LOADER_ENEMY_TYPES] = {};
// Model i uses animation set i mod 46 and no move offset.
extern PENDING_DEF const LoaderModelRecord loader_ModelRecords[LOADER_MODEL_COUNT] = {
    {0, -1, {}}, {1, -1, {}}, {2, -1, {}}, {3, -1, {}}, {4, -1, {}}, {5, -1, {}}, {6, -1, {}}, {7, -1, {}},
    {8, -1, {}}, {9, -1, {}}, {10, -1, {}}, {11, -1, {}}, {12, -1, {}}, {13, -1, {}}, {14, -1, {}},
    {15, -1, {}}, {16, -1, {}}, {17, -1, {}}, {18, -1, {}}, {19, -1, {}}, {20, -1, {}}, {21, -1, {}},
    {22, -1, {}}, {23, -1, {}}, {24, -1, {}}, {25, -1, {}}, {26, -1, {}}, {27, -1, {}}, {28, -1, {}},
    {29, -1, {}}, {30, -1, {}}, {31, -1, {}}, {32, -1, {}}, {33, -1, {}}, {34, -1, {}}, {35, -1, {}},
    {36, -1, {}}, {37, -1, {}}, {38, -1, {}}, {39, -1, {}}, {40, -1, {}}, {41, -1, {}}, {42, -1, {}},
    {43, -1, {}}, {44, -1, {}}, {45, -1, {}}, {0, -1, {}}, {1, -1, {}}, {2, -1, {}}, {3, -1, {}}, {4, -1, {}},
    {5, -1, {}}, {6, -1, {}}, {7, -1, {}}, {8, -1, {}}, {9, -1, {}}, {10, -1, {}}, {11, -1, {}}, {12, -1, {}},
    {13, -1, {}}, {14, -1, {}}, {15, -1, {}}, {16, -1, {}}, {17, -1, {}}, {18, -1, {}}, {19, -1, {}},
    {20, -1, {}}, {21, -1, {}}, {22, -1, {}}, {23, -1, {}}, {24, -1, {}}, {25, -1, {}}, {26, -1, {}},
    {27, -1, {}}, {28, -1, {}}, {29, -1, {}}, {30, -1, {}}, {31, -1, {}}, {32, -1, {}}, {33, -1, {}},
    {34, -1, {}}, {35, -1, {}}, {36, -1, {}}, {37, -1, {}}, {38, -1, {}}, {39, -1, {}}, {40, -1, {}},
    {41, -1, {}}, {42, -1, {}}, {43, -1, {}}, {44, -1, {}}, {45, -1, {}}, {0, -1, {}}, {1, -1, {}},
    {2, -1, {}}, {3, -1, {}}, {4, -1, {}}, {5, -1, {}}, {6, -1, {}}, {7, -1, {}}, {8, -1, {}}, {9, -1, {}},
    {10, -1, {}}, {11, -1, {}}, {12, -1, {}}, {13, -1, {}}, {14, -1, {}}, {15, -1, {}}, {16, -1, {}},
    {17, -1, {}}, {18, -1, {}}, {19, -1, {}}, {20, -1, {}}, {21, -1, {}}, {22, -1, {}},
};
extern PENDING_DEF const char* const loader_PowerupNames[LOADER_POWERUP_COUNT + 1] = {
    "health_1", "health_2", "force_1", "force_2", "stuff", "check", "", "points_1", "points_2",
    "saber_b", "saber_g", "random", "uber", "", "g_art", "chal", "life", nullptr,
};

PENDING_DEF ModelInstance* model_CreateInstance(void*, const char*, int32_t) { return nullptr; }

