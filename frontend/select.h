// The character selection flows and their state: story (one or two
// players), versus and training. Each flow answers -1 (backed out), 0 (still
// choosing) or 1 (chosen).
#pragma once

#include "frontend/screens.h"

#include <cstdint>

// Flow states: 0 enter, 1 prepare, 24 choosing (story and versus), 22 the
// training character, 23 the training level, 14 leaving.
extern int32_t SelectState;
extern int32_t SelectBack;
// SelectConfirm (screens.h): bit 0 player 1, bit 1 player 2 (training: the
// level) has confirmed.
// Per player: 0 the characters, 1 the playable enemies.
extern int32_t SelectList[2];
// Per player and list: the id last chosen there.
extern int16_t SelectCursor[2][2];
// The training level, 1 to 7.
extern int32_t TrainingChoice;

// Presses the flows read.
constexpr uint32_t SELECT_LIST_LEFT = 0x04;
constexpr uint32_t SELECT_LIST_RIGHT = 0x08;
constexpr uint32_t SELECT_COLOUR = 0x80;

// The next id from id in a direction (+1 or -1) that the list admits; ids run
// 0 to 79. Silent: the pages find their neighbour cards with it.
int32_t front_StepSelectable(int32_t list, int32_t id, int32_t direction);

// The playable enemies' names (texts 340 to 356) and old panel sprites; 0 and
// nothing stored for any other id.
int32_t front_PlayableEnemyName(const char** name, int32_t* sprite, int32_t id);

// Older flows that nothing starts.
int32_t front_SelectPairOld();
int32_t front_SelectPairOldRestore();
int32_t front_SelectPanelOld(int32_t mode);
int32_t front_SlotCharacterName(int32_t player);

// The pages the flows draw.
void front_DrawSelectPageOne(int32_t id, int32_t final);
void front_DrawSelectPagePair(int32_t id1, int32_t id2, uint32_t presses1, uint32_t presses2, int32_t versus);
void front_DrawTrainingPage(int32_t id);
void front_DrawSelectBackHints();
// Older drawings that nothing calls.
void front_DrawSelectPairOld(int32_t id1, int32_t id2);
void front_DrawLevelSelectPanel();
void front_DrawPlayerPanels();
void front_DrawHintsLeft();
void front_DrawOldArrows(uint32_t presses, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void front_DrawPanelSlide(int32_t player, int32_t shown, int32_t title);
struct PanelSlide {
    int32_t offset[2];  // 0 shown .. 291 hidden
    int32_t bar[2];     // 0 .. 291
};
extern PanelSlide front_PanelSlide;
// Copies the notice's stored rectangle into front_NoticeRectCopy.
void front_CopyNoticeRect();
extern ScreenRect front_NoticeRectCopy;
// The tag and arrow over a menu backdrop actor whose character a player's
// roster position names, while screen 7 is on top.
struct ActorRecord;
void front_DrawSelectMarkers(const ActorRecord* actor);
