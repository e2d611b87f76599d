/*
 * Runs the force powers on a single actor whose moves and animations are generated, so no game
 * data is needed. The tests go through the three stages of a power: the button rule that picks a
 * move, force_StartForceMove, which plays it and sets up its callback, follow-ups and power words,
 * and the callbacks themselves, which answer 0 while they run and 1 when done. The state lives in
 * global tables shared by the tests, so Reset rebuilds it before each case. Time passes only when
 * a test calls a callback, updates the animations or sets the frame.
 */
#include "actor.h"
#include "actor_control.h"
#include "actor_hit.h"
#include "anim.h"
#include "force.h"
#include "game.h"
#include "heap.h"
#include "hitzone.h"
#include "level.h"
#include "levelfile.h"
#include "model.h"
#include "frontend/effect.h"
#include "host/save.h"
#include "support/anim_files.h"
#include "support/anim_set_test.h"
#include "support/fresh_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// An actor in slot 0 with an animation player on a written set of 150
// moves (both move sets): move 0 a looping idle, every other move a
// 30-frame animation at priority 10.
class ForceTest : public AnimSetTest {
public:
    // Enough for both move sets: a negative move -m stands for m + 59, so -40 is move 99, and the
    // highest move used here is 141.
    static constexpr int kMoves = 150;
    ObjectRecord* obj = &actor_Objects[0];
    // Points into the global table, so it stays valid over a Reset, while the animation player
    // below is attached anew each time.
    ActorRecord* a = &actor_Slots[0];
    AnimPlayer* p = nullptr;
    // Press fills both words. The held powers look at word 1 for the button that is still down, so
    // a test ends a hold by clearing that word.
    uint32_t pads[2] = {};

    void SetUp() override
    {
        AnimSetSpec spec;
        spec.boneCount = 1;
        spec.anims = {CountingAnim(4)};
        // Nine animations, so that a held follow-up is not its move's own.
        for (int k = 1; k <= 9; ++k)
            spec.anims.push_back(CountingAnim(30, k));
        for (int i = 0; i < kMoves; ++i) {
            MoveSpec m;
            m.moveNumber = (uint16_t)i;
            // Neighbouring moves get different animations: move 40 has animation 5 and move 41 has
            // animation 6. A follow-up can thus be told from the move it follows.
            m.anim = i == 0 ? 0 : (uint16_t)(1 + i % 9);
            // The idle has a lower priority than the other moves, so a power can interrupt it.
            if (i == 0) {
                m.flags = MOVE_LOOP;
                m.priority = 1;
            }
            spec.moves.push_back(m);
        }
        // The set must be in place before Reset, which attaches a player to it and starts move 0.
        ASSERT_EQ(InstallSet(WriteAnimSet(spec)), 1);
        Reset(0);
    }
    void TearDown() override
    {
        // Progress and level data are globals that outlive the fixture, so they are wiped for the
        // tests that run later.
        std::memset(CharacterProgress, 0, sizeof CharacterProgress);
        std::memset(&level_Record, 0, sizeof level_Record);
        AnimSetTest::TearDown();
    }

    // A fresh actor of the type with 50 force, 2 charges and 100 health.
    void Reset(int type)
    {
        std::memset(actor_Objects, 0, sizeof actor_Objects);
        std::memset(actor_Slots, 0, sizeof actor_Slots);
        std::memset(CharacterProgress, 0, sizeof CharacterProgress);
        std::memset(&level_Record, 0, sizeof level_Record);
        // The wipe above leaves 0, which is a valid zone index; -1 means that the actor is in no
        // zone.
        level_Record.currentZone = -1;
        // A zeroed slot would claim to be slot 0, so the others are marked as free. Slot 0 itself
        // is right as wiped.
        for (int i = 1; i < ACTOR_SLOTS; ++i)
            actor_Slots[i].slot = -1;
        game_Record = GameRecord{};
        game_Record.ActiveLevelId = 1;
        save_Options = save_DefaultOptions;
        LevelId = 1;
        GameClock = 100000;
        heap_Init();
        effect_ResetLists();
        game_FillBehaviourTable();
        a->type = (int16_t)type;
        // The normal reach, which the powers must put back when they end.
        a->reachScale = 1755;
        // A maximum of 200 over a health of 100 leaves room for the heal to show in full.
        game_SetMaxHealth(0, 200);
        game_SetHealth(0, 100);
        game_Record.StatRows[0].MaxForce = 255;
        game_Record.StatRows[0].Force = 50;
        game_Record.StatRows[0].Charges = 2;
        // Attached last, once the tables it hangs on have been wiped and filled.
        p = AttachSlot0(obj, a, kMoves);
        ASSERT_NE(p, nullptr);
        anim_Play(a, M(0));
    }
    // Gives the actor's own record, so a test can change a move or compare pointers with what is
    // playing. The number is not range-checked.
    MoveRecord* M(int n) { return &a->moveTable[n]; }
    void ClearPowerState() { std::memset(a->powerState, 0, sizeof a->powerState); }
    int32_t Force() const { return game_Record.StatRows[0].Force; }
    // Sends the button as both newly pressed and held, and returns the fire rule's answer. The
    // move that was started is read from the actor, as the answer alone does not tell.
    int32_t Press(uint32_t pressed)
    {
        pads[0] = pressed;
        pads[1] = pressed;
        return force_ShouldFireCallback(pads, a);
    }
    // The move's queued follow-ups, in order.
    std::vector<MoveRecord*> Queued() const
    {
        std::vector<MoveRecord*> q;
        // The queue links generic nodes, so each one is cast back to its entry.
        for (auto* e = (AnimQueueEntry*)p->queue.head; e; e = (AnimQueueEntry*)e->next)
            q.push_back(e->move);
        return q;
    }
};

// The answer and the move are checked apart because they can differ: at 4 force the blaster starts
// move 65 yet the answer is 0, while at 50 force the same move gives 1.
TEST_F(ForceTest, TheFireRule)
{
    const struct {
        const char* what;
        int type;
        int16_t force, charges;
        uint16_t rewards;
        // Goes into tuning byte 6. At 9 it opens the 0x20 power without its reward bit; at 8 it
        // does not.
        uint8_t tuning;
        uint32_t pressed;
        int32_t result;
        int16_t move;  // the move playing afterwards (0: none started)
    } cases[] = {
        {"force 4: no special", 0, 4, 2, 0, 0, 0x10, 0, 0},
        {"force 4: the blaster still fires", 0, 4, 2, 0, 0, 0x80, 0, 65},
        {"no charges: no blaster", 0, 50, 0, 0, 0, 0x80, 0, 0},
        {"the blaster", 0, 50, 2, 0, 0, 0x80, 1, 65},
        {"0x10: the first entry, second move set", 0, 50, 2, 0, 0, 0x10, 1, 99},
        {"0x20 wants reward 0x2000", 1, 50, 2, 0, 0, 0x20, 0, 0},
        {"0x20 with 0x2000", 1, 50, 2, 0x2000, 0, 0x20, 1, 96},
        {"0x20 with tuning byte 9", 1, 50, 2, 0, 9, 0x20, 1, 96},
        {"0x20 with tuning byte 8", 1, 50, 2, 0, 8, 0x20, 0, 0},
        {"0x40 with 0x4000", 1, 50, 2, 0x4000, 0, 0x40, 1, 66},
        {"0x40 not with 0x2000", 1, 50, 2, 0x2000, 0, 0x40, 0, 0},
        {"other types use row 7", 40, 50, 2, 0, 0, 0x10, 1, 65},
    };
    for (const auto& c : cases) {
        Reset(c.type);
        game_Record.StatRows[0].Force = c.force;
        game_Record.StatRows[0].Charges = c.charges;
        game_Record.DifficultyTuning[6] = c.tuning;
        // The progress table is indexed by character type, so the row with type 40 must not write
        // to it.
        if (c.type < GAME_PLAYER_CHARACTERS)
            CharacterProgress[c.type].rewardBits = c.rewards;
        EXPECT_EQ(Press(c.pressed), c.result) << c.what;
        EXPECT_EQ(a->currentMove, c.move) << c.what;
    }
    // Busy callbacks: a move's behaviour answers 1, a timed power's 0.
    Reset(0);
    a->behaviour = force_HealSelf;
    EXPECT_EQ(Press(0x10), 1);
    // The move's behaviour is still set from the line before, so the answer of 0 shows that the
    // timed power takes precedence.
    a->behaviourB = force_TimedAura;
    EXPECT_EQ(Press(0x10), 0);
    EXPECT_EQ(a->currentMove, 0);
}

// Starts one entry of each kind and checks what it leaves behind: the move, the behaviour slots,
// the timed callback, the power words and the force already paid.
TEST_F(ForceTest, EveryKindSetsUpItsMove)
{
    const struct {
        int kind;
        int16_t move, follow;
        int32_t moveSlot, followSlot;  // -1 none written
        BehaviourFn timed;
        // The words are filled with 9 beforehand, so a 9 here means that the kind leaves that word
        // alone. Kind 2 clears words 0 and 1, puts 50 in word 2 and does not touch word 3.
        int64_t power[4];
        // Most kinds pay later, from their callback. Only kind 7, which takes 20, and kind 11,
        // which takes 32, lower the 50 force at the start.
        int16_t forceAfter;
    } cases[] = {
        {0, 65, 0, 23, -1, nullptr, {9, 9, 9, 9}, 50},
        {2, 40, 41, -1, 7, nullptr, {0, 0, 50, 9}, 50},
        {3, 71, 72, 16, 16, nullptr, {0, 1, 22 << 12, 0}, 50},
        {4, 66, 0, 14, -1, nullptr, {9, 9, 9, 9}, 50},
        {5, 67, 0, 15, -1, nullptr, {9, 9, 9, 9}, 50},
        {6, 40, 0, 8, -1, nullptr, {9, 9, 9, 9}, 50},
        {7, 41, 78, -1, 9, nullptr, {0, 0, 9, 9}, 30},
        {8, 74, 75, -1, -1, force_TimedField, {0, 0, 0, 0}, 50},
        {9, 37, 0, 12, -1, nullptr, {9, 9, 9, 9}, 50},
        {10, 43, 0, 19, -1, nullptr, {0, 9, 9, 9}, 50},
        {11, 42, 0, -1, -1, force_PushArea, {0, 128, 0, 0}, 18},
        {12, 40, 0, 24, -1, nullptr, {0, 0, 0, 0}, 50},
        {13, 70, 71, -1, -1, force_TimedStomp, {0, 0, 0, 0}, 50},
        {14, 58, 59, -1, -1, force_TimedAura, {0, 0, 0, 0}, 50},
        {15, 37, 0, 18, -1, nullptr, {9, 9, 9, 9}, 50},
        {16, 67, 0, 17, -1, nullptr, {9, 9, 9, 9}, 50},
    };
    for (const auto& c : cases) {
        Reset(0);
        for (int i = 0; i < 4; i++)
            a->powerState[i] = 9;
        const ForceMoveEntry e{c.move, {c.follow, 0, 0}, c.kind};
        ASSERT_EQ(force_StartForceMove(&e, a), 1) << c.kind;
        EXPECT_EQ(a->currentMove, c.move) << c.kind;
        if (c.moveSlot >= 0)
            EXPECT_EQ(M(c.move)->behaviourSlot(), c.moveSlot) << c.kind;
        // Checked on each row, so a kind without a timed callback must leave none installed.
        EXPECT_EQ(a->behaviourB, c.timed) << c.kind;
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(a->powerState[i], c.power[i]) << c.kind << " word " << i;
        EXPECT_EQ(Force(), c.forceAfter) << c.kind;
        const std::vector<MoveRecord*> q = Queued();
        // A fatal check, as the code below reads the first queue entry.
        ASSERT_EQ(q.size(), c.follow ? 1u : 0u) << c.kind;
        // A follow-up that gets a behaviour is a held one, so it must loop until its callback lets
        // it go. Kinds 8, 13 and 14 queue a move but give it no behaviour.
        if (c.followSlot >= 0) {
            EXPECT_EQ(q[0]->behaviourSlot(), c.followSlot) << c.kind;
            EXPECT_TRUE(q[0]->flags() & MOVE_LOOP) << c.kind;
        }
    }
}

TEST_F(ForceTest, MovesAndTheirLimits)
{
    // Move 0 starts nothing; negative moves are the second set (|m| + 59).
    const ForceMoveEntry none{0, {0, 0, 0}, 9};
    EXPECT_EQ(force_StartForceMove(&none, a), 0);
    // The follow-ups are converted like the move itself: -41 becomes 100 and -42 becomes 101. The
    // zero ends the list, so two are queued.
    const ForceMoveEntry second{-40, {-41, -42, 0}, 2};
    ASSERT_EQ(force_StartForceMove(&second, a), 1);
    EXPECT_EQ(a->currentMove, 99);
    const std::vector<MoveRecord*> q = Queued();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0], M(100));
    EXPECT_EQ(q[1], M(101));
    // Only the first queued follow-up is set up.
    EXPECT_EQ(q[0]->behaviourSlot(), 7);
    EXPECT_FALSE(q[1]->flags() & MOVE_LOOP);
    // A move of priority 30 or more is not interrupted.
    Reset(0);
    // Byte 13 of the record is the priority. The other moves have 10, which is why a power can
    // interrupt them.
    M(5)->bytes[13] = 30;
    anim_Play(a, M(5));
    const ForceMoveEntry heal{37, {0, 0, 0}, 9};
    EXPECT_EQ(force_StartForceMove(&heal, a), 0);
    // The push wave wants 36 force and takes 32 at once.
    for (int16_t f : {35, 36}) {
        Reset(0);
        game_Record.StatRows[0].Force = f;
        const ForceMoveEntry push{42, {0, 0, 0}, 11};
        EXPECT_EQ(force_StartForceMove(&push, a), f == 36 ? 1 : 0) << f;
        // At 36 the cost leaves 4. At 35 the move is refused before anything is paid, so the force
        // stays as it was.
        EXPECT_EQ(Force(), f == 36 ? 4 : 35) << f;
        EXPECT_EQ(a->behaviourB != nullptr, f == 36) << f;
    }
}

// Each hold runs while its button stays down; for the guard that is 0x10 and not jump. Letting go
// must undo the flags, the reach and the loop.
TEST_F(ForceTest, HeldPowersEndOnReleasingJump)
{
    const struct {
        BehaviourFn fn;
        uint32_t button;
        uint32_t flags2On, flags2Off;
        // Two of the powers widen the reach to eight times the normal 1755, which is 14040; the
        // guard leaves it alone.
        int32_t reachOn;
    } cases[] = {
        {force_HoldDrain, CONTROL_JUMP, 0x51, 0x51, 14040},
        {force_ReflectCallBack, CONTROL_JUMP, 0x52, 0x52, 14040},
        {force_GuardDrain, 0x10, 0x22, 0x22, 1755},
    };
    for (const auto& c : cases) {
        Reset(0);
        a->currentMove = 41;
        anim_Play(a, M(41));
        // Only the held word carries the button, as on the frames after the first press.
        pads[0] = 0;
        pads[1] = c.button;
        // Several runs are needed because the drain need not show on the first one.
        for (int f = 0; f < 18; f++)
            ASSERT_EQ(c.fn(pads, a), 0);
        EXPECT_EQ(a->flags2 & c.flags2On, c.flags2On);
        EXPECT_EQ(a->reachScale, c.reachOn);
        EXPECT_LT(Force(), 50);  // it drains
        // The reflect callback is left out here, as it is not required to set the loop flag on
        // this move.
        if (c.fn != force_ReflectCallBack)
            EXPECT_TRUE(M(41)->flags() & MOVE_LOOP);  // the move is held
        pads[1] = 0;
        EXPECT_EQ(c.fn(pads, a), 1);
        EXPECT_EQ(a->flags2 & c.flags2Off, 0u);
        EXPECT_EQ(a->reachScale, 1755);
        // The loop flag must come off, or the actor would be stuck in the held move.
        EXPECT_FALSE(M(41)->flags() & MOVE_LOOP);
    }
    // Out of force the hold ends too.
    Reset(0);
    pads[1] = CONTROL_JUMP;
    // Jump is still down here, so only the lack of force can end the hold.
    game_Record.StatRows[0].Force = 3;
    EXPECT_EQ(force_HoldDrain(pads, a), 1);
}

// Each power is paid for once, when it starts: the aura costs 20 force, the stomp and the field
// one charge. The check halfway would catch a second payment.
TEST_F(ForceTest, TimedPowersLast600Runs)
{
    const struct {
        BehaviourFn fn;
        uint32_t flags2;
        int16_t charges, force;
    } cases[] = {
        {force_TimedAura, 0x80, 2, 30},
        {force_TimedStomp, 0x60, 1, 50},
        {force_TimedField, 0x52, 1, 50},
    };
    for (const auto& c : cases) {
        Reset(0);
        int runs = 0;
        // The cap of 1000 stops the test from hanging if a power never ends.
        while (c.fn(pads, a) == 0 && runs < 1000) {
            ++runs;
            if (runs == 300) {
                EXPECT_EQ(a->flags2 & c.flags2, c.flags2);
                EXPECT_EQ(game_Record.StatRows[0].Charges, c.charges);
                EXPECT_EQ(Force(), c.force);
            }
        }
        // The loop counts only the runs that answered 0. The last run answers 1 and is added here,
        // so 599 and 1 make 600.
        EXPECT_EQ(runs + 1, 600);
        EXPECT_EQ(a->flags2 & c.flags2, 0u);
        EXPECT_EQ(a->reachScale, 1755);
    }
    // The aura ends at once in a cutscene camera zone.
    Reset(0);
    EXPECT_EQ(force_TimedAura(pads, a), 0);
    // The aura has been running for one call when the zone changes, so the next call has to end it
    // and clear its flag.
    level_Record.currentZone = 2;
    level_Record.zones[2].flags = 0x400;
    EXPECT_EQ(force_TimedAura(pads, a), 1);
    EXPECT_EQ(a->flags2 & 0x80, 0u);
}

TEST_F(ForceTest, TheReflectSphereShrinksByTheFrameStep)
{
    // Its scale, 22 at the start, runs down by half a unit a pass and starts
    // again once spent.
    ForceMoveEntry reflect{-75, {0, 0, 0}, 3};
    ASSERT_EQ(force_StartForceMove(&reflect, a), 1);
    // Full force, so the drain cannot end the hold during the 44 passes.
    game_Record.StatRows[0].Force = 255;
    pads[1] = CONTROL_JUMP;
    ASSERT_EQ(force_ReflectCallBack(pads, a), 0);
    ASSERT_EQ(force_ReflectCallBack(pads, a), 0);
    // The scale has 12 fraction bits: it starts at 22 * 4096 and loses 2048 a pass, so two passes
    // take off one whole unit.
    EXPECT_EQ(a->powerState[2], 21 * 4096);
    for (int pass = 2; pass < 43; pass++)
        ASSERT_EQ(force_ReflectCallBack(pads, a), 0);
    // After 43 passes 21.5 units are gone and half a unit is left. The next pass uses that up and
    // sets the scale back to 22.
    EXPECT_EQ(a->powerState[2], 2048);
    ASSERT_EQ(force_ReflectCallBack(pads, a), 0);
    EXPECT_EQ(a->powerState[2], 22 * 4096);
}

TEST_F(ForceTest, TheThrownSabreKeepsTheBladesOffsetAndGetsItBack)
{
    ModelPart blade{};
    blade.worldPosition[0] = 100, blade.worldPosition[1] = 200, blade.worldPosition[2] = 300;
    // Offsets other than zero, so that growth from zero instead of from the blade's own values
    // would show.
    blade.restAngles[0] = 10, blade.restAngles[1] = 20, blade.restAngles[2] = -30;
    // The table points at a local variable, so the entry is cleared at the end of the test, before
    // the blade goes out of scope.
    HitZoneTable[0][12] = &blade;
    ForceMoveEntry thrown{141, {0, 0, 0}, 10};
    ASSERT_EQ(force_StartForceMove(&thrown, a), 1);
    AnimPlayer* player = anim_PlayerOf(a);
    const int32_t start = player->current->dir->startFrame();
    // The frame has 12 fraction bits. It is set by hand so that each run sees an exact frame.
    player->frame = (start + 10) << 12;
    EXPECT_EQ(force_SabreThrow(pads, a), 0);
    // It grows from where it was.
    EXPECT_EQ(blade.restAngles[0], 10 + 192);
    EXPECT_EQ(blade.restAngles[1], 20);
    EXPECT_EQ(blade.restAngles[2], -30 + 256);
    EXPECT_TRUE(blade.flags & ZONE_DETACHED);
    player->frame = (start + 11) << 12;
    EXPECT_EQ(force_SabreThrow(pads, a), 0);
    // The growth is measured from the stored offset and not added to the last result: one frame on
    // it is 2 * 192 = 384 above the original 10.
    EXPECT_EQ(blade.restAngles[0], 10 + 384);
    // Past the end of the throw, where the callback must put the offsets back and clear the zone
    // flags.
    player->frame = (start + 42) << 12;
    EXPECT_EQ(force_SabreThrow(pads, a), 1);
    EXPECT_EQ(blade.restAngles[0], 10);
    EXPECT_EQ(blade.restAngles[1], 20);
    EXPECT_EQ(blade.restAngles[2], -30);
    EXPECT_FALSE(blade.flags & (ZONE_DETACHED | ZONE_LIT | ZONE_ACTIVE));
    HitZoneTable[0][12] = nullptr;
}

TEST_F(ForceTest, ThePushWaveCountsItsFramesAndEndsInACutscene)
{
    // Words 0 and 1 are 128 apart, the same distance that starting a kind 11 move sets up.
    a->powerState[0] = 100, a->powerState[1] = 228, a->powerState[2] = 100;
    int runs = 0;
    while (force_PushArea(pads, a) == 0 && runs < 1000)
        ++runs;
    // The loop counts the runs that answered 0; run 301 is the one that ends the wave.
    EXPECT_EQ(runs, 300);  // answers 1 once its count exceeds 300
    EXPECT_GE(a->powerState[4], 0);
    EXPECT_LE(a->powerState[4], 21);
    a->powerState[3] = 0;
    // Zone flag 0x400 marks a cutscene camera, which must end the wave on the next run, whatever
    // its count.
    level_Record.currentZone = 1;
    level_Record.zones[1].flags = 0x400;
    EXPECT_EQ(force_PushArea(pads, a), 1);
    EXPECT_EQ(a->powerState[3], 0);
}

// A cost due at one frame is paid once however many runs that frame lasts,
// and again by the next use when a hit broke the last one off after it;
// the push wave's counter (word 4) is left alone.
TEST_F(ForceTest, EveryUsePaysItsFrameCost)
{
    struct Case {
        const char* what;
        BehaviourFn callback;
        int32_t costFrame, cost;
    } cases[] = {
        {"limb glow", force_LimbGlowTrails, 4, 25},
        {"lightning beam", force_LightningBeam, 19, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(4);
        game_Record.StatRows[0].Force = 100;
        // A marker value; a cost callback that kept its state in this word would overwrite it.
        a->powerState[4] = 7;
        // Runs the callback over the move's frames until past `last`.
        auto use = [&](int32_t last) {
            ASSERT_EQ(anim_Play(a, M(40)), 1);
            // The callback runs before the animation advances, so it sees the same frame on
            // several runs. That is the case in which a cost could be paid twice. The cap of 200
            // keeps a stalled animation from looping for good.
            for (int run = 0; run < 200 && anim_GetFramesPlayed(a) <= last; ++run) {
                c.callback(pads, a);
                anim_UpdateAll();
            }
        };
        use(c.costFrame + 2);  // then broken off by a hit
        EXPECT_EQ(Force(), 100 - c.cost);
        // Playing the idle stands in for the hit. The second use then starts the move afresh and
        // owes its cost again, so the limb glow leaves 50 force and the beam 60.
        anim_Play(a, M(0));
        use(c.costFrame + 2);
        EXPECT_EQ(Force(), 100 - 2 * c.cost) << "the second use pays too";
        EXPECT_EQ(a->powerState[4], 7);
    }
}

// Each actor's blaster remembers its own animation player: a type 30 firing
// moves on its own move, whoever started a blaster since.
TEST_F(ForceTest, EachActorsBlasterMovesOnItsOwnPlayer)
{
    Reset(30);
    // The fixture only sets up slot 0, so the second actor is linked by hand, with its own object,
    // stat row and animation player.
    ObjectRecord* other = &actor_Objects[1];
    ActorRecord* b = &actor_Slots[1];
    other->index = 1;
    other->links[LINK_ACTOR] = b;
    b->object = other;
    b->slot = 1;
    b->statRow = 1;
    b->type = 0;
    game_Record.StatRows[1].Charges = 2;
    AnimPlayer* q = anim_AttachPlayer(other, set.data() + 4, nullptr);
    ASSERT_NE(q, nullptr);
    b->moveTable = q->moveTable;
    b->moveCount = kMoves;
    // The actor reads its current move through this pointer, so it has to lead to its own player.
    b->currentMoveSlot = &q->currentMove;
    anim_Play(b, &b->moveTable[0]);

    const ForceMoveEntry blaster{65, {66, 0, 0}, 0};
    // The type 30 starts first and the other second, so a single remembered player would by now be
    // the wrong one.
    ASSERT_EQ(force_StartForceMove(&blaster, a), 1);
    ASSERT_EQ(force_StartForceMove(&blaster, b), 1);
    for (int f = 0; f < 4; f++)
        anim_UpdateAll();
    EXPECT_EQ(force_FireBlaster(pads, a), 1);
    EXPECT_EQ(p->currentMove, M(66)) << "the type 30's own player moves on";
    EXPECT_EQ(q->currentMove, &b->moveTable[65]) << "the other actor's player keeps its move";
}

// A limb-glow or lightning move started while a timed power runs (not by
// the force button, so nothing clears the power state) leaves the power's
// start mark alone: the power is neither restarted nor paid for again.
TEST_F(ForceTest, AMovesFrameCostLeavesARunningTimedPowerAlone)
{
    // The aura and the move's callback share the actor's power words, so running them in turn
    // shows whether one disturbs the other.
    struct Case {
        const char* what;
        BehaviourFn callback;
    } cases[] = {
        {"limb glow", force_LimbGlowTrails},
        {"lightning beam", force_LightningBeam},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(4);
        game_Record.StatRows[0].Force = 100;
        ClearPowerState();
        EXPECT_EQ(force_TimedAura(pads, a), 0);
        // The first run of the aura pays its 20 force and counts 600 down to 599.
        ASSERT_EQ(Force(), 80);
        ASSERT_EQ(a->powerState[1], 599);
        // Played directly, since force_StartForceMove could set the power words itself and hide
        // the effect.
        ASSERT_EQ(anim_Play(a, M(40)), 1);
        for (int run = 0; run < 6; ++run) {
            c.callback(pads, a);
            EXPECT_EQ(force_TimedAura(pads, a), 0);
            anim_UpdateAll();
        }
        // Word 0 is the start mark. Had the move cleared it, the aura would start again at 599 and
        // take another 20 force.
        EXPECT_EQ(a->powerState[0], 1);
        EXPECT_EQ(a->powerState[1], 599 - 6) << "the countdown runs on";
        EXPECT_EQ(Force(), 80);
    }
}

TEST_F(ForceTest, OneShotCallbacks)
{
    // The heal: 10 force for 25 health, done at once.
    EXPECT_EQ(force_HealSelf(pads, a), 1);
    // From the 50 force and 100 health that Reset gives.
    EXPECT_EQ(Force(), 40);
    EXPECT_EQ(game_GetHealth(0), 125);
    // The blaster without charges only sounds "none".
    game_Record.StatRows[0].Charges = 0;
    EXPECT_EQ(force_FireBlaster(pads, a), 1);
    // With one it waits for its fifth frame, then uses it.
    game_Record.StatRows[0].Charges = 1;
    anim_Play(a, M(65));
    // The move has only just begun, so the callback waits and the charge must not be used yet.
    EXPECT_EQ(force_FireBlaster(pads, a), 0);
    EXPECT_EQ(game_Record.StatRows[0].Charges, 1);
    for (int f = 0; f < 12; f++)
        anim_UpdateAll();
    EXPECT_EQ(force_FireBlaster(pads, a), 1);
    EXPECT_EQ(game_Record.StatRows[0].Charges, 0);
    // The body blast ends at once without force, unless the type is 9 or 43.
    for (int type : {0, 9, 43}) {
        Reset(type);
        // Too little force for the blast, so type 0 is done at once while types 9 and 43 carry on.
        game_Record.StatRows[0].Force = 4;
        anim_Play(a, M(67));
        EXPECT_EQ(force_BodyBlast(pads, a), type == 0 ? 1 : 0) << type;
    }
}

}  // namespace
