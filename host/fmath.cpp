/*
 * Builds rotation, projection and view matrices, converts between matrices, quaternions and
 * axis-angle pairs, and presets light, material and surface records. Nothing is shared between
 * calls: results go out through the caller's pointers. Matrices serve row vectors, so in a product
 * the left factor acts first, and angles are in radians. The functions that can answer
 * FMATH_INVALIDARG test their input before they write, so after a refusal the output still holds
 * its old contents.
 */
#include "host/fmath.h"

#include "win32/win32.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void Identity(LegacyMatrix* m)
{
    std::memset(m, 0, sizeof(*m));
    m->m[0][0] = m->m[1][1] = m->m[2][2] = m->m[3][3] = 1.0f;
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Length(const float a[3])
{
    return std::sqrt(Dot(a, a));
}

} // namespace

// Specular, emissive and power stay zero; only diffuse and ambient take the colour.
void fmath_InitMaterial(LegacyMaterial* material, float r, float g, float b, float a)
{
    std::memset(material, 0, sizeof(*material));
    material->diffuse = material->ambient = LegacyColor{r, g, b, a};
}

// The same x, y, z goes into both position and direction, so one call serves light types that read
// either of them.
int32_t fmath_InitLight(LegacyLight* light, uint32_t type, float x, float y, float z)
{
    std::memset(light, 0, sizeof(*light));
    light->type = type;
    light->diffuse = light->specular = LegacyColor{1.0f, 1.0f, 1.0f, 0.0f};
    light->position[0] = light->direction[0] = x;
    light->position[1] = light->direction[1] = y;
    light->position[2] = light->direction[2] = z;
    // The root of the largest float, about 1.8e19, so that squaring the range does not overflow.
    light->range = std::sqrt(FLT_MAX);
    // With the constant term 1 and the other two left at 0, brightness does not fall with
    // distance.
    light->attenuation[0] = 1.0f;
    return FMATH_OK;
}

int32_t fmath_InitSurfaceDesc(LegacySurfaceDesc* desc, uint32_t flags, uint32_t caps)
{
    std::memset(desc, 0, sizeof(*desc));
    desc->size = sizeof(*desc);
    desc->flags = flags;
    desc->caps = caps;
    desc->pixelFormat.size = 32;
    return FMATH_OK;
}

// Expects a unit quaternion. A quarter turn about z (z = w = 0.7071) gives m[0][1] = -1 and
// m[1][0] = 1: the signs of fmath_SetAxisRotationMatrix, but the opposite of
// fmath_SetRotateZMatrix.
void fmath_MatrixFromQuaternion(LegacyMatrix* out, float x, float y, float z, float w)
{
    std::memset(out, 0, sizeof(*out));
    out->m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    out->m[0][1] = 2.0f * (x * y - w * z);
    out->m[0][2] = 2.0f * (x * z + w * y);
    out->m[1][0] = 2.0f * (x * y + w * z);
    out->m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    out->m[1][2] = 2.0f * (y * z - w * x);
    out->m[2][0] = 2.0f * (x * z - w * y);
    out->m[2][1] = 2.0f * (y * z + w * x);
    out->m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    out->m[3][3] = 1.0f;
}

void fmath_QuaternionFromMatrix(float* x, float* y, float* z, float* w, LegacyMatrix* matrix)
{
    const float (&m)[4][4] = matrix->m;
    float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f) {
        // For the identity the trace is 3, so s is 2, w becomes 1 and x, y, z become 0.
        float s = std::sqrt(trace + m[3][3]);
        *x = (m[1][2] - m[2][1]) / (2.0f * s);
        *y = (m[2][0] - m[0][2]) / (2.0f * s);
        *z = (m[0][1] - m[1][0]) / (2.0f * s);
        *w = s / 2.0f;
    }
    // The matrix is an output too: it is rebuilt from the four components, so a caller that needs
    // the original must keep a copy.
    fmath_MatrixFromQuaternion(matrix, *x, *y, *z, *w);
}

// The axis must have length 1, because it is only scaled by the half-angle sine; another length
// gives a quaternion that is not unit.
void fmath_QuaternionFromAxisAngle(float* x, float* y, float* z, float* w, const float axis[3],
                                   float angle)
{
    float s = std::sin(angle / 2.0f);
    *x = s * axis[0];
    *y = s * axis[1];
    *z = s * axis[2];
    *w = std::cos(angle / 2.0f);
}

void fmath_AxisAngleFromQuaternion(float axis[3], float* angle, float x, float y, float z,
                                   float w)
{
    *angle = 2.0f * std::acos(w);
    // For a unit quaternion this is the length of (x, y, z), so dividing by it gives a unit axis.
    // With w = 0.5 the angle is 120 degrees and the divisor 0.866. It needs w strictly between -1
    // and 1, where the sine is not 0.
    float s = std::sin(*angle / 2.0f);
    axis[0] = x / s;
    axis[1] = y / s;
    axis[2] = z / s;
}

// Expanded form of the product of a turn by a about z, b about y and c about x, in that order of
// factors for fmath_QuaternionMultiply. With b = c = 0 only z = sin(a/2) and w = cos(a/2) remain.
void fmath_QuaternionFromAngles(float* x, float* y, float* z, float* w, float a, float b,
                                float c)
{
    float sA = std::sin(a / 2.0f), cA = std::cos(a / 2.0f);
    float sB = std::sin(b / 2.0f), cB = std::cos(b / 2.0f);
    float sC = std::sin(c / 2.0f), cC = std::cos(c / 2.0f);
    *x = cA * cB * sC - sA * sB * cC;
    *y = cA * sB * cC + sA * cB * sC;
    *z = sA * cB * cC - cA * sB * sC;
    *w = cA * cB * cC + sA * sB * sC;
}

void fmath_QuaternionMultiply(float* x, float* y, float* z, float* w, const float a[4],
                              const float b[4])
{
    // Both factors are copied first, so the outputs may point into a or b.
    float ax = a[0], ay = a[1], az = a[2], aw = a[3];
    float bx = b[0], by = b[1], bz = b[2], bw = b[3];
    *x = aw * bx + ax * bw + ay * bz - az * by;
    *y = aw * by - ax * bz + ay * bw + az * bx;
    *z = aw * bz + ax * by - ay * bx + az * bw;
    *w = aw * bw - ax * bx - ay * by - az * bz;
}

void fmath_QuaternionSlerp(float* x, float* y, float* z, float* w, const float a[4],
                           const float b[4], float t)
{
    float bb[4] = {b[0], b[1], b[2], b[3]};
    float d = a[0] * bb[0] + a[1] * bb[1] + a[2] * bb[2] + a[3] * bb[3];
    // q and -q are the same rotation; flipping b when the dot product is negative makes the blend
    // take the shorter arc.
    if (d < 0.0f) {
        for (float& v : bb)
            v = -v;
        d = -d;
    }
    float wa, wb;
    // Close to d = 1 the sine of the angle nears 0 and the division would lose its precision, so
    // nearly equal rotations are blended linearly. With d = 0.5 and t = 0.5 the angle is 60
    // degrees and both weights are 0.577.
    if (1.0f - d > 0.001f) {
        float angle = std::acos(d);
        wa = std::sin((1.0f - t) * angle) / std::sin(angle);
        wb = std::sin(t * angle) / std::sin(angle);
    } else {
        wa = 1.0f - t;
        wb = t;
    }
    *x = wa * a[0] + wb * bb[0];
    *y = wa * a[1] + wb * bb[1];
    *z = wa * a[2] + wb * bb[2];
    *w = wa * a[3] + wb * bb[3];
}

int32_t fmath_MatrixInvert(LegacyMatrix* out, const LegacyMatrix* matrix)
{
    const float (&m)[4][4] = matrix->m;
    // Only matrices whose last column is 0, 0, 0, 1 are accepted, as the steps below invert just
    // the 3 x 3 part and the translation. A projection matrix is refused here.
    if (std::fabs(m[3][3] - 1.0f) > 0.001f || std::fabs(m[0][3]) > 0.001f ||
        std::fabs(m[1][3]) > 0.001f || std::fabs(m[2][3]) > 0.001f)
        return FMATH_INVALIDARG;
    float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // The upper 3 x 3 part must be invertible: its inverse is the adjugate times 1 / det.
    float inv = 1.0f / det;
    LegacyMatrix q{};
    q.m[0][0] = inv * (m[1][1] * m[2][2] - m[1][2] * m[2][1]);
    q.m[0][1] = -inv * (m[0][1] * m[2][2] - m[0][2] * m[2][1]);
    q.m[0][2] = inv * (m[0][1] * m[1][2] - m[0][2] * m[1][1]);
    q.m[1][0] = -inv * (m[1][0] * m[2][2] - m[1][2] * m[2][0]);
    q.m[1][1] = inv * (m[0][0] * m[2][2] - m[0][2] * m[2][0]);
    q.m[1][2] = -inv * (m[0][0] * m[1][2] - m[0][2] * m[1][0]);
    q.m[2][0] = inv * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    q.m[2][1] = -inv * (m[0][0] * m[2][1] - m[0][1] * m[2][0]);
    q.m[2][2] = inv * (m[0][0] * m[1][1] - m[0][1] * m[1][0]);
    // The new translation is the old one negated and carried through the inverted 3 x 3 part. A
    // scale of 2 with translation x = 10 gives q.m[0][0] = 0.5 and q.m[3][0] = -5.
    for (int c = 0; c < 3; ++c)
        q.m[3][c] = -(m[3][0] * q.m[0][c] + m[3][1] * q.m[1][c] + m[3][2] * q.m[2][c]);
    q.m[3][3] = 1.0f;
    *out = q;
    return FMATH_OK;
}

void fmath_MatrixMultiply(LegacyMatrix* out, const LegacyMatrix* a, const LegacyMatrix* b)
{
    // The product is gathered in a local, so out may be the same matrix as a or b.
    LegacyMatrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a->m[i][k] * b->m[k][j];
            r.m[i][j] = s;
        }
    *out = r;
}

int32_t fmath_TransformCoord(float out[3], const float v[3], const LegacyMatrix* matrix)
{
    const float (&m)[4][4] = matrix->m;
    // The homogeneous coordinate: 1 for affine matrices, the view depth for one from
    // fmath_SetProjectionMatrix. A point where it is almost 0 has no projected position.
    float w = v[0] * m[0][3] + v[1] * m[1][3] + v[2] * m[2][3] + m[3][3];
    if (std::fabs(w) < 0.00001f)
        return FMATH_INVALIDARG;
    // A temporary, so that out and v may be the same array.
    float r[3];
    for (int c = 0; c < 3; ++c)
        r[c] = (v[0] * m[0][c] + v[1] * m[1][c] + v[2] * m[2][c] + m[3][c]) / w;
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
    return FMATH_OK;
}

int32_t fmath_SetProjectionMatrix(LegacyMatrix* matrix, float fov, float aspect, float nearZ,
                                  float farZ)
{
    float s = std::sin(fov / 2.0f);
    // A depth span or half-angle sine near 0 would be a divisor below.
    if (std::fabs(farZ - nearZ) < 0.01f || std::fabs(s) < 0.01f)
        return FMATH_INVALIDARG;
    float c = std::cos(fov / 2.0f);
    float q = farZ / (farZ - nearZ);
    std::memset(matrix, 0, sizeof(*matrix));
    // Aspect multiplies the x scale, so it is height over width: 0.75 for a 4:3 screen. The field
    // of view is therefore the vertical one.
    matrix->m[0][0] = aspect * c / s;
    matrix->m[1][1] = c / s;
    matrix->m[2][2] = q;
    matrix->m[2][3] = 1.0f;
    // Together with q this maps nearZ to depth 0 and farZ to 1. For 1 and 101, q is 1.01: z = 1
    // gives 1.01 - 1.01 = 0, and z = 101 gives (102.01 - 1.01) / 101 = 1.
    matrix->m[3][2] = -q * nearZ;
    return FMATH_OK;
}

void fmath_SetRotateXMatrix(LegacyMatrix* matrix, float angle)
{
    Identity(matrix);
    float c = std::cos(angle), s = std::sin(angle);
    matrix->m[1][1] = matrix->m[2][2] = c;
    matrix->m[1][2] = s;
    matrix->m[2][1] = -s;
}

void fmath_SetRotateYMatrix(LegacyMatrix* matrix, float angle)
{
    Identity(matrix);
    float c = std::cos(angle), s = std::sin(angle);
    matrix->m[0][0] = matrix->m[2][2] = c;
    matrix->m[0][2] = -s;
    matrix->m[2][0] = s;
}

void fmath_SetRotateZMatrix(LegacyMatrix* matrix, float angle)
{
    Identity(matrix);
    float c = std::cos(angle), s = std::sin(angle);
    matrix->m[0][0] = matrix->m[1][1] = c;
    matrix->m[0][1] = s;
    matrix->m[1][0] = -s;
}

void fmath_SetAxisRotationMatrix(LegacyMatrix* matrix, const float axis[3], float angle)
{
    // The axis is normalised here, so its length does not matter, but it must not be zero.
    float len = Length(axis);
    float x = axis[0] / len, y = axis[1] / len, z = axis[2] / len;
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    std::memset(matrix, 0, sizeof(*matrix));
    matrix->m[0][0] = x * x * t + c;
    matrix->m[0][1] = x * y * t - z * s;
    matrix->m[0][2] = x * z * t + y * s;
    matrix->m[1][0] = x * y * t + z * s;
    matrix->m[1][1] = y * y * t + c;
    matrix->m[1][2] = y * z * t - x * s;
    matrix->m[2][0] = x * z * t - y * s;
    matrix->m[2][1] = y * z * t + x * s;
    matrix->m[2][2] = z * z * t + c;
    matrix->m[3][3] = 1.0f;
}

int32_t fmath_SetViewMatrix(LegacyMatrix* matrix, const float eye[3], const float target[3],
                            const float up[3])
{
    float view[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    float len = Length(view);
    if (len < 1e-6f)
        return FMATH_INVALIDARG;
    for (float& v : view)
        v /= len;

    // Up without its part along the view; the world y, then z axis when the
    // given up lies along the view.
    const float worldY[3] = {0.0f, 1.0f, 0.0f};
    const float worldZ[3] = {0.0f, 0.0f, 1.0f};
    const float* tries[3] = {up, worldY, worldZ};
    float u[3] = {0, 0, 0};
    float ulen = 0.0f;
    for (const float* candidate : tries) {
        // Subtracting the part along the view leaves a vector at right angles to it; a length near
        // 0 means the candidate was parallel, and the next one is tried.
        float d = Dot(candidate, view);
        for (int i = 0; i < 3; ++i)
            u[i] = candidate[i] - d * view[i];
        ulen = Length(u);
        if (ulen >= 1e-6f)
            break;
    }
    if (ulen < 1e-6f)
        return FMATH_INVALIDARG;
    for (float& v : u)
        v /= ulen;
    // Up cross view, already unit length since both are unit and perpendicular. Up y and view z
    // give right x.
    float right[3] = {u[1] * view[2] - u[2] * view[1], u[2] * view[0] - u[0] * view[2],
                      u[0] * view[1] - u[1] * view[0]};
    Identity(matrix);
    for (int r = 0; r < 3; ++r) {
        matrix->m[r][0] = right[r];
        matrix->m[r][1] = u[r];
        matrix->m[r][2] = view[r];
    }
    // Minus the eye's coordinate along each axis, so that the eye itself lands on the origin.
    matrix->m[3][0] = -Dot(right, eye);
    matrix->m[3][1] = -Dot(u, eye);
    matrix->m[3][2] = -Dot(view, eye);
    return FMATH_OK;
}

// Hands back the result it was given, so a caller can log and return in one expression.
int32_t fmath_DebugTrace(const char* file, int32_t line, int32_t result, const char* message)
{
    char text[256];
    std::snprintf(text, sizeof(text), "%s(%ld): ", file ? file : "", (long)line);
    OutputDebugStringA(text);
    // Sent apart from the formatted prefix, so the 256-byte buffer does not cut a long message.
    OutputDebugStringA(message ? message : "");
    if (result != 0) {
        // The step through uint32_t keeps a negative code at eight digits where long has 64 bits:
        // FMATH_INVALIDARG prints as 80070057.
        std::snprintf(text, sizeof(text), "(hr=%08lx)\n", (unsigned long)(uint32_t)result);
        OutputDebugStringA(text);
    }
    OutputDebugStringA("\n");
    return result;
}
