// Hit zones: the model parts of an actor that blows can strike. Each actor
// slot has a row of 32 zone pointers into its model instance's parts; the
// zones give positions for effects and shots, flags for the blade and the
// power-ups, and the sabre-against-body sweep that marks a victim.
#pragma once

#include <cstdint>

struct ActorRecord;
struct ModelPart;
struct Projectile;

constexpr int HITZONE_ROWS = 20;
constexpr int HITZONE_ZONES = 32;

// Part ids: the zone number in the low 12 bits; a part with a bit of
// HITZONE_REGISTER is a zone; HITZONE_NONE is no zone at all.
constexpr int32_t HITZONE_NUMBER_MASK = 0xfff;
constexpr int32_t HITZONE_REGISTER = 0x3000;
constexpr int32_t HITZONE_NONE = -1;

// Zone flags.
constexpr uint32_t ZONE_ACTIVE = 0x1;       // the blade swings: gates the sweep
constexpr uint32_t ZONE_HELD = 0x2;
constexpr uint32_t ZONE_HIDDEN = 0x4;
constexpr uint32_t ZONE_AI_FLAG = 0x10;
constexpr uint32_t ZONE_DETACHED = 0x20;    // a thrown blade
constexpr uint32_t ZONE_HIT = 0x20000;      // struck this frame
constexpr uint32_t ZONE_GLOW = 0x400000;
constexpr uint32_t ZONE_OFFSET_SET = 0x800000;
constexpr uint32_t ZONE_SECOND_OFFSET_SET = 0x1000000;
constexpr uint32_t ZONE_LIT = 0x4000000;

// One entry of an actor's collision-sphere list: the radius, the zone it
// sits on and the zone whose active flag gates it (255: its own).
struct CollisionEntry {
    int16_t radius;
    uint8_t zone;
    uint8_t control;
};
static_assert(sizeof(CollisionEntry) == 4, "a collision entry is 4 bytes");
constexpr uint8_t COLLISION_OWN_ZONE = 255;

// The rows: slot, zone number; null where the actor has no such zone.
extern ModelPart* HitZoneTable[HITZONE_ROWS][HITZONE_ZONES];

// What registering a part of this id does to a row that holds the zones of
// heldMask (bit n: zone n is there): 1 the part becomes zone id & 0xfff,
// 0 nothing changes, -1 the id cannot be placed.
int32_t hitzone_CheckId(int32_t id, uint32_t heldMask);
// Registers a prepared part of slot's model under its zone number; an id
// that cannot be placed ends the process. Slots outside 0..19 are ignored.
void hitzone_Register(int32_t slot, ModelPart* part);
// Empties the zone rows of all 20 actor slots (level start).
void hitzone_ClearAll();
// Empties one row; slots outside 0..19 are ignored.
void hitzone_ClearActor(int32_t slot);

// Every query answers null (and every change does nothing) for a slot
// outside 0..19, a zone number (low 12 bits) of 32 or more, or a missing
// zone.
ModelPart* hitzone_Get(int32_t slot, int32_t zone);
// The zone's world position; zone 0's when the zone is missing and is not
// zone 0 itself.
int32_t* hitzone_GetPosition(int32_t slot, int32_t zone);
// The zone's motion over the last frame.
int16_t* hitzone_GetParams(int32_t slot, int32_t zone);
int16_t* hitzone_GetBaseOffset(int32_t slot, int32_t zone);
int16_t* hitzone_GetOffsetPtr(int32_t slot, int32_t zone);
void hitzone_CopySecondOffset(int32_t slot, int32_t zone, int16_t out[3]);
// The three parameter words.
int16_t* hitzone_GetParamWords(int32_t slot, int32_t zone);
// Clears the first and the third parameter word.
void hitzone_ClearParamWords(int32_t slot, int32_t zone);
// The three parameter words := the low halves of the values.
void hitzone_SetParamWords(int32_t slot, int32_t zone, const int32_t values[3]);

// The zone's three size words set to one value.
void hitzone_SetSizes(int32_t slot, int32_t zone, uint32_t size);
// The zone's flag word: OR in, clear, test (answers flags & mask).
void hitzone_SetFlags(int32_t slot, int32_t zone, uint32_t bits);
void hitzone_ClearFlags(int32_t slot, int32_t zone, uint32_t bits);
uint32_t hitzone_TestFlags(int32_t slot, int32_t zone, uint32_t mask);
uint32_t hitzone_IsHeld(int32_t slot, int32_t zone);
uint32_t hitzone_IsActive(int32_t slot, int32_t zone);
uint32_t hitzone_IsFlag10(int32_t slot, int32_t zone);

// Set or add the offset (flag 0x800000) or the second offset (0x1000000).
void hitzone_SetOffset(int32_t slot, int32_t zone, int16_t x, int16_t y, int16_t z);
void hitzone_AddOffset(int32_t slot, int32_t zone, int16_t x, int16_t y, int16_t z);
void hitzone_SetSecondOffset(int32_t slot, int32_t zone, int16_t x, int16_t y, int16_t z);
void hitzone_AddSecondOffset(int32_t slot, int32_t zone, int16_t x, int16_t y, int16_t z);
void hitzone_SetValue(int32_t slot, int32_t zone, int16_t value);

// The contact of one attacker's sword against a victim: non-zero when an
// active zone of the attacker struck it (the victim is marked, not hurt).
int32_t hitzone_SweepActor(ActorRecord* attacker, ActorRecord* victim);
// One attacker entry against every entry of the victim: 1 on a hit.
int32_t hitzone_SabreVsBody(ActorRecord* attacker, const CollisionEntry* entry, ActorRecord* victim);

// The projectile against its candidate (its target field): 0 no hit, 1 a
// hit (the victim is marked by the caller), -1 sent back by a block or the
// reflect power (fired again with the victim as its owner).
int32_t hitzone_ShotVsBody(Projectile* shot);

// 1 when a - offsetA lies strictly inside the box spanned by b - offsetB
// and b - offsetA, grown by margin on every axis. Nothing calls it.
int32_t hitzone_PointsInBox(const int32_t a[3], const int16_t offsetA[3], const int32_t b[3],
                            const int16_t offsetB[3], int32_t margin);
// The positions and motion words of two zones; answers the second zone's
// motion (null when it is missing). Nothing calls it.
int16_t* hitzone_TouchBoth(int32_t slot, int32_t zone1, int32_t zone2);
