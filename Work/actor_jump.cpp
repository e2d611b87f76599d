// Jumps and airborne behaviours: the launch and the jump values, the
// airborne behaviour with its steering, second jump, long fall and deadly
// fall, the AI double jump, the throw landing, the ledge hang, the run-stop
// sparks, and the behaviours that nothing installs.
#include "actor.h"

#include "ai.h"
#include "anim.h"
#include "body.h"
#include "camera.h"
#include "effects.h"
#include "force.h"
#include "frontend/effect.h"
#include "game.h"
#include "hitzone.h"
#include "host/save.h"
#include "host/sound.h"
#include "host/steam.h"
#include "level.h"
#include "maths.h"
#include "wHook.h"

// The order has to match the pointer list in actor_SetJumpDefaults: three speeds first, then four
// angles. Angles run 4096 to a full turn, so 1024 is straight up and the last value, 1365, leans
// backward.
const int16_t ActorJumpDefaults[ACTOR_JUMP_VALUES] = {122, 115, 115, 761, 833, 858, 1365};

namespace {

constexpr int32_t kSlotAirborne = 6;
constexpr int32_t kSlotAiDoubleJump = 48;

constexpr int32_t kMoveJump = 4;
constexpr int32_t kMoveSecondJump = 22;
// The air knock-down picks move 49 or 50 and so shares its numbers with the long fall. The
// long-fall checks of actor_AirborneBehaviour therefore see a knocked-down actor as well.
constexpr int32_t kMoveAirKnockDown = 49;
constexpr int32_t kMoveLongFall = 49;
constexpr int32_t kMoveLongFallB = 50;
constexpr int32_t kMoveThrowLanding = 51;
constexpr int32_t kMoveThree = 3;

constexpr uint32_t kLaunchMove = 0x40000000;
constexpr uint32_t kRunning = 0x100;
constexpr uint32_t kNoBlock = 0x8000;
constexpr uint32_t kFacesOpponent = 0x8000000;
constexpr uint32_t kDown = 0x400;
constexpr uint32_t kJumpButton = 0x20;
constexpr uint32_t kUp = 0x1000, kRight = 0x2000, kDownButton = 0x4000, kLeft = 0x8000;
constexpr uint32_t kDirections = kUp | kRight | kDownButton | kLeft;

// A jump pressed this soon after walking off an edge is a full running jump.
constexpr uint32_t kWalkOffGrace = 4096;
constexpr int32_t kSecondJumpLimit = 69632;
constexpr int32_t kLongFallTime = 92160;
constexpr int32_t kDeadlyDrop = 2048;
constexpr int32_t kDoubleJumpAfter = 30720;
constexpr int32_t kDoubleJumpCap = 51200;
constexpr float kStraightJumpForward = 12.0f;
constexpr int32_t kStraightUp = 1024;
constexpr int32_t kSecondJumpAngle = 1023;
constexpr int32_t kPlayerWalkOffAngle = 512;

constexpr int32_t kSparksEffect = 13;
constexpr int32_t kSparksZone = 6;
constexpr int32_t kBlockSparksZone = 11;

bool IsPlayer(const ActorRecord* a) { return a->slot == 0 || a->slot == 1; }

MoveRecord* Move(ActorRecord* a, int32_t n)
{
    // Null without a move table or for a number outside it; MarkHold and actor_AirKnockDown test
    // for that.
    return a->moveTable && n >= 0 && n < a->moveCount ? &a->moveTable[n] : nullptr;
}

MoveRecord* CurrentMove(ActorRecord* a)
{
    // The move behind the slot pointer wins; the move number is only the fallback.
    if (a->currentMoveSlot && *a->currentMoveSlot)
        return *a->currentMoveSlot;
    return Move(a, a->currentMove);
}

void MarkHold(ActorRecord* a, int32_t n)
{
    if (MoveRecord* m = Move(a, n))
        m->setFlags(m->flags() | MOVE_HOLD);
}

bool LongFallRule() { return save_Options.longFallRule != 0; }

// The frame counter and the end frame of the playing entry; false without one.
bool PlayingFrames(ActorRecord* a, int32_t* frame, int32_t* end)
{
    // The frame counter carries 12 fraction bits: a raw value of 22528 is frame 5. Both outputs
    // stay untouched on failure, which is why the callers start them at 0.
    const AnimPlayer* p = anim_PlayerOf(a);
    if (!p || !p->current || !p->current->dir)
        return false;
    *frame = p->frame >> 12;
    *end = p->current->dir->endFrame();
    return true;
}

bool FallsInMoves49And50(const ActorRecord* a)
{
    // These three types stay airborne in moves 49 and 50 even when the move lacks the launch flag,
    // and in them they are open to the deadly fall whatever LongFallMove gives.
    return (a->type == 26 || a->type == 30 || a->type == 51) &&
           (a->currentMove == kMoveLongFall || a->currentMove == kMoveLongFallB);
}

int32_t LongFallMove(const ActorRecord* a) { return (a->flags & kNoBlock) ? kMoveJump : kMoveLongFall; }

void SpawnAtZone(int32_t effect, ActorRecord* a, int32_t zone)
{
    int32_t count = 0;
    if (const uint8_t* elements = filesys_EffectElements(effect, &count))
        effect_SpawnAtNode(elements, count, a->slot, zone);
}

void GrowFallTimers(BodyRecord* b)
{
    // splashGuard decides the second jump and the long-fall move, fallTime the deadly fall. They
    // grow by the same step, but actor_AiDoubleJump caps only the first, so the two can differ.
    b->splashGuard = wrap_Add32(b->splashGuard, FrameDelta);
    b->fallTime = wrap_Add32(b->fallTime, FrameDelta);
}

// Steering in the air by the held directions, relative to the camera.
void SteerInAir(ActorRecord* a, uint32_t held)
{
    // Right wins over left and up over down when opposites are held. The offset is added to half a
    // turn and the camera yaw: up alone steers to yaw + 2048, up with right to yaw + 1536, down
    // alone to the yaw itself. With no direction held the heading is left alone.
    int32_t offset;
    if (held & kRight)
        offset = (held & kUp) ? -512 : (held & kDownButton) ? -1536 : -1024;
    else if (held & kLeft)
        offset = (held & kUp) ? 512 : (held & kDownButton) ? 1536 : 1024;
    else if (held & kUp)
        offset = 0;
    else if (held & kDownButton)
        offset = -2048;
    else
        return;
    actor_SteerToward(a, offset + 2048 + camera_ControlYaw, 2);
}

void SecondJump(ActorRecord* a, BodyRecord* b, uint32_t held)
{
    // The sum is made in 64 bits so that a start time near the top of the clock cannot wrap and
    // close the window early.
    if ((uint64_t)GameClock < (uint64_t)b->fallStart + kWalkOffGrace) {
        actor_Launch(a, a->fallSpeed, a->fallParam);
        b->splashGuard = b->fallTime = 0;
        // Closes the grace window, so that a further press is judged as a second jump.
        b->fallStart = 0;
    } else if (b->splashGuard < kSecondJumpLimit || !LongFallRule()) {
        // A held direction gives the running speed at the walk-off angle (122 at 858 by default);
        // without one the jump goes almost straight up at its own speed. When the long-fall rule
        // is on and splashGuard has reached the limit, neither launch happens.
        if (held & kDirections)
            actor_Launch(a, a->fallSpeed, a->walkOffParam);
        else
            actor_Launch(a, a->secondJumpSpeed, kSecondJumpAngle);
        anim_Play(a, Move(a, kMoveSecondJump));
    }
    a->behaviour = BehaviourTable[kSlotAirborne];
    MarkHold(a, kMoveSecondJump);
}

// The fall ends the actor: a player's death, or an enemy's kill.
int32_t DeadlyFall(ActorRecord* a)
{
    // The channels started by the current animation would otherwise sound on after the fall.
    if (AnimPlayer* p = anim_PlayerOf(a))
        for (uint16_t ch : p->triggerChannel)
            if (ch)
                sound_StopChannel(ch);
    a->flags |= ACTOR_DYING;
    game_AddHealth(a->statRow, -255);
    if (IsPlayer(a)) {
        const uint8_t level = game_Record.ActiveLevelId;
        // In levels 16 to 24 an immortal player loses the health but keeps its object and hold on
        // the slot: the option bit, the release and the trophy are all skipped.
        if (level >= 16 && level <= 24 && (a->flags2 & ACTOR2_IMMORTAL))
            return 1;
        // One bit for each player: 0x20 for slot 0, 0x40 for slot 1.
        game_SetOptionBits(0x20u << a->slot);
        actor_Release(a);
        if (a->object)
            a->object->flagWord |= OBJECT_GONE;
        if (a->slot == 0)
            steam_AwardTrophy(3);
        return 1;
    }
    if (a->brain) {
        // Only brains of kind 2 count as kills here; the finish is requested for the others too.
        // An actor that is neither a player nor has a brain just gets the dying flag and the
        // health loss.
        if (ai_BrainKind(a->brain) == 2)
            KillCounter += 1;
        ai_BrainRequestFinish(a->brain);
    }
    return 1;
}

} // namespace

void actor_SetJumpDefaults(ActorRecord* a)
{
    if (!a)
        return;
    int16_t* v[ACTOR_JUMP_VALUES] = {&a->fallSpeed,    &a->walkJumpSpeed, &a->secondJumpSpeed, &a->fallParam,
                                     &a->walkJumpAngle, &a->walkOffParam,  &a->throwLandAngle};
    for (int i = 0; i < ACTOR_JUMP_VALUES; ++i)
        *v[i] = ActorJumpDefaults[i];
}

void actor_Launch(ActorRecord* a, int32_t speed, int32_t angle)
{
    BodyRecord* b = body_OfActor(a);
    if (!b)
        return;
    // -1 means keep the value the body already holds, for the speed and for the angle below; other
    // negative speeds are stored as they are.
    if (speed != -1)
        b->bodyLaunchSpeed = (int16_t)speed;
    if (angle != -1)
        b->bodyLaunchAngle = (int16_t)angle;
    // A launch while moveVector.y is positive lets the fall timers run on. Callers that need them
    // at zero in any case clear them themselves.
    if (b->moveVector.y <= 0.0f)
        b->splashGuard = b->fallTime = 0;
    const int32_t s = b->bodyLaunchSpeed, t = b->bodyLaunchAngle;
    // Sine and cosine are scaled by 4096, so the product is divided last to keep its precision.
    // Speed 122 at angle 761 gives about 112 up and 47 forward. The upward part is made positive
    // whatever the signs; forward takes its sign from the cosine alone, so an angle past 1024
    // launches backward.
    const int32_t up = math_Sin(t) * s / 4096;
    const int32_t forward = math_Cos(t) * (s < 0 ? -s : s) / 4096;
    b->airVelocity = FloatVector{0.0f, (float)(up < 0 ? -up : up), (float)forward};
    a->flags |= ACTOR_AIRBORNE;
    a->flags &= ~(ACTOR_GRAB_LEDGE | ACTOR_HANGING);
}

void actor_SetJumpParams(ActorRecord* a, int32_t standing)
{
    if (!a)
        return;
    if (BodyRecord* b = body_OfActor(a))
        b->fallBackTime = 0;
    a->flags &= ~ACTOR_LOCKED_ON;
    if (standing) {
        // Nothing is launched here: the pair is only stored, and actor_DelayedJump hands it to
        // actor_Launch when the run-up move has ended. A launchParam of 1024 also tells
        // actor_AirborneBehaviour later that the jump began standing.
        a->launchSpeed = a->fallSpeed;
        a->launchParam = kStraightUp;
    } else if (a->flags & kRunning) {
        a->launchSpeed = a->fallSpeed;
        a->launchParam = a->fallParam;
    } else {
        a->launchSpeed = a->walkJumpSpeed;
        a->launchParam = a->walkJumpAngle;
    }
}

void actor_SetWalkOffParams(ActorRecord* a)
{
    if (!a)
        return;
    if (IsPlayer(a)) {
        // With the defaults a player leaves an edge at speed 30 and angle 512, any other actor at
        // 61 and 858.
        a->launchSpeed = a->fallSpeed / 4;
        a->launchParam = kPlayerWalkOffAngle;
    } else {
        a->launchSpeed = a->fallSpeed / 2;
        a->launchParam = a->walkOffParam;
    }
}

int32_t actor_AirborneBehaviour(void* pads, ActorRecord* a)
{
    BodyRecord* b = body_OfActor(a);
    if (!a || !b)
        return 1;
    const uint32_t* pad = (const uint32_t*)pads;
    // The first pad word holds the buttons newly pressed, the second those held. Without pads both
    // count as empty.
    const uint32_t pressed = pad ? pad[0] : 0, held = pad ? pad[1] : 0;
    if (a->currentMove == kMoveThree)
        return -1;
    const MoveRecord* cur = CurrentMove(a);
    // The launch flag of the current move is what keeps this behaviour going. Once another move
    // has taken over, the motion is stopped and 1 is returned; otherwise the result is -1 until a
    // deadly fall.
    if (!(cur && (cur->flags() & kLaunchMove)) && !FallsInMoves49And50(a)) {
        actor_StopMotion(a);
        return 1;
    }
    const bool jumping = a->currentMove == kMoveJump || a->currentMove == kMoveSecondJump;
    if (IsPlayer(a) && jumping && !(a->flags & ACTOR_LANDED)) {
        SteerInAir(a, held);
        // With the long-fall rule on, a second jump starts only from move 4, so there is one per
        // jump. With the rule off, move 22 allows it again.
        if ((pressed & kJumpButton) && (a->currentMove == kMoveJump || !LongFallRule()))
            SecondJump(a, b, held);
        // A straight jump has a cosine of 0 and thus no forward speed; this gives it some to steer
        // with. It runs after SecondJump and also replaces the forward speed of a second launch
        // made in this frame.
        if ((held & kDirections) && a->launchParam == kStraightUp)
            b->airVelocity.z = kStraightJumpForward;
    }
    // The timers count falling time only, not the rise. Types 75 and 78 are left out, so this
    // function never brings them nearer to a long fall.
    if (b->airVelocity.y < 0.0f && a->type != 75 && a->type != 78)
        GrowFallTimers(b);
    // Players enter the long fall only under the rule, other actors always.
    if ((LongFallRule() || !IsPlayer(a)) && a->currentMove != kMoveLongFall && b->splashGuard >= kLongFallTime) {
        anim_Play(a, Move(a, LongFallMove(a)));
        a->behaviour = BehaviourTable[kSlotAirborne];
    }
    if (a->currentMove == LongFallMove(a) || FallsInMoves49And50(a)) {
        const float drop = b->groundHeight - b->position.y;
        // Three things must meet: the long-fall move, a ground height at least 2048 away in either
        // direction, and a fallTime of 92160. A long fall close to the ground does not kill.
        if ((drop <= -(float)kDeadlyDrop || drop >= (float)kDeadlyDrop) && b->fallTime >= kLongFallTime)
            return DeadlyFall(a);
    }
    return -1;
}

int32_t actor_AiDoubleJump(void*, ActorRecord* a)
{
    BodyRecord* b = body_OfActor(a);
    if (!a || !b)
        return -1;
    const bool jumping = a->currentMove == kMoveJump || a->currentMove == kMoveSecondJump;
    // Jumps again once the actor has fallen for more than 30720. The launch clears the timers, so
    // the same wait has to pass before another.
    if (jumping && !(a->flags & ACTOR_LANDED) && b->splashGuard > kDoubleJumpAfter && b->groundHeight <= 0.0f) {
        b->splashGuard = b->fallTime = 0;
        // Turned before the launch, which sets only an upward and a forward speed.
        if ((a->flags & kFacesOpponent) && a->opponent)
            actor_FaceActor(a, a->opponent);
        actor_Launch(a, a->secondJumpSpeed, a->walkOffParam);
        anim_Play(a, Move(a, kMoveSecondJump));
        a->behaviour = BehaviourTable[kSlotAiDoubleJump];
        MarkHold(a, kMoveSecondJump);
    }
    if (b->airVelocity.y < 0.0f) {
        GrowFallTimers(b);
        // Held below the 92160 of the long fall, so splashGuard cannot start that move after this
        // behaviour hands over at the cap; fallTime runs on.
        if (b->splashGuard > kDoubleJumpCap)
            b->splashGuard = kDoubleJumpCap;
    }
    return -1;
}

int32_t force_ThrowEnd(void*, ActorRecord* a)
{
    int32_t frame = 0, end = 0;
    const bool playing = a && PlayingFrames(a, &frame, &end);
    host_Printf("throw end %d\n", frame);
    // The landing starts two frames before the throw's last frame.
    if (!playing || frame < end - 2)
        return -1;
    anim_Play(a, Move(a, kMoveThrowLanding));
    actor_Lift(a, 0);
    // Half speed at an angle past straight up: by default 61 at 1365, about 52 up and 30 backward.
    actor_Launch(a, a->fallSpeed / 2, a->throwLandAngle);
    a->behaviour = BehaviourTable[kSlotAirborne];
    a->staggerMeter = 0;
    // Drops hit marks still waiting for the victim's resolution.
    a->contactCount = 0;
    a->recoveryTime = GameClock + 3072;
    const int32_t speed = a->fallSpeed / 600;
    // A speed below 600 adds nothing, so the default gives 15 frames, or 7680 clock units; the cap
    // of 45 is reached at a speed of 18000.
    const int32_t frames = (speed < 0 ? -speed : speed) + 15;
    a->actionTimer = GameClock + (uint32_t)(frames < 45 ? frames : 45) * 512u;
    return -1;
}

int32_t force_LedgeHang(void*, ActorRecord* a)
{
    if (!a || !hitzone_IsHeld(a->slot, 0))
        return -1;
    a->flags &= ~ACTOR_HANGING;
    if (a->aura)
        effect_ShowQuad(a->aura);
    a->attackActive = 0;
    return 1;
}

int32_t force_MoveSparks(void*, ActorRecord* a)
{
    int32_t frame = 0, end = 0;
    if (!a)
        return 1;
    // Ends only after the last frame has been passed. With nothing playing it does not end by
    // itself.
    if (PlayingFrames(a, &frame, &end) && frame > end)
        return 1;
    // Eight rolls in a hundred spawn sparks, so they come irregularly.
    if (math_Rand() % 100 < 8)
        SpawnAtZone(kSparksEffect, a, kSparksZone);
    return 0;
}

int32_t actor_DelayedJump(void*, ActorRecord* a)
{
    int32_t frame = 0, end = 0;
    // Waits for the last frame of the move now playing; the result is 0 both while waiting and
    // after the jump.
    if (!a || !PlayingFrames(a, &frame, &end) || frame < end)
        return 0;
    MarkHold(a, kMoveJump);
    anim_Play(a, Move(a, kMoveJump));
    a->behaviour = BehaviourTable[kSlotAirborne];
    actor_Launch(a, a->launchSpeed, a->launchParam);
    actor_Lift(a, 60);
    return 0;
}

int32_t actor_AirKnockDown(void*, ActorRecord* a)
{
    BodyRecord* b = body_OfActor(a);
    // Types 9 and 43 and bodies that copy a pose are refused, as are actors already down or set to
    // show no reaction.
    if (!a || !b || a->type == 9 || a->type == 43 || (b->flags & BODY_COPY_POSE))
        return 0;
    if ((a->flags & kDown) || (a->flags2 & 0x30))
        return 0;
    const MoveRecord* cur = CurrentMove(a);
    if (!(a->flags & ACTOR_AIRBORNE) && !(cur && (cur->flags() & kLaunchMove)))
        return 0;
    // The frame parity alternates between moves 49 and 50.
    MoveRecord* m = Move(a, kMoveAirKnockDown + (FrameParity & 1));
    if (!m)
        return 0;
    // Restarted, with its sound, when it is already playing.
    anim_Play(a, m);
    actor_Launch(a, m->launchSpeed(), m->launchAngle());
    // Cleared here as well because actor_Launch leaves the timers running on a rising body, and
    // the knock-down move can count as a long fall.
    b->splashGuard = b->fallTime = 0;
    a->behaviour = BehaviourTable[kSlotAirborne];
    a->recoveryTime = GameClock + 3072;
    a->actionTimer = GameClock + 7680;
    a->staggerMeter = 0;
    a->contactCount = 0;
    return 1;
}

int32_t actor_BlockSparks(void*, ActorRecord* a)
{
    if (a)
        SpawnAtZone(4 + math_Rand() % 2, a, kBlockSparksZone);
    return 0;
}

int32_t actor_FaceMoveVector(void*, ActorRecord* a)
{
    const BodyRecord* b = body_OfActor(a);
    if (b && b->moveVector.z != 0.0f)
        actor_SetLocalSpeed(a, b->moveVector.x, b->moveVector.y, b->moveVector.z);
    return 1;
}
