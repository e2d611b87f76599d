// The menu-script interpreter on hand-built scripts: drawing, the highlight,
// conditions, skipped and broken words, and the navigation of a frame.
#include "front_fixture.h"

namespace {

using namespace front_test;

class MenuInterpreterTest : public FrontTest {
protected:
    // Screen 11 goes on top after the base set-up, because the cursor and the navigation belong to
    // the top screen. Tests that need another screen call Show again.
    void SetUp() override
    {
        FrontTest::SetUp();
        Show(11);
    }
    // One run of a script with the given presses of player 1.
    void RunWith(MenuScript script, uint32_t press = 0)
    {
        // Emptying the prints first lets Highlight and Printed see this run alone, and zeroing
        // player 2's press keeps the navigation to player 1.
        Prints().clear();
        front_Input.press[0] = press;
        front_Input.press[1] = 0;
        front_RunScreenScript(script);
    }
    // The cursor is stored per slot of the screen ring, so after a push or a pop this reads the
    // cursor of a different screen.
    static uint8_t Cursor() { return front_Ring.cursorA[front_TopSlot()]; }
    // The highlighted label of the last run ("> text <").
    static std::string Highlight()
    {
        for (const front_test::Printed& p : Prints())
            if (p.text.rfind("> ", 0) == 0)
                return p.text;
        return "";
    }
};

// Three rows: "New Game", "Continue Game", "Options" (commands 50: nothing).
const int32_t kThreeRows[] = {0, 3, 3, 0, 0, 8, 0, 182, 50, 8, 1, 183, 50, 8, 2, 188, 50, 20};

TEST_F(MenuInterpreterTest, DownAndUpWrapAndAOneRowMenuNeverMoves)
{
    RunWith(kThreeRows);
    EXPECT_EQ(Highlight(), "> New Game <");
    // From row 0, up wraps to row 2; the two downs that follow go through row 0 to row 1. The run
    // without a press afterwards draws the highlight at the new cursor.
    RunWith(kThreeRows, FRONT_UP);
    EXPECT_EQ(Cursor(), 2);
    RunWith(kThreeRows, FRONT_DOWN);
    RunWith(kThreeRows, FRONT_DOWN);
    EXPECT_EQ(Cursor(), 1);
    RunWith(kThreeRows);
    EXPECT_EQ(Highlight(), "> Continue Game <");

    // Read by instruction: 0 1 declares one row, 3 0 0 places the pen, 8 0 182 50 is row 0 with
    // text 182 and command 50, and 20 ends the script.
    const int32_t one[] = {0, 1, 3, 0, 0, 8, 0, 182, 50, 20};
    front_Ring.cursorA[front_TopSlot()] = 0;
    for (uint32_t press : {FRONT_DOWN, FRONT_UP, FRONT_DOWN}) {
        RunWith(one, press);
        EXPECT_EQ(Cursor(), 0);
    }
}

TEST_F(MenuInterpreterTest, SlideDelayLastsAboutFifteenFramesAtAnyHeight)
{
    // The same three rows as kThreeRows, with 22 1 added before the pen; this makes a cursor move
    // start a slide.
    const int32_t sliding[] = {0, 3, 22, 1, 3, 0, 0, 8, 0, 182, 50, 8, 1, 183, 50, 8, 2, 188, 50, 20};
    for (int32_t h : {720, 1080, 2160, 2880}) {
        SCOPED_TRACE(h);
        Window(h * 16 / 9, h);
        // The delay and the cursor carry over from run to run, so both are reset to give each
        // window height the same start.
        front_Menu.repeatDelay = 0;
        front_Ring.cursorA[front_TopSlot()] = 0;
        RunWith(sliding, FRONT_DOWN);
        ASSERT_EQ(Cursor(), 1);
        // The labels slide down with the delay (never the other way).
        EXPECT_GT(front_Menu.repeatDelay, 0);
        int32_t frames = 1;
        // Down is pressed in every run, yet the cursor has to stay on row 1 until the delay runs
        // out. The cap of 40 ends the loop if it never does, and the check for row 2 then fails.
        while (Cursor() == 1 && frames < 40) {
            RunWith(sliding, FRONT_DOWN);
            ++frames;
        }
        EXPECT_EQ(Cursor(), 2);
        // The bounds leave two frames either side of fifteen, so a delay counted in pixels without
        // regard to the window height would not pass at both 720 and 2880.
        EXPECT_GE(frames, 13);
        EXPECT_LE(frames, 17);
    }
}

// Has the signature of a menu condition, so it can take a place in MenuConditionTable and fail
// every time.
int32_t False(const int32_t*)
{
    return 0;
}

TEST_F(MenuInterpreterTest, AFailedConditionHidesItsRowAndRenumbersTheRest)
{
    MenuConditionTable[3] = False;
    // Rows 0, (hidden) 1, 2: the third row is the second one shown.
    const int32_t script[] = {0, 3, 3, 0, 0, 8, 0, 182, 50, 18, 3, 8, 1, 183, 50, 8, 2, 188, 50, 20};
    RunWith(script, FRONT_DOWN);
    EXPECT_EQ(front_Menu.itemCount, 2u);
    EXPECT_EQ(front_Menu.skipCount, 1u);
    RunWith(script);
    EXPECT_EQ(Cursor(), 1);
    EXPECT_EQ(Highlight(), "> Options <");
    EXPECT_TRUE(Printed("Continue Game").empty());
    RunWith(script, FRONT_DOWN);
    EXPECT_EQ(Cursor(), 0);  // two rows shown: wraps after the second
}

// A skip bit passes over one known instruction by its length, and the script goes on. An opcode
// that is unknown or has no length, skipped or not, and a condition number past the table all end
// the script, because the next instruction cannot be found or judged; the second row is then
// missing.
TEST_F(MenuInterpreterTest, SkippedAndBrokenWords)
{
    const struct {
        const char* what;
        std::vector<int32_t> script;
        std::vector<std::string> shown;
    } cases[] = {
        {"skipped row", {0, 0, 3, 0, 0, 0x8000 | 8, 0, 182, 50, 8, -1, 183, 50, 20}, {"Continue Game"}},
        {"skipped pen", {0, 0, 0x8000 | 3, 1, 2, 8, -1, 182, 50, 8, -1, 183, 50, 20}, {"New Game", "Continue Game"}},
        {"unknown opcode", {0, 0, 8, -1, 182, 50, 75, 8, -1, 183, 50, 20}, {"New Game"}},
        {"skipped unknown", {0, 0, 8, -1, 182, 50, 0x8000 | 80, 8, -1, 183, 50, 20}, {"New Game"}},
        {"no length", {0, 0, 8, -1, 182, 50, 42, 8, -1, 183, 50, 20}, {"New Game"}},
        {"condition past the table", {0, 0, 8, -1, 182, 50, 18, 9, 8, -1, 183, 50, 20}, {"New Game"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Prints().clear();
        front_RunScript(c.script.data());
        std::vector<std::string> shown;
        for (const front_test::Printed& p : Prints())
            shown.push_back(p.text);
        EXPECT_EQ(shown, c.shown);
    }
}

// Popping depends on the screen as well as the press. Back works on screen 11 but not on 0, 42 or
// 65, a closing command leaves 42 open, and start closes 20 but not 11.
TEST_F(MenuInterpreterTest, BackAndClosingCommandsLeaveMostScreens)
{
    // Row command 58 answers 1 (close).
    const int32_t script[] = {0, 1, 3, 0, 0, 8, 0, 182, 58, 20};
    const struct {
        uint16_t screen;
        uint32_t press;
        bool pops;
    } cases[] = {
        {11, FRONT_BACK, true},  {0, FRONT_BACK, false},     {42, FRONT_BACK, false},
        {65, FRONT_BACK, false}, {11, FRONT_CONFIRM, true},  {42, FRONT_CONFIRM, false},
        {20, FRONT_START, true}, {11, FRONT_START, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen << " " << c.press);
        // Screen 12 lies underneath and is none of the tested screens, so finding it on top can
        // only mean a pop.
        Show(c.screen, 12);
        RunWith(script, c.press);
        EXPECT_EQ(front_TopScreen(), c.pops ? 12 : c.screen);
    }
}

TEST_F(MenuInterpreterTest, ConfirmRunsTheRowCommandOrPopsAnOpcode15Row)
{
    const int32_t pushRow[] = {0, 1, 3, 0, 0, 8, 0, 182, 146, 20};
    Show(11, 12);
    RunWith(pushRow, FRONT_CONFIRM);
    EXPECT_EQ(front_TopScreen(), 146);

    // An opcode 15 row has a row number and a text but no command word, so confirm has nothing to
    // run and pops the screen.
    const int32_t popRow[] = {0, 1, 15, 0, 2, 20};
    Show(43, 65);
    RunWith(popRow, FRONT_CONFIRM);
    EXPECT_EQ(front_TopScreen(), 65);

    // Stopped input: no navigation at all.
    const int32_t stopped[] = {0, 2, 7, 8, 0, 182, 146, 8, 1, 183, 50, 20};
    Show(11, 12);
    // Row 0 carries command 146, which pushed a screen above. Neither that nor the down press may
    // have an effect once opcode 7 has stopped the input.
    RunWith(stopped, FRONT_CONFIRM | FRONT_DOWN);
    EXPECT_EQ(front_TopScreen(), 11);
    EXPECT_EQ(Cursor(), 0);
}

// The music volume moves in steps of 3, so five steps take it from 60 to its maximum of 75, and
// the frames left over show that it stays there. The record's music level follows at twice the
// value, 150.
TEST_F(MenuInterpreterTest, HeldRightSweepsARepeatingValueAndStopsAtItsMaximum)
{
    Show(16);
    front_Ring.cursorA[front_TopSlot()] = 2;  // "Music Volume:"
    save_Options.musicVolume = 60;
    // The frame's reading keeps the held word.
    for (int32_t f = 0; f < 8; ++f) {
        std::fill(std::begin(keys), std::end(keys), 0);
        keys[SDL_SCANCODE_RIGHT] = 1;
        front_ReadInputs();
        front_RunScreenScript(front_ScriptAudio);
    }
    EXPECT_EQ(save_Options.musicVolume, 75);
    EXPECT_EQ(game_Record.MusicLevel, 150);
    // Held right does not repeat on a value without the repeat bit.
    front_Ring.cursorA[front_TopSlot()] = 0;  // "Music:"
    save_Options.musicOn = 0;
    // The right key is still down from the loop above, so these frames bring no new press, and the
    // switch must stay at 0.
    for (int32_t f = 0; f < 4; ++f) {
        front_ReadInputs();
        front_RunScreenScript(front_ScriptAudio);
    }
    EXPECT_EQ(save_Options.musicOn, 0);
}

// Opcode 66 picks the anchor that later offsets count from. In a 1920 by 1080 window anchor 8 is
// the lower right corner, so 100 and 50 give 1920 - 100 = 1820 and 1080 - 50 = 1030. Without
// opcode 66 the offsets of opcode 3 count from the centre, (960, 540).
TEST_F(MenuInterpreterTest, PenOpcodesPlaceRowsByAnchorAndCursorLine)
{
    const struct {
        std::vector<int32_t> script;
        int32_t x, y;
    } cases[] = {
        {{66, 0, 3, 100, 50, 20}, 100, 50},
        {{66, 8, 3, 100, 50, 20}, 1820, 1030},
        {{62, 100, 50, 20}, 860, 590},
        {{64, 100, 50, 20}, 860, 490},
        {{3, 0, 0, 10, 7, 19, 3, 20}, 3, 547},
        {{4, 0, 100, 20}, 960, 520},   // cursor 2: 120 up
        {{65, 0, 100, 20}, 960, 320},
        {{3, 0, 0, 74, 2, 8, -1, 2, 50, 20}, 960, 620},
    };
    // Opcodes 4 and 65 shift the pen up by 60 for each row above the cursor. With the cursor on
    // row 2 that is 120: 540 + 100 - 120 = 520 for opcode 4 and 540 - 100 - 120 = 320 for opcode
    // 65.
    front_Ring.cursorA[front_TopSlot()] = 2;
    for (const auto& c : cases) {
        front_RunScript(c.script.data());
        EXPECT_EQ(front_Menu.x, c.x);
        EXPECT_EQ(front_Menu.y, c.y);
    }
}

TEST_F(MenuInterpreterTest, HintsUseTheKeyboardWordingsWhileTheKeyboardIsUsed)
{
    // The hint script itself is the same in both runs; this flag alone decides between the pad
    // texts and the keyboard texts.
    pad_State.controllerInUse = 1;
    front_RunScript(front_ScriptPromptHints);
    std::vector<std::string> pad;
    for (const front_test::Printed& p : Prints())
        pad.push_back(p.text);
    // Without this the second list would begin with the pad wordings of the first run.
    Prints().clear();
    pad_State.controllerInUse = 0;
    front_RunScript(front_ScriptPromptHints);
    std::vector<std::string> board;
    for (const front_test::Printed& p : Prints())
        board.push_back(p.text);
    EXPECT_EQ(pad, (std::vector<std::string>{TextTable[239], TextTable[241]}));
    EXPECT_EQ(board, (std::vector<std::string>{TextTable[476], TextTable[475]}));
}

TEST_F(MenuInterpreterTest, TheEmptyTextRowHighlightsWithoutDrawing)
{
    const int32_t script[] = {0, 1, 15, 0, 2, 20};
    RunWith(script);
    EXPECT_TRUE(Prints().empty());
    // The highlight is kept as a pointer to the row's opcode word, here just past the two words 0
    // 1, and not as a copy. The script has to live as long as that pointer is used.
    EXPECT_EQ(front_Menu.highlighted, script + 2);
}

// The box sequencer moves a box and runs its script; further boxes are
// dropped after four.
TEST_F(MenuInterpreterTest, AnimatedBoxesMoveByTheirByteCode)
{
    front_BoxCount = 0;
    // Position (10, 20), move to (30, 20) in 4 frames, then 2 frames right.
    static const uint8_t code[] = {'$', 10, 0, 20, 0, '%', 30, 0, 20, 0, 4, ')', 2, '2', 0};
    static const int32_t script[] = {5, 8, -1, 182, 50, 20};
    // front_AppendBox returns the index of the new box, or -1 when all MENU_BOX_COUNT places are
    // taken.
    ASSERT_EQ(front_AppendBox(code, script), 0);
    for (int32_t i = 1; i < MENU_BOX_COUNT; ++i)
        EXPECT_EQ(front_AppendBox(code, nullptr), i);
    EXPECT_EQ(front_AppendBox(code, nullptr), -1);
    // Cuts the list back to the first box, the one with a script, so the runs below move and draw
    // nothing else.
    front_BoxCount = 1;
    front_RunBoxes();
    // Positions are fixed point with 16 fraction bits. The move covers 30 - 10 = 20 pixels in 4
    // frames, so the first run already stands at 15 and three more reach 30.
    EXPECT_EQ(front_Boxes[0].x >> 16, 15);
    EXPECT_EQ(front_Menu.x, 15);  // opcode 5 took the box's position
    for (int32_t f = 0; f < 3; ++f)
        front_RunBoxes();
    EXPECT_EQ(front_Boxes[0].x >> 16, 30);
    // Two of these runs move the box right by one pixel each, to 32, and the third leaves it
    // there.
    for (int32_t f = 0; f < 3; ++f)
        front_RunBoxes();
    EXPECT_EQ(front_Boxes[0].x >> 16, 32);
    EXPECT_TRUE(front_Boxes[0].flags & 2);  // '2': the box runs no script now
    // The box list is shared state; emptying it keeps this box out of later tests.
    front_BoxCount = 0;
}

} // namespace
