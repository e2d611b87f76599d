// The program's entry, its start-up and the small host services of the
// platform layer.
#include "wHook.h"

#include "win32/win32.h"

#include "d3d/d3dapp.h"
#include "d3d/d3dlegacy.h"
#include "frontend/front.h"
#include "game.h"
#include "host/dbgtext.h"
#include "host/pad.h"
#include "host/save.h"
#include "host/texture.h"
#include "host/texture2d.h"
#include "levelfile.h"
#include "host/steam.h"
#include "steam/steam_api.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

extern char** environ;

// ---------------------------------------------------------------------------
// Display modes.

DisplayModeList DisplayModeTable;

bool host_CompareDisplayModes(const DisplayMode& a, const DisplayMode& b)
{
    if (a.height != b.height)
        return a.height > b.height;
    return a.width > b.width;
}

namespace {

void EnumerateModes(DisplayModeList& table)
{
    table.count = 0;
    DEVMODEA dm{};
    dm.dmSize = sizeof(dm);
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm))
        return;
    const int32_t desktopW = (int32_t)dm.dmPelsWidth;
    const int32_t desktopH = (int32_t)dm.dmPelsHeight;
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &dm); ++i) {
        const int32_t w = (int32_t)dm.dmPelsWidth;
        const int32_t h = (int32_t)dm.dmPelsHeight;
        if (w > desktopW || h > desktopH)
            continue;
        bool known = false;
        for (int32_t k = 0; k < table.count && !known; ++k)
            known = table.modes[k].width == w && table.modes[k].height == h;
        if (known)
            continue;
        if (table.count >= DISPLAY_MODE_MAX)
            break;
        table.modes[table.count++] = DisplayMode{w, h};
    }
    std::sort(table.modes, table.modes + table.count, host_CompareDisplayModes);
}

} // namespace

void host_EnumerateDisplayModes()
{
    EnumerateModes(DisplayModeTable);
}

// ---------------------------------------------------------------------------
// Frame pacing. The limiter's clock is the monotonic one, in 100 ns units, so
// that a change of the wall clock can neither stall nor skip the pacing.

float host_FrameSeconds;

namespace {

int64_t Now100ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 10000000 + ts.tv_nsec / 100;
}

constexpr double kFrameMs = 16.66666030883789;

} // namespace

int32_t host_FrameSleepMilliseconds(double elapsedMs)
{
    if (elapsedMs < kFrameMs)
        return (int32_t)(kFrameMs - elapsedMs);
    return 0;
}

// The one application object; the frame stamps below are set after it.
static nu_perol gApplication;

// Both stamps start at the time of static initialisation.
static int64_t gFrameStart = Now100ns();
static int64_t gFrameEnd = gFrameStart;

void host_LimitFrameRate()
{
    gFrameStart = Now100ns();
    const double elapsed = (double)(gFrameStart - gFrameEnd) / 10000.0;
    const int32_t ms = host_FrameSleepMilliseconds(elapsed);
    if (ms > 0)
        Sleep((DWORD)ms);
    gFrameEnd = Now100ns();
    host_FrameSeconds = (float)(((double)(gFrameEnd - gFrameStart) / 10000.0 + elapsed) / 1000.0);
}

// ---------------------------------------------------------------------------
// Small host services.

int32_t host_IsShiftDown()
{
    return (GetAsyncKeyState(VK_SHIFT) & 0x8000) ? 1 : 0;
}

int32_t host_GetLocaleLanguage()
{
    static const char* const kNames[7] = {"en", "de", "fr", "it", "es", "ru", "zh"};
    char name[85] = {};
    if (GetLocaleInfoA(GetUserDefaultLCID(), LOCALE_SISO639LANGNAME, name, (int)sizeof(name)) <= 0)
        return 0;
    for (int32_t i = 0; i < 7; ++i)
        if (std::strcmp(name, kNames[i]) == 0)
            return i;
    return 0;
}

const char host_MakerWebAddress[] = "https://example.com/qvk/";

void host_OpenWebPage(const char* address)
{
    if (!address)
        return;
    // The address is one argument of the opener; no shell sees it.
    char opener[] = "xdg-open";
    char* argv[] = {opener, const_cast<char*>(address), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0)
        return;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

int32_t host_ClipTestStub(void*, void*)
{
    return 0;
}

void host_FlushHook() {}

uint32_t host_SteamDeck;
uint32_t host_SteamInputTypes[2];

// ---------------------------------------------------------------------------
// The entry.

int WinMain(void* instance, void*, char* commandLine, int)
{
    CD3DApplication* app = host_Application;
    ui_InitHook();
    save_ReadOptions();
    if (save_Options.width != 0 && save_Options.height != 0)
        app->SetWindowSize((uint32_t)save_Options.width, (uint32_t)save_Options.height);
    SteamAPI_Init();
    HRESULT hr = app->Create(static_cast<HINSTANCE>(instance), commandLine);
    if (FAILED(hr)) {
        host_ErrorLine(hr, "Create", 734, "Work\\wHook");
        return 0;
    }

    steam_Achievements = new CSteamAchievements(steam_AchievementTable, STEAM_ACHIEVEMENT_COUNT);
    steam_GameManager = new CSteamGameManager;
    steam_Presence = new SteamRichPresence;

    const bool deck = SteamUtils() && SteamUtils()->IsSteamRunningOnSteamDeck();
    if (deck)
        app->deviceRecord->amdFlag = 1;
    app->deviceRecord->steamDeckFlag = deck ? 1 : 0;
    host_SteamDeck = deck ? 1 : 0;

    if (ISteamInput* input = SteamInput()) {
        input->Init(false);
        input->RunFrame();
        InputHandle_t handles[STEAM_INPUT_MAX_COUNT] = {};
        input->GetConnectedControllers(handles);
        host_SteamInputTypes[0] = (uint32_t)input->GetInputTypeForHandle(handles[0]);
        host_SteamInputTypes[1] = (uint32_t)input->GetInputTypeForHandle(handles[1]);
    }

    game_Main();
    return 0;
}

// ---------------------------------------------------------------------------
// The shell's frame and window services.

void host_RequestDisplayMode(int32_t width, int32_t height, int32_t windowMode)
{
    host_Application->RequestDisplayMode(width, height, windowMode);
}

uint8_t host_DisplayFlag;

void host_SetDisplayFlag(int32_t value)
{
    host_DisplayFlag = value == 1 ? 1 : 0;
}

void host_BeginFrame()
{
    host_Application->PumpMessages();
    static_cast<nu_perol*>(host_Application)->ResetImmediateScratch();
}

void host_EndFrame()
{
    CD3DApplication* app = host_Application;
    app->RenderFrame();
    std::memset(app->keyPressed, 0, sizeof(app->keyPressed));
    std::memset(app->keyReleased, 0, sizeof(app->keyReleased));
    app->lastKey = 0;
}

int32_t host_PumpMessages()
{
    host_Application->ProcessMessages();
    return 0;
}

void host_PresentNow()
{
    pad_StopRumble(0);
    pad_StopRumble(1);
    CD3DApplication* app = host_Application;
    if (!app->deviceRecord)
        return;
    app->PrepareFrame();
    app->FlushSprites();
    if (FAILED(app->Present()))
        return;
    DeviceRecord* record = app->deviceRecord;
    if (FAILED(record->Present()) && record->device &&
        record->device->GetDeviceRemovedReason() == DXGI_ERROR_DEVICE_REMOVED) {
        RECT rc{};
        GetClientRect(app->windowHandle, &rc);
        app->WaitForGpu();
        record->ResizeSwapChain((UINT)(rc.right - rc.left), (UINT)(rc.bottom - rc.top));
    }
    app->MoveToNextFrame();
}

void host_ReleaseLevelResources()
{
    auto* app = static_cast<nu_perol*>(host_Application);
    for (std::vector<LevelMeshRecord*>* list : {&app->opaqueMeshes, &app->transparentMeshes, &app->glassMeshes})
        if (!list->empty())
            app->FreeMeshList(*list);
    filesys_FreeLevelTables();
    host_ClearMaterialCache();
    dbgtext_ForgetFont();
}

void host_ClearScreen()
{
    DeviceRecord* record = host_Application->deviceRecord;
    if (!record || !record->sdlRenderer)
        return;
    SDL_SetRenderDrawColor(record->sdlRenderer, 0, 0, 0, 255);
    SDL_RenderClear(record->sdlRenderer);
}

int32_t host_IsCtrlDown()
{
    return (GetAsyncKeyState(VK_CONTROL) & 0x8000) ? 1 : 0;
}

void host_GetWindowSize(int32_t* width, int32_t* height)
{
    int w = 0, h = 0;
    DeviceRecord* record = host_Application->deviceRecord;
    if (record && record->sdlWindow)
        SDL_GetWindowSize(record->sdlWindow, &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
}

uint8_t host_KeyDown(uint32_t key)
{
    return host_Application->keyHeld[key & 0xFF];
}

uint8_t host_KeyPressed(uint32_t key)
{
    return host_Application->keyPressed[key & 0xFF];
}

uint8_t host_KeyReleased(uint32_t key)
{
    return host_Application->keyReleased[key & 0xFF];
}

uint32_t host_LastKey()
{
    return host_Application->lastKey;
}

void host_InitStub() {}

uint8_t host_LanguageChanged;

void host_SetLanguageChanged()
{
    host_LanguageChanged = 1;
}

void* host_UploadStub()
{
    return texture_UploadHook(host_Application->deviceRecord);
}

void host_DrawRectInt(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
{
    dbgtext_DrawRect((float)x, (float)y, (float)width, (float)height, colour);
}

void host_DebugText(int32_t x, int32_t y, const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    host_Application->DrawDebugTextAt(x, y, buffer);
}

void host_DebugOutputLong(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    OutputDebugStringA(buffer);
}
