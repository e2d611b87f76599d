// A test whose actors play a written animation set: the set and its
// Huffman tables (at the sizes the decoder reads) live as long as the test.
#pragma once

#include "actor.h"
#include "anim.h"
#include "game.h"
#include "host/save.h"
#include "support/anim_files.h"
#include "support/fresh_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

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

    // Actor a in slot 0 on obj, linked both ways, with the players started
    // afresh and a's player on the set with its first `moves` moves; null
    // where the player cannot be attached.
    AnimPlayer* AttachSlot0(ObjectRecord* obj, ActorRecord* a, int32_t moves)
    {
        obj->index = 0;
        obj->links[LINK_ACTOR] = a;
        a->object = obj;
        a->slot = 0;
        a->statRow = 0;
        anim_InitPlayers(0);
        AnimPlayer* player = anim_AttachPlayer(obj, set.data() + 4, nullptr);
        if (!player)
            return nullptr;
        a->moveTable = player->moveTable;
        a->moveCount = moves;
        a->currentMoveSlot = &player->currentMove;
        return player;
    }

    // The game record, the options and the actors as a fresh run has them.
    void TearDown() override
    {
        LevelId = 0;
        game_Record = GameRecord{};
        save_Options = save_DefaultOptions;
        std::memset(actor_Slots, 0, sizeof actor_Slots);
        std::memset(actor_Objects, 0, sizeof actor_Objects);
        anim_InitPlayers(0);
    }
};
