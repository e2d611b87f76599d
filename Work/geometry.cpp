/*
 * Fixed-point geometry in which 4096 stands for 1.0 in directions, sines and scales. The distance
 * functions funnel into dist3, the integer angle functions into anglesOf, and the ray functions
 * share dotPlane. A plane is built by util_PlaneFromPoints or shifted by util_PlaneThroughPoint,
 * then handed to a ray function that solves for the crossing. Results stored in short vectors keep
 * only their low 16 bits. Nothing is remembered between calls, but the rotations use the gte
 * matrix stack.
 */
#include "geometry.h"

#include <cmath>
#include <cstring>

#include "maths.h"
#include "matrix.h"
#include "wHook.h"

namespace {
inline int32_t dist3(int32_t dx, int32_t dy, int32_t dz)
{
    return math_Sqrt(math_SumSquares3(dx, dy, dz));
}

inline int32_t minOf(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t maxOf(int32_t a, int32_t b) { return a > b ? a : b; }

void anglesOf(FixedVec3* angles, int32_t x, int32_t y, int32_t z)
{
    int32_t h = math_Sqrt(wrap_Add32(wrap_Mul32(x, x), wrap_Mul32(z, z)));
    // Pitch is negated, so a direction with positive y gets a negative x angle. Yaw passes x
    // before z, so it is measured from the z axis toward x.
    angles->x = wrap_To16(wrap_Neg32(math_Atan2(y, h)));
    angles->y = wrap_To16(math_Atan2(x, z));
    angles->z = 0;
}
}  // namespace

int32_t util_Distance(const FixedVec3L* a, const FixedVec3L* b)
{
    return dist3(wrap_Sub32(b->x, a->x), wrap_Sub32(b->y, a->y), wrap_Sub32(b->z, a->z));
}

int32_t util_DistanceXZ(const FixedVec3L* a, const FixedVec3L* b)
{
    return dist3(wrap_Sub32(b->x, a->x), 0, wrap_Sub32(b->z, a->z));
}

int32_t util_DistanceShort(const FixedVec3* a, const FixedVec3* b)
{
    return dist3(b->x - a->x, b->y - a->y, b->z - a->z);
}

// Projects p on the line from a and measures to the foot. With a = (0,0,0), b = (100,0,0) and p =
// (40,30,0), dir.x is 4096, len 100 and t 40, so the foot is (40,0,0) and the result 30.
// Coordinates and their differences from a must fit 16 bits.
int32_t util_PointSegmentDistance(const FixedVec3L* p, const FixedVec3L* a, const FixedVec3L* b)
{
    int16_t ax = wrap_To16(a->x), ay = wrap_To16(a->y), az = wrap_To16(a->z);
    int32_t dx = wrap_To16(wrap_To16(b->x) - ax);
    int32_t dy = wrap_To16(wrap_To16(b->y) - ay);
    int32_t dz = wrap_To16(wrap_To16(b->z) - az);
    FixedVec3 dir{};
    int32_t len = math_NormaliseIntToUnit(dx, dy, dz, &dir);
    int32_t ex = wrap_To16(wrap_To16(p->x) - ax);
    int32_t ey = wrap_To16(wrap_To16(p->y) - ay);
    int32_t ez = wrap_To16(wrap_To16(p->z) - az);
    int32_t t = math_Div4096(dir.x * ex) + math_Div4096(dir.y * ey) + math_Div4096(dir.z * ez);
    // Both ends count as inside. Callers must test for -1 before comparing the result with a
    // radius.
    if (t < 0 || t > len) return -1;
    int32_t cx = wrap_To16(ax + math_Div4096(wrap_Mul32(dir.x, t)));
    int32_t cy = wrap_To16(ay + math_Div4096(wrap_Mul32(dir.y, t)));
    int32_t cz = wrap_To16(az + math_Div4096(wrap_Mul32(dir.z, t)));
    return dist3(wrap_Sub32(p->x, cx), wrap_Sub32(p->y, cy), wrap_Sub32(p->z, cz));
}

int32_t util_PointInBox(int32_t margin, const FixedVec3L* p, const FixedVec3L* a, const FixedVec3L* b)
{
    const int32_t pv[3] = {p->x, p->y, p->z}, av[3] = {a->x, a->y, a->z}, bv[3] = {b->x, b->y, b->z};
    for (int i = 0; i < 3; ++i) {
        // a and b may come in either order. Corners 10 and 50 with margin 5 accept 6 to 54; a box
        // flat on an axis accepts nothing at margin 0.
        int32_t lo = wrap_Sub32(minOf(av[i], bv[i]), margin);
        int32_t hi = wrap_Add32(maxOf(av[i], bv[i]), margin);
        if (!(lo < pv[i] && pv[i] < hi)) return 0;
    }
    return 1;
}

int32_t util_WithinCube(const FixedVec3L* a, const FixedVec3L* b, int32_t r)
{
    return math_Abs(wrap_Sub32(a->x, b->x)) <= r && math_Abs(wrap_Sub32(a->z, b->z)) <= r &&
           math_Abs(wrap_Sub32(a->y, b->y)) <= r;
}

int32_t util_WithinCubeFloat(const FloatVector* a, const FloatVector* b, float r)
{
    return std::fabs(a->x - b->x) <= r && std::fabs(a->y - b->y) <= r && std::fabs(a->z - b->z) <= r;
}

void util_AnglesFromVector(FixedVec3* angles, const FixedVec3L* dir)
{
    anglesOf(angles, dir->x, dir->y, dir->z);
}

void util_AnglesFromShort(FixedVec3* angles, const FixedVec3* dir)
{
    anglesOf(angles, dir->x, dir->y, dir->z);
}

void util_AnglesFromFloat(FixedVec3* angles, const FloatVector* dir)
{
    int32_t h = math_Sqrt(math_TruncF(dir->x * dir->x + dir->z * dir->z));
    angles->x = wrap_To16(wrap_Neg32(math_Atan2(math_TruncF(dir->y), h)));
    angles->y = wrap_To16(math_TruncD(std::atan2((double)dir->x, (double)dir->z) * MATH_RAD_TO_ANGLE));
    angles->z = 0;
}

void util_RotateY(int32_t angle, const FixedVec3L* in, FixedVec3L* out)
{
    TransformMatrix local;
    util_IdentityMatrix(&local);
    // The push and the pop must stay paired; a return added between them would leave the matrix
    // stack one level deeper.
    gte_PushMatrix();
    math_RotateMatrixY(angle, &local);
    math_RotateInt(&local, in, out);
    gte_PopMatrix();
}

// s = 4096 leaves v as it is. The shift rounds down, not toward zero: with s = 2048 a component of
// 3 becomes 1 and -3 becomes -2.
void util_ScaleShortInPlace(FixedVec3* v, int32_t s)
{
    v->x = wrap_To16(wrap_Mul32(s, v->x) >> 12);
    v->y = wrap_To16(wrap_Mul32(s, v->y) >> 12);
    v->z = wrap_To16(wrap_Mul32(s, v->z) >> 12);
}

namespace {
// A copy halved toward zero when a component's magnitude passes the limit.
FixedVec3L halvedAbove(const FixedVec3L* in, int32_t limit)
{
    // The components are halved together to keep the direction, and only once: 20000 against a
    // limit of 8192 becomes 10000 and goes no lower.
    FixedVec3L v = *in;
    if (math_Abs(v.x) > limit || math_Abs(v.y) > limit || math_Abs(v.z) > limit) {
        v.x /= 2;
        v.y /= 2;
        v.z /= 2;
    }
    return v;
}
}  // namespace

int32_t util_NormaliseIntSafe(const FixedVec3L* in, FixedVec3L* out)
{
    FixedVec3L v = halvedAbove(in, 8192);
    return math_NormaliseInt(&v, out);
}

int32_t util_NormaliseIntSafeShort(const FixedVec3L* in, FixedVec3* out)
{
    FixedVec3L v = halvedAbove(in, 4095);
    return math_NormaliseIntToShortVec(&v, out);
}

void util_TransposeRotation(const TransformMatrix* src, TransformMatrix* out)
{
    float r[3][3];
    // The copy comes first because writing m[0][1] in place would destroy the value m[1][0] still
    // needs.
    std::memcpy(r, src->m, sizeof r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out->m[i][j] = r[j][i];
}

int32_t util_DistanceShortInt(const FixedVec3* a, const FixedVec3L* b)
{
    return dist3(wrap_Sub32(b->x, a->x), wrap_Sub32(b->y, a->y), wrap_Sub32(b->z, a->z));
}

int32_t util_WithinRangeXZ(const FixedVec3L* a, const FixedVec3L* b, int32_t r)
{
    return util_DistanceXZ(a, b) <= r;
}

int32_t util_MinAxisDistance16(const FixedVec3L* a, const FixedVec3L* b)
{
    // Dividing before math_Abs keeps INT32_MIN away from it. Differences of 160, -48 and 1000 give
    // 10, 3 and 62, so the result is 3.
    int32_t dx = math_Abs(wrap_Sub32(b->x, a->x) / 16);
    int32_t dy = math_Abs(wrap_Sub32(b->y, a->y) / 16);
    int32_t dz = math_Abs(wrap_Sub32(b->z, a->z) / 16);
    return minOf(dx, minOf(dy, dz));
}

int32_t util_TriangleArea(const FixedVec3L* p0, const FixedVec3L* p1, const FixedVec3L* p2)
{
    int32_t a = util_Distance(p0, p1), b = util_Distance(p1, p2), c = util_Distance(p2, p0);
    // Heron's formula: sides 3, 4 and 5 give s = 6, q = 6 * 3 * 2 * 1 = 36 and an area of 6. q has
    // to stay below 2^31; three sides of 300 give 1518750000, which fits.
    int32_t s = wrap_Add32(wrap_Add32(a, b), c) / 2;
    int32_t q = wrap_Mul32(wrap_Mul32(s, wrap_Sub32(s, a)), wrap_Mul32(wrap_Sub32(s, b), wrap_Sub32(s, c)));
    return math_Sqrt(q);
}

void util_VectorFromAngles(const AngleLength* in, FixedVec3L* out)
{
    // The angle a lifts the vector toward y and b turns it from x toward z, so both at 0 give
    // (length, 0, 0).
    int32_t ca = math_Cos(in->a), sa = math_Sin(in->a);
    int32_t cb = math_Cos(in->b), sb = math_Sin(in->b);
    out->x = wrap_Mul32(wrap_Mul32(ca, cb) >> 12, in->length) >> 12;
    out->y = wrap_Mul32(sa, in->length) >> 12;
    out->z = wrap_Mul32(wrap_Mul32(ca, sb) >> 12, in->length) >> 12;
}

int32_t util_PointAlongShort(FixedVec3* out, const FixedVec3L* base, const FixedVec3* dir, int32_t k)
{
    out->x = wrap_To16(wrap_Add32(base->x, wrap_Mul32(k, dir->x)));
    out->y = wrap_To16(wrap_Add32(base->y, wrap_Mul32(k, dir->y)));
    out->z = wrap_To16(wrap_Add32(base->z, wrap_Mul32(k, dir->z)));
    return wrap_To16(k);
}

void util_RotateByAnglesScaled(const FixedVec3L* v, const FixedVec3* angles, FixedVec3L* out)
{
    TransformMatrix m;
    gte_PushMatrix();
    math_MatrixFromAngles(angles, &m);
    math_RotateInt(&m, v, out);
    gte_PopMatrix();
}

void util_RotateXYScaled(const FixedVec3L* v, const FixedVec3* angles, FixedVec3L* out)
{
    TransformMatrix m;
    gte_PushMatrix();
    util_IdentityMatrix(&m);
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 4096.0f;
    math_RotateMatrixX(angles->x, &m);
    FixedVec3L step;
    math_RotateInt(&m, v, &step);
    // The matrix is rebuilt so that the X turn is not applied a second time. v is not read after
    // this point, so out may be v.
    util_IdentityMatrix(&m);
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 4096.0f;
    math_RotateMatrixY(angles->y, &m);
    math_RotateInt(&m, &step, out);
    gte_PopMatrix();
}

void util_PlaneFromPoints(const FixedVec3L* p0, const FixedVec3L* p1, const FixedVec3L* p2, IntPlane* out)
{
    // The normal is the cross product of the edges from p0, left at its raw length. Points
    // (0,0,5), (1,0,5) and (0,1,5) give n = (0,0,1) and d = 5; swapping p1 and p2 flips both
    // signs.
    int32_t ux = wrap_Sub32(p1->x, p0->x), uy = wrap_Sub32(p1->y, p0->y), uz = wrap_Sub32(p1->z, p0->z);
    int32_t vx = wrap_Sub32(p2->x, p0->x), vy = wrap_Sub32(p2->y, p0->y), vz = wrap_Sub32(p2->z, p0->z);
    out->nx = wrap_Sub32(wrap_Mul32(uy, vz), wrap_Mul32(uz, vy));
    out->ny = wrap_Sub32(wrap_Mul32(uz, vx), wrap_Mul32(ux, vz));
    out->nz = wrap_Sub32(wrap_Mul32(ux, vy), wrap_Mul32(uy, vx));
    out->d = wrap_Add32(wrap_Add32(wrap_Mul32(out->nx, p0->x), wrap_Mul32(out->ny, p0->y)),
                        wrap_Mul32(out->nz, p0->z));
    host_Printf("plane_normal %d,%d,%d \t plane_const %d\n", out->nx, out->ny, out->nz, out->d);
}

void util_PlaneThroughPoint(const IntPlane* src, const FixedVec3L* p, IntPlane* out)
{
    out->nx = src->nx;
    out->ny = src->ny;
    out->nz = src->nz;
    out->d = wrap_Add32(wrap_Add32(wrap_Mul32(out->nx, p->x), wrap_Mul32(out->ny, p->y)), wrap_Mul32(out->nz, p->z));
}

namespace {
inline int32_t dotPlane(const IntPlane* pl, int32_t x, int32_t y, int32_t z)
{
    return wrap_Add32(wrap_Add32(wrap_Mul32(pl->nx, x), wrap_Mul32(pl->ny, y)), wrap_Mul32(pl->nz, z));
}
}  // namespace

int32_t util_RayPlaneShort(const FixedVec3L* o, const FixedVec3* dir, const IntPlane* plane, FixedVec3* out)
{
    int32_t nd = dotPlane(plane, dir->x, dir->y, dir->z);
    // Solves n . (o + t * dir) = d in whole steps of dir. From the origin with dir = (0,0,2), n =
    // (0,0,1) and d = 10, t is 5. A parallel ray gets t = 0 and out = o, just like one that starts
    // on the plane; a negative t means the plane lies behind o.
    int32_t t = nd == 0 ? 0 : wrap_Div32(wrap_Sub32(plane->d, dotPlane(plane, o->x, o->y, o->z)), nd);
    int32_t k = wrap_To16(t);
    out->x = wrap_To16(wrap_Add32(o->x, wrap_Mul32(k, dir->x)));
    out->y = wrap_To16(wrap_Add32(o->y, wrap_Mul32(k, dir->y)));
    out->z = wrap_To16(wrap_Add32(o->z, wrap_Mul32(k, dir->z)));
    return t;
}

int32_t util_RayPlaneFixed(const FixedVec3L* o, const FixedVec3L* dir, const IntPlane* plane, FixedVec3* out)
{
    int32_t nd = wrap_Add32(wrap_Add32(math_Div4096(wrap_Mul32(wrap_Shl32(plane->nx, 12), dir->x)),
                                       math_Div4096(wrap_Mul32(wrap_Shl32(plane->ny, 12), dir->y))),
                            math_Div4096(wrap_Mul32(wrap_Shl32(plane->nz, 12), dir->z)));
    // Scaling by 4096 gives t 12 fraction bits, which the shifts below remove. From the origin
    // with dir = (0,0,2), n = (0,0,1) and d = 11, t is 22528, or 5.5, and out->z is 11.
    int32_t num = wrap_Shl32(wrap_Sub32(plane->d, dotPlane(plane, o->x, o->y, o->z)), 12);
    int32_t t = nd == 0 ? 0 : wrap_Div32(num, nd);
    out->x = wrap_To16(wrap_Add32(o->x, wrap_Mul32(t, dir->x) >> 12));
    out->y = wrap_To16(wrap_Add32(o->y, wrap_Mul32(t, dir->y) >> 12));
    out->z = wrap_To16(wrap_Add32(o->z, wrap_Mul32(t, dir->z) >> 12));
    return t;
}
