// Host functions: the platform layer's entry points that the game code calls.
#pragma once

#include <cstdint>

#include "types.h"

// Text in a rectangle: zero-terminated UTF-16, colour 0xAABBGGRR.
void host_DrawTextInRect(const char16_t* text, ScreenRect rect, int32_t fontType, int32_t pixelSize,
                         uint32_t colour);

// The game's debug print. It prints nothing.
void host_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Called at every pool reset; does nothing.
void host_LevelResetHook();
