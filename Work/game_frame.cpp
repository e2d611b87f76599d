// One frame of the program, the two game modes (front end, level start) and
// the behaviour table that every level start refills.
#include "game.h"

#include "actor.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "bucket.h"
#include "camera.h"
#include "console.h"
#include "force.h"
#include "frontend/effect.h"
#include "frontend/front.h"
#include "heap.h"
#include "hitzone.h"
#include "host/dbgtext.h"
#include "host/registry.h"
#include "host/save.h"
#include "host/sound.h"
#include "host/texture.h"
#include "level.h"
#include "levelfile.h"
#include "loader.h"
#include "maths.h"
#include "memory.h"
#include "model.h"
#include "roster.h"
#include "shot.h"
#include "vehicle.h"
#include "stub.h"
#include "wHook.h"
#include "win32/IO.h"

#include <cstring>

BehaviourFn BehaviourTable[BEHAVIOUR_TABLE_SIZE];
int32_t FreezeFlag;
int32_t StepCount;

namespace {

// Every unlock but the ultimate sabre and the training results.
constexpr uint32_t OPEN_UNLOCKS = 0x6ff;
// Option bits a level start clears: game over, skip the death check, 0x100
// and the developer-tool bit.
constexpr uint32_t LEVEL_START_CLEARS = 0x982;
constexpr uint32_t TWO_PLAYER_MODE = 0x2;

// The level start's clearing of every per-level table and pool (its steps 1
// to 9); the menu's entry shares it.
void clearLevel()
{
    texture_Flush(0xF80);
    std::memset(&level_Record, 0, sizeof level_Record);
    level_ResetView();
    actor_ResetObjects(0);
    model_ResetSlots();
    actor_InitSlots(0);
    actor_InitBodies(0);
    actor_ResetDistanceCache();
    anim_InitPlayers(0);
    ai_Init();
    hitzone_ClearAll();
    shot_InitTypeTable();
    for (int32_t pool = 1; pool <= 3; ++pool)
        memory_ResetPool(pool);
    // Nothing may keep a pointer into the heap it empties.
    ai_ForgetBrainObjects();
    force_ForgetFieldRings();
    heap_Init();
    actor_InitBodies(0);
    game_FillBehaviourTable();
    host_ClearPointerIndex();
}

void restartLevelMusic()
{
    const GameRecord& g = game_Record;
    if (g.StreamTest[0] == 0 && g.StreamTest[1] == 0 && save_Options.musicOn && Mix_PlayingMusic() == 0 &&
        g.ActiveLevelId < GAME_MUSIC_LEVELS)
        sound_PlayMusicTrack(LevelMusicTable[g.ActiveLevelId], 2 * save_Options.musicVolume, 1);
}

}  // namespace

void game_FillBehaviourTable()
{
    static const BehaviourFn table[BEHAVIOUR_TABLE_SIZE] = {
        nullptr,
        force_FireMoveShots,
        force_GrabTarget,
        force_LedgeHang,
        force_MoveSparks,
        force_ThrowEnd,
        actor_AirborneBehaviour,
        force_HoldDrain,
        force_LimbGlowTrails,
        force_GuardDrain,
        force_TimedAura,
        force_FireHandShots,
        force_HealSelf,
        force_PushArea,
        force_ThrowAtTarget,
        force_TwinShots,
        force_ReflectCallBack,
        force_BodyBlast,
        force_SabreSpin,
        force_SabreThrow,
        force_SabreSweep,
        force_TimedField,
        force_TimedStomp,
        force_FireBlaster,
        force_LightningBeam,
        force_FireAimedShot,
        roster_FireCharacterShots,
        force_BodyShotA,
        force_BodyShotB,
        force_BeamWithCollision,
        vehicle_TankDrive,
        vehicle_PlatformRide,
        roster_SabreZoneCallback,
        ai_NullBrain,
        ai_RidingBeastBrain,
        ai_MercenaryBrain,
        vehicle_SpinBlades,
        ai_BossBrain,
        ai_CompanionBrain,
        ai_WormBrain,
        ai_RobotFighterBrain,
        ai_DesertBeastBrain,
        ai_LoaderRobotBrain,
        ai_TroopTransportBrain,
        ai_RespawnOnlyBrain,
        vehicle_TurretAim,
        ai_GunTurretBrain,
        ai_PitCreatureBrain,
        actor_AiDoubleJump,
        roster_SabreIgniteCallback,
    };
    std::memcpy(BehaviourTable, table, sizeof table);
}

void game_RunFrame()
{
    GameRecord& g = game_Record;
    host_PumpMessages();
    UnlockFlags |= OPEN_UNLOCKS;
    host_BeginFrame();
    dbgtext_ResetCursor();
    host_LimitFrameRate();

    // A frozen frame goes on only on a step; it still presents and updates
    // the sound, so the window stays live.
    bool run = true;
    if (FreezeFlag) {
        if (StepCount > 0)
            --StepCount;
        else
            run = false;
    } else if (StepCount != 0) {
        StepCount = wrap_Sub32(StepCount, 1);
    }

    if (run) {
        if (g.GameState == 6) {
            // The streets level scrolls its view in the level update, so the
            // camera follows it there.
            if (g.ActiveLevelId == 8) {
                level_FrameUpdate();
                camera_Frame();
            } else {
                camera_Frame();
                level_FrameUpdate();
            }
            restartLevelMusic();
        } else if (LevelFrameCounter > 0 && g.FrontEndActive == 0) {
            camera_Frame();
        }
        front_FrameUpdate();
        ai_LevelHooks();
    }
    host_EndFrame();
    sound_Update();
    sound_FrameStub();
    card_FrameStub();
    if (run && g.GameState == 6)
        level_EndFrame();
}

void game_InitMode(int32_t mode)
{
    GameRecord& g = game_Record;
    if (mode == 0) {
        for (uint8_t& t : g.DifficultyTuning)
            t = 8;
        g.GameState = 0;
        sound_EnsureAudioSubsystem();
        front_SetPlayerCount((front_ModeFlags & TWO_PLAYER_MODE) ? 2 : 1);
        g.LivesAllowance = 1000;
        save_Options.debugOverlay = 0;
        game_SetDefaults();
        return;
    }
    if (mode != 3)
        return;
    stub_LevelInitHook();  // before the pools are emptied
    clearLevel();
    host_LevelInitStub();
    stub_LevelNameHook(loader_GetLevelName());
    g.OptionBits &= ~LEVEL_START_CLEARS;
    LevelResetPulse = 1;
    BrainResetPulse = 1;
    // The streets' ending runs on past the level's end; left running it
    // would kill both players in the next level.
    StreetsCountdown = 0;
    g.FrontEndActive = 1;
    effect_ResetLists();
    model_ResetCurrent();
    front_LevelInitHook();
    front_LevelInitHook2();
    front_LevelIntro();
    bucket_LoadHook();
    loader_CreatePlayers();
    game_SpawnPlayers();
}

void game_InitLevelFromMenu()
{
    clearLevel();
    // The heap that held the effects is empty again: their lists must not
    // keep records that the next allocations will overwrite.
    effect_ResetLists();
    LevelResetPulse = 1;
    BrainResetPulse = 1;
}

// ---- the console's freeze and single step (never registered) -------------------------

int32_t game_PauseCommand(int32_t argc, char** argv, int32_t*, float*)
{
    if (argc > 0 && argv && argv[0] && argv[0][0] == '?') {
        console_Print("PAUSE - [un]freeze the game (see step)\n");
        console_Print("usage: pause\n");
        console_Print("pause and step are only useful when bound to keys...\n");
        return 0;
    }
    FreezeFlag = !FreezeFlag;
    return 0;
}

int32_t game_StepCommand(int32_t argc, char** argv, int32_t* ints, float*)
{
    if (argc > 0 && argv && argv[0] && argv[0][0] == '?') {
        console_Print("STEP - singlestep the game when frozen (see pause)\n");
        console_Print("has no effect if game not frozen\n");
        console_Print("usage: step [frames]\n");
        console_Print("pause and step are only useful when bound to keys...\n");
        return 0;
    }
    StepCount = argc > 0 && ints ? ints[0] : 1;
    return 0;
}
