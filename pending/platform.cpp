#include "pending/pending.h"
#include "host/dbgtext.h"
#include "host/sound.h"
#include "host/texture.h"
#include "wHook.h"

PENDING_DEF void host_Printf(const char*, ...) {}
PENDING_DEF void host_LevelResetHook() {}

PENDING_DEF void host_RequestDisplayMode(int32_t, int32_t, int32_t) {}
PENDING_DEF int32_t host_FindWindowModeIndex() { return 0; }
PENDING_DEF void sound_SetMusicVolume(int32_t) {}
PENDING_DEF uint32_t host_LastKey() { return 0; }
PENDING_DEF MaterialHandle host_CreateMaterialHandle(const char*, uint32_t, uint32_t) { return nullptr; }
PENDING_DEF void dbgtext_DrawConsoleText(float, float, uint32_t, const char*) {}
PENDING_DEF void dbgtext_DrawConsoleRect(float, float, float, float, uint32_t) {}
PENDING_DEF void texture_Flush(uint32_t) {}
PENDING_DEF void sound_FreeBank(int32_t) {}
