// The menu scripts of the screens and the menu-item table.
//
// Row instructions read (opcode, row, text, command[, item]); row -1 is never
// highlighted and command 50 does nothing.
#include "frontend/menu.h"

#include "frontend/screens.h"
#include "game.h"
#include "host/save.h"

// The title with saved progress offers "Continue Game". The rows are drawn
// inside the title's clip rectangle and repeated above and below with row -1,
// so that the list turns as an endless carousel.
const int32_t front_ScriptTitleProgress[] = {
    0, 7, 3, 0, 185, 6, 2, 21, 22, 1,
    8, 0, 183, 10, 8, 1, 182, 144, 8, 2, 331, 12, 8, 3, 381, 157, 8, 4, 188, 11, 8, 5, 259, 146, 8, 6, 400, 143,
    8, -1, 183, 10, 8, -1, 182, 9,
    65, 0, 56,
    8, -1, 381, 157, 8, -1, 188, 11, 8, -1, 259, 146, 8, -1, 400, 143,
    22, 2, 62, 420, 138, 68, 16, 20,
};
// The same carousel without the row of text 183, so the remaining rows move up by one and opcode 0
// gives 6 rows instead of 7. In these scripts the number after opcode 0 has to match the rows
// numbered from 0; the row -1 copies are not counted.
const int32_t front_ScriptTitle[] = {
    0, 6, 3, 0, 185, 6, 2, 21, 22, 1,
    8, 0, 182, 144, 8, 1, 331, 12, 8, 2, 381, 157, 8, 3, 188, 11, 8, 4, 259, 146, 8, 5, 400, 143,
    8, -1, 182, 9,
    65, 0, 56,
    8, -1, 381, 157, 8, -1, 188, 11, 8, -1, 259, 146, 8, -1, 400, 143,
    22, 2, 62, 420, 138, 68, 16, 20,
};
// Title variants that the title switch never selects.
const int32_t front_ScriptTitleSpareA[] = {
    0, 6, 3, 0, 185, 6, 2, 21, 22, 1,
    8, 0, 183, 10, 8, 1, 182, 144, 8, 2, 331, 12, 8, 3, 381, 157, 8, 4, 188, 11, 8, 5, 259, 146,
    8, -1, 183, 10, 8, -1, 182, 9,
    65, 0, 4,
    8, -1, 381, 157, 8, -1, 188, 11, 8, -1, 259, 146,
    22, 2, 62, 420, 138, 68, 16, 20,
};
// The five rows of the title without text 400. As that row came last, the others keep their
// numbers.
const int32_t front_ScriptTitleSpareB[] = {
    0, 5, 3, 0, 185, 6, 2, 21, 22, 1,
    8, 0, 182, 144, 8, 1, 331, 12, 8, 2, 381, 157, 8, 3, 188, 11, 8, 4, 259, 146,
    8, -1, 182, 9,
    65, 0, 4,
    8, -1, 381, 157, 8, -1, 188, 11, 8, -1, 259, 146,
    22, 2, 62, 420, 138, 68, 16, 20,
};

// The hint labels of opcodes 16, 17 and 61.
const int32_t front_ScriptPromptHints[] = {
    66, 6, 6, 0, 3, 100, 100, 8, -1, 239, 50, 66, 8, 6, 1, 3, 100, 100, 8, -1, 241, 50, 20,
};
// Both labels are row -1 and there is no opcode 0 row count, so the hints cannot take the
// highlight from the menu they are shown with. With a keyboard, texts 239 and 241 are replaced
// when drawn.
const int32_t front_ScriptPromptHints2[] = {
    6, 0, 3, 34, 200, 8, -1, 239, 50, 6, 1, 3, 470, 200, 8, -1, 241, 50, 20,
};
// A single label, again on row -1 and without a row count.
const int32_t front_ScriptColourHint[] = {
    6, 2, 66, 7, 3, 0, 100, 8, -1, 491, 50, 20,
};

// A row count of 0 and the closing opcode 20, which ends every script here: nothing can be
// selected.
const int32_t front_ScriptAttract[] = {0, 0, 20};
// Texts 233 and 234 come back in the other two-row player menus; the commands tell those menus
// apart, here 106 and 107.
const int32_t front_ScriptPlayers[] = {
    0, 2, 3, 0, 154, 6, 2, 8, 0, 233, 106, 8, 1, 234, 107, 62, 420, 138, 68, 16, 20,
};
// Sends the same commands as the script above from another position, so a change to 106 or 107
// affects both.
const int32_t front_ScriptPlayerCount[] = {
    0, 2, 3, 256, 160, 6, 2, 8, 0, 233, 106, 8, 1, 234, 107, 16, 11, 10, 20,
};
// Several row commands equal the screen number of the script they lead to in the catalogue: 149
// for Display, 16 for Audio, 145 for Language and 19 for Credits. The heading, text 188, repeats
// the title row whose command is 11, this screen's own number.
const int32_t front_ScriptOptions[] = {
    0, 6, 3, 0, 0, 6, 2,
    8, 0, 462, 149, 8, 1, 255, 16, 8, 2, 242, 35, 8, 3, 145, 145, 8, 4, 290, 19, 8, 5, 378, 27,
    6, 2, 63, 0, 80, 8, -1, 188, 50, 16, 69, 433, 20,
};
// The row shows item 41, whose values 0 to 2 pick texts 267 to 269, and a confirm sends command
// 82.
const int32_t front_ScriptLoadGame[] = {
    0, 1, 3, 256, 60, 6, 2, 1, 9, 0, 374, 82, 41, 17, 20,
};
// Rows 0 to 3 edit items 20 to 23 and carry command 50, so they change by stepping and a confirm
// does nothing. The two volume items are label-only: their row prints no number. Row 4 sends
// command 103, as the last row of the controls scripts does.
const int32_t front_ScriptAudio[] = {
    0, 5, 62, 500, 40, 6, 0,
    9, 0, 261, 50, 20, 9, 1, 379, 50, 21, 9, 2, 262, 50, 22, 9, 3, 263, 50, 23, 8, 4, 257, 103,
    6, 2, 63, 0, 80, 8, -1, 255, 50, 16, 69, 433, 20,
};
// The same five rows and items as the script above, at another position and without the opcode 16
// hint. Change the rows of both together, as the catalogue lists both under screen 16.
const int32_t front_ScriptAudioInGame[] = {
    0, 5, 64, 500, 210, 6, 0,
    9, 0, 261, 50, 20, 9, 1, 379, 50, 21, 9, 2, 262, 50, 22, 9, 3, 263, 50, 23, 8, 4, 257, 103,
    6, 2, 64, 0, 290, 8, -1, 255, 50, 69, 220, 20,
};
// The row has the empty text 2, so no label is drawn, yet it still gives a confirm its command,
// 78.
const int32_t front_ScriptStatistics[] = {0, 1, 8, 0, 2, 78, 16, 71, 20};
// Rows 0 and 1 both send command 108, so a track chosen through item 38 (0 to 101) can be
// confirmed on either. Rows 1 and 2 share text 72 but differ in command.
const int32_t front_ScriptStreamPage[] = {
    0, 6, 3, 256, 40, 6, 2,
    9, 0, 76, 108, 38, 8, 1, 72, 108, 8, 2, 72, 109, 8, 3, 75, 110, 8, 4, 77, 111, 8, 5, 78, 112,
    6, 2, 3, 256, 16, 8, -1, 255, 50, 16, 69, 433, 20,
};
// No rows and no row count, only opcode 71 and the end.
const int32_t front_ScriptCredits[] = {71, 20};
// "Ultimate Saber" only while condition 6 holds.
const int32_t front_ScriptPause[] = {
    0, 6, 63, 0, 210, 6, 2,
    8, 0, 258, 63, 8, 1, 242, 35, 8, 2, 255, 16, 8, 3, 254, 17, 18, 6, 9, 4, 377, 50, 55, 8, 5, 259, 46,
    6, 2, 63, 0, 290, 8, -1, 397, 50, 69, 220, 20,
};
// Commands 95 to 100 follow the row order. Command 95 is also row 0 of the camera choice further
// down.
const int32_t front_ScriptCameraMenu[] = {
    0, 6, 3, 256, 40, 6, 2,
    8, 0, 61, 95, 8, 1, 236, 96, 8, 2, 237, 97, 8, 3, 238, 98, 8, 4, 282, 99, 8, 5, 62, 100,
    6, 2, 3, 256, 16, 8, -1, 25, 50, 16, 69, 433, 20,
};
// Item 25 holds the movie number, 0 to 7, shown as texts 93 to 100. Text 189 serves both as the
// row's label and as the heading.
const int32_t front_ScriptMovies[] = {
    0, 1, 3, 256, 40, 6, 2, 9, 0, 189, 57, 25, 6, 2, 3, 256, 16, 8, -1, 189, 50, 16, 20,
};
// The row has no label of its own. Stepping item 8 runs LevelId from 1 to 14 and, through
// front_ItemChanged, passes over locked bonus levels and plays sound 5.
const int32_t front_ScriptLevelBrowser[] = {0, 1, 3, 0, 30, 12, 4, 6, 2, 9, 0, 2, 61, 8, 20};
// Text 273 is on row 0 and text 272 on row 1; the next script has them the other way round. Text
// and command must move together if the order changes.
const int32_t front_ScriptSavePrompt[] = {
    0, 2, 32, 1, 0, 3, 256, 120, 6, 2, 8, 0, 273, 29, 8, 1, 272, 31, 3, 256, 90, 8, -1, 305, 50, 20,
};
// Reversed against the script above, with commands of its own: 78 belongs to text 272 and 79 to
// text 273.
const int32_t front_ScriptSavePrompt2[] = {
    0, 2, 32, 1, 0, 3, 256, 120, 6, 2, 8, 0, 272, 78, 8, 1, 273, 79, 3, 256, 90, 8, -1, 380, 50, 20,
};
// Rows 1 to 3 sit behind condition 5 (always true), so the rows are
// numbered 0 to 3 and the default row 4.
const int32_t front_ScriptControls1[] = {
    0, 5, 64, 685, 125, 6, 0, 74, 1, 28, 1,
    9, 0, 244, 50, 26, 18, 5, 9, 1, 256, 50, 14, 18, 5, 9, 2, 370, 50, 16, 18, 5, 9, 3, 371, 50, 18,
    8, 4, 257, 103, 20,
};
// The counterpart of the script above for the second set of settings: items 27, 15, 17 and 19
// point at element 1 where 26, 14, 16 and 18 point at element 0. Rows and conditions have to stay
// the same in both.
const int32_t front_ScriptControls2[] = {
    0, 5, 63, 215, 125, 6, 0, 74, 1, 28, 2,
    9, 0, 244, 50, 27, 18, 5, 9, 1, 256, 50, 15, 18, 5, 9, 2, 370, 50, 17, 18, 5, 9, 3, 371, 50, 19,
    8, 4, 257, 103, 20,
};
// Keeps the position and opening opcodes of the first controls script but counts 0 rows, so it
// offers nothing to select.
const int32_t front_ScriptControlsNoRows[] = {0, 0, 64, 685, 125, 6, 0, 74, 1, 28, 1, 20};
// Has no row count of its own; it adds only the opcode 16 hint and opcode 71.
const int32_t front_ScriptControlsFrame[] = {6, 2, 63, 0, 400, 71, 16, 20};
// The row count need not come first, but it does come before the first numbered row. The commands
// are not consecutive: 95, 72 and 73.
const int32_t front_ScriptCameraChoice[] = {
    6, 0, 66, 0, 3, 100, 100, 0, 3, 8, 0, 58, 95, 8, 1, 59, 72, 8, 2, 60, 73, 16, 69, 220, 20,
};
// A confirm on the one row does nothing, since its command is 50.
const int32_t front_ScriptCardPrompt[] = {0, 1, 3, 256, 60, 6, 2, 8, 0, 302, 50, 17, 20};
// Rows 2 to 8 edit items 31 to 37, the seven DifficultyTuning bytes, so row n changes element n -
// 2. Row 9 sends command 49, the screen number of the memory page. Row 13 stands apart at its own
// position but is still part of the count of 14.
const int32_t front_ScriptDebugMenu[] = {
    6, 0, 66, 0, 3, 100, 100, 0, 14,
    9, 0, 13, 50, 12, 9, 1, 19, 50, 29, 9, 2, 64, 50, 31, 9, 3, 65, 50, 32, 9, 4, 67, 50, 33,
    9, 5, 68, 50, 34, 9, 6, 69, 50, 35, 9, 7, 70, 50, 36, 9, 8, 71, 50, 37,
    8, 9, 80, 49, 8, 10, 85, 117, 8, 11, 92, 121, 9, 12, 15, 50, 45,
    66, 1, 3, 0, 100, 8, 13, 17, 41, 16, 69, 220, 20,
};
// Stepping row 0 changes item 49, upon which front_ItemChanged rebuilds the move list for that
// player. Rows 1 and 2 use item 0, which has no variable and so keeps the value 0. Row 3 chooses
// number 0 to 47 and sends command 122.
const int32_t front_ScriptMoveList[] = {
    6, 0, 66, 0, 3, 100, 100, 0, 6,
    9, 0, 66, 50, 49, 9, 1, 231, 50, 0, 9, 2, 232, 50, 0, 9, 3, 101, 122, 50, 8, 4, 102, 123, 8, 5, 103, 124,
    16, 69, 220, 20,
};
// The level-start and message screens begin with an opcode-15 row of the
// empty text: a confirm pops the screen and so resumes play.
const int32_t front_ScriptLevelStart[] = {
    0, 1, 63, 0, 0, 6, 2, 15, 0, 2, 6, 64, 64, 566, 290, 9, -1, 224, 50, 7,
    6, 0, 64, 566, 210, 9, -1, 2, 50, 30, 6, 0, 62, 566, 90, 8, -1, 221, 50, 70, 220, 20,
};
// Opcode 26 prints front_Menu.customText instead of a numbered text, so that string must be set
// before the row is drawn. Its only operand is the row, -1.
const int32_t front_ScriptMessage[] = {
    0, 1, 15, 0, 2, 6, 64, 64, 500, 290, 26, -1, 6, 0, 62, 500, 90, 8, -1, 221, 50, 69, 220, 20,
};
// Item 30 adds LevelId to text 191, so level 3 shows text 194 beneath the fixed text 376. The
// row's own label is the empty text.
const int32_t front_ScriptMessageCounter[] = {
    0, 1, 15, 0, 2, 6, 64, 64, 500, 290, 8, -1, 376, 50,
    6, 0, 64, 501, 210, 9, -1, 2, 50, 30, 6, 0, 62, 500, 90, 8, -1, 221, 50, 69, 220, 20,
};
// Word for word the same as the message script above, but listed for screen 44 instead of 43.
const int32_t front_ScriptMessagePlain[] = {
    0, 1, 15, 0, 2, 6, 64, 64, 500, 290, 26, -1, 6, 0, 62, 500, 90, 8, -1, 221, 50, 69, 220, 20,
};
// A fixed text, 375, stands where the message screens print the custom text.
const int32_t front_ScriptGameOver[] = {
    0, 1, 15, 0, 2, 6, 64, 64, 500, 290, 8, -1, 375, 50, 6, 0, 62, 500, 90, 8, -1, 221, 50, 69, 220, 20,
};
// The question, text 283, is drawn after its answers but on row -1, so the cursor still starts
// among the answers.
const int32_t front_ScriptQuitLevel[] = {
    0, 2, 63, 0, 90, 6, 2, 8, 0, 272, 83, 8, 1, 273, 84, 63, 0, 210, 8, -1, 283, 50, 69, 220, 20,
};
// Two columns share one run of rows: 0 to 11 at x 50 and 12 to 18 at x 320, which makes the count
// 19. Row 0 picks a level from 1 to 29, row 1 changes the player count, and rows 2 and 3 pick from
// the character names. The rows using item 0 are without a variable to change.
const int32_t front_ScriptUnlockPage[] = {
    0, 19, 3, 50, 80, 6, 0, 12, 4,
    9, 0, 190, 62, 6, 9, 1, 228, 50, 1, 9, 2, 231, 50, 4, 9, 3, 232, 50, 5, 8, 4, 63, 39,
    9, 5, 79, 50, 51, 8, 6, 80, 49, 8, 7, 168, 48, 9, 8, 15, 50, 45, 8, 9, 16, 50, 8, 10, 185, 29,
    8, 11, 184, 38,
    3, 320, 80,
    9, 12, 231, 50, 0, 9, 13, 232, 50, 0, 9, 14, 123, 56, 53, 9, 15, 124, 50, 54, 9, 16, 189, 50, 56,
    8, 17, 168, 8, 9, 18, 4, 51, 57,
    3, 960, 44, 6, 2, 8, -1, 79, 50, 16, 20,
};
// Only row 0 has a value, item 39; rows 1 to 4 send commands 113 to 116 in order.
const int32_t front_ScriptCardPage[] = {
    0, 5, 3, 20, 40, 6, 0, 9, 0, 168, 50, 39, 8, 1, 81, 113, 8, 2, 82, 114, 8, 3, 83, 115, 8, 4, 84, 116,
    3, 960, 20, 6, 2, 8, -1, 168, 50, 16, 20,
};
// The row is there to be counted but its command does nothing. Text 80 is both row and heading.
const int32_t front_ScriptMemoryUse[] = {
    0, 1, 3, 20, 56, 6, 0, 8, 0, 80, 50, 3, 20, 36, 6, 0, 8, -1, 80, 50, 16, 20,
};
// The texts and commands run downwards, 363 with 105 and then 362 with 104, so reordering the rows
// must keep these pairs.
const int32_t front_ScriptDifficulty[] = {
    0, 2, 3, 0, 154, 6, 2, 8, 0, 363, 105, 8, 1, 362, 104, 62, 420, 138, 68, 16, 20,
};
// Row 0 goes on with command 9, while row 1 sends 83, the command that text 272 also has in the
// quit-level script.
const int32_t front_ScriptNewGameConfirm[] = {
    0, 2, 3, 0, 175, 6, 2, 8, 0, 273, 9, 8, 1, 272, 83, 3, 0, 85, 8, -1, 180, 50, 3, 0, 0, 72, 585, 16, 20,
};
// Item 71 runs from 0 to 6 and shows texts 147 to 153. A step switches the language at once
// through front_ItemChanged, so the row's command can stay 50.
const int32_t front_ScriptLanguage[] = {
    0, 1, 62, 500, 40, 6, 0, 9, 0, 146, 50, 71, 6, 2, 63, 0, 80, 8, -1, 145, 50, 16, 69, 433, 20,
};
// Asks with the same text 283 as the quit-level script but sends 148 and 147 instead of 83 and 84.
const int32_t front_ScriptQuitConfirm[] = {
    0, 2, 3, 0, 100, 6, 2, 8, 0, 272, 148, 8, 1, 273, 147, 63, 0, 0, 8, -1, 283, 50, 69, 433, 20,
};
// The resolution row's label is replaced by "Resolution:" when drawn.
const int32_t front_ScriptDisplay[] = {
    0, 3, 62, 500, 40, 6, 0, 9, 0, 463, 50, 72, 9, 1, 372, 50, 73, 8, 2, 450, 150,
    6, 2, 63, 0, 80, 8, -1, 462, 50, 16, 69, 433, 20,
};
// Laid out like the players script, but with commands 151 and 152, so the choice leads elsewhere.
const int32_t front_ScriptTrainingPlayers[] = {
    0, 2, 3, 0, 154, 6, 2, 8, 0, 233, 151, 8, 1, 234, 152, 62, 420, 138, 68, 16, 20,
};
// Again the same two texts, here with commands 154 and 155.
const int32_t front_ScriptVersusHumans[] = {
    0, 2, 3, 0, 154, 6, 2, 8, 0, 233, 154, 8, 1, 234, 155, 62, 420, 138, 68, 16, 20,
};
// Has no visible choice: the selectable row is the opcode 15 one, and both labels are on row -1.
const int32_t front_ScriptNewGamePlus[] = {
    0, 1, 15, 0, 2, 6, 0, 64, 585, 80, 8, -1, 488, 50, 6, 0, 62, 585, 280, 8, -1, 221, 50, 70, 433, 20,
};
// The tally's offers: "Increase Health" and "Increase Force" under
// conditions 2 and 3.
const int32_t front_ScriptTallyOffers[] = {
    0, 2, 32, 0, 7, 33, 6, 0, 29, 18, 2, 8, 0, 284, 125, 18, 3, 8, 1, 285, 127, 20,
};
// Tests condition 4 but holds no rows, so it has no row count either.
const int32_t front_ScriptMoveListCondition[] = {6, 0, 29, 18, 4, 20};

// Builds the catalogue name and the array name from one word: Attract gives "Attract" and
// front_ScriptAttract, with a length of 3 words. The length needs the array itself, as sizeof on a
// pointer would give the wrong number.
#define MENU_SCRIPT(name, screen) {#name, screen, front_Script##name, sizeof front_Script##name / sizeof(int32_t)}
// A screen number does not identify one entry: 0 and 35 have four scripts each and 16 has two. The
// hint scripts have -1 in place of a screen. The list is not sorted by screen, as 39 and 41 at the
// end show.
const MenuScriptEntry front_ScriptCatalogue[] = {
    MENU_SCRIPT(TitleProgress, 0),
    MENU_SCRIPT(Title, 0),
    MENU_SCRIPT(TitleSpareA, 0),
    MENU_SCRIPT(TitleSpareB, 0),
    MENU_SCRIPT(PromptHints, -1),
    MENU_SCRIPT(PromptHints2, -1),
    MENU_SCRIPT(ColourHint, -1),
    MENU_SCRIPT(Attract, 1),
    MENU_SCRIPT(Players, 3),
    MENU_SCRIPT(PlayerCount, 4),
    MENU_SCRIPT(Options, 11),
    MENU_SCRIPT(LoadGame, 15),
    MENU_SCRIPT(Audio, 16),
    MENU_SCRIPT(AudioInGame, 16),
    MENU_SCRIPT(Statistics, 17),
    MENU_SCRIPT(StreamPage, 18),
    MENU_SCRIPT(Credits, 19),
    MENU_SCRIPT(Pause, 20),
    MENU_SCRIPT(CameraMenu, 21),
    MENU_SCRIPT(Movies, 23),
    MENU_SCRIPT(LevelBrowser, 26),
    MENU_SCRIPT(SavePrompt, 30),
    MENU_SCRIPT(SavePrompt2, 31),
    MENU_SCRIPT(Controls1, 35),
    MENU_SCRIPT(Controls2, 35),
    MENU_SCRIPT(ControlsNoRows, 35),
    MENU_SCRIPT(ControlsFrame, 35),
    MENU_SCRIPT(CameraChoice, 37),
    MENU_SCRIPT(CardPrompt, 38),
    MENU_SCRIPT(DebugMenu, 40),
    MENU_SCRIPT(MoveList, 41),
    MENU_SCRIPT(LevelStart, 42),
    MENU_SCRIPT(Message, 43),
    MENU_SCRIPT(MessageCounter, 44),
    MENU_SCRIPT(MessagePlain, 44),
    MENU_SCRIPT(GameOver, 45),
    MENU_SCRIPT(QuitLevel, 46),
    MENU_SCRIPT(UnlockPage, 47),
    MENU_SCRIPT(CardPage, 48),
    MENU_SCRIPT(MemoryUse, 49),
    MENU_SCRIPT(Difficulty, 55),
    MENU_SCRIPT(NewGameConfirm, 144),
    MENU_SCRIPT(Language, 145),
    MENU_SCRIPT(QuitConfirm, 146),
    MENU_SCRIPT(Display, 149),
    MENU_SCRIPT(TrainingPlayers, 153),
    MENU_SCRIPT(VersusHumans, 156),
    MENU_SCRIPT(NewGamePlus, 158),
    MENU_SCRIPT(TallyOffers, 39),
    MENU_SCRIPT(MoveListCondition, 41),
};
#undef MENU_SCRIPT
const size_t front_ScriptCatalogueCount = sizeof front_ScriptCatalogue / sizeof front_ScriptCatalogue[0];

// The scripts are stored without their lengths, so a reader of this list depends on the closing
// opcode 20.
const MenuScript front_BoxScripts[] = {
    front_ScriptAttract, front_ScriptTitle, front_ScriptOptions, front_ScriptPause,
};
const int32_t front_BoxScriptCount = (int32_t)(sizeof front_BoxScripts / sizeof front_BoxScripts[0]);

// ---------------------------------------------------------------------------
// The menu items.

FrontMenuVariables front_MenuVars{};

namespace {

// An item below reads: type, step, minimum, maximum, variable, first text. The width has to match
// the variable, because values are read and written through an untyped pointer; a width that is
// too large would overwrite what lies next to it.
constexpr uint16_t U8 = ITEM_U8, U16 = ITEM_U16, U32 = ITEM_U32;
// REPEAT is set on the two volume items alone. NOWRAP is on those and the four stick items, so
// that stepping past an end does not jump to the other.
constexpr uint16_t LIST = ITEM_TEXT_LIST, HIDDEN = ITEM_HIDDEN, LABEL = ITEM_LABEL_ONLY, REPEAT = ITEM_REPEAT,
                   NOWRAP = ITEM_NO_WRAP;
// IN_ENTRY | 0 takes names from the character array and IN_ENTRY | 1 from the level array. Other
// lists are plain text numbers to which the value is added: a list at 305 with minimum 1 starts at
// text 306.
constexpr uint16_t IN_ENTRY = ITEM_LIST_IN_ENTRY, NONE = ITEM_NO_TEXT;

// These references can be constexpr because they bind to objects with static storage, which keeps
// the addresses in the table constant. The table itself stays writable, as drawing the resolution
// row updates that item's maximum.
constexpr OptionsRecord& O = save_Options;
constexpr GameRecord& G = game_Record;
constexpr FrontMenuVariables& V = front_MenuVars;

} // namespace

// The window-mode and display-mode items edit the low byte and the whole
// word of their options words.
MenuItem MenuItemTable[MENU_ITEM_COUNT] = {
    {U8, 1, 0, 0, nullptr, 0},
    {U8, 1, 1, 2, &G.PlayerCount, 0},
    {U8 | LIST, 1, 0, 22, &front_RosterPosition[0], NONE},
    {U8 | LIST, 1, 0, 22, &front_RosterPosition[1], NONE},
    {U8 | LIST, 1, 0, 79, &G.PlayerCharacter[0], IN_ENTRY | 0},
    {U8 | LIST, 1, 0, 79, &G.PlayerCharacter[1], IN_ENTRY | 0},
    {U8 | LIST, 1, 1, 29, &LevelId, IN_ENTRY | 1},
    {U8 | LIST, 1, 1, 29, &LevelId, 305},
    {U8 | LIST, 1, 1, 14, &LevelId, NONE},
    {U8 | LIST, 1, 1, 25, &V.levelChooser, IN_ENTRY | 1},
    {U8 | LIST, 1, 0, 3, &O.menuValue, 26},
    {U8 | LIST, 1, 0, 8, &O.effectSwitches, 49},
    {U8 | LIST, 1, 0, 15, &O.aiDebugMode, 33},
    {U8, 1, 0, 3, &O.debugOverlay, 0},
    {U8 | LIST, 1, 0, 1, &O.vibration[0], 277},
    {U8 | LIST, 1, 0, 1, &O.vibration[1], 277},
    {U8 | NOWRAP | LABEL, 1, 0, 8, &O.stickInner[0], 0},
    {U8 | NOWRAP | LABEL, 1, 0, 8, &O.stickInner[1], 0},
    {U8 | NOWRAP | LABEL, 1, 0, 8, &O.stickOuter[0], 0},
    {U8 | NOWRAP | LABEL, 1, 0, 8, &O.stickOuter[1], 0},
    {U8 | LIST, 1, 0, 1, &O.musicOn, 277},
    {U8 | LIST, 1, 0, 1, &O.stereo, 280},
    {U8 | NOWRAP | REPEAT | LABEL, 3, 0, 75, &O.musicVolume, 0},
    {U8 | NOWRAP | REPEAT | LABEL, 3, 0, 75, &O.effectsVolume, 0},
    {U8 | LIST, 1, 0, 1, &O.soundSwitch, 277},
    {U8 | LIST, 1, 0, 7, &front_MovieChoice, 93},
    {U8 | LIST, 1, 0, 1, &O.controlScheme[0], 492},
    {U8 | LIST, 1, 0, 1, &O.controlScheme[1], 492},
    {U8 | LIST, 1, 0, 1, &G.HudHide, 30},
    {U8 | LIST, 1, 0, 1, &O.longFallRule, 278},
    {U8 | LIST, 1, 0, 1000, &LevelId, 191},
    {U8, 1, 0, 15, &G.DifficultyTuning[0], 0},
    {U8, 1, 0, 15, &G.DifficultyTuning[1], 0},
    {U8, 1, 0, 15, &G.DifficultyTuning[2], 0},
    {U8, 1, 0, 15, &G.DifficultyTuning[3], 0},
    {U8, 1, 0, 15, &G.DifficultyTuning[4], 0},
    {U8, 1, 0, 17, &G.DifficultyTuning[5], 0},
    {U8, 1, 0, 15, &G.DifficultyTuning[6], 0},
    {U8, 1, 0, 101, &O.musicTestTrack, 0},
    {U8 | LIST, 1, 0, 1, &V.debugA, 267},
    {U8 | HIDDEN, 1, 0, 1, &V.debugA, 0},
    {U8 | LIST, 1, 0, 2, &V.debugB, 267},
    {U8, 1, 0, 63, &V.secretBitNumber, 0},
    {U8 | LIST, 1, 0, 1, &V.debugC, 90},
    {U8 | LIST, 1, 0, 1, &V.quitLevelSwitch, 272},
    {U8 | LIST, 1, 0, 1, &G.HudSpare, 277},
    {U8 | LIST, 1, 0, 1, &G.ViewCellLimit, 277},
    {U8 | LIST, 1, 1, 64, &G.ViewCellLimit, 277},
    {U8, 1, 0, 15, &V.debugD, 0},
    {U8 | LIST, 1, 0, 1, &V.moveListPlayer, 237},
    {U8, 1, 0, 47, &V.comboNumber, 0},
    {U8 | LIST, 1, 0, 1, &V.debugSwitchE, 278},
    {U8 | LIST, 1, 0, 12, &V.debugF, 110},
    {U8, 1, 0, 10, &V.soundTestNumber, 0},
    {U16, 1, 0, 459, &V.textureTestNumber, 0},
    {U8 | LIST, 1, 0, 1, &V.ultimateSabre, 277},
    {U8 | LIST, 1, 0, 1, &V.introMoviesOff, 278},
    {U8, 1, 0, 15, &V.unlockBitNumber, 0},
    {U8, 1, 0, 8, &V.debugG, 0},
    {U8 | LIST, 1, 0, 1, &G.ControlKind[0], 383},
    {U8 | LIST, 1, 0, 1, &G.ControlKind[1], 383},
    {U32, 1, 0, 8, &G.MenuWord, 0},
    // Two bytes of the defaults record: the defaults stay as they are.
    {U8, 1, 0, 1, nullptr, 0},
    {U8, 1, 0, 1, &V.beforeLevelId, 0},
    {U8, 1, 0, 1, &V.debugH, 0},
    {U8, 1, 0, 255, &V.debugI, 0},
    {U8, 1, 0, 255, nullptr, 0},
    {U16, 1, 0, 1, &G.VersusMode, 0},
    {U8, 1, 0, 1, &V.debugJ, 0},
    {U8 | LIST, 1, 0, 1, nullptr, 265},
    {U8, 1, 0, 1, &V.debugK, 0},
    {U8 | LIST, 1, 0, 6, &O.language, 147},
    {U8 | LIST, 1, 0, 2, &O.windowMode, 446},
    {U32, 1, 0, 256, &O.displayModeIndex, 0},
};
