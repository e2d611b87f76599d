// Internals of the Direct3D 12 stand-in over Vulkan, shared by its source
// files and by the DXGI and tool-kit stand-ins. Only compat/ includes this.
#pragma once

#include "win32/win32.h"
#include <directx/d3d12.h>
#include <dxguids/dxguids.h>
#include <vulkan/vulkan.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "cache/cache.h"
#include "d3d12/bindings.h"
#include "d3d12/diagnostics.h"

namespace qvkgpu {

HRESULT HrFromVk(VkResult r);
// The same, for a failed creation step: one line on standard error names
// the step and the Vulkan result, so a start-up failure says what failed.
HRESULT HrFromVk(VkResult r, const char* step);
// Names a start-up failure that has no Vulkan result of its own.
void ReportStep(const char* step, const char* problem);

// ---------------------------------------------------------------------------
// COM plumbing

// Counts and lists one live object (a member of it) from its making to its
// end: its kind, and the calls that made it.
class LiveObject {
public:
    explicit LiveObject(const std::type_info& kind);
    ~LiveObject();
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;
};

struct PrivateData {
    std::mutex lock;
    std::vector<std::pair<GUID, std::vector<uint8_t>>> entries;
    HRESULT Get(REFGUID guid, UINT* size, void* data);
    HRESULT Set(REFGUID guid, UINT size, const void* data);
};

template <class T> bool IidIs(REFIID riid) { return InlineIsEqualGUID(riid, __uuidof(T)) != 0; }

// Reference counting and private data for one interface chain; Ifaces are
// every interface of the chain that QueryInterface answers.
template <class Top, class... Ifaces>
class ComObject : public Top {
public:
    ComObject() : live_(typeid(Top)) {}
    virtual ~ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IidIs<IUnknown>(riid) || (IidIs<Ifaces>(riid) || ...)) {
            *out = static_cast<Top*>(this);
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG r = --refs_;
        if (r == 0)
            delete this;
        return r;
    }
    ULONG RefCount() const { return refs_; }

protected:
    PrivateData privateData_;

private:
    LiveObject live_;
    std::atomic<ULONG> refs_{1};
};

// ID3D12Object's methods on top of ComObject.
template <class Top, class... Ifaces>
class D3DObject : public ComObject<Top, Ifaces...> {
public:
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* size, void* data) override
    {
        return this->privateData_.Get(guid, size, data);
    }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT size, const void* data) override
    {
        return this->privateData_.Set(guid, size, data);
    }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetName(LPCWSTR name) override
    {
        if (!name)
            return E_INVALIDARG;
        size_t n = 0;
        while (name[n])
            ++n;
        return this->privateData_.Set(WKPDID_D3DDebugObjectNameW, UINT((n + 1) * sizeof(WCHAR)), name);
    }
};

// ---------------------------------------------------------------------------
// Vulkan instance and device

class InstanceCore {
public:
    static std::shared_ptr<InstanceCore> Get(HRESULT* hr);
    ~InstanceCore();

    VkInstance instance = VK_NULL_HANDLE;
    bool validation = false;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    std::vector<VkPhysicalDevice> physicalDevices; // usable ones, best first
};

struct Garbage {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandPool commandPool = VK_NULL_HANDLE;     // of commandBuffer
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE; // freed from commandPool
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkSemaphore semaphore = VK_NULL_HANDLE;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
};

class ResourceCore;

class DeviceCore {
public:
    static std::shared_ptr<DeviceCore> Create(std::shared_ptr<InstanceCore> inst, VkPhysicalDevice pd, HRESULT* hr);
    ~DeviceCore();

    std::shared_ptr<InstanceCore> instance;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties properties{};
    VkPhysicalDeviceMemoryProperties memory{};
    VkDevice device = VK_NULL_HANDLE;
    uint32_t queueFamily = 0;
    VkQueue queue = VK_NULL_HANDLE;
    bool anisotropy = false;
    bool depthClamp = false;
    bool fillModeNonSolid = false;
    bool swapchainExtension = false;
    PFN_vkCmdPushDescriptorSetKHR cmdPushDescriptorSet = nullptr;
    // Several indexed draws in one call, where the device has it.
    PFN_vkCmdDrawMultiIndexedEXT cmdDrawMultiIndexed = nullptr;
    uint32_t maxMultiDraw = 0;

    VkDescriptorSetLayout heapSetLayout = VK_NULL_HANDLE; // set 1 of every pipeline layout

    // Every pipeline is made through this cache: loaded from the cache
    // folder when the device is created, kept there when it is released
    // (or at exit, for a device still held then).
    VkPipelineCache pipelineCache = VK_NULL_HANDLE;
    int pipelineCacheStart = 0;             // a PipelineCacheStart
    qvkcache::Digest loadedPipelineCache{}; // hash of the data loaded
    bool pipelineCacheSaved = false;
    void LoadPipelineCache();
    void SavePipelineCache();

    // Submission to the one queue. Every batch signals the serial timeline;
    // commands recorded by resource creation run first.
    VkResult Submit(const std::vector<VkCommandBuffer>& buffers,
                    const std::vector<VkSemaphoreSubmitInfo>& waits,
                    const std::vector<VkSemaphoreSubmitInfo>& signals, uint64_t* serial = nullptr);
    uint64_t CompletedSerial();
    // Every submission has run and no set-up commands wait for the next one.
    bool QueueIdle();
    void WaitSerial(uint64_t serial);
    void WaitIdle();
    std::mutex& QueueLock() { return queueLock_; }

    // A command buffer for set-up work (first layouts of new images); it
    // runs at the start of the next submission.
    VkCommandBuffer SetupCommands();

    // Destroys the objects once the GPU has finished every submission made
    // up to the next one.
    void Defer(Garbage g);
    void Collect();

    // Memory of the heap type's properties for the requirements.
    int FindMemoryType(uint32_t typeBits, D3D12_HEAP_TYPE heap) const;

    // The fake GPU address space of buffers.
    D3D12_GPU_VIRTUAL_ADDRESS RegisterBuffer(ResourceCore* core, uint64_t size);
    void UnregisterBuffer(D3D12_GPU_VIRTUAL_ADDRESS base);
    ResourceCore* FindBuffer(D3D12_GPU_VIRTUAL_ADDRESS va, uint64_t* offset);

    std::atomic<bool> lost{false};

    // Runs done on the waiter thread once the submission of the serial has
    // completed.
    void WatchSerial(uint64_t serial, std::function<void()> done);

private:
    void DestroyNow(const Garbage& g);
    void WaiterLoop();

    std::mutex queueLock_;
    VkSemaphore serialTimeline_ = VK_NULL_HANDLE;
    uint64_t lastSerial_ = 0;

    std::mutex setupLock_;
    VkCommandPool setupPool_ = VK_NULL_HANDLE;
    VkCommandBuffer setupBuffer_ = VK_NULL_HANDLE;

    std::mutex garbageLock_;
    std::vector<Garbage> untagged_;
    std::deque<std::pair<uint64_t, Garbage>> tagged_;

    std::mutex vaLock_;
    std::map<D3D12_GPU_VIRTUAL_ADDRESS, std::pair<ResourceCore*, uint64_t>> buffers_;
    D3D12_GPU_VIRTUAL_ADDRESS nextVa_ = 0x100000000ull;

    struct Watch {
        uint64_t serial;
        std::function<void()> done;
    };
    std::mutex waiterLock_;
    std::vector<Watch> watches_;
    std::thread waiter_;
    std::condition_variable waiterWake_;
    bool waiterStop_ = false;
};

// ---------------------------------------------------------------------------
// Formats

struct FormatInfo {
    VkFormat vk = VK_FORMAT_UNDEFINED;
    uint32_t bytes = 0; // per texel
    VkImageAspectFlags aspect = VK_IMAGE_ASPECT_COLOR_BIT;
};
FormatInfo Format(DXGI_FORMAT f);

// Image layout of a resource state.
VkImageLayout LayoutOf(D3D12_RESOURCE_STATES state, bool depth);

// ---------------------------------------------------------------------------
// Objects

class Device;

// The Vulkan object behind a resource, shared by the resource, its views
// and the descriptors that hold them.
class ResourceCore : public std::enable_shared_from_this<ResourceCore> {
public:
    ~ResourceCore();

    std::shared_ptr<DeviceCore> dev;
    D3D12_RESOURCE_DESC desc{};
    D3D12_HEAP_PROPERTIES heap{};
    D3D12_HEAP_FLAGS heapFlags = D3D12_HEAP_FLAG_NONE;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    void* mapped = nullptr;
    bool pagesAhead = false; // its pages are being made on another thread
    D3D12_GPU_VIRTUAL_ADDRESS va = 0;
    FormatInfo format;
    uint32_t mipLevels = 1;
    uint32_t layers = 1;
    // Layout of every subresource as recorded so far (mip + layer * mips).
    std::vector<VkImageLayout> layouts;

    bool IsBuffer() const { return buffer != VK_NULL_HANDLE; }
    uint32_t Subresources() const { return mipLevels * layers; }
    VkExtent3D MipExtent(uint32_t mip) const;
};

HRESULT CreateResourceCore(const std::shared_ptr<DeviceCore>& dev, const D3D12_HEAP_PROPERTIES* heap,
                           D3D12_HEAP_FLAGS flags, const D3D12_RESOURCE_DESC* desc,
                           D3D12_RESOURCE_STATES initial, std::shared_ptr<ResourceCore>* out);

class Resource final : public D3DObject<ID3D12Resource, ID3D12Object, ID3D12DeviceChild, ID3D12Pageable, ID3D12Resource> {
public:
    Resource(Device* device, std::shared_ptr<ResourceCore> core);
    ~Resource() override;

    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE Map(UINT subresource, const D3D12_RANGE* readRange, void** data) override;
    void STDMETHODCALLTYPE Unmap(UINT subresource, const D3D12_RANGE* writtenRange) override;
    D3D12_RESOURCE_DESC STDMETHODCALLTYPE GetDesc() override { return core_->desc; }
    D3D12_GPU_VIRTUAL_ADDRESS STDMETHODCALLTYPE GetGPUVirtualAddress() override { return core_->va; }
    HRESULT STDMETHODCALLTYPE WriteToSubresource(UINT, const D3D12_BOX*, const void*, UINT, UINT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReadFromSubresource(void*, UINT, UINT, UINT, const D3D12_BOX*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHeapProperties(D3D12_HEAP_PROPERTIES* props, D3D12_HEAP_FLAGS* flags) override;

    const std::shared_ptr<ResourceCore>& Core() const { return core_; }

private:
    Device* device_;
    std::shared_ptr<ResourceCore> core_;
};

Resource* AsResource(ID3D12Resource* r);

// An image view, held by descriptors.
struct ImageView {
    ~ImageView();
    // The Vulkan view; a shader view is made on first use. The CPU driver
    // makes a view only while its queue is not running a batch, so views
    // made as textures load would each wait for the uploads on the GPU.
    VkImageView Handle();
    std::shared_ptr<ResourceCore> core;
    VkImageView view = VK_NULL_HANDLE;
    bool lazy = false;
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    std::once_flag made;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkImageAspectFlags aspect = 0;
    uint32_t mip = 0, mipCount = 1, layer = 0, layerCount = 1;
    VkExtent2D extent{};
    VkImageLayout Layout() const { return core->layouts[mip + layer * core->mipLevels]; }
};

struct SamplerObject {
    ~SamplerObject();
    std::shared_ptr<DeviceCore> dev;
    VkSampler sampler = VK_NULL_HANDLE;
    D3D12_SAMPLER_DESC desc{};
};

VkSampler CreateVkSampler(DeviceCore* dev, const D3D12_SAMPLER_DESC& d, const float border[4]);

class DescriptorHeap;

struct Descriptor {
    enum Kind : uint32_t { kEmpty, kSrv, kCbv, kRtv, kDsv, kSampler };
    DescriptorHeap* heap = nullptr;
    uint32_t index = 0;
    Kind kind = kEmpty;
    std::shared_ptr<ImageView> view;
    std::shared_ptr<SamplerObject> sampler;
    D3D12_CONSTANT_BUFFER_VIEW_DESC cbv{};
};

constexpr UINT kDescriptorIncrement = sizeof(Descriptor);

Descriptor* DescriptorAt(D3D12_CPU_DESCRIPTOR_HANDLE h);

// The descriptor sets of a shader-visible heap: one per table base used
// (element j of the set at base k is heap slot k + j).
struct HeapSets {
    ~HeapSets();
    std::shared_ptr<DeviceCore> dev;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    std::map<uint32_t, std::pair<VkDescriptorPool, VkDescriptorSet>> byBase;
    std::shared_ptr<ImageView> blank; // what the slots without a shader view show
};

class DescriptorHeap final
    : public D3DObject<ID3D12DescriptorHeap, ID3D12Object, ID3D12DeviceChild, ID3D12Pageable, ID3D12DescriptorHeap> {
public:
    DescriptorHeap(Device* device, const D3D12_DESCRIPTOR_HEAP_DESC& desc);
    ~DescriptorHeap() override;
    HRESULT Init();

    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** out) override;
    D3D12_DESCRIPTOR_HEAP_DESC STDMETHODCALLTYPE GetDesc() override { return desc_; }
    D3D12_CPU_DESCRIPTOR_HANDLE STDMETHODCALLTYPE GetCPUDescriptorHandleForHeapStart() override;
    D3D12_GPU_DESCRIPTOR_HANDLE STDMETHODCALLTYPE GetGPUDescriptorHandleForHeapStart() override;

    // Called after slot i changed: the heap's sets take it at the next
    // FlushWrites.
    void Written(uint32_t i);
    // Puts the slots written since the last flush into the heap's sets: as
    // a list binds one of them, and as a list that bound the heap is
    // submitted.
    void FlushWrites();
    // The set whose element 0 is slot base, with every written slot; null
    // when it cannot be made.
    VkDescriptorSet SetAt(uint32_t base);
    bool Contains(D3D12_GPU_DESCRIPTOR_HANDLE h, uint32_t* index) const;
    const std::shared_ptr<HeapSets>& Sets() const { return sets_; }
    Descriptor* Slot(uint32_t i) { return &slots_[i]; }

private:
    void WriteSet(VkDescriptorSet set, uint32_t element, uint32_t slot);

    Device* device_;
    D3D12_DESCRIPTOR_HEAP_DESC desc_;
    std::vector<Descriptor> slots_;
    uint64_t gpuBase_ = 0;
    std::shared_ptr<HeapSets> sets_;
    std::mutex writesLock_;
    std::vector<uint32_t> written_;     // the slots written since the last flush
    std::vector<uint8_t> writtenFlag_;  // per slot: listed in written_
};

DescriptorHeap* AsHeap(ID3D12DescriptorHeap* h);

// The description of the sampler a shader-visible sampler heap holds at a
// GPU handle; false when the handle names no sampler.
bool SamplerDescAt(D3D12_GPU_DESCRIPTOR_HANDLE h, D3D12_SAMPLER_DESC* desc);

// What the pipeline layout makes of a root signature.
struct RootParam {
    D3D12_ROOT_PARAMETER_TYPE type;
    uint32_t binding = 0;     // CBV: set 0 binding
    uint32_t pushOffset = 0;  // constants: byte offset
    uint32_t pushCount = 0;   // constants: 32-bit values
};

class RootSignature final
    : public D3DObject<ID3D12RootSignature, ID3D12Object, ID3D12DeviceChild, ID3D12RootSignature> {
public:
    explicit RootSignature(Device* device);
    ~RootSignature() override;
    HRESULT Init(const void* blob, SIZE_T size);
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** out) override;

    std::vector<RootParam> params;
    uint32_t pushBytes = 0;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    bool pushed = false;                           // set 0 is a push-descriptor set
    VkDescriptorSet samplerSet = VK_NULL_HANDLE;   // set 0 when it holds only static samplers

private:
    Device* device_;
    VkDescriptorSetLayout set0_ = VK_NULL_HANDLE;
    VkDescriptorPool pool0_ = VK_NULL_HANDLE;
    std::vector<VkSampler> samplers_;
};

RootSignature* AsRootSignature(ID3D12RootSignature* r);

class PipelineState final
    : public D3DObject<ID3D12PipelineState, ID3D12Object, ID3D12DeviceChild, ID3D12Pageable, ID3D12PipelineState> {
public:
    explicit PipelineState(Device* device);
    ~PipelineState() override;
    HRESULT Init(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc);
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE GetCachedBlob(ID3DBlob**) override { return E_NOTIMPL; }

    VkPipeline pipeline = VK_NULL_HANDLE;
    uint32_t numRenderTargets = 0;
    DXGI_FORMAT rtvFormats[8] = {};
    DXGI_FORMAT dsvFormat = DXGI_FORMAT_UNKNOWN;
    RootSignature* rootSignature = nullptr; // holds a reference

    // For a pipeline without a depth format: the same pipeline made for a
    // pass that has a depth attachment of `format` (depth untouched), so
    // that its draws need not split that pass; made on first use, null when
    // it cannot be made.
    VkPipeline InDepthPass(VkFormat format);

private:
    struct Recipe;
    VkPipeline Make(const Recipe& recipe, VkFormat depthFormat, VkFormat stencilFormat, HRESULT* failure);

    Device* device_;
    std::unique_ptr<Recipe> recipe_; // what the variants are made from
    std::mutex variantLock_;
    std::vector<std::pair<VkFormat, VkPipeline>> variants_; // kept while the pipeline lives
};

PipelineState* AsPipeline(ID3D12PipelineState* p);

class CommandAllocator final
    : public D3DObject<ID3D12CommandAllocator, ID3D12Object, ID3D12DeviceChild, ID3D12Pageable, ID3D12CommandAllocator> {
public:
    CommandAllocator(Device* device, D3D12_COMMAND_LIST_TYPE type);
    ~CommandAllocator() override;
    HRESULT Init();
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE Reset() override;

    VkCommandBuffer Take();
    D3D12_COMMAND_LIST_TYPE type;
    int recording = 0; // lists recording into it

private:
    Device* device_;
    VkCommandPool pool_ = VK_NULL_HANDLE;
    std::vector<VkCommandBuffer> buffers_;
    size_t next_ = 0;
};

CommandAllocator* AsAllocator(ID3D12CommandAllocator* a);

class CommandList;
CommandList* AsCommandList(ID3D12CommandList* l);
VkCommandBuffer RecordedBuffer(CommandList* l); // null while recording
void ListSubmitted(CommandList* l);             // its layout changes stand

class Fence final : public D3DObject<ID3D12Fence, ID3D12Object, ID3D12DeviceChild, ID3D12Pageable, ID3D12Fence> {
public:
    Fence(Device* device, UINT64 initial);
    ~Fence() override;
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** out) override;
    UINT64 STDMETHODCALLTYPE GetCompletedValue() override;
    HRESULT STDMETHODCALLTYPE SetEventOnCompletion(UINT64 value, HANDLE event) override;
    HRESULT STDMETHODCALLTYPE Signal(UINT64 value) override;

    // The queue signals value with the batch of the serial.
    void QueueSignalled(uint64_t serial, UINT64 value);

    struct State;

private:
    Device* device_;
    std::shared_ptr<State> state_;
};

Fence* AsFence(ID3D12Fence* f);

class CommandQueue final
    : public D3DObject<ID3D12CommandQueue, ID3D12Object, ID3D12DeviceChild, ID3D12Pageable, ID3D12CommandQueue> {
public:
    CommandQueue(Device* device, const D3D12_COMMAND_QUEUE_DESC& desc);
    ~CommandQueue() override;

    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** out) override;
    void STDMETHODCALLTYPE UpdateTileMappings(ID3D12Resource*, UINT, const D3D12_TILED_RESOURCE_COORDINATE*,
                                              const D3D12_TILE_REGION_SIZE*, ID3D12Heap*, UINT,
                                              const D3D12_TILE_RANGE_FLAGS*, const UINT*, const UINT*,
                                              D3D12_TILE_MAPPING_FLAGS) override {}
    void STDMETHODCALLTYPE CopyTileMappings(ID3D12Resource*, const D3D12_TILED_RESOURCE_COORDINATE*, ID3D12Resource*,
                                            const D3D12_TILED_RESOURCE_COORDINATE*, const D3D12_TILE_REGION_SIZE*,
                                            D3D12_TILE_MAPPING_FLAGS) override {}
    void STDMETHODCALLTYPE ExecuteCommandLists(UINT count, ID3D12CommandList* const* lists) override;
    void STDMETHODCALLTYPE SetMarker(UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE BeginEvent(UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE EndEvent() override {}
    HRESULT STDMETHODCALLTYPE Signal(ID3D12Fence* fence, UINT64 value) override;
    HRESULT STDMETHODCALLTYPE Wait(ID3D12Fence* fence, UINT64 value) override;
    HRESULT STDMETHODCALLTYPE GetTimestampFrequency(UINT64*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClockCalibration(UINT64*, UINT64*) override { return E_NOTIMPL; }
    D3D12_COMMAND_QUEUE_DESC STDMETHODCALLTYPE GetDesc() override { return desc_; }

    Device* OwnerDevice() const { return device_; }

private:
    Device* device_;
    D3D12_COMMAND_QUEUE_DESC desc_;
};

CommandQueue* AsQueue(IUnknown* q);

class Device final : public D3DObject<ID3D12Device, ID3D12Object, ID3D12Device> {
public:
    explicit Device(std::shared_ptr<DeviceCore> core);
    ~Device() override;
    const std::shared_ptr<DeviceCore>& Core() const { return core_; }

    UINT STDMETHODCALLTYPE GetNodeCount() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc, REFIID riid,
                                                          void** out) override;
    HRESULT STDMETHODCALLTYPE CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC*, REFIID,
                                                         void** out) override;
    HRESULT STDMETHODCALLTYPE CreateCommandList(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type,
                                                ID3D12CommandAllocator* allocator, ID3D12PipelineState* initial,
                                                REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D12_FEATURE feature, void* data, UINT size) override;
    HRESULT STDMETHODCALLTYPE CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, REFIID riid,
                                                   void** out) override;
    UINT STDMETHODCALLTYPE GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE) override
    {
        return kDescriptorIncrement;
    }
    HRESULT STDMETHODCALLTYPE CreateRootSignature(UINT nodeMask, const void* blob, SIZE_T size, REFIID riid,
                                                  void** out) override;
    void STDMETHODCALLTYPE CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* desc,
                                                    D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
    void STDMETHODCALLTYPE CreateShaderResourceView(ID3D12Resource* resource, const D3D12_SHADER_RESOURCE_VIEW_DESC* desc,
                                                    D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
    void STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D12Resource*, ID3D12Resource*,
                                                     const D3D12_UNORDERED_ACCESS_VIEW_DESC*,
                                                     D3D12_CPU_DESCRIPTOR_HANDLE) override {}
    void STDMETHODCALLTYPE CreateRenderTargetView(ID3D12Resource* resource, const D3D12_RENDER_TARGET_VIEW_DESC* desc,
                                                  D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
    void STDMETHODCALLTYPE CreateDepthStencilView(ID3D12Resource* resource, const D3D12_DEPTH_STENCIL_VIEW_DESC* desc,
                                                  D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
    void STDMETHODCALLTYPE CreateSampler(const D3D12_SAMPLER_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest) override;
    void STDMETHODCALLTYPE CopyDescriptors(UINT numDest, const D3D12_CPU_DESCRIPTOR_HANDLE* destStarts,
                                           const UINT* destSizes, UINT numSrc,
                                           const D3D12_CPU_DESCRIPTOR_HANDLE* srcStarts, const UINT* srcSizes,
                                           D3D12_DESCRIPTOR_HEAP_TYPE type) override;
    void STDMETHODCALLTYPE CopyDescriptorsSimple(UINT count, D3D12_CPU_DESCRIPTOR_HANDLE dest,
                                                 D3D12_CPU_DESCRIPTOR_HANDLE src,
                                                 D3D12_DESCRIPTOR_HEAP_TYPE type) override;
    D3D12_RESOURCE_ALLOCATION_INFO STDMETHODCALLTYPE GetResourceAllocationInfo(UINT, UINT,
                                                                               const D3D12_RESOURCE_DESC*) override
    {
        return {};
    }
    D3D12_HEAP_PROPERTIES STDMETHODCALLTYPE GetCustomHeapProperties(UINT, D3D12_HEAP_TYPE) override { return {}; }
    HRESULT STDMETHODCALLTYPE CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap, D3D12_HEAP_FLAGS flags,
                                                      const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES state,
                                                      const D3D12_CLEAR_VALUE* clear, REFIID riid,
                                                      void** out) override;
    HRESULT STDMETHODCALLTYPE CreateHeap(const D3D12_HEAP_DESC*, REFIID, void** out) override;
    HRESULT STDMETHODCALLTYPE CreatePlacedResource(ID3D12Heap*, UINT64, const D3D12_RESOURCE_DESC*,
                                                   D3D12_RESOURCE_STATES, const D3D12_CLEAR_VALUE*, REFIID,
                                                   void** out) override;
    HRESULT STDMETHODCALLTYPE CreateReservedResource(const D3D12_RESOURCE_DESC*, D3D12_RESOURCE_STATES,
                                                     const D3D12_CLEAR_VALUE*, REFIID, void** out) override;
    HRESULT STDMETHODCALLTYPE CreateSharedHandle(ID3D12DeviceChild*, const SECURITY_ATTRIBUTES*, DWORD, LPCWSTR,
                                                 HANDLE*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OpenSharedHandle(HANDLE, REFIID, void** out) override;
    HRESULT STDMETHODCALLTYPE OpenSharedHandleByName(LPCWSTR, DWORD, HANDLE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MakeResident(UINT, ID3D12Pageable* const*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Evict(UINT, ID3D12Pageable* const*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateFence(UINT64 initial, D3D12_FENCE_FLAGS flags, REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason() override;
    void STDMETHODCALLTYPE GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT first, UINT count,
                                                 UINT64 baseOffset, D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts,
                                                 UINT* numRows, UINT64* rowSizes, UINT64* total) override;
    HRESULT STDMETHODCALLTYPE CreateQueryHeap(const D3D12_QUERY_HEAP_DESC*, REFIID, void** out) override;
    HRESULT STDMETHODCALLTYPE SetStablePowerState(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateCommandSignature(const D3D12_COMMAND_SIGNATURE_DESC*, ID3D12RootSignature*,
                                                     REFIID, void** out) override;
    void STDMETHODCALLTYPE GetResourceTiling(ID3D12Resource*, UINT*, D3D12_PACKED_MIP_INFO*, D3D12_TILE_SHAPE*, UINT*,
                                             UINT, D3D12_SUBRESOURCE_TILING*) override
    {
    }
    LUID STDMETHODCALLTYPE GetAdapterLuid() override { return {}; }

    // Hands the object out through riid, or releases it.
    static HRESULT Hand(IUnknown* object, REFIID riid, void** out);

private:
    std::shared_ptr<DeviceCore> core_;
};

Device* AsDevice(IUnknown* d);

// The DXGI stand-in's adapters answer a QueryInterface for this identifier
// with a pointer to their VkPhysicalDevice (no reference is taken).
constexpr GUID kAdapterPhysicalDevice = {0x6b1e0b43, 0x3a4d, 0x4f7c, {0x9e, 0x51, 0x0d, 0x7a, 0x2c, 0x6f, 0x11, 0x90}};

// Creates a device on a physical device of the shared instance.
HRESULT CreateDevice(const std::shared_ptr<InstanceCore>& inst, VkPhysicalDevice pd, REFIID riid, void** out);

// Blob for serialised root signatures and error text.
HRESULT CreateBlob(const void* data, size_t size, ID3DBlob** out);

} // namespace qvkgpu
