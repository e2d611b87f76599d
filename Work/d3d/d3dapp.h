// The application shell and the Direct3D 12 device record of the renderer.
#pragma once

#include "win32/win32.h"
#include "gdi/gdi.h"
#include <directx/d3d12.h>
#include <dxguids/dxguids.h>

#include "dxgi/dxgi.h"
#include "dxtk/CommonStates.h"
#include "dxtk/GraphicsMemory.h"
#include "dxtk/ResourceUploadBatch.h"
#include "dxtk/SpriteBatch.h"
#include "d3d/BatchRenderer.h"
#include "d3d/gpuvertex.h"

#include "host/fmath.h"
#include "types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct IDxcBlob;
class FontAtlas;
class Texture;
struct ufbx_scene;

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
    // The overlay target holds the clear screen's opaque black and nothing
    // has drawn into it since.
    bool overlayBlack = false;
    D3D12_VERTEX_BUFFER_VIEW levelVertexBufferView = {};
    D3D12_INDEX_BUFFER_VIEW levelIndexBufferView = {};
    ID3D12Resource* levelVertexBuffer = nullptr;
    ID3D12Resource* levelIndexBuffer = nullptr;
    DirectX::GraphicsMemory* graphicsMemory = nullptr;
    std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> srvFreeList; // last in, first out
    UINT amdFlag = 0;
    UINT steamDeckFlag = 0;
    BYTE commandListOpen = 0;
    // Texture uploads recorded on a list of their own and not yet run. One
    // batch for the device's life, begun again on each use, so the start's
    // and a level's pictures go up in one submission with one wait.
    std::unique_ptr<DirectX::ResourceUploadBatch> uploads;
    bool uploadsRecorded = false;
    // Bytes of pixels recorded on the batch since it began.
    uint64_t uploadBytesRecorded = 0;
    // Batches sent to the GPU and not yet waited for.
    std::vector<std::future<void>> uploadsSent;
    // The number of the upload batch being recorded, and those of the
    // batches that could not be submitted, until their textures are told.
    uint64_t uploadBatch = 0;
    std::vector<uint64_t> uploadBatchesFailed;

    DeviceRecord() = default;
    ~DeviceRecord();
    DeviceRecord(const DeviceRecord&) = delete;
    DeviceRecord& operator=(const DeviceRecord&) = delete;

    // Runs the recorded uploads first, then waits until the GPU is idle.
    void WaitForGpu();
    // The batch that texture uploads are recorded on, begun on first use;
    // null without a device or when it cannot be begun.
    DirectX::ResourceUploadBatch* RecordUploads();
    // Submits what was recorded, in one submission, and waits for it once;
    // nothing when nothing was recorded. Every submission of the frame and
    // every wait for the GPU comes after it, so nothing samples a texture
    // before its pixels are there. False when what was recorded could not
    // be submitted: its textures get no pixels.
    bool SubmitUploads();
    // Submits what was recorded without waiting for it: the GPU copies
    // while the caller goes on, ahead of everything submitted later. False
    // as above.
    bool SendUploads();
    // Notes the bytes of pixels just recorded; a batch past a few
    // megabytes is sent on, so that the GPU copies while more are recorded.
    void UploadRecorded(uint64_t bytes);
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

// Per-frame arrays of the immediate-mode primitives: 8,192 triangles and
// 8,192 quads. The frame uploads quads first, then triangles, into buffers
// of 57,344 entries.
constexpr uint32_t kImmediateTriangles = 8192;
constexpr uint32_t kImmediateQuads = 8192;
constexpr uint32_t kTriangleVertexCount = 3 * kImmediateTriangles;
constexpr uint32_t kQuadVertexCount = 4 * kImmediateQuads;
constexpr uint32_t kQuadIndexCount = kQuadVertexCount;
constexpr UINT kImmediateVertexBytes = (kQuadVertexCount + kTriangleVertexCount) * sizeof(GpuVertex);
constexpr UINT kImmediateIndexBytes = (kQuadIndexCount + kTriangleVertexCount) * sizeof(uint32_t);
static_assert(kImmediateVertexBytes == 2981888 && kImmediateIndexBytes == 229376,
              "the immediate-mode buffers hold 57,344 vertices and indices");

struct LevelMeshRecord;

// One queued sprite; producers fill the whole record (unused fields zero).
struct SpriteRecord {
    Texture* texture;      // its size and shader-resource slot are read when drawn
    ScreenRect source;     // texels
    uint8_t hasSource;     // 0: the whole texture
    ScreenRect destination; // back-buffer pixels
    float colour[4];       // r, g, b, a tint, not premultiplied
    int32_t effects;       // the sprite batch's mirroring
    float rotation;        // radians
    float layerDepth;      // greater depths are drawn first
    ScreenRect scissor;    // back-buffer pixels
    uint8_t hasScissor;    // 0: the device record's full-screen scissor
    int32_t samplerMode;   // 0 linear, 1 point filtering (both clamped)
};

// Whether the level mesh at `position` of a list of `listSize` is drawn
// under the current section flags (opaque lists follow the flags; sections
// beyond the flag table are hidden).
// Submits the texture uploads that a device record has recorded and not
// yet run, and waits for them.
void d3d_SubmitRecordedUploads();

bool d3d_LevelMeshVisible(const char* name, size_t position, size_t listSize, bool opaque);

// One line on the debugger output naming a shader file that could not be
// built and why; with compiler text, its first line is quoted.
void d3d_ReportShaderFailure(const char* path, const char* problem, const char* compilerText);
// The shader compilations the device's creation asks for, as it asks for
// them, to be compiled ahead of it.
std::vector<qvkdxc::AheadShader> d3d_StartUpShaders();

class CD3DApplication {
public:
    CD3DApplication();
    virtual ~CD3DApplication();
    CD3DApplication(const CD3DApplication&) = delete;
    CD3DApplication& operator=(const CD3DApplication&) = delete;

    // The hooks and operations of the class, in their table order. The
    // class's own window procedure and message loop are left out: SDL owns
    // the window and the game runs its own loop.
    virtual HRESULT UnusedHook();
    virtual HRESULT OnCreated();
    virtual HRESULT OnDeviceLost();
    virtual HRESULT OnResized();
    virtual HRESULT OnFrame(float elapsedSeconds);
    virtual HRESULT OnDeviceDestroyed();
    virtual void OnKeyDown(uint32_t key);
    virtual void OnKeyUp(uint32_t key);
    virtual HRESULT Cleanup();
    virtual HRESULT OnQuerySuspend(uint32_t argument);
    virtual HRESULT OnResumeSuspend(uint32_t argument);
    // Start-up: SDL, the window, the 2D overlay, the Game Bar hooks, the
    // device, the glyph atlas; 0 or the failure code of the first failing step.
    virtual HRESULT Create(HINSTANCE instance, const char* commandLine);
    virtual void Pause(bool pause);
    virtual HRESULT ToggleFullscreen();

    void SetWindowSize(uint32_t w, uint32_t h);
    void SetCompanyName(const char* text);
    void SetTitle(const char* text);
    void SetWindowFlags(uint32_t flags);
    void SetBitDepth(uint32_t depth);
    void SetOptionFlag1(uint32_t value);
    void SetOptionFlag2(uint32_t value);
    // SDL window flags of a window mode: 0 full-screen desktop with the input
    // grabbed, 1 borderless, 2 plain; anything else as 0.
    static uint32_t WindowFlagsForMode(int32_t mode);
    void RequestDisplayMode(int32_t w, int32_t h, int32_t mode);
    // The message pump; also carries out a pause that the Game Bar asked for.
    void ProcessMessages();
    // What both pumps do once the window is gone: end the program.
    void ExitIfWindowGone();
    void ReleaseDevice();
    // The destructor's work: the device, the window, the debug font, the
    // glyph atlas, the batch renderer and the tool-kit objects; safe to run
    // twice.
    void ReleaseOwnedObjects();
    // The start-up error box: kind 1 ends with "This program will now exit.".
    void ShowErrorMessage(HRESULT code, int32_t kind);
    // The text ShowErrorMessage shows.
    static std::string ErrorMessageText(HRESULT code, int32_t kind);
    bool IsWindowed() const;
    void DebugPrint(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SilentTrace(const char* format, ...);
    void DrawDebugText(const char* text);
    void DrawDebugTextAt(int32_t x, int32_t y, const char* text);
    void CheckGameBarVisibility(HWND window);
    void CheckGameBarInputRedirect(HWND window);

    uint32_t active = 0;
    uint32_t ready = 0;
    uint32_t frameMoving = 1;
    uint32_t singleStep = 0;
    uint32_t pausedTime = 0;
    uint32_t pauseStamp = 0;
    Texture* screenTexture = nullptr;
    SDL_Window* secondWindow = nullptr; // never set
    uint32_t optionFlag1 = 1;
    uint32_t optionFlag2 = 1;
    uint32_t windowed = 0;
    FontAtlas* fontAtlas = nullptr;
    char companyName[256] = {};
    char windowTitle[256] = {};
    char* caption = windowTitle;
    uint32_t windowFlags = 0;
    uint32_t bitDepth = 16;
    // "Courier New"; nothing draws with it.
    HFONT debugFont = nullptr;
    // The software target of the 2D overlay's renderer.
    SDL_Surface* overlaySurface = nullptr;
    uint8_t keyHeld[256] = {};
    uint8_t keyPressed[256] = {};
    uint8_t keyReleased[256] = {};
    uint8_t keyState[256] = {};
    uint32_t lastKey = 0;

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

    // The frame's immediate-mode arrays; each index is relative to the start
    // of its own vertex array.
    GpuVertex triangleVertices[kTriangleVertexCount] = {};
    GpuVertex quadVertices[kQuadVertexCount] = {};
    uint32_t triangleIndices[kTriangleVertexCount] = {};
    uint32_t quadIndices[kQuadIndexCount] = {};
    int32_t triangleCount = 0;
    int32_t quadCount = 0;
    // Owned level meshes, drawn in this order.
    std::vector<LevelMeshRecord*> opaqueMeshes;
    std::vector<LevelMeshRecord*> transparentMeshes;
    std::vector<LevelMeshRecord*> glassMeshes;
    // This frame's opaque and transparent index totals.
    uint32_t levelIndexTotals[2] = {};

    // The frame: pump and open it, record and present it.
    HRESULT PumpMessages();
    HRESULT PrepareFrame();
    HRESULT RenderFrame();
    void DrawLevelOpaque(const TransformMatrix* view);
    void DrawLevelTransparent(const TransformMatrix* view);
    void DrawLevelGlass(const TransformMatrix* view);
    HRESULT Present();
    // True from a frame's opening to its submit.
    bool frameOpen = false;
    // The bindings the frame's draws start from: the main pipeline, the root
    // signature with the constant buffer and the heaps, viewport, scissor
    // and back buffer i with the depth view. A texture load that submits and
    // reopens the command list inside a frame records them again.
    void BindFrameState();

    // The sprite queue: records in submission order, drawn and emptied by
    // the flush (greater layer depth first; equal depths keep their order).
    std::vector<SpriteRecord> spriteQueue;
    void QueueSprite(const SpriteRecord& record);
    int32_t FlushSprites();
    // One movie frame as a full-frame sprite, letterboxed, then presented.
    HRESULT DrawMovieFrame(SDL_Surface* surface);

private:
    void PrepareLevelDraw(bool withScroll);
    bool UploadImmediate();
    void DrawImmediate();
    void ClearImmediate();
    // DeviceRecord::Present; after a removal, the swap chain follows the
    // window's client area. Answers the present's result or the reason.
    HRESULT PresentOrRecover();
    void ApplyDisplayMode(int32_t width, int32_t height, int32_t mode);

    // The application object that was current before this one.
    CD3DApplication* previousApplication_ = nullptr;
    // Set by ReleaseOwnedObjects: from then on the device release runs the
    // class's own hooks, as it does inside the destructor.
    bool tearingDown_ = false;
};

// The program's one application object (a nu_perol).
extern CD3DApplication* host_Application;
// Tests pump frames on an application that has no window: while set, a pump
// without a window returns instead of ending the process.
void d3d_SetWindowlessForTesting(bool windowless);
// Material 1: the glyph atlas.
extern MaterialHandle host_FontAtlasMaterial;

// The display-mode request that the next present applies.
struct DisplayModeRequest {
    uint8_t pending;
    int32_t width;
    int32_t height;
    int32_t mode; // 0 full-screen desktop, 1 exclusive full-screen, else windowed
};
extern DisplayModeRequest host_DisplayModeRequest;

// A Game Bar visibility change waits here for the next message pump.
bool gamebar_PausePending();

struct PrimitiveVertex;

// One vertex of the primitive being built, as given (the 3D flush
// overwrites x, y, z with their projection).
struct ImmediateVertex {
    float x, y, z;
    float rz;          // unused, 0
    uint32_t colour;   // 0xAARRGGBB
    uint32_t reserved;
    float u, v;
};
constexpr int32_t kPrimitiveVertexMax = 4;

// The application class of the program.
class nu_perol : public CD3DApplication {
public:
    nu_perol();
    ~nu_perol() override;

    HRESULT UnusedHook() override;
    HRESULT OnCreated() override;
    HRESULT OnDeviceLost() override;
    HRESULT OnDeviceDestroyed() override;
    void OnKeyUp(uint32_t key) override;

    // Clears the immediate-mode scratch at the start of a frame.
    void ResetImmediateScratch();
    // Deletes every record of a level mesh list and empties it.
    void FreeMeshList(std::vector<LevelMeshRecord*>& list);
    // Turns the mesh nodes of the level's FBX scene into the three level
    // mesh lists and the level's vertex and index buffers.
    void BuildLevelMeshes(const ufbx_scene* scene);

    // Immediate-mode primitives: begin with a count and a material, set the
    // vertices, end in the 2D primitive space or in view space. Ordinary
    // textures go to the frame's arrays, translucent ones (kinds 1 and 2) to
    // the batch renderer.
    void BeginPrimitive(int32_t count, MaterialHandle handle);
    void SetVertex(int32_t index, float x, float y, float z, uint32_t colour, float u, float v);
    void FlushPrimitive2D();
    void FlushPrimitive3D();
    // BeginPrimitive, SetVertex for its 3 (a triangle) or 4 vertices and
    // FlushPrimitive3D in one call; with the vertices' projected positions
    // when given (from ProjectPoints).
    void DrawPrimitive3D(int32_t count, MaterialHandle handle, const PrimitiveVertex* vertices,
                         const FloatVector* projected = nullptr);
    // The end of both for an opaque primitive whose corners are projected
    // and not all outside: dropped when it faces away (for the bus and
    // coffin textures, when a corner lies far below the view), else written
    // into the frame's arrays.
    void EmitViewPrimitive(const Texture* texture, int32_t corners);
    // ProjectVertices over points of x, y and z, stride bytes apart, into
    // to.
    void ProjectPoints(const float* from, size_t stride, FloatVector* to, int32_t count) const;
    // In place: (x, y, z, 1) through the projection, divided by w.
    void ProjectVertices(ImmediateVertex* vertices, int32_t count);
    // 1 when the projected primitive lies outside the view (mode 1: the
    // lenient test with five probe points).
    int32_t IsPrimitiveClipped(const ImmediateVertex* vertices, int32_t count, int32_t mode);
    void SetViewTransform(const TransformMatrix* view, float sx, float sy, float sz);
    void ProjectPoint(FloatVector* point);
    void DebugDrawLine(int16_t x0, int16_t y0, int16_t z0, int16_t x1, int16_t y1, int16_t z1);
    void DebugDrawCircle(int16_t x, int16_t y, int16_t z);
    void ResetImmediateState();
    UINT GetSrvDescriptorSize();
    // The texture of a material handle's file (see host_MapTextureExtension).
    static Texture* LoadTexture(const char* name, uint32_t flags, uint32_t kind);

    // Text: in a rectangle as glyph sprites (colour 0xAABBGGRR), at a
    // view-space point as glyph quads (0xAARRGGBB).
    void DrawTextInRect(const char16_t* text, ScreenRect rect, int32_t fontType, int32_t pixelSize,
                        uint32_t colour);
    void DrawTextInRectEx(const char16_t* text, ScreenRect rect, int32_t fontType, int32_t pixelSize,
                          uint32_t colour, float layerDepth);
    void DrawTextAt(const char16_t* text, float x, float y, float z, int32_t fontType, int32_t pixelSize,
                    uint32_t colour);

    // The primitive being built: vertices, the count given at its begin and
    // the screen-edge bits of each vertex (1 below, 2 above, 4 right, 8 left).
    ImmediateVertex primitive[kPrimitiveVertexMax] = {};
    int32_t vertexCount = 0;
    int32_t clipCodes[kPrimitiveVertexMax] = {};
    // The primitive being built for the batch renderer.
    ImmediateVertex batchVertices[kPrimitiveVertexMax] = {};
    Texture* batchTexture = nullptr;
    int32_t batchCount = 0;
    // 1 while the current primitive goes to the batch renderer.
    int32_t batchFlag = 0;
    // "o_default.tga" of the default folder, without pixels; the current
    // texture of the primitives until a material sets another.
    Texture* defaultTexture = nullptr;
    Texture* currentTexture = nullptr;
    LegacyMaterial material = {};

private:
    // The swap chain's width and height, 0 without one.
    void SwapChainSize(float& w, float& h) const;
    // The next primitive's vertices in the frame's arrays (its indices set
    // and counted), or null when they are full; else the batch renderer.
    GpuVertex* ReserveTriangle();
    GpuVertex* ReserveQuad();
    void AppendBatch(const GpuVertex* vertices, int32_t count);
};

// Where set, called by Create once SDL and its image and font libraries are
// started, before the window and the device are made.
extern void (*host_LibrariesReady)();
