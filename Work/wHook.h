// Host functions: the platform layer's entry points that the game code calls,
// and the program's entry.
#pragma once

#include "types.h"

#include <cstdint>

// Text in a rectangle: zero-terminated UTF-16, colour 0xAABBGGRR.
void host_DrawTextInRect(const char16_t* text, ScreenRect rect, int32_t fontType, int32_t pixelSize,
                         uint32_t colour);

// The game's debug print. It prints nothing.
void host_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Called at every pool reset; does nothing.
void host_LevelResetHook();
// Turns the loaded level scene into the level's mesh lists on the GPU.
struct ufbx_scene;
void host_BuildLevelMeshes(ufbx_scene* scene);

// ---------------------------------------------------------------------------
// Program entry and start-up.

// The Windows-style entry; main() hands over to it. Returns 0 in every case.
int WinMain(void* instance, void* previousInstance, char* commandLine, int showFlag);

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

// Primitives: begin with a vertex count (3 or 4) and a material, set the
// vertices (colour 0xAARRGGBB), end in view space.
void host_BeginPrimitive(int32_t count, MaterialHandle handle);
void host_SetVertex(int32_t index, float x, float y, float z, uint32_t colour, float u, float v);
void host_EndPrimitive3D();
// The camera's view for the renderer and the level-mesh scale.
void host_SetViewTransform(const TransformMatrix* view, float sx, float sy, float sz);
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
