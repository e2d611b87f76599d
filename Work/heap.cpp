#include "heap.h"

HeapState heap_State;

namespace {

uint32_t* A()
{
    return heap_State.arena;
}

uint32_t SizeOf(uint32_t h)
{
    return h & HEAP_SIZE_MASK;
}

uint32_t PrevFields(uint32_t h)
{
    return h & 0xffff0000u;
}

void SetPrev(uint32_t index, uint32_t prevSize, bool prevInUse)
{
    uint32_t& h = A()[index];
    h = (h & 0xffffu) | ((prevSize & HEAP_SIZE_MASK) << HEAP_PREV_SHIFT) | (prevInUse ? HEAP_PREV_IN_USE : 0u);
}

ListNode*& Link(void* node)
{
    return ((ListNode*)node)->next;
}

} // namespace

void heap_Init()
{
    heap_State.wordCount = HEAP_WORDS;
    heap_State.arena[0] = HEAP_WORDS;
    heap_State.arenaStart = heap_State.arena;
    heap_State.arenaEnd = heap_State.arena + HEAP_WORDS;
}

void* heap_Alloc(uint32_t bytes)
{
    // One header word plus the payload in whole words, computed wide so a
    // huge request cannot wrap into a small one.
    uint64_t need = ((uint64_t)bytes + 7) >> 2;
    if (need > HEAP_WORDS)
        return nullptr;
    uint32_t i = 0;
    while (i < HEAP_WORDS) {
        uint32_t h = A()[i];
        uint32_t size = SizeOf(h);
        if (size == 0)
            return nullptr;  // a corrupt header; never loop forever
        if (!(h & HEAP_IN_USE) && size >= need) {
            uint32_t n = (uint32_t)need;
            A()[i] = PrevFields(h) | HEAP_IN_USE | n;
            uint32_t r = size - n;
            if (r >= 1) {
                A()[i + n] = r | (n << HEAP_PREV_SHIFT) | HEAP_PREV_IN_USE;
                if (i + size < HEAP_WORDS)
                    SetPrev(i + size, r, false);
            } else if (i + n < HEAP_WORDS) {
                SetPrev(i + n, n, true);
            }
            return &A()[i + 1];
        }
        i += size;
    }
    return nullptr;
}

void heap_Free(void* p)
{
    uint32_t i = (uint32_t)((uint32_t*)p - 1 - A());
    uint32_t h = A()[i];
    uint32_t s = SizeOf(h);
    uint32_t j = i - ((h >> HEAP_PREV_SHIFT) & HEAP_SIZE_MASK);
    uint32_t start = i;
    uint32_t merged = s;
    if (!(A()[j] & HEAP_IN_USE)) {
        start = j;
        merged = s + SizeOf(A()[j]);
    }
    uint32_t k = i + s;
    if (k < HEAP_WORDS && !(A()[k] & HEAP_IN_USE)) {
        merged += SizeOf(A()[k]);
        k += SizeOf(A()[k]);
    }
    if (k < HEAP_WORDS)
        SetPrev(k, merged, false);
    A()[start] = PrevFields(A()[start]) | merged;
}

uint32_t heap_BlockSize(const void* p)
{
    return SizeOf(((const uint32_t*)p)[-1]) * 4;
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
    while (void* node = list_PopFront(src))
        list_Append(dest, node);
    src->head = nullptr;
    src->tail = nullptr;
}

void* list_Remove(ListHeader* list, void* node)
{
    if (!list->head)
        return nullptr;
    if (node == list->head)
        return list_PopFront(list);
    void* prev = list->head;
    for (void* cur = Link(prev); cur; prev = cur, cur = Link(cur)) {
        if (cur == node) {
            Link(prev) = Link(cur);
            if (list->tail == node)
                list->tail = prev;
            Link(node) = nullptr;
            return node;
        }
    }
    return nullptr;
}
