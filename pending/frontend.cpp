#include "pending/pending.h"
#include "frontend/front.h"

PENDING_DEF void front_LoadingBarAdvance(int32_t) {}
PENDING_DEF uint8_t UiBrightness = 128;
PENDING_DEF float UiGamma = 1.0f;
PENDING_DEF int32_t ui_SetBrightness(int32_t) { return UiBrightness; }
