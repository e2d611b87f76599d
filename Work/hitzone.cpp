/*
 * Keeps a table of model parts by actor slot and zone number and uses it to decide whether weapons
 * and projectiles touch an actor. hitzone_Register fills the table and the accessors look parts up
 * through hitzone_Get, tolerating zones that are not held. The table stores bare pointers, so a
 * row has to be cleared before its parts go away. hitzone_SweepActor feeds an attacker's live
 * entries to hitzone_SabreVsBody, while hitzone_ShotVsBody tests one projectile against its
 * target. Both contact tests record the hit point, direction and zone flag on the victim's side.
 */
#include "hitzone.h"
#include "fatal.h"

#include "actor.h"
#include "actor_hit.h"
#include "anim.h"
#include "body.h"
#include "game.h"
#include "host/sound.h"
#include "maths.h"
#include "model.h"
#include "roster.h"
#include "shot.h"
#include "effects.h"


#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

ModelPart* HitZoneTable[HITZONE_ROWS][HITZONE_ZONES];

namespace {

bool RowInRange(int32_t slot) { return slot >= 0 && slot < HITZONE_ROWS; }

uint32_t HeldMask(int32_t slot)
{
    // One bit per zone, so HITZONE_ZONES must not exceed 32. The slot is used unchecked here;
    // hitzone_Register tests it first.
    uint32_t mask = 0;
    for (int32_t n = 0; n < HITZONE_ZONES; n++)
        if (HitZoneTable[slot][n])
            mask |= 1u << n;
    return mask;
}

// Strictly inside the box spanned by corners c and d, grown by margin.
bool InsideBox(const int64_t p[3], const int64_t c[3], const int64_t d[3], int64_t margin)
{
    for (int k = 0; k < 3; k++) {
        const int64_t lo = (c[k] < d[k] ? c[k] : d[k]) - margin, hi = (c[k] < d[k] ? d[k] : c[k]) + margin;
        if (!(p[k] > lo && p[k] < hi))
            return false;
    }
    return true;
}

// a - offsetA strictly inside the box of b - offsetB and b - offsetA, grown
// by margin: the two zones' relative path over the frame passes within it.
bool SweptTouch(const int32_t a[3], const int16_t offsetA[3], const int32_t b[3], const int16_t offsetB[3],
                int64_t margin)
{
    // On each axis p lies between c and d when the gap between the zones changes sign over the
    // frame. If a goes from 80 to 120 and b from 130 to 110, p is 80, c 130 and d 70, so the
    // crossing is found even with margin 0.
    int64_t p[3], c[3], d[3];
    for (int k = 0; k < 3; k++) {
        p[k] = (int64_t)a[k] - offsetA[k];
        c[k] = (int64_t)b[k] - offsetB[k];
        d[k] = (int64_t)b[k] - offsetA[k];
    }
    return InsideBox(p, c, d, margin);
}

CollisionEntry EntryAt(const uint8_t* entries, int32_t i)
{
    // Entries are packed 4 bytes each and read byte by byte, low byte first, so neither alignment
    // nor the host's byte order matters: 0x2C then 0x01 gives 300.
    const uint8_t* p = entries + 4 * i;
    return CollisionEntry{(int16_t)(uint16_t)(p[0] | p[1] << 8), p[2], p[3]};
}

MoveRecord* CurrentMoveRecord(const ActorRecord* a)
{
    return a->currentMoveSlot ? *a->currentMoveSlot : nullptr;
}

bool PlayerOfPlayableEnemy(const ActorRecord* a)
{
    return (a->slot == 0 || a->slot == 1) && ai_IsPlayableEnemy(a->type);
}

const char* const kSabreHitSounds[4] = {"sabrhit1", "sabrhit4", "sabrhit5", "sabrhit7"};


} // namespace

// Returns 1 for an id to be stored, 0 for one that needs nothing done and -1 for one the row
// cannot take. With heldMask 8 a plain id of 3 gives 0 and 4 gives -1.
int32_t hitzone_CheckId(int32_t id, uint32_t heldMask)
{
    const int32_t n = id & HITZONE_NUMBER_MASK;
    if (id == HITZONE_NONE)
        return 0;
    if (id & HITZONE_REGISTER)
        return n < HITZONE_ZONES ? 1 : -1;
    // Any other id stands only for a zone the row already holds.
    return n < HITZONE_ZONES && (heldMask >> n & 1) ? 0 : -1;
}

void hitzone_Register(int32_t slot, ModelPart* part)
{
    if (!part || !RowInRange(slot))
        return;
    const int32_t r = hitzone_CheckId(part->partId, HeldMask(slot));
    if (r < 0)
        fatal_Exit("hitzone_Register: actor slot %d: zone id 0x%x is not one it can hold (at most %d zones)", slot,
                   (unsigned)part->partId, HITZONE_ZONES);
    if (r > 0)
        HitZoneTable[slot][part->partId & HITZONE_NUMBER_MASK] = part;
}

void hitzone_ClearAll() { std::memset(HitZoneTable, 0, sizeof HitZoneTable); }

void hitzone_ClearActor(int32_t slot)
{
    if (RowInRange(slot))
        std::memset(HitZoneTable[slot], 0, sizeof HitZoneTable[slot]);
}

ModelPart* hitzone_Get(int32_t slot, int32_t zone)
{
    // Masking lets callers pass a full part id, flag bits included. The slot is tested before the
    // row is indexed.
    const int32_t n = zone & HITZONE_NUMBER_MASK;
    return RowInRange(slot) && n < HITZONE_ZONES ? HitZoneTable[slot][n] : nullptr;
}

int32_t* hitzone_GetPosition(int32_t slot, int32_t zone)
{
    ModelPart* z = hitzone_Get(slot, zone);
    // Only the position falls back to zone 0; the other pointer accessors return null for a zone
    // not held.
    if (!z && (zone & HITZONE_NUMBER_MASK) != 0)
        z = hitzone_Get(slot, 0);
    return z ? z->worldPosition : nullptr;
}

int16_t* hitzone_GetParams(int32_t slot, int32_t zone)
{
    ModelPart* z = hitzone_Get(slot, zone);
    return z ? z->motion : nullptr;
}

int16_t* hitzone_GetBaseOffset(int32_t slot, int32_t zone)
{
    ModelPart* z = hitzone_Get(slot, zone);
    return z ? z->baseOffset : nullptr;
}

int16_t* hitzone_GetOffsetPtr(int32_t slot, int32_t zone)
{
    ModelPart* z = hitzone_Get(slot, zone);
    return z ? z->restAngles : nullptr;
}

void hitzone_CopySecondOffset(int32_t slot, int32_t zone, int16_t out[3])
{
    // out stays untouched when the zone is not held, so the caller has to fill it beforehand.
    if (ModelPart* z = hitzone_Get(slot, zone))
        std::memcpy(out, z->secondOffset, sizeof z->secondOffset);
}

int16_t* hitzone_GetParamWords(int32_t slot, int32_t zone)
{
    ModelPart* z = hitzone_Get(slot, zone);
    return z ? z->paramWords : nullptr;
}

void hitzone_ClearParamWords(int32_t slot, int32_t zone)
{
    // Words 0 and 2 are cleared while word 1 keeps its value.
    if (ModelPart* z = hitzone_Get(slot, zone))
        z->paramWords[0] = z->paramWords[2] = 0;
}

void hitzone_SetParamWords(int32_t slot, int32_t zone, const int32_t values[3])
{
    if (ModelPart* z = hitzone_Get(slot, zone))
        for (int k = 0; k < 3; k++)
            z->paramWords[k] = wrap_To16(values[k]);
}

void hitzone_SetSizes(int32_t slot, int32_t zone, uint32_t size)
{
    if (ModelPart* z = hitzone_Get(slot, zone))
        z->scale[0] = z->scale[1] = z->scale[2] = (int32_t)size;
}

void hitzone_SetFlags(int32_t slot, int32_t zone, uint32_t bits)
{
    if (ModelPart* z = hitzone_Get(slot, zone))
        z->flags |= bits;
}

void hitzone_ClearFlags(int32_t slot, int32_t zone, uint32_t bits)
{
    if (ModelPart* z = hitzone_Get(slot, zone))
        z->flags &= ~bits;
}

uint32_t hitzone_TestFlags(int32_t slot, int32_t zone, uint32_t mask)
{
    // The masked bits come back as they are, not as 1. A zone not held looks the same as one with
    // the bits clear.
    ModelPart* z = hitzone_Get(slot, zone);
    return z ? z->flags & mask : 0;
}

uint32_t hitzone_IsHeld(int32_t slot, int32_t zone) { return hitzone_TestFlags(slot, zone, ZONE_HELD); }
uint32_t hitzone_IsActive(int32_t slot, int32_t zone) { return hitzone_TestFlags(slot, zone, ZONE_ACTIVE); }
uint32_t hitzone_IsFlag10(int32_t slot, int32_t zone) { return hitzone_TestFlags(slot, zone, ZONE_AI_FLAG); }

namespace {

void SetTriple(int16_t* words, uint32_t* flags, uint32_t flag, bool add, int16_t x, int16_t y, int16_t z)
{
    // Sums wrap at 16 bits, and the flag is raised even when the triple is zero.
    const int16_t v[3] = {x, y, z};
    for (int k = 0; k < 3; k++)
        words[k] = add ? wrap_To16(words[k] + v[k]) : v[k];
    *flags |= flag;
}

} // namespace

void hitzone_SetOffset(int32_t slot, int32_t zone, int16_t x, int16_t y, int16_t z)
{
    if (ModelPart* p = hitzone_Get(slot, zone))
        SetTriple(p->restAngles, &p->flags, ZONE_OFFSET_SET, false, x, y, z);
}

void hitzone_AddOffset(int32_t slot, int32_t zone, int16_t x, int16_t y, int16_t z)
{
    if (ModelPart* p = hitzone_Get(slot, zone))
        SetTriple(p->restAngles, &p->flags, ZONE_OFFSET_SET, true, x, y, z);
}

void hitzone_SetSecondOffset(int32_t slot, int32_t zone, int16_t x, int16_t y, int16_t z)
{
    if (ModelPart* p = hitzone_Get(slot, zone))
        SetTriple(p->secondOffset, &p->flags, ZONE_SECOND_OFFSET_SET, false, x, y, z);
}

void hitzone_AddSecondOffset(int32_t slot, int32_t zone, int16_t x, int16_t y, int16_t z)
{
    if (ModelPart* p = hitzone_Get(slot, zone))
        SetTriple(p->secondOffset, &p->flags, ZONE_SECOND_OFFSET_SET, true, x, y, z);
}

void hitzone_SetValue(int32_t slot, int32_t zone, int16_t value)
{
    if (ModelPart* z = hitzone_Get(slot, zone))
        z->value = value;
}

int32_t hitzone_PointsInBox(const int32_t a[3], const int16_t offsetA[3], const int32_t b[3],
                            const int16_t offsetB[3], int32_t margin)
{
    return SweptTouch(a, offsetA, b, offsetB, margin) ? 1 : 0;
}

int16_t* hitzone_TouchBoth(int32_t slot, int32_t zone1, int32_t zone2)
{
    // The older form fetched all four and kept only the last.
    (void)hitzone_GetPosition(slot, zone1);
    (void)hitzone_GetParams(slot, zone1);
    (void)hitzone_GetPosition(slot, zone2);
    return hitzone_GetParams(slot, zone2);
}

int32_t hitzone_SweepActor(ActorRecord* attacker, ActorRecord* victim)
{
    if (!attacker || !victim)
        return 0;
    ActorRecord& a = *attacker;
    // Cleared first so that the flag tells of this sweep alone. It is raised again once an entry
    // passes the gate, whether or not that entry hits.
    a.flags &= ~ACTOR_SWEEPING;
    if (GameClock < victim->recoveryTime || !a.collisionEntries)
        return 0;
    for (int32_t i = 0; i < a.collisionCount; i++) {
        const CollisionEntry e = EntryAt(a.collisionEntries, i);
        if (e.radius <= 0 || !hitzone_Get(a.slot, e.zone))
            continue;
        // An entry can be switched by another zone than the one it tests: control names the zone
        // whose active flag counts, unless it is COLLISION_OWN_ZONE. ACTOR2_CONTACT_LIVE lets the
        // entry through regardless.
        const int32_t gate = e.control == COLLISION_OWN_ZONE ? e.zone : e.control;
        if (!hitzone_IsActive(a.slot, gate) && !(a.flags2 & ACTOR2_CONTACT_LIVE))
            continue;
        a.flags |= ACTOR_SWEEPING;
        // The first contact ends the sweep, so a call reports at most one hit and the entry order
        // decides which.
        if (hitzone_SabreVsBody(attacker, &e, victim))
            return 1;
    }
    return 0;
}

int32_t hitzone_SabreVsBody(ActorRecord* attacker, const CollisionEntry* entry, ActorRecord* victim)
{
    if (!attacker || !entry || !victim || !victim->collisionEntries)
        return 0;
    ActorRecord& a = *attacker;
    ActorRecord& v = *victim;
    ModelPart* p = hitzone_Get(a.slot, entry->zone);
    if (!p)
        return 0;
    const bool near = PlayerOfPlayableEnemy(&a);
    for (int32_t i = 0; i < v.collisionCount; i++) {
        const CollisionEntry f = EntryAt(v.collisionEntries, i);
        ModelPart* r = f.radius > 0 ? hitzone_Get(v.slot, f.zone) : nullptr;
        if (!r)
            continue;
        // Half the sum of the two radii, each scaled by its actor's reachScale with 4096 as 1.0.
        // Radii 200 and 100 at full scale give 150.
        const int64_t d = ((int64_t)entry->radius * a.reachScale / 4096 + (int64_t)f.radius * v.reachScale / 4096) / 2;
        bool hit;
        if (near) {
            int64_t s = 0;
            for (int k = 0; k < 3; k++) {
                const int64_t dk = (int64_t)p->worldPosition[k] - r->worldPosition[k];
                s += dk * dk;
            }
            // Comparing squares avoids a root: with d = 150 the bound is 90000, so the parts touch
            // below a distance of 300, the sum of the radii. Squaring would hide a negative d,
            // hence the test for d > 0.
            hit = d > 0 && s < 4 * d * d;
        } else {
            hit = SweptTouch(p->worldPosition, p->motion, r->worldPosition, r->motion, d);
        }
        if (!hit)
            continue;
        if (a.slot == 0 || a.slot == 1) {
            BodyRecord* body = body_OfActor(&v);
            const int32_t* at = body ? &body->positionInt.x : nullptr;
            if (near || a.type == 6 || a.type == 7)
                sound_PlayAt(at, 0, "keshhit", 0);
            else
                sound_PlayAt(at, 0, kSabreHitSounds[math_Rand() % 4], 0);
        }
        // The hit direction is the attacking part's own motion brought to unit length, not the
        // line between the two actors.
        FixedVec3 unit{};
        math_NormaliseIntToUnit(p->motion[0], p->motion[1], p->motion[2], &unit);
        v.hitDirection[0] = unit.x;
        v.hitDirection[1] = unit.y;
        v.hitDirection[2] = unit.z;
        for (int k = 0; k < 3; k++)
            v.hitPoint[k] = (int32_t)(((int64_t)p->worldPosition[k] + r->worldPosition[k]) / 2);
        // A clash needs both zones in 12 to 20 and a victim that is not down. The contact is still
        // recorded as a hit.
        if (entry->zone >= 12 && entry->zone <= 20 && f.zone >= 12 && f.zone <= 20 && !(v.flags & ACTOR_DOWN))
            a.flags |= ACTOR_CLASH;
        r->flags |= ZONE_HIT;
        v.attackMove = CurrentMoveRecord(&a);
        return 1;
    }
    return 0;
}

namespace {

// One row per axis pick: x, y, z offsets around the struck zone.
const int16_t kDeflectRows[5][3] = {{64, 32, -64}, {-64, 32, 64}, {-64, 32, -64}, {64, 32, 64}, {64, -8, -96}};

bool BlocksBolts(const ActorRecord& v)
{
    // Types up to 5 and type 8 qualify in every slot; other types need slot 0 or 1 and the consent
    // of ai_PlayableEnemyBlocks.
    return v.type <= 5 || v.type == 8 || ((v.slot == 0 || v.slot == 1) && ai_PlayableEnemyBlocks(v.type));
}

// The shooter body's move vector as launch velocity words (marker 0).
FixedVec3 LaunchVelocity(ActorRecord* shooter)
{
    const BodyRecord* b = shooter ? body_OfActor(shooter) : nullptr;
    if (!b)
        return FixedVec3{};
    return FixedVec3{wrap_To16(math_TruncF(b->moveVector.x)), wrap_To16(math_TruncF(b->moveVector.y)),
                     wrap_To16(math_TruncF(b->moveVector.z)), 0};
}

FixedVec3 Short3(const int32_t p[3])
{
    return FixedVec3{wrap_To16(p[0]), wrap_To16(p[1]), wrap_To16(p[2]), 0};
}

} // namespace

// Returns 0 for a miss, 1 for a hit and -1 when the target turned the bolt away; in that last case
// s has been fired anew and no hit point is written.
int32_t hitzone_ShotVsBody(Projectile* s)
{
    if (!s || !s->target)
        return 0;
    ActorRecord& v = *s->target;
    const ProjectileType t = effect_ReadProjectileType(s->type);
    const bool streets = game_Record.ActiveLevelId == 8;
    // The factors multiply: a rad of 32 becomes 128 for a burst and 256 if it is also deflected.
    // Order matters, since level 8 replaces the result with 256 while the last factor still
    // applies to that.
    int64_t d = t.rad;
    if (s->flags & SHOT_BURST)
        d *= 4;
    if (s->flags & SHOT_DEFLECTED)
        d *= 2;
    if (streets)
        d = 256;
    if (s->owner && PlayerOfPlayableEnemy(s->owner) && v.type == 47)
        d *= 4;
    if (!v.collisionEntries || v.collisionCount <= 0 || (v.flags & ACTOR_DOWN))
        return 0;
    const int32_t entries = streets ? 1 : v.collisionCount;
    ModelPart* r = nullptr;
    for (int32_t i = 0; i < entries && !r; i++) {
        const CollisionEntry e = EntryAt(v.collisionEntries, i);
        // Only entries whose control is COLLISION_OWN_ZONE can be struck by a bolt; the others are
        // passed over.
        ModelPart* z = e.control == COLLISION_OWN_ZONE ? hitzone_Get(v.slot, e.zone) : nullptr;
        if (!z)
            continue;
        bool inside = true;
        for (int k = 0; k < 3; k++) {
            const int64_t dk = (int64_t)s->position[k] - z->worldPosition[k];
            inside = inside && dk <= d && dk >= -d;
        }
        if (inside)
            r = z;
    }
    if (!r)
        return 0;
    // Set before the block is decided, so a bolt that is turned away also names its owner as
    // opponent.
    v.opponent = s->owner;
    // The slot range has to be tested before it indexes actor_HitStats. From a guardPressure of
    // 112 upward the bolt goes through as a hit.
    if (!(t.flags & SHOT_NRFT) && v.slot >= 0 && v.slot < HITZONE_ROWS &&
        actor_HitStats[v.slot].guardPressure < 112.0f && BlocksBolts(v)) {
        if (hitzone_IsActive(v.slot, 12))
            v.flags |= ACTOR_BLOCKING;
        if ((v.flags & ACTOR_BLOCKING) || (v.flags2 & ACTOR2_REFLECT)) {
            ActorRecord* shooter = s->owner;
            const FixedVec3 launch = LaunchVelocity(shooter);
            const FixedVec3 from = Short3(s->position);
            const int32_t* home = shooter ? hitzone_GetPosition(shooter->slot, 0) : nullptr;
            // A held zone 12, ACTOR2_REFLECT or move 15 sends the bolt back at the shooter,
            // provided the shooter has a position; otherwise the block scatters it.
            if (home && (hitzone_IsHeld(v.slot, 12) || (v.flags2 & ACTOR2_REFLECT) || v.currentMove == 15)) {
                const BodyRecord* b = body_OfActor(shooter);
                int64_t dist2 = 0;
                for (int k = 0; k < 3; k++) {
                    const int64_t dk = (int64_t)home[k] - s->position[k];
                    dist2 += dk * dk;
                }
                // The next value, k, is the number of steps the way back takes at double speed. At
                // distance 4000 and speed 100 it is 20, so a shooter moving 5 per step is led by
                // 100.
                const int64_t dist = (int64_t)std::sqrt((double)dist2);
                // A spent bolt (speed 0 or below) is aimed at the shooter as it stands.
                const int64_t k = s->speed > 0 ? dist / (2 * (int64_t)s->speed) : 0;
                const float mv[3] = {b ? b->moveVector.x : 0.0f, b ? b->moveVector.y : 0.0f,
                                     b ? b->moveVector.z : 0.0f};
                int32_t aim[3];
                for (int c = 0; c < 3; c++)
                    aim[c] = home[c] + math_TruncF(mv[c] * (float)k);
                const FixedVec3 to = Short3(aim);
                shot_Fire(s, &v, &from, &to, &launch);
                // The cap keeps the doubled speed from wrapping at 16 bits: 20000 becomes 32767,
                // not a negative number.
                s->speed = (int16_t)std::min<int32_t>(2 * s->speed, INT16_MAX);
            } else {
                // Each axis draws its own row of kDeflectRows, so offsets from different rows mix.
                int32_t aim[3];
                for (int c = 0; c < 3; c++)
                    aim[c] = r->worldPosition[c] + kDeflectRows[math_Rand() % 5][c];
                // A scattered bolt starts from the struck zone, not from its own position, and
                // unlike a returned one it loses half its life.
                const FixedVec3 at = Short3(r->worldPosition);
                const FixedVec3 to = Short3(aim);
                shot_Fire(s, &v, &at, &to, &launch);
                s->speed = (int16_t)std::min<int32_t>(2 * s->speed, INT16_MAX);
                s->life = (int16_t)(s->life / 2);
            }
            BodyRecord* vb = body_OfActor(&v);
            sound_PlayAt(vb ? &vb->positionInt.x : nullptr, 0, ai_IsPlayableEnemy(v.type) ? "ricoext" : "rico1", 0);
            return -1;
        }
    }
    // Bolts that were not turned away end here. The sum is taken in 64 bits because two 32-bit
    // coordinates could overflow before the halving.
    for (int k = 0; k < 3; k++)
        v.hitPoint[k] = (int32_t)(((int64_t)s->position[k] + r->worldPosition[k]) / 2);
    r->flags |= ZONE_HIT;
    v.hitDirection[0] = s->direction[0];
    v.hitDirection[1] = s->direction[1];
    v.hitDirection[2] = s->direction[2];
    return 1;
}
