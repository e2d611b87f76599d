// The tool kit's shared render states: fixed state descriptions and a
// shader-visible sampler heap with the clamped point and linear samplers.
#pragma once

#include "win32/win32.h"
#include <directx/d3d12.h>

namespace DirectX {
inline namespace DX12 {

class CommonStates {
public:
    explicit CommonStates(ID3D12Device* device);
    ~CommonStates();
    CommonStates(const CommonStates&) = delete;
    CommonStates& operator=(const CommonStates&) = delete;

    // Colour and alpha: source alpha / inverse source alpha, added.
    static const D3D12_BLEND_DESC NonPremultiplied;
    // No depth test, no depth writes.
    static const D3D12_DEPTH_STENCIL_DESC DepthNone;
    // Solid, back faces culled, clockwise front faces.
    static const D3D12_RASTERIZER_DESC CullCounterClockwise;

    D3D12_GPU_DESCRIPTOR_HANDLE PointClamp() const;
    D3D12_GPU_DESCRIPTOR_HANDLE LinearClamp() const;
    ID3D12DescriptorHeap* Heap() const { return heap_; }

private:
    ID3D12DescriptorHeap* heap_ = nullptr;
    UINT increment_ = 0;
};

} // namespace DX12
} // namespace DirectX
