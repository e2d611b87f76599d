// Host functions: the platform layer's entry points that the game code calls.
#pragma once

#include "types.h"

#include <cstdint>

// The game's debug print. It prints nothing.
void host_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Called at every pool reset; does nothing.
void host_LevelResetHook();
// 1 while a Shift key is held.
int32_t host_IsShiftDown();
// The last key code of the frame.
uint32_t host_LastKey();
// The material of a texture file (full path, or null), made once per name;
// flags: 0x2000000 flips the image, the low byte is the primitive kind.
MaterialHandle host_CreateMaterialHandle(const char* name, uint32_t type, uint32_t flags);
