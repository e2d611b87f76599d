// Sprite layout files of the front end and the loading-bar step that the
// loaders call after each file of a level start.
#include "frontend/front.h"
#include "frontend/ui.h"

#include "filesys.h"
#include "le.h"
#include "wHook.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

uint32_t LoadProgress = 0;
int32_t front_LoadingBarActive = 0;

namespace {

constexpr ResourceType kFrontFolder = 8;
constexpr int32_t kRecordSize = 8;


} // namespace

void front_LoadSpriteTable(const char* name, int32_t first, int32_t, uint8_t* buffer, int32_t bufferSize,
                           int32_t page)
{
    if (!name || !buffer || bufferSize <= 0)
        return;
    const char* path = path_Resource(name, kFrontFolder);
    // A file that cannot be used fills nothing: the previous file's records
    // left in the buffer must not be applied again.
    const int32_t size = path ? filesys_FileSize(path) : 0;
    if (size <= 0) {
        std::printf("CAN'T LOAD SPRITE LAYOUT %s\n", name);
        return;
    }
    if (size > bufferSize) {
        std::printf("SPRITE LAYOUT %s IS LARGER THAN ITS BUFFER (%d > %d)\n", name, (int)size, (int)bufferSize);
        return;
    }
    char fullPath[RESOURCE_PATH_SIZE];
    std::snprintf(fullPath, sizeof fullPath, "%s", path);
    const int32_t got = filesys_LoadFileMax(fullPath, buffer, bufferSize);
    const uint64_t length = got >= 4 ? le_U32(buffer) : 0;
    if (got < 12 || (uint64_t)got < 12 + length) {
        std::printf("SPRITE LAYOUT %s IS SHORT\n", name);
        return;
    }
    // The block is the same every time, so a repeat count only says whether
    // it is applied.
    if (le_U32(buffer + 8 + length) == 0 || first < 0 || first >= UI_SPRITE_COUNT)
        return;
    const int64_t count = std::min<int64_t>((int64_t)(length / kRecordSize), UI_SPRITE_COUNT - first);
    for (int64_t k = 0; k < count; ++k) {
        const uint8_t* r = buffer + 4 + k * kRecordSize;
        UiSpriteEntry& e = UiSpriteTable[first + k];
        e.baseline = (uint16_t)(r[0] | (r[1] << 8));
        e.page = (uint16_t)page;
        e.v = r[4];
        e.u = r[5];
        e.height = r[6];
        e.width = r[7];
    }
}

void front_LoadingBarAdvance(int32_t n)
{
    if (!front_LoadingBarActive)
        return;
    LoadProgress += (uint32_t)n;
    front_DrawLevelLoadScreen();
    host_PresentNow();
}
