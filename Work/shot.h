// Projectiles: records on the small-block heap, flown by their sprites'
// behaviour and tested against the actors' hit zones, and their types.
#pragma once

#include "types.h"

#include <cstdint>

struct EffectObject;

// Types 0..31 of the projectile table.
constexpr int32_t SHOT_TYPES = 32;

// Type flags (bytes 30-31 of a type record).
constexpr uint16_t SHOT_AREA = 0x1;       // hits every actor in reach
constexpr uint16_t SHOT_GRAV = 0x2;
constexpr uint16_t SHOT_NRFT = 0x4;       // cannot be deflected
constexpr uint16_t SHOT_2D = 0x8;         // one 2D effect instead of two quads
constexpr uint16_t SHOT_BARL = 0x10;
constexpr uint16_t SHOT_EXPL = 0x40;      // bursts when it expires or meets the level
constexpr uint16_t SHOT_BNCE = 0x80;
constexpr uint16_t SHOT_TRAK = 0x100;     // homes on the owner's opponent
constexpr uint16_t SHOT_WEAK_GRAV = 0x200;
constexpr uint16_t SHOT_TYPE_DEFLECTED = 0x400;  // one of its bolts was sent back
constexpr uint16_t SHOT_NBLK = 0x4000;

// Projectile flags.
constexpr uint32_t SHOT_AT_AIM = 0x10;       // effects at the aim point
constexpr uint32_t SHOT_BURST = 0x20;
constexpr uint32_t SHOT_DEFLECTED = 0x400;   // doubles its radius
constexpr uint32_t SHOT_PASS_THROUGH = 0x800;
constexpr uint32_t SHOT_SPARE_MID = 0x1000;  // passes slots 2 to 15
constexpr uint32_t SHOT_LIGHTNING = 0x2000;  // a lightning tail from its owner
constexpr uint32_t SHOT_VANISH = 0x8000;     // gone at the next hit

struct Projectile {
    EffectObject* effectA;  // head sprite, or the 2D effect
    EffectObject* effectB;  // glow sprite
    int32_t position[3];
    int16_t direction[3];   // 4.12 unit vector
    int16_t speed;
    int16_t life;           // frames left
    int16_t type;           // into the projectile type table
    ActorRecord* owner;
    ActorRecord* target;    // the homing target; the candidate while hits are tested
    MoveRecord* move;
    uint32_t flags;
    uint32_t lightningColour;
    int8_t lightningZone;
};

// Returns the record to the heap.
void shot_Free(Projectile* projectile);
// Writes the types' sound names into the loaded table (level start).
void shot_InitTypeTable();
// A zeroed projectile of the type (0..31) from the small-block heap; null
// when full or for any other type.
Projectile* shot_Alloc(int32_t type);
// Launches the projectile from a point toward a point for its owner; the
// launch velocity (x, y, z of the muzzle effect, marker 0x5432 doubles the
// speed) may be null. A new projectile whose sprites cannot be made is
// freed; nothing flies while the game is frozen.
void shot_Fire(Projectile* shot, ActorRecord* owner, const FixedVec3* from, const FixedVec3* to,
               const FixedVec3* velocity);
// A projectile of the type, with extra flags, launched from a point toward a
// point without a launch velocity; null when none could be taken or when
// firing freed it (frozen, or no sprites).
Projectile* shot_AllocAndFire(int32_t type, ActorRecord* owner, const FixedVec3& from, const FixedVec3& to,
                              uint32_t flags = 0);
// The behaviour of a projectile's head sprite (its owner record is the
// projectile): 0 flying, 1 gone (released), -1 frozen.
int32_t shot_Update(EffectObject* sprite);
// The glow sprite's behaviour: nothing.
int32_t shot_NoBehaviour(EffectObject* sprite);
// One more contact, of the type, for every actor within the cube not in
// the mask. Nothing calls it.
void shot_MarkInCube(const int32_t point[3], uint32_t mask, int32_t radius, int32_t type);
