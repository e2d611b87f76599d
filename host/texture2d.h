// Textures: an image on the GPU with its shader-resource slot and the CPU
// copy of its pixels.
#pragma once

#include "types.h"
#include "win32/win32.h"

#include <directx/d3d12.h>

#include "gdi/gdi.h"

#include <cstdint>
#include <string>
#include <vector>

struct DeviceRecord;

namespace QWT {

// What the renderers need of a texture; never made on its own.
class Texture2D {
public:
    virtual ~Texture2D() = default;
    virtual void Update(const void* pixels, uint32_t byteCount) = 0;
    virtual ID3D12Resource* GetResource() = 0;
    virtual void SetDebugName(const char* name) = 0;

    // 0 ordinary, 1 translucent additive, 2 translucent alpha-blended.
    uint32_t primitiveKind = 0;
    // GPU size of a blank texture; 0 for loaded ones.
    uint64_t width = 0;
    uint64_t height = 0;
};

} // namespace QWT

constexpr int TEXTURE_NAME_SIZE = 256;

class Texture : public QWT::Texture2D {
public:
    // A texture with a name (or "UNASSIGNED!") and nothing else, at the
    // head of the texture list.
    explicit Texture(const char* fileName, uint32_t drawMode = 0);
    ~Texture() override;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // A blank 32-bit texture of that size, made on the running device; its
    // pixels come later through Update. Null when it cannot be allocated.
    static Texture* TextureBlank(uint32_t width, uint32_t height, uint32_t format);

    // Copies a whole blank texture's pixels into the GPU texture when the
    // frame's command list runs; the byte count is not used.
    void Update(const void* pixels, uint32_t byteCount) override;
    // The same for the rows [firstRow, firstRow + rowCount) of a blank
    // texture, read from pixels laid out as the whole texture; the other
    // rows keep what they had.
    virtual void UpdateRows(const void* pixels, uint32_t firstRow, uint32_t rowCount);
    ID3D12Resource* GetResource() override;
    void SetDebugName(const char* name) override;

    // Decodes fileName into pixels and bitmap; 0 or a failure status.
    HRESULT LoadImage(int flip);
    // Same decoding, always to RGBA, and the TGA variant with its messages.
    HRESULT LoadImageRgba(int flip);
    HRESULT LoadTga(int flip);
    // The GPU texture and view of the bitmap's bits, uploaded at once.
    HRESULT CreateFromBitmap(DeviceRecord* record);
    // The GPU texture and view of a blank texture, on the running device.
    HRESULT CreateGpuTexture();
    void ReleaseResource();
    // E_INVALIDARG when there are pixels but no GPU texture and no device.
    HRESULT CheckDeviceObjects(DeviceRecord* record);
    // The BMP file of fileName in the level folder (or fileName itself when
    // its second character is ':') as the texture's bitmap, its bytes R, G,
    // B, A and opaque as a decoded picture's; earlier pixels are dropped, so
    // that the bitmap is what an upload reads. 0 or TEXTURE_LEVEL_BITMAP_FAILED.
    HRESULT LoadLevelBitmap();
    // Copies the bitmap's bits into the GPU texture through an upload buffer
    // of its own; E_INVALIDARG without a GPU texture or without a 32-bit
    // bitmap covering it.
    HRESULT UploadFromBitmap(DeviceRecord* record);
    // A new 256 x 256 GPU texture in place of the old one, in the same view
    // slot (taking one when there is none), its rows copied from the pixel
    // buffer; E_INVALIDARG unless the pixels are a 256 x 256 image, which is
    // all the copy may read.
    HRESULT RecreateFromPixels(DeviceRecord* record);

    Texture* listNext = nullptr;
    Texture* listPrev = nullptr;
    char fileName[TEXTURE_NAME_SIZE];
    uint32_t pixelWidth = 0;
    uint32_t pixelHeight = 0;
    uint32_t bitDepth = 0;
    uint32_t drawMode = 0;
    int32_t srvIndex = -1;
    ID3D12Resource* resource = nullptr;
    ID3D12Resource* uploadBuffer = nullptr;
    HBITMAP bitmap = nullptr;
    uint8_t* pixels = nullptr;
    uint64_t srvHandle = 0;
    uint32_t formatWord = 0;
    // Where the pixels were decoded ahead: an upload buffer already holding
    // them, and where its rows are; the GPU texture's first upload copies
    // from it instead of copying the pixels again.
    ID3D12Resource* aheadUpload = nullptr;
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT aheadLayout {};
    // The grid's GPU texture, which this texture's view shows when its own
    // upload could not be submitted (held while the view shows it).
    ID3D12Resource* shownInstead = nullptr;

    // The view shows the grid's texture from here on: what a file that
    // cannot be used shows.
    void ShowInstead(DeviceRecord* record, ID3D12Resource* grid);

private:
    HRESULT Decode(int flip, bool bmpRule, bool tgaMessages);
    // A slot of the shader-resource heap for the view.
    HRESULT TakeView(DeviceRecord* record);
    // Gives the view's slot back (after the GPU is idle) and releases the
    // GPU objects.
    void ReleaseGpuObjects();
};

// While one lives, the uploads of the textures made are recorded together
// and run in one submission, waited for once, when the last one ends (or
// earlier, at a wait for the GPU or a frame's submission). Outside any, each
// new texture's upload runs and is waited for as it is made.
class TextureUploadBatch {
public:
    TextureUploadBatch();
    ~TextureUploadBatch();
    TextureUploadBatch(const TextureUploadBatch&) = delete;
    TextureUploadBatch& operator=(const TextureUploadBatch&) = delete;
};

// While one lives, the pictures of the listed material files are decoded on
// worker threads, in the order listed, and a texture loaded (unflipped) from
// one of them takes its decoded pixels instead of decoding the file again.
// The textures are still made one by one by their loads, with the same
// pixels, and a file that cannot be decoded ahead is decoded by its load as
// before, messages and all. One at a time: a second one while one lives
// adds its files to the first's queue, after those listed, and its end
// does nothing.
class TextureDecodeAhead {
public:
    explicit TextureDecodeAhead(const std::vector<std::string>& materialNames);
    ~TextureDecodeAhead();
    TextureDecodeAhead(const TextureDecodeAhead&) = delete;
    TextureDecodeAhead& operator=(const TextureDecodeAhead&) = delete;

    // Once the application's device is ready: the pictures decoded before it
    // go into their upload buffers on the workers too. A list given while
    // one lives joins its queue and does the same.
    void TakeDevice();
    // Waits until every listed picture has been decoded, taken by its load
    // or found not decodable here.
    void Wait();

private:
    bool owner = false;
};

// The running application's device record, or null.
DeviceRecord* texture_AppDeviceRecord();

// An upload buffer holding 32-bit pixels (rows of width x 4 bytes) as the
// copy into a width x height texture reads them, and where its rows are;
// made and filled on any thread. Null when it cannot be made.
ID3D12Resource* texture_FillUpload(ID3D12Device* device, const uint8_t* pixels, uint32_t width, uint32_t height,
                                   D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layout);
// Textures whose first upload copied from a buffer filled ahead, so far in
// this process.
uint64_t texture_AheadUploadCount();

// Every texture, newest first.
extern Texture* TextureList;

Texture* texture_CreateNamed(const char* fileName);
Texture* texture_CreateEmpty(uint32_t primitiveKind);
// An image file as a texture with its GPU texture; a file that cannot be
// used becomes the 256 x 256 grid image. Null when no GPU texture is made.
// Whether the record has the device and queue a texture is made with.
bool texture_DeviceReady(const DeviceRecord* record);
Texture* texture_LoadFile(const char* fileName, int flip, uint32_t primitiveKind, DeviceRecord* record);
// Deletes every texture, newest first.
void texture_ReleaseAll();
// Releases every GPU texture and keeps the textures.
void texture_ReleaseAllResources();
void* texture_UploadHook(DeviceRecord* record);
// The folder Texture::LoadLevelBitmap reads from; null means none (the name
// alone). It starts as the developers' level folder.
void texture_SetLevelFolder(const char* folder);
constexpr HRESULT TEXTURE_LEVEL_BITMAP_FAILED = (HRESULT)0x887600FFu;
uint32_t texture_FormatBits(DXGI_FORMAT format);
HRESULT texture_Failed();

// The 256 x 256 fallback image: (row r, column c) as a 32-bit value.
inline uint32_t texture_GridPixel(uint32_t r, uint32_t c)
{
    return ((r & 0xC) != 0 && (c & 0xC) != 0) ? 0x007F3FFFu : 0x00FF7F3Fu;
}
constexpr uint32_t TEXTURE_GRID_SIZE = 256;
