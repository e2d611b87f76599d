#include "pending/pending.h"
#include "game.h"

PENDING_DEF LevelIdValue LevelId = 0;
