// The level load screen: its fade-in that starts the level, the bar that the
// loaders advance, the busy tint of the loading screens, and the level intro
// with its movies.
#include "frontend/screens.h"

#include "frontend/lang.h"
#include "frontend/menu.h"
#include "frontend/ui.h"
#include "game.h"
#include "host/movie.h"
#include "maths.h"
#include "stub.h"
#include "wHook.h"

#include <algorithm>

// Draws the level load screen and keeps the state behind it, together with text and image helpers
// that the level select shares. front_LevelIntro clears the progress and switches the bar on,
// front_DrawLevelLoadScreen redraws the screen and steps the fade that starts the level, and
// front_LoadingDone shows a last frame and switches the bar off. The fade and the overlay level
// advance per draw call, not by time.
uint8_t front_BusyIcon = 0;
int16_t front_LoadFade = 0;
uint8_t front_LoadDone = 0;
uint8_t front_OverlayLevel = 0;

namespace {

constexpr uint32_t kPictureColour = 0xffe1e1e1u;
constexpr int32_t kLoadingText = 158;
constexpr int32_t kBackgroundImage = 164;
constexpr int32_t kForegroundImage = 165;
constexpr int32_t kBarImage = 166;
constexpr int32_t kBarMaskImage = 167;
constexpr int32_t kBarFrameImage = 168;
constexpr int32_t kOverlayImage = 249;
constexpr uint32_t kFullBar = 10000000u;
constexpr uint8_t kOverlayMax = 127;

} // namespace

// Never returns null: a number outside the table or an empty entry gives "", so callers can hand
// the result straight to a "%s".
const char* front_Text(int32_t n)
{
    const char* t = n >= 0 && n < TEXT_TABLE_SIZE ? TextTable[n] : nullptr;
    return t ? t : "";
}

void front_DrawImageRect(int32_t image, float x0, float y0, int32_t anchor0, float x1, float y1, int32_t anchor1,
                         uint32_t colour, float depth, const ScreenRect* source)
{
    if (image < 0 || image >= FRONT_IMAGE_COUNT || !FrontImageTable[image])
        return;
    // Each corner has its own anchor, so (0, 0) at anchor 0 with (0, 0) at anchor 8 spans from one
    // anchor to the other.
    ui_AnchorPoint169(&x0, &y0, anchor0);
    ui_AnchorPoint169(&x1, &y1, anchor1);
    const ScreenRect r{math_TruncF(x0), math_TruncF(y0), math_TruncF(x1), math_TruncF(y1)};
    host_DrawMaterialRect(FrontImageTable[image], &r, source, colour, depth);
}

void front_DrawLevelPicture(int32_t sprite)
{
    if (sprite < 0 || sprite >= UI_SPRITE_COUNT)
        return;
    front_DrawImageRect(UiSpriteTable[sprite].page, 116.0f, 92.0f, 0, 960.0f, 354.5f, 8, kPictureColour, 0.5f,
                        nullptr);
}

void front_PrintAt(int32_t text, float x, float y, int32_t anchor, uint32_t alignment, float size)
{
    ui_AnchorPoint169(&x, &y, anchor);
    // The text goes in as an argument of "%s", so a percent sign in it is not read as a format.
    ui_PrintScaled169(15, 255, alignment, math_TruncF(x), math_TruncF(y), size, 0, "%s", front_Text(text));
}

void front_LevelIntro()
{
    GameRecord& g = game_Record;
    LoadProgress = 0;
    if ((LevelId == 1 || LevelId == 8) && !front_MenuVars.introMoviesOff) {
        host_Printf("Trigger Movie\n");
        // Level 8 picks one of movies 2 to 6 by player 1's character, with character 6 giving 2 +
        // 1 = 3.
        movie_PlayByIndex(LevelId == 1 ? 1 : 2 + g.PlayerCharacter[0] % 5, 0);
        game_EmptyHook1();
    }
    front_BusyIcon = 0;
    if (LevelId != 0) {
        front_BusyIcon = 1;
        stub_WaitGpuIdle(0);
        stub_SetDisplayEnable(0);
        front_LoadingBarActive = 1;
    } else {
        front_BusyIcon = 0;
        front_LoadingBarActive = 0;
    }
}

void front_DrawLevelLoadScreen()
{
    front_DrawImageRect(kBackgroundImage, 0.0f, 0.0f, 0, 0.0f, 0.0f, 8, kPictureColour, 0.9f, nullptr);
    front_DrawImageRect(kForegroundImage, 0.0f, 0.0f, 0, 0.0f, 0.0f, 8, kPictureColour, 0.4f, nullptr);
    front_PrintAt(kLoadingText, 0.0f, 145.0f, 1, 2, 2.5f);
    front_PrintAt(FRONT_LEVEL_TITLE_TEXT + LevelId, -800.0f, 225.0f, 7, 0, 2.5f);
    // Levels above 15 share the picture of level 15, while the title still follows the real
    // number.
    front_DrawLevelPicture(FRONT_LEVEL_PICTURE_SPRITE + std::min<int32_t>(LevelId, 15));

    // From -256 the fade needs 16 calls to reach 0, and the call after that sets GameState to 3.
    if (front_LoadFade < 0)
        front_LoadFade = (int16_t)(front_LoadFade + 16);
    else if (front_LoadFade == 0)
        game_Record.GameState = 3;
    // Taking 1 off the low byte makes the end of the fade full: -240 has low byte 16 and gives 15,
    // while 0 wraps to 255.
    const uint32_t f = (uint8_t)((uint8_t)front_LoadFade - 1);
    const uint32_t bar = f | f << 8 | f << 16 | f << 24;

    // The bar advances by sliding a 967 wide window over its image, one pixel for 8 units of
    // progress; 800 shows columns 100 to 1067.
    const float shift = (float)LoadProgress * 0.125f;
    const ScreenRect source{math_TruncF(shift), 0, math_TruncF(shift + 967.0f), 135};
    front_DrawImageRect(kBarImage, 518.0f, 729.0f, 0, 999.0f, 796.0f, 0, bar, 0.3f, &source);
    front_DrawImageRect(kBarFrameImage, 499.0f, 720.0f, 0, 1016.0f, 802.0f, 0, bar, 0.35f, nullptr);
    front_DrawImageRect(kBarMaskImage, 499.0f, 720.0f, 0, 1016.0f, 802.0f, 0, bar, 0.2f, nullptr);
    front_DrawLoadOverlay();
}

void front_DrawLoadOverlay()
{
    // The sum is wider than the byte it comes from, so it can't wrap before the test. From 0 the
    // level reaches 125 after 25 calls; the 26th caps it at 127 and clears the busy flag.
    const uint32_t raised = front_OverlayLevel + 5u;
    if (raised > kOverlayMax) {
        front_OverlayLevel = kOverlayMax;
        front_BusyIcon = 0;
    } else {
        front_OverlayLevel = (uint8_t)raised;
    }
    const uint32_t level = front_OverlayLevel;
    const uint32_t colour = ((level * 15) / 128) << 8 | (level / 2) << 16 | 0xff000000u;
    front_DrawImageRect(kOverlayImage, 0.0f, 0.0f, 0, 0.0f, 0.0f, 8, colour, 1.0f, nullptr);
}

void front_LoadingDone()
{
    if (front_LoadingBarActive) {
        // Pushes the window far along so the last frame shows the bar's end state. It is drawn and
        // presented here, before the bar is switched off, and this draw steps the fade like any
        // other.
        LoadProgress += kFullBar;
        front_DrawLevelLoadScreen();
        host_PresentNow();
    }
    front_BusyIcon = 0;
    front_LoadingBarActive = 0;
}
