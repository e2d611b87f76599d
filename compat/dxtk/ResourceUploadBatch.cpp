#include "dxtk/ResourceUploadBatch.h"

#include <directx/d3dx12.h>
#include <dxguids/dxguids.h>

#include <deque>
#include <stdexcept>
#include <vector>

#include "win32/win32.h"

namespace DirectX {

namespace {

// What one End keeps alive until the GPU has run the batch.
struct InFlight {
    std::vector<ID3D12Resource*> resources;
    std::vector<SharedGraphicsResource> memory;
    // Batches before this one whose own signal failed: done when this is.
    std::vector<std::shared_ptr<InFlight>> earlier;
    ~InFlight()
    {
        for (auto* r : resources)
            r->Release();
    }
};

} // namespace

struct ResourceUploadBatch::Impl {
    // A command list with its allocator, free again once the GPU has passed
    // the fence value of the batch last recorded on it.
    struct Recorder {
        ID3D12CommandAllocator* allocator = nullptr;
        ID3D12GraphicsCommandList* list = nullptr;
        UINT64 fenceValue = 0;
    };

    ID3D12Device* device = nullptr;
    std::deque<Recorder> recorders;
    Recorder* current = nullptr;
    ID3D12GraphicsCommandList* list = nullptr;
    ID3D12Fence* fence = nullptr;
    UINT64 fenceValue = 0;
    D3D12_COMMAND_LIST_TYPE type = D3D12_COMMAND_LIST_TYPE_DIRECT;
    bool inBegin = false;
    std::shared_ptr<InFlight> tracked;
    // The batches ended and not yet waited for, oldest first: a batch may
    // begin while earlier ones still run.
    std::deque<std::pair<UINT64, std::shared_future<void>>> running;
    // Batches whose signal failed, kept for the next batch that signals,
    // and the queue they ran on.
    std::vector<std::shared_ptr<InFlight>> unsignalled;
    ID3D12CommandQueue* unsignalledQueue = nullptr;

    void ReleaseRecorders()
    {
        for (Recorder& r : recorders) {
            if (r.list)
                r.list->Release();
            if (r.allocator)
                r.allocator->Release();
        }
        recorders.clear();
    }

    ~Impl()
    {
        for (auto& b : running)
            b.second.wait();
        // Batches that never signalled: one more signal behind them, waited
        // for, before their lists and buffers go.
        if (!unsignalled.empty() && unsignalledQueue && SUCCEEDED(unsignalledQueue->Signal(fence, ++fenceValue)) &&
            fence->GetCompletedValue() < fenceValue) {
            HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
            if (SUCCEEDED(fence->SetEventOnCompletion(fenceValue, e)))
                WaitForSingleObject(e, INFINITE);
            CloseHandle(e);
        }
        unsignalled.clear();
        if (unsignalledQueue)
            unsignalledQueue->Release();
        ReleaseRecorders();
        if (fence)
            fence->Release();
        device->Release();
    }
};

ResourceUploadBatch::ResourceUploadBatch(ID3D12Device* device) : pImpl(std::make_unique<Impl>())
{
    pImpl->device = device;
    device->AddRef();
}

ResourceUploadBatch::~ResourceUploadBatch() = default;

ID3D12Device* ResourceUploadBatch::GetDevice() const noexcept { return pImpl->device; }

void ResourceUploadBatch::Begin(D3D12_COMMAND_LIST_TYPE type)
{
    Impl& m = *pImpl;
    if (m.inBegin)
        throw std::logic_error("ResourceUploadBatch::Begin called twice");
    if (!m.fence && FAILED(m.device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&m.fence))))
        throw std::runtime_error("ResourceUploadBatch: no fence");
    // The batches the GPU has finished give back their upload buffers.
    const UINT64 completed = m.fence->GetCompletedValue();
    while (!m.running.empty() && m.running.front().first <= completed) {
        m.running.front().second.wait();
        m.running.pop_front();
    }
    if (m.type != type) {
        for (auto& b : m.running)
            b.second.wait();
        m.running.clear();
        m.ReleaseRecorders();
    }
    m.type = type;
    Impl::Recorder* free = nullptr;
    for (Impl::Recorder& r : m.recorders)
        if (r.fenceValue <= completed) {
            free = &r;
            break;
        }
    if (free) {
        if (FAILED(free->allocator->Reset()) || FAILED(free->list->Reset(free->allocator, nullptr)))
            throw std::runtime_error("ResourceUploadBatch: command list reset failed");
    } else {
        Impl::Recorder r;
        if (FAILED(m.device->CreateCommandAllocator(type, IID_PPV_ARGS(&r.allocator))) ||
            FAILED(m.device->CreateCommandList(0, type, r.allocator, nullptr, IID_PPV_ARGS(&r.list)))) {
            if (r.allocator)
                r.allocator->Release();
            throw std::runtime_error("ResourceUploadBatch: no command list");
        }
        m.recorders.push_back(r);
        free = &m.recorders.back();
    }
    m.current = free;
    m.list = free->list;
    m.tracked = std::make_shared<InFlight>();
    m.inBegin = true;
}

void ResourceUploadBatch::Upload(ID3D12Resource* resource, uint32_t first, const D3D12_SUBRESOURCE_DATA* data,
                                 uint32_t count)
{
    Impl& m = *pImpl;
    if (!m.inBegin)
        throw std::logic_error("ResourceUploadBatch::Upload outside Begin/End");
    UINT64 size = GetRequiredIntermediateSize(resource, first, count);
    D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_UPLOAD};
    D3D12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Buffer(size);
    ID3D12Resource* upload = nullptr;
    if (FAILED(m.device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_GENERIC_READ,
                                                 nullptr, IID_PPV_ARGS(&upload))))
        throw std::runtime_error("ResourceUploadBatch: no upload buffer");
    m.tracked->resources.push_back(upload);
    UpdateSubresources(m.list, resource, upload, 0, first, count, data);
}

void ResourceUploadBatch::Upload(ID3D12Resource* resource, const SharedGraphicsResource& buffer)
{
    Impl& m = *pImpl;
    if (!m.inBegin)
        throw std::logic_error("ResourceUploadBatch::Upload outside Begin/End");
    m.list->CopyBufferRegion(resource, 0, buffer.Resource(), buffer.ResourceOffset(), buffer.Size());
    m.tracked->memory.push_back(buffer);
}

void ResourceUploadBatch::Upload(ID3D12Resource* resource, uint32_t subresourceIndex, ID3D12Resource* filled,
                                 const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& layout)
{
    Impl& m = *pImpl;
    if (!m.inBegin)
        throw std::logic_error("ResourceUploadBatch::Upload outside Begin/End");
    filled->AddRef();
    m.tracked->resources.push_back(filled);
    CD3DX12_TEXTURE_COPY_LOCATION dst(resource, subresourceIndex);
    CD3DX12_TEXTURE_COPY_LOCATION src(filled, layout);
    m.list->CopyTextureRegion(&dst, 0, 0, 0, &src, nullptr);
}

void ResourceUploadBatch::Transition(ID3D12Resource* resource, D3D12_RESOURCE_STATES before,
                                     D3D12_RESOURCE_STATES after)
{
    Impl& m = *pImpl;
    if (!m.inBegin)
        throw std::logic_error("ResourceUploadBatch::Transition outside Begin/End");
    if (before == after)
        return;
    D3D12_RESOURCE_BARRIER b = CD3DX12_RESOURCE_BARRIER::Transition(resource, before, after);
    m.list->ResourceBarrier(1, &b);
}

std::future<void> ResourceUploadBatch::End(ID3D12CommandQueue* queue)
{
    Impl& m = *pImpl;
    if (!m.inBegin)
        throw std::logic_error("ResourceUploadBatch::End without Begin");
    m.inBegin = false;
    if (FAILED(m.list->Close()))
        throw std::runtime_error("ResourceUploadBatch: command list close failed");
    ID3D12CommandList* lists[] = {m.list};
    queue->ExecuteCommandLists(1, lists);
    UINT64 value = ++m.fenceValue;
    // The list runs from here on: its recorder stays taken until the fence
    // passes this value.
    m.current->fenceValue = value;
    std::shared_ptr<InFlight> tracked = std::move(m.tracked);
    if (FAILED(queue->Signal(m.fence, value))) {
        // Nothing will mark this value; the queue runs in order, so a later
        // batch's signal, once reached, says that this one is done too. Until
        // then its recorder is not reused and its buffers are kept.
        m.unsignalled.push_back(std::move(tracked));
        if (!m.unsignalledQueue) {
            queue->AddRef();
            m.unsignalledQueue = queue;
        }
        throw std::runtime_error("ResourceUploadBatch: fence signal failed");
    }
    for (std::shared_ptr<InFlight>& earlier : m.unsignalled)
        tracked->earlier.push_back(std::move(earlier));
    m.unsignalled.clear();
    m.fence->AddRef();
    std::shared_ptr<ID3D12Fence> fence(m.fence, [](ID3D12Fence* f) { f->Release(); });
    std::shared_future<void> done = std::async(std::launch::deferred, [fence, value, tracked]() mutable {
                                        if (fence->GetCompletedValue() < value) {
                                            HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
                                            if (SUCCEEDED(fence->SetEventOnCompletion(value, e)))
                                                WaitForSingleObject(e, INFINITE);
                                            CloseHandle(e);
                                        }
                                        tracked.reset();
                                    }).share();
    m.running.emplace_back(value, done);
    return std::async(std::launch::deferred, [done] { done.wait(); });
}

} // namespace DirectX
