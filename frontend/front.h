// The front end's services to the engine core and the platform layer.
#pragma once

#include <cstdint>

// Moves the loading bar on while the load screen is active.
void front_LoadingBarAdvance(int32_t n);
// Refills the text table and the font choice for language n (0..6).
void lang_SelectLanguage(int32_t n);
// Pauses the level in play: the pause menu over it, the game clock stopped.
void front_PauseLevel();

// The UI brightness (0 to 128) and the gamma it is derived from.
extern uint8_t UiBrightness;
extern float UiGamma;
// Recomputes UiBrightness from the gamma; the value is not used.
int32_t ui_SetBrightness(int32_t value);
// The front end's hook at the very start of the entry; empty.
void ui_InitHook();
