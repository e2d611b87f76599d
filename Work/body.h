// Physics bodies: 20 slots in step with the actors.
#pragma once

#include <cstdint>

#include "actor.h"
#include "types.h"
#include "world.h"

constexpr int BODY_SLOTS = 20;
// Body flag: the body flies (vertical pushes, no ground snap, no step test).
constexpr uint32_t BODY_FLIES = 0x2000;

// The model record of a collider: its polygon count and the registry index
// (kind 4) of its polygon index table (four 16-bit vertex indices each,
// 0x7fff fourth for a triangle).
struct ColliderModel {
    int32_t polygonCount;
    int32_t polygonTable;
};

// A collision mesh hung on a body, in world coordinates.
struct BodyCollider {
    uint32_t mask;          // bit n: actor slot n may stand on it
    ColliderModel* model;
    void* owner;            // recorded by a body that stands on it
    FixedVec3* vertices;
    FixedVec3* normals;     // 4.12, one per polygon
};

// The fields the engine core reads; the body module adds the rest.
struct BodyRecord {
    ObjectRecord* object;
    uint32_t linkWord;
    int32_t slot;  // -1 free
    FloatVector position;
    FixedVec3L positionInt;
    FloatVector moveVector;     // this frame's displacement
    int32_t moveMode;           // 0 normal, 1 hover, 2 and 3 homing, 4 jump pad, 5 shaft
    FloatVector reaction;       // x and z negated by a line reaction
    float groundHeight;
    int16_t radius;
    FloorHit probe;             // the last ground probe
    FloorHit standing;          // the floor the body stands on
    uint32_t flags;             // body flags
    void* platformOwner;
    BodyCollider* collider;
    uint8_t stuckCount;  // 0..127: +2 per stuck sweep while falling, -1 per move
};

extern BodyRecord body_Table[BODY_SLOTS];
// The body's integer copies of its angles, position and motion.
void actor_SyncBodyInts(BodyRecord* body);
// Non-zero once the level has any collider.
extern int32_t body_ColliderCount;

// The body linked to an actor's object, or null.
inline BodyRecord* body_OfActor(const ActorRecord* a)
{
    return a && a->object ? (BodyRecord*)a->object->links[LINK_BODY] : nullptr;
}
// Bodies first..19 cleared and free.
void actor_InitBodies(int32_t first);
// The per-frame body update (think, move, post-move).
void actor_UpdateBodies();
