// The front end's services to the engine core and the platform layer.
#pragma once

#include <cstdint>

// Moves the loading bar on while the load screen is active.
void front_LoadingBarAdvance(int32_t n);

// The UI brightness (0 to 128) and the gamma it is derived from.
extern uint8_t UiBrightness;
extern float UiGamma;
// Recomputes UiBrightness from the gamma; the value is not used.
int32_t ui_SetBrightness(int32_t value);
