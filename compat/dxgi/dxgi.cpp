/*
 * Implements the DXGI factory, adapter and swap chain on top of Vulkan and SDL. CreateDXGIFactory2
 * wraps the Vulkan instance in a factory, which hands out adapters for its physical devices and
 * makes swap chains from a command queue and a window. Rendering goes into ordinary back buffers;
 * Present blits the current one into the window's Vulkan swap chain, which is built on the first
 * present and rebuilt once marked outdated, then moves to the next buffer. Adapters hold a
 * reference on their factory, and swap chains on their queue and device, so the parents outlive
 * them.
 */
#include "dxgi/dxgi.h"

#include "d3d12/internal.h"
#include "win32/win32.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>

using namespace qvkgpu;

namespace {

// Both are atomic, so they can be set from a thread other than the presenting one. A null observer
// means that Present calls nothing.
std::atomic<void (*)(void*)> g_presentObserver{nullptr};
std::atomic<void*> g_presentContext{nullptr};

class Factory;

// Describes one physical device. It holds a reference on the factory, which GetParent needs; the
// factory holds none on its adapters, so no reference cycle forms.
class Adapter final : public ComObject<IDXGIAdapter1, IDXGIObject, IDXGIAdapter1> {
public:
    Adapter(IDXGIFactory6* factory, std::shared_ptr<InstanceCore> inst, VkPhysicalDevice pd)
        : factory_(factory), inst_(std::move(inst)), pd_(pd)
    {
        factory_->AddRef();
    }
    ~Adapter() override { factory_->Release(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        // This id is answered with a pointer to the pd_ field itself, not with an interface. No
        // reference is added, so the caller must not release it and may use it only while the
        // adapter lives.
        if (out && InlineIsEqualGUID(riid, kAdapterPhysicalDevice)) {
            *out = &pd_;
            return S_OK;
        }
        return ComObject::QueryInterface(riid, out);
    }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID name, UINT size, const void* data) override
    {
        return privateData_.Set(name, size, data);
    }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID name, UINT* size, void* data) override
    {
        return privateData_.Get(name, size, data);
    }
    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** out) override { return factory_->QueryInterface(riid, out); }

    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* desc) override
    {
        if (!desc)
            return E_INVALIDARG;
        VkPhysicalDeviceProperties p;
        vkGetPhysicalDeviceProperties(pd_, &p);
        VkPhysicalDeviceMemoryProperties m;
        vkGetPhysicalDeviceMemoryProperties(pd_, &m);
        *desc = {};
        // Stopping at 127 characters leaves the last element zero from the reset above, so the
        // text stays terminated. The cast through unsigned char keeps a byte such as 0xE9 from
        // being sign-extended.
        for (size_t i = 0; i < 127 && p.deviceName[i]; ++i)
            desc->Description[i] = WCHAR(static_cast<unsigned char>(p.deviceName[i]));
        desc->VendorId = p.vendorID;
        desc->DeviceId = p.deviceID;
        desc->Revision = 0;
        bool software = p.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
        for (uint32_t i = 0; i < m.memoryHeapCount; ++i) {
            // Every heap lands in exactly one of the two sums. With an 8 GiB device-local heap and
            // a 16 GiB host heap, a GPU reports 8 dedicated and 16 shared; a CPU device reports
            // all 24 as shared.
            if ((m.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) && !software)
                desc->DedicatedVideoMemory += SIZE_T(m.memoryHeaps[i].size);
            else
                desc->SharedSystemMemory += SIZE_T(m.memoryHeaps[i].size);
        }
        // Only the first four bytes of the LUID are written; the rest stay zero from the reset
        // above.
        std::memcpy(&desc->AdapterLuid, &p.deviceID, sizeof(uint32_t));
        desc->Flags = software ? DXGI_ADAPTER_FLAG_SOFTWARE : DXGI_ADAPTER_FLAG_NONE;
        return S_OK;
    }

private:
    IDXGIFactory6* factory_;
    std::shared_ptr<InstanceCore> inst_;
    VkPhysicalDevice pd_;
};

// A flip swap chain of ordinary images. With a Vulkan surface Present blits
// the current buffer to the window's own swap chain; without one it only
// moves to the next buffer.
class SwapChain final : public ComObject<IDXGISwapChain3, IDXGIObject, IDXGISwapChain1, IDXGISwapChain3> {
public:
    // Fields are initialised in declaration order and dev_ is read from device_, so device_ has to
    // stay declared before dev_.
    SwapChain(CommandQueue* queue, SDL_Window* window, const DXGI_SWAP_CHAIN_DESC1& desc)
        : queue_(queue), device_(queue->OwnerDevice()), dev_(device_->Core()), window_(window), desc_(desc)
    {
        queue_->AddRef();
        device_->AddRef();
    }

    ~SwapChain() override
    {
        // Nothing below may still be in use by the GPU, hence the wait. The Vulkan swap chain must
        // go before the surface it was made from, and the device and queue references are given up
        // last.
        dev_->WaitIdle();
        DestroyVkSwapchain();
        for (auto& s : slots_) {
            if (s.acquire)
                vkDestroySemaphore(dev_->device, s.acquire, nullptr);
        }
        if (pool_)
            vkDestroyCommandPool(dev_->device, pool_, nullptr);
        if (surface_)
            vkDestroySurfaceKHR(dev_->instance->instance, surface_, nullptr);
        for (auto* b : buffers_)
            b->Release();
        device_->Release();
        queue_->Release();
    }

    // Must succeed before the object is handed out. A failure leaves whatever was already made in
    // the fields, and the destructor frees it when the caller releases the object.
    HRESULT Init()
    {
        HRESULT hr = MakeBuffers();
        if (FAILED(hr))
            return hr;
        // A surface is optional. A window without the Vulkan flag, a device without the swap chain
        // extension, or a queue family that can't present all end with surface_ null, and Present
        // then only advances the index.
        if (window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_VULKAN) && dev_->swapchainExtension) {
            if (SDL_Vulkan_CreateSurface(window_, dev_->instance->instance, &surface_) != SDL_TRUE) {
                surface_ = VK_NULL_HANDLE;
            } else {
                VkBool32 ok = VK_FALSE;
                vkGetPhysicalDeviceSurfaceSupportKHR(dev_->physical, dev_->queueFamily, surface_, &ok);
                if (!ok) {
                    vkDestroySurfaceKHR(dev_->instance->instance, surface_, nullptr);
                    surface_ = VK_NULL_HANDLE;
                }
            }
        }
        if (surface_) {
            VkCommandPoolCreateInfo pi{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
            // PresentToSurface resets each slot's command buffer on its own, which Vulkan allows
            // only for pools created with this flag.
            pi.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
            pi.queueFamilyIndex = dev_->queueFamily;
            if (vkCreateCommandPool(dev_->device, &pi, nullptr, &pool_) != VK_SUCCESS)
                return E_OUTOFMEMORY;
            for (auto& s : slots_) {
                VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
                ai.commandPool = pool_;
                ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
                ai.commandBufferCount = 1;
                VkSemaphoreCreateInfo si{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
                if (vkAllocateCommandBuffers(dev_->device, &ai, &s.cb) != VK_SUCCESS ||
                    vkCreateSemaphore(dev_->device, &si, nullptr, &s.acquire) != VK_SUCCESS)
                    return E_OUTOFMEMORY;
            }
        }
        return S_OK;
    }

    bool HasSurface() const { return surface_ != VK_NULL_HANDLE; }

    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID name, UINT size, const void* data) override
    {
        return privateData_.Set(name, size, data);
    }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID name, UINT* size, void* data) override
    {
        return privateData_.Get(name, size, data);
    }
    HRESULT STDMETHODCALLTYPE GetParent(REFIID, void** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) override
    {
        if (dev_->lost)
            return DXGI_ERROR_DEVICE_REMOVED;
        // A test present must leave the state alone, so it returns before the index moves and the
        // observer runs.
        if (flags & DXGI_PRESENT_TEST)
            return S_OK;
        HRESULT hr = S_OK;
        if (surface_)
            hr = PresentToSurface(syncInterval);
        // The index advances even when the frame was dropped or the present failed. With three
        // buffers it runs 0, 1, 2, 0.
        index_ = (index_ + 1) % UINT(buffers_.size());
        if (auto observer = g_presentObserver.load())
            observer(g_presentContext.load());
        return hr;
    }

    HRESULT STDMETHODCALLTYPE GetBuffer(UINT buffer, REFIID riid, void** out) override
    {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        if (buffer >= buffers_.size())
            return DXGI_ERROR_INVALID_CALL;
        // The reference taken here is what makes ResizeBuffers refuse until the caller has
        // released the buffer.
        return buffers_[buffer]->QueryInterface(riid, out);
    }

    HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format,
                                            UINT flags) override
    {
        // buffers_ itself accounts for one reference per buffer; a higher count means that someone
        // else still holds it, and replacing it would leave them with a stale buffer.
        for (auto* b : buffers_)
            if (b->RefCount() != 1)
                return DXGI_ERROR_INVALID_CALL; // a back buffer is still referenced
        if (count > 16)
            return DXGI_ERROR_INVALID_CALL;
        // A zero size means the window's size, per dimension: width 0 and height 720 on a 1280x800
        // window give 1280x720. The lower bound of 1 keeps MakeBuffers from rejecting an empty
        // window.
        if ((width == 0 || height == 0) && window_) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window_, &w, &h);
            if (width == 0)
                width = UINT(std::max(w, 1));
            if (height == 0)
                height = UINT(std::max(h, 1));
        }
        // Zero count and unknown format keep the current values, while the flags are replaced even
        // when zero.
        DXGI_SWAP_CHAIN_DESC1 next = desc_;
        if (count)
            next.BufferCount = count;
        if (width)
            next.Width = width;
        if (height)
            next.Height = height;
        if (format != DXGI_FORMAT_UNKNOWN)
            next.Format = format;
        next.Flags = flags;
        dev_->WaitIdle();
        DXGI_SWAP_CHAIN_DESC1 old = desc_;
        desc_ = next;
        // The old buffers are set aside rather than released, so that a failed MakeBuffers can be
        // undone completely: the partial new set is released, and the old buffers and description
        // return.
        std::vector<Resource*> keep = std::move(buffers_);
        buffers_.clear();
        HRESULT hr = MakeBuffers();
        if (FAILED(hr)) {
            for (auto* b : buffers_)
                b->Release();
            buffers_ = std::move(keep);
            desc_ = old;
            return hr;
        }
        for (auto* b : keep)
            b->Release();
        // The new buffers start again at 0. Marking the Vulkan swap chain outdated makes the next
        // present rebuild it, which also picks up a changed window size.
        index_ = 0;
        outdated_ = true;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) override
    {
        if (!desc)
            return E_INVALIDARG;
        *desc = desc_;
        return S_OK;
    }

    UINT STDMETHODCALLTYPE GetCurrentBackBufferIndex() override { return index_; }

private:
    // What one frame in flight needs. The serial is that of the slot's last submission, and 0
    // means that it has not been used yet.
    struct Slot {
        VkCommandBuffer cb = VK_NULL_HANDLE;
        VkSemaphore acquire = VK_NULL_HANDLE;
        uint64_t serial = 0;
    };

    // Appends to buffers_ according to desc_. On failure the buffers made so far remain there, and
    // the caller or the destructor has to release them.
    HRESULT MakeBuffers()
    {
        if (desc_.BufferCount < 2 || desc_.BufferCount > 16 || desc_.Width == 0 || desc_.Height == 0)
            return DXGI_ERROR_INVALID_CALL;
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT};
        D3D12_RESOURCE_DESC rd{};
        rd.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
        rd.Width = desc_.Width;
        rd.Height = desc_.Height;
        rd.DepthOrArraySize = 1;
        rd.MipLevels = 1;
        rd.Format = desc_.Format;
        rd.SampleDesc = {1, 0};
        rd.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
        for (UINT i = 0; i < desc_.BufferCount; ++i) {
            ID3D12Resource* r = nullptr;
            HRESULT hr = device_->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &rd, D3D12_RESOURCE_STATE_PRESENT,
                                                          nullptr, IID_PPV_ARGS(&r));
            // The description is built from the swap chain's own, so an invalid argument here is
            // reported as an invalid swap chain call.
            if (FAILED(hr))
                return hr == E_INVALIDARG ? DXGI_ERROR_INVALID_CALL : hr;
            // The reference from creation passes to buffers_; no further one is taken.
            buffers_.push_back(AsResource(r));
        }
        return S_OK;
    }

    void DestroyVkSwapchain()
    {
        // A present is no submission with a serial: only the queue's idle
        // says that it has stopped waiting on its semaphore.
        if (swapchain_) {
            // Vulkan requires exclusive access to the queue for this wait, so the lock is shared
            // with the present call.
            std::lock_guard<std::mutex> g(dev_->QueueLock());
            vkQueueWaitIdle(dev_->queue);
        }
        for (VkSemaphore s : rendered_)
            vkDestroySemaphore(dev_->device, s, nullptr);
        rendered_.clear();
        images_.clear();
        if (swapchain_)
            vkDestroySwapchainKHR(dev_->device, swapchain_, nullptr);
        swapchain_ = VK_NULL_HANDLE;
    }

    // Builds the window's swap chain and replaces the old one. False means that there is nothing
    // to present into for now; PresentToSurface then drops the frame.
    bool CreateVkSwapchain(UINT syncInterval)
    {
        dev_->WaitIdle();
        VkSurfaceCapabilitiesKHR caps;
        if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(dev_->physical, surface_, &caps) != VK_SUCCESS)
            return false;
        VkExtent2D extent = caps.currentExtent;
        // This special value means that the surface takes its size from the swap chain, so the
        // back buffer size is used, clamped to the allowed range. Otherwise the surface dictates
        // the extent.
        if (extent.width == UINT32_MAX) {
            extent.width = std::clamp(desc_.Width, caps.minImageExtent.width, caps.maxImageExtent.width);
            extent.height = std::clamp(desc_.Height, caps.minImageExtent.height, caps.maxImageExtent.height);
        }
        // The images are only ever written by a blit, so transfer-destination usage is
        // indispensable.
        if (extent.width == 0 || extent.height == 0 || !(caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT))
            return false;
        uint32_t n = 0;
        vkGetPhysicalDeviceSurfaceFormatsKHR(dev_->physical, surface_, &n, nullptr);
        std::vector<VkSurfaceFormatKHR> formats(n);
        vkGetPhysicalDeviceSurfaceFormatsKHR(dev_->physical, surface_, &n, formats.data());
        if (formats.empty())
            return false;
        // The first 8-bit UNORM format in the surface's order wins, as a blit into it applies no
        // sRGB encoding. If there is none, the first listed format serves.
        VkSurfaceFormatKHR chosen = formats[0];
        for (const auto& f : formats)
            if (f.format == VK_FORMAT_B8G8R8A8_UNORM || f.format == VK_FORMAT_R8G8B8A8_UNORM) {
                chosen = f;
                break;
            }
        uint32_t pm = 0;
        vkGetPhysicalDeviceSurfacePresentModesKHR(dev_->physical, surface_, &pm, nullptr);
        std::vector<VkPresentModeKHR> modes(pm);
        vkGetPhysicalDeviceSurfacePresentModesKHR(dev_->physical, surface_, &pm, modes.data());
        // FIFO is the one mode that every surface must support. At interval 0 the last immediate
        // or mailbox mode in the list replaces it, and without either FIFO stays.
        VkPresentModeKHR mode = VK_PRESENT_MODE_FIFO_KHR;
        if (syncInterval == 0)
            for (VkPresentModeKHR m : modes)
                if (m == VK_PRESENT_MODE_IMMEDIATE_KHR || m == VK_PRESENT_MODE_MAILBOX_KHR)
                    mode = m;
        VkCompositeAlphaFlagBitsKHR alpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
        // Opaque is preferred; otherwise the lowest supported bit is taken, trying 1, 2, 4 and 8
        // in turn.
        if (!(caps.supportedCompositeAlpha & alpha))
            for (uint32_t bit = 1; bit <= VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR; bit <<= 1)
                if (caps.supportedCompositeAlpha & bit) {
                    alpha = VkCompositeAlphaFlagBitsKHR(bit);
                    break;
                }
        VkSwapchainCreateInfoKHR ci{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
        ci.surface = surface_;
        // One image more than the minimum, within the maximum, where a maximum of 0 means no
        // limit: minimum 2 and maximum 0 give 3, minimum 3 and maximum 3 give 3.
        ci.minImageCount = caps.maxImageCount ? std::min(caps.minImageCount + 1, caps.maxImageCount) : caps.minImageCount + 1;
        ci.imageFormat = chosen.format;
        ci.imageColorSpace = chosen.colorSpace;
        ci.imageExtent = extent;
        ci.imageArrayLayers = 1;
        ci.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
        ci.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
        ci.preTransform = caps.currentTransform;
        ci.compositeAlpha = alpha;
        ci.presentMode = mode;
        ci.clipped = VK_TRUE;
        ci.oldSwapchain = swapchain_;
        VkSwapchainKHR next = VK_NULL_HANDLE;
        VkResult r = vkCreateSwapchainKHR(dev_->device, &ci, nullptr, &next);
        // The old swap chain must still exist during the creation above, which is passed its
        // handle. That call retires it even when it fails, so it is destroyed before the result is
        // looked at.
        DestroyVkSwapchain();
        if (r != VK_SUCCESS)
            return false;
        swapchain_ = next;
        extent_ = extent;
        syncInterval_ = syncInterval;
        uint32_t count = 0;
        vkGetSwapchainImagesKHR(dev_->device, swapchain_, &count, nullptr);
        images_.resize(count);
        vkGetSwapchainImagesKHR(dev_->device, swapchain_, &count, images_.data());
        // Filled with null handles first, so that the list can be destroyed even if creating a
        // semaphore fails halfway; Vulkan ignores null there.
        rendered_.resize(count, VK_NULL_HANDLE);
        for (auto& s : rendered_) {
            VkSemaphoreCreateInfo si{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
            if (vkCreateSemaphore(dev_->device, &si, nullptr, &s) != VK_SUCCESS)
                return false;
        }
        outdated_ = false;
        return true;
    }

    HRESULT PresentToSurface(UINT syncInterval)
    {
        // Only the change between zero and non-zero intervals matters, because the present mode
        // depends on nothing else: going from 1 to 2 keeps the swap chain, from 1 to 0 rebuilds
        // it.
        if (!swapchain_ || outdated_ || (syncInterval == 0) != (syncInterval_ == 0)) {
            if (!CreateVkSwapchain(syncInterval))
                return S_OK; // nothing to show into (a minimised window): the frame is dropped
        }
        Slot& s = slots_[slot_];
        slot_ = (slot_ + 1) % kSlots;
        // Once the slot's previous submission has finished, its command buffer can be reset and
        // its acquire semaphore has no pending wait left. Both are reused below.
        if (s.serial)
            dev_->WaitSerial(s.serial);
        uint32_t image = 0;
        VkResult r = vkAcquireNextImageKHR(dev_->device, swapchain_, UINT64_MAX, s.acquire, VK_NULL_HANDLE, &image);
        // No image was acquired and the semaphore was not signalled, so the slot can be reused as
        // it is. The frame is dropped and the next present rebuilds.
        if (r == VK_ERROR_OUT_OF_DATE_KHR) {
            outdated_ = true;
            return S_OK;
        }
        if (r == VK_ERROR_DEVICE_LOST) {
            // The flag makes later calls to Present fail at once.
            dev_->lost = true;
            return DXGI_ERROR_DEVICE_REMOVED;
        }
        // A suboptimal result still delivers an image and signals the semaphore, so that frame has
        // to go on to the present.
        if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR)
            return S_OK;

        const auto& core = buffers_[index_]->Core();
        // The recorded layout is remembered because the second barrier restores it. The record in
        // core->layouts therefore stays true without being updated here.
        VkImageLayout bufferLayout = core->layouts[0];
        vkResetCommandBuffer(s.cb, 0);
        VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(s.cb, &bi);
        VkImageMemoryBarrier2 b[2]{};
        for (auto& x : b) {
            x.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
            x.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
            x.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
            x.dstStageMask = VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
            x.dstAccessMask = VK_ACCESS_2_TRANSFER_READ_BIT | VK_ACCESS_2_TRANSFER_WRITE_BIT;
            x.srcQueueFamilyIndex = x.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            x.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        }
        b[0].image = core->image;
        b[0].oldLayout = bufferLayout;
        b[0].newLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
        b[1].image = images_[image];
        // An undefined old layout discards the image's contents, which costs nothing since the
        // blit covers the whole image.
        b[1].oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        b[1].newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
        di.imageMemoryBarrierCount = 2;
        di.pImageMemoryBarriers = b;
        vkCmdPipelineBarrier2(s.cb, &di);
        VkImageBlit blit{};
        blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        // The source is the whole back buffer and the target the whole window image, so differing
        // sizes are scaled: 1280x720 is stretched to fill 1920x1080, without keeping the aspect
        // ratio.
        blit.srcOffsets[1] = {int32_t(desc_.Width), int32_t(desc_.Height), 1};
        blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        blit.dstOffsets[1] = {int32_t(extent_.width), int32_t(extent_.height), 1};
        vkCmdBlitImage(s.cb, core->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, images_[image],
                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
        // The same two barriers are turned around for after the blit; di still points at b, so
        // changing the array is enough.
        b[0].srcStageMask = b[1].srcStageMask = VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
        b[0].srcAccessMask = b[1].srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
        b[0].dstStageMask = b[1].dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        b[0].dstAccessMask = b[1].dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
        b[0].oldLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
        b[0].newLayout = bufferLayout;
        b[1].oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        b[1].newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
        vkCmdPipelineBarrier2(s.cb, &di);
        vkEndCommandBuffer(s.cb);

        VkSemaphoreSubmitInfo wait{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
        wait.semaphore = s.acquire;
        // The wait covers all stages, matching the first barrier's source stage, so the layout
        // change of the window image can't start before the image is really available.
        wait.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        VkSemaphoreSubmitInfo signal{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
        signal.semaphore = rendered_[image];
        signal.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        // The serial stored in the slot is what the wait at the slot's next use relies on.
        r = dev_->Submit({s.cb}, {wait}, {signal}, &s.serial);
        if (r != VK_SUCCESS)
            return HrFromVk(r);

        VkPresentInfoKHR pi{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
        pi.waitSemaphoreCount = 1;
        // The present waits for the blit's submission through the image's own semaphore, so an
        // unfinished image is not shown.
        pi.pWaitSemaphores = &rendered_[image];
        pi.swapchainCount = 1;
        pi.pSwapchains = &swapchain_;
        pi.pImageIndices = &image;
        {
            std::lock_guard<std::mutex> g(dev_->QueueLock());
            r = vkQueuePresentKHR(dev_->queue, &pi);
        }
        // A suboptimal frame was still shown; in both cases only the next present rebuilds, and
        // this one counts as a success.
        if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR)
            outdated_ = true;
        else if (r == VK_ERROR_DEVICE_LOST) {
            dev_->lost = true;
            return DXGI_ERROR_DEVICE_REMOVED;
        }
        return S_OK;
    }

    // Slots are used in turn, 0, 1, 2, 0, independently of the back buffer index and of the window
    // image acquired.
    static constexpr size_t kSlots = 3;
    CommandQueue* queue_;
    Device* device_;
    std::shared_ptr<DeviceCore> dev_;
    SDL_Window* window_;
    DXGI_SWAP_CHAIN_DESC1 desc_;
    std::vector<Resource*> buffers_;
    UINT index_ = 0;

    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
    VkExtent2D extent_{};
    UINT syncInterval_ = 1;
    // Starts true, and is cleared only when CreateVkSwapchain has finished completely.
    bool outdated_ = true;
    std::vector<VkImage> images_;
    // One semaphore per window image, not per slot: getting the same image again means that its
    // earlier present is done with the semaphore, whereas a slot's serial says nothing about
    // presents.
    std::vector<VkSemaphore> rendered_;
    VkCommandPool pool_ = VK_NULL_HANDLE;
    Slot slots_[kSlots];
    size_t slot_ = 0;
};

class Factory final : public ComObject<IDXGIFactory6, IDXGIObject, IDXGIFactory1, IDXGIFactory2, IDXGIFactory6> {
public:
    explicit Factory(std::shared_ptr<InstanceCore> inst) : inst_(std::move(inst)) {}

    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID name, UINT size, const void* data) override
    {
        return privateData_.Set(name, size, data);
    }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID name, UINT* size, void* data) override
    {
        return privateData_.Get(name, size, data);
    }
    HRESULT STDMETHODCALLTYPE GetParent(REFIID, void** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT i, IDXGIAdapter1** out) override
    {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        // Callers enumerate by counting up until this result, so it marks the end of the list.
        // Each successful call makes a new adapter object.
        if (i >= inst_->physicalDevices.size())
            return DXGI_ERROR_NOT_FOUND;
        *out = new Adapter(this, inst_, inst_->physicalDevices[i]);
        return S_OK;
    }

    // The preference is ignored, so the order is that of EnumAdapters1. The local reference is
    // dropped whether or not the query succeeded, so an unsupported riid leaves no adapter behind.
    HRESULT STDMETHODCALLTYPE EnumAdapterByGpuPreference(UINT i, DXGI_GPU_PREFERENCE, REFIID riid, void** out) override
    {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        IDXGIAdapter1* a = nullptr;
        HRESULT hr = EnumAdapters1(i, &a);
        if (FAILED(hr))
            return hr;
        hr = a->QueryInterface(riid, out);
        a->Release();
        return hr;
    }

    // As in Direct3D 12, the device argument has to be a command queue. The fullscreen description
    // and the output are ignored, and zero sizes are rejected by MakeBuffers instead of being
    // taken from the window.
    HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* device, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                                     const DXGI_SWAP_CHAIN_FULLSCREEN_DESC*, IDXGIOutput*,
                                                     IDXGISwapChain1** out) override
    {
        if (!out)
            return DXGI_ERROR_INVALID_CALL;
        *out = nullptr;
        CommandQueue* queue = AsQueue(device);
        SDL_Window* w = window;
        if (!queue || !desc || !w)
            return DXGI_ERROR_INVALID_CALL;
        // Only the flip models are accepted, and below only single-sampled, non-stereo buffers, as
        // MakeBuffers creates nothing else.
        if (desc->SwapEffect != DXGI_SWAP_EFFECT_FLIP_DISCARD && desc->SwapEffect != DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL)
            return DXGI_ERROR_INVALID_CALL;
        if (desc->SampleDesc.Count != 1 || desc->Stereo)
            return DXGI_ERROR_INVALID_CALL;
        auto* sc = new SwapChain(queue, w, *desc);
        HRESULT hr = sc->Init();
        if (FAILED(hr)) {
            // Releasing the only reference runs the destructor, which cleans up after a partly
            // finished Init.
            sc->Release();
            return hr;
        }
        *out = sc;
        return S_OK;
    }

private:
    std::shared_ptr<InstanceCore> inst_;
};

} // namespace

void qvkgpu::SetPresentObserver(void (*observer)(void*), void* context)
{
    // The context is stored first, so a Present that already sees the new observer can't pair it
    // with the context from before this call.
    g_presentContext = context;
    g_presentObserver = observer;
}

// Shared between the worker, which writes the instance, and the destructor, which touches it only
// after joining.
struct qvkgpu::InstanceAhead::State {
    std::shared_ptr<InstanceCore> instance;
    std::thread worker;
};

qvkgpu::InstanceAhead::InstanceAhead() : state(new State)
{
    // The lambda captures the State pointer by value, so the thread does not depend on the
    // InstanceAhead object itself.
    State* s = state;
    try {
        s->worker = std::thread([s] {
            HRESULT hr;
            // The result code is dropped: on failure CreateDXGIFactory2 asks for the instance
            // again and reports its own code.
            s->instance = InstanceCore::Get(&hr);
        });
    } catch (const std::system_error&) {
        // No thread: the factory makes the instance itself.
    }
}

qvkgpu::InstanceAhead::~InstanceAhead()
{
    // A thread that never started is not joinable. Otherwise the join must come before the delete,
    // since the worker writes into the State; deleting it drops this reference to the instance.
    if (state->worker.joinable())
        state->worker.join();
    delete state;
}

HRESULT WINAPI CreateDXGIFactory2(UINT, REFIID riid, void** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    HRESULT hr;
    auto inst = InstanceCore::Get(&hr);
    if (!inst)
        return hr;
    auto* f = new Factory(std::move(inst));
    hr = f->QueryInterface(riid, out);
    // The creation reference is dropped here. If the query failed, this destroys the factory and
    // out stays null; if it succeeded, the caller's reference keeps it alive.
    f->Release();
    return hr;
}
