// Hits, blocks, damage and reactions: the victim's own resolution of the
// marks that the hit tests leave (contact count, attacker, projectile type),
// the knock-downs, get-ups and deaths that follow, and the hazards of the
// frames without a hit.
#pragma once

#include "types.h"

#include <cstdint>

// Actor flags of hits and reactions (the flags word of ActorRecord; those of
// the combo input are in combo.h).
constexpr uint32_t ACTOR_BLOCKING = 0x20;
constexpr uint32_t ACTOR_RUNNING = 0x100;
constexpr uint32_t ACTOR_DOWN = 0x400;
constexpr uint32_t ACTOR_NOT_HITTABLE = 0x800;
constexpr uint32_t ACTOR_CLASH = 0x4000;
constexpr uint32_t ACTOR_NO_BLOCK = 0x8000;
constexpr uint32_t ACTOR_SWEEPING = 0x10000;
// Second flags of hits.
constexpr uint32_t ACTOR2_ABSORB = 0x1;   // damage heals twice its amount
constexpr uint32_t ACTOR2_REFLECT = 0x2;
constexpr uint32_t ACTOR2_NO_REACTION = 0x20;
constexpr uint32_t ACTOR2_AURA = 0x40;    // a force aura touches

// The hit statistics of one actor (12 bytes; written for the players).
struct ActorHitStats {
    uint32_t time;        // GameClock of the last hit
    int16_t count;
    int16_t lastDamage;
    float guardPressure;  // 0..192; the actor update lowers it every frame
};
static_assert(sizeof(ActorHitStats) == 12, "hit statistics are 12 bytes");
extern ActorHitStats actor_HitStats[20];

// Kill score by victim type 0..84, combo score by combo class 0..7.
extern const int16_t actor_KillScores[85];
extern const int16_t actor_ComboScores[8];

// The resolution of the victim's marks in its control step: 0 after a
// blocked hit, 1 after a resolved or refused hit, 1024 in a cutscene camera
// zone; without a mark 1 while its recovery time lies ahead, else 0.
int32_t actor_TakeHit(ActorRecord* actor);
// 1 when the victim blocked the hit of the given damage.
int32_t actor_TryBlock(ActorRecord* victim, ActorRecord* attacker, int32_t damage);
void actor_RecordHitStats(ActorRecord* actor, int32_t damage);
// A player's hit statistics back to none (at a restart).
void actor_ResetHitStats(int32_t slot);
// The reaction move of a hit that does not kill.
void actor_KnockBack(ActorRecord* victim, ActorRecord* attacker);
// The death reaction of a lethal hit or a hazard death.
void actor_DeathReaction(ActorRecord* victim, ActorRecord* attacker);
// While the actor is down: dying, getting up; 1 while it stays down.
int32_t actor_KnockDown(void* pads, ActorRecord* actor);
// Death or stagger after a wall or ground contact.
void actor_Die(ActorRecord* actor);
// 1 when the actor's opponent lies 1,537 to 2,559 units off its heading.
int32_t actor_BehindYou(ActorRecord* actor);

// Older single steps of the hit resolution; nothing calls them.
void actor_SpawnHitEffect(ActorRecord* actor);
int32_t actor_PickReaction(ActorRecord* actor);
int32_t actor_HazardFloor(ActorRecord* actor);
void actor_MarkHitByPlayer(ActorRecord* victim, ActorRecord* attacker);
