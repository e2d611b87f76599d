/*
 * Hands out memory by moving a mark through four static buffers. A pool's next block starts at
 * data + size - free, so free alone holds the position. memory_Init installs the pools first;
 * sized requests then go through memory_gCallocMemory, which rounds them, picks the pool and lets
 * Take move the mark, while memory_AllocRest empties a pool in one go. Requests that cannot be met
 * go to fatal_Exit rather than giving a null result.
 */
#include "memory.h"

#include "fatal.h"
#include "heap.h"
#include "poison.h"
#include "wHook.h"

MemoryPool memory_PoolTable[MEMORY_POOL_COUNT];

namespace {

alignas(16) uint8_t g_pool0[MEMORY_POOL0_SIZE];
alignas(16) uint8_t g_pool1[MEMORY_POOL1_SIZE];
alignas(16) uint8_t g_pool2[MEMORY_POOL2_SIZE];
alignas(16) uint8_t g_pool3[MEMORY_POOL3_SIZE];

int32_t g_defaultPool = 0;
uint32_t g_resets[MEMORY_POOL_COUNT];

// The line tag the large-request path carries.
constexpr int32_t LARGE_LINE_TAG = 0x7a;

bool ValidPool(int32_t pool)
{
    return pool >= 0 && pool < MEMORY_POOL_COUNT;
}

// count x size rounded up to a multiple of 8; false when the request cannot
// be represented (a negative or wrapping product), which counts as a request
// no pool can meet.
bool RoundedRequest(int32_t count, int32_t size, uint32_t* out)
{
    int64_t n = (int64_t)count * (int64_t)size;
    // The limit is the largest multiple of 8 an int32_t can hold, so rounding up cannot pass it. 3
    // x 5 bytes make 15, which becomes 8 + 8 = 16.
    if (n < 0 || n > 0x7ffffff8LL)
        return false;
    if (n & 7)
        n = (n & ~(int64_t)7) + 8;
    *out = (uint32_t)n;
    return true;
}

void Install(int32_t pool, uint8_t* data, uint32_t size)
{
    memory_PoolTable[pool].data = data;
    memory_PoolTable[pool].size = size;
    memory_PoolTable[pool].free = size;
    memory_PoolTable[pool].used = 0;
    g_resets[pool]++;
    if (data)
        poison_Hide(data, size);
}

// Hands out n bytes, of which the first `shown` are the caller's; the
// rounding slack behind them stays marked.
void* Take(int32_t pool, uint32_t n, uint32_t shown)
{
    MemoryPool& p = memory_PoolTable[pool];
    // The test is strict: a request for exactly the bytes left is refused. With 16 free, 8 can be
    // had but 16 cannot.
    if (!p.data || !(p.free > n))
        fatal_Exit("memory_gCallocMemory: pool %d too small for %d bytes (only %d bytes left)", pool, (int)n,
                   (int)p.free);
    uint8_t* block = p.data + (p.size - p.free);
    p.used += n;
    p.free -= n;
    poison_Show(block, shown);
    return block;
}

} // namespace

void memory_Init()
{
    // An installed pool stops a second call here, before Install could wind back storage that is
    // in use.
    for (int32_t i = 0; i < MEMORY_POOL_COUNT; i++)
        if (memory_PoolTable[i].data)
            fatal_Exit("memory_Init: pool %d is already installed", i);
    Install(0, g_pool0, MEMORY_POOL0_SIZE);
    Install(1, g_pool1, MEMORY_POOL1_SIZE);
    Install(2, g_pool2, MEMORY_POOL2_SIZE);
    Install(3, g_pool3, MEMORY_POOL3_SIZE);
    heap_Init();
    host_LevelResetStub();
}

// Only the counters and the hidden marking change here: blocks handed out before keep their
// addresses, and later requests get the same storage again.
void memory_ResetPool(int32_t pool)
{
    if (!ValidPool(pool) || !memory_PoolTable[pool].data)
        fatal_Exit("memory_ResetPool: pool %d is not installed", pool);
    memory_PoolTable[pool].free = memory_PoolTable[pool].size;
    memory_PoolTable[pool].used = 0;
    g_resets[pool]++;
    poison_Hide(memory_PoolTable[pool].data, memory_PoolTable[pool].size);
}

// Stores only the buffer's address, so the buffer must outlive the pool. The result is the start
// of the whole table, not the entry just filled.
MemoryPool* memory_InstallPool(void* buffer, uint32_t kilobytes, int32_t pool)
{
    if (!ValidPool(pool) || memory_PoolTable[pool].data)
        fatal_Exit("memory_InstallPool: pool %d is %s", pool, ValidPool(pool) ? "already installed" : "not a pool");
    Install(pool, (uint8_t*)buffer, kilobytes * 1024u);
    return memory_PoolTable;
}

void* memory_gCallocMemory(int32_t count, int32_t size, int32_t pool, int32_t line, const char* file)
{
    (void)line;
    (void)file;
    uint32_t n = 0;
    if (!RoundedRequest(count, size, &n))
        fatal_Exit("memory_gCallocMemory: a request of %d x %d bytes cannot be met", count, size);
    const uint32_t asked = (uint32_t)count * (uint32_t)size;
    // Tested before ValidPool, which would refuse -1.
    if (pool == MEMORY_POOL_LARGE) {
        if (!(memory_PoolTable[2].free > n))
            fatal_Exit("memory_gCallocMemory: pool 2 too small for a large request of %d bytes (only %d bytes left)",
                       (int)n, (int)memory_PoolTable[2].free);
        return Take(2, n, asked);
    }
    if (!ValidPool(pool))
        fatal_Exit("memory_gCallocMemory: pool %d is not a pool", pool);
    return Take(pool, n, asked);
}

void* memory_AllocLarge(int32_t count, int32_t size)
{
    return memory_gCallocMemory(count, size, MEMORY_POOL_LARGE, LARGE_LINE_TAG, __FILE__);
}

void memory_SetDefaultPool(int32_t pool)
{
    // Stored unchecked; a bad number shows only at the next memory_AllocDefault. MEMORY_POOL_LARGE
    // works here too.
    g_defaultPool = pool;
}

void* memory_AllocDefault(int32_t count, int32_t size)
{
    return memory_gCallocMemory(count, size, g_defaultPool, __LINE__, __FILE__);
}

// Takes everything left, so the pool then refuses even a request of 0 bytes until it is reset.
// Pool sizes and rounded requests are multiples of 8, so the count reported equals the bytes
// taken.
void* memory_AllocRest(uint32_t* count, int32_t pool)
{
    if (!ValidPool(pool) || !memory_PoolTable[pool].data)
        fatal_Exit("memory_AllocRest: pool %d is not installed", pool);
    MemoryPool& p = memory_PoolTable[pool];
    uint32_t n = p.free;
    if (n & 7)
        n = (n & ~7u) + 8;
    uint8_t* block = p.data + (p.size - p.free);
    poison_Show(block, p.free);
    p.used += p.free;
    p.free = 0;
    if (count)
        *count = n;
    return block;
}

uint32_t memory_FreeTotal()
{
    uint32_t total = 0;
    for (const MemoryPool& p : memory_PoolTable)
        total += p.free;
    return total;
}

// Reads the free tail, which the sanitizer build marks as not handed out.
QVK_UNCHECKED uint32_t memory_CountDirtyBytes(int32_t pool)
{
    if (!ValidPool(pool) || !memory_PoolTable[pool].data)
        return 0;
    const MemoryPool& p = memory_PoolTable[pool];
    uint32_t dirty = 0;
    for (uint32_t i = p.size - p.free; i < p.size; i++)
        if (p.data[i])
            dirty++;
    return dirty;
}

int32_t memory_PoolOf(const void* p)
{
    const uint8_t* b = (const uint8_t*)p;
    for (int32_t i = 0; i < MEMORY_POOL_COUNT; i++) {
        const MemoryPool& pool = memory_PoolTable[i];
        if (pool.data && b >= pool.data && b < pool.data + pool.size)
            return i;
    }
    return -1;
}

uint32_t memory_PoolResets(int32_t pool)
{
    return ValidPool(pool) ? g_resets[pool] : 0;
}

void memory_UninstallAllForTesting()
{
    for (MemoryPool& p : memory_PoolTable) {
        // The marking has to be lifted while data and size are still known. g_resets is left
        // alone, so the counts keep rising across a new memory_Init.
        if (p.data)
            poison_Show(p.data, p.size);
        p = MemoryPool{};
    }
}
