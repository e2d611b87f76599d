// The game code's services to the platform layer.
#pragma once

#include "host/save.h"
#include "types.h"

#include <cstdint>

// Takes the applied bytes of an options record just read from the file
// into the live options and requests its display mode.
void game_ApplyOptionsRecord(const OptionsRecord* stored);
// Copies the progress image just read into the live tables.
void game_ApplySaveRecord();
// Copies the live tables into the progress image before it is written.
void game_FillSaveRecord();
// Window size back to display mode 0, fullscreen desktop.
void game_ResetDisplaySize();

// The game record's fields that the pads and the sound read.
uint8_t game_GetMenuFlag();
uint8_t game_GetState();
uint8_t game_GetActiveLevel();

// An actor's character or enemy type and its player index.
int16_t actor_GetType(const ActorRecord* actor);
int16_t actor_GetPlayerIndex(const ActorRecord* actor);
// The actor's live world position (three 32-bit coordinates), or null.
int32_t* actor_GetPosition(ActorRecord* actor);
