// Hit zones: the model parts of an actor that blows can strike.
#pragma once

#include <cstdint>

struct ModelPart;

void hitzone_Register(int32_t slot, ModelPart* part);
ModelPart* hitzone_Get(int32_t slot, int32_t zone);
void hitzone_ClearActor(int32_t slot);
// The zone's world position (three words): zone 0's when the actor lacks
// the zone; null when it lacks both.
const int32_t* hitzone_GetPosition(int32_t slot, int32_t zone);
// The zone's movement over the last frame (three words), or null.
const int16_t* hitzone_GetParams(int32_t slot, int32_t zone);
// Empties the zone rows of all 20 actor slots.
void hitzone_ClearAll();
