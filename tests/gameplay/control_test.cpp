// Actor control: pad pairs into blocks, force, walks, runs, strafes, jumps,
// dash attacks, run stops and idles on an actor with a real animation
// player and body; the pause requests, battle mode and the sabre switches.
#include "actor_control.h"
#include "body.h"
#include "camera.h"
#include "combo.h"
#include "host/pad.h"
#include "model.h"
#include "moves_fixture.h"
#include "wHook.h"
#include "d3d/d3dapp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Feeds made-up pad words to the control code one frame at a time and checks which move plays,
// which flags change and what is queued or cleared. The fixture lays out the move priorities and
// gives the actor a body and a floor. Most tests walk a table of rows: `Prepare` puts the actor
// back to its start, the row's settings go on top, `Run` plays one frame and the results are
// compared. Settings must therefore follow `Prepare`, which would wipe the pad state, camera yaw
// and health. The pause and sabre tests call their functions directly instead of going through
// `Run`.
constexpr uint32_t N = PAD_TOP, S = PAD_BOTTOM, W = PAD_LEFT_FACE, JUMP = PAD_RIGHT_FACE;


class ControlTest : public MovesFixture {
public:
    // Attached afresh by `Prepare`, so a pointer copied before that call must not be used after
    // it.
    BodyRecord* body = nullptr;
    // Raw bytes that the body takes as the polygon under it. They live in the fixture so that the
    // pointer in `body` holds for the whole test; the jump rows write the floor's flags into the
    // first two.
    uint8_t floor[8] = {};

    // The base's moves come first and are then overwritten in part. The numbers matter to the
    // tests through their order: loops at 5 and below give way to the idle, 24 does not, and 45,
    // 46 and the block step up from there at 25, 26 and 28.
    void Moves(std::vector<MoveSpec>& m) override
    {
        MovesFixture::Moves(m);
        // Loops with animations of their own: walk, run, idles, block hold,
        // lock-on step, run variant.
        const int loops[] = {1, 2, 19, 20, 21, 26, 60};
        for (int i = 0; i < 7; ++i) {
            m[loops[i]].flags = MOVE_LOOP;
            // One animation per loop, counted from 2: move 1 gets 2, move 19 gets 4 and move 60
            // gets 8.
            m[loops[i]].anim = (uint16_t)(2 + i);
        }
        m[1].priority = 5;
        m[2].priority = 5;
        m[19].priority = 1;
        m[20].priority = 1;
        // Moves that play out: the idle takes over anything below 22.
        for (int n : {4, 8, 12, 25, 29, 30, 62, 92, 93, 94})
            m[n].priority = 24;
        // Above the 25 of move 45, which a block has to break into.
        m[15].priority = 28;
        // This flag marks the move that walks and runs must not interrupt; blocks and combos still
        // may.
        m[45].flags = 0x1000000;
        m[45].priority = 25;
        // Between the jump's 24 and the limit of 30, so that the standing jump fails over this
        // move and the running jump is tried.
        m[46].priority = 26;
    }
    void SetUp() override
    {
        // A failed base set-up ends here, before `Prepare` uses what it should have made.
        ASSERT_NO_FATAL_FAILURE(MovesFixture::SetUp());
        Prepare();
    }
    void Prepare()
    {
        Reset();
        actor_InitBodies(0);
        body = actor_AttachBody(obj);
        ASSERT_NE(body, nullptr);
        body->floorPolygon = floor;
        std::memset(floor, 0, sizeof floor);
        pad_State = PadState{};
        camera_ControlYaw = 0;
        game_SetMaxHealth(0, 100);
        game_SetHealth(0, 100);
        game_FillBehaviourTable();
        Table({});
    }
    // One frame of control, then the animation.
    void Run(uint32_t pressed, uint32_t held = 0, int32_t skip = 0)
    {
        // A button that has just gone down is also held, so the pressed bits are merged into the
        // second word: `Run(N, PAD_UP)` passes {N, N | PAD_UP}.
        uint32_t pad[2] = {pressed, held | pressed};
        actor_Control(pad, a, skip);
        anim_UpdateAll();
        // The clock moves on last, so control and animation see the same time. After `Run`, the
        // time the frame ran at is one frame behind `GameClock`.
        GameClock += TICKS_PER_FRAME;
    }
    // A live actor in slot 2 at the point (the actor stands at the origin),
    // for the lock-on to hold on to.
    ActorRecord* Target(int32_t x, int32_t z)
    {
        ObjectRecord& o = actor_Objects[2];
        ActorRecord* t = &actor_Slots[2];
        o.index = 2;
        // Object and actor must point at each other, and the slot, index and stat row must agree,
        // before the body is attached and health is set for row 2.
        o.links[LINK_ACTOR] = t;
        t->object = &o;
        t->slot = 2;
        t->statRow = 2;
        actor_AttachBody(&o);
        game_SetMaxHealth(2, 100);
        game_SetHealth(2, 100);
        actor_SetPosition(t, x, 0, z);
        // Dropped after the move, so that no distance measured from the old position is used for
        // the lock-on.
        actor_ResetDistanceCache();
        return t;
    }
    // A `y` of -1 is the stick pushed up, the partner of `PAD_UP` in the held word.
    void Stick(float x, float y, int player = 0)
    {
        pad_State.stickX[player] = x;
        pad_State.stickY[player] = y;
    }
};

TEST_F(ControlTest, LayoutCaseTable)
{
    struct Row {
        const char* name;
        int layout;
        int slot;
        uint32_t pressed, held;
        int move;           // the move playing after one frame
        uint32_t flagsSet;  // of the actor
    };
    const Row rows[] = {
        // Layout 0 asks the force powers whenever block is held; they start
        // a special only with an attack.
        {"layout 0: block alone blocks", 0, 0, 0, PAD_L1, 15, 0x20},
        {"layout 0: block with an attack fires force", 0, 0, N, PAD_L1, 15, 0x20},
        {"layout 1: L1 blocks, L2 is force", 1, 0, N, PAD_L2, 0, 0},
        {"layout 1: L1 blocks without force", 1, 0, 0, PAD_L1, 15, 0x20},
        {"layout 2: face right blocks, R1 is force", 2, 0, 0, PAD_RIGHT_FACE | PAD_R1, 15, 0x20},
        {"layout 4: R1 blocks, face right is force", 4, 0, 0, PAD_R1 | PAD_RIGHT_FACE, 15, 0x20},
        {"a byte past the table reads row 1", 7, 0, 0, PAD_L1, 15, 0x20},
        {"layout 3: L1 is force", 3, 0, 0, PAD_L1, 0, 0},
        {"player 2 takes byte 15 too", 0, 1, N, PAD_L1, 15, 0x20},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Prepare();
        save_Options.controlScheme[0] = (uint8_t)r.layout;
        // Fixed at layout 1, so the `layout` column counts for player 1 alone. The last row has
        // slot 1 and blocks with L1 under this byte, whatever its own column says.
        save_Options.controlScheme[1] = 1;
        a->slot = r.slot;
        Run(r.pressed, r.held);
        EXPECT_EQ(a->currentMove, r.move);
        // Rows with `flagsSet` 0 ask nothing of the flags; the blocking rows want 0x20 together
        // with move 15.
        EXPECT_EQ(a->flags & r.flagsSet, r.flagsSet);
    }
}

TEST_F(ControlTest, BlockStartsOnceAndQueuesTheHold)
{
    Run(0, PAD_L1);
    ASSERT_EQ(a->currentMove, 15);
    // Fatal, because the next line reads through the pointer.
    ASSERT_NE(p->queue.head, nullptr);
    EXPECT_EQ(((AnimQueueEntry*)p->queue.head)->move, M(21));
    EXPECT_EQ(M(15)->linkLength(), 0);
    Run(0, PAD_L1);
    EXPECT_EQ(a->currentMove, 15);  // not started again
    // Released: the hold move loses its priority and idle takes over.
    anim_Play(a, M(21));
    Run(0, 0);
    EXPECT_EQ(a->currentMove, 0);
    EXPECT_EQ(a->flags & 0x20, 0u);
}

// The modifier swaps walk and run for the two players. For player 1 the default itself depends on
// the stick flag: run on the keyboard, walk on a controller. Player 2 walks by default here, and
// the other slots ignore the modifier and go by the flag alone.
TEST_F(ControlTest, WalkOrRunByPlayerAndStickFlag)
{
    struct Row {
        const char* name;
        int slot;
        int stick;  // the pad layer's stick-in-use flag
        uint32_t held;
        int move;
    };
    const Row rows[] = {
        {"keyboard: player 1 runs by default", 0, 0, PAD_UP, 2},
        {"keyboard: the run modifier walks", 0, 0, PAD_UP | CONTROL_RUN, 1},
        {"controller: player 1 walks", 0, 1, PAD_UP, 1},
        {"controller: the modifier runs", 0, 1, PAD_UP | CONTROL_RUN, 2},
        {"player 2 walks", 1, 0, PAD_UP, 1},
        {"player 2 runs with the modifier", 1, 0, PAD_UP | CONTROL_RUN, 2},
        {"others walk without the flag", 2, 0, PAD_UP | CONTROL_RUN, 1},
        {"others run with it", 2, 1, PAD_UP | CONTROL_RUN, 2},
        {"the modifier alone stays idle", 0, 1, CONTROL_RUN, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Prepare();
        a->slot = r.slot;
        pad_State.controllerInUse = (uint32_t)r.stick;
        Stick(0, -1, r.slot == 0 ? 0 : 1);
        Run(0, r.held);
        EXPECT_EQ(a->currentMove, r.move);
        // Flag 0x100 goes with the run exactly: set when move 2 plays, clear for walks and idles.
        EXPECT_EQ((a->flags & 0x100) != 0, r.move == 2);
    }
}

TEST_F(ControlTest, RunsCountFramesAndStopWithTheRunStop)
{
    for (int i = 0; i < 16; ++i)
        Run(0, PAD_UP);
    EXPECT_EQ(a->currentMove, 2);
    EXPECT_EQ(a->runFrames, 16);
    EXPECT_EQ(body->moveMode, 0);
    // Leftovers put in on purpose, a recovery time and the lock-on flag without a target, to show
    // that the run stop clears both.
    a->recoveryTime = 99;
    a->flags |= 0x400000;
    a->target = nullptr;
    Run(0, 0);
    // Sixteen frames are enough for the run stop and the ten further down are not. Move 25 has
    // priority 24, so the idle does not replace it in the same frame.
    EXPECT_EQ(a->currentMove, 25);
    EXPECT_EQ(M(25)->behaviourSlot(), 4);
    EXPECT_EQ(a->recoveryTime, 0u);
    EXPECT_EQ(a->flags & 0x400000, 0u);
    // A short run stops at once into the idle move.
    Prepare();
    for (int i = 0; i < 10; ++i)
        Run(0, PAD_UP);
    Run(0, 0);
    EXPECT_EQ(a->currentMove, 0);
    EXPECT_EQ(a->runFrames, 0);
}

TEST_F(ControlTest, BlockWhileRunning)
{
    for (int level : {1, 13}) {
        SCOPED_TRACE(level);
        Prepare();
        LevelId = (LevelIdValue)level;
        // Twenty frames, more than the sixteen that already earn a run stop, so the different
        // result on level 13 is not down to a short run.
        for (int i = 0; i < 20; ++i)
            Run(0, PAD_UP);
        Run(0, PAD_UP | PAD_L1);
        EXPECT_EQ(a->currentMove, level == 13 ? 0 : 25);
        EXPECT_EQ(a->flags & 0x20, 0u);
    }
}

TEST_F(ControlTest, AMoveThatMustNotBeInterruptedKeepsWalksAndRunsOut)
{
    anim_Play(a, M(45));
    Run(0, PAD_UP);
    EXPECT_EQ(a->currentMove, 45);
    Run(0, PAD_UP | CONTROL_RUN);
    EXPECT_EQ(a->currentMove, 45);
    Run(0, PAD_L1);  // blocks still work
    EXPECT_EQ(a->currentMove, 15);
    // Combos too.
    Prepare();
    ComboSpec e;
    e.buttons = "n";
    e.move = 7;
    Table({e});
    anim_Play(a, M(45));
    Run(N, PAD_UP);
    // The combo gets through as the block did, although up is held and the walk is kept out.
    EXPECT_EQ(a->currentMove, 7);
    EXPECT_TRUE(a->flags & ACTOR_ATTACKING);
}

TEST_F(ControlTest, JumpsAndNoJumpFloors)
{
    struct Row {
        const char* name;
        uint32_t floorFlags;
        int level;
        int slot;
        uint32_t held;
        int move;
    };
    const Row rows[] = {
        {"standing jump", 0, 1, 0, 0, 4},
        {"moving jump", 0, 1, 0, PAD_UP, 4},
        {"no-jump floor", 0x4000, 1, 0, 0, 0},
        {"no-jump floor, moving", 0x4000, 1, 0, PAD_UP, 0},
        {"players jump on the desert", 0x4000, 5, 0, 0, 4},
        {"others do not", 0x4000, 5, 2, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Prepare();
        // The flag word is stored low byte first: 0x4000 becomes 0x00 in `floor[0]` and 0x40 in
        // `floor[1]`.
        floor[0] = (uint8_t)r.floorFlags;
        floor[1] = (uint8_t)(r.floorFlags >> 8);
        LevelId = (LevelIdValue)r.level;
        a->slot = r.slot;
        Stick(0, -1);
        // Not zero beforehand, so that the jump can be seen to clear it.
        body->fallBackTime = 5;
        Run(JUMP, r.held);
        EXPECT_EQ(a->currentMove, r.move);
        if (r.move == 4) {
            EXPECT_EQ(a->behaviour, BehaviourTable[6]);
            EXPECT_EQ(body->fallBackTime, 0u);
        }
    }
}

TEST_F(ControlTest, TheRunningJumpSnapsTheHeading)
{
    // Above the jump's priority the standing jump is refused; below 30 the
    // running jump starts, its heading cut to a multiple of 128.
    camera_ControlYaw = -1000;
    Stick(0, -1);
    // With the camera at 0, up means 6144; the yaw of -1000 makes it 5144. Starting on that
    // heading leaves the snap as the only change.
    actor_SetHeading(a, 5144);  // the desired heading: no steering
    anim_Play(a, M(46));
    Run(JUMP, PAD_UP);
    EXPECT_EQ(a->currentMove, 4);
    // 5144 is cut to 5120, which is 40 * 128, and less one full turn of 4096 that is 1024.
    EXPECT_EQ(actor_GetHeading(a), 1024);
    EXPECT_EQ(a->behaviour, BehaviourTable[6]);
}

TEST_F(ControlTest, LockedOnStrafes)
{
    struct Row {
        const char* name;
        uint32_t held;
        int heading;  // the desired heading for up is 6144, so r = heading - 2048
        int move;
    };
    // The stick flag is clear after `Prepare`, so player 1 runs by default and `CONTROL_RUN` makes
    // the walking rows. The last two rows pin the edge: -1540 is a back step, while -1536 exactly
    // is neither a side step nor a back step and falls to the plain step.
    const Row rows[] = {
        {"walk ahead: step", PAD_UP | CONTROL_RUN, 2048, 26},
        {"walk turned away: turn", PAD_UP | CONTROL_RUN, 2048 + 1600, 8},
        {"run ahead: step", PAD_UP, 2048, 26},
        {"run at -1000: side step left", PAD_UP, 1048, 29},
        {"run at +1000: side step right", PAD_UP, 3048, 30},
        {"run at +1600: back step", PAD_UP, 3648, 12},
        {"run at -1540: back step", PAD_UP, 508, 12},
        {"run at -1536: step", PAD_UP, 512, 26},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Prepare();
        // The lock turns the actor to its target; the camera turns the
        // desired heading so that the row's heading would have the same r.
        ActorRecord* t = Target(0, -1000);
        a->flags |= 0x400000;
        a->target = t;
        // The desired heading is 6144 plus the yaw, so the target's own heading cancels out. For
        // the row at 1048, r is 1048 - 6144 = -5096, which is -1000 after adding a full turn of
        // 4096.
        camera_ControlYaw = actor_HeadingTo(a, t) - r.heading;
        Stick(0, -1);
        Run(0, r.held);
        EXPECT_EQ(a->currentMove, r.move);
        if (r.move == 26) {
            EXPECT_EQ(M(26)->blendValue(), 36);
            EXPECT_EQ(M(26)->bytes[8], 2);
            EXPECT_EQ(M(26)->bytes[9], 2);
        }
        if (r.move == 29 || r.move == 30)
            EXPECT_TRUE(M(r.move)->flags() & 0x8);
    }
}

TEST_F(ControlTest, DashAttacksAfterTwentyRunFrames)
{
    struct Row {
        uint32_t pressed;
        int runFrames;
        int type;
        int move;
        int link;
    };
    // The limit lies between 20 and 21 frames. With both buttons pressed S wins over N, and type
    // 12 has no dash attack where type 17 has. A `link` of -1 marks the rows that must go on
    // running.
    const Row rows[] = {
        {S, 21, 0, 92, 15}, {W, 21, 0, 93, 15}, {N, 21, 0, 94, 14}, {S | N, 21, 0, 92, 15},
        {S, 20, 0, 2, -1},  {S, 21, 17, 92, 15}, {S, 21, 12, 2, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.pressed << " after " << r.runFrames << " type " << r.type);
        Prepare();
        a->type = (int16_t)r.type;
        Run(0, PAD_UP);
        ASSERT_EQ(a->currentMove, 2);
        // Written over the count of a run already under way, which saves playing twenty frames for
        // each row.
        a->runFrames = (uint16_t)r.runFrames;
        Run(r.pressed, PAD_UP);
        EXPECT_EQ(a->currentMove, r.move);
        if (r.link >= 0) {
            EXPECT_EQ(M(r.move)->linkLength(), r.link);
            EXPECT_EQ(a->flags & 0x100, 0u);
        }
    }
}

TEST_F(ControlTest, IdleMoveByLockAndHealth)
{
    struct Row {
        uint32_t flags;
        int health;
        int idle;
    };
    // A quarter of full health is the edge: 25 of 100 gives the hurt idle 19, and 26 the normal
    // one. The lock-on goes first, so health 10 still gives 20.
    for (const Row& r : {Row{0, 100, 0}, Row{0, 25, 19}, Row{0, 26, 0}, Row{0x400000, 10, 20}}) {
        SCOPED_TRACE(r.idle);
        Prepare();
        a->flags = r.flags;
        // Set in every row, so that the flag alone decides whether the actor counts as locked on.
        a->target = Target(0, 500);
        game_SetHealth(0, r.health);
        anim_Play(a, M(7));
        // At its own priority the move could hold the idle off; at 0 it gives way in the next
        // frame.
        anim_LowerPriority(a, 0);
        Run(0, 0);
        EXPECT_EQ(a->currentMove, r.idle);
    }
    // A finished attack drops the attack flag; a pending chain is cleared.
    Prepare();
    a->flags = ACTOR_ATTACKING | ACTOR_CHAIN_PENDING | ACTOR_COMBO_LOCKOUT;
    M(0)->setFlags(M(0)->flags() | 0x1);
    Run(0, 0);
    EXPECT_EQ(a->flags & (ACTOR_ATTACKING | ACTOR_CHAIN_PENDING | ACTOR_COMBO_LOCKOUT), 0u);
}

// A behaviour is a plain function and can capture nothing, so its answer and call count are kept
// out here and set again for each row.
int32_t gAnswer = 0;
int32_t gCalls = 0;
int32_t Answer(void*, ActorRecord*)
{
    ++gCalls;
    return gAnswer;
}

// An answer of 0 goes on, 1 clears the field and -1 stops the frame with the field kept. The brain
// differs in one point: when it is done the frame ends too, while the other two let the pad part
// run.
TEST_F(ControlTest, BehaviourAnswers)
{
    struct Row {
        const char* name;
        int field;  // 0 behaviour, 1 behaviourB, 2 behaviourC
        int answer;
        uint32_t flags;
        bool cleared;
        bool goesOn;  // the pad part ran (a walk started)
    };
    const Row rows[] = {
        {"behaviour goes on", 0, 0, 0, false, true},
        {"behaviour done", 0, 1, 0, true, true},
        {"behaviour stops", 0, -1, 0, false, false},
        {"dying goes on past a stop to the flag test", 0, -1, 0x200, false, false},
        {"timed power done", 1, 1, 0, true, true},
        {"timed power stops", 1, -1, 0, false, false},
        {"brain goes on", 2, 0, 0, false, true},
        {"brain done returns", 2, 1, 0, true, false},
        {"brain stops", 2, -1, 0, false, false},
        {"airborne: the brain is not asked", 2, 0, 0x1, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Prepare();
        BehaviourFn* field = r.field == 0 ? &a->behaviour : r.field == 1 ? &a->behaviourB : &a->behaviourC;
        *field = Answer;
        gAnswer = r.answer;
        gCalls = 0;
        a->flags = r.flags;
        Run(0, N);  // nothing starts a move: the idle loops on
        EXPECT_EQ(*field == nullptr, r.cleared);
        // The timer for the held N button runs only in the pad part, so a value other than 0 shows
        // that the frame got that far.
        EXPECT_EQ(a->holdTimers[4] != 0, r.goesOn);
        EXPECT_EQ(gCalls, (r.field == 2 && (r.flags & 0x1)) ? 0 : 1);
    }
}

TEST_F(ControlTest, TheStepsBeforeThePadPart)
{
    // Skipped input, the streets level and a suspended actor: no timers.
    struct Row {
        const char* name;
        int skip;
        int level;
        uint32_t flags;
    };
    for (const Row& r : {Row{"skip", 1, 1, 0}, Row{"streets", 0, 8, 0}, Row{"not hittable", 0, 1, 0x800}}) {
        SCOPED_TRACE(r.name);
        Prepare();
        // These rows set the level in `game_Record`, not in `LevelId` as the block and jump rows
        // do.
        game_Record.ActiveLevelId = (uint8_t)r.level;
        a->flags = r.flags;
        Run(N, N | PAD_UP, r.skip);
        EXPECT_EQ(a->holdTimers[4], 0u);
        EXPECT_STREQ(a->comboString, "");
        EXPECT_EQ(a->currentMove, 0);
    }
    // A dead actor does nothing at all.
    Prepare();
    a->flags = 0x40000;
    // An odd value as a marker: it must still be there after the frame.
    a->attackActive = 5;
    Run(0, PAD_UP);
    EXPECT_EQ(a->attackActive, 5);
}

TEST_F(ControlTest, LedgeGrab)
{
    // Emptied first, so that the 3 found below must have been written by the grab.
    M(63)->setBehaviourSlot(0);
    a->flags |= 0x4000000 | 0x1;
    a->behaviour = Answer;
    Run(0, 0);
    EXPECT_EQ(a->currentMove, 62);
    ASSERT_NE(p->queue.head, nullptr);
    EXPECT_EQ(((AnimQueueEntry*)p->queue.head)->move, M(63));
    EXPECT_EQ(M(63)->behaviourSlot(), 3);
    EXPECT_EQ(a->behaviour, nullptr);
    EXPECT_EQ(a->flags & 0x1, 0u);
    EXPECT_EQ(a->attackActive, 1);
}

TEST_F(ControlTest, BattleModeTogglesAtMostEveryThirtyFrames)
{
    game_Record.PlayerCount = 2;
    const uint32_t chord = BattlePadChord;
    BattleToggleTime = 0;
    Run(0, chord);
    EXPECT_EQ(game_Record.VersusMode, 1);
    // `Run` has already moved the clock on by 256, so this is the toggle's own time plus 30 * 256
    // = 7680.
    EXPECT_EQ(BattleToggleTime, GameClock - 256 + 7680);
    // The thirtieth of these frames runs at exactly the stored time. The time has to be passed,
    // not just reached, so only the next frame toggles.
    for (int i = 0; i < 30; ++i)
        Run(0, chord);
    EXPECT_EQ(game_Record.VersusMode, 1);  // 30 frames later the time has not passed
    Run(0, chord);
    EXPECT_EQ(game_Record.VersusMode, 0);
    // One player, the arena, or a word with one more button: nothing.
    for (int i = 0; i < 40; ++i)
        Run(0, chord | PAD_UP);
    EXPECT_EQ(game_Record.VersusMode, 0);
    LevelId = 25;
    Run(0, chord);
    EXPECT_EQ(game_Record.VersusMode, 0);
    LevelId = 1;
    game_Record.PlayerCount = 1;
    Run(0, chord);
    EXPECT_EQ(game_Record.VersusMode, 0);
    // The keyboard chord.
    game_Record.PlayerCount = 2;
    for (uint8_t k : BattleKeyChord)
        host_Application->keyHeld[k] = 1;
    // The pad word is empty, so the toggle can come only from the keys. They are released straight
    // afterwards because the application object outlives this test.
    Run(0, 0);
    for (uint8_t k : BattleKeyChord)
        host_Application->keyHeld[k] = 0;
    EXPECT_EQ(game_Record.VersusMode, 1);
}

TEST_F(ControlTest, PauseRequests)
{
    struct Row {
        int player;
        uint32_t pressed, held;
        int key32;
        uint32_t bits;
    };
    // Select counts while held, but start must be newly pressed unless select is held with it:
    // start held alone gives 0. Key 32 asks for player 1 only. Player 2's bits are each twice
    // player 1's.
    const Row rows[] = {
        {0, 0, PAD_SELECT, 0, 0x200000},
        {0, 0, PAD_SELECT | PAD_START, 0, 0x201000},
        {1, 0, PAD_SELECT | PAD_START, 0, 0x402000},
        {0, PAD_START, PAD_START, 0, 0x1000},
        {1, PAD_START, PAD_START, 0, 0x2000},
        {0, 0, PAD_START, 0, 0},
        {0, 0, 0, 1, 0x1000},
        {1, 0, 0, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.player << " " << r.pressed << " " << r.held);
        game_Record.OptionBits = 0;
        // The player is taken from `statRow` here, not from `slot` as in the control rows.
        a->statRow = (int16_t)r.player;
        host_Application->keyPressed[32] = (uint8_t)r.key32;
        uint32_t pad[2] = {r.pressed, r.held};
        EXPECT_EQ(actor_ReadPauseButtons(pad, a), 0);
        EXPECT_EQ(game_Record.OptionBits, r.bits);
    }
    host_Application->keyPressed[32] = 0;
}

TEST_F(ControlTest, SabreSwitches)
{
    ModelInstance model{};
    // The model is a local variable, so the link is taken out again at the end of the test.
    obj->links[LINK_MODEL] = &model;
    PowerupSwitches[0] = PowerupSwitchRecord{};
    pad_State.controllerInUse = 1;
    actor_PowerupCheats(a);
    EXPECT_EQ(model.scale[0], 1930);
    EXPECT_EQ(a->reachScale, 1930);
    EXPECT_EQ(a->collisionRadius, 20);
    a->padHeld = PowerupPadChords[SWITCH_SHORT_SABRE];
    actor_PowerupCheats(a);  // toggles after applying
    // The first call with the chord still applies the old state and then switches; this one
    // applies the short sabre. Without the latch it would switch straight back.
    actor_PowerupCheats(a);  // held: the latch keeps it
    EXPECT_EQ(PowerupSwitches[0].on[SWITCH_SHORT_SABRE], 1u);
    EXPECT_EQ(model.scale[2], 1280);
    EXPECT_EQ(a->reachScale, 1277);
    actor_PowerupCheats(a);
    EXPECT_EQ(a->collisionRadius, 6);  // stays, frame after frame
    a->padHeld = 0;
    // A call with the buttons up frees the latch; only then does the same chord count again and
    // turn the switch off.
    actor_PowerupCheats(a);
    a->padHeld = PowerupPadChords[SWITCH_SHORT_SABRE];
    actor_PowerupCheats(a);
    EXPECT_EQ(PowerupSwitches[0].on[SWITCH_SHORT_SABRE], 0u);
    // On the keyboard player 1's pad combinations do nothing; the chords do.
    pad_State.controllerInUse = 0;
    a->padHeld = PowerupPadChords[SWITCH_LONG_SABRE];
    actor_PowerupCheats(a);
    EXPECT_EQ(PowerupSwitches[0].on[SWITCH_LONG_SABRE], 0u);
    for (uint8_t k : PowerupKeyChords[SWITCH_MANY_ZONES])
        host_Application->keyHeld[k] = 1;
    actor_PowerupCheats(a);
    // Called twice with the keys down to show that the latch covers the keyboard chords too: the
    // switch ends at 1, not back at 0.
    actor_PowerupCheats(a);
    for (uint8_t k : PowerupKeyChords[SWITCH_MANY_ZONES])
        host_Application->keyHeld[k] = 0;
    EXPECT_EQ(PowerupSwitches[0].on[SWITCH_MANY_ZONES], 1u);
    PowerupSwitches[0] = PowerupSwitchRecord{};
    obj->links[LINK_MODEL] = nullptr;
    int32_t v = 5;
    actor_ClampInt(&v, 0, 3);
    EXPECT_EQ(v, 3);
    // Goes on from the 3 left by the first clamp, now below the range, so the lower bound is
    // tested.
    actor_ClampInt(&v, 4, 9);
    EXPECT_EQ(v, 4);
}

} // namespace
