// One frame of the 20 animation players: each decodes and advances a
// looping move of a 32-bone character.
#include "actor.h"
#include "anim.h"
#include "game.h"
#include "support/anim_files.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Writes one animation set, gives its tables and bytes to the game, and attaches a player to each
// object and actor pair. All of them play the same move, and only anim_UpdateAll is timed.
void BM_AnimFrame20Players(benchmark::State& state)
{
    AnimSetSpec spec;
    spec.boneCount = 32;
    AnimSpec a;
    for (int f = 0; f < 60; f++) {
        Pose p;
        p.push_back({(int16_t)(f * 3), (int16_t)(f * 2), 0, 0});
        // The first three values are masked to even numbers from 0 to 2046: bone 31 at frame 59
        // gives 1984 + 3776 = 5760, stored as 1664. The fourth is 1 only for bone 3 on every
        // seventh frame.
        for (int b = 0; b < 32; b++)
            p.push_back({(int16_t)(((b * 64 + f * (b + 1) * 2) & 0x7FE)), (int16_t)((f * 4 + b * 6) & 0x7FE),
                         (int16_t)((b * 20) & 0x7FE), (int16_t)(f % 7 == 0 && b == 3)});
        a.frames.push_back(p);
    }
    spec.anims = {a};
    MoveSpec loop;
    loop.flags = MOVE_LOOP;
    spec.moves = {loop};
    // Static, since the library may call this function several times and the set pointer below
    // points into these bytes.
    static AnimSetFiles files = WriteAnimSet(spec);
    // Zeroed at full table size, so entries beyond the written ones read as zero.
    static Bytes tab(HUFF_TREE_NODES * 4, 0), val(HUFF_VALUES * 2, 0), opt(HUFF_FAST_ENTRIES * 8, 0);
    std::copy(files.huff.tab.begin(), files.huff.tab.end(), tab.begin());
    std::copy(files.huff.val.begin(), files.huff.val.end(), val.begin());
    std::copy(files.huff.opt.begin(), files.huff.opt.end(), opt.begin());
    huff_SetTables(opt.data(), val.data(), tab.data());
    const uint8_t* set = files.set.data() + 4;
    anim_RegisterSet(set, (int32_t)files.set.size() - 4);
    anim_InitPlayers(0);
    for (int i = 0; i < ANIM_PLAYERS; i++) {
        ObjectRecord* obj = &actor_Objects[i];
        ActorRecord* actor = &actor_Slots[i];
        std::memset(obj, 0, sizeof *obj);
        std::memset(actor, 0, sizeof *actor);
        obj->index = i;
        obj->links[LINK_ACTOR] = actor;
        actor->object = obj;
        AnimPlayer* p = anim_AttachPlayer(obj, set, nullptr);
        actor->moveTable = p->moveTable;
        actor->moveCount = 1;
        anim_Play(actor, &actor->moveTable[0]);
    }
    for (auto _ : state) {
        anim_UpdateAll();
        benchmark::DoNotOptimize(anim_Players[19].currentPose);
    }
}
BENCHMARK(BM_AnimFrame20Players);

} // namespace
