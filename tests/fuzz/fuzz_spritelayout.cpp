// The front end's sprite layout files, read into the UI sprite table.
#include "frontend/front.h"
#include "frontend/ui.h"
#include "support.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint8_t buffer[4096];
    static bool ready = [] {
        FuzzFolder();
        // The layout messages are not the point here.
        if (!std::freopen("/dev/null", "w", stdout))
            return false;
        return true;
    }();
    (void)ready;
    FuzzWrite("res/front/fuzz.vrm", data, size);
    for (int32_t first : {0, 1, 2000, 2047})
        front_LoadSpriteTable("fuzz.vrm", first, 256, buffer, (int32_t)sizeof buffer, 3);
    return 0;
}
