// Ribbon trails: the swept positions of a moving edge (a blade's base and
// tip), recorded per frame, subdivided, and faded out with age.
#pragma once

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
