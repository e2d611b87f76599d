// The program's entry, its start-up and the small host services of the
// platform layer.
#include "wHook.h"

#include "win32/win32.h"

#include "d3d/d3dapp.h"
#include "d3d/d3dlegacy.h"
#include "frontend/front.h"
#include "frontend/front_assets.h"
#include "game.h"
#include "console.h"
#include "host/dbgtext.h"
#include "host/pad.h"
#include "host/save.h"
#include "host/texture.h"
#include "host/texture2d.h"
#include "levelfile.h"
#include "host/steam.h"
#include "matrix.h"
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

// Runs the program from start-up to exit and gives the game code plain functions for what it needs
// from the system. The entry reads the options, makes the window and device through the
// application object, sets up Steam and hands over to the game. From then on host_BeginFrame and
// host_EndFrame bracket a frame, and host_LimitFrameRate paces it. Most drawing calls pass through
// to the shared application object, as immediate-mode primitives or queued sprites. That object
// has to exist before these calls, and those touching the GPU or the overlay go through its device
// record.
extern char** environ;

// ---------------------------------------------------------------------------
// Display modes.

DisplayModeList DisplayModeTable;

// Two equal sizes answer false in both directions, as std::sort requires of its ordering. 2560 x
// 1080 sorts before 1920 x 1080 by width, and both sort before 2560 x 720 by height.
bool host_CompareDisplayModes(const DisplayMode& a, const DisplayMode& b)
{
    if (a.height != b.height)
        return a.height > b.height;
    return a.width > b.width;
}

namespace {

void EnumerateModes(DisplayModeList& table)
{
    // Emptied first, so a failed query of the desktop leaves an empty list rather than the
    // previous one.
    table.count = 0;
    DEVMODEA dm{};
    // The call reads dmSize to know which version of the structure it may fill, so it has to be
    // set beforehand.
    dm.dmSize = sizeof(dm);
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm))
        return;
    const int32_t desktopW = (int32_t)dm.dmPelsWidth;
    const int32_t desktopH = (int32_t)dm.dmPelsHeight;
    // The index runs until the call fails, which marks the end of the system's list. The same dm
    // is refilled on each pass, which is why the desktop size was copied out above.
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &dm); ++i) {
        const int32_t w = (int32_t)dm.dmPelsWidth;
        const int32_t h = (int32_t)dm.dmPelsHeight;
        if (w > desktopW || h > desktopH)
            continue;
        // The system lists one size several times, once for each refresh rate or colour depth.
        // Only width and height are kept here, so the repeats are dropped.
        bool known = false;
        for (int32_t k = 0; k < table.count && !known; ++k)
            known = table.modes[k].width == w && table.modes[k].height == h;
        if (known)
            continue;
        // Tested after the duplicate check, so the loop stops early only when a new size no longer
        // fits.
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
    // Seconds times 10,000,000 plus nanoseconds divided by 100: 2 s and 500 ns give 20,000,005
    // units.
    return (int64_t)ts.tv_sec * 10000000 + ts.tv_nsec / 100;
}

// One frame at 60 frames a second, in milliseconds.
constexpr double kFrameMs = 16.66666030883789;

} // namespace

// The cast drops the fraction, so the sleep asked for is never longer than the time left. After 10
// ms of work 6.67 ms remain and the answer is 6; after 16.2 ms the 0.47 left gives 0.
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
// Initialised after gFrameStart because the two stand in this order in one source file. Swapping
// them would copy a stamp that is still 0.
static int64_t gFrameEnd = gFrameStart;

namespace {

host_FrameClockFn gFrameClock = Now100ns;
host_FrameSleepFn gFrameSleep = nullptr;

} // namespace

void host_SetFrameLimiterSeam(host_FrameClockFn clock, host_FrameSleepFn sleep)
{
    // The clock is chosen before the stamps are read. Stamps from one clock compared with readings
    // of another would give a meaningless first frame length.
    gFrameClock = clock ? clock : Now100ns;
    gFrameSleep = sleep;
    gFrameStart = gFrameEnd = gFrameClock();
}

// gFrameStart marks the end of the frame's work and gFrameEnd the end of the sleep after it. The
// work is therefore measured from the last sleep's end to now, and the sleep is not counted as
// work in the next frame.
void host_LimitFrameRate()
{
    gFrameStart = gFrameClock();
    const double elapsed = (double)(gFrameStart - gFrameEnd) / 10000.0;
    const int32_t ms = host_FrameSleepMilliseconds(elapsed);
    if (ms > 0) {
        if (gFrameSleep)
            gFrameSleep((uint32_t)ms);
        else
            Sleep((DWORD)ms);
    }
    gFrameEnd = gFrameClock();
    // Work plus the sleep as measured, not as requested, so an overlong sleep shows up in the
    // frame's length. 10 ms of work and a measured sleep of 6.5 ms give 0.0165 s.
    host_FrameSeconds = (float)(((double)(gFrameEnd - gFrameStart) / 10000.0 + elapsed) / 1000.0);
}

// ---------------------------------------------------------------------------
// Small host services.

int32_t host_IsShiftDown()
{
    // The top bit tells that the key is down now. The other bits are masked off because the lowest
    // may report an earlier press.
    return (GetAsyncKeyState(VK_SHIFT) & 0x8000) ? 1 : 0;
}

int32_t host_GetLocaleLanguage()
{
    // The position in this array is the answer, so the order must stay in step with the
    // LanguageIndex values.
    static const char* const kNames[7] = {"en", "de", "fr", "it", "es", "ru", "zh"};
    // Receives the two-letter language code without a region, so every regional form of a language
    // matches the same entry.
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
    // posix_spawnp searches PATH and returns an error number directly instead of setting errno. On
    // failure there is no child to wait for.
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0)
        return;
    int status = 0;
    // Waiting collects the child's exit status, so no zombie process remains. A wait broken off by
    // a signal is repeated; any other error ends the loop.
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
void (*host_EntryGame)() = nullptr;

// ---------------------------------------------------------------------------
// The entry.

int WinMain(void* instance, void*, char* commandLine, int)
{
    // The uploads of the start's pictures (and of each level's later) are
    // recorded together and run when the frame or a wait needs them.
    TextureUploadBatch uploads;
    CD3DApplication* app = host_Application;
    ui_InitHook();
    // The options have to be read before the window is made, because a saved size replaces the
    // default one. A width or height of 0 counts as no saved size and leaves the default in place.
    save_ReadOptions();
    if (save_Options.width != 0 && save_Options.height != 0)
        app->SetWindowSize((uint32_t)save_Options.width, (uint32_t)save_Options.height);
    SteamAPI_Init();
    HRESULT hr;
    {
        // The device's shaders compile on other cores while the window and
        // the device are made.
        qvkdxc::ShaderCompileAhead shaders(d3d_StartUpShaders());
        // The start's pictures decode there too, from the moment the image
        // library is started.
        if (!host_EntryGame)
            host_LibrariesReady = front_DecodePicturesAhead;
        hr = app->Create(static_cast<HINSTANCE>(instance), commandLine);
        // The hook is set for the length of Create only, so nothing can start the decoding through
        // it later.
        host_LibrariesReady = nullptr;
    }
    if (FAILED(hr)) {
        // The decoding may already have started inside Create, so this exit has to end it just as
        // the normal one does.
        front_EndPicturesAhead();
        host_ErrorLine(hr, "Create", 734, "Work\\wHook");
        // A start that never reached the game is a failure to whoever ran it.
        return 1;
    }

    // With the device made, the pictures fill their upload buffers there.
    if (!host_EntryGame)
        front_DecodePicturesAhead();

    steam_Achievements = new CSteamAchievements(steam_AchievementTable, STEAM_ACHIEVEMENT_COUNT);
    steam_GameManager = new CSteamGameManager;
    steam_Presence = new SteamRichPresence;

    // SteamUtils() answers null when Steam is not available, and the machine then counts as no
    // Steam Deck. The result goes to the device record for the renderer's side and to
    // host_SteamDeck for the game's.
    const bool deck = SteamUtils() && SteamUtils()->IsSteamRunningOnSteamDeck();
    if (deck)
        app->deviceRecord->amdFlag = 1;
    app->deviceRecord->steamDeckFlag = deck ? 1 : 0;
    host_SteamDeck = deck ? 1 : 0;

    if (ISteamInput* input = SteamInput()) {
        input->Init(false);
        // Passing false to Init leaves Steam to update the input state in its own callbacks. The
        // explicit RunFrame brings the state up to date at once, before the controllers are
        // listed.
        input->RunFrame();
        // The array must have room for STEAM_INPUT_MAX_COUNT handles, as the call may fill that
        // many. It starts zeroed, so a missing first or second controller is asked about as handle
        // 0.
        InputHandle_t handles[STEAM_INPUT_MAX_COUNT] = {};
        input->GetConnectedControllers(handles);
        host_SteamInputTypes[0] = (uint32_t)input->GetInputTypeForHandle(handles[0]);
        host_SteamInputTypes[1] = (uint32_t)input->GetInputTypeForHandle(handles[1]);
    }

    if (host_EntryGame)
        host_EntryGame();
    else
        game_Main();
    front_EndPicturesAhead();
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
    // Pressed and released marks last one frame, so they are wiped after the frame that could read
    // them. keyHeld is left alone, since a key stays held across frames.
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
    host_PresentWithRecovery();
}

// The order is fixed: the frame must be open before the sprites are flushed into it, and flushed
// before it is submitted and shown. A failed submit returns before the swap chain is touched.
void host_PresentWithRecovery()
{
    CD3DApplication* app = host_Application;
    if (!app->deviceRecord)
        return;
    // A frame that did not open presents nothing: its closed list would run
    // again and show the previous frame.
    if (FAILED(app->PrepareFrame()) || !app->frameOpen) {
        // The queued sprites belong to the frame that is being given up. Left in the queue, they
        // would be drawn with the next one.
        app->spriteQueue.clear();
        return;
    }
    app->FlushSprites();
    if (FAILED(app->Present()))
        return;
    DeviceRecord* record = app->deviceRecord;
    if (FAILED(record->Present()) && record->device &&
        record->device->GetDeviceRemovedReason() == DXGI_ERROR_DEVICE_REMOVED) {
        RECT rc{};
        GetClientRect(app->windowHandle, &rc);
        // The swap chain's buffers can be resized only once the GPU has stopped using them.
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
    // Set before the early return below, so the renderer's draw colour is opaque black after this
    // call whether or not the clear itself ran.
    SDL_SetRenderDrawColor(record->sdlRenderer, 0, 0, 0, 255);
    // Clearing the whole overlay costs about half a millisecond a frame in
    // software; while nothing has drawn into it since, it is black already.
    if (record->overlayBlack)
        return;
    SDL_RenderClear(record->sdlRenderer);
    // Code that draws into the overlay has to reset this flag, or the next clear is skipped and
    // the drawing stays on screen.
    record->overlayBlack = true;
}

int32_t host_IsCtrlDown()
{
    return (GetAsyncKeyState(VK_CONTROL) & 0x8000) ? 1 : 0;
}

// Without a window both answers are 0. Either pointer may be null when the caller wants one value
// only.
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
    // The mask keeps the index within 0 to 255, so a larger code wraps round: 0x141 reads the
    // entry of 0x41.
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
    // Stays raised until host_AckLanguageChanged clears it, so several changes before that count
    // as one.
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
    // Longer text is cut to 255 characters and the terminator.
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

// ---------------------------------------------------------------------------
// Drawing: primitives to the application's immediate-mode renderer, material
// rectangles to its sprite queue.

namespace {

nu_perol* Renderer()
{
    // The cast is unchecked, so host_Application has to point to a nu_perol whenever a drawing
    // call is made.
    return static_cast<nu_perol*>(host_Application);
}

void SpriteColour(uint32_t abgr, float out[4])
{
    // Takes the bytes from the lowest up, giving red, green, blue and alpha in 0 to 1. 0x80FF0040
    // becomes about 0.25, 0, 1 and 0.5.
    for (int k = 0; k < 4; ++k)
        out[k] = (float)((abgr >> (8 * k)) & 0xFFu) / 255.0f;
}

SpriteRecord MaterialSprite(MaterialHandle handle, const ScreenRect* destination, const ScreenRect* source,
                            uint32_t colour, float layerDepth)
{
    // Zeroed first, so whatever the caller leaves out stays off: no source rectangle, no scissor.
    // The handle is read without a check, which is why both callers turn away a null one
    // beforehand.
    SpriteRecord s{};
    s.texture = handle->texture;
    if (source) {
        s.source = *source;
        s.hasSource = 1;
    }
    if (destination)
        s.destination = *destination;
    SpriteColour(colour, s.colour);
    s.layerDepth = layerDepth;
    s.samplerMode = handle->pointSample;
    return s;
}

} // namespace

void host_BeginPrimitive(int32_t count, MaterialHandle handle)
{
    Renderer()->BeginPrimitive(count, handle);
}

void host_SetVertex(int32_t index, float x, float y, float z, uint32_t colour, float u, float v)
{
    Renderer()->SetVertex(index, x, y, z, colour, u, v);
}

void host_EndPrimitive2D()
{
    Renderer()->FlushPrimitive2D();
}

void host_EndPrimitive3D()
{
    Renderer()->FlushPrimitive3D();
}

void host_DrawPrimitive3D(int32_t count, MaterialHandle handle, const PrimitiveVertex* vertices,
                          const FloatVector* projected)
{
    Renderer()->DrawPrimitive3D(count, handle, vertices, projected);
}

void host_DrawPolygon2D(MaterialHandle handle, int32_t count, const PolygonVertex2D* vertices, float depth)
{
    host_BeginPrimitive(count, handle);
    if (vertices)
        for (int32_t i = 0; i < count; ++i)
            host_SetVertex(i, vertices[i].x, vertices[i].y, depth, vertices[0].colour, vertices[i].u, vertices[i].v);
    host_EndPrimitive2D();
}

void host_DrawMaterialRect(MaterialHandle handle, const ScreenRect* destination, const ScreenRect* source,
                           uint32_t colour, float layerDepth)
{
    if (!handle)
        return;
    host_Application->QueueSprite(MaterialSprite(handle, destination, source, colour, layerDepth));
}

void host_DrawMaterialRectClipped(MaterialHandle handle, const ScreenRect* destination, const ScreenRect* source,
                                  uint32_t colour, float layerDepth, const ScreenRect* scissor)
{
    if (!handle)
        return;
    SpriteRecord s = MaterialSprite(handle, destination, source, colour, layerDepth);
    // A null scissor, or -1 in any of its four values, leaves hasScissor at 0 and the sprite
    // unclipped.
    if (scissor && scissor->left != -1 && scissor->top != -1 && scissor->right != -1 && scissor->bottom != -1) {
        s.scissor = *scissor;
        s.hasScissor = 1;
    }
    host_Application->QueueSprite(s);
}

void host_SetViewTransform(const TransformMatrix* view, float sx, float sy, float sz)
{
    Renderer()->SetViewTransform(view, sx, sy, sz);
}

void host_ProjectPoint(FloatVector* point)
{
    Renderer()->ProjectPoint(point);
}

void host_ProjectPoints(const FloatVector* from, FloatVector* to, int32_t count)
{
    Renderer()->ProjectPoints(&from->x, sizeof *from, to, count);
}

// Works in fixed point, where 4096 stands for 1. With a 1920 x 1080 window the centre is (960,
// 540). A marker at (-40, -20) has dx 1000 and dy 560, so syx is 2293. Moving 64 to the left limit
// adds 64 * 2293 >> 12 = 35 to y, and the marker lands on (24, 15).
int32_t host_ClampScreenMarker(ScreenMarker* marker)
{
    constexpr int32_t kLeft = 24, kRight = 1896, kTop = 8, kBottom = 1072;
    const int32_t x = marker->x, y = marker->y;
    // One bit for each limit passed: 1 left, 2 right, 4 top, 8 bottom. Two bits together mean a
    // corner, and 0 leaves the marker untouched and fully opaque.
    const int32_t code = (x < kLeft ? 1 : 0) | (x > kRight ? 2 : 0) | (y < kTop ? 4 : 0) | (y > kBottom ? 8 : 0);
    if (code == 0)
        return 255;
    const int32_t cx = (int32_t)((uint32_t)save_Options.width / 2u);
    const int32_t cy = (int32_t)((uint32_t)save_Options.height / 2u);
    const int32_t dx = wrap_Sub32(cx, x), dy = wrap_Sub32(cy, y);
    // A slope whose divisor is 0 (the centre on the marker's line) counts as
    // flat.
    const int32_t syx = dx != 0 ? wrap_Div32(wrap_Mul32(dy, 4096), dx) : 0;
    const int32_t sxy = dy != 0 ? wrap_Div32(wrap_Mul32(dx, 4096), dy) : 0;

    // On an axis that is within its limits the distance comes out zero or negative, so the maximum
    // below picks the axis that is really passed.
    const int32_t vertical = y < kTop ? kTop - y : y - kBottom;
    const int32_t horizontal = (x < kLeft ? kLeft - x : x - kRight) >> 1;
    const int32_t over = std::max(vertical, horizontal);
    // Alpha falls by 2 for each unit of overshoot, and horizontal overshoot counts half. 100 past
    // the left limit gives 50 and so alpha 155; an overshoot of 127 gives 1, and from 128 on it is
    // 0.
    const int32_t alpha = over >= 128 ? 0 : 255 - 2 * over;

    int32_t nx = x, ny = y;
    auto toSide = [&](int32_t side) {
        nx = side;
        ny = wrap_Add32(y, wrap_Mul32(side - x, syx) >> 12);
    };
    auto toEdge = [&](int32_t edge) {
        ny = edge;
        nx = wrap_Add32(x, wrap_Mul32(edge - y, sxy) >> 12);
    };
    // Here the centre lies at the marker's own height, so the marker slides straight sideways to
    // the limit on its side. The next branch does the same for a centre straight above or below.
    if ((code & 3) && dy == 0) {
        nx = dx > 0 ? kLeft : kRight;
    } else if ((code & 12) && dx == 0) {
        ny = dy > 0 ? kTop : kBottom;
    } else if (code == 1 || code == 2) {
        toSide(code == 1 ? kLeft : kRight);
    } else if (code == 4 || code == 8) {
        toEdge(code == 4 ? kTop : kBottom);
    } else {
        // In a corner the side limit is tried first. If the line meets it outside the top and
        // bottom limits, it must cross the top or bottom one instead, and the point is worked out
        // again from the original x and y.
        toSide((code & 1) ? kLeft : kRight);
        if (ny < kTop || ny > kBottom)
            toEdge((code & 4) ? kTop : kBottom);
    }
    marker->x = wrap_To16(nx);
    marker->y = wrap_To16(ny);
    return alpha;
}

// ---------------------------------------------------------------------------
// Diagnostics and hooks

int32_t host_Printf(const char*, ...)
{
    return 0;
}

void host_Log(const char*) {}
void host_LevelResetHook() {}
void host_LevelResetStub()
{
    host_LevelResetHook();
}
void host_LevelLoadBeginStub() {}
void host_LevelLoadEndStub() {}
void host_LevelInitStub() {}
void host_ScreenSyncStub() {}
void host_NopHook() {}

int32_t host_VornboxCommandStub()
{
    console_Print("This is a vornbox command!\n");
    return 0;
}

void host_DebugTextf(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    host_Application->DrawDebugText(buffer);
}

int32_t host_DebugOutputf(const char* format, ...)
{
    char buffer[256] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    OutputDebugStringA(buffer);
    return 0;
}

void host_DebugDrawCircle(int16_t x, int16_t y, int16_t z)
{
    Renderer()->DebugDrawCircle(x, y, z);
}

void host_DebugDrawLine(int16_t x0, int16_t y0, int16_t z0, int16_t x1, int16_t y1, int16_t z1)
{
    Renderer()->DebugDrawLine(x0, y0, z0, x1, y1, z1);
}

void host_DebugDrawRay(int16_t x, int16_t y, int16_t z, int16_t dx, int16_t dy, int16_t dz, int32_t shift)
{
    // 16-bit steps: a shift of 15 or more leaves only the sign.
    const int s = std::clamp(shift, 0, 15);
    host_DebugDrawLine(x, y, z, wrap_To16(x + (dx >> s)), wrap_To16(y + (dy >> s)), wrap_To16(z + (dz >> s)));
}

void host_DebugDrawBoxOutline(const FixedVec3* a, const FixedVec3* b)
{
    if (!a || !b)
        return;
    // The four vertical edges of the box.
    const int16_t xs[2] = {a->x, b->x}, zs[2] = {a->z, b->z};
    // Bit 0 of i picks the x and bit 1 the z, so 0 to 3 visit the four corners; i = 2 takes a's x
    // and b's z.
    for (int i = 0; i < 4; ++i)
        host_DebugDrawLine(xs[i & 1], a->y, zs[i >> 1], xs[i & 1], b->y, zs[i >> 1]);
}

void host_DebugDrawRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
{
    dbgtext_DrawRect((float)x, (float)y, (float)width, (float)height, colour);
}

void host_DebugDrawRectAt(int16_t x, int16_t y, int16_t z, int32_t width, int32_t height, uint32_t colour)
{
    const FixedVec3 point{x, y, z, 0};
    uint32_t screen = 0;
    // A nonzero answer means the point has no usable screen position, so nothing is drawn.
    if (math_ProjectShortBatch(&point, &screen, 1) != 0)
        return;
    // One word holds both coordinates, x in the low half and y in the high half. The casts to
    // int16_t keep the signs: 0xFFF60064 is x 100, y -10.
    const float sx = (float)(int16_t)(screen & 0xFFFFu);
    const float sy = (float)(int16_t)(screen >> 16);
    dbgtext_DrawRect(sx - (float)width / 2.0f, sy - (float)height / 2.0f, (float)width, (float)height, colour);
}

int32_t host_FindWindowModeIndex()
{
    DeviceRecord* record = host_Application ? host_Application->deviceRecord : nullptr;
    SDL_Window* window = record ? record->sdlWindow : nullptr;
    if (!window)
        return 0;
    // The switch comes before the size is read, so the size looked up is the full-screen one. The
    // table must have been filled by then, or the answer is 0.
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    for (int32_t i = 0; i < DisplayModeTable.count; ++i)
        if (DisplayModeTable.modes[i].width == w && DisplayModeTable.modes[i].height == h)
            return i;
    return 0;
}

const char* host_TrophyIdText(int32_t number)
{
    // The text lives in one shared buffer that the next valid call overwrites, so a caller that
    // keeps it has to copy it.
    static char text[16];
    if (number < 1 || number > 43)
        return "";
    std::snprintf(text, sizeof(text), "QVK_Trophy_%03d", (int)number);
    return text;
}

void host_ReplaceExtension(const char* name, const char* extension, char* out, size_t outSize)
{
    if (!out || outSize == 0)
        return;
    std::snprintf(out, outSize, "%s", name ? name : "");
    const char* ext = extension ? extension : "";
    if (*ext == '.')
        ++ext;
    char* dot = std::strrchr(out, '.');
    if (dot) {
        // Writes over the old extension in place, limited to the room left after the dot.
        // "logo.sgi" with ".tga" becomes "logo.tga", as does "logo" through the other branch.
        std::snprintf(dot + 1, outSize - (size_t)(dot + 1 - out), "%s", ext);
    } else {
        const size_t used = std::strlen(out);
        std::snprintf(out + used, outSize - used, ".%s", ext);
    }
}

void host_MapTextureExtension(const char* name, char* out, size_t outSize)
{
    if (!out || outSize == 0)
        return;
    std::snprintf(out, outSize, "%s", name ? name : "");
    // Everything after the last '.'; a name without one stays as it is.
    auto replace = [out, outSize](const char* ext) {
        if (char* dot = std::strrchr(out, '.'))
            std::snprintf(dot + 1, outSize - (size_t)(dot + 1 - out), "%s", ext);
    };
    // Both tests look for the letters anywhere in the name, and the second sees the result of the
    // first. "pvr/wall.sgi" turns into "pvr/wall.tim" and then "pvr/wall.tga", so swapping the
    // tests could change the outcome.
    if (std::strstr(out, "sgi"))
        replace("tim");
    if (std::strstr(out, "pvr"))
        replace("tga");
}
