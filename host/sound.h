// Sound banks and music.
#pragma once

#include <cstdint>

void sound_FreeBank(int32_t row);
