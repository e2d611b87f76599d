// Spatial helpers of the gameplay code on top of the fixed-point vectors and
// the matrices: distances, point to segment, box and cube tests, the angles
// of a direction, rotation about the vertical axis, transposes and planes.
#pragma once

#include <cstdint>

#include "types.h"

// n . p = d for the points p of the plane.
struct IntPlane {
    int32_t nx, ny, nz;
    int32_t unused;
    int32_t d;
};

int32_t util_Distance(const FixedVec3L* a, const FixedVec3L* b);
int32_t util_DistanceXZ(const FixedVec3L* a, const FixedVec3L* b);
int32_t util_DistanceShort(const FixedVec3* a, const FixedVec3* b);
// Distance from p to the segment a-b, -1 when p projects outside it.
int32_t util_PointSegmentDistance(const FixedVec3L* p, const FixedVec3L* a, const FixedVec3L* b);
// 1 when p lies strictly inside the box of a and b grown by margin.
int32_t util_PointInBox(int32_t margin, const FixedVec3L* p, const FixedVec3L* a, const FixedVec3L* b);
int32_t util_WithinCube(const FixedVec3L* a, const FixedVec3L* b, int32_t r);
int32_t util_WithinCubeFloat(const FloatVector* a, const FloatVector* b, float r);
// Pitch into x, yaw into y, 0 into z.
void util_AnglesFromVector(FixedVec3* angles, const FixedVec3L* dir);
void util_AnglesFromShort(FixedVec3* angles, const FixedVec3* dir);
void util_AnglesFromFloat(FixedVec3* angles, const FloatVector* dir);
void util_RotateY(int32_t angle, const FixedVec3L* in, FixedVec3L* out);
void util_ScaleShortInPlace(FixedVec3* v, int32_t s);
int32_t util_NormaliseIntSafe(const FixedVec3L* in, FixedVec3L* out);
int32_t util_NormaliseIntSafeShort(const FixedVec3L* in, FixedVec3* out);
// out may be src.
void util_TransposeRotation(const TransformMatrix* src, TransformMatrix* out);

int32_t util_DistanceShortInt(const FixedVec3* a, const FixedVec3L* b);
int32_t util_WithinRangeXZ(const FixedVec3L* a, const FixedVec3L* b, int32_t r);
int32_t util_MinAxisDistance16(const FixedVec3L* a, const FixedVec3L* b);
int32_t util_TriangleArea(const FixedVec3L* p0, const FixedVec3L* p1, const FixedVec3L* p2);

struct AngleLength {
    int32_t a, b, length;
};
void util_VectorFromAngles(const AngleLength* in, FixedVec3L* out);
int32_t util_PointAlongShort(FixedVec3* out, const FixedVec3L* base, const FixedVec3* dir, int32_t k);
void util_RotateByAnglesScaled(const FixedVec3L* v, const FixedVec3* angles, FixedVec3L* out);
void util_RotateXYScaled(const FixedVec3L* v, const FixedVec3* angles, FixedVec3L* out);

void util_PlaneFromPoints(const FixedVec3L* p0, const FixedVec3L* p1, const FixedVec3L* p2, IntPlane* out);
void util_PlaneThroughPoint(const IntPlane* src, const FixedVec3L* p, IntPlane* out);
int32_t util_RayPlaneShort(const FixedVec3L* o, const FixedVec3* dir, const IntPlane* plane, FixedVec3* out);
int32_t util_RayPlaneFixed(const FixedVec3L* o, const FixedVec3L* dir, const IntPlane* plane, FixedVec3* out);
