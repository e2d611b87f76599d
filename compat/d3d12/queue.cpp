#include "d3d12/internal.h"

#include "win32/win32.h"

#include <atomic>

namespace qvkgpu {

// ---------------------------------------------------------------------------
// Command allocators: a command pool whose buffers are handed to the lists
// that reset on it, and all reclaimed at once.

CommandAllocator::CommandAllocator(Device* device, D3D12_COMMAND_LIST_TYPE t) : type(t), device_(device)
{
    device_->AddRef();
}

CommandAllocator::~CommandAllocator()
{
    Garbage g;
    g.pool = pool_; // destroying the pool frees its buffers
    device_->Core()->Defer(g);
    device_->Release();
}

HRESULT CommandAllocator::Init()
{
    VkCommandPoolCreateInfo ci{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    ci.queueFamilyIndex = device_->Core()->queueFamily;
    VkResult r = vkCreateCommandPool(device_->Core()->device, &ci, nullptr, &pool_);
    if (r != VK_SUCCESS) {
        pool_ = VK_NULL_HANDLE;
        return HrFromVk(r);
    }
    return S_OK;
}

HRESULT CommandAllocator::GetDevice(REFIID riid, void** out) { return device_->QueryInterface(riid, out); }

HRESULT CommandAllocator::Reset()
{
    if (recording)
        return E_FAIL;
    VkResult r = vkResetCommandPool(device_->Core()->device, pool_, 0);
    next_ = 0;
    return HrFromVk(r);
}

VkCommandBuffer CommandAllocator::Take()
{
    if (next_ == buffers_.size()) {
        VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        ai.commandPool = pool_;
        ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        ai.commandBufferCount = 1;
        VkCommandBuffer b = VK_NULL_HANDLE;
        if (vkAllocateCommandBuffers(device_->Core()->device, &ai, &b) != VK_SUCCESS)
            return VK_NULL_HANDLE;
        buffers_.push_back(b);
    }
    return buffers_[next_++];
}

CommandAllocator* AsAllocator(ID3D12CommandAllocator* a) { return static_cast<CommandAllocator*>(a); }

// ---------------------------------------------------------------------------
// Fences. The value is bookkeeping on the CPU: every queue signal is a
// submission whose serial tells when it has run; a value may repeat or go
// down, as Direct3D allows.

struct Fence::State {
    std::shared_ptr<DeviceCore> dev;
    std::mutex lock;
    std::condition_variable resolved;
    UINT64 completed = 0;
    std::deque<std::pair<uint64_t, UINT64>> pending; // serial, value
    struct Waiter {
        UINT64 value;
        HANDLE event;
        bool* done; // for a blocking wait without an event
    };
    std::vector<Waiter> unresolved;

    // Takes completed signals into the value; call with lock held.
    void Update()
    {
        if (pending.empty())
            return;
        uint64_t done = dev->CompletedSerial();
        while (!pending.empty() && pending.front().first <= done) {
            completed = pending.front().second;
            pending.pop_front();
        }
    }
};

Fence::Fence(Device* device, UINT64 initial) : device_(device), state_(std::make_shared<State>())
{
    device_->AddRef();
    state_->dev = device_->Core();
    state_->completed = initial;
}

Fence::~Fence() { device_->Release(); }

HRESULT Fence::GetDevice(REFIID riid, void** out) { return device_->QueryInterface(riid, out); }

UINT64 Fence::GetCompletedValue()
{
    std::lock_guard<std::mutex> g(state_->lock);
    if (state_->dev->lost)
        return UINT64_MAX;
    state_->Update();
    return state_->completed;
}

HRESULT Fence::SetEventOnCompletion(UINT64 value, HANDLE event)
{
    std::unique_lock<std::mutex> g(state_->lock);
    state_->Update();
    if (state_->completed >= value || state_->dev->lost) {
        g.unlock();
        if (event)
            SetEvent(event);
        return S_OK;
    }
    uint64_t serial = 0;
    for (const auto& p : state_->pending)
        if (p.second >= value) {
            serial = p.first;
            break;
        }
    if (serial == 0) {
        // Not signalled yet: the signal that reaches the value resolves it.
        bool done = false;
        state_->unresolved.push_back({value, event, event ? nullptr : &done});
        if (event)
            return S_OK;
        state_->resolved.wait(g, [&] { return done; });
        g.unlock();
        return SetEventOnCompletion(value, nullptr); // now signalled: wait for its serial
    }
    g.unlock();
    if (event)
        state_->dev->WatchSerial(serial, [event] { SetEvent(event); });
    else
        state_->dev->WaitSerial(serial);
    return S_OK;
}

HRESULT Fence::Signal(UINT64 value)
{
    std::vector<HANDLE> fire;
    {
        std::lock_guard<std::mutex> g(state_->lock);
        state_->Update();
        state_->completed = value;
        auto& u = state_->unresolved;
        for (size_t i = 0; i < u.size();) {
            if (u[i].value <= value) {
                if (u[i].event)
                    fire.push_back(u[i].event);
                if (u[i].done)
                    *u[i].done = true;
                u.erase(u.begin() + long(i));
            } else {
                ++i;
            }
        }
    }
    state_->resolved.notify_all();
    for (HANDLE e : fire)
        SetEvent(e);
    return S_OK;
}

void Fence::QueueSignalled(uint64_t serial, UINT64 value)
{
    std::vector<HANDLE> watch;
    {
        std::lock_guard<std::mutex> g(state_->lock);
        state_->pending.emplace_back(serial, value);
        auto& u = state_->unresolved;
        for (size_t i = 0; i < u.size();) {
            if (u[i].value <= value) {
                if (u[i].event)
                    watch.push_back(u[i].event);
                if (u[i].done)
                    *u[i].done = true; // the blocked caller then waits for the serial
                u.erase(u.begin() + long(i));
            } else {
                ++i;
            }
        }
    }
    state_->resolved.notify_all();
    for (HANDLE e : watch)
        state_->dev->WatchSerial(serial, [e] { SetEvent(e); });
}

Fence* AsFence(ID3D12Fence* f) { return static_cast<Fence*>(f); }

// ---------------------------------------------------------------------------
// Queues: every queue submits to the device's one Vulkan queue, in order.

CommandQueue::CommandQueue(Device* device, const D3D12_COMMAND_QUEUE_DESC& desc) : device_(device), desc_(desc)
{
    device_->AddRef();
}

CommandQueue::~CommandQueue() { device_->Release(); }

HRESULT CommandQueue::GetDevice(REFIID riid, void** out) { return device_->QueryInterface(riid, out); }

namespace {
std::atomic<uint64_t> g_submissions{0};
std::atomic<uint64_t> g_queueSignals{0};
std::atomic<int> g_signalsToFail{0};
} // namespace

void FailNextQueueSignals(int count) { g_signalsToFail = count; }

uint64_t SubmissionCount() { return g_submissions; }
uint64_t QueueSignalCount() { return g_queueSignals; }

void CommandQueue::ExecuteCommandLists(UINT count, ID3D12CommandList* const* lists)
{
    ++g_submissions;
    std::vector<VkCommandBuffer> buffers;
    for (UINT i = 0; i < count; ++i) {
        VkCommandBuffer b = lists && lists[i] ? RecordedBuffer(AsCommandList(lists[i])) : VK_NULL_HANDLE;
        if (b) {
            buffers.push_back(b);
            ListSubmitted(AsCommandList(lists[i]));
        } else
            std::fprintf(stderr, "d3d12: a command list that is still open or empty was executed\n");
    }
    device_->Core()->Submit(buffers, {}, {});
}

HRESULT CommandQueue::Signal(ID3D12Fence* fence, UINT64 value)
{
    if (!fence)
        return E_INVALIDARG;
    for (int left = g_signalsToFail; left > 0;)
        if (g_signalsToFail.compare_exchange_weak(left, left - 1))
            return E_FAIL;
    // On an idle queue the signal is reached at once. The CPU driver's round
    // trip through its queue thread for an empty batch costs more than the
    // frame's own waits, and the frame begins with three of them.
    if (device_->Core()->QueueIdle())
        return AsFence(fence)->Signal(value);
    ++g_queueSignals;
    uint64_t serial = 0;
    VkResult r = device_->Core()->Submit({}, {}, {}, &serial);
    if (r != VK_SUCCESS)
        return HrFromVk(r);
    AsFence(fence)->QueueSignalled(serial, value);
    return S_OK;
}

HRESULT CommandQueue::Wait(ID3D12Fence* fence, UINT64)
{
    // Every queue feeds the one Vulkan queue, and every command list opens
    // with a full barrier, so work submitted after a signal runs after the
    // work before it.
    return fence ? S_OK : E_INVALIDARG;
}

CommandQueue* AsQueue(IUnknown* q)
{
    if (!q)
        return nullptr;
    ID3D12CommandQueue* cq = nullptr;
    if (FAILED(q->QueryInterface(IID_PPV_ARGS(&cq))))
        return nullptr;
    cq->Release();
    return static_cast<CommandQueue*>(cq);
}

} // namespace qvkgpu
