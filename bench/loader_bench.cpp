// The whole load of the sample's first story level against reading the same
// files from disk. The ratio of the two is the loader's own cost; the load
// should take little more than its reads. Beside them the stages of the load
// one by one, with the share each takes of the whole.
#include "bench_support.h"
#include "d3d/d3dapp.h"
#include "fbx/ufbx.h"
#include "filesys.h"
#include "frontend/front.h"
#include "game.h"
#include "host/texture.h"
#include "levelfile.h"
#include "loader.h"
#include "memory.h"
#include "support/level_tree.h"
#include "support/tempdir.h"
#include "wHook.h"
#include "world.h"

#include <SDL.h>
#include <benchmark/benchmark.h>


#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {


struct LoaderBench {
    TempDir dir;
    std::string base = dir.path();
    std::vector<std::string> files;
    bool ready = false;

    LoaderBench()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (host_Application->Create(nullptr, nullptr) != S_OK)
            return;
        LevelTreeSpec spec;
        spec.shortName = "feyl";
        const int j = 20;
        spec.models = {{std::string("a_") + loader_GetLevelAnimName(j) + ".baf", loader_GetModelName(j),
                        loader_GetAnimSetName(loader_ModelRecords[j].animSet)}};
        for (int i = 0; loader_PowerupNames[i]; ++i)
            if (loader_PowerupNames[i][0])
                spec.pickups.push_back(loader_PowerupNames[i]);
        if (!WriteLevelTree(base + "res", spec))
            return;
        for (const auto& e : std::filesystem::recursive_directory_iterator(base + "res"))
            if (e.is_regular_file())
                files.push_back(e.path().string());
        path_SetBaseForTesting(base.c_str());
        memory_UninstallAllForTesting();
        memory_Init();
        ready = true;
    }
    ~LoaderBench()
    {
        path_SetBaseForTesting(nullptr);
        QuietOutput quiet;
        texture_Flush(~MATERIAL_RUN);
        host_ClearMaterialCache();
        host_Application->ReleaseDevice();
        host_Application->windowHandle = nullptr;
        host_Application->ready = 0;
        SDL_Quit();
    }

    // What the level start does before the loader runs.
    void Reset()
    {
        texture_Flush(0xF8E);
        for (int p = 1; p <= 3; ++p)
            memory_ResetPool(p);
        filesys_FreeLevelTables();
        std::memset(&level_Record, 0, sizeof level_Record);
        world_ClearGrid();
        loader_ClearTables();
    }
};

LoaderBench& Bench()
{
    static LoaderBench b;
    return b;
}

void BM_LoadLevel(benchmark::State& state)
{
    LoaderBench& b = Bench();
    if (!b.ready) {
        state.SkipWithError("no device or sample tree");
        return;
    }
    LevelId = 1;
    {
        QuietOutput quiet;
        for (auto _ : state) {
            state.PauseTiming();
            b.Reset();
            state.ResumeTiming();
            loader_LoadLevel();
        }
        b.Reset();
    }
    LevelId = 0;
}
BENCHMARK(BM_LoadLevel)->Unit(benchmark::kMillisecond);

// The whole load, then its stages run one by one as the loader runs them:
// the level file (with its textures), the pick-up models and the level's
// animation sets (with their textures), the FBX scene, and the mesh build
// (with the level-mesh textures). Then the textures the stages made are made
// again on their own, uploads included, for the share that textures take of
// the stages they belong to. Each counter is its share of the whole load in
// per cent; "other" is what the whole load spends besides these stages.
void BM_LoadLevelStages(benchmark::State& state)
{
    LoaderBench& b = Bench();
    if (!b.ready) {
        state.SkipWithError("no device or sample tree");
        return;
    }
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double whole = 0, levelFile = 0, models = 0, scene = 0, meshes = 0, textures = 0;
    LevelId = 1;
    {
        QuietOutput quiet;
        const std::string fbx = b.base + "res/level/jpx/feyl/feyl.fbx";
        for (auto _ : state) {
            b.Reset();
            Clock::time_point t = Clock::now();
            loader_LoadLevel();
            whole += ms(Clock::now() - t);

            b.Reset();
            t = Clock::now();
            filesys_ReadLevel("feyl", "v3d");
            Clock::time_point t1 = Clock::now();
            loader_LoadPowerupModels();
            loader_LoadLevelAnims(LevelId);
            Clock::time_point t2 = Clock::now();
            ufbx_load_opts opts{};
            opts.target_axes = {UFBX_COORDINATE_AXIS_POSITIVE_X, UFBX_COORDINATE_AXIS_POSITIVE_Y,
                                UFBX_COORDINATE_AXIS_NEGATIVE_Z};
            opts.target_unit_meters = 1.0;
            ufbx_scene* loaded = ufbx_load_file(fbx.c_str(), &opts, nullptr);
            Clock::time_point t3 = Clock::now();
            host_BuildLevelMeshes(loaded);
            Clock::time_point t4 = Clock::now();
            levelFile += ms(t1 - t);
            models += ms(t2 - t1);
            scene += ms(t3 - t2);
            meshes += ms(t4 - t3);

            // The textures once more, each as its stage made it.
            std::vector<std::pair<std::string, uint32_t>> made;
            for (const MaterialSlot& m : texture_MaterialTable)
                if (m.texture && (m.type & 0xF8Eu) && m.fileName[0])
                    made.emplace_back(m.fileName, m.type);
            texture_Flush(0xF8E);
            host_ClearMaterialCache();
            t = Clock::now();
            for (const auto& [name, type] : made)
                host_CreateMaterialHandle(name.c_str(), type, 0);
            textures += ms(Clock::now() - t);
            host_BuildLevelMeshes(nullptr);
            ufbx_free_scene(loaded);
        }
        b.Reset();
    }
    LevelId = 0;
    const double n = (double)state.iterations();
    auto share = [&](double v) { return whole > 0 ? 100.0 * v / whole : 0.0; };
    state.counters["wholeMs"] = whole / n;
    state.counters["levelFile%"] = share(levelFile);
    state.counters["modelsAndSets%"] = share(models);
    state.counters["fbxScene%"] = share(scene);
    state.counters["meshBuild%"] = share(meshes);
    state.counters["textures%"] = share(textures);
    state.counters["other%"] = share(whole - levelFile - models - scene - meshes);
}
BENCHMARK(BM_LoadLevelStages)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadLevelFiles(benchmark::State& state)
{
    LoaderBench& b = Bench();
    if (!b.ready) {
        state.SkipWithError("no device or sample tree");
        return;
    }
    std::vector<char> buffer;
    size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const std::string& f : b.files) {
            std::FILE* in = std::fopen(f.c_str(), "rb");
            if (!in)
                continue;
            std::fseek(in, 0, SEEK_END);
            buffer.resize((size_t)std::ftell(in));
            std::fseek(in, 0, SEEK_SET);
            total += std::fread(buffer.data(), 1, buffer.size(), in);
            std::fclose(in);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["bytes"] = (double)total;
}
BENCHMARK(BM_ReadLevelFiles)->Unit(benchmark::kMillisecond);

} // namespace
