// Single-precision 3D helpers of the older display framework: matrices,
// quaternions and the light, material and surface-description records.
#pragma once

#include <cstdint>

// Row-major, used with row vectors (v' = v * M): translation in row 3.
struct LegacyMatrix {
    float m[4][4];
};

struct LegacyColor {
    float r, g, b, a;
};

// fmath_InitLight leaves ambient, falloff, theta and phi at zero; a light that needs them must set
// them afterwards.
struct LegacyLight {
    uint32_t type;
    LegacyColor diffuse, specular, ambient;
    float position[3];
    float direction[3];
    float range;
    float falloff;
    float attenuation[3];
    float theta, phi;
};
// The fields are 4 bytes wide and leave no padding: 4 for type, 48 for colours, 24 for the two
// vectors, 8 for range and falloff, 12 for attenuation and 8 for the angles.
static_assert(sizeof(LegacyLight) == 104, "light record is 104 bytes");

struct LegacyMaterial {
    LegacyColor diffuse, ambient, specular, emissive;
    float power;
};
// Four colours of 16 bytes and the 4-byte power.
static_assert(sizeof(LegacyMaterial) == 68, "material record is 68 bytes");

struct LegacySurfaceDesc {
    uint32_t size;
    uint32_t flags;
    // Raw bytes rather than typed fields, so the pointer among them does not change the record's
    // size on a 64-bit build.
    uint8_t body[72];  // size, pitch, counts, surface pointer, colour keys
    struct {
        uint32_t size;
        uint8_t rest[28];
    } pixelFormat;
    uint32_t caps;
    uint8_t tail[20];  // further capability words, texture stage
};
// 8 + 72 + 32 + 4 + 20 bytes; fmath_InitSurfaceDesc writes this total into the size field.
static_assert(sizeof(LegacySurfaceDesc) == 136, "surface description is 136 bytes");

constexpr int32_t FMATH_OK = 0;
// The Windows E_INVALIDARG code. As a signed number it is negative, so a test for less than zero
// recognises it as a failure.
constexpr int32_t FMATH_INVALIDARG = (int32_t)0x80070057;

void fmath_InitMaterial(LegacyMaterial* material, float r, float g, float b, float a);
int32_t fmath_InitLight(LegacyLight* light, uint32_t type, float x, float y, float z);
int32_t fmath_InitSurfaceDesc(LegacySurfaceDesc* desc, uint32_t flags, uint32_t caps);

void fmath_MatrixFromQuaternion(LegacyMatrix* out, float x, float y, float z, float w);
// Takes the matrix without const because it also writes to it.
void fmath_QuaternionFromMatrix(float* x, float* y, float* z, float* w, LegacyMatrix* matrix);
void fmath_QuaternionFromAxisAngle(float* x, float* y, float* z, float* w, const float axis[3],
                                   float angle);
void fmath_AxisAngleFromQuaternion(float axis[3], float* angle, float x, float y, float z,
                                   float w);
void fmath_QuaternionFromAngles(float* x, float* y, float* z, float* w, float a, float b,
                                float c);
// The outputs receive the product a times b; swapping the factors generally gives another
// rotation.
void fmath_QuaternionMultiply(float* x, float* y, float* z, float* w, const float a[4],
                              const float b[4]);
// t runs from 0, which gives a, to 1, which gives b or its equal -b.
void fmath_QuaternionSlerp(float* x, float* y, float* z, float* w, const float a[4],
                           const float b[4], float t);

int32_t fmath_MatrixInvert(LegacyMatrix* out, const LegacyMatrix* matrix);
void fmath_MatrixMultiply(LegacyMatrix* out, const LegacyMatrix* a, const LegacyMatrix* b);
int32_t fmath_TransformCoord(float out[3], const float v[3], const LegacyMatrix* matrix);
int32_t fmath_SetProjectionMatrix(LegacyMatrix* matrix, float fov, float aspect, float nearZ,
                                  float farZ);
void fmath_SetRotateXMatrix(LegacyMatrix* matrix, float angle);
void fmath_SetRotateYMatrix(LegacyMatrix* matrix, float angle);
void fmath_SetRotateZMatrix(LegacyMatrix* matrix, float angle);
void fmath_SetAxisRotationMatrix(LegacyMatrix* matrix, const float axis[3], float angle);
int32_t fmath_SetViewMatrix(LegacyMatrix* matrix, const float eye[3], const float target[3],
                            const float up[3]);
int32_t fmath_DebugTrace(const char* file, int32_t line, int32_t result, const char* message);
