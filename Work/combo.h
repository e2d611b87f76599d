// Combos: the button strings of the characters' moves.
#pragma once

#include "types.h"

#include <cstdint>

// Resets the actor's combo input state.
void combo_ResetInput(int32_t value, ActorRecord* actor);
// Prepares the loaded combo table of the actor.
void combo_PrepareTable(ActorRecord* actor);
