// What the screens do beyond drawing: the set-up of a screen that has just
// reached the top of the ring, and the commands of confirmed menu rows.
#include "frontend/screens.h"

#include "actor.h"
#include "camera.h"
#include "frontend/front.h"
#include "frontend/lang.h"
#include "frontend/menu.h"
#include "frontend/ui.h"
#include "game.h"
#include "host/movie.h"
#include "host/pad.h"
#include "host/save.h"
#include "host/sound.h"
#include "level.h"
#include "powerup.h"
#include "roster.h"
#include "wHook.h"

#include <SDL.h>

// Changes game state in answer to the menus, through two switches. front_ScreenSetup resets the
// shared menu state and then prepares whichever screen is on top; front_MenuCommand carries out a
// command code, and a code without a case of its own is taken as the number of a screen to push.
// Both work on game_Record, save_Options and the front_ variables, and often end by pushing a
// screen whose own set-up continues the work. Commands that leave the menus set GameState, several
// of them clearing FrontEndActive as well. The last functions repeat parts of these paths in small
// steps.
int32_t front_VersusHumans = 1;
// A copy of PlayerCount. Screen 13 takes it before putting front_VersusHumans into PlayerCount, so
// there it keeps the earlier count.
int32_t front_RequestedPlayerCount = 0;
uint8_t front_SwapBytes[2] = {0, 0};
uint8_t front_CreditsCycle = 0;
int32_t front_TrainingNumber = 0;
// One flag for each of the codes 129 to 134, cleared when its command runs.
uint8_t front_CommandFlags[6] = {};
uint8_t front_TitleVariant = 1;
uint8_t front_SpareByte = 0;
int32_t front_PickWords[4] = {};
// Maps a position on the character select to a character number: position 2 is character 8. The
// numbers have gaps, so a position must not be used as a character.
const uint8_t RosterOrder[ROSTER_ORDER_COUNT] = {
    0, 3, 8, 6, 7, 5, 15, 17, 18, 21, 26, 30, 36, 37, 48, 49, 50, 51, 53, 79, 4, 1, 2,
};

namespace {

// The credits music, one track per step of the cycle.
constexpr int32_t kCreditsTracks[8] = {6, 9, 18, 21, 26, 95, 31, 34};
// The base that codes 129 to 134 add to; nothing sets it.
constexpr uint16_t kCommandScreenBase = 0;
// The memory-use page's value, which nothing reads.
int32_t gMemoryPage = 0;

GameRecord& G()
{
    return game_Record;
}

bool MusicOn()
{
    return save_Options.musicOn != 0;
}

void Push(int32_t id)
{
    // Goes straight to front_PushScreenDirect, whereas codes without a case in front_MenuCommand
    // go through front_PushScreen.
    front_PushScreenDirect(id);
}

// The menu-entered flag is set once and then shows in the busy icon.
void EnterMenu()
{
    if (!front_MenuEntered)
        front_MenuEntered = 1;
    front_BusyIcon |= front_MenuEntered;
}

// Two players sharing the one joystick: player 1 gives up its handle.
void ShareOneJoystick()
{
    // Acts when exactly one joystick is connected; with none, or with two or more, the handle
    // stays.
    if (SDL_NumJoysticks() == 1)
        pad_State.player1 = nullptr;
}

void ToBit(uint32_t& word, uint32_t bit)
{
    // Toggles the bit: word 5 with bit 2 becomes 1, and a second call gives 5 again. Shifting a
    // 32-bit value by 32 or more is undefined, so larger numbers are ignored.
    if (bit < 32)
        word ^= 1u << bit;
}

void LockCharacter(int32_t player)
{
    GameRecord& g = G();
    const int32_t other = 1 - player;
    const uint8_t position = front_RosterPrevious[player];
    // A position past the end of the order leaves the character as it was.
    if (position < ROSTER_ORDER_COUNT)
        g.PlayerCharacter[player] = RosterOrder[position];
    // Bit 0 of front_PlayerLock stands for player 1, bit 1 for player 2. A choice is refused when
    // the other player has the same character and a lock is already held. If player 1 has locked
    // character 3, the lock is 1: player 2 choosing 3 changes nothing, while choosing 8 makes it
    // 3.
    if (!(g.PlayerCharacter[player] == g.PlayerCharacter[other] && front_PlayerLock != 0)) {
        front_PlayerLock |= (uint8_t)(1 << player);
        front_PlayMenuSound(4);
    }
    // Two players go on once both bits are set. With one player the first confirmation is enough.
    if ((front_PlayerLock & 3) == 3 || g.PlayerCount == 1)
        Push(26);
}

void ScanLevels()
{
    // The level initialisation is run for each number through the global LevelId, so the chosen
    // level is kept and put back afterwards. No other state is restored here.
    const LevelIdValue kept = LevelId;
    for (int32_t n = 0; n <= 30; ++n) {
        // Level 30 has no name in the table.
        host_Printf("scanning:%02d=%s...", n, n < LANG_LEVEL_NAMES ? lang_LevelNames[n] : "");
        LevelId = (LevelIdValue)n;
        game_InitMode(3);
        game_InitLevelFromMenu();
    }
    LevelId = kept;
}

// The display mode chosen on the display screen, stored and requested; with
// no mode listed (or an index past the list) nothing is requested.
void ApplyDisplayMode()
{
    // The item's value is an index into DisplayModeTable, so it is checked before use; an empty
    // table rejects every index. The choice goes into save_Options in memory, and the set-up of
    // screen 11 is where this code writes the options out.
    const int32_t index = (int32_t)front_ItemGetValue(&MenuItemTable[ITEM_RESOLUTION]);
    if (index < 0 || index >= DisplayModeTable.count)
        return;
    const DisplayMode mode = DisplayModeTable.modes[index];
    save_Options.width = mode.width;
    save_Options.height = mode.height;
    save_Options.windowMode = (int32_t)front_ItemGetValue(&MenuItemTable[72]);
    save_Options.displayModeIndex = index;
    host_RequestDisplayMode(mode.width, mode.height, save_Options.windowMode);
}

void LevelLoadScreenSetup()
{
    GameRecord& g = G();
    host_ClearScreen();
    // By the level in play: the level a finished level handed over to (the
    // level end has made it the level in play), not the level the level
    // select chose from the menus.
    if (g.ActiveLevelId == 8) {
        g.GameState = 3;
    } else if (g.ActiveLevelId == 11) {
        // The story is over: the ending, the new-game-plus notice the first
        // time, then the credits over the title.
        host_EndFrame();
        // The movie plays between host_EndFrame and host_BeginFrame, so the open frame is closed
        // before it and a new one is begun for the screens that follow.
        host_Printf("Trigger Movie\n");
        movie_PlayByIndex(7, 0);
        host_BeginFrame();
        front_MovieChoice = 7;
        // Pushed from the bottom up: leaving the credits (19) reveals the notice (158) if it was
        // pushed, and then the title.
        Push(SCREEN_TITLE);
        if (!g.NewGamePlusFlag)
            Push(158);
        // Set after the test above, so the notice appears at the first ending and not at later
        // ones. The save follows so that the flag is kept.
        g.NewGamePlusFlag = 1;
        save_WriteGame();
        front_CreditsSetup();
        Push(19);
    } else {
        // Other levels start the load screen's fade from -256 with the load marked as not done.
        front_LoadFade = -256;
        front_LoadDone = 0;
    }
}

void TitleSetup()
{
    GameRecord& g = G();
    front_DiscardPresses();
    sound_HaltMusic();
    LevelFrameCounter += 16;
    game_EmptyHook2();
    front_Input.attractTimer = 0;
    g.PlayerCharacter[0] = 0;
    g.PlayerCharacter[1] = 1;
    // Needs the two characters set just above, because the secret bits are derived from them:
    // characters 0 and 1 give bit 3 and, with two players, bit 9.
    front_RebuildCharacterBits();
    front_RosterPrevious[0] = front_RosterPosition[0];
    front_RosterPrevious[1] = front_RosterPosition[1];
    g.DeathCount = 0;
    g.GameState = 0;
    // The ring is reset before anything is pushed, so no screen of an earlier visit stays beneath
    // the title.
    front_ResetRing(SCREEN_TITLE);
    EnterMenu();
    Push(SCREEN_TITLE);
    front_PlayMusic(1, 1);
}

} // namespace

void front_ResetSetupState()
{
    // front_TitleVariant, front_SpareByte and front_PickWords are not part of this reset and keep
    // their values.
    front_VersusHumans = 1;
    front_RequestedPlayerCount = 0;
    front_SwapBytes[0] = front_SwapBytes[1] = 0;
    front_CreditsCycle = 0;
    front_TrainingNumber = 0;
    for (uint8_t& f : front_CommandFlags)
        f = 0;
}

void front_RebuildCharacterBits()
{
    const GameRecord& g = G();
    // Bits 3 to 7 show player 1's character and bits 8 to 12 player 2's. All ten are cleared
    // first, so a changed character leaves no old bit behind.
    for (int32_t b = 3; b <= 12; ++b)
        game_ClearSecretBit(b);
    // The remainder folds numbers from 80 up onto the base characters: 83 counts as 3 and sets bit
    // 6. It is negative for a negative number, hence the lower check. Characters 5 to 79 set no
    // bit.
    const int32_t one = g.PlayerCharacter[0] % 80;
    if (one >= 0 && one <= 4)
        game_SetSecretBit(3 + one);
    const int32_t two = g.PlayerCharacter[1] % 80;
    if (g.PlayerCount == 2 && two >= 0 && two <= 4)
        game_SetSecretBit(8 + two);
}

void front_SetPlayerCount(int32_t n)
{
    GameRecord& g = G();
    if (n == 1) {
        pad_ConfirmAssignment();
        g.PlayerCount = 1;
        game_ClearSecretBit(2);
        return;
    }
    // Bit 2 marks the two-player game. Player 2's character bits start empty and are filled by
    // front_RebuildCharacterBits once a character is known.
    g.PlayerCount = (uint8_t)n;
    game_SetSecretBit(2);
    for (int32_t b = 8; b <= 12; ++b)
        game_ClearSecretBit(b);
}

void front_StartTraining(int32_t n)
{
    GameRecord& g = G();
    front_TrainingNumber = n;
    // Training n is level 16 + n: command 88 passes n = 2 and starts level 18.
    LevelId = (LevelIdValue)(16 + n);
    g.GameState = 2;
    if (!g.ProgressFlag) {
        // Without saved progress the game is reset first. Player 1's character is carried across
        // the reset so that the training starts with the one chosen.
        const int16_t kept = g.PlayerCharacter[0];
        game_ResetProgress();
        G().PlayerCharacter[0] = kept;
    }
}

void front_CreditsSetup()
{
    G().GameState = 0;
    front_Credits.offset = 0.0f;
    front_Credits.speed = 0x10000;
    EnterMenu();
    if (MusicOn())
        front_PlayMusic(kCreditsTracks[front_CreditsCycle & 7], 1);
    // The cycle moves on even with music off, so a silent visit uses up a track. Successive visits
    // go through tracks 6, 9, 18 and so on to 34, then 6 again.
    front_CreditsCycle = (uint8_t)((front_CreditsCycle + 1) & 7);
    front_Credits.lineCount = 0;
    front_Credits.skipFrame = 1;
}

void front_ScreenSetup()
{
    GameRecord& g = G();
    // Pending presses are dropped so that the one that opened this screen does not also act on it.
    // The character locks are cleared too, and therefore last no longer than one screen's set-up.
    front_DiscardPresses();
    front_PlayerLock = 0;
    front_Input.press[0] = front_Input.press[1] = 0;
    front_Menu.highlightColour = 11;
    front_Menu.plainColour = 12;
    front_BoxCount = 0;
    front_Menu.repeatDelay = 0;
    host_ScreenSyncStub();

    switch (front_TopScreen()) {
    case 0: TitleSetup(); break;
    case 1: front_Input.frameCounter = 0; break;
    case 4:
    case 5:
        // Screens 4 and 5 pass straight on: 14 is placed above them with no active level.
        g.ActiveLevelId = 0;
        Push(14);
        break;
    case 7: front_PlayMusic(1, 1); break;
    case 11:
        EnterMenu();
        save_WriteOptions(save_Options);
        // The stream debug page keeps its stream playing.
        if (!(g.StreamTest[0] == 1 && g.StreamTest[1] != 0))
            front_PlayMusic(1, 1);
        break;
    case 12: front_RequestedPlayerCount = g.PlayerCount; break;
    case 13:
        front_RequestedPlayerCount = g.PlayerCount;
        // The order matters: the old count is copied above before the number of human players
        // replaces it.
        g.PlayerCount = (uint8_t)front_VersusHumans;
        break;
    case 16:
    case 18:
        // Caps a louder stored value: 90 becomes 75, while 60 stays.
        if (save_Options.musicVolume > 75)
            save_Options.musicVolume = 75;
        break;
    case 19: front_CreditsSetup(); break;
    case 20:
        // Loads the debug page's items from the live state. Commands 68 and 70 read levelChooser
        // and quitLevelSwitch back, so the switch has to be turned on again after each set-up
        // before 70 quits the level.
        front_MenuVars.levelChooser = LevelId;
        front_MenuVars.debugC = 0;
        front_MenuVars.quitLevelSwitch = 0;
        front_MenuVars.ultimateSabre = (g.OptionBits & 0x4000000u) ? 1 : 0;
        front_BusyIcon = 0;
        break;
    case 15: case 21: case 37: case 40: case 42: case 43: case 44: case 45: case 46: case 47:
        front_BusyIcon = 0;
        break;
    case 26:
        roster_SetLivesAllowance();
        front_BeginLoadScreen();
        front_PlayMusic(1, 1);
        break;
    case 27: front_GalleryPage = 0; break;
    case 30:
        // The prompt stays on top; answering it reveals the next screen.
        Push(102);
        // For levels 14 and 23 the title lies between the prompt and the load screen, so it is
        // what appears next. Command 79 makes the same choice.
        if (LevelId == 14 || LevelId == 23)
            Push(SCREEN_TITLE);
        Push(30);
        break;
    case 39:
        front_BusyIcon = 0;
        front_PrepareLevelStats();
        break;
    case 41:
        front_BuildMoveList(front_TallyPlayer);
        front_BusyIcon = 0;
        break;
    case 49:
        front_BusyIcon = 0;
        gMemoryPage = 0;
        break;
    case 102: LevelLoadScreenSetup(); break;
    case SCREEN_NEW_GAME_CONFIRM:
        // Without saved progress there is nothing to overwrite: 144 drops
        // out of the ring (no vibration) and the new game starts at once.
        if (!g.ProgressFlag) {
            front_Menu.flags = 0;
            front_Menu.playerMask = 3;
            // The screen is dropped before command 9 runs, because that command pushes screen 3;
            // dropping afterwards would take 3 off instead.
            --front_Ring.index;
            front_Menu.slideMode = 0;
            front_MenuCommand(9);
            front_DiscardPresses();
        }
        break;
    default: break;
    }
}

int32_t front_MenuCommand(uint32_t code)
{
    GameRecord& g = G();
    // These codes clear their flag and then continue as a small screen number: 131 clears flag 2
    // and becomes 2, which has no case below and is pushed as a screen.
    if (code >= 129 && code <= 134) {
        const uint32_t k = code - 129;
        front_CommandFlags[k] = 0;
        code = kCommandScreenBase + k;
    }
    switch (code) {
    case 9:
        // The progress is reset before it is written, so the save holds the new game when screen 3
        // appears.
        game_ResetProgress();
        save_WriteGame();
        Push(3);
        break;
    case 10:
        front_SwapBytes[0] = front_SwapBytes[1] = 0;
        Push(153);
        break;
    case 24: LockCharacter(0); break;
    case 25: LockCharacter(1); break;
    case 51: ToBit(UnlockFlags, front_MenuVars.unlockBitNumber); break;
    case 52: Push(38); break;
    case 53:
        g.GameState = 3;
        g.FrontEndActive = 0;
        break;
    case 54:
        Push(SCREEN_TITLE);
        host_ReleaseLevelResources();
        break;
    case 56: front_PlayMenuSound(front_MenuVars.soundTestNumber); break;
    case 57:
        host_Printf("Trigger Movie\n");
        movie_PlayByIndex(front_MovieChoice, 0);
        break;
    // The one code that answers 1; the others reach the 0 at the end.
    case 58: return 1;
    case 60: ScanLevels(); break;
    case 61: {
        int32_t state = 0;
        // The function is used for its answer alone, and state is not read afterwards. A level
        // that is refused gets sound 9 and no screen. Level 0 gets the accepting sound but no
        // screen either.
        if (roster_GetLevelAccess(LevelId, &state)) {
            front_PlayMenuSound(6);
            // A copy for the older flows; the count the menus set plays.
            front_RequestedPlayerCount = g.PlayerCount;
            if (LevelId != 0)
                Push(102);
        } else {
            front_PlayMenuSound(9);
        }
        break;
    }
    case 62:
        front_PlayMenuSound(6);
        g.GameState = 2;
        break;
    case 63: front_ResumeGame(); break;
    case 64:
        // The music level is taken back from its pause copy and the stream started again before
        // play resumes.
        g.MusicLevel = g.MusicLevelPauseCopy;
        if (g.MusicLevel)
            game_EmptyHook3();
        front_PlayMusic(g.StreamTest[0], 1);
        front_ResumeGame();
        break;
    case 65:
        g.OptionBits &= ~OPTION_PAUSED;
        front_ResumeGame();
        break;
    case 67:
        g.GameState = 4;
        g.FrontEndActive = 0;
        break;
    case 68:
        LevelId = front_MenuVars.levelChooser;
        g.GameState = 4;
        g.FrontEndActive = 0;
        break;
    case 69:
    case 70:
        // Code 70 quits only with the switch on and otherwise closes its screen. Code 69 quits at
        // once.
        if (code == 70 && !front_MenuVars.quitLevelSwitch) {
            front_PopScreen();
            break;
        }
        g.GameState = 9;
        g.FrontEndActive = 0;
        sound_HaltMusic();
        break;
    case 72: game_SetOptionBits(0x4000); front_ResumeGame(); break;
    case 73: game_SetOptionBits(0x800000); front_ResumeGame(); break;
    case 95: game_SetOptionBits(0x8000); front_ResumeGame(); break;
    case 74: {
        const int32_t bit = front_MenuVars.secretBitNumber;
        if (game_TestSecretBit(bit))
            game_ClearSecretBit(bit);
        else
            game_SetSecretBit(bit);
        break;
    }
    case 75: save_WriteGame(); break;
    case 77: front_TallyBuyCombo(); break;
    case 78:
    case 83:
    case 101: front_PopScreen(); break;
    case 79: Push(LevelId == 23 || LevelId == 14 ? SCREEN_TITLE : 102); break;
    case 84:
        host_ReleaseLevelResources();
        front_MenuEntered = 1;
        // With bit 1 of the device bits clear, the count falls back to one player.
        if (!(pad_State.deviceBits & 2))
            g.PlayerCount = 1;
        g.GameState = 9;
        // State 9 is entered with the front end left active, unlike in command 69, and the title
        // is pushed for it to show.
        g.FrontEndActive = 1;
        host_SetDisplayFlag(1);
        Push(SCREEN_TITLE);
        break;
    case 85:
        LevelId = 25;
        g.VersusMode = 1;
        g.PlayerCount = 2;
        g.GameState = 2;
        break;
    case 86: case 87: case 88: case 89: case 90: case 91: case 92: case 93: case 94:
        front_StartTraining((int32_t)code - 86);
        break;
    case 96:
    case 97:
    case 98:
        front_ResumeWithCamera(code - 96);
        break;
    case 103:
        // What is reset depends on the screen the command came from: the sound options on 16, and
        // on the controls screen the options of each player whose confirm press is still recorded.
        // On other screens nothing happens.
        if (front_TopScreen() == 16) {
            game_ResetSoundOptions();
        } else if (front_TopScreen() == SCREEN_CONTROLS) {
            for (int32_t p = 0; p < 2; ++p)
                if (front_Input.press[p] & FRONT_CONFIRM)
                    game_ResetPlayerOptions(p);
        }
        break;
    case 104:
    case 105:
        g.Difficulty = (uint8_t)(code - 104);
        if (g.PlayerCount == 2)
            ShareOneJoystick();
        Push(4);
        break;
    case 106:
    case 107:
    case 151:
    case 152:
        // Codes 106 and 151 mean one player, 107 and 152 two. The pairs differ in where they lead:
        // the first two codes go to screen 55, the others to 4.
        g.PlayerCount = (uint8_t)(code == 106 || code == 151 ? 1 : 2);
        if (g.PlayerCount == 2)
            ShareOneJoystick();
        Push(code <= 107 ? 55 : 4);
        break;
    case 108:
    case 109:
        if (MusicOn())
            sound_PlayMusicTrack(save_Options.musicTestTrack, 2 * save_Options.musicVolume, code == 109 ? 1 : 0);
        break;
    case 110: sound_PauseMusicIfPlaying(); break;
    case 111: sound_PauseMusicForMenu(); break;
    case 112: sound_ResumeMusic(); break;
    case 119: {
        int32_t position[3] = {};
        // Brings object 1 to the position of object 0. Both are then synchronised at that position
        // with their own angles, so neither turns. The angles are widened because the call takes
        // 32-bit values.
        actor_GetObjectPosition(0, nullptr, position);
        actor_SetObjectPosition(1, position);
        for (int32_t p = 0; p < 2; ++p) {
            const int16_t* a = actor_Objects[p].angles;
            const int32_t angles[3] = {a[0], a[1], a[2]};
            actor_SyncObjectPositionInt(p, angles, position);
        }
        break;
    }
    case 122: {
        const int32_t player = front_MenuVars.moveListPlayer ? 1 : 0;
        const int32_t character = g.PlayerCharacter[player];
        const int32_t combo = front_MenuVars.comboNumber;
        if (game_TestCharacterComboBit(character, combo))
            game_ClearCharacterComboBit(character, combo);
        else
            game_SetCharacterComboBit(character, combo);
        break;
    }
    case 125: front_TallyBuyHealth(); break;
    case 127: front_TallyBuyForce(); break;
    case 135: game_SetHealth(0, 0); break;
    case 136: game_SetHealth(1, 0); break;
    case 137: pwrup_WarpToNextCheckpoint(); break;
    case 141:
    case 142: {
        const int32_t player = (int32_t)code - 141;
        // The row counts for the player whose confirm press is recorded: 141 needs player 1's, 142
        // player 2's. Otherwise the press is ignored.
        if (front_Input.press[player] & FRONT_CONFIRM) {
            front_ControlsPlayer = player;
            Push(36);
        }
        break;
    }
    case 150: ApplyDisplayMode(); break;
    case 154:
        front_VersusHumans = 1;
        // The count is 1 for the moment even with two humans. Screen 13's set-up copies this 1
        // into front_RequestedPlayerCount and then puts front_VersusHumans into PlayerCount.
        g.PlayerCount = 1;
        Push(13);
        break;
    case 155:
        front_VersusHumans = 2;
        ShareOneJoystick();
        g.PlayerCount = 1;
        Push(13);
        break;
    case 157: Push(156); break;
    case 76:
    case 80:
    case 81: front_SpareByte = (uint8_t)code; break;
    // These two codes do nothing, but the case is needed: without it the default would push
    // screens 82 and 117.
    case 82:
    case 117: break;
    default: front_PushScreen((int32_t)code); break;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Older single-purpose copies; nothing calls them.

void front_LeaveLevelOld()
{
    G().GameState = 4;
    G().FrontEndActive = 0;
}

void front_WriteSaveOld()
{
    save_WriteGame();
}

void front_ScanLevelsOld()
{
    ScanLevels();
}

void front_StoreSpareByte(uint8_t value)
{
    front_SpareByte = value;
}

void front_SetTitleVariant(uint8_t value)
{
    front_TitleVariant = value;
}

void front_SetCharacter(int32_t player, int16_t character)
{
    // Any other player number is ignored, which keeps the index inside the two-entry array. The
    // secret bits are rebuilt afterwards because they follow from the character.
    if (player != 0 && player != 1)
        return;
    G().PlayerCharacter[player] = character;
    front_RebuildCharacterBits();
}

void front_CopyVibrationOption(uint32_t optionBit)
{
    // Reduces the masked option to 0 or 1 and gives both players the same value.
    const uint8_t on = (G().OptionBits & optionBit) ? 1 : 0;
    save_Options.vibration[0] = save_Options.vibration[1] = on;
}

void front_ResetPickState()
{
    front_SwapBytes[0] = front_SwapBytes[1] = 0;
    for (int32_t& w : front_PickWords)
        w = 0;
    // Player 1 starts at position 0 and player 2 at position 3, which are characters 0 and 6 in
    // RosterOrder. PlayerCharacter itself is not changed here.
    front_RosterPosition[0] = front_RosterPrevious[0] = 0;
    front_RosterPosition[1] = front_RosterPrevious[1] = 3;
}

// The display screen's items applied as its command does (nothing calls it).
void front_ApplyDisplayItems()
{
    ApplyDisplayMode();
}
