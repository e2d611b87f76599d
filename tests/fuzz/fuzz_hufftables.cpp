// The three Huffman tables: the checks at load, then symbols decoded.
#include "anim.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<uint8_t> tab(HUFF_TREE_NODES * 4), val(HUFF_VALUES * 2), opt(HUFF_FAST_ENTRIES * 8);
    std::fill(tab.begin(), tab.end(), 0);
    std::fill(val.begin(), val.end(), 0);
    std::fill(opt.begin(), opt.end(), 0);
    // The input fills the fast table, then the tree, then the values.
    size_t n = size < opt.size() ? size : opt.size();
    std::memcpy(opt.data(), data, n);
    size_t rest = size - n;
    size_t t = rest < tab.size() ? rest : tab.size();
    std::memcpy(tab.data(), data + n, t);
    size_t v = rest - t < val.size() ? rest - t : val.size();
    std::memcpy(val.data(), data + n + t, v);
    // Whatever the input, refusing its bad entries leaves tables that hold.
    huff_RefuseBadEntries(opt.data(), tab.data());
    if (!huff_CheckTables(opt.data(), val.data(), tab.data()))
        __builtin_trap();
    huff_SetTables(opt.data(), val.data(), tab.data());
    static std::vector<uint8_t> set;
    if (set.empty()) {
        set.assign(20 + 4096, 0);
        set[0] = 20;
        set[4] = 20;
        set[8] = 20;
        for (size_t i = 20; i < set.size(); i++)
            set[i] = (uint8_t)(i * 37 + (i >> 3));
        anim_RegisterSet(set.data(), (int32_t)set.size());
    }
    AnimBitReader r;
    huff_InitStream(&r, set.data());
    volatile uint32_t sink = 0;
    for (int i = 0; i < 4000; i++)
        sink = sink ^ huff_DecodeSymbol(&r);
    return 0;
}
