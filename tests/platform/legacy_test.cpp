/*
 * Checks the error-name table, the format-string filter, the release of device mode lists, and the
 * float helpers for records, matrices and quaternions. Most cases compare a call with a literal;
 * the matrix cases also feed one helper's result into another, so an inverse or a conversion is
 * judged by what it gives when used. The format replacement letter and the device table are shared
 * state, which the tests set and put back themselves.
 */
#include "d3d/d3dlegacy.h"
#include "host/fmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace {

TEST(ErrorNamesTest, TableAndLookups)
{
    std::set<int32_t> codes;
    int rows = 0;
    // The row with code 0 ends the table and is not counted in ERROR_NAME_ROWS. Code 0 therefore
    // has no name of its own and gets the fallback text in the cases below.
    for (const ErrorNameRow* r = ErrorNameTable; r->code != 0; ++r, ++rows) {
        // insert reports false for a code already seen, so a duplicate row fails here.
        EXPECT_TRUE(codes.insert(r->code).second) << std::hex << r->code;
        uint32_t c = (uint32_t)r->code;
        bool facility = c >= 0x88760005u && c <= 0x88760836u;
        bool generic = c == 0x80004005u || c == 0x80070057u || c == 0x8007000Eu ||
                       c == 0x80004001u || c == 0x800401F0u;
        EXPECT_TRUE(facility || generic) << std::hex << c;
        ASSERT_NE(r->text, nullptr);
        EXPECT_TRUE(r->text[0] >= 'A' && r->text[0] <= 'Z') << r->text;
        for (const char* p = r->text + 1; *p; ++p)
            EXPECT_FALSE(*p >= 'A' && *p <= 'Z') << r->text;
    }
    EXPECT_EQ(rows, ERROR_NAME_ROWS);

    struct Case {
        uint32_t code;
        const char* name;
    };
    const Case cases[] = {
        {0x88760005, "Alreadyinitialized"}, {0x80004005, "Generic"},
        {0x80070057, "Invalidparams"},      {0x8007000E, "Outofmemory"},
        {0x8876017C, "Outofvideomemory"},   {0x887602C1, "Invalid_device"},
        {0x88760834, "Invalidstateblock"},  {0x88760836, "Notinbeginstateblock"},
        {0x800401F0, "Notinitialized"},     {0x887A0005, "?Noerror?"},
        {0x82000001, "?Noerror?"},          {0, "?Noerror?"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(host_ErrorName((int32_t)c.code), c.name) << std::hex << c.code;
}

TEST(ErrorNamesTest, ErrorLineNamesTheCodeAndItsLow15Bits)
{
    testing::internal::CaptureStderr();
    host_ErrorLine((int32_t)0x80004005, "Create", 734, "Work\\wHook");
    host_ErrorLine((int32_t)0x887A0005, "Create", 12, "f");
    // The number printed comes from the low bits of the code: 0x80004005 leaves 0x4005, which is
    // 16389, and 0x887A0005 leaves 5. The name lookup still uses the whole code, and the "Create"
    // argument does not appear in the line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Work\\wHook(734): err 16389 - Generic\nf(12): err 5 - ?Noerror?\n");
}

TEST(SafeFormatTest, NConversionsNeverReachTheFormatter)
{
    host_FormatReplacement = 'd';
    struct Case {
        std::string in, out;
    };
    // The letter is replaced even after an escaped percent sign, so "%%n" becomes "%%d". Flags and
    // widths stay, a lone percent at the end is kept, and a long format is cut to 255 characters.
    const Case cases[] = {
        {"%5n", "%5d"},          {"%%n", "%%d"},     {"ab%", "ab%"},
        {"%s then %n", "%s then %d"}, {"%ln!", "%ld!"}, {"no n here", "no n here"},
        {std::string(300, 'x'), std::string(255, 'x')},
    };
    for (const Case& c : cases) {
        char out[SAFE_FORMAT_SIZE];
        host_SanitizeFormat(c.in.c_str(), out);
        EXPECT_EQ(std::string(out), c.out) << c.in;
    }

    char text[64];
    int value = 42;
    // The %n is turned into %d, so it still uses up the pointer argument and 7 stays matched with
    // the second conversion. The digits printed for the pointer are not predictable, hence the
    // check of the tail only.
    host_SafeFormat(text, sizeof(text), "%n|%d|end", &value, 7);
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(std::string(text).ends_with("|7|end")) << text;
    char small[4];
    // The full text "v=12345" does not fit: four bytes hold three characters and the terminator.
    host_SafeFormat(small, sizeof(small), "v=%d", 12345);
    EXPECT_STREQ(small, "v=1");

    // Set with no output; a letter that would write or read through the
    // argument is refused.
    host_SafeFormat(nullptr, 0, "x");
    EXPECT_EQ(host_FormatReplacement, 'x');
    host_SafeFormat(nullptr, 0, "n");
    host_SafeFormat(nullptr, 0, "s");
    EXPECT_EQ(host_FormatReplacement, 'x');
    // The refused letters left 'x' in place; the shared setting goes back to 'd' for whatever runs
    // next.
    host_FormatReplacement = 'd';
}

TEST(LegacyDevicesTest, ReleaseFreesModeLists)
{
    legacy_ReleaseDeviceModes();  // empty table: nothing happens
    legacy_DeviceTable[0].modes = std::malloc(136);
    // The count decides how many entries are visited, so it must be 1 for entry 0 to be released.
    legacy_DeviceCount = 1;
    legacy_ReleaseDeviceModes();
    EXPECT_EQ(legacy_DeviceTable[0].modes, nullptr);
    legacy_DeviceCount = 0;
}

void ExpectMatrixNear(const LegacyMatrix& a, const LegacyMatrix& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-5f) << i << "," << j;
}

LegacyMatrix Identity()
{
    // The braces zero all sixteen elements; the loop sets the diagonal only.
    LegacyMatrix m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

TEST(FloatHelpersTest, RecordsAndMatrices)
{
    LegacyMaterial mat;
    // Fills the record with bytes that make huge floats, so the zeros expected below must have
    // been written by the call.
    std::memset(&mat, 0x7F, sizeof(mat));
    fmath_InitMaterial(&mat, 1, 1, 1, 1);
    EXPECT_EQ(mat.diffuse.a, 1.0f);
    EXPECT_EQ(mat.ambient.r, 1.0f);
    EXPECT_EQ(mat.specular.r, 0.0f);
    EXPECT_EQ(mat.power, 0.0f);

    LegacyLight light;
    EXPECT_EQ(fmath_InitLight(&light, 3, 1, 2, 3), 0);
    EXPECT_EQ(light.type, 3u);
    EXPECT_EQ(light.direction[2], 3.0f);
    EXPECT_EQ(light.specular.a, 0.0f);
    EXPECT_EQ(light.attenuation[0], 1.0f);
    EXPECT_GT(light.range, 1e19f);

    LegacySurfaceDesc desc;
    EXPECT_EQ(fmath_InitSurfaceDesc(&desc, 7, 0x200), 0);
    EXPECT_EQ(desc.size, 136u);
    EXPECT_EQ(desc.pixelFormat.size, 32u);

    // Rotation and translation, inverted, multiply back to the identity.
    LegacyMatrix r, inv, prod;
    const float axis[3] = {1, 2, 3};
    fmath_SetAxisRotationMatrix(&r, axis, 0.7f);
    r.m[3][0] = 5;
    r.m[3][1] = -2;
    r.m[3][2] = 9;
    ASSERT_EQ(fmath_MatrixInvert(&inv, &r), 0);
    fmath_MatrixMultiply(&prod, &r, &inv);
    ExpectMatrixNear(prod, Identity());
    LegacyMatrix projective = r;
    // An element in the fourth column makes the matrix more than a rotation with a translation,
    // and the inverse refuses it.
    projective.m[0][3] = 0.5f;
    EXPECT_EQ(fmath_MatrixInvert(&inv, &projective), FMATH_INVALIDARG);

    // A quaternion of a rotation about z gives the z rotation matrix.
    float q[4];
    const float zAxis[3] = {0, 0, 1};
    fmath_QuaternionFromAxisAngle(&q[0], &q[1], &q[2], &q[3], zAxis, 0.5f);
    LegacyMatrix fromQ, rz;
    fmath_MatrixFromQuaternion(&fromQ, q[0], q[1], q[2], q[3]);
    // The angle signs differ: the matrix made from the quaternion for +0.5 equals the one this
    // helper builds for -0.5.
    fmath_SetRotateZMatrix(&rz, -0.5f);
    ExpectMatrixNear(fromQ, rz);
    float back[4];
    fmath_QuaternionFromMatrix(&back[0], &back[1], &back[2], &back[3], &fromQ);
    // The two conversions use opposite conventions: the way back gives the
    // conjugate.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(back[i], -q[i], 1e-5f);
    EXPECT_NEAR(back[3], q[3], 1e-5f);
    float s[4];
    const float id[4] = {0, 0, 0, 1};
    // At weight 1 the interpolation must arrive at its second quaternion, q.
    fmath_QuaternionSlerp(&s[0], &s[1], &s[2], &s[3], id, q, 1.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(s[i], q[i], 1e-5f);
    // Multiplying by the identity gives q from either side, so this does not pin down the order of
    // the factors.
    fmath_QuaternionMultiply(&s[0], &s[1], &s[2], &s[3], q, id);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(s[i], q[i], 1e-6f);
}

TEST(FloatHelpersTest, ViewProjectionAndFailures)
{
    LegacyMatrix v;
    const float eye[3] = {0, 0, -10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    ASSERT_EQ(fmath_SetViewMatrix(&v, eye, target, up), 0);
    float p[3];
    const float origin[3] = {0, 0, 0};
    ASSERT_EQ(fmath_TransformCoord(p, origin, &v), 0);
    // The eye is at z -10 and looks toward +z, so the origin lies at a positive depth of 10.
    EXPECT_NEAR(p[2], 10.0f, 1e-5f);
    const float upAlongView[3] = {0, 0, 1};
    EXPECT_EQ(fmath_SetViewMatrix(&v, eye, target, upAlongView), 0);  // falls back to y
    EXPECT_NEAR(v.m[1][1], 1.0f, 1e-6f);
    // With the eye on the target there is no viewing direction, and unlike a bad up vector this
    // has no fallback.
    EXPECT_EQ(fmath_SetViewMatrix(&v, eye, eye, up), FMATH_INVALIDARG);

    LegacyMatrix proj;
    // A quarter-turn field of view gives a scale of cot(45 degrees) = 1. With planes at 1 and 101
    // the depth factor is 101 / 100 = 1.01, and the offset in m[3][2] is minus that times the near
    // distance, -1.01.
    ASSERT_EQ(fmath_SetProjectionMatrix(&proj, 1.5707964f, 1.0f, 1.0f, 101.0f), 0);
    EXPECT_NEAR(proj.m[1][1], 1.0f, 1e-5f);
    EXPECT_EQ(proj.m[2][3], 1.0f);
    EXPECT_NEAR(proj.m[3][2], -1.01f, 1e-5f);
    // Planes only 0.001 apart are refused, as is the zero field of view below.
    EXPECT_EQ(fmath_SetProjectionMatrix(&proj, 1.0f, 1.0f, 5.0f, 5.001f), FMATH_INVALIDARG);
    EXPECT_EQ(fmath_SetProjectionMatrix(&proj, 0.0f, 1.0f, 1.0f, 10.0f), FMATH_INVALIDARG);
    // A zero matrix gives the point a w of 0, which it cannot be divided by.
    LegacyMatrix zero{};
    EXPECT_EQ(fmath_TransformCoord(p, origin, &zero), FMATH_INVALIDARG);

    testing::internal::CaptureStderr();
    EXPECT_EQ(fmath_DebugTrace("a.cpp", 3, (int32_t)0x80004005, "msg"), (int32_t)0x80004005);
    EXPECT_EQ(fmath_DebugTrace("a.cpp", 4, 0, "ok"), 0);
    // A failing code is added in hexadecimal and followed by an extra blank line; a zero code
    // prints the message alone. Both calls return the code they were given.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "a.cpp(3): msg(hr=80004005)\n\na.cpp(4): ok\n");
}

} // namespace
