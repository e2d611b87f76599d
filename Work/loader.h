// The level loader: the whole load of a level in its fixed order, the
// pick-up models, the models and animation sets of the level's enemy types;
// the name tables that map level ids and model indices to file names, and
// the tables of what is loaded.
#pragma once

#include <cstdint>

#include "types.h"

constexpr int LOADER_ANIMSET_COUNT = 46;
constexpr int LOADER_MODEL_COUNT = 115;
constexpr int LOADER_LEVEL_COUNT = 28;
constexpr int LOADER_POWERUP_COUNT = 17;
constexpr int LOADER_ENEMY_TYPES = 80;
constexpr int LOADER_LEVEL_ENEMY_TYPES = 20;  // entries the level fills

// What the level's enemy-type list position i loaded: the model index and i.
struct LoaderEnemyType {
    int32_t model;
    int32_t listPosition;
    int32_t spare;
};

// Per model index: the animation set and a move offset (negative: none).
struct LoaderModelRecord {
    uint8_t animSet;
    int8_t moveOffset;
    uint8_t spare[2];
};

struct ufbx_scene;
struct ModelFilePart;

// Loaded images, each the file image + 4 bytes, or null.
extern void* loader_AnimSets[LOADER_ANIMSET_COUNT];
extern void* loader_Models[LOADER_MODEL_COUNT];
extern void* loader_PowerupModels[LOADER_POWERUP_COUNT];
extern LoaderEnemyType loader_EnemyTypes[LOADER_ENEMY_TYPES];
extern const LoaderModelRecord loader_ModelRecords[LOADER_MODEL_COUNT];
// The pick-up models in the order of the pick-up table, ended by null;
// entries 6 and 13 are empty names.
extern const char* const loader_PowerupNames[LOADER_POWERUP_COUNT + 1];
// The level mesh scene, held from one FBX load to the next.
extern ufbx_scene* loader_FbxScene;

// The short name of LevelId ("council", "feyl", ...).
const char* loader_GetLevelName();
// Name of a model index (models, combo files, sound banks, AI data); the
// two are the same.
const char* loader_GetModelName(int32_t model);
const char* loader_GetModelName2(int32_t model);
// Name of an animation set.
const char* loader_GetAnimSetName(int32_t set);
// The name a level's animated-model names carry (before ".baf") for a model.
const char* loader_GetLevelAnimName(int32_t model);

void loader_LoadLevel();
void loader_LoadPowerupModels();
void loader_LoadLevelAnims(int32_t level);
// Sets every animation-set and model pointer to null.
void loader_ClearTables();
// The first of the size / 144 part records whose text contains the text;
// null when none does.
ModelFilePart* loader_FindPart(ModelFilePart* parts, int32_t size, const char* text);
// Leftovers that nothing calls: the first answers 0, the second whether the
// actor's stat row is one of the two players'.
int32_t loader_AnswerZero();
int32_t loader_IsPlayerRow(const ActorRecord* actor);

// ---- The name tables and actor creation ----------------------------------------

constexpr int LOADER_COMBO_BYTES = 60;
constexpr int LOADER_MAX_COMBOS = 48;

extern const char* const loader_LevelNames[LOADER_LEVEL_COUNT];
// Bytes from the loaded image + 4 of each loaded model and set (0: none).
extern int32_t loader_ModelSizes[LOADER_MODEL_COUNT];
extern int32_t loader_AnimSetSizes[LOADER_ANIMSET_COUNT];
extern int32_t loader_PowerupModelSizes[LOADER_POWERUP_COUNT];
// The short name of any level id; "" outside the table.
const char* loader_GetLevelNameOf(int32_t level);

struct AiBrain;
typedef void (*ActorSetupFn)(ActorRecord* actor);

ActorRecord* loader_CreateActor(int32_t row, int32_t type, uint8_t* model, uint8_t* anims, ActorSetupFn setup);
void loader_CreatePlayers();
uint8_t* loader_LoadCharacterAnims(int32_t row);
uint8_t* loader_LoadPlayerModel(int32_t row);
// Replaces the model by a copy that carries model 53's "weapon1" part; the
// model stays as it was when the donor's part does not hold together (its
// blocks and sub-parts outside the donor) or does not fit the copy.
void loader_AttachWeapon(uint8_t** model, int32_t* size);
// Frees the combined copies made since the last player creation, which
// calls it before it loads the new level's characters.
void loader_FreeCombinedModels();
void loader_LoadCombos(int32_t row, ActorRecord* actor);
int32_t loader_SetupCharacter(ActorRecord* actor);
int32_t loader_CreateEnemy(AiBrain* enemy);
