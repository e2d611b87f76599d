#include "win32/win32.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

struct Event {
    static constexpr uint32_t kMagic = 0x45564e54; // "EVNT"
    uint32_t magic = kMagic;
    bool manualReset = false;
    bool signalled = false;
    std::mutex lock;
    std::condition_variable changed;
};

Event* AsEvent(HANDLE h)
{
    if (h == nullptr || h == INVALID_HANDLE_VALUE)
        return nullptr;
    Event* e = static_cast<Event*>(h);
    return e->magic == Event::kMagic ? e : nullptr;
}

} // namespace

HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, const char*)
{
    Event* e = new Event;
    e->manualReset = manualReset != 0;
    e->signalled = initialState != 0;
    return e;
}

BOOL SetEvent(HANDLE h)
{
    Event* e = AsEvent(h);
    if (!e)
        return FALSE;
    {
        std::lock_guard<std::mutex> g(e->lock);
        e->signalled = true;
    }
    if (e->manualReset)
        e->changed.notify_all();
    else
        e->changed.notify_one();
    return TRUE;
}

BOOL ResetEvent(HANDLE h)
{
    Event* e = AsEvent(h);
    if (!e)
        return FALSE;
    std::lock_guard<std::mutex> g(e->lock);
    e->signalled = false;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms)
{
    Event* e = AsEvent(h);
    if (!e)
        return WAIT_FAILED;
    std::unique_lock<std::mutex> g(e->lock);
    auto ready = [e] { return e->signalled; };
    if (ms == INFINITE) {
        e->changed.wait(g, ready);
    } else if (!e->changed.wait_for(g, std::chrono::milliseconds(ms), ready)) {
        return WAIT_TIMEOUT;
    }
    if (!e->manualReset)
        e->signalled = false;
    return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE h)
{
    Event* e = AsEvent(h);
    if (!e)
        return FALSE;
    e->magic = 0;
    delete e;
    return TRUE;
}
