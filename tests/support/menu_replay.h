// The program driven as a player drives it, headless: passes of the main
// loop under held keys, from the attract screen through the menus. The
// replay cases share it (in the header: the support library also goes
// into the sample generator, which has no test framework).
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "frontend/front.h"
#include "frontend/menu.h"
#include "frontend/screens.h"
#include "game.h"
#include "host/pad.h"
#include "support/headless_game.h"

namespace menu_replay {

// The keyboard the pads read, and the passes run since Start.
inline uint8_t keys[SDL_NUM_SCANCODES];
inline int passes = 0;
// Run after every pass when set (Start and Stop clear it).
inline void (*afterPass)() = nullptr;

// The program as it starts, on the attract screen, the pads reading keys.
inline void Start()
{
    std::memset(keys, 0, sizeof keys);
    pad_SetKeyStateSource(keys);
    pad_ClearEdges();
    front_Input = FrontInput{};
    front_Init(0);
    front_AttractPlayed = 1;
    HeadlessFreshProgram();
    game_Record.FrontEndActive = 1;
    passes = 0;
    afterPass = nullptr;
}

// Let the pads read the real keyboard again.
inline void Stop()
{
    pad_SetKeyStateSource(nullptr);
    afterPass = nullptr;
}

// One pass of the main loop with these keys held (all others up).
inline void Pass(std::initializer_list<SDL_Scancode> held = {})
{
    std::memset(keys, 0, sizeof keys);
    for (SDL_Scancode k : held)
        keys[k] = 1;
    QuietMainLoopPass();
    ++passes;
    if (afterPass)
        afterPass();
}

// A key pressed for one pass and let go for `rest` passes.
inline void Tap(SDL_Scancode key, int rest = 1)
{
    Pass({key});
    for (int i = 0; i < rest; ++i)
        Pass();
}

// Passes with no key until the condition holds, at most `limit`; false
// when it never did.
template <class F>
bool Until(F done, int limit)
{
    for (int i = 0; i < limit; ++i) {
        if (done())
            return true;
        Pass();
    }
    return done();
}

// From the attract screen: Return on the attract and on "New Game" (no
// saved progress, so no confirmation), the difficulty, one player and the
// character, until the level select has slid in; false when it never
// came. `steps` Down presses then step it on from the first level.
inline bool NewGameToLevelSelect(int steps = 0)
{
    Pass();
    const SDL_Scancode menus[] = {SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN,
                                  SDL_SCANCODE_RETURN, SDL_SCANCODE_RIGHT,  SDL_SCANCODE_RIGHT,
                                  SDL_SCANCODE_LEFT,   SDL_SCANCODE_RETURN};
    for (SDL_Scancode k : menus)
        Tap(k, 19);
    // The level select (screen 26).
    if (!Until([] { return front_TopScreen() == 26; }, 120))
        return false;
    // The level list slides in before the screen takes a choice.
    for (int i = 0; i < 60; ++i)
        Pass();
    // A step turns the wheel before the screen takes the next.
    for (int i = 0; i < steps; ++i)
        Tap(SDL_SCANCODE_DOWN, 47);
    return true;
}

}  // namespace menu_replay
