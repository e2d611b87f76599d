/*
 * Runs the one application object, host_Application, through creation, failure, message pumping,
 * pausing and release against real SDL, with message boxes and game bar results replaced by test
 * hooks. The ShellTest fixture routes boxes into gBoxes and, after a test, releases the device
 * before it shuts SDL down. Tests call Create to build the window and device and to collect what
 * was printed meanwhile. Since the application, the game record and the environment are global,
 * what a test changes has to be put back by the fixture or by the test itself. Cases that end the
 * process, or need a fresh one, run in a child through EXPECT_EXIT.
 */
#include "win32/win32.h"

#include "d3d/d3dapp.h"
#include "d3d/d3dlegacy.h"
#include "frontend/fontatlas.h"
#include "gamebar/gamebar.h"
#include "host/texture.h"
#include "host/texture2d.h"
#include "game.h"
#include "support/fresh_tables.h"
#include "wHook.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Owns copies of the strings, so a test can read them after the call that raised the box has
// returned.
struct Box {
    std::string text;
    std::string caption;
    UINT type;
};
std::vector<Box> gBoxes;

void Capture(const char* text, const char* caption, UINT type)
{
    gBoxes.push_back(Box{text, caption, type});
}

// The static_cast does no run-time check: it holds only while host_Application points at a
// nu_perol. The same object is handed to all the tests, so changes to it outlive a test unless
// undone.
nu_perol& App()
{
    return *static_cast<nu_perol*>(host_Application);
}

// Each test starts from a constructed application with no SDL state, boxes
// captured, and leaves it so again.
class ShellTest : public testing::Test {
protected:
    void SetUp() override
    {
        gBoxes.clear();
        win32_SetMessageBoxSink(Capture);
        // Taken before the test body runs, because a test may add flags such as SDL_WINDOW_VULKAN;
        // TearDown writes this value back.
        savedFlags_ = App().windowFlags;
        IMG_Quit();  // as a fresh process has it: an earlier image load starts a decoder
    }
    void TearDown() override
    {
        // The device goes first, while SDL is still up: its window, renderer and overlay texture
        // are SDL objects and must not be released after SDL_Quit.
        App().ReleaseDevice();
        App().windowHandle = nullptr;
        // Cleared by hand because a test can set ready without ever creating a device.
        App().ready = 0;
        App().windowFlags = savedFlags_;
        // The registration failure test ends with its failure still set, so without these two
        // resets the next Create would fail as well.
        gamebar_SetActivationResult(S_OK);
        gamebar_SetRegistrationResult(S_OK);
        gamebar_SetVisible(false);
        gamebar_SetInputRedirected(false);
        if (App().windowHandle)
            App().ProcessMessages(); // takes a request the resets raised
        ReleaseApplicationGpu();
        // Drops the level and the pause bit that the game bar test leaves in the record.
        game_Record = GameRecord{};
        SDL_Quit();
        win32_SetMessageBoxSink(nullptr);
        // SDL reads this variable when video starts, so a bad driver name left by a test would
        // break the next Create.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    }

    // Runs the application's Create with stdout captured, replacing *out on each call. GoogleTest
    // allows one stdout capture at a time, so a caller must not have its own capture open.
    HRESULT Create(std::string* out)
    {
        testing::internal::CaptureStdout();
        HRESULT hr = App().Create(nullptr, nullptr);
        *out = testing::internal::GetCapturedStdout();
        return hr;
    }

    uint32_t savedFlags_ = 0;
};

TEST_F(ShellTest, TheStaticApplicationStartsFullScreenAtTheLargestMode)
{
    nu_perol& app = App();
    ASSERT_GT(DisplayModeTable.count, 0);
    EXPECT_EQ(app.width, (uint32_t)DisplayModeTable.modes[0].width);
    EXPECT_EQ(app.height, (uint32_t)DisplayModeTable.modes[0].height);
    EXPECT_EQ(app.windowFlags, 0x1101u);
    EXPECT_EQ(app.bitDepth, 16u);
    EXPECT_EQ(app.caption, app.windowTitle);
    EXPECT_STRNE(app.windowTitle, "");
    EXPECT_EQ(host_FormatReplacement, 'd');
    EXPECT_EQ(app.deviceRecord, nullptr);
    struct Case {
        int32_t mode;
        uint32_t flags;
    };
    // Modes 3 and -1 lie outside 0 to 2 and get the flags of mode 0, so an unknown mode falls back
    // to full screen.
    for (Case c : {Case{0, 0x1101}, Case{1, 0x10}, Case{2, 0}, Case{3, 0x1101}, Case{-1, 0x1101}})
        EXPECT_EQ(CD3DApplication::WindowFlagsForMode(c.mode), c.flags) << c.mode;
}

// The kind chooses the ending: 0 leaves the text bare, 1 appends the exit line, 2 appends the
// software rasterization line. So 0x8007000E with kind 1 gives "Not enough memory!", a blank line
// and the exit line.
TEST_F(ShellTest, ErrorTextsByCodeAndKind)
{
    struct Case {
        // Unsigned because codes such as 0x8007000E exceed the signed 32-bit range; they are cast
        // to HRESULT at the call.
        uint32_t code;
        int32_t kind;
        const char* text;
    };
    const Case cases[] = {
        {0x8007000E, 1, "Not enough memory!\n\nThis program will now exit."},
        {0x8200000A, 0, "Bad display mode"},
        {0x82000004, 2,
         "Could not create the Direct3DDevice object.\nThe 3D hardware chipset may not support\nrendering in the "
         "current display mode.\n\nAttempting software rasterization."},
        {0x81000003, 2, "Could not find any compatible devices.\n\nTry enabling the reference rasterizer using\n"
                        "EnableRefRast.reg.\n\nAttempting software rasterization."},
        {0x80004005, 1, "Generic application error.\n\nEnable debug output for detailed information.\n\n"
                        "This program will now exit."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CD3DApplication::ErrorMessageText((HRESULT)c.code, c.kind), c.text) << std::hex << c.code;
    App().ShowErrorMessage((HRESULT)0x8876017C, 1);
    App().ShowErrorMessage((HRESULT)0x82000001, 2);
    // Fatal on a mismatch, since the lines below index both boxes.
    ASSERT_EQ(gBoxes.size(), 2u);
    EXPECT_EQ(gBoxes[0].text, "There was insufficient video memory to use the\nhardware device.\n\nThis program will now exit.");
    EXPECT_EQ(gBoxes[0].caption, App().windowTitle);
    EXPECT_EQ(gBoxes[0].type, (UINT)MB_ICONERROR);
    EXPECT_EQ(gBoxes[1].type, (UINT)MB_ICONWARNING);
}

// Breaks creation at four points in turn: SDL's start, the window, the game bar activation and its
// registration. ReleaseDevice between attempts clears what a half-finished Create left behind.
TEST_F(ShellTest, FailuresBeforeTheDeviceReturnEFailWithoutABox)
{
    std::string out;
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    EXPECT_EQ(Create(&out), E_FAIL);
    // rfind with position 0 can match only at the start, so this is a prefix check that leaves
    // SDL's own wording free.
    EXPECT_EQ(out.rfind("SDL_Init Error: ", 0), 0u) << out;
    EXPECT_EQ(App().deviceRecord, nullptr);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);

    // The offscreen driver has no Vulkan windows.
    App().windowFlags = savedFlags_ | SDL_WINDOW_VULKAN;
    EXPECT_EQ(Create(&out), E_FAIL);
    EXPECT_EQ(out.rfind("SDL_CreateWindowFrom Error: ", 0), 0u) << out;
    // Checked before ReleaseDevice is called: the failed Create itself must already have shut
    // video down.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    App().ReleaseDevice();
    App().windowFlags = savedFlags_;

    // The baseline for both game bar failures: neither may leave a handler registered.
    const int handlers = gamebar_HandlerCount();
    gamebar_SetActivationResult(E_NOINTERFACE);
    EXPECT_EQ(Create(&out), E_FAIL);
    EXPECT_EQ(out, "");
    EXPECT_EQ(gamebar_HandlerCount(), handlers);
    App().ReleaseDevice();
    gamebar_SetActivationResult(S_OK);

    gamebar_SetRegistrationResult(E_FAIL);
    EXPECT_EQ(Create(&out), E_FAIL);
    EXPECT_EQ(out, "");
    EXPECT_EQ(gamebar_HandlerCount(), handlers);
    EXPECT_TRUE(gBoxes.empty());
}

TEST_F(ShellTest, CreateOpensTheWindowAndInstallsTheAtlasAsMaterialOne)
{
    std::string out;
    ASSERT_EQ(Create(&out), S_OK) << out;
    nu_perol& app = App();
    ASSERT_NE(app.deviceRecord, nullptr);
    EXPECT_NE(app.deviceRecord->sdlWindow, nullptr);
    EXPECT_EQ(app.windowHandle, app.deviceRecord->sdlWindow);
    EXPECT_EQ(app.deviceRecord->windowHandle, app.windowHandle);
    EXPECT_NE(app.deviceRecord->sdlRenderer, nullptr);
    EXPECT_NE(app.deviceRecord->sdlOverlayTexture, nullptr);
    EXPECT_EQ(app.ready, 1u);
    ASSERT_NE(app.fontAtlas, nullptr);
    ASSERT_NE(app.fontAtlas->texture, nullptr);
    EXPECT_EQ(app.fontAtlas->texture->primitiveKind, 1u);
    ASSERT_NE(host_FontAtlasMaterial, nullptr);
    // Material one is slot 0 of the table, so numbers count from one and indexes from zero.
    EXPECT_EQ(host_FontAtlasMaterial, &texture_MaterialTable[0]);
    EXPECT_EQ(host_FontAtlasMaterial->type, 1u);
    EXPECT_EQ(host_FontAtlasMaterial->texture, app.fontAtlas->texture);
    EXPECT_EQ(host_FontAtlasMaterial->width, 2048);
    EXPECT_EQ(host_FontAtlasMaterial->height, 2048);
    ASSERT_NE(app.screenTexture, nullptr);
    EXPECT_EQ(app.screenTexture->width, 1920u);
    EXPECT_EQ(app.screenTexture->height, 1080u);
    ASSERT_NE(app.defaultTexture, nullptr);
    EXPECT_EQ(app.currentTexture, app.defaultTexture);
    std::string name = app.defaultTexture->fileName;
    // 21 is the length of "default/o_default.tga"; comparing the tail alone leaves the folder in
    // front of it free.
    EXPECT_EQ(name.substr(name.size() - 21), "default/o_default.tga");
    EXPECT_TRUE(gBoxes.empty());
}

// The overlay target's pixel at (x, y), read back from the renderer.
uint32_t OverlayPixel(SDL_Renderer* r, int x, int y)
{
    uint32_t p = 0;
    const SDL_Rect one{x, y, 1, 1};
    // Reads the renderer's current target, so the overlay must be that target. The pitch of 4 is
    // one row of one 4-byte pixel.
    SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ABGR8888, &p, 4);
    return p;
}

TEST_F(ShellTest, TheClearScreenLeavesTheOverlayOpaqueBlackAfterEveryDraw)
{
    std::string out;
    ASSERT_EQ(Create(&out), S_OK) << out;
    SDL_Renderer* r = App().deviceRecord->sdlRenderer;
    ASSERT_NE(r, nullptr);
    int w = 0, h = 0;
    ASSERT_EQ(SDL_QueryTexture(App().deviceRecord->sdlOverlayTexture, nullptr, nullptr, &w, &h), 0);
    // Leaves room for the square drawn below, which covers 8 to 15 on both axes and so contains
    // the probe at (10, 10).
    ASSERT_GT(w, 16);
    ASSERT_GT(h, 16);
    // ABGR8888 keeps alpha in the top byte and red in the lowest, so opaque red is 0xFF0000FF.
    constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFF0000FFu;
    // Made transparent; the first clear makes it black.
    EXPECT_EQ(OverlayPixel(r, 10, 10), 0u);
    // The second clear of a pair has nothing new to erase and may be skipped; the red draw must
    // make the next clear do real work. Repeating the round shows that this holds after later
    // draws too.
    for (int round = 0; round < 3; ++round) {
        host_ClearScreen();
        host_ClearScreen();
        EXPECT_EQ(OverlayPixel(r, 10, 10), kBlack) << round;
        // The far corner shows that the clear reaches the whole target, not just the part drawn
        // on.
        EXPECT_EQ(OverlayPixel(r, w - 1, h - 1), kBlack) << round;
        SDL_Surface* red = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ABGR8888);
        ASSERT_NE(red, nullptr);
        SDL_FillRect(red, nullptr, SDL_MapRGBA(red->format, 255, 0, 0, 255));
        host_DrawSurface(8, 8, 8, 8, red);
        EXPECT_EQ(OverlayPixel(r, 10, 10), kRed) << round;
    }
    host_ClearScreen();
    EXPECT_EQ(OverlayPixel(r, 10, 10), kBlack);
    // The clear leaves its colour as the draw colour, skipped or not.
    uint8_t c[4] = {9, 9, 9, 9};
    // Nothing was drawn since the last clear, so the next one may skip its fill, yet it must still
    // replace this colour.
    SDL_SetRenderDrawColor(r, 1, 2, 3, 4);
    host_ClearScreen();
    SDL_GetRenderDrawColor(r, &c[0], &c[1], &c[2], &c[3]);
    // The channels are unsigned, so a sum of zero means that all three are zero.
    EXPECT_EQ((int)c[0] + c[1] + c[2], 0);
    EXPECT_EQ(c[3], 255);
}

// The event's thread only records a request; ProcessMessages, called here on the test's thread,
// turns it into the pause bit. Joining each thread before looking makes the outcome independent of
// timing.
TEST_F(ShellTest, GameBarVisibilityFromAnotherThreadPausesAtTheNextPump)
{
    std::string out;
    ASSERT_EQ(Create(&out), S_OK) << out;
    // Level 1 in play: the pause asks for a level to load.
    game_Record.ActiveLevelId = 1;
    // The fixture does not restore LevelId, so the test saves it and puts it back at its end.
    const LevelIdValue savedLevel = LevelId;
    LevelId = 1;
    const uint32_t kPaused = 0x2000000;

    // Input redirection alone never pauses.
    std::thread([] { gamebar_SetInputRedirected(true); }).join();
    EXPECT_FALSE(gamebar_PausePending());

    std::thread([] { gamebar_SetVisible(true); }).join();
    EXPECT_TRUE(gamebar_PausePending());
    EXPECT_EQ(game_Record.OptionBits & kPaused, 0u); // not on the event's thread
    App().ProcessMessages();
    EXPECT_FALSE(gamebar_PausePending());
    EXPECT_EQ(game_Record.OptionBits & kPaused, kPaused);

    // Closing the overlay asks again; the pause is already there.
    std::thread([] { gamebar_SetVisible(false); }).join();
    EXPECT_TRUE(gamebar_PausePending());
    App().ProcessMessages();
    // The second request must not toggle: the bit stays set although the overlay has closed.
    EXPECT_EQ(game_Record.OptionBits & kPaused, kPaused);
    LevelId = savedLevel;
}

TEST_F(ShellTest, PumpDeliversACloseAsSdlQuitAndEndsWithoutAWindow)
{
    std::string out;
    ASSERT_EQ(Create(&out), S_OK) << out;
    // Creating the window may queue events of its own; emptying the queue ties the quit found
    // below to the posted WM_CLOSE.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    PostMessageA(App().windowHandle, WM_CLOSE, 0, 0);
    // Any nonzero value would do: it shows that the pump resets lastKey.
    App().lastKey = 7;
    App().ProcessMessages();
    EXPECT_EQ(App().lastKey, 0u);
    SDL_Event e;
    EXPECT_EQ(SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT), 1);
    App().windowHandle = nullptr;
    // Without a window the pump ends the process with code 0, so it runs in a child. The empty
    // pattern accepts any stderr output.
    EXPECT_EXIT(App().ProcessMessages(), testing::ExitedWithCode(0), "");
}

// Runs in a fresh process, so that the GPU layer starts with the driver
// list given here.
TEST_F(ShellTest, ADeviceFailureShowsTheExitBoxAndReleasesTheDevice)
{
    // The threadsafe style starts the test binary again for the child instead of continuing from a
    // fork of this process, so no GPU state is inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failed expectations in the child would not reach the parent, so the checks are folded into
    // the exit code: 0 if all hold. The box text goes to stderr, where the pattern can match it.
    EXPECT_EXIT(
        {
            setenv("VK_ICD_FILENAMES", "/nonexistent/no-driver.json", 1);
            setenv("VK_DRIVER_FILES", "/nonexistent/no-driver.json", 1);
            gBoxes.clear();
            win32_SetMessageBoxSink(Capture);
            std::string out;
            HRESULT hr = Create(&out);
            const std::string exitLine = "\n\nThis program will now exit.";
            bool ok = hr == E_FAIL && gBoxes.size() == 1 && gBoxes[0].type == (UINT)MB_ICONERROR &&
                      gBoxes[0].caption == App().windowTitle && gBoxes[0].text.size() > exitLine.size() &&
                      gBoxes[0].text.compare(gBoxes[0].text.size() - exitLine.size(), exitLine.size(), exitLine) == 0 &&
                      App().deviceRecord == nullptr && SDL_WasInit(SDL_INIT_VIDEO) == 0;
            std::fprintf(stderr, "box: %s\n", gBoxes.empty() ? "none" : gBoxes[0].text.c_str());
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "box: Generic application error\\..*This program will now exit\\.");
}

// The entry writes the failure line and returns a failure without starting
// the game.
TEST_F(ShellTest, EntryEndsWithTheFailureLineWhenCreationFails)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Any nonzero result of WinMain becomes exit code 1. The 16389 in the line is 0x4005, the low
    // 16 bits of E_FAIL (0x80004005). Four backslashes in the source make one literal backslash in
    // the match.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            std::exit(WinMain(nullptr, nullptr, nullptr, 1) == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(1), "Work\\\\wHook\\(734\\): err 16389 - Generic\n");
}

// Pauses nest: the depth runs 1, 2, 1, 0 and ready returns only with the last step. The calls must
// balance, because the fixture resets ready but not the depth.
TEST_F(ShellTest, PauseCountsAndIsReadyOnlyAtZero)
{
    App().ready = 1;
    App().Pause(true);
    App().Pause(true);
    EXPECT_EQ(App().ready, 0u);
    App().Pause(false);
    EXPECT_EQ(App().ready, 0u);
    App().Pause(false);
    EXPECT_EQ(App().ready, 1u);
}

} // namespace
