#include "host/texture2d.h"

#include "d3d/d3dapp.h"

#include "wHook.h"
#include "win32/IO.h"
#include "win32/work_ahead.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

Texture* TextureList = nullptr;

namespace {

const char kUnassigned[] = "UNASSIGNED!";
// Past a few threads the decoding waits on the files and the memory.
constexpr size_t kMaxDecodeWorkers = 8;

void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugPrint(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    OutputDebugStringA(text);
}

} // namespace

Texture::Texture(const char* name, uint32_t mode)
{
    std::snprintf(fileName, sizeof(fileName), "%s", name ? name : kUnassigned);
    drawMode = mode;
    listNext = TextureList;
    if (TextureList)
        TextureList->listPrev = this;
    TextureList = this;
}

Texture::~Texture()
{
    std::free(pixels);
    pixels = nullptr;
    if (bitmap)
        DeleteObject(bitmap);
    bitmap = nullptr;
    if (listPrev)
        listPrev->listNext = listNext;
    else if (TextureList == this)
        TextureList = listNext;
    if (listNext)
        listNext->listPrev = listPrev;
    listNext = listPrev = nullptr;
    DebugPrint("Deleting %s\n", fileName);
    ReleaseGpuObjects();
}

Texture* Texture::TextureBlank(uint32_t w, uint32_t h, uint32_t format)
{
    Texture* t = new (std::nothrow) Texture(nullptr, 0);
    if (!t)
        return nullptr;
    t->width = w;
    t->height = h;
    t->pixelWidth = w;
    t->pixelHeight = h;
    t->bitDepth = 32;
    t->formatWord = format;
    t->CreateGpuTexture();
    return t;
}

ID3D12Resource* Texture::GetResource()
{
    return resource;
}

void Texture::SetDebugName(const char* name)
{
}

HRESULT Texture::LoadImage(int flip)
{
    return Decode(flip, true, false);
}

HRESULT Texture::LoadImageRgba(int flip)
{
    return Decode(flip, false, false);
}

HRESULT Texture::LoadTga(int flip)
{
    return Decode(flip, false, true);
}

namespace {

// A file's pixels as a texture keeps them.
struct DecodedPixels {
    uint8_t* pixels = nullptr;
    uint32_t width = 0, height = 0, bitDepth = 0, bytesPerPixel = 0;
    // Made of the pixels when decoded ahead; else made by the texture.
    HBITMAP bitmap = nullptr;
    // Filled with the pixels when decoded ahead on a device.
    ID3D12Resource* upload = nullptr;
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout {};
};

void ReleaseUpload(DecodedPixels& d)
{
    if (d.upload)
        d.upload->Release();
    d.upload = nullptr;
}

// The bitmap of decoded pixels, declared with the bytes each pixel really
// takes, so that it holds the whole image even where XBGR reports 24 bits in
// 4 bytes.
HBITMAP BitmapOf(const DecodedPixels& d)
{
    HDC screen = GetDC(HWND {});
    HBITMAP bitmap = CreateBitmap((int)d.width, (int)d.height, 1, d.bytesPerPixel * 8, d.pixels);
    ReleaseDC(HWND {}, screen);
    return bitmap;
}

// Decodes the file at path into 32-bit rows (XBGR made opaque for a BMP,
// else ABGR), in file order or flipped. Touches nothing of the program's own
// state, so that it may run on any thread; the messages are printed only
// when asked for.
HRESULT DecodeFile(const std::string& path, bool bmp, int flip, bool messages, DecodedPixels* out)
{
    SDL_Surface* decoded = IMG_Load(path.c_str());
    if (!decoded) {
        if (messages)
            std::printf("Failed to load TGA file: %s\n", IMG_GetError());
        return E_NOTIMPL;
    }
    SDL_Surface* surface =
        SDL_ConvertSurfaceFormat(decoded, bmp ? SDL_PIXELFORMAT_XBGR8888 : SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(decoded);
    if (!surface) {
        if (messages)
            std::printf("Failed to convert surface format: %s\n", SDL_GetError());
        return E_FAIL;
    }
    out->width = (uint32_t)surface->w;
    out->height = (uint32_t)surface->h;
    out->bitDepth = surface->format->BitsPerPixel;
    out->bytesPerPixel = surface->format->BytesPerPixel;
    size_t pitch = (size_t)surface->pitch;
    size_t rows = (size_t)surface->h;
    size_t bytes = pitch * rows;
    uint8_t* pixels = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (!pixels) {
        if (messages)
            std::printf("Failed to allocate memory for RGBA data\n");
        SDL_FreeSurface(surface);
        return E_OUTOFMEMORY;
    }
    const uint8_t* src = static_cast<const uint8_t*>(surface->pixels);
    if (flip) {
        for (size_t k = 0; k < rows; k++)
            std::memcpy(pixels + k * pitch, src + (rows - 1 - k) * pitch, pitch);
    } else {
        std::memcpy(pixels, src, (size_t)out->bytesPerPixel * out->width * out->height);
    }
    SDL_FreeSurface(surface);
    if (bmp) {
        // The fourth byte of an XBGR pixel is undefined; BMP images are opaque.
        for (size_t i = 3; i < bytes; i += 4)
            pixels[i] = 0xFF;
    }
    out->pixels = pixels;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Pictures decoded ahead of their textures.

struct AheadPicture {
    std::string path;  // resolved
    bool bmp = false;
    bool decoded = false;
    DecodedPixels result;
};

using qvkahead::State;

struct AheadPictures;

// A decoding thread: it decodes the pictures in the order listed, and once
// the device is kept it also fills their upload buffers.
struct PictureWorker {
    explicit PictureWorker(AheadPictures& owner) : ahead(owner) {}
    // SDL keeps an error text per thread; it frees a thread's own only for
    // the threads it starts.
    ~PictureWorker() { SDL_TLSCleanup(); }
    bool Ready() const { return true; }
    State Do(size_t k, State from, qvkahead::Hold& hold);

    AheadPictures& ahead;
};

struct AheadPictures {
    qvkahead::WorkList<AheadPicture> list {kMaxDecodeWorkers};
    std::unordered_map<std::string, size_t> byPath;
    // The device the textures will be made on: the workers also put each
    // picture's rows in the upload buffer its texture copies from.
    ID3D12Device* device = nullptr;

    // A picture decoded before the device was kept, whose upload buffer is
    // still to be filled.
    bool WantsFill(const AheadPicture& p) const
    {
        return device && p.decoded && !p.result.upload && p.result.bytesPerPixel == 4;
    }

    // Lists the pictures of the material files not listed yet, to be decoded
    // after the ones listed, and starts workers for them where fewer run
    // than there are cores to spare.
    void Add(const std::vector<std::string>& materialNames)
    {
        // The paths are found before the lock that every worker needs.
        std::vector<AheadPicture> found;
        for (const std::string& name : materialNames) {
            // The name a texture of this material is loaded from, resolved
            // as its load resolves it.
            char mapped[TEXTURE_NAME_SIZE];
            host_MapTextureExtension(name.c_str(), mapped, sizeof(mapped));
            const char* dot = std::strrchr(mapped, '.');
            if (!dot)
                continue;
            AheadPicture p;
            p.path = io_ResolvePath(mapped);
            p.bmp = strcasecmp(dot, ".bmp") == 0;
            found.push_back(std::move(p));
        }
        qvkahead::Hold hold = list.Lock();
        for (AheadPicture& p : found)
            if (byPath.emplace(p.path, list.Size(hold)).second)
                list.Add(hold, std::move(p));
        list.Start<PictureWorker>(hold, this);
    }

    // Where the device is ready and none is kept yet, the pictures decoded
    // from now on fill their upload buffers, and so do those decoded before.
    void TakeDevice()
    {
        DeviceRecord* record = texture_AppDeviceRecord();
        qvkahead::Hold hold = list.Lock();
        if (device || !texture_DeviceReady(record))
            return;
        device = record->device;
        device->AddRef();
        for (size_t k = 0; k < list.Size(hold); k++)
            if (list.StateOf(hold, k) == State::Done && WantsFill(list.At(hold, k)))
                list.Mark(hold, k, State::Again);
        list.Start<PictureWorker>(hold, this);
    }

    // The pixels decoded ahead for the file at path, once they are ready;
    // false when there are none (not listed, taken already, not decoded
    // yet or not decodable here), so that the caller decodes the file itself.
    bool Take(const std::string& path, bool bmp, DecodedPixels* out)
    {
        qvkahead::Hold hold = list.Lock();
        auto it = byPath.find(path);
        if (it == byPath.end())
            return false;
        const size_t k = it->second;
        if (list.At(hold, k).bmp != bmp)
            return false;
        // Not started: the caller's own decode is as quick as any.
        if (list.TakeItem(hold, k) != qvkahead::Take::Ready)
            return false;
        AheadPicture& p = list.At(hold, k);
        list.Mark(hold, k, State::Taken);
        *out = p.result;
        p.result = DecodedPixels {};
        return p.decoded;
    }
};

State PictureWorker::Do(size_t k, State from, qvkahead::Hold& hold)
{
    ID3D12Device* const uploadDevice = ahead.device;
    if (from == State::Again) {
        // Decoded before the device was kept: its upload buffer only.
        const DecodedPixels got = ahead.list.At(hold, k).result;
        hold.unlock();
        D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout {};
        ID3D12Resource* upload = texture_FillUpload(uploadDevice, got.pixels, got.width, got.height, &layout);
        hold.lock();
        AheadPicture& q = ahead.list.At(hold, k);
        q.result.upload = upload;
        q.result.layout = layout;
        return State::Done;
    }
    const std::string path = ahead.list.At(hold, k).path;
    const bool bmp = ahead.list.At(hold, k).bmp;
    hold.unlock();
    DecodedPixels got;
    // Only PNG and TGA files are decoded here: the PNG decoder was started
    // on the main thread and the TGA one needs no start, while the others'
    // decoders would start on first use. Anything else is left to the
    // texture's own load.
    bool decoded = false;
    if (SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb")) {
        const bool png = IMG_isPNG(rw) != 0;
        SDL_RWclose(rw);
        const size_t n = path.size();
        const bool tga = !png && n > 4 && strcasecmp(path.c_str() + n - 4, ".tga") == 0;
        decoded = (png || tga) && DecodeFile(path, bmp, 0, false, &got) == S_OK;
    }
    // A bitmap that cannot be made here is left to the texture's load, with
    // its message.
    if (decoded && !(got.bitmap = BitmapOf(got))) {
        std::free(got.pixels);
        got = DecodedPixels {};
        decoded = false;
    }
    if (decoded && uploadDevice && got.bytesPerPixel == 4)
        got.upload = texture_FillUpload(uploadDevice, got.pixels, got.width, got.height, &got.layout);
    hold.lock();
    AheadPicture& q = ahead.list.At(hold, k);
    q.decoded = decoded;
    q.result = got;
    // The device may have been kept meanwhile.
    return ahead.WantsFill(q) ? State::Again : State::Done;
}

AheadPictures* gAhead = nullptr;

} // namespace

TextureDecodeAhead::TextureDecodeAhead(const std::vector<std::string>& materialNames)
{
    // While one lives, a later list joins its queue.
    if (gAhead) {
        gAhead->TakeDevice();
        gAhead->Add(materialNames);
        return;
    }
    if (qvkahead::WorkList<AheadPicture>::Spare() == 0 || materialNames.empty())
        return;
    // SDL works out the CPU's features on first use, and two threads doing
    // it at once can leave it believing for good that the CPU has none (no
    // sample converters, slow blits): it is done here, before the workers.
    SDL_SIMDGetAlignment();
    // Started here, once, so that no worker starts it.
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
        return;
    auto* ahead = new AheadPictures;
    ahead->TakeDevice();
    ahead->Add(materialNames);
    gAhead = ahead;
    owner = true;
}

void TextureDecodeAhead::TakeDevice()
{
    if (owner)
        gAhead->TakeDevice();
}

void TextureDecodeAhead::Wait()
{
    // Without workers (none started, or none left for what a later list
    // added) nothing more is decoded here; each load decodes its own.
    if (owner)
        gAhead->list.Wait();
}

TextureDecodeAhead::~TextureDecodeAhead()
{
    if (!owner)
        return;
    gAhead->list.Stop();
    qvkahead::Hold hold = gAhead->list.Lock();
    for (size_t k = 0; k < gAhead->list.Size(hold); k++) {
        DecodedPixels& p = gAhead->list.At(hold, k).result;
        std::free(p.pixels);
        if (p.bitmap)
            DeleteObject(p.bitmap);
        ReleaseUpload(p);
    }
    hold.unlock();
    if (gAhead->device)
        gAhead->device->Release();
    delete gAhead;
    gAhead = nullptr;
}

HRESULT Texture::Decode(int flip, bool bmpRule, bool tgaMessages)
{
    const char* dot = std::strrchr(fileName, '.');
    if (!dot)
        return E_NOTIMPL;
    // The game's names ignore case and may use backslashes.
    std::string path = io_ResolvePath(fileName);
    bool bmp = bmpRule && strcasecmp(dot, ".bmp") == 0;
    DecodedPixels got;
    HRESULT hr = S_OK;
    if (flip || !gAhead || !gAhead->Take(path, bmp, &got))
        hr = DecodeFile(path, bmp, flip, tgaMessages, &got);
    if (hr == E_OUTOFMEMORY) {
        std::free(pixels);
        pixels = nullptr;
    }
    if (FAILED(hr))
        return hr;
    std::free(pixels);
    pixels = got.pixels;
    if (aheadUpload)
        aheadUpload->Release();
    aheadUpload = got.upload;
    aheadLayout = got.layout;
    pixelWidth = got.width;
    pixelHeight = got.height;
    bitDepth = got.bitDepth;
    bitmap = got.bitmap ? got.bitmap : BitmapOf(got);
    if (!bitmap) {
        std::printf("Failed to create bitmap. Error code: %lu\n", (unsigned long)GetLastError());
        std::free(pixels);
        pixels = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

Texture* texture_CreateNamed(const char* name)
{
    return new Texture(name, 0);
}

Texture* texture_CreateEmpty(uint32_t kind)
{
    Texture* t = new Texture(nullptr, 0);
    t->primitiveKind = kind;
    return t;
}

Texture* texture_LoadFile(const char* name, int flip, uint32_t kind, DeviceRecord* record)
{
    if (!name)
        return nullptr;
    Texture* t = new Texture(name, 0);
    // Without a device no texture is made (below), so the grid is not built.
    if (t->LoadImage(flip) != S_OK && texture_DeviceReady(record)) {
        // The grid image: 4-pixel lines along the top and left of every
        // 16 x 16 cell.
        HDC dc = CreateCompatibleDC(HDC {});
        if (dc) {
            BITMAPINFO info {};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = TEXTURE_GRID_SIZE;
            info.bmiHeader.biHeight = -(LONG)TEXTURE_GRID_SIZE;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            void* bits = nullptr;
            HBITMAP grid = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            if (grid && bits) {
                // Made once: every missing texture of a level shows it.
                static const std::vector<uint32_t> image = [] {
                    std::vector<uint32_t> v((size_t)TEXTURE_GRID_SIZE * TEXTURE_GRID_SIZE);
                    for (uint32_t r = 0; r < TEXTURE_GRID_SIZE; r++)
                        for (uint32_t c = 0; c < TEXTURE_GRID_SIZE; c++)
                            v[(size_t)r * TEXTURE_GRID_SIZE + c] = texture_GridPixel(r, c);
                    return v;
                }();
                std::memcpy(bits, image.data(), image.size() * sizeof(uint32_t));
                t->bitmap = grid;
            }
            DeleteDC(dc);
        }
    }
    t->primitiveKind = kind;
    if (t->bitmap) {
        BITMAP bm {};
        GetObjectA(t->bitmap, sizeof(bm), &bm);
        t->pixelWidth = (uint32_t)bm.bmWidth;
        t->pixelHeight = (uint32_t)bm.bmHeight;
        t->bitDepth = bm.bmBitsPixel;
    } else if (!t->pixels) {
        delete t;
        return nullptr;
    }
    if (t->CreateFromBitmap(record) != S_OK) {
        delete t;
        return nullptr;
    }
    return t;
}

void texture_ReleaseAll()
{
    Texture* t = TextureList;
    while (t) {
        Texture* next = t->listNext;
        t->ReleaseResource();
        delete t;
        t = next;
    }
}

void texture_ReleaseAllResources()
{
    for (Texture* t = TextureList; t; t = t->listNext)
        t->ReleaseResource();
}

void* texture_UploadHook(DeviceRecord* record)
{
    return nullptr;
}

uint32_t texture_FormatBits(DXGI_FORMAT format)
{
    return format == DXGI_FORMAT_R8G8B8A8_UNORM ? 32 : 0;
}

HRESULT texture_Failed()
{
    return E_FAIL;
}

namespace {

std::string gLevelFolder = "c:\\nu_perol\\work\\level";

} // namespace

void texture_SetLevelFolder(const char* folder)
{
    gLevelFolder = folder ? folder : "";
}

HRESULT Texture::LoadLevelBitmap()
{
    // A name with a drive ("c:...") is a whole path; without a folder the
    // name stands alone.
    const bool whole = fileName[0] && fileName[1] == ':';
    const std::string name = whole || gLevelFolder.empty() ? std::string(fileName) : gLevelFolder + "\\" + fileName;
    SDL_RWops* rw = SDL_RWFromFile(io_ResolvePath(name.c_str()).c_str(), "rb");
    SDL_Surface* decoded = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
    if (!decoded)
        return TEXTURE_LEVEL_BITMAP_FAILED;
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(decoded);
    if (!surface)
        return TEXTURE_LEVEL_BITMAP_FAILED;
    // Rows of exactly width x 4 bytes, R, G, B, A; BMP images are opaque.
    const size_t row = (size_t)surface->w * 4;
    std::vector<uint8_t> bits(row * (size_t)surface->h);
    for (int r = 0; r < surface->h; r++)
        std::memcpy(bits.data() + row * (size_t)r, static_cast<const uint8_t*>(surface->pixels) + (size_t)r * surface->pitch,
                    row);
    for (size_t i = 3; i < bits.size(); i += 4)
        bits[i] = 0xFF;
    const int w = surface->w, h = surface->h;
    SDL_FreeSurface(surface);
    HBITMAP made = CreateBitmap(w, h, 1, 32, bits.data());
    if (!made)
        return TEXTURE_LEVEL_BITMAP_FAILED;
    if (bitmap)
        DeleteObject(bitmap);
    bitmap = made;
    std::free(pixels);
    pixels = nullptr;
    if (aheadUpload)
        aheadUpload->Release();
    aheadUpload = nullptr;
    pixelWidth = (uint32_t)w;
    pixelHeight = (uint32_t)h;
    bitDepth = 32;
    return S_OK;
}
