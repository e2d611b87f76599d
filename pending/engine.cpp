#include "pending/pending.h"
#include "camera.h"
#include "game.h"
#include "collide.h"
#include "loader.h"
#include "model.h"


PENDING_DEF int32_t camera_CurrentZoneFlags() { return 0; }
PENDING_DEF void camera_GetEye(int32_t*) {}

PENDING_DEF int32_t collide_GroundProbeF(const float*, int32_t*, void*, uint32_t) { return -32760; }

PENDING_DEF SoundListenerRecord SoundListener;

#include "world.h"

// No view built until the world's view update exists.
PENDING_DEF const TransformMatrix* world_CurrentView = nullptr;
PENDING_DEF void camera_SetMode(int32_t) {}
PENDING_DEF int32_t camera_ConsoleCommand(int32_t, char**, int32_t*, float*) { return 0; }
