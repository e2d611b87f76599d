// Writers of the effect definition files, the particle table and the
// projectile table.
#pragma once

#include "support/bytes.h"

#include <optional>
#include <string>
#include <vector>

constexpr int kEffectElementBytes = 52;

// A 52-byte element with the kind and byte 1 set; fill the rest with
// PutU16/PutU32 at the offsets of its kind.
Bytes EffectElement(int kind, int byte1);
// Without a count, the number of elements given.
Bytes WriteEffectFile(const std::vector<Bytes>& elements, std::optional<uint32_t> count = std::nullopt);
// records of 48 (particles) or 34 (projectiles) bytes, concatenated.
Bytes WriteRecordTable(const std::vector<Bytes>& records, size_t recordBytes);
