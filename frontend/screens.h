// The front end's screens: the ring of screen ids, the frame's inputs, the
// per-frame dispatcher and the state the screens share.
#pragma once

#include "frontend/front.h"
#include "frontend/front_assets.h"
#include "frontend/menu.h"
#include "game.h"

#include <cstdint>

// Screen ids that the code names.
constexpr uint16_t SCREEN_TITLE = 0;
constexpr uint16_t SCREEN_ATTRACT = 1;
constexpr uint16_t SCREEN_PAUSE = 20;
constexpr uint16_t SCREEN_CONTROLS = 35;
constexpr uint16_t SCREEN_TALLY = 39;
constexpr uint16_t SCREEN_LEVEL_START = 42;
constexpr uint16_t SCREEN_MESSAGE = 43;
constexpr uint16_t SCREEN_OBJECTIVE_FAILED = 44;
constexpr uint16_t SCREEN_GAME_OVER = 45;
constexpr uint16_t SCREEN_CARD_PAGE = 48;
constexpr uint16_t SCREEN_FLOOR = 50;
constexpr uint16_t SCREEN_RESUME_PAUSE = 64;
constexpr uint16_t SCREEN_RESUME_LEVEL_START = 65;
constexpr uint16_t SCREEN_LEVEL_LOAD = 102;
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
    int32_t character;  // the character the list was built for
};
extern EligibleComboList EligibleCombos;
void front_BuildEligibleComboList(int32_t player);
// 1 when every entry along the follow-up chain from entry i is earned by the
// player's character; a chain that leaves the table or loops answers 0.
int32_t front_ComboChainUsable(int32_t player, int32_t i);
// The glyph text of a button string; out holds FRONT_PROMPT_TEXT_BYTES.
constexpr int32_t FRONT_PROMPT_TEXT_BYTES = 256;
void front_MoveToPromptText(char* out, const char* buttons, int32_t index);
// The move list: per combo-table entry a slot whose low byte is the entry
// and whose high byte counts the listed strings that are its prefixes.
constexpr int32_t MOVE_LIST_SLOTS = 48;
struct MoveListState {
    uint32_t count;
    uint16_t slots[MOVE_LIST_SLOTS];
};
extern MoveListState MoveList;
// Per player the tally's level-result bits: bit 0 a health, bit 1 a force
// increase offered, bit 2 a new combo, the rest awards.
extern uint32_t front_TallyOffers[2];
// Set while the tally draws the content of boxes already passed: the move
// prompts and the award list show no highlight.
extern uint8_t front_TallyHighlightOff;
// The gallery's two arrow timers (frames).
extern int32_t front_GalleryArrowTimer[2];
constexpr int32_t FRONT_GALLERY_PAGES = 42;
constexpr int32_t FRONT_GALLERY_IMAGE = 121;
// The credits: the lines (a leading byte 1 marks a heading), ended by null.
constexpr int32_t FRONT_CREDITS_LINES = 719;
constexpr int32_t FRONT_CREDITS_SHOWN = 706;
extern const char* const front_CreditsLines[FRONT_CREDITS_LINES + 1];
void front_DrawCredits();
void front_DrawLevelSelect(int32_t flag);
// Stores the level in LevelId, stepping past bonus levels not open.
void front_SkipLockedBonusLevel(int32_t level, int32_t back);
void front_DrawLevelTally();
// The tally's selecting player, and the layer depth of its texts (negative
// when the tally is not drawing).
extern uint8_t front_TallyPlayer;
extern float front_TallyTextDepth;
// Per player the tally of the level: the panel masks (0 not earned), kinds
// (0 combo, 1 energy, 2 bonus award), panels shown and earned, points.
struct TallyRecord {
    uint32_t panelMask[3];
    uint8_t panelKind[3];
    uint8_t panelsShown;
    uint8_t panelsEarned;  // state 13 also marks its start here
    uint32_t panelPoints[3];
    uint32_t largestPoints;
};
extern TallyRecord front_TallyRecords[2];
// One award box: x, y (console units), slide (0 idle, 1 sliding in,
// 2 settled), width and target width.
struct TallyBox {
    int16_t x, y, slide, width, target;
};
struct TallyState {
    uint8_t state;       // 0..13
    uint8_t nextState;   // after the current count
    uint8_t neighbour;   // the byte beside the selecting player
    uint8_t soundCounter;
    uint32_t shownScore;
    int32_t countDelta;  // the whole distance of the current count
    uint8_t level;       // the tally level: 15 counts as 6, 0 as 1
    int32_t slideIn;     // 0..96
    int32_t skipped;     // gauge units of panels not earned
    int32_t currentBox;  // 0..2 in states 6 to 8, else -1
    uint8_t counted[3], shown[3];
    int32_t lineCount[3];
    TallyBox box[3];
    int32_t gauge;       // 16.16, 177.0 at each turn's start
};
extern TallyState front_Tally;
// The gauge's fall per count step (16.16).
extern uint32_t front_TallyGaugeRate;
constexpr int32_t TALLY_LEVEL_ROWS = 16;
// Where the tally takes a player's level-result bits from (the roster's
// bookkeeping; tests put a fake here).
using TallyResultSource = uint32_t (*)(int32_t slot, int32_t score);
extern TallyResultSource front_TallyResultSource;
// Counts the shown score 250 a call toward the target; 1 once there.
uint32_t front_TallyCount(uint32_t target);
void front_TallyAdvance(int32_t state);
// The gauge falls by n units over the current count.
void front_TallyRate(int32_t n);
// The selecting player's awards as lines at the menu pen; answers the count.
int32_t front_DrawAwardList();
// The award boxes' headers and frames, and the slide of the open box.
void front_AnimateMenu(int32_t player, const TallyRecord* kinds);
void front_DrawTallyPanels();
// A debug page of the pool use that loops until the test stop is set (one
// pass is front_DrawMemoryBanksPass).
void front_DrawMemoryBanks(const char* title);
void front_DrawMemoryBanksPass(const char* title);
extern int32_t (*front_MemoryBanksStop)();
// The progress count of a saved game, 0..157.
int32_t front_CompletionCount();
// The console-era save slots and the slot byte that chooses one.
struct OldSaveSlot {
    uint8_t valid;
    uint8_t slot;
    uint8_t levelType;
    OptionsRecord options;
    uint8_t secretBits[GAME_SECRET_BYTES];
    CharacterProgressRecord progress[GAME_PLAYER_CHARACTERS];
    int16_t playerCharacter[2];
    uint8_t activeLevel;
    uint8_t playerCount;
    StatRow statRows[GAME_STAT_ROWS];
    uint8_t comboBits[GAME_CHARACTER_ENTRIES][GAME_COMBO_BIT_BYTES];
    uint32_t unlockFlags;
    uint8_t rosterPosition[2];
    int32_t completion;
};
constexpr int32_t OLD_SAVE_SLOTS = 4;
extern OldSaveSlot front_OldSaveSlots[OLD_SAVE_SLOTS];
extern uint8_t front_OldSaveSlot;
void front_FillOldSaveSlot();
void front_DrawMemoryUse(int32_t x, int32_t y);
// The selection pages' arrows by the press flags: the left one ends at x1,
// the right one starts at x2.
void front_DrawSelectArrows(int32_t flags, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void front_DrawStreamPage();
// The stream page's five prints at column x from rows top and bottom; the
// placed form (column 256 or 20, the lower or the usual rows) nothing calls.
void front_DrawStreamPrints(int32_t x, int32_t top, int32_t bottom);
void front_DrawStreamPagePlaced(int32_t column, int32_t lowRows);
// While no level is chosen: picture 120 over the largest 16:9 area of the
// window, then the selection markers of the backdrop's shown actors.
void front_DrawLetterbox();
// Routines of the debug pages that nothing calls.
extern int32_t front_FormatCardChoice;  // 0 "NO", 1 "YES"
int32_t front_FormatCardPromptOld(int32_t card);
void front_DrawDebugTextRects(float x, float y, float width, float height);
void front_DrawBackdropOutsidePlay();
int32_t front_TopIsScreen55();
void front_ClearDeferred();
void front_EnableBrowserConfirm();
void front_ClearBusyIcon();
// The tally's count delta := target - the shown score.
void front_TallySetCountDelta(uint32_t target);
extern void* front_OrderTable;
void front_ClearStoredOrderTable();

// ---------------------------------------------------------------------------
// Play and the front end.

// One frame of input while a level is played: the quit chord (select and
// start held over 30 frames), the pause on start or a lost controller, the
// HUD mode on select.
void front_InPlayInputStep();
// Ends a pause and returns to play; the camera form sets the camera flags
// first. The two secret forms (nothing calls them) then warp to the check
// point or toggle options byte 26.
void front_ResumeGame();
void front_ResumeWithCamera(uint32_t cameraFlags);
void front_ResumeSecretWarp();
void front_ResumeSecretToggle();
// The attract screen's music and first-visit movies as one step; answers
// whether either player pressed anything (nothing calls it).
int32_t front_AttractStep();
// Older level-end entries that nothing calls: back to the menus (state 9,
// music halted), and leave the level (state 4).
void front_QuitToMenusOld();
void front_EndLevelOld();

// ---------------------------------------------------------------------------
// The load screens.

// The busy tint's level (0 to 127), raised by 5 each time it is drawn.
extern uint8_t front_OverlayLevel;
// The busy tint of the loading screens.
void front_DrawLoadOverlay();
// Level titles are texts from 305 by level; level pictures the pages of the
// UI sprites from 409 by level.
constexpr int32_t FRONT_LEVEL_TITLE_TEXT = 305;
constexpr int32_t FRONT_LEVEL_PICTURE_SPRITE = 409;
// A text of the table, or "" for a number outside it or a text not there.
const char* front_Text(int32_t n);
// A front-end image between two corners anchored in the 16:9 area; nothing
// for an image that is not loaded.
void front_DrawImageRect(int32_t image, float x0, float y0, int32_t anchor0, float x1, float y1, int32_t anchor1,
                         uint32_t colour, float depth, const ScreenRect* source);
// The page of a UI sprite as the level picture of the load screens.
void front_DrawLevelPicture(int32_t sprite);
// A text in colour 15 at an anchored 16:9 point.
void front_PrintAt(int32_t text, float x, float y, int32_t anchor, uint32_t alignment, float size);

// What the load screens remember of the console-era drawing: pool 2's
// storage and the window size.
struct LoadScreenRecord {
    uint8_t* poolBase;
    uint16_t width, height;
};
extern LoadScreenRecord front_LoadScreen;
// The deferred-command words: the load screens and the tally's preparation
// set word 0, the tally's leave clears it.
extern int32_t front_Deferred[2];

// The level browser of the level select screen: the wheel's offset (+-36 a
// step, back to 0 by 4 a frame), the spin counter, the panel's y, width and
// height, whether it has opened, the level it shows, and the title's
// confirm switch (nothing sets it).
struct LevelBrowserState {
    int32_t offset;
    uint8_t spin;
    int16_t panelY, panelWidth, panelHeight;
    uint8_t panelShown;
    uint8_t browsedLevel;
    uint8_t confirmEnable;
};
extern LevelBrowserState front_Browser;
// The level select's script with the browser's navigation: up and down step
// the level and turn the wheel, confirm runs the row's command.
void front_RunBrowseScript(MenuScript script);
void front_DrawLevelWheel();
void front_DrawLevelPanel();
// The older level select, skipped in part while the hold flag (which nothing
// sets) is up; nothing calls it.
void front_DrawLevelSelectOld(int32_t flag);
extern uint8_t front_HoldFlag;
// The value zero-padded to the digit count in the sprite digits of the
// older font (sprite 133 + the character); at most FRONT_NUMBER_DIGITS
// digits are drawn.
constexpr int32_t FRONT_NUMBER_DIGITS = 31;
void front_DrawNumberSprites(int32_t value, int32_t digits, int32_t x, int32_t y, int32_t red, int32_t green,
                             int32_t blue);
// "%06d" of the value in the digit sprites (nothing calls it).
void front_DrawScoreDigits(int32_t value, int32_t x, int32_t y);
