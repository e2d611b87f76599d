// Host functions: the platform layer's entry points that the game code calls.
#pragma once

#include <cstdint>

// The game's debug print. It prints nothing.
void host_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Called at every pool reset; does nothing.
void host_LevelResetHook();

// The display modes no larger than the desktop, largest first; entry 0 is
// the default window size.
struct DisplayMode {
    int32_t width;
    int32_t height;
};
constexpr int DISPLAY_MODE_MAX = 256;
struct DisplayModeList {
    DisplayMode mode[DISPLAY_MODE_MAX];
    int32_t count;
};
extern DisplayModeList DisplayModeTable;

// Records a display-mode request that the next present applies.
void host_RequestDisplayMode(int32_t width, int32_t height, int32_t windowMode);
// Switches the window to fullscreen desktop and answers the index of its
// size in DisplayModeTable; 0 when absent or without a window.
int32_t host_FindWindowModeIndex();
