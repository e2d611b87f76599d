// Lock-on and targeting: the nearest live opponent of a kind, the lock-on
// toggle of the players, its per-frame upkeep with the marker over the
// target, and its release with the flash.
#include "actor.h"

#include "actor_control.h"
#include "ai.h"
#include "body.h"
#include "effects.h"
#include "frontend/effect.h"
#include "game.h"
#include "host/sound.h"
#include "maths.h"
#include "roster.h"

// Locks a player's character onto the nearest suitable opponent and turns it to face that opponent
// for as long as the lock holds. The toggle flips ACTOR_LOCKED_ON, picks a target and hangs a ring
// effect over it; the upkeep then either renews and moves the ring or drops the lock. The two
// sides share the flag, a->target and a->heldEffect. The release flash is placed from a->target,
// so the target may be cleared only after the release.
uint16_t (*actor_LockSound)(const int32_t* position, int32_t row, const char* name, int32_t flags) = sound_PlayAt;

namespace {

constexpr int32_t kMarkerEffect = 44;
constexpr int32_t kReleaseEffect = 63;
constexpr int32_t kPickRange = 8192;
constexpr int32_t kPickHeight = 256;
constexpr int32_t kHoldRange = 1536;
constexpr uint32_t kMarkerLife = 7680;
constexpr int32_t kMarkerRise = 2;
// Airborne or on a ledge: the lock does not hold.
constexpr uint32_t kLockBreakFlags = 0x44000001u;
constexpr uint32_t kNoBlock = 0x8000;
constexpr uint32_t kNoUpkeep = ACTOR_DYING | ACTOR_DEAD;
constexpr uint32_t kModelHidden = 0x4;
constexpr int32_t kStreetsLevel = 8;

bool CannotLock(int32_t type)
{
    return type == 15 || type == 26 || type == 30 || type == 41 || type == 53;
}

// The top byte of the locking character's sabre colour word.
int32_t ColourByte(const ActorRecord* a) { return (int32_t)(roster_SabreColour((uint32_t)a->type) >> 24); }

// The ring of the effect spawned at the target's body, raised, with the
// locking character's colour; null when the effect makes no ring.
EffectRingRecord* SpawnAtTarget(int32_t n, ActorRecord* a)
{
    const BodyRecord* b = body_OfActor(a->target);
    int32_t count = 0;
    const uint8_t* elements = filesys_EffectElements(n, &count);
    if (!b || !elements)
        return nullptr;
    const int32_t at[3] = {b->positionInt.x, b->positionInt.y + kMarkerRise, b->positionInt.z};
    EffectNode** spawned = effect_Spawn(elements, count, at, nullptr);
    EffectRingRecord* r = spawned ? effect_AsRing(spawned[0]) : nullptr;
    if (r) {
        r->ringFlags |= RING_OWN_COLOUR;
        r->colourIndex = ColourByte(a);
    }
    return r;
}

// The marker kept in the actor; the effects forget it there when it ends.
void HoldMarker(ActorRecord* a, EffectRingRecord* r)
{
    // A null ring is stored too: the lock then runs without a marker and the upkeep skips the
    // marker step.
    a->heldEffect = r;
    if (r)
        r->holder = &a->heldEffect;
}

void TurnOn(ActorRecord* a)
{
    BodyRecord* t = actor_PickTarget(a, 2);
    ActorRecord* target = t && t->object ? (ActorRecord*)t->object->links[LINK_ACTOR] : nullptr;
    if (!target) {
        // The toggle has already set the flag, so it is taken back when nothing was found.
        a->flags &= ~ACTOR_LOCKED_ON;
        return;
    }
    // Set before the marker is spawned, since SpawnAtTarget reads the position from a->target.
    a->target = target;
    HoldMarker(a, SpawnAtTarget(kMarkerEffect, a));
    if (int32_t* at = actor_GetPosition(a))
        actor_LockSound(at, 0, "xlockon", 0);
}

bool LockHolds(ActorRecord* a)
{
    ActorRecord* t = a->target;
    if (!t || !actor_InPlay(t) || (a->flags & kLockBreakFlags))
        return false;
    const int32_t d = actor_Distance(a, t);
    // The range is inclusive: 1536 holds, 1537 breaks. A negative distance breaks the lock too.
    return d >= 0 && d <= kHoldRange && game_GetHealth(t->statRow) > 0;
}

} // namespace

// Scans the slots once and narrows best with each accepted candidate. The comparison is strict, so
// of two at equal distance the lower slot wins. Null when nobody qualifies.
BodyRecord* actor_PickTarget(ActorRecord* self, int32_t kind)
{
    const BodyRecord* own = body_OfActor(self);
    if (!own || self->slot < 0 || self->slot >= BODY_SLOTS)
        return nullptr;
    const int32_t ownY = math_TruncF(own->position.y);
    int32_t best = kPickRange;
    BodyRecord* found = nullptr;
    // Outside versus mode the scan starts at slot 2, so the two players cannot pick each other.
    for (int32_t s = game_Record.VersusMode ? 0 : 2; s < ACTOR_SLOTS; ++s) {
        ActorRecord* c = &actor_Slots[s];
        if (c == self || !actor_Present(c))
            continue;
        if (actor_TestPartFlags(c, LINK_MODEL, kModelHidden) && !(c->flags & ACTOR_BOSS))
            continue;
        if ((c->type == 72 && game_Record.ActiveLevelId == 20) || game_GetHealth(c->statRow) <= 0)
            continue;
        // An actor without a brain passes for every kind.
        if (c->brain && ai_BrainKind(c->brain) != kind)
            continue;
        BodyRecord* b = body_OfActor(c);
        if (!b)
            continue;
        // The distance is read with the lower slot first: self 5 and candidate 3 read [3][5].
        const int32_t i = self->slot < s ? self->slot : s, j = self->slot < s ? s : self->slot;
        const int32_t d = math_TruncF(DistanceCache[i][j]);
        if (d <= 0 || d >= best)
            continue;
        const int32_t dy = math_TruncF(b->position.y) - ownY;
        // Type 47 can be picked at any height; others must be within 256 up or down.
        if (c->type != 47 && (dy < -kPickHeight || dy > kPickHeight))
            continue;
        best = d;
        found = b;
    }
    return found;
}

int32_t actor_ToggleLockOn(void* pads, ActorRecord* a)
{
    const uint32_t* pad = (const uint32_t*)pads;
    if (!a || !pad || game_Record.ActiveLevelId == kStreetsLevel || (a->flags & kNoBlock) || CannotLock(a->type))
        return 0;
    if (!(pad[0] & actor_RoleButton(ROLE_LOCK_ON)))
        return 0;
    a->flags ^= ACTOR_LOCKED_ON;
    if (a->flags & ACTOR_LOCKED_ON) {
        TurnOn(a);
        return 0;
    }
    if (a->target)
        actor_ReleaseLock(a);
    a->target = nullptr;
    return 0;
}

void actor_LockUpkeep(ActorRecord* a)
{
    if (!actor_Present(a) || (a->flags & kNoUpkeep))
        return;
    // The flag can be cleared elsewhere, as actor_ResetCombatState does by zeroing all flags; a
    // marker still held is ended here.
    if (!(a->flags & ACTOR_LOCKED_ON)) {
        if (a->heldEffect)
            actor_ReleaseLock(a);
        return;
    }
    if (!LockHolds(a)) {
        if (a->target)
            actor_ReleaseLock(a);
        a->flags &= ~ACTOR_LOCKED_ON;
        a->target = nullptr;
        return;
    }
    if (EffectRingRecord* r = a->heldEffect) {
        const BodyRecord* b = body_OfActor(a->target);
        // Pushed forward on each upkeep, so a marker that is no longer kept up runs out by itself.
        r->expiry = GameClock + kMarkerLife;
        r->colourIndex = ColourByte(a);
        if (b) {
            const float p[3] = {b->position.x, b->position.y, b->position.z};
            const float m[3] = {b->moveVector.x, b->moveVector.y, b->moveVector.z};
            // The position is truncated before the move is added: 100.9 with a move of 0.5 gives
            // 100, not 101.
            for (int k = 0; k < 3; ++k)
                r->position[k] = math_TruncF((float)math_TruncF(p[k]) + m[k]);
            r->position[1] += kMarkerRise;
        }
    }
    actor_FaceActor(a, a->target);
}

void actor_ReleaseLock(ActorRecord* a)
{
    if (!a)
        return;
    SpawnAtTarget(kReleaseEffect, a);
    if (EffectRingRecord* r = a->heldEffect) {
        r->expiry = 0;
        // The back pointer is cut only if it still points at this actor's field, so another holder
        // keeps its own.
        if (r->holder == &a->heldEffect)
            r->holder = nullptr;
        a->heldEffect = nullptr;
    }
}

// Needs a->target set beforehand; the lock flag is neither tested nor changed.
void actor_SpawnLockMarker(ActorRecord* a)
{
    if (a)
        HoldMarker(a, SpawnAtTarget(kMarkerEffect, a));
}
