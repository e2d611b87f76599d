// A second controller for the headless games: a virtual SDL game
// controller, plugged in as a player plugs one in, which player 2 takes;
// the tests press its buttons through SDL, so that the pad layer reads
// them as it reads a real pad's.
#pragma once

#include <SDL.h>

#include <cstdint>

// A virtual game controller with every button and axis, under the name given.
SDL_VirtualJoystickDesc VirtualControllerDesc(const char* name);
// Attaches the controller; its device index, or -1 (SDL_GetError says why).
int SecondPadAttach();
// Lets the pad layer take the attached controller at the device index and
// gives it to player 2; null when there is none.
SDL_GameController* SecondPadTake(int index);
// Holds exactly the buttons of the mask (bit n: SDL_GameControllerButton n).
void SecondPadHold(SDL_GameController* c, uint32_t buttons);
// Unplugs it; the pad layer drops it and player 2 has none.
void SecondPadUnplug(SDL_GameController* c);
