// Writer of combo files (".cmb"): 60-byte entries.
#pragma once

#include "support/bytes.h"

#include <string>
#include <vector>

// Entries whose byte 3 names the move each starts.
Bytes WriteCombos(const std::vector<int>& moves);
// Entries with these button strings (at byte 12, at most 31 characters),
// each starting move 1.
Bytes WriteComboStrings(const std::vector<std::string>& buttons);
