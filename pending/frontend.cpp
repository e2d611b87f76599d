#include "pending/pending.h"
#include "frontend/front.h"
#include "frontend/screens.h"
#include "frontend/menu.h"
#include "host/dbgtext.h"
#include "host/pad.h"
#include "host/sound.h"
#include "roster.h"
#include "powerup.h"
#include "actor.h"
#include "game.h"

// The front-end screens that later modules draw, and the flows they run: the
// least the frame and the menus need.
