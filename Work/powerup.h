// Power-ups and check points.
#pragma once

#include <cstdint>

// The debug console command "power".
int32_t pwrup_ConsoleCommand(int32_t argc, char** argv, int32_t* ints, float* floats);

// Set when a player reaches a level's check point; cleared at level start,
// kept over restarts. [0] serves level 5, [1] level 1.
extern uint8_t CheckpointFlags[2];

// Reads the level's power-up file into the power-up lists.
void pwrup_LoadLevel();
// Brightens the vertex colours of loaded pick-up model i.
void pwrup_BrightenModel(int32_t i);
// The per-frame pass: pick-ups near the view drawn and taken, emitters run.
void pwrup_Update();
// Clears the taken power-ups and rebuilds the check-point list.
void pwrup_Reset();
// Forgets the check point taken (its valid flag and the two saved scores):
// the next respawn is at the level's start.
void pwrup_ForgetCheckpoint();
// Moves the player or players to the current check point.
void pwrup_WarpToCurrentCheckpoint();
// Moves the player or players to the next check point (a debug command).
void pwrup_WarpToNextCheckpoint();

// What a check point taken stores for the respawns: the two players'
// points and scores and the level counter.
struct CheckpointRecord {
    int32_t stored;  // 0: no check point reached
    int16_t point[2][3];
    int32_t score[2];
    int32_t levelCounter;
};
extern CheckpointRecord Checkpoint;
