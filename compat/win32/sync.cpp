// Events, mutexes, threads, the performance counter and sleep over the C++
// standard library and CLOCK_MONOTONIC.
#include "win32/win32.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Every waitable handle is one of these.
struct Object {
    virtual ~Object() = default;
    // Waits until signalled (and takes it, for auto-reset events and
    // mutexes); answers WAIT_OBJECT_0 or WAIT_TIMEOUT.
    virtual DWORD Wait(DWORD milliseconds) = 0;
};

template <class Pred>
bool WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD milliseconds, Pred ready)
{
    if (milliseconds == INFINITE) {
        cv.wait(lock, ready);
        return true;
    }
    return cv.wait_until(lock, Clock::now() + std::chrono::milliseconds(milliseconds), ready);
}

struct Event final : Object {
    std::mutex m;
    std::condition_variable cv;
    bool manual = false;
    bool signalled = false;

    DWORD Wait(DWORD ms) override
    {
        std::unique_lock<std::mutex> lock(m);
        if (!WaitOn(cv, lock, ms, [this] { return signalled; }))
            return WAIT_TIMEOUT;
        if (!manual)
            signalled = false;
        return WAIT_OBJECT_0;
    }
};

// A recursive mutex owned by one thread at a time.
struct Mutex final : Object {
    std::mutex m;
    std::condition_variable cv;
    std::thread::id owner;
    unsigned count = 0;

    DWORD Wait(DWORD ms) override
    {
        std::unique_lock<std::mutex> lock(m);
        std::thread::id self = std::this_thread::get_id();
        if (count > 0 && owner == self) {
            ++count;
            return WAIT_OBJECT_0;
        }
        if (!WaitOn(cv, lock, ms, [this] { return count == 0; }))
            return WAIT_TIMEOUT;
        owner = self;
        count = 1;
        return WAIT_OBJECT_0;
    }

    bool Release()
    {
        std::lock_guard<std::mutex> lock(m);
        if (count == 0 || owner != std::this_thread::get_id())
            return false;
        if (--count == 0) {
            owner = std::thread::id();
            cv.notify_one();
        }
        return true;
    }
};

// What a thread shares with its handle; it outlives either side.
struct ThreadState {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    DWORD exitCode = STILL_ACTIVE;
};

struct Thread final : Object {
    std::shared_ptr<ThreadState> state;
    std::thread thread;

    DWORD Wait(DWORD ms) override
    {
        std::unique_lock<std::mutex> lock(state->m);
        if (!WaitOn(state->cv, lock, ms, [this] { return state->done; }))
            return WAIT_TIMEOUT;
        return WAIT_OBJECT_0;
    }

    ~Thread() override
    {
        if (!thread.joinable())
            return;
        bool done;
        {
            std::lock_guard<std::mutex> lock(state->m);
            done = state->done;
        }
        if (done)
            thread.join();
        else
            thread.detach();
    }
};

Object* AsObject(HANDLE h)
{
    if (!h || h == INVALID_HANDLE_VALUE)
        return nullptr;
    return static_cast<Object*>(h);
}

} // namespace

HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, const char*)
{
    Event* e = new Event;
    e->manual = manualReset != 0;
    e->signalled = initialState != 0;
    return static_cast<Object*>(e);
}

BOOL SetEvent(HANDLE event)
{
    Event* e = dynamic_cast<Event*>(AsObject(event));
    if (!e)
        return FALSE;
    // Woken under the lock: a waiter that returns may close the event at
    // once, and nothing here touches it after the unlock.
    std::lock_guard<std::mutex> lock(e->m);
    e->signalled = true;
    if (e->manual)
        e->cv.notify_all();
    else
        e->cv.notify_one();
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    Event* e = dynamic_cast<Event*>(AsObject(event));
    if (!e)
        return FALSE;
    std::lock_guard<std::mutex> lock(e->m);
    e->signalled = false;
    return TRUE;
}

HANDLE CreateMutexA(SECURITY_ATTRIBUTES*, BOOL initialOwner, const char*)
{
    Mutex* m = new Mutex;
    if (initialOwner) {
        m->owner = std::this_thread::get_id();
        m->count = 1;
    }
    return static_cast<Object*>(m);
}

BOOL ReleaseMutex(HANDLE mutex)
{
    Mutex* m = dynamic_cast<Mutex*>(AsObject(mutex));
    return m && m->Release() ? TRUE : FALSE;
}

HANDLE CreateThread(SECURITY_ATTRIBUTES*, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD,
                    DWORD* threadId)
{
    if (!start)
        return nullptr;
    auto state = std::make_shared<ThreadState>();
    Thread* t = new Thread;
    t->state = state;
    static std::atomic<DWORD> nextId{1};
    DWORD id = nextId++;
    t->thread = std::thread([state, start, parameter] {
        DWORD code = start(parameter);
        std::lock_guard<std::mutex> lock(state->m);
        state->exitCode = code;
        state->done = true;
        state->cv.notify_all();
    });
    if (threadId)
        *threadId = id;
    return static_cast<Object*>(t);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* code)
{
    Thread* t = dynamic_cast<Thread*>(AsObject(thread));
    if (!t || !code)
        return FALSE;
    std::lock_guard<std::mutex> lock(t->state->m);
    *code = t->state->exitCode;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds)
{
    Object* o = AsObject(object);
    if (!o)
        return WAIT_FAILED;
    return o->Wait(milliseconds);
}

BOOL CloseHandle(HANDLE object)
{
    Object* o = AsObject(object);
    if (!o)
        return FALSE;
    delete o;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return FALSE;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    count->QuadPart = (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    frequency->QuadPart = 1000000000;
    return TRUE;
}

void Sleep(DWORD milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
