#include "host/texture2d.h"

#include "d3d/d3dapp.h"

#include "wHook.h"
#include "win32/IO.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <strings.h>
#include <system_error>
#include <thread>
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
    enum State { Waiting, Decoding, Filling, Done, Taken };
    std::string path;  // resolved
    bool bmp = false;
    State state = Waiting;
    bool decoded = false;
    DecodedPixels result;
};

struct AheadPictures {
    std::mutex lock;
    std::condition_variable done;
    std::vector<AheadPicture> pictures;
    std::unordered_map<std::string, size_t> byPath;
    size_t next = 0;      // the first picture that may still be waiting
    size_t nextFill = 0;  // the first that may still want its upload buffer
    size_t running = 0;   // workers not yet out of work
    bool stop = false;
    std::vector<std::thread> workers;
    // The device the textures will be made on: the workers also put each
    // picture's rows in the upload buffer its texture copies from.
    ID3D12Device* device = nullptr;

    void Run()
    {
        Work();
        // SDL keeps an error text per thread; it frees a thread's own only
        // for the threads it starts.
        SDL_TLSCleanup();
    }

    // A picture decoded before the device was taken, whose upload buffer
    // is still to be filled.
    bool WantsFill(const AheadPicture& p) const
    {
        return p.state == AheadPicture::Done && p.decoded && !p.result.upload && p.result.bytesPerPixel == 4;
    }

    void Work()
    {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            while (next < pictures.size() && pictures[next].state != AheadPicture::Waiting)
                ++next;
            if (!stop && next == pictures.size() && device)
                while (nextFill < pictures.size() && !WantsFill(pictures[nextFill]))
                    ++nextFill;
            if (stop || (next == pictures.size() && (!device || nextFill == pictures.size()))) {
                --running;
                return;
            }
            if (next == pictures.size()) {
                Fill(hold, nextFill);
                continue;
            }
            AheadPicture& p = pictures[next];
            p.state = AheadPicture::Decoding;
            const std::string path = p.path;
            const bool bmp = p.bmp;
            ID3D12Device* const uploadDevice = device;
            hold.unlock();
            DecodedPixels got;
            // Only PNG and TGA files are decoded here: the PNG decoder was
            // started on the main thread and the TGA one needs no start,
            // while the others' decoders would start on first use. Anything
            // else is left to the texture's own load.
            bool decoded = false;
            if (SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb")) {
                const bool png = IMG_isPNG(rw) != 0;
                SDL_RWclose(rw);
                const size_t n = path.size();
                const bool tga = !png && n > 4 && strcasecmp(path.c_str() + n - 4, ".tga") == 0;
                decoded = (png || tga) && DecodeFile(path, bmp, 0, false, &got) == S_OK;
            }
            // A bitmap that cannot be made here is left to the texture's
            // load, with its message.
            if (decoded && !(got.bitmap = BitmapOf(got))) {
                std::free(got.pixels);
                got = DecodedPixels {};
                decoded = false;
            }
            if (decoded && uploadDevice && got.bytesPerPixel == 4)
                got.upload = texture_FillUpload(uploadDevice, got.pixels, got.width, got.height, &got.layout);
            hold.lock();
            // The vector may have grown meanwhile: the picture by its index.
            AheadPicture& q = pictures[byPath.at(path)];
            q.decoded = decoded;
            q.result = got;
            q.state = AheadPicture::Done;
            done.notify_all();
        }
    }

    // Fills the upload buffer of picture k, which wants it.
    void Fill(std::unique_lock<std::mutex>& hold, size_t k)
    {
        AheadPicture& p = pictures[k];
        p.state = AheadPicture::Filling;
        const DecodedPixels got = p.result;
        hold.unlock();
        D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{};
        ID3D12Resource* upload = texture_FillUpload(device, got.pixels, got.width, got.height, &layout);
        hold.lock();
        AheadPicture& q = pictures[k];
        q.result.upload = upload;
        q.result.layout = layout;
        q.state = AheadPicture::Done;
        done.notify_all();
    }

    // Starts workers for what is left to do where fewer run than there are
    // cores to spare.
    void StartWorkers()
    {
        size_t jobs = 0;
        for (size_t k = std::min(next, nextFill); k < pictures.size(); k++)
            jobs += pictures[k].state == AheadPicture::Waiting || (device && WantsFill(pictures[k]));
        const unsigned cores = std::thread::hardware_concurrency();
        const size_t wanted = std::min<size_t>({cores - 1, kMaxDecodeWorkers, jobs});
        try {
            for (; running < wanted; running++)
                workers.emplace_back(&AheadPictures::Run, this);
        } catch (const std::system_error&) {
            // Fewer workers (or none: then every texture decodes its own
            // file).
        }
    }

    // Lists the pictures of the material files not listed yet, to be decoded
    // after the ones listed, and starts workers for them where fewer run
    // than there are cores to spare.
    void Add(const std::vector<std::string>& materialNames)
    {
        std::lock_guard<std::mutex> hold(lock);
        for (const std::string& name : materialNames) {
            // The name a texture of this material is loaded from, resolved
            // as its load resolves it.
            char mapped[TEXTURE_NAME_SIZE];
            host_MapTextureExtension(name.c_str(), mapped, sizeof(mapped));
            const char* dot = std::strrchr(mapped, '.');
            if (!dot)
                continue;
            std::string path = io_ResolvePath(mapped);
            if (byPath.count(path))
                continue;
            byPath.emplace(path, pictures.size());
            AheadPicture p;
            p.path = std::move(path);
            p.bmp = strcasecmp(dot, ".bmp") == 0;
            pictures.push_back(std::move(p));
        }
        StartWorkers();
    }

    // Where the device is ready and none is kept yet, the pictures decoded
    // from now on fill their upload buffers, and so do those decoded before.
    void TakeDevice()
    {
        DeviceRecord* record = texture_AppDeviceRecord();
        std::lock_guard<std::mutex> hold(lock);
        if (device || !texture_DeviceReady(record))
            return;
        device = record->device;
        device->AddRef();
        StartWorkers();
    }

    // The pixels decoded ahead for the file at path, once they are ready;
    // false when there are none (not listed, taken already, not decoded
    // yet or not decodable here), so that the caller decodes the file itself.
    bool Take(const std::string& path, bool bmp, DecodedPixels* out)
    {
        std::unique_lock<std::mutex> hold(lock);
        auto it = byPath.find(path);
        if (it == byPath.end())
            return false;
        const size_t k = it->second;
        AheadPicture& p = pictures[k];
        if (p.bmp != bmp || p.state == AheadPicture::Taken)
            return false;
        // Not started: the caller's own decode is as quick as any.
        if (p.state == AheadPicture::Waiting) {
            p.state = AheadPicture::Taken;
            done.notify_all();
            return false;
        }
        done.wait(hold, [this, k] { return pictures[k].state == AheadPicture::Done; });
        AheadPicture& q = pictures[k];
        q.state = AheadPicture::Taken;
        *out = q.result;
        q.result = DecodedPixels {};
        return q.decoded;
    }
};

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
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores < 2 || materialNames.empty())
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
    if (!owner)
        return;
    std::unique_lock<std::mutex> hold(gAhead->lock);
    gAhead->done.wait(hold, [] {
        // Without workers (none started, or none left for what a later list
        // added) nothing more is decoded here; each load decodes its own.
        if (gAhead->running == 0)
            return true;
        for (const AheadPicture& p : gAhead->pictures)
            if (p.state == AheadPicture::Waiting || p.state == AheadPicture::Decoding)
                return false;
        return true;
    });
}

TextureDecodeAhead::~TextureDecodeAhead()
{
    if (!owner)
        return;
    {
        std::lock_guard<std::mutex> hold(gAhead->lock);
        gAhead->stop = true;
    }
    for (std::thread& t : gAhead->workers)
        t.join();
    for (AheadPicture& p : gAhead->pictures) {
        std::free(p.result.pixels);
        if (p.result.bitmap)
            DeleteObject(p.result.bitmap);
        ReleaseUpload(p.result);
    }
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
