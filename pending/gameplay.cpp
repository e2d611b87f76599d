#include "pending/pending.h"

#include <cstring>
#include <initializer_list>

#include "actor.h"
#include "combo.h"
#include "game.h"
#include "hitzone.h"
#include "ai.h"
#include "body.h"
#include "powerup.h"
#include "filesys.h"
#include "loader.h"
#include "maths.h"
#include "host/sound.h"
#include "frontend/front.h"
#include "frontend/lang.h"
#include "wHook.h"



#include "heap.h"
#include "shot.h"

#include "actor.h"
#include "body.h"
// The frame's work of later modules: nothing happens yet.
#include "force.h"
#include "level.h"
#include "roster.h"
#include "shot.h"
#include "vehicle.h"

// The behaviour callbacks of later modules: each answers "go on".
#define PENDING_BEHAVIOUR(name) \
    PENDING_DEF int32_t name(void*, ActorRecord*) { return 0; }
#undef PENDING_BEHAVIOUR

