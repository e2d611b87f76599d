// Model instance slots: part trees built from model files (".bmd"), the
// registry of prepared models and the console-era texture page table.
#pragma once

#include "types.h"

#include <cstdint>

constexpr int MODEL_SLOTS = 20;
constexpr int MODEL_MAX_PARTS = 32;
constexpr int MODEL_FILE_PART_BYTES = 144;
constexpr int MODEL_REGISTRY_NAMES = 20;
constexpr int MODEL_NAME_BYTES = 32;
constexpr int MODEL_MAX_CHILDREN = (MODEL_FILE_PART_BYTES - 112) / 4;  // what a record holds

struct ModelPart {
    int32_t partId;
    int16_t position[3];
    int32_t value;
    int32_t scale[3];
    int16_t childCount;
    ModelPart* children;
    uint8_t* filePart;
    uint32_t flags;  // 0x400000: scaled by "node"
};

struct ModelInstance {
    char name[MODEL_NAME_BYTES];
    ModelPart* root;
    int32_t scale[3];
    uint32_t partMask;
    ModelPart parts[MODEL_MAX_PARTS];
    int32_t partCount;
};

extern ModelInstance model_Slots[MODEL_SLOTS];
extern ModelInstance model_Global;
extern char model_Registry[MODEL_REGISTRY_NAMES][MODEL_NAME_BYTES];
extern int32_t model_RegistryCount;
extern uint16_t model_TexturePages[256];
extern int32_t model_TexturePagesOn;

// Checks a loaded model (the file after its first 4 bytes, size bytes) and
// records it: the part tree from record 1 must reach at most 32 parts, each
// child an index of a record inside the file, no part twice (no cycle), at
// most 8 children per record and every data block inside the file. A bad
// model is refused (0) and no instance is built from it.
int32_t model_CheckFile(uint8_t* data, int32_t size);
void model_ResetSlots();
void model_ResetCurrent();
// Null for a model that was not checked, or a slot outside the table.
ModelInstance* model_CreateInstance(void* data, const char* name, int32_t slot);
// Null when the instance has not n parts left.
ModelPart* model_AllocParts(int32_t slot, int32_t n);
void model_PrepareTextures(ModelPart* part, uint8_t* filePart);
int32_t model_NodeCommand(int32_t count, const float* values);
ModelInstance* model_ClearSlot(int32_t slot);
int32_t model_RegisterTexture(const char* name);
void model_ResetTexturePages();
int32_t model_HasSuffix(const char* text, const char* suffix);

// The texture file under model/tga/ that a part's texture name loads
// ("leftsaber.bmp" -> "transabr.tga"); the rewrites touch the file name only.
void model_TextureFileName(const char* name, char* out, int32_t size);
