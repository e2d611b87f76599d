// The four graphics pipelines, compiled from the HLSL of res/shaders/ at
// start-up, and the vertex layout they share.
#include "d3d/d3dapp.h"

#include "dxc/dxc.h"
#include "filesys.h"
#include "steam/steam_api.h"
#include "win32/win32.h"

#include <wsl/wrladapter.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

// Shared by d3d_StartUpShaders and CompileShader, so that both resolve a file name in the same
// folder.
constexpr ResourceType kShaderFolder = 9;
// Win32 error 1113 (0x459), no mapping for a character, in HRESULT form.
constexpr HRESULT kNoUnicodeTranslation = (HRESULT)0x80070459L;

// The offsets are running sums of the sizes: 16 bytes of position, 16 of colour, 8 of uv and 4 of
// index, so the second uv starts at 44. A pipeline takes a number of elements from the front, so
// the one that only the level pipelines read has to stay last.
const D3D12_INPUT_ELEMENT_DESC kVertexLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 32, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"BLENDINDICES", 0, DXGI_FORMAT_R32_UINT, 0, 40, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R32G32_FLOAT, 0, 44, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
};
// The main pipeline reads all but the second uv.
constexpr UINT kMainLayoutCount = 4;
constexpr UINT kLevelLayoutCount = 5;

// The offsets above are plain numbers, so a member moved in GpuVertex would make the shaders read
// the wrong bytes; this stops the build instead.
static_assert(offsetof(GpuVertex, position) == 0 && offsetof(GpuVertex, colour) == 16 &&
                  offsetof(GpuVertex, uv) == 32 && offsetof(GpuVertex, textureIndex) == 40 &&
                  offsetof(GpuVertex, uv2) == 44,
              "the input layout reads GpuVertex at these offsets");

// Whether the platform reports the handheld; asked while the main pixel
// shader is compiled.
bool OnSteamDeck()
{
    // SteamUtils can return null when the Steam API is not initialised, which counts as no.
    ISteamUtils* utils = SteamUtils();
    return utils && utils->IsSteamRunningOnSteamDeck();
}

} // namespace

// Joins path, problem and the first line of the compiler's text into a single debugger line. path
// and compilerText may be null, problem may not.
void d3d_ReportShaderFailure(const char* path, const char* problem, const char* compilerText)
{
    char line[512];
    int n = std::snprintf(line, sizeof line, "shader %s: %s", path ? path : "?", problem);
    // Appends only while n lies inside the buffer, since snprintf returns the length it wanted and
    // not the length it wrote.
    if (compilerText && *compilerText && n > 0 && (size_t)n < sizeof line) {
        const char* end = std::strchr(compilerText, '\n');
        const int len = end ? (int)(end - compilerText) : (int)std::strlen(compilerText);
        n += std::snprintf(line + n, sizeof line - (size_t)n, ": %.*s", len, compilerText);
    }
    // A cut line still needs room for its newline and terminator: a wanted length of 600 becomes
    // 510, so the newline goes to index 510 and the zero to 511, the last byte.
    if (n < 0 || (size_t)n >= sizeof line - 1)
        n = (int)sizeof line - 2;
    line[n] = '\n';
    line[n + 1] = 0;
    OutputDebugStringA(line);
}

// Gives each shader the arguments in the order CompileShader builds them. A file name, entry,
// target or define changed in a builder has to be changed here too, or the two no longer agree.
std::vector<qvkdxc::AheadShader> d3d_StartUpShaders()
{
    const bool deck = OnSteamDeck();
    std::vector<qvkdxc::AheadShader> list;
    auto add = [&list](const char* file, const char* entry, const char* target, bool deckDefine) {
        // A file without a path is left out silently here, while CompileShader returns E_FAIL for
        // it.
        const char* path = path_Resource(file, kShaderFolder);
        if (!path)
            return;
        qvkdxc::AheadShader s{path, {}, {"-E", entry, "-T", target}, true};
        if (deckDefine) {
            s.arguments.push_back("-D");
            s.arguments.push_back("STEAM_DECK");
        }
        list.push_back(std::move(s));
    };
    // In the order the device's creation asks for them.
    add("LevelVertexShader.hlsl", "VSMain", "vs_6_0", false);
    add("LevelPixelShader.hlsl", "PSMain", "ps_6_0", false);
    // Listed a second time because BuildLevelPipeline and BuildTransparentPipelines each compile
    // it.
    add("LevelVertexShader.hlsl", "VSMain", "vs_6_0", false);
    add("LevelTransparencyPixelShader.hlsl", "PSMain", "ps_6_0", false);
    add("VertexShader.hlsl", "VSMain", "vs_6_0", false);
    add("PixelShader.hlsl", "PSMain", "ps_6_0", deck);
    add("TransparencyPixelShader.hlsl", "PSMain", "ps_6_0", deck);
    for (qvkdxc::AheadShader& s : DirectX::DX12::SpriteBatch::AheadShaders())
        list.push_back(std::move(s));
    return list;
}

namespace {

// Compiles one shader of res/shaders/. Diagnostics go to the debugger
// output; on success *code holds the compiled object.
HRESULT CompileShader(const char* file, const wchar_t* entry, const wchar_t* target, bool deckDefine,
                      IDxcBlob** code)
{
    *code = nullptr;
    ComPtr<IDxcUtils> utils;
    ComPtr<IDxcCompiler3> compiler;
    HRESULT hr = DxcCreateInstance(CLSID_DxcUtils, IID_PPV_ARGS(&utils));
    if (FAILED(hr))
        return hr;
    hr = DxcCreateInstance(CLSID_DxcCompiler, IID_PPV_ARGS(&compiler));
    if (FAILED(hr))
        return hr;

    const char* path = path_Resource(file, kShaderFolder);
    if (!path)
        return E_FAIL;
    wchar_t widePath[RESOURCE_PATH_SIZE];
    size_t converted = std::mbstowcs(widePath, path, RESOURCE_PATH_SIZE);
    // A path the locale cannot convert is refused rather than left unterminated.
    if (converted == (size_t)-1 || converted >= RESOURCE_PATH_SIZE)
        return kNoUnicodeTranslation;

    // Without a handler the compiler could not resolve an #include in the HLSL.
    ComPtr<IDxcIncludeHandler> includes;
    hr = utils->CreateDefaultIncludeHandler(&includes);
    if (FAILED(hr))
        return hr;
    ComPtr<IDxcBlobEncoding> source;
    hr = utils->LoadFile(widePath, nullptr, &source);
    if (FAILED(hr)) {
        d3d_ReportShaderFailure(path, "cannot be read", nullptr);
        return hr;
    }
    // Borrows the memory of source, which therefore has to live until Compile returns.
    DxcBuffer buffer{source->GetBufferPointer(), source->GetBufferSize(), 0};

    std::vector<LPCWSTR> args = {L"-E", entry, L"-T", target};
    if (deckDefine) {
        args.push_back(L"-D");
        args.push_back(L"STEAM_DECK");
    }
    ComPtr<IDxcResult> result;
    // Success here says only that the compiler ran; errors in the HLSL are reported through the
    // result.
    hr = compiler->Compile(&buffer, args.data(), (UINT32)args.size(), includes.Get(),
                           IID_PPV_ARGS(&result));
    if (FAILED(hr)) {
        d3d_ReportShaderFailure(path, "the compiler could not run", nullptr);
        return hr;
    }

    // This output also carries warnings, so it is printed even when the shader compiles.
    ComPtr<IDxcBlobUtf8> errors;
    hr = result->GetOutput(DXC_OUT_ERRORS, IID_PPV_ARGS(&errors), nullptr);
    if (FAILED(hr))
        return hr;
    if (errors && errors->GetStringLength() > 0)
        OutputDebugStringA(errors->GetStringPointer());

    ComPtr<IDxcBlob> object;
    hr = result->GetOutput(DXC_OUT_OBJECT, IID_PPV_ARGS(&object), nullptr);
    // A compilation without code is a failure whatever the output call said.
    if (FAILED(hr) || !object || object->GetBufferSize() == 0) {
        d3d_ReportShaderFailure(path, "does not compile", errors ? errors->GetStringPointer() : nullptr);
        // A successful hr without code becomes E_FAIL, so a caller that tests FAILED does not go
        // on with a null blob.
        return FAILED(hr) ? hr : E_FAIL;
    }
    *code = object.Detach();
    // The caller now owns the reference that Detach gave up and has to release it.
    return S_OK;
}

// The state all four pipelines share; blending and depth writes are set by
// each builder.
D3D12_GRAPHICS_PIPELINE_STATE_DESC PipelineDesc(ID3D12RootSignature* root, IDxcBlob* vs, IDxcBlob* ps,
                                                UINT layoutCount)
{
    // Fields not set below stay zero. The result points into vs and ps, so both blobs must outlive
    // the creation of the pipeline.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC d = {};
    d.pRootSignature = root;
    d.VS = {vs->GetBufferPointer(), vs->GetBufferSize()};
    d.PS = {ps->GetBufferPointer(), ps->GetBufferSize()};
    d.InputLayout = {kVertexLayout, layoutCount};
    d.SampleMask = 0xFFFFFFFFu;
    d.NumRenderTargets = 1;
    // This format and the depth format below have to match the targets bound when the pipeline
    // draws.
    d.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    d.DSVFormat = DXGI_FORMAT_D32_FLOAT;
    d.SampleDesc = {1, 0};
    d.NodeMask = 0;
    d.Flags = D3D12_PIPELINE_STATE_FLAG_NONE;
    d.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    d.IBStripCutValue = D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED;

    D3D12_RASTERIZER_DESC& r = d.RasterizerState;
    r.FillMode = D3D12_FILL_MODE_SOLID;
    // Both sides of a triangle are drawn, so the winding order of its vertices does not decide
    // whether it shows.
    r.CullMode = D3D12_CULL_MODE_NONE;
    r.FrontCounterClockwise = FALSE;
    r.DepthBias = 0;
    r.DepthBiasClamp = 0.0f;
    r.SlopeScaledDepthBias = 0.0f;
    r.DepthClipEnable = TRUE;
    r.MultisampleEnable = FALSE;
    r.AntialiasedLineEnable = FALSE;
    r.ForcedSampleCount = 0;
    r.ConservativeRaster = D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF;

    D3D12_DEPTH_STENCIL_DESC& z = d.DepthStencilState;
    z.DepthEnable = TRUE;
    z.DepthWriteMask = D3D12_DEPTH_WRITE_MASK_ALL;
    z.DepthFunc = D3D12_COMPARISON_FUNC_LESS_EQUAL;
    z.StencilEnable = FALSE;
    z.StencilReadMask = 0xFF;
    z.StencilWriteMask = 0xFF;
    const D3D12_DEPTH_STENCILOP_DESC keep = {D3D12_STENCIL_OP_KEEP, D3D12_STENCIL_OP_KEEP,
                                             D3D12_STENCIL_OP_KEEP, D3D12_COMPARISON_FUNC_ALWAYS};
    z.FrontFace = keep;
    z.BackFace = keep;

    // Render target 0 carries the blend factors even where blending is off;
    // render targets 1 to 7 stay zero.
    D3D12_RENDER_TARGET_BLEND_DESC& b = d.BlendState.RenderTarget[0];
    b.BlendEnable = FALSE;
    b.LogicOpEnable = FALSE;
    // Colour is source times alpha plus target times one minus alpha: 0.8 at alpha 0.25 over 0.4
    // gives 0.2 + 0.3 = 0.5.
    b.SrcBlend = D3D12_BLEND_SRC_ALPHA;
    b.DestBlend = D3D12_BLEND_INV_SRC_ALPHA;
    b.BlendOp = D3D12_BLEND_OP_ADD;
    // Each alpha is multiplied by itself and the two are added: 0.5 over 1.0 gives 0.25 + 1.0,
    // which the UNORM target clamps to 1.
    b.SrcBlendAlpha = D3D12_BLEND_SRC_ALPHA;
    b.DestBlendAlpha = D3D12_BLEND_DEST_ALPHA;
    b.BlendOpAlpha = D3D12_BLEND_OP_ADD;
    b.LogicOp = D3D12_LOGIC_OP_NOOP;
    b.RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
    return d;
}

// Sets the switches that differ between the builders; the factors come from PipelineDesc. With a
// single render target, IndependentBlendEnable makes no difference to the result.
void SetBlending(D3D12_GRAPHICS_PIPELINE_STATE_DESC* d, bool alphaToCoverage, bool blend)
{
    d->BlendState.AlphaToCoverageEnable = alphaToCoverage;
    d->BlendState.IndependentBlendEnable = blend;
    d->BlendState.RenderTarget[0].BlendEnable = blend;
}

// Takes over the caller's reference without an AddRef and releases the one the slot held, so the
// caller must not release value afterwards.
template <class T> void ReleaseInto(T** slot, T* value)
{
    if (*slot)
        (*slot)->Release();
    *slot = value;
}

// The slot changes only after success, so a failed rebuild leaves the former pipeline in place.
HRESULT CreatePipeline(ID3D12Device* device, const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc,
                       const wchar_t* name, ID3D12PipelineState** slot)
{
    ID3D12PipelineState* made = nullptr;
    HRESULT hr = device->CreateGraphicsPipelineState(&desc, IID_PPV_ARGS(&made));
    if (FAILED(hr))
        return hr;
    made->SetName(name);
    ReleaseInto(slot, made);
    return S_OK;
}

} // namespace

// Keeps both shaders in locals that are released on return, since a created pipeline no longer
// needs the blobs.
HRESULT CD3DApplication::BuildLevelPipeline()
{
    DeviceRecord* rec = deviceRecord;
    ComPtr<IDxcBlob> vs, ps;
    HRESULT hr = CompileShader("LevelVertexShader.hlsl", L"VSMain", L"vs_6_0", false, &vs);
    if (FAILED(hr))
        return hr;
    // CreatePipeline releases the pipeline already in the slot, and D3D12 does not keep it alive
    // for command lists still running, so the wait has to come before that.
    WaitForGpu();
    hr = CompileShader("LevelPixelShader.hlsl", L"PSMain", L"ps_6_0", false, &ps);
    if (FAILED(hr))
        return hr;

    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc =
        PipelineDesc(rec->rootSignature, vs.Get(), ps.Get(), kLevelLayoutCount);
    // Depth written, less-or-equal and no blending: the opaque draw leaves a
    // repeated face to its last copy (d3d_RepaintedFacesLast).
    SetBlending(&desc, false, false);
    return CreatePipeline(rec->device, desc, L"Level Pipeline State", &rec->levelPipeline);
}

// Builds two pipelines from one pair of shaders. A failure part of the way keeps the steps already
// done, for example a new vertex shader beside the former pixel shader.
HRESULT CD3DApplication::BuildTransparentPipelines()
{
    DeviceRecord* rec = deviceRecord;
    // The code stays in the record's shader slots until the main build
    // replaces it.
    IDxcBlob* code = nullptr;
    HRESULT hr = CompileShader("LevelVertexShader.hlsl", L"VSMain", L"vs_6_0", false, &code);
    if (FAILED(hr))
        return hr;
    ReleaseInto(&rec->mainVertexShaderCode, code);
    WaitForGpu();
    hr = CompileShader("LevelTransparencyPixelShader.hlsl", L"PSMain", L"ps_6_0", false, &code);
    if (FAILED(hr))
        return hr;
    ReleaseInto(&rec->mainPixelShaderCode, code);

    // Filled in only after both slots hold their new code, because it points into those blobs.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = PipelineDesc(
        rec->rootSignature, rec->mainVertexShaderCode, rec->mainPixelShaderCode, kLevelLayoutCount);
    SetBlending(&desc, false, true);
    hr = CreatePipeline(rec->device, desc, L"Transparent Pipeline State", &rec->transparentPipeline);
    if (FAILED(hr))
        return hr;
    // Glass is still tested against the depth buffer but leaves it unchanged, so it does not cause
    // a surface drawn later behind it to be rejected.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC glass = desc;
    glass.DepthStencilState.DepthWriteMask = D3D12_DEPTH_WRITE_MASK_ZERO;
    return CreatePipeline(rec->device, glass, L"Transparent Glass Pipeline State",
                          &rec->glassPipeline);
}

// Uses the same two shader slots as BuildTransparentPipelines and releases what they held, so it
// has to run after that method for the slots to end up with the main shaders.
HRESULT CD3DApplication::BuildMainPipeline()
{
    DeviceRecord* rec = deviceRecord;
    IDxcBlob* code = nullptr;
    HRESULT hr = CompileShader("VertexShader.hlsl", L"VSMain", L"vs_6_0", false, &code);
    if (FAILED(hr))
        return hr;
    ReleaseInto(&rec->mainVertexShaderCode, code);
    WaitForGpu();
    hr = CompileShader("PixelShader.hlsl", L"PSMain", L"ps_6_0", OnSteamDeck(), &code);
    if (FAILED(hr))
        return hr;
    ReleaseInto(&rec->mainPixelShaderCode, code);

    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = PipelineDesc(
        rec->rootSignature, rec->mainVertexShaderCode, rec->mainPixelShaderCode, kMainLayoutCount);
    // Alpha to coverage turns a pixel's alpha into a sample mask, in addition to the blending.
    // Depth writes stay on, as PipelineDesc set them.
    SetBlending(&desc, true, true);
    return CreatePipeline(rec->device, desc, L"Pipeline State", &rec->mainPipeline);
}
