// Host functions: the platform layer's entry points that the game code calls.
#pragma once

#include <cstdint>

// The game's debug print. It prints nothing.
void host_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Called at every pool reset; does nothing.
void host_LevelResetHook();
