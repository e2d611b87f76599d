// The effect editor: a developer screen over the loaded effect definitions,
// an edit buffer of 16 elements, the particle table and the projectile
// table, driven by key codes and pad 0. Nothing in the game opens it.
#pragma once

#include "effects.h"

#include <cstdint>

struct EffectQuad;

// Key codes of the host's key tables.
enum : uint32_t {
    EDKEY_CTRL_A = 1,
    EDKEY_CTRL_C = 3,
    EDKEY_TAB = 9,
    EDKEY_RETURN = 10,
    EDKEY_CTRL_S = 19,
    EDKEY_CTRL_V = 22,
    EDKEY_CTRL_X = 24,
    EDKEY_ESCAPE = 27,
    EDKEY_LEFT = 28,
    EDKEY_RIGHT = 29,
    EDKEY_UP = 30,
    EDKEY_DOWN = 31,
    EDKEY_SPACE = 32,
    EDKEY_B = 98,
    EDKEY_F = 102,
    EDKEY_G = 103,
    EDKEY_I = 105,
    EDKEY_L = 108,
    EDKEY_R = 114,
    EDKEY_PAGE_UP = 151,
    EDKEY_PAGE_DOWN = 152,
    EDKEY_F1 = 241,
};

constexpr int EFFEDIT_COPIES = 128;
constexpr int EFFEDIT_COPY_BYTES = 4 + EFFECT_MAX_ELEMENTS * EFFECT_ELEMENT_BYTES;  // 836
constexpr int EFFEDIT_SLOTS = EFFECT_MAX_ELEMENTS;
// The most elements an effect may have to be edited or saved from the list.
constexpr int EFFEDIT_EDITABLE = 15;
// The projectile pages address the first 32 types; the file holds them whole.
constexpr int EFFEDIT_PROJECTILE_ENTRIES = 32;
constexpr int EFFEDIT_PROJECTILE_FILE_BYTES = EFFEDIT_PROJECTILE_ENTRIES * PROJECTILE_RECORD_BYTES;  // 1088

enum : int32_t { EFFEDIT_LIST = 1, EFFEDIT_COMPONENTS = 2, EFFEDIT_PARTICLES = 3, EFFEDIT_PROJECTILES = 4, EFFEDIT_CLOSED = 5 };

struct EffectEditorState {
    int32_t page = EFFEDIT_LIST;
    // The first frame's copy of the definitions is made.
    bool copied = false;
    uint8_t copyArea[EFFEDIT_COPIES][EFFEDIT_COPY_BYTES] = {};
    int32_t selected = 0;
    int32_t fileNumber = 0;
    uint8_t buffer[EFFEDIT_SLOTS][EFFECT_ELEMENT_BYTES] = {};
    uint8_t clipboard[EFFECT_ELEMENT_BYTES] = {};
    int32_t slot = 0;
    uint8_t editing[EFFEDIT_SLOTS] = {};
    int32_t saveScreen = 0;
    EffectQuad* slotQuads[EFFEDIT_SLOTS] = {};
    EffectQuad* previewQuad = nullptr;
    int32_t cursorMarker = 0;
    uint32_t previousPressed = 0, previousHeld = 0;

    // Field-page cursors.
    int32_t spriteColumn = 3, spriteRow = 0;
    int32_t particleColumn = 0;
    int32_t embedColumn = 0, embedRow = 0;
    int32_t ringColumn = 0, ringRow = 0;
    int32_t tableColumn = 0, tableEntry = 1;
    int32_t shotColumn = 0, shotRow = 0, shotEntry = 0;
    int32_t targetOffset[3] = {64, 512, 512};
    int16_t testRotationX = 0, testRotationZ = 0;
};
extern EffectEditorState effedit_State;

// One frame of the editor.
void effedit_Dispatch();
// Page 1; answers the next page (1 or 2).
int32_t effedit_EffectList(const uint32_t pad[2], const int32_t point[3]);
void effedit_ComponentEditor(const uint32_t pad[2], const int32_t point[3]);
void effedit_SaveScreen(const uint32_t pad[2], int32_t count);
void effedit_ParticleTable(const uint32_t pad[2], const int32_t point[3]);
void effedit_ProjectileTable(const uint32_t pad[2]);

// The component pages of the slot being edited.
void effedit_SpritePage(const uint32_t pad[2], const int32_t point[3], int32_t slot);
void effedit_ParticlePage(const uint32_t pad[2], const int32_t point[3], int32_t slot);
void effedit_EmbeddedPage(const uint32_t pad[2], const int32_t point[3], int32_t slot);
void effedit_RingPage(const uint32_t pad[2], const int32_t point[3], int32_t slot);

// Routines nothing calls: every definition written to its file (0 when one
// failed), the whole buffer tried at the point, the non-empty slots, the
// projectile table saved and loaded without the save screen, its prompts.
int32_t effedit_WriteAllEffects();
void effedit_TryBuffer(const int32_t point[3]);
int32_t effedit_CountSlots();
int32_t effedit_SaveProjectiles();
int32_t effedit_LoadProjectiles();
void effedit_PrintProjectilePrompts();

// The one-letter cursor marker, advanced at every use.
const char* effedit_NextMarker();
// Back to the state of a fresh start (the quads are forgotten, not freed).
void effedit_ResetForTesting();
