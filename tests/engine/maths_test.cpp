/*
 * Holds the fixed-point and float helpers of maths.h to exact results, with 4096 standing for 1.0
 * and, in angles, for a full turn. Tables of inputs and expected outputs run through loops, and
 * several stream the input into the failure message so that the bad row can be found. The expected
 * values fix truncation, wrap-around and zero input to the last unit, so even a more accurate
 * formula can fail here. Some outputs are filled with marker values first, to show what a call
 * writes and what it leaves alone.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "maths.h"

namespace {

uint32_t bits(float f)
{
    // Copying the bytes exposes the exact pattern, so a difference in the last mantissa bit shows
    // up, and it avoids reading a float through an integer pointer.
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST(FixedMultiply, RoundsTowardZeroOrMinusInfinity)
{
    // The two roundings differ only for negative products with a fraction: -4095 * 4095 / 4096 is
    // about -4094.0002, which gives -4094 toward zero and -4095 when shifted. Exact quotients such
    // as -6144 agree.
    struct Case {
        int32_t a, b, toZero, toMinusInf;
    } cases[] = {
        {-1, 1, 0, -1},
        {1, 1, 0, 0},
        {-6144, 4096, -6144, -6144},
        {4095, 4095, 4094, 4094},
        {-4095, 4095, -4094, -4095},
        {INT32_MAX, 2, 0, -1},   // the product wraps to -2
        {65536, 65536, 0, 0},    // the product wraps to 0
        {INT32_MIN, 1, -524288, -524288},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(math_MulFixed(c.a, c.b), c.toZero) << c.a << " * " << c.b;
        EXPECT_EQ(math_MulFixedShift(c.a, c.b), c.toMinusInf) << c.a << " * " << c.b;
    }
}

TEST(FixedScalar, SineCosineAndSquareRoot)
{
    // A quarter turn is 1024. The peaks are 4095, not 4096, except for the cosine of angle 0; a
    // whole turn of 4096 gives 4095, so the two angles are not interchangeable.
    struct Trig {
        int32_t angle, sine, cosine;
    } trig[] = {
        {0, 0, 4096},     {512, 2896, 2896}, {1024, 4095, 0},   {2048, 0, -4095},
        {3072, -4095, 0}, {4095, -6, 4095},  {4096, 0, 4095},   {-1024, -4095, 0},
    };
    for (const Trig& t : trig) {
        EXPECT_EQ(math_Sin(t.angle), t.sine) << t.angle;
        EXPECT_EQ(math_Cos(t.angle), t.cosine) << t.angle;
    }
    // Roots are cut to whole numbers: 46340 squared still fits below INT32_MAX and 46341 squared
    // does not. A negative input gives INT32_MIN, which math_LengthShort also returns when its sum
    // wraps.
    struct Root {
        int32_t n, root;
    } roots[] = {{0, 0}, {1, 1}, {15, 3}, {16, 4}, {INT32_MAX, 46340}, {-1, INT32_MIN}};
    for (const Root& r : roots) EXPECT_EQ(math_Sqrt(r.n), r.root) << r.n;
}

TEST(FixedScalar, Atan2InEveryOctant)
{
    // The first argument acts as y and the second as x. Negating a nonzero first argument negates
    // the angle, and on the axes the result stops one short: 1023 for a quarter turn, 2047 for a
    // half.
    struct Case {
        int32_t a, b, angle;
    } cases[] = {
        {0, 1, 0},      {1, 2, 302},    {1, 1, 511},      {2, 1, 721},     {1, 0, 1023},
        {2, -1, 1326},  {1, -2, 1745},  {0, -1, 2047},    {-1, -2, -1745}, {-2, -1, -1326},
        {-1, 0, -1023}, {-2, 1, -721},  {-1, 2, -302},    {0, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(math_Atan2(c.a, c.b), c.angle) << c.a << "," << c.b;
}

TEST(FixedScalar, ColourBlends)
{
    // The weight w is in 256ths and belongs to a, with 256 - w going to b. At 128 the top byte
    // 0xFF becomes 127.5, cut to 0x7F.
    struct Case {
        uint32_t a, b;
        int32_t w;
        uint32_t out;
    } cases[] = {
        {0xFF102030, 0x00000000, 256, 0xFF102030},
        {0xFF102030, 0x11223344, 0, 0x11223344},
        {0xFF102030, 0x00000000, 128, 0x7F081018},
        {0x000000FF, 0x00000000, 512, 0x000001FE},  // blue is not cut: it spills
        {0x00FF0000, 0x00000000, 512, 0x00FE0000},  // red is cut to 8 bits
    };
    for (const Case& c : cases) EXPECT_EQ(math_BlendColour(c.a, c.b, c.w), c.out) << std::hex << c.a;
    // Here the weight is in 4096ths, so 2048 is the same half as 128 above.
    EXPECT_EQ(math_BlendColourFixed(0xFF102030, 0, 2048), 0x7F081018u);
    // A zero divisor gives the same result as a divisor of 1.
    EXPECT_EQ(math_DivFixed(3, 0), 3 << 12);
    EXPECT_EQ(math_DivFixed(-3, 2), -6144);
}

TEST(FixedVectors, IntegerNormalisers)
{
    // The nines show that a zero vector has zeros written to x, y and z, rather than leaving the
    // output as it was.
    FixedVec3 out{9, 9, 9, 77};
    EXPECT_EQ(math_NormaliseIntToUnit(0, 0, 0, &out), 0);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, 0);
    EXPECT_EQ(out.pad, 77);  // the fourth word is not written
    // 3 * 4096 / 5 = 2457.6 and 4 * 4096 / 5 = 3276.8, both truncated.
    EXPECT_EQ(math_NormaliseIntToUnit(3, 4, 0, &out), 5);
    EXPECT_EQ(out.x, 2457);
    EXPECT_EQ(out.y, 3276);

    // The length is the truncated root, so (1, 1, 1) has length 1.
    FixedVec3L in{1, 1, 1}, o{};
    EXPECT_EQ(math_NormaliseInt(&in, &o), 1);
    EXPECT_EQ(o.x, 4096);
    EXPECT_EQ(o.z, 4096);
    in = {0, 0, 0};
    EXPECT_EQ(math_NormaliseInt(&in, &o), 0);
    EXPECT_EQ(o.x, 0);

    // This form does write the fourth word, setting it to 0. With a null output it still returns
    // the length.
    int32_t four[4] = {5, 5, 5, 5};
    EXPECT_EQ(math_NormaliseIntFloat(0, -30, 40, four), 50);
    EXPECT_EQ(four[0], 0);
    EXPECT_EQ(four[1], -2457);
    EXPECT_EQ(four[2], 3276);
    EXPECT_EQ(four[3], 0);
    EXPECT_EQ(math_NormaliseIntFloat(0, -30, 40, nullptr), 50);

    // A huge input is halved until it fits 15 bits.
    EXPECT_EQ(math_NormaliseIntToShort(100000, 0, 0, &out), 25000);
    // The returned length belongs to the halved vector: 100000 becomes 50000, then 25000. The
    // direction is unaffected, so x is still 1.0.
    EXPECT_EQ(out.x, 4096);
}

TEST(FixedVectors, ShortNormaliseHalvesTheSourceInPlace)
{
    // Callers that need the source afterwards must copy it, since a large component is halved in
    // the caller's own vector. The small vector w below comes back unchanged.
    FixedVec3 v{-32768, 0, 0, 0}, out{};
    EXPECT_EQ(math_NormaliseShort(&v, &out), 16384);
    EXPECT_EQ(v.x, -16384);
    EXPECT_EQ(out.x, -4096);
    EXPECT_EQ(out.y, 0);

    FixedVec3 w{100, 100, 0, 0};
    EXPECT_EQ(math_NormaliseShort(&w, &out), 141);
    EXPECT_EQ(out.x, 2904);  // 100 * 4096 / 141, truncated
    EXPECT_EQ(w.x, 100);
}

TEST(FixedVectors, ShortProductsAndWrap)
{
    FixedVec3 a{4095, -2048, 100, 0}, b{-1, 4096, 32767, 0};
    // -4095/4096 -> 0, -2048, 100*32767/4096 = 799.97 -> 799
    EXPECT_EQ(math_DotShort(&a, &b), 0 - 2048 + 799);
    FixedVec3 big{32767, -32768, 0, 0}, one{1, 1, 0, 0}, out{};
    // -32768 - 1 = -32769 does not fit 16 bits and comes out as 32767; nothing is clamped.
    math_SubShort(&big, &one, &out);
    EXPECT_EQ(out.x, 32766);
    EXPECT_EQ(out.y, 32767);  // 16-bit wrap
    FixedVec3 s{-1, 3, 8193, 0};
    // 2048 is one half: -0.5 becomes 0, 1.5 becomes 1 and 4096.5 becomes 4096. Rounding down would
    // turn the first into -1.
    math_ScaleShort(&s, 2048, &out);
    EXPECT_EQ(out.x, 0);  // toward zero
    EXPECT_EQ(out.y, 1);
    EXPECT_EQ(out.z, 4096);
    FixedVec3 sq{32767, 32767, 32767, 0};
    EXPECT_EQ(math_LengthShort(&sq), INT32_MIN);  // the 32-bit sum wraps negative
}

TEST(FloatVectors, NormalisersKeepTheirPrecision)
{
    // Each pass runs one of the three normalisers on a zero vector. The first works in place, so
    // its result is read from z and not from out.
    for (int op = 0; op < 3; ++op) {
        FloatVector z{0, 0, 0}, out{7, 7, 7};
        float len = op == 0 ? math_NormaliseFloat(&z) : op == 1 ? math_NormaliseFloatTo(&z, &out)
                                                                : math_NormaliseFloat3(0, 0, 0, &out);
        EXPECT_EQ(len, 0.0f);
        if (op == 0) {
            EXPECT_EQ(z.x, 0.0f);
        } else {
            EXPECT_EQ(out.x, 0.0f);
            EXPECT_EQ(out.z, 0.0f);
        }
    }
    // The in-place form multiplies in double, the others in single.
    FloatVector v{1, 1, 2}, out{};
    math_NormaliseFloatTo(&v, &out);
    EXPECT_EQ(bits(out.x), 0x3ED105EBu);
    EXPECT_EQ(bits(out.z), 0x3F5105EBu);
    // This call has to come last because it overwrites v, the input of the call above. Its results
    // differ from the earlier ones by one in the last mantissa bit.
    math_NormaliseFloat(&v);
    EXPECT_EQ(bits(v.x), 0x3ED105ECu);
    EXPECT_EQ(bits(v.z), 0x3F5105ECu);
}

TEST(FixedVectors, SegmentDistance)
{
    FixedVec3 a{0, 0, 0, 0}, b{100, 0, 0, 0};
    // Both end points count as inside, while one unit past either end gives -1. The segment runs
    // along x from the origin, so the foot's x equals the distance along it, which is also stored
    // in pad.
    struct Case {
        FixedVec3 c;
        int32_t result;
        int16_t along;
    } cases[] = {
        {{50, 30, 0, 0}, 900, 50},
        {{0, 0, 0, 0}, 0, 0},
        {{100, 0, 0, 0}, 0, 100},
        {{-1, 0, 0, 0}, -1, -1},
        {{101, 0, 0, 0}, -1, -1},
    };
    for (const Case& c : cases) {
        FixedVec3 out{-7, -7, -7, -7};
        EXPECT_EQ(math_SegmentDistSqShort(&a, &b, &c.c, &out), c.result) << c.c.x;
        if (c.result >= 0) {
            EXPECT_EQ(out.x, c.along);
            EXPECT_EQ(out.y, 0);
            EXPECT_EQ(out.pad, c.along);
        } else {
            EXPECT_EQ(out.x, -7);  // untouched
        }
    }
    // A direction segment: t goes over the first two words.
    FixedVec3 dir{4096, 0, 0, 100}, c{70, 30, 0, 0}, out{-7, -7, -7, -7};
    // The direction's x of 4096 is 1.0 and its fourth word is 100, where the end point above had
    // 0. The point lies 70 along it and 30 off, hence 900.
    EXPECT_EQ(math_SegmentDistSqShort(&a, &dir, &c, &out), 900);
    int32_t t;
    // The distance is one 32-bit value laid over the 16-bit x and y, so it is copied out whole; z
    // keeps its marker.
    std::memcpy(&t, &out.x, 4);
    EXPECT_EQ(t, 70);
    EXPECT_EQ(out.z, -7);
    // A far end point is halved: the length used is the halved one.
    FixedVec3 fa{-20000, 0, 0, 0}, fb{20000, 0, 0, 0}, inside{0, 5, 0, 0}, beyond{1000, 0, 0, 0};
    EXPECT_EQ(math_SegmentDistSqShort(&fa, &fb, &inside, nullptr), 25);
    // The ends are 40000 apart, halved to 20000. The point at x = 0 is exactly 20000 along and
    // still counts, while x = 1000 is 21000 along and is refused.
    EXPECT_EQ(math_SegmentDistSqShort(&fa, &fb, &beyond, nullptr), -1);
}

TEST(PackedWords, FieldsUnpackSigned)
{
    // x = -1, y = 5, z = -512; bits 30 and 31 play no part. With the right
    // shift 19 the three low bits of a field carry the top bits of the field
    // below it (here y's carry x's 7).
    for (uint32_t word : {0x200017FFu, 0xE00017FFu}) {
        FixedVec3 v{};
        math_UnpackPacked(word, &v);
        EXPECT_EQ(v.x, -8);
        EXPECT_EQ(v.y, 47);
        EXPECT_EQ(v.z, -4096);
        // A right shift of 22 keeps exactly the ten bits of a field, so no neighbour's bits leak
        // in and -1 stays -1 instead of -8.
        EXPECT_EQ(math_PackedField(word, PACKED_X, 22), -1);
        EXPECT_EQ(math_PackedField(word, PACKED_Z, 22), -512);
    }
}

}  // namespace
