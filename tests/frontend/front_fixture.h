// A front end ready to run screens headless: a 1920 x 1080 window in the
// options, the game's fonts for measuring, English texts, a recorder of the
// printed texts and of the queued sprites, and a keyboard the test holds.
#pragma once

#include "d3d/d3dapp.h"
#include "filesys.h"
#include "frontend/front.h"
#include "frontend/lang.h"
#include "frontend/menu.h"
#include "frontend/screens.h"
#include "frontend/ui.h"
#include "frontend/ui_testing.h"
#include "game.h"
#include "host/pad.h"
#include "host/save.h"
#include "support/debugfont.h"
#include "support/gamefonts.h"
#include "support/tempdir.h"
#include "wHook.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace front_test {

// x and y are the left and top edges of the text's rectangle, and the text is UTF-8.
struct Printed {
    std::string text;
    int32_t x, y;
    uint32_t colour;
};

// One list for the whole program, held in a function because the recorder Record has no test
// object to write to.
inline std::vector<Printed>& Prints()
{
    static std::vector<Printed> prints;
    return prints;
}

inline void Record(const UiTextCall& call)
{
    // Each 16-bit unit is turned into one to three bytes so that tests can compare with ordinary
    // strings: U+20AC becomes e2 82 ac.
    std::string utf8;
    for (char16_t c : call.text) {
        if (c < 0x80) {
            utf8 += (char)c;
        } else if (c < 0x800) {
            utf8 += (char)(0xc0 | (c >> 6));
            utf8 += (char)(0x80 | (c & 0x3f));
        } else {
            utf8 += (char)(0xe0 | (c >> 12));
            utf8 += (char)(0x80 | ((c >> 6) & 0x3f));
            utf8 += (char)(0x80 | (c & 0x3f));
        }
    }
    Prints().push_back({utf8, call.rect.left, call.rect.top, call.colour});
}

// A test puts a screen on the ring with Show, runs Frame or Tap, then reads Prints or the sprite
// queue. SetUp changes many globals; some are saved and restored, others, like the ring and the
// game record, are reset to defaults in TearDown.
class FrontTest : public testing::Test {
protected:
    void SetUp() override
    {
        savedOptions = save_Options;
        savedModes = DisplayModeTable;
        std::copy(std::begin(MenuItemTable), std::end(MenuItemTable), savedItems);
        std::copy(std::begin(MenuConditionTable), std::end(MenuConditionTable), savedConditions);
        std::copy(std::begin(FrontImageTable), std::end(FrontImageTable), savedImages);
        for (const GameFont& f : kGameFonts)
            ASSERT_TRUE(CopyFontAs(f.source, dir.path() + "res/font", f.name));
        // From here the game looks for its files in the temporary directory, which is why the
        // fonts were copied first.
        path_SetBaseForTesting(dir.path().c_str());
        save_Options.language = 0;
        save_Options.musicOn = 0;
        Window(1920, 1080);
        lang_SelectLanguage(0);
        ui_CloseFontsForTesting();
        Prints().clear();
        ui_TextRecorder = Record;
        pad_SetKeyStateSource(keys);
        pad_State.controllerInUse = 0;
        std::memset(SecretBits, 0, sizeof SecretBits);
        front_Init(0);
        front_AttractPlayed = 1;  // no attract movies
        d3d_SetWindowlessForTesting(true);  // the frames pumped here have no window
        // Cleared after front_Init, so that a test begins with no input or key edges pending.
        front_Input = FrontInput{};
        front_ModeFlags = 0;
        pad_ClearEdges();
        host_Application->spriteQueue.clear();
    }
    void TearDown() override
    {
        d3d_SetWindowlessForTesting(false);
        ui_TextRecorder = nullptr;
        pad_SetKeyStateSource(nullptr);
        pad_ClearEdges();
        ui_CloseFontsForTesting();
        ui_ClearTextMetrics();
        path_SetBaseForTesting(nullptr);
        save_Options = savedOptions;
        DisplayModeTable = savedModes;
        std::copy(std::begin(savedItems), std::end(savedItems), MenuItemTable);
        std::copy(std::begin(savedConditions), std::end(savedConditions), MenuConditionTable);
        std::copy(std::begin(savedImages), std::end(savedImages), FrontImageTable);
        UiScale = UiScale169 = 0.0f;
        front_Ring = ScreenRing{};
        front_Input = FrontInput{};
        front_Menu = MenuScriptState{};
        front_MenuVars = FrontMenuVariables{};
        game_Record = GameRecord{};
        std::memset(SecretBits, 0, sizeof SecretBits);
        host_DisplayModeRequest = DisplayModeRequest{};  // the menus' requests
        host_Application->spriteQueue.clear();
    }

    static void Window(int32_t w, int32_t h)
    {
        // The scales are worked out from the options, so the size is stored first. No real window
        // is opened.
        save_Options.width = w;
        save_Options.height = h;
        UiScale = ui_GetScaleY();
        UiScale169 = ui_GetScale169();
    }

    // A ring whose top is `id`, with `below` under it.
    static void Show(uint16_t id, uint16_t below = SCREEN_FLOOR)
    {
        // Writes the ring only; the screen's set-up does not run here. With index 3, the entry
        // under the top is slot 2.
        front_ResetRing(below);
        front_Ring.index = 3;
        front_Ring.ids[3] = id;
    }

    // One front-end frame with these keys down (all others up).
    void Frame(std::initializer_list<SDL_Scancode> down = {})
    {
        // Keys do not stay down from frame to frame: one held over two frames must be passed to
        // both.
        std::fill(std::begin(keys), std::end(keys), 0);
        for (SDL_Scancode k : down)
            keys[k] = 1;
        // Emptied before the update, so what is left afterwards belongs to this frame.
        Prints().clear();
        host_Application->spriteQueue.clear();
        front_FrameUpdate();
    }
    // A key pressed in one frame and released in the next.
    void Tap(SDL_Scancode k)
    {
        // The second frame clears the lists, so Prints then holds the texts of the release frame.
        Frame({k});
        Frame();
    }

    // The texts printed since the last frame that contain `part`.
    static std::vector<std::string> Printed(const std::string& part)
    {
        std::vector<std::string> out;
        // Inside the class, Printed names the function, so the struct needs its namespace.
        for (const front_test::Printed& p : Prints())
            if (p.text.find(part) != std::string::npos)
                out.push_back(p.text);
        return out;
    }

    uint8_t keys[SDL_NUM_SCANCODES] = {};
    OptionsRecord savedOptions{};
    DisplayModeList savedModes{};
    MenuItem savedItems[MENU_ITEM_COUNT]{};
    MenuCondition savedConditions[MENU_CONDITION_COUNT]{};
    MaterialHandle savedImages[FRONT_IMAGE_COUNT]{};
    // A member, so the directory outlives TearDown, which closes the fonts and resets the path
    // first.
    TempDir dir;
};

} // namespace front_test
