// Game Bar stand-in: the Windows Runtime statics of the overlay with its two
// events and two properties. Activation succeeds; on Linux the overlay never
// opens, so the events only fire when a test raises them.
#pragma once

#include "win32/win32.h"

typedef struct HSTRING__* HSTRING;
struct HSTRING_HEADER {
    void* reserved[3];
};
struct EventRegistrationToken {
    int64_t value;
};
typedef unsigned char boolean;

// The handler of either event: the sender is the statics object, the
// arguments are null.
struct IGameBarEventHandler : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(IUnknown* sender, IUnknown* args) = 0;
};

// {1DB9A292-CC78-4173-BE45-B61E67283EA7}
struct IGameBarStatics : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE add_VisibilityChanged(IGameBarEventHandler* handler,
                                                            EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_VisibilityChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_IsInputRedirectedChanged(IGameBarEventHandler* handler,
                                                                   EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_IsInputRedirectedChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Visible(boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsInputRedirected(boolean* value) = 0;
};

extern const IID IID_IGameBarStatics;
#define RuntimeClass_Windows_Gaming_UI_GameBar L"Windows.Gaming.UI.GameBar"

// A string reference over the caller's text (no copy); the header holds it.
HRESULT WindowsCreateStringReference(const wchar_t* source, UINT32 length, HSTRING_HEADER* header,
                                     HSTRING* string);
// Only the Game Bar class is known; its factory is the statics object.
HRESULT RoGetActivationFactory(HSTRING activatableClassId, REFIID iid, void** factory);

// Test controls. Setting a property to a new value raises its event on the
// calling thread, as the runtime would on one of its own.
void gamebar_SetVisible(bool visible);
void gamebar_SetInputRedirected(bool redirected);
// A failure code here makes activation fail with it (S_OK restores).
void gamebar_SetActivationResult(HRESULT result);
// A failure code here makes the next registrations of the visibility event
// fail with it (S_OK restores).
void gamebar_SetRegistrationResult(HRESULT result);
// Handlers registered now, over both events.
int gamebar_HandlerCount();
