// Where play and the front end hand over to each other: the input of a level
// in play (quit chord, pause, HUD mode), the resumes, and the entries through
// which the game pauses, starts, ends and reports over the frozen level.
#include "frontend/screens.h"

#include "camera.h"
#include "frontend/lang.h"
#include "frontend/menu.h"
#include "frontend/ui.h"
#include "game.h"
#include "host/movie.h"
#include "host/pad.h"
#include "host/save.h"
#include "host/sound.h"
#include "host/steam.h"
#include "powerup.h"
#include "wHook.h"

#include <cstring>

namespace {

constexpr uint32_t kSelect = 0x100;
constexpr int32_t kQuitChordFrames = 30;
constexpr int32_t kHudModeFrames = 12;
constexpr uint32_t kPauseRefused = 0x804000;  // a tool or a debug command holds the pause off
constexpr int32_t kSecretSound = 7;           // "xsecret"
constexpr int32_t kObjectiveFailedText = 376;

GameRecord& G()
{
    return game_Record;
}

bool PauseAllowed()
{
    const GameRecord& g = G();
    return game_TestOptionBits(kPauseRefused) == 0 && g.FrontEndActive == 0 && LevelId != 0;
}

// The pause menu over the frozen level, with the controller notice on top
// when player 1's controller is gone.
void OpenPause()
{
    GameRecord& g = G();
    ui_ClearTextMetrics();
    sound_PauseMusicForMenu();
    g.OptionBits |= OPTION_PAUSED;
    front_ClearCursorSets();
    g.MusicLevelPauseCopy = g.MusicLevel;
    g.FrontEndActive = 1;
    game_EmptyHook2();
    front_PushScreenDirect(SCREEN_RESUME_PAUSE);
    front_PushScreenDirect(SCREEN_PAUSE);
    if (front_Disconnected())
        front_PushScreenDirect(SCREEN_DISCONNECTED);
    front_ScreenSetup();
    sound_PauseMusic();
}

// The title over the floor of the ring.
void ToTitle()
{
    G().GameState = 0;
    front_PushScreenDirect(SCREEN_TITLE);
}

// After level 14 the tally returns to the title with the level kept.
void LastBonusRule()
{
    if (G().ActiveLevelId == 14) {
        LevelId = 14;
        steam_AwardTrophy(20);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// In play.

int32_t HudModeTimer = 0;

void front_InPlayInputStep()
{
    GameRecord& g = G();
    const FrontInput& in = front_Input;
    const uint32_t chord = FRONT_START | kSelect;
    if ((pad_State.held[0] & chord) == chord) {
        if (++g.QuitChordCounter > kQuitChordFrames) {
            g.OptionBits |= OPTION_GAME_OVER;
            g.GameState = 9;
            g.FrontEndActive = 0;
            sound_HaltMusic();
        }
    } else {
        uint32_t presses = in.press[0];
        if (g.PlayerCount == 2)
            presses |= in.press[1];
        if ((presses & FRONT_START) || front_Disconnected()) {
            if (PauseAllowed())
                OpenPause();
        } else {
            g.QuitChordCounter = 0;
        }
    }

    if ((in.press[0] | in.press[1]) & kSelect) {
        const uint8_t mode = (uint8_t)(save_Options.hudMode + 1);
        HudModeTimer = kHudModeFrames;
        save_Options.hudMode = mode;
        if (mode == 0) {
            g.HudHide = 2;
        } else {
            g.HudHide = 0;
            if (mode > 2)
                save_Options.hudMode = 0;
        }
        save_WriteOptions(save_Options);
    }
}

void front_ResumeGame()
{
    GameRecord& g = G();
    pad_ClearEdges();
    g.OptionBits &= ~OPTION_PAUSED;
    g.GameState = 6;
    g.FrontEndActive = 0;
    sound_ResumeStub();
    sound_ResumeMusic();
}

void front_ResumeWithCamera(uint32_t cameraFlags)
{
    camera_SetFlags(cameraFlags);
    front_ResumeGame();
}

void front_ResumeSecretWarp()
{
    front_ResumeGame();
    front_PlayMenuSound(kSecretSound);
    pwrup_WarpToCurrentCheckpoint();
}

void front_ResumeSecretToggle()
{
    front_ResumeGame();
    front_PlayMenuSound(kSecretSound);
    save_Options.debugOverlay = save_Options.debugOverlay == 0 ? 3 : 0;
}

int32_t front_AttractStep()
{
    static bool played = false;
    FrontInput& in = front_Input;
    const GameRecord& g = G();
    const bool streamTest = g.StreamTest[0] == 1 && g.StreamTest[1] != 0;
    if (in.attractTimer == 0 && !streamTest)
        front_PlayMusic(1, 1);
    in.attractTimer = (int16_t)(in.attractTimer + 1);
    if (!played) {
        const int32_t movies[3] = {9, 8, 0};
        for (int32_t i = 0; i < 3; ++i) {
            host_Printf("Trigger Movie\n");
            MovieAudioGain = i == 0 ? 0.0f : 0.45f;
            movie_PlayByIndex(movies[i], 0);
        }
        played = true;
        front_DiscardPresses();
    }
    const bool pressed = (in.press[0] | in.press[1]) != 0;
    if (pressed)
        in.attractTimer = 0;
    return pressed ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The game's hand-overs.

void front_PauseLevel()
{
    if (PauseAllowed())
        OpenPause();
}

void front_PushLevelStart()
{
    G().FrontEndActive = 1;
    front_PushScreenDirect(SCREEN_RESUME_LEVEL_START);
    front_PushScreenDirect(SCREEN_LEVEL_START);
    camera_Frame();
}

void front_LevelEnd(int32_t kind)
{
    GameRecord& g = G();
    sound_HaltMusic();
    g.FrontEndActive = 0;
    front_ClearCursorSets();
    front_ResetRing(SCREEN_FLOOR);
    front_ClearPressHistory(0);
    host_ReleaseLevelResources();

    g.OptionBits |= OPTION_PAUSED;
    front_ClearCursorSets();
    front_MenuEntered = 0;
    g.FrontEndActive = 1;

    const uint8_t level = g.ActiveLevelId;
    if (level >= 11 && level <= 13) {
        // Bonus levels 1 to 3 end in the title, without tally.
        steam_AwardTrophy(17 + (level - 11));
        ToTitle();
    } else if (kind == 9 || level == 25) {
        // The arena ends its matches by a game over; a finished arena would
        // go on to the test level after it, so it ends in the title too.
        ToTitle();
    } else {
        if (kind == 3) {
            if (level == 6) {
                // The second city level follows at once.
                g.GameState = 3;
            } else {
                g.GameState = 1;
                front_PushScreenDirect(SCREEN_LEVEL_LOAD);
                LastBonusRule();
            }
        } else {
            LastBonusRule();
        }
        front_PushScreenDirect(SCREEN_TALLY);
    }
    front_ScreenSetup();
}

void front_ShowGameOver()
{
    GameRecord& g = G();
    g.OptionBits |= OPTION_PAUSED;
    front_MenuEntered = 0;
    g.FrontEndActive = 1;
    front_PushScreenDirect(SCREEN_GAME_OVER);
}

void front_ShowMessage(const char* text)
{
    GameRecord& g = G();
    g.OptionBits |= OPTION_PAUSED;
    front_Menu.customText = text;
    g.FrontEndActive = 1;
    front_MenuEntered = 0;
    front_PushScreenDirect(SCREEN_RESUME_LEVEL_START);
    const char* failedText = TextTable[kObjectiveFailedText];
    const bool failed = text && failedText && (text == failedText || std::strcmp(text, failedText) == 0);
    front_PushScreenDirect(failed ? SCREEN_OBJECTIVE_FAILED : SCREEN_MESSAGE);
}

void front_ResetToTitle()
{
    GameRecord& g = G();
    sound_HaltMusic();
    g.OptionBits &= ~OPTION_PAUSED;
    front_ClearCursorSets();
    front_ResetRing(SCREEN_FLOOR);
    front_ClearPressHistory(0);
    g.FrontEndActive = 1;
    front_RebuildCharacterBits();
    front_RosterPrevious[0] = front_RosterPosition[0];
    front_RosterPrevious[1] = front_RosterPosition[1];
    front_PushScreenDirect(SCREEN_TITLE);
    if (g.ProgressFlag) {
        front_PushScreenDirect(5);
        return;
    }
    front_PushScreenDirect(7);
    front_ScreenSetup();
}

void front_QuitToMenusOld()
{
    GameRecord& g = G();
    g.GameState = 9;
    g.FrontEndActive = 0;
    sound_HaltMusic();
}

void front_EndLevelOld()
{
    GameRecord& g = G();
    g.GameState = 4;
    g.FrontEndActive = 0;
}
