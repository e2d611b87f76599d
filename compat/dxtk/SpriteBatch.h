// The tool kit's sprite batch: textured rectangles drawn with a pipeline of
// its own on the caller's command list.
#pragma once

#include "win32/win32.h"
#include <directx/d3d12.h>

#include <cstdint>

namespace DirectX {

class ResourceUploadBatch;

// What the sprite pipeline renders into.
struct RenderTargetState {
    UINT sampleMask = 0xFFFFFFFFu;
    UINT numRenderTargets = 0;
    DXGI_FORMAT rtvFormats[8] = {};
    DXGI_FORMAT dsvFormat = DXGI_FORMAT_UNKNOWN;
    DXGI_SAMPLE_DESC sampleDesc = {1, 0};
    UINT nodeMask = 0;

    RenderTargetState() = default;
    RenderTargetState(DXGI_FORMAT rtvFormat, DXGI_FORMAT dsv)
        : numRenderTargets(1), dsvFormat(dsv)
    {
        rtvFormats[0] = rtvFormat;
    }
};

inline namespace DX12 {

struct SpriteBatchPipelineStateDescription {
    RenderTargetState renderTargetState;
    D3D12_BLEND_DESC blendDesc = {};
    D3D12_DEPTH_STENCIL_DESC depthStencilDesc = {};
    D3D12_RASTERIZER_DESC rasterizerDesc = {};
    D3D12_GPU_DESCRIPTOR_HANDLE samplerDescriptor = {};
    ID3D12RootSignature* customRootSignature = nullptr;
    D3D12_SHADER_BYTECODE customVertexShader = {};
    D3D12_SHADER_BYTECODE customPixelShader = {};
};

enum SpriteSortMode {
    SpriteSortMode_Deferred,
    SpriteSortMode_Immediate,
    SpriteSortMode_Texture,
    SpriteSortMode_BackToFront,
    SpriteSortMode_FrontToBack,
};

class SpriteBatch {
public:
    SpriteBatch(ID3D12Device* device, ResourceUploadBatch& upload,
                const SpriteBatchPipelineStateDescription& psoDesc,
                const D3D12_VIEWPORT* viewport = nullptr);
    ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    // Opens a batch on the command list with that sampler and the identity
    // transform.
    void Begin(ID3D12GraphicsCommandList* commandList, D3D12_GPU_DESCRIPTOR_HANDLE sampler,
               SpriteSortMode sortMode = SpriteSortMode_Deferred);
    // The texture (its shader-resource descriptor and size) or its source
    // rectangle (null: all of it) into the destination, tinted by the colour.
    void Draw(D3D12_GPU_DESCRIPTOR_HANDLE texture, UINT textureWidth, UINT textureHeight, const RECT& destination,
              const RECT* source, const float colour[4]);
    void End();

    struct Impl;

private:
    Impl* pImpl = nullptr;
};

} // namespace DX12
} // namespace DirectX
