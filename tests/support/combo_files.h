// Writer of combo files (".cmb"): 60-byte entries.
#pragma once

#include "support/bytes.h"

#include <vector>

// Entries whose byte 3 names the move each starts.
Bytes WriteCombos(const std::vector<int>& moves);
