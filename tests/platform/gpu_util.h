// Helpers of the GPU tests: waiting for a queue and reading images back.
#pragma once

#include "win32/win32.h"
#include <directx/d3d12.h>
#include <directx/d3dx12.h>
#include <dxguids/dxguids.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "d3d12/diagnostics.h"
#include "win32/win32.h"

namespace gpu_test {

using Microsoft::WRL::ComPtr;

// Signals a fresh fence on the queue and waits for it through an event.
inline void Drain(ID3D12Device* device, ID3D12CommandQueue* queue)
{
    ComPtr<ID3D12Fence> fence;
    ASSERT_EQ(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&fence)), S_OK);
    ASSERT_EQ(queue->Signal(fence.Get(), 1), S_OK);
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(fence->SetEventOnCompletion(1, e), S_OK);
    EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);
    CloseHandle(e);
    EXPECT_EQ(fence->GetCompletedValue(), 1u);
}

inline ComPtr<ID3D12Resource> Buffer(ID3D12Device* device, D3D12_HEAP_TYPE type, UINT64 size,
                                     D3D12_RESOURCE_STATES state)
{
    ComPtr<ID3D12Resource> r;
    D3D12_HEAP_PROPERTIES heap{type};
    D3D12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Buffer(size);
    EXPECT_EQ(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr, IID_PPV_ARGS(&r)),
              S_OK);
    return r;
}

// RGBA8 pixels of subresource 0 of a texture that is in COPY_SOURCE.
struct Image {
    UINT width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xAABBGGRR
    uint32_t At(UINT x, UINT y) const { return pixels[size_t(y) * width + x]; }
};

// Records the copy into list (which is open), executes it, waits and reads.
inline Image ReadBack(ID3D12Device* device, ID3D12CommandQueue* queue, ID3D12GraphicsCommandList* list,
                      ID3D12Resource* texture)
{
    Image img;
    D3D12_RESOURCE_DESC desc = texture->GetDesc();
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT fp{};
    UINT rows = 0;
    UINT64 rowSize = 0, total = 0;
    device->GetCopyableFootprints(&desc, 0, 1, 0, &fp, &rows, &rowSize, &total);
    auto rb = Buffer(device, D3D12_HEAP_TYPE_READBACK, total, D3D12_RESOURCE_STATE_COPY_DEST);
    CD3DX12_TEXTURE_COPY_LOCATION dst(rb.Get(), fp);
    CD3DX12_TEXTURE_COPY_LOCATION src(texture, 0);
    list->CopyTextureRegion(&dst, 0, 0, 0, &src, nullptr);
    EXPECT_EQ(list->Close(), S_OK);
    ID3D12CommandList* lists[] = {list};
    queue->ExecuteCommandLists(1, lists);
    Drain(device, queue);
    void* p = nullptr;
    EXPECT_EQ(rb->Map(0, nullptr, &p), S_OK);
    img.width = UINT(desc.Width);
    img.height = desc.Height;
    img.pixels.resize(size_t(img.width) * img.height);
    for (UINT y = 0; y < img.height; ++y)
        std::memcpy(&img.pixels[size_t(y) * img.width], static_cast<uint8_t*>(p) + size_t(y) * fp.Footprint.RowPitch,
                    size_t(img.width) * 4);
    rb->Unmap(0, nullptr);
    return img;
}

inline uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// Each channel within one step of the expected value.
inline ::testing::AssertionResult Near(uint32_t got, uint32_t want)
{
    for (int c = 0; c < 4; ++c) {
        int a = int((got >> (8 * c)) & 0xFF), b = int((want >> (8 * c)) & 0xFF);
        if (a - b > 1 || b - a > 1)
            return ::testing::AssertionFailure() << std::hex << "pixel 0x" << got << ", expected 0x" << want;
    }
    return ::testing::AssertionSuccess();
}

} // namespace gpu_test
