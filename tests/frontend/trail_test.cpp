// Ribbon trails: making them, recording points, the cubic subdivision and
// the interpolation from previous positions (values worked out by hand),
// smoothing and the blends.
#include "frontend/trail.h"

#include "memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class TrailTest : public testing::Test {
protected:
    void SetUp() override
    {
        memory_UninstallAllForTesting();
        memory_Init();
        trail_Reset();
        std::memset(trail_Records, 0, sizeof trail_Records);
    }
    void TearDown() override { trail_Reset(); }

    // Trail 0 with points whose base and tip x take the values.
    static TrailRecord& WithXs(const std::vector<int16_t>& base, const std::vector<int16_t>& tip)
    {
        TrailRecord& t = trail_Records[0];
        t.count = (int16_t)base.size();
        for (size_t i = 0; i < base.size(); ++i) {
            t.points[i].edges.base.x = base[i];
            t.points[i].edges.tip.x = tip[i];
        }
        return t;
    }
};

TEST_F(TrailTest, AtMostThreeTrailsAreMadeEachWithTwoQuadArraysFromPoolTwo)
{
    const uint32_t before = memory_PoolTable[2].free;
    for (int i = 0; i < 4; ++i)
        trail_Alloc(10 + i);
    EXPECT_EQ(trail_Count, 3);
    EXPECT_EQ(before - memory_PoolTable[2].free, 6u * TRAIL_QUADS * 36u);
    for (int i = 0; i < 3; ++i) {
        const TrailRecord& t = trail_Records[i];
        EXPECT_EQ(t.fadeStep, 10 + i);
        EXPECT_EQ(t.count, 0);
        for (TrailQuad* q : t.quads) {
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(memory_PoolOf(q), 2);
            EXPECT_EQ(q[191].corners[3].g, 128);
        }
    }
    EXPECT_EQ(trail_Records[0].quads[0][0].corners[0].r, 128);
    trail_Reset();
    EXPECT_EQ(trail_Count, 0);
}

TEST_F(TrailTest, PointsAreRecordedReplacedOrRefused)
{
    trail_Alloc(0);
    const FixedVec3L zero{0, 0, 0};
    auto add = [&](int32_t bx, int32_t tx) {
        const FixedVec3L base{bx, 0, 0}, tip{tx, 100, 0};
        return trail_AddPoint(0, &base, &tip, &zero, &zero);
    };
    TrailRecord& t = trail_Records[0];
    EXPECT_EQ(add(70000, 0), 1);
    EXPECT_EQ(t.points[0].edges.base.x, 70000 - 65536);  // stored in 16 bits
    EXPECT_EQ(t.points[0].fade, 255);
    EXPECT_EQ(t.points[0].done, 0);
    EXPECT_EQ(t.fadeStep, 16);
    EXPECT_EQ(t.quads[0][0].corners[0].r, 96);
    EXPECT_EQ(t.quads[1][0].corners[0].b, 96);
    EXPECT_EQ(t.quads[0][0].corners[1].r, 128);
    // A tip that moved less than 4: the last point takes the new base and tip.
    EXPECT_EQ(add(100, 3), 1);
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(t.points[0].edges.base.x, 100);
    EXPECT_EQ(t.points[0].edges.tip.x, 3);
    // A base that moved less than 4 with a tip that moved: both.
    EXPECT_EQ(add(102, 50), 2);
    EXPECT_EQ(t.points[0].edges.base.x, 102);
    EXPECT_EQ(t.points[0].edges.tip.x, 3);
    EXPECT_EQ(t.points[1].edges.tip.x, 50);
    for (int i = 2; i < 24; ++i)
        EXPECT_EQ(add(1000 * i, 1000 * i), i + 1);
    // The 25th point is refused and the trail fades faster.
    EXPECT_EQ(add(99999, 88888), 0);
    EXPECT_EQ(t.count, 24);
    EXPECT_EQ(t.fadeStep, 24);
    // Trails not made.
    for (int32_t index : {-1, 1, 3}) {
        const FixedVec3L p{5, 5, 5};
        EXPECT_EQ(trail_AddPoint(index, &p, &p, &p, &p), 0);
    }
    EXPECT_EQ(trail_Records[1].count, 0);
}

TEST_F(TrailTest, SubdivisionFollowsTheCubicAndPullsTowardTheMidpoint)
{
    struct Case {
        const char* what;
        int16_t g, d, e, h;
        int16_t sub[8];
        int16_t start, end;
    } cases[] = {
        {"a straight run", 0, 100, 200, 300, {129, 145, 162, 179, 196, 213, 229, 246}, 112, 263},
        // Shifts round toward minus infinity: (-540 x 1820) >> 12 is -240.
        {"a bend", 40, -60, 100, -20, {-29, -6, 26, 62, 101, 137, 167, 189}, -40, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrailRecord& t = trail_Records[0];
        std::memset(&t, 0, sizeof t);
        const int16_t v[4] = {c.g, c.d, c.e, c.h};
        for (int i = 0; i < 4; ++i) {
            t.points[3 + i].edges.tip.z = v[i];
            t.points[3 + i].edges.base.z = 7;
        }
        trail_Subdivide(&t, 3, 1);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(t.points[4].sub[k].tip.z, c.sub[k]) << k;
        EXPECT_EQ(t.points[4].edges.tip.z, c.start);
        EXPECT_EQ(t.points[5].edges.tip.z, c.end);
        EXPECT_EQ(t.points[3].edges.tip.z, c.g);
        EXPECT_EQ(t.points[6].edges.tip.z, c.h);
        EXPECT_EQ(t.points[4].sub[0].base.z, 0);  // the other edge untouched
    }
    // Segments past the record are not touched.
    trail_Subdivide(&trail_Records[0], TRAIL_POINTS - 3, 0);
    trail_Subdivide(&trail_Records[0], -1, 0);
}

TEST_F(TrailTest, OnlyLongSegmentsOfLongEnoughTrailsAreSubdivided)
{
    // Tips 64 apart between points 1 and 2, 10 apart between 2 and 3.
    TrailRecord& t = WithXs({0, 0, 0, 0, 0, 0}, {0, 100, 164, 174, 300, 400});
    trail_SubdivideIfLong(&t);
    EXPECT_EQ(t.points[1].done, 1);
    EXPECT_EQ(t.points[2].done, 0);
    EXPECT_NE(t.points[1].sub[0].tip.x, 0);
    EXPECT_EQ(t.points[2].sub[0].tip.x, 0);

    // Four points: neither subdivided nor, from live point 2, interpolated.
    std::memset(&t, 0, sizeof t);
    TrailRecord& four = WithXs({0, 0, 0, 0}, {0, 100, 200, 300});
    trail_SubdivideIfLong(&four);
    four.firstLive = 2;
    trail_Interpolate(&four);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(four.points[i].done, 0) << i;
}

TEST_F(TrailTest, InterpolationWeighsThePreviousPositions)
{
    TrailRecord& t = trail_Records[0];
    t.count = 3;
    t.points[0].edges.base.y = 100;     // s1
    t.points[1].edges.base.y = -100;    // s2
    t.points[1].edges.previousBase.y = 1000;
    t.points[2].edges.previousBase.y = -500;
    t.points[1].done = 1;
    trail_Interpolate(&t);
    const int16_t expected[8] = {117, 252, 407, 586, 795, 1036, 1314, 1633};
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(t.points[0].sub[n].base.y, expected[n]) << n;
    EXPECT_EQ(t.points[0].done, 1);
    EXPECT_EQ(t.points[0].sub[0].tip.y, 0);  // its tip edge had nothing
    // Done points are left as they are.
    t.points[0].sub[0].base.y = 5;
    trail_Interpolate(&t);
    EXPECT_EQ(t.points[0].sub[0].base.y, 5);
}

TEST_F(TrailTest, UpdateInterpolatesAndAgesTrailsWithMoreThanOneLivePoint)
{
    trail_Alloc(100);
    trail_Alloc(100);
    TrailRecord& live = trail_Records[0];
    live.count = 3;
    for (int i = 0; i < 3; ++i)
        live.points[i].fade = 255;
    TrailRecord& single = trail_Records[1];
    single.count = 1;
    single.points[0].fade = 255;
    trail_Update();
    EXPECT_EQ(live.points[0].done, 1);
    EXPECT_EQ(live.points[0].fade, 155);
    EXPECT_EQ(single.points[0].fade, 255);
}

TEST_F(TrailTest, SmoothingAndBlends)
{
    TrailPoint p{};
    const int16_t xs[8] = {0, 10, 40, 45, 100, 110, 111, 200};
    for (int n = 0; n < 8; ++n)
        p.sub[n].tip.x = xs[n];
    trail_SmoothSubPoints(&p, 1);
    const int16_t smoothed[8] = {10, 10, 45, 45, 110, 111, 111, 200};
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(p.sub[n].tip.x, smoothed[n]) << n;

    // The curve blend is the subdivision's curve.
    EXPECT_EQ(trail_CurveBlend(0, 100, 200, 300, 0), 112);
    EXPECT_EQ(trail_CurveBlend(0, 100, 200, 300, 455), 129);
    EXPECT_EQ(trail_CurveBlend(40, -60, 100, -20, 1820), 62);
    EXPECT_EQ(trail_CurveBlend(40, -60, 100, -20, 4096), 200);
    // Hermite: the ends, and the middle of a flat start and end.
    EXPECT_EQ(trail_HermiteBlend(300, -700, 5000, 9000, 0), 300);
    EXPECT_EQ(trail_HermiteBlend(300, -700, 0, 0, 4096), -700);
    EXPECT_EQ(trail_HermiteBlend(0, 4096, 0, 0, 2048), 2048);
    EXPECT_EQ(trail_HermiteBlend(0, 0, 4096, 0, 2048), 512);
}

} // namespace
