/*
 * Checks file access, the numbered card folders and the pointer-to-index table by comparing return
 * values and buffers with literal results. The file and card tests work on real files in a
 * temporary folder of their own. The card root, the current card and the pointer table are shared
 * state, so the fixture or the test sets them before use.
 */
#include "host/registry.h"
#include "support/tempdir.h"
#include "win32/IO.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

TEST(FileLayerTest, BackslashesAndCaseInsensitiveNames)
{
    TempDir dir;
    std::string real = dir.write("Level/W3D/Council.V3D", "data");
    // Differs from the real path in separators and letter case only, so resolving has to find the
    // spelling on disk.
    std::string asked = dir.path() + "level\\w3d\\council.v3d";
    EXPECT_EQ(io_ResolvePath(asked.c_str()), real);
    IoHandle h = 0;
    ASSERT_EQ(io_OpenRead(asked.c_str(), &h), 1);
    EXPECT_EQ(io_GetSize(h), 4);
    char buf[8] = {};
    // Mode 0 returns the number of bytes read: asking for 8 from a 4-byte file gives 4. The zeroed
    // buffer keeps the text terminated.
    EXPECT_EQ(io_Read(&h, buf, 8, 0), 4);
    io_Close(h);
    EXPECT_STREQ(buf, "data");
    std::string missing = dir.path() + "level/w3d/other.v3d";
    EXPECT_EQ(io_OpenRead(missing.c_str(), &h), 0);
    EXPECT_EQ(io_OpenRead(nullptr, &h), 0);
}

TEST(FileLayerTest, WholeImageThenBoundedSteppedReads)
{
    TempDir dir;
    std::string path = dir.write("img.bin", "0123456789AB");
    IoHandle h = 0;
    ASSERT_EQ(io_OpenRead(path.c_str(), &h), 1);
    // Mode 2 loads the whole file and puts the image pointer in h in place of the file handle.
    // From here h is memory, which the test releases with free, not io_Close.
    void* image = (void*)io_Read(&h, nullptr, 0, 2);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ((void*)h, image);
    char a[4], b[8];
    // Mode 1 returns 1 for success, not a count, and goes on where the last read ended: bytes 0 to
    // 3, then 4 to 11, which uses up all 12.
    EXPECT_EQ(io_Read(&h, a, 4, 1), 1);
    EXPECT_EQ(io_Read(&h, b, 8, 1), 1);
    EXPECT_EQ(std::string(a, 4), "0123");
    EXPECT_EQ(std::string(b, 8), "456789AB");
    // Past the end of the image nothing more is copied, and that is reported.
    char c[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(io_Read(&h, c, 4, 1), 0);
    EXPECT_EQ(c[0], '#');
    std::free(image);
}

TEST(FileLayerTest, WriteAndAppendReportFailure)
{
    TempDir dir;
    std::string path = dir.path() + "out.bin";
    EXPECT_EQ(io_WriteFile(path.c_str(), "abc", 3), 1);
    EXPECT_EQ(io_AppendFile(path.c_str(), "de", 2), 1);
    EXPECT_EQ(ReadWholeFile(path), "abcde");
    std::string bad = dir.path() + "no/such/folder/out.bin";
    EXPECT_EQ(io_WriteFile(bad.c_str(), "abc", 3), 0);
    EXPECT_EQ(io_AppendFile(bad.c_str(), "abc", 3), 0);
    // On Linux /dev/full opens but fails writes for lack of space, so this covers a failure after
    // opening.
    EXPECT_EQ(io_WriteFile("/dev/full", "abc", 3), 0);
}

class CardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        card_SetRoot(dir.path().c_str());
        card_CurrentCard = 0;
    }
    TempDir dir;
};

TEST_F(CardTest, PathsUseTheCurrentCardAndRefuseEscapes)
{
    card_CurrentCard = 3;
    EXPECT_EQ(std::string(card_MakePath(-1, "QVKKEYS.QVK")), dir.path() + "memcard/3/QVKKEYS.QVK");
    EXPECT_EQ(std::string(card_MakePath(5, "A.QVK")), dir.path() + "memcard/5/A.QVK");
    for (const char* bad : {"..", "../x", "a/b", "a\\b", "/etc/passwd", "", "c:x"})
        EXPECT_EQ(card_MakePath(0, bad), nullptr) << bad;
    void* data = nullptr;
    int32_t size = 0;
    EXPECT_EQ(card_ReadFile(0, "../escape", &data, &size), CARD_CANT_OPEN);
    EXPECT_EQ(card_Exists(0, "../escape"), 0);
    EXPECT_EQ(card_Delete(0, "../escape"), 0);
    // A successful write returns 0 too, so only the next check shows the refusal: from memcard/0
    // the name would land in memcard/escape.
    EXPECT_EQ(card_WriteFile(0, "../escape", "x", 1), 0);
    EXPECT_TRUE(ReadWholeFile(dir.path() + "memcard/escape").empty());
}

TEST_F(CardTest, ReadWriteResults)
{
    void* data = nullptr;
    int32_t size = 0;
    EXPECT_EQ(card_ReadFile(0, "MISSING.QVK", &data, &size), CARD_CANT_OPEN);
    EXPECT_EQ(card_WriteFile(0, "PROG.QVK", "10 PRINT 1", 10), 0);
    EXPECT_EQ(card_Exists(0, "PROG.QVK"), 1);
    ASSERT_EQ(card_ReadFile(0, "PROG.QVK", &data, &size), CARD_OK);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(std::string((char*)data, 10), "10 PRINT 1");
    std::free(data);
    dir.write("memcard/0/EMPTY.QVK", "");
    // Drops the pointer freed above, so the null check below cannot meet a stale address.
    data = nullptr;
    EXPECT_EQ(card_ReadFile(0, "EMPTY.QVK", &data, &size), CARD_EMPTY);
    EXPECT_EQ(data, nullptr);
    EXPECT_NE(card_Delete(0, "PROG.QVK"), 0);
    EXPECT_EQ(card_Exists(0, "PROG.QVK"), 0);
    EXPECT_EQ(card_Delete(0, "PROG.QVK"), 0);
}

TEST_F(CardTest, ListingSkipsDotEntries)
{
    EXPECT_EQ(card_FindFirst(1), nullptr);  // no folder
    dir.write("memcard/1/.keep", "");
    std::remove((dir.path() + "memcard/1/.keep").c_str());
    EXPECT_EQ(card_FindFirst(1), nullptr);  // only . and ..
    card_WriteFile(1, "A.QVK", "1", 1);
    card_WriteFile(1, "B.QVK", "2", 1);
    // Directory order is not fixed, so the names are compared as a set.
    std::set<std::string> names;
    for (const char* n = card_FindFirst(1); n; n = card_FindNext())
        names.insert(n);
    EXPECT_EQ(names, (std::set<std::string>{"A.QVK", "B.QVK"}));
    EXPECT_EQ(card_FindNext(), nullptr);
}

TEST(RegistryTest, SevenKindsNumberedInOrder)
{
    host_ClearPointerIndex();
    int a, b;
    for (uint32_t k = 0; k < 7; k++) {
        EXPECT_EQ(host_PointerToIndex(&a, k), 0);
        EXPECT_EQ(host_PointerToIndex(&b, k), 1);
        EXPECT_EQ(host_PointerToIndex(&a, k), 0);
        EXPECT_EQ(host_IndexToPointer(1, k), &b);
        EXPECT_EQ(host_IndexToPointer(2, k), nullptr);
        EXPECT_EQ(host_IndexToPointer(-1, k), nullptr);
    }
    // Null is numbered like other pointers, after &a and &b, but looking it up gives the same
    // result as an unused index.
    EXPECT_EQ(host_PointerToIndex(nullptr, 5), 2);
    EXPECT_EQ(host_IndexToPointer(2, 5), nullptr);  // the registered null itself
    EXPECT_EQ(host_PointerToIndex(&a, 7), INT_MAX);
    EXPECT_EQ(host_IndexToPointer(0, 7), nullptr);
    host_ClearPointerIndex();
    EXPECT_EQ(host_IndexToPointer(0, 0), nullptr);
    // &b had index 1 before the clear; 0 shows that numbering starts again.
    EXPECT_EQ(host_PointerToIndex(&b, 0), 0);
}

} // namespace
