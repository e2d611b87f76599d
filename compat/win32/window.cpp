// Window messages, message boxes, keys and display modes over SDL.
#include "win32/win32.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// Posted messages, oldest first, each with its window (null: the thread's).
std::mutex gQueueLock;
std::deque<MSG> gQueue;

bool Matches(const MSG& m, HWND window, UINT lo, UINT hi)
{
    if (window && m.hwnd != window)
        return false;
    if (lo == 0 && hi == 0)
        return true;
    return m.message >= lo && m.message <= hi;
}

} // namespace

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m{};
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = SDL_GetTicks();
    std::lock_guard<std::mutex> lock(gQueueLock);
    gQueue.push_back(m);
    return TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    std::lock_guard<std::mutex> lock(gQueueLock);
    for (auto it = gQueue.begin(); it != gQueue.end(); ++it) {
        if (!Matches(*it, window, filterMin, filterMax))
            continue;
        if (msg)
            *msg = *it;
        if (remove & PM_REMOVE)
            gQueue.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    if (msg->message == WM_CLOSE || msg->message == WM_QUIT) {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }
    return 0;
}

BOOL InvalidateRect(HWND, const RECT*, BOOL)
{
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    if (!window || !rect)
        return FALSE;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    rect->left = 0;
    rect->top = 0;
    rect->right = w;
    rect->bottom = h;
    return TRUE;
}

BOOL DestroyWindow(HWND)
{
    return TRUE;
}

void ExitProcess(UINT code)
{
    std::fflush(nullptr);
    _exit((int)code);
}

BOOL SetProcessDPIAware()
{
    return TRUE;
}

namespace {
const unsigned char* gAsyncKeySource = nullptr;
} // namespace

void win32_SetAsyncKeySource(const unsigned char* scancodes)
{
    gAsyncKeySource = scancodes;
}

SHORT GetAsyncKeyState(int key)
{
    int count = SDL_NUM_SCANCODES;
    const Uint8* state = gAsyncKeySource ? gAsyncKeySource : SDL_GetKeyboardState(&count);
    auto held = [&](SDL_Scancode s) { return state && (int)s < count && state[s]; };
    bool down = false;
    switch (key) {
    case VK_SHIFT:
        down = held(SDL_SCANCODE_LSHIFT) || held(SDL_SCANCODE_RSHIFT);
        break;
    case VK_CONTROL:
        down = held(SDL_SCANCODE_LCTRL) || held(SDL_SCANCODE_RCTRL);
        break;
    case VK_ESCAPE:
        down = held(SDL_SCANCODE_ESCAPE);
        break;
    default:
        if (key >= 'A' && key <= 'Z')
            down = held((SDL_Scancode)(SDL_SCANCODE_A + (key - 'A')));
        break;
    }
    return down ? (SHORT)0x8000 : 0;
}

// ---------------------------------------------------------------------------

namespace {

Win32MessageBoxSink gSink = nullptr;

} // namespace

void win32_SetMessageBoxSink(Win32MessageBoxSink sink)
{
    gSink = sink;
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type)
{
    const char* t = text ? text : "";
    const char* c = caption ? caption : "";
    if (gSink) {
        gSink(t, c, type);
        return IDOK;
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    switch (type & 0xF0) {
    case MB_ICONERROR:
        flags = SDL_MESSAGEBOX_ERROR;
        break;
    case MB_ICONWARNING:
        flags = SDL_MESSAGEBOX_WARNING;
        break;
    default:
        break;
    }
    if (SDL_ShowSimpleMessageBox(flags, c, t, owner) != 0)
        std::fprintf(stderr, "%s: %s\n", c, t);
    return IDOK;
}

// ---------------------------------------------------------------------------

namespace {

struct DisplaySnapshot {
    bool valid = false;
    Win32DisplayMode desktop{};
    std::vector<Win32DisplayMode> modes;
};

std::mutex gDisplayLock;
bool gDisplayOverride = false;
DisplaySnapshot gOverride;
DisplaySnapshot gSnapshot;

Win32DisplayMode FromSdl(const SDL_DisplayMode& m)
{
    return Win32DisplayMode{m.w, m.h, (int32_t)SDL_BITSPERPIXEL(m.format), m.refresh_rate};
}

// Reads display 0. SDL's video is started for the query when it is not
// running yet, and stopped again, so this works before SDL_Init and without
// a display (SDL then falls back to its offscreen driver or fails).
DisplaySnapshot ReadDisplay()
{
    DisplaySnapshot s;
    bool started = false;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // With no driver asked for and no X or Wayland display there is no
        // display to ask; probing would only print the drivers' complaints.
        const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if ((!driver || !*driver) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            return s;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return s;
        started = true;
    }
    SDL_DisplayMode d{};
    if (SDL_GetDesktopDisplayMode(0, &d) == 0 && d.w > 0 && d.h > 0) {
        s.valid = true;
        s.desktop = FromSdl(d);
        int n = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < n; ++i) {
            SDL_DisplayMode m{};
            if (SDL_GetDisplayMode(0, i, &m) == 0 && m.w > 0 && m.h > 0)
                s.modes.push_back(FromSdl(m));
        }
        if (s.modes.empty())
            s.modes.push_back(s.desktop);
    }
    if (started)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return s;
}

void Fill(DEVMODEA* out, const Win32DisplayMode& m)
{
    std::memset(out, 0, sizeof(*out));
    std::snprintf(out->dmDeviceName, sizeof(out->dmDeviceName), "%s", "DISPLAY0");
    out->dmSize = sizeof(DEVMODEA);
    out->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    out->dmBitsPerPel = (DWORD)m.bitsPerPixel;
    out->dmPelsWidth = (DWORD)m.width;
    out->dmPelsHeight = (DWORD)m.height;
    out->dmDisplayFrequency = (DWORD)m.refreshRate;
}

} // namespace

void win32_SetDisplayModes(const Win32DisplayMode* desktop, const Win32DisplayMode* modes, int count)
{
    std::lock_guard<std::mutex> lock(gDisplayLock);
    gDisplayOverride = desktop != nullptr;
    gOverride = DisplaySnapshot{};
    if (desktop) {
        gOverride.valid = true;
        gOverride.desktop = *desktop;
        for (int i = 0; i < count && modes; ++i)
            gOverride.modes.push_back(modes[i]);
    }
    gSnapshot.valid = false;
}

BOOL EnumDisplaySettingsA(const char*, DWORD mode, DEVMODEA* out)
{
    if (!out)
        return FALSE;
    std::lock_guard<std::mutex> lock(gDisplayLock);
    // An enumeration starts with the current mode: the display is read then,
    // once, and the numbered modes come from that reading. Reading it again
    // for mode 0 would start SDL's video a second time just after stopping
    // it, and an X server that resets when its last client leaves refuses
    // that connection for a moment: SDL then takes its offscreen driver,
    // whose 1024 x 768 became display mode 0.
    if (gDisplayOverride)
        gSnapshot = gOverride;
    else if (mode == ENUM_CURRENT_SETTINGS || mode == ENUM_REGISTRY_SETTINGS || !gSnapshot.valid)
        gSnapshot = ReadDisplay();
    if (!gSnapshot.valid)
        return FALSE;
    if (mode == ENUM_CURRENT_SETTINGS || mode == ENUM_REGISTRY_SETTINGS) {
        Fill(out, gSnapshot.desktop);
        return TRUE;
    }
    if (mode >= gSnapshot.modes.size())
        return FALSE;
    Fill(out, gSnapshot.modes[mode]);
    return TRUE;
}
