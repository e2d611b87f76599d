// Movement of the bodies: think turns input speeds, air velocity and the
// movement mode into the frame's world move; move pushes bodies apart,
// sweeps the move against the level (collide and slide), grabs ledges,
// lands, splashes, starts falls, carries riders on mesh colliders and fires
// the triggers of switch and region polygons.
#pragma once

#include <cstdint>

#include "types.h"

struct MeshCollider;

// Polygon flag words read by the movement.
constexpr uint32_t POLY_SLOPE = 0x4000 | 0x10000;
constexpr uint32_t POLY_WATER = 0x20000;
constexpr uint32_t POLY_LAUNCH = 0x40000;  // a lift shaft on the shaft level
constexpr uint32_t POLY_CONVEYOR_PLUS_Z = 0x200000;
constexpr uint32_t POLY_CONVEYOR_MINUS_Z = 0x400000;
constexpr uint32_t POLY_CONVEYOR_PLUS_X = 0x800000;
constexpr uint32_t POLY_CONVEYOR_MINUS_X = 0x1000000;
constexpr uint32_t POLY_CONVEYOR = 0x1e00000;
constexpr uint32_t POLY_KEEP_GROUND = 0x2000000;
constexpr uint32_t POLY_NO_LEDGE = 0x1e88000;

// Answers of the ground probe the movement tells apart.
constexpr float GROUND_OUTSIDE = -32768.0f;  // outside the world: a move there is refused
constexpr float GROUND_NONE = -32760.0f;

// The zones of the big creatures that push the players instead of their
// bodies: radius and hit zone.
struct CreaturePushZone {
    int16_t radius;
    uint8_t zone;
};
constexpr int CREATURE_PUSH_BEAST = 4;
constexpr int CREATURE_PUSH_WORM = 6;
extern const CreaturePushZone CreaturePushZones[CREATURE_PUSH_BEAST + CREATURE_PUSH_WORM];

// Per LevelId and region kind: effect in the low byte, sound index in bits
// 8-11.
constexpr int REGION_LEVELS = 28;
constexpr int REGION_KINDS = 15;
extern const uint16_t RegionEffectTable[REGION_LEVELS][REGION_KINDS];
extern const char* const RegionSoundNames[16];
// The effect of a splash per LevelId.
constexpr int SPLASH_LEVELS = 25;
extern const uint8_t SplashEffect[SPLASH_LEVELS];

// The grid cell key of a point (column, row, height band).
uint32_t actor_PackedCell(float x, float y, float z);

// The level part of a move; non-zero when it touched something.
int32_t actor_WallContact(ActorRecord* actor, BodyRecord* body, FloatVector* position, FloatVector* target,
                          const FloatVector* direction, float length);
// Collide and slide with the ledge grab: the number of contacts, or 1 when
// a ledge was grabbed or the move refused, 0 for a free move. Writes the
// ground height under the result.
int32_t actor_LedgeGrab(ActorRecord* actor, FloatVector* target, FloatVector* move, const FloatVector* direction,
                        float length, float* ground);
// Pushes this body (moving to target) and the other apart; answers their
// predicted distance.
float actor_PushBodies(ActorRecord* actor, BodyRecord* body, BodyRecord* other, const FloatVector* position,
                       const FloatVector* target, const FloatVector* direction, float length);

// The platform carry.
void actor_WorldToMeshLocal(const MeshCollider* collider, const FloatVector* point, FloatVector* out);
void actor_MeshLocalToWorld(const MeshCollider* collider, const FloatVector* local, FloatVector* out);
void actor_AttachToMesh(const MeshCollider* collider, BodyRecord* rider, const FloatVector* position);
void actor_CarryOnMesh(const MeshCollider* collider, BodyRecord* rider);

// The fall test of the move on its own; nothing calls it.
int32_t actor_ShouldFall(ActorRecord* actor);

// Effects, sounds and world sections of the region words switched at a
// point.
void actor_ApplyRegions(int32_t count, const int32_t point[3], const uint32_t* words);
// Switches the region polygons around the point that the rank reaches and
// applies their words; answers their count.
int32_t actor_ApplyRegionsAt(const int32_t point[3], int32_t rank);
