// The game's own frame cost, headless on written levels:
// - one game step (camera, then the level update: animation, the actors,
//   effects, the AI and the bodies) with 20 actors, two players and 18
//   guards, as a share of the 16.67 ms frame budget;
// - a typical frame of the sample's first story level at 1920 x 1080 on the
//   present Vulkan driver (the CPU driver in CI), against a frame that only
//   clears and presents on the same device.
#include "win32/win32.h"

#include "d3d/d3dapp.h"


#include <SDL.h>
#include <sys/resource.h>
#include <benchmark/benchmark.h>


#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actor.h"
#include "ai.h"
#include "camera.h"
#include "frontend/front.h"
#include "game.h"
#include "host/dbgtext.h"
#include "host/pad.h"
#include "host/sound.h"
#include "level.h"
#include "loader.h"
#include "bench_support.h"
#include "support/debugfont.h"
#include "support/gamefonts.h"
#include "support/headless_game.h"
#include "support/level_tree.h"
#include "support/tempdir.h"
#include "wHook.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;


uint8_t gKeys[SDL_NUM_SCANCODES];

// The host over the tree, the level started as the menus start it and run
// until it is live and its guards are up.
bool StartLevel(const std::string& base, int level, int players, std::string* error)
{
    if (!HeadlessGameStart(base, error))
        return false;
    HeadlessFreshProgram();
    std::memset(gKeys, 0, sizeof gKeys);
    pad_SetKeyStateSource(gKeys);
    pad_ClearEdges();
    front_Init(0);
    HeadlessFreshProgram();
    game_Record.PlayerCount = (uint8_t)players;
    LevelId = (LevelIdValue)level;
    game_Record.GameState = 3;
    for (int i = 0; i < 600 && !(game_Record.GameState == 6 && LevelLive && LevelFrameCounter > 60); ++i)
        game_MainLoopPass();
    if (game_Record.GameState != 6 || !LevelLive) {
        if (error)
            *error = "the level did not start";
        return false;
    }
    return true;
}

void StopLevel()
{
    pad_SetKeyStateSource(nullptr);
    HeadlessGameStop();
}

// User and system time of the whole process so far, in milliseconds.
double ProcessCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

int LiveActors()
{
    int n = 0;
    for (const ActorRecord& a : actor_Slots)
        if (a.object && !(a.object->flagWord & OBJECT_GONE))
            ++n;
    return n;
}

void BM_GameStepWith20Actors(benchmark::State& state)
{
    TempDir dir;
    const std::string res = dir.path() + "res";
    LevelTreeSpec spec;
    spec.shortName = loader_GetLevelNameOf(1);
    spec.players = true;
    CameraZone view{};
    view.pitch = 372;
    view.y = 1152;
    view.z = 1636;
    spec.zones[0] = view;
    AddGuardedEnemies(spec, 18);
    // Every guard awake at once.
    for (levelfile::PlacementSpec& p : spec.placements)
        p.halfSize = 0;
    if (!WriteLevelTree(res, spec) || !WriteHeadlessRunFiles(res)) {
        state.SkipWithError("the level tree could not be written");
        return;
    }
    // The HUD prints with the fonts a player has.
    for (const GameFont& f : kGameFonts)
        if (!CopyFontAs(f.source, res + "/font", f.name)) {
            state.SkipWithError("the fonts could not be copied");
            return;
        }
    std::string error;
    int actors = 0;
    double stepMs = 0.0, stepCpu = 0.0;
    {
        QuietOutput quiet;
        if (StartLevel(dir.path(), 1, 2, &error)) {
            actors = LiveActors();
            Clock::duration step{};
            for (auto _ : state) {
                // The frame of the in-game pass, the step alone timed.
                host_PumpMessages();
                host_BeginFrame();
                dbgtext_ResetCursor();
                const double c0 = ThreadCpuMs();
                const Clock::time_point t0 = Clock::now();
                camera_Frame();
                level_FrameUpdate();
                const Clock::duration d = Clock::now() - t0;
                stepCpu += ThreadCpuMs() - c0;
                step += d;
                state.SetIterationTime(std::chrono::duration<double>(d).count());
                front_FrameUpdate();
                ai_LevelHooks();
                host_EndFrame();
                sound_Update();
                level_EndFrame();
            }
            stepMs = std::chrono::duration<double, std::milli>(step).count() / (double)state.iterations();
        }
        StopLevel();
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["actors"] = actors;
    state.counters["stepMs"] = stepMs;
    // The step's own CPU time: less moved by other work on the machine.
    state.counters["stepCpuMs"] = stepCpu / (double)std::max<int64_t>(1, (int64_t)state.iterations());
    state.counters["budgetRatio"] = stepMs / kFrameBudgetMs;
}
BENCHMARK(BM_GameStepWith20Actors)->Iterations(240)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SampleStoryFrameOverClearAndPresent(benchmark::State& state)
{
#ifdef QVK_SAMPLE_PROGRAM
    TempDir dir;
    const std::string sample = std::string("'") + QVK_SAMPLE_PROGRAM + "' '" + dir.path() + "' > /dev/null";
    if (std::system(sample.c_str()) != 0) {
        state.SkipWithError("the sample tree could not be written");
        return;
    }
    std::string error;
    double frameMs = 0.0, clearMs = 0.0;
    unsigned width = 0, height = 0;
    {
        QuietOutput quiet;
        host_Application->width = 1920;
        host_Application->height = 1080;
        if (StartLevel(dir.path(), 1, 1, &error)) {
            CD3DApplication* app = host_Application;
            width = app->width;
            height = app->height;
            Clock::duration frame{}, clear{};
            double frameCpu = 0.0, clearCpu = 0.0;
            for (auto _ : state) {
                const double c0 = ProcessCpuMs();
                const Clock::time_point t0 = Clock::now();
                game_MainLoopPass();
                app->WaitForGpu();
                const Clock::time_point t1 = Clock::now();
                const double c1 = ProcessCpuMs();
                bench_ClearAndPresent(app);
                app->WaitForGpu();
                clear += Clock::now() - t1;
                frame += t1 - t0;
                clearCpu += ProcessCpuMs() - c1;
                frameCpu += c1 - c0;
            }
            const double n = (double)state.iterations();
            frameMs = std::chrono::duration<double, std::milli>(frame).count() / n;
            clearMs = std::chrono::duration<double, std::milli>(clear).count() / n;
            // The CPU time of all threads (the CPU driver's among them): far
            // less moved by the machine's load than the wall clock.
            state.counters["frameCpuMs"] = frameCpu / n;
            state.counters["clearCpuMs"] = clearCpu / n;
        }
        StopLevel();
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["width"] = width;
    state.counters["height"] = height;
    state.counters["frameMs"] = frameMs;
    state.counters["clearMs"] = clearMs;
    state.counters["ratio"] = clearMs > 0.0 ? frameMs / clearMs : 0.0;
#else
    state.SkipWithError("built without the sample generator");
#endif
}
BENCHMARK(BM_SampleStoryFrameOverClearAndPresent)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
