// The character selection flows driven frame by frame with press words: the
// steps over the roster, the list switch, the two-player confirms, the
// training level and the menu item's skip over locked enemies.
#include "front_fixture.h"

#include "frontend/select.h"
#include "roster.h"

namespace {

using namespace front_test;

class SelectTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        savedUnlock = UnlockFlags;
        std::copy(std::begin(PlayableEnemyTable), std::end(PlayableEnemyTable), savedEnemies);
        UnlockFlags = 0;  // characters 0 to 4 open
        for (PlayableEnemy& e : PlayableEnemyTable)
            e.unlocked = e.id != 30;
        SelectState = SelectBack = SelectConfirm = 0;
        SelectList[0] = SelectList[1] = 0;
        SelectCursor[0][0] = 0;
        SelectCursor[0][1] = 15;
        SelectCursor[1][0] = 1;
        SelectCursor[1][1] = 18;
        TrainingChoice = 1;
    }
    void TearDown() override
    {
        UnlockFlags = savedUnlock;
        std::copy(std::begin(savedEnemies), std::end(savedEnemies), PlayableEnemyTable);
        SelectState = 0;
        FrontTest::TearDown();
    }
    // One flow frame with these presses of player 1 and player 2.
    template <typename Flow>
    int32_t Run(Flow flow, uint32_t p1 = 0, uint32_t p2 = 0)
    {
        front_Input.press[0] = p1;
        front_Input.press[1] = p2;
        return flow();
    }
    static int32_t Story() { return front_SelectStoryOne(); }
    static int32_t Pair() { return front_SelectPair(0); }
    static int32_t Versus() { return front_SelectPair(1); }
    static int32_t Training() { return front_SelectTraining(); }

    uint32_t savedUnlock = 0;
    PlayableEnemy savedEnemies[ROSTER_PLAYABLE_ENEMIES]{};
};

TEST_F(SelectTest, StepsWrapOverSelectableIds)
{
    const struct {
        int32_t list, from, direction, to;
    } cases[] = {
        {0, 0, -1, 4},   // below 0 wraps to 79, down to the last open character
        {0, 4, 1, 0},    // above 79 wraps to 0
        {0, 2, 1, 3},
        {1, 79, 1, 15},  // the enemies' list wraps past 80 to its first id
        {1, 26, 1, 36},  // 30 is locked
        {1, 15, -1, 79},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.list << ": " << c.from << " by " << c.direction);
        EXPECT_EQ(front_StepSelectable(c.list, c.from, c.direction), c.to);
    }
    for (PlayableEnemy& e : PlayableEnemyTable)
        e.unlocked = 1;
    EXPECT_EQ(front_StepSelectable(1, 26, 1), 30);
}

TEST_F(SelectTest, StoryFlowConfirmsOrBacksOut)
{
    GameRecord& g = game_Record;
    g.PlayerCount = 1;
    g.PlayerCharacter[0] = 7;
    SelectCursor[0][0] = 2;
    EXPECT_EQ(Run(Story), 0);  // enter
    EXPECT_EQ(Run(Story), 0);  // prepare: the list's cursor
    EXPECT_EQ(g.PlayerCharacter[0], 2);
    EXPECT_EQ(Run(Story, FRONT_RIGHT), 0);
    EXPECT_EQ(g.PlayerCharacter[0], 3);
    // The list switch needs the second list open.
    EXPECT_EQ(Run(Story, SELECT_LIST_RIGHT), 0);
    EXPECT_EQ(SelectList[0], 0);
    g.NewGamePlusFlag = 1;
    EXPECT_EQ(Run(Story, SELECT_LIST_RIGHT | FRONT_RIGHT), 0);  // switch, then step
    EXPECT_EQ(SelectList[0], 1);
    EXPECT_EQ(g.PlayerCharacter[0], 18);
    EXPECT_EQ(SelectCursor[0][0], 3);
    EXPECT_EQ(Run(Story, FRONT_CONFIRM | FRONT_BACK), 0);  // the confirm wins
    EXPECT_EQ(Run(Story), 1);
    EXPECT_EQ(SelectState, 0);
    EXPECT_EQ(SelectCursor[0][1], 18);

    // A second visit starts on the last choice; backing out leaves one player.
    g.PlayerCount = 2;
    Run(Story);
    Run(Story);
    EXPECT_EQ(g.PlayerCharacter[0], 18);
    EXPECT_EQ(Run(Story, FRONT_BACK), 0);
    EXPECT_EQ(Run(Story), -1);
    EXPECT_EQ(g.PlayerCount, 1);
}

TEST_F(SelectTest, PairRefusesTheOtherPlayersConfirmedId)
{
    GameRecord& g = game_Record;
    for (int32_t first : {1, 0}) {
        SCOPED_TRACE(first == 0 ? "player 1 first" : "player 2 first");
        g.PlayerCount = 2;
        SelectState = 0;
        Run(Pair);
        Run(Pair);
        ASSERT_EQ(g.PlayerCharacter[0], 0);
        ASSERT_EQ(g.PlayerCharacter[1], 1);
        // Both on character 1.
        Run(Pair, FRONT_RIGHT);
        ASSERT_EQ(g.PlayerCharacter[0], 1);
        const uint32_t presses[2][2] = {{FRONT_CONFIRM, 0}, {0, FRONT_CONFIRM}};
        Run(Pair, presses[first][0], presses[first][1]);
        EXPECT_EQ(SelectConfirm, 1 << first);
        Run(Pair, presses[1 - first][0], presses[1 - first][1]);
        EXPECT_EQ(SelectConfirm, 1 << first);  // refused
        EXPECT_EQ(SelectState, 24);
        // The second player moves on and is accepted.
        const uint32_t step[2][2] = {{FRONT_RIGHT, 0}, {0, FRONT_RIGHT}};
        Run(Pair, step[1 - first][0], step[1 - first][1]);
        Run(Pair, presses[1 - first][0], presses[1 - first][1]);
        EXPECT_EQ(SelectConfirm, 3);
        // Player 1's confirm ends his frame at once: one more frame to leave.
        if (first == 1) {
            EXPECT_EQ(Run(Pair), 0);
        }
        EXPECT_EQ(Run(Pair), 1);
        EXPECT_NE(g.PlayerCharacter[0], g.PlayerCharacter[1]);
        SelectCursor[0][0] = 0;
        SelectCursor[1][0] = 1;
    }
}

TEST_F(SelectTest, OnePlayerVersusPicksTheOpponentAFrameLater)
{
    GameRecord& g = game_Record;
    g.PlayerCount = 1;
    SelectList[0] = 1;  // versus ends by resetting the lists
    Run(Versus);
    Run(Versus);
    EXPECT_EQ(g.PlayerCharacter[0], 15);
    EXPECT_EQ(g.PlayerCharacter[1], 1);
    // Player 2's presses are not read with one player.
    Run(Versus, 0, FRONT_RIGHT);
    EXPECT_EQ(g.PlayerCharacter[1], 1);
    Run(Versus, FRONT_CONFIRM);
    EXPECT_EQ(SelectConfirm, 1);
    Run(Versus, FRONT_RIGHT);  // now player 1 moves the opponent
    EXPECT_EQ(g.PlayerCharacter[0], 15);
    EXPECT_EQ(g.PlayerCharacter[1], 2);
    Run(Versus, SELECT_LIST_RIGHT);  // versus always has both lists
    EXPECT_EQ(g.PlayerCharacter[1], 18);
    Run(Versus, FRONT_CONFIRM);
    EXPECT_EQ(SelectConfirm, 3);
    EXPECT_EQ(Run(Versus), 1);
    EXPECT_EQ(SelectList[0], 0);
    EXPECT_EQ(SelectList[1], 0);
    EXPECT_EQ(SelectCursor[0][1], 15);
    EXPECT_EQ(SelectCursor[1][1], 18);
}

TEST_F(SelectTest, PairReadsNoInputWhileDisconnected)
{
    GameRecord& g = game_Record;
    g.PlayerCount = 2;
    Run(Pair);
    Run(Pair);
    front_ModeFlags |= FRONT_MODE_DISCONNECTED;
    for (uint32_t p : {FRONT_RIGHT, FRONT_CONFIRM, FRONT_BACK})
        EXPECT_EQ(Run(Pair, p, p), 0);
    EXPECT_EQ(SelectState, 24);
    EXPECT_EQ(SelectConfirm, 0);
    EXPECT_EQ(g.PlayerCharacter[0], 0);
    EXPECT_EQ(g.PlayerCharacter[1], 1);
    front_ModeFlags = 0;
}

TEST_F(SelectTest, TrainingWrapsTheLevelAndBacksOutFromIt)
{
    GameRecord& g = game_Record;
    g.PlayerCount = 2;
    Run(Training);
    Run(Training);
    EXPECT_EQ(g.PlayerCount, 1);
    EXPECT_EQ(SelectState, 22);
    Run(Training, FRONT_LEFT);  // 0 down to the last open character
    EXPECT_EQ(g.PlayerCharacter[0], 4);
    Run(Training, FRONT_CONFIRM);
    EXPECT_EQ(SelectState, 23);
    const struct {
        uint32_t press;
        int32_t level;
    } steps[] = {{FRONT_LEFT, 7}, {FRONT_RIGHT, 1}, {FRONT_RIGHT, 2}, {FRONT_LEFT, 1}};
    for (const auto& s : steps) {
        Run(Training, s.press);
        EXPECT_EQ(TrainingChoice, s.level);
    }
    Run(Training, FRONT_BACK | FRONT_CONFIRM);  // back is tested first
    EXPECT_EQ(Run(Training), -1);
    EXPECT_EQ(SelectState, 0);

    // Confirming both starts the chosen training level.
    g.ProgressFlag = 1;
    Run(Training);
    Run(Training);
    Run(Training, FRONT_CONFIRM);
    Run(Training, FRONT_RIGHT);
    Run(Training, FRONT_CONFIRM);
    EXPECT_EQ(Run(Training), 1);
    EXPECT_EQ((int32_t)LevelId, 17);
    EXPECT_EQ(g.GameState, 2);
}

TEST_F(SelectTest, CycleCharacterSkipsLockedEnemies)
{
    // RosterOrder 10, 11, 12: 26, 30 (locked), 36.
    const struct {
        uint8_t before, now, after;
    } cases[] = {
        {10, 11, 12},  // forward past the locked one
        {12, 11, 10},  // backward
        {0, 22, 22},   // a wrap onto a character stays
        {9, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.before << " -> " << (int)c.now);
        front_RosterPrevious[1] = c.before;
        front_RosterPosition[1] = c.now;
        front_CycleCharacter(1);
        EXPECT_EQ(front_RosterPosition[1], c.after);
    }
}

TEST_F(SelectTest, PlayableEnemyNames)
{
    const char* name = nullptr;
    int32_t sprite = 0;
    EXPECT_EQ(front_PlayableEnemyName(&name, &sprite, 8), 1);
    EXPECT_EQ(name, TextTable[340]);
    EXPECT_EQ(sprite, 398);
    EXPECT_EQ(front_PlayableEnemyName(&name, &sprite, 53), 1);
    EXPECT_EQ(name, TextTable[356]);
    EXPECT_EQ(sprite, 394);
    name = nullptr;
    EXPECT_EQ(front_PlayableEnemyName(&name, &sprite, 0), 0);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(sprite, 394);
}

} // namespace

namespace {

using namespace front_test;

// The menus by keyboard; the selection screens begin each frame on the
// platform layer, which wants a window.
class SelectWalkTest : public SelectTest {
protected:
    void SetUp() override
    {
        SelectTest::SetUp();
        savedWindow = host_Application->windowHandle;
        host_Application->windowHandle = (HWND)&savedWindow;
    }
    void TearDown() override
    {
        host_Application->windowHandle = savedWindow;
        SelectTest::TearDown();
    }
    void Press(SDL_Scancode k)
    {
        Tap(k);
        for (int32_t f = 0; f < 20; ++f)
            Frame();
    }
    // From the title: New Game, 1 Player, the first difficulty.
    void ToTheStoryFlow()
    {
        Show(SCREEN_TITLE);
        Frame();
        for (int32_t n = 0; n < 3; ++n)
            Press(SDL_SCANCODE_RETURN);
        ASSERT_EQ(front_TopScreen(), 14);
        ASSERT_EQ(game_Record.PlayerCount, 1);
    }
    HWND savedWindow{};
};

TEST_F(SelectWalkTest, FromTheTitleThroughTheStoryFlowToTheLevelSelect)
{
    game_Record.PlayerCharacter[0] = 5;
    ToTheStoryFlow();
    EXPECT_EQ(SelectState, 24);
    EXPECT_EQ(game_Record.PlayerCharacter[0], 0);
    Press(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(game_Record.PlayerCharacter[0], 1);
    Press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(front_TopScreen(), 26);
    EXPECT_EQ(game_Record.PlayerCharacter[0], 1);
    EXPECT_EQ(SelectState, 0);
}

TEST_F(SelectWalkTest, TheHiddenCharacterChordWorksOnlyOnceTheSecondListIsOpen)
{
    PlayableEnemy* hidden = ai_FindPlayableEnemy(30);
    ASSERT_NE(hidden, nullptr);
    ToTheStoryFlow();
    Frame({SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C});
    EXPECT_EQ(hidden->unlocked, 0);
    game_Record.NewGamePlusFlag = 1;
    Frame({SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C});
    EXPECT_EQ(hidden->unlocked, 1);
    EXPECT_EQ(game_Record.PlayerCharacter[0], 30);
    EXPECT_EQ(SelectConfirm & 1, 1);
    EXPECT_EQ(front_StepSelectable(1, 26, 1), 30);
}

} // namespace
