// The game code's services to the platform layer.
#pragma once

#include "host/save.h"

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
