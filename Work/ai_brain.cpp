// The enemy brains of the behaviour table (per-frame rules of the set pieces
// that the scripts cannot express) and the scripted move behaviours that
// fire shots, grab a target and draw a beam.
#include "ai.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "actor.h"
#include "anim.h"
#include "body.h"
#include "camera.h"
#include "collide.h"
#include "effects.h"
#include "force.h"
#include "game.h"
#include "heap.h"
#include "hitzone.h"
#include "level.h"
#include "maths.h"
#include "matrix.h"
#include "model.h"
#include "shot.h"
#include "wHook.h"
#include "frontend/effect.h"
#include "frontend/effect_draw.h"
#include "frontend/ui.h"
#include "host/save.h"
#include "host/sound.h"

// Written by the companion and riding beast brains, with each coordinate wrapped to 16 bits. Both
// pair it with camera_SetMode(6), the companion only while secret bit 32 is set.
int16_t FixedCameraTarget[3];
int32_t ai_BossTimerShown;

namespace {

// ---- helpers -------------------------------------------------------------------------

// The common reset of a brain's state block: a new level pulse, or the brain
// pulse, clears it.
template <class Block>
void ResetRule(Block& s)
{
    // A block whose pulse equals the level pulse is current and stays as it is, unless the brain
    // pulse forces the reset.
    if (LevelResetPulse == s.pulse && !BrainResetPulse)
        return;
    BrainResetPulse = 0;
    // Assigning a fresh block brings back the member defaults, which are not all zero: the race
    // speeds return to 1 and the fighter's sway to 1.
    s = Block{};
    // Both sides are zeroed so that the next call compares equal and leaves the new state alone.
    s.pulse = LevelResetPulse = 0;
}

ModelInstance* ModelOf(ActorRecord* a) { return a && a->object ? (ModelInstance*)a->object->links[LINK_MODEL] : nullptr; }
AiBrain* BrainOf(ActorRecord* a) { return a ? (AiBrain*)a->brain : nullptr; }
// Numbers above 7 are relative to the actor's moveBase, while 0 to 7 are used as given. With a
// moveBase of 10, move 73 looks up 83 and move 6 stays 6.
MoveRecord* AiMove(ActorRecord* a, int32_t n) { return ai_Move(a, n > 7 ? n + a->moveBase : n); }

MoveRecord* Current(ActorRecord* a)
{
    // The slot pointer wins over the move number, because a playing move may come from a slot. The
    // lookup by number is the fallback, and the result can still be null.
    return a->currentMoveSlot && *a->currentMoveSlot ? *a->currentMoveSlot : ai_Move(a, a->currentMove);
}

// Stores the slot in bytes 64 to 67 of the move record, lowest byte first, so slot 27 becomes 27,
// 0, 0, 0. A null move is ignored, which lets callers pass a lookup straight in.
void SetSlot(MoveRecord* m, uint32_t slot)
{
    if (m)
        for (int i = 0; i < 4; ++i)
            m->bytes[64 + i] = (uint8_t)(slot >> (8 * i));
}

// A zone the model really has (no fallback to zone 0): null when missing.
ModelPart* Zone(ActorRecord* a, int32_t zone) { return hitzone_Get(a->slot, zone); }
// The result points into the model part itself and is not a copy, so it shows later changes to the
// zone. Null means the zone is missing.
const int32_t* ZonePoint(ActorRecord* a, int32_t zone)
{
    ModelPart* z = Zone(a, zone);
    return z ? z->worldPosition : nullptr;
}

// Callers index the result 0 to 2, which relies on x, y and z of positionInt lying next to each
// other.
const int32_t* BodyPoint(ActorRecord* a)
{
    BodyRecord* b = body_OfActor(a);
    return b ? &b->positionInt.x : nullptr;
}

FixedVec3 Short(const int32_t* p) { return FixedVec3{wrap_To16(p[0]), wrap_To16(p[1]), wrap_To16(p[2]), 0}; }

// A present actor still does not count while either flag 0x200 or flag 0x40000 is set.
bool Playing(const ActorRecord* p) { return actor_Present(p) && !(p->flags & 0x40200); }

void SpawnAtNode(int32_t definition, ActorRecord* a, int32_t zone)
{
    int32_t n = 0;
    if (const uint8_t* e = filesys_EffectElements(definition, &n))
        effect_SpawnAtNode(e, n, a->slot, zone);
}

// Returns the spawner's result list, which KeepObjects can scan. A null point or a definition
// without elements gives null, so a ZonePoint result can be passed unchecked.
EffectNode** SpawnAt(int32_t definition, const int32_t* point)
{
    int32_t n = 0;
    const uint8_t* e = point ? filesys_EffectElements(definition, &n) : nullptr;
    return e ? effect_Spawn(e, n, point, nullptr) : nullptr;
}

// The local offset turned by the angles and added to the point.
void Rotated(const int32_t* point, const FixedVec3& angles, int32_t x, int32_t y, int32_t z, int32_t out[3])
{
    TransformMatrix m;
    math_MatrixFromAngles(&angles, &m);
    // The offset is narrowed to 16 bits before the rotation, so it must stay within -32768 to
    // 32767. The sum with the point is done in 32 bits.
    const FixedVec3 v{wrap_To16(x), wrap_To16(y), wrap_To16(z), 0};
    FixedVec3L r{};
    math_RotateShortToInt(&m, &v, &r);
    out[0] = wrap_Add32(point[0], r.x);
    out[1] = wrap_Add32(point[1], r.y);
    out[2] = wrap_Add32(point[2], r.z);
}

FixedVec3 BodyAngles(ActorRecord* a)
{
    const BodyRecord* b = body_OfActor(a);
    return b ? FixedVec3{wrap_To16(b->angles[0]), wrap_To16(b->angles[1]), wrap_To16(b->angles[2]), 0} : FixedVec3{};
}

// A held actor: the grab marks it 0x800 and makes it target its holder.
ActorRecord* Holder(ActorRecord* a) { return (a->flags & 0x800) ? a->opponent : nullptr; }

// Effect objects kept by a brain: each clears its own entry when freed.
template <int N>
int32_t KeepObjects(EffectNode** made, EffectObject* (&kept)[N])
{
    int32_t n = 0;
    // Results that are not effect objects are skipped without using an entry, so the kept ones are
    // packed from index 0. The scan stops at whichever limit comes first, N or EFFECT_RESULTS.
    for (int i = 0; made && i < EFFECT_RESULTS && n < N; ++i)
        if (EffectObject* o = effect_AsObject(made[i])) {
            kept[n] = o;
            // The holder is the address of the array entry itself, so the array must stay where it
            // is for as long as the object lives.
            o->holder = &kept[n++];
        }
    return n;
}

// The kept objects centred on the point plus the body's motion, 32 higher.
template <int N>
void CentreObjects(EffectObject* (&kept)[N], ActorRecord* a, const int32_t* at, int16_t scale)
{
    const BodyRecord* b = body_OfActor(a);
    const float to[3] = {(float)at[0] + (b ? b->velocity16[0] : 0), (float)at[1] + 32 + (b ? b->velocity16[1] : 0),
                         (float)at[2] + (b ? b->velocity16[2] : 0)};
    for (EffectObject* o : kept)
        if (o) {
            // effect_Move takes a distance and not a place, hence the subtraction of the object's
            // present position.
            effect_Move(o, to[0] - o->position.x, to[1] - o->position.y, to[2] - o->position.z);
            // Putting the age back to zero on each call keeps the object from growing old while
            // its brain holds it.
            o->age = 0;
            // A scale of zero means leave the object's own scale alone.
            if (scale)
                o->scale = scale;
        }
}

template <int N>
void EndObjects(EffectObject* (&kept)[N])
{
    for (EffectObject*& o : kept)
        if (o) {
            // The link is cut before the kill, so that freeing the object no longer writes to this
            // entry. The entry is cleared here instead.
            o->holder = nullptr;
            effect_Kill(o);
            o = nullptr;
        }
}

// Arms that break off: the zone is marked detached and flies from where it
// is with the actor's motion, thrown upward.
struct Arm {
    // Compared with currentMove as it stands, without the moveBase that AiMove adds.
    int32_t detachMove;
    int32_t sparkNode;
    int32_t zone;
    // Places of the burst when the arm breaks off. A zone may be repeated, as in the turret's
    // rows, to get three bursts at one spot.
    int32_t nodes[3];
    int32_t upward;
};

// Does not check whether the arm is already off. The brains guard it with their detached flags,
// since a second call would put the flying zone back at its start.
void Detach(ActorRecord* a, const Arm& arm)
{
    for (int32_t n : arm.nodes)
        SpawnAtNode(2, a, n);
    ModelPart* z = Zone(a, arm.zone);
    if (!z)
        return;
    // The flag is set together with a complete start state below: position, velocity and a timer
    // at zero.
    z->flags |= PART_DEBRIS;
    const BodyRecord* b = body_OfActor(a);
    for (int k = 0; k < 3; ++k)
        z->debrisPosition[k] = wrap_To16(z->worldPosition[k]);
    // Sideways speed is the body's own less 8 plus a random 0 to 3, so a body speed of 20 gives 12
    // to 15. The vertical speed is the arm's own and takes nothing from the body.
    z->debrisVelocity[0] = (int16_t)((b ? b->velocity16[0] : 0) - 8 + math_Rand() % 4);
    z->debrisVelocity[1] = (int16_t)arm.upward;
    z->debrisVelocity[2] = (int16_t)((b ? b->velocity16[2] : 0) - 8 + math_Rand() % 4);
    z->debrisTimer = 0;
}

// Detached arms spark every 13th frame; attached ones keep their node's
// zone flag 4.
void ArmSparks(ActorRecord* a, const Arm& arm, int32_t detached, int32_t& sparks)
{
    if (detached) {
        // The counter is raised before the test, so the first spark comes on the 13th call after
        // the arm is gone and not at once.
        if (++sparks % 13 == 0)
            SpawnAtNode(2, a, arm.sparkNode);
    } else {
        hitzone_SetFlags(a->slot, arm.sparkNode, 0x4);
    }
}

// ---- state blocks --------------------------------------------------------------------

struct RaceBlock {
    int32_t pulse = 0;
    // Index 0 belongs to the beast with statRow 2 and index 1 to the other. The starting 1 is
    // lifted to 16 by the clamp at the end of the first update.
    int32_t speed[2] = {1, 1};
    int32_t sinceSlow[2] = {1, 1};
    // The starting 1 matches none of the boost buttons, so the very first press earns nothing and
    // only sets up the alternation.
    uint32_t lastBoost[2] = {1, 1};
    uint32_t previous[2] = {1, 1};
};
RaceBlock Race;

struct LoaderBlock {
    int32_t pulse = 0;
    int32_t detached[2] = {};
    int32_t sparks[2] = {};
    // Set while the target is carried and cleared by the throw, so the throw happens once per
    // grab.
    int32_t holding = 0;
};
LoaderBlock Loader;

struct BossBlock {
    int32_t pulse = 0;
    int32_t started = 0;
    uint32_t startTime = 0;
    // Runs from 0 to 512 and is copied to the brain's counters[2] on each call.
    int32_t stun = 0;
};
BossBlock Boss;

struct FighterBlock {
    int32_t pulse = 0;
    int32_t countdown = 0;
    // Worked out again on each call from secret bits 32 to 34; -1 means none of them is set.
    int32_t mode = 0;
    int32_t roll = 0;
    int32_t sway = 1;
    int32_t goal = 0;
};
FighterBlock Fighter;

struct TurretBlock {
    int32_t pulse = 0;
    // The objects' holders point at these entries, so the block has to stay in static storage.
    EffectObject* shield[16] = {};
    int32_t detached[2] = {};
    int32_t sparks[2] = {};
    int32_t shieldCount = 0;
    int32_t sway = 0;
};
TurretBlock Turret;

// The mercenary's shield elements, on the small-block heap while it shields.
EffectObject** MercenaryShield = nullptr;
int32_t MercenaryShieldCount = 0;
// Kept apart from the count, because the shield can be up with no elements at all.
int32_t MercenaryShielding = 0;

const Arm LoaderArms[2] = {{75, 12, 2, {2, 3, 4}, 64}, {74, 11, 5, {5, 6, 7}, 32}};
const Arm TurretArms[2] = {{17, 12, 12, {12, 12, 12}, 64}, {18, 11, 11, {11, 11, 11}, 32}};

}  // namespace

// ---- debug print ----------------------------------------------------------------------

void ai_PrintForceFlags(const ActorRecord* actor)
{
    static const struct {
        uint32_t bit;
        const char* name;
    } names[] = {{0x1, "FORCE_ABSORB"},  {0x2, "FORCE_REFLECT"},  {0x4, "FORCE_REVERSE"},   {0x8, "FORCE_GATHER"},
                 {0x20, "FORCE_NOREACT"}, {0x40, "FORCE_DEADLY"}, {0x80, "FORCE_INVISIBLE"}, {0x100, "FORCE_SHIELD"}};
    if (!actor)
        return;
    for (const auto& n : names)
        if (actor->flags2 & n.bit)
            host_Printf("%s\n", n.name);
}

// ---- brains ---------------------------------------------------------------------------

void ai_ForgetBrainObjects()
{
    // Only the pointers are dropped here. No effect is killed and no heap block is freed, unlike
    // in the brains' own ending of a shield.
    MercenaryShield = nullptr;
    MercenaryShieldCount = 0;
    MercenaryShielding = 0;
    for (EffectObject*& o : Turret.shield)
        o = nullptr;
    Turret.shieldCount = 0;
}

int32_t ai_NullBrain(void*, ActorRecord*) { return 0; }

int32_t ai_PitCreatureBrain(void*, ActorRecord* a)
{
    // This is the bit that ai_PrintForceFlags lists as FORCE_DEADLY. It is set again on each call,
    // so clearing it elsewhere lasts only until the next one.
    if (a)
        a->flags2 |= 0x40;
    return 1;
}

int32_t ai_RespawnOnlyBrain(void*, ActorRecord*)
{
    actor_RespawnFromBrain();
    return -1;
}

int32_t ai_WormBrain(void*, ActorRecord* a)
{
    ai_PrintForceFlags(a);
    actor_RespawnFromBrain();
    return -1;
}

int32_t ai_CompanionBrain(void*, ActorRecord* a)
{
    if (!a)
        return -1;
    // On this level the brain only reports who holds the companion, through secret bits 50 and 51.
    // Both are cleared first so that an earlier holder does not linger. Slot 0 sets 50, slot 1
    // sets 51, and a holder with another statRow also sets 51.
    if (LevelId == 13) {
        ActorRecord* holder = Holder(a);
        // Without a holder the bits keep their last values.
        if (!holder)
            return -1;
        game_ClearSecretBit(50);
        game_ClearSecretBit(51);
        if (holder->statRow == 0 || holder->statRow == 1)
            game_SetSecretBit(50 + holder->slot);
        else
            game_SetSecretBit(51);
        return -1;
    }
    if (const int32_t* p = BodyPoint(a))
        for (int k = 0; k < 3; ++k)
            FixedCameraTarget[k] = wrap_To16(p[k]);
    if (game_TestSecretBit(32))
        camera_SetMode(6);
    // While bit 33 is clear, one playing player is enough to end the call here. The camera choice
    // below is reached only with the bit set or with nobody playing.
    if (!game_TestSecretBit(33))
        for (int32_t s = 0; s < 2; ++s)
            if (Playing(&actor_Slots[s])) {
                actor_RespawnFromBrain();
                return -1;
            }
    const bool left1 = !actor_Present(&actor_Slots[0]), left2 = !actor_Present(&actor_Slots[1]);
    // Mode 1 is for a single player or an absent second one, mode 2 for an absent first one and
    // mode 0 for both present. The second slot is tested first, so with both gone the result is 1.
    camera_SetMode(game_Record.PlayerCount == 1 || left2 ? 1 : left1 ? 2 : 0);
    return 1;
}

// Each beast runs this for itself: it seats its rider, points the camera and then turns button
// presses into speed. The speed used for moving is the one left by the previous call, because the
// race update comes last.
int32_t ai_RidingBeastBrain(void*, ActorRecord* a)
{
    if (!a || LevelId != 12)
        return 1;
    ResetRule(Race);
    AiBrain* brain = BrainOf(a);
    BodyRecord* body = body_OfActor(a);
    if (!body)
        return -1;
    if (brain)
        brain->placement.setParam(0, 0);
    actor_Slots[0].flags |= 0x80;
    actor_Slots[1].flags |= 0x80;
    const int32_t initial = brain ? brain->placement.initialState() : 0;
    body->angles[0] = 300;
    int32_t offset = initial == 0 ? -0x50 : -0x70;
    // The running pose waits until the timer, counted further down while the beast stands, has
    // passed 1. It turns the pitch from 300 to -300 and moves the seat offset to the other side.
    if (body->modeTimer > 1 && (initial == 1 || initial == 2)) {
        body->flags |= BODY_HEADING_LOCKED;
        body->angles[1] = 0;
        body->angles[0] = -300;
        offset = 0x70;
    }
    // Row 2 carries the first player and row 3 the second. Any other row has no rider, and the
    // seating is skipped.
    const int32_t riderSlot = a->statRow == 2 ? 0 : a->statRow == 3 ? 1 : -1;
    if (riderSlot >= 0) {
        ActorRecord* rider = &actor_Slots[riderSlot];
        BodyRecord* rb = body_OfActor(rider);
        if (MoveRecord* m = ai_Move(rider, 78)) {
            m->setFlags(m->flags() | 0xc0000000u);
            // Starting the move again on each call would keep it at its beginning, so it is played
            // only when another move is current.
            if (rider->currentMove != 78)
                anim_Play(rider, m);
        }
        if (rb)
            rb->flags |= 0x80;
        if (const int32_t* seat = ZonePoint(a, 0)) {
            // The rider sits 20 units along y and the chosen offset along z from the beast's zone
            // 0. This is redone on each call, so the rider follows the beast.
            actor_SetPosition(rider, seat[0], wrap_Add32(seat[1], 20), wrap_Add32(seat[2], offset));
            if (rb) {
                // The body keeps its own float position. It gets the same seat, so that actor and
                // body agree.
                rb->position.x = (float)seat[0];
                rb->position.y = (float)wrap_Add32(seat[1], 20);
                rb->position.z = (float)wrap_Add32(seat[2], offset);
            }
        }
        actor_SetHeading(rider, actor_GetHeading(a));
        static const int16_t turns[2][3] = {{0, 1900, 3030}, {0, -1900, -3030}};
        const int32_t zones[2] = {10, 14};
        for (int i = 0; i < 2; ++i)
            if (ModelPart* z = Zone(rider, zones[i])) {
                // The two rows mirror each other in the second and third angle, one for zone 10
                // and one for zone 14.
                std::memcpy(z->restAngles, turns[i], sizeof turns[i]);
                z->flags |= 0x20000000u;
            }
    }
    const BodyRecord* p1 = body_OfActor(&actor_Slots[0]);
    const BodyRecord* p2 = body_OfActor(&actor_Slots[1]);
    if (p1 && p2) {
        FixedCameraTarget[0] = wrap_To16(p2->positionInt.x);
        // The smaller z is taken, so the camera follows the one behind: with z at 5000 and 5400
        // the target is 5000.
        FixedCameraTarget[2] = wrap_To16(std::min(p1->positionInt.z, p2->positionInt.z));
        const BodyRecord& lead = body_Table[p2->positionInt.z > p1->positionInt.z ? 2 : 3];
        FixedCameraTarget[1] = wrap_To16(lead.positionInt.y);
    }
    camera_SetMode(6);

    const int32_t r = a->statRow == 2 ? 0 : 1;
    if (initial == 1 || initial == 2) {
        body->inputSpeed.z = (float)Race.speed[r];
        // The animation keeps step with the movement: speed 16 gives 2048 and speed 80 gives
        // 10240.
        if (AnimPlayer* player = anim_PlayerOf(a))
            player->speed = Race.speed[r] * 128;
    } else {
        body->modeTimer += 1;
    }
    const ActorRecord& riderActor = actor_Slots[r];
    const uint32_t held = riderActor.padHeld;
    // Only buttons that went down since the last call count, so holding one gives no further
    // boost.
    const uint32_t now = held & ~Race.previous[r];
    Race.previous[r] = held;
    const uint32_t second = save_Options.controlScheme[r] == 0 ? 0x20 : 0x10;
    // If both buttons go down on the same frame, 0x80 wins and the other press is lost.
    uint32_t pressed = (now & 0x80) ? 0x80 : (now & second) ? second : 0;
    int32_t boost = 0;
    // Only a change of button pays. 0x80, then the second button, then 0x80 again gives 4 for each
    // change, while pressing the same one twice gives nothing.
    if ((pressed == 0x80 && Race.lastBoost[r] == second) || (pressed == second && Race.lastBoost[r] == 0x80))
        boost = 4;
    int32_t top = 80;
    // With a single player the second beast drives itself: a random boost of 0 to 2 per call, a
    // lower top speed, and no pad input.
    if (game_Record.PlayerCount == 1 && r == 1) {
        boost = math_Rand() % 3;
        top = 70;
        pressed = 0;
    }
    if (boost == 0) {
        // Without a boost the speed falls by 8 at intervals of 13 calls, so two paying presses in
        // that time make up for one drop. A drop that falls due during a boost waits for the next
        // call without one.
        if (Race.sinceSlow[r] > 12) {
            Race.speed[r] -= 8;
            Race.sinceSlow[r] = 0;
        }
    } else {
        Race.speed[r] += boost;
    }
    Race.sinceSlow[r] += 1;
    // The bounds are applied after the change, so a drop from 20 to 12 ends at 16.
    Race.speed[r] = std::clamp(Race.speed[r], 16, top);
    if (pressed)
        Race.lastBoost[r] = pressed;
    if (!(game_Record.OptionBits & OPTION_PAUSED)) {
        float x = r == 0 ? -200.0f : 200.0f, y = 40.0f, w = 300.0f, h = 12.0f;
        ui_AnchorRect(&x, &y, &w, &h, 7);
        const float filled = (float)(Race.speed[r] * 4) * UiScale;
        // The first player's bar grows from the left edge, and the second player's is fixed at its
        // right edge and grows leftwards.
        const float left = r == 0 ? x : x + w - filled;
        game_DrawHalfAlphaRect(left, y, filled, h, r == 0 ? 0xff4010u : 0x1040ffu);
    }
    return -1;
}

int32_t ai_DesertBeastBrain(void*, ActorRecord* a)
{
    ai_PrintForceFlags(a);
    // While the beast runs the players are held in the narrower view; the
    // next level frame builds its boundary planes so and clears the flag.
    DesertNarrowView = 1;
    // The gate of the level: a box whose x and y ranges are single values.
    for (int32_t s = 0; s < 2; ++s) {
        ActorRecord* p = &actor_Slots[s];
        const BodyRecord* b = body_OfActor(p);
        // A player at z -500 on this line is set back to -804, while one at -900 is left alone.
        // The x and y tests are exact, so one unit beside the line nothing happens.
        if (b && b->positionInt.x == -23496 && b->positionInt.y == 7936 && b->positionInt.z >= -804)
            actor_SetPosition(p, -23496, 7936, -804);
    }
    actor_RespawnFromBrain();
    return -1;
}

int32_t ai_LoaderRobotBrain(void*, ActorRecord* a)
{
    if (!a)
        return -1;
    ResetRule(Loader);
    ai_PrintForceFlags(a);
    for (int i = 0; i < 2; ++i)
        ArmSparks(a, LoaderArms[i], Loader.detached[i], Loader.sparks[i]);
    // The grab runs on the frame number: nothing before frame 11, the target carried in the hand
    // through frame 30, then thrown from frame 31.
    if (a->currentMove == 73) {
        ai_PickNearestPlayer(a, &a->opponent);
        ActorRecord* t = a->opponent;
        const int32_t frame = anim_GetFrame(a);
        if (t && frame >= 11 && frame <= 30) {
            if (const int32_t* hand = ZonePoint(a, 4)) {
                // The target is put at zone 4 again on each frame of the carry, because the hand
                // moves with the animation.
                actor_SetPosition(t, hand[0], hand[1], hand[2]);
                // 0x800 is the mark that Holder looks for, so the target's side can find who has
                // it.
                t->flags |= 0x801;
                actor_SetHeading(t, actor_HeadingTo(t, a));
                if (t->currentMove != 51)
                    anim_Play(t, ai_Move(t, 51));
                Loader.holding = 1;
            }
        } else if (t && frame >= 31 && Loader.holding) {
            // The flag is set only when the hand zone was found, so a target that was never
            // carried is not thrown.
            anim_Play(t, ai_Move(t, 51));
            force_ThrowEnd(nullptr, t);
            Loader.holding = 0;
        }
    }
    for (int i = 0; i < 2; ++i)
        if (a->currentMove == LoaderArms[i].detachMove && !Loader.detached[i]) {
            Detach(a, LoaderArms[i]);
            Loader.detached[i] = 1;
        }
    actor_RespawnFromBrain();
    return -1;
}

int32_t ai_BossBrain(void*, ActorRecord* a)
{
    if (!a)
        return -1;
    ResetRule(Boss);
    AiBrain* brain = BrainOf(a);
    if (LevelId == 5) {
        // The clock is taken on the first call after a reset, so the limit counts from the boss's
        // first active frame and not from the level's start.
        if (!Boss.started) {
            Boss.started = 1;
            Boss.startTime = GameClock;
        }
        if (GameClock - Boss.startTime > 0xe1000u && brain)
            brain->counters[0] = 10;
        ai_BossTimerShown = 1;
    }
    // A -1 in the counter is a request to empty the stun. It has to be read before the counter is
    // overwritten with the running value further down.
    if (brain && brain->counters[2] == -1) {
        brain->counters[2] = 0;
        Boss.stun = 0;
    }
    ai_PrintForceFlags(a);
    // Pairs of move number and slot. The numbers go through AiMove, so they are relative to the
    // actor's moveBase.
    static const int32_t type9[3][2] = {{81, 27}, {86, 29}, {82, 28}};
    static const int32_t type43[2][2] = {{85, 27}, {86, 29}};
    if (a->type == 9)
        for (const auto& s : type9)
            SetSlot(AiMove(a, s[0]), (uint32_t)s[1]);
    else if (a->type == 43)
        for (const auto& s : type43)
            SetSlot(AiMove(a, s[0]), (uint32_t)s[1]);
    const int32_t m = a->currentMove;
    const bool busy = a->attackActive != 0 || (m >= 16 && m <= 18) || (m >= 33 && m <= 43) || Holder(a);
    // Rises by one on a busy call and falls by one otherwise: 100 busy calls followed by 40 idle
    // ones leave 60.
    Boss.stun = std::clamp(Boss.stun + (busy ? 1 : -1), 0, 512);
    if (brain)
        brain->counters[2] = Boss.stun;
    // Flag 0x400000 and the target pointer are set and cleared together, so one never stands
    // without the other after this step.
    if (game_TestSecretBit(42) && !(a->flags & 0x1)) {
        a->flags |= 0x400000u;
        a->target = a->opponent;
    } else {
        a->flags &= ~0x400000u;
        a->target = nullptr;
    }
    actor_RespawnFromBrain();
    return -1;
}

int32_t ai_TroopTransportBrain(void*, ActorRecord* a)
{
    const int32_t* at = a ? BodyPoint(a) : nullptr;
    // Without a position the loop is skipped, but the respawn below still runs.
    for (int32_t s = 0; at && s < 2; ++s) {
        ActorRecord* p = &actor_Slots[s];
        const int32_t* q = BodyPoint(p);
        if (!q || !Playing(p))
            continue;
        bool near = true;
        // The reach is a box and not a sphere: 512 off on all three axes still counts, 513 on one
        // does not. The 64-bit difference cannot overflow for distant positions.
        for (int k = 0; k < 3; ++k)
            near = near && std::abs((int64_t)q[k] - at[k]) <= 512;
        if (near)
            game_AddHealth(p->statRow, -255);
    }
    actor_RespawnFromBrain();
    return -1;
}

int32_t ai_RobotFighterBrain(void*, ActorRecord* a)
{
    if (!a)
        return -1;
    ResetRule(Fighter);
    MoveRecord* m1 = ai_Move(a, 1);
    MoveRecord* m6 = ai_Move(a, 6);
    MoveRecord* m10 = ai_Move(a, 10);
    MoveRecord* m12 = ai_Move(a, 12);
    // These adjustments are written to the move records on each call. Move 12 also takes over the
    // flags and byte 13 of move 1, so the two must both exist for the copy.
    if (m6)
        m6->setBlendValue(56);
    if (m10)
        m10->setBlendValue(40);
    if (m12) {
        m12->setBlendValue(40);
        if (m1) {
            m12->setFlags(m1->flags());
            m12->bytes[13] = m1->bytes[13];
        }
    }
    // Cleared on each call and set again only when the attack below has a target, so it drops by
    // itself when the attack ends.
    a->flags &= ~0x80000u;
    Fighter.mode = -1;
    // The highest set bit wins, because later ones overwrite: with bits 32 and 34 both set the
    // mode is 2.
    for (int32_t bit = 32; bit <= 34; ++bit)
        if (game_TestSecretBit(bit))
            Fighter.mode = bit - 32;
    if (a->currentMove == 6) {
        // Bit 40 permits the firing below, so move 6 ends the fire as well. This path also returns
        // before the countdown and the respawn.
        game_ClearSecretBit(40);
        return 0;
    }
    Fighter.countdown -= 1;
    if (Fighter.mode == 0 && a->currentMove == 2) {
        ActorRecord* t = nullptr;
        const int32_t d = ai_PickFartherPlayer(a, &t, 0);
        BodyRecord* body = body_OfActor(a);
        if (t && body) {
            a->opponent = t;
            a->target = t;
            a->flags |= 0x80000u;
            // Within 1536 units the fighter turns to its target. Farther out it turns to the fixed
            // heading -1024, a quarter turn.
            int32_t goal = d < 1536 ? actor_HeadingTo(a, t) : -1024;
            if (ModelPart* z = Zone(a, 0)) {
                z->flags |= ZONE_OFFSET_SET;
                // The roll follows the vertical speed: negative rolls one way, zero or positive
                // the other. From level it takes 32 calls of 8 to reach the limit of 256.
                Fighter.sway = body->velocity16[1] < 0 ? -1 : 1;
                Fighter.roll += 8 * Fighter.sway;
                if (Fighter.roll <= -256 || Fighter.roll >= 256) {
                    Fighter.roll = std::clamp(Fighter.roll, -256, 256);
                    sound_PlayAt(BodyPoint(a), 0, "dfpsby1", 0);
                }
                z->restAngles[2] = (int16_t)Fighter.roll;
            }
            goal -= 64 * Fighter.sway;
            // Shifting up and down by 20 keeps 12 bits with their sign, which gives the shorter
            // way round. From 4000 to 100 the raw -3900 becomes 196, and a quarter of it moves the
            // aim to 4049.
            const int32_t diff = ((goal - body->aimAngles[1]) << 20) >> 20;
            body->aimAngles[1] = (body->aimAngles[1] + diff / 4) & 4095;
            if (game_TestSecretBit(40) && Fighter.countdown <= 0 && d < 2560) {
                // The next volley waits 3 to 8 calls. The countdown runs below zero when nothing
                // is fired, which is why the test is for zero or less.
                Fighter.countdown = math_Rand() % 6 + 3;
                const MoveRecord* cur = Current(a);
                // SHOT_TYPES is one past the last valid type, so a missing move fails the range
                // test below and fires nothing.
                const int32_t type = cur ? cur->bytes[48] : SHOT_TYPES;
                const int32_t* aim = ZonePoint(t, 0);
                for (int32_t zone : {13, 8}) {
                    const int32_t* from = ZonePoint(a, zone);
                    if (!from || !aim || type >= SHOT_TYPES)
                        continue;
                    const int32_t to[3] = {aim[0], aim[1] - math_Rand() % 256, aim[2]};
                    shot_AllocAndFire(type, a, Short(from), Short(to));
                }
                sound_PlayAt(BodyPoint(a), 0, "dfrblstr", 0);
            }
        }
    }
    actor_RespawnFromBrain();
    return -1;
}

int32_t ai_MercenaryBrain(void*, ActorRecord* a)
{
    if (!a)
        return -1;
    SetSlot(AiMove(a, 65), 25);
    ai_PrintForceFlags(a);
    if (a->flags2 & 0x100) {
        if (!MercenaryShielding) {
            MercenaryShielding = 1;
            int32_t n = 0;
            // Called only for the element count, which sizes the array before the effect is
            // spawned.
            filesys_EffectElements(61, &n);
            n = std::clamp(n, 0, (int32_t)EFFECT_RESULTS);
            // A refused array keeps no elements; the shield still holds.
            MercenaryShield = n ? (EffectObject**)heap_Alloc((uint32_t)(n * sizeof(EffectObject*))) : nullptr;
            MercenaryShieldCount = MercenaryShield ? n : 0;
            EffectNode** made = nullptr;
            if (const int32_t* z = ZonePoint(a, 0))
                made = SpawnAt(61, z);
            int32_t kept = 0;
            for (int i = 0; made && MercenaryShield && i < EFFECT_RESULTS && kept < MercenaryShieldCount; ++i)
                if (EffectObject* o = effect_AsObject(made[i])) {
                    // Entry and holder are linked both ways, so an element that is freed by itself
                    // leaves a null here and the loops pass over it.
                    MercenaryShield[kept] = o;
                    o->holder = &MercenaryShield[kept++];
                }
            // The heap block comes without contents of its own, so entries without an object must
            // be nulled before the loops below test them.
            for (int i = kept; i < MercenaryShieldCount; ++i)
                MercenaryShield[i] = nullptr;
            // Raised with the shield and lowered when it ends, so it marks the same span as
            // MercenaryShielding.
            a->flags2 |= 0x10;
        }
        const int32_t* z = ZonePoint(a, 0);
        const BodyRecord* b = body_OfActor(a);
        for (int i = 0; z && i < MercenaryShieldCount; ++i)
            if (EffectObject* o = MercenaryShield[i]) {
                const float to[3] = {(float)z[0] + (b ? b->velocity16[0] : 0),
                                     (float)z[1] + 32 + (b ? b->velocity16[1] : 0),
                                     (float)z[2] + (b ? b->velocity16[2] : 0)};
                effect_Move(o, to[0] - o->position.x, to[1] - o->position.y, to[2] - o->position.z);
                o->age = 0;
            }
    } else if (MercenaryShielding) {
        // Ended as well when its array was refused.
        for (int i = 0; i < MercenaryShieldCount; ++i)
            if (EffectObject* o = MercenaryShield[i]) {
                // The elements are unlinked and killed before the array is freed, because their
                // holders point into it.
                o->holder = nullptr;
                effect_Kill(o);
            }
        if (MercenaryShield)
            heap_Free(MercenaryShield);
        MercenaryShield = nullptr;
        MercenaryShieldCount = 0;
        MercenaryShielding = 0;
        a->flags2 &= ~0x10u;
    }
    actor_RespawnFromBrain();
    return -1;
}

int32_t ai_GunTurretBrain(void*, ActorRecord* a)
{
    if (!a)
        return -1;
    ResetRule(Turret);
    if ((game_Record.LevelCounter & 0xff) < 7)
        game_SetSecretBit(24);
    ai_PrintForceFlags(a);
    if (game_TestSecretBit(43))
        a->flags2 ^= 0x20u;
    Turret.sway += 16;
    for (int i = 0; i < 2; ++i) {
        // Only an attached arm sways; a detached one is flying as debris.
        if (!Turret.detached[i])
            hitzone_SetOffset(a->slot, TurretArms[i].zone, wrap_To16(Turret.sway), 0, 0);
        ArmSparks(a, TurretArms[i], Turret.detached[i], Turret.sparks[i]);
    }
    const ModelInstance* model = ModelOf(a);
    // Bit k of the mask means that zone k fires now. Without a model nothing fires.
    const uint32_t firing = model ? model->triggerMask : 0;
    const FixedVec3 angles = BodyAngles(a);
    if (a->currentMove == 15 || a->currentMove == 14) {
        const bool heavy = a->currentMove == 14;
        if (heavy && !a->opponent)
            return -1;
        for (int32_t k = 0; k < HITZONE_ZONES; ++k) {
            const int32_t* from = (firing >> k & 1) ? ZonePoint(a, k) : nullptr;
            if (!from)
                continue;
            int32_t to[3];
            // The scatter is -512 to 510 on both side axes, but the heavy shot aims 1024 ahead and
            // the light one only 256, so the light shots spread far wider.
            Rotated(from, angles, math_Rand() % 1023 - 512, heavy ? 1024 : 256, math_Rand() % 1023 - 512, to);
            shot_AllocAndFire(heavy ? 8 : 7, a, Short(from), Short(to));
        }
    }
    ModelPart* eye = Zone(a, 9);
    // The eye's heading is its own plus the body's, while the other two angles are the eye's
    // alone.
    const FixedVec3 eyeAngles = eye ? FixedVec3{eye->angles[0], wrap_To16(eye->angles[1] + angles.y), eye->angles[2], 0}
                                    : FixedVec3{};
    if (game_TestSecretBit(40) && eye) {
        const int32_t origin[3] = {0, 0, 0};
        int32_t ahead[3];
        Rotated(origin, eyeAngles, 0, 0, 512, ahead);
        FixedVec3 u{};
        math_NormaliseIntToUnit(ahead[0], ahead[1] - 64, ahead[2], &u);
        // The sweep begins at the eye and moves this point to where it stops. The point is then
        // the beam's tip, the place of the spark and the end of the damage line.
        int32_t end[3] = {eye->worldPosition[0], eye->worldPosition[1], eye->worldPosition[2]};
        const FixedVec3 dir{u.x, u.y, u.z, (int16_t)(2 * 1280)};
        collide_SweepShot(&dir, end, 0, nullptr);
        // The unit vector has 4096 as its one, so this puts the beam's start 64 units in front of
        // the eye.
        const int32_t start[3] = {eye->worldPosition[0] + u.x * 64 / 4096, eye->worldPosition[1] + u.y * 64 / 4096,
                                  eye->worldPosition[2] + u.z * 64 / 4096};
        const FixedVec3 s = Short(start), e = Short(end);
        effect_DrawGlowSegment(&s, &e, 12, 0xc07f7f7fu);
        effect_DrawGlowSegment(&s, &e, 64, 0xc0102070u);
        SpawnAt(9, end);
        // The laser takes 15 where the line test's own toll is 20.
        for (int32_t p = 0; p < 2; ++p) {
            ActorRecord* v = &actor_Slots[p];
            // Health is read before the line test, because that test already takes its toll. The
            // result is then set from the old value: 100 becomes 85, and 10 becomes 0.
            const int32_t before = game_GetHealth(v->statRow);
            if (collide_LineOfSight(v, &s, &e, a, 1))
                game_SetHealth(v->statRow, std::max(before - 15, 0));
        }
    }
    if (a->currentMove == 22 || a->currentMove == 23) {
        host_Printf("strafe!!\n");
        for (int32_t k = 0; k < HITZONE_ZONES; ++k) {
            const int32_t* from = (firing >> k & 1) ? ZonePoint(a, k) : nullptr;
            // Arm 0 is zone 12 and arm 1 is zone 11, in the order of TurretArms. An arm that has
            // broken off no longer fires.
            if (!from || (k == 12 && Turret.detached[0]) || (k == 11 && Turret.detached[1]))
                continue;
            int32_t to[3];
            Rotated(from, eyeAngles, 0, -8, 64, to);
            shot_AllocAndFire(0, a, Short(from), Short(to), 0x10);
        }
    }
    if (game_TestSecretBit(42) && eye && a->opponent) {
        const ModelPart* root = Zone(a, 0);
        eye->flags |= ZONE_OFFSET_SET;
        // The offset is relative, so the headings of the root zone and the body are taken off:
        // heading 1000 with root 100 and body 300 gives 600.
        eye->restAngles[1] = wrap_To16(actor_HeadingTo(a, a->opponent) - (root ? root->angles[1] : 0) - angles.y);
    }
    const int32_t* centre = ZonePoint(a, 0);
    if (game_TestSecretBit(41)) {
        if (Turret.shieldCount == 0 && centre) {
            SpawnAt(28, centre);
            // A count of zero stands for no shield. If no object could be kept it stays zero, and
            // the next call tries again.
            Turret.shieldCount = KeepObjects(SpawnAt(27, centre), Turret.shield);
        }
        if (centre)
            CentreObjects(Turret.shield, a, centre, 0x2800);
    } else if (Turret.shieldCount) {
        Turret.shieldCount = 0;
        // The centre may be missing here. Then only the closing effect is skipped, and the objects
        // are still ended.
        SpawnAt(28, centre);
        EndObjects(Turret.shield);
    }
    for (int i = 0; i < 2; ++i)
        if (a->currentMove == TurretArms[i].detachMove && !Turret.detached[i]) {
            Detach(a, TurretArms[i]);
            Turret.detached[i] = 1;
        }
    actor_RespawnFromBrain();
    return -1;
}

// ---- move behaviours ------------------------------------------------------------------

int32_t force_FireMoveShots(void* pads, ActorRecord* a)
{
    if (!a)
        return 0;
    if (a->type == 21 || a->type == 22) {
        force_FireHandShots(pads, a);
        return 0;
    }
    const ModelInstance* model = ModelOf(a);
    const bool whole = model && (model->displayFlags & 0x4);
    // In the whole case the model's trigger bits are ignored and a single shot leaves from zone 0.
    const uint32_t mask = whole ? 1 : model ? model->triggerMask : 0;
    const MoveRecord* move = Current(a);
    const int32_t type = move ? move->bytes[48] : SHOT_TYPES;
    ActorRecord* t = a->opponent;
    // Shots need a target and a type of the table.
    if (mask && t && type < SHOT_TYPES) {
        static const int16_t wide[9][3] = {{256, 256, 0}, {0, 256, 0},   {0, 256, 256},   {256, 256, 0},  {0, 256, 0},
                                           {0, 256, 256}, {256, 256, 0}, {256, 256, 0},   {256, 256, 256}};
        static const int16_t tight[9][3] = {{0, 0, 0},    {-4, 3, 4},   {0, 3, 0},  {8, 6, -8}, {-4, 6, -4},
                                            {-4, 6, -4}, {0, 0, 0},     {4, -8, 4}, {0, 0, 0}};
        const auto& rows = whole && !(a->flags & 0x2000) ? wide : tight;
        // Zone 8 is the usual aim. A target of type 17 whose zone 7 has broken off is aimed at in
        // zone 0 instead, which is also the fallback when the chosen zone is missing.
        const bool robot = t->type == 17 && hitzone_TestFlags(t->slot, 7, PART_DEBRIS);
        const int32_t* aim = ZonePoint(t, robot ? 0 : 8);
        if (!aim)
            aim = ZonePoint(t, 0);
        for (int32_t k = 0; aim && k < HITZONE_ZONES; ++k) {
            const int32_t* from = (mask >> k & 1) ? ZonePoint(a, k) : nullptr;
            if (!from)
                continue;
            int32_t to[3];
            for (int c = 0; c < 3; ++c)
                to[c] = aim[c] + rows[math_Rand() % 9][c];
            Projectile* p = shot_AllocAndFire(type, a, Short(from), Short(to));
            if (p && type == 19) {
                // A value of 64 to 127 goes to the middle byte and an eighth of it to the two
                // beside it, so 64 gives 0x084008.
                const int32_t c = 64 + math_Rand() % 64;
                p->flags |= SHOT_LIGHTNING;
                p->lightningZone = (int8_t)k;
                p->lightningColour = (uint32_t)(c / 8) << 16 | (uint32_t)c << 8 | (uint32_t)(c / 8);
            }
        }
    }
    return whole ? 1 : 0;
}

int32_t force_GrabTarget(void*, ActorRecord* a)
{
    ActorRecord* t = a ? a->opponent : nullptr;
    if (!t || (a->flags & 0x44000601u) || actor_Distance(a, t) > 128)
        return 0;
    // The difference is folded to 0 to 2048, whichever side the target is on: 4000 becomes 96.
    // Below 512 means less than an eighth of a turn to either side.
    int32_t angle = (actor_GetHeading(a) - actor_HeadingTo(a, t)) & 4095;
    if (angle > 2048)
        angle = 4096 - angle;
    if (angle >= 512)
        return 0;
    a->flags &= ~0x400000u;
    t->flags &= ~0x400000u;
    a->target = t->target = nullptr;
    // No enemy type names a grab move of its own: every grab plays the
    // loader robot's.
    const int32_t n = 73;
    MoveRecord* grab = AiMove(a, n);
    MoveRecord* throwMove = AiMove(a, n + 1);
    // The target is marked as held only after the grab move has been accepted. A move of higher
    // priority therefore leaves it free, though both target locks are already dropped.
    if (!grab || !anim_PlayIfPriorityAbove(a, grab))
        return 0;
    // Holder reads this pointer once flag 0x800 is set below, so the two belong together.
    t->opponent = a;
    actor_SetHeading(a, actor_HeadingTo(a, t));
    actor_SetHeading(t, actor_HeadingTo(t, a));
    t->flags |= 0x801;
    if (throwMove) {
        // The move is looked up with the grabber's moveBase but played on the target. Its record
        // is changed before it is played.
        throwMove->setFlags(throwMove->flags() | 0x40000020u);
        SetSlot(throwMove, 5);
        throwMove->bytes[13] = 30;
        anim_Play(t, throwMove);
    }
    return 1;
}

int32_t force_BodyShotA(void*, ActorRecord* a)
{
    // From frame 2 on, each call fires another shot. The caller is told so by the 1.
    if (!a || anim_GetFrame(a) < 2)
        return 0;
    if (const int32_t* p = BodyPoint(a))
        shot_AllocAndFire(14, a, Short(p), Short(p));
    return 1;
}

int32_t force_BodyShotB(void* pads, ActorRecord* a) { return force_BodyShotA(pads, a); }

int32_t force_BeamWithCollision(void*, ActorRecord* a)
{
    if (!a)
        return 0;
    const int32_t f = anim_GetFrame(a);
    // The beam exists from frame 19 to frame 45, both included.
    if (f < 19 || f > 45)
        return 0;
    const int32_t* back = ZonePoint(a, 13);
    const int32_t* front = ZonePoint(a, 15);
    if (!back || !front)
        return 0;
    FixedVec3 u{};
    // The line from zone 13 to zone 15 gives the direction, and the beam itself begins at zone 15.
    math_NormaliseIntToUnit(front[0] - back[0], front[1] - back[1], front[2] - back[2], &u);
    int32_t end[3] = {front[0], front[1], front[2]};
    const FixedVec3 dir{u.x, u.y, u.z, (int16_t)(2 * 768)};
    // -1 from the sweep means that nothing was struck. The beam is then drawn at full length
    // without the impact effect.
    const bool hit = collide_SweepShot(&dir, end, 0, nullptr) != -1;
    const FixedVec3 s = Short(front), e = Short(end);
    effect_DrawGlowSegment(&s, &e, 24, 0xc0ff4020u);
    effect_DrawBoltTriple(0xff4020u, 0xff8040u, 0xff8040u, &s, &e, 0, 64);
    if (hit)
        SpawnAt(3, end);
    for (int32_t slot = 0; slot < 2; ++slot) {
        // The owner is left out, so a player who uses this move is not hit by its own beam.
        ActorRecord* v = &actor_Slots[slot];
        if (v == a || !actor_Present(v))
            continue;
        if (!force_BeamTouches(v, &s, &e))
            continue;
        SpawnAt(9, BodyPoint(v));
        v->contactCount = (uint8_t)(v->contactCount + 1);
        // The hit is recorded as record 6 of the projectile table, reached by its byte offset, so
        // the beam counts as a shot of that type.
        v->hitShotType = filesys_ProjectileTable + 6 * PROJECTILE_RECORD_BYTES;
    }
    return 0;
}

// ---- routines nothing calls ------------------------------------------------------------

void ai_FireTwinVolley(ActorRecord* a)
{
    ActorRecord* t = a ? a->opponent : nullptr;
    const MoveRecord* cur = a ? Current(a) : nullptr;
    const int32_t type = cur ? cur->bytes[48] : SHOT_TYPES;
    const int32_t* aim = t ? ZonePoint(t, 0) : nullptr;
    // A missing actor or opponent also leaves the aim null, so this one test covers them before
    // the actor is used below.
    if (!aim || type >= SHOT_TYPES)
        return;
    // Zones 13 and 8 each fire one shot. Each draws its own random drop of 0 to 255 in y, so the
    // two do not land on the same point.
    for (int32_t zone : {13, 8})
        if (const int32_t* from = ZonePoint(a, zone)) {
            const int32_t to[3] = {aim[0], aim[1] - math_Rand() % 256, aim[2]};
            shot_AllocAndFire(type, a, Short(from), Short(to));
        }
    sound_PlayAt(BodyPoint(a), 0, "dfrblstr", 0);
}

void ai_ClampPlayersAtGate()
{
    for (int32_t s = 0; s < 2; ++s) {
        const BodyRecord* b = body_OfActor(&actor_Slots[s]);
        // The same test as in ai_DesertBeastBrain; a change to the gate has to be made in both
        // places.
        if (b && b->positionInt.x == -23496 && b->positionInt.y == 7936 && b->positionInt.z >= -804)
            actor_SetPosition(&actor_Slots[s], -23496, 7936, -804);
    }
}

void ai_PlayZoneVoices(ActorRecord* a, const char* voice)
{
    const ModelInstance* m = a ? ModelOf(a) : nullptr;
    // Silent while an attack is active, whatever the trigger bits say.
    if (!m || !voice || a->attackActive != 0)
        return;
    for (int32_t k = 0; k < HITZONE_ZONES; ++k)
        if (m->triggerMask >> k & 1)
            sound_PlayAt(BodyPoint(a), 0, voice, 0);
}

void ai_DebugDrawZones(ActorRecord*) {}
