// Animation sets: the checks at load, then every move played and decoded.
#include "actor.h"
#include "anim.h"
#include "game.h"
#include "support/anim_files.h"

#include <cstring>
#include <vector>

namespace {

struct Tables {
    Bytes tab = Bytes(HUFF_TREE_NODES * 4, 0), val = Bytes(HUFF_VALUES * 2, 0), opt = Bytes(HUFF_FAST_ENTRIES * 8, 0);
};

// A code with short and long codes, as the sets of the seed corpus use.
const Tables& Code()
{
    static Tables t = [] {
        Tables t;
        std::map<uint16_t, uint32_t> counts;
        for (int s = 0; s < 1000; s++)
            counts[(uint16_t)s] = s < 16 ? 1000 : 1;
        counts[4095] = 50;
        HuffCode h = BuildHuffman(counts);
        std::copy(h.tab.begin(), h.tab.end(), t.tab.begin());
        std::copy(h.val.begin(), h.val.end(), t.val.begin());
        std::copy(h.opt.begin(), h.opt.end(), t.opt.begin());
        return t;
    }();
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const Tables& t = Code();
    huff_SetTables(t.opt.data(), t.val.data(), t.tab.data());
    // An exact-size copy, so that any read past the set is caught.
    std::vector<uint8_t> set(data, data + size);
    if (!anim_RegisterSet(set.data(), (int32_t)set.size()))
        return 0;
    std::memset(actor_Objects, 0, sizeof actor_Objects);
    std::memset(actor_Slots, 0, sizeof actor_Slots);
    ObjectRecord* obj = &actor_Objects[0];
    ActorRecord* actor = &actor_Slots[0];
    obj->links[LINK_ACTOR] = actor;
    actor->object = obj;
    actor->opponent = actor;  // shared moves come from its own set
    anim_InitPlayers(0);
    AnimPlayer* p = anim_AttachPlayer(obj, set.data(), nullptr);
    actor->moveTable = p->moveTable;
    actor->moveCount = anim_SetMoveCount(set.data());
    int moves = actor->moveCount < 24 ? actor->moveCount : 24;
    for (int m = 0; m < moves; m++) {
        anim_Play(actor, &actor->moveTable[m]);
        for (int i = 0; i < 12; i++)
            anim_UpdateAll();
    }
    anim_ForgetSets();
    return 0;
}
