// The actor table: 20 slots, 0 and 1 the players.
#pragma once

#include <cstdint>

#include "types.h"

// The fields the engine core reads so far, in their order; the actor
// module fills in the rest.
struct ActorRecord {
    ObjectRecord* object;
    uint32_t stateWord;
    int32_t slot;  // -1 free
    int16_t type;
    uint32_t flags;
    // The linked model record; its first byte is the flag byte that the
    // grid switch rule reads.
    uint8_t* modelLink;
};

constexpr uint32_t ACTOR_DYING = 0x200;
constexpr uint32_t ACTOR_DEAD = 0x40000;
