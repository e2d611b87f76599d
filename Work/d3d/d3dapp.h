// TEMPORARY: the shell's view of the device record until the device lands.
#pragma once

#include "win32/win32.h"

#include "host/fmath.h"
#include "types.h"

#include <cstdint>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
class FontAtlas;
class Texture;

struct DeviceRecord {
    HWND windowHandle = nullptr;
    UINT width = 0;
    UINT height = 0;
    void* device = nullptr;
    SDL_Window* sdlWindow = nullptr;
    SDL_Renderer* sdlRenderer = nullptr;
    SDL_Texture* sdlOverlayTexture = nullptr;
    UINT amdFlag = 0;
    UINT steamDeckFlag = 0;

    DeviceRecord() = default;
    ~DeviceRecord();
    void WaitForGpu();
    HRESULT Present();
};

class CD3DApplication {
public:
    DeviceRecord* deviceRecord = nullptr;
    HWND windowHandle = nullptr;
    UINT width = 1920;
    UINT height = 1080;

    HRESULT InitDevice(HWND window);
    void WaitForGpu();
    HRESULT MoveToNextFrame();
    HRESULT PumpMessages();
    HRESULT PrepareFrame();
    HRESULT RenderFrame();
    HRESULT Present();

    CD3DApplication();
    virtual ~CD3DApplication();
    CD3DApplication(const CD3DApplication&) = delete;
    CD3DApplication& operator=(const CD3DApplication&) = delete;

    // The hooks and operations of the class, in their table order. The
    // class's own window procedure and message loop are left out: SDL owns
    // the window and the game runs its own loop.
    virtual HRESULT UnusedHook();
    virtual HRESULT OnCreated();
    virtual HRESULT OnDeviceLost();
    virtual HRESULT OnResized();
    virtual HRESULT OnFrame(float elapsedSeconds);
    virtual HRESULT OnDeviceDestroyed();
    virtual void OnKeyDown(uint32_t key);
    virtual void OnKeyUp(uint32_t key);
    virtual HRESULT Cleanup();
    virtual HRESULT OnQuerySuspend(uint32_t argument);
    virtual HRESULT OnResumeSuspend(uint32_t argument);
    // Start-up: SDL, the window, the 2D overlay, the Game Bar hooks, the
    // device, the glyph atlas; 0 or the failure code of the first failing step.
    virtual HRESULT Create(HINSTANCE instance, const char* commandLine);
    virtual void Pause(bool pause);
    virtual HRESULT ToggleFullscreen();

    void SetWindowSize(uint32_t w, uint32_t h);
    void SetCompanyName(const char* text);
    void SetTitle(const char* text);
    void SetWindowFlags(uint32_t flags);
    void SetBitDepth(uint32_t depth);
    void SetOptionFlag1(uint32_t value);
    void SetOptionFlag2(uint32_t value);
    // SDL window flags of a window mode: 0 full-screen desktop with the input
    // grabbed, 1 borderless, 2 plain; anything else as 0.
    static uint32_t WindowFlagsForMode(int32_t mode);
    void RequestDisplayMode(int32_t w, int32_t h, int32_t mode);
    // The message pump; also carries out a pause that the Game Bar asked for.
    void ProcessMessages();
    void ReleaseDevice();
    // The start-up error box: kind 1 ends with "This program will now exit.".
    void ShowErrorMessage(HRESULT code, int32_t kind);
    // The text ShowErrorMessage shows.
    static std::string ErrorMessageText(HRESULT code, int32_t kind);
    bool IsWindowed() const;
    void DebugPrint(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SilentTrace(const char* format, ...);
    void DrawDebugText(const char* text);
    void DrawDebugTextAt(int32_t x, int32_t y, const char* text);
    void CheckGameBarVisibility(HWND window);
    void CheckGameBarInputRedirect(HWND window);

    uint32_t active = 0;
    uint32_t ready = 0;
    uint32_t frameMoving = 1;
    uint32_t singleStep = 0;
    uint32_t pausedTime = 0;
    uint32_t pauseStamp = 0;
    Texture* screenTexture = nullptr;
    SDL_Window* secondWindow = nullptr; // never set
    uint32_t optionFlag1 = 1;
    uint32_t optionFlag2 = 1;
    uint32_t windowed = 0;
    FontAtlas* fontAtlas = nullptr;
    char companyName[256] = {};
    char windowTitle[256] = {};
    char* caption = windowTitle;
    uint32_t windowFlags = 0;
    uint32_t bitDepth = 16;
    // The software target of the 2D overlay's renderer.
    SDL_Surface* overlaySurface = nullptr;
    uint8_t keyHeld[256] = {};
    uint8_t keyPressed[256] = {};
    uint8_t keyReleased[256] = {};
    uint8_t keyState[256] = {};
    uint32_t lastKey = 0;
};

// The program's one application object (a nu_perol).
extern CD3DApplication* host_Application;
// Material 1: the glyph atlas.
extern MaterialHandle host_FontAtlasMaterial;

// The display-mode request that the next present applies.
struct DisplayModeRequest {
    uint8_t pending;
    int32_t width;
    int32_t height;
    int32_t mode; // 0 full-screen desktop, 1 exclusive full-screen, else windowed
};
extern DisplayModeRequest host_DisplayModeRequest;

// A Game Bar visibility change waits here for the next message pump.
bool gamebar_PausePending();

// The application class of the program.
class nu_perol : public CD3DApplication {
public:
    nu_perol();
    ~nu_perol() override;

    HRESULT UnusedHook() override;
    HRESULT OnCreated() override;
    HRESULT OnDeviceLost() override;
    HRESULT OnDeviceDestroyed() override;
    void OnKeyUp(uint32_t key) override;

    // Clears the immediate-mode scratch at the start of a frame.
    void ResetImmediateScratch();

    // 1 while the current primitive goes to the batch renderer.
    int32_t batchFlag = 0;
    // "o_default.tga" of the default folder, without pixels; the current
    // texture of the primitives until a material sets another.
    Texture* defaultTexture = nullptr;
    Texture* currentTexture = nullptr;
    LegacyMaterial material = {};
};
