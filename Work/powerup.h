// Power-ups and check points: the pick-ups a level places from its
// power-up file, drawn spinning near the view and given to the player who
// touches them; the check points among them with the respawn record, the
// partner revival points and the warps; the level's timed effect emitters.
#pragma once

#include <cstdint>

#include "heap.h"
#include "types.h"

constexpr int32_t PWRUP_RECORD_BYTES = 12;  // one record of a power-up file
constexpr int32_t PWRUP_NODES = 128;
constexpr int32_t PWRUP_CHECKPOINTS = 32;   // entry 0 is never filled
constexpr int32_t PWRUP_LEVEL_TYPES = 16;   // levels that keep their last check point
constexpr uint16_t PWRUP_TAKEN = 0x8000;    // in a node's kind

// Pick-up kinds; their labels are text entries 128 + kind.
enum : int32_t {
    PWRUP_HEAL = 0,
    PWRUP_HEAL_PLUS = 1,
    PWRUP_FORCE = 2,
    PWRUP_FORCE_PLUS = 3,
    PWRUP_ITEM = 4,
    PWRUP_CHECKPOINT = 5,
    PWRUP_REVIVAL = 6,  // brings a fallen partner back; never drawn
    PWRUP_POINTS = 7,
    PWRUP_POINTS_PLUS = 8,
    PWRUP_AMP = 9,
    PWRUP_EXTENDER = 10,
    PWRUP_RANDOM = 11,
    PWRUP_ULTIMATE = 12,
    PWRUP_ARTIFACT = 14,
    PWRUP_CHALLENGE = 15,
    PWRUP_LIFE = 16,
    PWRUP_KINDS = 17,  // kinds from here on are neither drawn nor taken
};
constexpr int32_t PWRUP_LABEL_TEXT = 128;

// One pick-up of the level, on one of the two parity lists.
struct PowerupNode {
    PowerupNode* next;
    int16_t x, y, z;
    uint16_t kind;  // PWRUP_TAKEN once a player took it
};
static_assert(sizeof(PowerupNode) == 16, "a power-up node is 16 bytes");

// The nodes of the level's file, in file order, and how many it filled.
extern PowerupNode PowerupBlock[PWRUP_NODES];
extern int32_t PowerupCount;
// Each update takes every node off the current list and appends it to the
// other, which becomes the current one.
extern ListHeader PowerupLists[2];
extern int32_t PowerupList;
// The spin angle all pick-ups share (4096 per turn) and the bob value with
// its step.
extern int32_t PowerupSpin;
extern int32_t PowerupBob;
extern int32_t PowerupBobStep;

// The check points of the level in list order; the count starts at 1.
extern int16_t CheckpointList[PWRUP_CHECKPOINTS][3];
extern int32_t CheckpointCount;
// The entry the cycling warp went to last.
extern int32_t CheckpointCursor;

// What a check point taken stores for the respawns: the two players'
// points and scores and the level counter.
struct CheckpointRecord {
    int32_t stored;  // 0: no check point reached
    int16_t point[2][3];
    int32_t score[2];
    int32_t levelCounter;
};
extern CheckpointRecord Checkpoint;

// Set when a player reaches a level's check point; cleared at level start,
// kept over restarts. [0] serves level 5, [1] level 1.
extern uint8_t CheckpointFlags[2];

// Reads the level's power-up file into the node block and onto the current
// list; a missing file leaves the level without pick-ups.
void pwrup_LoadLevel();
// The per-frame pass: pick-ups near the view drawn and taken, revival
// points, check points, the level's effect emitters.
void pwrup_Update();
// Clears the taken bits and rebuilds the check-point list.
void pwrup_Reset();
// Forgets the check point taken (its valid flag and the two saved scores):
// the next respawn is at the level's start.
void pwrup_ForgetCheckpoint();
// The level in play's last check point taken (0: none), for levels below 16.
int32_t pwrup_LastCheckpoint();

// 1 when the players were placed at the level's current check point (or
// the one after it); 0 when there is none.
int32_t pwrup_WarpToCurrentCheckpoint();
int32_t pwrup_WarpToNextCheckpointAfter();
// The players to the next check point of the list, cycling.
void pwrup_WarpToNextCheckpoint();

// Brightens the colours of loaded pick-up model i by 32 per channel, with
// the kind's floor; nothing for a model not loaded.
void pwrup_BrightenModel(int32_t kind);
// One colour (red, green, blue bytes) of that.
void pwrup_BrightenColour(uint8_t* rgb, int32_t floor);
// Draws the kind's pick-up model at the point, turned by the angles and
// scaled (4.12), through the host triangles in the frame's view.
void pwrup_DrawModel(const int32_t position[3], int32_t kind, const int16_t angles[3], int32_t scale);

// What the pick-ups draw and play with; tests put recorders here.
struct PowerupHooks {
    void (*beginPrimitive)(int32_t count, MaterialHandle material);
    void (*setVertex)(int32_t index, float x, float y, float z, uint32_t colour, float u, float v);
    void (*endPrimitive3D)();
    uint16_t (*playAt)(const int32_t* position, int32_t row, const char* name, int32_t flags);
};
extern const PowerupHooks pwrup_HostHooks;
extern PowerupHooks pwrup_Hooks;

// The debug console command "power".
int32_t pwrup_ConsoleCommand(int32_t argc, char** argv, int32_t* ints, float* floats);

// Routines nothing calls: the check-point bonus to each player, the count of
// check points (clearing the taken bits), and one answering -1.
void pwrup_CheckpointBonus();
int32_t pwrup_CountCheckpoints();
int32_t pwrup_NoOp();
