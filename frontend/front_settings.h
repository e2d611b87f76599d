// Settings of this build for the front end's secret inputs: the pause
// screen's input sequences and the hidden-character chords.
#pragma once

#include "types.h"

#include <SDL_scancode.h>

#include <cstdint>

// Pause screen, compared with the newest entries of either player's press
// history: ten press words that move the players to the current check point,
// and six that toggle the radar setting (options byte 26, 0 and 3).
constexpr uint16_t FRONT_WARP_SEQUENCE[10] = {
    PAD_L1, PAD_R1, PAD_L1, PAD_R1, PAD_UP, PAD_DOWN, PAD_UP, PAD_DOWN, PAD_LEFT_FACE, PAD_TOP,
};
constexpr uint16_t FRONT_RADAR_SEQUENCE[6] = {
    PAD_TOP, PAD_TOP, PAD_LEFT_FACE, PAD_LEFT_FACE, PAD_R1, PAD_L1,
};
// Ten keys typed one after another (all released in between) that move the
// players to the check point. None of them is a menu key.
constexpr uint8_t FRONT_WARP_KEYS[10] = {
    SDL_SCANCODE_M, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_G, SDL_SCANCODE_E,
    SDL_SCANCODE_F, SDL_SCANCODE_E, SDL_SCANCODE_N, SDL_SCANCODE_C, SDL_SCANCODE_E,
};

// Character selection: three buttons pressed in one frame, or three keys
// held together, unlock the hidden playable character.
constexpr uint32_t FRONT_HIDDEN_CHORD = PAD_LEFT_FACE | PAD_R1 | PAD_L1;
constexpr SDL_Scancode FRONT_HIDDEN_KEYS[3] = {SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C};
// The hidden character: playable enemy 30.
constexpr int32_t FRONT_HIDDEN_CHARACTER = 30;
