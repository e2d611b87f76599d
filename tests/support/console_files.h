// Writer of the console's key-binding file.
#pragma once

#include "support/bytes.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct KeyBinding {
    int key;
    std::string command;
};

// alpha, visible lines, n, then n slots of 256 bytes (command, key in byte
// 255). Without a count, the real number of bindings.
Bytes WriteKeyFile(int alpha, int lines, const std::vector<KeyBinding>& bindings,
                   std::optional<uint32_t> count = std::nullopt);
