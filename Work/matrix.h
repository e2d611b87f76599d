// Float rotation matrices with integer translations, the registers that
// stand in for the console's geometry-transform unit (view, batch, float
// registers and the matrix stack) and the projection onto the 640 x 480
// console screen (focal length 460, centre 320, 240).
//
// Integer applications form each row product in single precision in the
// order x*m0 + y*m1 + z*m2, truncate toward zero and then add the integer
// translation; float applications add the translation converted to float.
#pragma once

#include <cstdint>

#include "maths.h"
#include "types.h"

struct FloatRegisterSet {
    float m[9];
    float t[3];
};

constexpr int MATRIX_STACK_DEPTH = 15;
struct MatrixStackRecord {
    TransformMatrix entries[MATRIX_STACK_DEPTH];
    int32_t count;  // 0..15
};

extern TransformMatrix ViewRegisters;   // world to view of the current frame
extern TransformMatrix BatchRegisters;  // read by the batch transforms
extern FloatRegisterSet FloatRegisters;
extern MatrixStackRecord MatrixStack;
extern TransformMatrix StackedMatrix;   // what push and pop save and restore

// ---- building and combining ------------------------------------------------------
void util_IdentityMatrix(TransformMatrix* m);
void math_MatrixFromAngles(const FixedVec3* angles, TransformMatrix* m);     // Rx * Ry * Rz
void math_MatrixFromAnglesXYZ(const FixedVec3* angles, TransformMatrix* m);  // Rz * Ry * Rx
void math_RotateMatrixX(int32_t angle, TransformMatrix* m);
void math_RotateMatrixY(int32_t angle, TransformMatrix* m);
void math_RotateMatrixZ(int32_t angle, TransformMatrix* m);
void math_RotationX(TransformMatrix* m, float angle);
void math_RotationY(TransformMatrix* m, float angle);
void math_RotationZ(TransformMatrix* m, float angle);
void math_MulMatrixInPlace(TransformMatrix* a, const TransformMatrix* b);
void math_MulMatrixTo(const TransformMatrix* a, const TransformMatrix* b, float out[9]);
void math_ScaleMatrix(TransformMatrix* m, const FixedVec3L* s);
void math_SetTranslation(TransformMatrix* m, const FixedVec3L* t);
void math_TransposeTo(const float src[9], TransformMatrix* out);
void gte_ScaleMatrix256(TransformMatrix* m);

// ---- applying one matrix -----------------------------------------------------------
void math_RotateShortToInt(const TransformMatrix* m, const FixedVec3* v, FixedVec3L* out);
void math_RotateInt(const TransformMatrix* m, const FixedVec3L* v, FixedVec3L* out);
void math_RotateShort(const TransformMatrix* m, const FixedVec3* v, FixedVec3* out);
void math_RotateFloat(const TransformMatrix* m, const FloatVector* v, FloatVector* out);
void math_RotateFloatTo4(const TransformMatrix* m, const FloatVector* v, float out[4]);
float math_ViewDepth(const TransformMatrix* m, const FixedVec3L* v);
void math_XformShortToFloat(const TransformMatrix* m, const FixedVec3* in, FloatVector* out, int32_t count);
int32_t math_XformFloatPoints(const TransformMatrix* m, const FloatVector* in, FloatVector* out, int32_t count);
// Input records of four floats; the fourth is ignored.
int32_t math_XformFloat4Points(const TransformMatrix* m, const float* in, FloatVector* out, int32_t count);

// ---- batch register ----------------------------------------------------------------
void math_SetBatchMatrix(const TransformMatrix* m);        // null: no change
void math_SetBatchTranslation(const FixedVec3L* t);        // null: translation 0
// Packed words with the right shift s (22 raw fields, 19 fields times 8).
void math_XformPackedToShort(const uint32_t* packed, int32_t count, FixedVec3* out, int32_t s);
void math_BatchPackedToShortStride(const uint32_t* packed, int32_t count, FixedVec3* out, int32_t s,
                                   int32_t strideWords);
// Output in 16-byte slots (four words); the fourth word is left untouched.
void math_BatchPackedToInt(const uint32_t* packed, int32_t count, int32_t* out, int32_t s);
void math_BatchPackedToFloat(const uint32_t* packed, int32_t count, FloatVector* out, int32_t s);
void math_BatchPackedToFloatScaled(const uint32_t* packed, int32_t count, FloatVector* out, int32_t s);
void math_BatchFloatToFloat(const FloatVector* in, int32_t count, FloatVector* out);
void math_BatchShortToShort(const FixedVec3* in, int32_t count, FixedVec3* out);

// ---- float registers and the matrix stack ---------------------------------------
void gte_LoadMatrix(const TransformMatrix* m);
int32_t gte_XformPackedToFloat(const uint32_t* packed, int32_t count, FloatVector* out);
int32_t gte_XformFloatPoints(const FloatVector* in, int32_t count, FloatVector* out);
// Push past the depth and pop of an empty stack change nothing.
void gte_PushMatrix();
void gte_PopMatrix();

// ---- projection to the console screen ----------------------------------------------
constexpr float SCREEN_FOCAL = 460.0f;
constexpr float SCREEN_CENTRE_X = 320.0f;
constexpr float SCREEN_CENTRE_Y = 240.0f;
// Screen words: y in the upper 16 bits, x in the lower, two's complement.
int32_t math_ProjectShortBatch(const FixedVec3* in, uint32_t* out, int32_t count);
int32_t math_XformShortToView(const FixedVec3* in, FloatVector* out, int32_t count);
int32_t math_ProjectShortNoPersp(const TransformMatrix* m, const FixedVec3* v, FloatVector* out);
int32_t math_ProjectFloat(const TransformMatrix* m, const FloatVector* v, FloatVector* out);
int32_t math_ProjectInt(const TransformMatrix* m, const FixedVec3L* v, FloatVector* out);
int32_t math_ProjectShort(const TransformMatrix* m, const FixedVec3* v, FloatVector* out);
int32_t math_ProjectFloatPoints(const TransformMatrix* m, const FloatVector* in, int32_t count, FloatVector* out);
