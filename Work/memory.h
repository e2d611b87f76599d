// The four static memory pools. Nothing in a pool is freed singly: pool 0
// lives for the whole run, pools 1 to 3 are emptied at every level start.
#pragma once

#include <cstdint>

struct MemoryPool {
    uint8_t* data;  // null while not installed
    uint32_t size;
    uint32_t free;
    uint32_t used;  // statistics only
};

constexpr int MEMORY_POOL_COUNT = 4;
constexpr uint32_t MEMORY_POOL0_SIZE = 131072;
constexpr uint32_t MEMORY_POOL1_SIZE = 719872;   // 0xAFC00
constexpr uint32_t MEMORY_POOL2_SIZE = 1572864;
constexpr uint32_t MEMORY_POOL3_SIZE = 5242880;
constexpr int MEMORY_POOL_LARGE = -1;            // pool 2 when it fits

extern MemoryPool memory_PoolTable[MEMORY_POOL_COUNT];

void memory_Init();
void memory_ResetPool(int32_t pool);
MemoryPool* memory_InstallPool(void* buffer, uint32_t kilobytes, int32_t pool);
void* memory_gCallocMemory(int32_t count, int32_t size, int32_t pool, int32_t line, const char* file);
void* memory_AllocLarge(int32_t count, int32_t size);
void memory_SetDefaultPool(int32_t pool);
void* memory_AllocDefault(int32_t count, int32_t size);
void* memory_AllocRest(uint32_t* count, int32_t pool);
uint32_t memory_FreeTotal();
uint32_t memory_CountDirtyBytes(int32_t pool);
// The pool whose storage holds p, or -1; and how many times a pool has been
// installed or reset, so that a holder of pool memory can tell that what it
// holds is gone.
int32_t memory_PoolOf(const void* p);
uint32_t memory_PoolResets(int32_t pool);

// Test support: forget every installed pool so memory_Init may run again.
void memory_UninstallAllForTesting();

#define MEMORY_ALLOC(count, size, pool) memory_gCallocMemory((count), (size), (pool), __LINE__, __FILE__)
