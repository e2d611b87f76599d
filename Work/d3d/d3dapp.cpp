/*
 * Brings up and takes down the Direct3D 12 device and keeps CPU and GPU in step. InitDevice fills
 * the shared DeviceRecord in order of dependency, from adapter and queue through swap chain, root
 * signature and pipelines to the batch renderer and sprite batch. Texture uploads are recorded
 * into one open batch, sent once large enough, and waited for by SubmitUploads, which WaitForGpu
 * and ReleaseObjects call first. Frames are paced by one fence and one rising value per back
 * buffer. The view and descriptor functions need the heaps that InitDevice creates.
 */
#include "d3d/d3dapp.h"

#include <directx/d3dx12.h>
#include <dxguids/dxguids.h>

#include <SDL.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "dxtk/ResourceUploadBatch.h"
#include "win32/win32.h"

namespace {

template <class T> void SafeRelease(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// The compiled shader code objects derive from IUnknown alone.
void ReleaseCode(IDxcBlob*& code)
{
    if (code) {
        reinterpret_cast<IUnknown*>(code)->Release();
        code = nullptr;
    }
}

} // namespace

Float4x4 d3d_Identity()
{
    Float4x4 m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

// Left-handed projection for row vectors: m[2][3] copies the view depth into w, and depth maps to
// 0 at zNear and 1 at zFar. With zNear 1 and zFar 101, range is 1.01, so z = 1 gives 1.01 - 1.01 =
// 0 and z = 101 gives (102.01 - 1.01) / 101 = 1. The two planes must differ, and neither fovY nor
// aspect may be zero.
Float4x4 d3d_PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar)
{
    float h = std::cos(0.5f * fovY) / std::sin(0.5f * fovY);
    float w = h / aspect;
    float range = zFar / (zFar - zNear);
    Float4x4 m{};
    m.m[0][0] = w;
    m.m[1][1] = h;
    m.m[2][2] = range;
    m.m[2][3] = 1.0f;
    m.m[3][2] = -zNear * range;
    return m;
}

// ---------------------------------------------------------------------------
// Device initialisation

HRESULT CD3DApplication::InitDevice(HWND window)
{
    // A failing step returns at once and leaves what was already created in the record, where
    // DeviceRecord::ReleaseObjects frees it.
    DeviceRecord* r = deviceRecord;
    if (!r)
        return E_POINTER;

    HRESULT hr = CreateDXGIFactory2(0, IID_PPV_ARGS(&r->factory));
    if (FAILED(hr))
        return hr;

    hr = SelectAdapter();
    if (FAILED(hr))
        return hr;

    // The tool kit's sprite batch takes its per-frame memory from this object, so it must exist
    // before the sprite batch is used.
    r->graphicsMemory = new DirectX::GraphicsMemory(r->device);

    D3D12_COMMAND_QUEUE_DESC qd{};
    qd.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
    qd.Priority = D3D12_COMMAND_QUEUE_PRIORITY_NORMAL;
    qd.Flags = D3D12_COMMAND_QUEUE_FLAG_NONE;
    qd.NodeMask = 0;
    hr = r->device->CreateCommandQueue(&qd, IID_PPV_ARGS(&r->commandQueue));
    if (FAILED(hr))
        return hr;
    r->commandQueue->SetName(L"Command Queue");

    r->swapChainDesc = new DXGI_SWAP_CHAIN_DESC1{};
    DXGI_SWAP_CHAIN_DESC1& sd = *r->swapChainDesc;
    sd.Width = width;
    sd.Height = height;
    // BatchRenderer's pipelines and the view of ResizeSwapChain name this same format; a change
    // has to reach them too.
    sd.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    sd.Stereo = FALSE;
    sd.SampleDesc = {1, 0};
    sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sd.BufferCount = kBackBufferCount;
    sd.Scaling = DXGI_SCALING_STRETCH;
    // The flip model demands at least two buffers and a sample count of 1.
    sd.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    sd.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    sd.Flags = 0;
    IDXGISwapChain1* swapChain1 = nullptr;
    hr = r->factory->CreateSwapChainForHwnd(r->commandQueue, window, &sd, nullptr, nullptr, &swapChain1);
    if (FAILED(hr))
        return hr;
    // The newer interface is needed for GetCurrentBackBufferIndex. The query adds its own
    // reference, so the first pointer is released whether or not it succeeds.
    hr = swapChain1->QueryInterface(IID_PPV_ARGS(&r->swapChain));
    swapChain1->Release();
    if (FAILED(hr))
        return hr;
    r->frameIndex = r->swapChain->GetCurrentBackBufferIndex();

    D3D12_DESCRIPTOR_HEAP_DESC rtv{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, kBackBufferCount, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    hr = r->device->CreateDescriptorHeap(&rtv, IID_PPV_ARGS(&r->rtvHeap));
    if (FAILED(hr))
        return hr;
    r->rtvHeap->SetName(L"RTV Descriptor Heap");
    r->rtvDescriptorSize = r->device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    hr = r->CreateBackBufferViews();
    if (FAILED(hr))
        return hr;

    // One allocator per back buffer, because an allocator must not be reset while the GPU still
    // runs commands recorded in it.
    for (UINT i = 0; i < kBackBufferCount; ++i) {
        hr = r->device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&r->commandAllocators[i]));
        if (FAILED(hr))
            return hr;
    }

    hr = r->device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, r->commandAllocators[r->frameIndex], nullptr,
                                      IID_PPV_ARGS(&r->commandList));
    if (FAILED(hr))
        return hr;

    for (UINT i = 0; i < kBackBufferCount; ++i) {
        hr = r->device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&r->fences[i]));
        if (FAILED(hr))
            return hr;
        r->fenceValues[i] = 0;
    }
    // Auto-reset and initially unsignalled: each finished wait rearms it, so the fences of all
    // back buffers can share the one event.
    r->fenceEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);

    // Root signature: the scene constants, the texture table, one constant
    // and the anisotropic sampler.
    D3D12_DESCRIPTOR_RANGE range{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, kSrvHeapSize, 0, 0,
                                 D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND};
    // Callers bind by position in this array, as BatchRenderer::Draw does with 1 for the texture
    // table. Parameter 0 is register b0, parameter 2 a single 32-bit value in b2; reordering them
    // means changing every such call.
    D3D12_ROOT_PARAMETER params[3]{};
    params[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
    params[0].Descriptor = {0, 0};
    params[0].ShaderVisibility = D3D12_SHADER_VISIBILITY_VERTEX;
    params[1].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    params[1].DescriptorTable = {1, &range};
    params[1].ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
    params[2].ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
    params[2].Constants = {2, 0, 1};
    params[2].ShaderVisibility = D3D12_SHADER_VISIBILITY_VERTEX;
    D3D12_STATIC_SAMPLER_DESC sampler{};
    sampler.Filter = D3D12_FILTER_ANISOTROPIC;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D12_TEXTURE_ADDRESS_MODE_WRAP;
    sampler.MipLODBias = 0.0f;
    sampler.MaxAnisotropy = 8;
    sampler.ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER;
    sampler.BorderColor = D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK;
    sampler.MinLOD = 0.0f;
    sampler.MaxLOD = FLT_MAX;
    sampler.ShaderRegister = 0;
    sampler.RegisterSpace = 0;
    sampler.ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
    D3D12_ROOT_SIGNATURE_DESC rsd{};
    rsd.NumParameters = 3;
    rsd.pParameters = params;
    rsd.NumStaticSamplers = 1;
    rsd.pStaticSamplers = &sampler;
    rsd.Flags = D3D12_ROOT_SIGNATURE_FLAGS(0x1D);
    ID3DBlob* blob = nullptr;
    ID3DBlob* error = nullptr;
    hr = D3D12SerializeRootSignature(&rsd, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, &error);
    SafeRelease(error);
    if (FAILED(hr))
        return hr;
    hr = r->device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                        IID_PPV_ARGS(&r->rootSignature));
    blob->Release();
    if (FAILED(hr))
        return hr;
    r->rootSignature->SetName(L"Root Signature");

    D3D12_DESCRIPTOR_HEAP_DESC dsv{D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    hr = r->device->CreateDescriptorHeap(&dsv, IID_PPV_ARGS(&r->dsvHeap));
    if (FAILED(hr))
        return hr;
    hr = r->CreateDepthBuffer(width, height);
    if (FAILED(hr))
        return hr;

    hr = BuildLevelPipeline();
    if (FAILED(hr))
        return hr;
    hr = BuildTransparentPipelines();
    if (FAILED(hr))
        return hr;
    hr = BuildMainPipeline();
    if (FAILED(hr))
        return hr;

    r->viewport = {0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
    r->scissor = {0, 0, LONG(width), LONG(height)};

    D3D12_DESCRIPTOR_HEAP_DESC srv{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, kSrvHeapSize,
                                   D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
    hr = r->device->CreateDescriptorHeap(&srv, IID_PPV_ARGS(&r->srvHeap));
    if (FAILED(hr))
        return hr;
    r->srvHeap->SetName(L"SRV Heap");
    r->srvDescriptorsUsed = 0;
    D3D12_DESCRIPTOR_HEAP_DESC cbv{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
    hr = r->device->CreateDescriptorHeap(&cbv, IID_PPV_ARGS(&r->cbvHeap));
    if (FAILED(hr))
        return hr;

    // The constructor reads the device, the root signature and mainVertexShaderCode from the
    // record, so it runs after the pipelines are built; without them it would keep no pipelines.
    // The reset frees an earlier renderer before the new one allocates its buffers.
    batchRenderer.reset();
    batchRenderer = std::make_unique<BatchRenderer>(r);

    projectionMatrix = d3d_PerspectiveFovLH(kProjectionFovY, float(r->width) / float(r->height), kProjectionNear,
                                            kProjectionFar);
    viewMatrix = d3d_Identity();

    D3D12_HEAP_PROPERTIES upload{D3D12_HEAP_TYPE_UPLOAD, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    D3D12_RESOURCE_DESC cbDesc = CD3DX12_RESOURCE_DESC::Buffer(kConstantBufferSize);
    hr = r->device->CreateCommittedResource(&upload, D3D12_HEAP_FLAG_NONE, &cbDesc, D3D12_RESOURCE_STATE_GENERIC_READ,
                                            nullptr, IID_PPV_ARGS(&r->constantBuffer));
    if (FAILED(hr))
        return hr;
    // Direct3D 12 wants the size of a constant buffer view to be a multiple of 256, which
    // SceneConstants has to keep when fields are added.
    D3D12_CONSTANT_BUFFER_VIEW_DESC cbvDesc{r->constantBuffer->GetGPUVirtualAddress(), sizeof(SceneConstants)};
    r->device->CreateConstantBufferView(&cbvDesc, r->cbvHeap->GetCPUDescriptorHandleForHeapStart());
    D3D12_RANGE nothing{0, 0};
    void* mapping = nullptr;
    hr = r->constantBuffer->Map(0, &nothing, &mapping);
    if (FAILED(hr))
        return hr;
    // The buffer stays mapped for as long as it lives, so the constants can be rewritten through
    // this pointer. ReleaseObjects nulls it together with the buffer.
    r->constantBufferMapping = static_cast<uint8_t*>(mapping);
    std::memcpy(r->constantBufferMapping, &sceneConstants, sizeof(SceneConstants));

    r->immediateUploadVertexBuffer = nullptr;
    r->immediateUploadIndexBuffer = nullptr;

    // The tool kit's objects; the sprite batch uploads through the batch,
    // which is waited for before anything goes on.
    {
        DirectX::ResourceUploadBatch uploadBatch(r->device);
        uploadBatch.Begin(D3D12_COMMAND_LIST_TYPE_DIRECT);
        commonStates.reset();
        commonStates = std::make_unique<DirectX::DX12::CommonStates>(r->device);
        DirectX::DX12::SpriteBatchPipelineStateDescription pd;
        pd.renderTargetState = DirectX::RenderTargetState(r->swapChainDesc->Format, DXGI_FORMAT_UNKNOWN);
        pd.renderTargetState.sampleMask = 0xFFFFFFFFu;
        pd.renderTargetState.sampleDesc = {1, 0};
        pd.renderTargetState.nodeMask = 0;
        pd.blendDesc = DirectX::DX12::CommonStates::NonPremultiplied;
        pd.depthStencilDesc = DirectX::DX12::CommonStates::DepthNone;
        pd.rasterizerDesc = DirectX::DX12::CommonStates::CullCounterClockwise;
        // The sampler lies in a descriptor heap owned by commonStates, which is therefore built
        // first and must outlive its use by the sprite batch.
        pd.samplerDescriptor = commonStates->PointClamp();
        spriteBatch.reset();
        spriteBatch = std::make_unique<DirectX::DX12::SpriteBatch>(r->device, uploadBatch, pd, nullptr);
        uploadBatch.End(r->commandQueue).wait();
    }

    // CreateCommandList hands back a list that is already recording. Without the flag
    // CloseCommandList would do nothing, and an open list cannot be executed.
    r->commandListOpen = 1;
    r->CloseCommandList();
    ID3D12CommandList* lists[] = {r->commandList};
    r->commandQueue->ExecuteCommandLists(1, lists);
    // Fence and value both start at 0, so waiting for 0 would return at once. MoveToNextFrame
    // signals 0 and raises the value to 1; WaitForGpu then signals 1, really waits for it and
    // leaves 2.
    MoveToNextFrame();
    r->WaitForGpu();
    return S_OK;
}

// Creates the device, either on the adapter the system ranks fastest or, with enumerateAdapters
// set, on the first hardware adapter that accepts feature level 11_0. When the ranking finds
// nothing, adapter stays null and D3D12CreateDevice takes the default one. Also copies window and
// size into the record, which InitDevice reads later for the projection.
HRESULT CD3DApplication::SelectAdapter()
{
    DeviceRecord* r = deviceRecord;
    IDXGIAdapter1* adapter = nullptr;
    HRESULT hr = r->factory->EnumAdapterByGpuPreference(0, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, IID_PPV_ARGS(&adapter));
    if (FAILED(hr) && hr != DXGI_ERROR_NOT_FOUND)
        return hr;
    r->amdFlag = 0;
    if (adapter) {
        DXGI_ADAPTER_DESC1 desc{};
        // The flag makes BatchRenderer::Draw issue one call per triangle.
        if (SUCCEEDED(adapter->GetDesc1(&desc)))
            r->amdFlag = desc.VendorId == 0x1002 ? 1 : 0;
    }

    if (!enumerateAdapters) {
        hr = D3D12CreateDevice(adapter, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&r->device));
    } else {
        hr = DXGI_ERROR_NOT_FOUND;
        IDXGIAdapter1* candidate = nullptr;
        // Every candidate is released whether it is taken or passed over, as the device does not
        // depend on this reference. If none fits, hr keeps DXGI_ERROR_NOT_FOUND.
        for (UINT i = 0; r->factory->EnumAdapters1(i, &candidate) != DXGI_ERROR_NOT_FOUND; ++i) {
            DXGI_ADAPTER_DESC1 desc{};
            candidate->GetDesc1(&desc);
            bool skip = (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0;
            if (!skip && SUCCEEDED(D3D12CreateDevice(candidate, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&r->device)))) {
                candidate->Release();
                hr = S_OK;
                break;
            }
            candidate->Release();
        }
    }
    if (FAILED(hr)) {
        SafeRelease(adapter);
        return hr;
    }

    r->windowHandle = windowHandle;
    r->width = width;
    r->height = height;
    r->frameIndex = 0;

    D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS levels{};
    levels.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    levels.SampleCount = 4;
    levels.Flags = D3D12_MULTISAMPLE_QUALITY_LEVELS_FLAG_NONE;
    hr = r->device->CheckFeatureSupport(D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS, &levels, sizeof(levels));

    SafeRelease(adapter);
    return hr;
}

// ---------------------------------------------------------------------------
// Fences

void CD3DApplication::WaitForGpu()
{
    if (deviceRecord)
        deviceRecord->WaitForGpu();
}

namespace {

// A batch of this many bytes of pixels is sent to the GPU while the start
// goes on recording: the copies run beside the loading instead of after it.
constexpr uint64_t kUploadSendBytes = 4u << 20;

// The record whose uploads are recorded and not yet submitted.
DeviceRecord* gRecordWithUploads = nullptr;

} // namespace

// Answers the open upload batch, beginning one if needed, or null when there is no device or queue
// or the batch cannot begin. Ask again before each recording: UploadRecorded may have closed the
// batch in the meantime.
DirectX::ResourceUploadBatch* DeviceRecord::RecordUploads()
{
    if (!device || !commandQueue)
        return nullptr;
    if (uploadsRecorded)
        return uploads.get();
    try {
        if (!uploads)
            uploads = std::make_unique<DirectX::ResourceUploadBatch>(device);
        uploads->Begin(D3D12_COMMAND_LIST_TYPE_DIRECT);
    } catch (const std::exception&) {
        return nullptr;
    }
    // Only one device runs at a time; an earlier record's uploads go first.
    if (gRecordWithUploads && gRecordWithUploads != this)
        gRecordWithUploads->SubmitUploads();
    uploadsRecorded = true;
    gRecordWithUploads = this;
    return uploads.get();
}

// Closes the open batch and puts it on the queue without waiting; its future goes into uploadsSent
// for SubmitUploads. True also means that nothing was open. Each batch sent takes the next number,
// so if batch 3 fails, 3 is noted in uploadBatchesFailed and the next one is 4.
bool DeviceRecord::SendUploads()
{
    if (gRecordWithUploads == this)
        gRecordWithUploads = nullptr;
    if (!uploadsRecorded)
        return true;
    uploadsRecorded = false;
    uploadBytesRecorded = 0;
    const uint64_t batch = uploadBatch++;
    try {
        uploadsSent.push_back(uploads->End(commandQueue));
    } catch (const std::exception&) {
        // A list that could not run leaves its textures without pixels.
        uploadBatchesFailed.push_back(batch);
        return false;
    }
    return true;
}

// Waits for all batches sent so far, including those UploadRecorded sent earlier, even if the last
// send failed. The answer covers only the batch sent by this call; earlier failures show in
// uploadBatchesFailed.
bool DeviceRecord::SubmitUploads()
{
    const bool sent = SendUploads();
    for (std::future<void>& f : uploadsSent)
        f.wait();
    uploadsSent.clear();
    return sent;
}

// Called with the size of what was just recorded. The limit is 4 * 1048576 = 4194304 bytes, so a
// 1024 x 1024 texture at 4 bytes a pixel sends the batch on its own, while smaller ones gather
// until their sum reaches it.
void DeviceRecord::UploadRecorded(uint64_t bytes)
{
    uploadBytesRecorded += bytes;
    if (uploadBytesRecorded >= kUploadSendBytes)
        SendUploads();
}

void d3d_SubmitRecordedUploads()
{
    if (gRecordWithUploads)
        gRecordWithUploads->SubmitUploads();
}

// Uploads go first, so that they too are finished on return. Then the queue signals the current
// value, say 5, the CPU sleeps until the fence reaches it, and the value becomes 6 so that the
// next signal is higher. A failed signal or event request returns without this wait.
void DeviceRecord::WaitForGpu()
{
    SubmitUploads();
    UINT i = frameIndex;
    if (!commandQueue || !fences[i])
        return;
    if (FAILED(commandQueue->Signal(fences[i], fenceValues[i])))
        return;
    if (FAILED(fences[i]->SetEventOnCompletion(fenceValues[i], fenceEvent)))
        return;
    WaitForSingleObject(fenceEvent, INFINITE);
    fenceValues[i] += 1;
}

// Marks the end of the frame just submitted, then turns to the back buffer that comes next and
// waits only if the GPU has not finished that buffer's last frame. The index changes with Present,
// so this belongs after it.
HRESULT CD3DApplication::MoveToNextFrame()
{
    DeviceRecord* r = deviceRecord;
    if (!r || !r->commandQueue || !r->swapChain)
        return E_POINTER;
    UINT i = r->frameIndex;
    UINT64 v = r->fenceValues[i];
    HRESULT hr = r->commandQueue->Signal(r->fences[i], v);
    if (FAILED(hr))
        return hr;
    r->frameIndex = r->swapChain->GetCurrentBackBufferIndex();
    UINT j = r->frameIndex;
    if (r->fences[j]->GetCompletedValue() < r->fenceValues[j]) {
        hr = r->fences[j]->SetEventOnCompletion(r->fenceValues[j], r->fenceEvent);
        if (FAILED(hr))
            return hr;
        WaitForSingleObject(r->fenceEvent, INFINITE);
    }
    // Carrying the value over keeps it rising across the buffers: after signalling 7 for one, the
    // next is due to signal 8.
    r->fenceValues[j] = v + 1;
    // Success answers the new back buffer index, not S_OK; test it with FAILED.
    return HRESULT(j);
}

// ---------------------------------------------------------------------------
// Shader-resource slots

D3D12_CPU_DESCRIPTOR_HANDLE DeviceRecord::AllocateSrvDescriptor()
{
    // Freed slots are reused first, the latest one first; only then is the next untouched slot of
    // the heap taken. A handle whose ptr is 0 means the heap is full, or was never created, and
    // must not be written to.
    if (!srvFreeList.empty()) {
        D3D12_CPU_DESCRIPTOR_HANDLE h = srvFreeList.back();
        srvFreeList.pop_back();
        return h;
    }
    if (srvHeap && srvDescriptorsUsed < srvHeap->GetDesc().NumDescriptors) {
        UINT size = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        D3D12_CPU_DESCRIPTOR_HANDLE h = srvHeap->GetCPUDescriptorHandleForHeapStart();
        h.ptr += SIZE_T(srvDescriptorsUsed) * size;
        ++srvDescriptorsUsed;
        return h;
    }
    return {0};
}

// Nothing is checked here: a handle given back twice would later be handed to two owners. Give it
// back only when the GPU no longer reads the slot.
void DeviceRecord::FreeSrvDescriptor(D3D12_CPU_DESCRIPTOR_HANDLE handle) { srvFreeList.push_back(handle); }

// Turns a handle of srvHeap back into its slot number: with a start of 1000 and a step of 32, 1096
// gives 3. As the texture table is bound at the heap's start, this is also the position in the
// table. The null handle of a full heap has no valid index.
UINT DeviceRecord::GetSrvIndex(D3D12_CPU_DESCRIPTOR_HANDLE handle) const
{
    UINT size = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    return UINT((handle.ptr - srvHeap->GetCPUDescriptorHandleForHeapStart().ptr) / size);
}

// ---------------------------------------------------------------------------
// Command list, swap chain and depth buffer

HRESULT DeviceRecord::CloseCommandList()
{
    // Closing a list twice is an error in Direct3D 12; the flag turns a repeated call into a
    // successful no-op. It is cleared even when Close fails.
    if (!commandListOpen)
        return S_OK;
    HRESULT hr = commandList->Close();
    commandListOpen = 0;
    return FAILED(hr) ? hr : S_OK;
}

HRESULT DeviceRecord::Present()
{
    if (!swapChain)
        return D3DAPP_E_NO_SWAPCHAIN;
    return swapChain->Present(1, 0);
}

// Needs the swap chain, rtvHeap and rtvDescriptorSize. GetBuffer adds a reference to each buffer,
// which ResizeSwapChain has to drop before resizing; the views are then rewritten in the same heap
// slots.
HRESULT DeviceRecord::CreateBackBufferViews()
{
    D3D12_CPU_DESCRIPTOR_HANDLE rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
    for (UINT i = 0; i < kBackBufferCount; ++i) {
        HRESULT hr = swapChain->GetBuffer(i, IID_PPV_ARGS(&backBuffers[i]));
        if (FAILED(hr))
            return hr;
        device->CreateRenderTargetView(backBuffers[i], nullptr, {rtv.ptr + SIZE_T(i) * rtvDescriptorSize});
    }
    return S_OK;
}

// Overwrites depthBuffer without releasing it, so the caller frees an old one first. The view goes
// into the only slot of dsvHeap, which must already exist.
HRESULT DeviceRecord::CreateDepthBuffer(UINT bufferWidth, UINT bufferHeight)
{
    D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = bufferWidth;
    desc.Height = bufferHeight;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 0;
    desc.Format = DXGI_FORMAT_D32_FLOAT;
    desc.SampleDesc = {1, 0};
    desc.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
    desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL;
    D3D12_CLEAR_VALUE clear{};
    // Clearing is fastest with the value named here. 1.0 is the far plane, so anything nearer
    // passes the less-or-equal test.
    clear.Format = DXGI_FORMAT_D32_FLOAT;
    clear.DepthStencil = {1.0f, 0};
    HRESULT hr = device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_DEPTH_WRITE,
                                                 &clear, IID_PPV_ARGS(&depthBuffer));
    if (FAILED(hr))
        return hr;
    D3D12_DEPTH_STENCIL_VIEW_DESC view{};
    view.Format = DXGI_FORMAT_D32_FLOAT;
    view.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
    view.Flags = D3D12_DSV_FLAG_NONE;
    view.Texture2D.MipSlice = 0;
    device->CreateDepthStencilView(depthBuffer, &view, dsvHeap->GetCPUDescriptorHandleForHeapStart());
    return S_OK;
}

HRESULT DeviceRecord::ResizeSwapChain(UINT newWidth, UINT newHeight)
{
    if (newWidth == 0 || newHeight == 0)
        return E_INVALIDARG;
    if (!swapChain)
        return DXGI_ERROR_INVALID_CALL;
    // ResizeBuffers fails while any reference to a back buffer remains, so these go first. The GPU
    // must have finished with them before this function is called.
    for (auto& b : backBuffers)
        SafeRelease(b);
    HRESULT hr = swapChain->ResizeBuffers(kBackBufferCount, newWidth, newHeight, DXGI_FORMAT_R8G8B8A8_UNORM,
                                          DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH);
    if (FAILED(hr))
        return hr;
    width = newWidth;
    height = newHeight;
    hr = CreateBackBufferViews();
    if (FAILED(hr))
        return hr;
    SafeRelease(depthBuffer);
    hr = CreateDepthBuffer(newWidth, newHeight);
    if (FAILED(hr))
        return hr;
    // Draw code takes viewport and scissor from the record, so they follow the new size only once
    // both buffers exist.
    scissor.right = LONG(newWidth);
    scissor.bottom = LONG(newHeight);
    viewport.Width = float(newWidth);
    viewport.Height = float(newHeight);
    return S_OK;
}

// ---------------------------------------------------------------------------
// Teardown

HRESULT DeviceRecord::ReleaseObjects()
{
    // Only the uploads are waited for here; other GPU work must be over before the call. The
    // upload batch goes before the device and queue it works with.
    SubmitUploads();
    uploads.reset();
    SafeRelease(depthBuffer);
    SafeRelease(backBuffers[0]);
    SafeRelease(commandAllocators[0]);
    SafeRelease(fences[0]);
    SafeRelease(backBuffers[1]);
    SafeRelease(commandAllocators[1]);
    SafeRelease(fences[1]);
    SafeRelease(commandList);
    if (fenceEvent) {
        CloseHandle(fenceEvent);
        fenceEvent = nullptr;
    }
    SafeRelease(commandQueue);
    SafeRelease(rtvHeap);
    SafeRelease(swapChain);
    // Drops just the record's own reference: the Direct3D objects released further down each hold
    // the device, which lives until the last of them is gone.
    SafeRelease(device);
    SafeRelease(factory);
    SafeRelease(rootSignature);
    SafeRelease(mainPipeline);
    SafeRelease(levelPipeline);
    SafeRelease(transparentPipeline);
    SafeRelease(glassPipeline);
    SafeRelease(constantBuffer);
    constantBufferMapping = nullptr;
    SafeRelease(immediateVertexBuffer);
    SafeRelease(immediateIndexBuffer);
    SafeRelease(immediateUploadVertexBuffer);
    SafeRelease(immediateUploadIndexBuffer);
    SafeRelease(srvHeap);
    SafeRelease(cbvHeap);
    SafeRelease(dsvHeap);
    delete graphicsMemory;
    graphicsMemory = nullptr;
    delete swapChainDesc;
    swapChainDesc = nullptr;
    if (sdlRenderer) {
        SDL_DestroyRenderer(sdlRenderer);
        sdlRenderer = nullptr;
        sdlOverlayTexture = nullptr; // destroyed with its renderer
    }
    if (sdlWindow) {
        SDL_DestroyWindow(sdlWindow);
        sdlWindow = nullptr;
    }
    SDL_Quit();
    return S_OK;
}

// ReleaseObjects may have run before; it nulls its slots, so nothing is released twice. The level
// buffers and the main shader code are not touched there and last until the record itself goes.
DeviceRecord::~DeviceRecord()
{
    ReleaseObjects();
    std::vector<D3D12_CPU_DESCRIPTOR_HANDLE>().swap(srvFreeList);
    SafeRelease(levelIndexBuffer);
    SafeRelease(levelVertexBuffer);
    ReleaseCode(mainPixelShaderCode);
    ReleaseCode(mainVertexShaderCode);
}
