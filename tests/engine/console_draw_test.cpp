// The console's frame: keys typed through the platform's last key of the
// frame, the line editing, history, scrolling and key bindings, and what
// the drawing puts into the frame (text cells, cursor, background box).
#include "platform/draw_fixture.h"

#include "console.h"
#include "game.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace draw_test;

ConsoleState& S = console_State;

// One console text cell or box, in the 2D space.
struct Cell {
    float x, y;
    uint32_t alpha;
};
std::vector<Cell> Cells(const std::vector<GpuVertex>& v)
{
    std::vector<Cell> cells;
    for (size_t i = 0; i + 3 < v.size(); i += 4)
        cells.push_back({Unmap2DX(v[i]), Unmap2DY(v[i]), (uint32_t)(v[i].colour[3] * 255.0f + 0.5f)});
    return cells;
}

class ConsoleFrameTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        console_ResetForTesting();
        dbgtext_LoadConsoleFont();
        FreezeFlag = 0;
    }
    void TearDown() override
    {
        console_ResetForTesting();
        app->lastKey = 0;
        DrawTest::TearDown();
    }
    // One frame with this key as the frame's last key; answers the text
    // cells drawn (the box goes to the other list).
    std::vector<Cell> Frame(uint32_t key = 0)
    {
        BatchRenderer& batch = *app->batchRenderer;
        batch.blendedVertices.clear();
        batch.additiveVertices.clear();
        app->lastKey = key;
        console_Update();
        app->lastKey = 0;
        return Cells(batch.blendedVertices);
    }
    void Type(const std::string& text)
    {
        for (char c : text)
            Frame((uint8_t)c);
    }
    std::string Line(int back = 0) const { return S.ring[(uint8_t)(S.currentLine - back)]; }
    // The cells on the screen row of the newest line.
    static int OnBottomRow(const std::vector<Cell>& cells)
    {
        int n = 0;
        for (const Cell& c : cells)
            n += std::abs(c.y - (float)((S.visibleLines - 1) * 16)) < 0.01f;
        return n;
    }
};

TEST_F(ConsoleFrameTest, HiddenUntilTheBackQuoteThenEveryLineAndTheBox)
{
    EXPECT_TRUE(Frame().empty());  // the first pass sets up; the console stays hidden
    EXPECT_EQ(S.alpha, 176);
    EXPECT_EQ(S.visibleLines, 24);
    EXPECT_TRUE(Frame('a').empty());  // no key reaches a hidden console
    EXPECT_EQ(Line(), "]");  // the prompt on the fresh ring

    std::vector<Cell> cells = Frame(96);
    EXPECT_EQ(S.visible, 1);
    // The prompt and the blinking cursor on the bottom row, in the console's
    // alpha; the box behind it all.
    EXPECT_EQ(OnBottomRow(cells), 2);  // "]" and the cursor
    for (const Cell& c : cells)
        EXPECT_EQ(c.alpha, 176u);
    EXPECT_NEAR(cells.back().x, 20.0f + 8.0f * S.column, 1e-3);
    const std::vector<Cell> box = Cells(app->batchRenderer->additiveVertices);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_NEAR(box[0].x, 0.0f, 1e-3);

    // The cursor shows for 8 drawn frames and hides for 8.
    std::vector<int> shown;
    for (int i = 0; i < 16; i++)
        shown.push_back(OnBottomRow(Frame()) - 1);
    EXPECT_EQ(shown, (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
    // A key starts the blink again.
    EXPECT_EQ(OnBottomRow(Frame('x')), 3);
    EXPECT_EQ(Line(), "]x");

    // Frozen, nothing is drawn; a second back-quote hides the console.
    FreezeFlag = 1;
    EXPECT_TRUE(Frame().empty());
    FreezeFlag = 0;
    EXPECT_TRUE(Frame(96).empty());
    EXPECT_EQ(S.visible, 0);
}

TEST_F(ConsoleFrameTest, EditingRunningAndRecallingLines)
{
    Frame();
    Frame(96);
    Type("nope");
    EXPECT_EQ(Line(), "]nope");
    Frame(8);  // backspace
    EXPECT_EQ(Line(), "]nop");
    Type("e");
    Frame(13);
    // The whole line ran, the first one typed too, and a fresh prompt waits.
    EXPECT_EQ(Line(1), "[nope] unknown command");
    EXPECT_EQ(Line(), "]");
    EXPECT_STREQ(S.history[0], "nope");
    // Commands run in the BASIC mode: cls clears the ring.
    S.basicMode = 1;
    Type("cls");
    Frame(10);
    S.basicMode = 0;
    EXPECT_EQ(Line(), "]");
    EXPECT_EQ(Line(1), "");
    EXPECT_STREQ(S.history[1], "cls");

    // Up recalls older lines, down newer ones and then an empty input.
    Frame(30);
    EXPECT_EQ(Line(), "]cls");
    Frame(30);
    EXPECT_EQ(Line(), "]nope");
    Frame(30);  // nothing older
    EXPECT_EQ(Line(), "]nope");
    Frame(31);
    EXPECT_EQ(Line(), "]cls");
    Frame(31);
    EXPECT_EQ(Line(), "]");
    // Escape erases what was typed.
    Type("abc");
    Frame(27);
    EXPECT_EQ(Line(), "]");
    EXPECT_EQ(S.historyDepth, 0);
}

TEST_F(ConsoleFrameTest, ScrollKeysMoveTheViewOneLinePerFrame)
{
    Frame();
    Frame(96);
    for (int i = 0; i < 40; i++)
        console_Print("line %d\n", i);
    Frame(149);  // the oldest text
    EXPECT_EQ(S.scrollTarget, 256 - 24);
    EXPECT_EQ(S.scroll, 1);
    Frame();
    EXPECT_EQ(S.scroll, 2);
    // Page keys act only near the target.
    Frame(152);
    EXPECT_EQ(S.scrollTarget, 256 - 24);
    for (int i = 0; i < 300; i++)
        Frame();
    EXPECT_EQ(S.scroll, 256 - 24);
    Frame(152);
    EXPECT_EQ(S.scrollTarget, 256 - 24 - 22);
    Frame(151);
    EXPECT_EQ(S.scrollTarget, 256 - 24);
    // No cursor while scrolled back.
    std::vector<Cell> cells = Frame();
    EXPECT_EQ(OnBottomRow(cells), 0);
    Frame(150);
    EXPECT_EQ(S.scrollTarget, 0);
    // A typed character jumps back to the newest text.
    Frame(149);
    Frame('q');
    EXPECT_EQ(S.scrollTarget, 0);
}

TEST_F(ConsoleFrameTest, BoundKeysRunWhileTheConsoleIsHidden)
{
    Frame();
    std::strcpy((char*)S.keys[3], "bound");
    S.keys[3][CONSOLE_KEY_SLOT_BYTES - 1] = 'z';
    Frame('z');  // hidden: the binding's line runs
    // (printed where the waiting prompt's line goes on)
    EXPECT_EQ(Line(1), "][bound] unknown command");
    Frame('y');  // an unbound key does nothing
    EXPECT_EQ(Line(1), "][bound] unknown command");
    Frame(96);
    Frame('z');  // visible: the key is typed
    EXPECT_EQ(Line(), "z");
    // Suspended, nothing at all happens.
    console_Suspend();
    EXPECT_TRUE(Frame('y').empty());
    EXPECT_EQ(Line(), "z");
    console_Resume();
}

} // namespace
