// Vehicles and moving hazards: the flying platform of the streets level, the
// tank with its driver and gunner, the turrets of unridden tanks, the
// spinning blades, the rider's pose and the streets ending.
#include "vehicle.h"

#include "actor.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "camera.h"
#include "game.h"
#include "hitzone.h"
#include "maths.h"
#include "model.h"
#include "shot.h"
#include "host/pad.h"
#include "host/sound.h"

#include <algorithm>
#include <cstring>

// Per player, the slot + 1 of the platform ridden, so that 0 can mean none.
int32_t PlatformRider[2];
PlatformAngles PlatformState[2];
// GameClock at each rider's last shot.
uint32_t PlatformShotClock[2];
int16_t PlatformSound;
// Slot + 1 of the ridden tank, 0 for none. vehicle_TankDrive writes it on each call;
// vehicle_TurretAim and vehicle_DropRider find the tank through it.
int32_t TankSlot;
// Seat 0 drives and seat 1 is the gunner; a lone rider is moved to seat 0 and does both jobs.
ActorRecord* TankSeats[2];
int32_t TankSpeed;
ActorRecord* TankTargets[2];
// Entry 0 counts up to the next target search; entries 2 and 3 count down to the next side gun and
// mortar rounds.
int32_t TankTimers[4];
int16_t TankSounds[2];
// Set when a seat's rider gets off and cleared once that seat's rider has the button up, so a
// press still held cannot throw out the next one.
int32_t DismountLatch[2];
int32_t MountCooldown[2];
// 0 is idle; a positive value loses FrameDelta per vehicle_StreetsEnding call.
int32_t StreetsCountdown;

namespace {

// The host fades in whole seconds.
constexpr int32_t kPlatformFadeSeconds = 1;
constexpr uint32_t kRiderFlags = PLACEMENT_STEERED_BY_PLAYER0 | PLACEMENT_STEERED_BY_PLAYER1;
// A zone that the model poses by its own angles: the platform's and the
// blades' (0x800000), the tank's guns (0x20000000).
constexpr uint32_t kZoneAngles = ZONE_OFFSET_SET;
constexpr uint32_t kGunAngles = 0x20000000;
// Body flag bits a rider loses when it leaves: the attach slot, the pose
// copy and the world skip.
constexpr uint32_t kRiderBodyBits = 0xbf;

int32_t gPlatformPulse, gTankPulse, gRetargetPulse;
int32_t gRetargetToggle;  // 0: side gun A next
bool gTurretTurning;      // the turret's sound was started for this turn

// The pulse taken into the copy: the caller resets its state.
bool TakePulse(int32_t& copy)
{
    if (LevelResetPulse == copy)
        return false;
    // The shared pulse is zeroed once taken. If nothing raises it again, the 0 differs from the
    // copy on that caller's next call, which also answers true and brings the copy back to 0.
    copy = LevelResetPulse;
    LevelResetPulse = 0;
    return true;
}

uint32_t Held(const void* pads) { return pads ? ((const uint32_t*)pads)[1] : 0; }
// A per-frame rate times the frame step.
int32_t PerFrame(int32_t rate) { return math_MulFixedShift(rate, FrameDelta); }
// A 12-bit angle as a signed value.
int32_t Signed12(int32_t v)
{
    // The mask makes wrapped and negative angles alike before the upper half turns negative: 4000
    // becomes -96. The result lies in -2048..2047, so a difference of two angles comes out as the
    // shorter way round.
    v &= 4095;
    return v >= 2048 ? v - 4096 : v;
}
// Ends exactly on 0 without overshooting: by steps of 16, 20 goes to 4 and then to 0.
int32_t TowardZero(int32_t v, int32_t step) { return v > step ? v - step : v < -step ? v + step : 0; }
// Back toward 0 by the step only while beyond it; within it the value stays.
int32_t SettleBeyond(int32_t v, int32_t step) { return v > step ? v - step : v < -step ? v + step : v; }

bool ZonePoint(int32_t slot, int32_t zone, int32_t out[3])
{
    // Without a position the output stays untouched, so callers must check the answer before
    // reading it.
    const int32_t* p = hitzone_GetPosition(slot, zone);
    if (!p)
        return false;
    std::memcpy(out, p, 3 * sizeof(int32_t));
    return true;
}
FixedVec3 Short(const int32_t p[3]) { return FixedVec3{wrap_To16(p[0]), wrap_To16(p[1]), wrap_To16(p[2]), 0}; }

// The zone's pose angles, taken by the model with the flag.
void SetZoneAngles(int32_t slot, int32_t zone, int32_t pitch, int32_t yaw, int32_t roll, uint32_t flag)
{
    ModelPart* z = hitzone_Get(slot, zone);
    if (!z)
        return;
    z->restAngles[0] = wrap_To16(pitch);
    z->restAngles[1] = wrap_To16(yaw);
    z->restAngles[2] = wrap_To16(roll);
    // The flag is only added here, so the zone keeps it after the call.
    z->flags |= flag;
}

// One projectile of the type with the aim flag, fired from a toward b.
void FireOne(int32_t type, ActorRecord* owner, const int32_t from[3], const int32_t to[3],
             const FixedVec3* velocity = nullptr)
{
    Projectile* p = shot_Alloc(type);
    if (!p)
        return;
    p->flags |= SHOT_AT_AIM;
    const FixedVec3 a = Short(from), b = Short(to);
    shot_Fire(p, owner, &a, &b, velocity);
}

// ---- the flying platform -------------------------------------------------------------

// Two bolts at twice their speed from zones 5 and 6 toward zones 8 and 9, or
// both at an actor in front. One free record alone fires nothing.
void PlatformShot(ActorRecord* platform, ActorRecord* rider, int32_t r)
{
    const int32_t slot = platform->slot;
    int32_t from[2][3], to[2][3];
    // All four points are checked before any projectile is allocated, so this return has nothing
    // to give back.
    if (!ZonePoint(slot, 5, from[0]) || !ZonePoint(slot, 6, from[1]) || !ZonePoint(slot, 8, to[0]) ||
        !ZonePoint(slot, 9, to[1]))
        return;
    // Both records are requested before either is tested; if just one came, the loop below frees
    // it.
    Projectile* shots[2] = {shot_Alloc(0), shot_Alloc(0)};
    if (!shots[0] || !shots[1]) {
        for (Projectile* s : shots)
            if (s)
                shot_Free(s);
        return;
    }
    // A target replaces both end points, so the two bolts converge on it; otherwise they fly
    // toward their own zones.
    if (ActorRecord* t = actor_FindTargetInFront(from[0], platform, 1280, 200, 256, 0))
        if (const int32_t* at = actor_GetPosition(t))
            for (auto& p : to)
                std::memcpy(p, at, sizeof p);
    FixedVec3 launch{0, 0, 0, (int16_t)0x5432};
    for (int i = 0; i < 2; ++i) {
        const FixedVec3 a = Short(from[i]), b = Short(to[i]);
        shot_Fire(shots[i], rider, &a, &b, &launch);
    }
    // Stamped only after both bolts have left, so a failed attempt costs no waiting time.
    PlatformShotClock[r] = GameClock;
}

// The stick's steering share: 0 inside the dead band, where a turn button
// counts as a full push its way.
float SteerShare(float a, uint32_t held)
{
    // Subtracting the dead band before scaling makes the share start from 0 at its edge: 0.35
    // gives 0, 0.675 gives 0.5 and 1 gives 1. The caller clamps the stick to -1..1, which bounds
    // the result as well.
    if (a >= 0.35f)
        return (a - 0.35f) / 0.65f;
    if (a <= -0.35f)
        return (a + 0.35f) / 0.65f;
    return (held & PAD_LEFT) ? -1.0f : (held & PAD_RIGHT) ? 1.0f : 0.0f;
}

// ---- the tank ------------------------------------------------------------------------

void ResetTank()
{
    // Seats, sounds and TankSlot are left alone; only motion, targets and timers start over.
    TankSpeed = 0;
    TankTargets[0] = TankTargets[1] = nullptr;
    std::memset(TankTimers, 0, sizeof TankTimers);
    gRetargetToggle = 0;
    gTurretTurning = false;
}

void SetRunDamage(ActorRecord* tank, int32_t damage)
{
    MoveRecord* m = ai_Move(tank, 1);
    if (!m)
        return;
    // Damage goes into the tank's own move 1. The callers pass at most 64 / 4 = 16, well inside a
    // byte. A damage of 0 changes this byte alone and leaves the other settings as they were.
    m->bytes[24] = (uint8_t)damage;
    if (damage) {
        m->bytes[25] = 8;
        m->bytes[26] = 40;
        m->bytes[46] = 1;
    }
}

// The seat's rider gets off on a fresh jump press, beside the tank.
void Dismount(ActorRecord* tank, AiBrain* brain, int32_t seat)
{
    // The seat must be occupied; vehicle_TankDrive checks that before calling.
    ActorRecord* p = TankSeats[seat];
    p->flags &= ~ACTOR_AIRBORNE;
    if (!(p->padHeld & PAD_RIGHT_FACE)) {
        DismountLatch[seat] = 0;
        return;
    }
    if (DismountLatch[seat] != 0)
        return;
    const int32_t slot = p->slot;
    // Without its steering bit the player no longer counts as a rider when vehicle_TankDrive next
    // looks at the brain.
    if (brain && slot >= 0 && slot <= 1)
        brain->placementFlags &= ~(1u << (slot + 26));
    if (slot >= 0 && slot <= 1)
        MountCooldown[slot] = MOUNT_COOLDOWN;
    p->flags &= ~ACTOR_NO_CONTROL;
    actor_ClearPartFlags(p, LINK_MODEL, MODEL_NOT_DRAWN);
    BodyRecord* pb = body_OfActor(p);
    // The low five of these bits are the body index that vehicle_CopyRiderPose reads, so the rider
    // stops following the tank's pose.
    if (pb)
        pb->flags &= ~kRiderBodyBits;
    // The press is used up: whoever reads this record later finds no buttons until it is filled
    // again.
    p->padPressed = p->padHeld = 0;
    int32_t at[3];
    if (ZonePoint(tank->slot, 5, at)) {
        const int32_t h = pb ? pb->angles[1] : 0;
        // Zone 5 is the base point. Player 1 lands 100 units further along x and z than player 0,
        // so two riders do not share a spot, and the shifted sine and cosine add up to 128 units
        // along the rider's heading.
        actor_SetPosition(p, at[0] + 100 * slot + (math_Sin(h) >> 5), at[1] + 128,
                          at[2] + 100 * slot + (math_Cos(h) >> 5));
    }
    TankSeats[seat] = nullptr;
    DismountLatch[seat] = 1;
    // Contact and run damage go off at once; vehicle_TankDrive sets them again from the speed if
    // another rider remains.
    tank->flags2 &= ~ACTOR2_CONTACT_LIVE;
    SetRunDamage(tank, 0);
}

// A side gun's pitch and yaw follow its target, or settle back without one.
void AimSideGun(int32_t slot, int32_t gunZone, int32_t sourceZone, ActorRecord* target)
{
    ModelPart* gun = hitzone_Get(slot, gunZone);
    if (!gun)
        return;
    int32_t pitch = gun->restAngles[0], yaw = gun->restAngles[1];
    int32_t g[3], s[3];
    // An actor of type 0 counts as no target, so a stale pointer to such a record lets the gun
    // settle.
    const int32_t* t = target && target->type != 0 ? actor_GetPosition(target) : nullptr;
    if (!t || !ZonePoint(slot, gunZone, g) || !ZonePoint(slot, sourceZone, s)) {
        // Settling stops inside the step instead of reaching 0: a pitch of 20 goes to 12, then 4,
        // and stays there.
        pitch = SettleBeyond(Signed12(pitch), 8);
        yaw = SettleBeyond(Signed12(yaw), 4);
    } else {
        FixedVec3 u{}, v{};
        // u is where the barrel points now, from the gun zone to its muzzle zone; v points from
        // the gun to 100 units above the target's position. Comparing the two gives the direction
        // of each correction.
        math_NormaliseIntToUnit(s[0] - g[0], s[1] - g[1], s[2] - g[2], &u);
        math_NormaliseIntToUnit(t[0] - g[0], t[1] + 100 - g[1], t[2] - g[2], &v);
        // Pitch moves a full 16 on each call, so on target it swings about the right value rather
        // than resting.
        pitch += v.y < u.y ? 16 : -16;
        const int32_t turn = Signed12(math_Atan2(u.z, u.x) - math_Atan2(v.z, v.x));
        // Yaw moves by the remaining error up to 8 units, so unlike pitch it can come to rest.
        yaw += std::clamp(turn, -8, 8);
    }
    gun->restAngles[0] = (int16_t)(pitch & 4095);
    gun->restAngles[1] = (int16_t)(yaw & 4095);
}

void RandomZonePoint(int32_t slot, int32_t first, int32_t out[3])
{
    // Picks one of three consecutive zones. ZonePoint writes nothing on failure, so the zeroes
    // keep the caller from reading an uninitialised point.
    if (!ZonePoint(slot, first + math_Rand() % 3, out))
        out[0] = out[1] = out[2] = 0;
}

}  // namespace

// ---- the flying platform -------------------------------------------------------------

int32_t vehicle_PlatformRide(void* pads, ActorRecord* actor)
{
    BodyRecord* b = body_OfActor(actor);
    if (!b || actor->slot < 0 || actor->slot >= ACTOR_SLOTS)
        return -1;
    if (TakePulse(gPlatformPulse)) {
        std::memset(PlatformState, 0, sizeof PlatformState);
        std::memset(PlatformShotClock, 0, sizeof PlatformShotClock);
    }
    uint32_t p = Held(pads);
    // Once this bit is set the sound fades and the buttons read as none, so the platform eases
    // back to heading 3072 with roll and pitch at 0.
    const bool ended = game_TestSecretBit(99) != 0;
    if (ended) {
        if (PlatformSound)
            sound_FadeOutChannel(PlatformSound, kPlatformFadeSeconds);
        PlatformSound = 0;
        p = 0;
    }
    const int32_t self = actor->slot + 1;
    // Player 1 is chosen only when the platform is theirs alone; all other cases fall to player 0.
    const int32_t r = PlatformRider[0] != self && PlatformRider[1] == self ? 1 : 0;
    if (!(game_Record.OptionBits & OPTION_PAUSED) && !ended && PlatformSound == 0)
        PlatformSound = (int16_t)sound_PlayOnActor(actor, 3, "zyphstdy", 0);
    camera_SetMode(5);
    b->flags |= BODY_HEADING_LOCKED;
    ActorRecord* rider = &actor_Slots[r];
    // 4096 ticks are 16 frames of play, and the test is strict, so the next shot comes after more
    // than that.
    if ((p & PAD_TOP) && GameClock > PlatformShotClock[r] + 4096u)
        PlatformShot(actor, rider, r);

    const float a = std::clamp(pad_State.stickX[r], -1.0f, 1.0f);
    const float v = std::clamp(pad_State.stickY[r], -1.0f, 1.0f);
    // Full left allows a heading up to 3200 and full right down to 2944, 128 units either side of
    // 3072.
    const int32_t limit = math_TruncF(3072.0f - 128.0f * SteerShare(a, p));
    PlatformAngles& st = PlatformState[r];
    int32_t heading = b->angles[1];
    if (p & PAD_LEFT) {
        heading = std::min(heading + 32, limit);
        st.roll = (int16_t)std::max(st.roll - 8, -64);
    } else if (p & PAD_RIGHT) {
        heading = std::max(heading - 32, limit);
        st.roll = (int16_t)std::min(st.roll + 8, 64);
    } else {
        // Adding 1024 turns heading 3072 into 0, so d is the offset from straight ahead. At 3000
        // it is -72 and the heading rises by 16; within 32 units it snaps to 3072.
        const int32_t d = Signed12(heading + 1024);
        heading = d < -32 ? heading + 16 : d > 32 ? heading - 16 : 3072;
        // Roll drops in two stages, not gradually: 64 becomes 16 on one call and 0 on the next.
        st.roll = st.roll > 16 ? 16 : st.roll < -16 ? -16 : 0;
    }
    b->angles[1] = heading;

    // The stick sets a pitch bound from 400 at v = -1 to -100 at v = 1. Pressing up treats it as a
    // ceiling, pressing down as a floor.
    const int32_t level = math_TruncF(150.0f - 250.0f * v);
    if (p & PAD_UP)
        st.pitch = (int16_t)std::min(st.pitch + 32, level);
    else if (p & PAD_DOWN)
        st.pitch = (int16_t)std::max(st.pitch - 20, level);
    else
        st.pitch = (int16_t)TowardZero(st.pitch, 16);

    // With two players the gap in x to the other platform feeds the throttle: a partner at greater
    // x lowers it, one at smaller x raises it. A gap of 1280 gives a rate of 1280 >> 7 = 10. A
    // lone player, or a partner with no platform, leaves dx at 0.
    int32_t dx = 0;
    if (game_Record.PlayerCount == 2) {
        const int32_t other = PlatformRider[1 - r];
        if (other > 0 && other <= BODY_SLOTS)
            dx = wrap_Sub32(body_Table[other - 1].positionInt.x, b->positionInt.x);
    }
    int32_t throttle = b->bobTimer;
    if (p & PAD_BOTTOM)
        throttle += PerFrame(4);
    if (p & PAD_LEFT_FACE)
        throttle -= PerFrame(8);
    throttle -= PerFrame(dx >> 7);
    // On a platform, bobTimer stores the throttle between calls, held to -32..64.
    b->bobTimer = throttle = std::clamp(throttle, -32, 64);
    // The engine warms up to 4096, which is 1.0 in 4.12, and scales the forward speed below until
    // then.
    b->engineFactor = std::min(b->engineFactor + PerFrame(128), 4096);
    b->modeTimer = 160 - st.pitch / 2;

    SetZoneAngles(actor->slot, 0, st.pitch, st.yaw, st.roll, kZoneAngles);
    // The rider's own model takes the same angles, pitched 256 units (a sixteenth of a turn) the
    // other way.
    SetZoneAngles(r, 0, st.pitch - 256, st.yaw, st.roll, kZoneAngles);

    const bool hard = game_Record.Difficulty != 0;
    const int32_t base = hard ? 104 : 81, k = hard ? 32 : 24;
    // With two players the base speed is lower: 104 - 32 = 72 on the harder settings and 81 - 24 =
    // 57 on difficulty 0, before throttle and engine factor.
    b->inputSpeed.z = (float)math_MulFixed(throttle - (game_Record.PlayerCount - 1) * k + base, b->engineFactor);
    return -1;
}

// ---- riders and the streets ending ---------------------------------------------------

void vehicle_CopyRiderPose(int32_t player)
{
    ActorRecord* a = actor_GetSlot(player);
    BodyRecord* b = body_OfActor(a);
    if (!b || !actor_Present(a) || (a->flags & 0x40200) || !(b->flags & BODY_COPY_POSE))
        return;
    // The low five flag bits name the body to follow. Its ground contact is copied with the pose,
    // so the two records agree on what lies beneath them.
    const BodyRecord& src = body_Table[b->flags & 0x1f];
    b->position = src.position;
    std::memcpy(b->angles, src.angles, sizeof b->angles);
    b->moveVector = src.moveVector;
    b->groundBlock = src.groundBlock;
    b->groundGroup = src.groundGroup;
    b->groundPolygon = src.groundPolygon;
}

void vehicle_StreetsEnding()
{
    if (StreetsCountdown == 0)
        return;
    StreetsCountdown -= FrameDelta;
    if (StreetsCountdown > 0)
        return;
    for (int32_t p = 0; p < 2; ++p) {
        // Set directly: the streets level keeps the players' health from hits.
        game_SetHealth(p, game_GetHealth(p) - 255);
        if (ObjectRecord* o = actor_Slots[p].object)
            o->flagWord |= OBJECT_GONE;
        body_Table[p].flags &= ~kRiderBodyBits;
    }
    game_Record.OptionBits |= 0x20 | 0x40;
    // The count may pass below 0, as 1000 - 2048 does; writing 0 marks it idle, so the ending runs
    // once.
    StreetsCountdown = 0;
}

// ---- the tank ------------------------------------------------------------------------

int32_t vehicle_TankDrive(void* pads, ActorRecord* actor)
{
    (void)pads;
    BodyRecord* b = body_OfActor(actor);
    if (!b || actor->slot < 0 || actor->slot >= ACTOR_SLOTS)
        return 1;
    if (TakePulse(gTankPulse))
        ResetTank();
    b->mass = 32766;
    const int32_t* at = actor_GetPosition(actor);
    // A channel of 0 means the engine is off: the start sound plays once, then the running sound's
    // channel is kept so that it can be stopped later.
    if (TankSounds[0] == 0) {
        sound_PlayAt(at, 3, "tankstrt", 0);
        TankSounds[0] = (int16_t)sound_PlayOnActor(actor, 3, "tanksty1", 0);
    } else {
        sound_SetVoicePitchStub();  // |TankSpeed| x 4 + 4096: the host keeps no pitch
    }
    const int32_t slot = actor->slot;
    TankSlot = slot + 1;
    TankTimers[0] += FrameDelta;

    AiBrain* brain = (AiBrain*)actor->brain;
    // The brain's steering bits decide whether anyone rides; with none set the tank gives up its
    // slot and the behaviour is done.
    const uint32_t riders = brain ? brain->placementFlags & kRiderFlags : 0;
    if (!riders) {
        TankSlot = 0;
        return 1;
    }

    // At 2048 per call this passes on every fourth call. The guns take turns, so each one gets a
    // new target, or none, every eighth call.
    if (TankTimers[0] > 8191) {
        if (TakePulse(gRetargetPulse))
            gRetargetToggle = 0;
        const int32_t gun = gRetargetToggle;
        int32_t from[3];
        TankTargets[gun] = ZonePoint(slot, gun == 0 ? 19 : 20, from)
                               ? actor_FindTargetInFront(from, actor, 12, 256, 512, 0)
                               : nullptr;
        gRetargetToggle ^= 1;
        TankTimers[0] = 0;
    }

    // Riders leave before the roles are shared out, so the code below never reads a seat that was
    // just emptied.
    for (int32_t seat = 0; seat < 2; ++seat)
        if (TankSeats[seat])
            Dismount(actor, brain, seat);

    // The last rider has gone: motion and timers are cleared and the engine sound gives way to the
    // stop sound.
    if (!TankSeats[0] && !TankSeats[1]) {
        std::memset(TankTimers, 0, sizeof TankTimers);
        TankSpeed = 0;
        b->inputSpeed.z = 0.0f;
        TankSlot = 0;
        sound_StopChannel(TankSounds[0]);
        TankSounds[0] = 0;
        sound_PlayAt(at, 3, "tankstop", 0);
        return 1;
    }
    // A gunner left alone takes over driving. From here on seat 0 is filled, which makes the
    // driver pointer valid.
    if (!TankSeats[0]) {
        TankSeats[0] = TankSeats[1];
        TankSeats[1] = nullptr;
    }
    ActorRecord* driver = TankSeats[0];
    ActorRecord* gunner = TankSeats[1] ? TankSeats[1] : TankSeats[0];
    const uint32_t drive = driver->padHeld, gun = gunner->padHeld;

    // The main gun, by the gunner.
    int32_t z12[3], z18[3];
    // The reload starts only if both zones have positions. It falls by half of 64 per call, so
    // 2048 lasts 64 calls.
    if ((gun & PAD_TOP) && b->modeTimer == 0 && ZonePoint(slot, 12, z12) && ZonePoint(slot, 18, z18)) {
        b->modeTimer = 2048;
        camera_Shake(4);
        int32_t from[3];
        for (int i = 0; i < 3; ++i)
            from[i] = z12[i] + (z18[i] - z12[i]) * 2200 / 4096;
        FireOne(2, gunner, from, z18);
    }

    // The side guns, fired by the driver while the gunner holds them.
    int32_t z7[3], z8[3], z19[3], z20[3];
    const bool sideZones = ZonePoint(slot, 7, z7) && ZonePoint(slot, 8, z8) && ZonePoint(slot, 19, z19) &&
                           ZonePoint(slot, 20, z20);
    // The count runs only while the button is held. From 0 the first press fires at once; after
    // that 49152 / 2048 makes 24 calls between rounds.
    if (gun & PAD_LEFT_FACE) {
        TankTimers[2] -= FrameDelta;
        if (TankTimers[2] <= 0) {
            TankTimers[2] = 49152;
            if (sideZones) {
                int32_t toA[3], toB[3];
                for (int i = 0; i < 3; ++i) {
                    // Extends the line from the gun zone through its muzzle by the same length
                    // again, then adds a few units of scatter: with 100 and 140 on an axis the aim
                    // is near 180.
                    toA[i] = 2 * z19[i] - z8[i] + math_Rand() % 8 - 4;
                    toB[i] = 2 * z20[i] - z7[i] + math_Rand() % 8 - 4;
                }
                FireOne(3, driver, z19, toA);
                FireOne(3, driver, z20, toB);
            }
        }
    }
    AimSideGun(slot, 8, 19, TankTargets[0]);
    AimSideGun(slot, 7, 20, TankTargets[1]);

    // The mortar, by the gunner.
    if (gun & PAD_BOTTOM) {
        TankTimers[3] -= FrameDelta;
        if (TankTimers[3] <= 0) {
            // 16384 / 2048 puts 8 calls between salvos. A salvo fires one round from each group of
            // three zones, level and along the tank's heading.
            TankTimers[3] = 16384;
            const int32_t h = b->angles[1];
            for (int32_t first : {21, 24}) {
                int32_t from[3];
                RandomZonePoint(slot, first, from);
                const int32_t to[3] = {from[0] + math_Sin(h), from[1], from[2] + math_Cos(h)};
                FireOne(4, gunner, from, to);
            }
        }
    }

    // Driving.
    int32_t turn = 0;
    constexpr uint32_t kDirections = PAD_UP | PAD_DOWN | PAD_LEFT | PAD_RIGHT;
    if (!(drive & kDirections)) {
        // Coasting loses speed a little at a time, but a reversing tank is already below 0 and so
        // stops at once.
        if (TankSpeed - PerFrame(4) <= 0) {
            TankSpeed = 0;
            anim_PlayIfBelowLevel(actor, ai_Move(actor, 0), 22);
        } else {
            TankSpeed -= PerFrame(4);
            anim_PlayIfPriorityAbove(actor, ai_Move(actor, 1));
        }
    } else {
        // Up wins over down, and right over left. With only a sideways button the sign is 0, so
        // the tank turns while its speed stays as it is.
        const int32_t sign = (drive & PAD_UP) ? 1 : (drive & PAD_DOWN) ? -1 : 0;
        int32_t accel = 3;
        if (drive & PAD_RIGHT)
            turn = -PerFrame(24);
        else if (drive & PAD_LEFT)
            turn = PerFrame(24);
        if (turn) {
            accel = 2;
            b->angles[1] = wrap_Add32(b->angles[1], turn) & 4095;
        }
        const int32_t top = (drive & PAD_R2) ? 64 : 32;
        // Releasing R2 above 32 cuts the speed to 32 on the same call, since the clamp follows the
        // current limit.
        TankSpeed = std::clamp(TankSpeed + math_MulFixedShift(accel * sign, FrameDelta), -top, top);
        anim_PlayIfPriorityAbove(actor, ai_Move(actor, 1));
    }

    // Treads: a tank on the move runs over what is in its way.
    if (TankSpeed >= 9) {
        actor->flags2 |= ACTOR2_CONTACT_LIVE;
        SetRunDamage(actor, TankSpeed / 4);
    } else {
        actor->flags2 &= ~ACTOR2_CONTACT_LIVE;
        SetRunDamage(actor, 0);
    }

    // The turret, by the gunner.
    if (ModelPart* turret = hitzone_Get(slot, 9)) {
        const bool left = gun & PAD_L1, right = gun & PAD_R1;
        int32_t yaw = turret->restAngles[1];
        // Neither button or both: the turning sound ends. With both held the hull's turn is taken
        // off the turret's yaw; with neither the turret swings along with the hull.
        if (left == right) {
            sound_StopChannel(TankSounds[1]);
            TankSounds[1] = 0;
            gTurretTurning = false;
            if (left)
                yaw -= turn;  // keeps its world direction
        } else if (!gTurretTurning) {
            TankSounds[1] = (int16_t)sound_PlayAt(at, 3, "td_rotat", 0);
            gTurretTurning = true;
        } else {
            yaw += left ? 16 : -16;
        }
        turret->restAngles[1] = (int16_t)(yaw & 4095);
    }

    b->inputSpeed.z = (float)(2 * TankSpeed);
    // Stopping at exactly 0 matters, since the main gun fires only when the timer equals 0.
    b->modeTimer = std::max(b->modeTimer - PerFrame(64), 0);
    for (int32_t zone : {7, 8, 9})
        hitzone_SetFlags(slot, zone, kGunAngles);
    // Set again on every call for whoever still has a seat; Dismount is where a leaving rider
    // loses it.
    for (ActorRecord* p : TankSeats)
        if (p)
            p->flags |= ACTOR_NO_CONTROL;
    return -1;
}

int32_t vehicle_TurretAim(void* pads, ActorRecord* actor)
{
    (void)pads;
    BodyRecord* b = body_OfActor(actor);
    if (!b || actor->slot < 0 || actor->slot >= ACTOR_SLOTS)
        return -1;
    b->flags &= ~BODY_HEADING_LOCKED;
    const int32_t slot = actor->slot;
    ModelPart* turret = hitzone_Get(slot, 9);
    // The target is the ridden tank. When there is none the turret holds its yaw and only its
    // reload timer runs.
    ActorRecord* tank = TankSlot > 0 && TankSlot <= ACTOR_SLOTS ? &actor_Slots[TankSlot - 1] : nullptr;
    const int32_t* t = actor_GetPosition(tank);
    if (turret && t) {
        const int32_t* z9 = turret->worldPosition;
        const int32_t a = math_Atan2(z9[0] - t[0], -(z9[2] - t[2]));
        int32_t yaw = turret->restAngles[1];
        // d is the turret's yaw minus the yaw that faces the tank, by the shorter way round.
        // Within 16 units the turret rests, so it does not jitter about its target.
        const int32_t d = Signed12(yaw - (wrap_Neg32(a + b->angles[1]) & 4095));
        const int32_t dist = actor_Distance(tank, actor);
        if (d < -16)
            yaw += PerFrame(12);
        else if (d > 16)
            yaw -= PerFrame(12);
        turret->restAngles[1] = (int16_t)(yaw & 4095);
        int32_t from[3], to[3];
        // Uses d from before this call's turn. A shot needs an error under 32 units and a distance
        // under 2048, which is 8 grid cells.
        if (d > -32 && d < 32 && b->modeTimer <= 0 && dist >= 0 && dist < 2048 && ZonePoint(slot, 15, from) &&
            ZonePoint(slot, 12, to)) {
            const FixedVec3 velocity{b->velocity16[0], b->velocity16[1], b->velocity16[2], 0};
            FireOne(2, actor, from, to, &velocity);
            // Loses FrameDelta per call, so 245760 lasts 120 calls, about 2 s at 60 Hz.
            // vehicle_TankDrive counts the same field down in much smaller steps.
            b->modeTimer = 245760;
        }
    }
    b->modeTimer = std::max(b->modeTimer - FrameDelta, 0);
    hitzone_SetFlags(slot, 9, kZoneAngles);
    return -1;
}

void vehicle_DropRider(ActorRecord* actor)
{
    if (!actor || actor->slot < 0 || actor->slot > 1 || TankSlot == 0)
        return;
    for (ActorRecord*& seat : TankSeats) {
        if (seat != actor)
            continue;
        seat = nullptr;
        MountCooldown[actor->slot] = MOUNT_COOLDOWN;
        // The tank must be looked up before TankSlot is cleared. If the other player still steers,
        // vehicle_TankDrive sets TankSlot again on its next call.
        ActorRecord* tank = actor_GetSlot(TankSlot - 1);
        TankSlot = 0;
        if (tank && tank->brain)
            ((AiBrain*)tank->brain)->placementFlags &= ~(PLACEMENT_STEERED_BY_PLAYER0 << actor->slot);
        return;
    }
}

// ---- the spinning blades -------------------------------------------------------------

int32_t vehicle_SpinBlades(void* pads, ActorRecord* actor)
{
    (void)pads;
    BodyRecord* b = body_OfActor(actor);
    if (!b || actor->slot < 0 || actor->slot >= ACTOR_SLOTS)
        return 0;
    if (ModelPart* z = hitzone_Get(actor->slot, 0)) {
        z->flags |= kZoneAngles;
        // The zone's own yaw is held at 0, so the spin comes from the body's angle alone.
        z->restAngles[1] = 0;
    }
    int32_t& s = b->modeTimer;
    b->angles[1] = wrap_Add32(b->angles[1], PerFrame(192 - s)) & 4095;
    // At 0 the blades turn at the full rate of 192. Once the value is set to 1, as
    // actor_MarkNearestKind76 does, it climbs to 192 and the spin slows to a standstill.
    if (s != 0)
        s = std::min(s + PerFrame(2), 192);
    return 0;
}

void actor_MarkNearestKind76(const int32_t point[3])
{
    BodyRecord* nearest = nullptr;
    int32_t best = 0;
    // Slots 0 and 1 belong to the players.
    for (int32_t s = 2; s < ACTOR_SLOTS; ++s) {
        ActorRecord* a = &actor_Slots[s];
        BodyRecord* b = body_OfActor(a);
        // A body already marked has a timer other than 0 and is passed over, so a repeated call
        // picks the next nearest.
        if (!b || !actor_Present(a) || a->type != 76 || b->modeTimer != 0)
            continue;
        const FixedVec3L& p = b->positionInt;
        const int32_t d = math_NormaliseIntFloat(wrap_Sub32(p.x, point[0]), wrap_Sub32(p.y, point[1]),
                                                 wrap_Sub32(p.z, point[2]), nullptr);
        // The strict comparison gives a tie to the lower slot.
        if (!nearest || d < best) {
            nearest = b;
            best = d;
        }
    }
    if (nearest)
        nearest->modeTimer = 1;
}

void vehicle_ClampSteering(ModelPart* zone)
{
    if (!zone)
        return;
    // Works out at 8 * 2048 / 4096 = 4 units per call.
    const int32_t step = 8 * FrameDelta / 4096;
    const int32_t yaw = Signed12(zone->restAngles[1]);
    // Taking off at most the yaw itself cannot overshoot: 4090 reads as -6, becomes -2 and is
    // stored as 4094, and the next call reaches 0.
    zone->restAngles[1] = (int16_t)((yaw - std::clamp(yaw, -step, step)) & 4095);
}
