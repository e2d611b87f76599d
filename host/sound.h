// Sound effects in banks and streamed music, through SDL_mixer.
#pragma once

#include "types.h"

#include <cstdint>

// The mixer's music volume (0 to 128).
void sound_SetMusicVolume(int32_t volume);
void sound_FreeBank(int32_t row);
// Channel results: 1 to 63 a mixer channel, 0 nothing played, 0xFFFF found
// but not started.
uint16_t sound_PlayOnActor(ActorRecord* actor, int32_t row, const char* name, int32_t flags);
void sound_StopChannel(int32_t channel);
void sound_FadeOutChannel(int32_t channel, int32_t seconds);
