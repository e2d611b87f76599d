// Clear and present one 1920 x 1080 frame through the renderer's device
// record, headless (frames per second = items per second).
#include <benchmark/benchmark.h>

#include "d3d/d3dapp.h"

#include <directx/d3dx12.h>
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
        DeviceRecord* r = app.deviceRecord;
        const float colour[4] = {0.1f, 0.2f, 0.3f, 1.0f};
        for (auto _ : state) {
            UINT i = r->frameIndex;
            app.WaitForGpu();
            r->commandAllocators[i]->Reset();
            r->commandList->Reset(r->commandAllocators[i], nullptr);
            auto toTarget = CD3DX12_RESOURCE_BARRIER::Transition(r->backBuffers[i], D3D12_RESOURCE_STATE_PRESENT,
                                                                 D3D12_RESOURCE_STATE_RENDER_TARGET);
            r->commandList->ResourceBarrier(1, &toTarget);
            D3D12_CPU_DESCRIPTOR_HANDLE rtv{r->rtvHeap->GetCPUDescriptorHandleForHeapStart().ptr +
                                            SIZE_T(i) * r->rtvDescriptorSize};
            D3D12_CPU_DESCRIPTOR_HANDLE dsv = r->dsvHeap->GetCPUDescriptorHandleForHeapStart();
            r->commandList->OMSetRenderTargets(1, &rtv, FALSE, &dsv);
            r->commandList->ClearRenderTargetView(rtv, colour, 0, nullptr);
            r->commandList->ClearDepthStencilView(dsv, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
            auto toPresent = CD3DX12_RESOURCE_BARRIER::Transition(r->backBuffers[i], D3D12_RESOURCE_STATE_RENDER_TARGET,
                                                                  D3D12_RESOURCE_STATE_PRESENT);
            r->commandList->ResourceBarrier(1, &toPresent);
            r->commandList->Close();
            ID3D12CommandList* lists[] = {r->commandList};
            r->commandQueue->ExecuteCommandLists(1, lists);
            r->Present();
            app.MoveToNextFrame();
        }
        app.WaitForGpu();
        state.SetItemsProcessed(state.iterations());
    }
    delete app.deviceRecord; // destroys the window and quits SDL
    app.deviceRecord = nullptr; // the application's destructor would release it again
}

} // namespace

BENCHMARK(BM_ClearAndPresent1080)->Unit(benchmark::kMillisecond)->UseRealTime();
