// A test whose actors play a written animation set: the set and its
// Huffman tables (at the sizes the decoder reads) live as long as the test.
#pragma once

#include "anim.h"
#include "support/anim_files.h"
#include "support/fresh_tables.h"

#include <gtest/gtest.h>

#include <algorithm>

class AnimSetTest : public ::testing::Test {
public:
    Bytes set;
    Bytes tab = Bytes(HUFF_TREE_NODES * 4, 0), val = Bytes(HUFF_VALUES * 2, 0), opt = Bytes(HUFF_FAST_ENTRIES * 8, 0);

    // Installs the files' tables, clears the actor tables and registers the
    // set: the registration's answer (1 for the first set).
    int32_t InstallSet(const AnimSetFiles& files)
    {
        set = files.set;
        std::copy(files.huff.tab.begin(), files.huff.tab.end(), tab.begin());
        std::copy(files.huff.val.begin(), files.huff.val.end(), val.begin());
        std::copy(files.huff.opt.begin(), files.huff.opt.end(), opt.begin());
        huff_SetTables(opt.data(), val.data(), tab.data());
        ResetActorTables();
        return anim_RegisterSet(set.data() + 4, (int32_t)set.size() - 4);
    }
};
