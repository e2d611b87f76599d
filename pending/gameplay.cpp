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
PENDING_DEF void game_DrawHud() {}
PENDING_DEF void actor_DrawSabres() {}
PENDING_DEF void actor_DrawHealthBar(ActorRecord*) {}
PENDING_DEF void vehicle_CopyRiderPose(int32_t) {}
PENDING_DEF void vehicle_StreetsEnding() {}
PENDING_DEF void actor_MarkNearestKind76(const int32_t*) {}
PENDING_DEF void level_UpdateCore() {}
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
    if (game_Record.GameState == 8)
        front_ResetToTitle();
    else
        front_PushLevelStart();
}

// The behaviour callbacks of later modules: each answers "go on".
#define PENDING_BEHAVIOUR(name) \
    PENDING_DEF int32_t name(void*, ActorRecord*) { return 0; }
PENDING_BEHAVIOUR(roster_FireCharacterShots)
PENDING_BEHAVIOUR(vehicle_TankDrive)
PENDING_BEHAVIOUR(vehicle_PlatformRide)
PENDING_BEHAVIOUR(roster_SabreZoneCallback)
PENDING_BEHAVIOUR(vehicle_SpinBlades)
PENDING_BEHAVIOUR(vehicle_TurretAim)
#undef PENDING_BEHAVIOUR

PENDING_DEF void game_CheckDeaths() {}

