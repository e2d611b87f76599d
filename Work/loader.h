// The level loader, its name tables, the tables of loaded models and
// animation sets, and the creation of actors from them.
#pragma once

#include "types.h"

#include <cstdint>

constexpr int LOADER_ANIM_SETS = 46;
constexpr int LOADER_MODELS = 115;
constexpr int LOADER_LEVELS = 28;
constexpr int LOADER_PICKUPS = 17;
constexpr int LOADER_ENEMY_TYPES = 80;
constexpr int LOADER_LEVEL_ENEMY_TYPES = 20;  // entries the level fills
constexpr int LOADER_COMBO_BYTES = 60;
constexpr int LOADER_MAX_COMBOS = 48;

struct LoaderEnemyType {
    int32_t model;
    int32_t listPosition;
    int32_t spare;
};

extern const char* const loader_AnimSetNames[LOADER_ANIM_SETS];
extern const char* const loader_ModelNames[LOADER_MODELS];
extern const char* const loader_LevelAnimNames[LOADER_MODELS];
extern const char* const loader_LevelNames[LOADER_LEVELS];
extern const char* const loader_PickupNames[LOADER_PICKUPS + 1];
extern uint8_t loader_ModelRecords[LOADER_MODELS][4];
// Loaded data: each the file image + 4 bytes (and its size from there), or null.
extern uint8_t* loader_AnimSets[LOADER_ANIM_SETS];
extern int32_t loader_AnimSetSizes[LOADER_ANIM_SETS];
extern uint8_t* loader_Models[LOADER_MODELS];
extern int32_t loader_ModelSizes[LOADER_MODELS];
extern uint8_t* loader_PickupModels[LOADER_PICKUPS];
extern LoaderEnemyType loader_EnemyTypes[LOADER_ENEMY_TYPES];

// The short name of LevelId ("council", "feyl", ...).
const char* loader_GetLevelName();
const char* loader_GetLevelNameOf(int32_t level);
const char* loader_GetModelName(int32_t model);
const char* loader_GetModelName2(int32_t model);
void loader_LoadLevel();
void loader_ClearTables();
// The first of size / 144 part records whose text contains the text.
uint8_t* loader_FindPart(uint8_t* parts, int32_t size, const char* text);

struct ActorRecord;
struct AiEnemyRecord;
typedef void (*ActorSetupFn)(ActorRecord* actor);

ActorRecord* loader_CreateActor(int32_t row, int32_t type, uint8_t* model, uint8_t* anims, ActorSetupFn setup);
void loader_CreatePlayers();
uint8_t* loader_LoadCharacterAnims(int32_t row);
uint8_t* loader_LoadPlayerModel(int32_t row);
// Replaces the model by a copy that carries model 53's "weapon1" part; the
// model stays as it was when the donor's part does not fit the copy.
void loader_AttachWeapon(uint8_t** model, int32_t* size);
void loader_LoadCombos(int32_t row, ActorRecord* actor);
int32_t loader_SetupCharacter(ActorRecord* actor);
int32_t loader_CreateEnemy(AiEnemyRecord* enemy);
