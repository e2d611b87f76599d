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



PENDING_DEF void ai_SetupEnemyType(ActorRecord*) {}
#include "heap.h"
#include "shot.h"

#include "actor.h"
#include "body.h"
PENDING_DEF int16_t FixedCameraTarget[3];
// The frame's work of later modules: nothing happens yet.
#include "force.h"
#include "level.h"
#include "roster.h"
#include "shot.h"
#include "vehicle.h"

// The behaviour callbacks of later modules: each answers "go on".
#define PENDING_BEHAVIOUR(name) \
    PENDING_DEF int32_t name(void*, ActorRecord*) { return 0; }
PENDING_BEHAVIOUR(force_FireMoveShots)
PENDING_BEHAVIOUR(force_GrabTarget)
PENDING_BEHAVIOUR(force_BodyShotA)
PENDING_BEHAVIOUR(force_BodyShotB)
PENDING_BEHAVIOUR(force_BeamWithCollision)
PENDING_BEHAVIOUR(ai_NullBrain)
PENDING_BEHAVIOUR(ai_RidingBeastBrain)
PENDING_BEHAVIOUR(ai_MercenaryBrain)
PENDING_BEHAVIOUR(ai_BossBrain)
PENDING_BEHAVIOUR(ai_CompanionBrain)
PENDING_BEHAVIOUR(ai_WormBrain)
PENDING_BEHAVIOUR(ai_RobotFighterBrain)
PENDING_BEHAVIOUR(ai_DesertBeastBrain)
PENDING_BEHAVIOUR(ai_LoaderRobotBrain)
PENDING_BEHAVIOUR(ai_TroopTransportBrain)
PENDING_BEHAVIOUR(ai_RespawnOnlyBrain)
PENDING_BEHAVIOUR(ai_GunTurretBrain)
PENDING_BEHAVIOUR(ai_PitCreatureBrain)
#undef PENDING_BEHAVIOUR

// The script interpreter and the group attacks: no brain thinks or attacks
// in a group yet.
PENDING_DEF void ai_ClearGroupList() {}
PENDING_DEF void ai_CoordinateGroupAttack() {}


#include "ai_script.h"
// The group attack: nothing yet.
PENDING_DEF int32_t ai_ScriptGroupAttack(AiBrain*, const int32_t*) { return 0; }
