/*
 * Builds level files in memory with LevelWriter, has them read back, and checks the records,
 * pointers and grid that result. Two ways of reading are held to the same answers:
 * filesys_WalkLevel over a whole image, and the per-chunk routines called one after another.
 * Results land in globals such as level_Record, level_ThinCount and world_Grid, which SetUp
 * clears. Many fields of the record point straight into the image, so the image has to outlive the
 * checks. Malformed chunks must be reported, must stop the reading and must leave their fields
 * unchanged.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/registry.h"
#include "levelfile.h"
#include "memory.h"
#include "filesys.h"
#include "support/levelfile.h"
#include "support/tempdir.h"
#include "world.h"

using namespace levelfile;

namespace {

// memcpy lets the word be read at an address that is not a multiple of four, which a direct
// int32_t read does not allow.
int32_t rd32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

class LevelFileTest : public ::testing::Test {
protected:
    // Tests that loop over cases call this again for each case, so that a result left by one case
    // cannot pass for a result of the next.
    void SetUp() override
    {
        memory_UninstallAllForTesting();
        memory_Init();
        filesys_FreeLevelTables();
        std::memset(&level_Record, 0, sizeof level_Record);
        level_ThinCount = 0;
        world_ClearGrid();
    }
    void TearDown() override { filesys_FreeLevelTables(); }

    // Walks a copy of the writer's bytes; the copy lives as long as the test.
    uint8_t* walk(const Bytes& bytes)
    {
        // Storing 64-bit words gives the image 8-byte alignment. The size is rounded up and one
        // spare word added: 10 bytes take 2 + 1 = 3 words. When images_ grows, its inner vectors
        // are moved and their data stays in place, so earlier image pointers remain valid.
        images_.emplace_back((bytes.size() + 7) / 8 + 1, 0);
        uint8_t* image = (uint8_t*)images_.back().data();
        std::memcpy(image, bytes.data(), bytes.size());
        image_ = image;
        // The result is the address where the walk stopped: the end of the image for a good file,
        // or the start of the bad chunk.
        return filesys_WalkLevel(image, (uint32_t)bytes.size());
    }
    // The copy walked last. Stop positions and record pointers are compared with it.
    uint8_t* image_ = nullptr;
    std::vector<std::vector<uint64_t>> images_;
};

GridBuilder smallGrid()
{
    GridBuilder g(4);
    // Plane, piece and block have to be added in this order, because each later one refers to the
    // earlier one by the index returned.
    uint32_t flat = g.plane(0, 511, 0);
    Piece p;
    p.polys.push_back(PiecePoly{flat, 1, 0, 3, 2});
    g.block(5, 2, 2, 8, 0, {Entry{g.piece(p)}});
    return g;
}

// One chunk of every handled tag, an unknown one and the grid last.
LevelWriter everyChunk()
{
    LevelWriter w;
    w.materials({Bytes(16, 1), Bytes(16, 2)});
    w.enemies({enemyRecord(3, 100, -50, 7), enemyRecord(4, 1, 2, 3)});
    w.aiScripts({aiRecord(5, 2, 80), aiRecord(1, 1, 44)});
    w.names({"blades", "door2"});
    const int16_t words[4] = {10, -20, 30, 40};
    w.map(0x1234, 0x00302010, 1000, 2000, 3000, words, Bytes(12, 9));
    w.library({{33, 1}, {2, 0}});
    w.objects({objectRecord(3, {{1, 0}, {0, 5}}, 2)});
    w.counted("B3D_TAMP", 3, 4);
    // The payload is a 1024-byte head followed by 8 bytes of data; the check expects the data
    // pointer exactly 1024 bytes past the head.
    w.chunk("B3D_TCLL", 8, 0, Bytes(1024 + 8, 0));
    w.sized("B3D_MENT", Bytes(12, 0));
    w.counted("B3D_FATP", 2, 44);
    w.sized("B3D_TEPL", Bytes(32, 0));
    // The block is read as camera zones: the word at byte 0 is zone 0's flags and the word at byte
    // 16 its x. The cast keeps the bits of the negative number, which must come back as -1234.
    Bytes dl(1024, 0);
    set32(dl, 0, 0x400);
    set32(dl, 16, (uint32_t)-1234);
    w.dlly(dl);
    w.sized("B3D_LTAG", Bytes(36, 0));
    w.counted("B3D_THIN", 5, 20);
    w.sized("B3D_ETAG", Bytes(4, 0));
    // This chunk is a header with no payload, so a reader that knows nothing of the tag only has
    // to step over the header to reach the grid.
    w.chunk("ZZZ_UNKN", 0, 0, {});
    w.grid(0x00aabbcc, 11, 22, 33, smallGrid().build());
    return w;
}

// What the chunks of everyChunk() give, read from the image at image.
void expectEveryField(const uint8_t* image)
{
    const LevelRecord& L = level_Record;
    const uint8_t* image_ = image;
    EXPECT_EQ(L.materialCount, 2);
    EXPECT_EQ(L.materialRecords, image_ + 16);
    // The records begin right after the 16-byte chunk header and are 16 bytes each, so byte 16 is
    // the first byte of the second material, which was filled with 2.
    EXPECT_EQ(L.materialRecords[16], 2);

    ASSERT_EQ(L.enemyCount, 2);
    const uint8_t* e = L.enemyTable[0];
    EXPECT_EQ(rd32(e + 168), 3);
    EXPECT_EQ(rd32(e + 172), 100);
    EXPECT_EQ(rd32(e + 176), -50);
    EXPECT_EQ(rd32(e + 180), 7);
    EXPECT_EQ(rd32(e + 204), 0);
    EXPECT_EQ(rd32(e + 208), -1);
    // The table holds one pointer per enemy, and here the second record starts 248 bytes after the
    // first.
    EXPECT_EQ(L.enemyTable[1], e + 248);
    EXPECT_EQ(rd32(L.enemyTable[1] + 168), 4);

    ASSERT_EQ(L.aiCount, 2);
    // a - b = 3: the script starts at 44 + 2 * 12.
    EXPECT_EQ(host_IndexToPointer(rd32(L.aiTable[0] + 12), REG_AI_SCRIPT), L.aiTable[0] + 68);
    // The record has room for only a 32-bit index, which the registry turns back into a pointer.
    // Here a - b = 0, so nothing is added and the script starts at 44.
    EXPECT_EQ(host_IndexToPointer(rd32(L.aiTable[1] + 12), REG_AI_SCRIPT), L.aiTable[1] + 44);

    ASSERT_EQ(L.animNameCount, 2);
    EXPECT_STREQ(L.animNames[0], "blades");
    EXPECT_STREQ(L.animNames[1], "door2");

    // The map's first word, 0x1234, is split into a high byte 0x12 and a low byte 0x34.
    EXPECT_EQ(L.mapHigh, 0x12);
    EXPECT_EQ(L.mapLow, 0x34);
    EXPECT_EQ(L.mapHeaderWords[3], 40);
    EXPECT_EQ(L.mapData[0], 9);

    ASSERT_EQ(L.libraryCount, 2);
    // c = 33, g = 1: f = 3 + 1 - 3 = 1, odd, so 2 bytes of padding: 40 bytes.
    uint8_t* h0 = L.libraryRecords[0];
    EXPECT_EQ(L.libraryRecords[1], h0 + 40);
    uint8_t* four;
    uint8_t* two;
    // Reading has put two full pointers into the record's first 16 bytes. They are copied out with
    // memcpy because the record need not be aligned for a pointer.
    std::memcpy(&four, h0, sizeof four);
    std::memcpy(&two, h0 + 8, sizeof two);
    EXPECT_EQ(four, h0 + 32);
    EXPECT_EQ(two, h0 + 36);

    ASSERT_EQ(L.objectDefCount, 1);
    const uint8_t* od = L.objectDefs[0];
    // Whole numbers become fixed point with 12 fraction bits, so 3 is stored as 12288. The
    // sub-records start at byte 80 and are 432 bytes apart.
    EXPECT_EQ(rd32(od + 20), 3 << 12);
    EXPECT_EQ(rd32(od + 80 + 24), 4096);       // scale 0 becomes 4096
    EXPECT_EQ(rd32(od + 80 + 32), 2 << 12);    // the item's first word
    EXPECT_EQ(rd32(od + 80 + 432 + 24), 5);    // scale 5 stays

    EXPECT_EQ(L.tampCount, 3);
    EXPECT_EQ(L.tcllData, L.tcllHead + 1024);
    EXPECT_NE(L.mentData, nullptr);
    EXPECT_NE(L.fatpRecords, nullptr);
    // The count follows from the size: 32 bytes make two records of 16. In the same way the 36
    // bytes of B3D_LTAG make three of 12.
    EXPECT_EQ(L.teplCount, 2);
    EXPECT_NE(L.teplRecords, nullptr);
    EXPECT_EQ(L.zones[0].flags, 0x400u);
    EXPECT_EQ(L.zones[0].x, -1234);
    EXPECT_EQ(L.ltagCount, 3);
    EXPECT_EQ(level_ThinCount, 5);
    EXPECT_NE(L.etagData, nullptr);

    // The grid chunk comes after the map header, so its start position wins.
    EXPECT_EQ(L.startPos[0], 11);
    EXPECT_EQ(L.startPos[1], 22);
    EXPECT_EQ(L.startPos[2], 33);
    // The colour 0x00aabbcc is split starting from its lowest byte, so entry 0 is 0xcc.
    EXPECT_EQ(L.backgroundColour[0], 0xcc);
    EXPECT_EQ(world_Grid.rowCount, 4);
    ASSERT_NE(world_Grid.PolygonFlags, nullptr);
}

TEST_F(LevelFileTest, EveryHandledChunkFillsItsFields)
{
    const LevelWriter w = everyChunk();
    uint8_t* stop = walk(w.bytes());
    ASSERT_NE(stop, nullptr);
    // A good file is consumed to its last byte. Stopping earlier would mean that some chunk was
    // stepped over with the wrong size.
    EXPECT_EQ(stop, image_ + w.bytes().size());
    expectEveryField(image_);
}

// The older per-chunk readers, by tag, with their answers.
struct ChunkRoutine {
    // Eight characters, padded with spaces where needed. They are compared by length because the
    // header holds no terminating zero.
    const char* tag;
    // Takes the position to advance, the chunk's header and the end of the image. A refused chunk
    // answers -1 and leaves the position where it was.
    int32_t (*read)(uint8_t**, uint8_t*, const uint8_t*);
    // Success is not the same number for each reader: B3D_MAT answers 0 and the others 1.
    int32_t answer;
};
const ChunkRoutine kChunkRoutines[] = {
    {"B3D_ANAM", filesys_ChunkAnam, 1}, {"B3D_AI  ", filesys_ChunkAi, 1},   {"B3D_TADF", filesys_ChunkTadf, 1},
    {"B3D_TAMP", filesys_ChunkTamp, 1}, {"B3D_TCLL", filesys_ChunkTcll, 1}, {"B3D_TEPL", filesys_ChunkTepl, 1},
    {"B3D_ENMY", filesys_ChunkEnmy, 1}, {"B3D_MENT", filesys_ChunkMent, 1}, {"B3D_FATP", filesys_ChunkFatp, 1},
    {"QORCHUNK", filesys_ChunkQor, 1},  {"B3D TLIB", filesys_ChunkTlib, 1}, {"B3D TMAP", filesys_ChunkTmap, 1},
    {"B3D_MAT ", filesys_ChunkMat, 0},  {"B3D_LTAG", filesys_ChunkLtag, 1}, {"B3D_THIN", filesys_ChunkThin, 1},
    {"B3D_ETAG", filesys_ChunkEtag, 1},
};

// Gives null for a tag outside the table. In the file of everyChunk() those are the delay block
// and the unknown chunk.
const ChunkRoutine* routineFor(const uint8_t* header)
{
    for (const ChunkRoutine& r : kChunkRoutines)
        if (std::memcmp(header, r.tag, 8) == 0)
            return &r;
    return nullptr;
}

TEST_F(LevelFileTest, ThePerChunkReadersReadEachChunkAsTheWalkDoes)
{
    const LevelWriter w = everyChunk();
    const Bytes& bytes = w.bytes();
    images_.emplace_back((bytes.size() + 7) / 8 + 1, 0);
    uint8_t* image = (uint8_t*)images_.back().data();
    std::memcpy(image, bytes.data(), bytes.size());
    const uint8_t* end = image + bytes.size();
    // Each chunk by its own reader; the delay block's and the unknown
    // chunk's steps as the walk takes them.
    uint8_t* pos = image;
    int read = 0;
    while (pos < end) {
        uint8_t* header = nullptr;
        // FindTag moves the pointer it is given, so it gets a copy. The chunk's own reader still
        // needs pos at the header; only the unknown chunk takes the moved copy as its next
        // position.
        uint8_t* at = pos;
        int32_t tag = filesys_FindTag(&at, &header);
        if (const ChunkRoutine* r = routineFor(header)) {
            SCOPED_TRACE(r->tag);
            uint8_t* before = pos;
            EXPECT_EQ(r->read(&pos, header, end), r->answer);
            // A reader that did not advance would keep this loop running forever, so the test ends
            // here instead.
            ASSERT_GT(pos, before);
            ++read;
        } else if (tag == 41) {
            // Tag 41 is the delay block. Its reader takes no end pointer, so it does not fit the
            // table's signature.
            filesys_ChunkDlly(&pos, header);
        } else {
            pos = at;
        }
    }
    // The file has 18 chunks; without the delay block and the unknown one, 16 remain, one for each
    // row of the table.
    EXPECT_EQ(read, 16);
    EXPECT_EQ(pos, end);
    expectEveryField(image);

    // The one that does nothing.
    uint8_t* start = image;
    EXPECT_EQ(filesys_ChunkNull(&start, image), 0);
    EXPECT_EQ(start, image);
}

TEST_F(LevelFileTest, APerChunkReaderRefusesAMalformedChunkAndChangesNothing)
{
    // The count says 513, and 513 words really follow, so the count itself is not contradicted by
    // the end of the data.
    Bytes enemies513;
    put32(enemies513, 513);
    enemies513.resize(4 + 513 * 4, 0);
    Bytes badName;
    // The length word says 4 and the four letters fill it, which leaves no terminating zero inside
    // the name.
    put32(badName, 8);
    put32(badName, 4);
    badName.insert(badName.end(), {'a', 'b', 'c', 'd'});
    // a and b are the two header words after the tag. The last row asks for 3 records of 20 bytes,
    // which is 60, and supplies 59.
    struct Case {
        const char* tag;
        uint32_t a, b;
        Bytes payload;
    } const cases[] = {
        {"B3D_MAT ", 4096, 0, Bytes(16, 0)},
        {"B3D_ENMY", (uint32_t)enemies513.size() - 4, 0, enemies513},
        {"B3D_ANAM", 1, 0, badName},
        {"B3D TLIB", 1000, 0, Bytes(48, 0)},
        {"QORCHUNK", 0, 100000, Bytes(64, 0)},
        {"B3D_THIN", 3, 0, Bytes(59, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        SetUp();
        // A marker value: a reader that stored its count before checking the chunk would overwrite
        // the 7.
        level_Record.enemyCount = 7;
        LevelWriter w;
        w.chunk(c.tag, c.a, c.b, c.payload);
        Bytes bytes = w.bytes();
        uint8_t* pos = bytes.data();
        const ChunkRoutine* r = routineFor(bytes.data());
        ASSERT_NE(r, nullptr);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(r->read(&pos, bytes.data(), bytes.data() + bytes.size()), -1);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("refused"), std::string::npos) << said;
        // A refusal leaves the position on the chunk's header, so the caller still knows where the
        // bad chunk starts.
        EXPECT_EQ(pos, bytes.data());
        EXPECT_EQ(level_Record.materialCount, 0);
        EXPECT_EQ(level_Record.materialRecords, nullptr);
        EXPECT_EQ(level_Record.enemyCount, 7);
        EXPECT_EQ(level_Record.enemyTable, nullptr);
        EXPECT_EQ(level_Record.animNames, nullptr);
        EXPECT_EQ(level_Record.libraryRecords, nullptr);
        EXPECT_EQ(level_ThinCount, 0);
        EXPECT_EQ(world_Grid.PolygonFlags, nullptr);
    }
}

TEST_F(LevelFileTest, MapHeaderPlacesTheStartAndOddChunksStep)
{
    LevelWriter w;
    const int16_t words[4] = {10, -20, 0, 0};
    w.map(0, 0, 1000, 2000, 3000, words, {});
    // A file chunk's payload is read as further chunks; its A and B mean nothing.
    LevelWriter inner;
    inner.materials({Bytes(16, 7)});
    w.chunk("B3D FILE", 0xffffffff, 0xffffffff, inner.bytes());
    // 8 bytes of polygon records: count 0, no pointer, the next chunk follows the header.
    w.chunk("B3D_TEPL", 8, 0, {});
    w.sized("B3D_ETAG", Bytes(4, 0));
    ASSERT_NE(walk(w.bytes()), nullptr);
    // The first two words are offsets to the map's position, and its second and third numbers
    // change places: 1000 + 10, then 3000, then 2000 - 20.
    EXPECT_EQ(level_Record.startPos[0], 1010);
    EXPECT_EQ(level_Record.startPos[1], 3000);
    EXPECT_EQ(level_Record.startPos[2], 1980);
    // The only material sits inside the file chunk, so a count of 1 shows that its payload was
    // read as chunks.
    EXPECT_EQ(level_Record.materialCount, 1);
    EXPECT_EQ(level_Record.teplCount, 0);
    EXPECT_EQ(level_Record.teplRecords, nullptr);
    // Reaching this chunk shows that the walk stepped over only the header of the polygon chunk
    // before it.
    EXPECT_NE(level_Record.etagData, nullptr);
}

TEST_F(LevelFileTest, GridPaletteIsDoubledAndReversed)
{
    GridBuilder g = smallGrid();
    // The first three bytes are taken in reverse order, doubled and capped at 255, and the fourth
    // becomes 0. So {32, 64, 128, 7} gives 256 capped to 255, then 128, then 64.
    struct Case {
        uint8_t in[4], out[4];
    } cases[] = {
        {{32, 64, 128, 7}, {255, 128, 64, 0}},
        {{144, 144, 144, 144}, {255, 255, 255, 0}},
        {{0, 1, 2, 3}, {4, 2, 0, 0}},
    };
    for (int i = 0; i < 3; ++i) g.palette(i * 100, cases[i].in[0], cases[i].in[1], cases[i].in[2], cases[i].in[3]);
    const uint8_t uv[8] = {0, 128, 64, 255, 1, 2, 3, 4};
    g.polyInfo(7, 0, uv);
    LevelWriter w;
    w.grid(0, 0, 0, 0, g.build());
    ASSERT_NE(walk(w.bytes()), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(world_Grid.palette.colourAt(i * 100), cases[i].out, 4), 0) << i;
    // Coordinates are 256ths, and the second of each pair is flipped: 64 gives 0.25, while 255
    // gives 1 - 255/256.
    EXPECT_EQ(world_UVTable[7][0], 0.0f);
    EXPECT_EQ(world_UVTable[7][1], 0.5f);
    EXPECT_EQ(world_UVTable[7][2], 0.25f);
    EXPECT_EQ(world_UVTable[7][3], 1.0f - 255.0f / 256.0f);
}

TEST_F(LevelFileTest, AMalformedChunkStopsTheWalkAndKeepsWhatCameBefore)
{
    // Every file: a grid and one material, then the bad part.
    LevelWriter head;
    head.grid(0x00aabbcc, 11, 22, 33, smallGrid().build());
    head.materials({Bytes(16, 1)});
    // The offset of the first byte after the good chunks. Every case must stop exactly here, and
    // the message must name this number.
    const size_t badAt = head.bytes().size();
    // Appends bare bytes with no chunk header, which allows a header that is itself cut short.
    auto withMat = [&](const Bytes& tail) {
        LevelWriter w = head;
        w.raw(tail);
        return w.bytes();
    };
    // In spite of its name, this also puts the good grid and material in front of the chunk.
    auto chunkOnly = [&](const char* tag, uint32_t a, uint32_t b, const Bytes& payload) {
        LevelWriter w = head;
        w.chunk(tag, a, b, payload);
        return w.bytes();
    };
    Bytes enemies513;
    put32(enemies513, 513);
    enemies513.resize(4 + 513 * 4, 0);
    // The one record gives its size as 100 bytes, too few to reach the enemy fields, which are
    // read from byte 168 on.
    Bytes shortEnemy;
    put32(shortEnemy, 1);
    put32(shortEnemy, 100);
    shortEnemy.resize(4 + 4 + 100, 0);
    Bytes negativeMap(28, 0);
    // The size word at byte 24 is negative, so following it would take the walk back over bytes
    // already read.
    set32(negativeMap, 24, (uint32_t)-40);
    Bytes farScript;
    put32(farScript, 48);
    // a - b = 1000 puts the script at 44 + 999 * 12 = 12032, far beyond a record of 48 bytes.
    Bytes rec = aiRecord(1000, 0, 48);
    farScript.insert(farScript.end(), rec.begin(), rec.end());
    Bytes badName;
    put32(badName, 8);
    put32(badName, 4);
    badName.insert(badName.end(), {'a', 'b', 'c', 'd'});
    Bytes badGrid = smallGrid().build();
    set32(badGrid, 4, 0x7ffffff0);  // polygon-info table far outside
    Bytes overObjects;
    Bytes obj = objectRecord(0, {{0, 0}}, 0);
    set32(obj, 28, 9);  // nine sub-records in a record with room for one
    put32(overObjects, (uint32_t)obj.size());
    overObjects.insert(overObjects.end(), obj.begin(), obj.end());

    // Each row breaks one thing only, so the row's name tells which check failed to hold.
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"truncated chunk header", withMat(Bytes(10, 0))},
        {"size past the end", chunkOnly("B3D_MAT ", 4096, 0, Bytes(16, 0))},
        {"backward map size", chunkOnly("B3D TMAP", 0, 0, negativeMap)},
        {"too many enemies", chunkOnly("B3D_ENMY", (uint32_t)enemies513.size() - 4, 0, enemies513)},
        {"enemy record too short", chunkOnly("B3D_ENMY", 104, 0, shortEnemy)},
        {"too many scripts", chunkOnly("B3D_AI  ", 600, 2400, Bytes(2400, 0))},
        {"script outside its record", chunkOnly("B3D_AI  ", 1, (uint32_t)farScript.size(), farScript)},
        {"unterminated name", chunkOnly("B3D_ANAM", 1, 0, badName)},
        {"too many object definitions", chunkOnly("B3D_TADF", 256, 0, Bytes(1024, 0))},
        {"object sub-records overrun", chunkOnly("B3D_TADF", 1, 0, overObjects)},
        {"library count beyond the file", chunkOnly("B3D TLIB", 1000, 0, Bytes(48, 0))},
        {"grid header outside its chunk", [&] {
             LevelWriter w = head;
             w.grid(0, 0, 0, 0, badGrid);
             return w.bytes();
         }()},
        {"grid size past the end", chunkOnly("QORCHUNK", 0, 100000, Bytes(64, 0))},
        {"delay block past the end", chunkOnly("B3D_DLLY", 0, 0, Bytes(100, 0))},
    };
    for (const Case& c : cases) {
        SetUp();
        level_Record.enemyCount = 7;
        ::testing::internal::CaptureStderr();
        const uint8_t* stop = walk(c.file);
        // The walk returns the start of the bad chunk, not the place inside it where the trouble
        // was found.
        EXPECT_EQ(stop, image_ + badAt) << c.what;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("level file stopped at byte " + std::to_string(badAt)), std::string::npos)
            << c.what << ": " << said;
        // The chunks before the bad one stand; the bad one changed nothing.
        EXPECT_EQ(level_Record.materialCount, 1) << c.what;
        // In the bad-grid case this is still the first grid: a second one must be checked in full
        // before it replaces anything.
        EXPECT_NE(world_Grid.PolygonFlags, nullptr) << c.what;
        EXPECT_EQ(level_Record.startPos[1], 22) << c.what;
        EXPECT_EQ(level_Record.enemyCount, 7) << c.what;
        EXPECT_EQ(level_Record.enemyTable, nullptr) << c.what;
    }
}

TEST_F(LevelFileTest, AGridChunkAfterATwoByteChunkLoads)
{
    LevelWriter w;
    // A 16-byte header and 2 bytes of payload put the grid chunk at byte 18, which is not a
    // multiple of four.
    w.sized("B3D_ETAG", Bytes(2, 9));
    w.grid(0x112233, 4, 5, 6, smallGrid().build());
    ASSERT_NE(walk(w.bytes()), nullptr);
    EXPECT_EQ(world_Grid.rowCount, 4);
    EXPECT_EQ(level_Record.startPos[1], 5);
    ASSERT_NE(world_Grid.PolygonFlags, nullptr);
    // The grid's tables are used in place in the image, so the odd offset carries through to the
    // pointer. Code that reads them cannot count on four-byte alignment.
    EXPECT_EQ((uintptr_t)world_Grid.PolygonFlags % 4, 2u);
}

TEST_F(LevelFileTest, ReadsTheFileFromTheLevelFolder)
{
    TempDir dir;
    // The base folder is a global setting. It is put back at the end because other tests expect
    // paths under the program's own folder.
    path_SetBaseForTesting(dir.path().c_str());
    LevelWriter w;
    w.enemies({enemyRecord(2, 5, 6, 7)});
    w.grid(0, 1, 2, 3, smallGrid().build());
    dir.write("res/level/w3d/lfreadtest.v3d", w.bytes().data(), w.bytes().size());

    uint8_t* stop = filesys_ReadLevel("lfreadtest", "v3d");
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(level_Record.enemyCount, 1);
    EXPECT_EQ(level_Record.startPos[2], 3);
    EXPECT_EQ(filesys_ReadLevel("lfmissing", "v3d"), nullptr);
    EXPECT_EQ(level_Record.enemyCount, 1);  // a missing file changes nothing
    path_SetBaseForTesting(nullptr);
}

}  // namespace
