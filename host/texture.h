// The material table.
#pragma once

#include <cstdint>

// Frees every material slot whose type shares a bit with the mask.
void texture_Flush(uint32_t mask);
