#include "heap.h"
#include "memory.h"
#include "poison.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        memory_UninstallAllForTesting();
        memory_Init();
    }
};

using PoolDeathTest = PoolTest;

TEST_F(PoolTest, InitInstallsTheFourSizesEmpty)
{
    const uint32_t sizes[4] = {131072, 719872, 1572864, 5242880};
    for (int i = 0; i < 4; i++) {
        EXPECT_NE(memory_PoolTable[i].data, nullptr);
        EXPECT_EQ(memory_PoolTable[i].size, sizes[i]);
        EXPECT_EQ(memory_PoolTable[i].free, sizes[i]);
        EXPECT_EQ(memory_PoolTable[i].used, 0u);
        EXPECT_EQ((uintptr_t)memory_PoolTable[i].data % 8, 0u);
    }
    EXPECT_EQ(memory_FreeTotal(), 131072u + 719872u + 1572864u + 5242880u);
}

TEST_F(PoolTest, RequestsRoundUpToEightAndBump)
{
    struct Case {
        int32_t count, size;
        uint32_t uses;
    } cases[] = {{1, 1, 8}, {1, 8, 8}, {9, 1, 16}, {3, 5, 16}, {0, 100, 0}};
    for (const Case& c : cases) {
        uint32_t before = memory_PoolTable[1].free;
        uint8_t* top = memory_PoolTable[1].data + (memory_PoolTable[1].size - before);
        void* p = memory_gCallocMemory(c.count, c.size, 1, __LINE__, __FILE__);
        EXPECT_EQ(p, top);
        EXPECT_EQ(before - memory_PoolTable[1].free, c.uses) << c.count << " x " << c.size;
    }
    EXPECT_EQ(memory_PoolTable[1].used, 8u + 8 + 16 + 16);
}

TEST_F(PoolTest, StrictFreeRuleLeavesLastBytesUnused)
{
    MemoryPool& p = memory_PoolTable[0];
    memory_gCallocMemory(1, (int32_t)(p.free - 64), 0, 0, "");
    ASSERT_EQ(p.free, 64u);
    memory_gCallocMemory(1, 56, 0, 0, "");
    EXPECT_EQ(p.free, 8u);
    // Zero bytes still succeed while anything is free.
    void* top = p.data + p.size - 8;
    EXPECT_EQ(memory_gCallocMemory(0, 0, 0, 0, ""), top);
}

TEST_F(PoolTest, ResetKeepsContentsAndRestartsAtStorageStart)
{
    uint8_t* a = (uint8_t*)memory_gCallocMemory(1, 16, 2, 0, "");
    std::memset(a, 0xab, 16);
    memory_ResetPool(2);
    EXPECT_EQ(memory_PoolTable[2].free, memory_PoolTable[2].size);
    uint8_t* b = (uint8_t*)memory_gCallocMemory(1, 16, 2, 0, "");
    EXPECT_EQ(b, memory_PoolTable[2].data);
    EXPECT_EQ(b[15], 0xab);
}

TEST_F(PoolTest, LargeRequestsGoToPoolTwo)
{
    uint8_t* p = (uint8_t*)memory_AllocLarge(3, 3);
    EXPECT_EQ(p, memory_PoolTable[2].data);
    EXPECT_EQ(memory_PoolTable[2].size - memory_PoolTable[2].free, 16u);
    EXPECT_EQ(memory_gCallocMemory(1, 1, MEMORY_POOL_LARGE, 0, ""), p + 16);
}

TEST_F(PoolTest, AllocRestHandsOutTheWholeTail)
{
    memory_gCallocMemory(1, 24, 0, 0, "");
    uint32_t n = 0;
    void* p = memory_AllocRest(&n, 0);
    EXPECT_EQ(p, memory_PoolTable[0].data + 24);
    EXPECT_EQ(n, 131072u - 24u);
    EXPECT_EQ(memory_PoolTable[0].free, 0u);
    EXPECT_EQ(memory_CountDirtyBytes(0), 0u);
}

TEST_F(PoolDeathTest, ExhaustionAndMisuseEndTheProcess)
{
    MemoryPool& p0 = memory_PoolTable[0];
    // Each stop names its cause in one line on standard error.
    EXPECT_EXIT(memory_gCallocMemory(1, (int32_t)p0.free, 0, 0, ""), ::testing::ExitedWithCode(1),
                "^qvk: fatal: memory_gCallocMemory: pool 0 too small for [0-9]+ bytes \\(only [0-9]+ bytes left\\)\n$");
    EXPECT_EXIT(
        {
            memory_AllocRest(nullptr, 0);
            memory_gCallocMemory(0, 0, 0, 0, "");  // free is 0 now
        },
        ::testing::ExitedWithCode(1), "pool 0 too small for 0 bytes \\(only 0 bytes left\\)");
    // count x size must not wrap into a small request.
    EXPECT_EXIT(memory_gCallocMemory(0x10000, 0x10001, 1, 0, ""), ::testing::ExitedWithCode(1),
                "a request of 65536 x 65537 bytes cannot be met");
    EXPECT_EXIT(memory_gCallocMemory(-1, 8, 1, 0, ""), ::testing::ExitedWithCode(1), "-1 x 8 bytes");
    EXPECT_EXIT(memory_Init(), ::testing::ExitedWithCode(1), "memory_Init: pool 0 is already installed");
    EXPECT_EXIT(
        {
            memory_UninstallAllForTesting();
            memory_ResetPool(1);
        },
        ::testing::ExitedWithCode(1), "memory_ResetPool: pool 1 is not installed");
    EXPECT_EXIT(memory_InstallPool(nullptr, 1, 0), ::testing::ExitedWithCode(1), "pool 0 is already installed");
    // The large path fails on pool 2 even while other pools have room.
    EXPECT_EXIT(memory_AllocLarge(1, (int32_t)memory_PoolTable[2].free), ::testing::ExitedWithCode(1),
                "pool 2 too small for a large request");
}

// ---- Small-block heap -----------------------------------------------------

// Headers are the heap's own: the sanitizer build marks them.
QVK_UNCHECKED HeapBlockHeader Header(const void* p)
{
    return ((const HeapBlockHeader*)p)[-1];
}

QVK_UNCHECKED HeapBlockHeader Unit(uint32_t index)
{
    return heap_State.arena[index];
}

uint32_t Units(const void* p)
{
    return Header(p).size & HEAP_SIZE_MASK;
}

class HeapTest : public ::testing::Test {
protected:
    void SetUp() override { heap_Init(); }
};

TEST_F(HeapTest, SizesCountTheHeaderUnit)
{
    struct Case {
        uint32_t bytes, units;
    } cases[] = {{0, 1}, {1, 2}, {8, 2}, {9, 3}, {88, 12}, {112, 15}};
    for (const Case& c : cases) {
        heap_Init();
        void* p = heap_Alloc(c.bytes);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p, &heap_State.arena[1]);
        EXPECT_EQ(Units(p), c.units) << c.bytes;
        EXPECT_TRUE(Header(p).size & HEAP_IN_USE);
        EXPECT_EQ(heap_BlockSize(p), c.units * HEAP_UNIT_BYTES);
        // The free rest behind it records this block as its in-use neighbour.
        const HeapBlockHeader rest = Unit(c.units);
        EXPECT_EQ(rest.size, HEAP_UNITS - c.units);
        EXPECT_EQ(rest.previous, c.units | HEAP_IN_USE);
    }
}

TEST_F(HeapTest, PayloadsHoldPointerRecordsAligned)
{
    // A record of nothing but pointers, the worst case: 8-aligned (the
    // sanitizer build checks each access), and as many as 64 KB held with
    // 4-byte pointers (44 bytes and a 4-byte header each: 1,365).
    struct Shot {
        Shot* next;
        void* owner;
        void* links[9];
    };
    ListHeader shots;
    list_Init(&shots);
    int count = 0;
    while (Shot* s = (Shot*)heap_Alloc(sizeof(Shot))) {
        EXPECT_EQ((uintptr_t)s % 8, 0u);
        list_Append(&shots, s);
        s->owner = s;
        ++count;
    }
    EXPECT_GE(count, 65536 / (4 + 11 * 4));
    while (Shot* s = (Shot*)list_PopFront(&shots)) {
        EXPECT_EQ(s->owner, s);
        heap_Free(s);
    }
    EXPECT_EQ(Unit(0).size, HEAP_UNITS);
}

TEST_F(HeapTest, WholeArenaAndExhaustion)
{
    void* p = heap_Alloc(HEAP_MAX_REQUEST);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Units(p), HEAP_UNITS);
    EXPECT_EQ(heap_Alloc(0), nullptr);
    heap_Free(p);
    EXPECT_EQ(Unit(0).size, HEAP_UNITS);
    EXPECT_EQ(heap_Alloc(HEAP_MAX_REQUEST + 1), nullptr);
    // A request near 4 GB must not wrap into a small one.
    EXPECT_EQ(heap_Alloc(0xfffffffcu), nullptr);
}

TEST_F(HeapTest, OneSpareUnitSplitsOffAHeaderOnlyBlock)
{
    void* a = heap_Alloc(HEAP_MAX_REQUEST - HEAP_UNIT_BYTES);  // all units but one
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Unit(HEAP_UNITS - 1).size, 1u);
    EXPECT_EQ(Unit(HEAP_UNITS - 1).previous, (HEAP_UNITS - 1) | HEAP_IN_USE);
    EXPECT_NE(heap_Alloc(0), nullptr);  // the header-only block fits a 0-byte request
}

TEST_F(HeapTest, FreeMergesNeighboursInAnyOrder)
{
    void* a = heap_Alloc(40);
    void* b = heap_Alloc(40);
    void* c = heap_Alloc(40);
    heap_Free(a);
    heap_Free(c);
    // c merged with the free rest; a stands alone.
    EXPECT_EQ(heap_Alloc(40), a);  // first fit reuses a
    heap_Free(a);
    heap_Free(b);
    EXPECT_EQ(Unit(0).size, HEAP_UNITS);  // one free block again
}

TEST_F(HeapTest, FreeingTheLastBlockMergesBackwardWithinTheArena)
{
    void* a = heap_Alloc(100);
    void* b = heap_Alloc(HEAP_MAX_REQUEST - HEAP_UNIT_BYTES * Units(a));  // the rest exactly
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Units(a) + Units(b), HEAP_UNITS);
    heap_Free(a);
    heap_Free(b);
    EXPECT_EQ(Unit(0).size, HEAP_UNITS);
}

TEST_F(HeapTest, FirstFitSkipsTooSmallHoles)
{
    void* a = heap_Alloc(8);
    void* b = heap_Alloc(8);
    heap_Free(a);
    void* c = heap_Alloc(12);  // a's hole holds 8 bytes only
    EXPECT_GT(c, b);
    void* d = heap_Alloc(4);
    EXPECT_EQ(d, a);
}

#ifdef QVK_POISONING
// ---- What the sanitizer build sees ------------------------------------------

void Poke(void* p, int32_t at)
{
    ((volatile uint8_t*)p)[at] = 1;
}

uint8_t Peek(const void* p, int32_t at)
{
    return ((const volatile uint8_t*)p)[at];
}

TEST_F(PoolDeathTest, PoolSpaceNotHandedOutIsReported)
{
    uint8_t* a = (uint8_t*)memory_gCallocMemory(1, 20, 1, __LINE__, __FILE__);
    Poke(a, 19);
    EXPECT_DEATH(Poke(a, 20), "use-after-poison");  // the rounding slack
    EXPECT_DEATH(Poke(a, 24), "use-after-poison");  // the free space behind
    uint8_t* b = (uint8_t*)memory_gCallocMemory(2, 4, 1, __LINE__, __FILE__);
    EXPECT_EQ(b, a + 24);
    Poke(b, 7);
    EXPECT_DEATH(Poke(b, 8), "use-after-poison");
    // A level start empties the pool: what it held is gone.
    memory_ResetPool(1);
    EXPECT_DEATH(Peek(a, 0), "use-after-poison");
    EXPECT_DEATH(Peek(memory_PoolTable[3].data, 0), "use-after-poison");
}

TEST(HeapDeathTest, FreedBlocksHeadersAndSlackAreReported)
{
    heap_Init();
    uint8_t* a = (uint8_t*)heap_Alloc(36);
    uint8_t* b = (uint8_t*)heap_Alloc(40);
    ASSERT_TRUE(a && b);
    Poke(a, 35);
    Poke(b, 39);
    EXPECT_DEATH(Poke(a, 36), "use-after-poison");  // the slack of its last unit
    EXPECT_DEATH(Poke(a, 40), "use-after-poison");  // b's header
    EXPECT_DEATH(Poke(b, 40), "use-after-poison");  // the free rest's header
    heap_Free(a);
    EXPECT_DEATH(Peek(a, 0), "use-after-poison");
    EXPECT_DEATH(heap_Free(a), "use-after-poison");  // a second free
    // Taken again, the block is the new owner's.
    EXPECT_EQ(heap_Alloc(36), a);
    Poke(a, 0);
    heap_Init();
    EXPECT_DEATH(Peek(b, 0), "use-after-poison");
}

TEST(HeapDeathTest, AFreeOfAPointerTheHeapNeverGaveIsReported)
{
    heap_Init();
    uint8_t* a = (uint8_t*)heap_Alloc(40);
    uint8_t* b = (uint8_t*)heap_Alloc(16);
    ASSERT_TRUE(a && b);
    // Bytes before it that read as a header in use.
    uint64_t outside[4] = {HEAP_IN_USE | 2u, 0, 0, 0};
    const char foreign[] = "is not a block the heap handed out";
    struct Case {
        void* p;
        const char* report;
    };
    const Case cases[] = {
        {&outside[1], foreign},      // outside the arena
        {a + 8, foreign},            // inside a block in use
        {a + 1, foreign},
        {b - 8, "use-after-poison"}, // a header
        {b + 16, "use-after-poison"} // the free rest's header
    };
    for (const Case& c : cases)
        EXPECT_DEATH(heap_Free(c.p), c.report) << c.p;
    heap_Init();
}
#endif

// ---- Intrusive lists --------------------------------------------------------

struct Node {
    Node* next;
    int value;
};

TEST(ListTest, AppendPopSpliceKeepOrder)
{
    ListHeader a, b;
    list_Init(&a);
    list_Init(&b);
    Node n[4] = {{nullptr, 0}, {nullptr, 1}, {nullptr, 2}, {nullptr, 3}};
    EXPECT_EQ(list_IsEmpty(&a), 1);
    list_Append(&a, &n[1]);
    list_Append(&a, &n[2]);
    list_Prepend(&a, &n[0]);
    list_Append(&b, &n[3]);
    list_Splice(&b, &a);
    EXPECT_EQ(list_IsEmpty(&a), 1);
    EXPECT_EQ(a.tail, nullptr);
    int order[4];
    for (int i = 0; i < 4; i++)
        order[i] = ((Node*)list_PopFront(&b))->value;
    EXPECT_EQ(order[0], 3);
    EXPECT_EQ(order[1], 0);
    EXPECT_EQ(order[3], 2);
    EXPECT_EQ(b.head, nullptr);
    EXPECT_EQ(b.tail, nullptr);
    EXPECT_EQ(list_PopFront(&b), nullptr);
    // Splicing an empty source changes nothing.
    list_Append(&b, &n[0]);
    list_Splice(&b, &a);
    EXPECT_EQ(b.head, &n[0]);
    EXPECT_EQ(b.tail, &n[0]);
}

TEST(ListTest, RemoveHeadMiddleAndTail)
{
    ListHeader l;
    list_Init(&l);
    Node n[3] = {};
    EXPECT_EQ(list_Remove(&l, &n[0]), nullptr);
    for (Node& x : n)
        list_Append(&l, &x);
    EXPECT_EQ(list_Remove(&l, &n[1]), &n[1]);
    EXPECT_EQ(n[0].next, &n[2]);
    EXPECT_EQ(n[1].next, nullptr);
    // The tail is kept: null, and the two-node list is intact.
    EXPECT_EQ(list_Remove(&l, &n[2]), nullptr);
    EXPECT_EQ(l.head, &n[0]);
    EXPECT_EQ(l.tail, &n[2]);
    EXPECT_EQ(n[0].next, &n[2]);
    Node stranger{};
    EXPECT_EQ(list_Remove(&l, &stranger), nullptr);
    EXPECT_EQ(list_Remove(&l, &n[0]), &n[0]);
    EXPECT_EQ(l.head, &n[2]);
    // A lone node is the head as well as the tail: popped like the head.
    EXPECT_EQ(list_Remove(&l, &n[2]), &n[2]);
    EXPECT_EQ(list_IsEmpty(&l), 1);
    EXPECT_EQ(l.tail, nullptr);
    list_Append(&l, &n[1]);
    EXPECT_EQ(l.head, &n[1]);
}

} // namespace
