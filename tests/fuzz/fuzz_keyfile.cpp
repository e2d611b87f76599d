// The console's key-binding file, read by the "loadkeys" command.
#include "console.h"
#include "support.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        FuzzFolder();
        console_Init();
        console_State.basicMode = 1;
        return true;
    }();
    (void)ready;
    FuzzWrite("memcard/0/QVKKEYS.QVK", data, size);
    char line[] = "loadkeys";
    console_Execute(line);
    // Every loaded binding must be a terminated line that runs safely.
    for (auto& slot : console_State.keys) {
        if (std::memchr(slot, 0, CONSOLE_KEY_SLOT_BYTES - 1) == nullptr)
            __builtin_trap();
    }
    char list[] = "key";
    console_Execute(list);
    return 0;
}
