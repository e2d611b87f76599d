#include "pending/pending.h"
#include "host/dbgtext.h"
#include "host/sound.h"
#include "host/texture.h"
#include "wHook.h"

PENDING_DEF void host_Printf(const char*, ...) {}
PENDING_DEF void host_LevelResetHook() {}

PENDING_DEF void host_RequestDisplayMode(int32_t, int32_t, int32_t) {}
PENDING_DEF int32_t host_FindWindowModeIndex() { return 0; }
PENDING_DEF void host_DrawTextInRect(const char16_t*, ScreenRect, int32_t, int32_t, uint32_t) {}

// Textures without a device: nothing reaches the GPU, so loads fail as they
// do when the device record holds no device.
#include "host/texture2d.h"

PENDING_DEF DeviceRecord* texture_AppDeviceRecord() { return nullptr; }
PENDING_DEF void Texture::ReleaseGpuObjects() {}
PENDING_DEF HRESULT Texture::TakeView(DeviceRecord*) { return E_INVALIDARG; }
PENDING_DEF HRESULT Texture::CreateFromBitmap(DeviceRecord*) { return E_INVALIDARG; }
PENDING_DEF HRESULT Texture::CreateGpuTexture() { return E_INVALIDARG; }
PENDING_DEF void Texture::Update(const void*, uint32_t) {}
PENDING_DEF void Texture::ReleaseResource() {}
PENDING_DEF HRESULT Texture::CheckDeviceObjects(DeviceRecord*) { return (bitmap || pixels) ? E_INVALIDARG : S_OK; }
PENDING_DEF uint32_t host_LastKey() { return 0; }
PENDING_DEF void dbgtext_DrawConsoleText(float, float, uint32_t, const char*) {}
PENDING_DEF void dbgtext_DrawConsoleRect(float, float, float, float, uint32_t) {}

#include "d3d/d3dapp.h"

PENDING_DEF HRESULT CD3DApplication::BuildLevelPipeline() { return S_OK; }
PENDING_DEF HRESULT CD3DApplication::BuildTransparentPipelines() { return S_OK; }
PENDING_DEF HRESULT CD3DApplication::BuildMainPipeline() { return S_OK; }

PENDING_DEF BatchRenderer::BatchRenderer(DeviceRecord* device) : deviceRecord(device) {}
PENDING_DEF BatchRenderer::~BatchRenderer() {}

PENDING_DEF DirectX::DX12::SpriteBatch::SpriteBatch(ID3D12Device*, DirectX::ResourceUploadBatch&,
                                                    const SpriteBatchPipelineStateDescription&, const D3D12_VIEWPORT*)
{
}
PENDING_DEF DirectX::DX12::SpriteBatch::~SpriteBatch() {}

PENDING_DEF void host_BeginPrimitive(int32_t, MaterialHandle) {}
PENDING_DEF void host_SetVertex(int32_t, float, float, float, uint32_t, float, float) {}
PENDING_DEF void host_EndPrimitive3D() {}
PENDING_DEF void host_SetViewTransform(const TransformMatrix*, float, float, float) {}
