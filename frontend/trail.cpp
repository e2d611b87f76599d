// Ribbon trails. Nothing in the game feeds or draws one yet; the records and
// their arithmetic are kept as the console code had them: 32-bit integers,
// arithmetic shifts, results stored in 16 bits.
#include "frontend/trail.h"

#include "geometry.h"
#include "maths.h"
#include "matrix.h"
#include "memory.h"
#include "stub.h"

#include <cstdlib>

// Keeps a small fixed set of ribbon trails, each a list of recorded edge positions with sub-points
// filled in between them. A record is claimed by trail_Alloc, fed by trail_AddPoint, then given
// sub-points and aged by trail_Update. trail_Count bounds the records in use, so a trail must be
// allocated before it accepts points. The done flag is shared by trail_SubdivideIfLong and
// trail_Interpolate: whichever handles a segment first keeps the other from replacing its
// sub-points.
TrailRecord trail_Records[TRAIL_MAX];
int32_t trail_Count = 0;

namespace {

constexpr int32_t QUADS_SET_UP = 192;

TrailPosition& edgeOf(TrailEdges& e, int32_t edge) { return edge ? e.tip : e.base; }
TrailPosition& previousOf(TrailEdges& e, int32_t edge) { return edge ? e.previousTip : e.previousBase; }
int16_t& axisOf(TrailPosition& p, int32_t k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; }

TrailPosition stored(const FixedVec3L* v)
{
    return TrailPosition{wrap_To16(v->x), wrap_To16(v->y), wrap_To16(v->z), 0};
}
FixedVec3 shortOf(const TrailPosition& p) { return FixedVec3{p.x, p.y, p.z, 0}; }

// v pulled a quarter of the way back toward the midpoint f.
int16_t pulled(int32_t v, int32_t f) { return wrap_To16(wrap_Sub32(v, wrap_Sub32(v, f) / 4)); }

// The interpolation weights of sub-points 1 to 8.
constexpr int32_t kWeights[TRAIL_SUBPOINTS][2] = {{460, 45},   {954, 158},  {1516, 303}, {2179, 449},
                                                  {2976, 562}, {3942, 607}, {5109, 551}, {6512, 361}};

// The points a walk may touch: no more than the record holds.
int32_t pointCount(const TrailRecord* t) { return t->count < TRAIL_POINTS ? t->count : TRAIL_POINTS; }

}  // namespace

void trail_Alloc(int32_t fadeStep)
{
    if (trail_Count < 0 || trail_Count >= TRAIL_MAX)
        return;
    // The old points are not cleared; zeroing count is enough because trail_AddPoint writes a
    // point in full before counting it.
    TrailRecord& t = trail_Records[trail_Count];
    t.fadeStep = wrap_To16(fadeStep);
    t.firstLive = t.count = t.reserved = 0;
    for (TrailQuad*& quads : t.quads) {
        quads = static_cast<TrailQuad*>(memory_AllocLarge(TRAIL_QUADS, (int32_t)sizeof(TrailQuad)));
        // Only quads 0 to 191 of the 240 are set up here.
        for (int32_t i = 0; i < QUADS_SET_UP; ++i) {
            stub_InitQuadPrimitive(&quads[i]);
            stub_SetSemiTransparent(&quads[i], 1);
            for (TrailQuadCorner& c : quads[i].corners)
                c.r = c.g = c.b = 128;
        }
    }
    trail_Count += 1;
}

void trail_Reset() { trail_Count = 0; }

int32_t trail_AddPoint(int32_t index, const FixedVec3L* base, const FixedVec3L* tip, const FixedVec3L* previousBase,
                       const FixedVec3L* previousTip)
{
    if (index < 0 || index >= trail_Count || index >= TRAIL_MAX || !base || !tip || !previousBase || !previousTip)
        return 0;
    TrailRecord& t = trail_Records[index];
    // A full trail switches to the faster step of 24 on the first refused point; each accepted
    // call puts it back to 16, replacing the step given to trail_Alloc.
    if (t.count >= TRAIL_RECORDED || t.count < 0) {
        t.fadeStep = 24;
        return 0;
    }
    t.fadeStep = 16;
    if (t.count >= 1) {
        TrailEdges& last = t.points[t.count - 1].edges;
        const FixedVec3 lastBase = shortOf(last.base), lastTip = shortOf(last.tip);
        // The last point is overwritten in place, keeping its fade and previous positions. No
        // finished segment depends on its base or tip, since both subdivision walks stop short of
        // it. The 1 returned here is also the answer for a trail's very first point.
        if (util_DistanceShortInt(&lastTip, tip) < 4) {
            last.base = stored(base);
            last.tip = stored(tip);
            return 1;
        }
        // The tip moved but the base hardly did, so the old point takes the new base and both
        // points share it, as when an edge pivots about its base.
        if (util_DistanceShortInt(&lastBase, base) < 4)
            last.base = stored(base);
    }
    TrailPoint& p = t.points[t.count];
    p.fade = 255;
    p.done = 0;
    p.edges = TrailEdges{stored(base), stored(tip), stored(previousBase), stored(previousTip)};
    for (TrailQuad* quads : t.quads)
        if (quads) {
            // count still holds the new point's index here, so this must come before the
            // increment.
            TrailQuadCorner& c = quads[t.count].corners[0];
            c.r = c.g = c.b = 96;
        }
    t.count = (int16_t)(t.count + 1);
    return t.count;
}

void trail_Subdivide(TrailRecord* trail, int32_t first, int32_t edge)
{
    // Only the array bound is checked, not count; the caller must make sure all four points are
    // recorded.
    if (!trail || first < 0 || first + 3 >= TRAIL_POINTS)
        return;
    TrailPoint* r = &trail->points[first];
    for (int32_t k = 0; k < 3; ++k) {
        // All four values are read before anything is written, because the ends of the segment are
        // replaced below.
        const int32_t g = axisOf(edgeOf(r[0].edges, edge), k), d = axisOf(edgeOf(r[1].edges, edge), k);
        const int32_t e = axisOf(edgeOf(r[2].edges, edge), k), h = axisOf(edgeOf(r[3].edges, edge), k);
        const int32_t f = (d + e) / 2;
        const int32_t m = 3 * d - 3 * e + h - g, t2 = 4 * e + 2 * g, t5 = 5 * d;
        auto curve = [&](int32_t a) {
            int32_t v = wrap_Mul32(m, a) >> 12;
            v = wrap_Mul32(wrap_Add32(v, t2 - h - t5), a) >> 12;
            v = wrap_Mul32(wrap_Add32(v, e - g), a) >> 12;
            return wrap_Add32(d, v);
        };
        // 455 is about 4096 / 9, so the eight sub-points sit at ninths of the segment, from 455 to
        // 3640.
        for (int32_t n = 1; n <= TRAIL_SUBPOINTS; ++n)
            axisOf(edgeOf(r[1].sub[n - 1], edge), k) = pulled(curve(n * 455), f);
        const int32_t end = curve(4096);
        // Moving the recorded points themselves means the next segment's call starts from shifted
        // values, so the result depends on the order of the calls.
        axisOf(edgeOf(r[1].edges, edge), k) = pulled(d, f);
        axisOf(edgeOf(r[2].edges, edge), k) = pulled(end, f);
    }
}

void trail_SubdivideIfLong(TrailRecord* t)
{
    if (!t || t->count - t->firstLive < 4 || t->count <= 4)
        return;
    const int32_t count = pointCount(t);
    // Subdividing segment i uses points i - 1 to i + 2. With 5 points only i = 1 runs, using
    // points 0 to 3.
    for (int32_t i = 1; i <= count - 4; ++i) {
        TrailPoint& p = t->points[i];
        const FixedVec3 a = shortOf(p.edges.tip), b = shortOf(t->points[i + 1].edges.tip);
        // A short segment is not marked done, so it is measured again next time and stays open to
        // trail_Interpolate.
        if (p.done == 1 || util_DistanceShort(&a, &b) < 64)
            continue;
        trail_Subdivide(t, i - 1, 0);
        trail_Subdivide(t, i - 1, 1);
        p.done = 1;
    }
}

void trail_Interpolate(TrailRecord* t)
{
    if (!t || t->count - t->firstLive < 3 || t->count <= 2)
        return;
    const int32_t count = pointCount(t);
    // Each segment looks two points ahead, so the newest two points wait for later ones. With 3
    // points only k = 0 is filled.
    for (int32_t k = 0; k <= count - 3; ++k) {
        TrailPoint& p = t->points[k];
        if (p.done == 1)
            continue;
        for (int32_t edge = 0; edge < 2; ++edge)
            for (int32_t axis = 0; axis < 3; ++axis) {
                const int32_t s1 = axisOf(edgeOf(p.edges, edge), axis);
                const int32_t s2 = axisOf(edgeOf(t->points[k + 1].edges, edge), axis);
                const int32_t c = axisOf(previousOf(t->points[k + 1].edges, edge), axis);
                const int32_t q = axisOf(previousOf(t->points[k + 2].edges, edge), axis);
                for (int32_t n = 1; n <= TRAIL_SUBPOINTS; ++n) {
                    const int32_t s = n <= 5 ? s1 : s2;
                    const int32_t sum = wrap_Add32(wrap_Sub32(c * kWeights[n - 1][0], q * kWeights[n - 1][1]), s);
                    axisOf(edgeOf(p.sub[n - 1], edge), axis) = wrap_To16(sum >> 12);
                }
            }
        p.done = 1;
    }
}

void trail_Update()
{
    gte_PushMatrix();
    for (int32_t i = 0; i < trail_Count && i < TRAIL_MAX; ++i) {
        TrailRecord& t = trail_Records[i];
        // Two live points are enough to age a trail, though trail_Interpolate does nothing below
        // three.
        if (t.firstLive + 1 < t.count) {
            trail_Interpolate(&t);
            trail_AgePoints(&t);
        }
    }
    gte_PopMatrix();
}

void trail_SmoothSubPoints(TrailPoint* point, int32_t edge)
{
    if (!point)
        return;
    TrailPosition before[TRAIL_SUBPOINTS];
    for (int32_t n = 0; n < TRAIL_SUBPOINTS; ++n)
        before[n] = edgeOf(point->sub[n], edge);
    // Each sub-point moves at most one step and the eighth never changes. On one axis 0, 10, 30
    // becomes 10, 10, 30: the gap of 10 closes, the gap of 20 stays.
    for (int32_t n = 0; n + 1 < TRAIL_SUBPOINTS; ++n)
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t next = axisOf(before[n + 1], k);
            if (std::abs(next - axisOf(before[n], k)) < 16)
                axisOf(edgeOf(point->sub[n], edge), k) = (int16_t)next;
        }
}

// The same polynomial as in trail_Subdivide, evaluated by nested multiplication with a shift after
// each product, but returned in 32 bits. The shifts round down while the divisions truncate toward
// zero: with p1 = 100, p2 = 200 and t = 0 the midpoint is 150, -50 / 4 gives -12, and the answer
// is 112.
int32_t trail_CurveBlend(int32_t p0, int32_t p1, int32_t p2, int32_t p3, int32_t t)
{
    const int32_t cubic = wrap_Add32(wrap_Sub32(wrap_Mul32(3, wrap_Sub32(p1, p2)), p0), p3);
    const int32_t square =
        wrap_Sub32(wrap_Sub32(wrap_Add32(wrap_Mul32(2, p0), wrap_Mul32(4, p2)), wrap_Mul32(5, p1)), p3);
    int32_t v = wrap_Mul32(cubic, t) >> 12;
    v = wrap_Mul32(wrap_Add32(v, square), t) >> 12;
    v = wrap_Mul32(wrap_Add32(v, wrap_Sub32(p2, p0)), t) >> 12;
    v = wrap_Add32(p1, v);
    return wrap_Sub32(v, wrap_Sub32(v, wrap_Add32(p1, p2) / 2) / 4);
}

int32_t trail_HermiteBlend(int32_t p0, int32_t p1, int32_t t0, int32_t t1, int32_t t)
{
    // The weights are in 4.12 and h00 + h01 is 4096. At t = 2048, t2 is 1024 and t3 is 512, so h00
    // and h01 are both 2048 and h10 and h11 are 512 and -512; equal tangents cancel and 100 and
    // 200 blend to 150.
    const int32_t t2 = wrap_Mul32(t, t) >> 12, t3 = wrap_Mul32(t2, t) >> 12;
    const int32_t h00 = wrap_Add32(wrap_Sub32(wrap_Mul32(2, t3), wrap_Mul32(3, t2)), 4096);
    const int32_t h01 = wrap_Sub32(wrap_Mul32(3, t2), wrap_Mul32(2, t3));
    const int32_t h10 = wrap_Add32(wrap_Sub32(t3, wrap_Mul32(2, t2)), t);
    const int32_t h11 = wrap_Sub32(t3, t2);
    // The products are summed at full precision and shifted once at the end, so an end value must
    // stay below 524288 in magnitude for its product with a weight of 4096 to fit in 32 bits.
    int32_t sum = wrap_Add32(wrap_Mul32(h00, p0), wrap_Mul32(h01, p1));
    sum = wrap_Add32(sum, wrap_Add32(wrap_Mul32(h10, t0), wrap_Mul32(h11, t1)));
    return sum >> 12;
}
