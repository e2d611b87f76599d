/*
 * Turns image files into R8G8B8A8_UNORM textures. The wide-character entry points convert the name
 * to UTF-8 and pass it to the matching path loader. The DDS route reads the file whole and unpacks
 * the pixels itself, while the other route lets SDL_image decode and SDL convert them. Both end in
 * one helper that takes tightly packed RGBA rows, creates the resource and records its copy and
 * state change on the caller's batch, so the texture has its contents only once that batch has run
 * on the GPU.
 */
#include "dxtk/DDSTextureLoader.h"
#include "dxtk/WICTextureLoader.h"

#include <directx/d3dx12.h>
#include <dxguids/dxguids.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

namespace {

// The casts are needed because these values have the top bit set, which makes them negative as an
// HRESULT and so caught by FAILED.
constexpr HRESULT kFileNotFound = (HRESULT)0x80070002u;  // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
constexpr HRESULT kNotSupported = (HRESULT)0x80070032u;  // HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED)
constexpr HRESULT kInvalidData = (HRESULT)0x8007000Du;   // HRESULT_FROM_WIN32(ERROR_INVALID_DATA)
// As the GPU's largest 2D texture side.
constexpr uint32_t kMaxSide = 16384;

// Builds the value byte by byte, so neither the alignment of p nor the host's byte order matters:
// 7C 00 00 00 gives 124. Each byte is widened before its shift, as p[3] << 24 could overflow a
// signed int. The caller must have four readable bytes at p.
uint32_t Le32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// A texture of rows of width x 4 bytes R, G, B, A, its copy and its move to
// shader use recorded on the batch.
HRESULT MakeTexture(ID3D12Device* device, DirectX::ResourceUploadBatch& batch, const uint8_t* rgba, uint32_t width,
                    uint32_t height, ID3D12Resource** texture)
{
    if (!device || !texture)
        return E_INVALIDARG;
    *texture = nullptr;
    CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_DEFAULT);
    CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, width, height, 1, 1);
    ID3D12Resource* made = nullptr;
    // Created in COPY_DEST, which must match the "before" state given to Transition below.
    HRESULT hr = device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COPY_DEST,
                                                 nullptr, IID_PPV_ARGS(&made));
    if (FAILED(hr))
        return hr;
    D3D12_SUBRESOURCE_DATA data {};
    data.pData = rgba;
    // Rows have no padding: a width of 256 gives a pitch of 1024 bytes.
    data.RowPitch = (LONG_PTR)width * 4;
    data.SlicePitch = data.RowPitch * height;
    try {
        batch.Upload(made, 0, &data, 1);
        batch.Transition(made, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    } catch (const std::exception&) {
        // The output is still null here, so the caller has nothing to release and the reference
        // must be dropped now.
        made->Release();
        return E_FAIL;
    }
    *texture = made;
    // The single reference from the creation passes to the caller.
    return S_OK;
}

} // namespace

namespace qvkdxtk {

// Encodes one wchar_t at a time as one code point. A null name gives an empty string, like an
// empty one.
std::string Utf8(const wchar_t* name)
{
    std::string out;
    for (; name && *name; ++name) {
        uint32_t c = (uint32_t)*name;
        // Values beyond Unicode and surrogates have no UTF-8 form, so each becomes the replacement
        // character; the two halves of a pair would give two of them.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | c >> 6);
            out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // For example, U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
            out += (char)(0xE0 | c >> 12);
            out += (char)(0x80 | (c >> 6 & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xF0 | c >> 18);
            out += (char)(0x80 | (c >> 12 & 0x3F));
            out += (char)(0x80 | (c >> 6 & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Accepts only uncompressed 32-bit 2D images in RGBA or BGRA byte order. The outputs are written
// only on success, and their pointers must not be null.
HRESULT DecodeDds(const uint8_t* data, size_t size, std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height)
{
    // "DDS ", then the 124-byte header with its 32-byte pixel format at 72.
    constexpr size_t kHeader = 4 + 124;
    // The size test comes first, so every header read below stays within the 128 bytes.
    if (!data || size < kHeader || std::memcmp(data, "DDS ", 4) != 0 || Le32(data + 4) != 124 ||
        Le32(data + 4 + 72) != 32)
        return kInvalidData;
    const uint8_t* h = data + 4;
    const uint32_t rows = Le32(h + 8), columns = Le32(h + 12);
    const uint32_t depth = Le32(h + 20), caps2 = Le32(h + 108);
    const uint8_t* pf = h + 72;
    const uint32_t flags = Le32(pf + 4), bits = Le32(pf + 12);
    const uint32_t rMask = Le32(pf + 16), gMask = Le32(pf + 20), bMask = Le32(pf + 24), aMask = Le32(pf + 28);
    constexpr uint32_t kRgb = 0x40, kFourCc = 0x4, kAlphaPixels = 0x1;
    constexpr uint32_t kCubeOrVolume = 0x200 | 0x200000;
    // With both sides capped, the byte count below is at most 16384 x 16384 x 4, or 1 GiB, and
    // can't overflow size_t.
    if (columns == 0 || rows == 0 || columns > kMaxSide || rows > kMaxSide)
        return kInvalidData;
    // A depth of 0 or 1 both count as a flat image.
    if ((flags & kFourCc) || !(flags & kRgb) || bits != 32 || (caps2 & kCubeOrVolume) || depth > 1)
        return kNotSupported;
    // Alpha counts only if the flag is set and the mask is the top byte; otherwise the fourth byte
    // is treated as filler and made opaque below.
    const bool alpha = (flags & kAlphaPixels) && aMask == 0xFF000000u;
    bool swap;
    // Masks apply to the little-endian pixel word, so a red mask of 0x000000FF means that red is
    // the first byte in memory.
    if (rMask == 0x000000FFu && gMask == 0x0000FF00u && bMask == 0x00FF0000u)
        swap = false;
    else if (rMask == 0x00FF0000u && gMask == 0x0000FF00u && bMask == 0x000000FFu)
        swap = true;
    else
        return kNotSupported;
    // Only the top level is read (the others follow it).
    const size_t bytes = (size_t)columns * rows * 4;
    // The subtraction can't wrap, since size is at least kHeader by now. A 4 x 4 image needs 64
    // bytes after the header, 192 in all.
    if (size - kHeader < bytes)
        return kInvalidData;
    rgba->assign(data + kHeader, data + kHeader + bytes);
    // A swapped pixel stored as 10 20 30 FF becomes 30 20 10 FF.
    for (size_t i = 0; i < bytes; i += 4) {
        if (swap)
            std::swap((*rgba)[i], (*rgba)[i + 2]);
        if (!alpha)
            (*rgba)[i + 3] = 0xFF;
    }
    *width = columns;
    *height = rows;
    return S_OK;
}

HRESULT LoadDdsTexture(ID3D12Device* device, DirectX::ResourceUploadBatch& batch, const char* path,
                       ID3D12Resource** texture)
{
    // Cleared before anything can fail, so the early returns also leave the caller a null texture.
    if (texture)
        *texture = nullptr;
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return kFileNotFound;
    std::vector<uint8_t> file;
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        file.insert(file.end(), chunk, chunk + n);
    std::fclose(f);
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    const HRESULT hr = DecodeDds(file.data(), file.size(), &rgba, &width, &height);
    return FAILED(hr) ? hr : MakeTexture(device, batch, rgba.data(), width, height, texture);
}

HRESULT LoadWicTexture(ID3D12Device* device, DirectX::ResourceUploadBatch& batch, const char* path,
                       ID3D12Resource** texture)
{
    if (texture)
        *texture = nullptr;
    SDL_RWops* rw = path ? SDL_RWFromFile(path, "rb") : nullptr;
    if (!rw)
        return kFileNotFound;
    // By the extension as well: TGA files carry no mark of their own.
    const char* dot = std::strrchr(path, '.');
    // The 1 hands rw over to SDL_image, which closes it on failure too, so it must not be closed
    // here.
    SDL_Surface* decoded = IMG_LoadTyped_RW(rw, 1, dot ? dot + 1 : "");
    if (!decoded)
        return kInvalidData;
    // SDL names this format from the high bits down, so on a little-endian machine the bytes lie
    // in memory as R, G, B, A.
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(decoded);
    if (!surface)
        return E_OUTOFMEMORY;
    const uint32_t width = (uint32_t)surface->w, height = (uint32_t)surface->h;
    HRESULT hr = kInvalidData;
    if (width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide) {
        // Tight rows for the copy.
        std::vector<uint8_t> rgba((size_t)width * height * 4);
        // SDL may pad its rows, so the source advances by pitch and the destination by width x 4.
        for (uint32_t r = 0; r < height; r++)
            std::memcpy(&rgba[(size_t)r * width * 4],
                        static_cast<const uint8_t*>(surface->pixels) + (size_t)r * surface->pitch, (size_t)width * 4);
        hr = MakeTexture(device, batch, rgba.data(), width, height, texture);
    }
    // Reached whether or not the size was accepted, so the converted surface is freed either way.
    SDL_FreeSurface(surface);
    return hr;
}

} // namespace qvkdxtk

namespace DirectX {

HRESULT CreateDDSTextureFromFile(ID3D12Device* device, ResourceUploadBatch& batch, const wchar_t* fileName,
                                 ID3D12Resource** texture)
{
    // The temporary string lives until the call returns, which keeps the c_str pointer valid
    // throughout the load.
    return qvkdxtk::LoadDdsTexture(device, batch, qvkdxtk::Utf8(fileName).c_str(), texture);
}

HRESULT CreateWICTextureFromFile(ID3D12Device* device, ResourceUploadBatch& batch, const wchar_t* fileName,
                                 ID3D12Resource** texture)
{
    return qvkdxtk::LoadWicTexture(device, batch, qvkdxtk::Utf8(fileName).c_str(), texture);
}

} // namespace DirectX
