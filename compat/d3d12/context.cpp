/*
 * Runs the Vulkan side of a D3D12 layer: picking devices, submitting work, and translating
 * results, formats and resource states. InstanceCore::Get shares one instance among its holders
 * and lists the usable physical devices best first; DeviceCore::Create turns one of them into a
 * logical device with a single queue. Submit gives each batch a serial that a timeline semaphore
 * signals, and waits, idle checks, watches and deferred destruction all compare against it.
 * Commands recorded through SetupCommands run ahead of the caller's buffers in the next Submit.
 * Objects the GPU may still use go to Defer, take a serial at the next Submit, and are freed by
 * Collect once it has passed.
 */
#include "d3d12/internal.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qvkgpu {

namespace {

// Nothing resets this count, so it runs on across instances for the life of the process.
std::atomic<uint32_t> g_validationErrors{0};
// Holds the setting of the instance made last; destroying that instance does not clear it.
std::atomic<bool> g_validationOn{false};
std::mutex g_instanceLock;
// Weak, so that the instance goes away with its last holder and the next Get makes a new one.
// Guarded by g_instanceLock.
std::weak_ptr<InstanceCore> g_instance;
// Goes up when vkCreateInstance succeeds and down after vkDestroyInstance, while g_instancesMade
// only goes up. After one instance is destroyed and a second made, this is 1 and g_instancesMade
// is 2.
std::atomic<int> g_instancesAlive{0};
std::atomic<uint64_t> g_instancesMade{0};

// Runs on whichever thread made the Vulkan call, which is why the counter is atomic. The messenger
// asks for warnings as well, but only errors are counted and printed.
VKAPI_ATTR VkBool32 VKAPI_CALL OnDebugMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                              VkDebugUtilsMessageTypeFlagsEXT,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data, void*)
{
    if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) {
        ++g_validationErrors;
        std::fprintf(stderr, "vulkan validation: %s\n", data && data->pMessage ? data->pMessage : "?");
    }
    // VK_FALSE lets the call that caused the message carry on; VK_TRUE would make it fail.
    return VK_FALSE;
}

bool HasExtension(const std::vector<VkExtensionProperties>& list, const char* name)
{
    for (const auto& e : list)
        if (std::strcmp(e.extensionName, name) == 0)
            return true;
    return false;
}

// Whether the physical device has what the stand-in needs.
bool Usable(VkPhysicalDevice pd)
{
    VkPhysicalDeviceProperties p;
    vkGetPhysicalDeviceProperties(pd, &p);
    // This test has to come first: the 1.2 and 1.3 feature structures chained below are only
    // meaningful for a device that knows those versions.
    if (p.apiVersion < VK_API_VERSION_1_3)
        return false;
    uint32_t n = 0;
    vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, nullptr);
    std::vector<VkExtensionProperties> ext(n);
    vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, ext.data());
    if (!HasExtension(ext, VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME))
        return false;
    // Chained as f, f12, f13, so that one query fills all three.
    VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES, &f13};
    VkPhysicalDeviceFeatures2 f{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &f12};
    vkGetPhysicalDeviceFeatures2(pd, &f);
    // DeviceCore::Create turns on these same features without asking again. A feature made
    // mandatory there has to be tested here too, or vkCreateDevice fails on a device that lacks
    // it.
    return f13.dynamicRendering && f13.synchronization2 && f12.timelineSemaphore && f12.descriptorIndexing &&
           f12.descriptorBindingPartiallyBound && f12.descriptorBindingSampledImageUpdateAfterBind &&
           f12.runtimeDescriptorArray && f12.shaderSampledImageArrayNonUniformIndexing;
}

// Lower is better; InstanceCore::Get sorts by this, so a CPU driver is listed only after any real
// or virtual GPU.
int Rank(VkPhysicalDevice pd)
{
    VkPhysicalDeviceProperties p;
    vkGetPhysicalDeviceProperties(pd, &p);
    switch (p.deviceType) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return 0;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return 1;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return 3;
    default: return 4;
    }
}

} // namespace

bool ValidationEnabled() { return g_validationOn; }
uint32_t ValidationErrorCount() { return g_validationErrors; }
bool InstanceAlive() { return g_instancesAlive > 0; }
uint64_t InstancesMadeCount() { return g_instancesMade; }

// Folds many Vulkan codes into the few HRESULTs that D3D12 callers tell apart: out of memory,
// device removed, unsupported, or a plain failure.
HRESULT HrFromVk(VkResult r)
{
    switch (r) {
    case VK_SUCCESS: return S_OK;
    case VK_ERROR_OUT_OF_HOST_MEMORY:
    case VK_ERROR_OUT_OF_DEVICE_MEMORY:
    case VK_ERROR_OUT_OF_POOL_MEMORY:
    case VK_ERROR_FRAGMENTED_POOL: return E_OUTOFMEMORY;
    case VK_ERROR_DEVICE_LOST: return DXGI_ERROR_DEVICE_REMOVED;
    case VK_ERROR_INITIALIZATION_FAILED:
    case VK_ERROR_INCOMPATIBLE_DRIVER:
    case VK_ERROR_LAYER_NOT_PRESENT:
    case VK_ERROR_EXTENSION_NOT_PRESENT:
    case VK_ERROR_FEATURE_NOT_PRESENT:
    case VK_ERROR_FORMAT_NOT_SUPPORTED: return DXGI_ERROR_UNSUPPORTED;
    // Only VK_SUCCESS counts as success. Positive status codes such as VK_TIMEOUT or VK_INCOMPLETE
    // also end up here as E_FAIL, so a caller that accepts them must check before converting.
    default: return E_FAIL;
    }
}

namespace {

// Returns null for a code that is not listed, and the caller then prints the number instead.
const char* VkResultName(VkResult r)
{
    switch (r) {
    case VK_ERROR_OUT_OF_HOST_MEMORY: return "VK_ERROR_OUT_OF_HOST_MEMORY";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY: return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
    case VK_ERROR_INITIALIZATION_FAILED: return "VK_ERROR_INITIALIZATION_FAILED";
    case VK_ERROR_DEVICE_LOST: return "VK_ERROR_DEVICE_LOST";
    case VK_ERROR_MEMORY_MAP_FAILED: return "VK_ERROR_MEMORY_MAP_FAILED";
    case VK_ERROR_LAYER_NOT_PRESENT: return "VK_ERROR_LAYER_NOT_PRESENT";
    case VK_ERROR_EXTENSION_NOT_PRESENT: return "VK_ERROR_EXTENSION_NOT_PRESENT";
    case VK_ERROR_FEATURE_NOT_PRESENT: return "VK_ERROR_FEATURE_NOT_PRESENT";
    case VK_ERROR_INCOMPATIBLE_DRIVER: return "VK_ERROR_INCOMPATIBLE_DRIVER";
    case VK_ERROR_TOO_MANY_OBJECTS: return "VK_ERROR_TOO_MANY_OBJECTS";
    case VK_ERROR_FORMAT_NOT_SUPPORTED: return "VK_ERROR_FORMAT_NOT_SUPPORTED";
    case VK_ERROR_FRAGMENTED_POOL: return "VK_ERROR_FRAGMENTED_POOL";
    case VK_ERROR_OUT_OF_POOL_MEMORY: return "VK_ERROR_OUT_OF_POOL_MEMORY";
    case VK_ERROR_SURFACE_LOST_KHR: return "VK_ERROR_SURFACE_LOST_KHR";
    case VK_ERROR_NATIVE_WINDOW_IN_USE_KHR: return "VK_ERROR_NATIVE_WINDOW_IN_USE_KHR";
    case VK_ERROR_OUT_OF_DATE_KHR: return "VK_ERROR_OUT_OF_DATE_KHR";
    default: return nullptr;
    }
}

} // namespace

// Logs the failing step, then converts as the one-argument form does. Success prints nothing, so
// this can wrap a result unconditionally.
HRESULT HrFromVk(VkResult r, const char* step)
{
    if (r != VK_SUCCESS) {
        const char* name = VkResultName(r);
        if (name)
            std::fprintf(stderr, "vulkan: %s failed: %s\n", step, name);
        else
            std::fprintf(stderr, "vulkan: %s failed: VkResult %d\n", step, (int)r);
    }
    return HrFromVk(r);
}

// For set-up problems that come without a VkResult, such as a device with no fitting queue family.
void ReportStep(const char* step, const char* problem)
{
    std::fprintf(stderr, "vulkan: %s: %s\n", step, problem);
}

// The size argument works both ways: capacity of the buffer on entry, size of the entry on return.
// With a null data pointer only the size is reported, so a caller can ask first and allocate
// after.
HRESULT PrivateData::Get(REFGUID guid, UINT* size, void* data)
{
    if (!size)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> g(lock);
    for (auto& e : entries) {
        if (InlineIsEqualGUID(e.first, guid)) {
            UINT n = UINT(e.second.size());
            if (data) {
                // Nothing is copied when the buffer is too small. For a 16-byte entry and a size
                // of 8, the size becomes 16 and the caller can try again with enough room.
                if (*size < n) {
                    *size = n;
                    return DXGI_ERROR_MORE_DATA;
                }
                std::memcpy(data, e.second.data(), n);
            }
            *size = n;
            return S_OK;
        }
    }
    *size = 0;
    // The size is set to 0 as well, so a caller that looks only at the size sees no data.
    return DXGI_ERROR_NOT_FOUND;
}

// Keeps at most one entry per GUID: a second Set replaces the bytes of the first. Null data
// removes the entry, and removing one that does not exist still succeeds. Non-null data with size
// 0 stores an empty entry, which Get finds with size 0.
HRESULT PrivateData::Set(REFGUID guid, UINT size, const void* data)
{
    std::lock_guard<std::mutex> g(lock);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (InlineIsEqualGUID(it->first, guid)) {
            if (!data)
                entries.erase(it);
            else
                it->second.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
            // Returning at once also matters after the erase, which leaves the iterator invalid
            // for another step of the loop.
            return S_OK;
        }
    }
    if (data)
        entries.emplace_back(guid, std::vector<uint8_t>(static_cast<const uint8_t*>(data),
                                                        static_cast<const uint8_t*>(data) + size));
    return S_OK;
}

// ---------------------------------------------------------------------------

std::shared_ptr<InstanceCore> InstanceCore::Get(HRESULT* hr)
{
    // Held until the new instance is complete, so that two threads calling at once end up sharing
    // one instance instead of making two.
    std::lock_guard<std::mutex> g(g_instanceLock);
    if (auto inst = g_instance.lock()) {
        *hr = S_OK;
        return inst;
    }
    auto inst = std::make_shared<InstanceCore>();

    uint32_t n = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &n, nullptr);
    std::vector<VkExtensionProperties> ext(n);
    vkEnumerateInstanceExtensionProperties(nullptr, &n, ext.data());
    std::vector<const char*> want;
    // Every window-system surface the loader offers, so that SDL can make
    // a surface for whatever video driver it runs on.
    for (const char* name : {"VK_KHR_surface", "VK_KHR_xlib_surface", "VK_KHR_xcb_surface",
                             "VK_KHR_wayland_surface"})
        if (HasExtension(ext, name))
            want.push_back(name);

    const char* env = std::getenv("QVK_VALIDATION");
    // Only the exact value 1 asks for validation; unset or anything else leaves it off.
    bool validation = env && std::strcmp(env, "1") == 0;
    std::vector<const char*> layers;
    if (validation) {
        uint32_t ln = 0;
        vkEnumerateInstanceLayerProperties(&ln, nullptr);
        std::vector<VkLayerProperties> lp(ln);
        vkEnumerateInstanceLayerProperties(&ln, lp.data());
        // From here the flag means that the layer was found, no longer that it was asked for.
        // Without the layer or the debug-utils extension the instance is still created, just
        // without validation.
        validation = false;
        for (const auto& l : lp)
            if (std::strcmp(l.layerName, "VK_LAYER_KHRONOS_validation") == 0)
                validation = true;
        if (validation && HasExtension(ext, VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) {
            // The layer stays loaded for the whole process: unloaded with an
            // instance and loaded again with the next, its thread-local
            // blocks of the first load are left dangling, and the leak
            // checker's scan of them at exit crashes.
            static void* pinned = dlopen("libVkLayer_khronos_validation.so", RTLD_NOW | RTLD_NODELETE);
            (void)pinned;
            layers.push_back("VK_LAYER_KHRONOS_validation");
            want.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
        } else {
            validation = false;
        }
    }

    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "qvk";
    // Matches the minimum that Usable demands of a device; an instance made for a lower version
    // would not entitle the code to use the 1.3 commands.
    app.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo ci{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    ci.pApplicationInfo = &app;
    ci.enabledExtensionCount = uint32_t(want.size());
    ci.ppEnabledExtensionNames = want.data();
    ci.enabledLayerCount = uint32_t(layers.size());
    ci.ppEnabledLayerNames = layers.data();
    VkResult r = vkCreateInstance(&ci, nullptr, &inst->instance);
    if (r != VK_SUCCESS) {
        // The destructor runs as inst goes out of scope and tests this handle, so it must be null
        // after a failure. The counters below are not yet raised, which matches the destructor
        // skipping its decrement.
        inst->instance = VK_NULL_HANDLE;
        *hr = HrFromVk(r, "vkCreateInstance");
        return nullptr;
    }
    ++g_instancesAlive;
    ++g_instancesMade;
    inst->validation = validation;
    g_validationOn = validation;
    if (validation) {
        // An extension command has to be looked up through the instance. If the lookup gives null,
        // the layer still runs but no messages reach OnDebugMessage.
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(inst->instance, "vkCreateDebugUtilsMessengerEXT"));
        VkDebugUtilsMessengerCreateInfoEXT mi{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
        mi.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT;
        mi.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
        mi.pfnUserCallback = OnDebugMessage;
        if (create)
            create(inst->instance, &mi, nullptr, &inst->messenger);
    }

    // Finding no usable device is not an error here: Get still returns S_OK with an empty list,
    // and the caller has to deal with that.
    uint32_t pn = 0;
    vkEnumeratePhysicalDevices(inst->instance, &pn, nullptr);
    std::vector<VkPhysicalDevice> pds(pn);
    vkEnumeratePhysicalDevices(inst->instance, &pn, pds.data());
    for (VkPhysicalDevice pd : pds)
        if (Usable(pd))
            inst->physicalDevices.push_back(pd);
    // The stable sort keeps the loader's order among devices of equal rank. A list of CPU,
    // integrated, discrete A, discrete B becomes discrete A, discrete B, integrated, CPU.
    std::stable_sort(inst->physicalDevices.begin(), inst->physicalDevices.end(),
                     [](VkPhysicalDevice a, VkPhysicalDevice b) { return Rank(a) < Rank(b); });
    // Published only once the device list is filled. After a failure above, g_instance stays
    // expired and the next call tries again from the start.
    g_instance = inst;
    *hr = S_OK;
    return inst;
}

InstanceCore::~InstanceCore()
{
    // The messenger is a child of the instance and has to be destroyed before it.
    if (messenger) {
        auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy)
            destroy(instance, messenger, nullptr);
    }
    if (instance) {
        vkDestroyInstance(instance, nullptr);
        --g_instancesAlive;
    }
}

// ---------------------------------------------------------------------------

std::shared_ptr<DeviceCore> DeviceCore::Create(std::shared_ptr<InstanceCore> inst, VkPhysicalDevice pd, HRESULT* hr)
{
    // The physical device should be one from InstanceCore::physicalDevices, since the mandatory
    // features and the push-descriptor extension are requested below without being tested again.
    // On any failure the half-built object is dropped and its destructor cleans up.
    auto dev = std::make_shared<DeviceCore>();
    // Holding the instance keeps it alive until the device's destructor body has finished, as
    // Vulkan requires of parent and child.
    dev->instance = std::move(inst);
    dev->physical = pd;
    vkGetPhysicalDeviceProperties(pd, &dev->properties);
    vkGetPhysicalDeviceMemoryProperties(pd, &dev->memory);

    uint32_t qn = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(pd, &qn, nullptr);
    std::vector<VkQueueFamilyProperties> qf(qn);
    vkGetPhysicalDeviceQueueFamilyProperties(pd, &qn, qf.data());
    bool found = false;
    // Takes the first family that does both graphics and compute, so that all work can go to one
    // queue and no ownership transfers between families are needed.
    for (uint32_t i = 0; i < qn; ++i) {
        if ((qf[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) && (qf[i].queueFlags & VK_QUEUE_COMPUTE_BIT)) {
            dev->queueFamily = i;
            found = true;
            break;
        }
    }
    if (!found) {
        ReportStep("device set-up", "the device has no queue family for graphics and compute");
        *hr = DXGI_ERROR_UNSUPPORTED;
        return nullptr;
    }

    uint32_t en = 0;
    vkEnumerateDeviceExtensionProperties(pd, nullptr, &en, nullptr);
    std::vector<VkExtensionProperties> ext(en);
    vkEnumerateDeviceExtensionProperties(pd, nullptr, &en, ext.data());
    std::vector<const char*> exts{VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME};
    // Optional, so that a device that cannot present still works for offscreen rendering;
    // swapchainExtension records which case this is.
    if (HasExtension(ext, VK_KHR_SWAPCHAIN_EXTENSION_NAME)) {
        exts.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
        dev->swapchainExtension = true;
    }

    const bool multiDraw = HasExtension(ext, VK_EXT_MULTI_DRAW_EXTENSION_NAME);

    // Read first because asking vkCreateDevice for an unsupported feature makes it fail. The
    // optional features below are copied from here and so are on only where they exist.
    VkPhysicalDeviceFeatures have{};
    vkGetPhysicalDeviceFeatures(pd, &have);
    VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    f13.dynamicRendering = VK_TRUE;
    f13.synchronization2 = VK_TRUE;
    VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES, &f13};
    f12.timelineSemaphore = VK_TRUE;
    f12.descriptorIndexing = VK_TRUE;
    f12.descriptorBindingPartiallyBound = VK_TRUE;
    f12.descriptorBindingSampledImageUpdateAfterBind = VK_TRUE;
    f12.runtimeDescriptorArray = VK_TRUE;
    f12.shaderSampledImageArrayNonUniformIndexing = VK_TRUE;
    // Multi-draw where the device has the feature as well as the extension.
    VkPhysicalDeviceMultiDrawFeaturesEXT fm{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MULTI_DRAW_FEATURES_EXT};
    // The query fills fm, and the same structure then serves to enable the feature. It joins the
    // chain only if the feature is there, since a device must not be handed a structure of an
    // extension that is not enabled.
    if (multiDraw) {
        VkPhysicalDeviceFeatures2 q{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &fm};
        vkGetPhysicalDeviceFeatures2(pd, &q);
        if (fm.multiDraw) {
            exts.push_back(VK_EXT_MULTI_DRAW_EXTENSION_NAME);
            fm.pNext = &f12;
        }
    }
    // With multi-draw the chain is f, fm, f12, f13; without it, f, f12, f13. The core features
    // travel in f itself, so pEnabledFeatures of the create info stays null.
    VkPhysicalDeviceFeatures2 f{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, fm.multiDraw ? (void*)&fm : (void*)&f12};
    f.features.samplerAnisotropy = have.samplerAnisotropy;
    f.features.depthClamp = have.depthClamp;
    f.features.fillModeNonSolid = have.fillModeNonSolid;
    f.features.independentBlend = have.independentBlend;
    // The CPU driver samples a zero-size footprint (a primitive with one uv
    // at every corner) as black under anisotropic filtering, so there
    // anisotropic samplers fall back to trilinear filtering.
    dev->anisotropy = have.samplerAnisotropy && dev->properties.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU;
    dev->depthClamp = have.depthClamp;
    dev->fillModeNonSolid = have.fillModeNonSolid;

    float priority = 1.0f;
    VkDeviceQueueCreateInfo qi{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    qi.queueFamilyIndex = dev->queueFamily;
    qi.queueCount = 1;
    qi.pQueuePriorities = &priority;
    VkDeviceCreateInfo ci{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO, &f};
    ci.queueCreateInfoCount = 1;
    ci.pQueueCreateInfos = &qi;
    ci.enabledExtensionCount = uint32_t(exts.size());
    ci.ppEnabledExtensionNames = exts.data();
    VkResult r = vkCreateDevice(pd, &ci, nullptr, &dev->device);
    if (r != VK_SUCCESS) {
        dev->device = VK_NULL_HANDLE;
        *hr = HrFromVk(r, "vkCreateDevice");
        return nullptr;
    }
    vkGetDeviceQueue(dev->device, dev->queueFamily, 0, &dev->queue);
    // A command of an extension, so its address is fetched from the device.
    dev->cmdPushDescriptorSet = reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(
        vkGetDeviceProcAddr(dev->device, "vkCmdPushDescriptorSetKHR"));
    if (fm.multiDraw) {
        VkPhysicalDeviceMultiDrawPropertiesEXT mp{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MULTI_DRAW_PROPERTIES_EXT};
        VkPhysicalDeviceProperties2 p2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2, &mp};
        vkGetPhysicalDeviceProperties2(pd, &p2);
        dev->cmdDrawMultiIndexed = reinterpret_cast<PFN_vkCmdDrawMultiIndexedEXT>(
            vkGetDeviceProcAddr(dev->device, "vkCmdDrawMultiIndexedEXT"));
        // A limit of 0 goes with a missing entry point, so the limit and the pointer agree on
        // whether multi-draw can be used.
        dev->maxMultiDraw = dev->cmdDrawMultiIndexed ? mp.maxMultiDrawCount : 0;
    }

    // Its initial value is the zero-initialised 0, so any serial from 1 up counts as not done
    // until its batch signals it.
    VkSemaphoreTypeCreateInfo ti{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
    ti.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    VkSemaphoreCreateInfo si{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO, &ti};
    r = vkCreateSemaphore(dev->device, &si, nullptr, &dev->serialTimeline_);

    VkCommandPoolCreateInfo pi{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // Transient fits how the pool is used: each set-up buffer is recorded once, submitted once and
    // then freed, never reset.
    pi.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    pi.queueFamilyIndex = dev->queueFamily;
    // Each step runs only if the ones before succeeded, so r keeps the first error and one check
    // at the end covers all three.
    if (r == VK_SUCCESS)
        r = vkCreateCommandPool(dev->device, &pi, nullptr, &dev->setupPool_);

    // Set 1: the shader-visible heap's sampled-image array.
    VkDescriptorSetLayoutBinding b{};
    b.binding = kSrvBindingBase;
    b.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    b.descriptorCount = kHeapDescriptorCount;
    b.stageFlags = VK_SHADER_STAGE_ALL_GRAPHICS;
    // Partially bound lets slots no shader reads stay unwritten. Update-after-bind lets
    // descriptors be written after the set is bound in a command buffer, and needs the matching
    // pool flag on the layout below.
    VkDescriptorBindingFlags bf = VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT | VK_DESCRIPTOR_BINDING_UPDATE_AFTER_BIND_BIT;
    VkDescriptorSetLayoutBindingFlagsCreateInfo bfi{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO};
    bfi.bindingCount = 1;
    bfi.pBindingFlags = &bf;
    VkDescriptorSetLayoutCreateInfo li{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO, &bfi};
    li.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_UPDATE_AFTER_BIND_POOL_BIT;
    li.bindingCount = 1;
    li.pBindings = &b;
    if (r == VK_SUCCESS)
        r = vkCreateDescriptorSetLayout(dev->device, &li, nullptr, &dev->heapSetLayout);
    if (r != VK_SUCCESS) {
        *hr = HrFromVk(r, "device set-up (semaphores, command pool, heap layout)");
        return nullptr;
    }
    *hr = S_OK;
    return dev;
}

DeviceCore::~DeviceCore()
{
    // The waiter thread uses the device and the timeline semaphore, so it is joined before either
    // is touched. Watches that have not fired by then are dropped without being called.
    if (waiter_.joinable()) {
        {
            // Setting the flag under the lock keeps the waiter from testing it, missing the change
            // and then sleeping through the notification.
            std::lock_guard<std::mutex> g(waiterLock_);
            waiterStop_ = true;
        }
        waiterWake_.notify_all();
        waiter_.join();
    }
    // Create can give up before there is a device, and then there are no device objects to free.
    if (!device)
        return;
    // With the GPU idle, all garbage can go at once, whatever its serial, including what was
    // deferred after the last Submit.
    vkDeviceWaitIdle(device);
    for (auto& g : untagged_)
        DestroyNow(g);
    for (auto& t : tagged_)
        DestroyNow(t.second);
    untagged_.clear();
    tagged_.clear();
    // Recorded but never submitted. This and the garbage above must go before setupPool_, which
    // their command buffers come from.
    if (setupBuffer_)
        vkFreeCommandBuffers(device, setupPool_, 1, &setupBuffer_);
    vkDestroyCommandPool(device, setupPool_, nullptr);
    vkDestroyDescriptorSetLayout(device, heapSetLayout, nullptr);
    if (pipelineCache) {
        SavePipelineCache(); // unregisters it
        vkDestroyPipelineCache(device, pipelineCache, nullptr);
    }
    vkDestroySemaphore(device, serialTimeline_, nullptr);
    vkDestroyDevice(device, nullptr);
}

VkCommandBuffer DeviceCore::SetupCommands()
{
    // Called with setupLock_ held by the caller through the returned guard
    // would complicate every caller; set-up recording happens on the thread
    // that creates resources, which is the one that submits.
    std::lock_guard<std::mutex> g(setupLock_);
    // Opens a buffer on first use and hands out the same one until Submit takes it away, so that
    // many small set-up steps share one batch. Returns a null handle if allocation fails.
    if (!setupBuffer_) {
        VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        ai.commandPool = setupPool_;
        ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        ai.commandBufferCount = 1;
        if (vkAllocateCommandBuffers(device, &ai, &setupBuffer_) != VK_SUCCESS)
            return VK_NULL_HANDLE;
        VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(setupBuffer_, &bi);
    }
    return setupBuffer_;
}

VkResult DeviceCore::Submit(const std::vector<VkCommandBuffer>& buffers, const std::vector<VkSemaphoreSubmitInfo>& waits,
                            const std::vector<VkSemaphoreSubmitInfo>& signals, uint64_t* serial)
{
    std::vector<VkCommandBufferSubmitInfo> cbs;
    VkCommandBuffer setup = VK_NULL_HANDLE;
    {
        // Ends the buffer and detaches it under the lock, so the next SetupCommands starts a new
        // one instead of adding to one already queued.
        std::lock_guard<std::mutex> g(setupLock_);
        if (setupBuffer_) {
            vkEndCommandBuffer(setupBuffer_);
            setup = setupBuffer_;
            setupBuffer_ = VK_NULL_HANDLE;
        }
    }
    // Set-up goes first, since the caller's buffers may depend on the resources it prepares.
    if (setup)
        cbs.push_back({VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO, nullptr, setup, 0});
    for (VkCommandBuffer b : buffers)
        cbs.push_back({VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO, nullptr, b, 0});

    VkResult r;
    uint64_t s;
    {
        // Taking the number and queueing under one lock keeps serials in queue order. A timeline
        // semaphore may only be signalled with rising values.
        std::lock_guard<std::mutex> g(queueLock_);
        s = ++lastSerial_;
        std::vector<VkSemaphoreSubmitInfo> sig = signals;
        VkSemaphoreSubmitInfo done{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
        done.semaphore = serialTimeline_;
        done.value = s;
        done.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        // The serial is signalled besides the caller's own semaphores, after all commands of the
        // batch, so reaching it means the whole batch is done.
        sig.push_back(done);
        VkSubmitInfo2 si{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
        si.waitSemaphoreInfoCount = uint32_t(waits.size());
        si.pWaitSemaphoreInfos = waits.data();
        si.commandBufferInfoCount = uint32_t(cbs.size());
        si.pCommandBufferInfos = cbs.data();
        si.signalSemaphoreInfoCount = uint32_t(sig.size());
        si.pSignalSemaphoreInfos = sig.data();
        r = vkQueueSubmit2(queue, 1, &si, VK_NULL_HANDLE);
        // Gives the number back, because nothing would ever signal it and a wait for it would not
        // end. If 8 was taken, lastSerial_ and s both return to 7, and the garbage below is tagged
        // 7.
        if (r != VK_SUCCESS)
            s = --lastSerial_; // nothing was queued
    }
    if (r == VK_ERROR_DEVICE_LOST)
        lost = true;
    // Deferred before the tagging below, so that the set-up buffer gets the serial of the batch it
    // ran in.
    if (setup) {
        Garbage g;
        g.commandPool = setupPool_;
        g.commandBuffer = setup;
        Defer(g);
    }
    {
        // Whatever was deferred up to now may be used by this batch or an earlier one, so this
        // batch's serial is late enough for all of it.
        std::lock_guard<std::mutex> g(garbageLock_);
        for (auto& u : untagged_)
            tagged_.emplace_back(s, u);
        untagged_.clear();
    }
    if (serial)
        *serial = s;
    Collect();
    return r;
}

// Serials up to the returned one are finished. Also notices a lost device, which sets the flag
// that QueueIdle and WaiterLoop test.
uint64_t DeviceCore::CompletedSerial()
{
    uint64_t v = 0;
    if (vkGetSemaphoreCounterValue(device, serialTimeline_, &v) == VK_ERROR_DEVICE_LOST)
        lost = true;
    return v;
}

bool DeviceCore::QueueIdle()
{
    {
        // Open set-up commands count as pending work even though they have no serial yet. This
        // lock is released before queueLock_ is taken, so the two are not nested.
        std::lock_guard<std::mutex> g(setupLock_);
        if (setupBuffer_)
            return false;
    }
    std::lock_guard<std::mutex> g(queueLock_);
    // A lost device is never reported as idle. Holding queueLock_ keeps lastSerial_ still during
    // the comparison.
    return !lost && CompletedSerial() >= lastSerial_;
}

// Blocks without a time limit, so the serial has to be one that Submit has already queued.
void DeviceCore::WaitSerial(uint64_t serial)
{
    VkSemaphoreWaitInfo wi{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    wi.semaphoreCount = 1;
    wi.pSemaphores = &serialTimeline_;
    wi.pValues = &serial;
    if (vkWaitSemaphores(device, &wi, UINT64_MAX) == VK_ERROR_DEVICE_LOST)
        lost = true;
}

void DeviceCore::WaitIdle()
{
    uint64_t s;
    {
        // Only the read is locked, so other threads can submit during the wait. Batches they add
        // are not waited for, nor are set-up commands that are still open.
        std::lock_guard<std::mutex> g(queueLock_);
        s = lastSerial_;
    }
    WaitSerial(s);
    Collect();
}

// Takes over the handles in g. They stay untagged until the next Submit, because a batch not yet
// submitted may still refer to them.
void DeviceCore::Defer(Garbage g)
{
    std::lock_guard<std::mutex> l(garbageLock_);
    untagged_.push_back(g);
}

void DeviceCore::Collect()
{
    uint64_t done = CompletedSerial();
    std::vector<Garbage> now;
    {
        std::lock_guard<std::mutex> l(garbageLock_);
        // Relies on serials rising from front to back and stops at the first unfinished one. With
        // tags 3, 3, 5, 6 and serial 5 done, the first three are taken and 6 stays.
        while (!tagged_.empty() && tagged_.front().first <= done) {
            now.push_back(tagged_.front().second);
            tagged_.pop_front();
        }
    }
    // Destroyed after garbageLock_ is released, since DestroyNow can take setupLock_ and the
    // driver calls may be slow.
    for (auto& g : now)
        DestroyNow(g);
}

// The GPU must be finished with the handles. Null members are skipped, so one Garbage can carry
// any mix of objects; views go before their image, and buffers and images before the memory they
// are bound to.
void DeviceCore::DestroyNow(const Garbage& g)
{
    if (g.commandBuffer) {
        // Freeing changes the pool, which Vulkan wants guarded against use from other threads;
        // SetupCommands allocates from its pool under this same lock.
        std::lock_guard<std::mutex> l(setupLock_);
        vkFreeCommandBuffers(device, g.commandPool, 1, &g.commandBuffer);
    }
    if (g.view)
        vkDestroyImageView(device, g.view, nullptr);
    if (g.buffer)
        vkDestroyBuffer(device, g.buffer, nullptr);
    if (g.image)
        vkDestroyImage(device, g.image, nullptr);
    if (g.memory)
        vkFreeMemory(device, g.memory, nullptr);
    if (g.pool)
        vkDestroyCommandPool(device, g.pool, nullptr);
    if (g.descriptorPool)
        vkDestroyDescriptorPool(device, g.descriptorPool, nullptr);
    if (g.sampler)
        vkDestroySampler(device, g.sampler, nullptr);
    if (g.pipeline)
        vkDestroyPipeline(device, g.pipeline, nullptr);
    if (g.pipelineLayout)
        vkDestroyPipelineLayout(device, g.pipelineLayout, nullptr);
    if (g.setLayout)
        vkDestroyDescriptorSetLayout(device, g.setLayout, nullptr);
    if (g.semaphore)
        vkDestroySemaphore(device, g.semaphore, nullptr);
    if (g.swapchain)
        vkDestroySwapchainKHR(device, g.swapchain, nullptr);
}

// Returns the first type that has all of want and prefer, else the first with want alone, else -1.
// For a readback heap with type 1 visible and coherent and type 2 also cached, type 1 becomes the
// fallback but 2 is returned.
int DeviceCore::FindMemoryType(uint32_t typeBits, D3D12_HEAP_TYPE heap) const
{
    VkMemoryPropertyFlags want, prefer;
    switch (heap) {
    case D3D12_HEAP_TYPE_UPLOAD:
        // Coherent memory is required because it lets CPU writes reach the GPU without explicit
        // flushes.
        want = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        prefer = 0;
        break;
    case D3D12_HEAP_TYPE_READBACK:
        want = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        // Cached memory makes CPU reads much faster, but a heap without it still works.
        prefer = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
        break;
    default:
        // Nothing is required, so any type the resource allows will do if none is device-local.
        want = 0;
        prefer = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
        break;
    }
    int fallback = -1;
    for (uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        if (!(typeBits & (1u << i)))
            continue;
        VkMemoryPropertyFlags f = memory.memoryTypes[i].propertyFlags;
        if ((f & want) != want)
            continue;
        if ((f & prefer) == prefer)
            return int(i);
        if (fallback < 0)
            fallback = int(i);
    }
    return fallback;
}

D3D12_GPU_VIRTUAL_ADDRESS DeviceCore::RegisterBuffer(ResourceCore* core, uint64_t size)
{
    std::lock_guard<std::mutex> g(vaLock_);
    D3D12_GPU_VIRTUAL_ADDRESS base = nextVa_;
    // Keep a gap so that an address just past one buffer is never inside
    // the next.
    nextVa_ += (size + 0x20000ull) & ~0xFFFFull;
    buffers_[base] = {core, size};
    return base;
}

void DeviceCore::UnregisterBuffer(D3D12_GPU_VIRTUAL_ADDRESS base)
{
    std::lock_guard<std::mutex> g(vaLock_);
    buffers_.erase(base);
}

// Accepts any address inside a buffer, not only its base. The offset is written only when a buffer
// is found.
ResourceCore* DeviceCore::FindBuffer(D3D12_GPU_VIRTUAL_ADDRESS va, uint64_t* offset)
{
    std::lock_guard<std::mutex> g(vaLock_);
    // Finds the first base above va, so the one before it is the only buffer that can contain va;
    // if there is none before it, va lies below every buffer.
    auto it = buffers_.upper_bound(va);
    if (it == buffers_.begin())
        return nullptr;
    --it;
    // For a 256-byte buffer, base + 64 gives offset 64, while base + 256 is already outside and
    // gives null.
    if (va - it->first >= it->second.second)
        return nullptr;
    *offset = va - it->first;
    return it->second.first;
}

void DeviceCore::WatchSerial(uint64_t serial, std::function<void()> done)
{
    // A serial that is already done is reported right here on the caller's thread; otherwise the
    // callback runs later on the waiter thread. It has to cope with both, including any locks the
    // caller holds.
    if (CompletedSerial() >= serial) {
        done();
        return;
    }
    {
        std::lock_guard<std::mutex> g(waiterLock_);
        watches_.push_back({serial, std::move(done)});
        // The thread starts with the first watch that has to wait. Testing under the lock keeps
        // two callers from both starting one.
        if (!waiter_.joinable())
            waiter_ = std::thread(&DeviceCore::WaiterLoop, this);
    }
    waiterWake_.notify_all();
}

void DeviceCore::WaiterLoop()
{
    // A bound on one wait, so that a watch of an earlier serial, made while
    // a later one is waited for, is not kept waiting for the later one.
    constexpr uint64_t kWaitNs = 1'000'000;
    std::unique_lock<std::mutex> g(waiterLock_);
    for (;;) {
        // Sleeps without polling while there is nothing to watch. The stop flag is tested before
        // the watches, so shutdown does not wait for pending serials.
        waiterWake_.wait(g, [this] { return waiterStop_ || !watches_.empty(); });
        if (waiterStop_)
            return;
        uint64_t next = UINT64_MAX;
        for (const auto& w : watches_)
            next = std::min(next, w.serial);
        // Unlocked while blocking, so that WatchSerial can add entries meanwhile.
        g.unlock();
        // The earliest watched serial, each one submitted already: a wait on
        // the one semaphore blocks, where a wait for either of two spins in
        // the driver.
        VkSemaphoreWaitInfo wi{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
        wi.semaphoreCount = 1;
        wi.pSemaphores = &serialTimeline_;
        wi.pValues = &next;
        // Times out after 1 ms at most. If 9 is being waited for and a watch for 5 is added, the
        // next round picks 5 as the earliest. After a timeout nothing may be due, and the loop
        // simply goes round again.
        if (vkWaitSemaphores(device, &wi, kWaitNs) == VK_ERROR_DEVICE_LOST)
            lost = true;
        uint64_t done = CompletedSerial();
        std::vector<std::function<void()>> fire;
        g.lock();
        for (size_t i = 0; i < watches_.size();) {
            // Once the device is lost the counter may never get there, so every watch fires
            // instead of leaving its owner waiting.
            if (watches_[i].serial <= done || lost) {
                fire.push_back(std::move(watches_[i].done));
                // The next entry moves into slot i, so i advances only when nothing is erased.
                watches_.erase(watches_.begin() + long(i));
            } else {
                ++i;
            }
        }
        // Callbacks run without the lock, because one that calls WatchSerial would otherwise
        // deadlock on it.
        g.unlock();
        for (auto& f : fire)
            f();
        g.lock();
    }
}

// ---------------------------------------------------------------------------

FormatInfo Format(DXGI_FORMAT f)
{
    // The number is the size of one texel in bytes, for example 4 channels of 32 bits giving 16.
    // Depth formats also name their image aspects. A format that is not listed yields a default
    // FormatInfo, which callers have to check for.
    switch (f) {
    case DXGI_FORMAT_R8G8B8A8_UNORM: return {VK_FORMAT_R8G8B8A8_UNORM, 4};
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB: return {VK_FORMAT_R8G8B8A8_SRGB, 4};
    case DXGI_FORMAT_R8G8B8A8_UINT: return {VK_FORMAT_R8G8B8A8_UINT, 4};
    case DXGI_FORMAT_B8G8R8A8_UNORM: return {VK_FORMAT_B8G8R8A8_UNORM, 4};
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB: return {VK_FORMAT_B8G8R8A8_SRGB, 4};
    case DXGI_FORMAT_R32G32B32A32_FLOAT: return {VK_FORMAT_R32G32B32A32_SFLOAT, 16};
    case DXGI_FORMAT_R32G32B32_FLOAT: return {VK_FORMAT_R32G32B32_SFLOAT, 12};
    case DXGI_FORMAT_R32G32_FLOAT: return {VK_FORMAT_R32G32_SFLOAT, 8};
    case DXGI_FORMAT_R32_FLOAT: return {VK_FORMAT_R32_SFLOAT, 4};
    case DXGI_FORMAT_R32_UINT: return {VK_FORMAT_R32_UINT, 4};
    case DXGI_FORMAT_R32G32_UINT: return {VK_FORMAT_R32G32_UINT, 8};
    case DXGI_FORMAT_R32G32B32A32_UINT: return {VK_FORMAT_R32G32B32A32_UINT, 16};
    case DXGI_FORMAT_R16_UINT: return {VK_FORMAT_R16_UINT, 2};
    case DXGI_FORMAT_R16G16_FLOAT: return {VK_FORMAT_R16G16_SFLOAT, 4};
    case DXGI_FORMAT_R16G16B16A16_FLOAT: return {VK_FORMAT_R16G16B16A16_SFLOAT, 8};
    case DXGI_FORMAT_R8_UNORM: return {VK_FORMAT_R8_UNORM, 1};
    case DXGI_FORMAT_R8G8_UNORM: return {VK_FORMAT_R8G8_UNORM, 2};
    case DXGI_FORMAT_D32_FLOAT: return {VK_FORMAT_D32_SFLOAT, 4, VK_IMAGE_ASPECT_DEPTH_BIT};
    case DXGI_FORMAT_D16_UNORM: return {VK_FORMAT_D16_UNORM, 2, VK_IMAGE_ASPECT_DEPTH_BIT};
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
        // Both aspects are named because depth and stencil share one image, and barriers and
        // attachments have to cover the two together.
        return {VK_FORMAT_D24_UNORM_S8_UINT, 4, VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT};
    default: return {};
    }
}

VkImageLayout LayoutOf(D3D12_RESOURCE_STATES state, bool depth)
{
    // Compares the whole state value, not single bits, so a combination such as DEPTH_READ with
    // PIXEL_SHADER_RESOURCE matches no case and gets the general layout. ALL_SHADER_RESOURCE is
    // itself a combination and has its own case.
    switch (state) {
    case D3D12_RESOURCE_STATE_RENDER_TARGET: return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    case D3D12_RESOURCE_STATE_DEPTH_WRITE: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    case D3D12_RESOURCE_STATE_DEPTH_READ: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
    case D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE:
    case D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE:
    case D3D12_RESOURCE_STATE_ALL_SHADER_RESOURCE:
        // A depth image read by shaders takes the read-only depth layout, which also allows it to
        // stay bound for depth testing.
        return depth ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    case D3D12_RESOURCE_STATE_COPY_DEST: return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    case D3D12_RESOURCE_STATE_COPY_SOURCE: return VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    default:
        // COMMON and PRESENT, and mixed read states: the layout every use
        // accepts, so that implicit promotion from COMMON works.
        return VK_IMAGE_LAYOUT_GENERAL;
    }
}

} // namespace qvkgpu
