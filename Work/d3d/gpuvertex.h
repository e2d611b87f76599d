// The one vertex format of the renderer: primitives, level meshes and the
// batch renderer all write it, and every pipeline's input layout reads it.
#pragma once

#include <cstdint>

struct GpuVertex {
    float position[4];
    float colour[4];     // r, g, b, a, each 0 to 1
    float uv[2];
    uint32_t textureIndex;  // the texture's slot in the shader-resource heap
    float uv2[2];        // 0 for primitives; a texture scroll rate on level meshes
};
static_assert(sizeof(GpuVertex) == 52, "GpuVertex is 52 bytes");
