// The application shell and the Direct3D 12 device record of the renderer.
#pragma once

#include "win32/win32.h"
#include <directx/d3d12.h>
#include <dxguids/dxguids.h>

#include "dxgi/dxgi.h"
#include "dxtk/CommonStates.h"
#include "dxtk/GraphicsMemory.h"
#include "dxtk/SpriteBatch.h"
#include "d3d/BatchRenderer.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct IDxcBlob;

// Result of DeviceRecord::Present when there is no swap chain.
constexpr HRESULT D3DAPP_E_NO_SWAPCHAIN = static_cast<HRESULT>(0x8200000Fu);
// Result of CD3DApplication::PrepareFrame when there is no device.
constexpr HRESULT D3DAPP_E_NO_DEVICE = static_cast<HRESULT>(0x88760028u);

constexpr UINT kBackBufferCount = 2;
constexpr UINT kSrvHeapSize = 1024;
constexpr UINT kConstantBufferSize = 65536;

// 4 x 4 floats, row-major, used with row vectors (p' = p M).
struct Float4x4 {
    float m[4][4];
};

// The 256-byte block every draw sees through root parameter 0.
struct SceneConstants {
    float viewProjection[4][4]; // transpose of (view x projection)
    float meshScale[4];         // sx, sy, sz, 1.0
    float textureScroll[2];     // u, v
    float reserved[42];
};
static_assert(sizeof(SceneConstants) == 256, "SceneConstants is one 256-byte constant block");

// Left-handed perspective projection: h = cot(fovY / 2), w = h / aspect.
Float4x4 d3d_PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
Float4x4 d3d_Identity();

constexpr float kProjectionFovY = 0.9250245f;
constexpr float kProjectionNear = 1.0f;
constexpr float kProjectionFar = 10000.0f;

// Every Direct3D 12 object of the renderer.
struct DeviceRecord {
    HWND windowHandle = 0;
    UINT width = 0;
    UINT height = 0;
    ID3D12Device* device = nullptr;
    IDXGISwapChain3* swapChain = nullptr;
    ID3D12CommandQueue* commandQueue = nullptr;
    ID3D12Resource* backBuffers[kBackBufferCount] = {};
    ID3D12CommandAllocator* commandAllocators[kBackBufferCount] = {};
    ID3D12GraphicsCommandList* commandList = nullptr;
    ID3D12Fence* fences[kBackBufferCount] = {};
    HANDLE fenceEvent = nullptr;
    UINT64 fenceValues[kBackBufferCount] = {};
    IDXGIFactory6* factory = nullptr;
    ID3D12DescriptorHeap* rtvHeap = nullptr;
    UINT rtvDescriptorSize = 0;
    D3D12_VIEWPORT viewport = {};
    D3D12_RECT scissor = {};
    ID3D12RootSignature* rootSignature = nullptr;
    ID3D12PipelineState* mainPipeline = nullptr;
    ID3D12PipelineState* levelPipeline = nullptr;
    ID3D12PipelineState* transparentPipeline = nullptr;
    ID3D12PipelineState* glassPipeline = nullptr;
    DXGI_SWAP_CHAIN_DESC1* swapChainDesc = nullptr; // as created; a resize leaves it
    ID3D12Resource* depthBuffer = nullptr;
    UINT frameIndex = 0;
    ID3D12DescriptorHeap* srvHeap = nullptr;
    ID3D12DescriptorHeap* cbvHeap = nullptr;
    UINT srvDescriptorsUsed = 0;
    ID3D12DescriptorHeap* dsvHeap = nullptr;
    ID3D12Resource* constantBuffer = nullptr;
    uint8_t* constantBufferMapping = nullptr;
    ID3D12Resource* immediateVertexBuffer = nullptr;
    ID3D12Resource* immediateIndexBuffer = nullptr;
    UINT immediateVertexBufferSize = 0;
    UINT immediateIndexBufferSize = 0;
    ID3D12Resource* immediateUploadVertexBuffer = nullptr;
    ID3D12Resource* immediateUploadIndexBuffer = nullptr;
    IDxcBlob* mainVertexShaderCode = nullptr;
    IDxcBlob* mainPixelShaderCode = nullptr;
    SDL_Window* sdlWindow = nullptr;
    SDL_Renderer* sdlRenderer = nullptr;
    SDL_Texture* sdlOverlayTexture = nullptr;
    D3D12_VERTEX_BUFFER_VIEW levelVertexBufferView = {};
    D3D12_INDEX_BUFFER_VIEW levelIndexBufferView = {};
    ID3D12Resource* levelVertexBuffer = nullptr;
    ID3D12Resource* levelIndexBuffer = nullptr;
    DirectX::GraphicsMemory* graphicsMemory = nullptr;
    std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> srvFreeList; // last in, first out
    UINT amdFlag = 0;
    UINT steamDeckFlag = 0;
    BYTE commandListOpen = 0;

    DeviceRecord() = default;
    ~DeviceRecord();
    DeviceRecord(const DeviceRecord&) = delete;
    DeviceRecord& operator=(const DeviceRecord&) = delete;

    void WaitForGpu();
    D3D12_CPU_DESCRIPTOR_HANDLE AllocateSrvDescriptor();
    void FreeSrvDescriptor(D3D12_CPU_DESCRIPTOR_HANDLE handle);
    UINT GetSrvIndex(D3D12_CPU_DESCRIPTOR_HANDLE handle) const;
    BYTE IsCommandListOpen() const { return commandListOpen; }
    HRESULT CloseCommandList();
    HRESULT ResizeSwapChain(UINT newWidth, UINT newHeight);
    HRESULT Present();
    HRESULT ReleaseObjects();

    // The depth buffer of the given size and its view in the depth heap.
    HRESULT CreateDepthBuffer(UINT bufferWidth, UINT bufferHeight);
    // The render-target views of both back buffers.
    HRESULT CreateBackBufferViews();
};

class CD3DApplication {
public:
    std::unique_ptr<DirectX::DX12::SpriteBatch> spriteBatch;
    std::unique_ptr<DirectX::DX12::CommonStates> commonStates;
    DeviceRecord* deviceRecord = nullptr;
    HWND windowHandle = 0;
    std::unique_ptr<BatchRenderer> batchRenderer;
    UINT width = 1920;
    UINT height = 1080;
    UINT enumerateAdapters = 0; // walk the adapters in place of the preference query; nothing sets it
    Float4x4 viewMatrix = d3d_Identity();
    Float4x4 projectionMatrix = d3d_Identity();
    SceneConstants sceneConstants = {};

    HRESULT InitDevice(HWND window);
    HRESULT SelectAdapter();
    void WaitForGpu();
    HRESULT MoveToNextFrame();

    HRESULT BuildLevelPipeline();
    HRESULT BuildTransparentPipelines();
    HRESULT BuildMainPipeline();
};
