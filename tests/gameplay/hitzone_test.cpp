/*
 * Checks the table that maps an actor slot and zone number to a ModelPart, then the sweep that
 * tests one actor's zones against another's. The first group of tests builds zoned models into
 * slots, which fills table rows, and compares lookups, edits, bounds and id rules with the parts
 * themselves. A test without a fixture feeds bare numbers to the box check. The sweep group
 * creates four actors, writes positions and motions straight into their zones and calls
 * hitzone_SweepActor. Slots, zone table and LevelId are globals that outlive a test, so each
 * fixture sets up its state before building anything.
 */
#include "actor.h"
#include "actor_hit.h"
#include "anim.h"
#include "body.h"
#include "game.h"
#include "heap.h"
#include "hitzone.h"
#include "levelfile.h"
#include "loader.h"
#include "model.h"
#include "support/fresh_tables.h"
#include "support/level_tree.h"
#include "support/models.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Starts each test with cleared slots, an empty table and one checked model file; a test fills
// rows by calling Build. The zone list leaves gaps, such as 7, which the tests use for lookups
// that must find nothing.
class HitZoneTableTest : public ::testing::Test {
protected:
    Bytes file = WriteZonedModel({0, 5, 12, 19, 8, 11});
    // The model data begins four bytes into the written file, so the size passed with this pointer
    // is four less as well.
    uint8_t* data() { return file.data() + 4; }

    void SetUp() override
    {
        LevelId = 1;
        model_ResetSlots();
        hitzone_ClearAll();
        // Build uses this same data, so a file that fails the check stops the test here, before an
        // instance is made from it.
        ASSERT_EQ(model_CheckFile(data(), (int32_t)file.size() - 4), 1);
    }
    void TearDown() override { LevelId = 0; }

    ModelInstance* Build(int32_t slot) { return model_CreateInstance(data(), "zoned", slot); }
    // Scans the parts by id without touching the zone table, which gives the tests a second,
    // independent way to find a zone's part. The first match wins, and an id that no part has
    // gives null.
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
    // Zone 7 fits in the row but the model has no such part; row 4 has had no model built into it.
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

// Distinct y values, 111 for zone 0 and 555 for zone 5, show which part answered a query.
TEST_F(HitZoneTableTest, PositionsFallBackToZoneZero)
{
    Build(3);
    hitzone_Get(3, 0)->worldPosition[1] = 111;
    hitzone_Get(3, 5)->worldPosition[1] = 555;
    EXPECT_EQ(hitzone_GetPosition(3, 5)[1], 555);
    EXPECT_EQ(hitzone_GetPosition(3, 7)[1], 111);   // missing: zone 0's
    EXPECT_EQ(hitzone_GetPosition(3, 40)[1], 111);  // outside the row: zone 0's
    // With the row's zone 0 gone, a missing zone has nothing to fall back to and gives null, while
    // zone 5 still answers for itself.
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
    // Both slots lie just outside rows 0 to 19 or beyond, so slot 3 must still hold its zones
    // afterwards.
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

// Calls each operation on zone 12 through the table and reads the result from the part's own
// fields, then confirms that the flags of the other parts are still 0.
TEST_F(HitZoneTableTest, OperationsChangeTheirZoneOnly)
{
    ModelInstance* m = Build(3);
    ModelPart* z = hitzone_Get(3, 12);
    hitzone_SetOffset(3, 12, 1, 2, 3);
    // Adds to the words set just before: 1 + 10 = 11, 2 - 20 = -18, and 3 + 32767 = 32770, which
    // is 32770 - 65536 = -32766 in a signed 16-bit word.
    hitzone_AddOffset(3, 12, 10, -20, 32767);
    EXPECT_EQ(z->restAngles[0], 11);
    EXPECT_EQ(z->restAngles[1], -18);
    EXPECT_EQ(z->restAngles[2], -32766);  // 16-bit words wrap
    EXPECT_EQ(z->flags, ZONE_OFFSET_SET);
    EXPECT_EQ(hitzone_GetOffsetPtr(3, 12), z->restAngles);

    hitzone_SetSecondOffset(3, 12, 7, 8, 9);
    hitzone_AddSecondOffset(3, 12, 1, 1, 1);
    int16_t second[3] = {};
    hitzone_CopySecondOffset(3, 12, second);
    EXPECT_EQ(second[0], 8);
    EXPECT_EQ(second[2], 10);
    EXPECT_EQ(z->flags, ZONE_OFFSET_SET | ZONE_SECOND_OFFSET_SET);

    // Each value is cut to its low 16 bits: 0x12345 becomes 0x2345, 0x1ffff becomes 0xffff, and -2
    // fits as it is.
    const int32_t values[3] = {0x12345, -2, 0x1ffff};
    hitzone_SetParamWords(3, 12, values);
    EXPECT_EQ(z->paramWords[0], 0x2345);
    EXPECT_EQ(z->paramWords[1], -2);
    EXPECT_EQ((uint16_t)z->paramWords[2], 0xffff);
    // Clearing zeroes the first and third words and leaves the middle one at -2.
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
    // The mask limits the comparison to the low byte, so the offset bits set earlier do not enter
    // into it.
    EXPECT_EQ(hitzone_TestFlags(3, 12, 0xff), ZONE_ACTIVE | ZONE_AI_FLAG);
    // The query returns the flag bit itself rather than 1, so callers may test it for nonzero but
    // not compare it with 1.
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
    // Slot 19 is the last row, directly before the out-of-range slot 20.
    Build(19);
    std::vector<uint8_t> before(sizeof model_Slots);
    // A byte copy of the model slots, compared after the loop, reveals a stray write to any field
    // of any part.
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
        // Slot 3 is left out here: its zones 32, 40 and 4095 do not exist, but their position
        // falls back to zone 0 and is not null.
        if (s < 0 || s >= HITZONE_ROWS) {
            EXPECT_EQ(hitzone_GetPosition(s, n), nullptr);
        }
        // The fives must survive, because a copy from an unreachable zone leaves the caller's
        // buffer alone.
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
        // For slot 3 this registers zone 5 again in its own row; for the other slots there is no
        // row to write to.
        hitzone_Register(s, hitzone_Get(3, 5));
        EXPECT_EQ(hitzone_TouchBoth(s, n, n), nullptr);
    }
    EXPECT_EQ(std::memcmp(before.data(), model_Slots, sizeof model_Slots), 0);
    EXPECT_EQ(hitzone_Get(3, 8), hitzone_Get(3, 8 | 0x3000));
}

// The check yields 1 for an id that takes a place in the row, 0 for one that needs none, and -1
// for one that cannot be accepted. With bit 0x1000 or 0x2000 set, the id places its zone even if
// that zone is held, as 0x2005 shows. Without them it is accepted only if the row already holds
// the zone: 5 gives 0 when held and -1 when not.
TEST_F(HitZoneTableTest, IdRules)
{
    // The held argument is a bit mask with bit n standing for zone n.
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
    // A bare 5 carries no zone bit, so registering this part must not replace the one already
    // stored for zone 5.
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
        // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test
        // run, and the pattern is matched against what the child wrote to stderr.
        EXPECT_EXIT(model_CreateInstance(f.data() + 4, "bad", 2), testing::ExitedWithCode(1),
                    "qvk: fatal: hitzone_Register: actor slot 2: zone id 0x[0-9a-f]+ is not one it can hold")
            << ids[1];
        // A global instance registers nothing, so nothing ends.
        EXPECT_NE(model_CreateInstance(f.data() + 4, "bad", -1), nullptr);
    }
}

TEST(HitZoneBox, PointsInBoxIsStrictAndGrowsByTheMargin)
{
    // Along x the box runs from b - offB = 90 to b - offA; y and z sit on
    // the box's faces, so only a margin lets a point in.
    const int32_t b[3] = {100, 50, 0};
    // With offA at 0 the box covers x 90 to 100. Margin 1 widens it to 89 to 101 with both ends
    // excluded, so 90 is inside while 89 and 101 are not. Margin 30 gives 60 to 130, which takes
    // in 125 but not 131.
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

// Two actors' swords and bodies: attacker slot 0 (a player) or 2, victim
// slot 3, their zones placed by hand.
class HitZoneSweepTest : public ::testing::Test {
protected:
    Bytes model = WriteZonedModel({0, 8, 12, 19});
    std::vector<uint8_t> tab, val, opt;
    Bytes set;
    // Each entry holds a size, a zone and the zone whose flag gates it. Zone 12 gates itself, and
    // zone 19 strikes when zone 12 is active.
    CollisionEntry sword[2] = {{32, 12, COLLISION_OWN_ZONE}, {32, 19, 12}};
    CollisionEntry body[2] = {{32, 0, COLLISION_OWN_ZONE}, {0, 8, COLLISION_OWN_ZONE}};

    void SetUp() override
    {
        const AnimSetFiles& files = SampleAnimSet();
        // These copies are members, so the pointers handed to the table and animation setup stay
        // valid until the test ends.
        set = files.set;
        tab = files.huff.tab;
        val = files.huff.val;
        opt = files.huff.opt;
        huff_SetTables(opt.data(), val.data(), tab.data());
        ASSERT_EQ(model_CheckFile(model.data() + 4, (int32_t)model.size() - 4), 1);
        std::memset(&level_Record, 0, sizeof level_Record);
        LevelId = 1;
        GameClock = 1000;
        ResetActorTables();
        ASSERT_EQ(anim_RegisterSet(set.data() + 4, (int32_t)set.size() - 4), 1);
        heap_Init();
        // Later code fetches these actors by number, so they must land in slots 0 to 3 in the
        // order they are created here.
        for (int s = 0; s < 4; ++s) {
            ActorRecord* a = loader_CreateActor(0, s < 2 ? 0 : 12, model.data() + 4, set.data() + 4, nullptr);
            ASSERT_NE(a, nullptr);
            a->reachScale = 4096;
            // The actors point at the fixture's own arrays, so a test that edits body changes what
            // slot 3 offers at once.
            a->collisionEntries = (uint8_t*)(s == 3 ? body : sword);
            a->collisionCount = 2;
        }
    }
    void TearDown() override { LevelId = 0; }
    static ModelPart* Z(int32_t slot, int32_t zone) { return hitzone_Get(slot, zone); }
    // Writes the zone's end position and its motion over the frame. Omitted motion arguments reset
    // the motion to 0. The zone must be registered, since the pointer is used without a check.
    static void Place(int32_t slot, int32_t zone, int32_t x, int32_t y, int32_t z, int16_t mx = 0, int16_t my = 0,
                      int16_t mz = 0)
    {
        ModelPart* p = Z(slot, zone);
        p->worldPosition[0] = x;
        p->worldPosition[1] = y;
        p->worldPosition[2] = z;
        p->motion[0] = mx;
        p->motion[1] = my;
        p->motion[2] = mz;
    }
};

TEST_F(HitZoneSweepTest, TheSweptBoxHitsAndMisses)
{
    // Reach d = (32 + 32) / 2 = 32 at scale 1.0; the blade (zone 12) moved
    // by its motion over the frame, the body zone 0 stood still at 1000.
    const struct {
        const char* what;
        int32_t x;
        int16_t mx;
        int32_t reach;
        int32_t hit;
    } cases[] = {
        {"swept through", 1100, 200, 4096, 1},
        {"came to rest inside", 1010, 10, 4096, 1},
        {"stopped short of the reach", 900, 20, 4096, 0},
        {"within the reach at the start", 1040, 10, 4096, 1},
        {"exactly the reach away", 1042, 10, 4096, 0},
        {"reach 1.5 with a doubled scale", 1050, 10, 8192, 1},
        {"the same at scale 1.0", 1050, 10, 4096, 0},
    };
    for (const auto& c : cases) {
        ActorRecord* a = actor_GetSlot(2);
        ActorRecord* v = actor_GetSlot(3);
        a->reachScale = c.reach;
        Place(2, 12, c.x, 0, 0, c.mx);
        Place(3, 0, 1000, 0, 0);
        Z(2, 12)->flags |= ZONE_ACTIVE;
        // Clears the hit mark left by the previous case, which would otherwise make a miss look
        // like a hit.
        Z(3, 0)->flags = 0;
        EXPECT_EQ(hitzone_SweepActor(a, v), c.hit) << c.what;
        EXPECT_EQ((Z(3, 0)->flags & ZONE_HIT) != 0, c.hit != 0) << c.what;
    }
}

// The steps build on one another, and ACTOR_SWEEPING is never cleared by the test, so its changes
// come from the sweep calls.
TEST_F(HitZoneSweepTest, OnlyActiveZonesOrAnAuraStrike)
{
    ActorRecord* a = actor_GetSlot(2);
    ActorRecord* v = actor_GetSlot(3);
    Place(2, 12, 5000, 0, 0);  // the blade itself is far away
    Place(2, 19, 1000, 0, 0);  // the sweep point, gated by the blade
    Place(3, 0, 1000, 0, 0);
    EXPECT_EQ(hitzone_SweepActor(a, v), 0);
    EXPECT_FALSE(a->flags & ACTOR_SWEEPING);
    Z(2, 19)->flags |= ZONE_ACTIVE;  // its own flag does not gate it
    EXPECT_EQ(hitzone_SweepActor(a, v), 0);
    a->flags2 |= ACTOR2_AURA;
    EXPECT_EQ(hitzone_SweepActor(a, v), 1);
    EXPECT_TRUE(a->flags & ACTOR_SWEEPING);
    a->flags2 = 0;
    Z(2, 12)->flags |= ZONE_ACTIVE;
    EXPECT_EQ(hitzone_SweepActor(a, v), 1);
    // Never during the victim's recovery.
    v->recoveryTime = GameClock + 1;
    EXPECT_EQ(hitzone_SweepActor(a, v), 0);
    EXPECT_FALSE(a->flags & ACTOR_SWEEPING);
}

// Follows what a successful sweep writes into the victim and when it also marks a clash on the
// attacker.
TEST_F(HitZoneSweepTest, AHitMarksTheVictim)
{
    ActorRecord* a = actor_GetSlot(2);
    ActorRecord* v = actor_GetSlot(3);
    ASSERT_EQ(anim_Play(a, &a->moveTable[3]), 1);
    Place(2, 12, 1010, 20, 0, 0, 0, 40);
    Place(3, 0, 1000, 0, 0);
    Z(2, 12)->flags |= ZONE_ACTIVE;
    body[0].zone = 12;  // blade against blade: a clash
    Place(3, 12, 1000, 0, 0);
    ASSERT_EQ(hitzone_SweepActor(a, v), 1);
    // The hit point lies midway between the two zones: (1010 + 1000) / 2 = 1005 in x and (20 + 0)
    // / 2 = 10 in y.
    EXPECT_EQ(v->hitPoint[0], 1005);
    EXPECT_EQ(v->hitPoint[1], 10);
    // The motion (0, 0, 40) has its length scaled to 4096, which stands for 1.0.
    EXPECT_EQ(v->hitDirection[2], 4096);  // the blade's motion, as a unit
    EXPECT_EQ(v->attackMove, &a->moveTable[3]);
    EXPECT_TRUE(a->flags & ACTOR_CLASH);
    // Not against a victim that is down, nor for a body zone.
    a->flags = 0;
    v->flags |= ACTOR_DOWN;
    ASSERT_EQ(hitzone_SweepActor(a, v), 1);
    EXPECT_FALSE(a->flags & ACTOR_CLASH);
    v->flags = 0;
    body[0].zone = 0;
    Place(3, 0, 1000, 0, 0);
    ASSERT_EQ(hitzone_SweepActor(a, v), 1);
    EXPECT_FALSE(a->flags & ACTOR_CLASH);
}

// The limit is twice the reach of 32, measured as a straight distance that must stay below 64.
// (45, 45) gives 4050 against 64 squared, 4096, and hits; (46, 46) gives 4232 and misses.
TEST_F(HitZoneSweepTest, APlayedEnemyStrikesWithinTwiceTheReach)
{
    ActorRecord* a = actor_GetSlot(0);
    ActorRecord* v = actor_GetSlot(3);
    a->type = 17;  // a playable enemy
    Z(0, 12)->flags |= ZONE_ACTIVE;
    Place(3, 0, 1000, 0, 0);
    const struct {
        int32_t x, y;
        int32_t hit;
    } cases[] = {{1063, 0, 1}, {1064, 0, 0}, {1000, -63, 1}, {1045, 45, 1}, {1046, 46, 0}};
    for (const auto& c : cases) {
        // A swept blade ending at 1064 would have started at 564 and passed the body at 1000, yet
        // that case expects a miss.
        Place(0, 12, c.x, c.y, 0, 500);  // no sweep: the motion does not count
        EXPECT_EQ(hitzone_SweepActor(a, v), c.hit) << c.x << " " << c.y;
    }
}

} // namespace
