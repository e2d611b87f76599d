#include "pending/pending.h"
#include "frontend/front.h"

PENDING_DEF void front_LoadingBarAdvance(int32_t) {}
