// Records resource uploads and state transitions on a command list of its
// own and submits them together; End hands back a future that completes when
// the GPU has run them.
#pragma once

#include "win32/win32.h"
#include <directx/d3d12.h>

#include <cstdint>
#include <future>
#include <memory>

#include "dxtk/GraphicsMemory.h"

namespace DirectX {

class ResourceUploadBatch {
public:
    explicit ResourceUploadBatch(ID3D12Device* device);
    ~ResourceUploadBatch();
    ResourceUploadBatch(const ResourceUploadBatch&) = delete;
    ResourceUploadBatch& operator=(const ResourceUploadBatch&) = delete;

    void Begin(D3D12_COMMAND_LIST_TYPE type = D3D12_COMMAND_LIST_TYPE_DIRECT);
    // Copies subresources through an upload buffer that lives until End's
    // work is done. The resource must be in COPY_DEST.
    void Upload(ID3D12Resource* resource, uint32_t subresourceIndexStart,
                const D3D12_SUBRESOURCE_DATA* subresources, uint32_t numSubresources);
    // Copies a block of upload memory into the start of a buffer.
    void Upload(ID3D12Resource* resource, const SharedGraphicsResource& buffer);
    // Copies one subresource from an upload buffer that the caller has
    // filled with its rows as the layout places them; the batch keeps a
    // reference to the buffer until End's work is done.
    void Upload(ID3D12Resource* resource, uint32_t subresourceIndex, ID3D12Resource* filled,
                const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& layout);
    void Transition(ID3D12Resource* resource, D3D12_RESOURCE_STATES before, D3D12_RESOURCE_STATES after);
    std::future<void> End(ID3D12CommandQueue* queue);

    ID3D12Device* GetDevice() const noexcept;

    struct Impl;

private:
    std::unique_ptr<Impl> pImpl;
};

} // namespace DirectX
