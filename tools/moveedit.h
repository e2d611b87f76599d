// The motion and combo editor: a developer screen over one actor's move
// table, combos and hit-zone offsets, driven by key codes and pad 0. Edits
// change the records in memory only. Nothing in the game opens it.
#pragma once

#include "actor.h"

#include <cstdint>

struct MoveRecord;

constexpr int MOVEEDIT_PAGES = 8;
constexpr int MOVEEDIT_COMBOS = 24;
constexpr int MOVEEDIT_COMBO_LINES = 5;
constexpr int MOVEEDIT_NODES = 18;
constexpr int MOVEEDIT_TAB_MAX = 6144;
constexpr int MOVEEDIT_PANEL_MAX = 120;

enum : int32_t {
    MOVEEDIT_BASIC, MOVEEDIT_FLAGS, MOVEEDIT_COMBAT, MOVEEDIT_MECHANICS,
    MOVEEDIT_EFFECTS, MOVEEDIT_FRAMES, MOVEEDIT_COMBO, MOVEEDIT_NODE,
};

struct MotionEditorState {
    int32_t page = MOVEEDIT_BASIC;
    int32_t move = 65;
    int32_t bank = 0;
    // The table edited and its count; bank 1 keeps those of an earlier frame.
    MoveRecord* table = nullptr;
    int32_t count = 0;
    int32_t resting = 0;  // 0..3: moves 0, 20, 21, 19
    int32_t tabTimer = 0;
    int32_t panel = 0;
    uint8_t pulse = 0;
    int32_t basicColumn = 3, flagColumn = 1, combatColumn = 3, mechanicsColumn = 1, effectsColumn = 2;
    int32_t combo = 0, comboLine = 0;
    int32_t shownMove = -1, shownLength = -1;
    // The selected zone of actors 0..3, and one shared by the others.
    int32_t zone[5] = {};
    int32_t start = 0, end = 0;
    uint32_t previousPressed = 0, previousHeld = 0;
};
extern MotionEditorState moveedit_State;

extern const char* const moveedit_NodeNames[MOVEEDIT_NODES];
extern const char moveedit_Title[];

// One frame of the editor for the actor.
void moveedit_Main(const uint32_t pad[2], ActorRecord* actor);
void moveedit_BasicPage(const uint32_t pad[2], ActorRecord* actor, int32_t move);
void moveedit_FlagPage(const uint32_t pad[2], ActorRecord* actor, int32_t move);
void moveedit_CombatPage(const uint32_t pad[2], ActorRecord* actor, int32_t move);
void moveedit_MechanicsPage(const uint32_t pad[2], ActorRecord* actor, int32_t move);
void moveedit_EffectsPage(const uint32_t pad[2], ActorRecord* actor, int32_t move);
void moveedit_FramePage(const uint32_t pad[2], ActorRecord* actor, int32_t move);
// Answers a move request: the combo's move, negated for the alternate
// bank, on RETURN; else 0.
int32_t moveedit_ComboPage(const uint32_t pad[2], ActorRecord* actor);
void moveedit_NodePage(const uint32_t pad[2], ActorRecord* actor);
void moveedit_FlagNames(uint32_t flags);
// The empty routine beside the editor; nothing calls it.
void moveedit_Stub();
void moveedit_ResetForTesting();
