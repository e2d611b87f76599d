// Writer of power-up files (".pwr" in level/powerups/): 12-byte records.
#pragma once

#include "support/bytes.h"

#include <cstdint>
#include <vector>

struct PowerupSpec {
    int16_t x = 0, y = 0, z = 0;
    uint16_t kind = 0;  // bit 15 marks it taken
    uint32_t unread = 0;  // the first word, which the game never reads
};

Bytes WritePowerups(const std::vector<PowerupSpec>& records);
