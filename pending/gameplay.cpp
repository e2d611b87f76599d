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

PENDING_DEF float level_TextureScroll[2] = {0.0f, 0.0f};

PENDING_DEF void level_LoadBeltTexture(int32_t) {}

PENDING_DEF int32_t TankDriverSlot = 0;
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
PENDING_DEF void game_DrawHud() {}
PENDING_DEF void actor_DrawSabres() {}
PENDING_DEF void actor_DrawHealthBar(ActorRecord*) {}
PENDING_DEF void vehicle_CopyRiderPose(int32_t) {}
PENDING_DEF void vehicle_StreetsEnding() {}
PENDING_DEF void actor_MarkNearestKind76(const int32_t*) {}
PENDING_DEF void level_UpdateGuildShip() {}
PENDING_DEF void level_UpdateMarsh() {}
PENDING_DEF void level_UpdateCapital() {}
PENDING_DEF void level_UpdatePalace() {}
PENDING_DEF void level_UpdateDesert() {}
PENDING_DEF void level_UpdateCity1() {}
PENDING_DEF void level_UpdateRuins() {}
PENDING_DEF void level_UpdateHangar() {}
PENDING_DEF void level_UpdateCore() {}
PENDING_DEF void level_UpdateMini1(int32_t, int32_t) {}
PENDING_DEF void level_UpdateMini2() {}
PENDING_DEF void level_UpdateMini3() {}
PENDING_DEF void level_UpdateChallenge(int32_t, int32_t, int32_t) {}
PENDING_DEF void level_UpdateArena() {}
// The player's death bit alone.
PENDING_DEF void level_KillPlayer(ActorRecord* actor, int32_t)
{
    if (actor && actor->slot >= 0 && actor->slot <= 1)
        game_Record.OptionBits |= 0x20u << actor->slot;
}
// The level in play becomes LevelId's, loaded, its actors respawned.
PENDING_DEF void game_SpawnPlayers()
{
    game_Record.ActiveLevelId = LevelId;
    loader_LoadLevel();
    actor_ResetDistanceCache();
    actor_RespawnAll();
}

// The behaviour callbacks of later modules: each answers "go on".
#define PENDING_BEHAVIOUR(name) \
    PENDING_DEF int32_t name(void*, ActorRecord*) { return 0; }
PENDING_BEHAVIOUR(force_FireMoveShots)
PENDING_BEHAVIOUR(force_GrabTarget)
PENDING_BEHAVIOUR(roster_FireCharacterShots)
PENDING_BEHAVIOUR(force_BodyShotA)
PENDING_BEHAVIOUR(force_BodyShotB)
PENDING_BEHAVIOUR(force_BeamWithCollision)
PENDING_BEHAVIOUR(vehicle_TankDrive)
PENDING_BEHAVIOUR(vehicle_PlatformRide)
PENDING_BEHAVIOUR(roster_SabreZoneCallback)
PENDING_BEHAVIOUR(ai_NullBrain)
PENDING_BEHAVIOUR(ai_RidingBeastBrain)
PENDING_BEHAVIOUR(ai_MercenaryBrain)
PENDING_BEHAVIOUR(vehicle_SpinBlades)
PENDING_BEHAVIOUR(ai_BossBrain)
PENDING_BEHAVIOUR(ai_CompanionBrain)
PENDING_BEHAVIOUR(ai_WormBrain)
PENDING_BEHAVIOUR(ai_RobotFighterBrain)
PENDING_BEHAVIOUR(ai_DesertBeastBrain)
PENDING_BEHAVIOUR(ai_LoaderRobotBrain)
PENDING_BEHAVIOUR(ai_TroopTransportBrain)
PENDING_BEHAVIOUR(ai_RespawnOnlyBrain)
PENDING_BEHAVIOUR(vehicle_TurretAim)
PENDING_BEHAVIOUR(ai_GunTurretBrain)
PENDING_BEHAVIOUR(ai_PitCreatureBrain)
#undef PENDING_BEHAVIOUR

PENDING_DEF void game_CheckDeaths() {}


// The script interpreter and the group attacks: no brain thinks or attacks
// in a group yet.
PENDING_DEF void ai_ClearGroupList() {}
PENDING_DEF void ai_CoordinateGroupAttack() {}

// What the hits call of later modules: the challenge counters.
PENDING_DEF int32_t KillCounter = 0;
PENDING_DEF int32_t CollectCounter = 0;

#include "ai_script.h"
// The group attack, the message box and the guild ship's volley: nothing yet.
PENDING_DEF int32_t ai_ScriptGroupAttack(AiBrain*, const int32_t*) { return 0; }
PENDING_DEF void front_ShowMessage(const char*) {}
PENDING_DEF void level_BeamVolley() {}
