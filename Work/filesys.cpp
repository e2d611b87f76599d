/*
 * Builds resource paths from a base folder, "res/" and a folder for each type, and reads whole
 * files through the io_ calls. The base folder is looked up on first use and then kept. Paths
 * share one static buffer, so a result must be used or copied before the next path is made. Each
 * reader opens, sizes, reads and closes within one call, leaving no handle behind.
 */
#include "filesys.h"

#include "frontend/front.h"
#include "memory.h"
#include "win32/IO.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

int32_t filesys_MissingFile = 0;

namespace {

// Indexed by resource type, so the order is fixed: 2 is "effects/tga/", 4 "effects/" and 18
// "default/".
const char* const kFolders[RESOURCE_TYPE_COUNT] = {
    "sound/sfx/final/",        "sound/streams/",       "effects/tga/",        "combo/",
    "effects/",                "level/w3d/",           "model/",              "animation/",
    "front/",                  "shaders/",             "level/cameras/",      "level/3ds/",
    "ai/",                     "bucket/",              "level/jpx/",          "level/powerups/",
    "backdrop/",               "movies/",              "default/",            "sound/",
    "temp/",                   "model/tga/",           "font/",               "platform/PC/CONTROLLER/",
    "platform/PC/CONTROLLER/", "platform/PC/KBM/",     "platform/PC/PS4/",    "platform/PC/PS5/",
    "platform/PC/SWITCH/",     "platform/PC/SWITCHPRO/", "platform/PC/SWITCH/", "platform/PC/XBOXSERIESX/",
};

char g_basePath[1024];
bool g_haveBase = false;
char g_path[RESOURCE_PATH_SIZE];

// The parts one after another, cut to the buffer and always ended, as a
// print of them would be; paths are made every frame, so without one.
void joinParts(char* out, size_t size, std::initializer_list<const char*> parts)
{
    size_t used = 0;
    for (const char* part : parts) {
        // One byte is always kept for the end mark, so used never passes size - 1 and the
        // subtraction cannot wrap. With 250 of 256 bytes used, a part of 10 is cut to 5.
        const size_t n = std::min(std::strlen(part), size - 1 - used);
        std::memcpy(out + used, part, n);
        used += n;
    }
    out[used] = 0;
}

} // namespace

void path_SetBaseForTesting(const char* folder)
{
    g_haveBase = folder != nullptr;
    std::snprintf(g_basePath, sizeof(g_basePath), "%s", folder ? folder : "");
}

const char* path_ResourceFolder(ResourceType type)
{
    if (type < 0 || type >= RESOURCE_TYPE_COUNT)
        return nullptr;
    return kFolders[type];
}

char* path_Resource(const char* name, ResourceType type)
{
    if (!g_haveBase) {
        char* base = SDL_GetBasePath();
        // The flag stays false on this path, so the next call asks SDL again.
        if (!base) {
            std::printf("SDL Error: %s\n", SDL_GetError());
            return nullptr;
        }
        std::snprintf(g_basePath, sizeof(g_basePath), "%s", base);
        SDL_free(base);
        g_haveBase = true;
    }
    const char* folder = path_ResourceFolder(type);
    if (!folder) {
        std::fprintf(stderr, "Invalid resource type\n");
        return nullptr;
    }
    // SDL's base path ends with a separator, so "res/" follows directly; a folder set for testing
    // must bring its own.
    joinParts(g_path, sizeof(g_path), {g_basePath, "res/", folder, name ? name : ""});
    return g_path;
}

char* path_ResourceExt(const char* name, ResourceType type, const char* ext)
{
    path_StepLoadingBar();
    char file[RESOURCE_PATH_SIZE];
    std::snprintf(file, sizeof(file), "%s.%s", name ? name : "", ext ? ext : "");
    return path_Resource(file, type);
}

void path_StepLoadingBar()
{
    front_LoadingBarAdvance(50);
}

int32_t path_ToLower(char* text)
{
    // The cast matters: tolower is undefined for the negative values a plain char can hold.
    for (; text && *text; text++)
        *text = (char)std::tolower((unsigned char)*text);
    return 0;
}

// The buffer must hold the whole file, since no capacity is checked; filesys_LoadFileMax is the
// form for a fixed buffer.
int32_t filesys_LoadFile(const char* path, void* buffer)
{
    IoHandle h = 0;
    if (!io_OpenRead(path, &h)) {
        filesys_MissingFile = 1;
        return 0;
    }
    int32_t size = io_GetSize(h);
    io_Read(&h, buffer, size, 0);
    io_Close(h);
    return size;
}

// The block comes from the given pool and passes to the caller. A missing file answers null,
// leaves size untouched and does not raise the missing-file flag.
void* filesys_LoadFilePool(const char* path, int32_t* size, int32_t pool)
{
    IoHandle h = 0;
    if (!io_OpenRead(path, &h))
        return nullptr;
    int32_t n = io_GetSize(h);
    void* block = memory_gCallocMemory(n, 1, pool, __LINE__, __FILE__);
    io_Read(&h, block, n, 0);
    if (size)
        *size = n;
    io_Close(h);
    return block;
}

int32_t filesys_FileSize(const char* path)
{
    const int32_t n = filesys_FileSizeIfPresent(path);
    return n < 0 ? 0 : n;
}

int32_t filesys_FileSizeIfPresent(const char* path)
{
    IoHandle h = 0;
    if (!io_OpenRead(path, &h))
        return -1;
    int32_t n = io_GetSize(h);
    io_Close(h);
    return n;
}

int32_t filesys_LoadFileMax(const char* path, void* buffer, int32_t capacity)
{
    IoHandle h = 0;
    if (!path || !io_OpenRead(path, &h)) {
        filesys_MissingFile = 1;
        return 0;
    }
    int32_t size = io_GetSize(h);
    int32_t n = size < capacity ? size : capacity;
    // Reads at most the capacity: a file of 100 bytes into a buffer of 64 asks for 64. An empty
    // file skips the read.
    int32_t got = n > 0 ? (int32_t)io_Read(&h, buffer, n, 0) : 0;
    io_Close(h);
    return got;
}
