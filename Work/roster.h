// The character roster and its unlocks, player set-up and sabres.
#pragma once

#include "types.h"

#include <cstdint>

// The unlocked word of entry 0..13 of the playable-enemy table, and setting
// it; entries outside the table read 0 and change nothing.
int32_t roster_GetEnemyUnlocked(int32_t entry);
void roster_SetEnemyUnlocked(int32_t entry, int32_t unlocked);

// Behaviour callbacks: (pad pair, actor) -> 0 go on, 1 done, -1 stop.
int32_t roster_FireCharacterShots(void* pads, ActorRecord* actor);
int32_t roster_SabreZoneCallback(void* pads, ActorRecord* actor);
int32_t roster_SabreIgniteCallback(void* pads, ActorRecord* actor);
// Draws the table of combos used (the statistics screen).
void roster_DrawCombosUsed(int32_t arg);
// The current sabre colour of character c; 0xffffff above 8.
uint32_t roster_SabreColour(uint32_t c);
