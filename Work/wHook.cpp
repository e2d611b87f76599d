// The program's entry, its start-up and the small host services of the
// platform layer.
#include "wHook.h"

#include "win32/win32.h"

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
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
