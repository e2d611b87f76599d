/*
 * Hands out CPU-writable upload memory by bumping an offset through a mapped page, and recycles
 * pages by fence value. Allocate carves blocks from the current page; a full page, or the current
 * one at Commit, moves to the retired list stamped with the frame's fence value. Reclaim moves it
 * to the spare list once the GPU has reached that value and no block refers to it, and NewPage
 * prefers spare pages to new ones. One lock per object guards these lists, and a separate global
 * lock guards the registry behind Get. Commit must follow the submission of the work that reads
 * the blocks.
 */
#include "dxtk/GraphicsMemory.h"

#include <dxguids/dxguids.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace DirectX {
// Page cannot move into the unnamed namespace: the header's "struct Page*" member declares it in
// this one.
inline namespace DX12 {

// One upload-heap buffer; blocks hold references to it.
struct Page {
    ID3D12Resource* resource = nullptr;
    uint8_t* cpu = nullptr;
    D3D12_GPU_VIRTUAL_ADDRESS gpu = 0;
    size_t size = 0;
    size_t used = 0;
    UINT64 fenceValue = 0;
    // The initial reference belongs to the GraphicsMemory, whichever of current, retired or spare
    // holds the page; each live block adds one. The count is atomic because blocks are released
    // without taking the memory's lock.
    std::atomic<int> refs{1};

    void AddRef() { ++refs; }
    void Release()
    {
        if (--refs == 0) {
            if (resource)
                resource->Release();
            delete this;
        }
    }
};

namespace {
// Ordinary pages are 1 MiB; only a larger request gets a page of its own size.
constexpr size_t kPageSize = 1u << 20;

std::mutex& RegistryLock()
{
    // Never deleted, so a GraphicsMemory destroyed during static destruction can still take the
    // lock and unregister. The list below is kept the same way.
    static std::mutex* lock = new std::mutex;
    return *lock;
}
// Every live GraphicsMemory with its device, newest last.
std::vector<std::pair<ID3D12Device*, GraphicsMemory*>>& Registry()
{
    static auto* list = new std::vector<std::pair<ID3D12Device*, GraphicsMemory*>>;
    return *list;
}
} // namespace

struct GraphicsMemory::Impl {
    ID3D12Device* device = nullptr;
    ID3D12Fence* fence = nullptr;
    // Number of commits so far; work being recorded now belongs to frame + 1.
    UINT64 frame = 0;
    std::mutex lock;
    Page* current = nullptr;
    std::vector<Page*> retired; // waiting for the GPU, or still referenced
    std::vector<Page*> spare;   // ready for reuse

    Page* NewPage(size_t size)
    {
        // First fit: an oversized spare page may serve a small request. The caller holds the lock.
        for (size_t i = 0; i < spare.size(); ++i) {
            if (spare[i]->size >= size) {
                Page* p = spare[i];
                spare.erase(spare.begin() + long(i));
                p->used = 0;
                return p;
            }
        }
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_UPLOAD};
        D3D12_RESOURCE_DESC desc{};
        desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
        desc.Width = size;
        desc.Height = 1;
        desc.DepthOrArraySize = 1;
        desc.MipLevels = 1;
        desc.SampleDesc = {1, 0};
        desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
        ID3D12Resource* r = nullptr;
        // Upload-heap resources must be created in the generic-read state and stay in it.
        if (FAILED(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_GENERIC_READ,
                                                   nullptr, IID_PPV_ARGS(&r))))
            return nullptr;
        void* cpu = nullptr;
        // The page stays mapped for its whole life, so blocks can be written through plain
        // pointers without mapping again.
        if (FAILED(r->Map(0, nullptr, &cpu))) {
            r->Release();
            return nullptr;
        }
        Page* p = new Page;
        p->resource = r;
        p->cpu = static_cast<uint8_t*>(cpu);
        p->gpu = r->GetGPUVirtualAddress();
        p->size = size;
        return p;
    }

    // Pages the GPU is done with and nothing references come back.
    void Reclaim()
    {
        // Without a fence this counts as 0, and since stamps start at 1, no page comes back.
        UINT64 done = fence ? fence->GetCompletedValue() : 0;
        for (size_t i = 0; i < retired.size();) {
            Page* p = retired[i];
            // A count of 1 means only this object's own reference is left. It cannot rise again
            // here, because Allocate adds references to the current page alone.
            if (p->fenceValue <= done && p->refs == 1) {
                spare.push_back(p);
                retired.erase(retired.begin() + long(i));
            } else {
                ++i;
            }
        }
    }
};

GraphicsResource::~GraphicsResource() { Reset(); }

// The page reference moves along with the fields, so the count is unchanged; clearing the source
// keeps its destructor from releasing it a second time.
GraphicsResource::GraphicsResource(GraphicsResource&& o) noexcept
    : page_(o.page_), memory_(o.memory_), gpuAddress_(o.gpuAddress_), resource_(o.resource_), offset_(o.offset_),
      size_(o.size_)
{
    o.page_ = nullptr;
    o.memory_ = nullptr;
    o.gpuAddress_ = 0;
    o.resource_ = nullptr;
    o.offset_ = o.size_ = 0;
}

GraphicsResource& GraphicsResource::operator=(GraphicsResource&& o) noexcept
{
    if (this != &o) {
        // Drops the block held so far before its page pointer is overwritten; the self-assignment
        // test keeps this from emptying the source.
        Reset();
        page_ = o.page_;
        memory_ = o.memory_;
        gpuAddress_ = o.gpuAddress_;
        resource_ = o.resource_;
        offset_ = o.offset_;
        size_ = o.size_;
        o.page_ = nullptr;
        o.memory_ = nullptr;
        o.gpuAddress_ = 0;
        o.resource_ = nullptr;
        o.offset_ = o.size_ = 0;
    }
    return *this;
}

void GraphicsResource::Reset() noexcept
{
    // Releasing does not make the bytes free at once: the page is reused as a whole, after its
    // fence value has passed.
    if (page_)
        page_->Release();
    page_ = nullptr;
    memory_ = nullptr;
    gpuAddress_ = 0;
    resource_ = nullptr;
    offset_ = size_ = 0;
}

SharedGraphicsResource::SharedGraphicsResource(GraphicsResource&& resource)
    : block_(std::make_shared<GraphicsResource>(std::move(resource)))
{
}

GraphicsMemory::GraphicsMemory(ID3D12Device* device) : pImpl(std::make_unique<Impl>())
{
    pImpl->device = device;
    device->AddRef();
    device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&pImpl->fence));
    std::lock_guard<std::mutex> g(RegistryLock());
    Registry().emplace_back(device, this);
}

GraphicsMemory::~GraphicsMemory()
{
    {
        std::lock_guard<std::mutex> g(RegistryLock());
        auto& list = Registry();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].second == this) {
                list.erase(list.begin() + long(i));
                break;
            }
    }
    // Nothing here waits for the GPU, so its work must be finished first. Pages with live blocks
    // survive until the last block lets go.
    if (pImpl->current)
        pImpl->current->Release();
    for (Page* p : pImpl->retired)
        p->Release();
    for (Page* p : pImpl->spare)
        p->Release();
    if (pImpl->fence)
        pImpl->fence->Release();
    pImpl->device->Release();
}

GraphicsResource GraphicsMemory::Allocate(size_t size, size_t alignment)
{
    GraphicsResource out;
    // A zero size, or an alignment that is zero or not a power of two, gives an empty block; the
    // rounding mask below works only for powers of two.
    if (size == 0 || alignment == 0 || (alignment & (alignment - 1)))
        return out;
    std::lock_guard<std::mutex> g(pImpl->lock);
    Page*& cur = pImpl->current;
    // Rounds up to the alignment: used 20 at alignment 16 gives (20 + 15) & ~15 = 32.
    size_t offset = cur ? (cur->used + alignment - 1) & ~(alignment - 1) : 0;
    if (!cur || offset + size > cur->size) {
        if (cur) {
            // The page may be read by work of the unfinished frame, which the next Commit will
            // signal as frame + 1. After two commits the stamp is 3.
            cur->fenceValue = pImpl->frame + 1;
            pImpl->retired.push_back(cur);
            cur = nullptr;
        }
        pImpl->Reclaim();
        // Large requests are rounded up to 64 KiB: 1,048,577 bytes become 1,114,112. On failure
        // current stays null, so the next call tries again.
        cur = pImpl->NewPage(size > kPageSize ? (size + 0xFFFF) & ~size_t(0xFFFF) : kPageSize);
        if (!cur)
            return out;
        offset = 0;
    }
    cur->used = offset + size;
    cur->AddRef();
    out.page_ = cur;
    out.memory_ = cur->cpu + offset;
    out.gpuAddress_ = cur->gpu + offset;
    out.resource_ = cur->resource;
    out.offset_ = offset;
    out.size_ = size;
    return out;
}

GraphicsMemory& GraphicsMemory::Get(ID3D12Device* device)
{
    std::lock_guard<std::mutex> g(RegistryLock());
    auto& list = Registry();
    // Walks from the newest entry, so the latest object made for a device wins. The reference is
    // used after the lock is gone, so the owner must keep the object alive.
    for (size_t i = list.size(); i-- > 0;)
        if (list[i].first == device)
            return *list[i].second;
    throw std::logic_error("GraphicsMemory: the device has no upload memory");
}

void GraphicsMemory::Commit(ID3D12CommandQueue* queue)
{
    std::lock_guard<std::mutex> g(pImpl->lock);
    // Raised before stamping, so this page gets the same value that Allocate gave to pages filled
    // earlier in the frame.
    ++pImpl->frame;
    if (pImpl->current) {
        pImpl->current->fenceValue = pImpl->frame;
        pImpl->retired.push_back(pImpl->current);
        pImpl->current = nullptr;
    }
    // With a null queue the frame still advances but goes unsignalled; its pages wait until a
    // later Commit signals a higher value.
    if (queue && pImpl->fence)
        queue->Signal(pImpl->fence, pImpl->frame);
    pImpl->Reclaim();
}

} // namespace DX12
} // namespace DirectX
