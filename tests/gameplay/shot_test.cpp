/*
 * Fires projectiles at hand-placed actors and checks how they fly, steer, hit, bounce, deflect and
 * expire, then how character shots and force powers launch them or mark bodies directly. The base
 * fixture builds four actors and a zeroed projectile table; a test writes the types it needs,
 * fires through shot_Alloc and shot_Fire, and advances a bolt by calling shot_Update on its effect
 * object. Derived fixtures either call the body test directly on a standing bolt or add named
 * zones and set an animation frame. The code under test works on global tables, the heap, the
 * effect lists and game_Record, so setup resets these, and many case loops reset the heap and the
 * effect lists together before firing.
 */
#include "actor.h"
#include "actor_hit.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "effects.h"
#include "game.h"
#include "heap.h"
#include "hitzone.h"
#include "level.h"
#include "levelfile.h"
#include "loader.h"
#include "maths.h"
#include "model.h"
#include "shot.h"
#include "force.h"
#include "roster.h"
#include "maths.h"
#include "world.h"
#include "frontend/effect.h"
#include "frontend/effect_draw.h"
#include "host/save.h"
#include "support/anim_files.h"
#include "support/effect_files.h"
#include "support/fresh_tables.h"
#include "support/level_tree.h"
#include "support/levelfile.h"
#include "support/models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace levelfile;

namespace {

// Players in slots 0 and 1 (monks, type 0), enemies (type 12) in 2 and 3,
// each with a body zone 0 and a blade zone 12, placed by hand.
class ShotTest : public ::testing::Test {
protected:
    // All four actors are created from this one buffer and from the animation set below, so both
    // are fixture members that live as long as the test.
    Bytes model = WriteZonedModel({0, 8, 12});
    std::vector<uint8_t> tab, val, opt;
    Bytes set;
    // A member and not a local of SetUp, because the actors keep a pointer to it in
    // collisionEntries.
    CollisionEntry bodyEntry[1] = {{32, 0, COLLISION_OWN_ZONE}};
    // Type changes one record here and writes the whole table out again, so types set earlier in a
    // test stay in force until they are set again.
    std::vector<Bytes> types = std::vector<Bytes>(PROJECTILE_RECORDS, Bytes(PROJECTILE_RECORD_BYTES, 0));
    // Held as 64-bit words so that the level bytes copied in start on an eight-byte boundary.
    // InstallWall fills it, and it has to stay in place while bolts are tested against the wall.
    std::vector<uint64_t> image;

    void SetUp() override
    {
        const AnimSetFiles& files = SampleAnimSet();
        set = files.set;
        tab = files.huff.tab;
        val = files.huff.val;
        opt = files.huff.opt;
        huff_SetTables(opt.data(), val.data(), tab.data());
        ASSERT_EQ(model_CheckFile(model.data() + 4, (int32_t)model.size() - 4), 1);
        std::memset(&level_Record, 0, sizeof level_Record);
        world_ClearGrid();
        LevelId = 1;
        game_Record.ActiveLevelId = 1;
        game_Record.OptionBits = 0;
        game_Record.VersusMode = 0;
        save_Options.effectSwitches = 0;
        // No slot is exempt as the tank driver. TheMaskSparesTheTankDriverAndTheMiddleSlots sets a
        // real slot to see the exemption work.
        ai_TankDriverSlot = -1;
        GameClock = 1000;
        // A fixed seed makes the random block directions and the random aim offsets of the hand
        // shots come out the same on every run.
        math_SeedRand(1);
        ResetActorTables();
        ASSERT_EQ(anim_RegisterSet(set.data() + 4, (int32_t)set.size() - 4), 1);
        heap_Init();
        effect_ResetLists();
        std::memset(filesys_EffectTable, 0, sizeof filesys_EffectTable);
        std::memset(actor_HitStats, 0, sizeof actor_HitStats);
        // Place finds an actor by slot number, so the loop counts on the loader filling slots 0 to
        // 3 in this order after ResetActorTables. The first two get type 0 and the last two type
        // 12.
        for (int s = 0; s < 4; ++s) {
            ActorRecord* a = loader_CreateActor(0, s < 2 ? 0 : 12, model.data() + 4, set.data() + 4, nullptr);
            ASSERT_NE(a, nullptr);
            // 4096 is a factor of one, so a radius from a projectile record is the reach itself:
            // with radius 10, a body 10 away is hit and one 11 away is not.
            a->reachScale = 4096;
            a->collisionEntries = (uint8_t*)bodyEntry;
            a->collisionCount = 1;
            // Far apart: nothing is in reach unless a case moves it.
            Place(s, 20000 + 2000 * s, 0, 0);
        }
        // The default bolt: radius 10, speed 16 x 8, lives 20 frames.
        Type(1, {.rng = 10, .rad = 10, .len = 8, .wid = 2, .spr = 3, .spd = 16});
    }
    void TearDown() override
    {
        // The grid may have been built from the image member, which goes away with the fixture, so
        // it is emptied here.
        world_ClearGrid();
        LevelId = 0;
        game_Record.ActiveLevelId = 0;
    }

    void Type(int n, const ProjectileFields& f)
    {
        types[n] = ProjectileTypeRecord(f);
        // The whole table is packed and copied over the global one, so the shot code reads the new
        // record from the next allocation on.
        const Bytes table = WriteRecordTable(types, PROJECTILE_RECORD_BYTES);
        std::memcpy(filesys_ProjectileTable, table.data(), sizeof filesys_ProjectileTable);
    }
    // The actor's body and its zones 0 and 12 at the point.
    static void Place(int slot, int32_t x, int32_t y, int32_t z)
    {
        // The body position is kept as integers and as floats, and the zones have positions of
        // their own. All are written together so that tests reading the body and tests reading a
        // zone agree on where the actor is. Zone 8 is not moved.
        BodyRecord* b = body_OfActor(actor_GetSlot(slot));
        b->positionInt = FixedVec3L{x, y, z};
        b->position = FloatVector{(float)x, (float)y, (float)z};
        for (int zone : {0, 12}) {
            ModelPart* p = hitzone_Get(slot, zone);
            p->worldPosition[0] = x;
            p->worldPosition[1] = y;
            p->worldPosition[2] = z;
        }
    }
    // Coordinates are cut to 16 bits, so callers keep them within -32768 to 32767. The fourth
    // member is zero, which keeps an ordinary vector apart from the marker used for doubled speed.
    static FixedVec3 V(int x, int y, int z) { return FixedVec3{(int16_t)x, (int16_t)y, (int16_t)z, 0}; }

    // A bolt of the type fired by slot from a toward b.
    Projectile* Fire(int type, int slot, FixedVec3 a, FixedVec3 b, const FixedVec3* v = nullptr)
    {
        Projectile* p = shot_Alloc(type);
        if (!p)
            return nullptr;
        // Firing can give the record back, for instance while the game is paused. The pointer is
        // still returned then, so a case that expects this may compare it with null but must not
        // read through it.
        shot_Fire(p, actor_GetSlot(slot), &a, &b, v);
        return p;
    }
    // Answers 0 while the bolt flies on, 1 when it has ended and -1 while the game is paused.
    // After a 1 the record is finished with and the tests stop reading it.
    static int32_t Step(Projectile* p) { return shot_Update(p->effectA); }

    // A wall facing +x at the low x of grid column 11, rows 2 (y 600 meets it).
    void InstallWall()
    {
        GridBuilder g(8);
        Piece w;
        w.polys.push_back(PiecePoly{g.plane(511, 0, 0), 0, 2, 4, 6});
        g.block(12, 2, 2, 8, 0, {Entry{g.piece(w)}});
        LevelWriter lw;
        lw.grid(0, 0, 0, 0, g.build());
        // Division rounds down, so two extra words cover the remainder and leave spare room at the
        // end: 100 bytes give 12 + 2 words, or 112 bytes.
        image.assign(lw.bytes().size() / 8 + 2, 0);
        std::memcpy(image.data(), lw.bytes().data(), lw.bytes().size());
        ASSERT_NE(filesys_WalkLevel((uint8_t*)image.data(), (uint32_t)lw.bytes().size()), nullptr);
    }
};

TEST_F(ShotTest, AllocTakesOnlyTableTypesAndAnswersNullWhenTheHeapIsFull)
{
    // The table's indices run from 0 to 31, so these lie just below it, just above it and well
    // past it. Type 31 below is the last one accepted, even though its record is all zero.
    for (int type : {-1, 32, 48, 255})
        EXPECT_EQ(shot_Alloc(type), nullptr) << type;
    Projectile* p = shot_Alloc(31);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, 31);
    EXPECT_EQ(p->owner, nullptr);
    EXPECT_EQ(p->flags, 0u);
    int taken = 0;
    // Takes records without giving any back until the heap refuses. The bound on the loop is the
    // heap's size, and the next test starts from a fresh heap_Init.
    while (shot_Alloc(1))
        ++taken;
    EXPECT_GT(taken, 0);
    EXPECT_EQ(shot_Alloc(1), nullptr);
}

TEST_F(ShotTest, FlightLifeSpeedAndSteering)
{
    // Life is twice rng in frames and speed is eight times spd; a frame moves the bolt by speed /
    // 16. With rng 1 and spd 16 that is 2 frames at speed 128, or 8 units a frame.
    Type(2, {.rng = 1, .rad = 10, .len = 8, .wid = 2, .spr = 3, .spd = 16});
    Type(4, {.rng = 50, .rad = 10, .len = 8, .wid = 2, .spr = 3, .spd = 16, .flags = SHOT_GRAV});
    Type(5, {.rng = 50, .rad = 10, .len = 8, .wid = 2, .spr = 3, .spd = 16, .flags = SHOT_GRAV | SHOT_WEAK_GRAV});
    Type(6, {.rng = 50, .rad = 10, .len = 8, .wid = 2, .spr = 3, .spd = 16, .flags = SHOT_2D});
    Type(17, {.rng = 50, .rad = 10, .len = 8, .wid = 2, .spr = 3, .spd = 4});
    // Type 18 needs little more than a speed, because it is read here as the source of a player's
    // type 17 speed: 30 x 8 = 240, or 15 units a frame, against 4 x 8 = 32 and 2 units for an
    // enemy.
    Type(18, {.rng = 50, .spd = 30});
    // The three components are zero and the fourth member carries the mark, so passing this as the
    // velocity doubles the launch speed, from 128 to 256, without adding any motion of its own.
    const FixedVec3 marker{0, 0, 0, 0x5432};
    // Zero frames means that firing itself must give the record back. A life of 99 means that the
    // life is not compared. When lastResult is 1 the bolt has ended, so the remaining numbers in
    // the row are not looked at.
    const struct {
        const char* what;
        int type, slot;
        const FixedVec3* velocity;
        int frames;
        int32_t lastResult;
        int16_t speed, life;
        int32_t y, z;
    } cases[] = {
        {"straight: 8 units a frame", 1, 2, nullptr, 3, 0, 128, 17, 0, 24},
        {"rng 1 lives 2 frames", 2, 2, nullptr, 2, 1, 0, 0, 0, 0},
        {"rng 1, first frame", 2, 2, nullptr, 1, 0, 128, 1, 0, 8},
        {"the marker doubles the speed", 1, 2, &marker, 1, 0, 256, 19, 0, 16},
        {"gravity 16", 4, 2, nullptr, 1, 0, 128, 99, 0, 8},
        {"weak gravity 4", 5, 2, nullptr, 1, 0, 128, 99, 0, 8},
        {"a 2D bolt without its effect is never made", 6, 2, nullptr, 0, 0, 0, 0, 0, 0},
        {"type 17 of a player flies at type 18's speed", 17, 0, nullptr, 1, 0, 240, 99, 0, 15},
        {"type 17 of an enemy at its own", 17, 2, nullptr, 1, 0, 32, 99, 0, 2},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty heap and empty effect lists, so bolts left by the
        // previous case neither fly on nor use up room. The request for the largest block further
        // down depends on this.
        heap_Init();
        effect_ResetLists();
        Projectile* p = Fire(c.type, c.slot, V(0, 0, 0), V(0, 0, 1000), c.velocity);
        ASSERT_NE(p, nullptr) << c.what;
        if (c.frames == 0) {
            // Firing gave the record back: nothing is left taken.
            EXPECT_NE(heap_Alloc(HEAP_MAX_REQUEST), nullptr) << c.what;
            continue;
        }
        ASSERT_NE(p->effectA, nullptr) << c.what;
        int32_t r = 0;
        for (int f = 0; f < c.frames; f++)
            r = Step(p);
        EXPECT_EQ(r, c.lastResult) << c.what;
        // A bolt that has ended has handed its record back, so its fields are no longer read.
        if (r != 0)
            continue;
        EXPECT_EQ(p->speed, c.speed) << c.what;
        if (c.life != 99)
            EXPECT_EQ(p->life, c.life) << c.what;
        EXPECT_EQ(p->position[2], c.z) << c.what;
        if (c.type == 4 || c.type == 5) {
            // v = (0, -16, 128): the bolt turns down and keeps its length.
            const int drop = c.type == 4 ? 16 : 4;
            // The expected direction goes through the same normalising helper as the game, so
            // rounding matches. A drop of 16 against 128 gives a length of about 129 and a y of
            // about -508 out of 4096; a drop of 4 gives about -128.
            FixedVec3 u{};
            math_NormaliseIntToUnit(0, -drop, 128, &u);
            EXPECT_EQ(p->direction[1], u.y) << c.what;
        }
    }
}

TEST_F(ShotTest, HomingBendsTowardTheOpponent)
{
    Type(3, {.rng = 50, .rad = 10, .len = 8, .wid = 2, .spr = 3, .spd = 16, .flags = SHOT_TRAK});
    ActorRecord* a = actor_GetSlot(2);
    // The bolt takes its target from the shooter's opponent when it is fired, so this has to be
    // set before Fire.
    a->opponent = actor_GetSlot(0);
    Place(0, 3000, 0, 0);
    Projectile* p = Fire(3, 2, V(0, 0, 0), V(0, 0, 1000));
    ASSERT_EQ(p->target, actor_GetSlot(0));
    Step(p);
    // 4096 + 0 and 0 + 512 along x, renormalised.
    FixedVec3 u{};
    // The pull is an eighth of the unit vector toward the target, 4096 / 8 = 512 on x. The sum has
    // a length of about 4128, so after one frame the direction is close to (508, 0, 4064).
    math_NormaliseIntToUnit(512, 0, 4096, &u);
    EXPECT_EQ(p->direction[0], u.x);
    EXPECT_EQ(p->direction[2], u.z);
}

TEST_F(ShotTest, ExpiryReleasesOrBurstsAndAreaBurstsHitAgain)
{
    // Speed 1 x 8 is about half a unit a frame, so these bolts stay practically where they were
    // fired and the distances given to Place are the ones tested. With rng 1 the first step
    // answers 0 and the second ends the life.
    Type(3, {.rng = 1, .rad = 10, .len = 8, .wid = 2, .spr = 3, .spd = 1});
    Type(4, {.rng = 1, .rad = 10, .len = 8, .wid = 2, .spr = 3, .spd = 1, .flags = SHOT_EXPL | SHOT_AREA});
    Type(5, {.rng = 10, .rad = 10, .len = 8, .wid = 2, .spr = 3, .spd = 1, .flags = SHOT_EXPL | SHOT_AREA});
    // Expiry without a burst touches no one, even in reach.
    Place(3, 0, 0, 30);
    Projectile* p = Fire(3, 2, V(0, 0, 0), V(0, 0, 100));
    EXPECT_EQ(Step(p), 0);
    EXPECT_EQ(Step(p), 1);
    EXPECT_EQ(actor_GetSlot(3)->contactCount, 0);
    // The burst quadruples the radius: 40 reaches a body 30 away.
    p = Fire(4, 2, V(0, 0, 0), V(0, 0, 100));
    EXPECT_EQ(Step(p), 0);
    EXPECT_EQ(Step(p), 1);
    EXPECT_EQ(actor_GetSlot(3)->contactCount, 1);
    EXPECT_EQ(actor_GetSlot(3)->attacker, actor_GetSlot(2));
    // The victim keeps a pointer to the record of the type that hit it, inside the global table,
    // and not a type number.
    EXPECT_EQ(actor_GetSlot(3)->hitShotType, filesys_ProjectileTable + 4 * PROJECTILE_RECORD_BYTES);
    // An area bolt that hits bursts then and there, and hits everyone in
    // the larger reach, the first victim again.
    actor_GetSlot(3)->contactCount = 0;
    // Slot 3 lies inside the plain reach of 10, while slot 1, at 35, lies only inside the burst's
    // 40. A mark on slot 1 therefore has to come from the burst.
    Place(3, 0, 0, 5);
    Place(1, 0, 0, 35);
    p = Fire(5, 2, V(0, 0, 0), V(0, 0, 100));
    // This type has 20 frames to live, so an end on the first step is due to the hit and not to
    // expiry.
    EXPECT_EQ(Step(p), 1);
    EXPECT_EQ(actor_GetSlot(3)->contactCount, 1);
    EXPECT_EQ(actor_GetSlot(1)->contactCount, 1);
}

TEST_F(ShotTest, PlayerBoltsAndTheOtherPlayer)
{
    // This bolt bursts on its second step with a reach of 40. The other player stands 30 away and
    // must still go unmarked, even in versus play.
    Type(4, {.rng = 1, .rad = 10, .len = 8, .wid = 2, .spr = 3, .spd = 1, .flags = SHOT_EXPL | SHOT_AREA});
    const struct {
        const char* what;
        int type;
        uint16_t versus;
        uint8_t hit;
    } cases[] = {
        {"outside versus play", 1, 0, 0},
        {"in versus play", 1, 1, 1},
        {"in versus play, after a burst", 4, 1, 0},
    };
    for (const auto& c : cases) {
        game_Record.VersusMode = c.versus;
        actor_GetSlot(1)->contactCount = 0;
        Place(1, 0, 0, 30);
        Projectile* p = Fire(c.type, 0, V(0, 0, 0), V(0, 0, 100));
        // Moved close after firing, so that the first step brings the bolt to z 8, right onto the
        // body. The burst case leaves the player at 30, out of the plain reach of 10.
        if (c.type == 1)
            Place(1, 0, 0, 8);
        // Three frames take type 1 to z 8, 16 and 24. The first two are within 10 of the body at
        // 8, so outside versus play the bolt passes through it twice without a mark.
        for (int f = 0; f < 3 && Step(p) == 0; f++) {
        }
        EXPECT_EQ(actor_GetSlot(1)->contactCount, c.hit) << c.what;
    }
}

TEST_F(ShotTest, LevelRulesOfTheHitTest)
{
    // A result of 1 with hit 0 means that the bolt is used up without marking the victim, which
    // sets those rows apart from a plain hit and from a bolt that passes.
    const struct {
        const char* what;
        int level, ownerSlot, victimType;
        uint32_t victimFlags;
        int32_t at[3];
        int32_t result;
        uint8_t hit;
    } cases[] = {
        {"a plain hit ends the bolt", 1, 0, 12, 0, {0, 0, 8}, 1, 1},
        {"level 4: type 98 makes it vanish unmarked", 4, 0, 98, 0, {0, 0, 8}, 1, 0},
        {"level 4: an enemy's bolt is not concerned", 4, 3, 98, 0, {0, 0, 8}, 1, 1},
        {"flag 0x80 passes", 1, 0, 12, ACTOR_NO_CONTROL, {0, 0, 8}, 0, 0},
        {"flag 0x80 of the tank is hit", 1, 0, 35, ACTOR_NO_CONTROL, {0, 0, 8}, 1, 1},
        {"type 97 inside its box spends it", 1, 0, 97, 0, {-8000, 3500, -25000}, 1, 0},
    };
    for (const auto& c : cases) {
        heap_Init();
        effect_ResetLists();
        game_Record.ActiveLevelId = (uint8_t)c.level;
        ActorRecord* v = actor_GetSlot(2);
        v->type = (int16_t)c.victimType;
        v->flags = c.victimFlags;
        v->contactCount = 0;
        // Type 97 is first put 3,000 to the side with its zones, and then only its integer body
        // position is pulled back to 100 from the point. The zone test cannot reach it with radius
        // 10, so the bolt's end has to come from the box test on the body.
        Place(2, c.at[0] + (c.victimType == 97 ? 3000 : 0), c.at[1], c.at[2]);
        if (c.victimType == 97)
            body_OfActor(v)->positionInt.x = c.at[0] + 100;  // in the cube, its zone out of reach
        // Starts 8 units short on z, so the first step at speed 128 lands exactly on the point of
        // the row.
        Projectile* p = Fire(1, c.ownerSlot, V(c.at[0], c.at[1], c.at[2] - 8), V(c.at[0], c.at[1], c.at[2] + 1000));
        EXPECT_EQ(Step(p), c.result) << c.what;
        EXPECT_EQ(v->contactCount, c.hit) << c.what;
    }
}

TEST_F(ShotTest, TheMaskSparesTheTankDriverAndTheMiddleSlots)
{
    // The same bolt makes all three steps and the victim stands where each step ends, at z 8, 16
    // and 24. Only the exemption changes between them, so the last hit shows that the first two
    // misses were due to the mask.
    Place(2, 0, 0, 8);
    ai_TankDriverSlot = 2;
    Projectile* p = Fire(1, 0, V(0, 0, 0), V(0, 0, 1000));
    EXPECT_EQ(Step(p), 0);
    ai_TankDriverSlot = -1;
    // The exemption is a flag on the flying bolt, so it is switched on and off here without
    // touching the type's record.
    p->flags |= SHOT_SPARE_MID;
    Place(2, p->position[0], p->position[1], p->position[2] + 8);
    EXPECT_EQ(Step(p), 0);
    p->flags &= ~SHOT_SPARE_MID;
    Place(2, p->position[0], p->position[1], p->position[2] + 8);
    EXPECT_EQ(Step(p), 1);
    EXPECT_EQ(actor_GetSlot(2)->contactCount, 1);
}

TEST_F(ShotTest, BoltsBounceOffTheLevelAndSlowDown)
{
    InstallWall();
    // Speed 60 x 8 = 480 moves 30 units a frame, so the wall 100 away is met around the fourth
    // frame. A life of 200 frames leaves ample time for three bounces.
    Type(3, {.rng = 100, .rad = 1, .len = 8, .wid = 2, .spr = 3, .spd = 60, .flags = SHOT_BNCE | SHOT_EXPL});
    const int32_t wallX = GridBuilder::cellX0(11);
    const int32_t z = GridBuilder::cellZ0(2) + 128;
    Projectile* p = Fire(3, 2, V(wallX + 100, 600, z), V(wallX - 1000, 600, z));
    ASSERT_NE(p->effectA, nullptr);
    int16_t speeds[4] = {};
    int bounces = 0;
    // The frame limit keeps the loop finite if a bounce fails to come. The count is asserted
    // afterwards, so running out of frames is reported as a failure.
    for (int f = 0; f < 200 && bounces < 3; f++) {
        const int16_t before = p->direction[0];
        ASSERT_EQ(Step(p), 0);
        // The wall faces along x, so a bounce shows as a change of sign in the x direction. The
        // speed is noted at once, before the test turns the bolt around.
        if ((before < 0) != (p->direction[0] < 0)) {
            speeds[bounces++] = p->speed;
            // Back toward the wall for the next bounce.
            p->direction[0] = (int16_t)-p->direction[0];
        }
    }
    ASSERT_EQ(bounces, 3);
    // Each bounce keeps 3500 / 4096 of the speed, cut to a whole number before the next one uses
    // it: 480 becomes 410, then 350, then 299.
    EXPECT_EQ(speeds[0], 480 * 3500 / 4096);
    EXPECT_EQ(speeds[1], speeds[0] * 3500 / 4096);
    EXPECT_EQ(speeds[2], speeds[1] * 3500 / 4096);
    // Too slow to move (below 8), it stands until its life ends, then bursts.
    p->speed = 7;
    p->life = 2;
    const int32_t x = p->position[0];
    EXPECT_EQ(Step(p), 0);
    EXPECT_EQ(p->position[0], x);
    EXPECT_EQ(Step(p), 1);
    // Without a bounce a wall ends the bolt.
    Type(4, {.rng = 100, .rad = 1, .len = 8, .wid = 2, .spr = 3, .spd = 60});
    // Fired 20 units from the wall at 30 a frame, so the first step crosses it. With 200 frames of
    // life left, only the wall can end the bolt here.
    p = Fire(4, 2, V(wallX + 20, 600, z), V(wallX - 1000, 600, z));
    EXPECT_EQ(Step(p), 1);
}

TEST_F(ShotTest, FrozenBoltsNeitherMoveNorFire)
{
    Projectile* p = Fire(1, 2, V(0, 0, 0), V(0, 0, 1000));
    // Paused after the launch, so the bolt exists but must stand still: the step answers -1 and
    // the position stays at 0.
    game_Record.OptionBits |= OPTION_PAUSED;
    EXPECT_EQ(Step(p), -1);
    EXPECT_EQ(p->position[2], 0);
    Projectile* q = shot_Alloc(1);
    const FixedVec3 a = V(0, 0, 0), b = V(0, 0, 100);
    shot_Fire(q, actor_GetSlot(2), &a, &b, nullptr);  // freed, never flies
    // A record that firing freed is not handed back.
    EXPECT_EQ(shot_AllocAndFire(1, actor_GetSlot(2), a, b), nullptr);
    game_Record.OptionBits = 0;
    // The bolt held by the pause goes on from where it stood, and its first real frame takes it to
    // z 8.
    EXPECT_EQ(Step(p), 0);
    EXPECT_EQ(p->position[2], 8);
}

// The draw hook is a plain function pointer and cannot carry state, so the counter and the last
// colour are globals. The counter is reset by the test that installs the hook.
uint32_t gBoltColour = 0;
int gBoltSegments = 0;
void CountSegment(const FixedVec3*, const FixedVec3*, int32_t, uint32_t colour)
{
    ++gBoltSegments;
    gBoltColour = colour;
}

TEST_F(ShotTest, ALightningTailRunsFromItsOwnersZone)
{
    // The hooks are global to the program, so they are saved here and put back at the end;
    // otherwise later tests would draw through CountSegment.
    const EffectDrawHooks saved = effect_DrawHooks;
    effect_DrawHooks.glowSegment = CountSegment;
    gBoltSegments = 0;
    Projectile* p = Fire(1, 2, V(0, 0, 0), V(0, 0, 1000));
    // A step without the flag has to draw no segment, so the nine counted after the next step
    // belong to the tail.
    Step(p);
    EXPECT_EQ(gBoltSegments, 0);
    p->flags |= SHOT_LIGHTNING;
    p->lightningZone = 12;
    p->lightningColour = 0x7F004000u;
    Step(p);
    EXPECT_EQ(gBoltSegments, 9);
    // The top byte is left out of the comparison and the lower 24 bits must come through
    // unchanged.
    EXPECT_EQ(gBoltColour & 0xFFFFFF, 0x004000u);
    effect_DrawHooks = saved;
}

// The projectile against one victim, slot 0 (a monk player) shot by slot 2.
class ShotVsBodyTest : public ShotTest {
protected:
    // Sets the target by hand because hitzone_ShotVsBody looks at the bolt's own target. The bolt
    // is not stepped, so it is tested exactly where it was fired, flying along +z.
    Projectile* At(int type, int32_t x, int32_t y, int32_t z)
    {
        Projectile* p = Fire(type, 2, V(x, y, z), V(x, y, z + 1000));
        p->target = actor_GetSlot(0);
        return p;
    }
};

TEST_F(ShotVsBodyTest, ReachPerAxisAndItsScales)
{
    Place(0, 0, 0, 0);
    Place(3, 5000, 0, 0);
    // Reach is compared axis by axis and includes its limit, so (10, -10, 10) hits although it is
    // about 17 away in a straight line. The scales multiply, 10 x 4 x 2 = 80 for a deflected
    // burst, while level 8 gives a reach of 256.
    const struct {
        const char* what;
        int32_t at[3];
        uint32_t flags;
        int level;
        int32_t result;
    } cases[] = {
        {"10 away on x", {10, 0, 0}, 0, 1, 1},
        {"11 away on x", {11, 0, 0}, 0, 1, 0},
        {"11 away on y", {0, 11, 0}, 0, 1, 0},
        {"11 away on z", {0, 0, -11}, 0, 1, 0},
        {"10 on every axis", {10, -10, 10}, 0, 1, 1},
        {"burst: x 4", {40, 0, 0}, SHOT_BURST, 1, 1},
        {"burst: x 4, not 41", {41, 0, 0}, SHOT_BURST, 1, 0},
        {"deflected: x 2", {20, 0, 0}, SHOT_DEFLECTED, 1, 1},
        {"both: x 8", {80, 0, 0}, SHOT_BURST | SHOT_DEFLECTED, 1, 1},
        {"level 8: 256", {256, 0, 0}, 0, 8, 1},
        {"level 8: not 257", {257, 0, 0}, 0, 8, 0},
    };
    actor_GetSlot(0)->type = 12;  // no blocking here
    for (const auto& c : cases) {
        game_Record.ActiveLevelId = (uint8_t)c.level;
        Projectile* p = At(1, c.at[0], c.at[1], c.at[2]);
        p->flags |= c.flags;
        EXPECT_EQ(hitzone_ShotVsBody(p), c.result) << c.what;
    }
    game_Record.ActiveLevelId = 1;
    // A hit marks the point and the zone; down victims are never hit.
    Projectile* p = At(1, 10, 0, 0);
    ASSERT_EQ(hitzone_ShotVsBody(p), 1);
    // The mark lies halfway between the bolt at x 10 and the zone at 0. The direction stored with
    // it is the bolt's own, a full 4096 along +z.
    EXPECT_EQ(actor_GetSlot(0)->hitPoint[0], 5);
    EXPECT_EQ(actor_GetSlot(0)->hitDirection[2], 4096);
    EXPECT_EQ(actor_GetSlot(0)->opponent, actor_GetSlot(2));
    EXPECT_TRUE(hitzone_Get(0, 0)->flags & ZONE_HIT);
    // The same bolt in the same place now misses, so the flag on the victim is what decides. A
    // bolt without a target is answered with 0 as well.
    actor_GetSlot(0)->flags |= ACTOR_DOWN;
    EXPECT_EQ(hitzone_ShotVsBody(p), 0);
    p->target = nullptr;
    EXPECT_EQ(hitzone_ShotVsBody(p), 0);
}

TEST_F(ShotVsBodyTest, DeflectionsSendTheBoltBack)
{
    Type(7, {.rng = 10, .rad = 10, .len = 8, .wid = 2, .spr = 3, .spd = 16, .flags = SHOT_NRFT});
    Place(0, 0, 0, 0);
    Place(2, 0, 0, 4000);
    // A result of -1 is a deflection and 1 a hit. The aimed column tells a bolt sent at the
    // shooter, which keeps its life, from one sent off at random, which keeps half of it.
    const struct {
        const char* what;
        int type;
        uint32_t zoneFlags, flags2;
        int16_t move;
        float pressure;
        int16_t speed;
        int32_t result;
        bool aimed;
    } cases[] = {
        {"a swinging blade blocks at random", 1, ZONE_ACTIVE, 0, 0, 0, 128, -1, false},
        {"a held blade aims it back", 1, ZONE_ACTIVE | ZONE_HELD, 0, 0, 0, 128, -1, true},
        {"block start aims it back", 1, ZONE_ACTIVE, 0, 15, 0, 128, -1, true},
        {"the reflect power aims it back", 1, 0, ACTOR2_REFLECT, 0, 0, 128, -1, true},
        {"nrft is never deflected", 7, ZONE_ACTIVE, ACTOR2_REFLECT, 15, 0, 128, 1, false},
        {"guard pressure 112 blocks no more", 1, ZONE_ACTIVE, 0, 0, 112.0f, 128, 1, false},
        {"a spent bolt: speed 0", 1, ZONE_ACTIVE, ACTOR2_REFLECT, 0, 0, 0, -1, true},
        {"a spent bolt: speed -8", 1, ZONE_ACTIVE, ACTOR2_REFLECT, 0, 0, -8, -1, true},
        {"no blade, no power: a hit", 1, 0, 0, 0, 0, 128, 1, false},
    };
    for (const auto& c : cases) {
        heap_Init();
        effect_ResetLists();
        ActorRecord* v = actor_GetSlot(0);
        // A block leaves ACTOR_BLOCKING set on the victim, so the flags are cleared to keep one
        // row from affecting the next.
        v->flags = 0;
        v->flags2 = c.flags2;
        v->currentMove = c.move;
        actor_HitStats[0].guardPressure = c.pressure;
        hitzone_Get(0, 12)->flags = c.zoneFlags;
        Projectile* p = At(c.type, 0, 0, 8);
        // Set after firing so that the rows with speed 0 and -8 show that a deflected bolt does
        // not build on its old speed: it is relaunched at 16 x 8 and doubled, which gives 256.
        p->speed = c.speed;
        // A known life makes the difference visible: 20 stays 20 for an aimed deflection and
        // becomes 10 for a random one.
        p->life = 20;
        ASSERT_EQ(hitzone_ShotVsBody(p), c.result) << c.what;
        if (c.result != -1)
            continue;
        EXPECT_EQ(p->owner, v) << c.what;
        EXPECT_EQ(p->speed, 256) << c.what;  // fired again at its type's speed, doubled
        if (c.aimed) {
            // Straight back at the shooter's zone 0, 4,000 away on +z.
            EXPECT_EQ(p->direction[2], 4096) << c.what;
            EXPECT_EQ(p->life, 20) << c.what;
        } else {
            EXPECT_EQ(p->life, 10) << c.what;
            EXPECT_TRUE(v->flags & ACTOR_BLOCKING) << c.what;
        }
    }
}

TEST_F(ShotVsBodyTest, ADeflectedBoltChangesHandsInFlight)
{
    // At 8 units a frame the bolt comes within 10 of the body at z 100 on about the twelfth frame,
    // at z 96.
    Place(0, 0, 0, 100);
    Place(2, 0, 0, 0);
    hitzone_Get(0, 12)->flags = ZONE_ACTIVE | ZONE_HELD;
    Projectile* p = Fire(1, 2, V(0, 0, 0), V(0, 0, 1000));
    EffectObject* sprite = p->effectA;
    // The step that deflects also answers 0: the -1 of the body test does not reach the caller of
    // shot_Update, and the bolt simply flies on under its new owner.
    for (int f = 0; f < 40 && !(p->flags & SHOT_DEFLECTED); f++)
        ASSERT_EQ(Step(p), 0);
    ASSERT_TRUE(p->flags & SHOT_DEFLECTED);
    EXPECT_EQ(p->effectA, sprite);  // the same sprites fly it
    EXPECT_EQ(p->owner, actor_GetSlot(0));
    EXPECT_EQ(p->speed, 256);
    EXPECT_LT(p->direction[2], 0);
    // The deflection is also marked in the type's record in the global table, not just on this
    // bolt. The shift by 8 picks the byte of the flag that is compared with byte 31.
    EXPECT_TRUE(filesys_ProjectileTable[1 * PROJECTILE_RECORD_BYTES + 31] & (SHOT_TYPE_DEFLECTED >> 8));
    EXPECT_EQ(actor_GetSlot(0)->contactCount, 1);
    // Back at the shooter, now an enemy's target: a hit.
    hitzone_Get(0, 12)->flags = 0;
    // The way back runs at 256 / 16 = 16 units a frame with the reach doubled to 20, so from z 96
    // the shooter at 0 is reached after about five frames. An aimed deflection keeps the remaining
    // life, about eight frames, which is enough.
    int32_t r = 0;
    for (int f = 0; f < 40 && r == 0; f++)
        r = Step(p);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(actor_GetSlot(2)->contactCount, 1);
    EXPECT_EQ(actor_GetSlot(2)->attacker, actor_GetSlot(0));
}

// The specials and the characters' shots with bodies and zones: the
// shooter in slot 2 at the origin facing +z, extra zones placed by hand.
class SpecialShotTest : public ShotTest {
protected:
    // HitZoneTable points into this array once AddZone has run, so TearDown clears the table while
    // the array still exists.
    ModelPart extra[4][HITZONE_ZONES];

    void SetUp() override
    {
        // An ASSERT in the base SetUp leaves just that function. This wrapper stops here too, so
        // the lines below do not work on actors that were not created.
        ASSERT_NO_FATAL_FAILURE(ShotTest::SetUp());
        Place(2, 0, 0, 0);
        // These are the types that the shots under test launch. They share one record, so a wrong
        // choice shows in the type number and not in speed or reach.
        for (int t : {3, 4, 6, 10, 17, 19, 23, 24, 28})
            Type(t, {.rng = 20, .rad = 10, .len = 8, .wid = 2, .spr = 3, .spd = 16});
        for (int s = 0; s < 4; ++s) {
            game_Record.StatRows[s].MaxForce = 255;
            // Set well between zero and the maximum, so that a cost taken from the force shows up
            // exactly.
            game_Record.StatRows[s].Force = 100;
            game_SetMaxHealth(s, 200);
            game_SetHealth(s, 100);
        }
    }
    void TearDown() override
    {
        hitzone_ClearAll();
        game_Record = GameRecord{};
        ShotTest::TearDown();
    }
    // Zone n of the slot at a point of its own: (10 n, 200, 20 n + 100).
    ModelPart* AddZone(int slot, int n)
    {
        // Zone 12 lands at (120, 200, 340), for example. The x differs for each zone, so a bolt's
        // start tells which zone fired it. For zone 12 this replaces the model's own part in the
        // table, and a later Place then moves the new one.
        ModelPart& z = extra[slot][n];
        z = ModelPart{};
        z.partId = 0x1000 | n;
        z.worldPosition[0] = 10 * n;
        z.worldPosition[1] = 200;
        z.worldPosition[2] = 20 * n + 100;
        HitZoneTable[slot][n] = &z;
        return &z;
    }
    static const int32_t* Pos(int slot, int zone) { return hitzone_GetPosition(slot, zone); }
    // The move now playing at frame f of its animation.
    static void AtFrame(ActorRecord* a, int move, int f)
    {
        // Starting the move again resets its playback, after which the frame is set in units of
        // 4096, counted from the animation's own first frame. A test that wants two calls within
        // one frame must therefore not call this in between.
        anim_Play(a, &a->moveTable[move]);
        AnimPlayer* p = anim_PlayerOf(a);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->current, nullptr);
        p->frame = (p->current->dir->startFrame() + f) << 12;
    }
    // Bolts are found through the two effect lists by their update function and an owner. One that
    // firing gave back is not in the lists, so an empty result means that no bolt was launched.
    static std::vector<Projectile*> Flying()
    {
        std::vector<Projectile*> out;
        for (int l = 0; l < 2; ++l)
            for (auto* n = (EffectNode*)EffectObjectLists[l].head; n; n = n->next)
                if (EffectObject* o = effect_AsObject(n))
                    if (o->behaviour == shot_Update && o->owner)
                        out.push_back((Projectile*)o->owner);
        return out;
    }
    // The unit vector from a toward b as the launch takes it.
    static std::vector<int16_t> Toward(const int32_t* a, const int32_t* b)
    {
        FixedVec3 u{};
        // The differences wrap to 16 bits as in the launch, so a gap of 40,000 would count as
        // -25,536 and point the other way. Expected directions have to wrap alike to match.
        math_NormaliseIntToUnit(wrap_To16(b[0] - a[0]), wrap_To16(b[1] - a[1]), wrap_To16(b[2] - a[2]), &u);
        return {u.x, u.y, u.z};
    }
    static std::vector<int16_t> Dir(const Projectile* p)
    {
        return {p->direction[0], p->direction[1], p->direction[2]};
    }
    static std::vector<int32_t> At(const Projectile* p) { return {p->position[0], p->position[1], p->position[2]}; }
    static std::vector<int32_t> At(const int32_t* q) { return {q[0], q[1], q[2]}; }
};

TEST_F(SpecialShotTest, CharacterShotsFromTheZonesOfTheirType)
{
    ActorRecord* a = actor_GetSlot(2);
    ModelInstance* m = (ModelInstance*)a->object->links[LINK_MODEL];
    // The shot reads its projectile type from this byte of the current move, so move 40 is set as
    // the current one in each row.
    a->moveTable[40].bytes[48] = 3;  // the move's projectile type
    struct Shot {
        int from, aim;
    };
    struct Row {
        const char* what;
        int16_t type;
        int16_t power;        // the running timed power-up, 0 none
        bool target;          // player 1 stands ahead
        std::vector<Shot> shots;
        int projectile;
    };
    const Row rows[] = {
        {"others from the blade toward zone 17", 12, 0, false, {{12, 17}}, 3},
        {"type 17", 17, 0, false, {{11, 12}}, 3},
        {"type 18", 18, 0, false, {{12, 19}}, 3},
        {"type 48", 48, 0, false, {{12, 18}}, 3},
        {"the destroyer's two", 26, 0, false, {{12, 26}, {11, 27}}, 3},
        {"28 as 26", 28, 0, false, {{12, 26}, {11, 27}}, 3},
        {"a target ahead is aimed at", 12, 0, true, {{12, 0}}, 3},
        {"the extender turns it into type 4", 12, 10, false, {{12, 17}}, 4},
        {"another power into type 17", 12, 9, false, {{12, 17}}, 17},
    };
    game_Record.VersusMode = 1;  // the players are the targets
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        heap_Init();
        effect_ResetLists();
        Place(0, 20000, 0, 0);
        Place(2, 0, 0, 0);
        // Has to follow Place, which would otherwise put zone 12 back at the origin, where the
        // expected start and aim would no longer differ as the rows need.
        for (int n : {11, 12, 17, 18, 19, 26, 27})
            AddZone(2, n);
        if (r.target)
            Place(0, 0, 0, 2000);
        // The actors were moved by hand, so distances remembered from the previous row are dropped
        // before a target is sought.
        actor_ResetDistanceCache();
        a->type = r.type;
        // Cleared so that the check at the end of the row shows whether the shot itself chose the
        // player ahead.
        a->opponent = nullptr;
        a->currentMove = 40;
        m->triggerMask = 1;
        m->displayFlags = 0;
        game_Record.StatRows[2].PowerKind = r.power;
        // A power counts while its end lies ahead of GameClock, here 100 past it. An end of 0 is
        // in the past, and then the type from the move is used.
        game_Record.StatRows[2].PowerEndTime = r.power ? (int32_t)GameClock + 100 : 0;
        EXPECT_EQ(roster_FireCharacterShots(nullptr, a), 0);
        const std::vector<Projectile*> shots = Flying();
        ASSERT_EQ(shots.size(), r.shots.size());
        for (size_t i = 0; i < shots.size(); ++i) {
            // Bolt and expectation are taken at the same index, so a row lists its shots in the
            // order in which the effect lists hold them. For types 26 and 28 that is zone 12
            // before zone 11.
            const Projectile* p = shots[r.shots.size() - 1 - i];
            const Shot& want = r.shots[r.shots.size() - 1 - i];
            EXPECT_EQ(p->type, r.projectile);
            EXPECT_EQ(p->owner, a);
            const int32_t* from = Pos(2, want.from);
            const int32_t* aim = r.target ? Pos(0, 0) : Pos(2, want.aim);
            EXPECT_EQ(At(p), At(from)) << i;
            EXPECT_EQ(Dir(p), Toward(from, aim)) << i;
            // The flag is set when the shot flies toward one of the shooter's own zones and left
            // clear when it flies at a target.
            EXPECT_EQ(p->flags & SHOT_AT_AIM, r.target ? 0u : SHOT_AT_AIM) << i;
        }
        EXPECT_EQ(a->opponent, r.target ? actor_GetSlot(0) : nullptr);
    }
    // No trigger this frame: nothing; the model's flag 0x4 fires and ends the move.
    heap_Init();
    effect_ResetLists();
    a->type = 12;
    // Ends the power of the last row, so that the move's own projectile type counts again.
    game_Record.StatRows[2].PowerEndTime = 0;
    m->triggerMask = 0;
    EXPECT_EQ(roster_FireCharacterShots(nullptr, a), 0);
    EXPECT_TRUE(Flying().empty());
    m->displayFlags = 0x4;
    EXPECT_EQ(roster_FireCharacterShots(nullptr, a), 1);
    EXPECT_EQ(Flying().size(), 1u);
    // An unchecked projectile type takes no record.
    effect_ResetLists();
    // 40 lies past the 32 types of the table, so no record is handed out. The move still ends with
    // 1, so the shot code has to cope with getting no bolt.
    a->moveTable[40].bytes[48] = 40;
    EXPECT_EQ(roster_FireCharacterShots(nullptr, a), 1);
    EXPECT_TRUE(Flying().empty());
}

TEST_F(SpecialShotTest, HandTwinAndAimedShotsFireFromTheirZones)
{
    ActorRecord* a = actor_GetSlot(2);
    ModelInstance* m = (ModelInstance*)a->object->links[LINK_MODEL];
    for (int n : {10, 11, 14, 15, 17, 18})
        AddZone(2, n);
    // Hand shots: odd frames from zone 10 near 17, even ones from 14 near
    // 18; type 22 from 15 near 14 and 11 near 10, with a lightning tail.
    struct Hand {
        int16_t type;
        int frame, from, near, projectile;
        bool lightning;
    };
    // The animation frame's parity picks the hand. Both parities are run for both types, and the
    // four rows start from four different zones.
    for (const Hand& h : {Hand{21, 3, 10, 17, 10, false}, Hand{21, 4, 14, 18, 10, false},
                          Hand{22, 3, 15, 14, 19, true}, Hand{22, 4, 11, 10, 19, true}}) {
        SCOPED_TRACE(::testing::Message() << "type " << h.type << " frame " << h.frame);
        heap_Init();
        effect_ResetLists();
        a->type = h.type;
        AtFrame(a, 3, h.frame);
        // The zone it is near far ahead: the random offsets hardly turn the shot.
        for (int n : {10, 11, 14, 15, 17, 18})
            AddZone(2, n);
        // The loop above undoes the shifts of the previous case first. For type 21 on frame 3 the
        // shot then runs from (100, 200, 0) toward (170, 200, 5000), where an offset of 64 turns
        // it by about one degree.
        extra[2][h.from].worldPosition[2] = 0;
        extra[2][h.near].worldPosition[2] = 5000;
        m->triggerMask = 1;
        // Through the character shots' slot, as a move installs it.
        EXPECT_EQ(roster_FireCharacterShots(nullptr, a), 0);
        const std::vector<Projectile*> shots = Flying();
        ASSERT_EQ(shots.size(), 1u);
        const Projectile* p = shots[0];
        EXPECT_EQ(p->type, h.projectile);
        EXPECT_EQ(At(p), At(Pos(2, h.from)));
        EXPECT_EQ((p->flags & SHOT_LIGHTNING) != 0, h.lightning);
        if (h.lightning) {
            EXPECT_EQ(p->lightningZone, h.from);
            EXPECT_EQ(p->lightningColour, 0x7F004000u);
        }
        // The aim lies within 64 of the zone it is near.
        const int32_t* near = Pos(2, h.near);
        const int32_t* from = Pos(2, h.from);
        FixedVec3 exact{};
        math_NormaliseIntToUnit(near[0] - from[0], near[1] - from[1], near[2] - from[2], &exact);
        // The dot product of two unit vectors is 4096 when they are parallel. More than 4000
        // allows about 12 degrees, enough for the random offset but not for an aim at the wrong
        // zone.
        EXPECT_GT(math_MulFixed(exact.x, p->direction[0]) + math_MulFixed(exact.y, p->direction[1]) +
                      math_MulFixed(exact.z, p->direction[2]),
                  4000);
        m->triggerMask = 0;
        effect_ResetLists();
        EXPECT_EQ(force_FireHandShots(nullptr, a), 0);
        EXPECT_TRUE(Flying().empty()) << "no trigger, no shot";
    }

    // Twin shots from frame 2, the aimed shot from frame 5: 512 ahead and up.
    struct Timed {
        const char* what;
        BehaviourFn fn;
        int16_t type;
        int before, from;
        std::vector<int> zones;
        int projectile;
    };
    const Timed timed[] = {
        {"twin shots", force_TwinShots, 12, 2, 0, {15, 11}, 28},
        {"aimed shot", force_FireAimedShot, 12, 5, 0, {15}, 6},
        {"aimed shot of type 1", force_FireAimedShot, 1, 5, 0, {15}, 24},
        {"aimed shot of type 34", force_FireAimedShot, 34, 5, 0, {15}, 23},
        {"aimed shot of type 56", force_FireAimedShot, 56, 5, 0, {15}, 23},
    };
    for (const Timed& t : timed) {
        SCOPED_TRACE(t.what);
        heap_Init();
        effect_ResetLists();
        a->type = t.type;
        // The before column is the first frame that fires. For the twin shots it is 2: frame 1
        // answers 0 and launches nothing, frame 2 launches both bolts and answers 1.
        AtFrame(a, 3, t.before - 1);
        EXPECT_EQ(t.fn(nullptr, a), 0);
        EXPECT_TRUE(Flying().empty());
        AtFrame(a, 3, t.before);
        EXPECT_EQ(t.fn(nullptr, a), 1);
        std::vector<Projectile*> shots = Flying();
        ASSERT_EQ(shots.size(), t.zones.size());
        std::vector<std::vector<int32_t>> froms, wanted;
        for (const Projectile* p : shots) {
            EXPECT_EQ(p->type, t.projectile);
            froms.push_back(At(p));
            // Zone n stands at x = 10 n, so a bolt that starts at x 150 came from zone 15. This
            // holds as long as the tests move these zones on z alone.
            const int32_t* from = Pos(2, p->position[0] / 10);
            // The aim lies as far up as ahead, so the direction is about (0, 2896, 2896), half way
            // between the two axes.
            const int32_t ahead[3] = {from[0], from[1] + 512, from[2] + 512};
            EXPECT_EQ(Dir(p), Toward(from, ahead));
        }
        for (int z : t.zones)
            wanted.push_back(At(Pos(2, z)));
        // The twin shots may stand in the lists in either order, so both sides are sorted before
        // they are compared.
        std::sort(froms.begin(), froms.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(froms, wanted);
    }
}

TEST_F(SpecialShotTest, ShotsThatFiringFreedAreLeftAlone)
{
    // Frozen, or a 2D bolt whose effect cannot be made: firing frees the
    // record, and the hand shot writes no lightning tail into it (the
    // sanitizer build reports a write there).
    ActorRecord* a = actor_GetSlot(2);
    ModelInstance* m = (ModelInstance*)a->object->links[LINK_MODEL];
    for (int n : {10, 11, 14, 15, 17, 18})
        AddZone(2, n);
    a->type = 22;
    AtFrame(a, 3, 3);
    m->triggerMask = 1;
    game_Record.OptionBits |= OPTION_PAUSED;
    EXPECT_EQ(force_FireHandShots(nullptr, a), 0);
    EXPECT_TRUE(Flying().empty());
    game_Record.OptionBits &= ~OPTION_PAUSED;
    // SetUp has zeroed the effect table, and this turns the hand shot's type 19 into a bolt that
    // needs an effect from it. The pause is lifted first, so the missing effect alone makes the
    // launch fail.
    Type(19, {.rng = 20, .rad = 10, .len = 8, .wid = 2, .spr = 3, .spd = 16, .flags = SHOT_2D});
    EXPECT_EQ(force_FireHandShots(nullptr, a), 0);
    EXPECT_TRUE(Flying().empty());
    const FixedVec3 from = V(0, 0, 0), to = V(0, 0, 100);
    // Null is the sign that the record is gone, so a caller has to test the result before it
    // writes a flag or a tail into it.
    EXPECT_EQ(shot_AllocAndFire(19, a, from, to), nullptr);
    // Nothing is left taken.
    EXPECT_NE(heap_Alloc(HEAP_MAX_REQUEST), nullptr);
}

TEST_F(SpecialShotTest, TheBeamMarksTheBodiesOnItsLine)
{
    ActorRecord* a = actor_GetSlot(2);
    a->type = 4;
    // From zone 13 through zone 15: along +z from (0, 200, 100).
    ModelPart* back = AddZone(2, 13);
    ModelPart* front = AddZone(2, 15);
    back->worldPosition[0] = front->worldPosition[0] = 0;
    back->worldPosition[2] = 100;
    front->worldPosition[2] = 200;
    // With this radius an offset of 60 from the line is hit and one of 70 is not.
    for (int s : {0, 1, 3})
        body_OfActor(actor_GetSlot(s))->radius = 64;
    struct Row {
        const char* what;
        int slot;
        int32_t x, z;
        bool marked;
    };
    const Row rows[] = {
        {"on the line", 3, 0, 1500, true},
        {"within its radius of it", 0, 60, 800, true},
        {"outside its radius", 1, 70, 800, false},
        {"past the beam's end", 3, 0, 2600, false},
        {"behind the shooter", 3, 0, -300, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The bodies are sent far away and their marks wiped before the one under test is placed,
        // so a mark left by the previous row cannot count.
        for (int s : {0, 1, 3}) {
            Place(s, 20000 + 2000 * s, 0, 0);
            actor_GetSlot(s)->contactCount = 0;
            actor_GetSlot(s)->attacker = nullptr;
        }
        Place(r.slot, r.x, 200, r.z);
        game_Record.StatRows[2].Force = 100;
        AtFrame(a, 3, 18);
        EXPECT_EQ(force_LightningBeam(nullptr, a), 0);
        EXPECT_EQ(actor_GetSlot(r.slot)->contactCount, 0) << "not before frame 19";
        EXPECT_EQ(game_Record.StatRows[2].Force, 100);
        AtFrame(a, 3, 19);
        EXPECT_EQ(force_LightningBeam(nullptr, a), 0);
        // Called twice without setting the frame again. The force falls from 100 to 80 and the
        // victim's count stays at 1, so neither the cost nor the mark is repeated within the
        // frame.
        EXPECT_EQ(force_LightningBeam(nullptr, a), 0);
        EXPECT_EQ(game_Record.StatRows[2].Force, 80) << "frame 19 costs 20, once";
        const ActorRecord* v = actor_GetSlot(r.slot);
        EXPECT_EQ(v->contactCount, r.marked ? 1 : 0);
        EXPECT_EQ(v->attacker, r.marked ? a : nullptr);
        // The beam launches no bolt, but it names record 5 of the table as the shot that hit.
        if (r.marked)
            EXPECT_EQ(v->hitShotType, filesys_ProjectileTable + 5 * PROJECTILE_RECORD_BYTES);
        EXPECT_EQ(a->contactCount, 0) << "never the shooter";
    }
    AtFrame(a, 3, 46);
    EXPECT_EQ(force_LightningBeam(nullptr, a), 1);
    // Frame 20 is in the middle of the beam, so the early end comes from the force of 4 and not
    // from the animation.
    game_Record.StatRows[2].Force = 4;
    AtFrame(a, 3, 20);
    EXPECT_EQ(force_LightningBeam(nullptr, a), 1) << "ends below 5 force";
}

TEST_F(SpecialShotTest, ThePushWaveThrowsTheBodiesInItsCube)
{
    ActorRecord* a = actor_GetSlot(0);
    a->type = 3;
    Place(0, 0, 0, 0);
    a->powerState[0] = 0;
    // With this value the edge of the cube falls between the rows at 300 and 320.
    a->powerState[1] = 128;
    a->powerState[2] = 0;
    a->powerState[3] = 0;
    struct Row {
        const char* what;
        int slot;
        int32_t x;
        uint32_t flags;
        int16_t type;
        int16_t move;  // the move it plays afterwards (-1: untouched)
    };
    const Row rows[] = {
        {"in the cube", 2, 300, ACTOR_BLOCKING, 12, 61},
        {"one that cannot block falls at once", 3, -300, ACTOR_NO_BLOCK, 12, 6},
        {"outside the cube", 2, 320, ACTOR_BLOCKING, 12, -1},
        {"airborne", 3, 0, ACTOR_AIRBORNE, 12, -1},
        {"a boss", 2, 0, ACTOR_BOSS, 12, -1},
        {"hanging", 3, 0, ACTOR_HANGING, 12, -1},
        {"type 43", 2, 0, 0, 43, -1},
        {"the other player", 1, 0, 0, 1, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (int s = 1; s < 4; ++s)
            Place(s, 20000 + 2000 * s, 0, 0);
        ActorRecord* v = actor_GetSlot(r.slot);
        Place(r.slot, r.x, 0, 0);
        v->type = r.type;
        v->flags = r.flags;
        // Starts from a known move, so a victim that must stay untouched is recognised by still
        // playing it, while a thrown one shows move 61 or 6.
        anim_Play(v, &v->moveTable[0]);
        const int16_t before = v->currentMove;
        EXPECT_EQ(force_PushArea(nullptr, a), 0);
        EXPECT_EQ(v->currentMove, r.move < 0 ? before : r.move);
        if (r.move >= 0)
            EXPECT_EQ(v->flags & ACTOR_BLOCKING, 0u);
        else
            EXPECT_EQ(v->flags, r.flags);
        // Slots are used by several rows, so flags and type are put back before the next one.
        v->flags = 0;
        v->type = r.slot < 2 ? 0 : 12;
    }
}

TEST_F(SpecialShotTest, SabrePowersLightTheBladeAndPutItOut)
{
    ActorRecord* a = actor_GetSlot(2);
    a->type = 2;
    ModelPart* blade = hitzone_Get(2, 12);
    for (int n = 20; n <= 22; ++n)
        AddZone(2, n);
    struct Row {
        const char* what;
        BehaviourFn fn;
        int first, last;
    };
    // The frames are the first and the last on which the blade is lit: 10 to 63 for the spin, 7 to
    // 22 for the sweep. The loop tests one frame to either side of both limits as well.
    for (const Row& r : {Row{"spin", force_SabreSpin, 10, 63}, Row{"sweep", force_SabreSweep, 7, 22}}) {
        SCOPED_TRACE(r.what);
        game_Record.StatRows[2].Force = 100;
        a->flags = a->flags2 = 0;
        AtFrame(a, 3, r.first - 1);
        EXPECT_EQ(r.fn(nullptr, a), 0);
        // Protection begins before the blade lights: one frame early the actor is already immortal
        // but does not yet reflect.
        EXPECT_EQ(a->flags2, ACTOR2_IMMORTAL);
        EXPECT_EQ(blade->flags & ZONE_LIT, 0u);
        AtFrame(a, 3, r.first);
        EXPECT_EQ(r.fn(nullptr, a), 0);
        EXPECT_EQ(blade->flags & (ZONE_LIT | ZONE_ACTIVE), ZONE_LIT | ZONE_ACTIVE);
        // The blade vector runs from the blade's own position to zone 20. The blade stands at the
        // origin and zone 20 at (200, 200, 500), so these are also the vector's components.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(blade->bladeVector[k], Pos(2, 20)[k] - blade->worldPosition[k]) << k;
        for (int n = 20; n <= 22; ++n)
            EXPECT_TRUE(hitzone_IsActive(2, n)) << n;
        EXPECT_EQ(a->flags2, ACTOR2_IMMORTAL | ACTOR2_REFLECT);
        // The flag that keeps an actor from being thrown by the push wave is held while the blade
        // is lit, and it has to be gone again when the power ends.
        EXPECT_EQ(a->flags, ACTOR_BOSS);
        AtFrame(a, 3, r.last);
        EXPECT_EQ(r.fn(nullptr, a), 0);
        EXPECT_EQ(game_Record.StatRows[2].Force, 100);
        AtFrame(a, 3, r.last + 1);
        EXPECT_EQ(r.fn(nullptr, a), 1);
        EXPECT_EQ(blade->flags & (ZONE_LIT | ZONE_ACTIVE), 0u);
        EXPECT_EQ(blade->bladeVector[0] | blade->bladeVector[1] | blade->bladeVector[2], 0);
        for (int n = 20; n <= 22; ++n)
            EXPECT_FALSE(hitzone_IsActive(2, n)) << n;
        EXPECT_EQ(a->flags2, 0u);
        EXPECT_EQ(a->flags, 0u);
        // The cost of 15 is taken when the power ends: on the last lit frame the force is still
        // 100.
        EXPECT_EQ(game_Record.StatRows[2].Force, 85);
    }

    // The throw: the blade leaves the hand toward the opponent and comes back.
    game_Record.StatRows[2].Force = 100;
    a->flags = a->flags2 = 0;
    // Progress of the throw starts from zero here. It survives the restart of the move in AtFrame,
    // as the steadily growing blade angle below shows.
    a->powerState[0] = 0;
    a->opponent = actor_GetSlot(3);
    Place(3, 0, 0, 900);
    Place(2, 0, 0, 0);
    AtFrame(a, 3, 10);
    EXPECT_EQ(force_SabreThrow(nullptr, a), 0);
    EXPECT_EQ(blade->flags & (ZONE_LIT | ZONE_DETACHED), ZONE_LIT | ZONE_DETACHED);
    EXPECT_EQ(a->flags, ACTOR_BOSS);
    const int32_t first = blade->worldPosition[2];
    EXPECT_GT(first, 0);
    // The upper limit follows the frame step: with FrameDelta at 4096 it is 128 units for the
    // first frame.
    EXPECT_LE(first, 64 * FrameDelta / 4096 * 2);
    EXPECT_EQ(blade->restAngles[0], 192);
    EXPECT_EQ(blade->restAngles[2], 256);
    for (int f = 11; f <= 41; ++f) {
        AtFrame(a, 3, f);
        EXPECT_EQ(force_SabreThrow(nullptr, a), 0);
    }
    EXPECT_GT(blade->worldPosition[2], first);
    EXPECT_LE(blade->worldPosition[2], 900);
    // Frame 10 and frames 11 to 41 make 32 steps of 192, so the angle reaches 6144. A step skipped
    // or doubled would show here.
    EXPECT_EQ(blade->restAngles[0], 192 * 32);
    AtFrame(a, 3, 42);
    // Ending the throw has to undo what it did to the blade: the lit and detached flags and both
    // angles are cleared, and 20 force is paid.
    EXPECT_EQ(force_SabreThrow(nullptr, a), 1);
    EXPECT_EQ(blade->flags & (ZONE_LIT | ZONE_DETACHED | ZONE_ACTIVE), 0u);
    EXPECT_EQ(blade->restAngles[0] | blade->restAngles[2], 0);
    EXPECT_EQ(a->flags, 0u);
    EXPECT_EQ(game_Record.StatRows[2].Force, 80);
}

TEST(ShotTypeTable, LevelStartWritesTheSoundNamesIntoTheLoadedTable)
{
    // Runs without the fixture, so it clears the global table itself before writing to it.
    std::memset(filesys_ProjectileTable, 0, sizeof filesys_ProjectileTable);
    // Old text in the record of type 17 has to be overwritten: a leftover x in either of its two
    // names would fail the comparisons below.
    std::memset(filesys_ProjectileTable + 17 * PROJECTILE_RECORD_BYTES + 18, 'x', 8);
    shot_InitTypeTable();
    const ProjectileType t0 = effect_ReadProjectileType(0), t17 = effect_ReadProjectileType(17),
                         t5 = effect_ReadProjectileType(5);
    // The names fill their eight bytes with no room for a terminator, so the length is given
    // explicitly instead of being searched for.
    EXPECT_EQ(std::string(t0.fireSound, 8), std::string("barnlasr", 8));
    EXPECT_EQ(std::string(t17.fireSound, 8), std::string("riflfire", 8));
    EXPECT_EQ(std::string(t17.hitSound, 8), std::string("explomed", 8));  
    EXPECT_EQ(std::string(t5.hitSound, 8), std::string("pushkesh", 8));
    // Type 5 is given a hit sound but no fire sound, so its fire name stays empty as the clearing
    // above left it.
    EXPECT_EQ(t5.fireSound[0], 0);
}

}  // namespace
