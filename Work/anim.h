// Animation players.
#pragma once

#include <cstdint>

#include "types.h"

// Queues the move with a flush and starts it: 1 started, 0 refused.
int32_t anim_Play(ActorRecord* actor, MoveRecord* move);
