// The game headless on a written resource tree, as the replay test and the
// game-step benchmark run it: the host on the offscreen window, a fake
// clock for the frame limiter, the run-wide tables as a fresh program has
// them, and a guarded level of one enemy kind.
#pragma once

#include "support/level_tree.h"

#include <cstdint>
#include <string>

// The enemy kind of the guarded levels (its model, animation set and AI).
constexpr int kHeadlessEnemyModel = 20;
// The headless window, in the default window's 16:9.
constexpr unsigned kHeadlessWidth = 320, kHeadlessHeight = 180;
// Where the waiting placement stands.
constexpr int32_t kHeadlessAhead[3] = {128, 512, -31872 + 1200};

// One enemy kind on a long floor: a placement waiting ahead of the start
// (the guard's script) and a leashed one at the start (the counter's);
// every further one up to `count` waits on a grid in front of the start
// with the guard's script.
void AddGuardedEnemies(LevelTreeSpec& spec, int count = 2);

// The files every level load of a run reads beside the level's own: the
// animation Huffman tables, the default white image and the projectile
// table. False when one cannot be written.
bool WriteHeadlessRunFiles(const std::string& resDir);

// The host created over the resource tree under `base` (".../" holding
// "res"), the frame limiter on a fake clock that never sleeps, the memory
// pools, the Huffman tables and the effect materials set up. False, with
// the host's output in `error`, when the host cannot start.
bool HeadlessGameStart(const std::string& base, std::string* error);
// Frees what the start and the levels loaded, closes the mixer and the host.
void HeadlessGameStop();
// One pass of the game's main loop with what it prints dropped: the output
// goes to the null device for the pass (the test's own messages between
// passes still show). Cheaper than capturing it, which makes a file per
// pass.
void QuietMainLoopPass();
// The run-wide state as a fresh program has it before the menus start a
// level.
void HeadlessFreshProgram();
