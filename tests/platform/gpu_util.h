// Helpers of the GPU tests: waiting for a queue, running commands and reading
// images back.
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

// A committed buffer; null, with a failure, where it cannot be made.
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

// Records commands on a list of their own, runs them and waits for the
// queue; the list and its allocator go even where an assertion fails.
template <class F> void RunCommands(ID3D12Device* device, ID3D12CommandQueue* queue, F record)
{
    ComPtr<ID3D12CommandAllocator> alloc;
    ComPtr<ID3D12GraphicsCommandList> cl;
    ASSERT_EQ(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&alloc)), S_OK);
    ASSERT_EQ(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, alloc.Get(), nullptr, IID_PPV_ARGS(&cl)),
              S_OK);
    record(cl.Get());
    ASSERT_EQ(cl->Close(), S_OK);
    ID3D12CommandList* lists[] = {cl.Get()};
    queue->ExecuteCommandLists(1, lists);
    Drain(device, queue);
}

// A read-back buffer laid out for subresource 0 of a texture.
struct ReadBackBuffer {
    ComPtr<ID3D12Resource> buffer;  // null (with a failure) where it cannot be made
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{};
    UINT width = 0, height = 0;
    UINT rows = 0;
    UINT64 rowBytes = 0;

    ReadBackBuffer(ID3D12Device* device, ID3D12Resource* texture)
    {
        D3D12_RESOURCE_DESC desc = texture->GetDesc();
        UINT64 total = 0;
        device->GetCopyableFootprints(&desc, 0, 1, 0, &layout, &rows, &rowBytes, &total);
        width = UINT(desc.Width);
        height = desc.Height;
        buffer = Buffer(device, D3D12_HEAP_TYPE_READBACK, total, D3D12_RESOURCE_STATE_COPY_DEST);
    }

    // Records the copy of the texture, which is in COPY_SOURCE.
    void Copy(ID3D12GraphicsCommandList* list, ID3D12Resource* texture) const
    {
        if (!buffer)
            return;
        CD3DX12_TEXTURE_COPY_LOCATION dst(buffer.Get(), layout);
        CD3DX12_TEXTURE_COPY_LOCATION src(texture, 0);
        list->CopyTextureRegion(&dst, 0, 0, 0, &src, nullptr);
    }

    // Once the copy has run: the rows of rowBytes each, top down (none
    // without a buffer).
    std::vector<uint8_t> Rows() const
    {
        std::vector<uint8_t> out;
        void* mapped = nullptr;
        if (!buffer)
            return out;
        EXPECT_EQ(buffer->Map(0, nullptr, &mapped), S_OK);
        if (!mapped)
            return out;
        out.resize(size_t(rowBytes) * rows);
        for (UINT r = 0; r < rows; r++)
            std::memcpy(&out[size_t(r) * rowBytes],
                        static_cast<uint8_t*>(mapped) + layout.Offset + size_t(r) * layout.Footprint.RowPitch,
                        size_t(rowBytes));
        buffer->Unmap(0, nullptr);
        return out;
    }
};

// RGBA8 pixels of subresource 0 of a texture that is in COPY_SOURCE.
struct Image {
    UINT width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xAABBGGRR
    // 0 outside (an image that could not be read has no pixels).
    uint32_t At(UINT x, UINT y) const
    {
        return x < width && y < height ? pixels[size_t(y) * width + x] : 0;
    }
};

inline Image ImageOf(const ReadBackBuffer& rb)
{
    Image img;
    const std::vector<uint8_t> rows = rb.Rows();
    if (rows.empty())
        return img;
    img.width = rb.width;
    img.height = rb.height;
    img.pixels.resize(size_t(img.width) * img.height);
    for (UINT y = 0; y < img.height; ++y)
        std::memcpy(&img.pixels[size_t(y) * img.width], &rows[size_t(y) * rb.rowBytes], size_t(img.width) * 4);
    return img;
}

// Records the copy into list (which is open), executes it, waits and reads.
inline Image ReadBack(ID3D12Device* device, ID3D12CommandQueue* queue, ID3D12GraphicsCommandList* list,
                      ID3D12Resource* texture)
{
    ReadBackBuffer rb(device, texture);
    rb.Copy(list, texture);
    EXPECT_EQ(list->Close(), S_OK);
    ID3D12CommandList* lists[] = {list};
    queue->ExecuteCommandLists(1, lists);
    Drain(device, queue);
    return ImageOf(rb);
}

// The pixels of a texture in the given state, read on a list of its own;
// the texture is left in that state.
inline Image ReadTexture(ID3D12Device* device, ID3D12CommandQueue* queue, ID3D12Resource* texture,
                         D3D12_RESOURCE_STATES state)
{
    ReadBackBuffer rb(device, texture);
    RunCommands(device, queue, [&](ID3D12GraphicsCommandList* cl) {
        auto to = CD3DX12_RESOURCE_BARRIER::Transition(texture, state, D3D12_RESOURCE_STATE_COPY_SOURCE);
        cl->ResourceBarrier(1, &to);
        rb.Copy(cl, texture);
        auto back = CD3DX12_RESOURCE_BARRIER::Transition(texture, D3D12_RESOURCE_STATE_COPY_SOURCE, state);
        cl->ResourceBarrier(1, &back);
    });
    return ImageOf(rb);
}

// A device of its own, with a direct queue and an open command list;
// nothing of the GPU is left at the end.
class ListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        errorsBefore = qvkgpu::ValidationErrorCount();
        ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)), S_OK);
        D3D12_COMMAND_QUEUE_DESC qd{D3D12_COMMAND_LIST_TYPE_DIRECT};
        ASSERT_EQ(device->CreateCommandQueue(&qd, IID_PPV_ARGS(&queue)), S_OK);
        ASSERT_EQ(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&allocator)), S_OK);
        ASSERT_EQ(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator.Get(), nullptr,
                                            IID_PPV_ARGS(&list)),
                  S_OK);
    }

    // After what the test made of its own.
    void TearDown() override
    {
        list.Reset();
        allocator.Reset();
        queue.Reset();
        device.Reset();
        EXPECT_EQ(qvkgpu::LiveObjectCount(), 0) << qvkgpu::DescribeLiveObjects();
        EXPECT_EQ(qvkgpu::ValidationErrorCount(), errorsBefore);
    }

    uint32_t errorsBefore = 0;
    ComPtr<ID3D12Device> device;
    ComPtr<ID3D12CommandQueue> queue;
    ComPtr<ID3D12CommandAllocator> allocator;
    ComPtr<ID3D12GraphicsCommandList> list;
};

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
