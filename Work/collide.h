// Collision queries against the world grid and the bodies' collision
// meshes: ground probes, swept segments, rays, view-plane masks and the
// line reaction.
#pragma once

#include <cstdint>

#include "types.h"
#include "world.h"

// Answers of the ground probe besides a height.
constexpr int32_t PROBE_NO_FLOOR = -32760;
constexpr int32_t PROBE_FALL = -32768;  // the floor is marked as no floor
// Flags of the ground probe: the context is a FloorHit, colliders are skipped.
constexpr uint32_t PROBE_GRID_ONLY = 1;

// Hit kinds of the sweeps.
enum { SWEEP_NOTHING = 0, SWEEP_PIECE = 1, SWEEP_OBJECT = 3, SWEEP_COLLIDER = 4 };

// context: with PROBE_GRID_ONLY the caller's FloorHit (or null), else a
// pointer to the caller's ObjectRecord pointer.
int32_t collide_GroundProbe(const int32_t point[3], int32_t normal[3], void* context, uint32_t flags);
int32_t collide_GroundProbeF(const float point[3], int32_t normal[3], void* context, uint32_t flags);
int32_t collide_GroundProbeS(const FixedVec3* point, int32_t normal[3], void* context, uint32_t flags);
// A face whose vertex indices are not all below vertexCount is skipped.
int32_t collide_ObjectFloor(const FixedVec3* vertices, const FixedVec3* normals, const int16_t* polygons,
                            int32_t count, int32_t vertexCount, const int32_t point[3]);
// outEntry: the PieceEntry (kind 1) or the MeshCollider (kind 4); outPolygon:
// the PiecePolygon, the ObjectPolygon or the collider's normal entry.
int32_t collide_SweepGrid(const float origin[3], const float direction[3], float length, void** outEntry,
                          void** outPolygon, int32_t* outDistance, float outEnd[3]);
int32_t collide_SweepShort(const FixedVec3* origin, const FixedVec3* direction, int32_t length, void** outEntry,
                           void** outPolygon, int32_t* outDistance, FixedVec3* outEnd);
// direction: 4.12 with the speed in its fourth word.
int32_t collide_SweepDir(const FixedVec3* direction, int32_t point[3], int32_t power);
int32_t collide_SweepShot(const FixedVec3* direction, int32_t point[3], int32_t power, FixedVec3* outNormal);
int32_t collide_RayPolygon(const FloatVector* vertices, int32_t n, const FloatVector* normal, const float origin[3],
                           const float direction[3], float limit);
int32_t collide_RayEdges(const FixedVec3* vertices, const FixedVec3* normals, const int16_t* polygons, int32_t count,
                         int32_t vertexCount, const float origin[3], const float direction[3], float limit,
                         int32_t* outPolygon);
float collide_RayPlane(const ViewPlane* plane, const float origin[3], const float direction[3], float limit,
                       int32_t margin);
// Bit 4 for plane 0 down to bit 0 for plane 4: the point lies within the
// margin of that plane or behind it.
int32_t collide_FrustumMask(const ViewPlane planes[5], const float point[3], int32_t margin, int32_t outDist[5]);
int32_t collide_FrustumMaskShort(const ViewPlane planes[5], const FixedVec3* point, int32_t margin,
                                 int32_t outDist[5]);
int32_t collide_LineOfSight(ActorRecord* actor, const FixedVec3* start, const FixedVec3* end, void* source,
                            int32_t rangeFactor);
int32_t collide_SwitchAtHit(const int32_t point[3], uint8_t* entry, int32_t power);
