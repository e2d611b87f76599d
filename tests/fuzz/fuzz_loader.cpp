// The level loader's own reads: a pick-up model (its header offsets and
// texture name) and the camera file. Bytes 0-1 give the model's length; the
// model follows, and the rest is the camera file. The backdrop level loads:
// no sound bank and no mesh.
#include "filesys.h"
#include "game.h"
#include "host/registry.h"
#include "host/texture.h"
#include "levelfile.h"
#include "loader.h"
#include "support.h"

#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t modelBytes = (size_t)data[0] | (size_t)data[1] << 8;
    data += 2;
    size -= 2;
    if (modelBytes > size)
        modelBytes = size;
    FuzzWrite(std::string("res/model/") + loader_PowerupNames[0] + ".BMD", data, modelBytes);
    FuzzWrite("res/level/cameras/council.cam", data + modelBytes, size - modelBytes);
    FuzzFreshPools();
    std::memset(&level_Record, 0, sizeof level_Record);
    host_ClearPointerIndex();
    loader_ClearTables();
    LevelId = 0;
    loader_LoadLevel();
    texture_Flush(0xFFFFFFFF);
    host_ClearMaterialCache();
    return 0;
}
