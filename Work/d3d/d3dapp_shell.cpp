// The application shell: construction, start-up, the message pump, the Game
// Bar hooks, the counted pause, the device release, teardown and the start-up
// error box.
#include "win32/win32.h"

#include "d3d/d3dapp.h"

#include "d3d/d3dlegacy.h"
#include "frontend/fontatlas.h"
#include "frontend/front.h"
#include "gamebar/gamebar.h"
#include "host/texture.h"
#include "host/texture2d.h"
#include "stub.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>

CD3DApplication* host_Application = nullptr;

namespace {
bool gWindowlessForTesting = false;
} // namespace

void d3d_SetWindowlessForTesting(bool windowless)
{
    gWindowlessForTesting = windowless;
}

void CD3DApplication::ExitIfWindowGone()
{
    if (!windowHandle && !gWindowlessForTesting)
        ExitProcess(0);
}
MaterialHandle host_FontAtlasMaterial = nullptr;
DisplayModeRequest host_DisplayModeRequest;

namespace {

// The pause count shared by every call of Pause.
int32_t gPauseCount = 0;

// A surface on zeroed pages of its own: the library's own surface clears
// every byte at its creation, touching 8 MB that the overlay may never draw
// on. FreeZeroedSurface frees both.
SDL_Surface* ZeroedSurface(int width, int height, uint32_t format)
{
    const size_t pitch = (size_t)width * 4;
    void* pixels = std::calloc(pitch * (size_t)height, 1);
    SDL_Surface* s = pixels ? SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, (int)pitch, format) : nullptr;
    if (!s)
        std::free(pixels);
    return s;
}

void FreeZeroedSurface(SDL_Surface* s)
{
    void* pixels = s ? s->pixels : nullptr;
    SDL_FreeSurface(s);
    std::free(pixels);
}

// Game Bar state. The handlers may run on a thread of the runtime, so the two
// last states are atomic and a visibility change only raises a request; the
// next message pump carries the pause out on the main thread.
struct GameBarState {
    IGameBarStatics* statics = nullptr;
    EventRegistrationToken visibilityToken{};
    EventRegistrationToken redirectToken{};
    std::atomic<uint8_t> lastVisible{0};
    std::atomic<uint8_t> lastInputRedirected{0};
    std::atomic<bool> pauseRequested{false};

    ~GameBarState()
    {
        if (statics)
            statics->Release();
    }
};

// Constructed before the application object, so released after it at exit.
GameBarState gGameBar;

// The shell's own clock for the paused-time bookkeeping: an empty hook.
uint32_t ShellClock()
{
    return stub_GetTimeNop();
}

void CopyText(char (&out)[256], const char* text)
{
    std::snprintf(out, sizeof(out), "%s", text ? text : "");
}

class GameBarHandler : public IGameBarEventHandler {
public:
    explicit GameBarHandler(CD3DApplication* app) : app_(app) {}
    virtual ~GameBarHandler() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (riid == IID_IUnknown) {
            AddRef();
            *out = static_cast<IUnknown*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    CD3DApplication* app_;

private:
    std::atomic<ULONG> refs_{1};
};

// A change of the overlay's visibility asks for the pause menu.
class GameBarVisibilityHandler final : public GameBarHandler {
public:
    using GameBarHandler::GameBarHandler;
    HRESULT STDMETHODCALLTYPE Invoke(IUnknown*, IUnknown*) override
    {
        boolean visible = 0;
        if (gGameBar.statics && SUCCEEDED(gGameBar.statics->get_Visible(&visible)) &&
            gGameBar.lastVisible.exchange(visible) != visible) {
            gGameBar.pauseRequested = true;
            InvalidateRect(app_->windowHandle, nullptr, TRUE);
        }
        return S_OK;
    }
};

// A change of input redirection only repaints.
class GameBarInputRedirectHandler final : public GameBarHandler {
public:
    using GameBarHandler::GameBarHandler;
    HRESULT STDMETHODCALLTYPE Invoke(IUnknown*, IUnknown*) override
    {
        app_->CheckGameBarInputRedirect(app_->windowHandle);
        return S_OK;
    }
};

struct ErrorText {
    uint32_t code;
    const char* text;
};

const ErrorText kErrorTexts[] = {
    {0x8007000E, "Not enough memory!"},
    {0x81000001, "Could not create DirectDraw!"},
    {0x81000002, "Enumeration failed. Your system may be in an\nunstable state and need to be rebooted"},
    {0x81000003, "Could not find any compatible devices.\n\nTry enabling the reference rasterizer using\n"
                 "EnableRefRast.reg."},
    {0x81000004, "Could not find any compatible Direct3D devices."},
    {0x82000000, "Generic initialization error.\n\nEnable debug output for detailed information."},
    {0x82000001, "No DirectDraw"},
    {0x82000002, "Could not set Cooperative Level"},
    {0x82000003, "No Direct3D"},
    {0x82000004, "Could not create the Direct3DDevice object."},
    {0x82000005, "No ZBuffer"},
    {0x82000006, "Invalid Z-buffer depth. Try switching modes\nfrom 16- to 32-bit (or vice versa)"},
    {0x82000007, "No Viewport"},
    {0x82000008, "No primary"},
    {0x82000009, "No Clipper"},
    {0x8200000A, "Bad display mode"},
    {0x8200000B, "No backbuffer"},
    {0x8200000C, "A DDraw object has a non-zero reference\ncount (meaning it was not properly cleaned up)."},
    {0x8200000D, "No render target"},
    {0x8200000E, "This program requires a 16-bit (or higher) display mode\nto run in a window.\n\n"
                 "Please switch your desktop settings accordingly."},
    {0x8876017C, "There was insufficient video memory to use the\nhardware device."},
};
const char kGenericError[] = "Generic application error.\n\nEnable debug output for detailed information.";

} // namespace

// ---------------------------------------------------------------------------

CD3DApplication::CD3DApplication()
{
    previousApplication_ = host_Application;
    host_Application = this;
    debugFont = CreateFontA(-14, 0, 0, 0, FW_MEDIUM, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH | FF_MODERN, "Courier New");
}

CD3DApplication::~CD3DApplication()
{
    ReleaseOwnedObjects();
    if (host_Application == this)
        host_Application = previousApplication_;
}

void CD3DApplication::ReleaseOwnedObjects()
{
    tearingDown_ = true;
    WaitForGpu();
    ReleaseDevice();
    DestroyWindow(windowHandle);
    if (debugFont)
        DeleteObject(debugFont);
    debugFont = nullptr;
    delete fontAtlas;
    fontAtlas = nullptr;
    batchRenderer.reset();
    host_DestroyMaterialCaches();
    std::vector<SpriteRecord>().swap(spriteQueue);
    commonStates.reset();
    spriteBatch.reset();
}

namespace {

// The GPU driver is loaded after the static objects are made, so its own
// exit-time clean-up runs before their destructors; the application's GPU
// objects are let go in an exit handler registered after the driver came.
void ReleaseAtExit()
{
    if (host_Application)
        host_Application->ReleaseOwnedObjects();
}

} // namespace

HRESULT CD3DApplication::UnusedHook() { return S_OK; }
HRESULT CD3DApplication::OnCreated() { return S_OK; }
HRESULT CD3DApplication::OnDeviceLost() { return S_OK; }
HRESULT CD3DApplication::OnResized() { return S_OK; }
HRESULT CD3DApplication::OnFrame(float) { return S_OK; }
HRESULT CD3DApplication::OnDeviceDestroyed() { return S_OK; }
void CD3DApplication::OnKeyDown(uint32_t) {}
void CD3DApplication::OnKeyUp(uint32_t) {}

HRESULT CD3DApplication::Cleanup()
{
    ReleaseDevice();
    DestroyWindow(windowHandle);
    return S_OK;
}

HRESULT CD3DApplication::OnQuerySuspend(uint32_t)
{
    Pause(true);
    return 1;
}

HRESULT CD3DApplication::OnResumeSuspend(uint32_t)
{
    Pause(false);
    return 1;
}

HRESULT CD3DApplication::ToggleFullscreen()
{
    return 1;
}

void CD3DApplication::SetWindowSize(uint32_t w, uint32_t h)
{
    width = w;
    height = h;
}

void CD3DApplication::SetCompanyName(const char* text) { CopyText(companyName, text); }
void CD3DApplication::SetTitle(const char* text) { CopyText(windowTitle, text); }
void CD3DApplication::SetWindowFlags(uint32_t flags) { windowFlags = flags; }
void CD3DApplication::SetBitDepth(uint32_t depth) { bitDepth = depth; }
void CD3DApplication::SetOptionFlag1(uint32_t value) { optionFlag1 = value; }
void CD3DApplication::SetOptionFlag2(uint32_t value) { optionFlag2 = value; }

uint32_t CD3DApplication::WindowFlagsForMode(int32_t mode)
{
    switch (mode) {
    case 1:
        return SDL_WINDOW_BORDERLESS;
    case 2:
        return 0;
    default:
        return SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_INPUT_GRABBED;
    }
}

void CD3DApplication::RequestDisplayMode(int32_t w, int32_t h, int32_t mode)
{
    host_DisplayModeRequest.pending = 1;
    host_DisplayModeRequest.width = w;
    host_DisplayModeRequest.height = h;
    host_DisplayModeRequest.mode = mode;
}

bool CD3DApplication::IsWindowed() const
{
    return secondWindow && !(SDL_GetWindowFlags(secondWindow) & SDL_WINDOW_FULLSCREEN);
}

// ---------------------------------------------------------------------------

void (*host_LibrariesReady)() = nullptr;

HRESULT CD3DApplication::Create(HINSTANCE, const char*)
{
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) !=
        0) {
        std::printf("SDL_Init Error: %s", SDL_GetError());
        return E_FAIL;
    }
    if (IMG_Init(0) != 0)
        std::printf("SDL_Image init Error: %s", SDL_GetError());
    if (TTF_Init() != 0) {
        std::printf("SDL_ttf init Error %s", TTF_GetError());
        return E_FAIL;
    }
    if (host_LibrariesReady)
        host_LibrariesReady();

    // The graphics driver loads on another core while the window is made.
    // Not before the libraries above: loading them would wait for it.
    qvkgpu::InstanceAhead instanceAhead;

    DeviceRecord* record = new (std::nothrow) DeviceRecord();
    if (!record) {
        ShowErrorMessage(E_OUTOFMEMORY, 1);
        return E_OUTOFMEMORY;
    }
    deviceRecord = record;

    SetProcessDPIAware();

    // Where the video driver can give the window a Vulkan surface the swap
    // chain presents to it; under the offscreen and dummy drivers it runs
    // headless.
    uint32_t flags = windowFlags | SDL_WINDOW_SHOWN;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0))
        flags |= SDL_WINDOW_VULKAN;
    record->sdlWindow = SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, (int)width,
                                         (int)height, flags);
    if (!record->sdlWindow) {
        std::printf("SDL_CreateWindowFrom Error: %s", SDL_GetError());
        SDL_Quit();
        return E_FAIL;
    }

    // The 2D overlay renders in software into a surface of its own: an SDL
    // renderer on the window would take the window's surface from Vulkan.
    overlaySurface = ZeroedSurface((int)width, (int)height, SDL_PIXELFORMAT_ABGR8888);
    record->sdlRenderer = overlaySurface ? SDL_CreateSoftwareRenderer(overlaySurface) : nullptr;
    if (!record->sdlRenderer) {
        std::printf("SDL_RENDER Error: %s", SDL_GetError());
        SDL_DestroyWindow(record->sdlWindow);
        record->sdlWindow = nullptr;
        FreeZeroedSurface(overlaySurface);
        overlaySurface = nullptr;
        SDL_Quit();
        return E_FAIL;
    }
    SDL_Renderer* r = record->sdlRenderer;
    record->sdlOverlayTexture =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, (int)width, (int)height);
    SDL_SetTextureBlendMode(record->sdlOverlayTexture, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(r, record->sdlOverlayTexture);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
    SDL_RenderClear(r);
    SDL_SetRenderDrawColor(r, 1, 1, 1, 1);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);

    // The window handle is the SDL window itself.
    windowHandle = record->sdlWindow;
    record->windowHandle = windowHandle;

    // Game Bar hooks. The class name is a constant, so its reference is
    // always made.
    HSTRING_HEADER header;
    HSTRING className = nullptr;
    WindowsCreateStringReference(RuntimeClass_Windows_Gaming_UI_GameBar,
                                 (UINT32)std::wcslen(RuntimeClass_Windows_Gaming_UI_GameBar), &header, &className);
    IGameBarStatics* statics = nullptr;
    if (FAILED(RoGetActivationFactory(className, IID_IGameBarStatics, reinterpret_cast<void**>(&statics)))) {
        SilentTrace("Failed to get game bar statics\n");
        return E_FAIL;
    }
    if (gGameBar.statics)
        gGameBar.statics->Release();
    gGameBar.statics = statics;
    GameBarHandler* visibility = new GameBarVisibilityHandler(this);
    if (FAILED(statics->add_VisibilityChanged(visibility, &gGameBar.visibilityToken))) {
        SilentTrace("Failed to get game bar statics\n");
        visibility->Release();
        return E_FAIL;
    }
    GameBarHandler* redirect = new GameBarInputRedirectHandler(this);
    statics->add_IsInputRedirectedChanged(redirect, &gGameBar.redirectToken);
    // The state at start: this runs on the main thread, so the pause is
    // carried out here.
    boolean visible = 0;
    statics->get_Visible(&visible);
    if (gGameBar.lastVisible.exchange(visible) != visible) {
        front_PauseLevel();
        InvalidateRect(windowHandle, nullptr, TRUE);
    }
    CheckGameBarInputRedirect(windowHandle);
    // The second window never exists, so the system menu gets no full-screen
    // item.

    HRESULT hr = InitDevice(windowHandle);
    if (FAILED(hr)) {
        ShowErrorMessage(hr, 1);
        ReleaseDevice();
        visibility->Release();
        redirect->Release();
        return E_FAIL;
    }

    static bool exitHandler = false;
    if (!exitHandler && std::atexit(ReleaseAtExit) == 0)
        exitHandler = true;

    // The glyph atlas is material 1.
    delete fontAtlas;
    fontAtlas = new FontAtlas(SDL_PIXELFORMAT_ABGR8888, 2048, 2048);
    if (fontAtlas->texture)
        fontAtlas->texture->primitiveKind = 1;
    host_FontAtlasMaterial = texture_GetMaterial(1);
    if (host_FontAtlasMaterial && fontAtlas->texture) {
        host_FontAtlasMaterial->texture = fontAtlas->texture;
        host_FontAtlasMaterial->width = (int16_t)fontAtlas->texture->width;
        host_FontAtlasMaterial->height = (int16_t)fontAtlas->texture->height;
    }

    deviceRecord->WaitForGpu();
    screenTexture = font_CreateAtlasTexture(1920, 1080, 0);
    ready = 1;
    OnCreated();
    visibility->Release();
    redirect->Release();
    return S_OK;
}

// ---------------------------------------------------------------------------

void CD3DApplication::ProcessMessages()
{
    lastKey = 0;
    MSG msg;
    while (windowHandle && PeekMessageA(&msg, windowHandle, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    ExitIfWindowGone();
    if (gGameBar.pauseRequested.exchange(false))
        front_PauseLevel();
}

void CD3DApplication::CheckGameBarVisibility(HWND window)
{
    boolean visible = 0;
    if (gGameBar.statics && SUCCEEDED(gGameBar.statics->get_Visible(&visible)) &&
        gGameBar.lastVisible.exchange(visible) != visible) {
        gGameBar.pauseRequested = true;
        InvalidateRect(window, nullptr, TRUE);
    }
}

void CD3DApplication::CheckGameBarInputRedirect(HWND window)
{
    boolean redirected = 0;
    if (gGameBar.statics && SUCCEEDED(gGameBar.statics->get_IsInputRedirected(&redirected)) &&
        gGameBar.lastInputRedirected.exchange(redirected) != redirected)
        InvalidateRect(window, nullptr, TRUE);
}

void CD3DApplication::Pause(bool pause)
{
    gPauseCount += pause ? 1 : -1;
    ready = gPauseCount == 0 ? 1 : 0;
    if (pause && gPauseCount == 1 && frameMoving)
        pauseStamp = ShellClock();
    if (gPauseCount == 0 && frameMoving)
        pausedTime += ShellClock() - pauseStamp;
}

void CD3DApplication::ReleaseDevice()
{
    active = 0;
    ready = 0;
    if (deviceRecord) {
        // In teardown the object is past its subclass, as in a destructor.
        if (tearingDown_)
            CD3DApplication::OnDeviceLost();
        else
            OnDeviceLost();
        // SDL's software renderer keeps state of its target texture that
        // destroying the renderer does not free.
        if (deviceRecord->sdlRenderer)
            SDL_SetRenderTarget(deviceRecord->sdlRenderer, nullptr);
        delete deviceRecord;
        deviceRecord = nullptr;
        if (tearingDown_)
            CD3DApplication::OnDeviceDestroyed();
        else
            OnDeviceDestroyed();
    }
    // The overlay renderer went with the record; its surface goes now.
    FreeZeroedSurface(overlaySurface);
    overlaySurface = nullptr;
    legacy_ReleaseDeviceModes();
}

// ---------------------------------------------------------------------------

std::string CD3DApplication::ErrorMessageText(HRESULT code, int32_t kind)
{
    std::string text = kGenericError;
    for (const ErrorText& e : kErrorTexts)
        if (e.code == (uint32_t)code)
            text = e.text;
    if (kind == 1) {
        text += "\n\nThis program will now exit.";
    } else if (kind == 2) {
        if ((uint32_t)code == 0x82000004)
            text += "\nThe 3D hardware chipset may not support\nrendering in the current display mode.";
        text += "\n\nAttempting software rasterization.";
    }
    return text;
}

void CD3DApplication::ShowErrorMessage(HRESULT code, int32_t kind)
{
    const std::string text = ErrorMessageText(code, kind);
    MessageBoxA(nullptr, text.c_str(), caption, kind == 1 ? MB_ICONERROR : MB_ICONWARNING);
}

void CD3DApplication::DebugPrint(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    OutputDebugStringA(buffer);
}

void CD3DApplication::SilentTrace(const char* format, ...)
{
    char safe[SAFE_FORMAT_SIZE];
    host_SanitizeFormat(format, safe);
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), safe, args);
    va_end(args);
}

void CD3DApplication::DrawDebugText(const char*) {}
void CD3DApplication::DrawDebugTextAt(int32_t, int32_t, const char*) {}

// ---------------------------------------------------------------------------
// Test support: the Game Bar request waiting for the next pump.

bool gamebar_PausePending()
{
    return gGameBar.pauseRequested;
}

DeviceRecord* texture_AppDeviceRecord()
{
    return host_Application ? host_Application->deviceRecord : nullptr;
}
