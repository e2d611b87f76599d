// Model files: the checks at load, then an instance built and prepared.
#include "game.h"
#include "model.h"
#include "host/registry.h"
#include "support.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    FuzzFolder();
    LevelId = 1;
    model_ResetSlots();
    host_ClearPointerIndex();
    // An exact-size copy, so that any access past the file is caught.
    std::vector<uint8_t> file(data, data + size);
    if (!model_CheckFile(file.data(), (int32_t)file.size()) || !FuzzZonesPlaceable(file.data()))
        return 0;
    model_CreateInstance(file.data(), "fuzz", 2);
    model_CreateInstance(file.data(), "fuzz", 3);  // prepared already
    model_CreateInstance(file.data(), "other", -1);
    return 0;
}
