// Host functions: the platform layer's entry points that the game code calls,
// and the program's entry.
#pragma once

#include "types.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// Drawing. Primitives take colours as 0xAARRGGBB, sprites and rectangle text
// as 0xAABBGGRR.

// Starts a primitive of `count` vertices (3 a triangle, else a quad in strip
// order: top left, top right, bottom left, bottom right) with the material.
// A null handle, or one without a texture, changes nothing.
void host_BeginPrimitive(int32_t count, MaterialHandle handle);
// Vertex 0..3 of the current primitive; any other index is ignored.
void host_SetVertex(int32_t index, float x, float y, float z, uint32_t colour, float u, float v);
// Submits the current primitive in the 2D primitive space (857.14276 x
// 492.6108 units over the frame, origin top left) or in view space.
void host_EndPrimitive2D();
void host_EndPrimitive3D();

// One vertex of host_DrawPrimitive3D's array.
struct PrimitiveVertex {
    float x, y, z;
    uint32_t colour;  // 0xAARRGGBB
    float u, v;
};
// The primitive as begun with `count` and the material, its first 3 (a
// triangle) or 4 vertices set from the array, and ended in view space, in
// one call. With `projected`, the vertices' positions through the
// projection as host_ProjectPoints gives them, worked out once per point
// shared by several primitives.
void host_DrawPrimitive3D(int32_t count, MaterialHandle handle, const PrimitiveVertex* vertices,
                          const FloatVector* projected = nullptr);

// One element of host_DrawPolygon2D's array (32 bytes).
struct PolygonVertex2D {
    float x, y, u, v;
    int32_t red, green, blue;  // the caller's own bookkeeping
    uint32_t colour;           // 0xAARRGGBB; element 0's colours every vertex
};
static_assert(sizeof(PolygonVertex2D) == 32, "PolygonVertex2D is 32 bytes");
void host_DrawPolygon2D(MaterialHandle handle, int32_t count, const PolygonVertex2D* vertices, float depth);

// The material's texture as a sprite; a null source draws the whole texture.
// The handle must not be null.
void host_DrawMaterialRect(MaterialHandle handle, const ScreenRect* destination, const ScreenRect* source,
                           uint32_t colour, float layerDepth);
// The same, clipped to the scissor unless one of its values is -1.
void host_DrawMaterialRectClipped(MaterialHandle handle, const ScreenRect* destination, const ScreenRect* source,
                                  uint32_t colour, float layerDepth, const ScreenRect* scissor);

// Text is zero-terminated UTF-16. In a rectangle (only its left and top are
// used) as glyph sprites, colour 0xAABBGGRR; at a view-space point as quads,
// colour 0xAARRGGBB. Font type 0, 1 or 2.
void host_DrawTextInRect(const char16_t* text, ScreenRect rect, int32_t fontType, int32_t pixelSize,
                         uint32_t colour);
void host_DrawTextInRectEx(const char16_t* text, ScreenRect rect, int32_t fontType, int32_t pixelSize,
                           uint32_t colour, float layerDepth);
void host_DrawTextAt(const char16_t* text, float x, float y, float z, int32_t fontType, int32_t pixelSize,
                     uint32_t colour);

// The camera's view for the renderer, and the level mesh's scale.
void host_SetViewTransform(const TransformMatrix* view, float sx, float sy, float sz);
// (x, y, z, 1) through the renderer's projection, divided by w, in place.
void host_ProjectPoint(FloatVector* point);
// host_ProjectPoint over count points, from one array into another.
void host_ProjectPoints(const FloatVector* from, FloatVector* to, int32_t count);

// An on-screen arrow's position in a 1920 x 1080 frame.
struct ScreenMarker {
    int16_t x, y;
};
// Moves the marker into x 24..1896, y 8..1072 along the line towards the
// screen centre; answers its alpha (255 inside, fading with the overshoot).
int32_t host_ClampScreenMarker(ScreenMarker* marker);

// ---------------------------------------------------------------------------
// Diagnostics and the hooks the console-era code calls at fixed points.

// The game's debug print. It prints nothing.
int32_t host_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void host_Log(const char* message);
// Called at every pool reset; does nothing.
void host_LevelResetHook();
void host_LevelResetStub();
void host_LevelLoadBeginStub();
void host_LevelLoadEndStub();
void host_LevelInitStub();
void host_ScreenSyncStub();
void host_NopHook();
int32_t host_VornboxCommandStub();
// Formatted into 512 bytes for the application's (empty) debug text hook.
void host_DebugTextf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formatted into 256 bytes (longer text is cut) for the debugger output.
int32_t host_DebugOutputf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Debug markers: they project their points and draw nothing.
void host_DebugDrawCircle(int16_t x, int16_t y, int16_t z);
void host_DebugDrawLine(int16_t x0, int16_t y0, int16_t z0, int16_t x1, int16_t y1, int16_t z1);
void host_DebugDrawRay(int16_t x, int16_t y, int16_t z, int16_t dx, int16_t dy, int16_t dz, int32_t shift);
void host_DebugDrawBoxOutline(const FixedVec3* a, const FixedVec3* b);
void host_DebugDrawRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
// A w x h box centred on the world point's console-screen projection.
void host_DebugDrawRectAt(int16_t x, int16_t y, int16_t z, int32_t width, int32_t height, uint32_t colour);

// "QVK_Trophy_001" .. "QVK_Trophy_043" for 1..43, else "".
const char* host_TrophyIdText(int32_t number);
// The texture loader's name mapping: an "sgi" name ends in "tim", then a
// "pvr" name in "tga" (everything after the last '.').
void host_MapTextureExtension(const char* name, char* out, size_t outSize);
// The name with `extension` after its last '.', or appended after a '.'
// when it has none; a leading '.' of the extension is skipped.
void host_ReplaceExtension(const char* name, const char* extension, char* out, size_t outSize);

// ---------------------------------------------------------------------------
// The 2D overlay layer (the SDL renderer beside the GPU frame).
struct SDL_Surface;
int32_t host_ResetClipRect();
int32_t host_SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height);
// Copies the surface to the rectangle and frees it.
void host_DrawSurface(int32_t x, int32_t y, int32_t width, int32_t height, SDL_Surface* surface);
// The material's SDL texture, modulated and blended; source width 0: all.
void host_DrawTextureSdl(MaterialHandle handle, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX,
                         int32_t srcY, int32_t srcWidth, int32_t srcHeight, uint8_t alpha, uint8_t red,
                         uint8_t green, uint8_t blue);
// Clears host_LanguageChanged.
void host_AckLanguageChanged();
// Turns the loaded level scene into the level's mesh lists on the GPU.
struct ufbx_scene;
void host_BuildLevelMeshes(ufbx_scene* scene);

// ---------------------------------------------------------------------------
// Program entry and start-up.

// The Windows-style entry; main() hands over to it. Returns 1 when the
// application cannot be created, else 0.
int WinMain(void* instance, void* previousInstance, char* commandLine, int showFlag);
// Test seam: what the entry calls in place of game_Main (null in play).
extern void (*host_EntryGame)();

// The display modes no larger than the desktop, distinct, largest first
// (by height, then width). Filled once by the application object's
// constructor; entry 0 is the default window size.
struct DisplayMode {
    int32_t width;
    int32_t height;
};
constexpr int32_t DISPLAY_MODE_MAX = 256;
struct DisplayModeList {
    DisplayMode modes[DISPLAY_MODE_MAX];
    int32_t count;
};
extern DisplayModeList DisplayModeTable;

// True when a sorts before b: taller, or as tall and wider.
bool host_CompareDisplayModes(const DisplayMode& a, const DisplayMode& b);
// Lists the display modes into DisplayModeTable again.
void host_EnumerateDisplayModes();

// Paces the frame to 16.67 ms: sleeps for what is left of it, in whole
// milliseconds, and records the frame's length in host_FrameSeconds.
void host_LimitFrameRate();
// The whole milliseconds the limiter sleeps after a frame of `elapsedMs`.
int32_t host_FrameSleepMilliseconds(double elapsedMs);
extern float host_FrameSeconds;
// Test seam of the limiter: `clock` (100 ns units) stands in for the
// monotonic clock and `sleep` is called with the whole milliseconds in place
// of sleeping; null restores either. Both frame stamps restart at the clock's
// present reading. Play never installs it.
using host_FrameClockFn = int64_t (*)();
using host_FrameSleepFn = void (*)(uint32_t milliseconds);
void host_SetFrameLimiterSeam(host_FrameClockFn clock, host_FrameSleepFn sleep);

// Records a display-mode request (window mode 0 full-screen desktop, 1
// exclusive full-screen, else a bordered window); the next present applies it.
void host_RequestDisplayMode(int32_t width, int32_t height, int32_t windowMode);
// Sets host_DisplayFlag to 1 for 1, else 0; nothing reads it.
void host_SetDisplayFlag(int32_t value);
extern uint8_t host_DisplayFlag;
// 1 while a Shift key is held.
int32_t host_IsShiftDown();
// The LanguageIndex of the user's locale: "en", "de", "fr", "it", "es", "ru",
// "zh" give 0 to 6; anything else, or no locale, 0.
int32_t host_GetLocaleLanguage();
// Opens the address in the user's browser (xdg-open, without a shell) and
// returns when the opener has returned.
void host_OpenWebPage(const char* address);
// The maker's web page that the front end opens.
extern const char host_MakerWebAddress[];
int32_t host_ClipTestStub(void* a, void* b);
void host_FlushHook();

// Steam start-up answers: 1 on a handheld; the input kinds of the first two
// connected controllers.
extern uint32_t host_SteamDeck;
extern uint32_t host_SteamInputTypes[2];

// Switches the window to fullscreen desktop and answers the index of its
// size in DisplayModeTable; 0 when absent or without a window.
int32_t host_FindWindowModeIndex();
// The last key code of the frame.
uint32_t host_LastKey();

// ---------------------------------------------------------------------------
// The shell's frame and window services.

// Pumps the window's messages and opens the GPU frame, then clears the
// immediate-mode scratch.
void host_BeginFrame();
// Renders and presents the frame, then forgets this frame's key presses.
void host_EndFrame();
int32_t host_PumpMessages();
// Presents once outside the game's frame (loading bar, blocking screens).
void host_PresentNow();
// The same without stopping the pads' rumble: opens a frame, flushes the
// sprite queue, submits, presents (a removed device gets its swap chain
// resized, nothing more) and steps to the next frame.
void host_PresentWithRecovery();
// Frees the level's meshes and texture map and the debug font.
void host_ReleaseLevelResources();
// Clears the 2D overlay to opaque black.
void host_ClearScreen();
int32_t host_IsCtrlDown();
void host_GetWindowSize(int32_t* width, int32_t* height);
// The key tables (filled only by a window procedure, which SDL replaces).
uint8_t host_KeyDown(uint32_t key);
uint8_t host_KeyPressed(uint32_t key);
uint8_t host_KeyReleased(uint32_t key);
void host_InitStub();
// Raises host_LanguageChanged for the text drawing.
void host_SetLanguageChanged();
extern uint8_t host_LanguageChanged;
// The texture upload hook's answer (null).
void* host_UploadStub();
void host_DrawRectInt(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
void host_DebugText(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void host_DebugOutputLong(const char* format, ...) __attribute__((format(printf, 1, 2)));
