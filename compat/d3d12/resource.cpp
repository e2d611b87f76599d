/*
 * Builds D3D12 buffers and 2D textures on Vulkan, each with a memory allocation of its own, along
 * with image views and samplers. CreateResourceCore checks the description, creates the buffer or
 * image and binds memory to it; upload and readback buffers are then mapped, and images get a
 * recorded transition to their first layout. Resource is a COM wrapper around that shared core.
 * Destructors pass Vulkan handles to the device's Defer rather than destroying them directly. For
 * some images a small thread pool reads the memory ahead of use, and the core's destructor must
 * withdraw the image from it before giving up the memory.
 */
#include "d3d12/internal.h"

#include <unistd.h>

#include <algorithm>

namespace qvkgpu {

// Halves the base size mip times with a floor of 1: 256x64 at mip 7 gives 2x1. The depth is 1
// because textures are 2D only. mip must be below 32, as Height is a 32-bit value and a longer
// shift is undefined.
VkExtent3D ResourceCore::MipExtent(uint32_t mip) const
{
    uint32_t w = std::max<uint32_t>(1, uint32_t(desc.Width >> mip));
    uint32_t h = std::max<uint32_t>(1, desc.Height >> mip);
    return {w, h, 1};
}

namespace {

// The CPU driver's device memory is a shared mapping whose pages are made
// one by one on first touch, by whichever thread touches them first: for a
// texture that is the queue's one thread, copying the texture's rows in.
// Here a few threads make the pages of new images ahead of their copies.
// A read is enough (the mapping is shared, so the page made is the one
// written later) and leaves the contents alone: a copy that comes first is
// as right as ever, only slower.
class PagePopulator {
public:
    // Whether the image's pages will be made here.
    bool Add(ResourceCore* core, VkDeviceSize size)
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The threads start with the first image. tried_ allows one attempt, so a failure to start
        // them is not retried for later images.
        if (!tried_) {
            // Half the hardware threads, at most four: 8 or more give 4 and 2 give 1, while 1, or
            // 0 for an unknown count, gives none, and Add then returns false.
            tried_ = true;
            // The threads wait for this lock before they look at busy_.
            busy_.assign(std::min(4u, std::thread::hardware_concurrency() / 2), nullptr);
            // A thread that can't be started ends the loop, and those already running carry on.
            // They were started in order, so after the resize below the index each was given still
            // has its slot in busy_.
            try {
                for (size_t i = 0; i < busy_.size(); ++i)
                    threads_.emplace_back(&PagePopulator::Run, this, i);
            } catch (const std::system_error&) {
            }
            busy_.resize(threads_.size());
        }
        if (threads_.empty())
            return false;
        jobs_.push_back(Job{core, size});
        wake_.notify_one();
        return true;
    }

    // The image is going: its pages are not made, or no longer.
    void Forget(const ResourceCore* core)
    {
        // On return no thread may still use the pointer, since the caller is the image's
        // destructor. Waiting jobs are dropped first; then, if a thread is on this image, the wait
        // releases the lock until that thread has finished its reads and cleared its slot.
        std::unique_lock<std::mutex> hold(lock_);
        jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(), [core](const Job& j) { return j.core == core; }),
                    jobs_.end());
        idle_.wait(hold, [this, core] { return std::find(busy_.begin(), busy_.end(), core) == busy_.end(); });
    }

    // Jobs still waiting are abandoned, but a thread in the middle of an image finishes it before
    // it sees stop_ and can be joined.
    ~PagePopulator()
    {
        {
            // Setting stop_ under the lock keeps a thread from missing the wake-up between testing
            // its condition and going to sleep.
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

private:
    struct Job {
        ResourceCore* core; // its destructor takes it out first
        VkDeviceSize size;
    };

    // Body of one thread, with self as its slot in busy_. The lock is dropped while pages are
    // read, so several images can be worked on at once and Add is not held up by a long read.
    void Run(size_t self)
    {
        const VkDeviceSize page = VkDeviceSize(sysconf(_SC_PAGESIZE));
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [this] { return stop_ || !jobs_.empty(); });
            if (stop_)
                return;
            // The job leaves the queue and enters busy_ under one hold of the lock, so Forget
            // finds it in one place or the other. If the lock were released in between, Forget
            // could return while this thread was about to use the image.
            const Job job = jobs_.front();
            jobs_.pop_front();
            busy_[self] = job.core;
            hold.unlock();
            // Nothing else maps an image's memory.
            const VkDevice d = job.core->dev->device;
            void* start = nullptr;
            // A failed map is no error here: the pages are then made when the copy touches them.
            if (vkMapMemory(d, job.core->memory, 0, VK_WHOLE_SIZE, 0, &start) == VK_SUCCESS) {
                // volatile keeps the compiler from dropping reads whose results are unused. With
                // 4096-byte pages and a size of 10000, the offsets read are 0, 4096 and 8192.
                const volatile uint8_t* p = static_cast<const volatile uint8_t*>(start);
                for (VkDeviceSize off = 0; off < job.size; off += page)
                    (void)p[off];
                // Must come before the slot is cleared, because Forget may return right after that
                // and the destructor then hands the memory over.
                vkUnmapMemory(d, job.core->memory);
            }
            hold.lock();
            busy_[self] = nullptr;
            // Several destructors may be waiting, each for a different image, so all of them are
            // woken to look again.
            idle_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_, idle_;
    std::deque<Job> jobs_;
    std::vector<std::thread> threads_;
    std::vector<const ResourceCore*> busy_; // per thread: the image it is on
    bool tried_ = false;
    bool stop_ = false;
};

// An image of the CPU driver, in memory the host can see.
bool PagesMadeOnTouch(const DeviceCore& dev, int memoryType)
{
    // Host visibility is what allows Run to map the memory. The index must be a valid one, which
    // CreateResourceCore checks before calling.
    const VkMemoryPropertyFlags want = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    return dev.properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU &&
           (dev.memory.memoryTypes[memoryType].propertyFlags & want) == want;
}

PagePopulator& Populator()
{
    // Built on the first call; threads arriving together wait until one of them has built it.
    static PagePopulator populator;
    return populator;
}

} // namespace

// Also runs for a core that CreateResourceCore gave up halfway, so some handles may still be null.
ResourceCore::~ResourceCore()
{
    // Comes first, because a pool thread may still be reading the memory that is handed over
    // below.
    if (pagesAhead)
        Populator().Forget(this);
    if (va)
        dev->UnregisterBuffer(va);
    Garbage g;
    g.buffer = buffer;
    g.image = image;
    g.memory = memory;
    dev->Defer(g);
}

namespace {

// Counts the levels down to 1x1, following the larger side: 1024x300 takes ten halvings and so has
// 11 levels, and 5x3 goes 5, 2, 1 and has 3.
uint32_t FullMipChain(uint64_t w, uint32_t h)
{
    uint64_t m = std::max<uint64_t>(w, h);
    uint32_t n = 1;
    while (m > 1) {
        m >>= 1;
        ++n;
    }
    return n;
}

} // namespace

// Sets *out only on success. Any early return after the core exists drops it, and its destructor
// disposes of whatever was created by then, so the error paths need no cleanup of their own.
// Malformed input gives E_INVALIDARG, and heap types or dimensions not handled here give
// E_NOTIMPL.
HRESULT CreateResourceCore(const std::shared_ptr<DeviceCore>& dev, const D3D12_HEAP_PROPERTIES* heap,
                           D3D12_HEAP_FLAGS flags, const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES initial,
                           std::shared_ptr<ResourceCore>* out)
{
    if (!heap || !desc || !out)
        return E_INVALIDARG;
    D3D12_HEAP_TYPE type = heap->Type;
    if (type != D3D12_HEAP_TYPE_DEFAULT && type != D3D12_HEAP_TYPE_UPLOAD && type != D3D12_HEAP_TYPE_READBACK)
        return E_NOTIMPL;
    auto core = std::make_shared<ResourceCore>();
    core->dev = dev;
    core->desc = *desc;
    core->heap = *heap;
    core->heapFlags = flags;
    VkDevice d = dev->device;
    VkMemoryRequirements req{};

    if (desc->Dimension == D3D12_RESOURCE_DIMENSION_BUFFER) {
        if (desc->Width == 0 || desc->Height != 1 || desc->Layout != D3D12_TEXTURE_LAYOUT_ROW_MAJOR)
            return E_INVALIDARG;
        VkBufferCreateInfo bi{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
        bi.size = desc->Width;
        bi.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                   VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT |
                   VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
        bi.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
        VkResult r = vkCreateBuffer(d, &bi, nullptr, &core->buffer);
        if (r != VK_SUCCESS) {
            // Reset so that the destructor doesn't hand on a handle that was not created.
            core->buffer = VK_NULL_HANDLE;
            return HrFromVk(r, "vkCreateBuffer");
        }
        vkGetBufferMemoryRequirements(d, core->buffer, &req);
        // The stored description differs from the caller's here: it holds the alignment in effect,
        // whatever was asked for.
        core->desc.Alignment = D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT;
    } else if (desc->Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE2D) {
        // Upload and readback heaps are for buffers only, so a texture in one is refused.
        if (type != D3D12_HEAP_TYPE_DEFAULT)
            return E_INVALIDARG;
        if (desc->Width == 0 || desc->Height == 0 || desc->DepthOrArraySize == 0 || desc->SampleDesc.Count == 0 ||
            desc->Layout == D3D12_TEXTURE_LAYOUT_ROW_MAJOR)
            return E_INVALIDARG;
        core->format = Format(desc->Format);
        if (core->format.vk == VK_FORMAT_UNDEFINED)
            return E_INVALIDARG;
        // Zero asks for the full chain. An explicit count may not exceed it: 256x256 has 9 levels,
        // so 10 is refused. The resolved count also replaces the zero in the stored description.
        core->mipLevels = desc->MipLevels ? desc->MipLevels : FullMipChain(desc->Width, desc->Height);
        if (core->mipLevels > FullMipChain(desc->Width, desc->Height))
            return E_INVALIDARG;
        core->desc.MipLevels = UINT16(core->mipLevels);
        core->layers = desc->DepthOrArraySize;
        bool depth = (core->format.aspect & VK_IMAGE_ASPECT_DEPTH_BIT) != 0;
        // Copies in both directions are allowed for any texture, while the other uses follow the
        // flags. A render target must not have a depth format, and a depth-stencil target must
        // have one.
        VkImageUsageFlags usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
        if (!(desc->Flags & D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE))
            usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
        if (desc->Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) {
            if (depth)
                return E_INVALIDARG;
            usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
        }
        if (desc->Flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL) {
            if (!depth)
                return E_INVALIDARG;
            usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
        }
        VkImageCreateInfo ii{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
        ii.imageType = VK_IMAGE_TYPE_2D;
        ii.format = core->format.vk;
        ii.extent = {uint32_t(desc->Width), desc->Height, 1};
        ii.mipLevels = core->mipLevels;
        ii.arrayLayers = core->layers;
        // Vulkan's sample count bits have the value of the count they stand for, so a count of 4
        // is VK_SAMPLE_COUNT_4_BIT.
        ii.samples = VkSampleCountFlagBits(desc->SampleDesc.Count);
        ii.tiling = VK_IMAGE_TILING_OPTIMAL;
        ii.usage = usage;
        ii.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
        ii.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        VkImageFormatProperties fp;
        // Asks the driver about this exact mix of format, tiling and usage first, so that an
        // unsupported one is reported as a bad argument rather than as a failed creation.
        if (vkGetPhysicalDeviceImageFormatProperties(dev->physical, ii.format, ii.imageType, ii.tiling, ii.usage, 0,
                                                     &fp) != VK_SUCCESS ||
            ii.extent.width > fp.maxExtent.width || ii.extent.height > fp.maxExtent.height ||
            ii.arrayLayers > fp.maxArrayLayers || !(fp.sampleCounts & ii.samples))
            return E_INVALIDARG;
        VkResult r = vkCreateImage(d, &ii, nullptr, &core->image);
        if (r != VK_SUCCESS) {
            core->image = VK_NULL_HANDLE;
            return HrFromVk(r, "vkCreateImage");
        }
        vkGetImageMemoryRequirements(d, core->image, &req);
        core->desc.Alignment = D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT;
    } else {
        return E_NOTIMPL;
    }

    // The memory type must suit both the object, through its type bits, and the heap type. A
    // negative result means that there is none.
    int mt = dev->FindMemoryType(req.memoryTypeBits, type);
    if (mt < 0)
        return E_OUTOFMEMORY;
    VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    ai.allocationSize = req.size;
    ai.memoryTypeIndex = uint32_t(mt);
    VkResult r = vkAllocateMemory(d, &ai, nullptr, &core->memory);
    if (r != VK_SUCCESS) {
        core->memory = VK_NULL_HANDLE;
        return HrFromVk(r, "vkAllocateMemory");
    }
    if (core->buffer) {
        r = vkBindBufferMemory(d, core->buffer, core->memory, 0);
        if (r != VK_SUCCESS)
            return HrFromVk(r);
        // Mapped once and left mapped, which is what lets Resource::Map return a stored pointer
        // and Unmap do nothing.
        if (type != D3D12_HEAP_TYPE_DEFAULT) {
            r = vkMapMemory(d, core->memory, 0, VK_WHOLE_SIZE, 0, &core->mapped);
            if (r != VK_SUCCESS)
                return HrFromVk(r);
        }
        // Follows the last step that can fail for a buffer. The size registered is the width asked
        // for, not the possibly larger req.size. The destructor undoes this when va is nonzero.
        core->va = dev->RegisterBuffer(core.get(), desc->Width);
    } else {
        r = vkBindImageMemory(d, core->image, core->memory, 0);
        if (r != VK_SUCCESS)
            return HrFromVk(r);
        // Queued only now that the memory exists, because a pool thread may map it at once. The
        // result tells the destructor whether it has to call Forget.
        if (PagesMadeOnTouch(*dev, mt))
            core->pagesAhead = Populator().Add(core.get(), req.size);
        bool depth = (core->format.aspect & VK_IMAGE_ASPECT_DEPTH_BIT) != 0;
        VkImageLayout layout = LayoutOf(initial, depth);
        // One entry for each subresource, all with the layout that the barrier below gives the
        // whole image.
        core->layouts.assign(core->Subresources(), layout);
        // The transition is recorded here, not run, so it has to be executed ahead of the first
        // work that uses the image.
        VkCommandBuffer cb = dev->SetupCommands();
        if (!cb)
            return E_OUTOFMEMORY;
        VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
        // There is no earlier work to wait for, and the undefined old layout says that the
        // contents need not be kept. The wide destination stage and access make whatever uses the
        // image first wait for the transition.
        b.srcStageMask = VK_PIPELINE_STAGE_2_NONE;
        b.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        b.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
        b.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        b.newLayout = layout;
        b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.image = core->image;
        b.subresourceRange = {core->format.aspect, 0, core->mipLevels, 0, core->layers};
        VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
        di.imageMemoryBarrierCount = 1;
        di.pImageMemoryBarriers = &b;
        vkCmdPipelineBarrier2(cb, &di);
    }
    *out = std::move(core);
    return S_OK;
}

// Takes a reference on the device, given back in the destructor, so the device outlives this
// object.
Resource::Resource(Device* device, std::shared_ptr<ResourceCore> core) : device_(device), core_(std::move(core))
{
    device_->AddRef();
}

Resource::~Resource()
{
    // Members are destroyed after the destructor's body, so without this reset the core would be
    // let go only after the device reference was.
    core_.reset();
    device_->Release();
}

HRESULT Resource::GetDevice(REFIID riid, void** out) { return device_->QueryInterface(riid, out); }

// Works for buffers in upload and readback heaps, the only ones with a stored mapping. Calls are
// not counted and the range is ignored: repeated calls give the same pointer. A null data is
// accepted and just reports whether mapping is possible.
HRESULT Resource::Map(UINT subresource, const D3D12_RANGE*, void** data)
{
    if (!core_->mapped || subresource != 0)
        return E_INVALIDARG;
    if (data)
        *data = core_->mapped;
    return S_OK;
}

void Resource::Unmap(UINT, const D3D12_RANGE*) {}

HRESULT Resource::GetHeapProperties(D3D12_HEAP_PROPERTIES* props, D3D12_HEAP_FLAGS* flags)
{
    if (props)
        *props = core_->heap;
    if (flags)
        *flags = core_->heapFlags;
    return S_OK;
}

// Valid only for resources created by this layer, as the cast is unchecked. Null stays null.
Resource* AsResource(ID3D12Resource* r) { return static_cast<Resource*>(r); }

// A lazy view is created by the first caller, and others arriving meanwhile wait for it. A failure
// is not retried: call_once counts it as done, and later calls return null too.
VkImageView ImageView::Handle()
{
    if (lazy)
        std::call_once(made, [this] {
            if (vkCreateImageView(core->dev->device, &info, nullptr, &view) != VK_SUCCESS)
                view = VK_NULL_HANDLE;
        });
    return view;
}

ImageView::~ImageView()
{
    Garbage g;
    // Still null if a lazy view was never asked for.
    g.view = view;
    core->dev->Defer(g);
}

SamplerObject::~SamplerObject()
{
    Garbage g;
    g.sampler = sampler;
    dev->Defer(g);
}

// Translates a D3D12 sampler description. The caller owns the result, which is null if creation
// fails.
VkSampler CreateVkSampler(DeviceCore* dev, const D3D12_SAMPLER_DESC& d, const float border[4])
{
    auto filter = [](unsigned f) { return f ? VK_FILTER_LINEAR : VK_FILTER_NEAREST; };
    auto address = [](D3D12_TEXTURE_ADDRESS_MODE m) {
        switch (m) {
        case D3D12_TEXTURE_ADDRESS_MODE_MIRROR: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
        case D3D12_TEXTURE_ADDRESS_MODE_CLAMP: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        case D3D12_TEXTURE_ADDRESS_MODE_BORDER: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
        case D3D12_TEXTURE_ADDRESS_MODE_MIRROR_ONCE: return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
        default: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
        }
    };
    // The filter packs its choices in bits: 0 for mip, 2 for magnification, 4 for minification, 6
    // for anisotropy, and 7 and 8 for the reduction. So 0x10 is linear when minifying and nearest
    // otherwise, and 0x95 is linear throughout with comparison.
    unsigned f = unsigned(d.Filter);
    bool aniso = (f & 0x40) != 0;
    VkSamplerCreateInfo si{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    si.minFilter = filter((f >> 4) & 1);
    si.magFilter = filter((f >> 2) & 1);
    si.mipmapMode = (f & 1) ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    // Anisotropic filtering implies linear filters. They are set even if anisotropy can't be
    // enabled below, which leaves plain trilinear filtering.
    if (aniso) {
        si.minFilter = si.magFilter = VK_FILTER_LINEAR;
        si.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
    }
    si.addressModeU = address(d.AddressU);
    si.addressModeV = address(d.AddressV);
    si.addressModeW = address(d.AddressW);
    si.mipLodBias = d.MipLODBias;
    si.anisotropyEnable = aniso && dev->anisotropy && d.MaxAnisotropy > 1;
    // Kept between 1 and the device's limit: 0 becomes 1, and 16 on a device that allows 8 becomes
    // 8.
    si.maxAnisotropy = std::min(float(std::max<UINT>(1, d.MaxAnisotropy)), dev->properties.limits.maxSamplerAnisotropy);
    si.compareEnable = ((f >> 7) & 3) == 1;
    // Both APIs list the comparisons in the same order, but D3D12 starts at 1 and Vulkan at 0:
    // LESS_EQUAL goes from 4 to 3. An unset 0 is raised to 1 first and so becomes NEVER, not -1.
    si.compareOp = VkCompareOp(std::max(1, int(d.ComparisonFunc)) - 1);
    si.minLod = d.MinLOD;
    // D3D12 callers pass a huge number for no upper limit, which Vulkan writes as
    // VK_LOD_CLAMP_NONE.
    si.maxLod = d.MaxLOD > 1000.0f ? VK_LOD_CLAMP_NONE : d.MaxLOD;
    // Picks one of Vulkan's fixed colours by alpha and red alone: {0,0,0,1} gives opaque black and
    // {1,1,1,1} opaque white.
    if (border[3] == 0.0f)
        si.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    else if (border[0] == 0.0f)
        si.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
    else
        si.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
    VkSampler s = VK_NULL_HANDLE;
    if (vkCreateSampler(dev->device, &si, nullptr, &s) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    return s;
}

} // namespace qvkgpu
