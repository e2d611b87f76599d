// The front end's services to the engine core and the platform layer.
#pragma once

#include "frontend/bodydraw.h"
#include "frontend/effect_draw.h"
#include "types.h"

#include <cstdint>

// Moves the loading bar on while the load screen is active: the load screen
// is drawn and presented at once.
void front_LoadingBarAdvance(int32_t n);
// Draws the level load screen once.
void front_DrawLevelLoadScreen();
// Fills UI sprites first.. from the records of a sprite layout file in
// front/ on the page; count is not read. A file that is missing, short or
// larger than the buffer fills nothing.
void front_LoadSpriteTable(const char* name, int32_t first, int32_t count, uint8_t* buffer, int32_t bufferSize,
                           int32_t page);

// The front-end images by number; null where a picture could not be made.
constexpr int32_t FRONT_IMAGE_COUNT = 251;
extern MaterialHandle FrontImageTable[FRONT_IMAGE_COUNT];
// Fills the bar, shows the load screen once more and turns it off.
void front_LoadingDone();
// The amount loaded, and whether the load screen's bar is shown.
extern uint32_t LoadProgress;
extern int32_t front_LoadingBarActive;
// Takes a file path and a value and does nothing.
void effect_Nop(const char* path, int32_t value);
// Pauses the level in play: the pause menu over it, the game clock stopped.
void front_PauseLevel();

// The UI brightness (0 to 128) and the gamma it is derived from.
extern uint8_t UiBrightness;
extern float UiGamma;
// Recomputes UiBrightness from the gamma; the value is not used.
int32_t ui_SetBrightness(int32_t value);
// The front end's hook at the very start of the entry; empty.
void ui_InitHook();

// While positive, every prompt glyph is drawn at this scale whatever the
// text size (screens laid out at a fixed size); normally -1.0.
extern float GlyphScaleOverride;
// Set while a text for player 2 prints: its glyphs come from player 2's set.
extern int32_t Player2PromptFlag;
// A controller button glyph (index into the player's glyph set) centred at
// x as a material rectangle, clipped to the scissor unless a value is -1.
void front_DrawPromptGlyph(int32_t glyph, float scale, float x, float y, int32_t alpha, int32_t player,
                           ScreenRect scissor);
void front_DrawPromptGlyphEx(int32_t glyph, float scale, float x, float y, int32_t alpha, int32_t player,
                             ScreenRect scissor, float layerDepth);

// The UI text printers. Each formats into 512 bytes and answers the width.
// Palette colour and alpha, at integer (x, y), 24 x size x UI scale pixels.
int32_t ui_PrintScaled(int32_t paletteIndex, uint8_t alpha, uint32_t alignment, int32_t x, int32_t y, float size,
                       int32_t fontType, const char* format, ...) __attribute__((format(printf, 8, 9)));
// As 3D text at the view-space point; colour 0xAARRGGBB.
int32_t ui_PrintAtFloat(uint32_t colour, uint32_t alignment, float x, float y, float depth, float size,
                        int32_t fontType, const char* format, ...) __attribute__((format(printf, 8, 9)));
// The code's debug-font advance times |scale| (0 outside codes 32..127);
// draws nothing.
int32_t ui_BitmapGlyphWidth(int32_t x, int32_t y, int32_t code, uint32_t colour, float scale);

// The front end's frame: screens, menus and prompts.
void front_FrameUpdate();
// The front end's mode flags: player 1's controller was detached (set by
// the pad layer, cleared when a controller is attached), and two-player
// mode, which nothing sets.
extern uint8_t front_ModeFlags;
constexpr uint8_t FRONT_MODE_DISCONNECTED = 0x1;
constexpr uint8_t FRONT_MODE_TWO_PLAYER = 0x2;
// Sets the player count (1 or 2) with its controller and secret-bit rules.
void front_SetPlayerCount(int32_t n);
// The start of a level start: loading progress reset, intro movies.
void front_LevelIntro();
// Two empty hooks of every level start.
void front_LevelInitHook();
void front_LevelInitHook2();
// The console-era background colour of the draw buffers (frontend/gfx.h).
void gfx_SetBackgroundColour(int32_t red, int32_t green, int32_t blue);
// Resets the front end (the screen ring and its state); 0 at start-up.
void front_Init(int32_t mode);
// Hands an ended level (kind 3) or a game over (kind 9) to the front end,
// which chooses the next game state.
void front_LevelEnd(int32_t kind);
// A level has loaded: the level-start screen over it, the camera in place.
void front_PushLevelStart();
// The death rules' screens: a message over the paused level, the game-over
// menu.
void front_ShowMessage(const char* text);
void front_ShowGameOver();
// The level start in game state 8 hands over to the title screen.
void front_ResetToTitle();
// Frames left of the HUD's showing of a new display mode: set to 12 when
// select changes the mode in play; the HUD counts it down.
extern int32_t HudModeTimer;

// The UI scale factors of the 1080-line layout: H / 1080, and that of the
// centred 16:9 area. The main loop stores both at the start of every pass.
extern float UiScale;
extern float UiScale169;
float ui_GetScaleY();
float ui_GetScale169();
