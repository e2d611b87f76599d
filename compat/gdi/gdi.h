// GDI stand-in: device-independent and device-dependent bitmaps kept in
// process-heap memory, and the device contexts the texture code holds while
// it makes them. Nothing is drawn; the bitmaps only carry pixels.
#pragma once

#include "win32/win32.h"

DECLARE_HANDLE(HBITMAP);
typedef void* HGDIOBJ;

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the bitmap info header is 40 bytes");

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

#ifndef BI_RGB
#define BI_RGB 0
#endif
#ifndef DIB_RGB_COLORS
#define DIB_RGB_COLORS 0
#endif

// A device-dependent bitmap: rows top-down, each padded to 2 bytes. The bits
// (width bytes x height of them) are copied when given, else zeroed. Null
// with ERROR_INVALID_PARAMETER for a size or depth it cannot hold.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
// Copies at most count bytes of the bitmap's rows, top-down, at its row
// pitch; answers the number copied (0 for a bad handle).
LONG GetBitmapBits(HBITMAP bitmap, LONG count, LPVOID bits);
// Fills a BITMAP for a bitmap handle; answers the bytes written, or the size
// needed when out is null, or 0.
int GetObjectA(HANDLE object, int size, LPVOID out);
// A DIB section of 16, 24 or 32 bits, BI_RGB, rows padded to 4 bytes; a
// negative height means top-down rows. *bits receives the zeroed memory.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
BOOL DeleteObject(HGDIOBJ object);

// Fonts are only their description: nothing draws text through GDI.
DECLARE_HANDLE(HFONT);
#define FW_MEDIUM 500
#define ANSI_CHARSET 0
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FF_MODERN (3 << 4)
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* faceName);

// Memory contexts are plain tokens; the screen context is always there.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
