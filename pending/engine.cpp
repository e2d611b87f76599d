#include "pending/pending.h"
#include "bucket.h"
#include "console.h"

PENDING_DEF void console_Print(const char*, ...) {}
PENDING_DEF void bucket_OpenHook(const char*) {}
#include "types.h"

PENDING_DEF SoundListenerRecord SoundListener;
