// Pads and controllers.
#pragma once

#include <cstdint>

// Ends the rumble of a player's controller (player 0 to 2).
void pad_StopRumble(int32_t player);
