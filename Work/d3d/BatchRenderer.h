// The renderer of translucent primitives (additive and alpha-blended
// lists), created by the device initialisation.
#pragma once

#include "d3d/gpuvertex.h"

#include <cstdint>
#include <vector>

struct DeviceRecord;

class BatchRenderer {
public:
    explicit BatchRenderer(DeviceRecord* device);
    ~BatchRenderer();
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    // This frame's lists: copied to the GPU, then drawn and emptied.
    void Upload();
    void Draw();

    // Kind 1 additive, kind 2 alpha-blended: the vertices, and indices
    // relative to the vertices; any other kind changes nothing.
    void Append(int32_t kind, const std::vector<GpuVertex>& vertices, const std::vector<uint32_t>& indices);

    // This frame's lists; indices already offset into their kind's vertices.
    std::vector<GpuVertex> additiveVertices;
    std::vector<uint32_t> additiveIndices;
    std::vector<GpuVertex> blendedVertices;
    std::vector<uint32_t> blendedIndices;
    DeviceRecord* deviceRecord = nullptr;
};
