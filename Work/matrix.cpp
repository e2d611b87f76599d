/*
 * Builds 3x3 float rotations with integer translations, combines them, and applies them to points
 * stored as 16-bit, 32-bit, packed or float values. Some functions take their matrix as an
 * argument; the others read a shared global register, which must be loaded before points are sent
 * through it. Both kinds rest on the same row product, and integer outputs are truncated before
 * the translation is added, so they can differ from the float paths by a unit. The projecting
 * functions then raise the depth to at least 1 and divide by it.
 */
#include "matrix.h"

#include <cmath>
#include <cstring>

// Read by math_ProjectShortBatch and math_XformShortToView, so it must be filled before either is
// called.
TransformMatrix ViewRegisters;
// Used by the math_Batch functions and math_XformPackedToShort. Rotation and translation can be
// replaced separately: math_SetBatchTranslation keeps the rotation already loaded.
TransformMatrix BatchRegisters;
// Holds the translation as floats, converted once in gte_LoadMatrix rather than for every point.
FloatRegisterSet FloatRegisters;
MatrixStackRecord MatrixStack;
// The current matrix of the stack: a push copies it into the entries and a pop overwrites it.
TransformMatrix StackedMatrix;

namespace {

// Row product in the fixed order x*m0 + y*m1 + z*m2, single precision.
inline float rowDot(const float row[3], float x, float y, float z)
{
    // The additions run left to right. Another order can round differently, and one low bit is
    // enough to change a truncated result from 3 to 2.
    return x * row[0] + y * row[1] + z * row[2];
}

// Truncation follows the whole sum, not each term, so -1.5 gives -1.
inline int32_t rowTrunc(const float row[3], float x, float y, float z)
{
    return math_TruncF(rowDot(row, x, y, z));
}

// The sine and cosine of an integer angle as the premultiplying rotations
// take them: radians in double, rounded to single, double sin/cos rounded.
inline void sinCosOfAngle(int32_t angle, float* s, float* c)
{
    // Most parts turn about one or two axes only: no need to ask for sin 0.
    if (angle == 0) {
        *s = 0.0f;
        *c = 1.0f;
        return;
    }
    // Rounding the radians to single before the sine is part of the result; keeping the double
    // would change low bits.
    float r = (float)math_AngleToRadians(angle);
    *s = (float)std::sin((double)r);
    *c = (float)std::cos((double)r);
}

inline void sinCosOfFloatAngle(float angle, float* s, float* c)
{
    // Same 4096 units per turn, but fractions are allowed: 1024 * 0.0015339808 is about 1.5708, a
    // quarter turn.
    float r = angle * MATH_FLOAT_ANGLE_TO_RAD;
    *s = (float)std::sin((double)r);
    *c = (float)std::cos((double)r);
}

// out := cr*p + sq*q component-wise (rows of three).
inline void combineRows(float* out, float cr, const float* p, float sq, const float* q)
{
    // The row is finished here before being copied, so out may be p or q.
    float r[3];
    for (int j = 0; j < 3; ++j) r[j] = cr * p[j] + sq * q[j];
    std::memcpy(out, r, sizeof r);
}

// Writes the nine rotation elements row by row and leaves m->t alone, so callers needing a zero
// translation must clear it themselves.
void setRotation(TransformMatrix* m, float a0, float a1, float a2, float a3, float a4, float a5, float a6,
                 float a7, float a8)
{
    const float v[9] = {a0, a1, a2, a3, a4, a5, a6, a7, a8};
    std::memcpy(m->m, v, sizeof v);
}

// Writes out while a and b are still being read, so out must not overlap either; callers pass a
// local array.
void product(const float a[3][3], const float b[3][3], float out[9])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i * 3 + j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

// Product, translation and sum each wrap to 16 bits. A product of 40000 becomes -25536, and with a
// translation of 100 the result is -25436.
inline void xformShortWrapped(const TransformMatrix& reg, float x, float y, float z, FixedVec3* out)
{
    out->x = wrap_To16(wrap_To16(rowTrunc(reg.m[0], x, y, z)) + wrap_To16(reg.t[0]));
    out->y = wrap_To16(wrap_To16(rowTrunc(reg.m[1], x, y, z)) + wrap_To16(reg.t[1]));
    out->z = wrap_To16(wrap_To16(rowTrunc(reg.m[2], x, y, z)) + wrap_To16(reg.t[2]));
    out->pad = 0;
}

inline void xformFloat(const TransformMatrix& m, float x, float y, float z, FloatVector* out)
{
    out->x = rowDot(m.m[0], x, y, z) + (float)m.t[0];
    out->y = rowDot(m.m[1], x, y, z) + (float)m.t[1];
    out->z = rowDot(m.m[2], x, y, z) + (float)m.t[2];
}

// Integer view-space point: truncated row products plus the translation.
inline void xformIntView(const TransformMatrix& m, float x, float y, float z, int32_t r[3])
{
    // The product is truncated before the translation joins it: -1.5 with a translation of 10
    // gives 9, whereas truncating the sum 8.5 would give 8.
    for (int i = 0; i < 3; ++i) r[i] = wrap_Add32(rowTrunc(m.m[i], x, y, z), m.t[i]);
}

// Depth 1 or more; answers whether it was raised.
inline int32_t raiseDepth(float* z)
{
    // A depth of exactly 1 also counts as raised. The limit keeps the later division away from
    // zero and negative depths.
    if (*z <= 1.0f) {
        *z = 1.0f;
        return 1;
    }
    return 0;
}

// Points at or behind the viewer are projected as if at depth 1, and the return value reports this
// as 1. The stored z is the raised depth over 10240, so 5120 gives 0.5.
int32_t projectFloatPoint(float X, float Y, float Z, FloatVector* out)
{
    int32_t raised = raiseDepth(&Z);
    float q = SCREEN_FOCAL / Z;
    out->x = X * q + SCREEN_CENTRE_X;
    out->y = Y * q + SCREEN_CENTRE_Y;
    out->z = Z / 10240.0f;
    return raised;
}

}  // namespace

// ---- building and combining ------------------------------------------------------

void util_IdentityMatrix(TransformMatrix* m)
{
    setRotation(m, 1, 0, 0, 0, 1, 0, 0, 0, 1);
    m->t[0] = m->t[1] = m->t[2] = 0;
}

// Each turn multiplies from the left, so the result is X * Y * Z and a vector is turned about Z
// first. Changing the call order changes the rotation.
void math_MatrixFromAngles(const FixedVec3* angles, TransformMatrix* m)
{
    util_IdentityMatrix(m);
    math_RotateMatrixZ(angles->z, m);
    math_RotateMatrixY(angles->y, m);
    math_RotateMatrixX(angles->x, m);
}

// The reverse order of math_MatrixFromAngles: the result is Z * Y * X, so a vector is turned about
// X first.
void math_MatrixFromAnglesXYZ(const FixedVec3* angles, TransformMatrix* m)
{
    util_IdentityMatrix(m);
    // Most parts of a pose are not turned at all; turns by 0 leave the
    // identity as it is, to the sign of its zeros.
    if ((angles->x | angles->y | angles->z) == 0)
        return;
    math_RotateMatrixX(angles->x, m);
    math_RotateMatrixY(angles->y, m);
    math_RotateMatrixZ(angles->z, m);
}

// Multiplies the rotation from the left, adding this turn after those already in m. The
// translation is not turned.
void math_RotateMatrixX(int32_t angle, TransformMatrix* m)
{
    float s, c;
    sinCosOfAngle(angle, &s, &c);
    float r1[3], r2[3];
    // Both old rows are saved because the second combination still needs row 1 after the first has
    // overwritten it.
    std::memcpy(r1, m->m[1], sizeof r1);
    std::memcpy(r2, m->m[2], sizeof r2);
    combineRows(m->m[1], c, r1, -s, r2);
    combineRows(m->m[2], c, r2, s, r1);
}

// The signs are the opposite way round from X and Z: a positive angle carries the z axis toward x.
void math_RotateMatrixY(int32_t angle, TransformMatrix* m)
{
    float s, c;
    sinCosOfAngle(angle, &s, &c);
    float r0[3], r2[3];
    std::memcpy(r0, m->m[0], sizeof r0);
    std::memcpy(r2, m->m[2], sizeof r2);
    combineRows(m->m[0], c, r0, s, r2);
    combineRows(m->m[2], c, r2, -s, r0);
}

void math_RotateMatrixZ(int32_t angle, TransformMatrix* m)
{
    float s, c;
    sinCosOfAngle(angle, &s, &c);
    float r0[3], r1[3];
    std::memcpy(r0, m->m[0], sizeof r0);
    std::memcpy(r1, m->m[1], sizeof r1);
    combineRows(m->m[0], c, r0, -s, r1);
    combineRows(m->m[1], c, r1, s, r0);
}

// Replaces the rotation instead of adding to it as math_RotateMatrixX does, and keeps the existing
// translation.
void math_RotationX(TransformMatrix* m, float angle)
{
    float s, c;
    sinCosOfFloatAngle(angle, &s, &c);
    setRotation(m, 1, 0, 0, 0, c, -s, 0, s, c);
}

void math_RotationY(TransformMatrix* m, float angle)
{
    float s, c;
    sinCosOfFloatAngle(angle, &s, &c);
    setRotation(m, c, 0, s, 0, 1, 0, -s, 0, c);
}

void math_RotationZ(TransformMatrix* m, float angle)
{
    float s, c;
    sinCosOfFloatAngle(angle, &s, &c);
    setRotation(m, c, -s, 0, s, c, 0, 0, 0, 1);
}

// Computes a = a * b, so b acts on a vector first. Only rotations are combined; a keeps its own
// translation.
void math_MulMatrixInPlace(TransformMatrix* a, const TransformMatrix* b)
{
    float out[9];
    product(a->m, b->m, out);
    std::memcpy(a->m, out, sizeof out);
}

void math_MulMatrixTo(const TransformMatrix* a, const TransformMatrix* b, float out[9])
{
    // The local result lets out be the storage of a or b.
    float r[9];
    product(a->m, b->m, r);
    std::memcpy(out, r, sizeof r);
}

// Scales columns, so the factors act on the input axes before the rotation. 4096 means 1.0: 8192
// doubles an axis and 2048 halves it.
void math_ScaleMatrix(TransformMatrix* m, const FixedVec3L* s)
{
    const int32_t sv[3] = {s->x, s->y, s->z};
    for (int j = 0; j < 3; ++j) {
        float f = (float)sv[j] * (1.0f / 4096.0f);
        for (int i = 0; i < 3; ++i) m->m[i][j] *= f;
    }
}

void math_SetTranslation(TransformMatrix* m, const FixedVec3L* t)
{
    m->t[0] = t->x;
    m->t[1] = t->y;
    m->t[2] = t->z;
}

// For a pure rotation the transpose is the inverse. The source is copied first, so src may be the
// rotation of out itself; the translation is cleared.
void math_TransposeTo(const float src[9], TransformMatrix* out)
{
    float r[9];
    std::memcpy(r, src, sizeof r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) std::memcpy(&out->m[i][j], &r[j * 3 + i], sizeof(float));
    out->t[0] = out->t[1] = out->t[2] = 0;
}

void gte_ScaleMatrix256(TransformMatrix* m)
{
    for (auto& row : m->m)
        for (float& e : row) e *= 256.0f;
    // The translation passes through single precision, so values beyond 24 bits lose low bits, and
    // 8388608 or more leaves the 32-bit range and becomes 0x80000000.
    for (int32_t& t : m->t) t = math_TruncF((float)t * 256.0f);
}

// ---- applying one matrix -----------------------------------------------------------

void math_RotateShortToInt(const TransformMatrix* m, const FixedVec3* v, FixedVec3L* out)
{
    float x = v->x, y = v->y, z = v->z;
    FixedVec3L r{rowTrunc(m->m[0], x, y, z), rowTrunc(m->m[1], x, y, z), rowTrunc(m->m[2], x, y, z)};
    *out = r;
}

void math_RotateInt(const TransformMatrix* m, const FixedVec3L* v, FixedVec3L* out)
{
    // Components beyond 24 bits are rounded here, unlike 16-bit ones, which convert exactly.
    float x = (float)v->x, y = (float)v->y, z = (float)v->z;
    FixedVec3L r{rowTrunc(m->m[0], x, y, z), rowTrunc(m->m[1], x, y, z), rowTrunc(m->m[2], x, y, z)};
    *out = r;
}

// Applies no translation. Components beyond 16 bits wrap instead of saturating, and pad is set to
// 0.
void math_RotateShort(const TransformMatrix* m, const FixedVec3* v, FixedVec3* out)
{
    float x = v->x, y = v->y, z = v->z;
    FixedVec3 r{wrap_To16(rowTrunc(m->m[0], x, y, z)), wrap_To16(rowTrunc(m->m[1], x, y, z)),
                wrap_To16(rowTrunc(m->m[2], x, y, z)), 0};
    *out = r;
}

void math_RotateFloat(const TransformMatrix* m, const FloatVector* v, FloatVector* out)
{
    // All three rows read v, so the result is gathered before out is written and out may be v.
    FloatVector r{rowDot(m->m[0], v->x, v->y, v->z), rowDot(m->m[1], v->x, v->y, v->z),
                  rowDot(m->m[2], v->x, v->y, v->z)};
    *out = r;
}

void math_RotateFloatTo4(const TransformMatrix* m, const FloatVector* v, float out[4])
{
    float r[4] = {rowDot(m->m[0], v->x, v->y, v->z), rowDot(m->m[1], v->x, v->y, v->z),
                  rowDot(m->m[2], v->x, v->y, v->z), 0.0f};
    std::memcpy(out, r, sizeof r);
}

// Gives the depth alone, neither truncated nor raised to 1, so it may be negative or differ
// slightly from the integer view depth.
float math_ViewDepth(const TransformMatrix* m, const FixedVec3L* v)
{
    return rowDot(m->m[2], (float)v->x, (float)v->y, (float)v->z) + (float)m->t[2];
}

void math_XformShortToFloat(const TransformMatrix* m, const FixedVec3* in, FloatVector* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) xformFloat(*m, in[i].x, in[i].y, in[i].z, &out[i]);
}

int32_t math_XformFloatPoints(const TransformMatrix* m, const FloatVector* in, FloatVector* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        FloatVector v = in[i];
        xformFloat(*m, v.x, v.y, v.z, &out[i]);
    }
    return 0;
}

// Input points are four floats apart and the fourth is ignored; the output is packed as
// FloatVector.
int32_t math_XformFloat4Points(const TransformMatrix* m, const float* in, FloatVector* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const float* p = in + 4 * i;
        xformFloat(*m, p[0], p[1], p[2], &out[i]);
    }
    return 0;
}

// ---- batch register ----------------------------------------------------------------

void math_SetBatchMatrix(const TransformMatrix* m)
{
    // Null keeps the loaded matrix, whereas null in math_SetBatchTranslation clears the
    // translation.
    if (m) std::memcpy(&BatchRegisters, m, sizeof BatchRegisters);
}

void math_SetBatchTranslation(const FixedVec3L* t)
{
    if (t) {
        math_SetTranslation(&BatchRegisters, t);
    } else {
        BatchRegisters.t[0] = BatchRegisters.t[1] = BatchRegisters.t[2] = 0;
    }
}

namespace {
// The three fields of a packed word after the caller's right shift.
inline void packedFields(uint32_t w, int32_t s, int32_t f[3])
{
    // With s at 22 the fields are signed, -512 to 511, so 0x3FF reads as -1. A smaller s scales
    // them up and leaves top bits of the next lower field beneath Y and Z.
    f[0] = math_PackedField(w, PACKED_X, s);
    f[1] = math_PackedField(w, PACKED_Y, s);
    f[2] = math_PackedField(w, PACKED_Z, s);
}
}  // namespace

// The stride counts 32-bit words, not bytes, so packed positions can be picked out of larger
// records.
void math_BatchPackedToShortStride(const uint32_t* packed, int32_t count, FixedVec3* out, int32_t s,
                                   int32_t strideWords)
{
    for (int32_t i = 0; i < count; ++i) {
        int32_t f[3];
        packedFields(packed[(size_t)i * (size_t)strideWords], s, f);
        xformShortWrapped(BatchRegisters, wrap_To16(f[0]), wrap_To16(f[1]), wrap_To16(f[2]), &out[i]);
    }
}

void math_XformPackedToShort(const uint32_t* packed, int32_t count, FixedVec3* out, int32_t s)
{
    math_BatchPackedToShortStride(packed, count, out, s, 1);
}

// Each point takes four words of out, and the fourth is left unwritten.
void math_BatchPackedToInt(const uint32_t* packed, int32_t count, int32_t* out, int32_t s)
{
    const TransformMatrix& r = BatchRegisters;
    for (int32_t i = 0; i < count; ++i) {
        int32_t f[3];
        packedFields(packed[i], s, f);
        float x = wrap_To16(f[0]), y = wrap_To16(f[1]), z = wrap_To16(f[2]);
        // Only the product wraps to 16 bits; the translation is added in full. A product of 40000
        // with a translation of 100000 gives -25536 + 100000 = 74464.
        for (int k = 0; k < 3; ++k)
            out[i * 4 + k] = wrap_Add32(wrap_To16(rowTrunc(r.m[k], x, y, z)), r.t[k]);
    }
}

void math_BatchPackedToFloat(const uint32_t* packed, int32_t count, FloatVector* out, int32_t s)
{
    for (int32_t i = 0; i < count; ++i) {
        int32_t f[3];
        packedFields(packed[i], s, f);
        xformFloat(BatchRegisters, (float)f[0], (float)f[1], (float)f[2], &out[i]);
    }
}

// The fields are scaled before the transform, so a field of 2048 enters as 0.5 while the
// translation keeps its full size.
void math_BatchPackedToFloatScaled(const uint32_t* packed, int32_t count, FloatVector* out, int32_t s)
{
    const float k = 1.0f / 4096.0f;
    for (int32_t i = 0; i < count; ++i) {
        int32_t f[3];
        packedFields(packed[i], s, f);
        xformFloat(BatchRegisters, (float)f[0] * k, (float)f[1] * k, (float)f[2] * k, &out[i]);
    }
}

void math_BatchFloatToFloat(const FloatVector* in, int32_t count, FloatVector* out)
{
    for (int32_t i = 0; i < count; ++i) {
        FloatVector v = in[i];
        xformFloat(BatchRegisters, v.x, v.y, v.z, &out[i]);
    }
}

void math_BatchShortToShort(const FixedVec3* in, int32_t count, FixedVec3* out)
{
    for (int32_t i = 0; i < count; ++i) {
        // The point is copied before out[i] is written, so in and out may be the same array.
        FixedVec3 v = in[i];
        xformShortWrapped(BatchRegisters, v.x, v.y, v.z, &out[i]);
    }
}

// ---- float registers and the matrix stack ---------------------------------------

void gte_LoadMatrix(const TransformMatrix* m)
{
    std::memcpy(FloatRegisters.m, m->m, sizeof FloatRegisters.m);
    for (int i = 0; i < 3; ++i) FloatRegisters.t[i] = (float)m->t[i];
}

namespace {
inline void xformFloatRegisters(float x, float y, float z, FloatVector* out)
{
    // The rotation is nine floats in a row here, so its rows start at 0, 3 and 6.
    const FloatRegisterSet& r = FloatRegisters;
    out->x = rowDot(&r.m[0], x, y, z) + r.t[0];
    out->y = rowDot(&r.m[3], x, y, z) + r.t[1];
    out->z = rowDot(&r.m[6], x, y, z) + r.t[2];
}
}  // namespace

int32_t gte_XformPackedToFloat(const uint32_t* packed, int32_t count, FloatVector* out)
{
    for (int32_t i = 0; i < count; ++i) {
        int32_t f[3];
        packedFields(packed[i], 22, f);
        xformFloatRegisters((float)f[0], (float)f[1], (float)f[2], &out[i]);
    }
    return 0;
}

int32_t gte_XformFloatPoints(const FloatVector* in, int32_t count, FloatVector* out)
{
    for (int32_t i = 0; i < count; ++i) {
        FloatVector v = in[i];
        xformFloatRegisters(v.x, v.y, v.z, &out[i]);
    }
    return 0;
}

// With the stack full the push is dropped silently, so callers must keep pushes within
// MATRIX_STACK_DEPTH for pops to match.
void gte_PushMatrix()
{
    if (MatrixStack.count < 0 || MatrixStack.count >= MATRIX_STACK_DEPTH) return;
    // count is the index of the next free entry, hence the increment after use here and the
    // decrement before use in the pop.
    MatrixStack.entries[MatrixStack.count++] = StackedMatrix;
}

// On an empty stack StackedMatrix stays as it is.
void gte_PopMatrix()
{
    if (MatrixStack.count <= 0 || MatrixStack.count > MATRIX_STACK_DEPTH) return;
    StackedMatrix = MatrixStack.entries[--MatrixStack.count];
}

// ---- projection to the console screen ----------------------------------------------

int32_t math_ProjectShortBatch(const FixedVec3* in, uint32_t* out, int32_t count)
{
    const TransformMatrix& v = ViewRegisters;
    for (int32_t i = 0; i < count; ++i) {
        int32_t r[3];
        xformIntView(v, in[i].x, in[i].y, in[i].z, r);
        float zf = (float)r[2];
        if (zf < 1.0f) zf = 1.0f;
        float q = SCREEN_FOCAL / zf;
        int32_t sx = math_TruncF((float)r[0] * q + SCREEN_CENTRE_X);
        int32_t sy = math_TruncF((float)r[1] * q + SCREEN_CENTRE_Y);
        // y fills the high half and x the low. The mask stops a negative x from spilling into y: x
        // = -1, y = 2 packs as 0x0002FFFF.
        out[i] = ((uint32_t)sy << 16) | ((uint32_t)sx & 0xffffu);
    }
    return 0;
}

int32_t math_XformShortToView(const FixedVec3* in, FloatVector* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) math_ProjectShortNoPersp(&ViewRegisters, &in[i], &out[i]);
    return 0;
}

// Leaves x and y as whole view-space units without dividing by depth. Depth is still held at 1 or
// more, but the return value does not tell.
int32_t math_ProjectShortNoPersp(const TransformMatrix* m, const FixedVec3* v, FloatVector* out)
{
    int32_t r[3];
    xformIntView(*m, v->x, v->y, v->z, r);
    float zf = (float)r[2];
    if (zf < 1.0f) zf = 1.0f;
    *out = FloatVector{(float)r[0], (float)r[1], zf};
    return 0;
}

// Stays in float throughout, so a depth of 1.9 is used as it is. The answer is 1 when the depth
// had to be raised.
int32_t math_ProjectFloat(const TransformMatrix* m, const FloatVector* v, FloatVector* out)
{
    FloatVector p;
    xformFloat(*m, v->x, v->y, v->z, &p);
    return projectFloatPoint(p.x, p.y, p.z, out);
}

// Works from truncated view coordinates: a depth of 1.9 can arrive as 1 and count as raised,
// unlike in math_ProjectFloat.
int32_t math_ProjectInt(const TransformMatrix* m, const FixedVec3L* v, FloatVector* out)
{
    int32_t r[3];
    xformIntView(*m, (float)v->x, (float)v->y, (float)v->z, r);
    return projectFloatPoint((float)r[0], (float)r[1], (float)r[2], out);
}

// Projects like math_ProjectInt but drops the raised flag, so callers cannot detect points behind
// the viewer from the result.
int32_t math_ProjectShort(const TransformMatrix* m, const FixedVec3* v, FloatVector* out)
{
    int32_t r[3];
    xformIntView(*m, v->x, v->y, v->z, r);
    projectFloatPoint((float)r[0], (float)r[1], (float)r[2], out);
    return 0;
}

// Answers how many points had their depth raised; 0 means that none did.
int32_t math_ProjectFloatPoints(const TransformMatrix* m, const FloatVector* in, int32_t count, FloatVector* out)
{
    int32_t raised = 0;
    for (int32_t i = 0; i < count; ++i) raised += math_ProjectFloat(m, &in[i], &out[i]);
    return raised;
}
