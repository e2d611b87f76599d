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

// Debugger output goes to standard error.
void OutputDebugStringA(const char* text);

// The user's locale, from the C library's locale variables (LC_ALL,
// LC_MESSAGES, LANG, in the order the C library reads them).
typedef DWORD LCID;
typedef DWORD LCTYPE;
#ifndef LOCALE_SISO639LANGNAME
#define LOCALE_SISO639LANGNAME 0x59
#endif
LCID GetUserDefaultLCID();
// Writes the ISO 639 language name ("en", "de", ...) and answers the
// characters written with the NUL; 0 when no locale is set or the buffer is
// too small.
int GetLocaleInfoA(LCID locale, LCTYPE type, char* buffer, int size);
