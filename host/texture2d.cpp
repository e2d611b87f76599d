#include "host/texture2d.h"

#include "win32/IO.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

Texture* TextureList = nullptr;

namespace {

const char kUnassigned[] = "UNASSIGNED!";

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

HRESULT Texture::Decode(int flip, bool bmpRule, bool tgaMessages)
{
    const char* dot = std::strrchr(fileName, '.');
    if (!dot)
        return E_NOTIMPL;
    // The game's names ignore case and may use backslashes.
    std::string path = io_ResolvePath(fileName);
    SDL_Surface* decoded = IMG_Load(path.c_str());
    if (!decoded) {
        if (tgaMessages)
            std::printf("Failed to load TGA file: %s\n", IMG_GetError());
        return E_NOTIMPL;
    }
    bool bmp = bmpRule && strcasecmp(dot, ".bmp") == 0;
    SDL_Surface* surface =
        SDL_ConvertSurfaceFormat(decoded, bmp ? SDL_PIXELFORMAT_XBGR8888 : SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(decoded);
    if (!surface) {
        if (tgaMessages)
            std::printf("Failed to convert surface format: %s\n", SDL_GetError());
        return E_FAIL;
    }
    pixelWidth = (uint32_t)surface->w;
    pixelHeight = (uint32_t)surface->h;
    bitDepth = surface->format->BitsPerPixel;
    uint32_t bytesPerPixel = surface->format->BytesPerPixel;
    size_t pitch = (size_t)surface->pitch;
    size_t rows = (size_t)surface->h;
    std::free(pixels);
    size_t bytes = pitch * rows;
    pixels = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (!pixels) {
        if (tgaMessages)
            std::printf("Failed to allocate memory for RGBA data\n");
        SDL_FreeSurface(surface);
        return E_OUTOFMEMORY;
    }
    const uint8_t* src = static_cast<const uint8_t*>(surface->pixels);
    if (flip) {
        for (size_t k = 0; k < rows; k++)
            std::memcpy(pixels + k * pitch, src + (rows - 1 - k) * pitch, pitch);
    } else {
        std::memcpy(pixels, src, (size_t)bytesPerPixel * pixelWidth * pixelHeight);
    }
    SDL_FreeSurface(surface);
    if (bmp) {
        // The fourth byte of an XBGR pixel is undefined; BMP images are opaque.
        for (size_t i = 3; i < bytes; i += 4)
            pixels[i] = 0xFF;
    }
    // The bitmap is declared with the bytes each pixel really takes, so that
    // it holds the whole image even where XBGR reports 24 bits in 4 bytes.
    HDC screen = GetDC(HWND {});
    bitmap = CreateBitmap((int)pixelWidth, (int)pixelHeight, 1, bytesPerPixel * 8, pixels);
    ReleaseDC(HWND {}, screen);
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
