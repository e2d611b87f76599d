// Win32 stand-in: the types come from DirectX-Headers' adapter; the few
// Win32 calls the game makes sit on POSIX and the C++ standard library.
#pragma once

#include <wsl/winadapter.h>

#include <cstdint>

#ifndef INVALID_HANDLE_VALUE
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#endif
#ifndef FILE_ATTRIBUTE_DIRECTORY
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#endif
#ifndef FILE_ATTRIBUTE_NORMAL
#define FILE_ATTRIBUTE_NORMAL 0x80
#endif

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

// Kernel objects. A HANDLE from CreateEventA points at one of these;
// CloseHandle destroys it.
#ifndef INFINITE
#define INFINITE 0xFFFFFFFFu
#endif
#ifndef WAIT_OBJECT_0
#define WAIT_OBJECT_0 0x00000000u
#endif
#ifndef WAIT_TIMEOUT
#define WAIT_TIMEOUT 0x00000102u
#endif
#ifndef WAIT_FAILED
#define WAIT_FAILED 0xFFFFFFFFu
#endif

// Events over a mutex and a condition variable; an auto-reset event lets one
// waiter through per SetEvent.
HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
BOOL CloseHandle(HANDLE object);

// A window handle is the SDL window's id (SDL_GetWindowID, never 0), since
// the handle type is an int here; 0 is no window.
struct SDL_Window;
HWND win32_WindowHandle(SDL_Window* window);
SDL_Window* win32_WindowFromHandle(HWND window);

// Debugger output goes to standard error.
void OutputDebugStringA(const char* text);
