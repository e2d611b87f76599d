// Physics bodies: 20 slots in step with the actors, the distance cache
// between them, and the mesh colliders that solid enemies carry.
#pragma once

#include <cstdint>

#include "actor.h"
#include "types.h"
#include "world.h"

constexpr int BODY_SLOTS = 20;

struct ModelMesh;
struct ModelPart;

// Body flags.
constexpr uint32_t BODY_COPY_POSE = 0x20;      // with the source body's index in the low five bits
constexpr uint32_t BODY_NO_SNAP = 0x40;
constexpr uint32_t BODY_NO_WORLD = 0x80;
constexpr uint32_t BODY_STEER_STEPS = 0x100;
constexpr uint32_t BODY_NO_PUSH = 0x400;
constexpr uint32_t BODY_MOVED = 0x800;
constexpr uint32_t BODY_TURNED = 0x1000;
constexpr uint32_t BODY_FLIES = 0x2000;
constexpr uint32_t BODY_THOUGHT = 0x4000;
constexpr uint32_t BODY_ON_FLOOR = 0x10000;
constexpr uint32_t BODY_SPARKS = 0x40000;
constexpr uint32_t BODY_PUSHED = 0x80000;
constexpr uint32_t BODY_LEDGE_CANDIDATE = 0x100000;
constexpr uint32_t BODY_FRAME_FLAG = 0x200000;
constexpr uint32_t BODY_HEADING_LOCKED = 0x400000;
constexpr uint32_t BODY_BIG_CREATURE = 0x800000;

// The collision mesh of a solid enemy's hit zone 0 in world space, rebuilt
// every frame while other bodies are near its owner.
struct MeshCollider {
    uint32_t bodyMask;      // bit j: body j collides with it
    ObjectRecord* object;   // the owner's
    ModelPart* zone;
    const ModelMesh* mesh;  // the zone's collision mesh
    ModelInstance* model;
    BodyRecord* owner;
    int32_t zoneIndex;
    FixedVec3* vertices;    // 3 x the mesh's vertex count, world space
    FixedVec3* normals;     // 4.12, one per face, after the vertices in the same block
    TransformMatrix transform;  // rotation with the model's scale, no translation
    int32_t inverseScale[3];    // 16,777,216 / the model's x scale; 0 for a scale of 0
};

struct BodyRecord {
    ObjectRecord* object;
    uint32_t linkWord;  // 32 with the object's gone mark
    int32_t slot;       // -1 free
    char name[8];
    TransformMatrix workMatrix;
    int32_t angles[3];     // about x, heading, about z
    int32_t aimAngles[3];  // the middle one the brains' aim heading
    FloatVector position;
    FloatVector prevPosition;
    FloatVector freePosition;
    FloatVector riderLocal;
    FloatVector riderCarried;
    FloatVector riderAngles;
    int16_t angles16[3];
    int16_t position16[3];
    int16_t velocity16[3];
    FixedVec3L positionInt;  // what actors, AI, camera and effects read
    BodyRecord* groundBody;
    FloatVector inputSpeed;  // own frame: sideways, up, forward
    FloatVector frameSpeed;
    FloatVector airVelocity;  // negated on x and z by a mirrored line reaction
    FloatVector moveVector;   // this frame's displacement
    float brakeStep;
    int32_t moveMode;  // 0 normal, 1 hover, 2 and 3 homing, 4 jump pad, 5 shaft
    int16_t bodyLaunchAngle;
    int16_t bodyLaunchSpeed;
    int16_t radius;
    int16_t mass;  // 32767: immovable
    int16_t height;
    int16_t freeMoves;
    int32_t wallPushTime;
    uint32_t contactTime;
    int32_t splashGuard;
    int32_t fallTime;
    float groundHeight;
    float lastGround;
    uint32_t fallBackTime;
    uint8_t* probeBlock;  // what the last ground probe found
    uint8_t* probeGroup;
    uint8_t* floorPolygon;
    uint8_t* groundBlock;  // the floor stood on
    uint8_t* groundGroup;
    uint8_t* groundPolygon;
    void* hitPolygon;
    uint32_t flags;
    uint8_t ledgeState;
    uint8_t stuckCount;  // 0..127: +2 per stuck sweep while falling, -1 per move
    int32_t maxDrop;
    FloatVector hangPoint;
    int32_t grabHeading;
    BodyRecord* ridden;  // the body whose collider this one rides
    MeshCollider* meshCollider;
    uint32_t fallStart;
    int32_t modeTimer;
    int32_t bobTimer;
    int32_t engineFactor;
    int32_t modeVector[3];
};

extern BodyRecord body_Table[BODY_SLOTS];
// The predicted distances of the frame, [min(i, j)][max(i, j)]; -1 unknown.
extern float DistanceCache[BODY_SLOTS][BODY_SLOTS];
// The mesh colliders built this frame.
extern int32_t body_ColliderCount;

// The body linked to an actor's object, or null.
inline BodyRecord* body_OfActor(const ActorRecord* a)
{
    return a && a->object ? (BodyRecord*)a->object->links[LINK_BODY] : nullptr;
}
// In use and its object not gone.
inline bool body_Live(const BodyRecord& b)
{
    return b.slot != -1 && !(b.object && (b.object->flagWord & OBJECT_GONE));
}
// The floors of the last probe and the one stood on, as the grid gives them.
inline FloorHit body_ProbeHit(const BodyRecord& b) { return FloorHit{b.probeBlock, b.probeGroup, b.floorPolygon}; }
inline FloorHit body_GroundHit(const BodyRecord& b) { return FloorHit{b.groundBlock, b.groundGroup, b.groundPolygon}; }

// The faces of a collider's mesh (four 16-bit vertex indices, 0x7fff fourth
// for a triangle), their count, and the number of vertices transformed;
// null when the collider has no mesh or no vertices.
const int16_t* body_ColliderFaces(const MeshCollider* c, int32_t* count, int32_t* vertexCount);
// Face i of such a table (model data, read byte by byte: it need not be
// aligned).
inline void body_ReadFace(const int16_t* faces, int32_t i, int16_t out[4])
{
    const uint8_t* p = (const uint8_t*)faces + 8 * (size_t)i;
    for (int k = 0; k < 4; ++k)
        out[k] = (int16_t)(uint16_t)(p[2 * k] | p[2 * k + 1] << 8);
}
// A face (as read) whose indices all name transformed vertices.
bool body_FaceInside(const int16_t face[4], int32_t vertexCount);

// ---- slots ---------------------------------------------------------------------------
// Bodies first..19 cleared, "PHYSICS", free, radius 54, mass 2048, height
// 220; the collider count 0.
void actor_InitBodies(int32_t first);
// The object's body (the first free one for a negative index), its old
// collider freed, linked as link 2 with its pose copied in; null when none
// or the index is 20 or more.
BodyRecord* actor_AttachBody(ObjectRecord* object);
// The same choice of body, taken without linking.
BodyRecord* actor_TakeBody(int32_t index);
// Body n back on the ground under it, out of every movement state.
void actor_ResetBody(int32_t n);
// Every entry of the distance cache unknown.
void actor_ResetDistanceCache();

// ---- readers -------------------------------------------------------------------------
// The actor's live position (three 32-bit coordinates), or null.
int32_t* actor_GetPosition(ActorRecord* actor);
// The cached distance, else the distance of the integer positions; -1 when
// either actor has no slot or no body.
int32_t actor_Distance(ActorRecord* a, ActorRecord* b);
int32_t actor_HeadingTo(ActorRecord* a, ActorRecord* b);
int32_t actor_RelativeHeading(ActorRecord* a, ActorRecord* b);
int32_t actor_GetHeading(ActorRecord* actor);
FloatVector* actor_GetMoveVector(ActorRecord* actor);
uint8_t* actor_GetFloorPolygon(ActorRecord* actor);
// The distance to the nearest live actor of slots 2..19 whose brain's
// placement kind is `kind`; 131070 when none.
int32_t actor_NearestOfKind(ActorRecord* actor, int32_t kind);
// That actor's body when it lies 1..8191 away, else null.
BodyRecord* actor_FindNearestOfKind(ActorRecord* actor, int32_t kind);
ActorRecord* actor_FindTargetInFront(const int32_t point[3], ActorRecord* self, int32_t range, int32_t maxAngle,
                                     int32_t maxHeight, int32_t playersOnly);
// The first body not yet in the mask within the cube; its bit is set.
BodyRecord* actor_FindBodyInCube(const int32_t point[3], uint32_t* mask, int32_t halfSize);
// Hit zone 8's position (zone 0's without it) while the level is live and
// option byte 17 is set; null otherwise.
const int32_t* actor_DebugZonePosition(BodyRecord* body);

// ---- writers -------------------------------------------------------------------------
void actor_SetPosition(ActorRecord* actor, int32_t x, int32_t y, int32_t z);
void actor_SetHeading(ActorRecord* actor, int32_t heading);
void actor_TurnBy(void* record, int32_t angle);
void actor_FaceActor(ActorRecord* a, ActorRecord* b);
void actor_SetAimHeading(ActorRecord* a, ActorRecord* b);
void actor_StopMotion(void* record);
void actor_SetLocalSpeed(ActorRecord* actor, float x, float y, float z);
void actor_SetMoveSpeed(ActorRecord* actor, int32_t speed, int32_t brake);
void actor_SwapSpeeds(ActorRecord* actor);
void actor_PushSpeed(ActorRecord* actor, int32_t speed, int32_t brake, int32_t away);
void actor_Lift(ActorRecord* actor, int32_t dy);
void actor_TurnToward(ActorRecord* actor, int32_t heading, int32_t divisor);
void actor_SeparatePlayers(int32_t n, const int32_t offset[3]);
void actor_SteerToward(ActorRecord* actor, int32_t heading, int32_t divisor);

// ---- the frame -----------------------------------------------------------------------
// The per-frame body update (think, move, post-move).
void actor_UpdateBodies();
// Turns a locked-on actor toward its target, copies the pose into the object
// record and keeps the last ground near the body.
void actor_PostMove(BodyRecord* body);
// The body's integer copies of its angles, position and motion.
void actor_SyncBodyInts(BodyRecord* body);
// The movement of one body: think (speeds from pads, modes, gravity), then
// move (the sweeps).
void actor_Think(BodyRecord* body);
void actor_Move(BodyRecord* body);

// ---- mesh colliders -----------------------------------------------------------------
// Rebuilds the colliders of the solid brain-driven actors with bodies near.
void actor_UpdateMeshColliders();
// Transforms the mesh of the collider's zone into world space; null when
// the zone is missing or the heap has no room.
FixedVec3* actor_BuildMeshCollider(MeshCollider* collider);
// Frees a body's collider and its vertex block.
void actor_FreeMeshCollider(BodyRecord* body);
