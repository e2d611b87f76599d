// Development tools that no code path starts: named console variables and
// their commands, the players' position files, and the animated-object
// movers with their node-chain walk. No handler here is registered with
// the console.
#pragma once

#include "types.h"

#include <cstdint>

// ---- named variables -----------------------------------------------------------------
constexpr int GAME_NAMED_VARS = 74;
// Types: 0 signed 8-bit, 1 unsigned 8-bit, 2 signed 16-bit, 3 unsigned
// 16-bit, 4 and 5 32-bit, 6 neither read nor written.
struct NamedVar {
    uint8_t type;
    int32_t minimum, maximum;
    void* target;  // null: nothing to read or write
};
// The names, ended by a null entry, and their descriptors.
extern const char* const NamedVarNames[GAME_NAMED_VARS + 1];
extern NamedVar NamedVars[GAME_NAMED_VARS];

// The index of the name (any case), -1 when it is not there.
int32_t game_FindNamedVar(const char* name);
// The value as its type reads it; 0 for a row without a target or an index
// outside the list.
int32_t game_GetNamedVar(int32_t index);
// Clamped to the row's range (with a message) and stored in its width.
void game_SetNamedVar(int32_t index, int32_t value);

// Console handlers: set, increment (inc), decrement (dec), toggle (tog).
int32_t game_SetCommand(int32_t argc, char** argv, int32_t* ints, float* floats);
int32_t game_IncrementCommand(int32_t argc, char** argv, int32_t* ints, float* floats);
int32_t game_DecrementCommand(int32_t argc, char** argv, int32_t* ints, float* floats);
int32_t game_ToggleCommand(int32_t argc, char** argv, int32_t* ints, float* floats);

// ---- position files --------------------------------------------------------------------
// "<name>.wpp" on the memory card (the level's short name without a name):
// per player the body's integer x, y, z and a fourth word, little-endian.
constexpr int32_t POSITION_FILE_BYTES = 32;
void game_SavePlayerPositions(const char* name);
// A missing or short file leaves the players where they are.
void game_LoadPlayerPositions(const char* name);
// The position file as bytes and back: false when it is too short.
void game_PositionsToBytes(uint8_t out[POSITION_FILE_BYTES]);
bool game_PositionsFromBytes(const uint8_t* data, int32_t size);
int32_t game_SavePosCommand(int32_t argc, char** argv, int32_t* ints, float* floats);
int32_t game_LoadPosCommand(int32_t argc, char** argv, int32_t* ints, float* floats);

// ---- movers ------------------------------------------------------------------------------
// One key of a node: its time along the track, flags (0x40 wakes the
// mover's placement), a position and three angles.
struct MoverKey {
    int32_t time;
    uint32_t flags;
    int32_t position[3];
    int16_t angles[3];
};
constexpr uint32_t MOVER_KEY_WAKES = 0x40;
// A node of a chain: the object record it poses, the one it is relative to
// (-1 none), its first child and next sibling (-1 none), its keys by time.
struct MoverNode {
    int32_t model;
    int32_t parent;
    int32_t child;
    int32_t sibling;
    const MoverKey* keys;
    int32_t keyCount;
};
// The node chains, by number; node 0 is the root.
struct MoverChain {
    const MoverNode* nodes;
    int32_t count;
};
constexpr int MOVER_CHAINS = 16;
constexpr int MOVER_STACK = 32;
extern MoverChain mover_Chains[MOVER_CHAINS];
// Set when a chain was deeper than the walk's stack (the rest was dropped).
extern int32_t mover_StackOverflow;

struct MoverRecord {
    int32_t kind;  // 0..7
    int32_t nodeChain;
    int32_t time;
    int32_t speed;  // 4.12 per tick
    int32_t blend;
    int32_t modelCount;
    int32_t lastStep;
    int32_t holdTime;
    int32_t placement;  // woken by a flagged key
    int32_t state;
    int32_t holdCounter;
    int32_t clearedOnStop;
    int32_t trackLength;
};

// One frame along the track by the mover's kind, then the chain posed.
void mover_Advance(MoverRecord* mover);
void mover_EvalNodeChain(MoverRecord* mover);
