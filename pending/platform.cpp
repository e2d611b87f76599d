#include "pending/pending.h"
#include "wHook.h"

PENDING_DEF void host_Printf(const char*, ...) {}
PENDING_DEF void host_LevelResetHook() {}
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
