/*
 * Serves the Game Bar statics from one in-process object that keeps two flags and a list of event
 * handlers. RoGetActivationFactory matches the class name behind the string handle and hands out
 * that object, on which callers register handlers and read the flags. The gamebar_ functions reach
 * the same object: they change a flag, which invokes the handlers registered for it, or plant a
 * failure code that later calls return. One mutex guards the handler list, while the flags and
 * planted codes are atomics read without it.
 */
#include "gamebar/gamebar.h"

#include <atomic>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <vector>

const IID IID_IGameBarStatics = {0x1DB9A292, 0xCC78, 0x4173, {0xBE, 0x45, 0xB6, 0x1E, 0x67, 0x28, 0x3E, 0xA7}};

namespace {

struct Registration {
    int64_t token;
    bool visibility; // else input redirection
    IGameBarEventHandler* handler;
};

// The one statics object; it lives for the whole process, so its count only
// keeps the usual COM rules.
class Statics final : public IGameBarStatics {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (riid == IID_IGameBarStatics || riid == IID_IUnknown) {
            AddRef();
            *out = static_cast<IGameBarStatics*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    // Nothing is deleted when the count falls, so an extra Release cannot destroy the object.
    ULONG STDMETHODCALLTYPE Release() override { return --refs_; }

    HRESULT STDMETHODCALLTYPE add_VisibilityChanged(IGameBarEventHandler* h, EventRegistrationToken* t) override
    {
        // Negative HRESULTs are failures, so a planted success code lets registration go on. The
        // check comes before Add, so a refused call takes no reference and leaves the token
        // unwritten.
        if (registrationResult_ < 0)
            return registrationResult_;
        return Add(h, t, true);
    }
    HRESULT STDMETHODCALLTYPE remove_VisibilityChanged(EventRegistrationToken t) override { return Remove(t); }
    HRESULT STDMETHODCALLTYPE add_IsInputRedirectedChanged(IGameBarEventHandler* h, EventRegistrationToken* t) override
    {
        return Add(h, t, false);
    }
    HRESULT STDMETHODCALLTYPE remove_IsInputRedirectedChanged(EventRegistrationToken t) override { return Remove(t); }
    HRESULT STDMETHODCALLTYPE get_Visible(boolean* v) override
    {
        if (!v)
            return E_POINTER;
        *v = visible_ ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsInputRedirected(boolean* v) override
    {
        if (!v)
            return E_POINTER;
        *v = redirected_ ? 1 : 0;
        return S_OK;
    }

    void Set(bool visibility, bool value)
    {
        std::atomic<bool>& prop = visibility ? visible_ : redirected_;
        // exchange returns the previous value, so setting a flag to what it already holds raises
        // no event. Of two threads setting the same new value, only one goes on.
        if (prop.exchange(value) == value)
            return;
        // Handlers are collected under the lock but invoked after it is dropped: the mutex is not
        // recursive, so a handler that adds or removes a registration would otherwise deadlock.
        // The extra reference keeps a handler alive if it is removed before its turn; it is then
        // still invoked this once.
        std::vector<IGameBarEventHandler*> targets;
        {
            std::lock_guard<std::mutex> lock(m_);
            for (const Registration& r : regs_)
                if (r.visibility == visibility) {
                    r.handler->AddRef();
                    targets.push_back(r.handler);
                }
        }
        for (IGameBarEventHandler* h : targets) {
            h->Invoke(this, nullptr);
            h->Release();
        }
    }

    int Count()
    {
        std::lock_guard<std::mutex> lock(m_);
        return (int)regs_.size();
    }

    std::atomic<HRESULT> activationResult_{S_OK};
    std::atomic<HRESULT> registrationResult_{S_OK};

private:
    HRESULT Add(IGameBarEventHandler* h, EventRegistrationToken* t, bool visibility)
    {
        if (!h || !t)
            return E_INVALIDARG;
        h->AddRef();
        std::lock_guard<std::mutex> lock(m_);
        // Tokens start at 1 and both events draw from the same counter, so a token alone
        // identifies a registration and Remove need not know the event. Registering one handler
        // twice gives two entries, each with its own token and reference.
        t->value = ++nextToken_;
        regs_.push_back(Registration{t->value, visibility, h});
        return S_OK;
    }

    HRESULT Remove(EventRegistrationToken t)
    {
        IGameBarEventHandler* h = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_);
            for (auto it = regs_.begin(); it != regs_.end(); ++it)
                if (it->token == t.value) {
                    h = it->handler;
                    regs_.erase(it);
                    break;
                }
        }
        // Released outside the lock, because the last Release may run the handler's own cleanup,
        // which may call back into this object. An unknown token leaves h null and still answers
        // S_OK.
        if (h)
            h->Release();
        return S_OK;
    }

    std::atomic<ULONG> refs_{1};
    std::atomic<bool> visible_{false};
    std::atomic<bool> redirected_{false};
    std::mutex m_;
    std::vector<Registration> regs_;
    int64_t nextToken_ = 0;
};

Statics& TheStatics()
{
    static Statics* s = new Statics; // never destroyed: handlers may outlive exit order
    return *s;
}

} // namespace

HRESULT WindowsCreateStringReference(const wchar_t* source, UINT32 length, HSTRING_HEADER* header, HSTRING* string)
{
    if (!header || !string)
        return E_INVALIDARG;
    if (!source && length != 0)
        return E_POINTER;
    // The length must match the terminated text exactly: L"abc" passes with 3 and fails with 2.
    if (source && std::wcslen(source) != length)
        return E_INVALIDARG;
    std::memset(header, 0, sizeof(*header));
    // The handle is the header's address and slot 0 points to the caller's text, so both must
    // outlive the handle.
    header->reserved[0] = const_cast<wchar_t*>(source);
    *string = reinterpret_cast<HSTRING>(header);
    return S_OK;
}

HRESULT RoGetActivationFactory(HSTRING activatableClassId, REFIID iid, void** factory)
{
    if (!factory)
        return E_POINTER;
    *factory = nullptr;
    Statics& s = TheStatics();
    if (s.activationResult_ < 0)
        return s.activationResult_;
    const wchar_t* name =
        activatableClassId ? static_cast<const wchar_t*>(reinterpret_cast<HSTRING_HEADER*>(activatableClassId)->reserved[0])
                           : nullptr;
    if (!name || std::wcscmp(name, RuntimeClass_Windows_Gaming_UI_GameBar) != 0)
        return E_NOINTERFACE; // the class is not registered
    // QueryInterface adds the reference that the caller must release, and refuses interfaces other
    // than the statics and IUnknown.
    return s.QueryInterface(iid, factory);
}

void gamebar_SetVisible(bool visible)
{
    TheStatics().Set(true, visible);
}

void gamebar_SetInputRedirected(bool redirected)
{
    TheStatics().Set(false, redirected);
}

void gamebar_SetActivationResult(HRESULT result)
{
    TheStatics().activationResult_ = result;
}

void gamebar_SetRegistrationResult(HRESULT result)
{
    TheStatics().registrationResult_ = result;
}

int gamebar_HandlerCount()
{
    return TheStatics().Count();
}
