#include "pending/pending.h"
#include "wHook.h"

PENDING_DEF void host_Printf(const char*, ...) {}
PENDING_DEF void host_LevelResetHook() {}
PENDING_DEF void host_DrawTextInRect(const char16_t*, ScreenRect, int32_t, int32_t, uint32_t) {}
