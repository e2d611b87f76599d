#include "pending/pending.h"
#include "wHook.h"

PENDING_DEF void host_Printf(const char*, ...) {}
PENDING_DEF void host_LevelResetHook() {}
