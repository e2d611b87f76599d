#include "anim.h"
#include "filesys.h"
#include "le.h"
#include "memory.h"
#include "support/anim_files.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Full-size table buffers, as the module's own are.
struct Tables {
    Bytes tab = Bytes(HUFF_TREE_NODES * 4, 0);
    Bytes val = Bytes(HUFF_VALUES * 2, 0);
    Bytes opt = Bytes(HUFF_FAST_ENTRIES * 8, 0);
    explicit Tables(const HuffCode* h = nullptr)
    {
        if (h) {
            std::copy(h->tab.begin(), h->tab.end(), tab.begin());
            std::copy(h->val.begin(), h->val.end(), val.begin());
            std::copy(h->opt.begin(), h->opt.end(), opt.begin());
        }
    }
    void install() const { huff_SetTables(opt.data(), val.data(), tab.data()); }
};

// A reader over bare bit data (a set of no moves whose data follows the
// 20-byte header).
struct StreamSet {
    Bytes set;
    AnimBitReader r{};
    explicit StreamSet(const BitPacker& bits)
    {
        ByteWriter w;
        w.u32(20).u32(20).u32(20).u16(0).u16(0).u16(0).u16(0);
        w.bytes(bits.bytes()).zeros(8);
        set = w.out;
        anim_ForgetSets();
        EXPECT_EQ(anim_RegisterSet(set.data(), (int32_t)set.size()), 1);
        huff_InitStream(&r, set.data());
    }
    uint32_t bits(int n)
    {
        uint32_t v = r.window & ((1u << n) - 1);
        huff_ConsumeBits(&r, n);
        return v;
    }
};

TEST(AnimCodecTest, BitsComeLowestFirstAcrossWords)
{
    BitPacker b;
    b.put(0x5, 3);
    b.put(0x1ABCDEF, 25);
    b.put(0x3FF, 10);  // crosses into the second word
    b.put(0xFFFFFFFF, 32);
    b.put(0x2, 2);
    StreamSet s(b);
    EXPECT_EQ(s.bits(3), 0x5u);
    EXPECT_EQ(s.bits(8), 0xEFu);
    EXPECT_EQ(s.bits(8), 0xCDu);
    EXPECT_EQ(s.bits(8), 0xABu);
    EXPECT_EQ(s.bits(1), 0x1u);
    EXPECT_EQ(s.bits(8), 0xFFu);
    EXPECT_EQ(s.bits(2), 0x3u);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(s.bits(8), 0xFFu);
    EXPECT_EQ(s.bits(2), 0x2u);
    EXPECT_EQ(s.bits(8), 0u);  // past the data: zeros, never a read outside the set
    for (int i = 0; i < 40; i++)
        s.bits(8);
    EXPECT_EQ(s.bits(8), 0u);
}

TEST(AnimCodecTest, ShortCodesRunsAndLongCodes)
{
    Tables t;
    // index 0b1 (length 1, value 11), 0b10000000.. length 8 (value 22),
    // 0b00 run of 7 after the first (values 100..107), 0b110 long code.
    auto fast = [&](uint32_t i, uint32_t a, uint32_t b) {
        PutU32(t.opt, 8 * i, a);
        PutU32(t.opt, 8 * i + 4, b);
    };
    for (uint32_t i = 0; i < 256; i++) {
        if (i & 1)
            fast(i, 0, 6u << 28);                  // length 1 -> value index 0
        else if ((i & 3) == 0)
            fast(i, (7u << 28) | 2, 5u << 28);     // length 2, run of 8 from index 2
        else if (i == 0x82)
            fast(i, 1, 7u << 28);                  // length 8 -> value index 1
        else
            fast(i, 0x80000000u, 5);               // long: tree node 5
    }
    PutU16(t.val, 0, 11);
    PutU16(t.val, 2, 22);
    for (int k = 0; k < 8; k++)
        PutU16(t.val, 4 + 2 * k, (uint32_t)(100 + k));
    PutU32(t.tab, 4 * 5, 0x8000u | 333 | (6u << 16));  // bit 0: 333; bit 1: node 6
    PutU32(t.tab, 4 * 6, (0x8000u | 444) | ((0x8000u | 555) << 16));
    ASSERT_EQ(huff_CheckTables(t.opt.data(), t.val.data(), t.tab.data()), 1);
    t.install();

    BitPacker b;
    b.put(1, 1);           // 11
    b.put(0, 2);           // run 100..107
    b.put(0x82, 8);        // 22
    b.put(0x06, 8);        // long prefix (not short): then 0 -> 333
    b.put(0, 1);
    b.put(0x0A, 8);        // long prefix, then 1, 1 -> 555
    b.put(3, 2);
    b.put(1, 1);           // 11 again
    StreamSet s(b);
    std::vector<uint16_t> got;
    for (int i = 0; i < 13; i++)
        got.push_back(huff_DecodeSymbol(&s.r));
    EXPECT_EQ(got, (std::vector<uint16_t>{11, 100, 101, 102, 103, 104, 105, 106, 107, 22, 333, 555, 11}));
}

TEST(AnimCodecTest, KeyFrameFieldsAndSizes)
{
    BitPacker b;
    // Root with flag 0 (34 bits), a bone with flag 1 (50 bits), then a marker.
    b.put(0, 1);
    b.put(0x7FF, 11);  // x -1
    b.put(0x400, 11);  // y -1024 * 2
    b.put(0x3FF, 11);  // z 1023
    b.put(1, 1);
    b.put(2047, 11);
    b.put(0, 11);
    b.put(5, 11);
    b.put(0xBEEF, 16);
    b.put(0x15, 5);
    StreamSet s(b);
    FixedVec3 out[2];
    huff_ReadKeyFrame(&s.r, 2, out);
    EXPECT_EQ(out[0].x, -1);
    EXPECT_EQ(out[0].y, -2048);
    EXPECT_EQ(out[0].z, 1023);
    EXPECT_EQ(out[0].pad, 0);
    EXPECT_EQ(out[1].x, 4094);
    EXPECT_EQ(out[1].y, 0);
    EXPECT_EQ(out[1].z, 10);
    EXPECT_EQ((uint16_t)out[1].pad, 0xBEEF);
    EXPECT_EQ(s.bits(5), 0x15u);
}

// Decodes every frame of animation 0 of a written set.
std::vector<Pose> DecodeAll(const AnimSetFiles& f, size_t frames, int channels)
{
    static Tables t;
    t = Tables(&f.huff);
    t.install();
    const uint8_t* set = f.set.data() + 4;
    anim_ForgetSets();
    if (anim_RegisterSet(set, (int32_t)f.set.size() - 4) != 1) {
        ADD_FAILURE() << "the set is refused";
        return {};
    }
    AnimBitReader r;
    huff_InitStream(&r, set);
    huff_SeekFrame(&r, r.directory[0].streamOffset());
    AnimPose pose{};
    std::vector<Pose> out;
    for (size_t fr = 0; fr < frames; fr++) {
        anim_FrameStep(&r, &pose, (int32_t)fr, channels);
        Pose p;
        for (int c = 0; c < channels; c++)
            p.push_back({pose.channels[c].x, pose.channels[c].y, pose.channels[c].z, pose.channels[c].pad});
        out.push_back(p);
    }
    return out;
}

TEST(AnimCodecTest, PosesRoundTripThroughKeyDeltaAndEscapes)
{
    AnimSetSpec spec;
    spec.boneCount = 3;
    AnimSpec a;
    Pose p0 = {{10, 2000, 7, 0}, {2040, 100, 4094, 0}, {0, 0, 0, 0x11}, {1000, 2000, 3000, 0}};
    a.frames.push_back(p0);
    // Bones wrap at 12 bits, the root's y at 13; w words change on some frames.
    Pose p1 = {{12, 4000, 5, 0}, {-2040, 104, -4, 0}, {2, -2, 6, 0x13}, {1000, 2000, 3000, 0x7F00}};
    Pose p2 = {{14, 4090, 3, 0}, {-2024, 120, -2, 0}, {6, -6, 10, 0x13}, {1002, 1998, 3000, 0x7F00}};
    Pose p3 = {{16, -4096, 1, 5}, {-2008, 136, 0, 0}, {10, -10, 14, 0x02}, {1004, 1996, 3000, 0}};
    a.frames.insert(a.frames.end(), {p1, p2, p3});
    for (int i = 0; i < 6; i++) {  // constant velocity: zero second-order deltas
        Pose n = a.frames.back();
        for (Chan& c : n)
            c.x = (int16_t)(c.x + 2);
        n[0].x = (int16_t)(n[0].x - 1);
        a.frames.push_back(n);
    }
    // The key frame gives the bones unsigned; later frames read them wrapped.
    spec.anims.push_back(a);
    spec.moves.push_back({});
    AnimSetFiles f = WriteAnimSet(spec);
    bool longCodes = false;
    for (auto& [sym, bits] : f.huff.codes)
        longCodes |= bits.size() > 8;
    EXPECT_TRUE(longCodes);
    std::vector<Pose> got = DecodeAll(f, a.frames.size(), 4);
    EXPECT_EQ(got[0], p0);
    auto wrap = [](Pose p) {
        for (size_t c = 1; c < p.size(); c++) {
            p[c].x = (int16_t)((((p[c].x & 0xFFF) ^ 0x800)) - 0x800);
            p[c].y = (int16_t)((((p[c].y & 0xFFF) ^ 0x800)) - 0x800);
            p[c].z = (int16_t)((((p[c].z & 0xFFF) ^ 0x800)) - 0x800);
        }
        return p;
    };
    for (size_t fr = 1; fr < a.frames.size(); fr++)
        EXPECT_EQ(got[fr], wrap(a.frames[fr])) << "frame " << fr;
    EXPECT_EQ(got[1][1].x, -2040);  // 2040 moving by 16 wraps the short way
    EXPECT_EQ(got[2][0].y, 4090);
    EXPECT_EQ(got[3][0].y, -4096);  // 4090 + 6 passes 4095 and wraps at 13 bits
}

TEST(AnimCodecTest, DeltaEscapeCarriesW)
{
    Tables t;
    for (uint32_t i = 0; i < 256; i++)
        PutU32(t.opt, 8 * i, 0x80000000u), PutU32(t.opt, 8 * i + 4, 0);
    // A flat code: 8 prefix bits of any value, then 3 bits choose a leaf.
    const uint16_t leaves[8] = {4095, 0x1234, 7, 8, 9, 2047, 1, 0};
    PutU32(t.tab, 0, 1 | 2 << 16);
    PutU32(t.tab, 4, 3 | 4 << 16);
    PutU32(t.tab, 8, 5 | 6 << 16);
    for (int k = 0; k < 4; k++)
        PutU32(t.tab, 4 * (3 + k), (0x8000u | leaves[2 * k]) | ((0x8000u | leaves[2 * k + 1]) << 16));
    t.install();
    auto sym = [](BitPacker& b, int leaf) {
        b.put(0, 8);
        b.put((leaf >> 2) & 1, 1);
        b.put((leaf >> 1) & 1, 1);
        b.put(leaf & 1, 1);
    };
    BitPacker b;
    for (int leaf : {0, 1, 2, 3, 4, /* bone */ 5, 6, 7})
        sym(b, leaf);
    StreamSet s(b);
    FixedVec3 d[2];
    huff_ReadDeltaFrame(&s.r, 2, d);
    EXPECT_EQ(d[0].pad, 0x1234);
    EXPECT_EQ(d[0].x, 7);
    EXPECT_EQ(d[0].y, 16);
    EXPECT_EQ(d[0].z, 9);
    EXPECT_EQ(d[1].pad, 0);
    EXPECT_EQ(d[1].x, 4094);  // a bone x of -2 comes as 2047
    EXPECT_EQ(d[1].y, 2);
    EXPECT_EQ(d[1].z, 0);
}

TEST(AnimCodecTest, BadSetsAreRefused)
{
    AnimSetSpec spec;
    spec.boneCount = 2;
    AnimSpec a;
    a.frames = {Pose(3, Chan{0, 0, 0, 0}), Pose(3, Chan{0, 0, 0, 0})};
    spec.anims = {a};
    spec.moves = {MoveSpec{}, MoveSpec{}};
    Bytes good = WriteAnimSet(spec, 0).set;
    anim_ForgetSets();
    ASSERT_EQ(anim_RegisterSet(good.data() + 4, (int32_t)good.size() - 4), 1);
    uint32_t dir = le_U32(good.data() + 8);
    uint32_t moves = le_U32(good.data() + 12);
    struct Case {
        const char* what;
        size_t at;  // file offset
        int bytes;
        uint32_t value;
    } cases[] = {
        {"set bone count above the pose", 4 + 12, 2, 33},
        {"animation bone count above the pose", 4 + dir + 8, 2, 33},
        {"negative animation bone count", 4 + dir + 8, 2, 0xFFFF},
        {"end before start", 4 + dir + 32 + 4, 2, 5},
        {"stream outside the set", 4 + dir, 4, 0x100000},
        {"behaviour slot past the table", 4 + moves + 100 + 64, 4, 50},
        {"negative behaviour slot", 4 + moves + 64, 4, 0xFFFFFFFF},
        {"directory outside the set", 4 + 4, 4, 0x7FFFFFF0},
        {"move table outside the set", 4 + 8, 4, (uint32_t)good.size()},
        {"negative bit data offset", 4 + 0, 4, 0x80000000},
        {"more moves than the file holds", 4 + 16, 2, 400},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        if (c.bytes == 2)
            PutU16(bad, c.at, c.value);
        else
            PutU32(bad, c.at, c.value);
        EXPECT_EQ(anim_RegisterSet(bad.data() + 4, (int32_t)bad.size() - 4), 0) << c.what;
        AnimBitReader r;
        huff_InitStream(&r, bad.data() + 4);
        EXPECT_EQ(r.directory, nullptr) << c.what;
        EXPECT_EQ(r.moveCount, 0) << c.what;
    }
    EXPECT_EQ(anim_RegisterSet(good.data() + 4, 10), 0);
}

TEST(AnimCodecTest, ASetIsValidWhileItsPoolHoldsIt)
{
    memory_UninstallAllForTesting();
    memory_Init();
    anim_ForgetSets();
    AnimSetSpec spec;
    AnimSpec a;
    a.frames = {Pose(1, Chan{0, 0, 0, 0}), Pose(1, Chan{0, 0, 0, 0})};
    spec.anims = {a};
    spec.moves = {MoveSpec{}};
    Bytes file = WriteAnimSet(spec, 0).set;
    int32_t size = (int32_t)file.size() - 4;
    const uint8_t* before = nullptr;
    // More level starts than sets are kept at once, each level's set at
    // another place of the emptied pool.
    for (int level = 0; level < 100; level++) {
        memory_ResetPool(2);
        MEMORY_ALLOC(8 * (level + 1), 1, 2);
        uint8_t* set = (uint8_t*)MEMORY_ALLOC(size, 1, 2);
        std::memcpy(set, file.data() + 4, (size_t)size);
        ASSERT_EQ(anim_RegisterSet(set, size), 1) << "level " << level;
        AnimBitReader r;
        huff_InitStream(&r, set);
        EXPECT_NE(r.directory, nullptr);
        if (before && before != set) {
            // The set of the level before went with its pool.
            huff_InitStream(&r, before);
            EXPECT_EQ(r.directory, nullptr) << "level " << level;
        }
        before = set;
    }
    // Without a reset a set stays valid.
    AnimBitReader r;
    huff_InitStream(&r, before);
    EXPECT_NE(r.directory, nullptr);
    memory_UninstallAllForTesting();
}

TEST(AnimCodecTest, TablesThatDoNotHoldTogetherAreRefused)
{
    Tables ok;
    EXPECT_EQ(huff_CheckTables(ok.opt.data(), ok.val.data(), ok.tab.data()), 1);
    struct Case {
        const char* what;
        uint32_t a, b;
        uint32_t node0;
    } cases[] = {
        {"start node outside the tree", 0x80000000u, 3000, 0},
        {"a cycle", 0x80000000u, 0, 0 | (0x8000u << 16)},
        {"branch outside the tree", 0x80000000u, 0, 2100 | (0x8001u << 16)},
        {"run past the value table", (7u << 28) | 2045, 0, 0},
    };
    for (const Case& c : cases) {
        Tables t;
        PutU32(t.opt, 8 * 9, c.a);
        PutU32(t.opt, 8 * 9 + 4, c.b);
        PutU32(t.tab, 0, c.node0);
        EXPECT_EQ(huff_CheckTables(t.opt.data(), t.val.data(), t.tab.data()), 0) << c.what;
    }

    // Each refused entry becomes an 8-bit code of 0; the check then passes.
    for (const Case& c : cases) {
        Tables t;
        PutU32(t.opt, 8 * 9, c.a);
        PutU32(t.opt, 8 * 9 + 4, c.b);
        PutU32(t.opt, 8 * 10, 0x80000000u);  // a sound long code: node 1's leaves
        PutU32(t.opt, 8 * 10 + 4, 1);
        PutU32(t.tab, 4, 0x8000u | 0x8000u << 16);
        PutU32(t.tab, 0, c.node0);
        EXPECT_EQ(huff_RefuseBadEntries(t.opt.data(), t.tab.data()), 1) << c.what;
        EXPECT_EQ(le_U32(t.opt.data() + 8 * 9), 0x7FFFu) << c.what;
        EXPECT_EQ(le_U32(t.opt.data() + 8 * 9 + 4), 7u << 28) << c.what;
        EXPECT_EQ(le_U32(t.opt.data() + 8 * 10), 0x80000000u) << c.what;
        EXPECT_EQ(huff_CheckTables(t.opt.data(), t.val.data(), t.tab.data()), 1) << c.what;
    }

    // Loaded files: the bad entry alone is refused, on standard error; the
    // other codes and the values stay. Long files are cut.
    TempDir dir;
    path_SetBaseForTesting(dir.path().c_str());
    Bytes opt(4096, 0);  // twice the fast table's size
    PutU32(opt, 0, 0x80000000u);
    PutU32(opt, 4, 7);
    Bytes tab(8192, 0);
    PutU32(tab, 28, 7);  // node 7 points at itself
    dir.write("res/animation/huffman.opt", opt.data(), opt.size());
    dir.write("res/animation/huffman.tab", tab.data(), tab.size());
    dir.write("res/animation/huffman.val", "\x05\x00", 2);
    ::testing::internal::CaptureStderr();
    anim_LoadHuffmanTables();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("huffman.opt: 1 entries refused"), std::string::npos) << said;
    BitPacker b;
    b.put(0, 32);
    b.put(1, 8);  // entry 1: a short code of value index 0
    StreamSet s(b);
    EXPECT_EQ(huff_DecodeSymbol(&s.r), 0);  // refused: zero, and the walk never starts
    EXPECT_EQ(huff_DecodeSymbol(&s.r), 0);
    EXPECT_EQ(huff_DecodeSymbol(&s.r), 0);
    EXPECT_EQ(huff_DecodeSymbol(&s.r), 0);
    EXPECT_EQ(huff_DecodeSymbol(&s.r), 5);
    PutU32(tab, 28, 0x8000u | 77 | (0x8000u | 78) << 16);
    dir.write("res/animation/huffman.tab", tab.data(), tab.size());
    anim_LoadHuffmanTables();
    StreamSet s2(b);
    EXPECT_EQ(huff_DecodeSymbol(&s2.r), 77);
    path_SetBaseForTesting(nullptr);
}

} // namespace
