/*
 * Checks the matrix routines: building and combining rotations, applying them to short, integer,
 * float and packed points, projecting to the screen, and saving matrices on a stack. A matrix is
 * nine floats by rows plus an integer translation. Some calls take the matrix as an argument,
 * while others read global registers that must be loaded first, so the fixture clears those before
 * each test. Many expectations depend on where a fraction is dropped, which makes the order of
 * multiply, truncate and translate part of what is checked.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "matrix.h"

namespace {

// The nine floats are given row by row; the translation defaults to zero.
TransformMatrix make(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, float a8,
                     int32_t tx = 0, int32_t ty = 0, int32_t tz = 0)
{
    TransformMatrix m{{{a0, a1, a2}, {a3, a4, a5}, {a6, a7, a8}}, {tx, ty, tz}};
    return m;
}

// The registers and the stack are globals shared by all the tests here, so without this clearing a
// matrix loaded by one test would reach the next.
class MatrixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&ViewRegisters, 0, sizeof ViewRegisters);
        std::memset(&BatchRegisters, 0, sizeof BatchRegisters);
        std::memset(&MatrixStack, 0, sizeof MatrixStack);
        std::memset(&StackedMatrix, 0, sizeof StackedMatrix);
    }
};

TEST_F(MatrixTest, AnglesBuildRotations)
{
    TransformMatrix m;
    FixedVec3 zero{0, 0, 0, 0};
    math_MatrixFromAngles(&zero, &m);
    TransformMatrix id = make(1, 0, 0, 0, 1, 0, 0, 0, 1);
    // A byte comparison also rejects a negative zero. As m was never initialised, it shows too
    // that the call writes the translation.
    EXPECT_EQ(std::memcmp(&m, &id, sizeof m), 0);

    util_IdentityMatrix(&m);
    m.t[0] = 5;
    math_RotateMatrixY(1024, &m);
    // The quarter turn does not give a cosine of exactly 0, so this tiny value stays in the matrix
    // and is compared exactly.
    const float c = -2.1894786641496466e-06f;  // cosine of the converted quarter turn
    EXPECT_EQ(m.m[0][0], c);
    EXPECT_EQ(m.m[0][2], 1.0f);
    EXPECT_EQ(m.m[2][0], -1.0f);
    EXPECT_EQ(m.m[2][2], c);
    EXPECT_EQ(m.m[1][1], 1.0f);
    EXPECT_EQ(m.t[0], 5);  // translation untouched

    // The two angle orders: Rx*Ry*Rz and Rz*Ry*Rx.
    FixedVec3 ang{300, -700, 1100, 0};
    // Each single-axis rotation starts from the identity, and ab holds the half-finished product.
    // The product is written as nine consecutive floats, so it can go either to a matrix's first
    // row or to a plain array.
    TransformMatrix rx, ry, rz, ab;
    util_IdentityMatrix(&rx);
    math_RotateMatrixX(ang.x, &rx);
    util_IdentityMatrix(&ry);
    math_RotateMatrixY(ang.y, &ry);
    util_IdentityMatrix(&rz);
    math_RotateMatrixZ(ang.z, &rz);
    float xyz[9], zyx[9];
    math_MulMatrixTo(&rx, &ry, ab.m[0]);
    math_MulMatrixTo(&ab, &rz, xyz);
    math_MulMatrixTo(&rz, &ry, ab.m[0]);
    math_MulMatrixTo(&ab, &rx, zyx);
    TransformMatrix fa, fb;
    math_MatrixFromAngles(&ang, &fa);
    math_MatrixFromAnglesXYZ(&ang, &fb);
    // A tolerance is used because the chained products round at more steps than a direct build.
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(fa.m[i / 3][i % 3], xyz[i], 1e-6f) << i;
        EXPECT_NEAR(fb.m[i / 3][i % 3], zyx[i], 1e-6f) << i;
    }
    // A pure rotation of a float angle matches the premultiplied one.
    TransformMatrix pr = make(9, 9, 9, 9, 9, 9, 9, 9, 9, 1, 2, 3);
    // The nines show that this call replaces the rotation instead of multiplying into it, while
    // the translation stays.
    math_RotationZ(&pr, 1100.0f);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(pr.m[i / 3][i % 3], rz.m[i / 3][i % 3], 1e-5f);
    EXPECT_EQ(pr.t[2], 3);
}

TEST_F(MatrixTest, IntegerApplicationTruncatesBeforeTranslating)
{
    TransformMatrix m = make(-0.7f, 0, 0, 0.5f, 0, 0, 0, 0, 1.5f, 10, 20, 30);
    FixedVec3 v{1, 0, 0, 0};
    FixedVec3 w{-3, 0, 3, 0};
    FloatVector f;
    FixedVec3L r;
    FloatVector nopersp;
    // Integer: trunc(-0.7) = 0, trunc(0.5) = 0, then + t.
    math_ProjectShortNoPersp(&m, &v, &nopersp);
    // Adding the translation first would give 9.3, which truncates to 9, not 10.
    EXPECT_EQ(nopersp.x, 10.0f);
    EXPECT_EQ(nopersp.y, 20.0f);
    // The float form keeps the fraction, giving 9.3 and 20.5 for the same point.
    math_XformShortToFloat(&m, &v, &f, 1);
    EXPECT_EQ(f.x, -0.7f + 10.0f);
    EXPECT_EQ(f.y, 20.5f);
    // Toward zero, not down: -3 * 0.5 = -1.5 gives -1; 3 * 1.5 = 4.5 gives 4.
    math_RotateShortToInt(&m, &w, &r);
    // The rotate calls leave the translation out: x is -3 * -0.7 = 2.1, cut to 2, without the 10.
    EXPECT_EQ(r.x, 2);  // 2.1
    EXPECT_EQ(r.y, -1);
    EXPECT_EQ(r.z, 4);
    FixedVec3 s;
    math_RotateShort(&m, &w, &s);
    EXPECT_EQ(s.y, -1);

    // Row products sum left to right in single precision.
    TransformMatrix ones = make(1, 1, 1, 0, 0, 0, 0, 0, 0);
    // Near 100000000 neighbouring floats are 8 apart, so adding 1 is lost and the sum ends at 0.
    // Exact or reordered addition would give 1.
    FixedVec3L big{100000000, 1, -100000000};
    math_RotateInt(&ones, &big, &r);
    EXPECT_EQ(r.x, 0);
    FixedVec3L p{1, 2, 4};
    // Only the third row and its translation count here: 4 * 1.5 + 30 = 36.
    EXPECT_EQ(math_ViewDepth(&m, &p), 36.0f);
}

TEST_F(MatrixTest, BatchTransformsOfPackedWords)
{
    // x = -1, y = 5, z = -512.
    const uint32_t words[2] = {0x200017FFu, 0x00000000u};
    // The x translation is 65541, too large for 16 bits, which separates the short output from the
    // wider ones: -1 added to it gives 4 in a short and 65540 in the others.
    TransformMatrix m = make(1, 0, 0, 0, 1, 0, 0, 0, 1, 0x10005, 2, 3);
    math_SetBatchMatrix(&m);
    FixedVec3 out[2];
    math_XformPackedToShort(words, 2, out, 22);
    EXPECT_EQ(out[0].x, 4);  // the translation's low 16 bits: 5
    EXPECT_EQ(out[0].y, 7);
    EXPECT_EQ(out[0].z, -509);
    EXPECT_EQ(out[1].x, 5);
    math_XformPackedToShort(words, 1, out, 19);
    EXPECT_EQ(out[0].x, -3);
    EXPECT_EQ(out[0].y, 49);  // 5 * 8 + x's top bits 7, + 2
    EXPECT_EQ(out[0].z, -4093);
    // The integer output advances four words per point; the 99s mark the word that is skipped.
    int32_t slots[8] = {0, 0, 0, 99, 0, 0, 0, 99};
    math_BatchPackedToInt(words, 2, slots, 22);
    EXPECT_EQ(slots[0], 0x10004);  // the full translation
    EXPECT_EQ(slots[3], 99);       // fourth word untouched
    FloatVector fo;
    math_BatchPackedToFloat(words, 1, &fo, 22);
    EXPECT_EQ(fo.x, 65540.0f);
    EXPECT_EQ(fo.z, -509.0f);

    // A null matrix leaves the earlier translation in place. A null translation clears it and
    // leaves the 1.0 in the rotation.
    math_SetBatchMatrix(nullptr);
    EXPECT_EQ(BatchRegisters.t[0], 0x10005);
    math_SetBatchTranslation(nullptr);
    EXPECT_EQ(BatchRegisters.t[0], 0);
    EXPECT_EQ(BatchRegisters.m[0][0], 1.0f);
    FixedVec3L t{7, 8, 9};
    math_SetBatchTranslation(&t);
    EXPECT_EQ(BatchRegisters.t[2], 9);

    // The batch translation is (7, 8, 9) by now, so m has to be set again. This call takes no
    // shift, and y = 5 + 2 = 7 shows that no bits of x leak in; a shift of 19 would give 49.
    gte_LoadMatrix(&m);
    math_SetBatchMatrix(&m);
    gte_XformPackedToFloat(words, 1, &fo);
    EXPECT_EQ(fo.x, 65540.0f);
    EXPECT_EQ(fo.y, 7.0f);
}

TEST_F(MatrixTest, ProjectionScreenWords)
{
    util_IdentityMatrix(&ViewRegisters);
    // Each word holds y in the upper 16 bits and x in the lower. The centre is (320, 240) and the
    // scale is 460 / depth, so at depth 1 an x of 100 becomes 46000 + 320 = 46320, or 0xB4F0. A
    // negative x must not borrow from y: -680 leaves the upper half at 0x00F0.
    struct Case {
        FixedVec3 p;
        uint32_t word;
    } cases[] = {
        {{100, 0, 0, 0}, 0x00F0B4F0u},      // depth 0 projects at depth 1
        {{100, 0, -50, 0}, 0x00F0B4F0u},    // and so does a point behind
        {{100, -100, 460, 0}, 0x008C01A4u}, // scale 1: (420, 140)
        {{-100, 50, 920, 0}, 0x0109010Eu},  // scale 1/2: (270, 265)
        {{-1000, 0, 460, 0}, 0x00F0FD58u},  // x -680 in the lower half
        {{0, -1000, 460, 0}, 0xFD080140u},  // y -760 in the upper half
    };
    FixedVec3 in[6];
    uint32_t out[6];
    for (int i = 0; i < 6; ++i) in[i] = cases[i].p;
    // The result is 0 even though two of the points have a depth of 0 or less.
    EXPECT_EQ(math_ProjectShortBatch(in, out, 6), 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], cases[i].word) << i;

    // The view register's translation and truncation apply first.
    ViewRegisters = make(0.5f, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 460);
    FixedVec3 odd{201, 0, 0, 0};  // 100.5 -> 100
    // The translation brings the depth to 460, so the scale is 1 and x lands at 320 + 100 = 420.
    math_ProjectShortBatch(&odd, out, 1);
    EXPECT_EQ(out[0], 0x00F001A4u);

    FloatVector v[2];
    FixedVec3 pts[2] = {{3, 4, -500, 0}, {3, 4, 5, 0}};
    math_XformShortToView(pts, v, 2);
    // x is 1.5 cut to 1. The first point's depth, -500 + 460 = -40, is raised to 1, while the
    // second keeps 465.
    EXPECT_EQ(v[0].x, 1.0f);
    EXPECT_EQ(v[0].y, 4.0f);
    EXPECT_EQ(v[0].z, 1.0f);
    EXPECT_EQ(v[1].z, 465.0f);

    TransformMatrix id;
    util_IdentityMatrix(&id);
    FloatVector fp{100, -100, 460}, fo;
    EXPECT_EQ(math_ProjectFloat(&id, &fp, &fo), 0);
    EXPECT_EQ(fo.x, 420.0f);
    // The depth comes out divided by 10240 instead of as a plain distance.
    EXPECT_EQ(fo.z, 460.0f / 10240.0f);
    fp.z = 0.5f;
    // Unlike the batch call, this one reports a point that is too near: depth 0.5 returns 1.
    EXPECT_EQ(math_ProjectFloat(&id, &fp, &fo), 1);
}

TEST_F(MatrixTest, StackStaysInsideItsDepth)
{
    TransformMatrix a = make(1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3);
    TransformMatrix b = make(9, 8, 7, 6, 5, 4, 3, 2, 1, 4, 5, 6);
    // Pop of an empty stack changes nothing.
    StackedMatrix = a;
    gte_PopMatrix();
    EXPECT_EQ(std::memcmp(&StackedMatrix, &a, sizeof a), 0);
    EXPECT_EQ(MatrixStack.count, 0);
    // Every entry receives a, so when b is pushed onto the full stack, finding a still in the last
    // entry proves that nothing was overwritten.
    for (int i = 0; i < MATRIX_STACK_DEPTH; ++i) gte_PushMatrix();
    EXPECT_EQ(MatrixStack.count, MATRIX_STACK_DEPTH);
    StackedMatrix = b;
    gte_PushMatrix();  // full: nothing happens
    EXPECT_EQ(MatrixStack.count, MATRIX_STACK_DEPTH);
    EXPECT_EQ(std::memcmp(&MatrixStack.entries[MATRIX_STACK_DEPTH - 1], &a, sizeof a), 0);
    gte_PopMatrix();
    EXPECT_EQ(std::memcmp(&StackedMatrix, &a, sizeof a), 0);
    EXPECT_EQ(MatrixStack.count, MATRIX_STACK_DEPTH - 1);
    // The stack is left empty, as the next test finds it.
    while (MatrixStack.count > 0)
        gte_PopMatrix();
}

TEST_F(MatrixTest, ScaleTransposeAndProducts)
{
    TransformMatrix m = make(1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 1, 1);
    // The factors are 1.0, 0.5 and -2.0, one per column: 5 * 0.5 = 2.5 and 6 * -2 = -12. Scaling
    // by rows would halve the whole middle row.
    FixedVec3L s{4096, 2048, -8192};
    math_ScaleMatrix(&m, &s);
    EXPECT_EQ(m.m[1][0], 4.0f);
    EXPECT_EQ(m.m[1][1], 2.5f);
    EXPECT_EQ(m.m[1][2], -12.0f);
    TransformMatrix t;
    // The source is just nine floats with no translation, and the result's translation is set to
    // zero.
    math_TransposeTo(m.m[0], &t);
    EXPECT_EQ(t.m[0][1], 4.0f);
    EXPECT_EQ(t.t[0], 0);
    TransformMatrix a = make(1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 5, 5);
    // Both arguments are the same matrix, so its old values must be read before they are
    // overwritten: 1 + 8 + 21 = 30 and 21 + 48 + 81 = 150. The translation takes no part.
    math_MulMatrixInPlace(&a, &a);
    EXPECT_EQ(a.m[0][0], 30.0f);
    EXPECT_EQ(a.m[2][2], 150.0f);
    EXPECT_EQ(a.t[0], 5);
}

}  // namespace
