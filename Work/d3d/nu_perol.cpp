// The program's application class: the shell's hooks and its start-up state.
#include "win32/win32.h"

#include "d3d/d3dapp.h"

#include "d3d/d3dlegacy.h"
#include "d3d/levelmesh.h"
#include "filesys.h"
#include "frontend/fontatlas.h"
#include "host/dbgtext.h"
#include "host/fmath.h"
#include "host/pad.h"
#include "host/texture.h"
#include "host/texture2d.h"
#include "wHook.h"


namespace {

// The product's names: the company for the registry key, the title for the
// window and every message box.
const char kCompanyName[] = "QVK Project";
const char kTitle[] = "QVK";

// The folder of the default textures.
constexpr ResourceType kDefaultFolder = 18;

} // namespace

nu_perol::nu_perol()
{
    batchFlag = 0;
    host_EnumerateDisplayModes();
    SetCompanyName(kCompanyName);
    SetTitle(kTitle);
    SetOptionFlag2(1);
    SetWindowFlags(WindowFlagsForMode(0));
    // Without a display the requested size stays the class's default.
    if (DisplayModeTable.count > 0)
        SetWindowSize((uint32_t)DisplayModeTable.modes[0].width, (uint32_t)DisplayModeTable.modes[0].height);
    SetBitDepth(16);
    // A sanitised format prints an n conversion as a decimal number.
    host_FormatReplacement = 'd';
    fmath_InitMaterial(&material, 1.0f, 1.0f, 1.0f, 1.0f);
}

nu_perol::~nu_perol()
{
    // The level mesh records are owned by their lists.
    for (auto* list : {&opaqueMeshes, &transparentMeshes, &glassMeshes})
        FreeMeshList(*list);
}

HRESULT nu_perol::UnusedHook()
{
    return S_OK;
}

HRESULT nu_perol::OnCreated()
{
    // The default texture is loaded with its image and view (the grid when
    // the file is missing): the level meshes draw a part whose texture
    // cannot be had with it, which a texture without a view could not do.
    const char* path = path_Resource("o_default.tga", kDefaultFolder);
    defaultTexture = texture_LoadFile(path, 0, 0, deviceRecord);
    if (!defaultTexture)
        defaultTexture = texture_CreateNamed(path);
    currentTexture = defaultTexture;
    pad_InitControllers();
    return S_OK;
}

HRESULT nu_perol::OnDeviceLost()
{
    texture_ReleaseAll();
    // Every texture is gone, those the application holds among them.
    defaultTexture = nullptr;
    currentTexture = nullptr;
    ResetImmediateState();
    screenTexture = nullptr;
    if (fontAtlas)
        fontAtlas->texture = nullptr;
    if (host_FontAtlasMaterial)
        host_FontAtlasMaterial->texture = nullptr;
    pad_ReleaseLegacyDevices();
    return S_OK;
}

HRESULT nu_perol::OnDeviceDestroyed()
{
    dbgtext_ForgetFont();
    return S_OK;
}

void nu_perol::OnKeyUp(uint32_t key)
{
    if (key == 27 && host_IsShiftDown())
        PostMessageA(windowHandle, WM_CLOSE, 0, 0);
}

void nu_perol::ResetImmediateScratch()
{
    ResetImmediateState();
}
