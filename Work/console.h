// The debug console's core: its print buffer and command table.
#pragma once

#include <cstdint>

// Formatted text into the console's line buffer; safe before any set-up.
void console_Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
