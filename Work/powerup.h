// Power-ups and check points.
#pragma once

#include <cstdint>

// The debug console command "power".
int32_t pwrup_ConsoleCommand(int32_t argc, char** argv, int32_t* ints, float* floats);
