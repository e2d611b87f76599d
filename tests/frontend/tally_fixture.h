// The front end with actors whose combo tables come from the combo-file
// writer, for the tally and the move list.
#pragma once

#include "actor.h"
#include "combo.h"
#include "front_fixture.h"
#include "support/combo_files.h"

#include <vector>

namespace front_test {

class ComboFrontTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        save_SetBaseFolder(dir.path().c_str());
        for (int32_t p = 0; p < 2; ++p) {
            saved[p] = actor_Slots[p];
            actor_Slots[p].slot = p;
            actor_Slots[p].type = 0;
            actor_Slots[p].comboTable = nullptr;
            actor_Slots[p].comboCount = 0;
        }
        std::fill(std::begin(ComboUnlockTier), std::end(ComboUnlockTier), 0);
    }
    void TearDown() override
    {
        for (int32_t p = 0; p < 2; ++p)
            actor_Slots[p] = saved[p];
        std::fill(std::begin(ComboUnlockTier), std::end(ComboUnlockTier), 0);
        front_TallyHighlightOff = 0;
        save_SetBaseFolder(nullptr);
        FrontTest::TearDown();
    }

    // Gives the player's actor this combo table, of this character, with
    // every entry open to it.
    void Combos(int32_t player, const std::vector<ComboSpec>& entries, int16_t character = 0)
    {
        tables[player] = WriteCombos(entries);
        ActorRecord& a = actor_Slots[player];
        a.type = character;
        a.comboTable = tables[player].data();
        a.comboCount = (int16_t)entries.size();
        combo_PrepareEntries(&a);
        ComboUnlockTier[player] = 6;
    }
    static ComboSpec Entry(const char* buttons, int16_t followUp = -1)
    {
        ComboSpec e;
        e.buttons = buttons;
        e.followUp = followUp;
        return e;
    }

    Bytes tables[2];
    ActorRecord saved[2]{};
};

} // namespace front_test
