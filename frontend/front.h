// The front end's services to the engine core and the platform layer.
#pragma once

#include <cstdint>

// Moves the loading bar on while the load screen is active.
void front_LoadingBarAdvance(int32_t n);
// Fills the bar, shows the load screen once more and turns it off.
void front_LoadingDone();
// The amount loaded, and whether the load screen's bar is shown.
extern uint32_t LoadProgress;
extern int32_t front_LoadingBarActive;
// Makes the particle materials on first use and empties the particle lists.
void effect_ParticleListsInit();
// Takes a file path and a value and does nothing.
void effect_Nop(const char* path, int32_t value);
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
