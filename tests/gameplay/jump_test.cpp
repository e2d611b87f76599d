// Jumps and airborne behaviours: the launch and the jump values, the
// airborne behaviour (steering, second jump, long and deadly falls), the AI
// double jump, the throw landing and the behaviours nothing installs; on an
// actor with a real animation player and body.
#include "actor.h"
#include "ai.h"
#include "body.h"
#include "camera.h"
#include "force.h"
#include "hitzone.h"
#include "host/pad.h"
#include "level.h"
#include "maths.h"
#include "model.h"
#include "moves_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint32_t JUMP = 0x20;

class JumpTest : public MovesFixture {
public:
    BodyRecord* body = nullptr;
    AiBrain brain{};

    void Moves(std::vector<MoveSpec>& m) override
    {
        MovesFixture::Moves(m);
        // The jumps, the falls and the throw landing are launch moves that
        // hold their last frame.
        for (int n : {4, 22, 49, 50, 51}) {
            m[n].flags = 0x40000000 | MOVE_HOLD;
            m[n].priority = 24;
        }
        m[49].launchSpeed = 90;
        m[49].launchAngle = 900;
    }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MovesFixture::SetUp());
        Prepare();
    }
    // Player 0 in the air in move 4, falling, far above the ground.
    void Prepare(int slot = 0)
    {
        Reset();
        actor_InitBodies(0);
        body = actor_AttachBody(obj);
        a->slot = slot;
        actor_SetJumpDefaults(a);
        game_SetMaxHealth(0, 100);
        game_SetHealth(0, 100);
        game_FillBehaviourTable();
        camera_ControlYaw = 0;
        save_Options.longFallRule = 1;
        anim_Play(a, M(4));
        a->behaviour = BehaviourTable[6];
        a->flags |= ACTOR_AIRBORNE;
        actor_SetPosition(a, 0, 5000, 0);
        body->groundHeight = 0.0f;
        body->airVelocity = FloatVector{0.0f, -4.0f, 0.0f};
        body->fallStart = 0;
        KillCounter = 0;
    }
    void Brain(int kind)
    {
        brain = AiBrain{};
        brain.kind = kind;
        a->brain = &brain;
    }
    int32_t Air(uint32_t pressed = 0, uint32_t held = 0)
    {
        uint32_t pad[2] = {pressed, held | pressed};
        return actor_AirborneBehaviour(pad, a);
    }
    // The air velocity the launch makes of these values.
    static FloatVector Launched(int32_t speed, int32_t angle)
    {
        const int32_t up = math_Sin(angle) * speed / 4096;
        return FloatVector{0.0f, (float)(up < 0 ? -up : up), (float)(math_Cos(angle) * (speed < 0 ? -speed : speed) / 4096)};
    }
    void ExpectVelocity(const FloatVector& v)
    {
        EXPECT_FLOAT_EQ(body->airVelocity.x, v.x);
        EXPECT_FLOAT_EQ(body->airVelocity.y, v.y);
        EXPECT_FLOAT_EQ(body->airVelocity.z, v.z);
    }
};

TEST_F(JumpTest, LaunchSpeedsFromSpeedAndAngle)
{
    struct Row {
        int32_t speed, angle;
        float up, forward;
    };
    const Row rows[] = {
        {100, 1024, 99.0f, 0.0f},    // the 4.12 sine of a quarter turn is 4,095
        {-100, 0, 0.0f, 100.0f},     // the forward part takes the speed's size
        {-100, 1024, 99.0f, 0.0f},   // and so does the upward part
        {100, 512, 70.0f, 70.0f},    // an eighth of a turn
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.angle);
        Prepare();
        a->flags = ACTOR_GRAB_LEDGE | ACTOR_HANGING;
        actor_Launch(a, r.speed, r.angle);
        EXPECT_FLOAT_EQ(body->airVelocity.y, r.up);
        EXPECT_FLOAT_EQ(body->airVelocity.z, r.forward);
        EXPECT_FLOAT_EQ(body->airVelocity.x, 0.0f);
        EXPECT_EQ(a->flags, ACTOR_AIRBORNE);
        EXPECT_EQ(body->bodyLaunchSpeed, r.speed);
        EXPECT_EQ(body->bodyLaunchAngle, r.angle);
    }
    // -1 keeps the stored value, each on its own.
    actor_Launch(a, 100, 1024);
    actor_Launch(a, -1, 0);
    EXPECT_FLOAT_EQ(body->airVelocity.z, 100.0f);
    actor_Launch(a, 50, -1);
    EXPECT_FLOAT_EQ(body->airVelocity.z, 50.0f);
    // The fall timers start again unless the body is still rising.
    body->splashGuard = body->fallTime = 9000;
    body->moveVector.y = 1.0f;
    actor_Launch(a, 100, 1024);
    EXPECT_EQ(body->splashGuard, 9000);
    body->moveVector.y = 0.0f;
    actor_Launch(a, 100, 1024);
    EXPECT_EQ(body->splashGuard, 0);
    EXPECT_EQ(body->fallTime, 0);
    // Without a body nothing happens.
    ActorRecord loose{};
    actor_Launch(&loose, 100, 1024);
    EXPECT_EQ(loose.flags, 0u);
}

TEST_F(JumpTest, JumpValues)
{
    EXPECT_EQ(a->fallSpeed, 122);
    EXPECT_EQ(a->walkJumpSpeed, 115);
    EXPECT_EQ(a->secondJumpSpeed, 115);
    EXPECT_EQ(a->fallParam, 761);
    EXPECT_EQ(a->walkJumpAngle, 833);
    EXPECT_EQ(a->walkOffParam, 858);
    EXPECT_EQ(a->throwLandAngle, 1365);
    struct Row {
        const char* name;
        int standing;
        uint32_t flags;
        int32_t speed, angle;
    };
    const Row rows[] = {
        {"standing", 1, ACTOR_LOCKED_ON | 0x100, 122, 1024},
        {"running", 0, ACTOR_LOCKED_ON | 0x100, 122, 761},
        {"walking", 0, ACTOR_LOCKED_ON, 115, 833},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        a->flags = r.flags;
        body->fallBackTime = 77;
        actor_SetJumpParams(a, r.standing);
        EXPECT_EQ(a->launchSpeed, r.speed);
        EXPECT_EQ(a->launchParam, r.angle);
        EXPECT_FALSE(a->flags & ACTOR_LOCKED_ON);
        EXPECT_EQ(body->fallBackTime, 0u);
    }
    // Walking off an edge: a quarter of the speed straight ahead for players,
    // half of it at the walk-off angle for the others.
    actor_SetWalkOffParams(a);
    EXPECT_EQ(a->launchSpeed, 30);
    EXPECT_EQ(a->launchParam, 512);
    a->slot = 2;
    a->fallSpeed = -123;
    actor_SetWalkOffParams(a);
    EXPECT_EQ(a->launchSpeed, -61);
    EXPECT_EQ(a->launchParam, 858);
}

TEST_F(JumpTest, WhatEndsOrHoldsTheAirborneBehaviour)
{
    // Move 3 stops control for the frame.
    anim_Play(a, M(3));
    EXPECT_EQ(Air(), -1);
    // A move that is no launch move ends it, and the motion with it.
    anim_Play(a, M(30));
    body->inputSpeed = FloatVector{1.0f, 2.0f, 3.0f};
    EXPECT_EQ(Air(), 1);
    EXPECT_FLOAT_EQ(body->inputSpeed.z, 0.0f);
    // Types 26, 30 and 51 keep it in moves 49 and 50 even without the flag.
    M(50)->setFlags(0);
    anim_Play(a, M(50));
    a->type = 30;
    EXPECT_EQ(Air(), -1);
    a->type = 31;
    EXPECT_EQ(Air(), 1);
}

TEST_F(JumpTest, SteeringInTheAir)
{
    struct Row {
        uint32_t held;
        int32_t heading;  // the steering goal with the camera yaw at 0
    };
    const Row rows[] = {
        {PAD_RIGHT | PAD_UP, 1536}, {PAD_RIGHT, 1024},        {PAD_RIGHT | PAD_DOWN, 512},
        {PAD_LEFT | PAD_UP, 2560},  {PAD_LEFT, 3072},         {PAD_LEFT | PAD_DOWN, 3584},
        {PAD_UP, 2048},             {PAD_DOWN, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.held);
        Prepare();
        // Past the jump's cancel window: on its held last frame.
        p->frame = p->current->dir->endFrame() << 12;
        actor_SetHeading(a, r.heading ^ 2048);
        for (int i = 0; i < 40; ++i)
            Air(0, r.held);
        EXPECT_EQ(actor_GetHeading(a) & 4095, r.heading);
    }
    // No direction: no steering; landed: none either.
    Prepare();
    actor_SetHeading(a, 700);
    Air();
    EXPECT_EQ(actor_GetHeading(a), 700);
    a->flags |= ACTOR_LANDED;
    Air(0, PAD_UP);
    EXPECT_EQ(actor_GetHeading(a), 700);
}

TEST_F(JumpTest, SecondJumps)
{
    struct Row {
        const char* name;
        int move;
        int rule;
        uint32_t sinceWalkOff;  // ticks since the walk-off; 0: none
        int32_t fallen;         // splashGuard
        uint32_t held;
        bool launched;
        int32_t speed, angle;
        int moveAfter;
    };
    const Row rows[] = {
        {"within 16 frames of walking off", 4, 1, 15 * 256, 0, 0, true, 122, 761, 4},
        {"later, no direction", 4, 1, 17 * 256, 0, 0, true, 115, 1023, 22},
        {"later, a direction", 4, 1, 17 * 256, 0, PAD_UP, true, 122, 858, 22},
        {"just before the limit", 4, 1, 0, 69630, 0, true, 115, 1023, 22},
        {"too long a fall", 4, 1, 0, 69632, 0, false, 0, 0, 4},
        {"no limit without the rule", 4, 0, 0, 500000, 0, true, 115, 1023, 22},
        {"not again out of move 22", 22, 1, 0, 0, 0, false, 0, 0, 22},
        {"again without the rule", 22, 0, 0, 0, 0, true, 115, 1023, 22},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Prepare();
        save_Options.longFallRule = (uint8_t)r.rule;
        anim_Play(a, M(r.move));
        a->behaviour = BehaviourTable[6];
        body->fallStart = r.sinceWalkOff ? GameClock - r.sinceWalkOff : 0;
        body->splashGuard = r.fallen;
        body->fallTime = 1234;
        body->moveVector.y = -1.0f;
        body->airVelocity = FloatVector{0.0f, 5.0f, 0.0f};
        M(22)->setFlags(0x40000000);
        Air(JUMP, r.held);
        EXPECT_EQ(a->currentMove, r.moveAfter);
        if (r.launched) {
            FloatVector v = Launched(r.speed, r.angle);
            if (r.held && r.angle == 1024)
                v.z = 12.0f;
            ExpectVelocity(v);
        } else {
            ExpectVelocity(FloatVector{0.0f, 5.0f, 0.0f});
        }
        if (r.sinceWalkOff == 15 * 256) {
            EXPECT_EQ(body->splashGuard, 0);
            EXPECT_EQ(body->fallTime, 0);
            EXPECT_EQ(body->fallStart, 0u);
        }
        if (r.move == 4 || r.rule == 0) {
            EXPECT_EQ(a->behaviour, BehaviourTable[6]);
            EXPECT_TRUE(M(22)->flags() & MOVE_HOLD);
        }
    }
}

TEST_F(JumpTest, AStraightUpJumpGoesForwardWithADirection)
{
    a->launchParam = 1024;
    Air(0, PAD_LEFT);
    EXPECT_FLOAT_EQ(body->airVelocity.z, 12.0f);
    Prepare();
    a->launchParam = 833;
    Air(0, PAD_LEFT);
    EXPECT_FLOAT_EQ(body->airVelocity.z, 0.0f);
}

TEST_F(JumpTest, LongFalls)
{
    struct Row {
        const char* name;
        int slot;
        int rule;
        uint32_t flags;
        int longMove;  // -1: none
    };
    const Row rows[] = {
        {"player with the rule", 0, 1, 0, 49},
        {"player without it", 0, 0, 0, -1},
        {"others always", 2, 0, 0, 49},
        {"an actor in the no-block state", 2, 1, 0x8000, 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Prepare(r.slot);
        save_Options.longFallRule = (uint8_t)r.rule;
        a->flags |= r.flags;
        body->position.y = 1000.0f;  // too low for a deadly fall
        if (r.longMove == 4)
            anim_Play(a, M(22));
        int frames = 0;
        while (frames < 60 && a->currentMove != r.longMove) {
            body->airVelocity.y = -4.0f;
            Air();
            anim_UpdateAll();
            ++frames;
        }
        if (r.longMove < 0) {
            EXPECT_EQ(a->currentMove, 4);
            EXPECT_EQ(body->splashGuard, 60 * 2048);
        } else {
            EXPECT_EQ(frames, 45);  // 92,160 ticks of falling
            EXPECT_EQ(a->behaviour, BehaviourTable[6]);
        }
        EXPECT_FALSE(a->flags & ACTOR_DYING);
    }
    // Rising does not count as falling; types 75 and 78 never count.
    Prepare(2);
    body->airVelocity.y = 3.0f;
    Air();
    EXPECT_EQ(body->splashGuard, 0);
    body->airVelocity.y = -3.0f;
    a->type = 78;
    Air();
    EXPECT_EQ(body->fallTime, 0);
}

TEST_F(JumpTest, DeadlyFalls)
{
    struct Row {
        const char* name;
        int slot;
        int level;
        uint32_t flags2;
        float height;     // above the ground
        int32_t fallTime;
        bool dies;
        uint32_t optionBit;
    };
    const Row rows[] = {
        {"player 1", 0, 1, 0, 2048.0f, 92160, true, 0x20},
        {"player 2", 1, 1, 0, 2500.0f, 95000, true, 0x40},
        {"not high enough", 0, 1, 0, 2047.0f, 92160, false, 0},
        {"not long enough", 0, 1, 0, 3000.0f, 90112, false, 0},
        {"training, immortal", 0, 17, 0x10, 3000.0f, 92160, true, 0},
        {"training, mortal", 0, 17, 0, 3000.0f, 92160, true, 0x20},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Prepare(r.slot);
        a->statRow = (int16_t)r.slot;
        game_SetMaxHealth(r.slot, 100);
        game_SetHealth(r.slot, 100);
        game_Record.ActiveLevelId = (uint8_t)r.level;
        a->flags2 = r.flags2;
        anim_Play(a, M(49));
        body->position.y = r.height;
        body->groundHeight = 0.0f;
        body->fallTime = r.fallTime;
        body->airVelocity.y = 2.0f;  // not falling: the timers stay
        EXPECT_EQ(Air(), r.dies ? 1 : -1);
        EXPECT_EQ((a->flags & ACTOR_DYING) != 0, r.dies);
        EXPECT_EQ(game_GetHealth(r.slot), r.dies ? 0 : 100);
        EXPECT_EQ(game_Record.OptionBits & 0x60u, r.optionBit);
        EXPECT_EQ((obj->flagWord & OBJECT_GONE) != 0, r.optionBit != 0);
    }
    // Below the ground counts the same; only in the long-fall move.
    Prepare();
    body->position.y = -2048.0f;
    body->fallTime = 92160;
    body->airVelocity.y = 2.0f;
    EXPECT_EQ(Air(), -1);
    anim_Play(a, M(49));
    EXPECT_EQ(Air(), 1);
    // An enemy of brain kind 2 counts as a kill; kind 1 does not.
    for (int kind : {2, 1}) {
        Prepare(2);
        Brain(kind);
        anim_Play(a, M(49));
        body->fallTime = 92160;
        EXPECT_EQ(Air(), 1);
        EXPECT_EQ(KillCounter, kind == 2 ? 1 : 0);
        EXPECT_EQ(game_Record.OptionBits & 0x60u, 0u);
    }
}

TEST_F(JumpTest, TheAiDoubleJump)
{
    Prepare(2);
    a->behaviour = BehaviourTable[48];
    uint32_t pad[2] = {0, 0};
    // Too soon, over ground above 0, or landed: no jump.
    body->splashGuard = 30720;
    actor_AiDoubleJump(pad, a);
    EXPECT_EQ(a->currentMove, 4);
    body->splashGuard = 30722;
    body->groundHeight = 1.0f;
    body->airVelocity.y = 1.0f;
    actor_AiDoubleJump(pad, a);
    EXPECT_EQ(a->currentMove, 4);
    body->groundHeight = 0.0f;
    a->flags |= ACTOR_LANDED;
    actor_AiDoubleJump(pad, a);
    EXPECT_EQ(a->currentMove, 4);
    a->flags &= ~ACTOR_LANDED;
    EXPECT_EQ(actor_AiDoubleJump(pad, a), -1);
    EXPECT_EQ(a->currentMove, 22);
    EXPECT_EQ(a->behaviour, BehaviourTable[48]);
    EXPECT_TRUE(M(22)->flags() & MOVE_HOLD);
    ExpectVelocity(Launched(115, 858));
    EXPECT_EQ(body->splashGuard, 0);
    // Falling on over higher ground: the guard stops at 51,200 (short of the
    // long fall) while the fall time goes on.
    body->groundHeight = 10.0f;
    for (int f = 0; f < 40; ++f) {
        body->airVelocity.y = -2.0f;
        actor_AiDoubleJump(pad, a);
    }
    EXPECT_EQ(body->splashGuard, 51200);
    EXPECT_EQ(body->fallTime, 40 * 2048);
    EXPECT_EQ(a->currentMove, 22);
    // Over low ground again: the next double jump.
    body->groundHeight = 0.0f;
    body->airVelocity.y = -2.0f;
    actor_AiDoubleJump(pad, a);
    EXPECT_EQ(body->splashGuard, 0);
    ExpectVelocity(Launched(115, 858));
}

TEST_F(JumpTest, TheThrowLanding)
{
    Prepare(2);
    anim_Play(a, M(30));  // 30 frames
    a->staggerMeter = 9;
    a->contactCount = 3;
    uint32_t pad[2] = {0, 0};
    const int end = p->current->dir->endFrame();
    while (Frame() < end - 2) {
        EXPECT_EQ(force_ThrowEnd(pad, a), -1);
        EXPECT_EQ(a->currentMove, 30);
        anim_UpdateAll();
    }
    EXPECT_EQ(force_ThrowEnd(pad, a), -1);
    EXPECT_EQ(a->currentMove, 51);
    EXPECT_EQ(a->behaviour, BehaviourTable[6]);
    ExpectVelocity(Launched(61, 1365));
    EXPECT_EQ(a->staggerMeter, 0);
    EXPECT_EQ(a->contactCount, 0);
    EXPECT_EQ(a->recoveryTime, GameClock + 3072);
    EXPECT_EQ(a->actionTimer, GameClock + 15 * 512);
    // A great speed waits longer, at most 45 frames.
    Prepare(2);
    a->fallSpeed = -30000;
    anim_Play(a, M(30));
    p->frame = (end - 2) << 12;
    force_ThrowEnd(pad, a);
    EXPECT_EQ(a->actionTimer, GameClock + 45 * 512);
}

TEST_F(JumpTest, BehavioursOfTheMoves)
{
    uint32_t pad[2] = {0, 0};
    // The run-stop sparks go on until the move has played out.
    anim_Play(a, M(30));
    EXPECT_EQ(force_MoveSparks(pad, a), 0);
    const int end = p->current->dir->endFrame();
    p->frame = end << 12;
    EXPECT_EQ(force_MoveSparks(pad, a), 0);
    p->frame = (end + 1) << 12;
    EXPECT_EQ(force_MoveSparks(pad, a), 1);
    // The delayed jump starts at the end of its move.
    Prepare();
    anim_Play(a, M(30));
    a->launchSpeed = 100;
    a->launchParam = 1024;
    EXPECT_EQ(actor_DelayedJump(pad, a), 0);
    EXPECT_EQ(a->currentMove, 30);
    p->frame = end << 12;
    EXPECT_EQ(actor_DelayedJump(pad, a), 0);
    EXPECT_EQ(a->currentMove, 4);
    EXPECT_EQ(a->behaviour, BehaviourTable[6]);
    ExpectVelocity(Launched(100, 1024));
    // Speeds from the move vector when it goes forward or back.
    body->moveVector = FloatVector{1.0f, 2.0f, 0.0f};
    body->inputSpeed = FloatVector{};
    EXPECT_EQ(actor_FaceMoveVector(pad, a), 1);
    EXPECT_FLOAT_EQ(body->inputSpeed.y, 0.0f);
    body->moveVector.z = -3.0f;
    actor_FaceMoveVector(pad, a);
    EXPECT_FLOAT_EQ(body->inputSpeed.y, 2.0f);
    EXPECT_FLOAT_EQ(body->inputSpeed.z, -3.0f);
}

TEST_F(JumpTest, TheLedgeHangEndsWhenZoneZeroIsHeld)
{
    uint32_t pad[2] = {0, 0};
    ModelPart zone{};
    HitZoneTable[0][0] = &zone;
    a->flags |= ACTOR_HANGING;
    a->attackActive = 1;
    EXPECT_EQ(force_LedgeHang(pad, a), -1);
    EXPECT_TRUE(a->flags & ACTOR_HANGING);
    zone.flags |= ZONE_HELD;
    EXPECT_EQ(force_LedgeHang(pad, a), 1);
    EXPECT_FALSE(a->flags & ACTOR_HANGING);
    EXPECT_EQ(a->attackActive, 0);
    HitZoneTable[0][0] = nullptr;
}

TEST_F(JumpTest, TheAirKnockDown)
{
    uint32_t pad[2] = {0, 0};
    struct Row {
        const char* name;
        int type;
        uint32_t flags, bodyFlags;
        int move;
        bool starts;
    };
    const Row rows[] = {
        {"airborne", 2, ACTOR_AIRBORNE, 0, 30, true},
        {"in a launch move", 2, 0, 0, 4, true},
        {"on the ground", 2, 0, 0, 30, false},
        {"type 9", 9, ACTOR_AIRBORNE, 0, 30, false},
        {"anchored", 2, ACTOR_AIRBORNE, BODY_COPY_POSE, 30, false},
        {"down", 2, ACTOR_AIRBORNE | 0x400, 0, 30, false},
    };
    for (int parity : {0, 1})
        for (const Row& r : rows) {
            SCOPED_TRACE(r.name);
            Prepare(2);
            FrameParity = parity;
            anim_Play(a, M(r.move));
            a->flags = r.flags;
            a->type = (int16_t)r.type;
            body->flags |= r.bodyFlags;
            body->splashGuard = body->fallTime = 5000;
            a->staggerMeter = 4;
            EXPECT_EQ(actor_AirKnockDown(pad, a), r.starts ? 1 : 0);
            if (!r.starts) {
                EXPECT_EQ(a->currentMove, r.move);
                continue;
            }
            EXPECT_EQ(a->currentMove, 49 + parity);
            EXPECT_EQ(a->behaviour, BehaviourTable[6]);
            EXPECT_EQ(body->splashGuard, 0);
            EXPECT_EQ(a->staggerMeter, 0);
            EXPECT_EQ(a->recoveryTime, GameClock + 3072);
            EXPECT_EQ(a->actionTimer, GameClock + 7680);
            ExpectVelocity(Launched(M(49 + parity)->launchSpeed(), M(49 + parity)->launchAngle()));
        }
    FrameParity = 0;
}

} // namespace
