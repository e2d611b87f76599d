// The 800-slot material table and the material handles the game draws with.
#pragma once

#include "types.h"

#include <cstdint>

class Texture;

// MaterialType bits.
enum : uint32_t {
    MATERIAL_RUN = 0x1,
    MATERIAL_PLAYER = 0x2,
    MATERIAL_LEVEL = 0x4,
    MATERIAL_MODEL = 0x8,
    MATERIAL_FRONT = 0x10,
    MATERIAL_DEBUG_TEXT = 0x40,
    MATERIAL_LEVEL_MESH = 0xFFFFFFFFu,
};
// Flags of host_CreateMaterialHandle: flip the image; the low byte is the
// texture's primitive kind.
constexpr uint32_t MATERIAL_FLIP = 0x2000000;
constexpr uint32_t MATERIAL_KIND_MASK = 0xFF;

constexpr int MATERIAL_SLOT_COUNT = 800;
constexpr int MATERIAL_NAME_SIZE = 260;

struct MaterialSlot {
    Texture* texture;
    uint32_t type;  // 0: free
    int16_t width;
    int16_t height;
    char fileName[MATERIAL_NAME_SIZE];
    // 0 ordinary, 1 lenient clipping without culling, 2 no culling at a
    // fixed depth.
    int32_t drawMode;
    // 1: sprites are point-sampled.
    int32_t pointSample;
    // Body vertex shade: -1 none, 0..255 the grey, -1000 dark vertices to 18.
    int32_t shade;
};

extern MaterialSlot texture_MaterialTable[MATERIAL_SLOT_COUNT];

// The lowest free slot, stamped with the type; null for type 0 or a full table.
MaterialSlot* texture_GetMaterial(uint32_t type);
void texture_FreeMaterial(MaterialSlot* slot);
// Frees every slot whose type shares a bit with the mask.
void texture_Flush(uint32_t mask);
// The name with its extension replaced by "tga", in one static buffer.
char* texture_TgaName(const char* name);

int32_t texture_IsPointSampledName(const char* name);
int32_t texture_IsGlassName(const char* name);
int32_t texture_IsTransparentName(const char* name, int32_t level);

// Material handles. name: a full path (null: the front end's white.png);
// flags: 0x2000000 flips the image, the low byte is the primitive kind.
MaterialHandle host_CreateMaterialHandle(const char* name, uint32_t type, uint32_t flags);
void host_ReleaseMaterialHandle(MaterialHandle handle);
// A texture of the current level's mesh folder, cached by its name.
MaterialHandle host_GetLevelTextureHandle(const char* name, uint32_t type, uint32_t flags);
// Empties the level texture map; frees no material.
void host_ClearMaterialCache();
// Destroys the material cache and the level texture map (the application's
// teardown); frees no material.
void host_DestroyMaterialCaches();

// Render rules of a few named textures.
void host_ApplyTextureRules(int32_t level, MaterialHandle slot);
int32_t host_IsBusTexture(int32_t level, const char* fileName, int32_t srvIndex);
int32_t host_IsCoffinTexture(int32_t level, const char* fileName, int32_t srvIndex);
void host_ResetTextureRules();

// Text in a rectangle from UTF-8 (see host_DrawTextInRect).
void host_DrawUtf8Text(const char* text, ScreenRect rect, int32_t fontType, int32_t pixelSize, uint32_t colour);
