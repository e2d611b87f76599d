#include "pending/pending.h"

#include <cstring>
#include <initializer_list>

#include "actor.h"
#include "combo.h"
#include "game.h"
#include "hitzone.h"
#include "ai.h"
#include "body.h"
#include "powerup.h"
#include "filesys.h"
#include "loader.h"
#include "maths.h"
#include "host/sound.h"
#include "frontend/front.h"
#include "frontend/lang.h"
#include "wHook.h"



PENDING_DEF int32_t TankDriverSlot = 0;
#include "heap.h"
#include "shot.h"

#include "actor.h"
#include "body.h"
// The frame's work of later modules: nothing happens yet.
#include "force.h"
#include "level.h"
#include "roster.h"
#include "shot.h"
#include "vehicle.h"
PENDING_DEF void vehicle_CopyRiderPose(int32_t) {}
PENDING_DEF void vehicle_StreetsEnding() {}
PENDING_DEF void actor_MarkNearestKind76(const int32_t*) {}
PENDING_DEF void level_UpdateCore() {}

// The behaviour callbacks of later modules: each answers "go on".
#define PENDING_BEHAVIOUR(name) \
    PENDING_DEF int32_t name(void*, ActorRecord*) { return 0; }
<<<<<<< HEAD
PENDING_BEHAVIOUR(roster_FireCharacterShots)
PENDING_BEHAVIOUR(vehicle_TankDrive)
PENDING_BEHAVIOUR(vehicle_PlatformRide)
PENDING_BEHAVIOUR(roster_SabreZoneCallback)
=======
PENDING_BEHAVIOUR(force_FireMoveShots)
PENDING_BEHAVIOUR(force_GrabTarget)
PENDING_BEHAVIOUR(force_BodyShotA)
PENDING_BEHAVIOUR(force_BodyShotB)
PENDING_BEHAVIOUR(force_BeamWithCollision)
PENDING_BEHAVIOUR(vehicle_TankDrive)
PENDING_BEHAVIOUR(vehicle_PlatformRide)
PENDING_BEHAVIOUR(ai_NullBrain)
PENDING_BEHAVIOUR(ai_RidingBeastBrain)
PENDING_BEHAVIOUR(ai_MercenaryBrain)
>>>>>>> main
PENDING_BEHAVIOUR(vehicle_SpinBlades)
PENDING_BEHAVIOUR(vehicle_TurretAim)
#undef PENDING_BEHAVIOUR

<<<<<<< HEAD
PENDING_DEF void game_CheckDeaths() {}

=======
// The script interpreter and the group attacks: no brain thinks or attacks
// in a group yet.
PENDING_DEF void ai_ClearGroupList() {}
PENDING_DEF void ai_CoordinateGroupAttack() {}


#include "ai_script.h"
// The group attack: nothing yet.
PENDING_DEF int32_t ai_ScriptGroupAttack(AiBrain*, const int32_t*) { return 0; }
>>>>>>> main
