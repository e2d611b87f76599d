// Actor control: one actor's pad pair of the frame turned into behaviour
// (hits taken, combos, lock-on, blocks, jumps, runs, walks, dash attacks,
// idle), the button layouts, the battle-mode toggle and the per-player
// sabre switches.
#pragma once

#include "actor.h"

#include <cstdint>

constexpr int CONTROL_LAYOUTS = 5;
constexpr int CONTROL_ROLES = 6;

// Columns of ButtonRoleTable.
enum : int {
    ROLE_RUN = 0,
    ROLE_LOCK_ON = 1,
    ROLE_2 = 2,
    ROLE_BLOCK = 3,
    ROLE_FORCE = 4,
    ROLE_5 = 5,
};
extern const uint32_t ButtonRoleTable[CONTROL_LAYOUTS][CONTROL_ROLES];

// Buttons that control reads in every layout.
enum : uint32_t {
    CONTROL_JUMP = 0x20,
    CONTROL_RUN = 0x400,
    CONTROL_DIRECTIONS = 0xF000,
};

// Moves that control starts.
enum : int32_t {
    CTRL_MOVE_IDLE = 0,
    CTRL_MOVE_WALK = 1,
    CTRL_MOVE_RUN = 2,
    CTRL_MOVE_JUMP = 4,
    CTRL_MOVE_LOCK_TURN = 8,
    CTRL_MOVE_LOCK_BACK = 12,
    CTRL_MOVE_BLOCK = 15,
    CTRL_MOVE_IDLE_HURT = 19,
    CTRL_MOVE_LOCK_IDLE = 20,
    CTRL_MOVE_BLOCK_HOLD = 21,
    CTRL_MOVE_RUN_STOP = 25,
    CTRL_MOVE_LOCK_STEP = 26,
    CTRL_MOVE_SIDE_LEFT = 29,
    CTRL_MOVE_SIDE_RIGHT = 30,
    CTRL_MOVE_RUN_VARIANT = 60,
    CTRL_MOVE_LEDGE_GRAB = 62,
    CTRL_MOVE_LEDGE_HANG = 63,
    CTRL_MOVE_DASH_FIRST = 92,
    CTRL_MOVE_DASH_LAST = 94,
};

// The row of ButtonRoleTable that every actor reads: options byte 15, row 1
// for a byte past the table.
int32_t actor_ButtonLayout();
// The layout's button for a role.
uint32_t actor_RoleButton(int32_t role);

// Battle mode: the pad combination (the whole held word) and the keyboard
// chord, and the next GameClock at which either may toggle it.
extern const uint32_t BattlePadChord;
extern const uint8_t BattleKeyChord[5];
extern uint32_t BattleToggleTime;

// Per player the three sabre switches, their pad latches and key latches.
enum : int { SWITCH_MANY_ZONES = 0, SWITCH_LONG_SABRE = 1, SWITCH_SHORT_SABRE = 2, SWITCH_COUNT = 3 };
struct PowerupSwitchRecord {
    uint32_t on[SWITCH_COUNT];
    uint8_t padLatch[SWITCH_COUNT];
    uint8_t keyLatch[SWITCH_COUNT];
};
extern PowerupSwitchRecord PowerupSwitches[2];
// By switch: the pad combination (the whole held word) and the three keys.
extern const uint32_t PowerupPadChords[SWITCH_COUNT];
extern const uint8_t PowerupKeyChords[SWITCH_COUNT][3];

// pad[0] newly pressed, pad[1] held; skip: an AI actor whose brain made no
// pad words (callbacks and hits still run).
void actor_Control(uint32_t* pad, ActorRecord* actor, int32_t skip);
// The pause and select requests of a player; answers 0.
int32_t actor_ReadPauseButtons(uint32_t* pad, ActorRecord* actor);
// The player's sabre switches, applied and toggled.
void actor_PowerupCheats(ActorRecord* actor);
void actor_ClampInt(int32_t* value, int32_t minimum, int32_t maximum);
