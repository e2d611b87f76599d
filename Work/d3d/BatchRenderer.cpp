// Translucent primitives: one vertex and one index list per blend kind,
// uploaded whole once per frame and drawn with the additive or the
// alpha-blended pipeline, depth-tested against the frame but not writing it.
#include "d3d/BatchRenderer.h"

#include "d3d/d3dapp.h"
#include "dxc/dxc.h"
#include "filesys.h"
#include "steam/steam_api.h"
#include "win32/win32.h"

#include <directx/d3dx12.h>
#include <wsl/wrladapter.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using Microsoft::WRL::ComPtr;

namespace {

constexpr ResourceType kShaderFolder = 9;

template <class T> void ReleaseSlot(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

} // namespace

// Order matters: CreatePipelines gives up while pixelShader is null, so the shader is compiled
// first. No failure reaches the creator; what could not be made stays null, and Upload and Draw
// pass over a kind that lacks what they need.
BatchRenderer::BatchRenderer(DeviceRecord* device) : deviceRecord(device)
{
    CompilePixelShader();
    CreatePipelines();
    CreateBuffers();
}

// Releases only what this object created; deviceRecord is borrowed and stays untouched. Direct3D
// 12 does not hold back the release of objects that submitted commands still use, so the GPU has
// to be done with these buffers and pipelines first.
BatchRenderer::~BatchRenderer()
{
    for (ID3D12Resource*& b : uploadBuffers)
        ReleaseSlot(b);
    for (ID3D12Resource*& b : defaultBuffers)
        ReleaseSlot(b);
    if (pixelShader) {
        reinterpret_cast<IUnknown*>(pixelShader)->Release();
        pixelShader = nullptr;
    }
    ReleaseSlot(additivePipeline);
    ReleaseSlot(blendedPipeline);
}

void BatchRenderer::CompilePixelShader()
{
    ComPtr<IDxcUtils> utils;
    ComPtr<IDxcCompiler3> compiler;
    ComPtr<IDxcIncludeHandler> includes;
    if (FAILED(DxcCreateInstance(CLSID_DxcUtils, IID_PPV_ARGS(&utils))) ||
        FAILED(DxcCreateInstance(CLSID_DxcCompiler, IID_PPV_ARGS(&compiler))) ||
        FAILED(utils->CreateDefaultIncludeHandler(&includes)))
        return;
    const char* path = path_Resource("TransparencyPixelShader.hlsl", kShaderFolder);
    wchar_t widePath[RESOURCE_PATH_SIZE];
    // mbstowcs counts the characters without the closing zero, so a result equal to
    // RESOURCE_PATH_SIZE means the text filled the buffer and has no terminator. It is refused
    // like a path that cannot be converted.
    size_t converted = path ? std::mbstowcs(widePath, path, RESOURCE_PATH_SIZE) : (size_t)-1;
    if (converted == (size_t)-1 || converted >= RESOURCE_PATH_SIZE)
        return;
    ComPtr<IDxcBlobEncoding> source;
    if (FAILED(utils->LoadFile(widePath, nullptr, &source))) {
        // No shader: the translucent primitives are not drawn.
        d3d_ReportShaderFailure(path, "cannot be read", nullptr);
        return;
    }
    DxcBuffer buffer{source->GetBufferPointer(), source->GetBufferSize(), 0};
    ISteamUtils* steam = SteamUtils();
    bool deck = steam && steam->IsSteamRunningOnSteamDeck();
    // The define is the last pair of the list: a count of 4 stops before it, a count of 6 passes
    // it. An argument added later must go before the pair and raise both counts.
    LPCWSTR args[] = {L"-E", L"PSMain", L"-T", L"ps_6_0", L"-D", L"STEAM_DECK"};
    ComPtr<IDxcResult> result;
    // Success here only says that the compiler ran. Whether the shader itself compiled shows in
    // the object output below.
    if (FAILED(compiler->Compile(&buffer, args, deck ? 6 : 4, includes.Get(), IID_PPV_ARGS(&result))))
        return;
    ComPtr<IDxcBlobUtf8> errors;
    if (SUCCEEDED(result->GetOutput(DXC_OUT_ERRORS, IID_PPV_ARGS(&errors), nullptr)) && errors &&
        errors->GetStringLength() > 0)
        OutputDebugStringA(errors->GetStringPointer());
    ComPtr<IDxcBlob> object;
    // Detach hands the reference over to the raw member, which the destructor releases.
    if (SUCCEEDED(result->GetOutput(DXC_OUT_OBJECT, IID_PPV_ARGS(&object), nullptr)) && object &&
        object->GetBufferSize() > 0)
        pixelShader = object.Detach();
    else
        d3d_ReportShaderFailure(path, "does not compile", errors ? errors->GetStringPointer() : nullptr);
}

// Builds both pipelines from one description, changing only the blend factors in between. The
// vertex shader code and the root signature come from the record and must be there before the
// renderer is created.
void BatchRenderer::CreatePipelines()
{
    DeviceRecord* r = deviceRecord;
    IDxcBlob* vs = r ? r->mainVertexShaderCode : nullptr;
    if (!r || !r->device || !r->rootSignature || !vs || !pixelShader)
        return;
    // The offsets must match GpuVertex: 16 bytes each for position and colour, 8 for the texture
    // coordinates and a 4-byte integer at 40, ending at byte 44.
    static const D3D12_INPUT_ELEMENT_DESC layout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 32, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"BLENDINDICES", 0, DXGI_FORMAT_R32_UINT, 0, 40, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    };
    D3D12_GRAPHICS_PIPELINE_STATE_DESC d = {};
    d.pRootSignature = r->rootSignature;
    d.VS = {vs->GetBufferPointer(), vs->GetBufferSize()};
    d.PS = {pixelShader->GetBufferPointer(), pixelShader->GetBufferSize()};
    d.InputLayout = {layout, 4};
    D3D12_RASTERIZER_DESC& rs = d.RasterizerState;
    rs.FillMode = D3D12_FILL_MODE_SOLID;
    rs.CullMode = D3D12_CULL_MODE_NONE;
    rs.FrontCounterClockwise = FALSE;
    rs.DepthClipEnable = TRUE;
    D3D12_DEPTH_STENCIL_DESC& ds = d.DepthStencilState;
    ds.DepthEnable = TRUE;
    ds.DepthWriteMask = D3D12_DEPTH_WRITE_MASK_ZERO;
    ds.DepthFunc = D3D12_COMPARISON_FUNC_LESS_EQUAL;
    ds.StencilEnable = FALSE;
    d.SampleMask = 0xFFFFFFFFu;
    d.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    d.NumRenderTargets = 1;
    d.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    d.DSVFormat = DXGI_FORMAT_D32_FLOAT;
    d.SampleDesc = {1, 0};
    D3D12_RENDER_TARGET_BLEND_DESC& b = d.BlendState.RenderTarget[0];
    b.BlendEnable = TRUE;
    b.LogicOpEnable = FALSE;
    // Additive: a source of 0.5 with alpha 0.4 over 0.3 gives 0.5 * 0.4 + 0.3 = 0.5.
    b.SrcBlend = D3D12_BLEND_SRC_ALPHA;
    b.DestBlend = D3D12_BLEND_ONE;
    b.BlendOp = D3D12_BLEND_OP_ADD;
    b.SrcBlendAlpha = D3D12_BLEND_SRC_ALPHA;
    b.DestBlendAlpha = D3D12_BLEND_ONE;
    b.BlendOpAlpha = D3D12_BLEND_OP_ADD;
    b.LogicOp = D3D12_LOGIC_OP_NOOP;
    b.RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
    if (FAILED(r->device->CreateGraphicsPipelineState(&d, IID_PPV_ARGS(&additivePipeline))))
        additivePipeline = nullptr;
    // Alpha blending: the same values give 0.5 * 0.4 + 0.3 * 0.6 = 0.38. The description is
    // reused, so this change must follow the creation of the additive pipeline.
    b.DestBlend = D3D12_BLEND_INV_SRC_ALPHA;
    b.DestBlendAlpha = D3D12_BLEND_INV_SRC_ALPHA;
    if (FAILED(r->device->CreateGraphicsPipelineState(&d, IID_PPV_ARGS(&blendedPipeline))))
        blendedPipeline = nullptr;
}

// Each list gets two buffers: the CPU writes the one in the upload heap, and the GPU copies it to
// the one in the default heap and draws from there.
void BatchRenderer::CreateBuffers()
{
    DeviceRecord* r = deviceRecord;
    if (!r || !r->device)
        return;
    const UINT sizes[4] = {kBatchVertexBytes, kBatchIndexBytes, kBatchVertexBytes, kBatchIndexBytes};
    CD3DX12_HEAP_PROPERTIES upload(D3D12_HEAP_TYPE_UPLOAD, 1, 1), gpu(D3D12_HEAP_TYPE_DEFAULT, 1, 1);
    for (int i = 0; i < 4; ++i) {
        CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Buffer(sizes[i]);
        if (FAILED(r->device->CreateCommittedResource(&upload, D3D12_HEAP_FLAG_NONE, &desc,
                                                      D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
                                                      IID_PPV_ARGS(&uploadBuffers[i]))))
            uploadBuffers[i] = nullptr;
        if (FAILED(r->device->CreateCommittedResource(&gpu, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COMMON,
                                                      nullptr, IID_PPV_ARGS(&defaultBuffers[i]))))
            defaultBuffers[i] = nullptr;
    }
    // The views span the whole capacity, 18000 * 4 = 72000 bytes for indices, and so stay valid
    // however full a frame's lists are.
    for (int k = 0; k < 2; ++k) {
        if (defaultBuffers[2 * k])
            vertexViews[k] = {defaultBuffers[2 * k]->GetGPUVirtualAddress(), kBatchVertexBytes, sizeof(GpuVertex)};
        if (defaultBuffers[2 * k + 1])
            indexViews[k] = {defaultBuffers[2 * k + 1]->GetGPUVirtualAddress(), kBatchIndexBytes, DXGI_FORMAT_R32_UINT};
    }
}

// Checks everything before touching the lists, so a refused primitive leaves no stray vertices.
// Room is tested by subtraction, which a huge count cannot overflow: with 8998 vertices stored, 2
// more fit and a quad of 4 is refused.
void BatchRenderer::Append(int32_t kind, const GpuVertex* vertices, size_t vertexCount, const uint32_t* indices,
                           size_t indexCount)
{
    if (kind != kBatchAdditive && kind != kBatchBlended)
        return;
    std::vector<GpuVertex>& vs = kind == kBatchAdditive ? additiveVertices : blendedVertices;
    std::vector<uint32_t>& is = kind == kBatchAdditive ? additiveIndices : blendedIndices;
    // The GPU buffers hold one frame's capacity: a primitive that would not
    // fit, or whose indices leave its own vertices, is dropped whole.
    if ((vertexCount && !vertices) || (indexCount && !indices) ||
        vertexCount > kBatchVertexCapacity - vs.size() || indexCount > kBatchIndexCapacity - is.size())
        return;
    for (size_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount)
            return;
    // Indices arrive counted from the primitive's own first vertex. With 8 vertices already in the
    // list, 0, 1, 2 are stored as 8, 9, 10, which lets Draw use a base vertex of 0.
    uint32_t base = uint32_t(vs.size());
    vs.insert(vs.end(), vertices, vertices + vertexCount);
    for (size_t i = 0; i < indexCount; ++i)
        is.push_back(indices[i] + base);
}

// Fills the upload buffers at once but only records the GPU copies, which run when the command
// list is executed. It has to come before Draw, which reads the copied buffers and empties the
// lists.
void BatchRenderer::Upload()
{
    DeviceRecord* r = deviceRecord;
    if (!r || !r->commandList)
        return;
    ID3D12GraphicsCommandList* cl = r->commandList;
    const std::vector<GpuVertex>* vertexLists[2] = {&additiveVertices, &blendedVertices};
    const std::vector<uint32_t>* indexLists[2] = {&additiveIndices, &blendedIndices};
    for (int k = 0; k < 2; ++k) {
        if (vertexLists[k]->empty() && indexLists[k]->empty())
            continue;
        ID3D12Resource* uploadVb = uploadBuffers[2 * k];
        ID3D12Resource* uploadIb = uploadBuffers[2 * k + 1];
        ID3D12Resource* vb = defaultBuffers[2 * k];
        ID3D12Resource* ib = defaultBuffers[2 * k + 1];
        if (!uploadVb || !uploadIb || !vb || !ib)
            continue;
        void* vp = nullptr;
        void* ip = nullptr;
        // An empty read range promises that the CPU only writes to the mapping.
        CD3DX12_RANGE nothing(0, 0);
        if (FAILED(uploadVb->Map(0, &nothing, &vp)))
            continue;
        if (FAILED(uploadIb->Map(0, &nothing, &ip))) {
            uploadVb->Unmap(0, nullptr);
            continue;
        }
        // Only this frame's primitives go up: the draw reads no index past
        // the list and no vertex its indices do not name. Zeroing and copying
        // the whole half-megabyte buffers each frame pushed everything else
        // out of the caches.
        const UINT vertexBytes = UINT(std::min<size_t>(vertexLists[k]->size(), kBatchVertexCapacity) * sizeof(GpuVertex));
        const UINT indexBytes = UINT(std::min<size_t>(indexLists[k]->size(), kBatchIndexCapacity) * sizeof(uint32_t));
        std::memcpy(vp, vertexLists[k]->data(), vertexBytes);
        std::memcpy(ip, indexLists[k]->data(), indexBytes);
        uploadVb->Unmap(0, nullptr);
        uploadIb->Unmap(0, nullptr);

        D3D12_RESOURCE_BARRIER toCopy[2] = {
            CD3DX12_RESOURCE_BARRIER::Transition(vb, D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER,
                                                 D3D12_RESOURCE_STATE_COPY_DEST),
            CD3DX12_RESOURCE_BARRIER::Transition(ib, D3D12_RESOURCE_STATE_INDEX_BUFFER, D3D12_RESOURCE_STATE_COPY_DEST),
        };
        cl->ResourceBarrier(2, toCopy);
        // One list may be empty while its partner is not, for example vertices without indices;
        // that copy is left out.
        if (vertexBytes)
            cl->CopyBufferRegion(vb, 0, uploadVb, 0, vertexBytes);
        if (indexBytes)
            cl->CopyBufferRegion(ib, 0, uploadIb, 0, indexBytes);
        // Draw binds these buffers as vertex and index input, so they return to the reading states
        // in the same command list, ahead of the draw calls.
        D3D12_RESOURCE_BARRIER back[2] = {
            CD3DX12_RESOURCE_BARRIER::Transition(vb, D3D12_RESOURCE_STATE_COPY_DEST,
                                                 D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER),
            CD3DX12_RESOURCE_BARRIER::Transition(ib, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_INDEX_BUFFER),
        };
        cl->ResourceBarrier(2, back);
    }
}

// Draws all additive primitives before the blended ones, each kind in the order of its Append
// calls, with no sorting by depth. A kind without indices, pipeline or buffers is skipped, yet its
// lists are emptied with the rest.
void BatchRenderer::Draw()
{
    DeviceRecord* r = deviceRecord;
    if (!r || !r->commandList || !r->rtvHeap || !r->dsvHeap)
        return;
    ID3D12GraphicsCommandList* cl = r->commandList;
    D3D12_CPU_DESCRIPTOR_HANDLE rtv = r->rtvHeap->GetCPUDescriptorHandleForHeapStart();
    rtv.ptr += SIZE_T(r->frameIndex) * r->rtvDescriptorSize;
    D3D12_CPU_DESCRIPTOR_HANDLE dsv = r->dsvHeap->GetCPUDescriptorHandleForHeapStart();
    cl->OMSetRenderTargets(1, &rtv, FALSE, &dsv);

    const std::vector<uint32_t>* indexLists[2] = {&additiveIndices, &blendedIndices};
    ID3D12PipelineState* pipelines[2] = {additivePipeline, blendedPipeline};
    for (int k = 0; k < 2; ++k) {
        UINT count = UINT(indexLists[k]->size());
        if (count > 0 && pipelines[k] && defaultBuffers[2 * k] && defaultBuffers[2 * k + 1]) {
            cl->SetPipelineState(pipelines[k]);
            cl->SetDescriptorHeaps(1, &r->srvHeap);
            // Setting the signature that is already bound keeps its root arguments, while a
            // different one would drop them. Only the texture table, parameter 1, is set here; the
            // constants of parameters 0 and 2 stay whatever the command list bound before.
            cl->SetGraphicsRootSignature(r->rootSignature);
            cl->SetGraphicsRootDescriptorTable(1, r->srvHeap->GetGPUDescriptorHandleForHeapStart());
            cl->RSSetViewports(1, &r->viewport);
            cl->RSSetScissorRects(1, &r->scissor);
            cl->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
            cl->IASetVertexBuffers(0, 1, &vertexViews[k]);
            cl->IASetIndexBuffer(&indexViews[k]);
            cl->OMSetRenderTargets(1, &rtv, FALSE, &dsv);
            // With either flag set each triangle is its own draw call: 6 indices give two calls,
            // starting at index 0 and 3. The division ignores one or two left-over indices.
            if (r->amdFlag || r->steamDeckFlag) {
                for (UINT t = 0; t < count / 3; ++t)
                    cl->DrawIndexedInstanced(3, 1, 3 * t, 0, 0);
            } else {
                cl->DrawIndexedInstanced(count, 1, 0, 0, 0);
            }
        }
    }
    // Vertices no index refers to are never drawn; both lists start the
    // next frame empty.
    Clear();
}

// clear keeps the vectors' storage, so later frames of similar size append without allocating
// again.
void BatchRenderer::Clear()
{
    additiveVertices.clear();
    additiveIndices.clear();
    blendedVertices.clear();
    blendedIndices.clear();
}
