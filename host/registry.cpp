/*
 * Gives pointers small indices, counted separately for each kind, and turns them back. The map
 * finds the index of a known pointer and the vector finds the pointer at an index, so the two must
 * grow and empty together.
 */
#include "host/registry.h"

#include <climits>
#include <cstddef>
#include <map>
#include <vector>

namespace {

struct Kind {
    std::map<const void*, int32_t> index;  // membership and position
    std::vector<const void*> pointers;     // registration order
};

Kind g_kinds[REGISTRY_KINDS];

} // namespace

int32_t host_PointerToIndex(const void* pointer, uint32_t kind)
{
    if (kind >= REGISTRY_KINDS)
        return INT_MAX;
    Kind& k = g_kinds[kind];
    auto it = k.index.find(pointer);
    if (it != k.index.end())
        return it->second;
    // The size before the push is the new index: a kind's first pointer gets 0, the next 1.
    int32_t n = (int32_t)k.pointers.size();
    k.pointers.push_back(pointer);
    k.index.emplace(pointer, n);
    return n;
}

void* host_IndexToPointer(int32_t index, uint32_t kind)
{
    if (kind >= REGISTRY_KINDS || index < 0)
        return nullptr;
    Kind& k = g_kinds[kind];
    if ((size_t)index >= k.pointers.size())
        return nullptr;
    return const_cast<void*>(k.pointers[(size_t)index]);
}

void host_ClearPointerIndex()
{
    for (Kind& k : g_kinds) {
        k.index.clear();
        // The swap releases the storage, which clear() may keep.
        std::vector<const void*>().swap(k.pointers);
    }
}
