// Win32 stand-in: the types come from DirectX-Headers' adapter; the few
// Win32 calls the game makes sit on POSIX and the C++ standard library.
#pragma once

// The adapter types a window handle as an int; here the window handle is the
// SDL window itself, so the adapter's own typedef is renamed out of the way.
#define HWND qvk_adapter_HWND
#include <wsl/winadapter.h>
#undef HWND

#include <cstdint>

struct SDL_Window;
typedef SDL_Window* HWND;

#ifndef INVALID_HANDLE_VALUE
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#endif
#ifndef FILE_ATTRIBUTE_DIRECTORY
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#endif
#ifndef FILE_ATTRIBUTE_NORMAL
#define FILE_ATTRIBUTE_NORMAL 0x80
#endif

// The calling thread's last error code.
#ifndef ERROR_INVALID_HANDLE
#define ERROR_INVALID_HANDLE 6
#endif
#ifndef ERROR_NOT_ENOUGH_MEMORY
#define ERROR_NOT_ENOUGH_MEMORY 8
#endif
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87
#endif
DWORD GetLastError();
void SetLastError(DWORD code);

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    char cFileName[MAX_PATH];
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;

// File search. The pattern's last component may hold '*' and '?'; '\' and
// '/' both separate folders.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE search);

BOOL DeleteFileA(const char* name);

// Debugger output goes to standard error.
void OutputDebugStringA(const char* text);

// ---------------------------------------------------------------------------
// Handles, messages and the window.

typedef void* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef DWORD LCID;
typedef int16_t SHORT;

#define WM_DESTROY 0x0002
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

// Each window has its own queue of posted messages. Dispatching is SDL's
// window procedure: WM_CLOSE (and WM_QUIT) become SDL's quit event, so the
// game's own event loop sees the window close.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
// SDL redraws the window itself; invalidation only answers success.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// The client rectangle is the SDL window's size.
BOOL GetClientRect(HWND window, RECT* rect);
// SDL owns and destroys the window; this changes nothing.
BOOL DestroyWindow(HWND window);
// Ends the process at once: standard output is flushed, nothing else runs.
[[noreturn]] void ExitProcess(UINT code);
// SDL scales for the display itself.
BOOL SetProcessDPIAware();

// Virtual keys the game asks about.
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_ESCAPE 0x1B
// The high bit is set while the key is held (SDL's keyboard state).
SHORT GetAsyncKeyState(int key);
// Test support: the key state (one byte per SDL scancode) that
// GetAsyncKeyState reads in place of SDL's; null goes back to SDL's.
void win32_SetAsyncKeySource(const unsigned char* scancodes);

// Message boxes: SDL's simple message box, or a line on standard error when
// SDL cannot show one.
#define MB_OK 0x00000000
#define MB_ICONERROR 0x00000010
#define MB_ICONQUESTION 0x00000020
#define MB_ICONWARNING 0x00000030
#define MB_ICONINFORMATION 0x00000040
#define IDOK 1
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// Tests capture message boxes instead of showing them: while a sink is set,
// MessageBoxA hands text, caption and type to it and shows nothing.
typedef void (*Win32MessageBoxSink)(const char* text, const char* caption, UINT type);
void win32_SetMessageBoxSink(Win32MessageBoxSink sink);

// ---------------------------------------------------------------------------
// Display modes, from SDL's first display.

#define ENUM_CURRENT_SETTINGS ((DWORD)-1)
#define ENUM_REGISTRY_SETTINGS ((DWORD)-2)
#define DM_BITSPERPEL 0x00040000
#define DM_PELSWIDTH 0x00080000
#define DM_PELSHEIGHT 0x00100000
#define DM_DISPLAYFREQUENCY 0x00400000

struct DEVMODEA {
    char dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
};

// Mode numbers count SDL's display modes of display 0 (modes without a size
// are left out; a display that lists none offers its desktop mode alone);
// ENUM_CURRENT_SETTINGS is the desktop mode. Answers 0 past the last mode or
// when SDL's video cannot start. The device name is ignored.
BOOL EnumDisplaySettingsA(const char* device, DWORD mode, DEVMODEA* out);

// Tests replace the display: while set, the modes come from this list and the
// desktop mode is `desktop`. Pass null to go back to SDL.
struct Win32DisplayMode {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    int32_t refreshRate;
};
void win32_SetDisplayModes(const Win32DisplayMode* desktop, const Win32DisplayMode* modes, int count);

// ---------------------------------------------------------------------------
// Locale, from the C library's locale settings (LC_ALL, LC_MESSAGES, LANG).

#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SISO639LANGNAME 0x00000059
LCID GetUserDefaultLCID();
// LOCALE_SISO639LANGNAME gives the language part of the locale name ("de"
// of "de_DE.UTF-8"); the C and POSIX locales and an empty setting fail.
// Answers the characters written with the terminator, 0 on failure.
int GetLocaleInfoA(LCID locale, DWORD type, char* data, int size);

// ---------------------------------------------------------------------------
// Time.

// The performance counter runs on CLOCK_MONOTONIC, in nanoseconds.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// Sleeps on a steady clock for at least that many milliseconds.
void Sleep(DWORD milliseconds);

// ---------------------------------------------------------------------------
// Events, mutexes and threads over the C++ standard library. Each is a
// handle that CloseHandle frees; WaitForSingleObject waits on any of them
// (a thread is signalled once it has ended).

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define STILL_ACTIVE 0x00000103u

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);

HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
HANDLE CreateMutexA(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, const char* name);
BOOL ReleaseMutex(HANDLE mutex);
HANDLE CreateThread(SECURITY_ATTRIBUTES* attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, DWORD* threadId);
BOOL GetExitCodeThread(HANDLE thread, DWORD* code);
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
// A thread handle that is closed while its thread runs lets the thread go on
// alone (it is detached).
BOOL CloseHandle(HANDLE object);
