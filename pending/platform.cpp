#include "pending/pending.h"
#include "host/dbgtext.h"
#include "host/sound.h"
#include "host/texture.h"
#include "wHook.h"

PENDING_DEF void host_Printf(const char*, ...) {}
PENDING_DEF void host_LevelResetHook() {}
PENDING_DEF void host_BuildLevelMeshes(ufbx_scene*) {}

PENDING_DEF int32_t host_FindWindowModeIndex() { return 0; }
PENDING_DEF void host_DrawTextInRect(const char16_t*, ScreenRect, int32_t, int32_t, uint32_t) {}

// The application object and the device record the texture code reaches
// through it.
#include "d3d/d3dapp.h"
#include "host/texture2d.h"

PENDING_DEF void dbgtext_DrawConsoleText(float, float, uint32_t, const char*) {}
PENDING_DEF void dbgtext_DrawConsoleRect(float, float, float, float, uint32_t) {}
PENDING_DEF void dbgtext_LoadConsoleFont() {}

PENDING_DEF void dbgtext_ForgetFont() {}
PENDING_DEF void dbgtext_DrawRect(float, float, float, float, uint32_t) {}

#include "d3d/levelmesh.h"
PENDING_DEF void nu_perol::FreeMeshList(std::vector<LevelMeshRecord*>& list)
{
    for (LevelMeshRecord* r : list)
        delete r;
    list.clear();
}

PENDING_DEF void host_BeginPrimitive(int32_t, MaterialHandle) {}
PENDING_DEF void host_SetVertex(int32_t, float, float, float, uint32_t, float, float) {}
PENDING_DEF void host_EndPrimitive3D() {}
PENDING_DEF void host_SetViewTransform(const TransformMatrix*, float, float, float) {}
