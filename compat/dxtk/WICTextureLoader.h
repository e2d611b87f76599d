// The tool kit's loader of ordinary image files (PNG, TGA, BMP, JPEG ...,
// decoded by SDL_image) as an R8G8B8A8_UNORM texture whose copy is recorded
// on the batch (left in PIXEL_SHADER_RESOURCE).
#pragma once

#include "win32/win32.h"
#include <directx/d3d12.h>

#include "dxtk/ResourceUploadBatch.h"

namespace DirectX {

HRESULT CreateWICTextureFromFile(ID3D12Device* device, ResourceUploadBatch& batch, const wchar_t* fileName,
                                 ID3D12Resource** texture);

} // namespace DirectX

namespace qvkdxtk {
// The same for a path in UTF-8.
HRESULT LoadWicTexture(ID3D12Device* device, DirectX::ResourceUploadBatch& batch, const char* path,
                       ID3D12Resource** texture);
} // namespace qvkdxtk
