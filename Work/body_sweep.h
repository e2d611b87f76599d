// Swept sphere collision: a body is a sphere of its radius swept along a
// segment; the sweep finds the first thing it touches among the players'
// boundary planes, the confinement box, the mesh colliders of nearby bodies
// and the level grid's boxes and polygon groups. The camera's frustum planes
// and the vertical boundary planes derived from them are built here too.
#pragma once

#include <cstdint>

#include "types.h"
#include "world.h"

struct MeshCollider;

// Hit kinds. Embedded hits (the sphere already cuts the polygon) carry
// HIT_EMBEDDED; the boundary planes carry HIT_BOUNDARY.
enum : uint16_t {
    HIT_NONE = 0,
    HIT_FACE = 1,
    HIT_EDGE = 2,
    HIT_VERTEX = 3,
    HIT_EMBEDDED = 4,
    HIT_BOUNDARY = 8,
    HIT_PLANE = HIT_BOUNDARY | HIT_FACE,
};
// In the upper half of the result's kind word (its index half): the hit was
// on a mesh collider. A later grid or plane hit clears them.
constexpr uint32_t HIT_MESH_FLAGS = 0x60000;

// One hit: what the polygon test leaves and what the result keeps.
struct SweepHit {
    uint16_t kind;
    uint16_t index;  // upper half of the kind word
    float t;         // distance along the sweep
    FloatVector contact;
    int32_t edge;
    FloatVector pushOut;
    FloatVector normal;
    uint32_t extra;  // 1: a mesh face pushed into a resting body
};

// The state of the sweep in progress, rewritten by every sweep.
struct SweepState {
    FloatVector vertices[4];  // the polygon under test, in ring order
    FloatVector normal;       // its unit normal
    int32_t vertexCount;      // 3 or 4
    FloatVector direction;    // unit
    FloatVector start;
    FloatVector end;
    FloatVector boxMin, boxMax;  // start and end grown by the radius
    float radius;
    float length;
    SweepHit candidate;  // the last test's hit
};

// The sweep's answer, cleared by the caller before each sweep.
struct CollisionResult {
    uint16_t kind;
    uint16_t index;
    float t;
    FloatVector contact;
    int32_t edge;
    FloatVector pushOut;
    FloatVector normal;
    uint32_t extra;
    FloatVector edgeEnd;
    FloatVector edgeStart;
    int32_t isPlayer;  // the moving body is a player

    uint32_t kindWord() const { return (uint32_t)kind | (uint32_t)index << 16; }
    bool embedded() const { return kind & HIT_EMBEDDED; }
    bool onMesh() const { return kindWord() & HIT_MESH_FLAGS; }
};

extern SweepState actor_Sweep;
extern CollisionResult actor_Collision;
// The mesh collider of the result's hit, null when the hit is not on one.
extern MeshCollider* actor_CollisionMesh;

// The four vertical planes that keep the players inside the camera's view;
// a plane whose distance is BOUNDARY_OFF or more is off.
constexpr int BOUNDARY_PLANE_COUNT = 4;
constexpr float BOUNDARY_OFF = 65536.0f;
extern ViewPlane BoundaryPlanes[BOUNDARY_PLANE_COUNT];
// Added to the radius per boundary plane.
extern const int32_t BoundaryMargins[BOUNDARY_PLANE_COUNT];

// A rectangle the players are kept inside, written by the player spawn, the
// camera's level reset and the AI script's camera holds: its walls stand
// while both half sizes are non-zero and off is 0. The camera reads the same
// box: while off is set (a scripted hold) it clamps its goal to the box, so
// a held camera lets the players past the walls.
struct ConfineBoxRecord {
    int32_t centreX;
    int32_t second;
    int32_t centreZ;
    int32_t halfX;
    int32_t halfZ;
    int32_t off;

    bool active() const { return halfX != 0 && halfZ != 0 && off == 0; }
    bool cameraHeld() const { return off != 0; }
};
extern ConfineBoxRecord ConfineBox;

// The result from its kind through its extra word back to nothing; the
// edge ends and the player flag stay.
void actor_ClearCollisionResult();
// Sets up the sweep state for a segment (its box, the best distance) and
// clears the result with its t at length + 1.
void actor_BeginSweep(const FloatVector* start, const FloatVector* end, const FloatVector* direction, float length,
                      float radius);

// The main sweep of a body (slot) from start to end. Answers 1 when anything
// was hit; only then are the outputs (any may be null) written: the grid
// block, the polygon group (null for a box) and the polygon or box of a
// grid hit, all null for a plane or mesh hit.
int32_t actor_CollideLevelBoxes(const FloatVector* start, const FloatVector* end, const FloatVector* direction,
                                float length, float radius, int32_t slot, uint8_t** outBlock, uint8_t** outGroup,
                                uint8_t** outPolygon);
// Tests the polygon in the sweep state; 1 when it was hit and the hit
// replaced the result.
int32_t actor_SweepPolygon();
// 1 when the sphere touches the polygon in the sweep state; the hit is left
// in the state's candidate.
int32_t actor_SweptSphereTest();
// 1 when the plane gives a nearer hit than the result's.
int32_t actor_SweepPlane(float radius, const ViewPlane* plane);
// 1 when a face of the collider gave a nearer hit.
int32_t actor_SweepMeshCollider(MeshCollider* collider, const FloatVector* direction, const FloatVector* start,
                                float length);

// The five planes of a camera matrix through the eye: left, right, two for
// height and the front, the sides at percent of the half sizes.
void actor_BuildFrustumPlanes(const TransformMatrix* camera, ViewPlane planes[5], const int32_t eye[3],
                              int32_t percent, int32_t halfWidth, int32_t halfHeight);
// The world plane through the point of a camera-space vector.
void actor_BuildViewPlane(const TransformMatrix* camera, const int32_t point[3], ViewPlane* out, int32_t x,
                          int32_t y, int32_t z);
// The vertical planes through the lines where the first four source planes
// cut the height h. Answers 16.
int32_t actor_UpdateBoundaryPlanes(float height, const ViewPlane* source, ViewPlane* out);
