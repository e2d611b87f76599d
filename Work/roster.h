// The character roster and its unlocks.
#pragma once

#include <cstdint>

// The unlocked word of entry 0..13 of the playable-enemy table, and setting
// it; entries outside the table read 0 and change nothing.
int32_t roster_GetEnemyUnlocked(int32_t entry);
void roster_SetEnemyUnlocked(int32_t entry, int32_t unlocked);
