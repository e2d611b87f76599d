#include "pending/pending.h"
#include "frontend/front.h"

PENDING_DEF void front_LoadingBarAdvance(int32_t) {}
PENDING_DEF void lang_SelectLanguage(int32_t) {}
