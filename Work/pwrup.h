// Power-ups and pick-ups of a level.
#pragma once

#include <cstdint>

// Set when a player reaches a level's check point; cleared at level start,
// kept over restarts. [0] serves level 5, [1] level 1.
extern uint8_t CheckpointFlags[2];

// Reads the level's power-up file into the power-up lists.
void pwrup_LoadLevel();
