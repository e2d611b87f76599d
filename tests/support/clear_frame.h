// The clear of a back buffer as the shell's frame starts it, recorded on the
// record's open list, for the tests and benchmarks that draw frames by hand.
#pragma once

#include "d3d/d3dapp.h"

#include <directx/d3dx12.h>

// Back buffer i goes from PRESENT to render target, bound with the depth
// buffer, and both are cleared (the colour to colour, the depth to 1).
inline void RecordBackBufferClear(DeviceRecord* r, UINT i, const float colour[4])
{
    auto toTarget = CD3DX12_RESOURCE_BARRIER::Transition(r->backBuffers[i], D3D12_RESOURCE_STATE_PRESENT,
                                                         D3D12_RESOURCE_STATE_RENDER_TARGET);
    r->commandList->ResourceBarrier(1, &toTarget);
    D3D12_CPU_DESCRIPTOR_HANDLE rtv{r->rtvHeap->GetCPUDescriptorHandleForHeapStart().ptr +
                                    SIZE_T(i) * r->rtvDescriptorSize};
    D3D12_CPU_DESCRIPTOR_HANDLE dsv = r->dsvHeap->GetCPUDescriptorHandleForHeapStart();
    r->commandList->OMSetRenderTargets(1, &rtv, FALSE, &dsv);
    r->commandList->ClearRenderTargetView(rtv, colour, 0, nullptr);
    r->commandList->ClearDepthStencilView(dsv, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
}
