// Special moves, force powers and the enemies' scripted move behaviours.
#pragma once

#include "types.h"

#include <cstdint>

// Holding force with an attack: non-zero when a special started (control
// then ends for the frame).
int32_t force_ShouldFireCallback(void* pads, ActorRecord* actor);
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
