// Writer of combo files (".cmb"): 60-byte entries.
#pragma once

#include "support/bytes.h"

#include <cstdint>
#include <string>
#include <vector>

// One entry; byte 0 holds `length`, which the game works out again.
struct ComboSpec {
    std::string buttons;  // at byte 12, 32 bytes (a 32-character text has no end byte)
    int move = 1;         // byte 3; 255 marks a chain
    int alternate = 0;    // byte 2
    uint32_t flags = 0;
    int16_t windowMin = 0, windowMax = 0;
    uint16_t lockLength = 0;
    int16_t followUp = -1;
    int32_t requiredMove = 0;
    int16_t length = 0;
};

Bytes WriteCombos(const std::vector<ComboSpec>& entries);
// Entries with empty strings, each starting the move given.
std::vector<ComboSpec> ComboMoves(const std::vector<int>& moves);
// Entries with these button strings (cut to 32 bytes), each starting move 1.
Bytes WriteComboStrings(const std::vector<std::string>& buttons);
