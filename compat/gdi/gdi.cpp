/*
 * Keeps bitmaps, fonts and device contexts as plain process memory behind GDI handles. Both bitmap
 * creators work out a row pitch and go through Make, which allocates zeroed pixels and enters the
 * bitmap in a live list. A bitmap or font handle is the object's address, and calls that receive
 * one look it up in the lists before following it. DeleteObject takes the object off its list and
 * frees it, while device contexts are only numbers.
 */
#include "gdi/gdi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <unordered_set>

namespace {

struct Bitmap {
    LONG width = 0;
    LONG height = 0;  // rows, always positive
    LONG stride = 0;  // bytes per row
    WORD bitsPixel = 0;
    bool dib = false;       // memory handed out by CreateDIBSection
    bool bottomUp = false;  // DIB rows in memory run bottom-up
    // Holds stride * height bytes, allocated in Make and freed in DeleteObject.
    unsigned char* data = nullptr;
};

// Bitmaps are made on more than one thread (pictures decoded ahead of their
// textures): the list of live ones is guarded. Never destroyed, so that it
// outlives every use at exit.
std::mutex& BitmapLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// Live bitmaps, so that a stale or foreign handle is refused, not followed.
std::unordered_set<Bitmap*>& Bitmaps()
{
    static std::unordered_set<Bitmap*> live;
    return live;
}

std::set<HDC>& MemoryDcs()
{
    static std::set<HDC> live;
    return live;
}

struct Font {
    int height;
    int weight;
    DWORD charSet;
    DWORD pitchAndFamily;
    char faceName[32];
};

std::unordered_set<Font*>& Fonts()
{
    static std::unordered_set<Font*> live;
    return live;
}

// Counting starts above the screen context's value, so a memory context is not mistaken for it.
HDC g_nextDc = 2;
constexpr HDC kScreenDc = 1;
// Refuse images above 1 GB; nothing of the game comes near.
constexpr uint64_t kMaxBytes = 1ull << 30;

// Compares the address only, so an unknown or null handle gives null without being read. The lock
// covers just the lookup: the caller must see to it that the bitmap is not deleted while the
// result is in use.
Bitmap* Find(HANDLE h)
{
    std::lock_guard<std::mutex> hold(BitmapLock());
    auto& live = Bitmaps();
    auto it = live.find(static_cast<Bitmap*>(h));
    return it == live.end() ? nullptr : *it;
}

HBITMAP Make(LONG width, LONG height, WORD bits, uint64_t stride, bool dib, bool bottomUp)
{
    // Computed in 64 bits, so a huge width and height cannot wrap to a small size. The limit also
    // keeps the stride within a LONG for the cast below.
    uint64_t size = stride * (uint64_t)height;
    if (size == 0 || size > kMaxBytes) {
        SetLastError(size ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* b = new Bitmap;
    b->data = static_cast<unsigned char*>(std::calloc(1, (size_t)size));
    if (!b->data) {
        delete b;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b->width = width;
    b->height = height;
    b->stride = (LONG)stride;
    b->bitsPixel = bits;
    b->dib = dib;
    b->bottomUp = bottomUp;
    // The bitmap enters the list only once its fields are filled, so another thread's Find cannot
    // meet a half-made one.
    std::lock_guard<std::mutex> hold(BitmapLock());
    Bitmaps().insert(b);
    return reinterpret_cast<HBITMAP>(b);
}

bool DepthOk(UINT bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits)
{
    if (width <= 0 || height <= 0 || planes != 1 || !DepthOk(bitCount)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Rounds the row's bits up to whole 16-bit words: 3 pixels of 24 bits are 72 bits, (72 + 15) /
    // 16 = 5 words, 10 bytes.
    uint64_t stride = ((uint64_t)width * bitCount + 15) / 16 * 2;
    HBITMAP h = Make(width, height, (WORD)bitCount, stride, false, false);
    if (h && bits) {
        Bitmap* b = reinterpret_cast<Bitmap*>(h);
        // Reads stride * height bytes, so the caller's rows must carry the same 2-byte padding.
        std::memcpy(b->data, bits, (size_t)b->stride * (size_t)b->height);
    }
    return h;
}

LONG GetBitmapBits(HBITMAP bitmap, LONG count, LPVOID bits)
{
    Bitmap* b = Find(bitmap);
    if (!b || count <= 0 || !bits)
        return 0;
    LONG copied = 0;
    auto* out = static_cast<unsigned char*>(bits);
    for (LONG r = 0; r < b->height && copied < count; r++) {
        // Output runs top-down, so for a bottom-up bitmap of 4 rows the first row copied is row 3
        // in memory.
        LONG row = b->bottomUp ? b->height - 1 - r : r;
        // The last piece may be part of a row: with a stride of 12 and a count of 30 the copies
        // are 12, 12 and 6 bytes.
        LONG n = count - copied < b->stride ? count - copied : b->stride;
        std::memcpy(out + copied, b->data + (size_t)row * (size_t)b->stride, (size_t)n);
        copied += n;
    }
    return copied;
}

int GetObjectA(HANDLE object, int size, LPVOID out)
{
    Bitmap* b = Find(object);
    if (!b)
        return 0;
    if (!out)
        return (int)sizeof(BITMAP);
    if (size < (int)sizeof(BITMAP))
        return 0;
    BITMAP bm {};
    bm.bmType = 0;
    bm.bmWidth = b->width;
    bm.bmHeight = b->height;
    bm.bmWidthBytes = b->stride;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = b->bitsPixel;
    // Only DIB sections expose their memory; for other bitmaps the pixels are reached through
    // GetBitmapBits.
    bm.bmBits = b->dib ? b->data : nullptr;
    std::memcpy(out, &bm, sizeof(bm));
    return (int)sizeof(BITMAP);
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset)
{
    if (bits)
        *bits = nullptr;
    if (!info || section || usage != DIB_RGB_COLORS || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    WORD depth = h.biBitCount;
    // INT32_MIN is refused because its negation below does not fit in a LONG.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1 ||
        h.biCompression != BI_RGB || (depth != 16 && depth != 24 && depth != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // Rows round up to 32-bit units here: 3 pixels of 24 bits give (72 + 31) / 32 = 3 units, 12
    // bytes, against 10 in CreateBitmap.
    uint64_t stride = ((uint64_t)h.biWidth * depth + 31) / 32 * 4;
    // A positive height means bottom-up rows, so the pointer handed back through bits then starts
    // at the picture's lowest row.
    HBITMAP made = Make(h.biWidth, rows, depth, stride, true, h.biHeight > 0);
    if (made && bits)
        *bits = reinterpret_cast<Bitmap*>(made)->data;
    return made;
}

HFONT CreateFontA(int height, int, int, int, int weight, DWORD, DWORD, DWORD, DWORD charSet, DWORD, DWORD, DWORD,
                  DWORD pitchAndFamily, const char* faceName)
{
    auto* f = new Font{height, weight, charSet, pitchAndFamily, {}};
    // Names longer than 31 characters are cut to leave room for the terminator, and a null name
    // becomes empty text.
    std::snprintf(f->faceName, sizeof(f->faceName), "%s", faceName ? faceName : "");
    Fonts().insert(f);
    return reinterpret_cast<HFONT>(f);
}

BOOL DeleteObject(HGDIOBJ object)
{
    // Fonts first: a font made before any bitmap may be deleted after the
    // bitmap list is gone (at exit).
    auto& fonts = Fonts();
    auto font = fonts.find(static_cast<Font*>(object));
    if (font != fonts.end()) {
        delete *font;
        fonts.erase(font);
        return TRUE;
    }
    Bitmap* b = static_cast<Bitmap*>(object);
    {
        std::lock_guard<std::mutex> hold(BitmapLock());
        // Erasing under the lock decides who frees: if two threads delete the same handle, one
        // finds it and the other gets ERROR_INVALID_HANDLE. Null is refused the same way, as it is
        // never listed.
        if (!Bitmaps().erase(b)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    std::free(b->data);
    delete b;
    return TRUE;
}

HDC CreateCompatibleDC(HDC dc)
{
    HDC made = g_nextDc++;
    MemoryDcs().insert(made);
    return made;
}

BOOL DeleteDC(HDC dc)
{
    // Only tokens from CreateCompatibleDC are listed, so the screen context or a second delete
    // answers FALSE.
    return MemoryDcs().erase(dc) ? TRUE : FALSE;
}

HDC GetDC(HWND window)
{
    return kScreenDc;
}

int ReleaseDC(HWND window, HDC dc)
{
    return dc == kScreenDc ? 1 : 0;
}
