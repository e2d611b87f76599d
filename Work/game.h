// The game's run-wide record and the variables beside it.
#pragma once

#include "types.h"

// The level to load (see the level numbering of the game).
extern LevelIdValue LevelId;
