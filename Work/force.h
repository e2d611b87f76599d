// Special moves, force powers and the enemies' scripted move behaviours.
#pragma once

#include "types.h"

#include <cstdint>

struct AnimPlayer;
struct EffectObject;

// One special of a character: its move (negative: the second move set,
// |m| + 59), up to three queued follow-ups (0 ends the list) and the kind
// of set-up.
struct ForceMoveEntry {
    int16_t move;
    int16_t followUps[3];
    int32_t kind;
};
static_assert(sizeof(ForceMoveEntry) == 12, "a force-move entry is 12 bytes");
// Rows by character type 0..8 (any other type uses row 7); entries by
// button 0x10, 0x80, 0x20, 0x40.
constexpr int32_t FORCE_MOVE_ROWS = 9;
extern const ForceMoveEntry ForceMoveTable[FORCE_MOVE_ROWS][4];

// Per actor slot, the animation player its last blaster special started on
// (a type 30 moves it on as it fires).
extern AnimPlayer* force_BlasterPlayer[20];
// The objects of each actor's timed field ring.
constexpr int32_t FORCE_RING_OBJECTS = 8;
extern EffectObject* force_FieldRing[20][FORCE_RING_OBJECTS];
// Level start, as the small-block heap is emptied: every ring is forgotten.
void force_ForgetFieldRings();
// How far the lightning beam reaches before it meets the level.
constexpr int32_t FORCE_BEAM_LENGTH = 2048;

// Whether a beam from s to e passes within the body radius of v's zone 0
// (false without the zone or the body).
bool force_BeamTouches(ActorRecord* v, const FixedVec3* s, const FixedVec3* e);

// Holding force with an attack: non-zero when a special started (control
// then ends for the frame).
int32_t force_ShouldFireCallback(void* pads, ActorRecord* actor);
// Runs the entry's set-up and starts its move with its follow-ups queued:
// 1 when the move started.
int32_t force_StartForceMove(const ForceMoveEntry* entry, ActorRecord* actor);
// Behaviour callbacks: (pad pair, actor) -> 0 go on, 1 done, -1 stop.
int32_t force_FireMoveShots(void* pads, ActorRecord* actor);
int32_t force_GrabTarget(void* pads, ActorRecord* actor);
int32_t force_LedgeHang(void* pads, ActorRecord* actor);
int32_t force_MoveSparks(void* pads, ActorRecord* actor);
int32_t force_ThrowEnd(void* pads, ActorRecord* actor);
int32_t force_HoldDrain(void* pads, ActorRecord* actor);
int32_t force_LimbGlowTrails(void* pads, ActorRecord* actor);
int32_t force_GuardDrain(void* pads, ActorRecord* actor);
int32_t force_TimedAura(void* pads, ActorRecord* actor);
int32_t force_FireHandShots(void* pads, ActorRecord* actor);
int32_t force_HealSelf(void* pads, ActorRecord* actor);
int32_t force_PushArea(void* pads, ActorRecord* actor);
int32_t force_ThrowAtTarget(void* pads, ActorRecord* actor);
int32_t force_TwinShots(void* pads, ActorRecord* actor);
int32_t force_ReflectCallBack(void* pads, ActorRecord* actor);
int32_t force_BodyBlast(void* pads, ActorRecord* actor);
int32_t force_SabreSpin(void* pads, ActorRecord* actor);
int32_t force_SabreThrow(void* pads, ActorRecord* actor);
int32_t force_SabreSweep(void* pads, ActorRecord* actor);
int32_t force_TimedField(void* pads, ActorRecord* actor);
int32_t force_TimedStomp(void* pads, ActorRecord* actor);
int32_t force_FireBlaster(void* pads, ActorRecord* actor);
int32_t force_LightningBeam(void* pads, ActorRecord* actor);
int32_t force_FireAimedShot(void* pads, ActorRecord* actor);
int32_t force_BodyShotA(void* pads, ActorRecord* actor);
int32_t force_BodyShotB(void* pads, ActorRecord* actor);
int32_t force_BeamWithCollision(void* pads, ActorRecord* actor);
