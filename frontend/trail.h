// Ribbon trails: the swept positions of a moving edge (a blade's base and
// tip), recorded per frame, subdivided, and faded out with age.
#pragma once

#include "types.h"

#include <cstdint>

struct TrailPosition {
    int16_t x, y, z, spare;
};

// The four positions of a recorded point or of one of its sub-points.
struct TrailEdges {
    TrailPosition base, tip, previousBase, previousTip;
};

constexpr int32_t TRAIL_SUBPOINTS = 8;

struct TrailPoint {
    TrailEdges edges;
    int16_t fade; // 255 when recorded
    int16_t done; // 1 once the segment from here is subdivided
    TrailEdges sub[TRAIL_SUBPOINTS]; // sub-points 1 to 8; base and tip only
};

// A quad primitive of the console layout; only the colours are written.
struct TrailQuadCorner {
    uint8_t r, g, b, code;
    int16_t x, y;
};
struct TrailQuad {
    uint32_t link;
    TrailQuadCorner corners[4];
};
static_assert(sizeof(TrailQuad) == 36, "trail quads are 36 bytes");

constexpr int32_t TRAIL_POINTS = 48;
constexpr int32_t TRAIL_QUADS = 240;

struct TrailRecord {
    TrailPoint points[TRAIL_POINTS];
    TrailQuad* quads[2]; // one array per draw buffer
    int16_t firstLive;
    int16_t count;
    int16_t reserved;
    int16_t fadeStep;
};

// Lowers each live point's fade by the fade step; expired points advance the
// first live index, and a trail whose points have all expired is emptied.
void trail_AgePoints(TrailRecord* trail);

constexpr int32_t TRAIL_MAX = 3;
// Points a trail records before it only fades.
constexpr int32_t TRAIL_RECORDED = 24;
extern TrailRecord trail_Records[TRAIL_MAX];
extern int32_t trail_Count;

// Sets up the next trail (at most three) with its two quad arrays from
// pool 2; the fade step is the given one.
void trail_Alloc(int32_t fadeStep);
// Forgets every trail; their quad arrays go with the pool at the level start.
void trail_Reset();
// Records the edge's base and tip (and their previous positions) on trail
// `index`. Answers the new point count; 1 when the tip moved less than 4 and
// the last point took the new base and tip; 0 once 24 points are recorded
// or for a trail not made.
int32_t trail_AddPoint(int32_t index, const FixedVec3L* base, const FixedVec3L* tip, const FixedVec3L* previousBase,
                       const FixedVec3L* previousTip);
// Subdivides every segment whose tips lie 64 or more apart.
void trail_SubdivideIfLong(TrailRecord* trail);
// The cubic subdivision of the segment from point first + 1 to first + 2
// of one edge (0 base, 1 tip) over points first .. first + 3.
void trail_Subdivide(TrailRecord* trail, int32_t first, int32_t edge);
// Sub-points of every segment not yet done from the previous positions.
void trail_Interpolate(TrailRecord* trail);
// Interpolates and ages every trail with more than one live point.
void trail_Update();
// Pulls each of the eight sub-points of one edge (0 base, 1 tip) of a point
// onto the next one where they lie less than 16 apart on an axis.
void trail_SmoothSubPoints(TrailPoint* point, int32_t edge);
// Blends in 4.12 (t from 0 to 4096): the smoothed curve through p1 and p2
// of four values, and the cubic Hermite blend of p0, p1 with the tangents
// t0, t1.
int32_t trail_CurveBlend(int32_t p0, int32_t p1, int32_t p2, int32_t p3, int32_t t);
int32_t trail_HermiteBlend(int32_t p0, int32_t p1, int32_t t0, int32_t t1, int32_t t);
