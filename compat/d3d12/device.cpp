/*
 * Answers Direct3D 12 device calls with Vulkan objects held by a shared DeviceCore.
 * D3D12CreateDevice picks a physical device and CreateDevice wraps a core around it; from then on,
 * creation calls build an object, run its Init where it has one, and give it to the caller through
 * Hand. The view and sampler calls work differently: the CPU handle leads straight to a Descriptor
 * slot, which they fill in place and then report to its heap through Written, so that the heap can
 * bring its Vulkan sets up to date later. Resource footprints are computed here without touching
 * Vulkan.
 */
#include "d3d12/internal.h"

#include <algorithm>

namespace qvkgpu {

Device::Device(std::shared_ptr<DeviceCore> core) : core_(std::move(core)) {}

Device::~Device()
{
    // Waits for the GPU before the cache is saved and this reference to the core is dropped. The
    // core itself may live on, since samplers and resources share it.
    core_->WaitIdle();
    core_->SavePipelineCache();
}

// The reference gained by QueryInterface is given back at once, so the result is borrowed: it
// stays valid only while the caller's own reference to d does. The cast relies on d being a device
// made by this layer.
Device* AsDevice(IUnknown* d)
{
    if (!d)
        return nullptr;
    ID3D12Device* dev = nullptr;
    if (FAILED(d->QueryInterface(IID_PPV_ARGS(&dev))))
        return nullptr;
    dev->Release();
    return static_cast<Device*>(dev);
}

// Passes a new object to the caller and gives up the maker's reference. On success the count goes
// 1, 2, 1 and the caller holds the last one; if the interface is not supported it goes 1, 0 and
// the object is destroyed here, so callers must not touch it afterwards.
HRESULT Device::Hand(IUnknown* object, REFIID riid, void** out)
{
    HRESULT hr = object->QueryInterface(riid, out);
    object->Release();
    return hr;
}

HRESULT CreateDevice(const std::shared_ptr<InstanceCore>& inst, VkPhysicalDevice pd, REFIID riid, void** out)
{
    HRESULT hr;
    auto core = DeviceCore::Create(inst, pd, &hr);
    if (!core)
        return hr;
    // With no place for the result the call is a probe: the core has really been created by now,
    // so S_FALSE means a device could be made, and the core is dropped again.
    if (!out)
        return S_FALSE;
    // Loaded only for a device that is handed out, after the probe has left; the destructor writes
    // the cache back.
    core->LoadPipelineCache();
    return Device::Hand(static_cast<ID3D12Device*>(new Device(std::move(core))), riid, out);
}

HRESULT Device::CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID riid, void** out)
{
    if (!desc)
        return E_INVALIDARG;
    if (desc->Type != D3D12_COMMAND_LIST_TYPE_DIRECT && desc->Type != D3D12_COMMAND_LIST_TYPE_COPY &&
        desc->Type != D3D12_COMMAND_LIST_TYPE_COMPUTE)
        return E_NOTIMPL;
    // The description is checked before this, so a probe with a null out still reports a bad queue
    // type.
    if (!out)
        return S_FALSE;
    return Hand(new CommandQueue(this, *desc), riid, out);
}

HRESULT Device::CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID riid, void** out)
{
    auto* a = new CommandAllocator(this, type);
    HRESULT hr = a->Init();
    // Init runs even when out is null, so a probe learns of a real failure. Either way the object
    // goes no further, and releasing the sole reference destroys it.
    if (FAILED(hr) || !out) {
        a->Release();
        return FAILED(hr) ? hr : S_FALSE;
    }
    return Hand(a, riid, out);
}

HRESULT Device::CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc, REFIID riid, void** out)
{
    if (!desc)
        return E_INVALIDARG;
    auto* p = new PipelineState(this);
    HRESULT hr = p->Init(*desc);
    if (FAILED(hr) || !out) {
        p->Release();
        return FAILED(hr) ? hr : S_FALSE;
    }
    return Hand(p, riid, out);
}

HRESULT Device::CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC*, REFIID, void** out)
{
    // A refused call still clears the result, so a caller that ignores the HRESULT finds null and
    // not a stale pointer. The other unimplemented creation calls do the same.
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT Device::CheckFeatureSupport(D3D12_FEATURE feature, void* data, UINT size)
{
    if (!data)
        return E_INVALIDARG;
    switch (feature) {
    case D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS: {
        if (size != sizeof(D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS))
            return E_INVALIDARG;
        auto* q = static_cast<D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS*>(data);
        // Zero levels is how an unsupported combination is reported; the call itself still returns
        // S_OK, so the early exit below relies on this being set first.
        q->NumQualityLevels = 0;
        FormatInfo f = Format(q->Format);
        // The last test refuses counts with more than one bit set: 4 & 3 is 0 and passes, 6 & 5 is
        // 4 and does not. Without it, 6 would match a mask that offers just 2 or 4 samples in the
        // test below.
        if (f.vk == VK_FORMAT_UNDEFINED || q->SampleCount == 0 || (q->SampleCount & (q->SampleCount - 1)))
            return S_OK;
        VkImageUsageFlags usage = (f.aspect & VK_IMAGE_ASPECT_DEPTH_BIT) ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT
                                                                          : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
        VkImageFormatProperties fp;
        // Vulkan's sample count bits have the value of the count they stand for (4 samples is bit
        // value 4), so the requested count can be tested against the mask directly.
        if (vkGetPhysicalDeviceImageFormatProperties(core_->physical, f.vk, VK_IMAGE_TYPE_2D, VK_IMAGE_TILING_OPTIMAL,
                                                     usage, 0, &fp) == VK_SUCCESS &&
            (fp.sampleCounts & q->SampleCount))
            q->NumQualityLevels = 1;
        return S_OK;
    }
    case D3D12_FEATURE_FEATURE_LEVELS: {
        if (size != sizeof(D3D12_FEATURE_DATA_FEATURE_LEVELS))
            return E_INVALIDARG;
        auto* l = static_cast<D3D12_FEATURE_DATA_FEATURE_LEVELS*>(data);
        // The answer starts at 11_0 and rises to the highest requested level not above 12_0. A
        // request for 12_1, 12_0 and 11_0 skips the first and gives 12_0; one that lists nothing
        // higher than 11_0 still gives 11_0.
        l->MaxSupportedFeatureLevel = D3D_FEATURE_LEVEL_11_0;
        for (UINT i = 0; i < l->NumFeatureLevels; ++i)
            if (l->pFeatureLevelsRequested[i] <= D3D_FEATURE_LEVEL_12_0)
                l->MaxSupportedFeatureLevel = std::max(l->MaxSupportedFeatureLevel, l->pFeatureLevelsRequested[i]);
        return S_OK;
    }
    default: return E_NOTIMPL;
    }
}

HRESULT Device::CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, REFIID riid, void** out)
{
    if (!desc || desc->NumDescriptors == 0)
        return E_INVALIDARG;
    // Init sets up the slots and, for a shader-visible heap, its GPU handles and sets. If it fails
    // partway, Release runs the heap's destructor, which undoes whatever was done.
    auto* h = new DescriptorHeap(this, *desc);
    HRESULT hr = h->Init();
    if (FAILED(hr) || !out) {
        h->Release();
        return FAILED(hr) ? hr : S_FALSE;
    }
    return Hand(h, riid, out);
}

HRESULT Device::CreateRootSignature(UINT, const void* blob, SIZE_T size, REFIID riid, void** out)
{
    if (!blob)
        return E_INVALIDARG;
    auto* r = new RootSignature(this);
    HRESULT hr = r->Init(blob, size);
    if (FAILED(hr) || !out) {
        r->Release();
        return FAILED(hr) ? hr : S_FALSE;
    }
    return Hand(r, riid, out);
}

// ---------------------------------------------------------------------------
// Views

namespace {

// A view of the resource; a lazy one makes its Vulkan view on first use.
std::shared_ptr<ImageView> MakeView(DeviceCore* dev, const std::shared_ptr<ResourceCore>& core, DXGI_FORMAT format,
                                    uint32_t mip, uint32_t mipCount, uint32_t layer, uint32_t layerCount,
                                    bool lazy = false)
{
    // Buffers have no image and so get no view. The callers turn a null result into an empty slot.
    if (!core || !core->image)
        return nullptr;
    // An unknown format stands for the resource's own, which is also what a missing view
    // description comes to.
    FormatInfo f = format == DXGI_FORMAT_UNKNOWN ? core->format : Format(format);
    if (f.vk == VK_FORMAT_UNDEFINED || mip >= core->mipLevels || layer >= core->layers)
        return nullptr;
    // The start was checked above, so these subtractions cannot wrap. Counts are cut to what is
    // left: on a texture with 10 mips, starting at mip 3 with a count of 20 gives 7.
    mipCount = std::min(mipCount, core->mipLevels - mip);
    layerCount = std::min(layerCount, core->layers - layer);
    auto v = std::make_shared<ImageView>();
    v->core = core;
    v->format = f.vk;
    // A depth format read through a shader view reads depth only.
    v->aspect = (f.aspect & VK_IMAGE_ASPECT_DEPTH_BIT) ? VK_IMAGE_ASPECT_DEPTH_BIT : f.aspect;
    v->mip = mip;
    v->mipCount = mipCount;
    v->layer = layer;
    v->layerCount = layerCount;
    // The extent is that of the first mip in the view, not of the whole resource.
    VkExtent3D e = core->MipExtent(mip);
    v->extent = {e.width, e.height};
    // A reference into the view itself, so a lazy view keeps all it needs to make its Vulkan
    // handle later.
    VkImageViewCreateInfo& ci = v->info;
    ci.image = core->image;
    // The type follows the clamped layer count, so an array description that comes down to one
    // layer yields a plain 2D view.
    ci.viewType = layerCount > 1 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
    ci.format = f.vk;
    ci.subresourceRange = {v->aspect, mip, mipCount, layer, layerCount};
    v->lazy = lazy;
    if (lazy)
        return v;
    if (vkCreateImageView(dev->device, &ci, nullptr, &v->view) != VK_SUCCESS) {
        // The view is about to be dropped, and must not carry a handle from a failed call into its
        // destruction.
        v->view = VK_NULL_HANDLE;
        return nullptr;
    }
    return v;
}

// A null resource gives a null core, which MakeView answers with no view.
std::shared_ptr<ResourceCore> CoreOf(ID3D12Resource* r) { return r ? AsResource(r)->Core() : nullptr; }

} // namespace

void Device::CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest)
{
    Descriptor* d = DescriptorAt(dest);
    if (!d)
        return;
    d->view.reset();
    d->sampler.reset();
    d->kind = Descriptor::kCbv;
    // A null description leaves a zeroed buffer view in the slot, whose kind is still kCbv.
    d->cbv = desc ? *desc : D3D12_CONSTANT_BUFFER_VIEW_DESC{};
    // Constant buffers matter to the heap's image sets too: if the slot held a shader view before,
    // its place there must go back to the blank image.
    d->heap->Written(d->index);
}

void Device::CreateShaderResourceView(ID3D12Resource* resource, const D3D12_SHADER_RESOURCE_VIEW_DESC* desc,
                                      D3D12_CPU_DESCRIPTOR_HANDLE dest)
{
    Descriptor* d = DescriptorAt(dest);
    if (!d)
        return;
    auto core = CoreOf(resource);
    std::shared_ptr<ImageView> v;
    if (core && core->image) {
        DXGI_FORMAT f = desc ? desc->Format : DXGI_FORMAT_UNKNOWN;
        // Depth read as R32_FLOAT is common in Direct3D, but in Vulkan a depth format is
        // compatible only with itself. A D32_FLOAT resource therefore keeps its depth format here,
        // while an R32_FLOAT one is viewed as asked.
        if (f == DXGI_FORMAT_D32_FLOAT || f == DXGI_FORMAT_R32_FLOAT)
            f = core->desc.Format == DXGI_FORMAT_D32_FLOAT ? DXGI_FORMAT_D32_FLOAT : f;
        // The whole resource is the default; the 2D and 2D array descriptions narrow it, and other
        // dimensions leave it as it is.
        uint32_t mip = 0, mips = core->mipLevels, layer = 0, layers = core->layers;
        if (desc && desc->ViewDimension == D3D12_SRV_DIMENSION_TEXTURE2D) {
            mip = desc->Texture2D.MostDetailedMip;
            // A count of -1 means all mips from the start on: 10 mips from mip 3 give 7. A start
            // past the end can wrap this subtraction, but MakeView refuses such a start before it
            // uses the count.
            mips = desc->Texture2D.MipLevels == UINT(-1) ? core->mipLevels - mip : desc->Texture2D.MipLevels;
            layers = 1;
        } else if (desc && desc->ViewDimension == D3D12_SRV_DIMENSION_TEXTURE2DARRAY) {
            mip = desc->Texture2DArray.MostDetailedMip;
            mips = desc->Texture2DArray.MipLevels == UINT(-1) ? core->mipLevels - mip : desc->Texture2DArray.MipLevels;
            layer = desc->Texture2DArray.FirstArraySlice;
            layers = desc->Texture2DArray.ArraySize;
        }
        // The view is lazy, so its Vulkan handle is not made until the heap writes this slot into
        // a set. A failure at that point does not show here; the slot then reads the blank image.
        v = MakeView(core_.get(), core, f, mip, mips, layer, layers, true);
    }
    d->sampler.reset();
    d->view = v;
    d->kind = v ? Descriptor::kSrv : Descriptor::kEmpty;
    d->heap->Written(d->index);
}

void Device::CreateRenderTargetView(ID3D12Resource* resource, const D3D12_RENDER_TARGET_VIEW_DESC* desc,
                                    D3D12_CPU_DESCRIPTOR_HANDLE dest)
{
    Descriptor* d = DescriptorAt(dest);
    if (!d)
        return;
    auto core = CoreOf(resource);
    uint32_t mip = 0, layer = 0;
    DXGI_FORMAT f = DXGI_FORMAT_UNKNOWN;
    if (desc) {
        f = desc->Format;
        if (desc->ViewDimension == D3D12_RTV_DIMENSION_TEXTURE2D)
            mip = desc->Texture2D.MipSlice;
        else if (desc->ViewDimension == D3D12_RTV_DIMENSION_TEXTURE2DARRAY) {
            mip = desc->Texture2DArray.MipSlice;
            layer = desc->Texture2DArray.FirstArraySlice;
        }
    }
    d->sampler.reset();
    // Covers a single mip and layer, and is made at once, so a failure shows here and leaves the
    // slot kEmpty.
    d->view = MakeView(core_.get(), core, f, mip, 1, layer, 1);
    d->kind = d->view ? Descriptor::kRtv : Descriptor::kEmpty;
    d->heap->Written(d->index);
}

void Device::CreateDepthStencilView(ID3D12Resource* resource, const D3D12_DEPTH_STENCIL_VIEW_DESC* desc,
                                    D3D12_CPU_DESCRIPTOR_HANDLE dest)
{
    Descriptor* d = DescriptorAt(dest);
    if (!d)
        return;
    auto core = CoreOf(resource);
    uint32_t mip = 0, layer = 0;
    DXGI_FORMAT f = DXGI_FORMAT_UNKNOWN;
    if (desc) {
        f = desc->Format;
        if (desc->ViewDimension == D3D12_DSV_DIMENSION_TEXTURE2D)
            mip = desc->Texture2D.MipSlice;
        else if (desc->ViewDimension == D3D12_DSV_DIMENSION_TEXTURE2DARRAY) {
            mip = desc->Texture2DArray.MipSlice;
            layer = desc->Texture2DArray.FirstArraySlice;
        }
    }
    d->sampler.reset();
    d->view = MakeView(core_.get(), core, f, mip, 1, layer, 1);
    if (d->view)
        d->view->aspect = core->format.aspect; // attachments cover depth and stencil
    d->kind = d->view ? Descriptor::kDsv : Descriptor::kEmpty;
    d->heap->Written(d->index);
}

void Device::CreateSampler(const D3D12_SAMPLER_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest)
{
    Descriptor* d = DescriptorAt(dest);
    // A null description leaves the slot as it was, unlike a null constant buffer description,
    // which overwrites it.
    if (!d || !desc)
        return;
    auto s = std::make_shared<SamplerObject>();
    // Sharing the core keeps the Vulkan device alive for as long as a slot, or a copy of it in
    // another heap, holds the sampler.
    s->dev = core_;
    // Kept beside the Vulkan sampler because SamplerDescAt gives it back to code that has just a
    // GPU handle.
    s->desc = *desc;
    s->sampler = CreateVkSampler(core_.get(), *desc, desc->BorderColor);
    d->view.reset();
    d->sampler = s->sampler ? s : nullptr;
    d->kind = d->sampler ? Descriptor::kSampler : Descriptor::kEmpty;
    d->heap->Written(d->index);
}

void Device::CopyDescriptorsSimple(UINT count, D3D12_CPU_DESCRIPTOR_HANDLE dest, D3D12_CPU_DESCRIPTOR_HANDLE src,
                                   D3D12_DESCRIPTOR_HEAP_TYPE)
{
    // Handles advance by kDescriptorIncrement per slot whatever the heap type, which is why the
    // type is not needed. A null handle on either side ends the copy.
    for (UINT i = 0; i < count; ++i) {
        Descriptor* s = DescriptorAt({src.ptr + SIZE_T(i) * kDescriptorIncrement});
        Descriptor* d = DescriptorAt({dest.ptr + SIZE_T(i) * kDescriptorIncrement});
        if (!s || !d)
            return;
        // The fields are copied one by one because heap and index belong to the slot, not its
        // contents: copying them as well would make Written mark the source's slot in the source's
        // heap. Views and samplers are shared by the copies, so a lazy view is made once for all
        // of them.
        d->kind = s->kind;
        d->view = s->view;
        d->sampler = s->sampler;
        d->cbv = s->cbv;
        d->heap->Written(d->index);
    }
}

void Device::CopyDescriptors(UINT numDest, const D3D12_CPU_DESCRIPTOR_HANDLE* destStarts, const UINT* destSizes,
                             UINT numSrc, const D3D12_CPU_DESCRIPTOR_HANDLE* srcStarts, const UINT* srcSizes,
                             D3D12_DESCRIPTOR_HEAP_TYPE type)
{
    // Walks two lists of ranges side by side, with a range number and an offset for each. With
    // destination sizes 3, 1 and source sizes 2, 2, the third slot of the first destination range
    // takes the first of the second source range, and the last slots pair up. The walk ends when
    // either list runs out.
    UINT di = 0, dOff = 0, si = 0, sOff = 0;
    while (di < numDest && si < numSrc) {
        // A null size array means that each range holds one descriptor.
        UINT dSize = destSizes ? destSizes[di] : 1;
        UINT sSize = srcSizes ? srcSizes[si] : 1;
        // Used-up ranges are stepped over before anything is copied, so a range of size zero is
        // skipped without its handle being used.
        if (dOff == dSize) {
            ++di;
            dOff = 0;
            continue;
        }
        if (sOff == sSize) {
            ++si;
            sOff = 0;
            continue;
        }
        CopyDescriptorsSimple(1, {destStarts[di].ptr + SIZE_T(dOff) * kDescriptorIncrement},
                              {srcStarts[si].ptr + SIZE_T(sOff) * kDescriptorIncrement}, type);
        ++dOff;
        ++sOff;
    }
}

// ---------------------------------------------------------------------------

HRESULT Device::CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap, D3D12_HEAP_FLAGS flags,
                                        const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES state,
                                        const D3D12_CLEAR_VALUE*, REFIID riid, void** out)
{
    std::shared_ptr<ResourceCore> core;
    HRESULT hr = CreateResourceCore(core_, heap, flags, desc, state, &core);
    if (FAILED(hr))
        return hr;
    // The core has been created by now, so S_FALSE tells a probing caller that the description
    // works; the core is freed on return.
    if (!out)
        return S_FALSE;
    return Hand(new Resource(this, std::move(core)), riid, out);
}

// There is no heap object for callers to place resources in, so this and CreatePlacedResource both
// refuse.
HRESULT Device::CreateHeap(const D3D12_HEAP_DESC*, REFIID, void** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT Device::CreatePlacedResource(ID3D12Heap*, UINT64, const D3D12_RESOURCE_DESC*, D3D12_RESOURCE_STATES,
                                     const D3D12_CLEAR_VALUE*, REFIID, void** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT Device::CreateReservedResource(const D3D12_RESOURCE_DESC*, D3D12_RESOURCE_STATES, const D3D12_CLEAR_VALUE*,
                                       REFIID, void** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT Device::OpenSharedHandle(HANDLE, REFIID, void** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT Device::CreateQueryHeap(const D3D12_QUERY_HEAP_DESC*, REFIID, void** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT Device::CreateCommandSignature(const D3D12_COMMAND_SIGNATURE_DESC*, ID3D12RootSignature*, REFIID, void** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT Device::CreateFence(UINT64 initial, D3D12_FENCE_FLAGS, REFIID riid, void** out)
{
    if (!out)
        return S_FALSE;
    return Hand(new Fence(this, initial), riid, out);
}

// The flag lives in the shared core, so a loss noted by another object that uses the core shows
// here as well.
HRESULT Device::GetDeviceRemovedReason() { return core_->lost ? DXGI_ERROR_DEVICE_REMOVED : S_OK; }

// Lays the chosen subresources out one after another as they would sit in a buffer. Each output is
// optional, and since nothing is returned, a total of UINT64(-1) is the only sign of failure; the
// other outputs are then left untouched.
void Device::GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT first, UINT count, UINT64 baseOffset,
                                   D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* numRows, UINT64* rowSizes,
                                   UINT64* total)
{
    if (!desc) {
        if (total)
            *total = UINT64(-1);
        return;
    }
    // A buffer is a single row. Its pitch is rounded up to 256 (a width of 300 gives 512), but the
    // row size and the total stay at the plain width.
    if (desc->Dimension == D3D12_RESOURCE_DIMENSION_BUFFER) {
        if (layouts) {
            layouts[0].Offset = baseOffset;
            layouts[0].Footprint = {DXGI_FORMAT_UNKNOWN, UINT(desc->Width), 1, 1,
                                    UINT((desc->Width + D3D12_TEXTURE_DATA_PITCH_ALIGNMENT - 1) &
                                         ~UINT64(D3D12_TEXTURE_DATA_PITCH_ALIGNMENT - 1))};
        }
        if (numRows)
            numRows[0] = 1;
        if (rowSizes)
            rowSizes[0] = desc->Width;
        if (total)
            *total = desc->Width;
        return;
    }
    FormatInfo f = Format(desc->Format);
    uint32_t mips = desc->MipLevels;
    // Zero mips asks for the full chain, counted by halving the larger side down to 1: for 8 that
    // is 8, 4, 2, 1, so 4 mips. The count must be settled before the loop divides by it.
    if (mips == 0) {
        uint64_t m = std::max<uint64_t>(desc->Width, desc->Height);
        mips = 1;
        while (m > 1) {
            m >>= 1;
            ++mips;
        }
    }
    if (f.bytes == 0) {
        if (total)
            *total = UINT64(-1);
        return;
    }
    UINT64 offset = baseOffset;
    UINT64 end = baseOffset;
    for (UINT i = 0; i < count; ++i) {
        // Subresources are numbered mip first, then array slice: with 4 mips, number 5 is mip 1 of
        // slice 1. All slices have the same size, so the remainder is enough.
        UINT sub = first + i;
        UINT mip = sub % mips;
        UINT w = std::max<UINT>(1, UINT(desc->Width >> mip));
        UINT h = std::max<UINT>(1, desc->Height >> mip);
        UINT64 rowSize = UINT64(w) * f.bytes;
        UINT pitch = UINT((rowSize + D3D12_TEXTURE_DATA_PITCH_ALIGNMENT - 1) &
                          ~UINT64(D3D12_TEXTURE_DATA_PITCH_ALIGNMENT - 1));
        // Each subresource starts on a 512-byte boundary, counted from the start of the buffer and
        // not from baseOffset.
        offset = (offset + D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT - 1) &
                 ~UINT64(D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT - 1);
        if (layouts) {
            layouts[i].Offset = offset;
            layouts[i].Footprint = {desc->Format, w, h, 1, pitch};
        }
        if (numRows)
            numRows[i] = h;
        if (rowSizes)
            rowSizes[i] = rowSize;
        // The last row is not padded to the pitch, but the next subresource starts after full
        // rows. At 4 bytes a pixel, 100 x 4 has rows of 400 and a pitch of 512, so it ends at 3 *
        // 512 + 400 = 1936 while offset moves on to 2048.
        end = offset + UINT64(pitch) * (h - 1) + rowSize;
        offset += UINT64(pitch) * h;
    }
    // Measured from baseOffset, so any gap needed to align the first subresource counts too. A
    // count of zero gives 0.
    if (total)
        *total = end - baseOffset;
}

} // namespace qvkgpu

// ---------------------------------------------------------------------------
// Entry points

HRESULT WINAPI D3D12CreateDevice(IUnknown* adapter, D3D_FEATURE_LEVEL minimumLevel, REFIID riid, void** device)
{
    if (minimumLevel > D3D_FEATURE_LEVEL_12_0)
        return DXGI_ERROR_UNSUPPORTED;
    HRESULT hr;
    auto inst = qvkgpu::InstanceCore::Get(&hr);
    if (!inst)
        return hr;
    VkPhysicalDevice pd = VK_NULL_HANDLE;
    if (adapter) {
        VkPhysicalDevice* p = nullptr;
        // The private id makes the adapter give out a pointer to its Vulkan device rather than a
        // COM interface, so there is nothing to release. An adapter that does not know the id is
        // refused.
        if (FAILED(adapter->QueryInterface(qvkgpu::kAdapterPhysicalDevice, reinterpret_cast<void**>(&p))) || !p)
            return E_INVALIDARG;
        pd = *p;
    } else {
        if (inst->physicalDevices.empty()) {
            qvkgpu::ReportStep("device choice", "no Vulkan 1.3 device with descriptor indexing and dynamic rendering");
            return DXGI_ERROR_UNSUPPORTED;
        }
        // With no adapter named, the first device in the instance's list is the default.
        pd = inst->physicalDevices.front();
    }
    return qvkgpu::CreateDevice(inst, pd, riid, device);
}
