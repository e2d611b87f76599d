/*
 * Records, submits and presents one frame that only clears, using the device record's own
 * allocator and command list.
 */
#include "bench_support.h"

#include "d3d/d3dapp.h"
#include "tests/support/clear_frame.h"

#include <directx/d3dx12.h>
void bench_ClearAndPresent(CD3DApplication* app)
{
    DeviceRecord* r = app->deviceRecord;
    const float colour[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    UINT i = r->frameIndex;
    // An allocator may be reset only once the GPU has finished the commands recorded from it.
    app->WaitForGpu();
    r->commandAllocators[i]->Reset();
    r->commandList->Reset(r->commandAllocators[i], nullptr);
    RecordBackBufferClear(r, i, colour);
    // RecordBackBufferClear must leave the back buffer in the render target state, where this
    // barrier starts.
    auto toPresent = CD3DX12_RESOURCE_BARRIER::Transition(r->backBuffers[i], D3D12_RESOURCE_STATE_RENDER_TARGET,
                                                          D3D12_RESOURCE_STATE_PRESENT);
    r->commandList->ResourceBarrier(1, &toPresent);
    r->commandList->Close();
    ID3D12CommandList* lists[] = {r->commandList};
    r->commandQueue->ExecuteCommandLists(1, lists);
    r->Present();
    app->MoveToNextFrame();
}
