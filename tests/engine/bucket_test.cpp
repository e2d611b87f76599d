/*
 * Checks the run-length unpacker, the lookup and reading of archive members, and the manifest that
 * maps level names to archive files. The archive tests build their images in memory, then open a
 * member and read from it, or write the image to a temporary directory and load it by manifest
 * index. Opened member, counters and manifest position all live in the global bucket_State, so a
 * read applies to the member opened last, and the fixture resets that state before each of its
 * tests.
 */
#include "bucket.h"
#include "filesys.h"
#include "memory.h"
#include "support/archive.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The buffer is filled with 0xEE and then cut to the returned count, so one comparison checks both
// the length and the bytes written.
Bytes Unpacked(const Bytes& stream, uint32_t capacity = 64)
{
    Bytes out(capacity, 0xEE);
    int32_t n = bucket_Unpack(stream.data(), out.data(), (uint32_t)stream.size(), capacity);
    out.resize((size_t)n);
    return out;
}

TEST(BucketUnpackTest, StreamsAndLimits)
{
    // A control byte with the high bit set repeats the next byte (low seven bits + 1) times: 0x83
    // gives 4 copies, 0xFF gives 128. With the bit clear, that many plus one literal bytes follow:
    // 0x01 copies 2.
    struct Case {
        Bytes stream;
        uint32_t capacity;
        Bytes expect;
    } cases[] = {
        {{0x83, 0x41}, 64, {0x41, 0x41, 0x41, 0x41}},
        {{0x01, 0x41, 0x42}, 64, {0x41, 0x42}},
        {{0x83, 0x41, 0x01, 0x42, 0x43}, 3, {0x41, 0x41, 0x41}},  // capacity reached
        {{0xFF, 0x07}, 64, Bytes(64, 0x07)},                      // a run of 128, cut
        {{0x05, 0x41, 0x42}, 64, {0x41, 0x42}},                   // literal cut by the stream's end
        {{0x01, 0x41, 0x42, 0x85}, 64, {0x41, 0x42}},             // run without its byte
        {{}, 64, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Unpacked(c.stream, c.capacity), c.expect);
}

TEST(BucketUnpackTest, PartialRangesAndRoundTrip)
{
    // Unpacks to 41 41 41 41 42 43. Offset 3 with length 2 starts on the last byte of the run and
    // ends in the literal; offset 5 with length 9 has only one byte left to give, and offset 6
    // none.
    Bytes stream = {0x83, 0x41, 0x01, 0x42, 0x43};
    struct Case {
        uint32_t offset, length;
        Bytes expect;
    } cases[] = {{3, 2, {0x41, 0x42}}, {0, 6, {0x41, 0x41, 0x41, 0x41, 0x42, 0x43}}, {5, 9, {0x43}}, {6, 3, {}}};
    for (const Case& c : cases) {
        Bytes out(16, 0);
        int32_t n = bucket_UnpackRange(stream.data(), out.data(), (uint32_t)stream.size(), c.offset, c.length);
        out.resize((size_t)n);
        EXPECT_EQ(out, c.expect) << c.offset;
    }
    Bytes data;
    for (int i = 0; i < 700; i++)
        data.push_back((uint8_t)(i % 7 == 0 ? i : (i / 50) * 3));
    // 300 equal bytes exceed the 128 one control byte can express, so the packer has to split them
    // into several runs.
    data.insert(data.end(), 300, 0x99);
    Bytes packed = RlePack(data);
    EXPECT_LT(packed.size(), data.size());
    EXPECT_EQ(Unpacked(packed, (uint32_t)data.size() + 10), data);
}

class BucketArchiveTest : public ::testing::Test {
protected:
    TempDir dir;
    Bytes plain = {'h', 'e', 'l', 'l', 'o'};
    Bytes big = Bytes(200, 0x33);
    void SetUp() override
    {
        // The pools and bucket_State are global and outlive a test, so each one starts from fresh
        // pools and no open image.
        memory_UninstallAllForTesting();
        memory_Init();
        path_SetBaseForTesting(dir.path().c_str());
        bucket_Reset(0);
        bucket_State.imageSize = 0;
        bucket_State.cursor = nullptr;
        // Breaks the run of 0x33 at offset 10, so a read from offset 9 must cross from one run to
        // the next.
        big[10] = 1;
    }
    void TearDown() override { path_SetBaseForTesting(nullptr); }
    Bytes Archive() const
    {
        // Begins with four letters like a tag but must still be treated as stored data, with all
        // 17 bytes counted in its size.
        Bytes notPacked = {'R', 'L', 'C', 'X', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        return WriteArchive({{"a.bin", plain}, {"b.bin", PackedMember(big, 7, 9)}, {"c.bin", notPacked}});
    }
};

TEST_F(BucketArchiveTest, MembersFoundAndRead)
{
    Bytes a = Archive();
    uint32_t size = 0;
    const uint8_t* cursor = nullptr;
    ASSERT_EQ(bucket_OpenMember("a.bin", a.data(), (uint32_t)a.size(), &size, &cursor), 1);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(bucket_State.packed, 0);
    char text[8] = {};
    EXPECT_EQ(bucket_ReadPacked(text, 1, 3), 3);
    EXPECT_STREQ(text, "ell");
    EXPECT_EQ(bucket_ReadPacked(text, 4, 3), 1);  // only what the member holds

    ASSERT_EQ(bucket_OpenMember("b.bin", a.data(), (uint32_t)a.size(), &size, &cursor), 1);
    EXPECT_EQ(bucket_State.packed, 1);
    EXPECT_EQ(bucket_State.unpackedSize, 200u);
    EXPECT_EQ(bucket_State.header[0], 7u);
    EXPECT_EQ(bucket_State.header[1], 9u);
    Bytes out(200, 0);
    // A read of the full 200 bytes from offset 0 counts as a whole unpack; the later read of 4
    // bytes from offset 9 counts as a partial one.
    EXPECT_EQ(bucket_ReadPacked(out.data(), 0, 200), 200);
    EXPECT_EQ(out, big);
    Bytes part(4, 0);
    EXPECT_EQ(bucket_ReadPacked(part.data(), 9, 4), 4);
    EXPECT_EQ(part, (Bytes{0x33, 1, 0x33, 0x33}));
    EXPECT_EQ(bucket_State.wholeUnpacks, 1);
    EXPECT_EQ(bucket_State.partialUnpacks, 1);

    ASSERT_EQ(bucket_OpenMember("c.bin", a.data(), (uint32_t)a.size(), &size, &cursor), 1);
    EXPECT_EQ(bucket_State.packed, 0);
    EXPECT_EQ(size, 17u);
    EXPECT_EQ(bucket_OpenMember("A.bin", a.data(), (uint32_t)a.size(), &size, &cursor), 0);  // exact names
}

TEST_F(BucketArchiveTest, BadArchivesAreRefused)
{
    Bytes good = Archive();
    struct Case {
        const char* what;
        size_t at;      // where to poke a 32-bit value (or the size to cut to)
        uint32_t value;
        // The image has an 8-byte header with the count at offset 4, then 264-byte entries that
        // begin with size and offset. 8 + 264 is therefore the size of b.bin, the second entry. An
        // offset of 0xFFFFFFFF plus a size n wraps to n - 1 in 32 bits, which a plain check of the
        // sum would accept.
        bool cut;
    } cases[] = {
        {"count beyond the image", 4, 1000, false},
        {"offset beyond the image", 8 + 264 + 4, 0xFFFFFF00u, false},
        {"size beyond the image", 8 + 264, 0x7FFFFFFFu, false},
        {"offset plus size wraps", 8 + 264 + 4, 0xFFFFFFFFu, false},
        {"directory cut short", 8 + 264 * 2, 0, true},
        {"member data cut short", 0, 0, true},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        if (c.cut)
            bad.resize(c.at ? c.at : bad.size() - 20);  // into b.bin (c.bin is 17 bytes)
        else
            PutU32(bad, c.at, c.value);
        uint32_t size = 0;
        const uint8_t* cursor = nullptr;
        EXPECT_EQ(bucket_OpenMember("b.bin", bad.data(), (uint32_t)bad.size(), &size, &cursor), 0) << c.what;
    }
    // A packed member whose stream claims more than the destination holds.
    Bytes liar = WriteArchive({{"x", PackedMember(Bytes(100, 5))}});
    // With a single entry the member starts at 8 + 264, and its unpacked size lies 4 bytes in. The
    // stream still yields 100 bytes, so the read must stop at 10.
    PutU32(liar, 8 + 264 + 4, 10);  // unpacked size 10
    uint32_t size = 0;
    const uint8_t* cursor = nullptr;
    ASSERT_EQ(bucket_OpenMember("x", liar.data(), (uint32_t)liar.size(), &size, &cursor), 1);
    Bytes out(10, 0);
    EXPECT_EQ(bucket_ReadPacked(out.data(), 0, 10), 10);
}

TEST_F(BucketArchiveTest, LoadThroughTheManifest)
{
    Bytes a = Archive();
    dir.write("res/bucket/feyl.buk", a.data(), a.size());
    bucket_FindLevelBucket("feyl");
    int32_t index = bucket_State.manifestIndex;
    EXPECT_STREQ(bucket_Manifest[index], "@bucket\\feyl.buk");
    EXPECT_EQ(bucket_Load(index, "b.bin"), 1);
    EXPECT_EQ(bucket_State.loaded, 1);
    EXPECT_EQ(bucket_Load(index, "nothing"), 0);

    Bytes bad = a;
    bad[0] = 'X';
    dir.write("res/bucket/marsh.buk", bad.data(), bad.size());
    bucket_FindLevelBucket("marsh");
    // Clears as many bytes as the archive header takes, so nothing left there by the earlier load
    // can pass for a valid header.
    std::memset(memory_PoolTable[3].data, 0, 8);
    EXPECT_EQ(bucket_Load(bucket_State.manifestIndex, "a.bin"), 0);
    EXPECT_EQ(bucket_State.loaded, 0);
    EXPECT_EQ(bucket_Load(-1, "a.bin"), 0);
    // The count itself is one past the last valid index.
    EXPECT_EQ(bucket_Load(bucket_ManifestCount, "a.bin"), 0);
}

TEST(BucketManifestTest, SearchWrapsAndRemembersTheLastGroup)
{
    // A failed search still leaves a usable manifestIndex, so the index alone does not tell a
    // caller that the level has no archive.
    bucket_FindLevelBucket("council");  // no archive: two wraps, then the last group
    EXPECT_STREQ(bucket_Manifest[bucket_State.manifestIndex], "@bucket\\front.buk");
    int32_t index = -1;
    EXPECT_EQ(bucket_FindFile("palace", &index), 1);
    EXPECT_STREQ(bucket_Manifest[index], "@bucket\\palace.buk");
    EXPECT_EQ(bucket_FindFile("main", &index), 1);  // found again after a wrap
    EXPECT_EQ(index, 0);
    EXPECT_EQ(bucket_FindFile("nope", &index), 0);
}

TEST(BucketManifestTest, FiftyOneGroupsFromMainToFrontThenTheEnd)
{
    int32_t groups = 0;
    for (int32_t i = 0; i < bucket_ManifestCount; i++) {
        // Only entries starting with '@' open a group; the others, including the closing
        // "lastfile", are not counted.
        const std::string entry = bucket_Manifest[i];
        if (entry[0] != '@')
            continue;
        groups++;
        EXPECT_EQ(entry.rfind("@bucket\\", 0), 0u) << entry;
        EXPECT_EQ(entry.substr(entry.size() - 4), ".buk") << entry;
    }
    EXPECT_EQ(groups, 51);
    EXPECT_STREQ(bucket_Manifest[0], "@bucket\\main.buk");
    ASSERT_GE(bucket_ManifestCount, 3);
    EXPECT_STREQ(bucket_Manifest[bucket_ManifestCount - 3], "@bucket\\save.buk");
    EXPECT_STREQ(bucket_Manifest[bucket_ManifestCount - 2], "@bucket\\front.buk");
    EXPECT_STREQ(bucket_Manifest[bucket_ManifestCount - 1], "lastfile");
    // Every level short name but the council's (it has none) opens a group.
    int32_t index = -1;
    for (const char* level : {"feyl", "hangar", "train7", "arena"})
        EXPECT_EQ(bucket_FindFile(level, &index), 1) << level;
}

TEST(BucketMiscTest, MagicChecksumAndNames)
{
    EXPECT_EQ(bucket_IsValid(0x4B425A51), 1);
    EXPECT_EQ(bucket_IsValid(0x515A424B), 0);
    // 255 + 255 + 2 = 512, so the sum must be kept wider than a byte.
    uint8_t data[] = {0xFF, 0xFF, 2};
    EXPECT_EQ(bucket_Checksum(data, 3), 0x200u);
    // Eight characters and the terminator; longer names are cut to fit.
    char field[9];
    bucket_CopyShortName(field, "averylongname");
    EXPECT_STREQ(field, "averylon");
    char t[] = "Ab.c";
    bucket_UpperCase(t);
    EXPECT_STREQ(t, "AB.C");
}

} // namespace
