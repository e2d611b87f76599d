// Vehicles and moving hazards.
#pragma once

#include "types.h"

#include <cstdint>

// Behaviour callbacks: (pad pair, actor) -> 0 go on, 1 done, -1 stop.
int32_t vehicle_TankDrive(void* pads, ActorRecord* actor);
int32_t vehicle_PlatformRide(void* pads, ActorRecord* actor);
int32_t vehicle_SpinBlades(void* pads, ActorRecord* actor);
int32_t vehicle_TurretAim(void* pads, ActorRecord* actor);
// A riding player's body takes the pose of the body it rides (flag 0x20).
void vehicle_CopyRiderPose(int32_t player);
// The streets ending's countdown, at the end of the body update.
void vehicle_StreetsEnding();

// Takes a killed player off the vehicle it rides: its seat empties, its
// remount waits a second and the vehicle's brain forgets it.
void vehicle_DropRider(ActorRecord* actor);
// Stops the spinning blades nearest the point.
void actor_MarkNearestKind76(const int32_t point[3]);
// Per player: slot + 1 of the flying platform ridden (0 none); the channel
// of the platform's steady sound (0 none); the time left of the streets
// ending (0 not running).
extern int32_t PlatformRider[2];
extern int16_t PlatformSound;
extern int32_t StreetsCountdown;
