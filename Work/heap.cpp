/*
 * A first-fit allocator over one static arena, plus singly linked lists that run through the nodes
 * themselves. Blocks lie end to end, and each header repeats the size and in-use bit of the block
 * in front, so heap_Alloc walks forward by sizes while heap_Free can step back one block to merge.
 * heap_Init must run before the first allocation. With QVK_POISONING a bitmap of live blocks lets
 * heap_Free reject a foreign pointer before it writes a header.
 */
#include "heap.h"

#include "poison.h"

#ifdef QVK_POISONING
#include <sanitizer/common_interface_defs.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#endif

HeapState heap_State;

namespace {

QVK_UNCHECKED HeapBlockHeader* A()
{
    return heap_State.arena;
}

QVK_UNCHECKED uint32_t SizeOf(const HeapBlockHeader& h)
{
    return h.size & HEAP_SIZE_MASK;
}

QVK_UNCHECKED bool InUse(const HeapBlockHeader& h)
{
    return (h.size & HEAP_IN_USE) != 0;
}

// Keeps the copy of a block's size in the header behind it in step. A size change without this
// call would make a later heap_Free step back to the wrong header.
QVK_UNCHECKED void SetPrev(uint32_t index, uint32_t prevSize, bool prevInUse)
{
    A()[index].previous = (prevSize & HEAP_SIZE_MASK) | (prevInUse ? HEAP_IN_USE : 0u);
}

ListNode*& Link(void* node)
{
    return ((ListNode*)node)->next;
}

#ifdef QVK_POISONING
// A checked read of a block that is not handed out, so that the sanitizer
// reports the caller.
__attribute__((noinline)) void TouchFreed(const void* p)
{
    (void)*(const volatile char*)p;
}

// The units where the blocks handed out start: a header read through a
// pointer alone may be any bytes.
uint64_t g_given[HEAP_UNITS / 64];

void MarkGiven(uint32_t unit, bool given)
{
    const uint64_t bit = 1ull << (unit % 64);
    g_given[unit / 64] = given ? g_given[unit / 64] | bit : g_given[unit / 64] & ~bit;
}

bool HandedOut(const void* p)
{
    if (!heap_Contains(p))
        return false;
    const uintptr_t at = (uintptr_t)p - (uintptr_t)A();
    if (at % HEAP_UNIT_BYTES != 0 || at == 0)
        return false;
    // A payload starts one unit after its header, so the first block's payload at byte 8 maps to
    // unit 0.
    const uint32_t unit = (uint32_t)(at / HEAP_UNIT_BYTES) - 1;
    return (g_given[unit / 64] >> (unit % 64)) & 1;
}

__attribute__((noinline, noreturn)) void ReportForeignFree(const void* p)
{
    std::fprintf(stderr, "heap_Free: %p is not a block the heap handed out\n", p);
    __sanitizer_print_stack_trace();
    std::abort();
}
#endif

} // namespace

QVK_UNCHECKED void heap_Init()
{
    heap_State.unitCount = HEAP_UNITS;
    heap_State.arena[0] = HeapBlockHeader{HEAP_UNITS, 0};
    heap_State.arenaStart = heap_State.arena;
    heap_State.arenaEnd = heap_State.arena + HEAP_UNITS;
    poison_Hide(heap_State.arena, HEAP_BYTES);
#ifdef QVK_POISONING
    std::memset(g_given, 0, sizeof g_given);
#endif
}

QVK_UNCHECKED void* heap_Alloc(uint32_t bytes)
{
    // One header unit plus the payload in whole units, computed wide so a
    // huge request cannot wrap into a small one.
    uint64_t need = ((uint64_t)bytes + 2 * HEAP_UNIT_BYTES - 1) / HEAP_UNIT_BYTES;
    // Requests of 1 to 8 bytes need 2 units, one of 9 bytes needs 3.
    if (need > HEAP_UNITS)
        return nullptr;
    uint32_t i = 0;
    while (i < HEAP_UNITS) {
        HeapBlockHeader& h = A()[i];
        uint32_t size = SizeOf(h);
        if (size == 0)
            return nullptr;  // a corrupt header; never loop forever
        if (!InUse(h) && size >= need) {
            uint32_t n = (uint32_t)need;
            h.size = HEAP_IN_USE | n;
            uint32_t r = size - n;
            // The rest becomes a free block even when it is a lone header; it rejoins a neighbour
            // when that one is freed.
            if (r >= 1) {
                A()[i + n] = HeapBlockHeader{r, n | HEAP_IN_USE};
                if (i + size < HEAP_UNITS)
                    SetPrev(i + size, r, false);
            } else if (i + n < HEAP_UNITS) {
                SetPrev(i + n, n, true);
            }
            // Only the requested bytes are shown, so the padding up to the next unit stays hidden.
            poison_Show(&A()[i + 1], bytes);
#ifdef QVK_POISONING
            MarkGiven(i, true);
#endif
            return &A()[i + 1];
        }
        i += size;
    }
    return nullptr;
}

QVK_UNCHECKED void heap_Free(void* p)
{
#ifdef QVK_POISONING
    // A second free, or a pointer the heap never gave: reported before any
    // header is written.
    if (!HandedOut(p)) {
        if (heap_Contains(p))
            TouchFreed(p); // a freed block's bytes are hidden
        ReportForeignFree(p);
    }
#endif
    uint32_t i = (uint32_t)((HeapBlockHeader*)p - 1 - A());
#ifdef QVK_POISONING
    MarkGiven(i, false);
#endif
    const HeapBlockHeader h = A()[i];
    uint32_t s = SizeOf(h);
    poison_Hide(p, (s - 1) * HEAP_UNIT_BYTES);
    // The first block has a previous size of 0, so j equals i. The test below then finds the block
    // itself, still marked in use, and merges nothing in front.
    uint32_t j = i - (h.previous & HEAP_SIZE_MASK);
    uint32_t start = i;
    uint32_t merged = s;
    if (!InUse(A()[j])) {
        start = j;
        merged = s + SizeOf(A()[j]);
    }
    uint32_t k = i + s;
    if (k < HEAP_UNITS && !InUse(A()[k])) {
        merged += SizeOf(A()[k]);
        k += SizeOf(A()[k]);
    }
    if (k < HEAP_UNITS)
        SetPrev(k, merged, false);
    // Writing the size without the in-use bit is what frees the block. The previous field at start
    // still holds, as nothing in front of it changed.
    A()[start].size = merged;
}

QVK_UNCHECKED uint32_t heap_BlockSize(const void* p)
{
    return SizeOf(((const HeapBlockHeader*)p)[-1]) * HEAP_UNIT_BYTES;
}

bool heap_Contains(const void* p)
{
    return p >= (const void*)heap_State.arenaStart && p < (const void*)heap_State.arenaEnd;
}

void* list_Init(ListHeader* list)
{
    list->head = nullptr;
    list->tail = nullptr;
    return nullptr;
}

int32_t list_IsEmpty(const ListHeader* list)
{
    return list->head == nullptr ? 1 : 0;
}

void* list_Append(ListHeader* list, void* node)
{
    Link(node) = nullptr;
    if (!list->head)
        list->head = node;
    else
        Link(list->tail) = (ListNode*)node;
    list->tail = node;
    return node;
}

void* list_Prepend(ListHeader* list, void* node)
{
    Link(node) = (ListNode*)list->head;
    if (!list->head)
        list->tail = node;
    list->head = node;
    return node;
}

void* list_PopFront(ListHeader* list)
{
    void* node = list->head;
    if (!node)
        return nullptr;
    list->head = Link(node);
    if (!list->head)
        list->tail = nullptr;
    Link(node) = nullptr;
    return node;
}

void list_Splice(ListHeader* dest, ListHeader* src)
{
    // Nodes move one at a time from the front, so their order is kept. dest and src must be
    // different lists: one spliced onto itself would never run empty.
    while (void* node = list_PopFront(src))
        list_Append(dest, node);
    src->head = nullptr;
    src->tail = nullptr;
}

void* list_Remove(ListHeader* list, void* node)
{
    if (!list->head)
        return nullptr;
    // A sole node is head and tail at once, so it has to be taken here, before the tail test
    // refuses it.
    if (node == list->head)
        return list_PopFront(list);
    // The tail stays where it is; only a node that has a successor is taken.
    if (node == list->tail)
        return nullptr;
    void* prev = list->head;
    for (void* cur = Link(prev); cur; prev = cur, cur = Link(cur)) {
        if (cur == node) {
            Link(prev) = Link(cur);
            Link(node) = nullptr;
            return node;
        }
    }
    return nullptr;
}
