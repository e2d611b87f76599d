/*
 * Turns the contact marked on an actor into its consequences: health lost, guard and stagger, a
 * reaction or death move, scores, effects and vibration. actor_TakeHit drives one resolution. It
 * describes the hit in gHit and gShot, offers it to actor_TryBlock, then charges health and ends
 * in actor_KnockBack or actor_DeathReaction, which read the same two pointers. An actor left down
 * is carried on by actor_KnockDown, towards getting up or towards dying and dead. Nearly all
 * waiting is done by comparing GameClock with recoveryTime and actionTimer, so the order in which
 * those are written matters.
 */
#include "actor_hit.h"

#include "actor.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "camera.h"
#include "combo.h"
#include "effects.h"
#include "frontend/effect.h"
#include "game.h"
#include "hitzone.h"
#include "host/pad.h"
#include "host/sound.h"
#include "host/steam.h"
#include "le.h"
#include "level.h"
#include "maths.h"
#include "model.h"
#include "roster.h"
#include "vehicle.h"
#include "world.h"

#include <cstring>

// Indexed by actor slot. actor_RecordHitStats fills only the two player slots, and the guard limit
// in actor_TryBlock reads them.
ActorHitStats actor_HitStats[20];

// Indexed by the victim's type, so callers check for 0 to 84 first. Negative entries take points
// away: killing type 16 costs 250.
const int16_t actor_KillScores[85] = {
    0,    0,   0,   0,   0,   0,    0,    0,    0,    0,   0,   0,   10,  0,   0,   50,  -250, // 0-16
    100,  100, 350, 350, 350, 350,  50,   250,  0,    300, 350, 350, 0,   800, 0,   150, 50,   // 17-33
    1000, 500, 150, 200, 100, 150,  1200, 1400, 1400, 2500, -10, -10, -10, 1000, 100, 150, 100, // 34-50
    1600, 150, 100, 100, 150, 200,  100,  0,    250,  250, 200, 150, 0,   0,   0,   0,   0,    // 51-67
    0,    0,   0,   0,   0,   200,  150,  0,    0,    1200, 100, 0,  0,   0,   0,   0,   0,    // 68-84
};
// Indexed by the class from ComboClass, which clamps to 0 to 7. Classes 0 and 1 pay nothing.
const int16_t actor_ComboScores[8] = {0, 0, 10, 25, 50, 100, 150, 200};

namespace {

// Moves this module plays.
enum : int32_t {
    MOVE_RUN = 2,
    MOVE_JUMP = 4,
    MOVE_STAGGER = 5,
    MOVE_PUSHED = 6,
    MOVE_GET_UP = 14,
    MOVE_BLOCK_START = 15,
    MOVE_BLOCKED = 16,  // 16 to 18
    MOVE_BLOCK_HOLD = 21,
    MOVE_SECOND_JUMP = 22,
    MOVE_DEATH = 23,    // after the move base
    MOVE_REACTION = 33,
    MOVE_BEHIND = 37,
    MOVE_BEHIND_AGAIN = 38,
    MOVE_BEHIND_TURN = 42,
    MOVE_AIR_KNOCKDOWN = 49,  // plus the frame parity
    MOVE_LANDING = 51,
    MOVE_WALL_FALL = 53,
    MOVE_WALL_GET_UP = 59,
    MOVE_LONG_FALL = 76,
    MOVE_LONG_FALL_END = 77,
};

// MoveRecord bytes and flags of hits.
constexpr uint32_t MOVE_REACTING = 0x4000000;
constexpr uint32_t MOVE_LAUNCH = 0x40000000;
constexpr uint32_t MOVE_BLENDED = 0x2000000;
constexpr int16_t MOVE_MARK_FROM_BEHIND = 2048;
constexpr int32_t BEHAVIOUR_AIRBORNE = 6;

// ProjectileType bytes and flags.
constexpr uint16_t SHOT_EXPLODES = 0x40;
constexpr uint16_t SHOT_DEFLECTED = 0x400;
constexpr uint16_t SHOT_UNBLOCKABLE = 0x4000;

constexpr uint32_t POLYGON_HAZARD = 0x100000;
constexpr uint32_t CUTSCENE_ZONE = 0x400;
constexpr int32_t KIND_HOSTILE = 2;
constexpr int32_t KIND_DESTRUCTIBLE = 30;

// Tick spans.
constexpr uint32_t AIR_RECOVERY = 3072;
constexpr uint32_t AIR_DOWN = 7680;
constexpr uint32_t DEATH_DOWN = 10240;
constexpr uint32_t DEATH_EFFECTS_LEAD = 15360;
// actor_KnockDown releases the player once 15360 ticks or fewer remain, so about 61440 ticks after
// dying begins.
constexpr uint32_t PLAYER_DYING = 76800;
constexpr uint32_t GET_UP_WAIT = 15360;
constexpr uint32_t GET_UP_RECOVERY = 20480;
constexpr uint32_t DOWN_CAP = 23040;
constexpr int32_t DEADLY_FALL = 92160;
constexpr int32_t SPARK_COUNTDOWN = 40960;

int8_t ShotHitEffect(const uint8_t* t) { return (int8_t)t[6]; }
uint8_t ShotReaction(const uint8_t* t) { return t[27]; }
uint8_t ShotDamage(const uint8_t* t) { return t[28]; }
uint16_t ShotFlags(const uint8_t* t) { return le_U16(t + 30); }

// The default hit record, filled for each hit that has no attack move.
MoveRecord gDefaultHit;
// The hit being resolved.
const MoveRecord* gHit = &gDefaultHit;
// Null unless the hit comes from a projectile; the reactions use it to tell the two kinds apart.
const uint8_t* gShot = nullptr;

// Overwrites the one shared record, so a second call replaces the hit described before. Each value
// is kept as a byte, and the rest is zeroed so that nothing of the previous hit shows through.
void FillDefaultHit(int32_t damage, int32_t stun, int32_t reaction, int32_t effect)
{
    std::memset(&gDefaultHit, 0, sizeof gDefaultHit);
    gDefaultHit.bytes[24] = (uint8_t)damage;
    gDefaultHit.bytes[25] = (uint8_t)stun;
    gDefaultHit.bytes[26] = (uint8_t)reaction;
    gDefaultHit.bytes[46] = (uint8_t)effect;
}

bool IsPlayer(const ActorRecord* a) { return a->slot == 0 || a->slot == 1; }
// Separate from the ACTOR_BOSS flag: several rules below test both, and neither implies the other.
bool IsBossType(const ActorRecord* a) { return a->type == 9 || a->type == 43; }

// Move n of the actor's table; null past its end.
MoveRecord* Move(ActorRecord* a, int32_t n)
{
    return a->moveTable && n >= 0 && n < a->moveCount ? &a->moveTable[n] : nullptr;
}

// The slot is a pointer to a pointer, and either level may be null, so callers must check the
// result.
MoveRecord* CurrentMoveRecord(const ActorRecord* a)
{
    return a->currentMoveSlot ? *a->currentMoveSlot : nullptr;
}

bool InLaunchMove(const ActorRecord* a)
{
    const MoveRecord* m = CurrentMoveRecord(a);
    return m && (m->flags() & MOVE_LAUNCH);
}

// Starts move n at once; 1 when it started.
int32_t Play(ActorRecord* a, int32_t n)
{
    MoveRecord* m = Move(a, n);
    return m ? anim_Play(a, m) : 0;
}

int32_t Queue(ActorRecord* a, int32_t n)
{
    MoveRecord* m = Move(a, n);
    return m ? anim_QueueMove(a, m) : 0;
}

int32_t* BodyPoint(ActorRecord* a)
{
    BodyRecord* b = body_OfActor(a);
    return b ? &b->positionInt.x : nullptr;
}

int32_t Health(const ActorRecord* a) { return game_GetHealth(a->statRow); }

// An actor without a brain gives -1, which matches neither counted kind, so its death raises no
// counter.
int32_t BrainKind(const ActorRecord* a) { return a->brain ? ai_BrainKind(a->brain) : -1; }

bool UltimateSabre()
{
    return (game_Record.OptionBits & OPTION_ULTIMATE_SABRE) && (UnlockFlags & 0x100);
}

// The tank that a player drives on its level.
bool IsMountActor(const ActorRecord* a) { return TankSlot != 0 && a->slot + 1 == TankSlot; }

// A polygon's flag word: the word at its plane index, as the movement reads
// its slopes and water (the polygon's own word holds its plane index and
// texture info, not its flags).
uint32_t PolygonFlags(const uint8_t* polygon)
{
    PlaneRecord plane{};
    // A null polygon or one without a plane record reads as no flags, so callers may pass a body's
    // polygons unchecked.
    return polygon && world_PlaneRecord(polygon, &plane) ? plane.flags : 0;
}

void SpawnEffect(int32_t n, const int32_t* point)
{
    int32_t count = 0;
    const uint8_t* elements = filesys_EffectElements(n, &count);
    if (elements && point)
        effect_Spawn(elements, count, point, nullptr);
}

void SpawnEffectAtZone(int32_t n, int32_t slot, int32_t zone)
{
    int32_t count = 0;
    if (const uint8_t* elements = filesys_EffectElements(n, &count))
        effect_SpawnAtNode(elements, count, slot, zone);
}

void Vibrate(const ActorRecord* a, int32_t effect)
{
    if (IsPlayer(a))
        pad_StartVibration(a->slot, effect);
}

// Points to the payee with a rising number at the victim in its sabre colour.
void Pay(ActorRecord* payee, ActorRecord* victim, int32_t points, bool rising)
{
    game_AddScore(payee->statRow, points);
    if (!rising || points == 0)
        return;
    static const int16_t kRise[3] = {0, 6, 0};
    // The score is already paid here; a victim without a position for zone 8 only loses the
    // floating number.
    if (const int32_t* at = hitzone_GetPosition(victim->slot, 8))
        effect_SpawnFloatingNumber(points, at, kRise, roster_SabreColour((uint32_t)payee->type), 0);
}

// To a player alone, or halved to both when both have hit the victim.
void PayPlayers(ActorRecord* attacker, ActorRecord* victim, int32_t points)
{
    // Bits 0 and 1 are the two player slots, set by actor_MarkHitByPlayer. Halving drops the
    // remainder: 25 points pay 12 to each player.
    if ((victim->hitByPlayers & 3) == 3) {
        for (int32_t p = 0; p < 2; p++)
            if (ActorRecord* a = actor_GetSlot(p); a && a->slot >= 0)
                Pay(a, victim, points / 2, true);
    } else {
        Pay(attacker, victim, points, true);
    }
}

// The class of the attacker's current combo, as its scores index it.
int32_t ComboClass(ActorRecord* a)
{
    const MoveRecord* m = CurrentMoveRecord(a);
    if (!m || !a->comboTable)
        return 0;
    const int32_t e = m->comboIndex();
    if (e >= a->comboCount || e >= 48)
        return 0;
    // Combo entries are 60 bytes long, with the class as a signed 16-bit value at offset 50. The
    // clamp below keeps it a valid index into actor_ComboScores.
    const int16_t c = le_S16(a->comboTable + 60 * e + 50);
    return c < 0 ? 0 : (c > 7 ? 7 : c);
}

// A part of the model breaks off as debris, thrown sideways by up to side
// and upward by rise.
void ScatterZone(int32_t slot, int32_t zone, int32_t side, int32_t rise)
{
    ModelPart* z = hitzone_Get(slot, zone);
    if (!z)
        return;
    for (int k = 0; k < 3; k++)
        z->debrisPosition[k] = wrap_To16(z->worldPosition[k]);
    // The remainder gives both ends of the range: a side of 32 yields 0 to 64, shifted to -32 to
    // 32.
    z->debrisVelocity[0] = (int16_t)(math_Rand() % (2 * side + 1) - side);
    z->debrisVelocity[1] = (int16_t)rise;
    z->debrisVelocity[2] = (int16_t)(math_Rand() % (2 * side + 1) - side);
    z->debrisTimer = 0;
    z->flags |= PART_DEBRIS;
}

void ClearMark(ActorRecord* v)
{
    // Both fields go together: a shot type left behind would make the next melee contact resolve
    // as a projectile.
    v->contactCount = 0;
    v->hitShotType = nullptr;
}

// Spark countdown of the level-1 hazard, with its copy of the reset pulse.
int32_t gSparkCountdown = 0;
int32_t gSparkPulse = 0;

// The frames without a hit: the stagger meter decays and hazards hurt.
int32_t NoHitFrame(ActorRecord* v)
{
    // The meter falls by a 128th of itself, held between 1 and 32 per frame. At 512 it loses 4 a
    // frame, and below 256 it loses 1, so that a small meter still reaches zero.
    int32_t fall = v->staggerMeter / 128;
    fall = fall > 32 ? 32 : (fall < 1 ? 1 : fall);
    v->staggerMeter = v->staggerMeter > fall ? v->staggerMeter - fall : 0;
    ClearMark(v);
    // Health 255 marks an actor that is harmed neither by the floor here nor by contacts in
    // actor_TakeHit.
    if (!(v->flags & 0x44000601) && Health(v) != 255)
        actor_HazardFloor(v);
    // 1 tells the caller that the stun of an earlier hit is still running.
    return GameClock < v->recoveryTime ? 1 : 0;
}

} // namespace

// Applies the hazard polygon under the actor and answers 1 when it touched one. Level 1 adds
// sparks and level 5 a further 25 health per call; the slow drain applies on whichever level has
// the polygon flag. Health that reaches zero here leads straight to actor_DeathReaction.
int32_t actor_HazardFloor(ActorRecord* v)
{
    BodyRecord* body = body_OfActor(v);
    if (!body)
        return 0;
    const uint8_t level = game_Record.ActiveLevelId;
    const bool underfoot = PolygonFlags(body->floorPolygon) & POLYGON_HAZARD;
    if (underfoot && level == 1) {
        if (LevelResetPulse != gSparkPulse) {
            gSparkPulse = LevelResetPulse;
            LevelResetPulse = 0;
            gSparkCountdown = 0;
        }
        // There is one countdown for all actors, so with two of them on the hazard it loses
        // FrameDelta twice a frame.
        if (gSparkCountdown <= 0) {
            sound_PlayAt(hitzone_GetPosition(v->slot, 6), 3, "lgspark", 0);
            SpawnEffectAtZone(25, v->slot, 6);
            gSparkCountdown = SPARK_COUNTDOWN;
        }
        gSparkCountdown -= FrameDelta;
    }
    if (underfoot && level == 5) {
        game_AddHealth(v->statRow, -25);
        if (v->slot == 0 && (v->type <= 9 || ai_IsPlayableEnemy(v->type)))
            steam_AwardTrophy(32);
        else if (!IsPlayer(v) && v->type > 9 && v->type != 17)
            steam_AwardTrophy(39);
    }
    const bool touched = underfoot || (PolygonFlags(body->groundPolygon) & POLYGON_HAZARD);
    if (!touched)
        return 0;
    // The drain works only on frames of parity 0. An absorbing actor gains 4 instead of losing 2,
    // and an immortal one is left alone.
    if (FrameParity == 0) {
        if (v->flags2 & ACTOR2_ABSORB)
            game_AddHealth(v->statRow, 4);
        else if (!(v->flags2 & ACTOR2_IMMORTAL))
            game_AddHealth(v->statRow, -2);
    }
    if (math_Rand() % 10 == 0)
        SpawnEffect(45, BodyPoint(v));
    // Without a recorded attacker the victim stands in for it, so the reaction gets a non-null
    // actor.
    if (Health(v) <= 0)
        actor_DeathReaction(v, v->attacker ? v->attacker : v);
    return 1;
}

// Resolves the contact marked on the actor for this frame. Answers 1 for a hit that landed, a shot
// that was discarded or a stun still running; 0 for a block, a null actor or a free frame; 1024
// inside a cutscene zone.
int32_t actor_TakeHit(ActorRecord* v)
{
    if (!v)
        return 0;
    // Outside a resolution the reactions read the default record.
    struct Resolving {
        // Runs on each return below, so no early exit can leave gHit on an attack move or gShot on
        // a shot type. The contents of gDefaultHit are not reset and stay as last filled.
        ~Resolving()
        {
            gHit = &gDefaultHit;
            gShot = nullptr;
        }
    } resolving;
    // Leaves before anything is touched, so the contact mark and the stagger meter keep their
    // values through the cutscene.
    if (camera_CurrentZoneFlags() & CUTSCENE_ZONE)
        return 1024;
    // With the victim as its own attacker, nothing below has to test for null.
    ActorRecord* a = v->attacker ? v->attacker : v;
    gShot = (const uint8_t*)v->hitShotType;
    const bool projectile = gShot != nullptr;
    if (projectile) {
        // In a two-player game outside versus mode, a shot from one player does nothing to the
        // other. A player's own shot can still hurt its owner.
        const bool partners = game_Record.PlayerCount == 2 && !game_Record.VersusMode && IsPlayer(v) && IsPlayer(a) &&
                              a != v;
        if ((v->flags & ACTOR_NOT_HITTABLE) || ShotDamage(gShot) == 0 || partners) {
            ClearMark(v);
            return 1;
        }
        FillDefaultHit(ShotDamage(gShot), 16, ShotReaction(gShot), (uint8_t)ShotHitEffect(gShot));
        gHit = &gDefaultHit;
    } else if (v->attackMove) {
        // The attacking move itself serves as the hit, so damage, stun, reaction and effect come
        // from its record. Without one, the fallback is 1 damage and a stun of 16, which is 8192
        // ticks.
        gHit = v->attackMove;
    } else {
        FillDefaultHit(1, 16, MOVE_REACTION, 0);
        gHit = &gDefaultHit;
    }

    // Step 3: an actor left at no health dies through a hit of its own.
    v->healthDelta = 0;
    // Health can run out without a hit. The forged contact sends such an actor through the normal
    // path, so that it reaches the death reaction below; if it is still in recovery the mark is
    // dropped and forged again on a later frame.
    if (Health(v) == 0 && !(v->flags & 0x44000201))
        v->contactCount = 1;
    if (!v->contactCount || (gHit->damage() == 0 && !(a->flags2 & ACTOR2_AURA)) || (v->flags & 0x44000600) ||
        Health(v) == 255)
        return NoHitFrame(v);

    // The low four bits of the reward levels add 2 health each to melee damage against
    // non-players: level 3 costs the victim 6 more. The high four bits serve the guard limit in
    // actor_TryBlock.
    const int32_t bonus = !projectile && a->type >= 0 && a->type <= 5
                              ? 2 * (CharacterProgress[a->type].rewardLevels & 15)
                              : 0;
    // Contacts during recovery are thrown away, not saved up, so one swing that touches over
    // several frames counts once.
    if (GameClock < v->recoveryTime) {
        ClearMark(v);
        return 1;
    }
    // Being hit breaks the victim's own combo: the entered string and its matching flags start
    // over.
    v->comboString[0] = 0;
    if (v->flags & ACTOR_COMBO_LOCKOUT)
        v->flags &= ~(ACTOR_COMBO_LOCKOUT | ACTOR_CHAIN_PENDING | ACTOR_COMBO_MATCHED);

    // Steps 7 to 9: what the hit can do.
    const uint8_t level = game_Record.ActiveLevelId;
    int32_t damage = gHit->damage();
    if ((a->flags2 & ACTOR2_AURA) && !projectile) {
        if (level == 3 && a->type == 35 && IsMountActor(a) && IsPlayer(v)) {
            damage = 0;
        } else if (a->type == 2 || a->type == 3) {
            damage = 0;
            if (a->type == 2)
                game_AddHealth(a->statRow, 2);
        } else if (a->type >= 0 && a->type <= 5) {
            damage = 2;
        }
    }
    if (projectile && !(ShotFlags(gShot) & SHOT_EXPLODES)) {
        // Shots that do not explode hurt non-players half as much again, in byte arithmetic: 10
        // becomes 15, while 171 plus 85 is 256 and wraps to 0.
        if (!IsPlayer(v))
            damage = (uint8_t)(damage + (uint8_t)damage / 2);
    } else if (!IsPlayer(v) && !IsPlayer(a) && v->type != 35 && a->type != 35 && level != 13) {
        // For an exploding shot this zero stands. For melee it counts only in the block attempt,
        // because the health step below reads the move's damage again.
        damage = 0;
    }

    int32_t effect = gHit->hitEffect();
    // Recorded before the block attempt, so the guard pressure tested there already includes this
    // hit. Projectiles add half.
    actor_RecordHitStats(v, projectile ? damage / 2 : damage);
    const bool wasBlocking = (v->flags & ACTOR_BLOCKING) != 0;
    // A block ends the resolution here: no health, score or reaction, only effect 4 or 5 at zone
    // 11.
    if (actor_TryBlock(v, a, damage)) {
        SpawnEffectAtZone(4 + math_Rand() % 2, v->slot, 11);
        ClearMark(v);
        return 0;
    }
    // Hits taken in the open wipe the guard pressure. A guard that was up and gave way keeps it,
    // so blocking goes on failing until a hit lands unguarded.
    if (!wasBlocking && IsPlayer(v))
        actor_ResetHitStats(v->slot);
    if (v->type == 35)
        damage /= 2;

    // Steps 13 and 14: the health it costs, in 64 bits.
    const bool onePlayer = game_Record.PlayerCount != 2;
    int64_t h;
    if (IsPlayer(v)) {
        // The factor works out as tuning / 8, so a tuning of 8 leaves the damage as it is. In a
        // one-player game 10 damage then becomes 10 * 3072 / 4096, which is 7.
        h = (int64_t)v->contactCount * (game_Record.DifficultyTuning[0] * 512) * damage / 4096;
        if (onePlayer)
            h = h * 3072 / 4096;
        v->healthDelta -= (int32_t)h;
    } else {
        if (projectile) {
            h = (int64_t)v->contactCount * damage;
        } else {
            // Melee against non-players starts again from the move's own damage, dropping the
            // adjustments made above for auras and for type 35. This value also feeds the stagger
            // meter and the scores below.
            damage = gHit->damage();
            if (a->type == 3 && (a->flags2 & 0x52) == 0x52)
                damage = 5;
            h = (int64_t)v->contactCount * (game_Record.DifficultyTuning[1] * 512) * damage / 4096;
            // The floor of 75 is applied before the one-player increase, which makes it 75 * 5120
            // / 4096, or 93.
            if (UltimateSabre() && !(v->flags & ACTOR_BOSS) && !IsBossType(v) && h < 75)
                h = 75;
        }
        if (onePlayer)
            h = h * 5120 / 4096;
        v->healthDelta -= (int32_t)h;
        // Subtracted apart from the scaled damage, so neither difficulty nor player count changes
        // the bonus.
        v->healthDelta -= bonus;
        if (IsPlayer(a) && !projectile && v->type < 85)
            PayPlayers(a, v, actor_ComboScores[ComboClass(a)]);
    }

    // Steps 15 to 18: stagger, recovery, the stat row, scores.
    v->staggerMeter += damage * v->contactCount * 16;
    // Stun counts in units of 512 ticks. An aura hit from type 3 uses a fixed 5120, the same as a
    // stun of 10.
    v->recoveryTime = GameClock + ((a->flags2 & ACTOR2_AURA) && a->type == 3 ? 5120u : gHit->stunTime() * 512u);
    // Each point of damage adds 16, so a single contact of 32 damage fills the meter from empty.
    if (v->staggerMeter > 512)
        v->staggerMeter = 512;
    // A loss of 10 turns into a gain of 20, and with recoveryTime at zero the next contact counts
    // at once. The immortal test comes after this one and wins when both flags are set.
    if (v->flags2 & ACTOR2_ABSORB) {
        v->healthDelta = -2 * v->healthDelta;
        v->recoveryTime = 0;
    }
    if (v->flags2 & ACTOR2_IMMORTAL) {
        v->healthDelta = 0;
        v->recoveryTime = 0;
    }
    game_AddHealth(v->statRow, v->healthDelta);
    // Points for the damage itself. Type 9 pays twentyfold with a floating number: 5 damage from
    // one contact gives 100. Other victims pay the plain damage without a number, except type 45
    // and a player's hit on the mount, which pay nothing.
    if (v->type == 9)
        Pay(a, v, damage * v->contactCount * 20, true);
    else if (!(IsMountActor(v) && IsPlayer(a)) && v->type != 45)
        Pay(a, v, v->contactCount * damage, false);
    if (v->opponent)
        v->opponent->staggerMeter = 0;
    // Must come before the kill score so that a kill by the second player to join in is shared.
    // The combo score above was paid with the marks as they stood before this hit.
    actor_MarkHitByPlayer(v, a);

    // Steps 19 and 20: a death, or the reaction.
    if (Health(v) <= 0) {
        if (projectile && a->slot == 0 && (ShotFlags(gShot) & SHOT_EXPLODES))
            steam_AwardTrophy(37);
        // These victims get no death move and no kill score here, only the count.
        // actor_DeathReaction raises the same counter itself, hence the separate branches.
        if ((v->flags & 0xC01) || InLaunchMove(v)) {
            if (BrainKind(v) == KIND_HOSTILE)
                KillCounter++;
        } else {
            if (a->slot == 0) {
                if (projectile && (ShotFlags(gShot) & SHOT_DEFLECTED) && !(ShotFlags(gShot) & SHOT_EXPLODES)) {
                    // The counter is kept by the trophy service, and the award comes on exactly
                    // the fourth kill with a deflected shot.
                    const int32_t n = steam_GetTrophyCounter(2) + 1;
                    steam_SetTrophyCounter(2, n);
                    if (n == 4)
                        steam_AwardTrophy(2);
                }
                if (v->type == 12)
                    steam_AwardTrophy(4);
                else if (v->type == 26)
                    steam_AwardTrophy(33);
                else if (v->type == 35 && (a->flags & ACTOR_NO_CONTROL))
                    steam_AwardTrophy(31);
            }
            actor_DeathReaction(v, a);
            if (IsPlayer(a) && v->type >= 0 && v->type < 85)
                PayPlayers(a, v, actor_KillScores[v->type]);
        }
    } else if (!(v->flags & ACTOR_DOWN) && !(v->flags2 & (ACTOR2_IMMORTAL | ACTOR2_NO_REACTION))) {
        // A victim already in the air is thrown again instead of playing the hit's own reaction.
        // Boss types and bodies that copy a pose take the ordinary knock-back.
        BodyRecord* body = body_OfActor(v);
        const bool airborne = (v->flags & ACTOR_AIRBORNE) || InLaunchMove(v);
        if (airborne && !IsBossType(v) && body && !(body->flags & BODY_COPY_POSE)) {
            const int32_t n = MOVE_AIR_KNOCKDOWN + FrameParity;
            MoveRecord* m = Move(v, n);
            // When the same knockdown is already playing, only its sound repeats; the new launch
            // below is given either way.
            if (m && v->currentMove == n)
                anim_PlayMoveSound(v);
            else
                Play(v, n);
            if (m)
                actor_Launch(v, m->launchSpeed(), m->launchAngle());
            // Each new throw starts its own fall. A fall time carried over could add up to the
            // deadly value that actor_Die tests.
            body->splashGuard = 0;
            body->fallTime = 0;
            v->behaviour = BehaviourTable[BEHAVIOUR_AIRBORNE];
            // Replaces the stun set above with a short one, so the victim can be hit again 3072
            // ticks later, while actionTimer keeps it down for 7680.
            v->recoveryTime = GameClock + AIR_RECOVERY;
            v->actionTimer = GameClock + AIR_DOWN;
            v->staggerMeter = 0;
            v->contactCount = 0;
        } else {
            actor_KnockBack(v, a);
        }
    }

    // Steps 21 to 23: the effect, the vibration, the mark gone.
    if (effect >= filesys_EffectCount)
        effect = 2;
    SpawnEffect(effect, effect == 81 ? BodyPoint(v) : v->hitPoint);
    if (IsPlayer(v)) {
        int32_t n;
        // Vibration grows with damage in bands ending at 5, 10 and 15: 12 damage plays effect 3,
        // and 16 plays effect 12. Shots with hit effect 17 have their own.
        if (projectile && ShotHitEffect(gShot) == 17)
            n = 10;
        else
            n = damage <= 5 ? 1 : damage <= 10 ? 2 : damage <= 15 ? 3 : 12;
        Vibrate(v, n);
    } else if (!a->hitShotType) {
        Vibrate(a, 5);
    }
    // The contact is used up; left in place it would be resolved again once recovery ends.
    ClearMark(v);
    return 1;
}

// Answers 1 when the hit was stopped, after charging the smaller cost of a block. A block is
// either forced by a high stagger meter on certain types, which skips the refusal tests, or comes
// from an actor that is holding its guard and passes them.
int32_t actor_TryBlock(ActorRecord* v, ActorRecord* a, int32_t damage)
{
    if (!v || !a)
        return 0;
    const uint8_t* shot = (const uint8_t*)v->hitShotType;
    ActorRecord* opp = v->opponent;
    bool forced = false;
    if (IsBossType(v) &&
        ((opp && opp->type == 2 && opp->currentMove == 43 && v->staggerMeter > 90) ||
         (opp && (opp->flags2 & ACTOR2_AURA)))) {
        v->staggerMeter = 0;
        forced = true;
    } else if ((IsBossType(v) || v->type == 19 || v->type == 27 || v->type == 34) && v->staggerMeter > 180) {
        // Makes these types defend themselves under pressure. Three hits of 5 damage bring the
        // meter to about 240, so the next is blocked and the meter drops to 15 before that block's
        // own cost is added.
        v->staggerMeter /= 16;
        forced = true;
    }
    if (!forced) {
        if ((v->flags & 0xC11) || (a->flags & ACTOR_NOT_HITTABLE) || ((a->flags & ACTOR_BOSS) && !shot) ||
            (v->flags & ACTOR_NO_BLOCK) || (shot && (ShotFlags(shot) & SHOT_UNBLOCKABLE)) ||
            !(v->flags & ACTOR_BLOCKING))
            return 0;
        if (IsPlayer(v)) {
            // Each guard level adds 5 to the limit, so level 4 gives 148. Pressure is capped at
            // 192, so from level 13, with a limit of 193, the guard no longer breaks.
            const int32_t limit =
                v->type >= 0 && v->type <= 5 ? 128 + 5 * (CharacterProgress[v->type].rewardLevels >> 4) : 128;
            if (actor_HitStats[v->slot].guardPressure > (float)limit)
                return 0;
        } else if (actor_BehindYou(v)) {
            return 0;
        }
    }
    const int32_t n = MOVE_BLOCKED + math_Rand() % 3;
    MoveRecord* m = Move(v, n);
    int32_t started = 0;
    if (m) {
        // A forced block interrupts whatever is playing. An ordinary one must win on priority, and
        // if the move does not start the hit goes through.
        started = forced ? anim_Play(v, m) : anim_PlayIfPriorityAtLeast(v, m);
    }
    bool guarded = true;
    // The block move has already started at this point, so the actor is seen to guard while the
    // hit still lands.
    if (UltimateSabre() && v->type > 5 && !(v->flags & ACTOR_BOSS) && !IsBossType(v))
        guarded = false;
    if (game_Record.ActiveLevelId == 10 && v->type == 43 && ai_IsPlayableEnemy(a->type)) {
        // On this level type 43 stops half of the hits from type 30 and two in three from the
        // other playable enemies.
        const bool allowed = a->type == 30 ? math_Rand() % 2 == 0 : math_Rand() % 3 < 2;
        if (!allowed)
            guarded = false;
    }
    if (!started || !guarded)
        return 0;
    Queue(v, MOVE_BLOCK_HOLD);
    // Half the rate of a hit that lands, so guarding still builds up stagger.
    v->staggerMeter += damage * 8 * v->contactCount;
    // Roughly half the stun: 16 gives 9 units, or 4608 ticks, against 8192 for a landed hit.
    v->recoveryTime = GameClock + (uint32_t)((gHit->stunTime() + 2) / 2) * 512u;
    v->blockedTotal += (damage / 2) * v->contactCount;
    v->contactCount = 0;
    Vibrate(v, 7);
    return 1;
}

void actor_RecordHitStats(ActorRecord* actor, int32_t damage)
{
    if (!actor || !IsPlayer(actor))
        return;
    ActorHitStats& s = actor_HitStats[actor->slot];
    s.time = GameClock;
    s.count = wrap_To16(s.count + 1);
    s.lastDamage = wrap_To16(damage);
    // Damage counts threefold, or fourfold for boss types. Blocked hits of 10 add 30 each: the
    // fourth reaches 120, and the fifth, at 150, breaks the basic limit of 128.
    s.guardPressure += (float)(damage * (IsBossType(actor) ? 4 : 3));
    if (s.guardPressure > 192.0f)
        s.guardPressure = 192.0f;
}

void actor_ResetHitStats(int32_t slot)
{
    if (slot < 0 || slot >= 20)
        return;
    actor_HitStats[slot] = ActorHitStats{GameClock, 0, 0, 0.0f};
}

// Answers the move number negated, and actor_KnockBack turns it back. A hit from behind overrides
// the reaction that the hit asks for, except on boss types.
int32_t actor_PickReaction(ActorRecord* v)
{
    if (actor_BehindYou(v) && !IsBossType(v)) {
        const MoveRecord* m = CurrentMoveRecord(v);
        if (v->currentMove == 13 || (m && m->backHitMarker() == MOVE_MARK_FROM_BEHIND))
            return -MOVE_BEHIND_TURN;
        // Repeated hits from behind switch between 37 and 38. This relies on actor_KnockBack
        // storing the move it played in currentMove.
        return v->currentMove == MOVE_BEHIND ? -MOVE_BEHIND_AGAIN : -MOVE_BEHIND;
    }
    const int32_t r = gHit->reactionMove();
    return -(r ? r : MOVE_REACTION);
}

// Plays the reaction and pushes the victim along; types 35 and 40 react without being pushed. A
// move with the launch flag also throws it into the air.
void actor_KnockBack(ActorRecord* v, ActorRecord* a)
{
    (void)a;
    if (!v)
        return;
    const bool pushable = v->type != 40 && v->type != 35;
    // These actors have a single reaction, and it must beat the priority of the current move. If
    // it does not, there is no push either.
    if (v->flags & ACTOR_NO_BLOCK) {
        MoveRecord* m = Move(v, MOVE_PUSHED);
        if (m && anim_PlayIfPriorityAbove(v, m)) {
            v->currentMove = MOVE_PUSHED;
            if (pushable)
                actor_PushSpeed(v, gHit->launchSpeed(), gHit->launchAngle(), 0);
        }
        return;
    }
    const bool behind = actor_BehindYou(v) && !IsBossType(v);
    const int32_t r = -actor_PickReaction(v);
    // Reaction 1 from a projectile is only a spark at zone 0. The victim keeps its current move.
    if (gShot && r == 1) {
        SpawnEffectAtZone(20, v->slot, 0);
        return;
    }
    if (!Play(v, r))
        return;
    v->currentMove = (int16_t)r;
    if (pushable)
        actor_PushSpeed(v, gHit->launchSpeed(), gHit->launchAngle(), behind ? 1 : 0);
    // Not null here, because Play succeeded with the same number.
    MoveRecord* m = Move(v, r);
    if (m->flags() & MOVE_LAUNCH) {
        actor_Launch(v, m->launchSpeed(), m->launchAngle());
        if (BodyRecord* body = body_OfActor(v)) {
            body->splashGuard = 0;
            body->fallTime = 0;
        }
        // The landing move follows the launch with the airborne behaviour. The slot is written
        // into the move table's record, so it stays changed after this use.
        if (MoveRecord* landing = Move(v, MOVE_LANDING)) {
            landing->setBehaviourSlot(BEHAVIOUR_AIRBORNE);
            anim_QueueMove(v, landing);
        }
    }
}

// Does the bookkeeping of a death once, then plays it in one of two ways: thrown by the hit's
// launch move, or the death move with its blast and debris. It does not touch health.
void actor_DeathReaction(ActorRecord* v, ActorRecord* a)
{
    (void)a;
    if (!v)
        return;
    if (v->type == 10 || v->type == 11 || v->type == 58) {
        game_SetOptionBits(OPTION_PLAYER1_DEAD | OPTION_PLAYER2_DEAD);
        game_SetSecretBit(24);
    }
    if (v->type == 59 && game_Record.ActiveLevelId == 9) {
        level_HangarTargets += 1;
        ai_PlacePlayersAtWarpPoint();
        game_ClearSecretBit(0);
    }
    const int32_t kind = BrainKind(v);
    if (kind == KIND_HOSTILE)
        KillCounter++;
    if (kind == KIND_DESTRUCTIBLE)
        CollectCounter++;
    // Otherwise a move queued earlier would play after the death move.
    anim_FlushQueue(v);

    // Reaction 0 means that the hit names none, though 0 is also a valid move number, so it is
    // tested by itself. A thrown victim returns early, without the down flag or the timer set at
    // the end.
    MoveRecord* launch = Move(v, gHit->reactionMove());
    if (gHit->reactionMove() && launch && (launch->flags() & MOVE_LAUNCH) && !(v->flags & ACTOR_NO_BLOCK)) {
        anim_Play(v, launch);
        actor_Launch(v, launch->launchSpeed(), launch->launchAngle());
        if (BodyRecord* body = body_OfActor(v)) {
            body->splashGuard = 0;
            body->fallTime = 0;
        }
        if (MoveRecord* landing = Move(v, MOVE_LANDING)) {
            landing->setBehaviourSlot(BEHAVIOUR_AIRBORNE);
            anim_QueueMove(v, landing);
        }
        return;
    }

    // No enemy type carries a list of death moves: every death plays the
    // move after its move base.
    const int32_t n = v->moveBase + MOVE_DEATH;
    MoveRecord* death = Move(v, n);
    // If the death move cannot start, the actor is not marked down and no effects are spawned.
    if (!death || !Play(v, n))
        return;
    const int32_t blast = v->type == 35 ? 18 : death->hitEffect();
    // These effects are explosions, so an actor with a brain asks to finish now instead of lying
    // on the ground.
    if (blast == 10 || blast == 11 || blast == 17 || blast == 18) {
        SpawnEffect(blast, BodyPoint(v));
        sound_PlayAt(BodyPoint(v), 0, "explomed", 0);
        if (v->brain)
            ai_BrainRequestFinish(v->brain);
    }
    // The rolls are independent and tried in turn. Type 17 loses zone 7 in 30 percent of deaths
    // and zone 13 in 30 percent of the rest, which is 21 percent overall.
    const bool chance = math_Rand() % 10 < 3;
    if (v->type == 17 && chance) {
        SpawnEffectAtZone(2, v->slot, 7);
        ScatterZone(v->slot, 7, 32, 32);
    } else if ((v->type == 15 || v->type == 17 || (v->type == 26 && !IsPlayer(v))) && math_Rand() % 10 < 3) {
        ScatterZone(v->slot, 13, 24, 24);
    } else if (IsPlayer(v) && (v->type == 15 || v->type == 17) && math_Rand() % 10 < 3) {
        ScatterZone(v->slot, 8, 16, 32);
    } else if (IsPlayer(v) && v->type == 30) {
        hitzone_SetFlags(v->slot, 2, ZONE_LIT);
        hitzone_SetFlags(v->slot, 5, ZONE_LIT);
    }
    // From here actor_KnockDown takes over: it finds the health at zero, marks the actor dying and
    // replaces this timer.
    v->actionTimer = GameClock + DEATH_DOWN;
    death->setFlags(death->flags() | MOVE_REACTING);
    v->flags |= ACTOR_DOWN;
}

// Moves a downed actor on by one frame. Answers 1 while it stays down, and 0 on the frame it
// begins to die or to get up. In the dying state actionTimer is the moment of the end; before that
// it is the earliest moment to rise.
int32_t actor_KnockDown(void* pads, ActorRecord* v)
{
    if (!v)
        return 0;
    const uint32_t now = GameClock;
    if (v->flags & ACTOR_DYING) {
        // A second before the end the player leaves: its shadow and marker
        // end with it, as at every death of a player.
        if (IsPlayer(v) && actor_Present(v) && now + DEATH_EFFECTS_LEAD >= v->actionTimer) {
            actor_Release(v);
            actor_SetPartFlags(v, 0, OBJECT_GONE);
        }
        if (now >= v->actionTimer) {
            if (v->brain) {
                ai_BrainRequestFinish(v->brain);
            } else if (IsPlayer(v)) {
                if (AnimPlayer* p = anim_PlayerOf(v))
                    for (uint16_t& c : p->triggerChannel) {
                        if (c)
                            sound_StopChannel(c);
                        c = 0;
                    }
                game_SetOptionBits(OPTION_PLAYER_DEAD << v->slot);
            }
            v->flags |= ACTOR_DEAD;
        }
        return 1;
    }
    if (Health(v) <= 0) {
        v->flags |= ACTOR_DYING;
        // An actor with a brain lies for the length of its move plus 3072 ticks: a length of 40
        // gives 23552. A player gets the fixed span.
        v->actionTimer = v->brain ? now + (uint32_t)anim_GetLength(v) * 512u + 3072u : now + PLAYER_DYING;
        return 0;
    }
    if (now >= v->recoveryTime && now >= v->actionTimer) {
        v->staggerMeter = 0;
        const uint32_t pressed = pads ? ((const uint32_t*)pads)[0] : 0;
        // A newly pressed button raises the actor as soon as both timers have passed. Without one,
        // or with null pads, it waits another 15360 ticks.
        if (v->currentMove != MOVE_GET_UP && (now >= v->actionTimer + GET_UP_WAIT || pressed)) {
            MoveRecord* m = Move(v, MOVE_GET_UP);
            if (m && Play(v, MOVE_GET_UP)) {
                v->flags &= ~(ACTOR_DOWN | ACTOR_NOT_HITTABLE);
                m->setFlags(m->flags() | MOVE_BLENDED);
                v->actionTimer = 0;
                // Since actor_TakeHit drops contacts during recovery, the actor cannot be hit for
                // 20480 ticks while it rises.
                v->recoveryTime = now + GET_UP_RECOVERY;
                return 0;
            }
        }
    }
    // A downed actor never waits more than 90 frames to get up. The span is
    // signed: a time already past is never pulled forward.
    if ((int32_t)((v->actionTimer - now) & ~511u) > 23551)
        v->actionTimer = now + DOWN_CAP;
    return 1;
}

// Ends a fall. A long enough one kills, except for boss types; then the landing is chosen from
// what the actor was doing, and the airborne flag is cleared even when no move could start.
void actor_Die(ActorRecord* v)
{
    if (!v)
        return;
    BodyRecord* body = body_OfActor(v);
    if (!IsBossType(v) && body && body->fallTime >= DEADLY_FALL) {
        // The loss of 255 is meant to empty the row, and the answer is the health left. The kill
        // is counted here because this path does not go through actor_DeathReaction.
        if (game_AddHealth(v->statRow, -255) <= 0) {
            if (v->slot == 0)
                steam_AwardTrophy(3);
            if (BrainKind(v) == KIND_HOSTILE)
                KillCounter++;
        }
    }
    if (body) {
        body->splashGuard = 0;
        body->fallTime = 0;
    }
    // Boss types, jumpers and living actors that attack in the air land on their feet. Other falls
    // end in the knockdown or in the end of the long fall.
    const bool stagger = IsBossType(v) || v->currentMove == MOVE_JUMP || v->currentMove == MOVE_SECOND_JUMP ||
                         ((v->flags & ACTOR_AIRBORNE) && (v->flags & ACTOR_ATTACKING) && Health(v) > 0);
    if (v->flags & ACTOR_NO_BLOCK) {
        Play(v, MOVE_STAGGER);
    } else if (stagger) {
        Play(v, (v->flags & ACTOR_RUNNING) ? MOVE_RUN : MOVE_STAGGER);
    } else if (v->currentMove == MOVE_LONG_FALL) {
        Play(v, MOVE_LONG_FALL_END);
    } else if (Play(v, MOVE_WALL_FALL)) {
        // Getting up is queued behind the fall, while the down flag hands the actor to
        // actor_KnockDown.
        Queue(v, MOVE_WALL_GET_UP);
        v->actionTimer = GameClock + AIR_DOWN;
        v->flags |= ACTOR_DOWN;
    }
    v->flags &= ~ACTOR_AIRBORNE;
}

// Judges by the actor's opponent, which need not be the one who struck. Without an opponent the
// answer is 0.
int32_t actor_BehindYou(ActorRecord* actor)
{
    if (!actor || !actor->opponent)
        return 0;
    const int32_t d = actor_HeadingTo(actor, actor->opponent) - actor_GetHeading(actor);
    // A full turn is 4096, and the test accepts differences from 1537 to 2559, about 45 degrees
    // either side of straight behind. An opponent directly behind gives 2048 - 1537 = 511 and
    // passes; one at the side gives 1024 - 1537, which wraps to 3583 and fails.
    const int32_t off = (int32_t)(((uint32_t)(d < 0 ? -(int64_t)d : d) - 1537u) & 4095u);
    return off <= 1022 ? 1 : 0;
}

void actor_SpawnHitEffect(ActorRecord* v)
{
    if (!v)
        return;
    // Outside a resolution gHit is the default record, so an actor without an attack move gets the
    // effect last filled in there.
    const MoveRecord* m = v->attackMove ? v->attackMove : gHit;
    int32_t effect = m->hitEffect();
    if (effect >= filesys_EffectCount)
        effect = 2;
    SpawnEffect(effect, effect == 81 ? BodyPoint(v) : v->hitPoint);
}

void actor_MarkHitByPlayer(ActorRecord* v, ActorRecord* a)
{
    if (!v || !a || (v->flags & ACTOR_NOT_HITTABLE) || (a->flags & ACTOR_NOT_HITTABLE))
        return;
    // Non-players are marked as well, though PayPlayers reads only the lowest two bits. The range
    // check keeps the shift within 32 bits.
    if (a->slot >= 0 && a->slot < 32)
        v->hitByPlayers |= 1u << a->slot;
}
