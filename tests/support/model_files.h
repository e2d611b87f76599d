// Writers of model files (".bmd": 144-byte part records and their data
// blocks) and combo files (".cmb": 60-byte entries).
#pragma once

#include "support/bytes.h"

#include <string>
#include <vector>

struct ModelPartSpec {
    std::string name;
    int32_t id = 0;
    int16_t pos[3] = {0, 0, 0};
    int32_t b = 0, c = 0;  // items of the data blocks
    std::string texture;
    bool blend = false;           // bit 1 of the first 16-byte item's fourth byte
    std::vector<int32_t> children;  // record indices
    int16_t childCountOverride = -1;
};

// Record 0 first; record 1 is the root. The blocks follow the records. The
// file starts with 4 unread bytes.
Bytes WriteModel(const std::vector<ModelPartSpec>& parts);
// Combo entries whose byte 3 names the move each starts.
Bytes WriteCombos(const std::vector<int>& moves);
