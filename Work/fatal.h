// The game's fatal stops: an exhausted pool or table, a missing file the
// game cannot run without, a data file that breaks a table's rules.
#pragma once

// Writes one line naming the cause to standard error, then ends the process
// at once with exit status 1: no clean-up, no destructors. The console-era
// stops said nothing; the line is kept so that a stop is told from a crash.
[[noreturn]] void fatal_Exit(const char* format, ...) __attribute__((format(printf, 1, 2)));
