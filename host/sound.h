// Sound effects in banks and streamed music, through SDL_mixer.
#pragma once

#include <cstdint>

// The mixer's music volume (0 to 128).
void sound_SetMusicVolume(int32_t volume);
void sound_FreeBank(int32_t row);
