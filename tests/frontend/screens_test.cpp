// The screen ring, the frame's inputs and what screens of the ring run, on a
// keyboard the test holds: the attract and title screens from their scripts,
// the pause screen's sequences, the second player's prompt and the quit.
#include "front_fixture.h"

#include <filesystem>

#include "frontend/front_settings.h"
#include "host/texture.h"
#include "level.h"

#include <unistd.h>

namespace {

using namespace front_test;

using Ids = std::vector<uint16_t>;

Ids RingIds()
{
    return Ids(std::begin(front_Ring.ids), std::end(front_Ring.ids));
}

class ScreensTest : public FrontTest {};

TEST_F(ScreensTest, RingPushesAndPops)
{
    front_ResetRing(7);
    front_Ring.index = 0;
    // Nine pushes: the ninth overwrites the first.
    for (int32_t i = 1; i <= 9; ++i) {
        front_Ring.cursorA[i & 7] = front_Ring.cursorB[i & 7] = 9;
        front_PushScreenDirect(100 + i);
        EXPECT_EQ(front_Ring.cursorA[i & 7], 0);
        EXPECT_EQ(front_Ring.cursorB[i & 7], 0);
    }
    EXPECT_EQ(RingIds(), (Ids{108, 109, 102, 103, 104, 105, 106, 107}));
    EXPECT_EQ(front_TopScreen(), 109);

    const struct {
        const char* what;
        Ids ring;
        uint32_t index;
        uint32_t after;
    } pops[] = {
        {"one down", {1, 2, 3, 4, 5, 6, 7, 8}, 3, 2},
        {"50 is the floor", {1, 2, 50, 4, 5, 6, 7, 8}, 3, 3},
        {"144 is passed over", {1, 2, 144, 4, 5, 6, 7, 8}, 3, 1},
        {"slot 0 pops to slot 7", {1, 2, 3, 4, 5, 6, 7, 8}, 8, 7},
    };
    for (const auto& c : pops) {
        SCOPED_TRACE(c.what);
        std::copy(c.ring.begin(), c.ring.end(), front_Ring.ids);
        front_Ring.index = c.index;
        pad_State.armed[0] = pad_State.armed[1] = ~0u;
        front_PopScreen();
        EXPECT_EQ(front_Ring.index & 7, c.after & 7);
        // Every pop, the floor's too, discards both players' pending presses.
        EXPECT_EQ(pad_State.armed[0], 0u);
        EXPECT_EQ(pad_State.armed[1], 0u);
    }

    // The menu commands' push refuses the floor and the memory-card page.
    front_Ring.index = 0;
    for (int32_t id : {50, 48})
        front_PushScreen(id);
    EXPECT_EQ(front_Ring.index, 0u);
    front_PushScreen(11);
    EXPECT_EQ(front_TopScreen(), 11);
}

TEST_F(ScreensTest, KeysAreRecordedOnlyAfterAllAreReleased)
{
    Show(11);
    Frame({SDL_SCANCODE_B});
    Frame({SDL_SCANCODE_B, SDL_SCANCODE_C});  // a second key while one is held
    Frame({SDL_SCANCODE_C});
    Frame();
    Frame({SDL_SCANCODE_F, SDL_SCANCODE_E});  // together: in scancode order
    Frame();
    const FrontInput& in = front_Input;
    EXPECT_EQ(in.keyIndex, 3u);
    EXPECT_EQ(in.keys[0], SDL_SCANCODE_B);
    EXPECT_EQ(in.keys[1], SDL_SCANCODE_E);
    EXPECT_EQ(in.keys[2], SDL_SCANCODE_F);
    // The history is a ring of ten.
    for (int32_t i = 0; i < 8; ++i)
        Tap(SDL_SCANCODE_G);
    EXPECT_EQ(in.keyIndex, 1u);
    EXPECT_EQ(in.keys[0], SDL_SCANCODE_G);
}

TEST_F(ScreensTest, IdleTimerAndFrameCounter)
{
    Show(11);
    FrontInput& in = front_Input;
    in.idleCounter = FRONT_IDLE_FRAMES - 3;
    for (int32_t i = 0; i < 2; ++i)
        Frame();
    EXPECT_FALSE(in.idleFlag);
    Frame();
    EXPECT_TRUE(in.idleFlag);
    EXPECT_EQ(in.idleLevel, 0);
    for (int32_t i = 0; i < 99; ++i)
        Frame();
    EXPECT_EQ(in.idleLevel, 198);
    Frame();
    Frame();
    EXPECT_EQ(in.idleLevel, 200);
    EXPECT_EQ(in.idleCounter, FRONT_IDLE_FRAMES);
    in.attractTimer = 5;
    Frame({SDL_SCANCODE_DOWN});
    EXPECT_FALSE(in.idleFlag);
    EXPECT_EQ(in.idleLevel, 0);
    EXPECT_EQ(in.idleCounter, 0u);
    EXPECT_EQ(in.attractTimer, 0);

    in.frameCounter = 64998;
    Frame();
    EXPECT_EQ(in.frameCounter, 64999);
    Frame();
    EXPECT_EQ(in.frameCounter, 0);
}

TEST_F(ScreensTest, ReturnLeavesTheAttractAndDownTurnsTheTitle)
{
    ASSERT_EQ(front_TopScreen(), SCREEN_ATTRACT);
    ASSERT_EQ(RingIds(), Ids(8, SCREEN_ATTRACT));
    Frame();
    EXPECT_EQ(Printed(TextTable[473]).size(), 1u);  // "Press ... to start" with the key
    EXPECT_EQ(Printed(TextTable[286]).size(), 1u);
    Frame({SDL_SCANCODE_RETURN});
    EXPECT_EQ(front_TopScreen(), SCREEN_TITLE);
    Frame();
    EXPECT_EQ(Printed("> New Game <").size(), 1u);

    // Six rows (no saved progress); the highlight slides, then moves again.
    const std::string order[] = {"Training", "VS. Mode", "Options", "Quit", TextTable[400], "New Game"};
    for (const std::string& next : order) {
        Frame({SDL_SCANCODE_DOWN});
        for (int32_t f = 0; f < 20; ++f)
            Frame();
        EXPECT_EQ(Printed("> " + next + " <").size(), 1u) << next;
    }
    EXPECT_EQ(front_Ring.cursorA[front_TopSlot()], 0);

    // Back on the title returns to the attract screen.
    Frame({SDL_SCANCODE_ESCAPE});
    EXPECT_EQ(RingIds(), Ids(8, SCREEN_ATTRACT));
    EXPECT_EQ(game_Record.FrontEndActive, 1);
    EXPECT_EQ(front_Input.history[0][FRONT_PRESS_HISTORY - 1], 0);
}

TEST_F(ScreensTest, TheTitleOffersContinueWithSavedProgress)
{
    Show(SCREEN_TITLE);
    game_Record.ProgressFlag = 1;
    game_Record.Difficulty = 1;
    Frame();
    EXPECT_EQ(Printed("> Continue Game <").size(), 1u);
    game_Record.Difficulty = 0xff;  // a negative difficulty: no continue
    Frame();
    EXPECT_EQ(Printed("> New Game <").size(), 1u);
}

TEST_F(ScreensTest, TheFloorBecomesTheTitle)
{
    Show(SCREEN_FLOOR, 11);
    Frame();
    EXPECT_EQ(front_TopScreen(), SCREEN_TITLE);
    EXPECT_EQ(front_Menu.highlightColour, 11);  // the new top was set up
}

std::vector<UiTextCall>& TextCalls()
{
    static std::vector<UiTextCall> calls;
    return calls;
}

// The level-start box in a 1920 x 1080 window: every line of each level's
// objective ends inside the box's frame, in every language.
TEST_F(ScreensTest, TheLevelStartObjectiveStaysInsideItsBox)
{
    int tag = 0;
    MaterialSlot frame{};
    frame.texture = reinterpret_cast<Texture*>(&tag);
    frame.width = 1250;
    frame.height = 485;
    FrontImageTable[238] = &frame;
    game_Record.GameState = 6;
    const LevelIdValue savedLevel = LevelId;
    ui_TextRecorder = [](const UiTextCall& call) { TextCalls().push_back(call); };
    for (int32_t language = 0; language < LANG_COUNT; ++language) {
        save_Options.language = (uint8_t)language;
        lang_SelectLanguage(language);
        ui_CloseFontsForTesting();
        for (int32_t level = 0; level <= 28; ++level) {
            SCOPED_TRACE(std::to_string(language) + " " + TextTable[191 + level]);
            LevelId = (LevelIdValue)level;
            TextCalls().clear();
            host_Application->spriteQueue.clear();
            front_RunScript(front_ScriptLevelStart);
            ASSERT_EQ(host_Application->spriteQueue.size(), 1u);
            const ScreenRect box = host_Application->spriteQueue[0].destination;
            char16_t* wanted = nullptr;
            ui_Utf8ToUtf16(TextTable[191 + level], &wanted);
            const std::u16string objective(wanted);
            delete[] wanted;
            int shown = 0;
            for (const UiTextCall& call : TextCalls()) {
                if (call.text != objective)
                    continue;
                ++shown;
                TTF_Font* font = ui_GetFont(call.fontType, call.pixelSize);
                size_t from = 0;
                while (from <= objective.size()) {
                    size_t end = objective.find(u'\n', from);
                    if (end == std::u16string::npos)
                        end = objective.size();
                    const std::u16string line = objective.substr(from, end - from);
                    int32_t w = 0, h = 0;
                    ui_MeasureText(font, call.pixelSize, line.c_str(), &w, &h);
                    EXPECT_GE(call.rect.left, box.left);
                    EXPECT_LE(call.rect.left + w, box.right - (call.rect.left - box.left))
                        << std::string(line.begin(), line.end());
                    from = end + 1;
                }
                // Its lines end above the prompt printed below them.
                int32_t w = 0, h = 0;
                ui_MeasureText(font, call.pixelSize, objective.c_str(), &w, &h);
                for (const UiTextCall& below : TextCalls())
                    if (below.rect.top > call.rect.top)
                        EXPECT_LT(call.rect.top + h, below.rect.top);
            }
            EXPECT_EQ(shown, 1);
        }
    }
    LevelId = savedLevel;
    lang_SelectLanguage(0);
}

TEST_F(ScreensTest, TheQuitScreenEndsTheProcessWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Show(147);
    // The exit skips the destructors: the child's copy of the fonts goes first.
    EXPECT_EXIT(
        {
            std::error_code ec;
            std::filesystem::remove_all(dir.path(), ec);
            front_FrameUpdate();
        },
        testing::ExitedWithCode(1), "");
}

TEST_F(ScreensTest, InPlayTheFrameOnlyReadsInputs)
{
    Show(11);
    game_Record.FrontEndActive = 0;
    game_Record.GameState = 6;
    front_Ring.cursorA[front_TopSlot()] = 0;
    // On the backdrop level the first 16 frames swallow every press.
    LevelFrameCounter = 15;
    Frame();
    Frame({SDL_SCANCODE_DOWN});
    EXPECT_EQ(front_Input.history[0][FRONT_PRESS_HISTORY - 1], 0);
    LevelFrameCounter = 16;
    Frame();
    Frame({SDL_SCANCODE_DOWN});
    EXPECT_EQ(front_Input.history[0][FRONT_PRESS_HISTORY - 1], PAD_DOWN);
    EXPECT_EQ(front_Ring.cursorA[front_TopSlot()], 0);
    EXPECT_TRUE(Prints().empty());
    LevelFrameCounter = 0;
}

class PauseTest : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        Show(SCREEN_PAUSE, 64);
        game_Record.GameState = 6;
        game_Record.PlayerCount = 1;
        game_Record.OptionBits = OPTION_PAUSED;
        save_Options.debugOverlay = 0;
    }
    static bool Resumed()
    {
        const GameRecord& g = game_Record;
        return g.GameState == 6 && !g.FrontEndActive && !(g.OptionBits & OPTION_PAUSED);
    }
};

TEST_F(PauseTest, APadSequenceResumesPlay)
{
    // The radar sequence entered by player 2.
    std::copy(std::begin(FRONT_RADAR_SEQUENCE), std::end(FRONT_RADAR_SEQUENCE),
              front_Input.history[1] + FRONT_PRESS_HISTORY - 6);
    Frame();
    EXPECT_TRUE(Resumed());
    EXPECT_EQ(save_Options.debugOverlay, 3);
    EXPECT_EQ(front_Input.history[1][FRONT_PRESS_HISTORY - 1], 0);

    // The warp sequence by player 1; the radar setting stays.
    game_Record.FrontEndActive = 1;
    game_Record.OptionBits = OPTION_PAUSED;
    std::copy(std::begin(FRONT_WARP_SEQUENCE), std::end(FRONT_WARP_SEQUENCE),
              front_Input.history[0] + FRONT_PRESS_HISTORY - 10);
    Frame();
    EXPECT_TRUE(Resumed());
    EXPECT_EQ(save_Options.debugOverlay, 3);

    // A sequence with one word wrong does nothing.
    game_Record.FrontEndActive = 1;
    game_Record.OptionBits = OPTION_PAUSED;
    std::copy(std::begin(FRONT_WARP_SEQUENCE), std::end(FRONT_WARP_SEQUENCE),
              front_Input.history[0] + FRONT_PRESS_HISTORY - 10);
    front_Input.history[0][FRONT_PRESS_HISTORY - 4] = PAD_LEFT;
    Frame();
    EXPECT_FALSE(Resumed());
}

TEST_F(PauseTest, TheKeySequenceTypedLetterByLetterResumesPlay)
{
    for (uint8_t k : FRONT_WARP_KEYS) {
        EXPECT_FALSE(Resumed());
        Tap((SDL_Scancode)k);
    }
    EXPECT_TRUE(Resumed());
    for (uint8_t k : front_Input.keys)
        EXPECT_EQ(k, 0);
}

TEST_F(PauseTest, BackLeavesThePauseMenu)
{
    Frame();
    Frame({SDL_SCANCODE_ESCAPE});  // the keyboard's back in menus
    EXPECT_EQ(front_TopScreen(), 64);
}

class AssignmentTest : public ScreensTest {
protected:
    // A window without a device: the prompt's frames pump and present
    // nothing, and the pacing does not sleep.
    void SetUp() override
    {
        ScreensTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        window = SDL_CreateWindow("prompt", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        host_Application->windowHandle = window;
        host_SetFrameLimiterSeam([] { return (int64_t)0; }, [](uint32_t) {});
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Show(14, 0);
        game_Record.PlayerCount = 2;
        pad_State.player2 = nullptr;
    }
    void TearDown() override
    {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        host_SetFrameLimiterSeam(nullptr, nullptr);
        host_Application->windowHandle = nullptr;
        SDL_DestroyWindow(window);
        SDL_Quit();
        ScreensTest::TearDown();
    }
    SDL_Window* window = nullptr;
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
};

TEST_F(AssignmentTest, EscapeAtThePromptGoesBackToTheTitle)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    Push(e);
    Frame();
    EXPECT_EQ(front_TopScreen(), SCREEN_TITLE);
    EXPECT_EQ(game_Record.LivesAllowance, 0);  // the flow did not run
}

TEST_F(AssignmentTest, ClosingTheWindowAtThePromptReachesTheMainLoop)
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    Push(e);
    Frame();
    EXPECT_EQ(front_TopScreen(), 14);
    EXPECT_TRUE(SDL_QuitRequested());
}

TEST_F(AssignmentTest, BackAtThePromptPopsTheScreen)
{
    // Escape is held (the pad reader's back) and no event is queued: the
    // prompt is shown once and the back press leaves it.
    std::fill(std::begin(keys), std::end(keys), 0);
    keys[SDL_SCANCODE_ESCAPE] = 1;
    pad_State.armed[0] = ~0u;
    front_Input.padWord[0] = 0;
    Prints().clear();
    // The prompt's glyph comes from player 2's set while it prints.
    static std::vector<int32_t> promptFlags;
    promptFlags.clear();
    ui_TextRecorder = [](const UiTextCall& call) {
        Record(call);
        promptFlags.push_back(Player2PromptFlag);
    };
    front_FrameUpdate();
    EXPECT_EQ(front_TopScreen(), SCREEN_TITLE);
    ASSERT_EQ(Printed(TextTable[478]).size(), 1u);
    ASSERT_EQ(promptFlags.size(), Prints().size());
    for (size_t i = 0; i < Prints().size(); ++i)
        EXPECT_EQ(promptFlags[i], Prints()[i].text == TextTable[478] ? 1 : 0) << Prints()[i].text;
    EXPECT_EQ(Player2PromptFlag, 0);
}

} // namespace
