#include "host/texture2d.h"
#include "support/images.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The decoded buffer's row k against image row `row`, bytes R, G, B, A.
void ExpectRow(const Texture& t, int k, const TestImage& img, int row, bool opaque)
{
    for (int c = 0; c < img.width; c++) {
        const uint8_t* got = t.pixels + ((size_t)k * img.width + c) * 4;
        const uint8_t* want = img.at(row, c);
        ASSERT_EQ(got[0], want[0]) << "row " << k << " col " << c;
        ASSERT_EQ(got[1], want[1]) << "row " << k << " col " << c;
        ASSERT_EQ(got[2], want[2]) << "row " << k << " col " << c;
        ASSERT_EQ(got[3], opaque ? 255 : want[3]) << "row " << k << " col " << c;
    }
}

TEST(TextureImageTest, FormatsDecodeToRgbaRowsInFileOrderOrFlipped)
{
    TempDir dir;
    TestImage img = TestImage::Pattern(5, 3, 200);
    struct Case {
        const char* name;
        bool (*write)(const std::string&, const TestImage&);
        bool opaque;
    } cases[] = {
        {"a.png", [](const std::string& p, const TestImage& i) { return WritePng(p, i); }, false},
        {"b.tga", [](const std::string& p, const TestImage& i) { return WriteTga(p, i); }, false},
        {"c.tga", [](const std::string& p, const TestImage& i) { return WriteTga(p, i, true); }, false},
        // BMP pixels come as XBGR, four bytes each, and are opaque.
        {"d.bmp", [](const std::string& p, const TestImage& i) { return WriteBmp(p, i); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.path() + c.name;
        ASSERT_TRUE(c.write(path, img));
        for (int flip : {0, 1}) {
            auto t = std::make_unique<Texture>(path.c_str());
            ASSERT_EQ(t->LoadImage(flip), S_OK);
            EXPECT_EQ(t->pixelWidth, 5u);
            EXPECT_EQ(t->pixelHeight, 3u);
            EXPECT_EQ(t->bitDepth, 32u);
            ASSERT_NE(t->pixels, nullptr);
            for (int k = 0; k < img.height; k++)
                ExpectRow(*t, k, img, flip ? img.height - 1 - k : k, c.opaque);
            // The bitmap holds the same bytes, four per pixel.
            BITMAP bm {};
            ASSERT_EQ(GetObjectA(t->bitmap, sizeof(bm), &bm), (int)sizeof(bm));
            EXPECT_EQ(bm.bmWidthBytes, 20);
            EXPECT_EQ(bm.bmBitsPixel, 32);
            std::vector<uint8_t> bits(60);
            EXPECT_EQ(GetBitmapBits(t->bitmap, 60, bits.data()), 60);
            EXPECT_EQ(std::memcmp(bits.data(), t->pixels, 60), 0);
        }
    }
}

TEST(TextureImageTest, NamesResolveWithoutRegardToCase)
{
    TempDir dir;
    TestImage img = TestImage::Pattern(4, 4);
    ASSERT_TRUE(WriteTga(dir.path() + "Level/3DS/Rock_A.TGA", img));
    std::string asked = dir.path() + "level\\3ds\\rock_a.tga";
    Texture t(asked.c_str());
    ASSERT_EQ(t.LoadImage(0), S_OK);
    EXPECT_STREQ(t.fileName, asked.c_str());
    ExpectRow(t, 3, img, 3, false);
}

TEST(TextureImageTest, UnusableFilesFailWithoutPixels)
{
    TempDir dir;
    std::string garbage = dir.write("junk.png", "not an image");
    std::string noDot = dir.write("noext", "x");
    for (std::string name : {dir.path() + "missing.tga", garbage, noDot}) {
        Texture t(name.c_str());
        EXPECT_EQ(t.LoadImage(1), E_NOTIMPL) << name;
        EXPECT_EQ(t.pixels, nullptr);
        EXPECT_EQ(t.bitmap, nullptr);
    }
}

} // namespace
