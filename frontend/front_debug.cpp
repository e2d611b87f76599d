// The development pages of the front end: the memory-use page and the arrows
// of the selection pages.
#include "frontend/front.h"
#include "frontend/screens.h"
#include "frontend/ui.h"
#include "memory.h"
#include "wHook.h"

void front_DrawMemoryUse(int32_t x, int32_t y)
{
    ui_Print(11, 0, x, y, 0, "MEM USE\n");
    uint32_t used = 0;
    uint32_t free = 0;
    for (int32_t pool = 0; pool < 3; ++pool) {
        const MemoryPool& p = memory_PoolTable[pool];
        ui_Print(11, 0, x, y + 12 + 16 * pool, 0, "Bank %02d: F:%03dK T:%03dK", pool, (int32_t)(p.free / 1024),
                 (int32_t)(p.size / 1024));
        used += p.used;
        free += p.free;
    }
    ui_Print(11, 0, x, y + 60, 0, "All:used %03dK, free %03dK\n", (int32_t)(used / 1024), (int32_t)(free / 1024));
}

namespace {

void Image(int32_t image, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const MaterialHandle m = FrontImageTable[image];
    if (!m)
        return;
    const ScreenRect r = {left, top, right, bottom};
    host_DrawMaterialRect(m, &r, nullptr, 0xffffffffu, 0.0f);
}

} // namespace

void front_DrawSelectArrows(int32_t flags, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const float s = UiScale169;
    const int32_t w = (int32_t)(99.0f * s);
    const int32_t h = (int32_t)(107.0f * s);
    int32_t left = 172;
    int32_t right = 173;
    if (flags & FRONT_RIGHT)
        right = 170;
    else if (flags & FRONT_LEFT)
        left = 169;
    Image(left, x1 - w, y1, x1, y1 + h);
    Image(right, x2, y2, x2 + w, y2 + h);
}
