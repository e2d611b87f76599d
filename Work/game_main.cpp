// Game main, the main loop with its game states, and the options record's
// application and resets.
#include "game.h"

#include "actor.h"
#include "actor_hit.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "bucket.h"
#include "camera.h"
#include "effects.h"
#include "filesys.h"
#include "frontend/front.h"
#include "frontend/lang.h"
#include "host/pad.h"
#include "host/sound.h"
#include "host/steam.h"
#include "host/texture.h"
#include "loader.h"
#include "memory.h"
#include "powerup.h"
#include "stub.h"
#include "wHook.h"
#include "win32/IO.h"
#include "world.h"

#include <SDL.h>

// Runs the program from start-up to exit: game_Main sets up the subsystems and stays in the main
// loop until a quit event. Each pass polls the events and then lets RunState act on GameState,
// where starting a level leads to state 6, play, and play leads to 5 when the level is won or to 9
// when the game is over. The globals here carry requests and results between passes, such as this
// completion flag, which InGamePass turns into the move to the next level. The option functions at
// the end copy settings into save_Options, and only some of them also apply the change.
uint8_t LevelComplete = 0;
// Filled when level 6 is won and level 15 follows, with the scores of stat rows 0 and 1.
int32_t CarriedScore[2] = {0, 0};
// Passes left in which game_MainLoopPass still clears both players' input; RestartLevel sets it to
// 2.
int32_t InputClearCountdown = 0;
ActorRecord* FallenPlayer = nullptr;
int32_t LevelResetPulse = 0;
int32_t BrainResetPulse = 0;
int32_t EnemySetupArm = 0;

// The music track of each level, indexed by ActiveLevelId: level 3 plays track 14. RestartLevel
// checks the upper bound before it reads the table.
const int8_t LevelMusicTable[GAME_MUSIC_LEVELS] = {
    1, 7, 9, 14, 18, 21, 26, 31, 33, 35, 38, 18, 92, 10, 13, 27, 35, 33, 7, 13, 35, 33, 7, 13, 13, 38,
};

namespace {

bool MusicOn()
{
    return save_Options.musicOn != 0;
}

// Streamed music plays at twice the options' volume.
void PlayMusic(int32_t track, int32_t loop)
{
    sound_PlayMusicTrack(track, 2 * save_Options.musicVolume, loop);
}

// The level's goal is met: on to the level after it in story order.
void CompleteLevel()
{
    GameRecord& g = game_Record;
    sound_StopAllLoops();
    g.GameState = 5;
    if (LevelId == 6) {
        LevelId = 15;
        CarriedScore[0] = g.StatRows[0].Score;
        CarriedScore[1] = g.StatRows[1].Score;
    } else {
        // Level 15 is played between 6 and 7, so the order runs 5, 6, 15, 7, 8. The winning music
        // is left out on the step from 6 to 15.
        LevelId = LevelId == 15 ? 7 : (LevelIdValue)(LevelId + 1);
        if (MusicOn())
            PlayMusic(MUSIC_LEVEL_WON, 0);
    }
    LevelComplete = 0;
}

// The level again from its check point.
void RestartLevel()
{
    GameRecord& g = game_Record;
    sound_StopAllLoops();
    // RunState comes after the countdown in a pass, so the two passes that follow this one do the
    // clearing.
    InputClearCountdown = 2;
    sound_StopAllLoops();
    world_RestoreSwitches(world_Grid.PolygonFlags);
    actor_ResetDistanceCache();
    actor_RespawnAll();
    ai_ResetLevel();
    camera_ResetLevel();
    pwrup_Reset();
    actor_ResetHitStats(0);
    actor_ResetHitStats(1);
    FallenPlayer = nullptr;
    // Both pulses are only raised here; this function does not lower them again.
    LevelResetPulse = 1;
    BrainResetPulse = 1;
    world_ResetSections();
    host_ResetTextureRules();
    sound_HaltMusic();
    sound_PauseMusic();
    // The music was halted above, so the level's track starts over, looping. With the music off,
    // or a level beyond the table, it stays silent.
    if (g.ActiveLevelId < GAME_MUSIC_LEVELS && MusicOn())
        PlayMusic(LevelMusicTable[g.ActiveLevelId], 1);
    // With the skip bit cleared, InGamePass calls game_CheckDeaths again from the next frame on.
    g.OptionBits &= ~(OPTION_PLAYER1_DEAD | OPTION_PLAYER2_DEAD | OPTION_SKIP_DEATH_CHECK);
    EnemySetupArm = 1;
    // Unless this is cleared, every following unpaused frame would restart the level again.
    g.RestartFlag = 0;
}

// State 6: one frame of play and what follows from it.
void InGamePass()
{
    GameRecord& g = game_Record;
    // A menu over the level holds the completion back until it closes.
    if (g.FrontEndActive == 0 && LevelComplete)
        CompleteLevel();

    host_ClearScreen();
    // The frame still runs after CompleteLevel has set state 5; the new state is acted on in the
    // next pass.
    game_RunFrame();

    // The bit is a single request: it is cleared once the actors are back, or they would respawn
    // in each frame.
    if (g.OptionBits & OPTION_RESPAWN_ALL) {
        actor_RespawnAll();
        g.OptionBits &= ~OPTION_RESPAWN_ALL;
    }

    if (g.ActiveLevelId == 0) {
        // The council backdrop never restarts and never ends the game.
        g.RestartFlag = 0;
        g.GameOverFlag = 0;
        g.OptionBits &= ~(OPTION_PLAYER1_DEAD | OPTION_PLAYER2_DEAD | OPTION_SKIP_DEATH_CHECK);
    } else if (!(g.OptionBits & OPTION_SKIP_DEATH_CHECK)) {
        game_CheckDeaths();
    }

    // Leaving here keeps a pending restart or game over in its flag, and it is handled in the
    // first frame after the pause.
    if (g.OptionBits & OPTION_PAUSED) {
        sound_PauseLoops();
        g.ContinueFlag = 0;
        return;
    }

    if (g.GameOverFlag) {
        g.OptionBits |= OPTION_GAME_OVER;
        sound_StopAllLoops();
    }
    if (g.RestartFlag)
        RestartLevel();
    // Tested after the restart, so when both flags are set the level is reset first and state 9
    // still wins.
    if (g.GameOverFlag) {
        g.GameOverFlag = 0;
        g.GameState = 9;
        sound_StopAllLoops();
        // The next game begins with 5 to 9 lives and no deaths: an allowance of 3 becomes 5, one
        // of 12 becomes 9, and 7 stays.
        if (g.LivesAllowance < 5)
            g.LivesAllowance = 5;
        else if (g.LivesAllowance > 9)
            g.LivesAllowance = 9;
        g.DeathCount = 0;
        FallenPlayer = nullptr;
    }

    sound_ResumeLoops();
    g.ContinueFlag = 0;
}

// The level of LevelId is started; the next pass plays it.
void StartLevel()
{
    // The old level's resources must go before game_InitMode sets up the new level.
    host_ReleaseLevelResources();
    sound_PauseMusic();
    game_InitMode(3);
}

void RunState()
{
    GameRecord& g = game_Record;
    switch (g.GameState) {
    case 0:
    case 1:
        game_RunFrame();
        break;
    case 2:
    case 3:
        stub_LevelEndQuery(LevelId);
        sound_StopAllLoops();
        StartLevel();
        // States 2 and 3 last a single pass, as does state 8 below; play begins in the pass after
        // it.
        g.GameState = 6;
        break;
    case 4:
    case 5:
        camera_Frame();
        stub_LevelEndQuery(LevelId);
        front_LevelEnd(3);
        // Set after front_LevelEnd, so on the first pass after a win that call still finds the
        // finished level in ActiveLevelId while LevelId already names the next one.
        g.ActiveLevelId = LevelId;
        break;
    case 6:
        InGamePass();
        break;
    case 7:
        break;
    case 8:
        // The council as a backdrop under the menus.
        LevelId = 0;
        g.ActiveLevelId = 0;
        StartLevel();
        // An active front end also keeps InGamePass from completing the level behind the menus.
        g.FrontEndActive = 1;
        g.GameState = 6;
        break;
    case 9:
        sound_StopAllLoops();
        // The state is not changed here, so this repeats every pass until GameState is set
        // elsewhere.
        front_LevelEnd(9);
        break;
    default:
        break;
    }
}

// After a restart the players' held buttons and input times start afresh.
void ClearPlayerInput()
{
    actor_ClearControlInput(&actor_Slots[0]);
    actor_ClearControlInput(&actor_Slots[1]);
}

} // namespace

// ---------------------------------------------------------------------------

void game_Main()
{
    filesys_MissingFile = 0;
    bucket_Reset(0);
    host_InitStub();
    io_InitStub();
    memory_Init();
    sound_Init();
    filesys_CreateEffectMaterials();
    filesys_LoadEffects();
    util_StartupNop();
    ui_SetBrightness(128);
    lang_SelectLanguage(0);
    anim_LoadHuffmanTables();
    front_Init(0);
    stub_FrontEndHook();
    stub_LevelNameHook(loader_GetLevelName());
    stub_WaitVerticalBlank(0);
    // Does not return until the player quits, so the Steam shutdown below is the last step of the
    // program.
    game_MainLoop();
    SteamAPI_Shutdown();
}

void game_MainLoopStart()
{
    GameRecord& g = game_Record;
    // The defaults go in before the options are read, so the record holds usable values whatever
    // the read supplies. The volume is sent to the sound code only after that, to use the final
    // value.
    save_Options = save_DefaultOptions;
    g.HudHide = 0;
    g.HudSpare = 0;
    g.Difficulty = 1;
    g.ViewCellLimit = 32;
    save_ReadOptions();
    sound_SetMusicVolume(save_Options.musicVolume);
    game_InitMode(0);
    save_ReadGame();
}

int32_t game_MainLoopPass()
{
    while (stub_IsBusy()) {
        // never busy: the pass never waits
    }
    // Refreshed in every pass before RunState, because the HUD and its bars are laid out with this
    // scale.
    UiScale = ui_GetScaleY();
    UiScale169 = ui_GetScale169();
    pad_DropDetached();

    int32_t quit = 0;
    SDL_Event e;
    // The whole queue is emptied in each pass. A quit request is only noted, so the pass still
    // finishes its frame before the loop ends.
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            quit = 1;
            break;
        case SDL_CONTROLLERDEVICEADDED:
            pad_OnControllerAdded(e.cdevice.which);
            break;
        case SDL_JOYDEVICEADDED:
            pad_OnJoystickAddedStub(e.jdevice.which);
            break;
        default:
            break;
        }
    }

    pad_UpdateVibration();
    steam_FrameUpdate();

    if (InputClearCountdown > 0) {
        ClearPlayerInput();
        --InputClearCountdown;
    }

    RunState();
    host_ScreenSyncStub();
    return quit;
}

int32_t game_MainLoop()
{
    game_MainLoopStart();
    while (!game_MainLoopPass()) {
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Options.

void game_ApplyOptionsRecord(const OptionsRecord* s)
{
    if (!s)
        return;
    OptionsRecord& o = save_Options;
    o.musicOn = s->musicOn;
    o.stereo = s->stereo;
    o.effectsVolume = s->effectsVolume;
    o.musicVolume = s->musicVolume;
    // Sent on at once, because storing the volume in the record does not change what is playing.
    sound_SetMusicVolume(o.musicVolume);

    for (int p = 0; p < 2; ++p) {
        o.controlScheme[p] = s->controlScheme[p];
        o.stickInner[p] = s->stickInner[p];
        o.stickOuter[p] = s->stickOuter[p];
        o.vibration[p] = s->vibration[p];
    }
    o.language = s->language;
    o.hudMode = s->hudMode;
    // HudHide value 2 is what game_DrawHud tests to fade the HUD out, so it must follow the mode.
    // game_ApplySaveRecord uses the same rule.
    game_Record.HudHide = o.hudMode == 0 ? 2 : 0;
    lang_SelectLanguage(o.language);

    // A chosen mode is kept only while its size fits the largest mode of
    // this machine; a size of nothing never fits.
    const DisplayMode& m0 = DisplayModeTable.modes[0];
    // Both sides must fit: with a largest mode of 1920 by 1080, 2560 by 1080 is refused and mode 0
    // is used. Index 0 takes the size from the table and ignores the stored one. The table must be
    // filled before this runs.
    if (s->displayModeIndex != 0 && s->width > 0 && s->height > 0 && s->width <= m0.width &&
        s->height <= m0.height) {
        o.displayModeIndex = s->displayModeIndex;
        o.width = s->width;
        o.height = s->height;
    } else {
        o.displayModeIndex = 0;
        o.width = m0.width;
        o.height = m0.height;
    }
    o.windowMode = s->windowMode;
    // Requested once size and window mode are both settled, so the host gets one complete change.
    host_RequestDisplayMode(o.width, o.height, o.windowMode);

    o.soundSwitch = s->soundSwitch;
    // The title screen reads whether the agreement was accepted.
    o.agreementAccepted = s->agreementAccepted;
}

void game_ResetDisplaySize()
{
    OptionsRecord& o = save_Options;
    o.width = DisplayModeTable.modes[0].width;
    o.height = DisplayModeTable.modes[0].height;
    o.windowMode = 0;
    host_RequestDisplayMode(o.width, o.height, o.windowMode);
}

// Changes only the record; unlike game_ApplyOptionsRecord it does not pass the volume on to the
// sound code.
void game_ResetSoundOptions()
{
    OptionsRecord& o = save_Options;
    const OptionsRecord& d = save_DefaultOptions;
    o.stereo = d.stereo;
    o.musicOn = d.musicOn;
    o.musicVolume = d.musicVolume;
    o.effectsVolume = d.effectsVolume;
    o.soundSwitch = d.soundSwitch;
}

void game_ResetPlayerOptions(int32_t player)
{
    // The number indexes arrays of two, so anything but 0 or 1 is ignored.
    if (player < 0 || player > 1)
        return;
    OptionsRecord& o = save_Options;
    const OptionsRecord& d = save_DefaultOptions;
    o.controlScheme[player] = d.controlScheme[player];
    o.stickInner[player] = d.stickInner[player];
    o.stickOuter[player] = d.stickOuter[player];
    o.vibration[player] = d.vibration[player];
}

void game_RestoreDefaultOptions()
{
    // Replaces the whole record, language and display settings included, but applies none of it to
    // the display, sound or language code.
    save_Options = save_DefaultOptions;
}
