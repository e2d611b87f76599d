// Any bytes as a players' position file on the memory card, loaded: a file
// of 32 bytes or more moves both players to its words, a shorter one moves
// nobody.
#include "body.h"
#include "game_console.h"
#include "support.h"
#include "win32/IO.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        card_SetRoot(FuzzFolder().c_str());
        card_CurrentCard = 0;
        actor_InitBodies(0);
        return true;
    }();
    (void)ready;
    FuzzWrite("memcard/0/fuzz.wpp", data, size);
    for (int p = 0; p < 2; ++p) {
        body_Table[p].position = FloatVector{1.0f, 2.0f, 3.0f};
        actor_SyncBodyInts(&body_Table[p]);
    }
    game_LoadPlayerPositions("fuzz");
    for (int p = 0; p < 2; ++p) {
        const FloatVector& at = body_Table[p].position;
        if (size < POSITION_FILE_BYTES) {
            if (at.x != 1.0f || at.y != 2.0f || at.z != 3.0f)
                __builtin_trap();
            continue;
        }
        int32_t x;
        std::memcpy(&x, data + 16 * p, 4);
        if (at.x != (float)x)
            __builtin_trap();
    }
    return 0;
}
