#include "game.h"
#include "hitzone.h"
#include "model.h"
#include "support/models.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

class HitZoneTableTest : public ::testing::Test {
protected:
    Bytes file = WriteZonedModel({0, 5, 12, 19, 8, 11});
    uint8_t* data() { return file.data() + 4; }

    void SetUp() override
    {
        LevelId = 1;
        model_ResetSlots();
        hitzone_ClearAll();
        ASSERT_EQ(model_CheckFile(data(), (int32_t)file.size() - 4), 1);
    }
    void TearDown() override { LevelId = 0; }

    ModelInstance* Build(int32_t slot) { return model_CreateInstance(data(), "zoned", slot); }
    static ModelPart* Part(ModelInstance* m, int32_t id)
    {
        for (int32_t i = 0; i < m->partCount; i++)
            if (m->parts[i].partId == id)
                return &m->parts[i];
        return nullptr;
    }
};

TEST_F(HitZoneTableTest, ModelPreparationRegistersItsZonesUnderTheirNumbers)
{
    ModelInstance* m = Build(3);
    ASSERT_NE(m, nullptr);
    for (uint32_t n : {0u, 5u, 12u, 19u, 8u, 11u}) {
        ModelPart* p = hitzone_Get(3, (int32_t)n);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(p, Part(m, (int32_t)ZonePartId(n)));
    }
    // Only the low 12 bits of the zone number count.
    EXPECT_EQ(hitzone_Get(3, 0x100c), hitzone_Get(3, 12));
    EXPECT_EQ(hitzone_Get(3, 7), nullptr);
    EXPECT_EQ(hitzone_Get(4, 0), nullptr);
    // A slot built again starts from an empty row.
    hitzone_Get(3, 5)->flags = ZONE_ACTIVE;
    Build(3);
    EXPECT_EQ(hitzone_Get(3, 5)->flags, 0u);
    // The global instance registers nothing.
    hitzone_ClearAll();
    model_CreateInstance(data(), "zoned", -1);
    for (int32_t s = 0; s < HITZONE_ROWS; s++)
        for (int32_t n = 0; n < HITZONE_ZONES; n++)
            EXPECT_EQ(HitZoneTable[s][n], nullptr);
}

TEST_F(HitZoneTableTest, PositionsFallBackToZoneZero)
{
    Build(3);
    hitzone_Get(3, 0)->worldPosition[1] = 111;
    hitzone_Get(3, 5)->worldPosition[1] = 555;
    EXPECT_EQ(hitzone_GetPosition(3, 5)[1], 555);
    EXPECT_EQ(hitzone_GetPosition(3, 7)[1], 111);   // missing: zone 0's
    EXPECT_EQ(hitzone_GetPosition(3, 40)[1], 111);  // outside the row: zone 0's
    HitZoneTable[3][0] = nullptr;
    EXPECT_EQ(hitzone_GetPosition(3, 7), nullptr);
    EXPECT_EQ(hitzone_GetPosition(3, 0), nullptr);
    EXPECT_EQ(hitzone_GetPosition(3, 5)[1], 555);
    EXPECT_EQ(hitzone_GetPosition(25, 0), nullptr);
}

TEST_F(HitZoneTableTest, ClearsEmptyWholeRows)
{
    Build(3);
    Build(4);
    hitzone_ClearActor(25);  // outside the table: nothing
    hitzone_ClearActor(-1);
    EXPECT_NE(hitzone_Get(3, 0), nullptr);
    hitzone_ClearActor(3);
    for (int32_t n = 0; n < HITZONE_ZONES; n++)
        EXPECT_EQ(hitzone_Get(3, n), nullptr) << n;
    EXPECT_NE(hitzone_Get(4, 19), nullptr);
    hitzone_ClearAll();
    for (int32_t s = 0; s < HITZONE_ROWS; s++)
        for (int32_t n = 0; n < HITZONE_ZONES; n++)
            EXPECT_EQ(HitZoneTable[s][n], nullptr);
}

TEST_F(HitZoneTableTest, OperationsChangeTheirZoneOnly)
{
    ModelInstance* m = Build(3);
    ModelPart* z = hitzone_Get(3, 12);
    hitzone_SetOffset(3, 12, 1, 2, 3);
    hitzone_AddOffset(3, 12, 10, -20, 32767);
    EXPECT_EQ(z->offset[0], 11);
    EXPECT_EQ(z->offset[1], -18);
    EXPECT_EQ(z->offset[2], -32766);  // 16-bit words wrap
    EXPECT_EQ(z->flags, ZONE_OFFSET_SET);
    EXPECT_EQ(hitzone_GetOffsetPtr(3, 12), z->offset);

    hitzone_SetSecondOffset(3, 12, 7, 8, 9);
    hitzone_AddSecondOffset(3, 12, 1, 1, 1);
    int16_t second[3] = {};
    hitzone_CopySecondOffset(3, 12, second);
    EXPECT_EQ(second[0], 8);
    EXPECT_EQ(second[2], 10);
    EXPECT_EQ(z->flags, ZONE_OFFSET_SET | ZONE_SECOND_OFFSET_SET);

    const int32_t values[3] = {0x12345, -2, 0x1ffff};
    hitzone_SetParamWords(3, 12, values);
    EXPECT_EQ(z->paramWords[0], 0x2345);
    EXPECT_EQ(z->paramWords[1], -2);
    EXPECT_EQ((uint16_t)z->paramWords[2], 0xffff);
    hitzone_ClearParamWords(3, 12);
    EXPECT_EQ(z->paramWords[0], 0);
    EXPECT_EQ(z->paramWords[1], -2);
    EXPECT_EQ(z->paramWords[2], 0);
    EXPECT_EQ(hitzone_GetParamWords(3, 12), z->paramWords);
    EXPECT_EQ(hitzone_GetParams(3, 12), z->motion);
    EXPECT_EQ(hitzone_GetBaseOffset(3, 12), z->baseOffset);

    hitzone_SetValue(3, 12, -77);
    EXPECT_EQ(z->value, -77);

    hitzone_SetFlags(3, 12, ZONE_ACTIVE | ZONE_HELD | ZONE_AI_FLAG);
    hitzone_ClearFlags(3, 12, ZONE_HELD);
    EXPECT_EQ(hitzone_TestFlags(3, 12, 0xff), ZONE_ACTIVE | ZONE_AI_FLAG);
    EXPECT_EQ(hitzone_IsActive(3, 12), ZONE_ACTIVE);
    EXPECT_EQ(hitzone_IsHeld(3, 12), 0u);
    EXPECT_EQ(hitzone_IsFlag10(3, 12), ZONE_AI_FLAG);
    // Nothing else of the instance moved.
    for (int32_t i = 0; i < m->partCount; i++)
        if (&m->parts[i] != z) {
            EXPECT_EQ(m->parts[i].flags, 0u);
        }
}

// Zone 40 of a slot (the row has 32 entries) and zones of slot 25 (the table
// has 20 rows): every query is null or 0 and every change touches nothing.
TEST_F(HitZoneTableTest, ZonesOutsideTheTableAreNeverReached)
{
    Build(3);
    Build(19);
    std::vector<uint8_t> before(sizeof model_Slots);
    std::memcpy(before.data(), model_Slots, sizeof model_Slots);
    const int32_t values[3] = {1, 2, 3};
    const struct {
        int32_t slot, zone;
    } places[] = {{3, 40}, {3, 32}, {3, 4095}, {25, 0}, {20, 5}, {-1, 12}, {-20, 0}};
    for (const auto& at : places) {
        const int32_t s = at.slot, n = at.zone;
        EXPECT_EQ(hitzone_Get(s, n), nullptr);
        EXPECT_EQ(hitzone_GetParams(s, n), nullptr);
        EXPECT_EQ(hitzone_GetBaseOffset(s, n), nullptr);
        EXPECT_EQ(hitzone_GetOffsetPtr(s, n), nullptr);
        EXPECT_EQ(hitzone_GetParamWords(s, n), nullptr);
        EXPECT_EQ(hitzone_TestFlags(s, n, ~0u), 0u);
        EXPECT_EQ(hitzone_IsActive(s, n), 0u);
        if (s < 0 || s >= HITZONE_ROWS) {
            EXPECT_EQ(hitzone_GetPosition(s, n), nullptr);
        }
        int16_t out[3] = {5, 5, 5};
        hitzone_CopySecondOffset(s, n, out);
        EXPECT_EQ(out[0], 5);
        hitzone_SetFlags(s, n, ~0u);
        hitzone_ClearFlags(s, n, ~0u);
        hitzone_SetOffset(s, n, 1, 1, 1);
        hitzone_AddOffset(s, n, 1, 1, 1);
        hitzone_SetSecondOffset(s, n, 1, 1, 1);
        hitzone_AddSecondOffset(s, n, 1, 1, 1);
        hitzone_SetParamWords(s, n, values);
        hitzone_ClearParamWords(s, n);
        hitzone_SetValue(s, n, 9);
        hitzone_Register(s, hitzone_Get(3, 5));
        EXPECT_EQ(hitzone_TouchBoth(s, n, n), nullptr);
    }
    EXPECT_EQ(std::memcmp(before.data(), model_Slots, sizeof model_Slots), 0);
    EXPECT_EQ(hitzone_Get(3, 8), hitzone_Get(3, 8 | 0x3000));
}

TEST_F(HitZoneTableTest, IdRules)
{
    constexpr uint32_t kHeld5 = 1u << 5;
    const struct {
        int32_t id;
        uint32_t held;
        int32_t result;
    } cases[] = {
        {0x3005, 0, 1},          {0x1005, 0, 1},          {0x2005, kHeld5, 1},  // a zone bit places it
        {0x301f, 0, 1},          {0x3020, 0, -1},         {0x3fff, ~0u, -1},     // zone 32 and up cannot be
        {-1, 0, 0},                                                             // not a zone
        {5, kHeld5, 0},          {0x4005, kHeld5, 0},                           // stands for a zone held
        {5, 0, -1},              {0, 0, -1},              {0x20, ~0u, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hitzone_CheckId(c.id, c.held), c.result) << std::hex << c.id << " " << c.held;

    // An id standing for a zone the row holds leaves the zone in place.
    ModelInstance* m = Build(3);
    ModelPart* five = hitzone_Get(3, 5);
    ModelPart* other = &m->parts[m->partCount - 1];
    ASSERT_NE(other, five);
    other->partId = 5;
    hitzone_Register(3, other);
    EXPECT_EQ(hitzone_Get(3, 5), five);
    other->partId = -1;
    hitzone_Register(3, other);
    EXPECT_EQ(hitzone_Get(3, 5), five);
}

TEST_F(HitZoneTableTest, UnplaceableIdsEndTheProcess)
{
    // {root, child}: an id standing for a zone the row lacks, a zone past 31.
    const uint32_t cases[][2] = {{ZonePartId(0), 7}, {ZonePartId(0), ZonePartId(40)}, {ZonePartId(3), 0}};
    for (const auto& ids : cases) {
        std::vector<ModelPartSpec> parts(3);
        parts[1] = {"root", ids[0], {0, 0, 0}, 0, 0, false, "", {2}};
        parts[2] = {"arm", ids[1], {0, 0, 0}, 0, 0, false, "", {}};
        Bytes f = WriteModel(parts);
        ASSERT_EQ(model_CheckFile(f.data() + 4, (int32_t)f.size() - 4), 1);
        EXPECT_EXIT(model_CreateInstance(f.data() + 4, "bad", 2), testing::ExitedWithCode(1), "") << ids[1];
        // A global instance registers nothing, so nothing ends.
        EXPECT_NE(model_CreateInstance(f.data() + 4, "bad", -1), nullptr);
    }
}

TEST(HitZoneBox, PointsInBoxIsStrictAndGrowsByTheMargin)
{
    // Along x the box runs from b - offB = 90 to b - offA; y and z sit on
    // the box's faces, so only a margin lets a point in.
    const int32_t b[3] = {100, 50, 0};
    const int16_t offB[3] = {10, 0, 0};
    const struct {
        int32_t ax;
        int16_t offAx;
        int32_t margin;
        int32_t inside;
    } cases[] = {
        {95, 0, 1, 1},   {90, 0, 1, 1},    {101, 0, 1, 0},   {89, 0, 1, 0},   {95, 0, 0, 0},
        {80, -20, 1, 1}, {101, -20, 1, 0}, {125, 0, 30, 1},  {131, 0, 30, 0},
    };
    for (const auto& c : cases) {
        const int32_t a[3] = {c.ax, 50, 0};
        const int16_t offA[3] = {c.offAx, 0, 0};
        EXPECT_EQ(hitzone_PointsInBox(a, offA, b, offB, c.margin), c.inside) << c.ax << " " << c.offAx << " " << c.margin;
    }
}

} // namespace
