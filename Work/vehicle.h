// Vehicles and moving hazards: the flying platform, the tank and its
// turret, the spinning blades, and the streets ending.
#pragma once

#include "types.h"

#include <cstdint>

struct ModelPart;

// Behaviour callbacks: (pad pair, actor) -> 0 go on, 1 done, -1 stop.
// The tank answers 1 once nobody rides it; the others never finish.
int32_t vehicle_TankDrive(void* pads, ActorRecord* actor);
int32_t vehicle_PlatformRide(void* pads, ActorRecord* actor);
int32_t vehicle_SpinBlades(void* pads, ActorRecord* actor);
int32_t vehicle_TurretAim(void* pads, ActorRecord* actor);
// A riding player's body takes the pose of the body it rides (flag 0x20).
void vehicle_CopyRiderPose(int32_t player);
// The streets ending's countdown, at the end of the body update.
void vehicle_StreetsEnding();

// Stops the spinning blades nearest the point.
void actor_MarkNearestKind76(const int32_t point[3]);
// Turns the zone's yaw back toward 0 by at most 4 a call. Nothing calls it.
void vehicle_ClampSteering(ModelPart* zone);
// A dying player leaves the tank it rides: its seat empties, its remount
// waits a second, and the tank's brain forgets it.
void vehicle_DropRider(ActorRecord* actor);

// The mount state. Per player: slot + 1 of the flying platform ridden (0
// none); the channel of the platform's steady sound (0 none); the time left
// of the streets ending (0 not running).
extern int32_t PlatformRider[2];
// Per rider: pitch, a yaw value that is only copied, roll, spare.
struct PlatformAngles {
    int16_t pitch, yaw, roll, spare;
};
extern PlatformAngles PlatformState[2];
extern uint32_t PlatformShotClock[2];  // GameClock of the last double shot
extern int16_t PlatformSound;
// Slot + 1 of the tank being driven, 0 none: set every frame the tank
// behaviour runs with a rider. The turret aims at it; the animation players
// and the hits read it.
extern int32_t TankSlot;
// The tank's seats: 0 the driver, 1 the gunner.
extern ActorRecord* TankSeats[2];
extern int32_t TankSpeed;
extern ActorRecord* TankTargets[2];  // the side guns' targets
extern int32_t TankTimers[4];        // retarget, spare, side gun, mortar
extern int16_t TankSounds[2];        // engine and turret channels
// Per seat: 1 after a dismount until the jump button is released.
extern int32_t DismountLatch[2];
// Per player: ticks before it may mount again; the AI counts it down.
extern int32_t MountCooldown[2];
constexpr int32_t MOUNT_COOLDOWN = 0x1E000;
extern int32_t StreetsCountdown;
