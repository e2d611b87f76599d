// The tool kit's DDS loader: uncompressed 32-bit RGBA, BGRA or BGRX images
// (legacy header masks), the top level of a 2D texture, as an
// R8G8B8A8_UNORM texture whose copy is recorded on the batch (left in
// PIXEL_SHADER_RESOURCE). Any other layout: HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED).
#pragma once

#include "win32/win32.h"
#include <directx/d3d12.h>

#include "dxtk/ResourceUploadBatch.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DirectX {

HRESULT CreateDDSTextureFromFile(ID3D12Device* device, ResourceUploadBatch& batch, const wchar_t* fileName,
                                 ID3D12Resource** texture);

} // namespace DirectX

namespace qvkdxtk {
// A DDS file's top level as rows of width x 4 bytes R, G, B, A; the
// loader's answer for a file it refuses.
HRESULT DecodeDds(const uint8_t* data, size_t size, std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height);
// The same for a path in UTF-8.
HRESULT LoadDdsTexture(ID3D12Device* device, DirectX::ResourceUploadBatch& batch, const char* path,
                       ID3D12Resource** texture);
// A wide name in UTF-8.
std::string Utf8(const wchar_t* name);
} // namespace qvkdxtk
