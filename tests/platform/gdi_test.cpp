/*
 * Checks the bitmap and device-context calls of gdi.h by what they return and what they leave in
 * the caller's buffers. Bitmaps are made either by CreateBitmap, which copies the caller's bits,
 * or by CreateDIBSection, which hands out its own memory; both are then described through
 * GetObjectA and read through GetBitmapBits. The last test covers refused arguments and handles
 * used after deletion. Each test creates and deletes its own objects, so the order of the tests
 * does not matter.
 */
#include "gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(GdiTest, DeviceBitmapRowsArePaddedToTwoBytesAndCopiedBack)
{
    // 3 pixels of 24 bits take 9 bytes, padded to 10.
    std::vector<uint8_t> bits(20);
    // Values 1 to 20 are all different, so a shifted or swapped row shows in the comparison,
    // padding bytes included.
    for (size_t i = 0; i < bits.size(); i++)
        bits[i] = (uint8_t)(i + 1);
    HBITMAP b = CreateBitmap(3, 2, 1, 24, bits.data());
    ASSERT_NE(b, nullptr);
    BITMAP bm {};
    // With a null buffer the call only reports the size needed.
    EXPECT_EQ(GetObjectA(b, 0, nullptr), (int)sizeof(BITMAP));
    ASSERT_EQ(GetObjectA(b, sizeof(bm), &bm), (int)sizeof(BITMAP));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmWidthBytes, 10);
    EXPECT_EQ(bm.bmBitsPixel, 24);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmBits, nullptr);

    // Larger than the 20 bytes of the bitmap: the result is the bitmap's size, and the 0xEE at
    // index 20 must survive.
    std::vector<uint8_t> out(32, 0xEE);
    EXPECT_EQ(GetBitmapBits(b, (LONG)out.size(), out.data()), 20);
    EXPECT_EQ(std::memcmp(out.data(), bits.data(), 20), 0);
    EXPECT_EQ(out[20], 0xEE);
    // A short buffer gets only what it asks for.
    std::vector<uint8_t> part(13, 0xEE);
    // 12 bytes end two bytes into the second row, so the copy is not cut to whole rows.
    EXPECT_EQ(GetBitmapBits(b, 12, part.data()), 12);
    EXPECT_EQ(std::memcmp(part.data(), bits.data(), 12), 0);
    EXPECT_EQ(part[12], 0xEE);
    EXPECT_TRUE(DeleteObject(b));
}

TEST(GdiTest, DibSectionsHandOutTheirMemoryAndReadBackTopDown)
{
    for (LONG height : {-2, 2}) {
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 2;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC dc = CreateCompatibleDC(HDC {});
        ASSERT_NE(dc, HDC {});
        void* mem = nullptr;
        HBITMAP b = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &mem, nullptr, 0);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(mem, nullptr);
        // The section has to outlive the context it was made with; everything below runs after the
        // deletion.
        EXPECT_TRUE(DeleteDC(dc));
        uint32_t* px = static_cast<uint32_t*>(mem);
        EXPECT_EQ(px[0] | px[1] | px[2] | px[3], 0u) << "zeroed";
        // Memory row 0 is the top row of a top-down section, the bottom row
        // of a bottom-up one.
        px[0] = 0x11;
        px[1] = 0x12;
        px[2] = 0x21;
        px[3] = 0x22;
        BITMAP bm {};
        ASSERT_EQ(GetObjectA(b, sizeof(bm), &bm), (int)sizeof(BITMAP));
        EXPECT_EQ(bm.bmHeight, 2);
        EXPECT_EQ(bm.bmWidthBytes, 8);
        EXPECT_EQ(bm.bmBitsPixel, 32);
        EXPECT_EQ(bm.bmBits, mem);
        uint32_t out[4] = {};
        EXPECT_EQ(GetBitmapBits(b, sizeof(out), out), 16);
        if (height < 0) {
            EXPECT_EQ(out[0], 0x11u);
            EXPECT_EQ(out[3], 0x22u);
        } else {
            // Bottom-up, the second memory row is read first: 0x21, 0x22, 0x11, 0x12.
            EXPECT_EQ(out[0], 0x21u);
            EXPECT_EQ(out[3], 0x12u);
        }
        EXPECT_TRUE(DeleteObject(b));
    }
}

TEST(GdiTest, BadArgumentsAndStaleHandlesAreRefused)
{
    struct Case {
        int w, h;
        UINT planes, bits;
    } bad[] = {{0, 4, 1, 32}, {4, -1, 1, 32}, {4, 4, 2, 32}, {4, 4, 1, 12}, {1 << 20, 1 << 20, 1, 32}};
    for (const Case& c : bad) {
        // Cleared for each case, so an error left by the previous one cannot pass for this one's.
        SetLastError(0);
        EXPECT_EQ(CreateBitmap(c.w, c.h, c.planes, c.bits, nullptr), nullptr) << c.w << "x" << c.h;
        EXPECT_NE(GetLastError(), 0u);
    }
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 4;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = 1;  // run-length coded
    // Starts non-null, so the null below proves that the failing call cleared it.
    void* mem = &info;
    EXPECT_EQ(CreateDIBSection(HDC {}, &info, DIB_RGB_COLORS, &mem, nullptr, 0), nullptr);
    EXPECT_EQ(mem, nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

    HBITMAP b = CreateBitmap(2, 2, 1, 32, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(DeleteObject(b));
    BITMAP bm {};
    uint8_t out[16];
    EXPECT_FALSE(DeleteObject(b));
    EXPECT_EQ(GetObjectA(b, sizeof(bm), &bm), 0);
    EXPECT_EQ(GetBitmapBits(b, sizeof(out), out), 0);
    // The address of a live local that was never a handle must be refused too.
    EXPECT_FALSE(DeleteObject(&bm));

    HDC screen = GetDC(HWND {});
    EXPECT_EQ(ReleaseDC(HWND {}, screen), 1);
    HDC dc = CreateCompatibleDC(screen);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
}

} // namespace
