#include "win32/win32.h"

#include <SDL.h>

HWND win32_WindowHandle(SDL_Window* window)
{
    return window ? static_cast<HWND>(SDL_GetWindowID(window)) : 0;
}

SDL_Window* win32_WindowFromHandle(HWND window)
{
    return window ? SDL_GetWindowFromID(static_cast<Uint32>(window)) : nullptr;
}
