#include "pending/pending.h"
#include "host/dbgtext.h"
#include "host/sound.h"
#include "host/texture.h"
#include "wHook.h"

PENDING_DEF void host_BuildLevelMeshes(ufbx_scene*) {}

#include "d3d/d3dapp.h"
#include "host/texture2d.h"

#include "d3d/levelmesh.h"
PENDING_DEF void nu_perol::FreeMeshList(std::vector<LevelMeshRecord*>& list)
{
    for (LevelMeshRecord* r : list)
        delete r;
    list.clear();
}
