/*
 * Turns pad presses into special moves for an actor and carries their effects out run by run.
 * force_ShouldFireCallback picks a table entry by actor type and button, and force_StartForceMove
 * sets up the actor's power words, ties a callback to the move's behaviour slot or to behaviourB,
 * and plays the move with its follow-ups. The callbacks then time themselves by the move's frame
 * or by counters in powerState, returning 0 to go on and 1 once their work is over. The power
 * words have no fixed meaning: each power uses them its own way, so its start values must be in
 * place before its callback reads them.
 */
#include "force.h"

#include "actor.h"
#include "actor_control.h"
#include "actor_hit.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "body_move.h"
#include "camera.h"
#include "collide.h"
#include "effects.h"
#include "game.h"
#include "hitzone.h"
#include "maths.h"
#include "model.h"
#include "roster.h"
#include "shot.h"
#include "frontend/effect.h"
#include "frontend/effect_draw.h"
#include "frontend/front.h"
#include "wHook.h"
#include "host/pad.h"
#include "host/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Rows go by actor type. The four columns answer the pad bits 0x10, 0x80, 0x20 and 0x40, in that
// order, so they cannot be rearranged without changing force_ShouldFireCallback. An entry holds
// the move, up to three follow-ups ended by the first 0, and the kind that force_StartForceMove
// switches on. Row 7 also serves types outside the table.
ForceMoveEntry const ForceMoveTable[FORCE_MOVE_ROWS][4] = {
    {{-40, {0, 0, 0}, 6}, {65, {0, 0, 0}, 0}, {-75, {-76, -77, 0}, 3}, {66, {0, 0, 0}, 4}},
    {{67, {0, 0, 0}, 16}, {65, {0, 0, 0}, 0}, {-37, {0, 0, 0}, 9}, {66, {0, 0, 0}, 4}},
    {{-37, {0, 0, 0}, 15}, {65, {0, 0, 0}, 0}, {-40, {-41, -42, 0}, 2}, {-43, {0, 0, 0}, 10}},
    {{-42, {0, 0, 0}, 11}, {74, {75, 80, 0}, 8}, {-58, {-59, -60, 0}, 14}, {67, {0, 0, 0}, 5}},
    {{-41, {-78, -79, 0}, 7}, {-70, {-71, -72, 0}, 13}, {-70, {-71, -72, 0}, 3}, {-40, {0, 0, 0}, 12}},
    {{67, {0, 0, 0}, 16}, {65, {0, 0, 0}, 0}, {71, {72, 73, 0}, 3}, {-66, {0, 0, 0}, 12}},
    {{65, {0, 0, 0}, 0}, {65, {0, 0, 0}, 0}, {65, {0, 0, 0}, 0}, {65, {0, 0, 0}, 0}},
    {{65, {0, 0, 0}, 0}, {65, {0, 0, 0}, 0}, {65, {0, 0, 0}, 0}, {65, {0, 0, 0}, 0}},
    {{-42, {0, 0, 0}, 11}, {65, {0, 0, 0}, 0}, {-58, {-59, -60, 0}, 14}, {141, {0, 0, 0}, 10}},
};

// Filled when a kind 0 move starts, and read by force_FireBlaster to step type 30 on to its next
// queued move.
AnimPlayer* force_BlasterPlayer[ACTOR_SLOTS];
// The effect objects around each slot's running timed field. Each stored object points back at its
// cell through holder, so cell and holder have to be cleared together while the object lives.
EffectObject* force_FieldRing[ACTOR_SLOTS][FORCE_RING_OBJECTS];

namespace {

constexpr int32_t REACH_NORMAL = 1755;
constexpr int32_t REACH_HOLD = 14040;
constexpr int32_t REACH_FIELD = 10530;
constexpr int64_t REFLECT_SCALE = 22 << 12;  // the reflect sphere's full scale, 4.12
constexpr uint32_t CUTSCENE_ZONE = 0x400;

uint32_t Pressed(void* pads) { return pads ? ((const uint32_t*)pads)[0] : 0; }
uint32_t Held(void* pads) { return pads ? ((const uint32_t*)pads)[1] : 0; }

int32_t Force(const ActorRecord* a) { return game_GetForce(a->statRow); }
void Cost(const ActorRecord* a, int32_t n) { game_AddForce(a->statRow, -n); }
int32_t Frames(ActorRecord* a) { return anim_GetFramesPlayed(a); }
bool IsPlayer(const ActorRecord* a) { return a->slot == 0 || a->slot == 1; }
// Slots 0 and 1 get rows 1 and 2 of their own; slot 2 and above share row 3.
int32_t SoundRow(const ActorRecord* a) { return std::min(a->slot + 1, 3); }
bool Cutscene() { return (camera_CurrentZoneFlags() & CUTSCENE_ZONE) != 0; }

MoveRecord* MoveOf(ActorRecord* a, int32_t n)
{
    // Negative numbers name the second move set.
    const int32_t i = n < 0 ? -n + 59 : n;
    // Move -40 becomes 40 + 59 = 99. An index outside the table, or an actor without one, gives
    // null, so callers test the result before using it.
    return a->moveTable && i >= 0 && i < a->moveCount ? &a->moveTable[i] : nullptr;
}

MoveRecord* Current(ActorRecord* a)
{
    // The slot's pointer wins over the move number, which is only the fallback when the slot is
    // absent or empty.
    return a->currentMoveSlot && *a->currentMoveSlot ? *a->currentMoveSlot : MoveOf(a, a->currentMove);
}

void Hold(ActorRecord* a, bool on)
{
    // The loop flag is written into the move record itself, not into the actor, so it stays set
    // until something clears it. A callback that holds a move must therefore call this again with
    // false on its way out.
    if (MoveRecord* m = Current(a))
        m->setFlags(on ? m->flags() | MOVE_LOOP : m->flags() & ~(uint32_t)MOVE_LOOP);
}

BodyRecord* Body(ActorRecord* a) { return body_OfActor(a); }

const int32_t* BodyPoint(ActorRecord* a)
{
    BodyRecord* b = Body(a);
    return b ? &b->positionInt.x : nullptr;
}

EffectNode** Spawn(int32_t definition, const int32_t* point)
{
    int32_t n = 0;
    // A null point or an unknown definition spawns nothing and gives null, which lets callers pass
    // BodyPoint straight in.
    const uint8_t* e = point ? filesys_EffectElements(definition, &n) : nullptr;
    return e ? effect_Spawn(e, n, point, nullptr) : nullptr;
}

void SpawnAtZone(int32_t definition, ActorRecord* a, int32_t zone)
{
    int32_t n = 0;
    if (const uint8_t* e = filesys_EffectElements(definition, &n))
        effect_SpawnAtNode(e, n, a->slot, zone);
}

FixedVec3 Short(const int32_t* p)
{
    return p ? FixedVec3{wrap_To16(p[0]), wrap_To16(p[1]), wrap_To16(p[2]), 0} : FixedVec3{};
}

const int32_t* Zone(ActorRecord* a, int32_t zone) { return hitzone_GetPosition(a->slot, zone); }

// The point (0, 512, 512) of the actor's frame, from the firing zone.
FixedVec3 AheadOf(ActorRecord* a, const int32_t* from)
{
    const BodyRecord* b = Body(a);
    // Without a body the heading counts as 0. The sine and cosine are scaled by 4096, so a heading
    // whose sine is 2048 moves x by 2048 * 512 / 4096 = 256.
    const int32_t h = b ? b->angles[1] : 0;
    const int32_t p[3] = {from[0] + math_Sin(h) * 512 / 4096, from[1] + 512, from[2] + math_Cos(h) * 512 / 4096};
    return Short(p);
}

// A cost due at one frame of the move. At the normal step a frame lasts two
// runs, so a latch per slot remembers the payment until the move is back
// before that frame, as every new use starts; a use broken off after it pays
// again. Not in the power state: a timed power running beside the move keeps
// its start mark in word 0.
bool CostPaid[ACTOR_SLOTS];

void CostOnce(ActorRecord* a, int32_t frame, int32_t at, int32_t n)
{
    if (a->slot < 0 || a->slot >= ACTOR_SLOTS)
        return;
    // With a cost due at frame 19, frame 18 clears the latch, the first run at 19 pays and the
    // second run at 19 does not. The caller must therefore run this on the earlier frames too, or
    // the latch of the previous use stays set.
    bool& paid = CostPaid[a->slot];
    if (frame < at) {
        paid = false;
    } else if (frame == at && !paid) {
        Cost(a, n);
        paid = true;
    }
}

void ClearPower(ActorRecord* a, int n = 4)
{
    // By default this clears words 0 to 3 and leaves word 4, the cycle counter of force_PushArea,
    // as it was.
    for (int i = 0; i < n; i++)
        a->powerState[i] = 0;
}

ModelInstance* ModelOf(ActorRecord* a)
{
    return a->object ? (ModelInstance*)a->object->links[LINK_MODEL] : nullptr;
}

// The three sabre powers light the blade and sweep its three points.
void BladeOn(ActorRecord* a)
{
    if (ModelPart* blade = hitzone_Get(a->slot, 12)) {
        blade->flags |= ZONE_LIT | ZONE_ACTIVE;
        // The vector runs from the blade's base to zone 20 and is taken anew on each lit run, so
        // it follows the animation.
        if (const int32_t* tip = Zone(a, 20))
            for (int k = 0; k < 3; k++)
                blade->bladeVector[k] = wrap_To16(tip[k] - blade->worldPosition[k]);
    }
    for (int z = 20; z <= 22; z++)
        hitzone_SetFlags(a->slot, z, ZONE_ACTIVE);
    a->flags2 |= ACTOR2_REFLECT;
    a->flags |= ACTOR_BOSS;
}

void BladeOff(ActorRecord* a)
{
    if (ModelPart* blade = hitzone_Get(a->slot, 12)) {
        blade->flags &= ~(ZONE_LIT | ZONE_ACTIVE | ZONE_DETACHED | ZONE_OFFSET_SET);
        // The rest angles go to zero here as well, which is why force_SabreThrow puts its saved
        // offset back only after this call.
        for (int k = 0; k < 3; k++)
            blade->bladeVector[k] = blade->bladeExtras[k] = blade->restAngles[k] = 0;
        blade->bladeExtra = 0;
    }
    for (int z = 20; z <= 22; z++)
        hitzone_ClearFlags(a->slot, z, ZONE_ACTIVE);
    a->flags2 &= ~(ACTOR2_REFLECT | ACTOR2_IMMORTAL);
    a->flags &= ~ACTOR_BOSS;
}

int32_t SabreSweepOver(ActorRecord* a, int32_t first, int32_t last)
{
    // Set on each run, even before the blade is lit. BladeOff takes it away again in the run that
    // ends the move.
    a->flags2 |= ACTOR2_IMMORTAL;
    const int32_t f = Frames(a);
    // Both ends of the window count: with 10 and 63 the blade is live on frames 10 to 63, and
    // frame 64 switches it off, charges 15 Force and finishes.
    if (f >= first && f <= last) {
        BladeOn(a);
        host_Printf("%d sabre\n", (int)f);
        if (const int32_t* p = Zone(a, 12))
            host_Printf("sabre spin\t%d,%d,%d", (int)p[0], (int)p[1], (int)p[2]);
        return 0;
    }
    if (f > last) {
        BladeOff(a);
        Cost(a, 15);
        return 1;
    }
    return 0;
}

// Word 0 of the sabre throw marks its first frame and keeps the blade's
// offset from before it, 16 bits an axis above the mark; the blade gets it
// back when it returns.
int64_t ThrowMark(const int16_t offset[3])
{
    // Starting from 1 keeps the mark nonzero even when all three offsets are 0, so word 0 still
    // tells that the throw has begun.
    uint64_t w = 1;
    // The cast to 16 unsigned bits stops a negative offset from spreading its sign over the higher
    // fields. Offsets 1, -2, 0 pack to 0x0000FFFE00010001, and ThrownOffset reads them back with
    // their signs.
    for (int k = 0; k < 3; k++)
        w |= (uint64_t)(uint16_t)offset[k] << (16 * (k + 1));
    return (int64_t)w;
}

void ThrownOffset(int64_t mark, int16_t offset[3])
{
    for (int k = 0; k < 3; k++)
        offset[k] = (int16_t)(uint16_t)((uint64_t)mark >> (16 * (k + 1)));
}

uint32_t TimedPowerRun(ActorRecord* a)
{
    // Word 1 counts down from 600 once word 0 marks the power as started.
    a->powerState[1] -= 1;
    // The count drops before it is tested, so a start value of 600 gives 599 running calls and the
    // 600th reports the end.
    return a->powerState[1] > 0;
}

void Arcs(ActorRecord* a, uint32_t inner, uint32_t outer)
{
    effect_DrawBodyArcs(a->object, 48, 54, inner, outer);
}

void StompEffect(ActorRecord* a)
{
    // The first of the seven results gets colour 6 and the rest colour 10; entries that are not
    // objects or have no quad are passed over.
    if (EffectNode** made = Spawn(80, BodyPoint(a)))
        for (int i = 0; i < 7; i++)
            if (EffectObject* o = effect_AsObject(made[i]))
                if (o->quad)
                    o->quad->colourIndex = i == 0 ? 6 : 10;
}

void ForgetRing(int32_t slot, bool kill)
{
    if (slot < 0 || slot >= ACTOR_SLOTS)
        return;
    for (EffectObject*& o : force_FieldRing[slot]) {
        if (o) {
            // The back pointer is cut before the kill, so the dying object no longer refers to a
            // cell that is about to be reused. With kill false the object lives on and only the
            // link is dropped.
            o->holder = nullptr;
            if (kill)
                effect_Kill(o);
        }
        o = nullptr;
    }
}

int32_t FieldPulseCopy = 0;

} // namespace

void force_ForgetFieldRings()
{
    // Only the table is wiped; the objects are not touched, not even their holder pointers.
    // ForgetRing is the one to use while they are still alive.
    std::memset(force_FieldRing, 0, sizeof force_FieldRing);
}

bool force_BeamTouches(ActorRecord* v, const FixedVec3* s, const FixedVec3* e)
{
    const int32_t* z = Zone(v, 0);
    const BodyRecord* b = Body(v);
    if (!z || !b)
        return false;
    const FixedVec3 c = Short(z);
    const int32_t d2 = math_SegmentDistSqShort(s, e, &c, nullptr);
    // Squares are compared, which saves a root, and a negative distance counts as a miss. With
    // radius 100 a squared distance of 9999 touches and 10000 does not.
    return d2 >= 0 && d2 < (int32_t)b->radius * b->radius;
}

int32_t force_ShouldFireCallback(void* pads, ActorRecord* a)
{
    if (!a)
        return 0;
    // A power in behaviourB blocks a new start until it has gone, while a callback already in
    // behaviour answers 1 without looking at the pad.
    if (a->behaviourB)
        return 0;
    if (a->behaviour)
        return 1;
    const uint32_t pressed = Pressed(pads);
    const int32_t row = (a->type >= 0 && a->type < FORCE_MOVE_ROWS) ? a->type : 7;
    const ForceMoveEntry* entries = ForceMoveTable[row];
    int32_t r = 0;
    // This button is paid for in charges, so it is handled ahead of the Force test that guards the
    // other three.
    if (pressed & 0x80) {
        if (game_GetCharges(a->statRow) <= 0)
            return 0;
        r = force_StartForceMove(&entries[1], a);
    }
    // At least 5 Force is needed to try the moves below; what a move really costs is taken later,
    // by its start or its callback.
    if (Force(a) <= 4)
        return 0;
    const uint16_t rewards =
        (a->type >= 0 && a->type < GAME_PLAYER_CHARACTERS) ? CharacterProgress[a->type].rewardBits : 0;
    // A tuning value above 8 opens the third and fourth moves to characters that have not earned
    // the reward bits 0x2000 and 0x4000.
    const bool tuned = game_Record.DifficultyTuning[6] > 8;
    const int32_t player = IsPlayer(a) ? a->slot : -1;
    if (pressed & 0x10) {
        r = force_StartForceMove(&entries[0], a);
        if (player >= 0)
            pad_StartVibration(player, 13);
    }
    if (pressed & 0x20) {
        if ((rewards & 0x2000) || tuned)
            r = force_StartForceMove(&entries[2], a);
        if (player >= 0)
            pad_StartVibration(player, 13);
    }
    if (pressed & 0x40) {
        if ((rewards & 0x4000) || tuned)
            r = force_StartForceMove(&entries[3], a);
        if (player >= 0)
            pad_StartVibration(player, 13);
    }
    return r;
}

int32_t force_StartForceMove(const ForceMoveEntry* e, ActorRecord* a)
{
    if (!e || !a || e->move == 0)
        return 0;
    MoveRecord* m = MoveOf(a, e->move);
    int32_t moveSlot = -1, followSlot = -1;
    // The kind decides where the callback goes: moveSlot belongs to the opening move, followSlot
    // to a queued one, and behaviourB runs beside the animation. Kinds that share the power words
    // reset them here, so nothing left by an earlier power is read.
    switch (e->kind) {
    case 0:
        moveSlot = 23;
        if (a->slot >= 0 && a->slot < ACTOR_SLOTS)
            force_BlasterPlayer[a->slot] = anim_PlayerOf(a);
        break;
    case 2:
        followSlot = 7;
        a->powerState[0] = a->powerState[1] = 0;
        a->powerState[2] = 50;
        break;
    case 3:
        moveSlot = followSlot = 16;
        // force_ReflectCallBack puts these same values back when it ends, so the two places have
        // to be changed together.
        a->powerState[0] = 0, a->powerState[1] = 1, a->powerState[2] = REFLECT_SCALE, a->powerState[3] = 0;
        break;
    case 4: moveSlot = 14; break;
    case 5: moveSlot = 15; break;
    case 6: moveSlot = 8; break;
    case 7:
        followSlot = 9;
        a->powerState[0] = a->powerState[1] = 0;
        Cost(a, 20);
        Spawn(74, BodyPoint(a));
        break;
    case 8:
        ClearPower(a);
        a->behaviourB = force_TimedField;
        break;
    case 9: moveSlot = 12; break;
    case 10:
        a->powerState[0] = 0;
        moveSlot = 19;
        break;
    case 11: {
        // The threshold is above the price: with exactly 36 Force the start takes 32 and leaves 4.
        if (Force(a) < 36)
            return 0;
        Cost(a, 32);
        const int32_t* p = BodyPoint(a);
        // The place is copied once, 128 above the body's y, so the pushed area stays where it was
        // started even if the actor walks off.
        a->powerState[0] = p ? p[0] : 0;
        a->powerState[1] = p ? p[1] + 128 : 128;
        a->powerState[2] = p ? p[2] : 0;
        a->powerState[3] = 0;
        a->behaviourB = force_PushArea;
        break;
    }
    case 12:
        ClearPower(a);
        moveSlot = 24;
        break;
    case 13:
        ClearPower(a);
        a->behaviourB = force_TimedStomp;
        break;
    case 14:
        ClearPower(a);
        a->behaviourB = force_TimedAura;
        break;
    case 15: moveSlot = 18; break;
    case 16: moveSlot = 17; break;
    default: break;
    }
    if (!m)
        return 0;
    if (moveSlot >= 0)
        m->setBehaviourSlot(moveSlot);
    if (!anim_PlayIfBelowLevel(a, m, 30))
        return 0;
    bool queued = false;
    for (int16_t f : e->followUps) {
        if (f == 0)
            break;
        MoveRecord* q = MoveOf(a, f);
        if (!q)
            continue;
        // The slot and the loop flag go to a follow-up only until one has been queued. Later ones
        // play plainly after it.
        if (!queued && followSlot >= 0) {
            q->setBehaviourSlot(followSlot);
            q->setFlags(q->flags() | MOVE_LOOP);
        }
        // The call has to stand on the left of the or; the other way round, one success would keep
        // the remaining follow-ups from being queued.
        queued = anim_QueueMove(a, q) || queued;
    }
    return 1;
}

int32_t force_HoldDrain(void* pads, ActorRecord* a)
{
    if (Force(a) >= 4 && (Held(pads) & CONTROL_JUMP) && game_GetHealth(a->statRow) > 0) {
        const int64_t n = ++a->powerState[0];
        // On every 17th run Force changes by 2 * healthDelta - 1: a delta of 0 takes 1 away, a
        // delta of 1 gives 1 back. The second effect comes on every third of those runs.
        if (n % 17 == 0)
            game_AddForce(a->statRow, 2 * a->healthDelta - 1);
        if (n % 51 == 0)
            SpawnAtZone(69, a, 3);
        a->reachScale = REACH_HOLD;
        if (a->currentMove == 41)
            Hold(a, true);
        a->flags2 |= ACTOR2_ABSORB | ACTOR2_AURA | ACTOR2_IMMORTAL;
        return 0;
    }
    // The cleared mask has to cover the flags raised while held, and the loop must be released
    // too, or the actor would stay stuck in the pose.
    a->flags2 &= ~0x51u;
    a->reachScale = REACH_NORMAL;
    Hold(a, false);
    return 1;
}

int32_t force_LimbGlowTrails(void*, ActorRecord* a)
{
    const int32_t f = Frames(a);
    // Called from the first frame on, so that the latch is reset before the payment at frame 4.
    CostOnce(a, f, 4, 25);
    if (f >= 5 && f <= 11)
        for (int zone : {0, 7, 2, 5, 3, 6, 9, 13}) {
            ModelPart* z = hitzone_Get(a->slot, zone);
            if (!z)
                continue;
            // Taking the motion off the present position gives where the zone was before it, so
            // each glow covers the stretch the limb has just travelled.
            const int32_t before[3] = {z->worldPosition[0] - z->motion[0], z->worldPosition[1] - z->motion[1],
                                       z->worldPosition[2] - z->motion[2]};
            const FixedVec3 from = Short(before), to = Short(z->worldPosition);
            effect_DrawGlowSegment(&from, &to, 30, 0xC0202020u);
        }
    return f > 11 ? 1 : 0;
}

int32_t force_GuardDrain(void* pads, ActorRecord* a)
{
    if (Force(a) >= 4 && (Held(pads) & 0x10)) {
        // Payment falls on every third run. Nine runs cost 6 Force standing still and 12 with a
        // direction held.
        if (++a->powerState[0] % 3 == 0)
            Cost(a, (Held(pads) & CONTROL_DIRECTIONS) ? 4 : 2);
        Hold(a, true);
        a->flags2 |= ACTOR2_REFLECT | ACTOR2_NO_REACTION;
        return 0;
    }
    Hold(a, false);
    a->flags2 &= ~0x22u;
    return 1;
}

int32_t force_TimedAura(void*, ActorRecord* a)
{
    ModelInstance* m = ModelOf(a);
    if (a->powerState[0] == 0) {
        a->powerState[0] = 1;
        a->powerState[1] = 600;
        SpawnAtZone(80, a, 0);
        Cost(a, 20);
    }
    // A cutscene ends the aura early through the same path as running out, so the flags are
    // cleared either way.
    if (TimedPowerRun(a) && !Cutscene()) {
        a->flags2 |= 0x80;
        if (m)
            m->displayFlags |= 0x10;
        if (a->type == 3)
            Arcs(a, 0xC0200808u, 0xC0301010u);
        else
            Arcs(a, 0xC0200820u, 0xC0301030u);
        return 0;
    }
    a->flags2 &= ~0x80u;
    if (m)
        m->displayFlags &= ~0x10u;
    SpawnAtZone(80, a, 0);
    a->powerState[0] = 0;
    return 1;
}

int32_t force_FireHandShots(void*, ActorRecord* a)
{
    const ModelInstance* m = ModelOf(a);
    if (!m || !m->triggerMask)
        return 0;
    // Odd and even frames use different zones, which makes the shots alternate between two sides.
    const bool odd = Frames(a) & 1;
    const bool t22 = a->type == 22;
    const int32_t fromZone = t22 ? (odd ? 15 : 11) : (odd ? 10 : 14);
    const int32_t nearZone = t22 ? (odd ? 14 : 10) : (odd ? 17 : 18);
    const int32_t* from = Zone(a, fromZone);
    const int32_t* near = Zone(a, nearZone);
    if (!from || !near)
        return 0;
    int32_t aim[3];
    // Each axis of the aim is scattered; for a random value that is not negative the shift lies
    // between -64 and 63.
    for (int k = 0; k < 3; k++)
        aim[k] = near[k] + math_Rand() % 128 - 64;
    Projectile* p = shot_AllocAndFire(t22 ? 19 : 10, a, Short(from), Short(aim), t22 ? SHOT_LIGHTNING : 0);
    if (p && t22) {
        p->lightningColour = 0x7F004000u;
        p->lightningZone = (int8_t)fromZone;
    }
    return 0;
}

int32_t force_HealSelf(void*, ActorRecord* a)
{
    Cost(a, 10);
    game_AddHealth(a->statRow, 25);
    SpawnAtZone(12, a, 0);
    return 1;
}

int32_t force_PushArea(void*, ActorRecord* a)
{
    if (Cutscene())
        return 1;
    const int32_t centre[3] = {(int32_t)a->powerState[0], (int32_t)a->powerState[1], (int32_t)a->powerState[2]};
    const int32_t effect = a->type == 8 ? 43 : 38;
    // Word 4 cycles through 0 to 21, so the effect at the centre is renewed every 22 runs.
    if (a->powerState[4] == 0)
        Spawn(effect, centre);
    uint32_t mask = 0x3;
    while (BodyRecord* b = actor_FindBodyInCube(centre, &mask, 307)) {
        if (b->slot < 0 || b->slot >= ACTOR_SLOTS)
            continue;
        ActorRecord* v = &actor_Slots[b->slot];
        // Actors without a brain stay in; those with one are pushed only if its kind is 2.
        if (v->brain && ai_BrainKind(v->brain) != 2)
            continue;
        if ((v->flags & 0x44002C01u) || v->type == 43)
            continue;
        v->flags &= ~ACTOR_BLOCKING;
        if (v->flags & ACTOR_NO_BLOCK)
            anim_Play(v, MoveOf(v, 6));
        else
            anim_PlayIfPriorityAbove(v, MoveOf(v, 61));
        // A victim shows the effect only when the cycle reaches its slot number, which spreads the
        // spawns over different runs.
        if (v->slot == a->powerState[4]) {
            const ModelInstance* m = ModelOf(v);
            SpawnAtZone(effect, v, m && (m->displayFlags & 0x8) ? 8 : 0);
        }
    }
    a->powerState[4] = a->powerState[4] >= 21 ? 0 : a->powerState[4] + 1;
    // Word 3 is the lifetime: the 301st run is the last.
    return ++a->powerState[3] > 300 ? 1 : 0;
}

int32_t force_ThrowAtTarget(void*, ActorRecord* a)
{
    if (Frames(a) < 8)
        return 0;
    const int32_t* hand = Zone(a, 8);
    const int32_t* aim = Zone(a, 15);
    if (!hand || !aim)
        return 1;
    // The height comes from the hand and not from the aiming zone, so the throw starts out level.
    const int32_t to[3] = {aim[0], hand[1], aim[2]};
    Cost(a, 20);
    // When nobody is found in front, the earlier opponent is kept.
    if (ActorRecord* t = actor_FindTargetInFront(hand, a, 12, 256, 2560, game_Record.VersusMode))
        a->opponent = t;
    shot_AllocAndFire(a->type > 8 ? 16 : 5, a, Short(hand), Short(to), SHOT_AT_AIM);
    return 1;
}

int32_t force_TwinShots(void*, ActorRecord* a)
{
    if (Frames(a) < 2)
        return 0;
    for (int zone : {15, 11})
        if (const int32_t* from = Zone(a, zone))
            shot_AllocAndFire(28, a, Short(from), AheadOf(a, from));
    return 1;
}

int32_t force_ReflectCallBack(void* pads, ActorRecord* a)
{
    if (Force(a) > 3 && (Held(pads) & CONTROL_JUMP)) {
        if (a->powerState[0] == 0) {
            sound_PlayAt(BodyPoint(a), SoundRow(a), "trflsphr", 0);
            a->powerState[0] = 1;
        }
        if (++a->powerState[3] % 2 == 0)
            Cost(a, 1);
        // Word 2 is the sphere's scale in 4.12; it runs down by the frame
        // step and starts again when spent.
        a->powerState[2] -= FrameDelta;
        // Refilling before the scale is used keeps it above zero, so the sphere shrinks and then
        // jumps back to full size.
        if (a->powerState[2] <= 0)
            a->powerState[2] = REFLECT_SCALE;
        const int32_t scale = (int32_t)(a->powerState[2] >> 12);
        host_Printf("force_ReflectCallBack force %d, scale %d frame %d\n", (int)Force(a), (int)scale,
                    (int)Frames(a));
        if (const int32_t* centre = BodyPoint(a)) {
            const uint32_t colour = (a->type >= 0 && a->type < ROSTER_PLAYER_CHARACTERS)
                                        ? SabreStyles.colour[a->type] & 0xFFFFFF
                                        : 0x8080FF;
            // The full scale of 22 gives an alpha of 176. A scale of 32 would give 256, which no
            // longer fits the top byte, so REFLECT_SCALE has to stay below that.
            const uint32_t alpha = (uint32_t)(scale * 8) << 24;
            const float r = 16.0f * (float)a->powerState[2] / 4096.0f;
            // Sixteen rings from pole to pole make up the sphere, the sine giving the radius and
            // the cosine the height. Band 0 starts at radius 0 and height r, and at full scale r
            // is 352.
            for (int band = 0; band < 16; band++) {
                const float a0 = (float)band * 3.14159265f / 16, a1 = (float)(band + 1) * 3.14159265f / 16;
                const FixedVec3 flat{};
                effect_DrawGradientRing(centre, &flat, r * std::sin(a0), r * std::sin(a1), r * std::cos(a0),
                                        r * std::cos(a1), colour | alpha, colour);
            }
        }
        a->reachScale = REACH_HOLD;
        a->flags2 |= ACTOR2_AURA | ACTOR2_REFLECT | ACTOR2_IMMORTAL;
        return 0;
    }
    a->flags2 &= ~0x52u;
    a->reachScale = REACH_NORMAL;
    a->powerState[0] = 0, a->powerState[1] = 1, a->powerState[2] = REFLECT_SCALE, a->powerState[3] = 0;
    return 1;
}

int32_t force_BodyBlast(void*, ActorRecord* a)
{
    // Types 9 and 43 may fire with any amount of Force, though the cost below applies to them too.
    if (Force(a) <= 4 && a->type != 9 && a->type != 43)
        return 1;
    if (Frames(a) < 2)
        return 0;
    const int32_t* p = BodyPoint(a);
    if (!p)
        return 1;
    const FixedVec3 at = Short(p);
    // Start and aim are the same point, so the shot is given no direction of its own.
    shot_AllocAndFire(a->type == 1 ? 11 : 14, a, at, at);
    Cost(a, 15);
    actor_ApplyRegionsAt(p, 2);
    return 1;
}

int32_t force_SabreSpin(void*, ActorRecord* a)
{
    return SabreSweepOver(a, 10, 63);
}

int32_t force_SabreSweep(void*, ActorRecord* a)
{
    return SabreSweepOver(a, 7, 22);
}

int32_t force_SabreThrow(void*, ActorRecord* a)
{
    a->flags2 |= ACTOR2_IMMORTAL;
    const int32_t f = Frames(a);
    ModelPart* blade = hitzone_Get(a->slot, 12);
    if (f >= 10 && f <= 41 && blade) {
        if (a->powerState[0] == 0) {
            a->powerState[0] = ThrowMark(blade->restAngles);
            // Words 1 to 3 carry the blade's flight position from run to run, because the
            // animation would otherwise put the zone back at the hand.
            for (int k = 0; k < 3; k++)
                a->powerState[1 + k] = blade->worldPosition[k];
        }
        int32_t at[3] = {(int32_t)a->powerState[1], (int32_t)a->powerState[2], (int32_t)a->powerState[3]};
        ActorRecord* t = actor_FindTargetInFront(at, a, 4, 256, 2560, game_Record.VersusMode);
        // With neither a target ahead nor an opponent there is no goal, and the blade hangs at its
        // last position.
        if (!t)
            t = a->opponent;
        if (const int32_t* goal = t ? Zone(t, 0) : nullptr) {
            const int32_t d[3] = {goal[0] - at[0], goal[1] - at[1], goal[2] - at[2]};
            FixedVec3 u{};
            const int32_t dist = math_NormaliseIntToUnit(d[0], d[1], d[2], &u);
            // A quarter of the distance, held between 16 and 64, slows the blade as it closes in:
            // 200 away gives 50, and 40 away gives 16 instead of 10. The doubling below makes up
            // for the sweep's halving.
            FixedVec3 step{u.x, u.y, u.z, (int16_t)std::clamp(dist / 4, 16, 64)};
            // The step is per frame: the sweep halves it.
            step.pad = (int16_t)(step.pad * 2);
            collide_SweepShot(&step, at, 0, nullptr);
            for (int k = 0; k < 3; k++)
                a->powerState[1 + k] = at[k];
        }
        for (int k = 0; k < 3; k++)
            blade->worldPosition[k] = at[k];
        blade->flags |= ZONE_LIT | ZONE_ACTIVE | ZONE_DETACHED;
        hitzone_AddOffset(a->slot, 12, 192, 0, 256);
        a->flags |= ACTOR_BOSS;
        return 0;
    }
    if (f > 41) {
        BladeOff(a);
        // This must follow BladeOff, which has just zeroed the angles, and come before word 0 is
        // cleared, since the saved offset lives in it.
        if (blade && a->powerState[0] != 0)
            ThrownOffset(a->powerState[0], blade->restAngles);
        a->powerState[0] = 0;
        Cost(a, 20);
        return 1;
    }
    return 0;
}

int32_t force_TimedField(void*, ActorRecord* a)
{
    if (LevelResetPulse != FieldPulseCopy) {
        FieldPulseCopy = LevelResetPulse;
        LevelResetPulse = 0;
        ForgetRing(a->slot, false);
    }
    const int32_t slot = a->slot;
    if (slot < 0 || slot >= ACTOR_SLOTS)
        return 1;
    if (a->powerState[0] == 0) {
        a->powerState[0] = 1;
        a->powerState[1] = 600;
        Spawn(50, BodyPoint(a));
        // Objects left from an earlier field are killed before the new ones take over their cells.
        ForgetRing(slot, true);
        if (const int32_t* z = Zone(a, 0))
            if (EffectNode** made = Spawn(51, z))
                for (int i = 0, n = 0; i < EFFECT_RESULTS && n < FORCE_RING_OBJECTS; i++)
                    if (EffectObject* o = effect_AsObject(made[i])) {
                        force_FieldRing[slot][n] = o;
                        // The holder takes the address of the cell just filled, and only then does
                        // n move on; advancing it sooner would tie the object to its neighbour's
                        // cell.
                        o->holder = &force_FieldRing[slot][n++];
                    }
        game_AddCharges(a->statRow, -1);
    }
    if (TimedPowerRun(a)) {
        a->flags2 |= ACTOR2_REFLECT | ACTOR2_IMMORTAL | ACTOR2_AURA;
        a->reachScale = REACH_FIELD;
        const int32_t* z = Zone(a, 0);
        const BodyRecord* b = Body(a);
        if (z)
            for (EffectObject* o : force_FieldRing[slot])
                if (o) {
                    // The body's move vector is added to the zone's position, so the ring keeps up
                    // with a moving actor.
                    const float to[3] = {(float)(z[0] + (b ? math_TruncF(b->moveVector.x) : 0)),
                                         (float)(z[1] + (b ? math_TruncF(b->moveVector.y) : 0)),
                                         (float)(z[2] + (b ? math_TruncF(b->moveVector.z) : 0))};
                    effect_Move(o, to[0] - o->position.x, to[1] - o->position.y, to[2] - o->position.z);
                    // Setting the age back on each run keeps the objects from growing old while
                    // the field lasts.
                    o->age = 0;
                }
        return 0;
    }
    a->reachScale = REACH_NORMAL;
    a->flags2 &= ~0x52u;
    Spawn(52, BodyPoint(a));
    ForgetRing(slot, true);
    a->powerState[0] = 0;
    return 1;
}

int32_t force_TimedStomp(void*, ActorRecord* a)
{
    if (a->powerState[0] == 0) {
        a->powerState[0] = 1;
        a->powerState[1] = 600;
        sound_PlayAt(BodyPoint(a), SoundRow(a), "stmfrcht", 0);
        StompEffect(a);
        // The charge is taken only in the starting run, behind the word 0 mark, so the length of
        // the power does not change its price.
        game_AddCharges(a->statRow, -1);
    }
    if (TimedPowerRun(a)) {
        a->flags2 |= ACTOR2_AURA | ACTOR2_NO_REACTION;
        Arcs(a, 0x302010u, 0xC0482814u);
        return 0;
    }
    a->flags2 &= ~0x60u;
    StompEffect(a);
    a->powerState[0] = 0;
    return 1;
}

int32_t force_FireBlaster(void*, ActorRecord* a)
{
    if (game_GetCharges(a->statRow) <= 0) {
        sound_PlayAt(BodyPoint(a), SoundRow(a), "none", 0);
        return 1;
    }
    // Type 30 fires from frame 1, types 53 and 79 from frame 26 and the others from frame 5, as
    // the frame has to be past this number.
    const int32_t after = a->type == 30 ? 0 : (a->type == 53 || a->type == 79) ? 25 : 4;
    if (Frames(a) <= after)
        return 0;
    if (const int32_t* from = Zone(a, 15))
        shot_AllocAndFire((a->type == 1 || a->type >= 8) ? 24 : 6, a, Short(from), AheadOf(a, from));
    game_AddCharges(a->statRow, -1);
    // The stored player may be null, so it is tested before the queued move is brought forward.
    if (a->type == 30 && a->slot >= 0 && a->slot < ACTOR_SLOTS && force_BlasterPlayer[a->slot])
        anim_NextQueued(force_BlasterPlayer[a->slot], 0);
    return 1;
}

int32_t force_LightningBeam(void*, ActorRecord* a)
{
    if (Force(a) < 5)
        return 1;
    const int32_t f = Frames(a);
    // This stands ahead of the early return on purpose: the frames before 19 are what reset the
    // latch for a new use.
    CostOnce(a, f, 19, 20);
    if (f < 19)
        return 0;
    if (f > 45)
        return 1;
    const int32_t* back = Zone(a, 13);
    const int32_t* front = Zone(a, 15);
    if (!back || !front)
        return 0;
    FixedVec3 u{};
    math_NormaliseIntToUnit(front[0] - back[0], front[1] - back[1], front[2] - back[2], &u);
    int32_t end[3] = {front[0], front[1], front[2]};
    // The length is doubled because the sweep halves its step, as in force_SabreThrow. The sweep
    // moves end in place, so the beam stops at what it hit, and a result other than -1 puts an
    // effect there.
    FixedVec3 dir{u.x, u.y, u.z, (int16_t)(2 * FORCE_BEAM_LENGTH)};
    if (collide_SweepShot(&dir, end, 0, nullptr) != -1)
        Spawn(3, end);
    const FixedVec3 a0 = Short(back), a1 = Short(end);
    const uint32_t glow = a->type == 4 ? 0xC0808080u : 0xC0FF8020u;
    effect_DrawGlowSegment(&a0, &a1, 24, glow);
    // The wider pass is fainter: 0xC0808080 masked with 0x60FFFFFF becomes 0x40808080, with the
    // colour unchanged.
    effect_DrawGlowSegment(&a0, &a1, 48, glow & 0x60FFFFFFu);
    // The loop does not stop at the first victim, so one beam can strike several actors in the
    // same run.
    for (int32_t s = 0; s < ACTOR_SLOTS; s++) {
        ActorRecord* v = &actor_Slots[s];
        if (v == a || !actor_InPlay(v))
            continue;
        if (!force_BeamTouches(v, &a0, &a1))
            continue;
        // The hit is handed over through these three fields, with record 5 of the projectile table
        // standing in for a shot, since the beam has no projectile.
        v->contactCount = 1;
        v->attacker = a;
        v->hitShotType = filesys_ProjectileTable + 5 * PROJECTILE_RECORD_BYTES;
        SpawnAtZone(9, v, 0);
    }
    return 0;
}

int32_t force_FireAimedShot(void*, ActorRecord* a)
{
    if (Frames(a) < 5)
        return 0;
    // Types 56 and 34 fire shot 23, type 1 fires 24 and the rest 6. No Force or charge is taken
    // here.
    const int32_t type = (a->type == 56 || a->type == 34) ? 23 : a->type == 1 ? 24 : 6;
    if (const int32_t* from = Zone(a, 15))
        shot_AllocAndFire(type, a, Short(from), AheadOf(a, from));
    return 1;
}
