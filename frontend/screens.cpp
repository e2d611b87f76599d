// The front end's frame: the screen ring, the inputs of each frame, the idle
// timer and what each screen of the ring runs.
#include "frontend/screens.h"

#include "bucket.h"
#include "frontend/front_settings.h"
#include "frontend/lang.h"
#include "frontend/menu.h"
#include "frontend/ui.h"
#include "game.h"
#include "host/dbgtext.h"
#include "host/movie.h"
#include "host/pad.h"
#include "host/save.h"
#include "host/sound.h"
#include "level.h"
#include "maths.h"
#include "powerup.h"
#include "roster.h"
#include "stub.h"
#include "wHook.h"

#include <SDL.h>

#include <cstring>
#include <unistd.h>

// Runs the menus one frame at a time. front_FrameUpdate reads pads and keys into front_Input, then
// either hands over to the in-play step or runs the screen on top of front_Ring through RunScreen.
// Screens lead to one another by pushing and popping ids; when the top id has changed after the
// run, front_ScreenSetup prepares the new screen. The press words are shared and rewritten in
// place, so history and idle timer, which come first, see the raw presses, and scripts see the
// translated ones. front_Init(0) sets up the ring before the first frame.
ScreenRing front_Ring{};
FrontInput front_Input{};
uint8_t front_ModeFlags = 0;
uint8_t front_MovieChoice = 255;
uint8_t front_AttractPlayed = 0;
uint8_t front_MenuEntered = 0;
uint8_t front_PlayerLock = 0;
uint8_t front_RosterPosition[2] = {0, 3};
uint8_t front_RosterPrevious[2] = {0, 3};

namespace {

// The memory-card page may be pushed only with this set; nothing sets it.
uint8_t gCardPageAllowed = 0;

constexpr int32_t kBackdropPage = 5;
constexpr uint32_t kPadSequenceBits = 0x200;  // not kept in the press history

GameRecord& G()
{
    return game_Record;
}

// The index is not wrapped, only masked: a push at index 7 makes it 8 and fills slot 0. Both
// cursor bytes are zeroed because the slot may still hold those of an older screen.
void PushRaw(int32_t id)
{
    ScreenRing& r = front_Ring;
    ++r.index;
    const uint32_t slot = r.index & 7;
    r.ids[slot] = (uint16_t)id;
    r.cursorA[slot] = 0;
    r.cursorB[slot] = 0;
}

// Looks at the slot below before moving. At index 0 that is slot 7, which after front_ResetRing
// holds the same id as the rest, so the top stays the same screen. With the new-game confirmation
// below, index 5 goes to 3 and the question is not shown again.
void Pop(bool discard)
{
    pad_StartVibration(0, 14);
    ScreenRing& r = front_Ring;
    const uint16_t below = r.ids[(r.index - 1) & 7];
    // The floor stays; the presses are discarded all the same.
    if (below != SCREEN_FLOOR)
        r.index -= below == SCREEN_NEW_GAME_CONFIRM ? 2 : 1;
    if (discard)
        front_DiscardPresses();
}

void Clear()
{
    host_ClearScreen();
}

// In states 6 and 7, which Audio treats as in game, no backdrop is drawn, so pages shared by menus
// and pause can call this in both cases.
void Backdrop()
{
    const uint8_t state = G().GameState;
    if (state != 6 && state != 7)
        ui_DrawBackdrop(kBackdropPage);
}

// A start press of either player becomes another button.
void StartTo(uint32_t button)
{
    // The words change in place, so whatever reads them later in the frame sees the new button:
    // 0x800 becomes 0x40 for confirm. The history was appended earlier and keeps the start press.
    for (uint32_t& w : front_Input.press)
        if (w & FRONT_START)
            w = (w & ~FRONT_START) | button;
}

// True means the screen has been popped and the caller should leave out its own script for this
// frame.
bool PopIfDisconnected()
{
    if (!front_Disconnected())
        return false;
    front_PopScreen();
    return true;
}

void Run(MenuScript script)
{
    front_RunScreenScript(script);
}

// Each player's press of the frame joins his history, newest last.
void AppendPressHistory()
{
    FrontInput& in = front_Input;
    for (int32_t p = 0; p < 2; ++p) {
        // Frames without a press leave the history alone, so a sequence matches however slowly it
        // is entered.
        if (!in.press[p])
            continue;
        // The ranges overlap, hence memmove; the oldest entry falls out at index 0.
        std::memmove(&in.history[p][0], &in.history[p][1], (FRONT_PRESS_HISTORY - 1) * sizeof(uint16_t));
        in.history[p][FRONT_PRESS_HISTORY - 1] = (uint16_t)(in.press[p] & ~kPadSequenceBits);
    }
}

// Steps 3 to 5 of the frame: presses, press history and the key history.
void ReadPresses()
{
    FrontInput& in = front_Input;
    in.press[0] = pad_ReadButtonsMasked(0, 0, &in.padWord[0]);
    in.press[1] = pad_ReadButtonsMasked(1, 0, &in.padWord[1]);
    // Must come before the history and the idle step, so that a second pad in a one-player level
    // neither enters sequences nor resets the idle timer.
    if (G().GameState == 6 && G().PlayerCount == 1)
        in.press[1] = 0;
    AppendPressHistory();
}

// Every key that goes down while none is held is recorded, in scancode
// order; nothing more until all keys are up again.
void ScanKeys()
{
    FrontInput& in = front_Input;
    const uint8_t* keys = pad_KeyState();
    bool any = false;
    for (int32_t sc = 0; keys && sc < SDL_NUM_SCANCODES; ++sc) {
        if (!keys[sc])
            continue;
        any = true;
        if (!in.keyHeld) {
            // keyIndex is the next slot to write and so also the oldest entry once the ring is
            // full; after slot 9 it returns to 0.
            in.keys[in.keyIndex] = (uint8_t)sc;
            in.keyIndex = (in.keyIndex + 1) % FRONT_KEY_HISTORY;
        }
    }
    // Updated only after the loop, so several keys that go down in the same frame are all
    // recorded.
    in.keyHeld = any ? 1 : 0;
}

// Compares this frame's press words with the last ones. Without input both stay 0 and the counter
// climbs to 18000; then idleFlag is set and idleLevel rises by 2 a frame, reaching 200 after 100
// more frames. A changed word resets everything, the attract timer included.
void IdleStep()
{
    FrontInput& in = front_Input;
    if (in.press[0] == in.previous[0] && in.press[1] == in.previous[1]) {
        if (in.idleFlag) {
            if (in.idleLevel < FRONT_IDLE_LEVEL_MAX)
                in.idleLevel = (uint8_t)(in.idleLevel + 2);
        } else if (in.idleCounter < FRONT_IDLE_FRAMES && ++in.idleCounter >= FRONT_IDLE_FRAMES) {
            in.idleFlag = 1;
            in.idleLevel = 0;
        }
    } else {
        in.idleCounter = 0;
        in.idleFlag = 0;
        in.idleLevel = 0;
        in.attractTimer = 0;
    }
    in.previous[0] = in.press[0];
    in.previous[1] = in.press[1];
    // Cleared in each input step, so a choice made by a screen lasts until the next frame's inputs
    // are read.
    front_MovieChoice = 255;
}

bool MusicOn()
{
    return save_Options.musicOn != 0;
}

// The stream debug page holds the menu music off while it plays stream 1.
bool StreamTestPlaying()
{
    return G().StreamTest[0] == 1 && G().StreamTest[1] != 0;
}

void Attract()
{
    FrontInput& in = front_Input;
    // Timer 0 marks a fresh start or a recent press, and the track begins again. The 16-bit timer
    // also wraps, so 65,536 untouched frames on this screen bring it back to 0 and restart the
    // music.
    if (in.attractTimer == 0 && MusicOn() && !StreamTestPlaying())
        front_PlayMusic(1, 1);
    in.attractTimer = (int16_t)(in.attractTimer + 1);
    // front_Init does not clear this flag, so returning to the attract screen does not replay the
    // movies.
    if (!front_AttractPlayed) {
        sound_PauseMusicIfPlaying();
        const int32_t movies[3] = {9, 8, 0};
        for (int32_t i = 0; i < 3; ++i) {
            host_Printf("Trigger Movie\n");
            // The gain is set before each movie starts: the first two play silent, the third at
            // 0.45.
            MovieAudioGain = i < 2 ? 0.0f : 0.45f;
            movie_PlayByIndex(movies[i], 0);
        }
        front_AttractPlayed = 1;
        front_MovieChoice = 0;
        front_MenuEntered = 1;
        // Presses made during the movies would otherwise turn up as input of the following frame.
        front_DiscardPresses();
    }
    if (in.press[0] | in.press[1])
        in.attractTimer = 0;
    Run(front_ScriptAttract);
    Backdrop();
    // Blinks the prompt: of each 64 frames it is drawn in 0 to 30 and hidden in 31 to 63.
    if ((in.frameCounter & 63) < 31) {
        float x = 0.0f, y = 200.0f;
        ui_AnchorPoint169(&x, &y, 4);
        const char* text = TextTable[pad_UsingKeyboard() ? 473 : 460];
        // A text that is missing from the table prints as an empty string, since a null pointer
        // must not reach %s.
        ui_PrintScaled169(15, 255, 2, math_TruncF(x), math_TruncF(y), 2.25f, 0, "%s", text ? text : "");
    }
    const float lines[4] = {180.0f, 140.0f, 100.0f, 60.0f};
    for (int32_t i = 0; i < 4; ++i) {
        float x = 0.0f, y = lines[i];
        ui_AnchorPoint169(&x, &y, 7);
        const char* text = TextTable[286 + i];
        ui_PrintScaled169(15, 255, 2, math_TruncF(x), math_TruncF(y), 1.5f, 0, "%s", text ? text : "");
    }
}

// Puts the game back to one player on each frame it runs. Dropping player2 here is what makes
// Versus and Story ask for the second controller again after a visit to the title.
void Title()
{
    FrontInput& in = front_Input;
    GameRecord& g = G();
    in.press[1] = 0;
    pad_State.player2 = nullptr;
    g.PlayerCount = 1;
    pad_State.chosen = 0;
    if (in.press[0] & FRONT_START)
        in.press[0] = (in.press[0] & ~FRONT_START) | FRONT_CONFIRM;
    // Back fills the whole ring with the attract screen, so no older menu is left to pop to. The
    // changed top id makes front_FrameUpdate run the set-up afterwards.
    if (in.press[0] & FRONT_BACK) {
        Backdrop();
        LoadProgress = 0;
        front_ClearCursorSets();
        front_ResetRing(SCREEN_ATTRACT);
        front_ClearPressHistory(0);
        g.FrontEndActive = 1;
        return;
    }
    Clear();
    Backdrop();
    float x = 0.0f, y = 144.0f, w = 740.0f, h = 132.0f;
    ui_AnchorRect169(&x, &y, &w, &h, 4);
    // The clip applies until dbgtext_ClipOff below, which has to come before the prompt hints so
    // that they are not cut to the menu's rectangle.
    dbgtext_SetClipRect(&x, &y, &w, &h);
    // The cast reads a byte of 128 to 255 as negative: 255 becomes -1 and selects the plain title
    // even with the progress flag set.
    const bool progress = g.ProgressFlag && (int8_t)g.Difficulty >= 0;
    Run(progress ? front_ScriptTitleProgress : front_ScriptTitle);
    dbgtext_ClipOff();
    if (!front_Disconnected())
        front_RunScript(front_ScriptPromptHints);
}

// The second player's prompt, until a controller claims player 2. Answers
// false when the frame ends here.
bool AssignSecondController()
{
    int32_t answer = 0;
    // Starts from the frame's own presses, so a back press already read by front_ReadInputs counts
    // too.
    uint32_t presses = front_Input.press[0];
    while ((answer = pad_PollAssignment()) == 0) {
        // SDL_QuitRequested only peeks at the event queue, so the quit event is still there for
        // the main loop.
        if (SDL_QuitRequested())
            return false;  // the main loop ends the program
        Backdrop();
        float x0 = -325.0f, y0 = -110.0f, x1 = 325.0f, y1 = 157.0f;
        ui_AnchorPoint169(&x0, &y0, 4);
        ui_AnchorPoint169(&x1, &y1, 4);
        if (MaterialHandle m = FrontImageTable[240]) {
            const ScreenRect r{math_TruncF(x0), math_TruncF(y0), math_TruncF(x1), math_TruncF(y1)};
            host_DrawMaterialRect(m, &r, nullptr, 0xffffffffu, 0.99f);
        }
        float tx = 0.0f, ty = 0.0f;
        ui_AnchorPoint169(&tx, &ty, 4);
        const char* text = TextTable[478];
        // The confirm glyph is the one of the controller asked for.
        Player2PromptFlag = 1;
        ui_PrintScaled169(11, 128, 2, math_TruncF(tx), math_TruncF(ty), 2.0f, 0, "%s", text ? text : "");
        Player2PromptFlag = 0;
        // The wait happens inside a single front_FrameUpdate call, so the loop has to present and
        // pace its own frames and read the pad itself.
        host_PresentNow();
        host_LimitFrameRate();
        presses |= pad_ReadButtonsMasked(0, 0, &front_Input.padWord[0]);
        if (presses & FRONT_BACK) {
            front_PopScreen();
            if (!(front_Menu.flags & MENU_FLAG_MUTED))
                front_PlayMenuSound(1);
            return false;
        }
    }
    // A negative answer leads to the title. The callers return at once on false, so the frame is
    // begun and filled here.
    if (answer < 0) {
        front_PushScreenDirect(SCREEN_TITLE);
        host_BeginFrame();
        Backdrop();
        return false;
    }
    return true;
}

// The chords that open the hidden character while it is locked.
void HiddenCharacterChords()
{
    // Once the character is unlocked nothing below runs, so a chord takes effect a single time.
    PlayableEnemy* hidden = ai_FindPlayableEnemy(FRONT_HIDDEN_CHARACTER);
    if (!hidden || hidden->unlocked)
        return;
    GameRecord& g = G();
    const FrontInput& in = front_Input;
    int32_t chooser = -1;
    // Press words hold only buttons that went down this frame, so the whole chord must land in one
    // frame. The keyboard test below uses held keys, which may go down one after another, and
    // counts for player 1.
    if ((in.press[0] & FRONT_HIDDEN_CHORD) == FRONT_HIDDEN_CHORD) {
        chooser = 0;
    } else if (g.PlayerCount == 2 && (in.press[1] & FRONT_HIDDEN_CHORD) == FRONT_HIDDEN_CHORD) {
        chooser = 1;
    } else if (const uint8_t* keys = pad_KeyState()) {
        bool all = true;
        for (SDL_Scancode k : FRONT_HIDDEN_KEYS)
            all = all && keys[k];
        if (all)
            chooser = 0;
    }
    if (chooser < 0)
        return;
    hidden->unlocked = 1;
    g.PlayerCharacter[chooser] = FRONT_HIDDEN_CHARACTER;
    // Marks the choice as confirmed: bit value 1 for player 1, 2 for player 2.
    SelectConfirm |= 1 << chooser;
    front_PlayMenuSound(7);
    save_WriteGame();
}

void Versus()
{
    GameRecord& g = G();
    // With two humans a missing second controller is settled before the selection; on false the
    // frame is already dealt with.
    if (front_VersusHumans == 2 && !pad_State.player2 && !AssignSecondController())
        return;
    host_BeginFrame();
    g.LivesAllowance = 9;
    const int32_t r = front_SelectPair(1);
    if (r == -1) {
        front_PushScreenDirect(SCREEN_TITLE);
    } else if (r == 0) {
        HiddenCharacterChords();
    } else if (r == 1) {
        LevelId = 25;
        // Both fighters count as players even against one human; front_VersusHumans keeps the
        // number of humans.
        g.PlayerCount = 2;
        g.VersusMode = 1;
        g.GameState = 2;
    }
}

void Story()
{
    GameRecord& g = G();
    if (g.PlayerCount == 2 && !pad_State.player2 && !AssignSecondController())
        return;
    host_BeginFrame();
    g.LivesAllowance = 9;
    const int32_t r = g.PlayerCount == 2 ? front_SelectPair(0) : front_SelectStoryOne();
    if (r == -1)
        front_PushScreenDirect(SCREEN_TITLE);
    else if (r == 1)
        front_PushScreenDirect(26);
    else if (r == 0 && g.NewGamePlusFlag)
        HiddenCharacterChords();
}

void Audio()
{
    const uint8_t state = G().GameState;
    const bool inGame = state == 6 || state == 7;
    Clear();
    Backdrop();
    if (!inGame)
        Run(front_ScriptAudio);
    else if (!PopIfDisconnected())
        Run(front_ScriptAudioInGame);
    static const int16_t kX[LANG_COUNT] = {0, 40, 70, 40, 60, 184, -115};
    static const int16_t kY[LANG_COUNT] = {0, 1, 1, 1, 3, 1, 1};
    static const float kScale[LANG_COUNT] = {0, 0, 0, 0, 0, -0.05f, -0.05f};
    // An index outside the tables falls back to entry 0. For language 5 outside play the gauges
    // sit at x 850 + 184 = 1034 and y 710 + 1 = 711, with scale 0.40.
    const int32_t l = LanguageIndex >= 0 && LanguageIndex < LANG_COUNT ? LanguageIndex : 0;
    const int32_t x = 850 + kX[l];
    const int32_t y = (inGame ? 460 : 710) + kY[l];
    const float scale = 0.45f + kScale[l];
    front_DrawGauge(scale, 0.25f, x, y, (float)save_Options.musicVolume, 75.0f);
    front_DrawGauge(scale, 0.25f, x, y + 60, (float)save_Options.effectsVolume, 75.0f);
    // Applied each frame, so a moved slider is heard at once. With music off the volume is 0 while
    // the stored setting and its gauge stay as they are.
    sound_SetMusicVolume(MusicOn() ? save_Options.musicVolume : 0);
}

// The three input sequences of the pause screen; answers whether one matched
// and play resumed.
bool PauseSequences()
{
    FrontInput& in = front_Input;
    auto tail = [&](int32_t p, const uint16_t* seq, int32_t n) {
        // Compares the newest n presses as whole words: for n = 6 these are entries 10 to 15.
        // Earlier presses do not matter, but an extra one in between breaks the match.
        return std::memcmp(&in.history[p][FRONT_PRESS_HISTORY - n], seq, n * sizeof(uint16_t)) == 0;
    };
    int32_t matched = 0;
    for (int32_t p = 0; p < 2 && !matched; ++p) {
        if (tail(p, FRONT_WARP_SEQUENCE, 10))
            matched = 1;
        else if (tail(p, FRONT_RADAR_SEQUENCE, 6))
            matched = 2;
    }
    if (!matched) {
        bool keys = true;
        for (int32_t i = 0; i < FRONT_KEY_HISTORY && keys; ++i)
            keys = in.keys[(in.keyIndex + i) % FRONT_KEY_HISTORY] == FRONT_WARP_KEYS[i];
        if (keys)
            matched = 3;
    }
    if (!matched)
        return false;
    GameRecord& g = G();
    pad_ClearEdges();
    g.OptionBits &= ~OPTION_PAUSED;
    g.GameState = 6;
    g.FrontEndActive = 0;
    sound_ResumeStub();
    sound_ResumeMusic();
    front_PlayMenuSound(7);
    // The second sequence toggles the overlay, any non-zero value going to 0 and 0 to 3; the first
    // and the keyboard one warp.
    if (matched == 2)
        save_Options.debugOverlay = save_Options.debugOverlay == 0 ? 3 : 0;
    else
        pwrup_WarpToCurrentCheckpoint();
    // The matched input must be wiped. Frames without a press do not shift the history, so the
    // same sequence would match again as soon as the pause screen next ran.
    if (matched == 3) {
        std::memset(in.keys, 0, sizeof in.keys);
    } else {
        front_ClearPressHistory(0);
        front_ClearPressHistory(1);
    }
    return true;
}

void Pause()
{
    if (PopIfDisconnected() || PauseSequences())
        return;
    // Comes after the sequence check; from here start acts as back and so can close the pause.
    StartTo(FRONT_BACK);
    const GameRecord& g = G();
    // In two-player story play, while bit 1 of deviceBits is clear, a panel replaces the menu. It
    // is centred across: 1280 wide gives 460 to 820.
    if (g.PlayerCount == 2 && !g.VersusMode && !(pad_State.deviceBits & 2)) {
        const float W = (float)(uint32_t)save_Options.width, H = (float)(uint32_t)save_Options.height;
        ui_DrawPanel(157, 200, W / 2 - 180.0f, H / 2 - 12.0f, 360.0f, 50.0f, 75, 75, 75);
        return;
    }
    Run(front_ScriptPause);
}

void DrawCardPrompt()
{
    Clear();
    const char* heading = TextTable[184];
    ui_PrintSpriteFont(11, 2, 256, 32, "%s", heading ? heading : "");
    Run(front_ScriptCardPrompt);
    const char* line = TextTable[302];
    ui_PrintSpriteFont(11, 0, 20, 180, "%s", line ? line : "");
}

void UnlockPage()
{
    Run(front_ScriptUnlockPage);
    const int32_t W = (int32_t)((uint32_t)save_Options.width / 2), H = save_Options.height;
    ui_Print(11, 0, W, H - 80, 0, "secret:%x", UnlockFlags);
    // Nine numbered rows from y 32 to 160, each in its sabre colour with the top byte replaced by
    // 0x7f.
    for (uint32_t c = 0; c <= 8; ++c)
        dbgtext_Printf(16.0f, (float)(32 + 16 * c), 0.0f, 0.5f, (roster_SabreColour(c) & 0xffffffu) | 0x7f000000u,
                       "%u", c);
}

// Used ahead of the save prompt and the tally, so that neither sees a back press.
void ClearBackPresses()
{
    front_Input.press[0] &= ~FRONT_BACK;
    front_Input.press[1] &= ~FRONT_BACK;
}

// Runs one frame of the given screen. Input rewrites such as StartTo stand before the script so
// that it sees the changed words; an unknown id draws nothing and stays on top.
void RunScreen(uint16_t id)
{
    GameRecord& g = G();
    switch (id) {
    case 0: Title(); break;
    case 1: Attract(); break;
    case 3: Clear(); StartTo(FRONT_CONFIRM); Backdrop(); Run(front_ScriptPlayers); break;
    case 4: StartTo(FRONT_CONFIRM); front_SetPlayerCount(g.PlayerCount); Run(front_ScriptPlayerCount); break;
    case 11: Clear(); Backdrop(); Run(front_ScriptOptions); break;
    case 12:
        if (front_SelectTraining() == -1)
            front_PushScreenDirect(SCREEN_TITLE);
        break;
    case 13: Versus(); break;
    case 14: Story(); break;
    case 15: Run(front_ScriptLoadGame); break;
    case 16: Audio(); break;
    case 17:
        if (!PopIfDisconnected()) {
            Run(front_ScriptStatistics);
            roster_DrawCombosUsed(g.PlayerCount);
        }
        break;
    case 18: front_DrawStreamPage(); break;
    case 19:
        Clear();
        Backdrop();
        // Start and confirm of either player become back, so all three buttons act alike on the
        // credits.
        for (uint32_t& w : front_Input.press)
            if (w & (FRONT_START | FRONT_CONFIRM))
                w = (w & ~(FRONT_START | FRONT_CONFIRM)) | FRONT_BACK;
        front_DrawCredits();
        Run(front_ScriptCredits);
        break;
    case 20: Pause(); break;
    case 21: Run(front_ScriptCameraMenu); break;
    case 23: Run(front_ScriptMovies); break;
    case 26: Clear(); front_DrawLevelSelect(1); break;
    case 27: front_ArtGallery(); break;
    case 30: ClearBackPresses(); Run(front_ScriptSavePrompt); front_DrawLevelTally(); break;
    case 31: Run(front_ScriptSavePrompt2); front_DrawLevelTally(); break;
    case 35:
        if (!PopIfDisconnected()) {
            Clear();
            Backdrop();
            front_DrawControlsScreen();
            // Reset after drawing, so this in-game form starts its next frame with player 1, while
            // screen 36 leaves the value alone.
            front_ControlsPlayer = 0;
        }
        break;
    case 36: Clear(); Backdrop(); front_DrawControlsScreen(); break;
    case 37: Run(front_ScriptCameraChoice); break;
    case 38: DrawCardPrompt(); break;
    case 39: ClearBackPresses(); front_DrawLevelTally(); break;
    case 40: Run(front_ScriptDebugMenu); break;
    case 41: front_DrawMoveList(); Run(front_ScriptMoveList); break;
    case 42:
        // Screens 42 to 45 set the paused bit again on every frame they run; screen 65 is the one
        // here that clears it before resuming.
        g.OptionBits |= OPTION_PAUSED;
        PadSpaceFlag = g.ActiveLevelId == 12 ? 1 : 0;
        Run(front_ScriptLevelStart);
        break;
    case 43: g.OptionBits |= OPTION_PAUSED; Run(front_ScriptMessage); break;
    case 44:
        g.OptionBits |= OPTION_PAUSED;
        Run(game_TestOptionBits(OPTION_SHOW_COUNTER) ? front_ScriptMessageCounter : front_ScriptMessagePlain);
        break;
    case 45: g.OptionBits |= OPTION_PAUSED; Run(front_ScriptGameOver); break;
    case 46: Run(front_ScriptQuitLevel); break;
    case 47: UnlockPage(); break;
    case 48: Run(front_ScriptCardPage); break;
    case 49: Run(front_ScriptMemoryUse); front_DrawMemoryUse(160, 20); break;
    // The id is replaced in place, without a push, so the index and the cursor bytes stay. The
    // title itself runs from the next frame.
    case 50:
        // The floor of the ring turns into the title.
        front_Ring.ids[front_TopSlot()] = SCREEN_TITLE;
        Backdrop();
        break;
    case 55: Clear(); StartTo(FRONT_CONFIRM); Backdrop(); Run(front_ScriptDifficulty); break;
    case 63: front_ResumeGame(); break;
    case 64:
        // The level saved at the pause has to be back in place before play resumes.
        g.MusicLevel = g.MusicLevelPauseCopy;
        if (g.MusicLevel)
            game_EmptyHook3();
        front_ResumeGame();
        break;
    case 65: g.OptionBits &= ~OPTION_PAUSED; front_ResumeGame(); break;
    case 102: Clear(); front_DrawLevelLoadScreen(); break;
    // The push in the same frame takes this screen off the top, so the page is opened once and not
    // on each frame.
    case 143:
        host_OpenWebPage(host_MakerWebAddress);
        front_PushScreenDirect(SCREEN_TITLE);
        break;
    case 144: Clear(); StartTo(FRONT_CONFIRM); Backdrop(); Run(front_ScriptNewGameConfirm); break;
    case 145: Clear(); Backdrop(); Run(front_ScriptLanguage); break;
    case 146: Clear(); Backdrop(); Run(front_ScriptQuitConfirm); break;
    // Ends the process at once, without exit handlers, destructors or flushing of stdio buffers;
    // whatever must be kept has to be written before this screen is reached.
    case 147: _exit(1);
    case 148: front_PushScreenDirect(SCREEN_TITLE); break;
    case 149: Clear(); Backdrop(); Run(front_ScriptDisplay); break;
    case 153: Clear(); StartTo(FRONT_CONFIRM); Backdrop(); Run(front_ScriptTrainingPlayers); break;
    case 156: Clear(); StartTo(FRONT_CONFIRM); Backdrop(); Run(front_ScriptVersusHumans); break;
    case 158: Clear(); Backdrop(); Run(front_ScriptNewGamePlus); break;
    case 160: front_DrawDisconnectNotice(); break;
    default: break;
    }
}

} // namespace

uint32_t front_TopSlot()
{
    return front_Ring.index & 7;
}

uint16_t front_TopScreen()
{
    return front_Ring.ids[front_TopSlot()];
}

bool front_Disconnected()
{
    return (front_ModeFlags & FRONT_MODE_DISCONNECTED) != 0;
}

void front_PushScreen(int32_t id)
{
    pad_StartVibration(0, 14);
    // A refused push leaves the ring untouched, though the vibration has already started.
    if (id == SCREEN_FLOOR || (id == SCREEN_CARD_PAGE && !gCardPageAllowed))
        return;
    PushRaw(id);
}

void front_PushScreenDirect(int32_t id)
{
    pad_StartVibration(0, 14);
    PushRaw(id);
}

void front_PopScreen()
{
    Pop(true);
}

void front_PopScreenQuiet()
{
    Pop(false);
}

// The cursor bytes stay as well, so a caller that wants fresh cursors also calls
// front_ClearCursorSets, as Title and front_Init do.
void front_ResetRing(uint16_t id)
{
    for (uint16_t& e : front_Ring.ids)
        e = id;
}

void front_ResetToAttract()
{
    front_ResetRing(SCREEN_ATTRACT);
    game_Record.FrontEndActive = 1;
}

void front_DiscardPresses()
{
    pad_ReadButtons(0);
    pad_ReadButtons(1);
}

void front_ClearCursorSets()
{
    std::memset(front_Ring.cursorA, 0, sizeof front_Ring.cursorA);
    std::memset(front_Ring.cursorB, 0, sizeof front_Ring.cursorB);
}

void front_ClearPressHistory(int32_t player)
{
    if (player == 0 || player == 1)
        std::memset(front_Input.history[player], 0, sizeof front_Input.history[player]);
}

void front_PlayMusic(int32_t track, int32_t loop)
{
    // With music off this returns before the pause call, so a track that is already running is not
    // touched.
    if (!MusicOn())
        return;
    sound_PauseMusicIfPlaying();
    sound_PlayMusicTrack(track, 2 * save_Options.musicVolume, loop);
}

void front_Init(int32_t again)
{
    // A non-zero argument leaves all state as it is.
    if (again)
        return;
    pad_CountControllers();
    front_Menu = MenuScriptState{};
    front_Ring = ScreenRing{};
    front_MenuEntered = 0;
    front_PlayerLock = 0;
    front_ResetSetupState();
    front_Input.attractTimer = 0;
    // Wipes the whole record, so the second character and FrontEndActive have to be set after it.
    // The menu colours likewise follow the reset of front_Menu.
    game_Record = GameRecord{};
    game_Record.PlayerCharacter[1] = 1;
    front_Menu.highlightColour = 14;
    front_Menu.plainColour = 15;
    front_MovieChoice = 255;
    if (!front_TexturesLoaded)
        front_LoadTextures();
    LoadProgress = 0;
    front_ClearCursorSets();
    game_Record.FrontEndActive = 1;
    front_ResetRing(SCREEN_ATTRACT);
    front_Ring.index = 0;
    front_ClearPressHistory(0);
    bucket_Reset(1);
    bucket_FrontHook();
}

// The order matters: IdleStep needs the new press words and then stores them as previous. A second
// call in the same frame would find them equal and count an extra idle frame.
void front_ReadInputs()
{
    ReadPresses();
    ScanKeys();
    IdleStep();
}

void front_IdleStep()
{
    IdleStep();
}

void front_ScanKeys()
{
    ScanKeys();
}

void front_AppendPressHistory()
{
    AppendPressHistory();
}

void front_DrawCardPromptPage()
{
    DrawCardPrompt();
}

void front_FrameUpdate()
{
    GameRecord& g = game_Record;
    FrontInput& in = front_Input;
    host_SetDisplayFlag(g.FrontEndActive);
    if (++in.frameCounter >= FRONT_FRAME_COUNTER_WRAP)
        in.frameCounter = 0;
    UiLayerDepth = UI_LAYER_DEPTH_START;
    front_ReadInputs();

    if (!g.FrontEndActive) {
        // During frames 0 to 15 of level 0 pending presses are dropped before the in-play step
        // runs.
        if (g.ActiveLevelId == 0 && g.GameState == 6 && LevelFrameCounter < 16)
            front_DiscardPresses();
        front_InPlayInputStep();
        return;
    }

    // Kept because the screen may push or pop while it runs; the comparison below needs the id
    // from before.
    const uint16_t top = front_TopScreen();
    // Outside the attract screen start already means confirm in state 0, so the StartTo calls of
    // single screens matter in the other states.
    if (g.GameState == 0 && top != SCREEN_ATTRACT)
        StartTo(FRONT_CONFIRM);
    stub_WaitVerticalBlank(1);
    host_ResetClipRect();
    RunScreen(top);
    // Compares ids, not the index, so pushing the id that is already on top runs no set-up. The
    // set-up comes after the old screen has drawn, ready for the new one's first frame.
    if (front_TopScreen() != top) {
        ui_ClearTextMetrics();
        front_ScreenSetup();
    }
}
