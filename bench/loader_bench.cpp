// The whole load of the sample's first story level against reading the same
// files from disk. The ratio of the two is the loader's own cost; the load
// should take little more than its reads.
#include "d3d/d3dapp.h"
#include "filesys.h"
#include "frontend/front.h"
#include "game.h"
#include "host/texture.h"
#include "levelfile.h"
#include "loader.h"
#include "memory.h"
#include "support/level_tree.h"
#include "support/tempdir.h"
#include "world.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The texture code's diagnostics go to the void while a benchmark runs.
struct Quiet {
    int out = dup(1), err = dup(2);
    Quiet()
    {
        std::fflush(stdout);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
    ~Quiet()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(out, 1);
        dup2(err, 2);
        close(out);
        close(err);
    }
};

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
        Quiet quiet;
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
        Quiet quiet;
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
