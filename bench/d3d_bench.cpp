// Clear and present one 1920 x 1080 frame through the renderer's device
// record, headless (frames per second = items per second).
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "d3d/d3dapp.h"

#include <SDL.h>

#include <cstdlib>

namespace {

void BM_ClearAndPresent1080(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no SDL video");
        return;
    }
    CD3DApplication app;
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, int(app.width), int(app.height), SDL_WINDOW_HIDDEN);
    app.deviceRecord = new DeviceRecord;
    app.deviceRecord->sdlWindow = window;
    app.windowHandle = window;
    if (!window || FAILED(app.InitDevice(window))) {
        state.SkipWithError("no device");
    } else {
        for (auto _ : state)
            bench_ClearAndPresent(&app);
        app.WaitForGpu();
        state.SetItemsProcessed(state.iterations());
    }
    delete app.deviceRecord; // destroys the window and quits SDL
    app.deviceRecord = nullptr; // the application's destructor would release it again
}

} // namespace

BENCHMARK(BM_ClearAndPresent1080)->Unit(benchmark::kMillisecond)->UseRealTime();
