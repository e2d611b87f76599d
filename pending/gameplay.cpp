#include "pending/pending.h"

#include <initializer_list>

#include "actor.h"
#include "combo.h"
#include "game.h"
#include "hitzone.h"
#include "ai.h"
#include "pending/gameplay.h"
#include "body.h"
#include "powerup.h"
#include "filesys.h"
#include "loader.h"
#include "host/sound.h"
#include "frontend/front.h"
#include "frontend/lang.h"
#include "wHook.h"

// The applied bytes of a stored options record, and its display rule.
PENDING_DEF void game_ApplyOptionsRecord(const OptionsRecord* s)
{
    OptionsRecord& o = save_Options;
    o.musicOn = s->musicOn;
    o.stereo = s->stereo;
    o.effectsVolume = s->effectsVolume;
    o.musicVolume = s->musicVolume;
    sound_SetMusicVolume(o.musicVolume);
    for (int p = 0; p < 2; ++p) {
        o.controlScheme[p] = s->controlScheme[p];
        o.stickInner[p] = s->stickInner[p];
        o.stickOuter[p] = s->stickOuter[p];
        o.vibration[p] = s->vibration[p];
    }
    o.language = s->language;
    o.hudMode = s->hudMode;
    game_Record.HudHide = o.hudMode == 0 ? 2 : 0;
    lang_SelectLanguage(o.language);
    const DisplayMode& m0 = DisplayModeTable.modes[0];
    if (s->displayModeIndex != 0 && (uint32_t)s->width <= (uint32_t)m0.width &&
        (uint32_t)s->height <= (uint32_t)m0.height) {
        o.displayModeIndex = s->displayModeIndex;
        o.width = s->width;
        o.height = s->height;
    } else {
        o.displayModeIndex = 0;
        o.width = m0.width;
        o.height = m0.height;
    }
    o.windowMode = s->windowMode;
    host_RequestDisplayMode(o.width, o.height, o.windowMode);
    o.soundSwitch = s->soundSwitch;
    o.agreementAccepted = s->agreementAccepted;
}

PENDING_DEF void game_ApplySaveRecord() {}
PENDING_DEF void game_FillSaveRecord() {}

PENDING_DEF void game_ResetDisplaySize()
{
    save_Options.width = DisplayModeTable.modes[0].width;
    save_Options.height = DisplayModeTable.modes[0].height;
    save_Options.windowMode = 0;
    host_RequestDisplayMode(save_Options.width, save_Options.height, 0);
}

PENDING_DEF GameRecord game_Record{};
PENDING_DEF LevelIdValue LevelId = 0;
PENDING_DEF int32_t FreezeFlag = 0;
PENDING_DEF void game_InitLevelFromMenu() {}
PENDING_DEF int32_t pwrup_ConsoleCommand(int32_t, char**, int32_t*, float*) { return 0; }

PENDING_DEF int16_t actor_GetType(const ActorRecord* actor)
{
    return actor ? ((const PendingActor*)(const void*)actor)->type : -1;
}
PENDING_DEF int16_t actor_GetPlayerIndex(const ActorRecord* actor)
{
    return actor ? ((const PendingActor*)(const void*)actor)->playerIndex : -1;
}
PENDING_DEF int32_t* actor_GetPosition(ActorRecord* actor)
{
    return actor ? ((PendingActor*)(void*)actor)->position : nullptr;
}

PENDING_DEF float level_TextureScroll[2] = {0.0f, 0.0f};
PENDING_DEF uint8_t CheckpointFlags[2];
// Only the file name is built (the loading bar moves on); nothing is read.
PENDING_DEF void pwrup_LoadLevel() { path_ResourceExt(loader_GetLevelName(), 15, "pwr"); }
PENDING_DEF void pwrup_BrightenModel(int32_t) {}

PENDING_DEF uint32_t game_SetOptionBits(uint32_t mask) { return game_Record.OptionBits |= mask; }
PENDING_DEF uint32_t game_ClearOptionBits(uint32_t mask) { return game_Record.OptionBits &= ~mask; }
PENDING_DEF void level_LoadBeltTexture(int32_t) {}
PENDING_DEF int32_t ai_LoadEnemyData(int32_t, const char*) { return 0; }
PENDING_DEF const uint8_t* actor_GetModelLink(const ActorRecord* actor)
{
    return actor ? ((const PendingActor*)(const void*)actor)->modelLink : nullptr;
}

// Until the game runs: pump the window's messages and present frames until
// the window is closed.
#include "steam/steam_api.h"
#include <SDL.h>
PENDING_DEF void game_Main()
{
    bool quit = false;
    while (!quit) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT)
                quit = true;
        host_PumpMessages();
        host_BeginFrame();
        host_LimitFrameRate();
        host_EndFrame();
    }
    SteamAPI_Shutdown();
}

PENDING_DEF GameClockTicks GameClock = 0;
PENDING_DEF int32_t TankDriverSlot = 0;
PENDING_DEF BehaviourFn BehaviourTable[BEHAVIOUR_TABLE_SIZE] = {};
PENDING_DEF int32_t game_GetHealth(int32_t) { return 100; }
PENDING_DEF int32_t game_GetMaxHealth(int32_t) { return 100; }
PENDING_DEF void actor_SetMoveSpeed(ActorRecord*, int32_t, int32_t) {}
PENDING_DEF void actor_SwapSpeeds(ActorRecord*) {}
PENDING_DEF void actor_StopMotion(void*) {}
// The turns asked for, summed, until bodies turn.
PENDING_DEF int32_t pending_TurnTotal = 0;
PENDING_DEF void actor_TurnBy(void*, int32_t angle) { pending_TurnTotal += angle; }
PENDING_DEF void actor_PlayVoice(int32_t, const char*, int32_t) {}
PENDING_DEF uint32_t actor_TimerElapsed(uint32_t start, uint32_t span)
{
    return (start == 0 || GameClock - start >= span) ? GameClock : 0;
}
PENDING_DEF void combo_ResetInput(int32_t, ActorRecord*) {}
PENDING_DEF void combo_PrepareTable(ActorRecord*) {}
PENDING_DEF void actor_SetPartFlags(ActorRecord*, int32_t, uint32_t) {}
PENDING_DEF void actor_Respawn(ActorRecord*) {}
PENDING_DEF void actor_SetPosition(ActorRecord*, int32_t, int32_t, int32_t) {}
PENDING_DEF void actor_SetHeading(ActorRecord*, int32_t) {}
PENDING_DEF void roster_SetupSabre(ActorRecord*) {}
PENDING_DEF void ai_SetupEnemyType(ActorRecord*) {}
PENDING_DEF int32_t ai_IsPlayableEnemy(int32_t type)
{
    for (int32_t id : {17, 15, 18, 21, 26, 30, 36, 37, 48, 49, 50, 51, 79, 53})
        if (id == type)
            return 1;
    return 0;
}
PENDING_DEF int32_t ai_EnemyBaseType(ActorRecord* actor) { return actor ? actor->type : 0; }
PENDING_DEF void* ai_GetEnemyDataPart(int32_t, int32_t) { return nullptr; }
PENDING_DEF void game_SetHealth(int32_t, int32_t) {}
PENDING_DEF void game_SetMaxHealth(int32_t, int32_t) {}
PENDING_DEF void game_SetForce(int32_t, int32_t) {}
PENDING_DEF void game_SetMaxForce(int32_t, int32_t) {}
PENDING_DEF void hitzone_Register(int32_t, ModelPart*) {}
PENDING_DEF ModelPart* hitzone_Get(int32_t, int32_t) { return nullptr; }
PENDING_DEF void hitzone_ClearActor(int32_t) {}
PENDING_DEF int32_t ai_ConsoleCommand(int32_t, char**, int32_t*, float*) { return 0; }

#include "actor.h"
#include "body.h"
PENDING_DEF BodyRecord body_Table[BODY_SLOTS];
// The body of the object's index, cleared and linked as its link 2.
PENDING_DEF void* actor_AttachBody(ObjectRecord* object)
{
    if (!object || object->index < 0 || object->index >= BODY_SLOTS)
        return nullptr;
    BodyRecord* body = &body_Table[object->index];
    *body = BodyRecord{};
    body->slot = object->index;
    actor_AttachObject(object, body, LINK_BODY);
    return body;
}
PENDING_DEF int32_t body_ColliderCount = 0;
PENDING_DEF uint8_t SecretBits[16];
PENDING_DEF int32_t LevelRestartMarker = 0;
PENDING_DEF int32_t StreetsScrollPoint = 0;
PENDING_DEF int32_t StreetsEndTrigger = 0;
PENDING_DEF int16_t FixedCameraTarget[3];
PENDING_DEF ScriptedCameraBoxRecord ScriptedCameraBox;
PENDING_DEF int32_t actor_Distance(ActorRecord* a, ActorRecord* b)
{
    BodyRecord* p = body_OfActor(a);
    BodyRecord* q = body_OfActor(b);
    if (!p || !q) return 0;
    double dx = (double)p->positionInt.x - q->positionInt.x, dy = (double)p->positionInt.y - q->positionInt.y,
           dz = (double)p->positionInt.z - q->positionInt.z;
    return (int32_t)__builtin_sqrt(dx * dx + dy * dy + dz * dz);
}
PENDING_DEF void game_AddHealth(int32_t, int32_t) {}
PENDING_DEF int32_t actor_FindCollisionRegion(uint8_t* entry, const int32_t point[3], int32_t power)
{
    if (!entry || LevelId == 1 || LevelId == 4 || LevelId == 9) return 0;
    static uint32_t records[WORLD_SWITCH_RECORDS_MAX];
    CellKey key = CellKey::Of((0x80ff - point[0]) >> 8, (point[2] + 0x7f00) >> 8, point[1] >> 8);
    return world_SwitchPolygon(world_Grid.PolygonFlags, entry, power, key, records);
}
