#include "maths.h"

#include <cmath>
#include <cstring>

int32_t math_TruncD(double d)
{
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return (int32_t)d;
}

int32_t math_TruncF(float f)
{
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    return (int32_t)f;
}

double math_AngleToRadians(int32_t angle)
{
    // The divisor is 57.2957, a little under 180/pi: quarter turns do not
    // reach 1.0.
    return (double)angle * 0.000244140625 * 360.0 / 57.2957;
}

// ---- scalars -----------------------------------------------------------------

int32_t math_MulFixed(int32_t a, int32_t b)
{
    return math_Div4096(wrap_Mul32(a, b));
}

int32_t math_MulFixedShift(int32_t a, int32_t b)
{
    return wrap_Mul32(a, b) >> 12;
}

int32_t math_Sqrt(int32_t n)
{
    return math_TruncD(std::sqrt((double)n));
}

int32_t math_SqrtFixed(int32_t n)
{
    return math_TruncD(std::sqrt((double)n * 4096.0));
}

int32_t math_Sin(int32_t angle)
{
    return math_TruncD(std::sin(math_AngleToRadians(angle)) * 4096.0);
}

int32_t math_Cos(int32_t angle)
{
    return math_TruncD(std::cos(math_AngleToRadians(angle)) * 4096.0);
}

int32_t math_Atan2(int32_t a, int32_t b)
{
    return math_TruncD(std::atan2((double)a, (double)b) * MATH_RAD_TO_ANGLE);
}

void math_SinCosFloat(int32_t angle, float* sine, float* cosine)
{
    float r = (float)math_AngleToRadians(angle);
    *sine = (float)std::sin((double)r);
    *cosine = (float)std::cos((double)r);
}

int32_t math_Abs(int32_t v)
{
    return v < 0 ? wrap_Neg32(v) : v;
}

int32_t math_DivFixed(int32_t a, int32_t b)
{
    int32_t n = wrap_Shl32(a, 12);
    if (b == 0) return n;
    return wrap_Div32(n, b);
}

int32_t math_SumSquares3(int32_t x, int32_t y, int32_t z)
{
    return wrap_Add32(wrap_Add32(wrap_Mul32(x, x), wrap_Mul32(y, y)), wrap_Mul32(z, z));
}

int32_t math_MulBy4105(int32_t v)
{
    return wrap_Mul32(v, 4105);
}

void math_Nop() {}

uint32_t math_RandState = 1;

int32_t math_Rand()
{
    math_RandState = math_RandState * 214013u + 2531011u;
    return (int32_t)((math_RandState >> 16) & 0x7fff);
}

void math_SeedRand(uint32_t seed)
{
    math_RandState = seed;
}

uint32_t math_BlendColour(uint32_t a, uint32_t b, int32_t w)
{
    auto chan = [&](int shift) {
        int32_t ca = (int32_t)((a >> shift) & 0xff);
        int32_t cb = (int32_t)((b >> shift) & 0xff);
        return wrap_Add32(wrap_Mul32(ca, w), wrap_Mul32(cb, wrap_Sub32(256, w))) / 256;
    };
    int32_t A = chan(24), R = chan(16), G = chan(8), B = chan(0);
    // Red and green are cut to 8 bits; alpha and blue are not.
    return ((uint32_t)A << 24) | (((uint32_t)R & 0xff) << 16) | (((uint32_t)G & 0xff) << 8) | (uint32_t)B;
}

uint32_t math_BlendColourFixed(uint32_t a, uint32_t b, int32_t w)
{
    return math_BlendColour(a, b, w >> 4);
}

// ---- FixedVec3 -----------------------------------------------------------------

int32_t math_DotShort(const FixedVec3* a, const FixedVec3* b)
{
    return math_Div4096(a->x * b->x) + math_Div4096(a->y * b->y) + math_Div4096(a->z * b->z);
}

int32_t math_DotShortRaw(const FixedVec3* a, const FixedVec3* b)
{
    return wrap_Add32(wrap_Add32(a->x * b->x, a->y * b->y), a->z * b->z);
}

void math_CrossShort(const FixedVec3* a, const FixedVec3* b, FixedVec3* out)
{
    int32_t x = math_Div4096(a->y * b->z) - math_Div4096(a->z * b->y);
    int32_t y = math_Div4096(a->z * b->x) - math_Div4096(a->x * b->z);
    int32_t z = math_Div4096(a->x * b->y) - math_Div4096(a->y * b->x);
    out->x = wrap_To16(x);
    out->y = wrap_To16(y);
    out->z = wrap_To16(z);
}

void math_CrossShortRaw(const FixedVec3* a, const FixedVec3* b, FixedVec3* out)
{
    int32_t x = wrap_Sub32(a->y * b->z, a->z * b->y);
    int32_t y = wrap_Sub32(a->z * b->x, a->x * b->z);
    int32_t z = wrap_Sub32(a->x * b->y, a->y * b->x);
    out->x = wrap_To16(x);
    out->y = wrap_To16(y);
    out->z = wrap_To16(z);
}

int32_t math_CrossShortUnit(const FixedVec3* a, const FixedVec3* b, FixedVec3* out)
{
    math_CrossShort(a, b, out);
    return math_NormaliseShort(out, out);
}

void math_ScaleShort(const FixedVec3* v, int32_t s, FixedVec3* out)
{
    out->x = wrap_To16(math_Div4096(wrap_Mul32(s, v->x)));
    out->y = wrap_To16(math_Div4096(wrap_Mul32(s, v->y)));
    out->z = wrap_To16(math_Div4096(wrap_Mul32(s, v->z)));
}

void math_SubShort(const FixedVec3* a, const FixedVec3* b, FixedVec3* out)
{
    out->x = wrap_To16(a->x - b->x);
    out->y = wrap_To16(a->y - b->y);
    out->z = wrap_To16(a->z - b->z);
}

void math_AddShort(const FixedVec3* a, const FixedVec3* b, FixedVec3* out)
{
    out->x = wrap_To16(a->x + b->x);
    out->y = wrap_To16(a->y + b->y);
    out->z = wrap_To16(a->z + b->z);
}

void math_AddShortXYZ(FixedVec3* v, int32_t x, int32_t y, int32_t z)
{
    v->x = wrap_To16(wrap_Add32(v->x, x));
    v->y = wrap_To16(wrap_Add32(v->y, y));
    v->z = wrap_To16(wrap_Add32(v->z, z));
}

void math_NegateShort(const FixedVec3* v, FixedVec3* out)
{
    out->x = wrap_To16(-v->x);
    out->y = wrap_To16(-v->y);
    out->z = wrap_To16(-v->z);
}

int32_t math_LengthSqShort(const FixedVec3* v)
{
    return math_SumSquares3(v->x, v->y, v->z);
}

int32_t math_LengthShort(const FixedVec3* v)
{
    return math_Sqrt(math_LengthSqShort(v));
}

int32_t math_LengthSqShortFixed(const FixedVec3* v)
{
    return math_Div4096(v->x * v->x) + math_Div4096(v->y * v->y) + math_Div4096(v->z * v->z);
}

int32_t math_NormaliseShort(FixedVec3* v, FixedVec3* out)
{
    uint32_t mag = (uint32_t)math_Abs(v->x) | (uint32_t)math_Abs(v->y) | (uint32_t)math_Abs(v->z);
    while (mag > 0x7fff) {
        v->x = (int16_t)(v->x >> 1);
        v->y = (int16_t)(v->y >> 1);
        v->z = (int16_t)(v->z >> 1);
        mag >>= 1;
    }
    out->x = v->x;
    out->y = v->y;
    out->z = v->z;
    int32_t length = math_LengthShort(out);
    math_NormaliseIntToUnit(out->x, out->y, out->z, out);
    return length;
}

FixedVec3* math_NormaliseShortTo(FixedVec3* v, FixedVec3* out)
{
    math_NormaliseShort(v, out);
    return out;
}

int32_t math_NormaliseShortInPlace(FixedVec3* v)
{
    return math_NormaliseIntToUnit(v->x, v->y, v->z, v);
}

int32_t math_NormaliseShortViaInt(FixedVec3* v)
{
    return math_NormaliseIntToShort(v->x, v->y, v->z, v);
}

int32_t math_SegmentDistSqShort(const FixedVec3* a, const FixedVec3* b, const FixedVec3* c, FixedVec3* out)
{
    FixedVec3 dir{};
    int32_t length;
    bool endPoint = b->pad == 0;
    if (endPoint) {
        int32_t dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
        uint32_t mag = (uint32_t)math_Abs(dx) | (uint32_t)math_Abs(dy) | (uint32_t)math_Abs(dz);
        while (mag > 0x7fff) {
            dx >>= 1;
            dy >>= 1;
            dz >>= 1;
            mag >>= 1;
        }
        length = math_Sqrt(math_SumSquares3(dx, dy, dz));
        math_NormaliseIntToUnit(dx, dy, dz, &dir);
    } else {
        dir.x = b->x;
        dir.y = b->y;
        dir.z = b->z;
        length = b->pad;
    }
    int32_t ex = wrap_To16(c->x - a->x), ey = wrap_To16(c->y - a->y), ez = wrap_To16(c->z - a->z);
    int32_t t = math_Div4096(dir.x * ex) + math_Div4096(dir.y * ey) + math_Div4096(dir.z * ez);
    if (t < 0 || t > length) return -1;
    if (out) {
        if (endPoint) {
            out->x = wrap_To16(a->x + math_Div4096(wrap_Mul32(dir.x, t)));
            out->y = wrap_To16(a->y + math_Div4096(wrap_Mul32(dir.y, t)));
            out->z = wrap_To16(a->z + math_Div4096(wrap_Mul32(dir.z, t)));
            out->pad = wrap_To16(t);
        } else {
            std::memcpy(&out->x, &t, sizeof t);  // over the first two words
        }
    }
    return wrap_Sub32(math_SumSquares3(ex, ey, ez), wrap_Mul32(t, t));
}

void math_UnpackPacked(uint32_t word, FixedVec3* out)
{
    out->x = wrap_To16(math_PackedField(word, PACKED_X, 19));
    out->y = wrap_To16(math_PackedField(word, PACKED_Y, 19));
    out->z = wrap_To16(math_PackedField(word, PACKED_Z, 19));
}

// ---- FixedVec3L and separate integers ------------------------------------------

int32_t util_LengthInt(const FixedVec3L* v)
{
    return math_Sqrt(math_SumSquares3(v->x, v->y, v->z));
}

int32_t math_NormaliseIntToUnit(int32_t x, int32_t y, int32_t z, FixedVec3* out)
{
    FixedVec3L v{x, y, z};
    int32_t length = math_TruncF((float)util_LengthInt(&v));
    if (out) {
        if (length != 0) {
            out->x = wrap_To16(math_TruncD((double)x * 4096.0 / (double)length));
            out->y = wrap_To16(math_TruncD((double)y * 4096.0 / (double)length));
            out->z = wrap_To16(math_TruncD((double)z * 4096.0 / (double)length));
        } else {
            out->x = wrap_To16(math_TruncD((double)x * 4096.0));
            out->y = wrap_To16(math_TruncD((double)y * 4096.0));
            out->z = wrap_To16(math_TruncD((double)z * 4096.0));
        }
    }
    return length;
}

int32_t math_NormaliseIntToShort(int32_t x, int32_t y, int32_t z, FixedVec3* out)
{
    uint32_t mag = (uint32_t)math_Abs(x) | (uint32_t)math_Abs(y) | (uint32_t)math_Abs(z);
    while (mag > 0x7fff) {
        x >>= 1;
        y >>= 1;
        z >>= 1;
        mag >>= 1;
    }
    out->x = wrap_To16(x);
    out->y = wrap_To16(y);
    out->z = wrap_To16(z);
    int32_t length = math_LengthShort(out);
    math_NormaliseIntToUnit(out->x, out->y, out->z, out);
    return length;
}

// The single-precision unit vector shared by the int normalisers.
static float normaliseSingle(int32_t x, int32_t y, int32_t z, int32_t res[3])
{
    FixedVec3L v{x, y, z};
    float length = (float)util_LengthInt(&v);
    int32_t c[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        if (length != 0.0f)
            res[i] = math_TruncF((float)c[i] * 4096.0f / length);
        else
            res[i] = math_TruncF((float)c[i] * 4096.0f);
    }
    return length;
}

int32_t math_NormaliseInt(const FixedVec3L* v, FixedVec3L* out)
{
    int32_t r[3];
    float length = normaliseSingle(v->x, v->y, v->z, r);
    out->x = r[0];
    out->y = r[1];
    out->z = r[2];
    return math_TruncF(length);
}

int32_t math_NormaliseIntAlias(const FixedVec3L* v, FixedVec3L* out)
{
    return math_NormaliseInt(v, out);
}

int32_t math_NormaliseIntToShortVec(const FixedVec3L* v, FixedVec3* out)
{
    int32_t r[3];
    float length = normaliseSingle(v->x, v->y, v->z, r);
    out->x = wrap_To16(r[0]);
    out->y = wrap_To16(r[1]);
    out->z = wrap_To16(r[2]);
    return math_TruncF(length);
}

int32_t math_NormaliseIntFloat(int32_t x, int32_t y, int32_t z, int32_t out[4])
{
    int32_t r[3];
    float length = normaliseSingle(x, y, z, r);
    if (out) {
        out[0] = r[0];
        out[1] = r[1];
        out[2] = r[2];
        out[3] = 0;
    }
    return math_TruncF(length);
}

int32_t math_ScaleByInvLengthSq(int32_t x, int32_t y, int32_t z, FixedVec3L* out)
{
    int32_t lsq = math_SumSquares3(x, y, z);
    if (lsq == 0) {
        *out = FixedVec3L{0, 0, 0};
        return 0;
    }
    out->x = wrap_Div32(wrap_Mul32(x, 4096), lsq);
    out->y = wrap_Div32(wrap_Mul32(y, 4096), lsq);
    out->z = wrap_Div32(wrap_Mul32(z, 4096), lsq);
    return lsq;
}

// ---- FloatVector ---------------------------------------------------------------

float math_NormaliseFloat(FloatVector* v)
{
    float sum = v->x * v->x + v->y * v->y + v->z * v->z;
    double length = std::sqrt((double)sum);
    double factor = length == 0.0 ? 1.0 : 1.0 / length;
    v->x = (float)((double)v->x * factor);
    v->y = (float)((double)v->y * factor);
    v->z = (float)((double)v->z * factor);
    return (float)length;
}

float math_NormaliseFloat3(float x, float y, float z, FloatVector* out)
{
    float sum = x * x + y * y + z * z;
    float length = (float)std::sqrt((double)sum);
    float factor = length == 0.0f ? 1.0f : 1.0f / length;
    out->x = x * factor;
    out->y = y * factor;
    out->z = z * factor;
    return length;
}

float math_NormaliseFloatTo(const FloatVector* v, FloatVector* out)
{
    return math_NormaliseFloat3(v->x, v->y, v->z, out);
}

float math_SegmentDistSqFloat(const FloatVector* a, const FloatVector* b, const FloatVector* c, float* out)
{
    FloatVector dir;
    float length = math_NormaliseFloat3(b->x - a->x, b->y - a->y, b->z - a->z, &dir);
    float ex = c->x - a->x, ey = c->y - a->y, ez = c->z - a->z;
    float t = dir.x * ex + dir.y * ey + dir.z * ez;
    if (t < 0.0f || t > length) return -1.0f;
    if (out) *out = t;
    return (ex * ex + ey * ey + ez * ez) - t * t;
}
