/*
 * Keeps descriptor heaps as arrays of CPU-side slots and mirrors the shader-visible view heaps
 * into Vulkan sets of sampled images. A CPU handle is a slot's address; a GPU handle is a number
 * from a process-wide counter that a sorted map leads back to its heap. Writes to slots are only
 * noted by Written; FlushWrites carries them into the sets, and SetAt runs it before it returns a
 * set, so a set must be fetched through SetAt to be current. Each set begins at a base slot and is
 * kept for reuse.
 */
#include "d3d12/internal.h"

namespace qvkgpu {

namespace {

// Only grows, so a range is not given out again after its heap is gone, and an old handle does not
// name a newer heap.
std::atomic<uint64_t> g_nextGpuHandle{0x7000000000000000ull};

// Shader-visible heaps by the start of their GPU handle range, so that a GPU
// handle alone names its descriptor. Never freed: heaps may outlive statics.
std::mutex& VisibleLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}
std::map<uint64_t, DescriptorHeap*>& Visible()
{
    static auto* heaps = new std::map<uint64_t, DescriptorHeap*>;
    return *heaps;
}

VkDescriptorSet NewHeapSet(DeviceCore* dev, VkDescriptorPool* poolOut)
{
    VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kHeapDescriptorCount};
    VkDescriptorPoolCreateInfo pi{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    // Lets the slots of a set be rewritten after it has been bound, which FlushWrites may do; the
    // set layout has to allow it as well.
    pi.flags = VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT;
    // One set to a pool, so destroying the pool is all it takes to free the set.
    pi.maxSets = 1;
    pi.poolSizeCount = 1;
    pi.pPoolSizes = &size;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    if (vkCreateDescriptorPool(dev->device, &pi, nullptr, &pool) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    ai.descriptorPool = pool;
    ai.descriptorSetCount = 1;
    ai.pSetLayouts = &dev->heapSetLayout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    if (vkAllocateDescriptorSets(dev->device, &ai, &set) != VK_SUCCESS) {
        vkDestroyDescriptorPool(dev->device, pool, nullptr);
        return VK_NULL_HANDLE;
    }
    *poolOut = pool;
    return set;
}

// A 1 x 1 opaque black image for the slots that hold no shader view: the
// CPU driver crashes on reading a sampled-image slot that was never written,
// and Direct3D reads an empty slot as black.
std::shared_ptr<ImageView> MakeBlankView(const std::shared_ptr<DeviceCore>& dev)
{
    D3D12_HEAP_PROPERTIES heap{};
    heap.Type = D3D12_HEAP_TYPE_DEFAULT;
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = desc.Height = 1;
    desc.DepthOrArraySize = desc.MipLevels = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    std::shared_ptr<ResourceCore> core;
    // Created as a copy destination, so the image is already in the layout that the clear below
    // names.
    if (FAILED(CreateResourceCore(dev, &heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COPY_DEST, &core)))
        return nullptr;
    VkCommandBuffer cb = dev->SetupCommands();
    if (!cb)
        return nullptr;
    const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkClearColorValue black{};
    black.float32[3] = 1.0f;
    vkCmdClearColorImage(cb, core->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &black, 1, &range);
    VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    b.srcStageMask = VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
    b.srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
    b.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    b.dstAccessMask = VK_ACCESS_2_SHADER_READ_BIT;
    b.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    b.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = core->image;
    b.subresourceRange = range;
    VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    di.imageMemoryBarrierCount = 1;
    di.pImageMemoryBarriers = &b;
    vkCmdPipelineBarrier2(cb, &di);
    // Records the layout that the barrier leaves the image in, so that later users of the core
    // start from the right one.
    core->layouts.assign(1, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);

    auto v = std::make_shared<ImageView>();
    v->core = core;
    v->format = core->format.vk;
    v->aspect = VK_IMAGE_ASPECT_COLOR_BIT;
    v->extent = {1, 1};
    VkImageViewCreateInfo ci{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    ci.image = core->image;
    ci.viewType = VK_IMAGE_VIEW_TYPE_2D;
    ci.format = v->format;
    ci.subresourceRange = range;
    if (vkCreateImageView(dev->device, &ci, nullptr, &v->view) != VK_SUCCESS) {
        v->view = VK_NULL_HANDLE;
        return nullptr;
    }
    return v;
}

} // namespace

// A zero handle gives null. Any other is taken at its word, so it must point at a slot of a living
// heap.
Descriptor* DescriptorAt(D3D12_CPU_DESCRIPTOR_HANDLE h) { return reinterpret_cast<Descriptor*>(h.ptr); }

HeapSets::~HeapSets()
{
    for (auto& e : byBase) {
        // The pools go to the device's deferred cleanup, because submitted commands may still be
        // reading their sets.
        Garbage g;
        g.descriptorPool = e.second.first;
        dev->Defer(g);
    }
}

DescriptorHeap::DescriptorHeap(Device* device, const D3D12_DESCRIPTOR_HEAP_DESC& desc) : device_(device), desc_(desc)
{
    device_->AddRef();
}

// The heap leaves the map first, so that SamplerDescAt can no longer find it while its slots go
// away. The device reference is released last, since the slots and sets may still need the device.
DescriptorHeap::~DescriptorHeap()
{
    if (gpuBase_) {
        std::lock_guard<std::mutex> g(VisibleLock());
        Visible().erase(gpuBase_);
    }
    slots_.clear();
    sets_.reset();
    device_->Release();
}

HRESULT DescriptorHeap::Init()
{
    bool visible = (desc_.Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE) != 0;
    if (visible && (desc_.Type == D3D12_DESCRIPTOR_HEAP_TYPE_RTV || desc_.Type == D3D12_DESCRIPTOR_HEAP_TYPE_DSV))
        return E_INVALIDARG;
    // A set based at slot 0 has to hold every slot of the heap, and its array has
    // kHeapDescriptorCount elements.
    if (visible && desc_.Type == D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV && desc_.NumDescriptors > kHeapDescriptorCount)
        return E_INVALIDARG;
    // Sized once, here: CPU handles are addresses into this array, so growing it later would leave
    // them dangling.
    slots_.resize(desc_.NumDescriptors);
    for (uint32_t i = 0; i < desc_.NumDescriptors; ++i) {
        slots_[i].heap = this;
        slots_[i].index = i;
    }
    if (visible) {
        // Rounds to 64 KiB steps with more than 64 KiB to spare: 0x8000 of slots takes 0x20000. A
        // handle somewhat past the end of one heap thus falls in a gap and not in the next heap.
        uint64_t span = (uint64_t(desc_.NumDescriptors) * kDescriptorIncrement + 0x20000ull) & ~0xFFFFull;
        gpuBase_ = g_nextGpuHandle.fetch_add(span);
        std::lock_guard<std::mutex> g(VisibleLock());
        Visible()[gpuBase_] = this;
    }
    // A visible sampler heap gets GPU handles but no sets; its samplers are looked up through
    // SamplerDescAt.
    if (visible && desc_.Type == D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV) {
        sets_ = std::make_shared<HeapSets>();
        sets_->dev = device_->Core();
        // Must exist before SetAt, which fills the still empty slots with it. Making the set for
        // slot 0 now lets a failure show when the heap is created.
        sets_->blank = MakeBlankView(device_->Core());
        if (!sets_->blank || !SetAt(0))
            return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT DescriptorHeap::GetDevice(REFIID riid, void** out) { return device_->QueryInterface(riid, out); }

D3D12_CPU_DESCRIPTOR_HANDLE DescriptorHeap::GetCPUDescriptorHandleForHeapStart()
{
    return {reinterpret_cast<SIZE_T>(slots_.data())};
}

D3D12_GPU_DESCRIPTOR_HANDLE DescriptorHeap::GetGPUDescriptorHandleForHeapStart() { return {gpuBase_}; }

bool DescriptorHeap::Contains(D3D12_GPU_DESCRIPTOR_HANDLE h, uint32_t* index) const
{
    if (!gpuBase_ || h.ptr < gpuBase_)
        return false;
    uint64_t off = h.ptr - gpuBase_;
    // Refuses handles that point inside a slot as well as those past the last one.
    if (off % kDescriptorIncrement || off / kDescriptorIncrement >= desc_.NumDescriptors)
        return false;
    *index = uint32_t(off / kDescriptorIncrement);
    return true;
}

void DescriptorHeap::WriteSet(VkDescriptorSet set, uint32_t element, uint32_t slot)
{
    const Descriptor& d = slots_[slot];
    // A slot without a shader view reads the blank image.
    ImageView* view = d.kind == Descriptor::kSrv && d.view ? d.view.get() : sets_->blank.get();
    // Handle is where a lazy view gets made, so it has to run before view->view is read. If it
    // fails, the slot falls back to the blank image.
    if (!view->Handle())
        view = sets_->blank.get();
    VkDescriptorImageInfo ii{};
    ii.imageView = view->view;
    ii.imageLayout = (view->aspect & VK_IMAGE_ASPECT_DEPTH_BIT) ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                                                : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = set;
    w.dstBinding = kSrvBindingBase;
    w.dstArrayElement = element;
    w.descriptorCount = 1;
    w.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    w.pImageInfo = &ii;
    vkUpdateDescriptorSets(device_->Core()->device, 1, &w, 0, nullptr);
}

void DescriptorHeap::Written(uint32_t i)
{
    if (!sets_)
        return;
    std::lock_guard<std::mutex> g(writesLock_);
    if (writtenFlag_.size() < slots_.size())
        writtenFlag_.resize(slots_.size(), 0);
    // The flag keeps a slot that is rewritten many times before a flush to a single entry in the
    // list.
    if (!writtenFlag_[i]) {
        writtenFlag_[i] = 1;
        written_.push_back(i);
    }
}

void DescriptorHeap::FlushWrites()
{
    if (!sets_)
        return;
    std::lock_guard<std::mutex> g(writesLock_);
    for (uint32_t i : written_) {
        writtenFlag_[i] = 0;
        // Sets overlap, so a slot may sit in several at different places: with bases 0 and 100,
        // slot 130 is element 130 of one and 30 of the other, while slot 50 is in the first alone.
        for (auto& e : sets_->byBase)
            if (e.first <= i && i - e.first < kHeapDescriptorCount)
                WriteSet(e.second.second, i - e.first, i);
    }
    written_.clear();
}

VkDescriptorSet DescriptorHeap::SetAt(uint32_t base)
{
    if (!sets_ || base >= desc_.NumDescriptors)
        return VK_NULL_HANDLE;
    // Runs before the lookup so that a reused set is current too. A new set reads every slot from
    // its base on by itself.
    FlushWrites();
    auto it = sets_->byBase.find(base);
    if (it != sets_->byBase.end())
        return it->second.second;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VkDescriptorSet set = NewHeapSet(device_->Core().get(), &pool);
    if (!set)
        return VK_NULL_HANDLE;
    sets_->byBase[base] = {pool, set};
    // Init's limit on the heap size keeps j - base inside the set's array.
    for (uint32_t j = base; j < desc_.NumDescriptors; ++j)
        WriteSet(set, j - base, j);
    return set;
}

DescriptorHeap* AsHeap(ID3D12DescriptorHeap* h) { return static_cast<DescriptorHeap*>(h); }

bool SamplerDescAt(D3D12_GPU_DESCRIPTOR_HANDLE h, D3D12_SAMPLER_DESC* desc)
{
    // Held until the description is copied, because a heap's destructor needs this lock before it
    // can take its slots down.
    std::lock_guard<std::mutex> g(VisibleLock());
    auto& heaps = Visible();
    // Finds the first heap that starts after the handle; the one before it is the only one that
    // can hold it. Contains then checks the end, since the handle may lie in the gap between two
    // heaps.
    auto it = heaps.upper_bound(h.ptr);
    if (it == heaps.begin())
        return false;
    --it;
    uint32_t index = 0;
    if (!it->second->Contains(h, &index))
        return false;
    const Descriptor* d = it->second->Slot(index);
    if (d->kind != Descriptor::kSampler || !d->sampler)
        return false;
    *desc = d->sampler->desc;
    return true;
}

} // namespace qvkgpu
