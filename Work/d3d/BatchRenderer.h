// The renderer of translucent primitives (additive and alpha-blended
// lists), created by the device initialisation.
#pragma once

#include "win32/win32.h"
#include <directx/d3d12.h>

#include "d3d/gpuvertex.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct DeviceRecord;
struct IDxcBlob;

// Blend kinds: 1 adds the source (scaled by its alpha), 2 mixes by alpha.
constexpr int32_t kBatchAdditive = 1;
constexpr int32_t kBatchBlended = 2;
// What one kind holds per frame; a primitive that would not fit is dropped.
constexpr uint32_t kBatchVertexCapacity = 9000;
constexpr uint32_t kBatchIndexCapacity = 18000;
constexpr UINT kBatchVertexBytes = kBatchVertexCapacity * sizeof(GpuVertex);
constexpr UINT kBatchIndexBytes = kBatchIndexCapacity * sizeof(uint32_t);

class BatchRenderer {
public:
    explicit BatchRenderer(DeviceRecord* device);
    ~BatchRenderer();
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    // Adds one primitive of that kind (any other kind is ignored); indices
    // are relative to its own vertices.
    void Append(int32_t kind, const GpuVertex* vertices, size_t vertexCount, const uint32_t* indices,
                size_t indexCount);
    // This frame's lists: copied to the GPU, then drawn and emptied.
    void Upload();
    void Draw();
    // Empties both kinds' lists, as a drawn frame leaves them.
    void Clear();

    std::vector<GpuVertex> additiveVertices;
    std::vector<uint32_t> additiveIndices;
    std::vector<GpuVertex> blendedVertices;
    std::vector<uint32_t> blendedIndices;
    ID3D12PipelineState* additivePipeline = nullptr;
    ID3D12PipelineState* blendedPipeline = nullptr;
    IDxcBlob* pixelShader = nullptr;
    // Additive vertices, additive indices, blended vertices, blended indices.
    ID3D12Resource* uploadBuffers[4] = {};
    ID3D12Resource* defaultBuffers[4] = {};
    D3D12_VERTEX_BUFFER_VIEW vertexViews[2] = {};
    D3D12_INDEX_BUFFER_VIEW indexViews[2] = {};
    DeviceRecord* deviceRecord = nullptr;

private:
    void CompilePixelShader();
    void CreatePipelines();
    void CreateBuffers();
};
