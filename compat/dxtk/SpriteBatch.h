// The tool kit's sprite batch: textured rectangles drawn with a pipeline of
// its own on the caller's command list.
#pragma once

#include "win32/win32.h"

#include "dxc/ahead.h"
#include <directx/d3d12.h>

#include <cstdint>

namespace DirectX {

class ResourceUploadBatch;

// The small value types the sprite calls take.
struct XMUINT2 {
    uint32_t x, y;
};
struct XMFLOAT2 {
    float x, y;
};
struct XMFLOAT4 {
    float x, y, z, w;
};
// Row-major, used with row vectors (p' = p M).
struct XMFLOAT4X4 {
    float m[4][4];
};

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

// Sprites are drawn in the order they were given, at End.
enum SpriteSortMode {
    SpriteSortMode_Deferred = 0,
};

// Mirroring of the source image inside the destination.
enum SpriteEffects : uint32_t {
    SpriteEffects_None = 0,
    SpriteEffects_FlipHorizontally = 1,
    SpriteEffects_FlipVertically = 2,
    SpriteEffects_FlipBoth = 3,
};

struct SpriteBatchPipelineStateDescription {
    RenderTargetState renderTargetState;
    D3D12_BLEND_DESC blendDesc = {};
    D3D12_DEPTH_STENCIL_DESC depthStencilDesc = {};
    D3D12_RASTERIZER_DESC rasterizerDesc = {};
    // A sampler made ready with the pipeline; Begin names the one it uses.
    D3D12_GPU_DESCRIPTOR_HANDLE samplerDescriptor = {};
};

// Sprites are placed in pixels of the viewport (origin top left, y down);
// the layer depth becomes the vertex depth. The caller sets the render
// target, viewport, scissor and the descriptor heaps (the shader-resource
// heap of the textures and the sampler heap of the sampler) on the list.
// The device's GraphicsMemory supplies the vertices of each End.
class SpriteBatch {
public:
    SpriteBatch(ID3D12Device* device, ResourceUploadBatch& upload,
                const SpriteBatchPipelineStateDescription& psoDesc,
                const D3D12_VIEWPORT* viewport = nullptr);
    ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    static const XMFLOAT4X4 Identity;

    // The compilations a new batch asks for, to be compiled ahead.
    static std::vector<qvkdxc::AheadShader> AheadShaders();

    // Starts a run of sprites sampled with the sampler at that GPU handle of
    // a sampler heap; the transform applies before the viewport mapping.
    void Begin(ID3D12GraphicsCommandList* commandList, D3D12_GPU_DESCRIPTOR_HANDLE sampler,
               SpriteSortMode sortMode = SpriteSortMode_Deferred,
               const XMFLOAT4X4& transform = Identity);
    // Records the draws of the sprites given since Begin.
    void End();

    // texture: the GPU descriptor of its shader-resource view; source: the
    // texels to draw (null: the whole texture); origin: the point of the
    // source, in texels, that lands on the destination's top left and that
    // the rotation (radians, clockwise on screen) turns about.
    void Draw(D3D12_GPU_DESCRIPTOR_HANDLE texture, XMUINT2 textureSize, const RECT& destination,
              const RECT* source = nullptr, const XMFLOAT4& colour = {1.0f, 1.0f, 1.0f, 1.0f},
              float rotation = 0.0f, const XMFLOAT2& origin = {0.0f, 0.0f},
              SpriteEffects effects = SpriteEffects_None, float layerDepth = 0.0f);

    void SetViewport(const D3D12_VIEWPORT& viewport);

    struct Impl;

private:
    Impl* pImpl = nullptr;
};

} // namespace DX12
} // namespace DirectX
