// The small-block heap (first fit, neighbours merged) and the intrusive
// first-in-first-out lists whose nodes begin with their link.
//
// The records that live here (effect objects, projectiles, mesh colliders)
// hold pointers, so on 64 bits they are up to twice their 4-byte-pointer
// size; the arena is twice 64 KB and counts in 8-byte units, so it holds at
// least as many of them, and every payload is 8-aligned.
#pragma once

#include <cstdint>

constexpr uint32_t HEAP_UNIT_BYTES = 8;
constexpr uint32_t HEAP_UNITS = 16384;  // 128 KB
constexpr uint32_t HEAP_BYTES = HEAP_UNITS * HEAP_UNIT_BYTES;
// The largest request that can ever succeed: the whole arena but one header.
constexpr uint32_t HEAP_MAX_REQUEST = HEAP_BYTES - HEAP_UNIT_BYTES;

// The 64-bit word in front of every block. Sizes count 8-byte units, header
// included; each in-use bit sits above its 31-bit size.
struct HeapBlockHeader {
    uint32_t size;      // bits 0-30 this block's size, bit 31 in use
    uint32_t previous;  // bits 0-30 the size of the block in front (0 for the first), bit 31 it is in use
};
static_assert(sizeof(HeapBlockHeader) == HEAP_UNIT_BYTES, "one header per unit");

constexpr uint32_t HEAP_SIZE_MASK = 0x7fffffffu;
constexpr uint32_t HEAP_IN_USE = 0x80000000u;

struct HeapState {
    uint32_t unitCount;
    alignas(8) HeapBlockHeader arena[HEAP_UNITS];
    HeapBlockHeader* arenaEnd;
    HeapBlockHeader* arenaStart;
};
extern HeapState heap_State;

void heap_Init();
void* heap_Alloc(uint32_t bytes);
void heap_Free(void* p);
// The block's size in bytes, header included.
uint32_t heap_BlockSize(const void* p);
// True when p lies inside the arena.
bool heap_Contains(const void* p);

struct ListNode {
    ListNode* next;
};

struct ListHeader {
    void* head;
    void* tail;
};

void* list_Init(ListHeader* list);
int32_t list_IsEmpty(const ListHeader* list);
void* list_Append(ListHeader* list, void* node);
void* list_Prepend(ListHeader* list, void* node);
void* list_PopFront(ListHeader* list);
void list_Splice(ListHeader* dest, ListHeader* src);
void* list_Remove(ListHeader* list, void* node);
