// The character roster, player set-up and sabres.
#pragma once

#include "types.h"

#include <cstdint>

// Behaviour callbacks: (pad pair, actor) -> 0 go on, 1 done, -1 stop.
int32_t roster_FireCharacterShots(void* pads, ActorRecord* actor);
int32_t roster_SabreZoneCallback(void* pads, ActorRecord* actor);
int32_t roster_SabreIgniteCallback(void* pads, ActorRecord* actor);
