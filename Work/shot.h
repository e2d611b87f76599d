// Projectiles: records on the small-block heap, flown by their sprites'
// behaviour and tested against the actors' hit zones, and their types.
#pragma once

#include "types.h"

#include <cstdint>

struct EffectObject;

struct Projectile {
    EffectObject* effectA;  // head sprite, or the 2D effect
    EffectObject* effectB;  // glow sprite
    int32_t position[3];
    int16_t direction[3];   // 4.12 unit vector
    int16_t speed;
    int16_t life;           // frames left
    int16_t type;           // into the projectile type table
    ActorRecord* owner;
    ActorRecord* target;
    MoveRecord* move;
    uint32_t flags;
    uint32_t lightningColour;
    int8_t lightningZone;
};

// Returns the record to the heap.
void shot_Free(Projectile* projectile);
// Writes the types' sound names (level start).
void shot_InitTypeTable();
// A zeroed projectile of the type from the small-block heap; null when full.
Projectile* shot_Alloc(int32_t type);
// Launches the projectile from a point toward a point for its owner; the
// launch velocity (x, y, z, marker) may be null.
void shot_Fire(Projectile* shot, ActorRecord* owner, const FixedVec3* from, const FixedVec3* to,
               const FixedVec3* velocity);
