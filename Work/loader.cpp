#include "loader.h"

#include "ai.h"
#include "anim.h"
#include "body.h"
#include "bucket.h"
#include "camera.h"
#include "collide.h"
#include "fbx/ufbx.h"
#include "filesys.h"
#include "frontend/front.h"
#include "game.h"
#include "host/dbgtext.h"
#include "host/registry.h"
#include "host/sound.h"
#include "host/texture.h"
#include "host/texture2d.h"
#include "le.h"
#include "levelfile.h"
#include "matrix.h"
#include "memory.h"
#include "model.h"
#include "powerup.h"
#include "wHook.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t OPTION_LEVEL_FLAG = 0x1000000;
constexpr int32_t CAMERA_FILE_BYTES = CAMERA_ZONE_COUNT * CAMERA_ZONE_BYTES;
// A model image must hold its root part record (record 1) after the four
// unread bytes: every header field the loaders touch lies inside it.
constexpr int32_t MODEL_MIN_IMAGE = 4 + 2 * MODEL_FILE_PART_BYTES;
// The root part's data offsets in the model, with their registry kinds, in
// the order they are registered.
constexpr struct {
    int32_t offset;
    uint32_t kind;
} kPowerupBlocks[] = {{200, 0}, {204, 1}, {208, 2}, {248, 4}, {212, 3}};
constexpr int32_t MODEL_TEXTURE_NAME = 216;
constexpr int32_t MODEL_TEXTURE_NAME_BYTES = 32;


// Whole file into pool 2; null when it cannot be read or is too short to
// be the kind of image asked for.
uint8_t* LoadImage(const char* path, int32_t minimum, int32_t* sizeOut = nullptr)
{
    if (!path)
        return nullptr;
    int32_t size = 0;
    uint8_t* image = (uint8_t*)filesys_LoadFilePool(path, &size, -1);
    if (!image || size < minimum)
        return nullptr;
    if (sizeOut)
        *sizeOut = size;
    return image;
}

// The camera file over the zone table: whole zones only, never past the
// 256 records; what the file does not cover keeps what it held.
void ReadCameraZones(const char* path, LevelRecord* level)
{
    static uint8_t bytes[CAMERA_FILE_BYTES];
    int32_t got = filesys_LoadFileMax(path, bytes, CAMERA_FILE_BYTES);
    for (int32_t z = 0; z < got / CAMERA_ZONE_BYTES; ++z)
        camera_DecodeZone(bytes + z * CAMERA_ZONE_BYTES, &level->zones[z]);
}

void SetZoneAim(LevelRecord* level, int zone)
{
    level->zones[zone].flags |= ZONE_AIM;
    level->savedZones[zone].flags |= ZONE_AIM;
}

void MoveZoneZero(CameraZone* z)
{
    z->flags = 0;
    z->x = wrap_Sub32(z->x, 21200);
    z->y = wrap_Sub32(z->y, 700);
    z->z = wrap_Sub32(z->z, 100);
}

// The backdrop path goes to the effect code, which does nothing with it.
void BackdropStep(const char* shortName) { effect_Nop(path_Resource(shortName, 16), 128); }

void LevelTweaks(int32_t level, const char* shortName, LevelRecord* data)
{
    switch (level) {
    case 0:
    case 2:
    case 10:
        BackdropStep(shortName);
        break;
    case 3:
        BackdropStep(shortName);
        game_SetOptionBits(OPTION_LEVEL_FLAG);
        break;
    case 4:
        SetZoneAim(data, 19);
        BackdropStep(shortName);
        break;
    case 5:
        SetZoneAim(data, 39);
        break;
    case 9:
        game_SetOptionBits(OPTION_LEVEL_FLAG);
        break;
    case 11:
        SetZoneAim(data, 8);
        break;
    case 12:
        MoveZoneZero(&data->zones[0]);
        MoveZoneZero(&data->savedZones[0]);
        break;
    default:  // 1, 6, 7, 8, 13 and above
        game_ClearOptionBits(OPTION_LEVEL_FLAG);
        break;
    }
}

const char* SoundBankName(int32_t level, const char* shortName)
{
    if (level == 15)
        return "zenth1";
    if (level >= 16 && level <= 22)
        return "training_level";
    return shortName;
}

// Loaded model j into pool 2 with its global instance, unless it is loaded.
void LoadLevelModel(int32_t j)
{
    if (loader_Models[j])
        return;
    const char* name = loader_GetModelName(j);
    int32_t size = 0;
    uint8_t* image = LoadImage(path_ResourceExt(name, 6, "bmd"), MODEL_MIN_IMAGE, &size);
    // A model whose part tree does not hold together is not used.
    if (!image || !model_CheckFile(image + 4, size - 4))
        return;
    loader_Models[j] = image + 4;
    loader_ModelSizes[j] = size - 4;
    model_CreateInstance(loader_Models[j], name, -1);
}

void LoadLevelAnimSet(int32_t set)
{
    if (set >= LOADER_ANIMSET_COUNT || loader_AnimSets[set])
        return;
    int32_t size = 0;
    uint8_t* image = LoadImage(path_ResourceExt(loader_GetAnimSetName(set), 7, "cad"), 4, &size);
    // A set that does not hold together is not used.
    if (image && anim_RegisterSet(image + 4, size - 4)) {
        loader_AnimSets[set] = image + 4;
        loader_AnimSetSizes[set] = size - 4;
    }
}

// The first model whose level-animation name with ".baf" occurs in the
// text, or -1.
int32_t MatchLevelAnim(const char* text)
{
    for (int32_t j = 0; j < LOADER_MODEL_COUNT; ++j) {
        char pattern[64];
        std::snprintf(pattern, sizeof pattern, "%s.baf", loader_GetLevelAnimName(j));
        if (std::strstr(text, pattern))
            return j == 25 ? 33 : j;
    }
    return -1;
}

// The level's FBX mesh replaces the scene held; a file that cannot be
// loaded ends the program.
void LoadLevelScene(const char* shortName)
{
    char relative[RESOURCE_PATH_SIZE];
    std::snprintf(relative, sizeof relative, "%s/%s.fbx", shortName, shortName);
    const char* path = path_Resource(relative, 14);
    if (loader_FbxScene) {
        ufbx_free_scene(loader_FbxScene);
        loader_FbxScene = nullptr;
    }
    ufbx_load_opts opts{};
    opts.target_axes = {UFBX_COORDINATE_AXIS_POSITIVE_X, UFBX_COORDINATE_AXIS_POSITIVE_Y,
                        UFBX_COORDINATE_AXIS_NEGATIVE_Z};
    opts.target_unit_meters = 1.0;
    ufbx_error error{};
    loader_FbxScene = path ? ufbx_load_file(path, &opts, &error) : nullptr;
    if (!loader_FbxScene) {
        // The file first, so the line says which one, then the reader's why.
        std::fprintf(stderr, "Failed to load: %s: %s\n", path ? path : relative,
                     error.description.data ? error.description.data : "File not found");
        std::exit(1);
    }
    host_BuildLevelMeshes(loader_FbxScene);
}

} // namespace

ufbx_scene* loader_FbxScene = nullptr;

void loader_ClearTables()
{
    for (void*& p : loader_AnimSets)
        p = nullptr;
    for (void*& p : loader_Models)
        p = nullptr;
}

ModelFilePart* loader_FindPart(ModelFilePart* parts, int32_t size, const char* text)
{
    if (!parts || !text)
        return nullptr;
    const size_t want = std::strlen(text);
    for (int32_t i = 0; i < size / MODEL_FILE_PART_BYTES; ++i) {
        ModelFilePart* part = parts + i;
        // The record's text ends at its terminator or at the record's end.
        const size_t have = strnlen(part->name(), MODEL_FILE_PART_BYTES);
        if (want <= have && memmem(part->bytes, have, text, want))
            return part;
    }
    return nullptr;
}

int32_t loader_AnswerZero() { return 0; }

int32_t loader_IsPlayerRow(const ActorRecord* actor) { return actor && actor->statRow < 2; }

void loader_LoadPowerupModels()
{
    for (int32_t i = 0; i < LOADER_POWERUP_COUNT && loader_PowerupNames[i]; ++i) {
        const char* name = loader_PowerupNames[i];
        loader_PowerupModels[i] = nullptr;
        loader_PowerupModelSizes[i] = 0;
        if (!name[0])
            continue;
        int32_t size = 0;
        uint8_t* image = LoadImage(path_ResourceExt(name, 6, "BMD"), MODEL_MIN_IMAGE, &size);
        if (!image)
            continue;
        uint8_t* model = image + 4;
        // The pick-up is drawn and brightened from its root part's blocks:
        // a model whose blocks lie outside the file is not used.
        if (!model_PartInside((const ModelFilePart*)model + 1, size - 4))
            continue;
        loader_PowerupModels[i] = model;
        loader_PowerupModelSizes[i] = size - 4;
        for (const auto& b : kPowerupBlocks) {
            uint8_t* field = model + b.offset;
            // The offset is only recorded as an address; nothing reads it here.
            uintptr_t at = (uintptr_t)model + (uint32_t)le_S32(field);
            le_Put32(field, host_PointerToIndex((const void*)at, b.kind));
        }
        char texture[MODEL_TEXTURE_NAME_BYTES + 8];
        std::snprintf(texture, sizeof texture, "tga/%.*s", MODEL_TEXTURE_NAME_BYTES,
                      (const char*)model + MODEL_TEXTURE_NAME);
        char* path = path_ResourceExt(texture, 6, "BMP");
        if (!path)
            continue;
        // Only the name the model gives is changed, never the folders above.
        const size_t total = std::strlen(path), mine = std::strlen(texture) + 4;
        char* own = total > mine ? path + (total - mine) : path;
        char* bmp = std::strstr(own, ".bmp");
        if (!bmp)
            continue;
        std::memcpy(bmp, ".png", 5);
        for (char* c = own; *c; ++c)
            if (*c == '-')
                *c = '_';
        MaterialHandle handle = host_CreateMaterialHandle(path, MATERIAL_MODEL, 0);
        std::memcpy(model + MODEL_TEXTURE_NAME, &handle, sizeof handle);
        pwrup_BrightenModel(i);
    }
}

void loader_LoadLevelAnims(int32_t)
{
    std::memset(loader_EnemyTypes, 0, sizeof loader_EnemyTypes);
    const LevelRecord* level = level_Data;
    for (int32_t i = 0; i < level->animNameCount && i < LOADER_LEVEL_ENEMY_TYPES; ++i) {
        front_LoadingBarAdvance(50);
        const char* name = level->animNames ? level->animNames[i] : nullptr;
        int32_t j = name ? MatchLevelAnim(name) : -1;
        if (j < 0)
            continue;
        LoadLevelModel(j);
        LoadLevelAnimSet(loader_ModelRecords[j].animSet);
        loader_EnemyTypes[i] = LoaderEnemyType{j, i, 0};
        ai_LoadEnemyData(i, loader_GetModelName(j));
        memory_FreeTotal();
    }
}

void loader_LoadLevel()
{
    const int32_t level = LevelId;
    const char* shortName = loader_GetLevelName();
    LevelRecord* data = level_Data;
    // The level's textures go up together, between the loading bar's frames.
    TextureUploadBatch uploads;
    host_LevelLoadBeginStub();

    front_LoadingBarAdvance(100);
    texture_Flush(0xF80);
    dbgtext_LoadConsoleFont();
    effect_ParticleListsInit();
    front_LoadingBarAdvance(100);
    front_LoadingBarAdvance(100);
    bucket_FindLevelBucket(shortName);
    host_LevelResetStub();
    front_LoadingBarAdvance(100);
    level_LoadBeltTexture(level);
    if (level >= 1 && level <= 25)
        sound_LoadBank(SoundBankName(level, shortName), 3);
    front_LoadingBarAdvance(100);

    const uint8_t* walked = filesys_ReadLevel(shortName, "v3d");
    if (!filesys_LevelGaveStart()) {
        // Without its map the level has no start and no ground for the
        // player: it plays on, and the file is named.
        char file[RESOURCE_PATH_SIZE];
        std::snprintf(file, sizeof file, "%s.v3d", shortName);
        const char* path = path_Resource(file, 5);
        std::fprintf(stderr, "qvk: level %d starts without a player to control: %s %s\n", int(level),
                     path ? path : file, walked ? "holds no map (cut short or damaged)" : "is missing or empty");
    }
    front_LoadingBarAdvance(100);

    ReadCameraZones(path_ResourceExt(shortName, 10, "cam"), data);
    std::memcpy(data->savedZones, data->zones, sizeof data->savedZones);
    front_LoadingBarAdvance(100);

    data->spare = 0.0f;
    LevelTweaks(level, shortName, data);
    front_LoadingBarAdvance(100);

    loader_LoadPowerupModels();
    loader_LoadLevelAnims(level);
    front_LoadingBarAdvance(100);

    // Levels 0 and 12 have no mesh of their own and keep the scene held.
    if (level != 0 && level != 12)
        LoadLevelScene(shortName);
    front_LoadingBarAdvance(100);
    front_LoadingDone();

    // The players stand on the ground under their start; the integer copy
    // (read by the camera and the view window) and the ground height (the
    // camera's focus height) stay in step with the float position.
    for (int32_t n = 0; n < 2; ++n) {
        BodyRecord* body = &body_Table[n];
        const float point[3] = {body->position.x, body->position.y, body->position.z};
        int32_t ground = collide_GroundProbeF(point, nullptr, body, 0);
        body->position.y = (float)ground;
        body->positionInt.y = ground;
        body->groundHeight = (float)ground;
    }
    util_IdentityMatrix(&ViewRegisters);
    host_LevelLoadEndStub();
}
