// Scripted menu screens: the menu-script interpreter with its navigation,
// the menu items it edits, the interface sounds and the scripts themselves.
#pragma once

#include "types.h"

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Scripts. A script is 32-bit words holding instructions back to back: an
// opcode word, then its operands. The word 20 ends the script. An opcode
// word with bit 15 set is skipped by the length of opcode & 0x7fff.
using MenuScript = const int32_t*;

constexpr int32_t MENU_END = 20;
constexpr int32_t MENU_SKIP_BIT = 0x8000;
constexpr int32_t MENU_OPCODE_COUNT = 75;
// Words of each instruction, opcode word included. Entries 36 to 60 also
// serve the characters '$' to '<' of the box byte code.
extern const uint8_t MenuOpcodeLength[MENU_OPCODE_COUNT];
// The length of the instruction that starts with this word; 0 for an
// opcode past the table or one that would never advance.
uint32_t front_InstructionLength(int32_t opcodeWord);

// Script flags.
constexpr uint32_t MENU_FLAG_STOPPED = 0x1;      // input stopped for this frame
constexpr uint32_t MENU_FLAG_MUTED = 0x4;        // no menu sounds
constexpr uint32_t MENU_FLAG_CUSTOM_GREY = 0x8;  // opcode 25 draws colour 11 as 12

// The interpreter's registers; one script runs at a time and sub-scripts
// share them.
struct MenuScriptState {
    int32_t anchor;           // the 16:9 anchor of points, 0..8
    int32_t x, y;             // the pen, in pixels
    uint32_t alignment;       // text alignment flags
    float textScale;
    float lineHeight;         // virtual units
    uint32_t itemCount;       // highlightable rows
    uint32_t skipCount;       // rows hidden by failed conditions
    uint8_t altFont;          // labels in font 1
    uint8_t literal;          // highlighted alternate-font labels through "%s"
    float fontNumber;         // opcode 32's a + b / 10, kept only
    const int32_t* highlighted;  // the row drawn highlighted in this run
    uint8_t playerMask;       // 1 player 1, 2 player 2, 3 both
    uint8_t cursorSet;        // 0 set A, 1 set B
    int32_t highlightColour;
    int32_t plainColour;
    uint32_t flags;
    uint8_t slideMode;        // 0 none, 1 labels slide, 2 delay only
    int8_t repeatDelay;       // 0 when the highlight may move
    const char* customText;   // the text of opcodes 25 and 26
    ScreenRect windowRect;    // the current window's rectangle (the disconnect notice's box)
    int32_t windowKind;       // its frame kind; -1 none of the opcodes' frames
};
extern MenuScriptState front_Menu;

// Runs a script from its first word to its end word.
void front_RunScript(MenuScript script);
// Executes the instruction at the index and answers the index of the next,
// or MENU_STOP for a word that is no instruction (the run ends there).
constexpr uint32_t MENU_STOP = 0xffffffffu;
uint32_t front_ScriptStep(MenuScript script, uint32_t index);
// One frame of a scripted screen: the script, then the highlight, value
// steps, confirm and back from the frame's presses.
void front_RunScreenScript(MenuScript script);
// The index after the instruction at the index (nothing calls it).
uint32_t front_NextInstruction(MenuScript script, uint32_t index);
// Opcode 1 alone: left/right become up/down and back (nothing calls it).
void front_TurnDpad();
// The cursor byte of the top ring slot in the cursor set in use.
uint8_t& front_CursorByte();

// Panels of opcodes 11, 13 and 67.
struct MenuPanel {
    uint16_t spriteBase;
    uint16_t alpha;
    int32_t x, y, width, height;
    uint8_t red, green, blue;
};
constexpr int32_t MENU_PANEL_COUNT = 15;
extern const MenuPanel MenuPanelTable[MENU_PANEL_COUNT];

// Opcode 18's conditions, each asked with the next instruction.
using MenuCondition = int32_t (*)(const int32_t* instruction);
constexpr int32_t MENU_CONDITION_COUNT = 9;
extern MenuCondition MenuConditionTable[MENU_CONDITION_COUNT];
int32_t front_CondProgress(const int32_t* instruction);
// Player 2's presses applied to the row; 0 without a second player.
int32_t front_CondPlayer2Item(const int32_t* instruction);
int32_t front_CondAwardBit0(const int32_t* instruction);
int32_t front_CondAwardBit1(const int32_t* instruction);
// The tally player's newly usable combos as label rows.
int32_t front_CondComboList(const int32_t* instruction);
int32_t front_CondTrue(const int32_t* instruction);
int32_t front_CondUltimateSabre(const int32_t* instruction);
int32_t front_CondConceptArt(const int32_t* instruction);
// A current player's character item holds one with two sabre colours.
int32_t front_CondTwoColourChosen(const int32_t* instruction);
// Uncalled helpers: string equality, the prefix joined before a 256-byte
// buffer's text (cut at 255 characters), the level access query.
int32_t front_StringsEqual(const char* a, const char* b);
void front_PrependString(char* buffer, const char* prefix);
int32_t front_LevelAccess(int32_t level, int32_t* out);
// Small routines of the menus that nothing calls.
void front_ClearWindowKind();
// The last n presses of player 1's history, then of player 2's, against the
// sequence: on a match the action runs with the argument, that player's
// history is cleared and the answer is 1.
int32_t front_MatchPadSequence(const uint16_t* sequence, int32_t n, void (*action)(int32_t), int32_t argument);
// The last n keys of the key history, oldest first: on a match the history
// is cleared, the action runs and the answer is 1.
int32_t front_MatchKeySequence(const uint8_t* sequence, int32_t n, void (*action)());
void front_ScanKeys();
void front_ResetRingTo50();
void front_WindowToSafeArea(float* x, float* y);
void front_AppendPressHistory();
void front_ResetIdle();
// The front end's draw-skip bit word; the gallery and the memory page clear it.
extern uint32_t front_DrawSkipBits;
extern uint8_t front_DrawSkipFlag;
void front_SetDrawSkipBits();
void front_LegacyDrawInit();
int32_t front_DrawPausePanel();
// Counts the tally player's countdown word down by one; at 0 the gallery's
// page word is cleared.
void front_TallyCountdown();
int32_t front_DrawSpriteRow(int32_t n, float x, float y, int32_t red, int32_t green, int32_t blue);
void front_DrawPlayerTag(int32_t x, int32_t y, int32_t player);
void front_ApplyDisplayItems();
extern uint8_t front_FlushFlags[2];
void front_FlushFrontTextures();
void front_FlushFrontTextures2();
void front_RunBoxList();

// ---------------------------------------------------------------------------
// Animated menu boxes: an older sequencer that moves boxes by a byte code
// and runs a script at each box. Nothing runs it.
struct MenuBox {
    const uint8_t* code;      // ends with a 0 byte
    uint32_t offset;
    uint32_t wait;
    int32_t x, y;             // 16.16
    int32_t vx, vy;           // 16.16 per frame
    uint8_t command;          // the character last read
    uint32_t flags;           // bit 1: the box runs no script
    MenuScript script;
};
constexpr int32_t MENU_BOX_COUNT = 4;
extern MenuBox front_Boxes[MENU_BOX_COUNT];
extern int32_t front_BoxCount;
// Flags that boxes set, clear and wait on ('5', '7', '6').
extern uint32_t front_BoxFlags;
// The box whose script is running (opcodes 2 and 5), or null.
extern MenuBox* front_CurrentBox;
// Appends a box running the byte code; past four boxes nothing is added.
// Answers the box's index, or -1.
int32_t front_AppendBox(const uint8_t* code, MenuScript script);
// One frame of one box, and of every appended box.
void front_StepBox(MenuBox& box);
void front_RunBoxes();
// The scripts that '4' n selects.
extern const MenuScript front_BoxScripts[];
extern const int32_t front_BoxScriptCount;

// ---------------------------------------------------------------------------
// Menu items: what a value row (opcode 9) shows and edits.
struct MenuItem {
    uint16_t type;
    uint16_t step;
    uint32_t minimum;
    uint32_t maximum;
    void* variable;
    uint16_t textList;
};
// Type bits; the low 7 give the width: 0-1 byte, 2-3 16-bit, 4-6 32-bit,
// 7 and above no variable.
constexpr uint16_t ITEM_WIDTH_MASK = 0x7f;
constexpr uint16_t ITEM_U8 = 0;
constexpr uint16_t ITEM_U16 = 2;
constexpr uint16_t ITEM_U32 = 4;
constexpr uint16_t ITEM_NO_WRAP = 0x800;
constexpr uint16_t ITEM_REPEAT = 0x1000;
constexpr uint16_t ITEM_LABEL_ONLY = 0x2000;
constexpr uint16_t ITEM_HIDDEN = 0x4000;
constexpr uint16_t ITEM_TEXT_LIST = 0x8000;
// Text lists: bit 15 names the entry that points to a name list; 2 none.
constexpr uint16_t ITEM_LIST_IN_ENTRY = 0x8000;
constexpr uint16_t ITEM_NO_TEXT = 2;

constexpr int32_t MENU_ITEM_COUNT = 74;
constexpr int32_t ITEM_RESOLUTION = 73;
extern MenuItem MenuItemTable[MENU_ITEM_COUNT];

// Front-end variables that only menu items (mostly of the debug pages) edit.
struct FrontMenuVariables {
    uint8_t debugA, debugB, debugC;
    uint8_t debugD, debugF, debugG;
    uint8_t debugH, debugI, debugJ, debugK;
    uint8_t debugSwitchE;
    uint8_t levelChooser;      // the debug pages' level (item 9)
    uint8_t secretBitNumber;   // item 42
    uint8_t quitLevelSwitch;   // item 44
    uint8_t moveListPlayer;    // item 49
    uint8_t comboNumber;       // item 50
    uint8_t soundTestNumber;   // item 53
    uint16_t textureTestNumber;  // item 54
    uint8_t ultimateSabre;     // item 55
    uint8_t introMoviesOff;    // item 56
    uint8_t unlockBitNumber;   // item 57
    uint8_t beforeLevelId;     // item 63
};
extern FrontMenuVariables front_MenuVars;

// Draws a label row (opcodes 8, 15, 25, 26), or with `out` (256 bytes) only
// formats it for a value row.
void front_DrawItemLabel(const int32_t* instruction, char* out);
// Draws the value of a value row next to its formatted label.
void front_DrawItemValue(const int32_t* instruction, const char* label);
uint32_t front_ItemGetValue(const MenuItem* item);
// Stores the value in the item's width; refuses (0) the roster positions
// while the player lock holds them.
int32_t front_ItemSetValue(const MenuItem* item, uint32_t value, int32_t index);
void front_ItemStepUp(const int32_t* instruction);
void front_ItemStepDown(const int32_t* instruction);
// The side effect of a changed item; direction 0 up, 1 down.
void front_ItemChanged(const int32_t* instruction, uint32_t value, int32_t direction);
// Horizontal bar of the audio screen (967 x 135 virtual units x sx, sy).
void front_DrawGauge(float sx, float sy, int32_t x, int32_t y, float value, float maximum);

// Interface sounds 1 to 10; 0 and others play nothing.
constexpr int32_t MENU_SOUND_COUNT = 11;
extern const char* const MenuSoundNames[MENU_SOUND_COUNT];
void front_PlayMenuSound(int32_t n);
// Uncalled copies: the bar drawn with debug rectangles, the press-bit
// conversion of both players, and the movie trigger.
void front_DrawGaugeRects(int32_t x, int32_t y, int32_t width, int32_t height, int32_t value, int32_t maximum);
void front_ConvertPresses(uint32_t from, uint32_t to);
void front_TriggerMovie(int32_t n);

// ---------------------------------------------------------------------------
// The script catalogue.
extern const int32_t front_ScriptTitleProgress[];
extern const int32_t front_ScriptTitle[];
extern const int32_t front_ScriptTitleSpareA[];
extern const int32_t front_ScriptTitleSpareB[];
extern const int32_t front_ScriptPromptHints[];
extern const int32_t front_ScriptPromptHints2[];
extern const int32_t front_ScriptColourHint[];
extern const int32_t front_ScriptAttract[];
extern const int32_t front_ScriptPlayers[];
extern const int32_t front_ScriptPlayerCount[];
extern const int32_t front_ScriptOptions[];
extern const int32_t front_ScriptLoadGame[];
extern const int32_t front_ScriptAudio[];
extern const int32_t front_ScriptAudioInGame[];
extern const int32_t front_ScriptStatistics[];
extern const int32_t front_ScriptStreamPage[];
extern const int32_t front_ScriptCredits[];
extern const int32_t front_ScriptPause[];
extern const int32_t front_ScriptCameraMenu[];
extern const int32_t front_ScriptMovies[];
extern const int32_t front_ScriptLevelBrowser[];
extern const int32_t front_ScriptSavePrompt[];
extern const int32_t front_ScriptSavePrompt2[];
extern const int32_t front_ScriptControls1[];
extern const int32_t front_ScriptControls2[];
extern const int32_t front_ScriptControlsNoRows[];
extern const int32_t front_ScriptControlsFrame[];
extern const int32_t front_ScriptCameraChoice[];
extern const int32_t front_ScriptCardPrompt[];
extern const int32_t front_ScriptDebugMenu[];
extern const int32_t front_ScriptMoveList[];
extern const int32_t front_ScriptLevelStart[];
extern const int32_t front_ScriptMessage[];
extern const int32_t front_ScriptMessageCounter[];
extern const int32_t front_ScriptMessagePlain[];
extern const int32_t front_ScriptGameOver[];
extern const int32_t front_ScriptQuitLevel[];
extern const int32_t front_ScriptUnlockPage[];
extern const int32_t front_ScriptCardPage[];
extern const int32_t front_ScriptMemoryUse[];
extern const int32_t front_ScriptDifficulty[];
extern const int32_t front_ScriptNewGameConfirm[];
extern const int32_t front_ScriptLanguage[];
extern const int32_t front_ScriptQuitConfirm[];
extern const int32_t front_ScriptDisplay[];
extern const int32_t front_ScriptTrainingPlayers[];
extern const int32_t front_ScriptVersusHumans[];
extern const int32_t front_ScriptNewGamePlus[];
extern const int32_t front_ScriptTallyOffers[];
extern const int32_t front_ScriptMoveListCondition[];

// Every script with its screen (-1 for the shared ones) and its length.
struct MenuScriptEntry {
    const char* name;
    int32_t screen;
    const int32_t* words;
    size_t count;
};
extern const MenuScriptEntry front_ScriptCatalogue[];
extern const size_t front_ScriptCatalogueCount;
