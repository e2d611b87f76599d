// The front end's screens: the ring of screen ids, the frame's inputs, the
// per-frame dispatcher and the state the screens share.
#pragma once

#include "frontend/front.h"
#include "frontend/front_assets.h"

#include <cstdint>

// Screen ids that the code names.
constexpr uint16_t SCREEN_TITLE = 0;
constexpr uint16_t SCREEN_ATTRACT = 1;
constexpr uint16_t SCREEN_PAUSE = 20;
constexpr uint16_t SCREEN_CONTROLS = 35;
constexpr uint16_t SCREEN_TALLY = 39;
constexpr uint16_t SCREEN_LEVEL_START = 42;
constexpr uint16_t SCREEN_CARD_PAGE = 48;
constexpr uint16_t SCREEN_FLOOR = 50;
constexpr uint16_t SCREEN_RESUME_LEVEL_START = 65;
constexpr uint16_t SCREEN_NEW_GAME_CONFIRM = 144;
constexpr uint16_t SCREEN_DISCONNECTED = 160;

// Front-end buttons of a press word.
constexpr uint32_t FRONT_UP = 0x1000;
constexpr uint32_t FRONT_RIGHT = 0x2000;
constexpr uint32_t FRONT_DOWN = 0x4000;
constexpr uint32_t FRONT_LEFT = 0x8000;
constexpr uint32_t FRONT_START = 0x800;
constexpr uint32_t FRONT_CONFIRM = 0x40;
constexpr uint32_t FRONT_BACK = 0x20;

// The stack of screens: eight ids in a ring; the entry at the index (masked
// with 7) is the top. A push past eight overwrites the oldest entry. Each slot
// has a cursor byte in set A (player 1 and shared screens) and in set B
// (screens only player 2 drives).
constexpr int32_t SCREEN_RING_SLOTS = 8;
struct ScreenRing {
    uint16_t ids[SCREEN_RING_SLOTS];
    uint32_t index;
    uint8_t cursorA[SCREEN_RING_SLOTS];
    uint8_t cursorB[SCREEN_RING_SLOTS];
};
extern ScreenRing front_Ring;
uint32_t front_TopSlot();
uint16_t front_TopScreen();

// The inputs of one front-end frame.
constexpr int32_t FRONT_PRESS_HISTORY = 16;
constexpr int32_t FRONT_KEY_HISTORY = 10;
constexpr uint32_t FRONT_IDLE_FRAMES = 18000;
constexpr int32_t FRONT_IDLE_LEVEL_MAX = 200;
constexpr uint16_t FRONT_FRAME_COUNTER_WRAP = 65000;
struct FrontInput {
    uint32_t press[2];      // buttons that went down this frame
    uint32_t previous[2];   // the last frame's press words
    uint16_t history[2][FRONT_PRESS_HISTORY];  // oldest first
    uint8_t keys[FRONT_KEY_HISTORY];           // scancodes, a ring
    uint32_t keyIndex;
    uint8_t keyHeld;        // a key is down: nothing more is recorded
    uint32_t idleCounter;
    uint8_t idleFlag;
    uint8_t idleLevel;      // 0..200
    uint16_t frameCounter;  // 0..64,999
    int16_t attractTimer;
    uint32_t padWord[2];    // the pad reader's previous words
};
extern FrontInput front_Input;

// The controller-disconnected bit of front_ModeFlags.
bool front_Disconnected();

// Shared screen state.
extern uint8_t front_MovieChoice;    // the movies menu's value; 255 none
extern uint8_t front_AttractPlayed;  // the attract movies have played
extern uint8_t front_MenuEntered;    // a menu has been entered once
extern uint8_t front_PlayerLock;     // bit 0/1: player 1/2 locked a character
// The roster positions of the two players (into RosterOrder) and the
// positions before their last change.
extern uint8_t front_RosterPosition[2];
extern uint8_t front_RosterPrevious[2];

// The menu commands' push: refuses 50, and 48 unless the memory-card page
// is allowed. Every push starts vibration effect 14 on player 0 and clears
// the new slot's cursor bytes.
void front_PushScreen(int32_t id);
// The push of the flows and set-up routines, without refusals.
void front_PushScreenDirect(int32_t id);
// Pops the top (never below screen 50, and past screen 144) and discards
// both players' pending presses.
void front_PopScreen();
// The pop without discarding (nothing calls it).
void front_PopScreenQuiet();
// Writes one id into all eight entries; the index stays.
void front_ResetRing(uint16_t id);
// The ring full of the attract screen with the front end active (nothing
// calls it).
void front_ResetToAttract();
// Steps 3 to 6 of the frame alone (nothing calls it).
void front_ReadInputs();
// The idle timer alone (nothing calls it).
void front_IdleStep();
// Screen 38's drawing alone (nothing calls it).
void front_DrawCardPromptPage();
// Music track at twice the music volume when music is on.
void front_PlayMusic(int32_t track, int32_t loop);
// Reads and drops both players' pending presses.
void front_DiscardPresses();
void front_ClearCursorSets();
void front_ClearPressHistory(int32_t player);

// ---------------------------------------------------------------------------
// Other front-end screens that the frame runs.

// Prepares the new top screen.
void front_ScreenSetup();
// Executes a menu command; 1 closes the screen.
int32_t front_MenuCommand(uint32_t code);
// The state of the set-up and the commands as at start-up.
void front_ResetSetupState();
// Training level n (0..6): level 16 + n, loaded at once; without saved
// progress all progress is erased first (player 1's character kept).
void front_StartTraining(int32_t n);
extern int32_t front_TrainingNumber;
// The credits from the bottom with the next track of the credits music.
void front_CreditsSetup();
extern uint8_t front_CreditsCycle;  // 0..7
// Secret bits 3..7 (player 1) and 8..12 (player 2, with two players) from
// the first five characters.
void front_RebuildCharacterBits();
// The player count that the training and versus flows found, kept for the
// level select.
extern int32_t front_RequestedPlayerCount;
// Per player: the load screen swaps characters 0, 1 and 4 for 6, 5 and 7.
extern uint8_t front_SwapBytes[2];
// Cleared by the commands 129 to 134 (byte k by 129 + k); nothing reads them.
extern uint8_t front_CommandFlags[6];
// The title's variant switch (1); only an uncalled setter changes it.
extern uint8_t front_TitleVariant;
// What the commands 76, 80 and 81 store; nothing reads it.
extern uint8_t front_SpareByte;
// Selection words that the pick-state reset clears.
extern int32_t front_PickWords[4];
// Older single-purpose copies; nothing calls them.
void front_LeaveLevelOld();
void front_WriteSaveOld();
void front_ScanLevelsOld();
void front_StoreSpareByte(uint8_t value);
void front_SetTitleVariant(uint8_t value);
void front_SetCharacter(int32_t player, int16_t character);
void front_CopyVibrationOption(uint32_t optionBit);
void front_ResetPickState();

// The characters in the order of the character menu items; the roster
// positions index it.
constexpr int32_t ROSTER_ORDER_COUNT = 23;
extern const uint8_t RosterOrder[ROSTER_ORDER_COUNT];
// The busy icon of the loading screens, and the load screen's fade (-256 to
// 0) and done flag.
extern uint8_t front_BusyIcon;
extern int16_t front_LoadFade;
extern uint8_t front_LoadDone;
// Sets up the level select screen over the title.
void front_BeginLoadScreen();
// Builds the tally of the level just ended.
void front_PrepareLevelStats();
// The tally's purchases of the combo at the cursor, a health and a force
// increase.
void front_TallyBuyCombo();
void front_TallyBuyHealth();
void front_TallyBuyForce();
// The art gallery's page (0 on entry).
extern int32_t front_GalleryPage;
// The credits crawl: its offset in pixels, the 16.16 speed, the lines
// counted and the frame that draws nothing after the set-up.
struct CreditsState {
    float offset;
    uint32_t speed;
    int32_t lineCount;
    uint32_t skipFrame;
};
extern CreditsState front_Credits;
// The selection flows: -1 backed out, 0 choosing, 1 chosen.
int32_t front_SelectTraining();
int32_t front_SelectPair(int32_t versus);
int32_t front_SelectStoryOne();
// 1 or 2 humans in versus play.
extern int32_t front_VersusHumans;
// Bit 0/1: player 1/2 has confirmed a choice.
extern int32_t SelectConfirm;
// A character item moved the player's roster position.
void front_CycleCharacter(int32_t player);
// The controller notice; pops the screen once the flag clears.
void front_DrawDisconnectNotice();
extern int32_t front_ControlsPlayer;
void front_ArtGallery();
void front_DrawMoveList();
void front_BuildMoveList(int32_t player);
// The combos the player may now use, in list order: combo-table entries and
// their button strings.
constexpr int32_t ELIGIBLE_COMBO_MAX = 64;
struct EligibleComboList {
    uint8_t entries[ELIGIBLE_COMBO_MAX];
    const char* buttons[ELIGIBLE_COMBO_MAX];
    int32_t count;
};
extern EligibleComboList EligibleCombos;
void front_BuildEligibleComboList(int32_t player);
// The glyph text of a button string (out holds 256 bytes).
void front_MoveToPromptText(char* out, const char* buttons, int32_t index);
// Per player the tally's offers: bit 0 a health, bit 1 a force increase.
extern uint32_t front_TallyOffers[2];
void front_DrawCredits();
void front_DrawLevelSelect(int32_t flag);
// Stores the level in LevelId, stepping past bonus levels not open.
void front_SkipLockedBonusLevel(int32_t level, int32_t back);
void front_DrawLevelTally();
// The tally's selecting player, and the layer depth of its texts (negative
// when the tally is not drawing).
extern uint8_t front_TallyPlayer;
extern float front_TallyTextDepth;
void front_DrawMemoryUse(int32_t x, int32_t y);
// The selection pages' arrows by the press flags: the left one ends at x1,
// the right one starts at x2.
void front_DrawSelectArrows(int32_t flags, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void front_DrawStreamPage();
// Ends a pause and returns to play.
void front_ResumeGame();
// One frame of input while a level is played.
void front_InPlayInputStep();
