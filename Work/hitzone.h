// Hit zones: the model parts of an actor that blows can strike.
#pragma once

#include <cstdint>

struct ModelPart;

void hitzone_Register(int32_t slot, ModelPart* part);
ModelPart* hitzone_Get(int32_t slot, int32_t zone);
void hitzone_ClearActor(int32_t slot);
// Empties the zone rows of all 20 actor slots.
void hitzone_ClearAll();
