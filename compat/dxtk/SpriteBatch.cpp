/*
 * Collects textured rectangles on the CPU between Begin and End, then records them as indexed
 * triangle draws on the caller's command list. The constructor compiles the shaders and queues a
 * fixed index buffer on the caller's upload batch. Begin chooses a pipeline by sampler contents,
 * Draw turns each rectangle into four finished corners, and End has Flush copy those corners to
 * upload memory and issue the draws. The run's state lives in one Impl, so a batch holds one open
 * run at a time, and calls out of order throw.
 */
#include "dxtk/SpriteBatch.h"

#include <directx/d3dx12.h>
#include <dxguids/dxguids.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "d3d12/internal.h"
#include "dxc/dxc.h"
#include "dxtk/GraphicsMemory.h"
#include "dxtk/ResourceUploadBatch.h"

namespace DirectX {
inline namespace DX12 {

namespace {

// The sprite shaders: the transform arrives as four rows of root constants
// (row vectors: p' = x r0 + y r1 + z r2 + r3); the texture is the first
// slot of the descriptor table; the tint is not premultiplied.
const char kSpriteShader[] = R"(
struct SpriteTransform {
    float4 row0;
    float4 row1;
    float4 row2;
    float4 row3;
};
[[vk::push_constant]] ConstantBuffer<SpriteTransform> g_transform;

Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);

struct VertexIn {
    [[vk::location(0)]] float3 position : POSITION0;
    [[vk::location(1)]] float4 colour : COLOR0;
    [[vk::location(2)]] float2 uv : TEXCOORD0;
};

struct VertexOut {
    float4 position : SV_Position;
    [[vk::location(0)]] float4 colour : COLOR0;
    [[vk::location(1)]] float2 uv : TEXCOORD0;
};

VertexOut VSMain(VertexIn input)
{
    VertexOut output;
    output.position = input.position.x * g_transform.row0 + input.position.y * g_transform.row1 +
                      input.position.z * g_transform.row2 + g_transform.row3;
    output.colour = input.colour;
    output.uv = input.uv;
    return output;
}

float4 PSMain(VertexOut input) : SV_Target0
{
    return g_texture.Sample(g_sampler, input.uv) * input.colour;
}
)";

// The field order fixes the byte offsets 0, 12 and 28 that the input layout in PipelineFor names;
// change both together.
struct SpriteVertex {
    float position[3];
    float colour[4];
    float uv[2];
};
static_assert(sizeof(SpriteVertex) == 36, "sprite vertices are 36 bytes");

// Sprites per draw; the index buffer holds this many quads and every draw
// starts at its own base vertex.
constexpr uint32_t kMaxBatch = 2048;

// The texture handle stays beside the corners so that Flush can find runs of the same texture;
// only the corners go to the GPU.
struct Sprite {
    D3D12_GPU_DESCRIPTOR_HANDLE texture;
    SpriteVertex corners[4];
};

// The sampler is built into the root signature as a static sampler, so each distinct sampler needs
// its own root signature and pipeline state. The stored description is the lookup key.
struct Pipeline {
    D3D12_SAMPLER_DESC sampler;
    ID3D12RootSignature* root = nullptr;
    ID3D12PipelineState* state = nullptr;
};

template <class T> void Release(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Compiles one entry point of kSpriteShader to bytecode. Failures are gathered as text instead of
// thrown on the spot, so that every path reaches the releases below before the exception leaves.
std::vector<uint8_t> Compile(const char* entry, const char* target)
{
    IDxcUtils* utils = nullptr;
    IDxcCompiler3* compiler = nullptr;
    IDxcResult* result = nullptr;
    IDxcBlob* code = nullptr;
    IDxcBlobUtf8* errors = nullptr;
    std::vector<uint8_t> out;
    std::string failure;
    if (FAILED(DxcCreateInstance(CLSID_DxcUtils, IID_PPV_ARGS(&utils))) ||
        FAILED(DxcCreateInstance(CLSID_DxcCompiler, IID_PPV_ARGS(&compiler)))) {
        failure = "no shader compiler";
    } else {
        // Widens char by char, which is enough for the plain ASCII entry and target names passed
        // here.
        std::wstring e(entry, entry + std::strlen(entry)), t(target, target + std::strlen(target));
        LPCWSTR args[] = {L"-E", e.c_str(), L"-T", t.c_str()};
        // The size leaves out the literal's terminating zero, which is not part of the source.
        DxcBuffer source{kSpriteShader, sizeof(kSpriteShader) - 1, DXC_CP_UTF8};
        HRESULT status = E_FAIL;
        // A successful Compile call only means that the compiler ran; whether the shader was
        // accepted is in GetStatus, so both are tested before the object is fetched.
        if (FAILED(compiler->Compile(&source, args, 4, nullptr, IID_PPV_ARGS(&result))) ||
            FAILED(result->GetStatus(&status)) || FAILED(status) ||
            FAILED(result->GetOutput(DXC_OUT_OBJECT, IID_PPV_ARGS(&code), nullptr))) {
            failure = std::string("sprite shader ") + entry + " does not compile";
            if (result && SUCCEEDED(result->GetOutput(DXC_OUT_ERRORS, IID_PPV_ARGS(&errors), nullptr)))
                failure += std::string(": ") + errors->GetStringPointer();
        } else {
            const uint8_t* p = static_cast<const uint8_t*>(code->GetBufferPointer());
            out.assign(p, p + code->GetBufferSize());
        }
    }
    Release(errors);
    Release(code);
    Release(result);
    Release(compiler);
    Release(utils);
    if (!failure.empty())
        throw std::runtime_error("SpriteBatch: " + failure);
    return out;
}

// Static samplers take one of three fixed border colours, not free values. {0, 0, 0, 1} maps to
// opaque black, while a colour such as {1, 0, 0, 1} matches neither test and becomes transparent
// black.
D3D12_STATIC_BORDER_COLOR StaticBorder(const FLOAT c[4])
{
    if (c[0] == 1.0f && c[1] == 1.0f && c[2] == 1.0f && c[3] == 1.0f)
        return D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE;
    if (c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f && c[3] == 1.0f)
        return D3D12_STATIC_BORDER_COLOR_OPAQUE_BLACK;
    return D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK;
}

} // namespace

struct SpriteBatch::Impl {
    ID3D12Device* device = nullptr;
    SpriteBatchPipelineStateDescription desc;
    std::vector<uint8_t> vertexCode, pixelCode;
    ID3D12Resource* indexBuffer = nullptr;
    // A deque because push_back leaves the addresses of existing elements valid; a vector could
    // move them and leave current dangling.
    std::deque<Pipeline> pipelines; // handed out by address

    D3D12_VIEWPORT viewport{};
    bool haveViewport = false;

    bool inBegin = false;
    ID3D12GraphicsCommandList* list = nullptr;
    const Pipeline* current = nullptr;
    XMFLOAT4X4 transform{};
    std::vector<Sprite> sprites; // kept between runs so its storage is reused

    // Nothing here waits for the GPU, so command lists that use these pipelines or the index
    // buffer must have finished before the batch is destroyed.
    ~Impl()
    {
        for (Pipeline& p : pipelines) {
            Release(p.state);
            Release(p.root);
        }
        Release(indexBuffer);
        Release(device);
    }

    // The pipeline of a sampler, made on first use.
    const Pipeline* PipelineFor(D3D12_GPU_DESCRIPTOR_HANDLE samplerHandle)
    {
        D3D12_SAMPLER_DESC s{};
        if (!qvkgpu::SamplerDescAt(samplerHandle, &s))
            throw std::invalid_argument("SpriteBatch: the handle names no sampler");
        // Compares descriptions byte for byte, not handles, so two handles with equal samplers
        // share a pipeline. Values that are equal but differ in bits, such as 0.0 and -0.0, merely
        // cost a second pipeline.
        for (const Pipeline& p : pipelines)
            if (std::memcmp(&p.sampler, &s, sizeof(s)) == 0)
                return &p;

        D3D12_STATIC_SAMPLER_DESC st{};
        st.Filter = s.Filter;
        st.AddressU = s.AddressU;
        st.AddressV = s.AddressV;
        st.AddressW = s.AddressW;
        st.MipLODBias = s.MipLODBias;
        st.MaxAnisotropy = s.MaxAnisotropy;
        st.ComparisonFunc = s.ComparisonFunc;
        st.BorderColor = StaticBorder(s.BorderColor);
        st.MinLOD = s.MinLOD;
        st.MaxLOD = s.MaxLOD;
        st.ShaderRegister = 0;
        st.RegisterSpace = 0;
        st.ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
        D3D12_DESCRIPTOR_RANGE range{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, 0};
        D3D12_ROOT_PARAMETER params[2]{};
        params[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
        // Register b0, space 0, 16 values: the four float4 rows of the shader's transform. The
        // positions in params are the root indices Flush uses, 0 for these constants and 1 for the
        // texture table.
        params[0].Constants = {0, 0, 16};
        params[0].ShaderVisibility = D3D12_SHADER_VISIBILITY_VERTEX;
        params[1].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        params[1].DescriptorTable = {1, &range};
        params[1].ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
        D3D12_ROOT_SIGNATURE_DESC rsd{2, params, 1, &st, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};

        Pipeline p{s};
        ID3DBlob* blob = nullptr;
        HRESULT hr = D3D12SerializeRootSignature(&rsd, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr);
        if (SUCCEEDED(hr)) {
            hr = device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), IID_PPV_ARGS(&p.root));
            blob->Release();
        }
        if (SUCCEEDED(hr)) {
            D3D12_INPUT_ELEMENT_DESC layout[] = {
                {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
                {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
                {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 28, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            };
            const RenderTargetState& rt = desc.renderTargetState;
            D3D12_GRAPHICS_PIPELINE_STATE_DESC pd{};
            pd.pRootSignature = p.root;
            pd.VS = {vertexCode.data(), vertexCode.size()};
            pd.PS = {pixelCode.data(), pixelCode.size()};
            pd.BlendState = desc.blendDesc;
            pd.SampleMask = rt.sampleMask;
            pd.RasterizerState = desc.rasterizerDesc;
            pd.DepthStencilState = desc.depthStencilDesc;
            pd.InputLayout = {layout, 3};
            pd.IBStripCutValue = D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED;
            pd.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
            pd.NumRenderTargets = rt.numRenderTargets;
            for (UINT i = 0; i < 8; ++i)
                pd.RTVFormats[i] = rt.rtvFormats[i];
            pd.DSVFormat = rt.dsvFormat;
            pd.SampleDesc = rt.sampleDesc;
            pd.NodeMask = rt.nodeMask;
            hr = device->CreateGraphicsPipelineState(&pd, IID_PPV_ARGS(&p.state));
        }
        // A partly built pipeline is released and never enters the cache, so a later call with the
        // same sampler starts afresh.
        if (FAILED(hr)) {
            Release(p.state);
            Release(p.root);
            throw std::runtime_error("SpriteBatch: no pipeline for the sampler");
        }
        pipelines.push_back(p);
        return &pipelines.back();
    }

    void Flush();
};

const XMFLOAT4X4 SpriteBatch::Identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// The entry and target pairs must stay in step with the Compile calls in the constructor, and the
// text is cut to the same length as there.
std::vector<qvkdxc::AheadShader> SpriteBatch::AheadShaders()
{
    const std::string text(kSpriteShader, sizeof(kSpriteShader) - 1);
    return {{"", text, {"-E", "VSMain", "-T", "vs_6_0"}, false}, {"", text, {"-E", "PSMain", "-T", "ps_6_0"}, false}};
}

// The upload batch must be between its own Begin and End, or Upload throws. The index copy is only
// recorded here, so that batch has to be submitted ahead of the first list that draws sprites.
SpriteBatch::SpriteBatch(ID3D12Device* device, ResourceUploadBatch& upload,
                         const SpriteBatchPipelineStateDescription& psoDesc, const D3D12_VIEWPORT* viewport)
{
    // Held by a unique_ptr until the last line: if a step throws, ~Impl frees what was made so
    // far, which the SpriteBatch destructor would not do for an unfinished object.
    auto impl = std::make_unique<Impl>();
    impl->device = device;
    device->AddRef();
    impl->desc = psoDesc;
    impl->vertexCode = Compile("VSMain", "vs_6_0");
    impl->pixelCode = Compile("PSMain", "ps_6_0");
    if (viewport) {
        impl->viewport = *viewport;
        impl->haveViewport = true;
    }

    // Quads as two clockwise triangles: top left, top right, bottom left;
    // top right, bottom right, bottom left.
    std::vector<uint16_t> indices(size_t(kMaxBatch) * 6);
    // Quad 1 gets the indices 4, 5, 6, 5, 7, 6. The last quad ends at vertex 2047 * 4 + 3 = 8191,
    // well inside 16 bits; kMaxBatch could not exceed 16384 with this index format.
    for (uint32_t q = 0; q < kMaxBatch; ++q) {
        uint16_t v = uint16_t(q * 4);
        uint16_t* i = &indices[size_t(q) * 6];
        i[0] = v;
        i[1] = uint16_t(v + 1);
        i[2] = uint16_t(v + 2);
        i[3] = uint16_t(v + 1);
        i[4] = uint16_t(v + 3);
        i[5] = uint16_t(v + 2);
    }
    UINT64 bytes = indices.size() * sizeof(uint16_t);
    D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT};
    D3D12_RESOURCE_DESC bd = CD3DX12_RESOURCE_DESC::Buffer(bytes);
    if (FAILED(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &bd, D3D12_RESOURCE_STATE_COPY_DEST, nullptr,
                                               IID_PPV_ARGS(&impl->indexBuffer))))
        throw std::runtime_error("SpriteBatch: no index buffer");
    // A buffer is a single row, so the row and slice pitches are both the full size. Upload copies
    // the indices into its own buffer before returning, so the local vector may go.
    D3D12_SUBRESOURCE_DATA data{indices.data(), LONG_PTR(bytes), LONG_PTR(bytes)};
    upload.Upload(impl->indexBuffer, 0, &data, 1);
    upload.Transition(impl->indexBuffer, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_INDEX_BUFFER);
    // Builds the pipeline now rather than in the first Begin; the returned pointer is not needed
    // because the cache keeps it.
    if (psoDesc.samplerDescriptor.ptr)
        impl->PipelineFor(psoDesc.samplerDescriptor);
    pImpl = impl.release();
}

SpriteBatch::~SpriteBatch() { delete pImpl; }

// Does not touch the command list. Flush reads the stored value, so a change between Begin and End
// affects every sprite of that run.
void SpriteBatch::SetViewport(const D3D12_VIEWPORT& viewport)
{
    pImpl->viewport = viewport;
    pImpl->haveViewport = true;
}

// All checks and the pipeline lookup come before the run's state is changed, so a throw leaves no
// half-started run. The sort mode is ignored, as the enum has a single value.
void SpriteBatch::Begin(ID3D12GraphicsCommandList* commandList, D3D12_GPU_DESCRIPTOR_HANDLE sampler,
                        SpriteSortMode, const XMFLOAT4X4& transform)
{
    Impl& m = *pImpl;
    if (m.inBegin)
        throw std::logic_error("SpriteBatch::Begin called twice");
    if (!commandList)
        throw std::invalid_argument("SpriteBatch::Begin without a command list");
    if (!m.haveViewport)
        throw std::logic_error("SpriteBatch::Begin without a viewport");
    m.current = m.PipelineFor(sampler);
    m.list = commandList;
    m.transform = transform;
    // Also drops sprites left behind when an earlier End threw inside Flush.
    m.sprites.clear();
    m.inBegin = true;
}

// Records nothing on the command list; it computes four corners and stores them, so the arguments
// need not outlive the call.
void SpriteBatch::Draw(D3D12_GPU_DESCRIPTOR_HANDLE texture, XMUINT2 textureSize, const RECT& destination,
                       const RECT* source, const XMFLOAT4& colour, float rotation, const XMFLOAT2& origin,
                       SpriteEffects effects, float layerDepth)
{
    Impl& m = *pImpl;
    if (!m.inBegin)
        throw std::logic_error("SpriteBatch::Draw outside Begin/End");
    if (textureSize.x == 0 || textureSize.y == 0)
        return; // nothing to sample
    RECT src = source ? *source : RECT{0, 0, LONG(textureSize.x), LONG(textureSize.y)};
    float srcW = float(src.right - src.left), srcH = float(src.bottom - src.top);
    float dstW = float(destination.right - destination.left), dstH = float(destination.bottom - destination.top);
    // The origin is in source texels; it scales with the destination.
    float ox = srcW != 0.0f ? origin.x * dstW / srcW : 0.0f;
    // An origin of 8 in a source 16 texels wide, drawn 64 pixels wide, becomes 8 * 64 / 16 = 32
    // pixels. An empty source gives 0 instead of a division by zero.
    float oy = srcH != 0.0f ? origin.y * dstH / srcH : 0.0f;
    float c = std::cos(rotation), s = std::sin(rotation);
    float u0 = float(src.left) / float(textureSize.x), u1 = float(src.right) / float(textureSize.x);
    float v0 = float(src.top) / float(textureSize.y), v1 = float(src.bottom) / float(textureSize.y);
    // Mirroring swaps texture coordinates only; the corners stay put, so the triangles keep their
    // winding under back-face culling.
    if (effects & SpriteEffects_FlipHorizontally)
        std::swap(u0, u1);
    if (effects & SpriteEffects_FlipVertically)
        std::swap(v0, v1);

    Sprite sp{texture, {}};
    // Bit 0 of k selects right and bit 1 selects bottom, giving top left, top right, bottom left,
    // bottom right, the order the index buffer expects.
    for (int k = 0; k < 4; ++k) {
        float cx = float(k & 1), cy = float(k >> 1);
        float lx = cx * dstW - ox, ly = cy * dstH - oy;
        SpriteVertex& v = sp.corners[k];
        // The corner is taken relative to the origin, rotated, then moved to the destination. For
        // a 64 by 32 destination at (100, 50) with scaled origin (32, 16), corner 0 starts at
        // (-32, -16) and lands on (68, 34) unrotated, or (116, 18) after a quarter turn.
        v.position[0] = float(destination.left) + lx * c - ly * s;
        v.position[1] = float(destination.top) + lx * s + ly * c;
        v.position[2] = layerDepth;
        v.colour[0] = colour.x;
        v.colour[1] = colour.y;
        v.colour[2] = colour.z;
        v.colour[3] = colour.w;
        v.uv[0] = (k & 1) ? u1 : u0;
        v.uv[1] = (k >> 1) ? v1 : v0;
    }
    m.sprites.push_back(sp);
}

void SpriteBatch::End()
{
    Impl& m = *pImpl;
    if (!m.inBegin)
        throw std::logic_error("SpriteBatch::End without Begin");
    // Cleared before Flush so that the batch can begin again even if Flush throws.
    m.inBegin = false;
    m.Flush();
    m.sprites.clear();
    m.list = nullptr;
}

void SpriteBatch::Impl::Flush()
{
    if (sprites.empty())
        return;
    // 4 corners of 36 bytes make 144 bytes per sprite.
    size_t bytes = sprites.size() * sizeof(Sprite::corners);
    GraphicsResource block = GraphicsMemory::Get(device).Allocate(bytes, 16);
    if (!block.Memory())
        throw std::runtime_error("SpriteBatch: no upload memory for the vertices");
    auto* out = static_cast<uint8_t*>(block.Memory());
    // Corners are packed without the texture handles, so sprite i starts at vertex 4 * i; the base
    // vertex of the draws below relies on this.
    for (size_t i = 0; i < sprites.size(); ++i)
        std::memcpy(out + i * sizeof(Sprite::corners), sprites[i].corners, sizeof(Sprite::corners));

    // Viewport pixels to clip space after the caller's transform.
    float sx = 2.0f / viewport.Width, sy = -2.0f / viewport.Height;
    float rows[16];
    // Appends the pixel mapping to each matrix row: x is scaled by 2 / width and shifted by -w, y
    // is scaled by -2 / height and shifted by +w. With an 800 by 600 viewport and the identity
    // transform, pixel (0, 0) goes to (-1, 1) and (400, 300) to (0, 0).
    for (int r = 0; r < 4; ++r) {
        const float* t = transform.m[r];
        rows[r * 4 + 0] = t[0] * sx + t[3] * -1.0f;
        rows[r * 4 + 1] = t[1] * sy + t[3] * 1.0f;
        rows[r * 4 + 2] = t[2];
        rows[r * 4 + 3] = t[3];
    }

    // Comes before the constants and the table, since changing the root signature discards root
    // arguments already set.
    list->SetGraphicsRootSignature(current->root);
    list->SetPipelineState(current->state);
    list->SetGraphicsRoot32BitConstants(0, 16, rows, 0);
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    D3D12_INDEX_BUFFER_VIEW ib{indexBuffer->GetGPUVirtualAddress(), UINT(kMaxBatch * 6 * sizeof(uint16_t)),
                               DXGI_FORMAT_R16_UINT};
    list->IASetIndexBuffer(&ib);
    D3D12_VERTEX_BUFFER_VIEW vb{block.GpuAddress(), UINT(bytes), UINT(sizeof(SpriteVertex))};
    list->IASetVertexBuffers(0, 1, &vb);

    // One draw per run of sprites on the same texture.
    size_t first = 0;
    // Only neighbours are merged, which keeps the drawing order. Textures A, A, B, A give three
    // draws of 12, 6 and 6 indices at base vertices 0, 8 and 12; 3000 sprites on one texture split
    // into 2048 and 952.
    while (first < sprites.size()) {
        size_t end = first + 1;
        while (end < sprites.size() && end - first < kMaxBatch && sprites[end].texture.ptr == sprites[first].texture.ptr)
            ++end;
        list->SetGraphicsRootDescriptorTable(1, sprites[first].texture);
        // The start index is always 0; the base vertex alone selects the sprites, so the same
        // indices serve every draw.
        list->DrawIndexedInstanced(UINT((end - first) * 6), 1, 0, INT(first * 4), 0);
        first = end;
    }
}

} // namespace DX12
} // namespace DirectX
