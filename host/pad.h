// Pads: the keyboard and up to five SDL game controllers read as PadWords,
// the players' controllers, hot-plug and detach, and rumble.
#pragma once

#include "types.h"

#include <SDL.h>

#include <cstdint>

constexpr int PAD_CONTROLLER_MAX = 5;
constexpr int PAD_PLAYER_MAX = 4;   // armed masks and held words per player index
constexpr int PAD_RUMBLE_ROWS = 15;
constexpr int PAD_DEADZONE_ROWS = 9;

// The 16 SDL controller buttons of a model, in the order: A slot, B slot,
// X slot, Y slot, L1, R1, select, start, four unused, up, down, right, left.
struct PadButtonMap {
    int32_t button[16];
};
enum : int {
    PADMAP_A, PADMAP_B, PADMAP_X, PADMAP_Y, PADMAP_L1, PADMAP_R1, PADMAP_SELECT, PADMAP_START,
    PADMAP_UP = 12, PADMAP_DOWN, PADMAP_RIGHT, PADMAP_LEFT,
};
extern const PadButtonMap pad_PlayStationMap;
extern const PadButtonMap pad_NintendoMap;
extern const PadButtonMap pad_DefaultMap;
// The map of a controller name ("PS5 Controller"...), the default otherwise.
const PadButtonMap* pad_MapForName(const char* name);

extern const uint8_t pad_DeadZoneTable[PAD_DEADZONE_ROWS];

struct PadRumbleRow {
    const char* name;
    int32_t one;
    int32_t duration;  // 100 ms steps
    int32_t low;       // 0..255
    int32_t high;      // 0..255
    int32_t last;
};
extern const PadRumbleRow pad_RumbleTable[PAD_RUMBLE_ROWS];

struct PadVibration {
    int32_t duration, low, high, last;
    int32_t channelCount;
    uint8_t channel[4];
};

struct PadState {
    SDL_GameController* player1;
    SDL_GameController* player2;
    SDL_GameController* list[PAD_CONTROLLER_MAX];
    uint32_t reopen;          // the next hot-plugged controller is player 2's
    uint32_t chosen;          // a player-2 controller has been chosen
    int32_t assignIndex;      // list index of the player-2 controller, -1 none
    uint32_t controllerInUse; // player 1 plays with a controller
    uint32_t lastFromController;
    uint32_t deviceBits;      // 1 player 1 picked by a button, 2 player 2 chosen
    uint8_t menuFlag;
    uint8_t gameState;
    float stickX[2], stickY[2];
    float innerDeadZone, outerDeadZone;
    uint32_t armed[PAD_PLAYER_MAX];
    uint32_t held[PAD_PLAYER_MAX];
    PadVibration vibration[2];
    int32_t reader;
};
extern PadState pad_State;
// Set by the front end's level-start screen: Space also gives the top face.
extern uint32_t PadSpaceFlag;
// The bit that a stick pushed beyond the outer dead zone sets.
extern uint32_t pad_StickPushBit;

uint32_t pad_ReadButtonsMasked(int32_t player, uint32_t repeatMask, uint32_t* previous);
uint32_t pad_ReadButtons(int32_t player);
void pad_ClearEdges();
uint32_t pad_TestButton(int32_t player, int32_t bit);
PadWord pad_ReadController(int32_t player, int32_t innerOption, int32_t outerOption, int32_t layoutOption);
PadWord pad_ReadKeyboard();
void pad_SetKeyboardContext(uint8_t menuFlag, uint8_t gameState);
int32_t pad_UsingKeyboard();
int32_t pad_InitControllers();
int32_t pad_CountControllers();
void pad_OnControllerAdded(int32_t deviceIndex);
void pad_OnJoystickAddedStub(int32_t deviceIndex);
void pad_DropDetached();
int32_t pad_DetectActiveDevice();
int32_t pad_PollAssignment();
int32_t pad_ConfirmAssignment();
void pad_StartVibration(int32_t player, int32_t effect);
void pad_UpdateVibration();
void pad_Rumble(int32_t player, int32_t row);
void pad_StopRumble(int32_t player);
void pad_SelectReader(int32_t flag);
void pad_ReleaseLegacyDevices();

// The key state the keyboard read looks at (SDL's own when null); a source
// holds one byte for each of SDL's 512 scancodes.
void pad_SetKeyStateSource(const uint8_t* state);
const uint8_t* pad_KeyState();
