/*
 * Checks the fixed table of object records: how entries are freed and taken, and how positions are
 * written to them and read back. SetUp validates a sample model, fills the table with a byte
 * pattern and resets it from entry 0, so the tests begin with free entries that the reset itself
 * had to write. The tests for refused calls copy the whole table first and compare it byte by byte
 * afterwards, which catches a stray write to any entry.
 */
#include "actor.h"
#include "body.h"
#include "model.h"
#include "support/level_tree.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ObjectRecordsTest : public ::testing::Test {
protected:
    Bytes model = SampleModel("thing.bmp");
    // Skips the four leading bytes of the written file. Sizes passed along with this pointer must
    // be reduced by the same four bytes, as SetUp does.
    uint8_t* data() { return model.data() + 4; }

    void SetUp() override
    {
        ASSERT_EQ(model_CheckFile(data(), (int32_t)model.size() - 4), 1);
        model_ResetSlots();
        // A zeroed table would hide a field that the reset forgets. With 0x5a in every byte, such
        // a field fails the comparison in Untouched.
        std::memset(actor_Objects, 0x5a, sizeof actor_Objects);
        actor_ResetObjects(0);
    }
    // A free entry is all zero bytes except for an index of -1. The index has to differ from 0,
    // because 0 is what the first taken entry holds.
    static bool Untouched(const ObjectRecord& o)
    {
        ObjectRecord free{};
        free.index = -1;
        return std::memcmp(&o, &free, sizeof o) == 0;
    }
};

TEST_F(ObjectRecordsTest, ResetFreesFromTheGivenEntryAndCreationTakesTheFirstFree)
{
    for (const ObjectRecord& o : actor_Objects)
        EXPECT_TRUE(Untouched(o));
    const uint32_t created = actor_ObjectsCreated;

    ObjectRecord* a = actor_CreateModelObject("thing", data(), -1);
    ASSERT_EQ(a, &actor_Objects[0]);
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(a->owner, a);
    EXPECT_EQ(a->links[LINK_SELF], a);
    EXPECT_EQ(a->links[LINK_MODEL], &model_Slots[0]);
    // An explicit index takes that entry and the model slot of the same number. The next search
    // with -1 still yields entry 1, not 8, since it looks from the bottom of the table.
    ObjectRecord* c = actor_CreateModelObject("thing", data(), 7);
    ASSERT_EQ(c, &actor_Objects[7]);
    EXPECT_EQ(c->links[LINK_MODEL], &model_Slots[7]);
    EXPECT_EQ(actor_CreateModelObject("thing", data(), -1), &actor_Objects[1]);
    EXPECT_EQ(actor_ObjectsCreated, created + 3);

    // A reset from entry 5 keeps what lies below it.
    actor_ResetObjects(5);
    EXPECT_EQ(actor_Objects[0].index, 0);
    EXPECT_EQ(actor_Objects[1].index, 1);
    EXPECT_TRUE(Untouched(actor_Objects[7]));
}

TEST_F(ObjectRecordsTest, TakenOrOutOfRangeEntriesAreRefusedWithoutChange)
{
    ASSERT_NE(actor_CreateModelObject("thing", data(), 3), nullptr);
    ObjectRecord before[OBJECT_SLOTS];
    std::memcpy(before, actor_Objects, sizeof before);
    const uint32_t created = actor_ObjectsCreated;

    EXPECT_EQ(actor_CreateModelObject("thing", data(), 20), nullptr);
    EXPECT_EQ(actor_CreateModelObject("thing", data(), 3), nullptr);
    EXPECT_EQ(actor_AllocObject(20), nullptr);
    EXPECT_EQ(actor_AllocObject(3), nullptr);
    // A refused model leaves its entry free.
    uint8_t junk[16] = {};
    // Entry 4 is free here, so the refusal comes from the sixteen zero bytes and not from the
    // index. The comparison below then shows that the entry was not left half taken.
    EXPECT_EQ(actor_CreateModelObject("junk", junk, 4), nullptr);
    EXPECT_EQ(std::memcmp(before, actor_Objects, sizeof before), 0);
    EXPECT_EQ(actor_ObjectsCreated, created);

    // Taking an entry builds nothing; once all are taken nothing is left.
    ObjectRecord* t = actor_AllocObject(-1);
    ASSERT_EQ(t, &actor_Objects[0]);
    EXPECT_EQ(t->index, 0);
    EXPECT_EQ(t->links[LINK_MODEL], nullptr);
    // The model in entry 3 and the object in entry 0 are already there, so OBJECT_SLOTS - 2 more
    // calls fill the table exactly.
    for (int i = 0; i < OBJECT_SLOTS - 2; ++i)
        EXPECT_NE(actor_AllocObject(-1), nullptr);
    EXPECT_EQ(actor_AllocObject(-1), nullptr);
    EXPECT_EQ(actor_CreateModelObject("thing", data(), -1), nullptr);
}

TEST_F(ObjectRecordsTest, PositionsAreKeptAsShortAndFullCopies)
{
    ObjectRecord& o = actor_Objects[2];
    const int32_t angles[3] = {0x12345, -1, 4095};
    // Floats are cut toward zero, then reduced to their low 16 bits. So 70000.5 becomes 70000 -
    // 65536 = 4464, and -32769 wraps round to 32767.
    const struct {
        FloatVector position;
        int16_t expected[3];
    } floats[] = {
        {{-1.7f, 2.9f, 0.0f}, {-1, 2, 0}},
        {{70000.5f, -32769.0f, 32767.9f}, {4464, 32767, 32767}},
        {{65536.0f, -65537.0f, 1e10f}, {0, -1, 0}},  // out of range: the low bits of 0x80000000
    };
    for (const auto& c : floats) {
        actor_SyncObjectPosition(2, angles, &c.position);
        EXPECT_EQ(o.angles[0], 0x2345);
        EXPECT_EQ(o.angles[1], -1);
        EXPECT_EQ(o.angles[2], 4095);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(o.shortPosition[i], c.expected[i]) << c.position.x << " axis " << i;
    }
    // The integer form keeps the low 16 bits too: 0x10005 gives 5, and -70000 gives -4464.
    const int32_t wide[3] = {0x10005, -70000, 7};
    actor_SyncObjectPositionInt(2, angles, wide);
    EXPECT_EQ(o.shortPosition[0], 5);
    EXPECT_EQ(o.shortPosition[1], (int16_t)(uint16_t)(uint32_t)-70000);
    const int16_t narrow[3] = {-9, 8, -7};
    actor_SyncObjectPositionShort(2, angles, narrow);
    EXPECT_EQ(o.shortPosition[0], -9);
    EXPECT_EQ(o.shortPosition[2], -7);
    // The full position is only written by the setter.
    EXPECT_EQ(o.position[0], 0);

    // 100000 does not fit the short copy, which reads back as -31072, while the full copy keeps
    // the value. The two outputs must therefore differ on the first axis.
    const int32_t at[3] = {100000, -5, 0x7fff0001};
    actor_SetObjectPosition(2, at);
    int32_t s[3] = {}, f[3] = {};
    actor_GetObjectPosition(2, s, f);
    EXPECT_EQ(s[0], (int16_t)(100000 & 0xffff));
    EXPECT_EQ(s[1], -5);
    EXPECT_EQ(s[2], 1);
    EXPECT_EQ(f[0], 100000);
    EXPECT_EQ(f[2], 0x7fff0001);
    FloatVector sf{}, ff{};
    actor_GetObjectPositionF(2, &sf, &ff);
    EXPECT_EQ(sf.y, -5.0f);
    EXPECT_EQ(ff.x, 100000.0f);
    actor_GetObjectPosition(2, nullptr, f);  // either output may be left out
}

TEST_F(ObjectRecordsTest, IndicesOutsideTheTableAreIgnored)
{
    ObjectRecord before[OBJECT_SLOTS];
    std::memcpy(before, actor_Objects, sizeof before);
    const int32_t v[3] = {1, 2, 3};
    const int16_t s[3] = {1, 2, 3};
    const FloatVector p{1, 2, 3};
    // The outputs start at -8, a value that no input here holds, so a getter that writes anything
    // for a bad index is noticed.
    int32_t out[3] = {-8, -8, -8};
    FloatVector fout{-8, -8, -8};
    for (int32_t index : {-1, 20, 1000}) {
        actor_SyncObjectPosition(index, v, &p);
        actor_SyncObjectPositionShort(index, v, s);
        actor_SyncObjectPositionInt(index, v, v);
        actor_SetObjectPosition(index, v);
        actor_SetObjectExtra(index, &fout);
        actor_GetObjectPosition(index, out, out);
        actor_GetObjectPositionF(index, &fout, &fout);
    }
    EXPECT_EQ(std::memcmp(before, actor_Objects, sizeof before), 0);
    EXPECT_EQ(out[0], -8);
    EXPECT_EQ(fout.x, -8.0f);
    actor_SetObjectExtra(19, &fout);
    EXPECT_EQ(actor_Objects[19].extraData, &fout);
}

}  // namespace
