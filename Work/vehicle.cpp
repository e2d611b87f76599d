// The mount state of the vehicles, and a rider's drop when it dies.
#include "vehicle.h"

#include "actor.h"
#include "ai.h"
#include "game.h"

int32_t PlatformRider[2];
PlatformAngles PlatformState[2];
uint32_t PlatformShotClock[2];
int16_t PlatformSound;
ActorRecord* TankSeats[2];
int32_t TankSpeed;
ActorRecord* TankTargets[2];
int32_t TankTimers[4];
int16_t TankSounds[2];
int32_t DismountLatch[2];
int32_t MountCooldown[2];
int32_t StreetsCountdown;

void vehicle_DropRider(ActorRecord* actor)
{
    if (!actor || actor->slot < 0 || actor->slot > 1 || TankDriverSlot == 0)
        return;
    for (ActorRecord*& seat : TankSeats) {
        if (seat != actor)
            continue;
        seat = nullptr;
        MountCooldown[actor->slot] = MOUNT_COOLDOWN;
        ActorRecord* tank = actor_GetSlot(TankDriverSlot - 1);
        TankDriverSlot = 0;
        if (tank && tank->brain)
            ((AiBrain*)tank->brain)->placementFlags &= ~(PLACEMENT_STEERED_BY_PLAYER0 << actor->slot);
        return;
    }
}
