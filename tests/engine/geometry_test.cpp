/*
 * Pins the exact results of the geometry helpers: distances, box tests, angles, rotation,
 * normalising, transposing and planes. Most of them work on integers, so the expected values also
 * fix the rounding direction and the wrap of large inputs. A full turn is 4096 units, and a
 * normalised vector has length 4096. The tests share no data, but the rotation helper has to leave
 * the global MatrixStack empty.
 */
#include <gtest/gtest.h>

#include "geometry.h"
#include "matrix.h"

namespace {

TEST(Geometry, PointToSegment)
{
    FixedVec3L a{0, 0, 0}, b{100, 0, 0};
    struct Case {
        FixedVec3L p;
        int32_t dist;
    } cases[] = {
        {{0, 0, 0}, 0}, {{100, 0, 0}, 0}, {{50, 30, 0}, 30}, {{-1, 0, 0}, -1}, {{101, 0, 0}, -1},
        {{20, 0, -40}, 40},
    };
    // The answer -1 means that p lies beyond an end of the segment, as x = -1 and x = 101 do on 0
    // to 100. The ends themselves count as inside.
    for (const Case& c : cases) EXPECT_EQ(util_PointSegmentDistance(&c.p, &a, &b), c.dist) << c.p.x;
    // Only the low 16 bits of the positions form the segment; the final
    // distance takes p's full components, and 65536 squared wraps to 0.
    FixedVec3L a2{0x10000, 0, 0}, b2{0x10064, 0, 0}, p2{0x10032, 30, 0}, p3{0x20032, 0, 40};
    // Both points project to 50 in the low 16 bits. The full x differences are 65536 and 131072,
    // whose squares are multiples of 2^32, so only 30 and 40 remain.
    EXPECT_EQ(util_PointSegmentDistance(&p2, &a2, &b2), 30);
    EXPECT_EQ(util_PointSegmentDistance(&p3, &a2, &b2), 40);
}

TEST(Geometry, BoxesAndCubes)
{
    FixedVec3L a{100, 100, 100}, b{0, 0, 0};
    struct Case {
        FixedVec3L p;
        int32_t inBox;
    } cases[] = {
        {{50, 50, 50}, 1}, {{109, 50, 50}, 1}, {{110, 50, 50}, 0}, {{-9, 50, 50}, 1},
        {{-10, 50, 50}, 0}, {{50, 50, 110}, 0}, {{50, -10, 50}, 0},
    };
    for (const Case& c : cases) {
        // The margin of 10 is exclusive: 109 is inside a box that ends at 100, and 110 is not.
        EXPECT_EQ(util_PointInBox(10, &c.p, &a, &b), c.inBox) << c.p.x << "," << c.p.y << "," << c.p.z;
        // The corners may come in either order.
        EXPECT_EQ(util_PointInBox(10, &c.p, &b, &a), c.inBox);
    }
    FixedVec3L o{0, 0, 0};
    for (FixedVec3L d : {FixedVec3L{5, 0, 0}, FixedVec3L{0, -5, 0}, FixedVec3L{0, 0, 5}}) {
        // Unlike the box margin, this limit is inclusive: an offset of 5 is within 5.
        EXPECT_EQ(util_WithinCube(&o, &d, 5), 1);
        EXPECT_EQ(util_WithinCube(&o, &d, 4), 0);
    }
    FloatVector fa{0, 0, 0}, fb{0.5f, -0.5f, 0.25f};
    EXPECT_EQ(util_WithinCubeFloat(&fa, &fb, 0.5f), 1);
    EXPECT_EQ(util_WithinCubeFloat(&fa, &fb, 0.4f), 0);
    // The roots are cut, not rounded up: 173.2 gives 173 and 141.4 gives 141.
    EXPECT_EQ(util_Distance(&o, &a), 173);
    EXPECT_EQ(util_DistanceXZ(&o, &a), 141);
}

TEST(Geometry, AnglesOfDirections)
{
    struct Case {
        FixedVec3L d;
        int16_t pitch, yaw;
    } cases[] = {
        {{0, 0, 100}, 0, 0},     {{100, 0, 0}, 0, 1023}, {{0, 100, 0}, -1023, 0},
        {{0, 0, -100}, 0, 2047}, {{100, 0, 100}, 0, 511}, {{0, -100, 100}, 511, 0},
    };
    // A quarter turn comes out as 1023, not 1024, and a half turn as 2047. Positive y gives
    // negative pitch.
    for (const Case& c : cases) {
        FixedVec3 out{9, 9, 9, 9};
        util_AnglesFromVector(&out, &c.d);
        EXPECT_EQ(out.x, c.pitch) << c.d.x << "," << c.d.y << "," << c.d.z;
        EXPECT_EQ(out.y, c.yaw);
        EXPECT_EQ(out.z, 0);
        FixedVec3 s{(int16_t)c.d.x, (int16_t)c.d.y, (int16_t)c.d.z, 0};
        util_AnglesFromShort(&out, &s);
        EXPECT_EQ(out.x, c.pitch);
        EXPECT_EQ(out.y, c.yaw);
    }
}

TEST(Geometry, RotateAboutYAndNormalise)
{
    struct Case {
        int32_t angle;
        FixedVec3L in, out;
    } cases[] = {
        {1024, {100, 0, 0}, {0, 0, -100}},
        {0, {123, -45, 678}, {123, -45, 678}},
        {2048, {100, 7, 0}, {-100, 7, 0}},
    };
    for (const Case& c : cases) {
        FixedVec3L out;
        util_RotateY(c.angle, &c.in, &out);
        EXPECT_EQ(out.x, c.out.x) << c.angle;
        EXPECT_EQ(out.y, c.out.y) << c.angle;
        EXPECT_EQ(out.z, c.out.z) << c.angle;
    }
    EXPECT_EQ(MatrixStack.count, 0);

    FixedVec3L in{8192, 0, 0}, out;
    EXPECT_EQ(util_NormaliseIntSafe(&in, &out), 8192);
    EXPECT_EQ(out.x, 4096);
    // Past 8192 the return value is no longer the true length: 8193 answers 4096, its half rounded
    // down, while the output still has length 4096.
    in.x = 8193;
    EXPECT_EQ(util_NormaliseIntSafe(&in, &out), 4096);
    EXPECT_EQ(out.x, 4096);

    FixedVec3 v{-1, 100, 4096, 0};
    // The scale is in 4096ths, so 100 * 1 / 4096 gives 0 and 4096 gives 1.
    util_ScaleShortInPlace(&v, 1);
    EXPECT_EQ(v.x, -1);  // toward minus infinity
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, 1);
}

TEST(Geometry, TransposeInPlaceInvertsARotation)
{
    TransformMatrix src;
    FixedVec3 ang{300, 1500, -800, 0};
    math_MatrixFromAngles(&ang, &src);
    src.t[0] = 77;
    TransformMatrix t = src;
    // Source and destination are the same matrix, so the helper must not read a cell it has
    // already overwritten.
    util_TransposeRotation(&t, &t);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(t.m[i][j], src.m[j][i]);
    EXPECT_EQ(t.t[0], 77);
    FloatVector p{100, -250, 40}, q, back;
    math_RotateFloat(&src, &p, &q);
    math_RotateFloat(&t, &q, &back);
    EXPECT_NEAR(back.x, 100.0f, 1e-3f);
    EXPECT_NEAR(back.y, -250.0f, 1e-3f);
    EXPECT_NEAR(back.z, 40.0f, 1e-3f);
}

TEST(Geometry, Planes)
{
    FixedVec3L p0{0, 10, 0}, p1{0, 10, 1}, p2{1, 10, 0};
    IntPlane pl;
    // The order of the points sets the normal's sign: (0,0,1) x (1,0,0) = (0,1,0). d is the normal
    // times a point, here 10.
    util_PlaneFromPoints(&p0, &p1, &p2, &pl);
    EXPECT_EQ(pl.nx, 0);
    EXPECT_EQ(pl.ny, 1);
    EXPECT_EQ(pl.nz, 0);
    EXPECT_EQ(pl.d, 10);
    FixedVec3L o{5, 50, 5};
    FixedVec3 down{0, -2, 0, 0}, hit;
    // The ray falls from y 50 to y 10 at 2 per step, which makes 20 steps.
    EXPECT_EQ(util_RayPlaneShort(&o, &down, &pl, &hit), 20);
    EXPECT_EQ(hit.y, 10);
    FixedVec3 flat{1, 0, 0, 0};
    // A ray parallel to the plane never meets it and answers 0.
    EXPECT_EQ(util_RayPlaneShort(&o, &flat, &pl, &hit), 0);
    EXPECT_EQ(hit.x, 5);
}

}  // namespace
