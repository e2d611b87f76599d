// Per-device upload memory of the tool kit: CPU-written, GPU-read blocks
// carved out of upload-heap pages. A page is reused once the GPU has passed
// the frame that last used it (Commit marks frame ends on the queue).
#pragma once

#include "win32/win32.h"
#include <directx/d3d12.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace DirectX {
inline namespace DX12 {

class GraphicsMemory;

// One block of upload memory; gives its space back when destroyed.
class GraphicsResource {
public:
    GraphicsResource() noexcept = default;
    ~GraphicsResource();
    GraphicsResource(GraphicsResource&& other) noexcept;
    GraphicsResource& operator=(GraphicsResource&& other) noexcept;
    GraphicsResource(const GraphicsResource&) = delete;
    GraphicsResource& operator=(const GraphicsResource&) = delete;

    void* Memory() const noexcept { return memory_; }
    D3D12_GPU_VIRTUAL_ADDRESS GpuAddress() const noexcept { return gpuAddress_; }
    ID3D12Resource* Resource() const noexcept { return resource_; }
    size_t ResourceOffset() const noexcept { return offset_; }
    size_t Size() const noexcept { return size_; }
    void Reset() noexcept;

private:
    friend class GraphicsMemory;
    struct Page* page_ = nullptr;
    void* memory_ = nullptr;
    D3D12_GPU_VIRTUAL_ADDRESS gpuAddress_ = 0;
    ID3D12Resource* resource_ = nullptr;
    size_t offset_ = 0;
    size_t size_ = 0;
};

// A block shared by several owners (the upload batch keeps one alive until
// its copy has run).
class SharedGraphicsResource {
public:
    SharedGraphicsResource() noexcept = default;
    SharedGraphicsResource(GraphicsResource&& resource);

    void* Memory() const noexcept { return block_ ? block_->Memory() : nullptr; }
    D3D12_GPU_VIRTUAL_ADDRESS GpuAddress() const noexcept { return block_ ? block_->GpuAddress() : 0; }
    ID3D12Resource* Resource() const noexcept { return block_ ? block_->Resource() : nullptr; }
    size_t ResourceOffset() const noexcept { return block_ ? block_->ResourceOffset() : 0; }
    size_t Size() const noexcept { return block_ ? block_->Size() : 0; }
    void Reset() noexcept { block_.reset(); }

private:
    std::shared_ptr<GraphicsResource> block_;
};

class GraphicsMemory {
public:
    explicit GraphicsMemory(ID3D12Device* device);
    ~GraphicsMemory();
    GraphicsMemory(const GraphicsMemory&) = delete;
    GraphicsMemory& operator=(const GraphicsMemory&) = delete;

    // A block of at least size bytes at the given power-of-two alignment;
    // an empty block when the upload memory cannot be made.
    GraphicsResource Allocate(size_t size, size_t alignment = 16);
    // Ends a frame: blocks freed so far are reused once the queue has run
    // past this point.
    void Commit(ID3D12CommandQueue* queue);

    // The upload memory of a device (the one made last for it); the tool
    // kit's drawing objects take their per-draw memory from it. Throws
    // std::logic_error when the device has none.
    static GraphicsMemory& Get(ID3D12Device* device);

    struct Impl;

private:
    std::unique_ptr<Impl> pImpl;
};

} // namespace DX12
} // namespace DirectX
