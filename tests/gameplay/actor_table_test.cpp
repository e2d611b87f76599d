// The actor table: slots, allocation, release and removal, the respawn
// rules, the per-frame update and its contact pass.
#include "actor.h"
#include "anim.h"
#include "body.h"
#include "game.h"
#include "levelfile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ActorTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&level_Record, 0, sizeof level_Record);
        actor_ResetObjects(0);
        actor_InitSlots(0);
        actor_InitBodies(0);
    }
};

TEST_F(ActorTableTest, InitialisedSlotsAreFree)
{
    actor_Slots[3].type = 9;
    actor_InitSlots(4);
    EXPECT_EQ(actor_Slots[3].type, 9);  // below `first` nothing changes
    for (int i = 4; i < ACTOR_SLOTS; ++i) {
        EXPECT_EQ(actor_Slots[i].slot, -1);
        EXPECT_STREQ(actor_Slots[i].name, "PLAYER");
        EXPECT_EQ(actor_Slots[i].comboCount, 48);
    }
    EXPECT_EQ(actor_GetSlot(20), nullptr);
    EXPECT_EQ(actor_GetSlot(-1), nullptr);
    EXPECT_EQ(actor_GetSlot(19), &actor_Slots[19]);
    EXPECT_EQ(actor_GetSlotRepeatMasks(2), &actor_Slots[2].pressRepeatMask);
}

TEST_F(ActorTableTest, AllocationTakesTheObjectsSlotOrTheFirstFree)
{
    struct Case {
        const char* what;
        int32_t index;
        bool taken;
        int32_t slot;
        bool player1, player2;
    } cases[] = {
        {"player 1", 0, false, 0, true, false},
        {"player 2", 1, false, 1, false, true},
        {"an enemy", 7, false, 7, false, false},
        {"index 20: the first free, no player pointer", 20, false, 0, false, false},
        {"taken", 1, true, 2, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.taken) {
            actor_Slots[0].slot = 0;
            actor_Slots[c.index].slot = c.index;
        }
        ObjectRecord object{};
        object.index = c.index;
        AnimPlayer player{};
        object.links[LINK_EXTRA] = &player;
        AnimPose pose{};
        player.currentPose = &pose;
        ActorRecord* seen = nullptr;
        static ActorRecord* setupSaw;
        setupSaw = nullptr;
        actor_Slots[c.slot].flags = 0x777;
        actor_Slots[c.slot].holdRepeatMask = 0;
        ActorRecord* a = actor_AllocSlot(&object, 33, [](ActorRecord* r) { setupSaw = r; });
        seen = setupSaw;
        ASSERT_EQ(a, &actor_Slots[c.slot]) << c.what;
        EXPECT_EQ(seen, a) << c.what;
        EXPECT_EQ(a->slot, c.slot) << c.what;
        EXPECT_EQ(a->object, &object) << c.what;
        EXPECT_EQ(object.links[LINK_ACTOR], a) << c.what;
        EXPECT_EQ(a->statRow, c.index) << c.what;
        EXPECT_EQ(a->type, 33) << c.what;
        EXPECT_EQ(a->flags, 0u) << c.what;
        EXPECT_EQ(a->holdRepeatMask, 0xffffffffu) << c.what;
        EXPECT_EQ(a->pressRepeatMask, 0u) << c.what;
        EXPECT_EQ(a->currentMoveSlot, &player.currentMove) << c.what;
        EXPECT_EQ(object.extraData, &pose) << c.what;
        EXPECT_EQ(level_Record.player1 == a, c.player1) << c.what;
        EXPECT_EQ(level_Record.player2 == a, c.player2) << c.what;
    }
}

TEST_F(ActorTableTest, NoFreeSlotEndsTheProcess)
{
    for (int i = 0; i < ACTOR_SLOTS; ++i)
        actor_Slots[i].slot = i;
    EXPECT_EQ(actor_AllocSlotByIndex(3), nullptr);
    ObjectRecord object{};
    object.index = 4;
    EXPECT_EXIT(actor_AllocSlot(&object, 0, nullptr), testing::ExitedWithCode(1), "");
}

} // namespace
