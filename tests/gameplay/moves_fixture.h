// An actor in slot 0 with an animation player on a written set of 100
// moves: move 0 a looping 4-frame idle, every other move a 30-frame
// animation at priority 10 (moves 40 to 44 at 30), so that combos and
// control start, queue and refuse real moves. Anims 2 to 9 (8 frames each)
// are there for moves of their own: a looping move is not queued again
// while its animation plays.
#pragma once

#include "actor.h"
#include "anim.h"
#include "combo.h"
#include "game.h"
#include "host/save.h"
#include "roster.h"
#include "support/anim_files.h"
#include "support/anim_set_test.h"
#include "support/fresh_tables.h"
#include "support/combo_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

class MovesFixture : public AnimSetTest {
public:
    static constexpr int kMoves = 100;
    static constexpr uint32_t kStart = 100000;

    Bytes table;
    ObjectRecord* obj = &actor_Objects[0];
    ActorRecord* a = &actor_Slots[0];
    AnimPlayer* p = nullptr;

    // Moves as the set holds them; tests may change them before SetUp.
    virtual void Moves(std::vector<MoveSpec>& moves)
    {
        moves[0].flags = MOVE_LOOP;
        moves[0].priority = 1;
        for (int i = 40; i <= 44; ++i)
            moves[i].priority = 30;
    }

    void SetUp() override
    {
        AnimSetSpec spec;
        spec.boneCount = 1;
        spec.anims = {CountingAnim(4), CountingAnim(30)};
        for (int k = 2; k < 10; ++k)
            spec.anims.push_back(CountingAnim(8, k));
        for (int i = 0; i < kMoves; ++i) {
            MoveSpec m;
            m.moveNumber = (uint16_t)i;
            m.anim = i == 0 ? 0 : 1;
            spec.moves.push_back(m);
        }
        Moves(spec.moves);
        ASSERT_EQ(InstallSet(WriteAnimSet(spec)), 1);
        Reset();
    }
    // A fresh actor of character 0 playing its idle move, every combo bit
    // of the character set, the input reset at kStart.
    void Reset()
    {
        std::memset(actor_Objects, 0, sizeof actor_Objects);
        std::memset(actor_Slots, 0, sizeof actor_Slots);
        for (int i = 1; i < ACTOR_SLOTS; ++i)
            actor_Slots[i].slot = -1;
        std::memset(ComboUseCounts, 0, sizeof ComboUseCounts);
        game_Record = GameRecord{};
        game_Record.ActiveLevelId = 1;
        game_Record.PlayerCount = 1;
        save_Options = save_DefaultOptions;
        LevelId = 1;
        GameClock = kStart;
        for (int n = 0; n < 48; ++n)
            game_SetCharacterComboBit(0, n);
        a->type = 0;
        p = AttachSlot0(obj, a, kMoves);
        ASSERT_NE(p, nullptr);
        anim_Play(a, M(0));
        combo_ResetInput((int32_t)GameClock, a);
    }

    // The table, prepared.
    void Table(const std::vector<ComboSpec>& entries)
    {
        table = WriteCombos(entries);
        a->comboTable = table.data();
        a->comboCount = (int16_t)entries.size();
        combo_PrepareTable(a);
    }

    MoveRecord* M(int n) { return &a->moveTable[n]; }
    int32_t Frame() const { return p->frame >> 12; }
};
