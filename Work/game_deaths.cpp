// Deaths, continues, restarts and the players' spawn: the death rules of the
// in-game pass, the last step of every level start and the common kill of a
// player by a hazard.
#include "game.h"

#include "actor.h"
#include "actor_control.h"
#include "ai.h"
#include "body.h"
#include "bucket.h"
#include "camera.h"
#include "frontend/front.h"
#include "frontend/lang.h"
#include "host/save.h"
#include "host/sound.h"
#include "host/texture.h"
#include "level.h"
#include "loader.h"
#include "maths.h"
#include "model.h"
#include "powerup.h"
#include "stub.h"
#include "vehicle.h"
#include "world.h"

// Rows by LevelId 0..15 (8 to 14 alike); ids from 16 up take row 0.
const uint8_t DifficultyTables[2][GAME_TUNING_ROWS][GAME_TUNING_SPAWN_BYTES] = {
    {
        {6, 10, 10, 8, 8}, {4, 11, 13, 10, 10}, {6, 10, 9, 8, 7},  {6, 10, 10, 8, 8},
        {6, 10, 10, 8, 8}, {6, 10, 7, 6, 8},    {5, 11, 11, 11, 7}, {5, 10, 11, 11, 6},
        {6, 10, 10, 8, 8}, {6, 10, 10, 8, 8},   {6, 10, 10, 8, 8},  {6, 10, 10, 8, 8},
        {6, 10, 10, 8, 8}, {6, 10, 10, 8, 8},   {6, 10, 10, 8, 8},  {5, 11, 11, 11, 7},
    },
    {
        {8, 8, 8, 8, 8},    {6, 9, 11, 10, 10}, {8, 8, 7, 8, 7}, {8, 8, 8, 8, 8},
        {7, 10, 8, 9, 10},  {8, 8, 5, 6, 8},    {7, 9, 9, 11, 7}, {7, 8, 9, 11, 6},
        {8, 8, 8, 8, 8},    {8, 8, 8, 8, 8},    {8, 8, 8, 8, 8}, {8, 8, 8, 8, 8},
        {8, 8, 8, 8, 8},    {8, 8, 8, 8, 8},    {8, 8, 8, 8, 8}, {7, 9, 9, 11, 7},
    },
};

int32_t LevelLoopChannels[GAME_LEVEL_LOOPS] = {0, 0, 0};

namespace {

constexpr uint32_t BOTH_DEAD = OPTION_PLAYER1_DEAD | OPTION_PLAYER2_DEAD;
constexpr uint32_t OUT_OF_PLAY = ACTOR_DYING | ACTOR_DEAD;

bool MusicOn()
{
    return save_Options.musicOn != 0;
}

// The level-lost track once, the level's music paused first.
void PlayLevelLost()
{
    if (!MusicOn())
        return;
    sound_PauseMusic();
    sound_PlayMusicTrack(MUSIC_LEVEL_LOST, 2 * save_Options.musicVolume, 0);
}

// In its slot, not gone and neither dying nor dead.
bool Alive(const ActorRecord& a)
{
    return actor_InPlay(&a);
}

// Story levels and the last level let a survivor play on.
bool SurvivorLevel(uint8_t level)
{
    return level <= 10 || level == 15;
}

// Bonus levels 11 and 13 and the training levels show their own failure.
bool OwnFailureMessage(uint8_t level)
{
    return level == 11 || level == 13 || (level >= 16 && level <= 22);
}

// A death counted against the lives: a continue while the allowance lasts,
// else the survivor plays on or the game is over.
void CountDeath()
{
    GameRecord& g = game_Record;
    g.OptionBits &= ~OPTION_SKIP_DEATH_CHECK;
    camera_NewCamera = 1;
    if (g.OptionBits & OPTION_PAUSED)
        return;
    const int32_t d = g.DeathCount;
    g.DeathCount = (int8_t)wrap_Add32(d, 1);
    if (d < g.LivesAllowance) {
        g.ContinueFlag = 1;
        if (!game_TestSecretBit(SECRET_OBJECTIVE_FAILED))
            return;
        game_ClearSecretBit(SECRET_OBJECTIVE_FAILED);
        if (OwnFailureMessage(g.ActiveLevelId))
            return;
        PlayLevelLost();
        front_ShowMessage(TextTable[TEXT_OBJECTIVE_FAILED]);
        // The restart begins at the level's start.
        pwrup_ForgetCheckpoint();
        FallenPlayer = nullptr;
        return;
    }
    const bool someoneAlive = Alive(actor_Slots[0]) || Alive(actor_Slots[1]);
    if (someoneAlive && SurvivorLevel(g.ActiveLevelId) && !game_TestSecretBit(SECRET_OBJECTIVE_FAILED)) {
        g.DeathCount = (int8_t)(uint8_t)(uint32_t)g.LivesAllowance;
        g.ContinueFlag = 1;
        g.RestartFlag = 0;
        FallenPlayer = nullptr;
        return;
    }
    PlayLevelLost();
    g.GameOverFlag = 1;
    FallenPlayer = nullptr;
    sound_HaltMusic();
    front_ShowGameOver();
}

void Restart()
{
    FallenPlayer = nullptr;
    game_Record.RestartFlag = 1;
    CountDeath();
}

// One player died: the partner plays on alone when there is one still
// standing, the camera following it.
void PlayerDied(int32_t dead, uint32_t bit)
{
    GameRecord& g = game_Record;
    g.OptionBits &= ~bit;
    const ActorRecord& partner = actor_Slots[1 - dead];
    if (g.PlayerCount == 1 || (partner.flags & ACTOR_DYING)) {
        Restart();
        return;
    }
    camera_SetMode(dead == 0 ? 2 : 1);
    g.RestartFlag = 0;
    FallenPlayer = &actor_Slots[dead];
    CountDeath();
}

} // namespace

void game_CheckDeaths()
{
    GameRecord& g = game_Record;
    actor_PowerupCheats(&actor_Slots[0]);
    actor_PowerupCheats(&actor_Slots[1]);
    const uint32_t bits = g.OptionBits;
    if ((bits & BOTH_DEAD) == BOTH_DEAD) {
        g.OptionBits &= ~BOTH_DEAD;
        Restart();
    } else if (bits & OPTION_PLAYER1_DEAD) {
        PlayerDied(0, OPTION_PLAYER1_DEAD);
    } else if (bits & OPTION_PLAYER2_DEAD) {
        PlayerDied(1, OPTION_PLAYER2_DEAD);
    } else if (bits & OPTION_LEVEL_FAILED) {
        g.OptionBits &= ~OPTION_SKIP_DEATH_CHECK;
        g.RestartFlag = 1;
    }
}

void game_SpawnPlayers()
{
    GameRecord& g = game_Record;
    TankSlot = 0;
    CheckpointFlags[0] = CheckpointFlags[1] = 0;
    world_ResetSections();
    host_ResetTextureRules();

    if (!g.ContinueFlag) {
        g.ActiveLevelId = LevelId;
        if (g.ActiveLevelId == 6)
            CarriedScore[0] = CarriedScore[1] = 0;
        if (g.LivesAllowance < 0)
            g.LivesAllowance = 0;
        else if (g.LivesAllowance > 9)
            g.LivesAllowance = 9;
        // A stored difficulty other than 0 or 1 plays as 1.
        const int32_t difficulty = g.Difficulty == 0 ? 0 : 1;
        const uint8_t* row = DifficultyTables[difficulty][LevelId < GAME_TUNING_ROWS ? LevelId : 0];
        for (int i = 0; i < GAME_TUNING_SPAWN_BYTES; ++i)
            g.DifficultyTuning[i] = row[i];
        if (difficulty == 0)
            game_SetSecretBit(SECRET_EASY);
        else
            game_ClearSecretBit(SECRET_EASY);
        if (g.ActiveLevelId != 25)
            g.VersusMode = 0;
        texture_Flush(0xF8C);
        game_ForgetHudQuads();
        loader_LoadLevel();
        bucket_LoadHook();
        stub_LevelLoadedQuery();
        actor_ResetDistanceCache();
        pwrup_Reset();
        game_MarkFreeCombos(0);
        if (g.PlayerCount == 2)
            game_MarkFreeCombos(1);
        if (g.GameState == 8)
            front_ResetToTitle();
        else
            front_PushLevelStart();
    }

    if (g.ActiveLevelId < GAME_MUSIC_LEVELS && MusicOn()) {
        sound_PauseMusic();
        sound_PlayMusicTrack(LevelMusicTable[g.ActiveLevelId], 2 * save_Options.musicVolume, 1);
    }

    pwrup_ForgetCheckpoint();
    FallenPlayer = nullptr;
    g.GameOverFlag = 0;
    g.ContinueFlag = 0;
    g.LevelCounter = 0;
    for (int p = 0; p < 2; ++p) {
        g.StatRows[p].Force = 0;
        g.StatRows[p].Score = 0;
    }
    LiveFrames = 0;

    // The scripted camera box: bonus level 14 keeps its camera on one area.
    ScriptedCameraBoxRecord& box = ScriptedCameraBox;
    if (g.ActiveLevelId == 14) {
        box.xCentre = 15104;
        box.zCentre = -20480;
        box.xHalf = 1280;
        box.zHalf = 1484;
    } else {
        box.xHalf = 0;
        box.zHalf = 0;
    }
    box.active = 0;

    for (int32_t& channel : LevelLoopChannels) {
        if (channel != 0)
            sound_StopChannel(channel);
        channel = 0;
    }

    g.ContinueFlag = 0;
    g.RestartFlag = 0;
    util_TimerPreset(-1);
    actor_RespawnAll();
    ai_ClearGroupList();
    g.OptionBits &= ~OPTION_SHOW_COUNTER;
    LevelComplete = 0;
    EnemySetupArm = 1;
}

void level_KillPlayer(ActorRecord* actor, int32_t delta)
{
    if (!actor_Present(actor) || (actor->flags & OUT_OF_PLAY) || actor->slot >= 2)
        return;
    if (game_AddHealth(actor->slot, delta) > 0)
        return;
    actor->flags |= ACTOR_DYING;
    const int32_t player = actor->slot;
    game_Record.OptionBits |= OPTION_PLAYER_DEAD << player;
    actor_Release(actor);
    actor_SetPartFlags(actor, LINK_SELF, OBJECT_GONE);

    // Control stops at once for an actor marked dead.
    actor->flags |= ACTOR_DEAD;
    actor->target = nullptr;
    sound_PlayOnActor(actor, player + 1, "keshhit", 0);

    if (BodyRecord* body = body_OfActor(actor)) {
        body->contactTime = 0;
        body->inputSpeed = FloatVector{};
        body->airVelocity = FloatVector{};
        body->flags &= ~(0xFFu & ~BODY_NO_SNAP);
    }
    actor->flags &= ~0x80u;
    if (ModelInstance* model = actor->object ? (ModelInstance*)actor->object->links[LINK_MODEL] : nullptr)
        model->displayFlags &= ~MODEL_NOT_DRAWN;

    vehicle_DropRider(actor);
}
