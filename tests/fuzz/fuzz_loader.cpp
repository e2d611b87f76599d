// The level loader's own reads: a pick-up model (its header offsets and
// texture name, then brightened and drawn) and the camera file. Bytes 0-1 give the model's length; the
// model follows, and the rest is the camera file. The backdrop level loads:
// no sound bank and no mesh.
#include "filesys.h"
#include "game.h"
#include "host/registry.h"
#include "host/texture.h"
#include "levelfile.h"
#include "loader.h"
#include "powerup.h"
#include "support.h"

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
    if (size < 2)
        return 0;
    size_t modelBytes = (size_t)data[0] | (size_t)data[1] << 8;
    data += 2;
    size -= 2;
    if (modelBytes > size)
        modelBytes = size;
    // The backdrop level's own textures, small: loading them is most of a run otherwise.
    static const bool textures = [] {
        for (const char* t : {"res/level/3ds/council0.tga", "res/level/3ds/council1.tga", "res/level/3ds/council2.tga",
                              "res/level/3ds/council3.tga", "res/default/p_consle.tga", "res/default/a_blob.tga",
                              "res/default/a_water.tga", "res/default/a_glow.tga"})
            FuzzWriteTexture(t);
        return true;
    }();
    (void)textures;
    FuzzWrite(std::string("res/model/") + loader_PowerupNames[0] + ".BMD", data, modelBytes);
    FuzzWrite("res/level/cameras/council.cam", data + modelBytes, size - modelBytes);
    FuzzFreshPools();
    std::memset(&level_Record, 0, sizeof level_Record);
    host_ClearPointerIndex();
    loader_ClearTables();
    LevelId = 0;
    loader_LoadLevel();
    // Drawn with a slot of the material table (no texture loads here).
    if (auto* model = (uint8_t*)loader_PowerupModels[0]) {
        pwrup_Hooks = PowerupHooks{NoBegin, NoVertex, NoEnd, NoSound};
        MaterialHandle h = &texture_MaterialTable[MATERIAL_SLOT_COUNT - 1];
        std::memcpy(model + 216, &h, sizeof h);
        const int32_t at[3] = {0, 0, 0};
        const int16_t angles[3] = {0, 512, 0};
        pwrup_DrawModel(at, 0, angles, 4096);
    }
    FuzzFlushMaterials();
    return 0;
}
