// Hit zones: the model parts of an actor that blows can strike.
#pragma once

#include <cstdint>

struct ModelPart;
struct ActorRecord;

// One entry of an actor's collision-sphere list: the radius, the zone it
// sits on and the zone whose active flag gates it (255: its own).
struct CollisionEntry {
    int16_t radius;
    uint8_t zone;
    uint8_t control;
};
static_assert(sizeof(CollisionEntry) == 4, "a collision entry is 4 bytes");

void hitzone_Register(int32_t slot, ModelPart* part);
ModelPart* hitzone_Get(int32_t slot, int32_t zone);
void hitzone_ClearActor(int32_t slot);
// Empties the zone rows of all 20 actor slots.
void hitzone_ClearAll();
// Non-zero when one of the attacker's active zones struck the victim.
int32_t hitzone_SweepActor(ActorRecord* attacker, ActorRecord* victim);
// The zone's world position (zone 0's when it is missing), its motion over
// the last frame and its three parameter words; null when missing.
int32_t* hitzone_GetPosition(int32_t slot, int32_t zone);
int16_t* hitzone_GetParams(int32_t slot, int32_t zone);
int16_t* hitzone_GetParamWords(int32_t slot, int32_t zone);
// The zone's three size words set to one value.
void hitzone_SetSizes(int32_t slot, int32_t zone, uint32_t size);
// The zone's flag word: OR in, clear, test.
void hitzone_SetFlags(int32_t slot, int32_t zone, uint32_t bits);
void hitzone_ClearFlags(int32_t slot, int32_t zone, uint32_t bits);
uint32_t hitzone_TestFlags(int32_t slot, int32_t zone, uint32_t mask);
