/*
 * Launches projectiles, flies them frame by frame and settles what they hit. A record is taken
 * zeroed from the heap and handed to Launch, which aims it and hangs it on one or two effect
 * sprites; from then on the effect system drives it by calling shot_Update on the head sprite.
 * Each update steers, sweeps against the level, moves the sprites, counts down life and then tests
 * bodies, so later steps rely on the position the sweep left. A null effectA marks a record that
 * never flew, and this decides whether a failed launch frees it or leaves it alone.
 */
#include "shot.h"

#include "actor.h"
#include "actor_hit.h"
#include "ai.h"
#include "body.h"
#include "body_move.h"
#include "camera.h"
#include "collide.h"
#include "effects.h"
#include "game.h"
#include "heap.h"
#include "hitzone.h"
#include "maths.h"
#include "model.h"
#include "frontend/effect.h"
#include "frontend/effect_draw.h"
#include "frontend/front.h"
#include "host/pad.h"
#include "host/sound.h"

#include <algorithm>
#include <cstring>

namespace {

// Shared by every bolt with a lightning tail, by owner slot and zone.
LightningState LightningBolts[8];

// Null for a type outside the table, so callers that take a type from a record or an argument must
// be ready for it.
uint8_t* TypeRecord(int32_t type)
{
    return (type >= 0 && type < SHOT_TYPES) ? filesys_ProjectileTable + type * PROJECTILE_RECORD_BYTES : nullptr;
}


bool IsPlayer(const ActorRecord* a)
{
    return a && (a->slot == 0 || a->slot == 1);
}

// The 8 name bytes need not end in a zero.
void PlayName(const char* bytes, const int32_t* at, int32_t row)
{
    char name[9];
    std::memcpy(name, bytes, 8);
    name[8] = 0;
    if (name[0])
        sound_PlayAt(at, row, name, 0);
}

// Slots 0 and 1 get rows 1 and 2; every later slot, and a shot without an owner, shares row 3.
// Burst plays hit sounds on row 0 instead.
int32_t ChannelRow(const ActorRecord* owner)
{
    return owner ? std::min(owner->slot + 1, 3) : 3;
}

EffectNode** SpawnAt(int32_t definition, const int32_t point[3], const int16_t* velocity)
{
    int32_t count = 0;
    const uint8_t* elements = filesys_EffectElements(definition, &count);
    return elements ? effect_Spawn(elements, count, point, velocity) : nullptr;
}

MoveRecord* CurrentMove(const ActorRecord* a)
{
    return a && a->currentMoveSlot ? *a->currentMoveSlot : nullptr;
}

// Heading and pitch of a 4.12 direction, for the crossed sprite quads.
void DirectionAngles(const int16_t d[3], int16_t angles[3])
{
    // Pitch is taken against the length in the x-z plane, so it does not depend on the heading.
    // Components of at most 4096 keep the sum of squares well inside 32 bits.
    const int32_t flat = math_Sqrt((int32_t)d[0] * d[0] + (int32_t)d[2] * d[2]);
    angles[0] = wrap_To16(math_Atan2(-d[1], flat));
    angles[1] = wrap_To16(math_Atan2(d[0], d[2]));
    angles[2] = 0;
}

// Zero for no actor or a slot out of range, which in an exclusion mask means that nobody is
// spared.
uint32_t SlotBit(const ActorRecord* a)
{
    return a && a->slot >= 0 && a->slot < ACTOR_SLOTS ? 1u << a->slot : 0;
}

// Player bolts pass both players, or only their own outside versus play.
uint32_t FlightMask(const Projectile* p)
{
    if (IsPlayer(p->owner))
        return game_Record.VersusMode ? SlotBit(p->owner) : 0x3u;
    return SlotBit(p->owner);
}

// Callers pass false for dieEffect when they have already spawned an effect for the wall or the
// expiry. The flag set at the end stops the hit loop in shot_Update from bursting the same bolt
// twice.
void Burst(Projectile* p, const ProjectileType& t, bool dieEffect)
{
    if (dieEffect)
        SpawnAt(t.die, p->position, nullptr);
    PlayName(t.hitSound, p->position, 0);
    p->flags |= SHOT_BURST;
}

// The 1 is shot_Update's "gone" result; callers return it at once and do not touch p again.
int32_t Release(Projectile* p)
{
    effect_ReleaseShotSprites(p);
    return 1;
}

bool InBox97(const int32_t p[3])
{
    return p[0] >= -8498 && p[0] <= -7935 && p[1] >= 3329 && p[1] <= 3701 && p[2] >= -25441 && p[2] <= -24450;
}

// False when it freed the record.
bool Launch(Projectile* p, ActorRecord* owner, const FixedVec3* from, const FixedVec3* to,
            const FixedVec3* velocity, bool refire);

}  // namespace

// Gives back the record only and leaves its sprites alone, so no live sprite may still refer to
// it.
void shot_Free(Projectile* p)
{
    heap_Free(p);
}

void shot_InitTypeTable()
{
    static const struct {
        int8_t type;
        const char* fire;
        const char* hit;
    } kNames[] = {
        {0, "barnlasr", nullptr}, {1, "pozzlasr", nullptr}, {2, "tankfire", nullptr}, {3, "pozzlasr", nullptr},
        {4, "tanklasr", nullptr}, {5, nullptr, "pushkesh"}, {6, nullptr, "explomed"}, {7, nullptr, "explosm"},
        {8, nullptr, "explosm"},  {9, nullptr, "explosm"},  {10, "", nullptr},        {12, "ruskrifl", nullptr},
        {16, nullptr, "pushkesh"}, {17, "riflfire", "explomed"}, {18, "elyrlasr", nullptr},
        {19, "plasma", nullptr},  {21, "thuglasr", nullptr}, {23, nullptr, "pulsgrnd"}, {24, nullptr, "pulsgrnd"},
        {26, "zyphfire", nullptr}, {27, "dstfire1", nullptr}, {29, "probfire", nullptr}, {30, "elyrlasr", nullptr},
    };
    // strncpy pads short names with zeros but adds no terminator to full ones: "barnlasr" fills
    // all eight bytes, which is why PlayName copies into nine. A null name leaves the table's own
    // bytes in place. Types listed here must stay within 0..31, since the record pointer is used
    // directly.
    for (const auto& n : kNames) {
        uint8_t* t = TypeRecord(n.type);
        if (n.fire)
            std::strncpy((char*)t + 10, n.fire, 8);
        if (n.hit)
            std::strncpy((char*)t + 18, n.hit, 8);
    }
}

Projectile* shot_Alloc(int32_t type)
{
    // Move records carry the type as a byte: only table types are taken.
    if (type < 0 || type >= SHOT_TYPES)
        return nullptr;
    auto* p = (Projectile*)heap_Alloc(sizeof(Projectile));
    if (!p)
        return nullptr;
    // Launch depends on the zeroes: a null effectA tells it that the record has not flown yet.
    std::memset((void*)p, 0, sizeof *p);
    p->type = (int16_t)type;
    return p;
}

Projectile* shot_AllocAndFire(int32_t type, ActorRecord* owner, const FixedVec3& from, const FixedVec3& to,
                              uint32_t flags)
{
    Projectile* p = shot_Alloc(type);
    if (!p)
        return nullptr;
    // Set before launching, because Launch reads SHOT_AT_AIM to place the first effects.
    p->flags |= flags;
    // Firing frees a record that cannot fly: the caller gets nothing to write through.
    return Launch(p, owner, &from, &to, nullptr, false) ? p : nullptr;
}

// Launch's result is dropped here, so after firing a new record the caller must not assume that p
// still exists.
void shot_Fire(Projectile* p, ActorRecord* owner, const FixedVec3* from, const FixedVec3* to,
               const FixedVec3* velocity)
{
    // A bolt that already flies (a deflection) keeps its record whatever happens.
    Launch(p, owner, from, to, velocity, p && p->effectA);
}

namespace {

bool Launch(Projectile* p, ActorRecord* owner, const FixedVec3* from, const FixedVec3* to,
            const FixedVec3* velocity, bool refire)
{
    // Without both points nothing is launched and nothing is freed; a non-null record still counts
    // as alive.
    if (!p || !from || !to)
        return p != nullptr;
    if (game_Record.OptionBits & OPTION_PAUSED) {
        // Nothing holds a record that never flew.
        if (!refire && !p->effectA) {
            shot_Free(p);
            return false;
        }
        return true;
    }
    const ProjectileType t = effect_ReadProjectileType(p->type);
    p->position[0] = from->x;
    p->position[1] = from->y;
    p->position[2] = from->z;
    FixedVec3 unit{};
    math_NormaliseIntToUnit(wrap_To16(to->x - from->x), wrap_To16(to->y - from->y), wrap_To16(to->z - from->z),
                            &unit);
    p->direction[0] = unit.x;
    p->direction[1] = unit.y;
    p->direction[2] = unit.z;
    int32_t spd = t.spd;
    // A player's type 17 bolt borrows only the speed of type 18; everything else still comes from
    // its own type.
    if (p->type == 17 && IsPlayer(owner))
        spd = effect_ReadProjectileType(18).spd;
    // Speed is held in eighths of a unit per frame, and shot_Update divides by 8 again for the
    // sweep. A spd of 40 gives 320, or 640 with the marker, and so sweeps of 40 or 80. Life is
    // twice rng: 30 gives 60 frames.
    int32_t speed = spd * 8;
    if (velocity && (uint16_t)velocity->pad == 0x5432)
        speed *= 2;
    p->speed = (int16_t)speed;
    p->life = (int16_t)(2 * t.rng);
    p->owner = owner;
    p->target = owner ? owner->opponent : nullptr;
    p->move = CurrentMove(owner);

    const int32_t a[3] = {from->x, from->y, from->z};
    const int32_t b[3] = {to->x, to->y, to->z};
    // Only the effects move to the aim point; the flight itself still starts at from, and so does
    // the fire sound.
    const int32_t* at = (p->flags & SHOT_AT_AIM) ? b : a;
    const int16_t* v = velocity ? &velocity->x : nullptr;
    const int32_t row = ChannelRow(owner);
    if (t.flags & SHOT_2D) {
        // A flying bolt keeps its sprites: a second copy would run this record too.
        if (!p->effectA) {
            EffectNode** made = SpawnAt((uint8_t)t.spr, at, nullptr);
            EffectObject* o = made ? effect_AsObject(made[0]) : nullptr;
            if (!o) {
                if (!refire)
                    shot_Free(p);
                return refire;
            }
            // p->effectA is filled through the holder address passed here, and the code below uses
            // it without another test.
            effect_SetBehaviour(o, &p->effectA, shot_Update);
            // Types 6 and 9 get a fainter second copy, which shot_Update keeps half a step behind
            // the first. Failing to make it is harmless, as every use of effectB is tested.
            if (p->type == 6 || p->type == 9) {
                EffectNode** second = SpawnAt((uint8_t)t.spr, at, nullptr);
                if (EffectObject* q = second ? effect_AsObject(second[0]) : nullptr) {
                    effect_SetBehaviour(q, &p->effectB, shot_NoBehaviour);
                    q->alpha = 32;
                    q->velocity = q->acceleration = FloatVector{};
                }
            }
        }
        SpawnAt(t.muzzle, at, v);
        // shot_Update moves the sprite by the swept step, so a velocity of its own would make it
        // drift away from the record.
        p->effectA->velocity = p->effectA->acceleration = FloatVector{};
        PlayName(t.fireSound, a, row);
        return true;
    }
    int16_t angles[3];
    DirectionAngles(p->direction, angles);
    effect_UpdateShotSprites(p, at, angles);
    if (!p->effectA) {
        // A glow without a head has nothing to drive it. It is killed and unlinked before the
        // record can be freed, so that it keeps no way back into released memory.
        if (p->effectB)
            effect_Kill(p->effectB), p->effectB->holder = nullptr, p->effectB = nullptr;
        if (!refire)
            shot_Free(p);
        return refire;
    }
    SpawnAt(t.muzzle, at, v);
    effect_SetBehaviour(p->effectA, &p->effectA, shot_Update);
    effect_SetColour(p->effectA, t.colour, 208);
    if (p->effectB) {
        effect_SetColour(p->effectB, t.colour, 208);
        p->effectB->behaviour = shot_NoBehaviour;
    }
    PlayName(t.fireSound, a, row);
    // The slot doubles as the pad number, hence the player test. 2D bolts have returned above and
    // never rumble.
    if (IsPlayer(owner))
        pad_StartVibration(owner->slot, t.hit == 17 ? 9 : 8);
    return true;
}

}  // namespace

// The head's shot_Update moves both sprites, so the glow must not run the record a second time.
int32_t shot_NoBehaviour(EffectObject*)
{
    return 0;
}

// Runs once per call for one bolt. A pause returns before anything changes, so neither life nor
// position advances. Bits set in mask are slots the bolt passes through, and several steps below
// rebuild it before the hit test.
int32_t shot_Update(EffectObject* object)
{
    Projectile* p = object ? (Projectile*)object->owner : nullptr;
    if (!p)
        return 1;
    if (game_Record.OptionBits & OPTION_PAUSED)
        return -1;
    const ProjectileType t = effect_ReadProjectileType(p->type);
    uint32_t mask = FlightMask(p);

    // Steering.
    if (t.flags & SHOT_GRAV) {
        // Gravity works on the full velocity, which is then split back into direction and length.
        // A level bolt at speed 320 goes from (320, 0, 0) to (320, -16, 0): it tilts down and its
        // length stays near 320. SHOT_WEAK_GRAV only matters together with SHOT_GRAV. The clamp
        // keeps the length within the 16-bit field.
        int32_t v[3];
        for (int k = 0; k < 3; k++)
            v[k] = math_MulFixed(p->direction[k], p->speed);
        v[1] -= (t.flags & SHOT_WEAK_GRAV) ? 4 : 16;
        FixedVec3 u{};
        const int32_t length = math_NormaliseIntToUnit(v[0], v[1], v[2], &u);
        p->direction[0] = u.x, p->direction[1] = u.y, p->direction[2] = u.z;
        p->speed = (int16_t)std::min(length, 32767);
    }
    if ((t.flags & SHOT_TRAK) && p->target) {
        if (const int32_t* z = hitzone_GetPosition(p->target->slot, 0)) {
            FixedVec3 u{};
            math_NormaliseIntToUnit(wrap_To16(z[0] - p->position[0]), wrap_To16(z[1] - p->position[1]),
                                    wrap_To16(z[2] - p->position[2]), &u);
            // An eighth of the unit vector toward the target is added each frame and the sum
            // normalised, so speed is untouched. With the target at right angles, (4096, 0, 0)
            // becomes (4096, 0, 512), a turn of about 7 degrees.
            const int16_t uu[3] = {u.x, u.y, u.z};
            int32_t d[3];
            for (int k = 0; k < 3; k++)
                d[k] = p->direction[k] + uu[k] * 512 / 4096;
            FixedVec3 n{};
            math_NormaliseIntToUnit(d[0], d[1], d[2], &n);
            p->direction[0] = n.x, p->direction[1] = n.y, p->direction[2] = n.z;
        }
    }

    // The sweep against the level.
    const int32_t before[3] = {p->position[0], p->position[1], p->position[2]};
    // The fourth component carries the sweep length. The sweep itself advances p->position, which
    // is why the old position is saved first.
    FixedVec3 sweep{p->direction[0], p->direction[1], p->direction[2], (int16_t)(p->speed / 8)};
    FixedVec3 normal{};
    const bool wall = collide_SweepShot(&sweep, p->position, 0, &normal) != -1;
    if ((p->flags & SHOT_LIGHTNING) && p->owner)
        if (const int32_t* from = hitzone_GetPosition(p->owner->slot, p->lightningZone)) {
            // The double remainder keeps the index in 0..7 for a negative zone too: slot 0 with
            // zone -3 gives -3, then 5. Pairs with the same sum share one state.
            const int32_t n = ((p->owner->slot + p->lightningZone) % 8 + 8) % 8;
            const FixedVec3 a{wrap_To16(from[0]), wrap_To16(from[1]), wrap_To16(from[2]), 0};
            const FixedVec3 b{wrap_To16(p->position[0]), wrap_To16(p->position[1]), wrap_To16(p->position[2]), 0};
            effect_DrawLightning(&LightningBolts[n], &a, &b, 0, p->lightningColour, 2048);
        }
    if (t.flags & SHOT_2D) {
        const float step[3] = {(float)(p->position[0] - before[0]), (float)(p->position[1] - before[1]),
                               (float)(p->position[2] - before[2])};
        if (EffectObject* a = p->effectA) {
            effect_Move(a, step[0], step[1], step[2]);
            effect_SpriteBehaviour(a);
            // A finished effect ends the bolt: life 0 counts as expired in the life step of this
            // same frame.
            if (a->flags & EFFECT_FINISHED)
                p->life = 0;
        }
        if (EffectObject* b = p->effectB) {
            // The offset is worked out from the sprite's present position, so errors do not build
            // up over the flight.
            const float mid[3] = {(float)before[0] + step[0] / 2, (float)before[1] + step[1] / 2,
                                  (float)before[2] + step[2] / 2};
            effect_Move(b, mid[0] - b->position.x, mid[1] - b->position.y, mid[2] - b->position.z);
            effect_SpriteBehaviour(b);
            if (b->flags & EFFECT_FINISHED)
                p->life = 0;
        }
    } else {
        int16_t angles[3];
        DirectionAngles(p->direction, angles);
        effect_UpdateShotSprites(p, p->position, angles);
    }

    // Life.
    const int16_t lifeBefore = p->life;
    p->life = wrap_To16(p->life - 1);
    // Judged on the value before the decrement, so a bolt with life 1 expires now. A wall met in
    // the same frame takes precedence over the expiry.
    const bool expired = lifeBefore <= 1;

    bool spent = false;
    if (wall) {
        SpawnAt(t.remove, p->position, nullptr);
        if ((t.flags & SHOT_BNCE) && p->speed > 0) {
            const int16_t n[3] = {normal.x, normal.y, normal.z};
            // Mirrors the direction about the wall: d - 2(d.n)n. Falling straight down, -4096
            // against a normal of 4096 gives a dot of -4096, and -4096 + 8192 = 4096 points
            // straight up.
            const int32_t dot = math_MulFixed(n[0], p->direction[0]) + math_MulFixed(n[1], p->direction[1]) +
                                math_MulFixed(n[2], p->direction[2]);
            int32_t d[3];
            for (int k = 0; k < 3; k++)
                d[k] = p->direction[k] - 2 * math_MulFixed(dot, n[k]);
            FixedVec3 u{};
            math_NormaliseIntToUnit(d[0], d[1], d[2], &u);
            p->direction[0] = u.x, p->direction[1] = u.y, p->direction[2] = u.z;
            const int16_t old = p->speed;
            // Each bounce keeps about 85 percent of the speed, 320 becoming 273. A bolt whose
            // speed has reached 0 no longer bounces and ends at the wall. The sound is skipped at
            // 32 or below, so slow contacts stay quiet.
            p->speed = (int16_t)(p->speed * 3500 / 4096);
            if ((t.flags & SHOT_EXPL) && old > 32)
                sound_PlayAt(p->position, 0, "tink", 0);
            // A bounce skips the hit test and the trail effect for this frame.
            return 0;
        }
        if (!(t.flags & SHOT_EXPL))
            return Release(p);
        // Explosive bolts go on to the hit test so that the blast can reach bodies; spent then
        // releases them after it. This mask spares both players even in versus play, unlike
        // FlightMask.
        Burst(p, t, false);
        spent = true;
        mask = IsPlayer(p->owner) ? 0x3u : SlotBit(p->owner);
    } else if (expired) {
        SpawnAt(t.die, p->position, nullptr);
        if (!(t.flags & SHOT_EXPL))
            return Release(p);
        Burst(p, t, false);
        spent = true;
        mask = IsPlayer(p->owner) ? 0x3u : SlotBit(p->owner);
    }

    // The hit test.
    if (p->flags & SHOT_SPARE_MID)
        mask = 0xfffcu | SlotBit(p->owner);
    const bool playerShot = IsPlayer(p->owner);
    if (playerShot && ai_TankDriverSlot >= 0 && ai_TankDriverSlot < ACTOR_SLOTS)
        mask |= 1u << ai_TankDriverSlot;
    // The search gets the mask by address and must mark the bodies it has returned, or each
    // continue below would meet the same one again.
    while (BodyRecord* body = actor_FindBodyInCube(p->position, &mask, 512)) {
        if (body->slot < 0 || body->slot >= ACTOR_SLOTS)
            continue;
        ActorRecord* c = &actor_Slots[body->slot];
        // The flag is set before the zone test but acts only on contact. The bolt is then released
        // before the actor's contact fields are written.
        if (playerShot && game_Record.ActiveLevelId == 4 &&
            (c->type == 98 || (camera_CurrentZoneFlags() & 0x400)))
            p->flags |= SHOT_VANISH;
        if (playerShot && game_Record.ActiveLevelId == 15 && c->slot >= 2 && c->brain) {
            const int32_t state = ((const AiBrain*)c->brain)->state;
            const ModelInstance* m = c->object ? (const ModelInstance*)c->object->links[LINK_MODEL] : nullptr;
            if ((state == 26 || state == 28) && m && (m->displayFlags & 0x4))
                p->flags |= SHOT_VANISH;
        }
        // Inside this box the bolt is used up even if the zone test below misses, so the check
        // must come before the continues.
        if (c->type == 97 && InBox97(p->position))
            spent = true;
        // Actors without control are passed over unless they, or the bolt's owner, are of type 35.
        if ((c->flags & ACTOR_NO_CONTROL) && c->type != 35 && !(p->owner && p->owner->type == 35))
            continue;
        // The zone test receives only the projectile, so the candidate travels in its target
        // field.
        p->target = c;
        const int32_t r = hitzone_ShotVsBody(p);
        if (r == 0)
            continue;
        if (p->flags & SHOT_VANISH)
            return Release(p);
        c->contactCount = 1;
        c->attacker = p->owner;
        c->hitShotType = TypeRecord(p->type);
        // Zero was a miss and a positive result is a hit; a negative one means the bolt was sent
        // back. The deflector becomes the owner, so from the next frame the bolt passes it and can
        // strike whoever fired it.
        if (r < 0) {
            p->flags |= SHOT_DEFLECTED;
            if (uint8_t* rec = TypeRecord(p->type))
                rec[31] |= SHOT_TYPE_DEFLECTED >> 8;
            p->owner = c;
            // A refire that made no sprites leaves nothing to fly it.
            if (!p->effectA)
                spent = true;
            break;
        }
        if (!(p->flags & SHOT_PASS_THROUGH))
            spent = true;
        // Only area types look for further bodies; other bolts stop at the first hit, even those
        // that pass through.
        if (!(t.flags & SHOT_AREA))
            break;
        if ((t.flags & SHOT_EXPL) && !(p->flags & SHOT_BURST)) {
            Burst(p, t, true);
            // The mask starts over with just the owner spared, so bodies already looked at are
            // tested again against the burst. SHOT_BURST keeps this from repeating.
            mask = SlotBit(p->owner);
        }
    }

    if (spent) {
        // Has to come before Release, since it still needs the position.
        if (p->type == 6) {
            actor_ApplyRegionsAt(p->position, 2);
            camera_Shake(6);
        }
        return Release(p);
    }
    // With fxr 4 the trail effect appears whenever life is a multiple of 4. The zero test comes
    // first to keep the remainder from dividing by zero.
    if (t.fxr != 0 && p->life % t.fxr == 0)
        SpawnAt(t.bullet, p->position, nullptr);
    return 0;
}

void shot_MarkInCube(const int32_t point[3], uint32_t mask, int32_t radius, int32_t type)
{
    if (!point)
        return;
    while (BodyRecord* body = actor_FindBodyInCube(point, &mask, radius)) {
        if (body->slot < 0 || body->slot >= ACTOR_SLOTS)
            continue;
        ActorRecord* a = &actor_Slots[body->slot];
        // Adds to the count, where a bolt's hit sets it to 1, and leaves the attacker unchanged.
        // The byte wraps from 255 to 0.
        a->contactCount = (uint8_t)(a->contactCount + 1);
        a->hitShotType = TypeRecord(type);
    }
}
