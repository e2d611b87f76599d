// Writers of the console's card files: key bindings and BASIC programs.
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

// A BASIC program file: every line followed by a line feed, then one zero
// byte.
Bytes WriteProgramFile(const std::vector<std::string>& lines);
