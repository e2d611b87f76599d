// What the pending actor accessors take an ActorRecord pointer to be, until
// the actor table exists.
#pragma once

#include <cstdint>

#include "types.h"

struct PendingActor {
    int16_t type;
    int16_t playerIndex;
    int32_t position[3];
    const uint8_t* modelLink;
};

