#include "pending/pending.h"
#include "host/dbgtext.h"
#include "host/sound.h"
#include "host/texture.h"
#include "wHook.h"

#include "d3d/d3dapp.h"
#include "host/texture2d.h"
