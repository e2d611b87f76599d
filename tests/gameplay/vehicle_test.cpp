/*
 * Drives the vehicle routines one frame at a time and checks what they leave in the shared global
 * tables: a ridden flying platform, a two-seat tank, an unridden turret, spinning blades, and the
 * countdown that ends a level. A fixture rebuilds those globals before a test, and again within
 * some tests, then creates seven actors whose slot numbers the tests use directly. Small helpers
 * place bodies, put riders in seats, feed held buttons for a number of frames and collect the
 * projectiles in flight. The game clock moves only where a test moves it, so firing limits are
 * checked either by clock ticks or by counted calls. Expected values are exact integers, so a
 * change to a step, a limit or the order of work within a frame shows up as a failure.
 */
#include "actor.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "camera.h"
#include "effects.h"
#include "game.h"
#include "heap.h"
#include "hitzone.h"
#include "levelfile.h"
#include "loader.h"
#include "maths.h"
#include "model.h"
#include "shot.h"
#include "vehicle.h"
#include "world.h"
#include "frontend/effect.h"
#include "host/pad.h"
#include "host/save.h"
#include "support/effect_files.h"
#include "support/fresh_tables.h"
#include "support/level_tree.h"
#include "support/models.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Slot numbers, which hold only while the kinds array in Fresh keeps its order. Globals such as
// TankSlot and PlatformRider store slot + 1 instead, so that 0 can mean nobody.
constexpr int kPlatform = 2, kTank = 3, kTurret = 4, kBladeA = 5, kBladeB = 6;
const std::vector<uint32_t> kZones = {0, 5, 6, 7, 8, 9, 12, 15, 18, 19, 20, 21, 22, 23, 24, 25, 26};

// Players in slots 0 and 1; the flying platform, a tank, an unridden
// tank's turret and two blades after them, each with the zones the vehicles
// use, placed by hand far apart.
class VehicleTest : public ::testing::Test {
protected:
    Bytes model = WriteZonedModel(kZones);
    std::vector<uint8_t> tab, val, opt;
    Bytes set;
    // Kept here as well as in the global table because Type rewrites the whole table from it each
    // time. Records 0, 2, 3 and 4 are filled by Fresh; the others stay zero.
    std::vector<Bytes> types = std::vector<Bytes>(PROJECTILE_RECORDS, Bytes(PROJECTILE_RECORD_BYTES, 0));
    // Fresh attaches this brain to the tank again but does not clear its placement flags. They
    // start at zero because gtest builds a new fixture object for each test.
    AiBrain tankBrain{};
    // Only the middle word is ever set, by Ride. It carries the platform rider's buttons whichever
    // player rides; the tank's buttons go through padHeld of the two player actors instead.
    uint32_t pads[3] = {0, 0, 0};

    void SetUp() override
    {
        const AnimSetFiles& files = SampleAnimSet();
        set = files.set;
        tab = files.huff.tab;
        val = files.huff.val;
        opt = files.huff.opt;
        // Set before Fresh registers the animation set. The pointers lead into this object's
        // vectors, so tab, val and opt must not be resized afterwards.
        huff_SetTables(opt.data(), val.data(), tab.data());
        ASSERT_EQ(model_CheckFile(model.data() + 4, (int32_t)model.size() - 4), 1);
        Fresh();
    }
    // Everything as a level start leaves it, the actors made anew.
    void Fresh()
    {
        // Called by SetUp and again by tests that need a second start. An ASSERT that fails in
        // here returns from Fresh alone, so a test calling it directly carries on.
        std::memset(&level_Record, 0, sizeof level_Record);
        world_ClearGrid();
        LevelId = 8;
        game_Record.ActiveLevelId = 8;
        game_Record.OptionBits = 0;
        game_Record.PlayerCount = 1;
        game_Record.Difficulty = 0;
        std::memset(SecretBits, 0, sizeof SecretBits);
        // Far above zero on purpose: a shot clock cleared to 0 then counts as long past its 4,096
        // tick wait, so the first press fires at once.
        GameClock = 100000;
        math_SeedRand(1);
        ResetActorTables();
        ASSERT_EQ(anim_RegisterSet(set.data() + 4, (int32_t)set.size() - 4), 1);
        heap_Init();
        effect_ResetLists();
        std::memset(filesys_EffectTable, 0, sizeof filesys_EffectTable);
        // The position in this list becomes the slot: two players, the platform, the tank, the
        // turret, two blades. The ASSERT on a->slot below stops the setup if creation ever hands
        // out slots differently.
        const int16_t kinds[] = {0, 0, 23, 35, 35, 76, 76};
        for (int s = 0; s < 7; ++s) {
            ActorRecord* a = loader_CreateActor(0, kinds[s], model.data() + 4, set.data() + 4, nullptr);
            ASSERT_NE(a, nullptr);
            ASSERT_EQ(a->slot, s);
            Place(s, 20000 + 2000 * s, 0, 0);
        }
        actor_Slots[kTank].brain = &tankBrain;
        std::memset(PlatformRider, 0, sizeof PlatformRider);
        std::memset(PlatformState, 0, sizeof PlatformState);
        std::memset(PlatformShotClock, 0, sizeof PlatformShotClock);
        PlatformSound = 0;
        TankSlot = 0;
        TankSeats[0] = TankSeats[1] = nullptr;
        TankSpeed = 0;
        TankTargets[0] = TankTargets[1] = nullptr;
        std::memset(TankTimers, 0, sizeof TankTimers);
        std::memset(TankSounds, 0, sizeof TankSounds);
        std::memset(DismountLatch, 0, sizeof DismountLatch);
        std::memset(MountCooldown, 0, sizeof MountCooldown);
        StreetsCountdown = 0;
        LevelResetPulse = 0;
        pad_State.stickX[0] = pad_State.stickX[1] = pad_State.stickY[0] = pad_State.stickY[1] = 0.0f;
        for (int t : {0, 2, 3, 4})
            Type(t, {.rng = 50, .rad = 10, .len = 8, .wid = 2, .spr = 3, .spd = 16});
        // 3072 is the heading the platform returns to when nothing is held, so a test that leaves
        // the heading alone starts at rest.
        body_Table[kPlatform].angles[1] = 3072;
    }
    void TearDown() override
    {
        // These globals outlive the fixture object. The seats, targets and camera mode that the
        // vehicles set are put back so that later tests in the same program do not inherit them.
        world_ClearGrid();
        LevelId = 0;
        game_Record = GameRecord{};
        TankSlot = 0;
        TankSeats[0] = TankSeats[1] = nullptr;
        TankTargets[0] = TankTargets[1] = nullptr;
        std::memset(PlatformRider, 0, sizeof PlatformRider);
        StreetsCountdown = 0;
        camera_Mode = 0;
    }

    void Type(int n, const ProjectileFields& f)
    {
        types[n] = ProjectileTypeRecord(f);
        const Bytes table = WriteRecordTable(types, PROJECTILE_RECORD_BYTES);
        std::memcpy(filesys_ProjectileTable, table.data(), sizeof filesys_ProjectileTable);
    }
    // The actor's body at the point, zone n 10 x n further along x.
    static void Place(int slot, int32_t x, int32_t y, int32_t z)
    {
        // The integer and float positions are written together so that code reading either one
        // sees the same place. Only positions change: angles, flags and any cached distances stay
        // as they were.
        BodyRecord* b = body_OfActor(actor_GetSlot(slot));
        b->positionInt = FixedVec3L{x, y, z};
        b->position = FloatVector{(float)x, (float)y, (float)z};
        for (uint32_t zone : kZones) {
            ModelPart* p = hitzone_Get(slot, (int32_t)zone);
            p->worldPosition[0] = x + 10 * (int32_t)zone;
            p->worldPosition[1] = y;
            p->worldPosition[2] = z;
        }
    }
    static std::vector<Projectile*> Flying()
    {
        // The list holds other effects too, so the ring entry is skipped and an object counts only
        // if shot_Update is its behaviour. That check is what makes the cast of owner to
        // Projectile valid.
        std::vector<Projectile*> out;
        for (auto* o = (EffectObject*)EffectObjectLists[EffectObjectList].head; o; o = (EffectObject*)o->next)
            if (o->index != EFFECT_RING_INDEX && o->behaviour == shot_Update)
                out.push_back((Projectile*)o->owner);
        return out;
    }
    int32_t Ride(uint32_t held, int frames = 1)
    {
        // GameClock stands still over these frames, so holding the fire button for several of them
        // does not get past the wait between double shots. The result is that of the last frame.
        pads[1] = held;
        int32_t r = 0;
        for (int i = 0; i < frames; ++i)
            r = vehicle_PlatformRide(pads, &actor_Slots[kPlatform]);
        return r;
    }
    // Both players on the tank: player 0 drives, player 1 gunner.
    void Board(int riders = 2)
    {
        // The seat pointer and the placement flag must agree, so both are set. The shift turns
        // player 0's flag into the next bit for player 1.
        for (int p = 0; p < riders; ++p) {
            TankSeats[p] = &actor_Slots[p];
            tankBrain.placementFlags |= PLACEMENT_STEERED_BY_PLAYER0 << p;
        }
    }
    int32_t Drive(uint32_t driver, uint32_t gunner = 0, int frames = 1)
    {
        // Both pads are overwritten on each call, so a button left out of the arguments counts as
        // released. The loop does not write them again: what the tank does to padHeld in one frame
        // is still there in the next.
        actor_Slots[0].padHeld = driver;
        actor_Slots[1].padHeld = gunner;
        int32_t r = 0;
        for (int i = 0; i < frames; ++i)
            r = vehicle_TankDrive(pads, &actor_Slots[kTank]);
        return r;
    }
    BodyRecord& Body(int slot) { return body_Table[slot]; }
};

TEST_F(VehicleTest, PlatformSteersFromPadAndStick)
{
    // The expected speeds follow (80 + throttle) x 64 x frames / 4096 with the fraction dropped.
    // Full throttle for 40 frames gives 144 x 2560 / 4096 = 90; throttle at -32 for 20 frames
    // gives 48 x 1280 / 4096 = 15.
    const struct {
        const char* what;
        uint32_t held;
        float stickX, stickY;
        int frames;
        int32_t startHeading;
        // Altitude is 160 less half the pitch: 400 gives -40 and -100 gives 210. The slight turns
        // end 10 below and 9 above 3072, which is what dropping the fraction of the new heading
        // gives.
        int32_t heading, roll, pitch, throttle, altitude;
        float speed;
    } cases[] = {
        {"centred", 0, 0, 0, 4, 3072, 3072, 0, 0, 0, 160, 5},
        {"back toward 3072 by 16", 0, 0, 0, 1, 3200, 3184, 0, 0, 0, 160, 1},
        {"left stops at 3200", PAD_LEFT, 0, 0, 10, 3072, 3200, -64, 0, 0, 160, 12},
        {"right stops at 2944", PAD_RIGHT, 0, 0, 10, 3072, 2944, 64, 0, 0, 160, 12},
        {"the keys' full stick", PAD_LEFT, -1, 0, 10, 3072, 3200, -64, 0, 0, 160, 12},
        {"a slight right turns right", PAD_RIGHT, 0.4f, 0, 1, 3072, 3062, 8, 0, 0, 160, 1},
        {"a slight left turns left", PAD_LEFT, -0.4f, 0, 1, 3072, 3081, -8, 0, 0, 160, 1},
        {"nose up to 400", PAD_UP, 0, -1, 20, 3072, 3072, 0, 400, 0, -40, 25},
        {"nose down to -100", PAD_DOWN, 0, 1, 10, 3072, 3072, 0, -100, 0, 210, 12},
        {"throttle up to 64", PAD_BOTTOM, 0, 0, 40, 3072, 3072, 0, 0, 64, 160, 90},
        {"throttle down to -32", PAD_LEFT_FACE, 0, 0, 20, 3072, 3072, 0, 0, -32, 160, 15},
    };
    for (const auto& c : cases) {
        // Heading, roll, pitch and throttle build up from frame to frame, so each case needs its
        // own start. The heading is set after this call because Fresh puts it back to 3072.
        Fresh();
        body_Table[kPlatform].angles[1] = c.startHeading;
        pad_State.stickX[0] = c.stickX;
        pad_State.stickY[0] = c.stickY;
        EXPECT_EQ(Ride(c.held, c.frames), -1) << c.what;
        const BodyRecord& b = Body(kPlatform);
        EXPECT_EQ(b.angles[1], c.heading) << c.what;
        EXPECT_EQ(PlatformState[0].roll, c.roll) << c.what;
        EXPECT_EQ(PlatformState[0].pitch, c.pitch) << c.what;
        EXPECT_EQ(b.bobTimer, c.throttle) << c.what;
        EXPECT_EQ(b.modeTimer, c.altitude) << c.what;
        EXPECT_EQ(b.inputSpeed.z, c.speed) << c.what;
        EXPECT_TRUE(b.flags & BODY_HEADING_LOCKED) << c.what;
        EXPECT_EQ(camera_Mode, 5) << c.what;
        // The platform and its rider lean by the same angles, the rider 256 back.
        const ModelPart* z = hitzone_Get(kPlatform, 0);
        const ModelPart* r = hitzone_Get(0, 0);
        EXPECT_EQ(z->restAngles[0], c.pitch) << c.what;
        EXPECT_EQ(z->restAngles[2], c.roll) << c.what;
        EXPECT_EQ(r->restAngles[0], c.pitch - 256) << c.what;
        EXPECT_TRUE(z->flags & ZONE_OFFSET_SET) << c.what;
        EXPECT_TRUE(r->flags & ZONE_OFFSET_SET) << c.what;
    }
}

TEST_F(VehicleTest, PlatformSpeedByDifficultyPlayersAndTheOtherRider)
{
    game_Record.Difficulty = 1;
    Ride(0, 4);
    EXPECT_EQ(Body(kPlatform).inputSpeed.z, 6.0f);  // 104 at 256/4096
    // Two players, the other platform 1280 to the right: the throttle drops by
    // 5 a frame, and the base by 32.
    Fresh();
    game_Record.PlayerCount = 2;
    game_Record.Difficulty = 1;
    // Both entries are filled, since the routine looks up the other rider's platform here. The
    // turret's slot serves as that second platform; only its body position is given a meaningful
    // value.
    PlatformRider[0] = kPlatform + 1;
    PlatformRider[1] = kTurret + 1;
    Body(kTurret).positionInt.x = Body(kPlatform).positionInt.x + 1280;
    Ride(PAD_BOTTOM, 2);
    EXPECT_EQ(Body(kPlatform).bobTimer, -6);  // +2 - 5, twice
    // 66 x 128 / 4096 is a little over 2. The 128 is two frames at 64 each, and 66 is the base of
    // 104 less 32 less the throttle lost.
    EXPECT_EQ(Body(kPlatform).inputSpeed.z, (float)math_MulFixed(-6 - 32 + 104, 128));
}

TEST_F(VehicleTest, PlatformRiderIsTheRecordedPlayerElsePlayerZero)
{
    // Nobody recorded: player 0's state and stick.
    pad_State.stickX[1] = 1.0f;
    // Player 1's stick is pushed fully over to show that it is not read. Two frames give a roll of
    // 8 each and a turn of 32 each, from 3072 to 3008.
    Ride(PAD_RIGHT, 2);
    EXPECT_EQ(PlatformState[0].roll, 16);
    EXPECT_EQ(PlatformState[1].roll, 0);
    EXPECT_EQ(Body(kPlatform).angles[1], 3008);  // stick 0: the button's full turn
    // Player 1 recorded: its state, its stick and its zone.
    Fresh();
    PlatformRider[1] = kPlatform + 1;
    pad_State.stickY[1] = -1.0f;
    Ride(PAD_UP, 20);
    EXPECT_EQ(PlatformState[1].pitch, 400);
    EXPECT_EQ(PlatformState[0].pitch, 0);
    EXPECT_EQ(hitzone_Get(1, 0)->restAngles[0], 400 - 256);
    EXPECT_EQ(hitzone_Get(0, 0)->restAngles[0], 0);
}

TEST_F(VehicleTest, PlatformDoubleShot)
{
    Ride(PAD_TOP);
    std::vector<Projectile*> shots = Flying();
    ASSERT_EQ(shots.size(), 2u);
    for (Projectile* p : shots) {
        EXPECT_EQ(p->owner, &actor_Slots[0]);
        EXPECT_EQ(p->type, 0);
        EXPECT_EQ(p->speed, 16 * 8 * 2);  // the marker doubles it
    }
    EXPECT_EQ(PlatformShotClock[0], GameClock);
    // Not again within 4,096 ticks.
    GameClock += 4096;
    Ride(PAD_TOP);
    EXPECT_EQ(Flying().size(), 2u);
    GameClock += 1;
    // The wait must be exceeded, not just reached: at exactly 4,096 ticks nothing fires, and one
    // tick later the second pair does. The first pair is still listed, hence four.
    Ride(PAD_TOP);
    EXPECT_EQ(Flying().size(), 4u);
}

TEST_F(VehicleTest, PlatformWithOneFreeProjectileFiresNothing)
{
    std::vector<Projectile*> taken;
    // Empties the projectile pool and then returns one record, so the first half of the double
    // shot can be allocated and the second cannot. A pair is fired whole or not at all.
    while (Projectile* p = shot_Alloc(0))
        taken.push_back(p);
    ASSERT_FALSE(taken.empty());
    shot_Free(taken.back());
    Ride(PAD_TOP);
    EXPECT_TRUE(Flying().empty());
    // A failed attempt must not start the wait, or the rider would lose the next chance to fire as
    // well.
    EXPECT_EQ(PlatformShotClock[0], 0u);
    // The one free record was given back.
    Projectile* back = shot_Alloc(0);
    EXPECT_NE(back, nullptr);
    // Together with the allocation before it, this shows that exactly one record came back:
    // neither lost nor freed twice.
    EXPECT_EQ(shot_Alloc(0), nullptr);
}

TEST_F(VehicleTest, PlatformAtTheStreetsEndFadesItsSoundAndIgnoresItsRider)
{
    // This bit marks the state in which the rider's buttons are ignored. Turning, firing and
    // throttle are all held below, and none of them has an effect.
    game_SetSecretBit(99);
    PlatformSound = 7;
    Body(kPlatform).angles[1] = 3072;
    Ride(PAD_LEFT | PAD_TOP | PAD_BOTTOM, 3);
    EXPECT_EQ(PlatformSound, 0);  // faded, and not started again
    EXPECT_EQ(Body(kPlatform).angles[1], 3072);
    EXPECT_EQ(Body(kPlatform).bobTimer, 0);
    EXPECT_TRUE(Flying().empty());
}

TEST_F(VehicleTest, PlatformResetPulseClearsTheRidersState)
{
    // Player 1 is not recorded as a rider, so the platform is working with player 0 here. The
    // pulse must still clear player 1's state, and is itself used up by the one frame.
    PlatformState[1].pitch = 50;
    PlatformShotClock[1] = 5;
    LevelResetPulse = 1;
    Ride(0);
    EXPECT_EQ(LevelResetPulse, 0);
    EXPECT_EQ(PlatformState[1].pitch, 0);
    EXPECT_EQ(PlatformShotClock[1], 0u);
}

TEST_F(VehicleTest, TankDrivingSpeeds)
{
    Board();
    const struct {
        const char* what;
        int32_t start;
        uint32_t held;
        int frames;
        int32_t speed;
        int32_t turned;
    } cases[] = {
        {"turning keeps the speed", 20, PAD_LEFT, 3, 20, 36},
        {"turning right", 20, PAD_RIGHT, 1, 20, -12},
        {"released: forward slows by 2", 20, 0, 3, 14, 0},
        {"released: reversing stops at once", -10, 0, 1, 0, 0},
        {"released at 2 stops", 2, 0, 1, 0, 0},
        {"forward tops at 32", 0, PAD_UP, 100, 32, 0},
        {"with the throttle button at 64", 0, PAD_UP | PAD_R2, 100, 64, 0},
        {"reverse tops at -32", 0, PAD_DOWN, 100, -32, 0},
        {"reverse gains 2 a frame", 0, PAD_DOWN, 3, -6, 0},
        {"turning while driving", 0, PAD_UP | PAD_LEFT, 3, 3, 36},
    };
    // There is no Fresh between cases: start speed and heading are set by hand, and the riders
    // stay seated. Forward gains 1 a frame and reverse 2, a turn is 12 a frame, and the body's
    // speed is twice TankSpeed.
    for (const auto& c : cases) {
        TankSpeed = c.start;
        Body(kTank).angles[1] = 1000;
        EXPECT_EQ(Drive(c.held, 0, c.frames), -1) << c.what;
        EXPECT_EQ(TankSpeed, c.speed) << c.what;
        EXPECT_EQ(Body(kTank).angles[1], 1000 + c.turned) << c.what;
        EXPECT_EQ(Body(kTank).inputSpeed.z, (float)(2 * c.speed)) << c.what;
    }
    EXPECT_EQ(TankSlot, kTank + 1);
    EXPECT_EQ(Body(kTank).mass, 32766);
    // The riders' own control is suspended.
    EXPECT_TRUE(actor_Slots[0].flags & ACTOR_NO_CONTROL);
    EXPECT_TRUE(actor_Slots[1].flags & ACTOR_NO_CONTROL);
    for (int zone : {7, 8, 9})
        EXPECT_TRUE(hitzone_TestFlags(kTank, zone, 0x20000000)) << zone;
}

TEST_F(VehicleTest, TankTreadsHurtFromSpeedNine)
{
    Board(1);
    for (const auto& [start, live, damage] : {std::tuple{10, false, 0}, std::tuple{11, true, 2}, std::tuple{30, true, 7}}) {
        // The damage is a quarter of the slowed speed, rounded down. 11 becomes 9 and gives 2, 30
        // becomes 28 and gives 7, while 10 becomes 8, below the limit, and gives 0.
        TankSpeed = start;  // released: 2 less this frame
        Drive(0);
        const MoveRecord* m = ai_Move(&actor_Slots[kTank], 1);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ((actor_Slots[kTank].flags2 & ACTOR2_CONTACT_LIVE) != 0, live) << start;
        EXPECT_EQ(m->bytes[24], damage) << start;
        if (live) {
            EXPECT_EQ(m->bytes[25], 8);
            EXPECT_EQ(m->bytes[26], 40);
            EXPECT_EQ(m->bytes[46], 1);
        }
    }
}

TEST_F(VehicleTest, TankDismountWaitsForTheJumpButtonReleased)
{
    Board(1);
    ActorRecord* p = &actor_Slots[0];
    p->flags |= ACTOR_NO_CONTROL | ACTOR_AIRBORNE;
    // The low five bits of the body flags hold the index of the body being ridden, so they are
    // cleared before the tank's index goes in.
    Body(0).flags = (Body(0).flags & ~0x1fu) | BODY_COPY_POSE | BODY_NO_WORLD | kTank;
    DismountLatch[0] = 1;  // from an earlier dismount
    // The latch blocks a button that has been down since the last dismount. Without it, a rider
    // who mounts with the button still held would be thrown off again at once.
    Drive(PAD_RIGHT_FACE, 0, 3);
    EXPECT_EQ(TankSeats[0], p);
    EXPECT_FALSE(p->flags & ACTOR_AIRBORNE);
    Drive(0);
    EXPECT_EQ(DismountLatch[0], 0);
    EXPECT_EQ(TankSeats[0], p);
    // Pressed again: off, beside zone 5, with a second before the next mount.
    TankSpeed = 20;
    // The result is 1 once nobody is aboard and -1 while the tank is driven. The last rider
    // leaving stops the tank outright, from 20 to 0, rather than by 2 a frame.
    EXPECT_EQ(Drive(PAD_RIGHT_FACE), 1);
    EXPECT_EQ(TankSeats[0], nullptr);
    EXPECT_EQ(DismountLatch[0], 1);
    EXPECT_EQ(MountCooldown[0], MOUNT_COOLDOWN);
    EXPECT_EQ(tankBrain.placementFlags & PLACEMENT_STEERED_BY_PLAYER0, 0u);
    EXPECT_FALSE(p->flags & ACTOR_NO_CONTROL);
    EXPECT_EQ(p->padHeld, 0u);
    // The mask covers the ridden index, the pose and world flags and the rest of the low byte
    // except 0x40, which a dismount may leave set.
    EXPECT_EQ(Body(0).flags & 0xbf, 0u);
    const int32_t* z5 = hitzone_GetPosition(kTank, 5);
    EXPECT_EQ(Body(0).positionInt.x, z5[0] + (math_Sin(Body(0).angles[1]) >> 5));
    EXPECT_EQ(Body(0).positionInt.y, z5[1] + 128);
    // Nobody left: the tank stops and forgets it is driven.
    EXPECT_EQ(TankSpeed, 0);
    EXPECT_EQ(TankSlot, 0);
    EXPECT_EQ(Body(kTank).inputSpeed.z, 0.0f);
    // With no rider flags at all it is done at once.
    EXPECT_EQ(Drive(0), 1);
}

TEST_F(VehicleTest, TankGunnerWithoutADriverTakesTheDriversSeat)
{
    Board();
    // Only the driver presses the button. Within that same call the gunner moves to seat 0 and
    // seat 1 is emptied, so the tank still counts as driven and TankSlot stays set.
    actor_Slots[0].padHeld = PAD_RIGHT_FACE;
    vehicle_TankDrive(pads, &actor_Slots[kTank]);
    EXPECT_EQ(TankSeats[0], &actor_Slots[1]);
    EXPECT_EQ(TankSeats[1], nullptr);
    EXPECT_EQ(TankSlot, kTank + 1);
}

TEST_F(VehicleTest, TankGunTimers)
{
    Board();
    // Counts what is in flight, not what was fired this frame. The earlier shots are still listed,
    // so the totals below add up.
    auto count = [](int type) {
        int n = 0;
        for (Projectile* p : Flying())
            n += p->type == type;
        return n;
    };
    // The main gun reloads over 64 frames; the gunner fires it.
    for (int f = 0; f < 64; ++f)
        Drive(0, PAD_TOP);
    EXPECT_EQ(count(2), 1);
    for (Projectile* p : Flying()) {
        if (p->type == 2) {
            EXPECT_EQ(p->owner, &actor_Slots[1]);
        }
    }
    Drive(0, PAD_TOP);
    EXPECT_EQ(count(2), 2);
    // The timer is set to 2048 on firing and loses 32 in the same frame. It therefore reaches 0
    // after 64 frames, and the shot comes on the 65th.
    EXPECT_EQ(Body(kTank).modeTimer, 2048 - 32);
    // The side guns, two bolts of the driver's every 24 frames held.
    Drive(0, PAD_LEFT_FACE);
    EXPECT_EQ(count(3), 2);
    // 49152 over 24 frames is 2048 a frame. This timer is still full after the firing frame, so 23
    // more frames leave 2048 and the next one fires.
    EXPECT_EQ(TankTimers[2], 49152);
    for (int f = 0; f < 23; ++f)
        Drive(0, PAD_LEFT_FACE);
    EXPECT_EQ(count(3), 2);
    Drive(0, PAD_LEFT_FACE);
    EXPECT_EQ(count(3), 4);
    for (Projectile* p : Flying()) {
        if (p->type == 3) {
            EXPECT_EQ(p->owner, &actor_Slots[0]);
        }
    }
    // The mortar, two every 8 frames held.
    for (int f = 0; f < 9; ++f)
        Drive(0, PAD_BOTTOM);
    // Nine frames are enough for two pairs: one on the first frame and one on the ninth.
    EXPECT_EQ(count(4), 4);
}

TEST_F(VehicleTest, SideGunsWithoutATargetSettleOnlyWhileBeyondTheirSteps)
{
    Board();
    struct Case {
        int16_t pitch, yaw, pitchAfter, yawAfter;
    } cases[] = {
        {20, 10, 12, 6},       // beyond 8 and 4: back by 8 and 4
        {8, 4, 8, 4},          // at the steps: left alone
        {5, 3, 5, 3},          // within them: left alone
        {4090, 4093, 4090, 4093},
        {4080, 4086, 4088, 4090},
    };
    // Angles run from 0 to 4095, so 4080 stands for -16 and goes up by 8 to 4088, and 4086 for -10
    // goes up by 4 to 4090. Stepping only when beyond the step size keeps a gun from swinging past
    // centre and back.
    for (const Case& c : cases) {
        for (int zone : {8, 7}) {
            hitzone_Get(kTank, zone)->restAngles[0] = c.pitch;
            hitzone_Get(kTank, zone)->restAngles[1] = c.yaw;
        }
        Drive(0, 0);
        // Settling happens only for a gun without a target, so the angles checked below mean
        // nothing unless both targets are empty.
        ASSERT_EQ(TankTargets[0], nullptr);
        ASSERT_EQ(TankTargets[1], nullptr);
        for (int zone : {8, 7}) {
            EXPECT_EQ(hitzone_Get(kTank, zone)->restAngles[0], c.pitchAfter) << c.pitch << " zone " << zone;
            EXPECT_EQ(hitzone_Get(kTank, zone)->restAngles[1], c.yawAfter) << c.yaw << " zone " << zone;
        }
    }
}

TEST_F(VehicleTest, TankTurretTurnsByTheGunnersShoulderButtons)
{
    Board();
    ModelPart* turret = hitzone_Get(kTank, 9);
    Drive(0, PAD_L1);  // starts its sound
    EXPECT_EQ(turret->restAngles[1], 0);
    Drive(0, PAD_L1, 3);
    // 16 a frame. Five frames the other way then take 48 to -32, stored as 4064.
    EXPECT_EQ(turret->restAngles[1], 48);
    // Its sound still runs: the other way at once.
    Drive(0, PAD_R1, 5);
    EXPECT_EQ(turret->restAngles[1], 4096 - 32);
    // Both held: the turret turns back as the tank turns, keeping its aim.
    Drive(PAD_LEFT, PAD_L1 | PAD_R1, 2);
    // The tank turns by 12 in each of the two frames and the turret takes the same amount off its
    // own angle, so the direction it points in the world does not change.
    EXPECT_EQ(turret->restAngles[1], 4096 - 32 - 24);
    // Let go and pressed again: the sound first.
    Drive(0, 0);
    Drive(0, PAD_L1);
    EXPECT_EQ(turret->restAngles[1], 4096 - 32 - 24);
}

TEST_F(VehicleTest, TurretTurnsToTheDrivenTankAndFiresWhenNear)
{
    TankSlot = kTank + 1;
    Place(kTurret, 0, 0, 0);
    Place(kTank, 0, 0, 1000);
    // Place moves the bodies without touching remembered distances, so these are dropped before
    // the turret measures how far off the tank is.
    actor_ResetDistanceCache();
    ModelPart* turret = hitzone_Get(kTurret, 9);
    // Place puts zone 9 at x = 90. Moving it to 0 sets the tank straight ahead, so the angle to
    // reach is exactly 0.
    turret->worldPosition[0] = 0;
    turret->restAngles[1] = 200;
    ActorRecord* t = &actor_Slots[kTurret];
    Body(kTurret).flags |= BODY_HEADING_LOCKED;
    int fired = -1;
    for (int f = 0; f < 40 && fired < 0; ++f) {
        EXPECT_EQ(vehicle_TurretAim(pads, t), -1);
        if (!Flying().empty())
            fired = f;
    }
    EXPECT_FALSE(Body(kTurret).flags & BODY_HEADING_LOCKED);
    EXPECT_TRUE(turret->flags & ZONE_OFFSET_SET);
    // 6 a frame toward the tank; the shot once within 32 of it.
    EXPECT_EQ(fired, 29);
    // The reload loses its first 2048 in the frame of the shot; at that rate the whole of it lasts
    // 120 frames.
    EXPECT_EQ(Body(kTurret).modeTimer, 245760 - 2048);
    EXPECT_EQ(Flying()[0]->owner, t);
    EXPECT_EQ(Flying()[0]->type, 2);
    // Beyond 2048 it aims but does not fire.
    Fresh();
    TankSlot = kTank + 1;
    Place(kTurret, 0, 0, 0);
    Place(kTank, 0, 0, 3000);
    actor_ResetDistanceCache();
    hitzone_Get(kTurret, 9)->worldPosition[0] = 0;
    for (int f = 0; f < 10; ++f)
        vehicle_TurretAim(pads, t);
    EXPECT_TRUE(Flying().empty());
}

TEST_F(VehicleTest, BladesSpinUntilMarkedThenSlowToAStop)
{
    const int32_t near[3] = {Body(kBladeA).positionInt.x + 10, 0, 0};
    ActorRecord* a = &actor_Slots[kBladeA];
    Body(kBladeA).angles[1] = 0;
    EXPECT_EQ(vehicle_SpinBlades(pads, a), 0);
    EXPECT_EQ(Body(kBladeA).angles[1], 96);
    EXPECT_TRUE(hitzone_TestFlags(kBladeA, 0, ZONE_OFFSET_SET));
    // The nearest unmarked one is marked; then the other.
    actor_MarkNearestKind76(near);
    EXPECT_EQ(Body(kBladeA).modeTimer, 1);
    EXPECT_EQ(Body(kBladeB).modeTimer, 0);
    actor_MarkNearestKind76(near);
    EXPECT_EQ(Body(kBladeB).modeTimer, 1);
    // A marked blade slows by a step a frame and stays still at 192.
    int32_t last = Body(kBladeA).angles[1];
    int frames = 0;
    // Each step is half of what is left up to 192, against 96 a frame for an unmarked blade. The
    // timer starts at 1, so 190 calls still turn the blade and the 191st adds nothing. The bound
    // of 400 ends the loop if the blade never stops.
    for (; frames < 400; ++frames) {
        vehicle_SpinBlades(pads, a);
        if (Body(kBladeA).angles[1] == last)
            break;
        last = Body(kBladeA).angles[1];
    }
    EXPECT_EQ(Body(kBladeA).modeTimer, 192);
    EXPECT_EQ(frames, 190);  // the last step, 1 x 0.5, is nothing
    vehicle_SpinBlades(pads, a);
    EXPECT_EQ(Body(kBladeA).angles[1], last);
}

TEST_F(VehicleTest, StreetsCountdownKillsBothPlayers)
{
    game_SetHealth(0, 200);
    game_SetHealth(1, 100);
    Body(0).flags = Body(1).flags = 0xff;
    // Each call takes off 2048, so the first leaves the players alone and the second reaches 0 and
    // kills them.
    StreetsCountdown = 4096;
    vehicle_StreetsEnding();
    EXPECT_EQ(StreetsCountdown, 2048);
    EXPECT_EQ(game_GetHealth(0), 200);
    vehicle_StreetsEnding();
    EXPECT_EQ(StreetsCountdown, 0);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(game_GetHealth(p), 0) << p;
        EXPECT_TRUE(actor_Slots[p].object->flagWord & OBJECT_GONE) << p;
        // Starting from 0xff, only 0x40 survives, the same bit that the dismount check leaves out.
        EXPECT_EQ(Body(p).flags, 0x40u) << p;
    }
    EXPECT_EQ(game_Record.OptionBits & 0x60, 0x60u);
    // Not running: nothing happens.
    game_Record.OptionBits = 0;
    vehicle_StreetsEnding();
    EXPECT_EQ(game_Record.OptionBits, 0u);
}

// The main gun's and the side guns' shots spawn their effects at the aim
// point; the mortar's shells at themselves.
TEST_F(VehicleTest, OnlyTheTanksGunsAimTheirEffects)
{
    Board();
    // 64 frames are more than any of the three reloads needs, so each type should appear. The
    // range checks below also keep the index within seen.
    for (int f = 0; f < 64; ++f)
        Drive(0, PAD_TOP | PAD_LEFT_FACE | PAD_BOTTOM);
    int seen[5] = {};
    for (Projectile* p : Flying()) {
        ASSERT_GE(p->type, 2);
        ASSERT_LE(p->type, 4);
        ++seen[p->type];
        EXPECT_EQ((p->flags & SHOT_AT_AIM) != 0, p->type != 4) << "type " << p->type;
    }
    for (int type : {2, 3, 4})
        EXPECT_GT(seen[type], 0) << "type " << type;
}

TEST_F(VehicleTest, RiderTakesThePoseOfTheBodyItRides)
{
    Body(kPlatform).angles[1] = 777;
    Body(kPlatform).moveVector = FloatVector{1, 2, 3};
    Body(0).flags = (Body(0).flags & ~0x1fu) | BODY_COPY_POSE | kPlatform;
    vehicle_CopyRiderPose(0);
    EXPECT_EQ(Body(0).position.x, Body(kPlatform).position.x);
    EXPECT_EQ(Body(0).angles[1], 777);
    EXPECT_EQ(Body(0).moveVector.z, 3.0f);
    // Not while dying, nor without the flag.
    Body(1).flags = (Body(1).flags & ~0x1fu) | BODY_COPY_POSE | kPlatform;
    actor_Slots[1].flags |= ACTOR_DYING;
    vehicle_CopyRiderPose(1);
    EXPECT_NE(Body(1).angles[1], 777);
    // An attach field past the 20 bodies copies nothing.
    for (uint32_t ridden : {20u, 31u}) {
        Body(0).flags = (Body(0).flags & ~0x1fu) | BODY_COPY_POSE | ridden;
        Body(0).angles[1] = 5;
        vehicle_CopyRiderPose(0);
        EXPECT_EQ(Body(0).angles[1], 5) << ridden;
    }
}

TEST_F(VehicleTest, ClampSteeringTurnsTheYawBackByFour)
{
    ModelPart* z = hitzone_Get(kTank, 8);
    // Unlike the side guns' settling, a yaw closer than one step goes straight to 0, as 3 does.
    // 4090 stands for -6 and moves up to 4094, which is -2.
    for (const auto& [from, to] : {std::pair{100, 96}, std::pair{3, 0}, std::pair{4090, 4094}, std::pair{0, 0}}) {
        z->restAngles[1] = (int16_t)from;
        vehicle_ClampSteering(z);
        EXPECT_EQ(z->restAngles[1], to) << from;
    }
}

}  // namespace
