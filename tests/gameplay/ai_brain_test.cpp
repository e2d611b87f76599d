// The enemy brains and the scripted move behaviours, on enemies made with
// the set-up of their type from a model with zones 0 to 15.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actor.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "camera.h"
#include "effects.h"
#include "filesys.h"
#include "force.h"
#include "frontend/effect.h"
#include "game.h"
#include "heap.h"
#include "hitzone.h"
#include "host/save.h"
#include "host/texture.h"
#include "level.h"
#include "levelfile.h"
#include "loader.h"
#include "maths.h"
#include "memory.h"
#include "model.h"
#include "shot.h"
#include "world.h"
#include "support/effect_files.h"
#include "support/fresh_tables.h"
#include "support/level_tree.h"
#include "support/models.h"

namespace {

// Zones 0 to `zones` - 1, each a small cube on the one before.
Bytes ZoneModel(int zones)
{
    // Zone n lives in part n + 1. Part 0 keeps the ModelPartSpec defaults, and the chain of
    // children runs from part 1 to part `zones`, whose list stays empty.
    std::vector<ModelPartSpec> parts(zones + 1);
    for (int i = 1; i <= zones; ++i) {
        parts[i] = PaintedCube("zone" + std::to_string(i - 1), ZonePartId(i - 1), 10, 0x808080);
        // The first zone sits at the start of the chain, the later ones 20 up from their parent:
        // zone 3 of an unposed model is 60 above zone 0.
        parts[i].offset[1] = i == 1 ? 0 : 20;
        if (i < zones)
            parts[i].children = {i + 1};
    }
    return WriteModel(parts);
}

// Builds a level state by hand with two players in slots 0 and 1, then lets a test make one enemy
// and call its brain directly, without a game loop. Everything a brain reads (clock, pulses,
// secret bits, placement) is therefore what SetUp or the test wrote.
class AiBrainTest : public ::testing::Test {
protected:
    // Members, not locals, because actors and players hold pointers into these buffers. The code
    // passes data() + 4 and size - 4 to the engine, leaving out the first four bytes of the file.
    Bytes modelFile = ZoneModel(16);
    Bytes smallFile = ZoneModel(3);
    Bytes setFile = SampleAnimSet().set;  // a copy: the moves change in play
    // Zeroed records for the whole projectile table. SetUp fills just the types it lists, and a
    // test that needs another one must fill it and copy the table again.
    std::vector<Bytes> types = std::vector<Bytes>(PROJECTILE_RECORDS, Bytes(PROJECTILE_RECORD_BYTES, 0));
    // The raw placement behind `brain.placement`. A test sets a placement field by writing its
    // byte here, as the rider test does with byte 4.
    uint8_t placementBytes[248] = {};
    // One brain record shared by the enemies of a test: Enemy() points it at the actor made last.
    // SetUp does not clear it, but raises BrainResetPulse, on which the boss brain empties its
    // counters.
    AiBrain brain{};

    // Runs before each test and is also called by tests between their cases, so it must bring back
    // every global that a case changes. An ASSERT that fails in such a direct call leaves SetUp
    // but not the test.
    void SetUp() override
    {
        // The memory pools are rebuilt before anything else, since the heap, actors and effects
        // set up further down depend on them.
        memory_UninstallAllForTesting();
        memory_Init();
        ForgetEffectFiles(); // they were in the pools
        heap_Init();
        effect_ResetLists();
        std::memset(&level_Record, 0, sizeof level_Record);
        world_ClearGrid();
        LevelId = 1;
        game_Record = GameRecord{};
        // Set before the players are made and after the whole record is reset, which would
        // otherwise put the count back to its default.
        game_Record.PlayerCount = 2;
        game_Record.ActiveLevelId = 1;
        save_Options = save_DefaultOptions;
        std::memset(SecretBits, 0, sizeof SecretBits);
        GameClock = 1000;
        math_SeedRand(1);
        // Both pulses are up, as at a level start, so that brains with state of their own begin
        // afresh. The brains take a pulse down themselves: see the loader robot and boss tests.
        LevelResetPulse = 1;
        BrainResetPulse = 1;
        ASSERT_EQ(model_CheckFile(modelFile.data() + 4, (int32_t)modelFile.size() - 4), 1);
        ASSERT_EQ(model_CheckFile(smallFile.data() + 4, (int32_t)smallFile.size() - 4), 1);
        // Emptying the actor tables here gives the players slots 0 and 1 and the first enemy slot
        // 2, which the rider test asserts.
        ResetActorTables();
        ASSERT_EQ(anim_RegisterSet((uint8_t*)setFile.data() + 4, (int32_t)setFile.size() - 4), 1);
        game_FillBehaviourTable();
        // Two players, far from everything.
        for (int s = 0; s < 2; ++s) {
            ActorRecord* p = loader_CreateActor(s, 0, modelFile.data() + 4, (uint8_t*)setFile.data() + 4, nullptr);
            ASSERT_NE(p, nullptr);
            // With 1000 points a hit can be read off exactly: the transport's crush of 255 leaves
            // 745.
            game_SetMaxHealth(p->statRow, 1000);
            game_SetHealth(p->statRow, 1000);
            // Player 1 goes to x 20000 and player 2 to 23000, out of reach of an enemy at the
            // origin until a test moves them.
            Place(p, 20000 + 3000 * s, 0, 0);
        }
        // One plain shot description, shared by the four types filled in below.
        ProjectileFields f;
        f.rng = 10;
        f.rad = 10;
        f.len = 8;
        f.wid = 2;
        f.spr = 3;
        f.spd = 16;
        for (int t : {1, 7, 8, 14})
            types[t] = ProjectileTypeRecord(f);
        // The copy takes the size of the destination, so `types` has to keep its full
        // PROJECTILE_RECORDS entries.
        const Bytes table = WriteRecordTable(types, PROJECTILE_RECORD_BYTES);
        std::memcpy(filesys_ProjectileTable, table.data(), sizeof filesys_ProjectileTable);
        // The placement refers to the member bytes, so later writes to `placementBytes` are seen
        // by the brain without setting it again.
        brain.placement = EnemyPlacement{placementBytes, sizeof placementBytes};
    }
    // Leaves no grid entries, level number or raised pulse behind for tests that run later in the
    // same program.
    void TearDown() override
    {
        world_ClearGrid();
        LevelId = 0;
        LevelResetPulse = BrainResetPulse = 0;
    }

    // An enemy of the type with its brain record; small: zones 0 to 2 only.
    ActorRecord* Enemy(int32_t type, bool small = false)
    {
        // The small model serves tests of missing zones: asking it for zone 3 or above yields
        // null.
        uint8_t* m = (small ? smallFile : modelFile).data() + 4;
        ObjectRecord* o = actor_CreateModelObject(small ? "small" : "enemy", m, -1);
        if (!o)
            return nullptr;
        // The player for the animation set and the body are attached before the slot is allocated,
        // because the type set-up that runs with the slot works on the finished object.
        anim_AttachPlayer(o, (uint8_t*)setFile.data() + 4, o->links[LINK_MODEL]);
        actor_AttachBody(o);
        ActorRecord* a = actor_AllocSlot(o, type, ai_SetupEnemyType);
        actor_LoadEventTable(a, (uint8_t*)setFile.data() + 4);
        // Replaces whatever brain the actor had with the fixture's. Of two enemies in one test,
        // both point to this record, but brain.actor names the later one.
        a->brain = &brain;
        brain.actor = a;
        Place(a, 0, 0, 0);
        return a;
    }
    // The body and every zone of the actor at the point (zone n n units up).
    static void Place(ActorRecord* a, int32_t x, int32_t y, int32_t z)
    {
        actor_SetPosition(a, x, y, z);
        // Zones the model does not have come back null and are skipped, which lets the same helper
        // place the small model.
        for (int zone = 0; zone < HITZONE_ZONES; ++zone)
            if (ModelPart* p = hitzone_Get(a->slot, zone)) {
                p->worldPosition[0] = x;
                p->worldPosition[1] = y + zone;
                p->worldPosition[2] = z;
            }
        // Distances cached before the move would otherwise still be used by the next brain call.
        actor_ResetDistanceCache();
    }
    // Calls a behaviour with both pad words at zero. A test that needs buttons writes padHeld of
    // the player's slot instead.
    static int32_t Call(BehaviourFn f, ActorRecord* a)
    {
        uint32_t pads[2] = {0, 0};
        return f(pads, a);
    }
    // The move at frame f of its animation.
    static void AtFrame(ActorRecord* a, int32_t move, int32_t f)
    {
        ASSERT_TRUE(anim_Play(a, ai_Move(a, move)));
        AnimPlayer* p = anim_PlayerOf(a);
        ASSERT_NE(p->current, nullptr);
        // Frames are counted from the start frame of the animation and kept with 12 fraction bits:
        // start frame 10 and f = 2 give 12 << 12 = 49152.
        p->frame = (p->current->dir->startFrame() + f) << 12;
        a->currentMove = (int16_t)move;
    }
    // Counts the objects in the effect lists whose behaviour is shot_Update, so sprites and other
    // effects do not add to the number.
    static int32_t LiveShots()
    {
        int32_t n = 0;
        // A shot may be in any of the lists, so all are walked; the comparison adds 1 for a shot
        // and 0 for anything else.
        for (ListHeader& l : EffectObjectLists)
            for (EffectObject* o = (EffectObject*)l.head; o; o = (EffectObject*)o->next)
                n += o->behaviour == shot_Update;
        return n;
    }
};

// Pins the return value of each listed brain for a plain enemy. The two riding beast rows differ
// in the level alone: -1 on level 12, 1 elsewhere.
TEST_F(AiBrainTest, BrainAnswers)
{
    struct Case {
        const char* what;
        int32_t type;
        int32_t level;
        BehaviourFn brain;
        int32_t answer;
    } cases[] = {
        {"null brain", 50, 1, ai_NullBrain, 0},
        {"pit creature", 73, 1, ai_PitCreatureBrain, 1},
        {"respawn only", 26, 1, ai_RespawnOnlyBrain, -1},
        {"worm", 77, 1, ai_WormBrain, -1},
        {"riding beast off its race", 25, 1, ai_RidingBeastBrain, 1},
        {"riding beast in its race", 25, 12, ai_RidingBeastBrain, -1},
        {"desert beast", 40, 1, ai_DesertBeastBrain, -1},
        {"loader robot", 30, 1, ai_LoaderRobotBrain, -1},
        {"boss", 9, 1, ai_BossBrain, -1},
        {"troop transport", 31, 1, ai_TroopTransportBrain, -1},
        {"robot fighter", 47, 1, ai_RobotFighterBrain, -1},
        {"mercenary", 51, 1, ai_MercenaryBrain, -1},
        {"walker", 41, 1, ai_GunTurretBrain, -1},
        {"companion held on level 13", 10, 13, ai_CompanionBrain, -1},
    };
    for (const Case& c : cases) {
        SetUp();
        // The level goes in after SetUp, which puts it back to 1, and before the enemy is made, so
        // that set-up and brain see the same level.
        LevelId = c.level;
        ActorRecord* a = Enemy(c.type);
        ASSERT_NE(a, nullptr) << c.what;
        // The function comes from the table, not from the actor, so this loop checks the answers
        // and the lines after it check which brain the type set-up chose.
        EXPECT_EQ(Call(c.brain, a), c.answer) << c.what;
    }
    // The set-up installs each brain by type.
    SetUp();
    EXPECT_EQ(Enemy(73)->behaviourC, ai_PitCreatureBrain);
    EXPECT_EQ(Enemy(31)->behaviourC, ai_TroopTransportBrain);
    EXPECT_EQ(Enemy(11)->behaviourC, ai_NullBrain);
}

TEST_F(AiBrainTest, PitCreatureIsDeadly)
{
    ActorRecord* a = Enemy(73);
    EXPECT_EQ(Call(a->behaviourC, a), 1);
    // Besides the answer 1, the brain must leave the 0x40 mark in flags2.
    EXPECT_TRUE(a->flags2 & 0x40);
}

// The reach is a box, not a sphere: (512, -512, 512) lies about 887 away and is still crushed,
// while 513 along one axis alone escapes.
TEST_F(AiBrainTest, TroopTransportCrushesWithin512OnEveryAxis)
{
    struct Case {
        int32_t x, y, z;
        int32_t health;
    } cases[] = {{512, -512, 512, 745}, {513, 0, 0, 1000}, {0, 0, -513, 1000}, {-300, 100, 0, 745}};
    for (const Case& c : cases) {
        SetUp();
        ActorRecord* a = Enemy(31);
        // The transport stands away from the origin, so a check on absolute instead of relative
        // coordinates would fail here.
        Place(a, 1000, 0, 1000);
        Place(&actor_Slots[0], 1000 + c.x, c.y, 1000 + c.z);
        // Player 2 stays at x 23000; its health is noted before the call to show that the crush
        // takes nothing from a player out of reach.
        const int32_t other = game_GetHealth(1);
        Call(a->behaviourC, a);
        EXPECT_EQ(game_GetHealth(0), c.health) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(game_GetHealth(1), other);
    }
}

// Player 1 as the holder sets bit 50, any other holder in the table sets bit 51, and no holder
// sets neither. SetUp clears the bits, so a case cannot inherit them.
TEST_F(AiBrainTest, CompanionOnLevel13MarksItsHolder)
{
    struct Case {
        const char* what;
        int32_t holder;  // -1 not held
        bool bit50, bit51;
    } cases[] = {
        {"not held", -1, false, false},
        {"held by player 1", 0, true, false},
        {"held by player 2", 1, false, true},
        {"held by an enemy", 2, false, true},
    };
    for (const Case& c : cases) {
        SetUp();
        LevelId = 13;
        // The holding enemy is made before the companion, because Enemy() hands the shared brain
        // to the last actor made.
        ActorRecord* holder = c.holder == 2 ? Enemy(50) : c.holder >= 0 ? &actor_Slots[c.holder] : nullptr;
        ActorRecord* a = Enemy(10);
        if (holder) {
            // Being held takes two things, the 0x800 flag and the holder as opponent.
            a->flags |= 0x800;
            a->opponent = holder;
        }
        EXPECT_EQ(Call(a->behaviourC, a), -1) << c.what;
        EXPECT_EQ(game_TestSecretBit(50) != 0, c.bit50) << c.what;
        EXPECT_EQ(game_TestSecretBit(51) != 0, c.bit51) << c.what;
    }
}

// Outside level 13 the companion steers the fixed camera: mode 6 with its own position as target,
// until bit 33 is set with one player left, when it answers 1 and goes back to mode 1.
TEST_F(AiBrainTest, CompanionElsewhereKeepsTheCameraTarget)
{
    ActorRecord* a = Enemy(79);
    Place(a, 70000, 5, -6);
    game_SetSecretBit(32);
    EXPECT_EQ(Call(a->behaviourC, a), -1);  // a player plays on
    // The target holds 16 bits, so x = 70000 is stored as 70000 - 65536 = 4464.
    EXPECT_EQ(FixedCameraTarget[0], (int16_t)70000);
    EXPECT_EQ(FixedCameraTarget[2], -6);
    EXPECT_EQ(camera_GetMode(), 6);
    game_SetSecretBit(33);
    game_Record.PlayerCount = 1;
    EXPECT_EQ(Call(a->behaviourC, a), 1);
    EXPECT_EQ(camera_GetMode(), 1);
}

TEST_F(AiBrainTest, RiderAlternatingButtonsReachesTopSpeedIn16Frames)
{
    LevelId = 12;
    // The scheme decides which buttons count as boosts, so it is fixed here and not left to the
    // default options.
    save_Options.controlScheme[0] = 0;  // boosts by 0x80 and 0x20
    placementBytes[4] = 1;  // initial state 1: the speed drives the beast
    ActorRecord* beast = Enemy(33);
    // The players hold slots 0 and 1; the beast must be the first enemy.
    ASSERT_EQ(beast->slot, 2);
    AnimPlayer* p = anim_PlayerOf(beast);
    actor_Slots[0].padHeld = 0x80;
    Call(beast->behaviourC, beast);  // the first press only marks the button
    // The value that drives the beast is kept in the placement's leash and is still 0 after the
    // first press.
    EXPECT_EQ(brain.placement.leash(), 0);
    EXPECT_TRUE(actor_Slots[0].flags & 0x80);
    EXPECT_EQ(camera_GetMode(), 6);
    for (int f = 1; f <= 16; ++f) {
        // Odd frames press 0x20 and even ones 0x80. Starting with 0x20 matters, as 0x80 was the
        // button marked before the loop.
        actor_Slots[0].padHeld = (f & 1) ? 0x20 : 0x80;
        Call(beast->behaviourC, beast);
        // Each boost adds 4, but the animation gets the value from before it: frame 1 shows 16 *
        // 128 = 2048, frame 16 shows 76 * 128 = 9728, and the last boost appears one call later as
        // 80 * 128.
        EXPECT_EQ(p->speed, (16 + 4 * (f - 1)) * 128) << f;  // the speed of the frame before
    }
    // Frame 16 was even and so ended on 0x80; setting it again means the button stays down.
    actor_Slots[0].padHeld = 0x80;  // held, not pressed again: no boost
    Call(beast->behaviourC, beast);
    EXPECT_EQ(p->speed, 80 * 128);  // 16 frames of boosts: the top
    // Without a boost the speed falls by 8 every 13 frames.
    Call(beast->behaviourC, beast);
    EXPECT_EQ(p->speed, 72 * 128);
    // The fall is shown one call late as well, so the next step, from 72 to 64, appears on the
    // thirteenth call.
    for (int f = 0; f < 13; ++f)
        Call(beast->behaviourC, beast);
    EXPECT_EQ(p->speed, 64 * 128);
}

// Move 75 throws off zone 2 with an upward speed of 64, move 74 throws off zone 5 with 32. Which
// arms are gone is remembered by the brain, not read from the part flags.
TEST_F(AiBrainTest, LoaderRobotDetachesEachArmOncePerLevel)
{
    ActorRecord* a = Enemy(30);
    ModelPart* left = hitzone_Get(a->slot, 2);
    ModelPart* right = hitzone_Get(a->slot, 5);
    AtFrame(a, 75, 0);
    Call(a->behaviourC, a);
    EXPECT_TRUE(left->flags & PART_DEBRIS);
    EXPECT_EQ(left->debrisVelocity[1], 64);
    EXPECT_FALSE(right->flags & PART_DEBRIS);
    // The flag is taken away by hand so that a second throw in the same level would show.
    left->flags &= ~PART_DEBRIS;
    Call(a->behaviourC, a);
    EXPECT_FALSE(left->flags & PART_DEBRIS);  // only once
    AtFrame(a, 74, 0);
    Call(a->behaviourC, a);
    EXPECT_TRUE(right->flags & PART_DEBRIS);
    EXPECT_EQ(right->debrisVelocity[1], 32);
    // A new level: both arms are whole again.
    LevelResetPulse = 1;
    AtFrame(a, 75, 0);
    Call(a->behaviourC, a);
    EXPECT_TRUE(left->flags & PART_DEBRIS);
    // The robot's brain has used up the pulse, so the arms are made whole once per level start and
    // not on every frame.
    EXPECT_EQ(LevelResetPulse, 0);
}

TEST_F(AiBrainTest, LoaderRobotGrabAndMissingZones)
{
    ActorRecord* a = Enemy(30);
    Place(&actor_Slots[0], 100, 0, 0);
    // Only the hand zone is moved to x = 40. The player stands at 100, so an x of 40 afterwards
    // can only come from that zone.
    hitzone_Get(a->slot, 4)->worldPosition[0] = 40;
    AtFrame(a, 73, 12);
    Call(a->behaviourC, a);
    EXPECT_EQ(body_OfActor(&actor_Slots[0])->positionInt.x, 40);
    // Both bits, 0x800 and 0x1, must be set on the grabbed player, hence the comparison with the
    // full mask.
    EXPECT_EQ(actor_Slots[0].flags & 0x801, 0x801u);
    EXPECT_EQ(a->opponent, &actor_Slots[0]) << "the nearer player becomes its target";

    // With player 2 the nearer, it is the one grabbed.
    SetUp();
    a = Enemy(30);
    Place(&actor_Slots[0], 100, 0, 0);
    Place(&actor_Slots[1], 0, 0, 60);
    // The robot starts out aiming at player 1, 100 away. Player 2 is 60 away, so the change of
    // opponent shows that the choice is made anew from the distances.
    a->opponent = &actor_Slots[0];
    hitzone_Get(a->slot, 4)->worldPosition[0] = 40;
    AtFrame(a, 73, 12);
    Call(a->behaviourC, a);
    EXPECT_EQ(a->opponent, &actor_Slots[1]);
    EXPECT_EQ(body_OfActor(&actor_Slots[1])->positionInt.x, 40);
    EXPECT_EQ(body_OfActor(&actor_Slots[0])->positionInt.x, 100);

    // A robot whose model lacks the hand zone and the arms: those steps are skipped.
    SetUp();
    // The small model ends at zone 2, so both the hand, zone 4, and the arm of move 74, zone 5,
    // are missing. The grab must leave the player at 100.
    ActorRecord* s = Enemy(30, true);
    Place(&actor_Slots[0], 100, 0, 0);
    AtFrame(s, 73, 12);
    EXPECT_EQ(Call(s->behaviourC, s), -1);
    EXPECT_EQ(body_OfActor(&actor_Slots[0])->positionInt.x, 100);
    AtFrame(s, 74, 0);
    EXPECT_EQ(Call(s->behaviourC, s), -1);
}

TEST_F(AiBrainTest, BossOnLevel5SetsItsCounterAfterSixtySeconds)
{
    LevelId = 5;
    ActorRecord* a = Enemy(9);
    // The clock runs 256 per frame, so 3600 frames are sixty seconds at 60 frames a second. The
    // loop makes 3601 calls, the last with exactly 3600 * 256 gone by and the counter still 0; the
    // next call passes the limit.
    for (int f = 0; f <= 3600; ++f) {
        Call(a->behaviourC, a);
        GameClock += 256;
    }
    EXPECT_EQ(brain.counters[0], 0);
    Call(a->behaviourC, a);
    EXPECT_EQ(brain.counters[0], 10);
    EXPECT_EQ(ai_BossTimerShown, 1);
}

// Counter 2 rises by one for each call with an attack active and sinks by one while the boss
// stands in move 0, so five attacking calls and one idle call leave 4.
TEST_F(AiBrainTest, BossStunMeterAndTheResetRule)
{
    ActorRecord* a = Enemy(43);
    a->attackActive = 1;
    for (int f = 0; f < 5; ++f)
        Call(a->behaviourC, a);
    EXPECT_EQ(brain.counters[2], 5);
    a->attackActive = 0;
    a->currentMove = 0;
    Call(a->behaviourC, a);
    EXPECT_EQ(brain.counters[2], 4);
    // The brain pulse clears the block: the meter starts again from 0.
    BrainResetPulse = 1;
    Call(a->behaviourC, a);
    // The attack flag is still off here. The cleared meter stays at 0 and does not sink to -1,
    // which is kept as the sign to restart.
    EXPECT_EQ(brain.counters[2], 0);
    EXPECT_EQ(BrainResetPulse, 0);
    // Counter 2 at -1 restarts the meter.
    a->attackActive = 1;
    Call(a->behaviourC, a);
    brain.counters[2] = -1;
    Call(a->behaviourC, a);
    // The restart and the count for the active attack happen in the same call, giving 0 + 1.
    EXPECT_EQ(brain.counters[2], 1);
    // Lock-on follows bit 42.
    game_SetSecretBit(42);
    // The lock-on copies the present opponent into `target`, so player 2 is chosen here to tell it
    // from a default.
    a->opponent = &actor_Slots[1];
    Call(a->behaviourC, a);
    EXPECT_TRUE(a->flags & 0x400000);
    EXPECT_EQ(a->target, &actor_Slots[1]);
    // Its moves take their behaviours.
    EXPECT_EQ(ai_Move(a, 85)->behaviourSlot(), 27);
    EXPECT_EQ(ai_Move(a, 86)->behaviourSlot(), 29);
}

TEST_F(AiBrainTest, GrabNeedsATargetCloseAndAhead)
{
    struct Case {
        const char* what;
        int32_t z;
        uint32_t flags;
        bool target;
        int32_t answer;
    } cases[] = {
        {"close and ahead", 100, 0, true, 1},
        {"beyond 128", 200, 0, true, 0},
        {"no target", 100, 0, false, 0},
        {"airborne", 100, 0x1, true, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        ActorRecord* a = Enemy(50);
        // Heading 0 looks along +z, so a player at positive z is ahead of the enemy.
        actor_SetHeading(a, 0);
        Place(&actor_Slots[0], 0, 0, c.z);
        a->flags |= c.flags;
        a->opponent = c.target ? &actor_Slots[0] : nullptr;
        EXPECT_EQ(Call(force_GrabTarget, a), c.answer) << c.what;
        const bool grabbed = c.answer == 1;
        EXPECT_EQ((actor_Slots[0].flags & 0x801) == 0x801, grabbed) << c.what;
        if (grabbed) {
            // A grab ties both sides together: the enemy goes into move 73, the player gets it as
            // opponent, and move 74, the follow-up, is given behaviour 5 and the value 30 in byte
            // 13.
            EXPECT_EQ(a->currentMove, 73);
            EXPECT_EQ(actor_Slots[0].opponent, a);
            EXPECT_EQ(ai_Move(a, 74)->behaviourSlot(), 5);
            EXPECT_EQ(ai_Move(a, 74)->bytes[13], 30);
        }
    }
}

// Frame 1 answers 0 and fires nothing, frame 2 answers 1 and leaves one live shot; both routines
// keep to this.
TEST_F(AiBrainTest, BodyShotsFromTheSecondFrame)
{
    for (BehaviourFn shot : {force_BodyShotA, force_BodyShotB}) {
        SetUp();
        ActorRecord* a = Enemy(50);
        AtFrame(a, 30, 1);
        EXPECT_EQ(Call(shot, a), 0);
        EXPECT_EQ(LiveShots(), 0);
        AtFrame(a, 30, 2);
        EXPECT_EQ(Call(shot, a), 1);
        EXPECT_EQ(LiveShots(), 1);
    }
}

// An answer of 1 does not mean that a shot was made: it also comes back with no target or a type
// past the table. The answer is 0 only where no zone fires on this frame.
TEST_F(AiBrainTest, MoveShotsNeedATargetAndAType)
{
    struct Case {
        const char* what;
        uint8_t type;
        bool target, whole;
        int32_t answer, shots;
    } cases[] = {
        {"whole model, one shot from zone 0", 1, true, true, 1, 1},
        {"type past the table", 40, true, true, 1, 0},
        {"no target", 1, false, true, 1, 0},
        {"no firing zone this frame", 1, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        ActorRecord* a = Enemy(50);
        AtFrame(a, 30, 0);
        // Byte 48 of a move holds its shot type. SetUp does not restore the animation set, so each
        // case writes the byte for itself.
        ai_Move(a, 30)->bytes[48] = c.type;
        a->opponent = c.target ? &actor_Slots[0] : nullptr;
        ModelInstance* m = (ModelInstance*)a->object->links[LINK_MODEL];
        if (c.whole)
            m->displayFlags |= 0x4;
        // With no trigger bits set, no single zone fires; whether there is a shot then hangs on
        // display flag 0x4, which makes the whole model fire from zone 0.
        m->triggerMask = 0;
        EXPECT_EQ(Call(force_FireMoveShots, a), c.answer) << c.what;
        EXPECT_EQ(LiveShots(), c.shots) << c.what;
    }
}

TEST_F(AiBrainTest, ALightningMoveShotThatFiringFreedIsLeftAlone)
{
    // While the game is frozen firing frees the record at once: the lightning
    // tail must not be written into it (the sanitizer build reports that).
    types[19] = types[1];
    // SetUp has already copied the table, so it must be built and copied again for type 19 to
    // count.
    const Bytes table = WriteRecordTable(types, PROJECTILE_RECORD_BYTES);
    std::memcpy(filesys_ProjectileTable, table.data(), sizeof filesys_ProjectileTable);
    ActorRecord* a = Enemy(50);
    AtFrame(a, 30, 0);
    ai_Move(a, 30)->bytes[48] = 19;
    a->opponent = &actor_Slots[0];
    ((ModelInstance*)a->object->links[LINK_MODEL])->displayFlags |= 0x4;
    game_Record.OptionBits |= OPTION_PAUSED;
    EXPECT_EQ(Call(force_FireMoveShots, a), 1);
    EXPECT_EQ(LiveShots(), 0);
    // The same call with the pause lifted does leave a shot, which shows that the pause, not the
    // set-up, caused the zero before.
    game_Record.OptionBits &= ~OPTION_PAUSED;
    EXPECT_EQ(Call(force_FireMoveShots, a), 1);
    EXPECT_EQ(LiveShots(), 1);
}

// The beam of move 86 strikes on frames 19 to 45, both included; the cases stand on either side of
// both ends.
TEST_F(AiBrainTest, BeamHitsPlayersOnItsFramesOnly)
{
    struct Case {
        int32_t frame;
        bool hit;
    } cases[] = {{18, false}, {19, true}, {45, true}, {46, false}};
    for (const Case& c : cases) {
        SetUp();
        ActorRecord* a = Enemy(9);
        // Zone 13 behind zone 15: the beam runs along +z.
        hitzone_Get(a->slot, 13)->worldPosition[2] = -100;
        Place(&actor_Slots[0], 0, 15, 300);
        AtFrame(a, 86, c.frame);
        // The answer is 0 on hitting frames too, so a hit has to be read from the player's contact
        // count.
        EXPECT_EQ(Call(force_BeamWithCollision, a), 0);
        EXPECT_EQ(actor_Slots[0].contactCount != 0, c.hit) << c.frame;
        // The hit is recorded as a pointer into the projectile table, here to record 6, so it is
        // compared by address.
        if (c.hit)
            EXPECT_EQ(actor_Slots[0].hitShotType, filesys_ProjectileTable + 6 * PROJECTILE_RECORD_BYTES);
        EXPECT_EQ(actor_Slots[1].contactCount, 0);
    }
}

// Bit 0x100 of flags2 asks for the shield and bit 0x10 says that it is up. The brain must follow
// the request even when no memory is left for the shield's elements.
TEST_F(AiBrainTest, MercenaryShieldWithoutItsArray)
{
    ActorRecord* a = Enemy(51);
    a->flags2 |= 0x100;
    // The heap refuses every block: the shield holds without elements.
    while (heap_Alloc(16))
        ;
    EXPECT_EQ(Call(a->behaviourC, a), -1);
    EXPECT_TRUE(a->flags2 & 0x10);
    // A further call with the shield already up must manage without the elements too, before the
    // request is dropped and the shield comes down.
    Call(a->behaviourC, a);
    a->flags2 &= ~0x100u;
    Call(a->behaviourC, a);
    EXPECT_FALSE(a->flags2 & 0x10);
    EXPECT_EQ(ai_Move(a, 65)->behaviourSlot(), 25);
}

// A shield up when the level ends keeps nothing of the old heap: in the next
// level a mercenary raises a shield of its own, and a walker whose brain
// missed the reset pulse has no old shield to take down.
TEST_F(AiBrainTest, ALevelStartForgetsTheShieldsOfTheLastLevel)
{
    // A bare material with a size is enough for the sprites to be created; nothing is drawn.
    MaterialSlot material{};
    material.width = material.height = 64;
    // SetUp does not put this global back, so the old value and the old file count are kept and
    // restored at the end.
    const MaterialHandle savedMaterial = filesys_EffectMaterials[0];
    filesys_EffectMaterials[0] = &material;
    // Two sprite elements, so each use of this file adds two effect objects, the unit in which the
    // counts below are made.
    const Bytes shield = WriteEffectFile({SpriteElement(SpriteFields{}), SpriteElement(SpriteFields{})});
    const int32_t loaded = filesys_EffectCount;
    filesys_EffectCount = EFFECT_FILE_COUNT;
    for (int n : {27, 28, 61})
        filesys_EffectTable[n] = EffectDefinition{shield.data(), (int32_t)shield.size(), 2};
    auto objects = [] {
        int32_t n = 0;
        for (ListHeader& l : EffectObjectLists)
            for (EffectObject* o = (EffectObject*)l.head; o; o = (EffectObject*)o->next)
                ++n;
        return n;
    };
    // The last level: both shields up, a timed field's ring kept.
    ActorRecord* m = Enemy(51);
    m->flags2 |= 0x100;
    Call(m->behaviourC, m);
    ASSERT_EQ(objects(), 2);
    game_SetSecretBit(41);
    // The walker needs its own brain record: the mercenary still uses the shared one, and both
    // shields have to be remembered at the same time.
    AiBrain walkerBrain{};
    ActorRecord* w = Enemy(41);
    w->brain = &walkerBrain;
    walkerBrain.actor = w;
    Call(w->behaviourC, w);
    // The mercenary's two objects plus four more: the walker's shield takes two effects of two
    // elements.
    ASSERT_EQ(objects(), 6);
    // Any live object will do for the ring. It needs a real entry, or finding the ring empty after
    // the level start would prove nothing.
    for (ListHeader& l : EffectObjectLists)
        if (l.head)
            force_FieldRing[3][0] = (EffectObject*)l.head;
    ASSERT_NE(force_FieldRing[3][0], nullptr);

    // Starting the level prints to the console; the capture keeps that out of the test output.
    testing::internal::CaptureStdout();
    game_InitLevelFromMenu();
    testing::internal::GetCapturedStdout();
    for (const auto& ring : force_FieldRing)
        for (EffectObject* o : ring)
            EXPECT_EQ(o, nullptr);

    // The next level.
    SetUp();
    // SetUp has dropped the effect files, so the same three entries are filled again before the
    // next shield can be made.
    filesys_EffectMaterials[0] = &material;
    filesys_EffectCount = EFFECT_FILE_COUNT;
    for (int n : {27, 28, 61})
        filesys_EffectTable[n] = EffectDefinition{shield.data(), (int32_t)shield.size(), 2};
    // With the pulses down, the brains get no signal to clear themselves, so the shields must have
    // been forgotten by the level start itself.
    LevelResetPulse = BrainResetPulse = 0;  // another consumer took the pulse
    w = Enemy(41);
    // Bit 41 was cleared by SetUp, so this walker wants no shield and would take down any that it
    // still remembered.
    Call(w->behaviourC, w);
    EXPECT_EQ(objects(), 0) << "no old shield comes down";
    m = Enemy(51);
    m->flags2 |= 0x100;
    Call(m->behaviourC, m);
    EXPECT_EQ(objects(), 2) << "the new shield goes up";
    m->flags2 &= ~0x100u;
    Call(m->behaviourC, m);
    EXPECT_FALSE(m->flags2 & 0x10);

    // The effect objects go first, then the table entries, since both were made from `shield`,
    // which ends with this test.
    effect_ResetLists();
    for (int n : {27, 28, 61})
        filesys_EffectTable[n] = EffectDefinition{};
    filesys_EffectCount = loaded;
    filesys_EffectMaterials[0] = savedMaterial;
}

// Near this point the brain also holds the player back: z = -700 is pulled to -804, the same clamp
// that ai_ClampPlayersAtGate applies when called alone.
TEST_F(AiBrainTest, TheDesertBeastNarrowsTheViewWhileItRuns)
{
    ActorRecord* a = Enemy(40);
    // SetUp does not reset this global, so it is cleared before the call, to show that the brain
    // sets it, and again at the end.
    DesertNarrowView = 0;
    Place(&actor_Slots[0], -23496, 7936, -700);
    EXPECT_EQ(Call(a->behaviourC, a), -1);
    EXPECT_EQ(DesertNarrowView, 1);
    EXPECT_EQ(body_OfActor(&actor_Slots[0])->positionInt.z, -804);
    DesertNarrowView = 0;
}

TEST_F(AiBrainTest, ForceFlagNamesAndUncalledRoutines)
{
    ActorRecord* a = Enemy(47);
    // Sets the nine lowest flags at once, so the print passes through all of them in one call.
    a->flags2 = 0x1ff;
    ai_PrintForceFlags(a);  // the debug print shows nothing; it must not fail
    ai_PrintForceFlags(nullptr);
    Place(&actor_Slots[0], -23496, 7936, -700);
    ai_ClampPlayersAtGate();
    EXPECT_EQ(body_OfActor(&actor_Slots[0])->positionInt.z, -804);
    ai_DebugDrawZones(a);
    ai_PlayZoneVoices(a, "voice");
    a->opponent = nullptr;
    // Without an opponent the volley has nothing to aim at and must create no shots.
    ai_FireTwinVolley(a);
    EXPECT_EQ(LiveShots(), 0);
}

}  // namespace
