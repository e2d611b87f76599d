// The 64 KB small-block heap (first fit, neighbours merged) and the
// intrusive first-in-first-out lists whose nodes begin with their link.
#pragma once

#include <cstdint>

constexpr uint32_t HEAP_WORDS = 16384;

struct HeapState {
    uint32_t wordCount;
    uint32_t arena[HEAP_WORDS];
    uint32_t* arenaEnd;
    uint32_t* arenaStart;
};
extern HeapState heap_State;

// Header word bits.
constexpr uint32_t HEAP_SIZE_MASK = 0x7fff;
constexpr uint32_t HEAP_IN_USE = 0x8000;
constexpr uint32_t HEAP_PREV_SHIFT = 16;
constexpr uint32_t HEAP_PREV_IN_USE = 0x80000000u;

void heap_Init();
void* heap_Alloc(uint32_t bytes);
void heap_Free(void* p);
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
