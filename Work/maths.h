// 4.12 fixed-point arithmetic, angles of 4096 units per turn and the vector
// operations on FixedVec3, FixedVec3L and FloatVector. Products are formed in
// 32 bits and wrap, as the game was written against; the wrap goes through
// the helpers below so no signed overflow is ever undefined.
#pragma once

#include <cstdint>

#include "types.h"

// ---- explicit wrap-around --------------------------------------------------
inline int32_t wrap_Add32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
inline int32_t wrap_Sub32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
inline int32_t wrap_Mul32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }
inline int32_t wrap_Neg32(int32_t a) { return (int32_t)(0u - (uint32_t)a); }
inline int32_t wrap_Shl32(int32_t a, int n) { return (int32_t)((uint32_t)a << n); }
inline int16_t wrap_To16(int32_t a) { return (int16_t)(uint16_t)(uint32_t)a; }
// Division toward zero that survives INT_MIN / -1 (answers INT_MIN).
inline int32_t wrap_Div32(int32_t a, int32_t b)
{
    if (b == -1) return wrap_Neg32(a);
    return a / b;
}
// a / 4096 rounding toward zero.
inline int32_t math_Div4096(int32_t a) { return a / 4096; }

// Float to integer conversion as the processor does it: truncation toward
// zero, and 0x80000000 for NaN or anything outside the 32-bit range.
int32_t math_TruncD(double d);
int32_t math_TruncF(float f);

// Angle conversions.
double math_AngleToRadians(int32_t angle);  // a * 1/4096 * 360 / 57.2957
constexpr float MATH_FLOAT_ANGLE_TO_RAD = 0.0015339808f;
constexpr double MATH_RAD_TO_ANGLE = 651.8986206054688;

// ---- scalars -----------------------------------------------------------------
int32_t math_MulFixed(int32_t a, int32_t b);       // a*b/4096 toward zero
int32_t math_MulFixedShift(int32_t a, int32_t b);  // (a*b) >> 12, toward minus infinity
int32_t math_Sqrt(int32_t n);
int32_t math_SqrtFixed(int32_t n);
int32_t math_Sin(int32_t angle);
int32_t math_Cos(int32_t angle);
int32_t math_Atan2(int32_t a, int32_t b);
void math_SinCosFloat(int32_t angle, float* sine, float* cosine);
int32_t math_Abs(int32_t v);
int32_t math_DivFixed(int32_t a, int32_t b);
int32_t math_SumSquares3(int32_t x, int32_t y, int32_t z);
int32_t math_MulBy4105(int32_t v);
void math_Nop();
uint32_t math_BlendColour(uint32_t a, uint32_t b, int32_t w);
uint32_t math_BlendColourFixed(uint32_t a, uint32_t b, int32_t w);

// ---- packed 10:10:10 vertex words ---------------------------------------------
// Field shifts that bring each field's top bit to bit 31.
constexpr int PACKED_X = 22, PACKED_Y = 12, PACKED_Z = 2;
// The field at fieldShift, then shifted right arithmetically by s
// (22: the raw field, 19: the field times 8).
inline int32_t math_PackedField(uint32_t word, int fieldShift, int s)
{
    return (int32_t)(word << fieldShift) >> s;
}

// ---- FixedVec3 -----------------------------------------------------------------
int32_t math_DotShort(const FixedVec3* a, const FixedVec3* b);
int32_t math_DotShortRaw(const FixedVec3* a, const FixedVec3* b);
void math_CrossShort(const FixedVec3* a, const FixedVec3* b, FixedVec3* out);
void math_CrossShortRaw(const FixedVec3* a, const FixedVec3* b, FixedVec3* out);
int32_t math_CrossShortUnit(const FixedVec3* a, const FixedVec3* b, FixedVec3* out);
void math_ScaleShort(const FixedVec3* v, int32_t s, FixedVec3* out);
void math_SubShort(const FixedVec3* a, const FixedVec3* b, FixedVec3* out);
void math_AddShort(const FixedVec3* a, const FixedVec3* b, FixedVec3* out);
void math_AddShortXYZ(FixedVec3* v, int32_t x, int32_t y, int32_t z);
void math_NegateShort(const FixedVec3* v, FixedVec3* out);
int32_t math_LengthShort(const FixedVec3* v);
int32_t math_LengthSqShort(const FixedVec3* v);
int32_t math_LengthSqShortFixed(const FixedVec3* v);
// Halves v in place while a component is -32768, then the unit vector into out.
int32_t math_NormaliseShort(FixedVec3* v, FixedVec3* out);
FixedVec3* math_NormaliseShortTo(FixedVec3* v, FixedVec3* out);
int32_t math_NormaliseShortInPlace(FixedVec3* v);
int32_t math_NormaliseShortViaInt(FixedVec3* v);
// Point c against the segment from a: b is the end point when b->pad is 0,
// otherwise a unit direction with the segment length in b->pad. -1 when c
// projects outside the segment, else the squared distance to the line.
int32_t math_SegmentDistSqShort(const FixedVec3* a, const FixedVec3* b, const FixedVec3* c, FixedVec3* out);
void math_UnpackPacked(uint32_t word, FixedVec3* out);

// ---- FixedVec3L and separate integers ------------------------------------------
int32_t util_LengthInt(const FixedVec3L* v);
int32_t math_NormaliseIntToUnit(int32_t x, int32_t y, int32_t z, FixedVec3* out);
int32_t math_NormaliseIntToShort(int32_t x, int32_t y, int32_t z, FixedVec3* out);
int32_t math_NormaliseInt(const FixedVec3L* v, FixedVec3L* out);
int32_t math_NormaliseIntAlias(const FixedVec3L* v, FixedVec3L* out);
int32_t math_NormaliseIntToShortVec(const FixedVec3L* v, FixedVec3* out);
// Writes four words: the unit vector and a 0 (nothing when out is null).
int32_t math_NormaliseIntFloat(int32_t x, int32_t y, int32_t z, int32_t out[4]);
// Zero vector: writes (0, 0, 0) and answers 0.
int32_t math_ScaleByInvLengthSq(int32_t x, int32_t y, int32_t z, FixedVec3L* out);

// ---- FloatVector ---------------------------------------------------------------
float math_NormaliseFloat(FloatVector* v);
float math_NormaliseFloatTo(const FloatVector* v, FloatVector* out);
float math_NormaliseFloat3(float x, float y, float z, FloatVector* out);
float math_SegmentDistSqFloat(const FloatVector* a, const FloatVector* b, const FloatVector* c, float* out);

// ---- random numbers ------------------------------------------------------------
// The game's own 15-bit generator: state = state * 214013 + 2531011, each draw
// bits 16..30 of the new state (0..32767), reduced by its callers with the
// remainder. The state starts at 1. Every gameplay draw goes through it and
// not through the C library, so no other code can shift the sequence and a
// run repeats exactly from its seed.
int32_t math_Rand();
void math_SeedRand(uint32_t seed);
extern uint32_t math_RandState;
