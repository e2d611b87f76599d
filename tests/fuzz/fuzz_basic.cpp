// A BASIC program file from the memory card, loaded and run a bounded
// number of statements.
#include "console.h"
#include "support.h"
#include "tools/basic.h"
#include "tools/drawlist.h"
#include "win32/IO.h"

namespace {

void NoSprint(float, float, float, uint32_t, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        FuzzFolder();
        console_Init();
        console_State.basicMode = 1;
        // Drawing text needs the renderer; the other calls run for real.
        basic_HostCalls.sprint = NoSprint;
        basic_StepCapForTesting = 256;
        return true;
    }();
    (void)ready;
    FuzzWrite("memcard/0/FUZZ.QVK", data, size);
    console_State.card = 0;
    card_CurrentCard = 0;
    basic_Load("fuzz", 0);
    basic_Prepare();
    console_State.programRunning = 1;
    for (int i = 0; i < 64 && console_State.programRunning; i++)
        console_State.programRunning = basic_Step();
    console_State.programRunning = 0;
    // Every stored line keeps the table's order and length.
    for (int i = 0; i + 1 < BASIC_LINES && basic_Program[i + 1].text; i++)
        if (basic_Program[i].number >= basic_Program[i + 1].number)
            __builtin_trap();
    basic_Free();
    drawlist_Clear();
    return 0;
}
