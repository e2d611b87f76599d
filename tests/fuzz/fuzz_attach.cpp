// Character 79's weapon: the donor model's "weapon1" part copied into the
// character's model. Bytes 0-1 give the model's length; the model follows
// (after its 4 unread bytes), and the rest is the donor file.
#include "filesys.h"
#include "game.h"
#include "host/registry.h"
#include "loader.h"
#include "model.h"
#include "support.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t modelBytes = (size_t)data[0] | (size_t)data[1] << 8;
    data += 2;
    size -= 2;
    if (modelBytes > size)
        modelBytes = size;
    FuzzWrite(std::string("res/model/") + loader_GetModelName(53) + ".bmd", data + modelBytes, size - modelBytes);
    FuzzFreshPools();
    loader_FreeCombinedModels();
    LevelId = 1;
    // An exact-size copy, so that any access past the model is caught.
    std::vector<uint8_t> file(data, data + modelBytes);
    uint8_t* model = file.data();
    int32_t bytes = (int32_t)file.size();
    loader_AttachWeapon(&model, &bytes);
    if (model != file.data() && model_CheckFile(model, bytes) && FuzzZonesPlaceable(model)) {
        model_ResetSlots();
        host_ClearPointerIndex();
        model_CreateInstance(model, "fuzz", 2);
    }
    return 0;
}
