#include "support.h"

#include "d3d/levelmesh.h"
#include "filesys.h"
#include "game.h"
#include "hitzone.h"
#include "host/texture.h"
#include "host/texture2d.h"
#include "model.h"
#include "shot.h"
#include "memory.h"
#include "support/images.h"
#include "win32/IO.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

const std::string& FuzzFolder()
{
    // Never destroyed, so that the exit handler below can still use it.
    static const std::string& folder = *new std::string([] {
        // In memory where the machine has it: targets write files every
        // input, and a disk's file system flushes each rewritten file.
        char shm[] = "/dev/shm/qvk-fuzz-XXXXXX", tmp[] = "/tmp/qvk-fuzz-XXXXXX";
        const char* made = mkdtemp(shm);
        if (!made)
            made = mkdtemp(tmp);
        std::string f = std::string(made ? made : "/tmp") + "/";
        path_SetBaseForTesting(f.c_str());
        std::atexit([] { std::error_code ec; std::filesystem::remove_all(FuzzFolder(), ec); });
        card_SetRoot(f.c_str());
        return f;
    }());
    return folder;
}

std::string FuzzWrite(const std::string& relative, const uint8_t* data, size_t size)
{
    std::string path = FuzzFolder() + relative;
    for (size_t i = FuzzFolder().size(); i < path.size(); i++)
        if (path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0755);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

void FuzzWriteTexture(const std::string& relative)
{
    FuzzWrite(relative, nullptr, 0);
    WriteTga(FuzzFolder() + relative, TestImage(2, 2));
}

void FuzzFreshPools()
{
    static bool installed = false;
    if (!installed) {
        memory_Init();
        installed = true;
    }
    for (int i = 0; i < MEMORY_POOL_COUNT; i++)
        memory_ResetPool(i);
}

void FuzzFlushMaterials()
{
    static uint32_t inputs = 0;
    if (++inputs % 256)
        return;
    texture_Flush(0xFFFFFFFF);
    host_ClearMaterialCache();
}

void FuzzFireEveryType()
{
    for (int32_t type = 0; type < SHOT_TYPES; type++) {
        const FixedVec3 from{100, -200, 300, 0}, to{(int16_t)(type * 97), 50, -400, 0};
        const FixedVec3 velocity{3, 4, 5, (int16_t)(type & 1 ? 0x5432 : 0)};
        if (Projectile* p = shot_Alloc(type))
            shot_Fire(p, nullptr, &from, &to, &velocity);
    }
}

namespace {

bool ZonesPlaceable(const ModelFilePart* records, int32_t index, uint32_t* held)
{
    const ModelFilePart& r = records[index];
    const int32_t placed = hitzone_CheckId(r.partId(), *held);
    if (placed < 0)
        return false;
    if (placed > 0)
        *held |= 1u << (r.partId() & HITZONE_NUMBER_MASK);
    for (int16_t k = 0; k < r.childCount(); k++)
        if (!ZonesPlaceable(records, r.child(k), held))
            return false;
    return true;
}

} // namespace

bool FuzzZonesPlaceable(const uint8_t* model)
{
    uint32_t held = 0;
    return ZonesPlaceable((const ModelFilePart*)model, 1, &held);
}

void FuzzQuietFolder()
{
    FuzzFolder();
    if (!std::freopen("/dev/null", "w", stdout))
        return;
}

void FuzzLevelMeshes(const ufbx_scene* scene, int32_t level, const std::function<void(const LevelMeshRecord&)>& check)
{
    static Texture* fallback = [] {
        Texture* t = new Texture("o_default.tga");
        t->srvIndex = 0;
        return t;
    }();
    LevelId = level;
    game_Record.ActiveLevelId = level;
    std::vector<LevelMeshRecord*> opaque, transparent, glass;
    d3d_BuildLevelMeshLists(scene, fallback, &opaque, &transparent, &glass);
    for (auto* list : {&opaque, &transparent, &glass})
        for (LevelMeshRecord* record : *list) {
            check(*record);
            delete record;
        }
    host_ClearMaterialCache();
}
