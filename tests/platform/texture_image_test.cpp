/*
 * Writes small pictures to a temporary directory, loads them through Texture and compares the
 * decoded RGBA bytes, the bitmap and the status with what was written. ExpectRow compares one row
 * at a time, so flipped loads can pair different row numbers. The decode-ahead test first takes
 * plain results through Load, which snapshots a texture into a Loaded, then repeats the loads with
 * a TextureDecodeAhead alive. Its order of steps matters: plain loads, decode ahead, wait, rewrite
 * the PNG files, load again.
 */
#include "host/texture2d.h"
#include "support/images.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <memory>
#include <vector>

namespace {

// The decoded buffer's row k against image row `row`, bytes R, G, B, A.
void ExpectRow(const Texture& t, int k, const TestImage& img, int row, bool opaque)
{
    for (int c = 0; c < img.width; c++) {
        // Rows are packed without padding, so pixel (k, c) starts at (k * width + c) * 4; in a 5
        // wide picture row 2, column 1 is byte 44.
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
            // 5 pixels of 4 bytes make 20 bytes a row without padding, and 3 rows make the 60
            // bytes read below.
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
    // Differs from the written name in letter case and uses backslashes, so the load has to
    // resolve both.
    std::string asked = dir.path() + "level\\3ds\\rock_a.tga";
    Texture t(asked.c_str());
    ASSERT_EQ(t.LoadImage(0), S_OK);
    // fileName keeps the spelling that was asked for, not the one found on disk.
    EXPECT_STREQ(t.fileName, asked.c_str());
    ExpectRow(t, 3, img, 3, false);
}

TEST(TextureImageTest, UnusableFilesFailWithoutPixels)
{
    TempDir dir;
    std::string garbage = dir.write("junk.png", "not an image");
    std::string noDot = dir.write("noext", "x");
    // Three ways to fail: no file, a picture extension over other content, and a name without an
    // extension. The same status is expected for each.
    for (std::string name : {dir.path() + "missing.tga", garbage, noDot}) {
        Texture t(name.c_str());
        EXPECT_EQ(t.LoadImage(1), E_NOTIMPL) << name;
        EXPECT_EQ(t.pixels, nullptr);
        EXPECT_EQ(t.bitmap, nullptr);
    }
}

// What a load made of a file: status, size and the pixels and bitmap bytes.
struct Loaded {
    HRESULT status = S_OK;
    uint32_t width = 0, height = 0, bitDepth = 0;
    std::vector<uint8_t> pixels, bits;
    std::string printed;
    // Compares every member, printed text included, so a load served from decoded data must also
    // print what the plain one printed.
    bool operator==(const Loaded&) const = default;
};

Loaded Load(const std::string& path, int flip, bool tga)
{
    Loaded out;
    Texture t(path.c_str());
    // The capture has to end before the next load starts one, as gtest allows a single stdout
    // capture at a time.
    testing::internal::CaptureStdout();
    out.status = tga ? t.LoadTga(flip) : t.LoadImage(flip);
    out.printed = testing::internal::GetCapturedStdout();
    out.width = t.pixelWidth;
    out.height = t.pixelHeight;
    out.bitDepth = t.bitDepth;
    // The bytes are copied out because the texture ends with this function. Without pixels both
    // vectors stay empty.
    if (t.pixels)
        out.pixels.assign(t.pixels, t.pixels + (size_t)t.pixelWidth * t.pixelHeight * 4);
    if (t.bitmap) {
        out.bits.resize(out.pixels.size());
        GetBitmapBits(t.bitmap, (LONG)out.bits.size(), out.bits.data());
    }
    return out;
}

TEST(TextureImageTest, PicturesDecodedAheadLoadAsTheirFilesDecodeHere)
{
    TempDir dir;
    ASSERT_TRUE(WritePng(dir.path() + "a.png", TestImage::Pattern(7, 5, 200)));
    ASSERT_TRUE(WritePng(dir.path() + "Sub/Wide.PNG", TestImage::Pattern(9, 2)));
    ASSERT_TRUE(WriteBmp(dir.path() + "c.bmp", TestImage::Pattern(3, 4)));
    ASSERT_TRUE(WriteTga(dir.path() + "d.tga", TestImage::Pattern(4, 3, 60)));
    // A PNG by its name only, a picture under another name, a missing one.
    dir.write("junk.png", "not an image");
    ASSERT_TRUE(WriteTga(dir.path() + "tga.png", TestImage::Pattern(2, 2)));
    const std::vector<std::string> names = {
        dir.path() + "a.png",    dir.path() + "sub\\wide.png", dir.path() + "c.bmp", dir.path() + "d.tga",
        dir.path() + "junk.png", dir.path() + "tga.png",       dir.path() + "missing.png",
    };
    // name is an index into names. The order counts: a.png is loaded at 1 and again at 8, the wide
    // picture at 2 and flipped at 7, so the repeats come after the decoded data was taken.
    struct Load {
        size_t name;
        int flip;
        bool tga;
    } const loads[] = {
        {3, 0, true}, {0, 0, false}, {1, 0, false}, {2, 0, false}, {4, 0, true},
        {5, 0, false}, {6, 0, true}, {1, 1, false}, {0, 0, false},
    };
    // The reference results, made before the decode-ahead exists and before the files are
    // rewritten. ::Load names the function, which the local struct hides.
    std::vector<Loaded> plain;
    for (const Load& l : loads)
        plain.push_back(::Load(names[l.name], l.flip, l.tga));
    EXPECT_EQ(plain[0].status, S_OK);
    EXPECT_EQ(plain[4].status, E_NOTIMPL);
    EXPECT_NE(plain[4].printed, "");

    TextureDecodeAhead ahead(names);
    // Without the wait a worker could still be reading a file while it is rewritten below, and
    // pick up the new pixels.
    ahead.Wait();
    // What was decoded ahead is what the loads get: the PNG files' new
    // contents are not seen until a second load of the same file.
    ASSERT_TRUE(WritePng(dir.path() + "a.png", TestImage::Pattern(7, 5, 10)));
    ASSERT_TRUE(WritePng(dir.path() + "Sub/Wide.PNG", TestImage::Pattern(9, 2, 10)));
    for (size_t k = 0; k < std::size(loads); k++) {
        SCOPED_TRACE(names[loads[k].name] + (loads[k].flip ? " flipped" : "") + " load " + std::to_string(k));
        const Loaded got = ::Load(names[loads[k].name], loads[k].flip, loads[k].tga);
        EXPECT_EQ(got.bits, got.pixels);
        // Loads 1 and 2 come from the workers (none on a single core);
        // 7 (flipped) and 8 (the second) decode the file again.
        const bool rewritten = k == 7 || k == 8 || ((k == 1 || k == 2) && std::thread::hardware_concurrency() < 2);
        // Only pixels are compared for the rewritten files, since their size and status stay the
        // same. hardware_concurrency may answer 0 when it can't tell, which counts as no workers
        // here too.
        if (rewritten)
            EXPECT_NE(got.pixels, plain[k].pixels);
        else
            EXPECT_TRUE(got == plain[k]);
    }
    // Pictures never taken are given back with it (the sanitizer's check).
    TextureDecodeAhead unused(names);
}

} // namespace
