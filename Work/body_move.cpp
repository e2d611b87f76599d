/*
 * Moves each body through one game step in two stages. actor_Think turns input, air speed, launch
 * modes, slopes, conveyors and a ridden mesh into body->moveVector, and actor_Move then resolves
 * that vector against other bodies and the level before it changes body->position. Contact runs
 * from actor_Move through actor_WallContact into actor_LedgeGrab, which sweeps the body, slides it
 * along what it hits and probes the ground, leaving results in the shared actor_Collision and in
 * the body's ground fields. Mesh attachment stores a rider's place in the mesh's own space, so the
 * next think can turn the mesh's motion into extra movement. Touched or stood-on switch polygons
 * yield region words, which actor_ApplyRegions turns into effects, sounds and level section
 * changes.
 */
#include "body_move.h"

#include <cmath>

#include "actor.h"
#include "actor_hit.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "body_sweep.h"
#include "collide.h"
#include "effects.h"
#include "frontend/effect.h"
#include "game.h"
#include "hitzone.h"
#include "host/sound.h"
#include "level.h"
#include "levelfile.h"
#include "maths.h"
#include "matrix.h"
#include "model.h"
#include "roster.h"
#include "vehicle.h"
#include "world.h"

// Each row is a push radius and a hit zone number. pushBodies takes the first CREATURE_PUSH_BEAST
// rows for actor type 40 and the following CREATURE_PUSH_WORM rows for type 77, so a row added to
// either group needs its count raised too.
const CreaturePushZone CreaturePushZones[CREATURE_PUSH_BEAST + CREATURE_PUSH_WORM] = {
    {256, 0}, {256, 14}, {128, 20}, {128, 21},                          // desert beast
    {256, 0}, {230, 14}, {256, 15}, {204, 23}, {102, 25}, {102, 26},  // worm
};

namespace {
// The effect number sits in the low byte and the RegionSoundNames index above it. R is 10 | 14 <<
// 8 = 0x0E0A, which actor_ApplyRegions splits back into effect 10 and sound 14, "explosm".
constexpr uint16_t regionWord(int effect, int sound) { return (uint16_t)(effect | sound << 8); }
constexpr uint16_t R = regionWord(10, 14);
// The zero words at both ends mean no effect and no sound for those kinds, though
// actor_ApplyRegions still runs its section switching for them.
#define REGION_ROW {0, R, R, R, R, R, R, R, R, R, R, R, R, R, 0}
}  // namespace

const uint16_t RegionEffectTable[REGION_LEVELS][REGION_KINDS] = {
    REGION_ROW, REGION_ROW, REGION_ROW, REGION_ROW,
    {0, regionWord(30, 14), R, R, R, R, R, R, R, R, R, R, R, R, 0},  // level 4
    REGION_ROW, REGION_ROW, REGION_ROW, REGION_ROW, REGION_ROW, REGION_ROW, REGION_ROW, REGION_ROW, REGION_ROW,
    REGION_ROW, REGION_ROW, REGION_ROW, REGION_ROW, REGION_ROW, REGION_ROW, REGION_ROW, REGION_ROW, REGION_ROW,
    REGION_ROW, REGION_ROW, REGION_ROW, REGION_ROW, REGION_ROW,
};
#undef REGION_ROW

// The index is masked with 15 before use, so the table must keep 16 entries.
const char* const RegionSoundNames[16] = {
    "explosm", "break1", "break2", "walbreak", "lgspark", "explomed", "glasbrk1", "trap",
    "walbreak", "brk_pole", "trap", "beam_on", "lasrgate", "forcefld1", "explosm", "sabrhit7",
};

// Indexed by LevelId; the caller checks it against SPLASH_LEVELS first.
const uint8_t SplashEffect[SPLASH_LEVELS] = {61, 61, 61, 61, 61, 61, 61, 61, 61, 61, 61, 61, 61,
                                             61, 61, 61, 61, 61, 61, 61, 61, 61, 61, 61, 61};

namespace {

// Matches a FrameDelta of 2048. Code that reads FrameDelta directly would drift apart from code
// using this constant if the frame step changed.
constexpr float STEP = 0.5f;  // FrameDelta / 4096
// Scaled by STEP this adds -5.5 to the fall speed per think, so a fall from rest reaches the -196
// limit after 36 thinks.
constexpr float GRAVITY_Y = -11.0f;
constexpr float AIR_SPEED_MIN = -196.0f;
constexpr float SLIDE_SPEED = 26.0f;
// Mode 4's timer grows by FrameDelta * 512 / 4096, which is 256 per think at a FrameDelta of 2048.
// The ramp therefore lasts 40 thinks, after which gravity acts until the timer passes LAUNCH_TIME.
constexpr int32_t LAUNCH_RAMP = 10240;
constexpr int32_t LAUNCH_TIME = 40960;
// A splash raises splashGuard to this value, and no further splash plays until something lowers it
// again, such as an edge contact in the sweep.
constexpr int32_t SPLASH_GUARD = 61440;
// Compared with time summed from FrameDelta: at 2048 per step it is 180 steps, and both contact
// time and fall time must exceed it.
constexpr uint32_t STUCK_AIRBORNE_DEATH = 368640;
constexpr int32_t MOVE_JUMP = 4;
constexpr int32_t MOVE_SECOND_JUMP = 22;
constexpr int32_t MOVE_HANG_GRAB = 62;
constexpr int32_t MOVE_HANG = 63;

// Actor flags of the movement beside those the actor table names.
constexpr uint32_t ACTOR_MOVE_FLAGS_IDLE = 0x44000001;  // grab, hang, airborne
// Two bits, tested so that either one is enough. The lower one is ACTOR_HALF_LAUNCH, so a half
// launch always counts as an own launch as well.
constexpr uint32_t ACTOR_OWN_LAUNCH = 0x88000000;
constexpr uint32_t ACTOR_HALF_LAUNCH = 0x8000000;

inline FloatVector add(const FloatVector& a, const FloatVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline FloatVector sub(const FloatVector& a, const FloatVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline FloatVector scale(const FloatVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(const FloatVector& a, const FloatVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline FloatVector cross(const FloatVector& a, const FloatVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Null when there is no body or no object, and the link itself may be null too, so callers must be
// ready for a body without an actor.
ActorRecord* actorOf(const BodyRecord* b)
{
    return b && b->object ? (ActorRecord*)b->object->links[LINK_ACTOR] : nullptr;
}
ModelInstance* modelOf(const BodyRecord* b)
{
    return b && b->object ? (ModelInstance*)b->object->links[LINK_MODEL] : nullptr;
}
bool gone(const ActorRecord* a) { return a && a->object && (a->object->flagWord & OBJECT_GONE); }
// In use, not gone and not out of play.
bool present(const ActorRecord* a) { return a && a->slot != -1 && !gone(a) && !(a->flags & ACTOR_OUT_OF_PLAY); }
// The first two body slots belong to the players, and the same numbers index actor_Slots.
bool isPlayer(const BodyRecord* b) { return b->slot == 0 || b->slot == 1; }
// A missing actor reads as having no flags set, which lets the flag tests below skip a null check.
uint32_t actorFlags(const ActorRecord* a) { return a ? a->flags : 0; }
bool airborne(const ActorRecord* a) { return actorFlags(a) & ACTOR_AIRBORNE; }
// These types keep their input speed in actor_Think even when not present, and keep moving
// sideways while dying.
bool floatingType(const ActorRecord* a) { return a && a->type >= 53 && a->type <= 56; }

// A polygon's flag word and its second word; both 0 without a polygon.
PlaneRecord planeOf(const uint8_t* polygon)
{
    PlaneRecord p{};
    // A failed lookup is reset to zeros, so every flag test on that polygon comes out false.
    if (polygon && !world_PlaneRecord(polygon, &p)) p = PlaneRecord{};
    return p;
}
uint32_t polyFlags(const uint8_t* polygon) { return planeOf(polygon).flags; }
// The three signed 10-bit fields of the second word, each times 8.
void polyFields(const uint8_t* polygon, int32_t out[3])
{
    world_PlaneNormal(planeOf(polygon).normal, out);
}

MoveRecord* moveOf(ActorRecord* a, int32_t n)
{
    // Null for a missing move table or a number outside it; callers then skip the animation.
    return a && a->moveTable && n >= 0 && n < a->moveCount ? a->moveTable + n : nullptr;
}

float modelScale(const BodyRecord* b, int axis)
{
    const ModelInstance* m = modelOf(b);
    // Model scale is fixed point with 4096 as 1.0, so 6144 gives 1.5. A body without a model moves
    // unscaled.
    return m ? (float)m->scale[axis] / 4096.0f : 1.0f;
}

// Signed 12-bit difference of two angles.
int32_t wrap12(int32_t a) { return (int32_t)((uint32_t)a << 20) >> 20; }

// The ground under a point through the body's own probe (which records the
// floor found in the body).
float probe(BodyRecord* body, const FloatVector& p)
{
    const float point[3] = {p.x, p.y, p.z};
    // Because the probe rewrites the body's ground fields, a later probe replaces what an earlier
    // one found. Code that needs the old ground must save it first, as actor_WallContact does.
    return (float)collide_GroundProbeF(point, nullptr, &body->object, 0);
}

void spawnEffect(int32_t n, const int32_t point[3])
{
    int32_t count = 0;
    const uint8_t* elements = filesys_EffectElements(n, &count);
    if (elements && count > 0) effect_Spawn(elements, count, point, nullptr);
}
void spawnEffectF(int32_t n, const FloatVector& p)
{
    const int32_t point[3] = {math_TruncF(p.x), math_TruncF(p.y), math_TruncF(p.z)};
    spawnEffect(n, point);
}

// A switch of a touched or stood-on polygon group and the region words it
// answers, except on the levels without regions.
void switchAt(uint8_t* group, int32_t rank, const FloatVector& cellPoint, const int32_t effectPoint[3])
{
    if (!group || LevelId == 1 || LevelId == 4 || LevelId == 9) return;
    // Shared by all calls, so the words must be used before the next call. actor_ApplyRegions
    // consumes them at once and keeps no pointer.
    static uint32_t words[WORLD_SWITCH_RECORDS_MAX];
    // The rank tells how the polygon was met: callers here pass 4 for a sweep contact, 8 for the
    // ground under the finished move and 12 for a landing.
    int32_t n = world_SwitchPolygon(world_Grid.PolygonFlags, group, rank,
                                    CellKey{actor_PackedCell(cellPoint.x, cellPoint.y, cellPoint.z)}, words);
    actor_ApplyRegions(n, effectPoint, words);
}

// Moves a value toward 0 by step, to 0 within it.
float toward0(float v, float step)
{
    // Stopping at 0 within one step prevents flipping back and forth around it: with step 16, 40
    // goes to 24, 8, then 0.
    if (v > step) return v - step;
    if (v < -step) return v + step;
    return 0.0f;
}

void stopRiding(BodyRecord* b) { b->ridden = nullptr; }

}  // namespace

uint32_t actor_PackedCell(float x, float y, float z)
{
    int32_t ix = math_TruncF(x), iy = math_TruncF(y), iz = math_TruncF(z);
    // Packs the 256-unit cell as column in the low byte, row in the second and height in the
    // third. The column counts down as x grows. Heights wrap: y = -1 gives byte 255, which
    // actor_ApplyRegions turns back into the centre -128.
    return ((uint32_t)(wrap_Sub32(WORLD_COLUMN_ORIGIN_EDGE, ix) >> 8) & 0xff) |
           ((uint32_t)wrap_Add32(iz, WORLD_ROW_ORIGIN) & 0xff00) | (((uint32_t)iy & ~0xffu) << 8 & 0xff0000);
}

// ---- think -----------------------------------------------------------------------------

void actor_Think(BodyRecord* body)
{
    if (!body || (body->flags & BODY_THOUGHT)) return;
    // Set before the recursion below, so a body reached both directly and through its rider thinks
    // only once, and a ring of ridden bodies cannot recurse forever.
    body->flags |= BODY_THOUGHT;
    ActorRecord* a = actorOf(body);
    const bool here = present(a);

    // A ridden body thinks first.
    const MeshCollider* riding = nullptr;
    // An airborne rider is not carried, even while body->ridden is still set.
    if (here && !airborne(a) && body->ridden && body->ridden->meshCollider) {
        actor_Think(body->ridden);
        riding = body->ridden->meshCollider;
    }

    // Frame speeds.
    if (a && anim_InCancelWindow(a)) {
        body->frameSpeed = FloatVector{};
    } else {
        // The brake takes brakeStep off the forward speed per think and ends when the speed would
        // change sign. With speed 5 and step 3 it goes 5, 2, then -1 is replaced by 0 and the
        // brake is switched off.
        if (body->brakeStep > 0.0f) {
            float& z = body->inputSpeed.z;
            const float before = z;
            z += before > 0.0f ? -body->brakeStep : before < 0.0f ? body->brakeStep : 0.0f;
            if ((before > 0.0f && z < 0.0f) || (before < 0.0f && z > 0.0f)) {
                z = 0.0f;
                body->brakeStep = 0.0f;
            }
        }
        body->frameSpeed = here || floatingType(a) ? body->inputSpeed : FloatVector{};
    }
    // From here to the end moveVector is a speed per full step; it becomes a distance only when
    // multiplied by STEP after the mode switch.
    body->moveVector = body->frameSpeed;
    if (body->frameSpeed.x != 0.0f || body->frameSpeed.y != 0.0f || body->frameSpeed.z != 0.0f)
        body->flags |= BODY_MOVED;

    // A rider that neither walks nor turns takes the platform's heading plus its stored relative
    // angle, so it rotates with the platform. A rider acting for itself keeps its own heading, and
    // actor_AttachToMesh records the new offset later.
    if (riding && !(body->flags & (BODY_MOVED | BODY_TURNED)))
        body->angles[1] = wrap_Add32(body->ridden->angles[1], math_TruncF(body->riderAngles.y));

    // Launch pads, and the lift shafts of the shaft level.
    const uint32_t floor = polyFlags(body->floorPolygon);
    // Only mode 0 can start a launch, so a pad cannot restart one already running, and the body
    // must be less than 512 above the ground.
    if ((floor & POLY_LAUNCH) && body->moveMode == 0 && body->position.y - body->groundHeight < 512.0f) {
        if (LevelId == 10) {
            if (here) {
                body->moveMode = 5;
                // The point of entry becomes the axis that mode 5 holds the body to.
                body->modeVector[0] = math_TruncF(body->position.x);
                body->modeVector[2] = math_TruncF(body->position.z);
                // In mode 5 modeTimer is also the rising speed, so an actor entering in mid-air
                // starts from its present vertical speed. airVelocity.y is then cleared so it is
                // not applied a second time later.
                body->modeTimer = airborne(a) ? math_TruncF(body->airVelocity.y) : 0;
                body->moveVector.x = body->moveVector.y = 0.0f;
                body->airVelocity.y = 0.0f;
                if (!airborne(a)) {
                    if (MoveRecord* m = moveOf(a, MOVE_JUMP)) anim_PlayIfPriorityAbove(a, m);
                    a->flags |= ACTOR_AIRBORNE;
                }
            }
        } else {
            body->modeTimer = 0;
            body->moveMode = 4;
            int32_t v[3];
            polyFields(body->floorPolygon, v);
            // Components between -7 and 7 are dropped, and the rest become the acceleration that
            // mode 4 applies during its ramp.
            for (int i = 0; i < 3; ++i) body->modeVector[i] = (v[i] > -8 && v[i] < 8 ? 0 : v[i]) * 5;
            if (a) {
                if (MoveRecord* m = moveOf(a, MOVE_JUMP)) anim_Play(a, m);
                a->behaviour = nullptr;
            }
            // Earlier motion is wiped, so the pad alone decides the flight path.
            body->moveVector = FloatVector{};
            body->airVelocity = FloatVector{};
        }
    }

    // The movement mode.
    bool again = true;
    // The loop repeats only when mode 4 runs out: the body is then handled as an ordinary fall in
    // the same think instead of losing a step.
    while (again) {
        again = false;
        switch (body->moveMode) {
        case 0: {
            if (airborne(a)) {
                // For 3840 clock units after walking off an edge backwards, the horizontal air
                // speed is subtracted instead of added, so the actor drifts backwards while still
                // facing forward. startFall sets the time.
                if (body->fallBackTime && GameClock - body->fallBackTime > 3840) body->fallBackTime = 0;
                body->moveVector.y += body->airVelocity.y;
                if (body->fallBackTime) {
                    body->moveVector.x -= body->airVelocity.x;
                    body->moveVector.z -= body->airVelocity.z;
                } else {
                    body->moveVector.x += body->airVelocity.x;
                    body->moveVector.z += body->airVelocity.z;
                }
                // Gravity acts after the speed has been used, so a fall from rest moves by 0, then
                // -5.5, then -11 before the STEP scaling.
                body->airVelocity.y += GRAVITY_Y * STEP;
                if (body->airVelocity.y < AIR_SPEED_MIN) body->airVelocity.y = AIR_SPEED_MIN;
            }
            // Up to here the vector is relative to the body's heading, and this turns it into
            // world directions. Slopes, conveyors and mesh carry are world vectors and must come
            // after it.
            util_IdentityMatrix(&body->workMatrix);
            math_RotateMatrixY(body->angles[1], &body->workMatrix);
            math_RotateFloat(&body->workMatrix, &body->moveVector, &body->moveVector);
            body->moveVector.x *= modelScale(body, 0);
            body->moveVector.y *= modelScale(body, 1);
            body->moveVector.z *= modelScale(body, 2);
            // A dying actor still falls but no longer travels sideways.
            if ((actorFlags(a) & ACTOR_DYING) && !floatingType(a)) body->moveVector.x = body->moveVector.z = 0.0f;
            if (a) a->flags &= ~ACTOR_SLIDING;
            if ((floor & POLY_SLOPE) && !(actorFlags(a) & 0x44000001u) && !(body->flags & BODY_LEDGE_CANDIDATE)) {
                int32_t f[3];
                polyFields(body->floorPolygon, f);
                // With y left at 0, the loop below never touches the vertical speed.
                FloatVector d{(float)f[0], 0.0f, (float)f[2]};
                math_NormaliseFloat(&d);
                d = scale(d, SLIDE_SPEED);
                float* now[3] = {&body->moveVector.x, &body->moveVector.y, &body->moveVector.z};
                const float fresh[3] = {d.x, d.y, d.z};
                for (int i = 0; i < 3; ++i) {
                    float old = *now[i], v = fresh[i];
                    if (v == 0.0f) continue;  // the old value stays
                    // Moving against the slide does not win: an axis at +30 meeting a slide of -20
                    // becomes -2, a slow slip downhill. An axis already going the same way takes
                    // the full slide speed.
                    if (old != 0.0f && (old < 0.0f) != (v < 0.0f))
                        *now[i] = v < 0.0f ? -2.0f : 2.0f;
                    else
                        *now[i] = v;
                }
                if (a) {
                    a->flags |= ACTOR_SLIDING;
                    a->runFrames = 0;
                }
            }
            break;
        }
        case 1: {
            // Hovers in a band above the ground. With modeTimer 200 the body climbs below 290,
            // sinks above 320, and between them its vertical speed dies away by 16 per think.
            float h = body->position.y - body->groundHeight;
            // Secret bit 99, which streetsEnding sets, doubles both the sinking limit and the rate
            // at which it is reached, from -4 to -8 per think.
            float limit = game_TestSecretBit(99) ? -64.0f : -32.0f;
            float& vy = body->airVelocity.y;
            if (h < (float)body->modeTimer + 90.0f) {
                vy += 4.0f;
                if (vy > 32.0f) vy = 32.0f;
            } else if (h > (float)body->modeTimer + 120.0f) {
                vy += limit / 8.0f;
                if (vy < limit) vy = limit;
            } else {
                vy = toward0(vy, 16.0f);
            }
            body->moveVector = add(body->moveVector, body->airVelocity);
            util_IdentityMatrix(&body->workMatrix);
            // The move turns four times as fast as the heading and is unturned at 2304, since 2304
            // * 4 - 9216 = 0; heading 2314 gives an angle of 40.
            math_RotateMatrixY(wrap_Sub32(wrap_Mul32(body->angles[1], 4), 9216), &body->workMatrix);
            if (body->bobTimer != 0) {
                // A triangle wave added to the forward speed: it grows to 78 at timer 80000, falls
                // back to 0 at 160000 and stays 0 beyond.
                int32_t t = body->bobTimer <= 80000 ? body->bobTimer : body->bobTimer <= 160000 ? 160000 - body->bobTimer : 0;
                body->moveVector.z += (float)(t / 1024);
            }
            math_RotateFloat(&body->workMatrix, &body->moveVector, &body->moveVector);
            body->moveVector.x *= modelScale(body, 0);
            body->moveVector.y *= modelScale(body, 1);
            body->moveVector.z *= modelScale(body, 2);
            break;
        }
        case 2:
        case 3:
            if (a && a->brain) {
                int32_t w[3];
                ai_BrainWalkTarget(a->brain, w);
                // Heads straight for the brain's target in all three axes, with the forward input
                // speed as the pace, so heading and gravity play no part. Mode 3 also skips all
                // contact in actor_Move, while mode 2 is still swept.
                FloatVector d{(float)w[0] - body->position.x, (float)w[1] - body->position.y,
                              (float)w[2] - body->position.z};
                math_NormaliseFloat(&d);
                body->moveVector = FloatVector{d.x * modelScale(body, 0) * body->frameSpeed.z,
                                               d.y * modelScale(body, 1) * body->frameSpeed.z,
                                               d.z * modelScale(body, 2) * body->frameSpeed.z};
            }
            break;
        case 4:
            if (body->modeTimer <= LAUNCH_TIME) {
                // No gravity acts during the ramp. A modeVector component of 4096 adds 0.5 per
                // think, or 20 over the 40 thinks.
                if (body->modeTimer < LAUNCH_RAMP) {
                    body->airVelocity.x += (float)body->modeVector[0] * STEP / 4096.0f;
                    body->airVelocity.y += (float)body->modeVector[1] * STEP / 4096.0f;
                    body->airVelocity.z += (float)body->modeVector[2] * STEP / 4096.0f;
                    if (a) a->flags |= ACTOR_AIRBORNE;
                } else {
                    body->airVelocity.y += GRAVITY_Y * STEP;
                    if (body->airVelocity.y < AIR_SPEED_MIN) body->airVelocity.y = AIR_SPEED_MIN;
                }
                body->moveVector = body->airVelocity;
                body->modeTimer += FrameDelta * 512 / 4096;
            } else {
                body->moveMode = 0;
                if (a) {
                    a->flags |= ACTOR_AIRBORNE;
                    a->behaviour = BehaviourTable[6];
                }
                // Fall time restarts here, so the long launch does not count toward the
                // stuck-in-the-air death in actor_LedgeGrab.
                body->splashGuard = body->fallTime = 0;
                again = true;
            }
            break;
        case 5: {
            FloatVector d{(float)body->modeVector[0] - body->position.x, 0.0f,
                          (float)body->modeVector[2] - body->position.z};
            float dist = math_NormaliseFloat(&d);
            // Pulls toward the shaft axis by at most 12 and never past it, so a body close to the
            // axis settles instead of swinging.
            float len = dist < 12.0f ? dist : 12.0f;
            body->moveVector.x = d.x * len;
            body->moveVector.z = d.z * len;
            body->modeTimer += 3;  // 6 x the frame step
            body->moveVector.y = (float)(body->modeTimer < 96 ? body->modeTimer : 96);
            // From a timer of 0 the rise takes 67 thinks to pass 200. The ride then ends in death
            // for the actor, and the body goes back to mode 0.
            if (body->modeTimer > 200) {
                if (a) {
                    if (AnimPlayer* p = anim_PlayerOf(a))
                        for (uint16_t ch : p->triggerChannel)
                            if (ch) sound_StopChannel(ch);
                    a->flags |= ACTOR_DYING;
                    game_AddHealth(a->statRow, -255);
                    if (a->slot == 0 || a->slot == 1) {
                        // Bit 0x20 is for player slot 0 and 0x40 for slot 1.
                        game_Record.OptionBits |= 0x20u << a->slot;
                        actor_Release(a);
                        FallenPlayer = a;
                        if (a->object) a->object->flagWord |= OBJECT_GONE;
                    } else if (a->brain) {
                        ai_BrainRequestFinish(a->brain);
                    }
                    a->attacker = nullptr;
                }
                body->modeTimer = 0;
                body->moveMode = 0;
            }
            break;
        }
        default:
            break;
        }
    }

    // Turns the speed into this step's distance. Mesh carry is added afterwards because it is
    // already a distance; the conveyor speed brings its own STEP.
    body->moveVector = scale(body->moveVector, STEP);
    // actor_WallContact sets the flag again on touchdown, so after the move it means that the
    // actor landed in this very step.
    if (a) a->flags &= ~ACTOR_LANDED;

    if (riding) {
        // riderLocal is a fixed point on the mesh, so the difference between its old and new world
        // positions is the mesh's own motion, turning included.
        FloatVector before = body->riderCarried;
        actor_CarryOnMesh(riding, body);
        body->moveVector = add(body->moveVector, sub(body->riderCarried, before));
    } else if ((floor & POLY_CONVEYOR) && !(actorFlags(a) & ACTOR_MOVE_FLAGS_IDLE)) {
        // Gives 6 units per think, or 10.5 on level 1. Flags for opposite directions cancel out.
        float s = (LevelId == 1 ? 21.0f : 12.0f) * STEP;
        if (floor & POLY_CONVEYOR_PLUS_Z) body->moveVector.z += s;
        if (floor & POLY_CONVEYOR_MINUS_Z) body->moveVector.z -= s;
        if (floor & POLY_CONVEYOR_PLUS_X) body->moveVector.x += s;
        if (floor & POLY_CONVEYOR_MINUS_X) body->moveVector.x -= s;
    }
}

// ---- move ------------------------------------------------------------------------------

namespace {

// The fall test of the move: on the ground over water or more than 32
// above it; in the air or landed, the body's lower quarter more than 32
// above it.
bool fallsNow(const ActorRecord* a, const BodyRecord* b)
{
    if (!(actorFlags(a) & (ACTOR_AIRBORNE | ACTOR_LANDED)))
        return (polyFlags(b->groundPolygon) & POLY_WATER) || b->position.y - b->groundHeight > 32.0f;
    return b->position.y - b->groundHeight + (float)(b->height / 4) > 32.0f;
}

bool mayFall(const ActorRecord* a, const BodyRecord* b)
{
    // The mask is ACTOR_MOVE_FLAGS_IDLE plus bit 0x8, so actors already grabbing, hanging or
    // airborne cannot begin a second fall.
    return b->moveMode == 0 && !(b->flags & BODY_NO_WORLD) && !(actorFlags(a) & 0x44000009u) &&
           !(a && a->type == 35);
}

void startFall(ActorRecord* a, BodyRecord* b)
{
    MoveRecord* m = moveOf(a, MOVE_JUMP);
    // An actor without a jump move, or whose animation does not start, does not begin to fall.
    if (!m || !anim_Play(a, m)) return;
    b->fallStart = GameClock;
    stopRiding(b);
    a->flags &= ~ACTOR_LANDED;
    // The hold flag goes into the move table's own record, not a copy, so it also applies to later
    // plays of that move.
    m->setFlags(m->flags() | MOVE_HOLD);
    if (!(a->flags & ACTOR_OWN_LAUNCH)) {
        int32_t heading = math_Atan2(math_TruncF(b->moveVector.x), math_TruncF(b->moveVector.z));
        // Wrapping picks the shorter turn: heading 100 against angle 4000 is -3900, which becomes
        // 196.
        int32_t d = wrap12(heading - b->angles[1]);
        actor_SetWalkOffParams(a);
        int32_t ad = d < 0 ? -d : d;
        // True for a difference of 961 to 1024, almost exactly sideways. The body then turns a
        // quarter of the way toward its motion, so a difference of 1000 turns it by 250.
        if (ad <= 1024 && (ad - 1024 < 0 ? 1024 - ad : ad - 1024) < 64) b->angles[1] += d / 4;
        // More than a quarter turn away means the actor left the edge backwards, which makes
        // actor_Think reverse its air drift for a while.
        if (ad > 1024) b->fallBackTime = GameClock;
    } else {
        a->launchSpeed = a->fallSpeed;
        const BodyRecord* opp = body_OfActor(a->opponent);
        // The speed is halved when the opponent is less than 256 above this actor, which includes
        // any opponent below it.
        if ((a->flags & ACTOR_HALF_LAUNCH) && opp && opp->position.y - b->position.y < 256.0f)
            a->launchSpeed = a->fallSpeed / 2;
        a->launchParam = a->fallParam;
    }
    bool boss = a->type == 9 || a->type == 43;
    a->behaviour = BehaviourTable[boss && game_Record.ActiveLevelId == 10 ? 48 : 6];
    actor_Launch(a, a->launchSpeed, a->launchParam);
    if (present(a) && !(a->flags & ACTOR_BOSS)) actor_Lift(a, 100);
}

// Pushes between this body and the later ones; the distances go into the
// cache.
void pushBodies(ActorRecord* a, BodyRecord* body, const FloatVector& target, const FloatVector& direction,
                float length)
{
    // Starting after its own slot handles each pair once, so distances are stored with the lower
    // slot first and readers must index the cache that way.
    for (int j = body->slot + 1; j < BODY_SLOTS; ++j) {
        // -1 stays in the cache for a pair that is skipped or handled by creature zones.
        DistanceCache[body->slot][j] = -1.0f;
        BodyRecord& other = body_Table[j];
        ActorRecord* oa = actorOf(&other);
        if (!body_Live(other) || (actorFlags(oa) & (ACTOR_DYING | 0x800u))) continue;
        bool big = other.flags & BODY_BIG_CREATURE;
        // A player is not pushed by a big creature's single cylinder, which would be too coarse;
        // the per-zone test below takes over for it. Other actors still use the cylinder.
        if ((!big || !isPlayer(body)) && !((body->flags | other.flags) & (BODY_NO_WORLD | BODY_NO_PUSH))) {
            DistanceCache[body->slot][j] =
                actor_PushBodies(a, body, &other, &body->position, &target, &direction, length);
            continue;
        }
        if (!isPlayer(body) || !oa || (oa->type != 40 && oa->type != 77)) continue;
        int first = oa->type == 40 ? 0 : CREATURE_PUSH_BEAST;
        int n = oa->type == 40 ? CREATURE_PUSH_BEAST : CREATURE_PUSH_WORM;
        for (int k = first; k < first + n; ++k) {
            const CreaturePushZone& z = CreaturePushZones[k];
            float reach = (float)(body->radius + z.radius);
            ModelPart* zone = hitzone_Get(j, z.zone);
            if (!zone || (zone->flags & 0x1)) continue;
            FloatVector d{body->position.x - (float)zone->worldPosition[0],
                          body->position.y - (float)zone->worldPosition[1],
                          body->position.z - (float)zone->worldPosition[2]};
            if (!(std::fabs(d.y) < (float)z.radius)) continue;
            // The push is purely horizontal, and only the player moves. With a player radius of 60
            // and a zone of 256 the reach is 316, so a distance of 300 pushes by 16. Overlapping
            // zones add up.
            d.y = 0.0f;
            float l = math_NormaliseFloat(&d);
            if (l < reach) {
                body->flags |= BODY_PUSHED | BODY_MOVED;
                body->moveVector = add(body->moveVector, scale(d, reach - l));
            }
        }
    }
}

}  // namespace

void actor_Move(BodyRecord* body)
{
    if (!body) return;
    ActorRecord* a = actorOf(body);
    // These modes steer the body along a set path, so pushes, walls, ground and the landing code
    // are all skipped.
    if (body->moveMode == 3 || body->moveMode == 5) {
        body->position = add(body->position, body->moveVector);
        return;
    }
    const uint32_t f = actorFlags(a);
    if (!(f & (ACTOR_GRAB_LEDGE | ACTOR_HANGING))) {
        // The target is taken before the pushes: the share they add to the
        // move is carried along, not swept.
        FloatVector target = add(body->position, body->moveVector);
        FloatVector direction = body->moveVector;
        float length = math_NormaliseFloat(&direction);
        pushBodies(a, body, target, direction, length);
        bool grabbed = false;
        if (!(body->flags & BODY_NO_WORLD))
            grabbed = actor_WallContact(a, body, &body->position, &target, &direction, length) &&
                      (actorFlags(a) & ACTOR_GRAB_LEDGE);
        // The body stays where it is for this step. ACTOR_GRAB_LEDGE is now set, so the next call
        // takes the last branch and puts it on the ledge.
        if (grabbed) {
            body->flags &= ~(BODY_MOVED | BODY_TURNED);
            return;
        }
        // The step that detects a fall does not add moveVector; the launch made by startFall
        // supplies the motion instead.
        if (a && mayFall(a, body) && fallsNow(a, body))
            startFall(a, body);
        else
            body->position = add(body->position, body->moveVector);
    } else if (!(f & ACTOR_GRAB_LEDGE)) {
        // The actor cannot be null here, since one of its flags was seen set. Hanging ends as soon
        // as it plays neither the grab nor the hang move.
        if (a->currentMove != MOVE_HANG_GRAB && a->currentMove != MOVE_HANG)
            a->flags &= ~(ACTOR_HANGING | ACTOR_GRAB_LEDGE);
        body->position = add(body->position, body->moveVector);
        a->actionTimer = 0;
        if (!body->ridden && !(body->flags & BODY_NO_SNAP)) {
            float g = probe(body, body->position);
            if (std::fabs(body->position.y - g) < 32.0f) body->position.y = body->groundHeight = g;
        } else {
            body->groundHeight = body->position.y;
        }
        a->flags &= ~ACTOR_LANDED;
    } else {
        // actor_AttachToMesh does nothing unless one of its flags is set, so these must be raised
        // before the attachment.
        body->flags |= BODY_MOVED | BODY_TURNED;
        // groundBody tells which space hangPoint is in: mesh-local when ledgeCandidate found a
        // mesh ledge, world otherwise.
        const MeshCollider* c = body->groundBody ? body->groundBody->meshCollider : nullptr;
        if (c) {
            actor_MeshLocalToWorld(c, &body->hangPoint, &body->position);
            body->ridden = body->groundBody;
            actor_AttachToMesh(c, body, &body->position);
            // Refreshes riderCarried right after attaching, so the next think measures only the
            // mesh's later motion and not the jump onto the ledge.
            actor_CarryOnMesh(c, body);
        } else {
            body->position = body->hangPoint;
        }
        int shift = body->ridden ? 9 : 10;
        body->position.x += (float)(math_Sin(body->angles[1]) >> shift);
        body->position.z += (float)(math_Cos(body->angles[1]) >> shift);
        // Swapping grab for hang makes this placement happen once; later steps use the hanging
        // branch.
        a->flags &= ~(ACTOR_GRAB_LEDGE | ACTOR_LANDED);
        a->flags |= ACTOR_HANGING;
    }

    // Switch polygons under a player that landed.
    if (a && isPlayer(body) && body->groundGroup && (a->flags & ACTOR_LANDED)) {
        const int32_t at[3] = {math_TruncF(body->position.x), math_TruncF(body->position.y),
                               math_TruncF(body->position.z)};
        // The cell comes from the ground height, because the polygon belongs to the floor's cell,
        // while the effect appears at the body's own position.
        switchAt(body->groundGroup, 12, FloatVector{body->position.x, body->groundHeight, body->position.z}, at);
    }

    if (body->ridden) {
        if (!body->ridden->meshCollider) {
            stopRiding(body);
        } else {
            // Attach first, then carry: the local point is renewed from the final position and its
            // world position follows from it. Both must precede the clearing of BODY_MOVED and
            // BODY_TURNED below, which the attachment checks.
            actor_AttachToMesh(body->ridden->meshCollider, body, &body->position);
            actor_CarryOnMesh(body->ridden->meshCollider, body);
        }
    }

    if (actorFlags(a) & ACTOR_LANDED) {
        body->ledgeState = 0;
        body->flags |= BODY_ON_FLOOR;
    } else {
        body->flags &= ~BODY_ON_FLOOR;
    }
    body->flags &= ~(BODY_MOVED | BODY_TURNED);
}

// Asks the same question as actor_Move but starts nothing, so it can be called at any time. False
// for an actor without a body.
int32_t actor_ShouldFall(ActorRecord* actor)
{
    BodyRecord* b = body_OfActor(actor);
    return b && mayFall(actor, b) && fallsNow(actor, b);
}

float actor_PushBodies(ActorRecord*, BodyRecord* body, BodyRecord* other, const FloatVector*,
                       const FloatVector* target, const FloatVector*, float)
{
    // Compares where both bodies are about to be, so they are parted before they overlap.
    FloatVector predicted = add(other->position, other->moveVector);
    FloatVector d = sub(*target, predicted);
    FloatVector unit = d;
    float dist = math_NormaliseFloat(&unit);  // two coincident bodies: no direction
    bool spans = other->position.y <= (float)body->height + target->y &&
                 target->y <= (float)other->height + other->position.y;
    float h = std::sqrt(d.x * d.x + d.z * d.z);
    float reach = (float)(body->radius + other->radius);
    // The distance is returned even without a push, because pushBodies caches it for every pair
    // tested.
    if (!spans || !(h < reach) || other->radius == 0 || (other->flags & BODY_COPY_POSE)) return dist;
    float p = reach - h;
    auto hangs = [](const BodyRecord* b) { return (actorFlags(actorOf(b)) & ACTOR_HANGING) != 0; };
    float shareA, shareB;
    // Mass 32767 or a hanging actor means the body does not yield. This body is checked first, so
    // if neither yields the other one takes the whole push.
    if (body->mass == 32767 || hangs(body)) {
        shareA = 0.0f;
        shareB = p;
    } else if (other->mass == 32767 || hangs(other)) {
        shareA = p;
        shareB = 0.0f;
    } else {
        float sum = (float)body->mass + (float)other->mass;
        if (sum < 1.0f) sum = 1.0f;
        // Each body moves by the other's part of the total mass. With masses 100 and 300 and an
        // overlap of 40, the lighter moves 30 and the heavier 10. The sum is kept at 1 or more so
        // massless pairs do not divide by zero.
        shareA = p * (float)other->mass / sum;
        shareB = p * (float)body->mass / sum;
    }
    // Capping at 48 spreads a deep overlap over several steps instead of throwing the bodies
    // apart.
    shareA = shareA < 0.0f ? 0.0f : shareA > 48.0f ? 48.0f : shareA;
    shareB = shareB < 0.0f ? 0.0f : shareB > 48.0f ? 48.0f : shareB;
    other->moveVector.x -= unit.x * shareB;
    other->moveVector.z -= unit.z * shareB;
    body->moveVector.x += unit.x * shareA;
    body->moveVector.z += unit.z * shareA;
    if (other->flags & BODY_FLIES) other->moveVector.y -= unit.y * shareB;
    if (body->flags & BODY_FLIES) body->moveVector.y -= unit.y * shareA;
    body->flags |= BODY_PUSHED | BODY_MOVED;
    other->flags |= BODY_PUSHED | BODY_MOVED;
    return dist;
}

// ---- level contact ------------------------------------------------------------------------

namespace {

// Where the feet are for the landing test: the feet zone during a jump or
// an airborne move of a drawn model, else zone 0; the body's own position
// when the zone is missing.
float feetY(ActorRecord* a, const BodyRecord* b)
{
    const ModelInstance* m = modelOf(b);
    const MoveRecord* current = a->currentMoveSlot ? *a->currentMoveSlot : nullptr;
    bool airMove = current && (current->bytes[0] & 0x40) && m && (m->displayFlags & MODEL_DRAWN);
    ModelPart* zone = nullptr;
    if (a->currentMove == MOVE_JUMP || a->currentMove == MOVE_SECOND_JUMP || airMove) {
        zone = hitzone_Get(a->slot, 3);
        // Zone 6 stands in when the model has no zone 3.
        if (!zone) zone = hitzone_Get(a->slot, 6);
    } else {
        zone = hitzone_Get(a->slot, 0);
    }
    return zone ? (float)zone->worldPosition[1] : b->position.y;
}

bool slope(const uint8_t* polygon) { return polyFlags(polygon) & POLY_SLOPE; }

// The end of the move lies on the ground: the move follows it.
void snapTarget(BodyRecord* body, FloatVector* target, float y)
{
    target->y = y;
    // actor_Move adds moveVector to the position and not the target, so both must agree for the
    // body to end exactly at y.
    body->moveVector.y = y - body->position.y;
}

}  // namespace

int32_t actor_WallContact(ActorRecord* actor, BodyRecord* body, FloatVector* position, FloatVector* target,
                          const FloatVector* direction, float length)
{
    if (!actor || !body) return 0;
    const bool player = isPlayer(body);
    if (!player && actor->brain && (ai_BrainPlacementFlags(actor->brain) & 0xc400)) return 0;
    // Bodies at rest are skipped and keep their last ground height. Players are tested even when
    // standing still.
    if (!player && body->moveVector.x == 0.0f && body->moveVector.y == 0.0f && body->moveVector.z == 0.0f) return 0;

    // The probes inside actor_LedgeGrab overwrite these fields; they are put back below if the
    // actor is still in the air.
    uint8_t* keptBlock = body->groundBlock;
    uint8_t* keptGroup = body->groundGroup;
    uint8_t* keptPolygon = body->groundPolygon;
    float ground = 0.0f;
    int32_t c = actor_LedgeGrab(actor, target, &body->moveVector, direction, length, &ground);
    if (!c) {
        actor->flags &= ~ACTOR_WALL;
        // Remembers the last target reached without touching anything.
        body->freePosition = *target;
    } else {
        body->flags |= BODY_MOVED;
        actor->flags |= ACTOR_WALL;
    }

    if (airborne(actor)) {
        // Lands when the feet would reach the ground within one full fall speed: feet at 10, speed
        // -22 and ground 0 give -12, so it lands. A rising actor never does.
        if (body->airVelocity.y < 0.0f && feetY(actor, body) + body->airVelocity.y <= ground &&
            (actor->currentMove != 3 || actor->type == 75)) {
            if (body->moveMode == 4) {
                body->moveMode = 0;
                body->splashGuard = body->fallTime = 0;
            }
            // Water does not stop a fall: the actor stays airborne and only the splash plays.
            if (!(polyFlags(body->floorPolygon) & POLY_WATER)) {
                actor->flags |= ACTOR_LANDED;
                body->flags |= BODY_MOVED;
                body->airVelocity.x = body->airVelocity.z = 0.0f;
                if (!(body->flags & BODY_FLIES)) {
                    actor->flags &= ~ACTOR_AIRBORNE;
                    position->y = ground;
                }
                // The position has just been put on the ground, and a leftover fall distance would
                // carry the body below it when actor_Move adds the vector.
                body->moveVector.y = 0.0f;
                actor_Die(actor);
            } else if (body->splashGuard < SPLASH_GUARD) {
                // Raised first, so the following steps of the same fall stay silent.
                body->splashGuard = SPLASH_GUARD;
                const int32_t at[3] = {math_TruncF(position->x), math_TruncF(ground), math_TruncF(position->z)};
                if (LevelId < SPLASH_LEVELS) spawnEffect(SplashEffect[LevelId], at);
                const float p[3] = {position->x, position->y, position->z};
                sound_PlayAtPoint(p, 3, "splash", 0);
            }
        }
        // While still airborne the body keeps the ground polygon it had before. After a normal
        // landing ACTOR_LANDED is set and the newly found one stays.
        if (body->groundPolygon &&
            (airborne(actor) || (!(polyFlags(body->groundPolygon) & POLY_KEEP_GROUND) && !(actor->flags & ACTOR_LANDED)))) {
            body->groundBlock = keptBlock;
            body->groundGroup = keptGroup;
            body->groundPolygon = keptPolygon;
        }
        body->groundHeight = ground;
        return c;
    }

    body->groundHeight = ground;
    // Staying on one and the same slope always follows its surface, however far the move end is
    // from it.
    if (body->groundPolygon && body->groundPolygon == body->floorPolygon && slope(body->groundPolygon)) {
        snapTarget(body, target, ground);
        return c;
    }
    // With no ground, or only water, below there is nothing to stand on, so the height is left to
    // the fall test.
    if (ground <= GROUND_NONE || (polyFlags(body->groundPolygon) & POLY_WATER)) return c;
    const bool flies = body->flags & BODY_FLIES;
    auto stepRule = [&]() {
        // The highest step taken is half the height less the radius: height 400 and radius 80
        // allow anything under 120, up or down. Flying bodies do not follow steps.
        if (std::fabs(ground - target->y) < (float)(body->height / 2 - body->radius) && !flies)
            snapTarget(body, target, ground);
    };
    if (!body->floorPolygon || !body->groundPolygon || !slope(body->groundPolygon)) {
        stepRule();
    } else if (std::fabs(target->y - ground) < (float)(FrameDelta * 256 / 4096)) {
        snapTarget(body, target, ground);
    } else {
        stepRule();
    }
    return c;
}

// ---- collide and slide ---------------------------------------------------------------------

namespace {

// The streets level's ending: the flying platform, with a live player on
// it, into the end wall. The sweeping body is the platform's: a rider's own
// body is attached and never meets the world.
void streetsEnding(ActorRecord*, BodyRecord* body)
{
    const CollisionResult& r = actor_Collision;
    // Secret bit 99 is set further down, so the ending runs once. The first 32 frames of the level
    // are ignored.
    if (LevelId != 8 || LevelFrameCounter <= 32 || game_TestSecretBit(99)) return;
    if ((r.kind & 3) != HIT_FACE || (r.kind & HIT_BOUNDARY)) return;
    // At a FrameDelta of 2048 this is 60 steps of contact on difficulty 0 and 30 on the others. A
    // wall facing along +x ends it without any wait.
    uint32_t limit = game_Record.Difficulty == 0 ? 122880 : 61440;
    if (!(r.normal.x > 0.9f || body->contactTime > limit)) return;
    bool ridden = false;
    // PlatformRider holds the platform's body slot plus one for each player, with 0 for none. At
    // least one rider must still be in play.
    for (int p = 0; p < 2; ++p)
        ridden |= PlatformRider[p] == body->slot + 1 && present(&actor_Slots[p]);
    if (!ridden || StreetsCountdown != 0) return;
    const int32_t platform = body->slot;
    spawnEffectF(18, body->position);
    game_SetSecretBit(99);
    StreetsCountdown = 79872;
    body->wallPushTime = 0;
    body->contactTime = 0;
    if (ObjectRecord* o = body_Table[platform].object) o->flagWord |= OBJECT_GONE;
    actor_ResetBody(0);
    actor_ResetBody(1);
    actor_ResetCombatState(0);
    actor_ResetCombatState(1);
    const float p[3] = {body->position.x, body->position.y, body->position.z};
    sound_PlayAtPoint(p, 0, "explomed", 0);
    if (PlatformSound) {
        sound_StopChannel(PlatformSound);
        PlatformSound = 0;
        for (int32_t rider : PlatformRider) {
            if (rider <= 0 || rider > BODY_SLOTS) continue;
            BodyRecord& pb = body_Table[rider - 1];
            pb.bobTimer = pb.engineFactor = pb.modeTimer = 0;
            if (ActorRecord* pa = actorOf(&pb)) pa->behaviourC = nullptr;
        }
    }
    // Cleared last, because the loop above still needs the numbers.
    PlatformRider[0] = PlatformRider[1] = 0;
}

// A ledge under the hit: its edge must be long and level enough.
void ledgeCandidate(BodyRecord* body, bool onMesh)
{
    const CollisionResult& r = actor_Collision;
    FloatVector e = sub(r.edgeEnd, r.edgeStart);
    float rise = e.y;
    FloatVector flat{e.x, 0.0f, e.z};
    float len = std::sqrt(flat.x * flat.x + flat.z * flat.z);
    // Set even if the edge is then refused, so the edge test in actor_LedgeGrab does not try
    // another one in the same sweep.
    body->ledgeState = 1;
    // Over a length of 80 a rise of 10 is already refused and 9 is accepted. Testing the length
    // first also avoids dividing by zero.
    if (len <= 16.0f || std::fabs(rise) / len >= 0.125f) return;
    FloatVector c = cross(e, r.normal);
    // The edge crossed with the normal gives the heading square to the ledge. The factor 100 keeps
    // the direction from being lost when unit-sized values are truncated to integers, and 2048 is
    // half a turn.
    body->grabHeading = (math_Atan2(math_TruncF(100.0f * c.x), math_TruncF(100.0f * c.z)) - 2048) & 4095;
    body->flags |= BODY_LEDGE_CANDIDATE;
    body->hangPoint = r.contact;
    body->probeBlock = body->probeGroup = body->floorPolygon = nullptr;
    const MeshCollider* mesh = actor_CollisionMesh;
    if (onMesh && mesh && (mesh->bodyMask & 1)) {
        // A ledge on a mesh is stored in the mesh's own space so the hang point moves with it
        // until the grab happens.
        body->groundBody = mesh->owner;
        FloatVector local;
        actor_WorldToMeshLocal(mesh, &body->hangPoint, &local);
        body->hangPoint = local;
    } else {
        body->groundBody = nullptr;
    }
}

}  // namespace

int32_t actor_LedgeGrab(ActorRecord* actor, FloatVector* target, FloatVector* move, const FloatVector*, float,
                        float* ground)
{
    BodyRecord* body = body_OfActor(actor);
    if (!body) return 0;
    body->ledgeState = 0;
    // Rebuilt from target and move. actor_Move adds the body pushes to the move but not to the
    // target, so this can differ from body->position.
    const FloatVector initialStart = sub(*target, *move);
    FloatVector direction = *move;
    float L = math_NormaliseFloat(&direction);
    const FloatVector initialDirection = direction;
    actor_ClearCollisionResult();
    const bool player = isPlayer(body);
    actor_Collision.isPlayer = player;
    const bool air = airborne(actor);
    const bool onGround = !air && !(body->flags & BODY_FLIES) && body->moveMode != 1;

    // Sweep from the body's middle.
    const float c = (float)(air ? body->height / 4 : body->height / 2);
    // The sweep runs at this raised height, and c is taken off again before the ground probe.
    target->y += c;
    FloatVector start = initialStart;
    start.y += c;
    // A target outside the level cancels the horizontal move at once and reports a contact,
    // keeping the old ground height.
    if (body->moveMode == 0 && probe(body, *target) == GROUND_OUTSIDE) {
        target->y -= c;
        move->x = move->z = 0.0f;
        *ground = body->groundHeight;
        return 1;
    }

    int32_t contacts = 0, stuck = 0;
    bool blocked = false;
    if (player || L != 0.0f) {
        // Each pass moves up to the next hit and bends the remaining path along it. Four passes
        // bound the work in corners where surfaces keep hitting in turn.
        for (int pass = 0; pass < 4; ++pass) {
            actor_ClearCollisionResult();
            FloatVector end = add(start, scale(direction, L));
            body->hitPolygon = nullptr;
            uint8_t *block = nullptr, *group = nullptr, *polygon = nullptr;
            if (!actor_CollideLevelBoxes(&start, &end, &direction, L, (float)body->radius, body->slot, &block, &group,
                                         &polygon)) {
                start = end;  // the rest of the move is free
                break;
            }
            ++contacts;
            const CollisionResult& r = actor_Collision;
            const int kind = r.kind & 3;
            const bool embedded = r.embedded();
            const bool onMesh = r.onMesh();
            if (kind == HIT_EDGE) body->splashGuard = 0;
            body->hitPolygon = polygon;
            // Counts hits with almost no free travel; two of them mean the body is wedged.
            if (r.t <= 4.0f && !embedded) ++stuck;

            if (player && group) {
                const int32_t at[3] = {math_TruncF(r.contact.x), math_TruncF(r.contact.y), math_TruncF(r.contact.z)};
                switchAt(group, 4, r.contact, at);
            }
            if (body->flags & BODY_SPARKS) spawnEffectF(24, r.contact);

            if (!embedded) {
                // Stops 1 unit short of the surface so the next pass does not start touching it: a
                // hit at 10 moves 9, and a hit at 0.5 moves nothing.
                float step = r.t - 1.0f;
                start = add(start, scale(direction, step > 0.0f ? step : 0.0f));
            } else {
                // A body already inside something is pushed out instead of advanced, by its depth
                // plus 4, held between 1 and 32.
                float step = r.t + 4.0f;
                start = add(start, scale(r.pushOut, step < 1.0f ? 1.0f : step > 32.0f ? 32.0f : step));
            }
            // Edges and corners have no face to slide on, so the direction from the contact point
            // to the body's middle serves as the normal.
            FloatVector n = kind == HIT_FACE ? r.normal : sub(start, r.contact);
            FloatVector unitN = n;
            math_NormaliseFloat(&unitN);
            const bool headOn = std::fabs(dot(direction, unitN) + 1.0f) <= 0.001f;

            float m;
            if (onGround) {
                FloatVector nh{n.x, 0.0f, n.z}, d{initialDirection.x, 0.0f, initialDirection.z};
                math_NormaliseFloat(&nh);
                math_NormaliseFloat(&d);
                // Removes the part going into the wall and a little more. For d = (0.6, 0, 0.8)
                // against a wall facing -x, k is -0.602 and the result is (-0.002, 0, 0.8), which
                // drifts just clear of it. Using the initial direction keeps several hits from
                // turning a walker further and further away.
                float k = dot(d, nh) - 0.002f;
                direction = FloatVector{d.x - k * nh.x, 0.0f, d.z - k * nh.z};
            } else {
                float k = dot(direction, unitN) - 0.008f;
                direction = sub(direction, scale(unitN, k));
            }
            m = math_NormaliseFloat(&direction);

            // A ledge is considered on an actor's first contact when that is with a mesh, or when
            // falling onto an upward-facing level edge by a type that can grab.
            if ((actor->contactCount == 0 && onMesh) ||
                (polygon && body->ledgeState == 0 && kind == HIT_EDGE && body->airVelocity.y < 0.0f &&
                 !(body->flags & (BODY_LEDGE_CANDIDATE | BODY_NO_WORLD)) && r.normal.y > 0.7324219f &&
                 !(polyFlags(polygon) & POLY_NO_LEDGE) && ai_PlayableEnemyGrabsLedges(actor->type)))
                ledgeCandidate(body, onMesh);

            streetsEnding(actor, body);

            if (headOn) {
                // Only head-on hits count as pushing against a wall; sliding along one resets
                // wallPushTime.
                blocked = true;
                break;
            }
            // The remaining path shrinks by the angle of the slide: 100 long, hit at 40 and m =
            // 0.8 leaves 48.
            L = (L - r.t) * m;
            if (!embedded) {
                if (L <= 0.0f) break;
                if (stuck >= 2) {
                    // A wedged walker stops here, while an airborne body keeps trying and raises
                    // stuckCount, which drops by only 1 per call.
                    if (!air) break;
                    body->stuckCount = (uint8_t)(body->stuckCount + 2 > 127 ? 127 : body->stuckCount + 2);
                }
            } else {
                if (air) body->stuckCount = (uint8_t)(body->stuckCount + 2 > 127 ? 127 : body->stuckCount + 2);
                if (L <= 0.0f) break;
            }
        }
    }
    if (body->stuckCount > 0) --body->stuckCount;

    if (!air) {
        body->flags &= ~BODY_LEDGE_CANDIDATE;
        actor->flags &= ~ACTOR_GRAB_LEDGE;
    } else if ((body->flags & BODY_LEDGE_CANDIDATE) && player) {
        bool have = true;
        FloatVector ledge = body->hangPoint;
        if (body->groundBody) {
            if (body->groundBody->meshCollider)
                actor_MeshLocalToWorld(body->groundBody->meshCollider, &body->hangPoint, &ledge);
            else
                have = false;
        }
        float above = ledge.y - target->y;
        // The ledge must be 8 to 64 above the raised sweep target, and the heading within 540 of
        // 4096, about 47 degrees, of facing it.
        if (have && 8.0f < above && std::fabs(above) < 64.0f &&
            std::abs(wrap12(body->angles[1] - body->grabHeading)) <= 540) {
            body->angles[1] = body->grabHeading;
            actor->flags |= ACTOR_GRAB_LEDGE;
            body->flags &= ~BODY_LEDGE_CANDIDATE;
            body->ledgeState = 0;
            if (actor->aura) effect_HideQuad(actor->aura);
            // The ledge becomes the ground and the fall speed is dropped, so the actor does not
            // slip off before actor_Move places it.
            body->groundHeight = ledge.y;
            if (body->moveMode == 0) body->airVelocity.y = 0.0f;
            *ground = body->groundHeight;
            return 1;
        }
    }

    target->y -= c;
    FloatVector final = start;
    final.y -= c;
    if (!contacts) {
        body->freeMoves += 1;
        // A candidate survives one contact-free move but not two in a row, so a ledge left behind
        // cannot be grabbed later.
        if (body->freeMoves > 1) {
            body->flags &= ~BODY_LEDGE_CANDIDATE;
            actor->flags &= ~ACTOR_GRAB_LEDGE;
        }
        body->wallPushTime = 0;
        body->contactTime = 0;
        // Uses the exact target, not the point summed up by the sweep.
        final = *target;
    } else {
        *move = sub(final, initialStart);
        body->freeMoves = 0;
        body->wallPushTime = blocked ? wrap_Add32(body->wallPushTime, FrameDelta) : 0;
        // On level 8 the first 64 frames are left out, so early contact does not count toward
        // streetsEnding.
        if (LevelId != 8 || LevelFrameCounter > 64) body->contactTime += FrameDelta;
        if (player && air && body->contactTime > STUCK_AIRBORNE_DEATH &&
            (uint32_t)body->fallTime > STUCK_AIRBORNE_DEATH && body->airVelocity.y < 0.0f) {
            // The air and ledge states are cleared before the kill, so it does not begin from a
            // fall or a hang.
            actor->flags &= ~(ACTOR_AIRBORNE | ACTOR_LANDED | ACTOR_HEAVY_LANDING | 0x800u | ACTOR_GRAB_LEDGE |
                              ACTOR_HANGING);
            level_KillPlayer(actor, -255);
        }
    }

    // Must come after the sweep: it leaves the ground polygon of the final place in the body,
    // which the code below and actor_WallContact read.
    float g = probe(body, final);
    if (player && body->groundGroup) {
        const int32_t at[3] = {math_TruncF(final.x), math_TruncF(final.y), math_TruncF(final.z)};
        switchAt(body->groundGroup, 8, final, at);
    }

    // Outside the level, or on foot above a drop deeper than maxDrop, the whole move is refused
    // and the target goes back to the start. This is what keeps walkers from high edges.
    if (body->moveMode == 0 && (g <= GROUND_OUTSIDE || (!air && body->position.y - g > (float)body->maxDrop))) {
        move->x = move->z = 0.0f;
        *ground = body->groundHeight;
        *target = initialStart;
        return 1;
    }
    *target = final;
    if (g > GROUND_NONE) {
        // An eighth of a cell per frame step, a quarter while sliding: 16 and 32.
        const float band = (float)FrameDelta / 4096.0f * 256.0f / ((actor->flags & ACTOR_SLIDING) ? 4.0f : 8.0f);
        // Small gaps close only for walkers, but a slope takes the body to its surface whatever
        // the gap.
        if ((!air && !(body->flags & BODY_FLIES) && std::fabs(final.y - g) < band) || slope(body->groundPolygon)) {
            target->y = g;
            move->y = g - initialStart.y;
        }
    }
    *ground = g;
    return contacts;
}

// ---- the platform carry -------------------------------------------------------------------

namespace {
FloatVector zonePosition(const MeshCollider* c)
{
    // A missing zone counts as the world origin.
    if (!c || !c->zone) return FloatVector{};
    return FloatVector{(float)c->zone->worldPosition[0], (float)c->zone->worldPosition[1],
                       (float)c->zone->worldPosition[2]};
}
}  // namespace

void actor_WorldToMeshLocal(const MeshCollider* collider, const FloatVector* point, FloatVector* out)
{
    if (!collider) {
        *out = *point;
        return;
    }
    // The transform is the rotation with the model's scale in its columns:
    // its inverse is the transposed matrix divided by the scale twice.
    FloatVector d = sub(*point, zonePosition(collider));
    const float(*m)[3] = collider->transform.m;
    float k[3];
    for (int i = 0; i < 3; ++i) k[i] = (float)collider->inverseScale[i] / 4096.0f;
    // For a scale of 2 the matrix holds 2 and k is 0.5, so an offset of 10 gives 2 * 10 * 0.5 *
    // 0.5 = 5, which actor_MeshLocalToWorld turns back into 10.
    FloatVector r{(m[0][0] * d.x * k[0] + m[1][0] * d.y * k[1] + m[2][0] * d.z * k[2]) * k[0],
                  (m[0][1] * d.x * k[0] + m[1][1] * d.y * k[1] + m[2][1] * d.z * k[2]) * k[1],
                  (m[0][2] * d.x * k[0] + m[1][2] * d.y * k[1] + m[2][2] * d.z * k[2]) * k[2]};
    *out = r;
}

void actor_MeshLocalToWorld(const MeshCollider* collider, const FloatVector* local, FloatVector* out)
{
    if (!collider) {
        *out = *local;
        return;
    }
    // Worked out in a local first, so out may be the same vector as local.
    FloatVector r;
    math_RotateFloat(&collider->transform, local, &r);
    *out = add(r, zonePosition(collider));
}

void actor_AttachToMesh(const MeshCollider* collider, BodyRecord* rider, const FloatVector* position)
{
    // A rider at rest and off the floor keeps its old local point, so repeated conversions cannot
    // make it creep across the mesh.
    if (!collider || !rider || !(rider->flags & (BODY_MOVED | BODY_TURNED | BODY_ON_FLOOR))) return;
    actor_WorldToMeshLocal(collider, position, &rider->riderLocal);
    const BodyRecord* owner = collider->owner;
    for (int i = 0; i < 3; ++i) {
        float& v = i == 0 ? rider->riderAngles.x : i == 1 ? rider->riderAngles.y : rider->riderAngles.z;
        // Angles are kept relative to the owner, so actor_Think can add the owner's new heading
        // back. Without an owner they are the rider's own.
        v = (float)(rider->angles[i] - (owner ? owner->angles[i] : 0));
    }
    rider->flags &= ~(BODY_MOVED | BODY_TURNED);
}

void actor_CarryOnMesh(const MeshCollider* collider, BodyRecord* rider)
{
    if (!collider || !rider) return;
    // Uses the mesh's present transform, so the result changes as the mesh moves even if
    // riderLocal does not.
    actor_MeshLocalToWorld(collider, &rider->riderLocal, &rider->riderCarried);
}

// ---- regions -------------------------------------------------------------------------------

void actor_ApplyRegions(int32_t count, const int32_t point[3], const uint32_t* words)
{
    if (LevelId == 9 || LevelId == 4 || !words || LevelId >= REGION_LEVELS) return;
    // Both act once per call however many regions match: one sound, at the first region that has
    // an effect, and one blade trigger after the loop.
    bool sounded = false, blades = false;
    if (count > WORLD_SWITCH_RECORDS_MAX) count = WORLD_SWITCH_RECORDS_MAX;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t w = words[i];
        // Undoes actor_PackedCell and takes the cell's middle: a column byte of 0x80 gives 0x8080
        // - 0x8000 = 128.
        const int32_t centre[3] = {wrap_To16(0x8080 - 256 * (int32_t)(w & 0xff)),
                                   wrap_To16(256 * (int32_t)((w >> 16) & 0xff) + 0x80),
                                   wrap_To16((int32_t)(w & 0xff00) + 0x8180)};
        // The top byte is the region's kind. The section switches below act on it even when the
        // table gives no effect.
        uint32_t k = w >> 24;
        if (k < REGION_KINDS) {
            uint16_t e = RegionEffectTable[LevelId][k];
            if (e & 0xff) {
                // Effects appear at the caller's point, while the sound comes from the region's
                // own cell.
                spawnEffect(e & 0xff, point);
                if (!sounded) {
                    sound_PlayAt(centre, 3, RegionSoundNames[(e >> 8) & 15], 0);
                    sounded = true;
                }
            }
        }
        switch (LevelId) {
        case 1:
            if (k == 14) {
                world_HideSection(0);
                world_ShowSection(1);
            }
            break;
        case 5:
            if (k == 2) {
                world_HideSection(2);
                world_ShowSection(1);
            }
            break;
        case 8:
            // Region k swaps a pair of sections: k = 3 hides section 6 and shows section 5.
            world_HideSection((int32_t)(2 * k));
            world_ShowSection((int32_t)(2 * k) - 1);
            break;
        case 10:
            if (k == 3 || k == 14) blades = true;
            break;
        default:
            break;
        }
    }
    if (blades) actor_MarkNearestKind76(point);
}

int32_t actor_ApplyRegionsAt(const int32_t point[3], int32_t rank)
{
    if (LevelId == 4 || LevelId == 9) return 0;
    // Looks the cell up directly and reads world_RegionTable instead of a switch polygon's words.
    // Unlike the polygon paths it also works on level 1, so that level's section switch is reached
    // from here.
    int32_t n = world_FindRegion(world_Grid.PolygonFlags, rank,
                                 CellKey{actor_PackedCell((float)point[0], (float)point[1], (float)point[2])});
    actor_ApplyRegions(n, point, world_RegionTable);
    return n;
}

int32_t actor_FindCollisionRegion(uint8_t* entry, const int32_t point[3], int32_t rank)
{
    // Does the same work as switchAt for a given entry, but takes whole-number coordinates, uses
    // one point for both cell and effect, and returns the number of regions found.
    if (!entry || LevelId == 1 || LevelId == 4 || LevelId == 9) return 0;
    static uint32_t words[WORLD_SWITCH_RECORDS_MAX];
    int32_t n = world_SwitchPolygon(world_Grid.PolygonFlags, entry, rank,
                                    CellKey{actor_PackedCell((float)point[0], (float)point[1], (float)point[2])}, words);
    actor_ApplyRegions(n, point, words);
    return n;
}
