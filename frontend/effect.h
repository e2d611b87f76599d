// The effects runtime: the quads that effects and the HUD draw.
#pragma once

#include "types.h"

#include <cstdint>

// Quad flags; bits 16-31 carry the element flags.
constexpr uint32_t QUAD_FINISHED = 0x1;
constexpr uint32_t QUAD_SCREEN = 0x2;
constexpr uint32_t QUAD_WORLD = 0x4;
constexpr uint32_t QUAD_BILLBOARD = 0x8;
constexpr uint32_t QUAD_HIDDEN = 0x40;
constexpr uint32_t QUAD_TURNED = 0x100;   // billboard turned 112.5 degrees about y
constexpr uint32_t QUAD_FLAT = 0x200;     // billboard laid in the horizontal plane
constexpr uint32_t QUAD_COUNTER = 0x800;  // never drawn; finished when its counter is 0

struct EffectQuadVertex {
    float x, y, z;
    int16_t alpha;  // vertices 0-2: the brightness (0's is drawn); vertex 3: the roll angle
};

// Corners top-left, top-right, bottom-left, bottom-right: billboard offsets
// from the centre, world coordinates, or screen pixels in x and y.
struct EffectQuad {
    EffectQuad* next;
    uint32_t flags;
    MaterialHandle material;  // none: not drawn
    EffectQuadVertex vertices[4];
    FloatVector centre;       // a billboard's world centre
    int16_t colourIndex;      // into EffectColourTable; outside it means 0
    int16_t counter;          // a counter quad's count (the second corner's y is not used then)
};

// A screen-space quad over {x, y} to {x + width, y + height}; a new one
// when quad is none.
EffectQuad* effect_InitScreenQuad(EffectQuad* quad, int32_t material, int32_t x, int32_t y, int32_t width,
                                  int32_t height, int32_t colourIndex);
