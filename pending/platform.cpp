#include "pending/pending.h"
#include "wHook.h"

PENDING_DEF void host_Printf(const char*, ...) {}
PENDING_DEF void host_LevelResetHook() {}
#include "host/pad.h"
#include "host/sound.h"

PENDING_DEF void host_RequestDisplayMode(int32_t, int32_t, int32_t) {}
PENDING_DEF int32_t host_FindWindowModeIndex() { return 0; }
PENDING_DEF void sound_SetMusicVolume(int32_t) {}
PENDING_DEF void host_BeginFrame() {}
PENDING_DEF void pad_StopRumble(int32_t) {}
