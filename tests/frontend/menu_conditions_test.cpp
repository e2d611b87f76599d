// The menu conditions as the scripts' opcode 18 asks them, and the bounded
// string join.
#include "front_fixture.h"

#include <cstring>

namespace {

using namespace front_test;

class MenuConditionsTest : public FrontTest {};

// Condition 1 is called straight from the table with the row that follows it in a script. With one
// player it answers 0 and ignores player 2's press. With two it acts on the row itself and answers
// 1: confirm runs command 104, back pops the screen that command pushed.
TEST_F(MenuConditionsTest, Player2DrivesTheRowOnlyWithTwoPlayers)
{
    // A plain row whose command sets the difficulty and pushes screen 4.
    const int32_t row[] = {8, 0, 363, 104, MENU_END};
    Show(55, SCREEN_TITLE);
    game_Record.Difficulty = 1;
    front_Input.press[1] = FRONT_CONFIRM;
    game_Record.PlayerCount = 1;
    EXPECT_EQ(MenuConditionTable[1](row), 0);
    EXPECT_EQ(game_Record.Difficulty, 1);
    EXPECT_EQ(front_TopScreen(), 55);

    game_Record.PlayerCount = 2;
    // The press is set anew for each step, so the test does not depend on whether the call before
    // used it up.
    front_Input.press[1] = FRONT_CONFIRM;
    EXPECT_EQ(MenuConditionTable[1](row), 1);
    EXPECT_EQ(game_Record.Difficulty, 0);
    EXPECT_EQ(front_TopScreen(), 4);
    front_Input.press[1] = FRONT_BACK;
    EXPECT_EQ(MenuConditionTable[1](row), 1);
    EXPECT_EQ(front_TopScreen(), 55);
}

// Condition 4 answers 1 and empties the menu by zeroing the item count and the alignment, but it
// must leave the pen at (40, 70), where drawing goes on.
TEST_F(MenuConditionsTest, NoEligibleComboLeavesOnlyTheHeading)
{
    front_Menu.x = 40;
    front_Menu.y = 70;
    front_Menu.itemCount = 5;
    front_Menu.alignment = 2;
    EXPECT_EQ(MenuConditionTable[4](nullptr), 1);
    EXPECT_EQ(front_Menu.itemCount, 0u);
    EXPECT_EQ(front_Menu.alignment, 0u);
    EXPECT_EQ(front_Menu.x, 40);
    EXPECT_EQ(front_Menu.y, 70);
}

TEST_F(MenuConditionsTest, TwoColourCharacterOfTheCurrentPlayers)
{
    // Position 0 holds character 0, position 1 character 3.
    front_RosterPosition[0] = 0;
    // One player means only position 0 counts, which gives character 0 and the answer 0. With two
    // players character 3 at position 1 is looked at as well, and the answer becomes 1.
    front_RosterPosition[1] = 1;
    const struct {
        uint8_t players;
        int32_t answer;
    } cases[] = {{1, 0}, {2, 1}};
    for (const auto& c : cases) {
        game_Record.PlayerCount = c.players;
        EXPECT_EQ(MenuConditionTable[8](nullptr), c.answer) << (int)c.players;
    }
    front_RosterPosition[0] = 2;  // character 8
    game_Record.PlayerCount = 1;
    EXPECT_EQ(MenuConditionTable[8](nullptr), 1);
    // The roster positions are globals; 0 and 3 are the values the menu item tests put back too.
    front_RosterPosition[0] = 0;
    front_RosterPosition[1] = 3;
}

TEST_F(MenuConditionsTest, FlagConditions)
{
    const uint32_t savedUnlock = UnlockFlags;
    // With this one bit and the progress flag set, conditions 0, 5 and 6 hold while 7 does not.
    // All four are called with a null row, so none of them may read its argument.
    UnlockFlags = 0x100;
    game_Record.ProgressFlag = 1;
    EXPECT_EQ(MenuConditionTable[0](nullptr), 1);
    EXPECT_EQ(MenuConditionTable[5](nullptr), 1);
    EXPECT_EQ(MenuConditionTable[6](nullptr), 1);
    EXPECT_EQ(MenuConditionTable[7](nullptr), 0);
    UnlockFlags = savedUnlock;
}

// The countdown lowers the timer of front_TallyPlayer and stops at 0. The page is cleared whenever
// the timer ends the call at 0, so a timer that starts at 0 clears it as well.
TEST_F(MenuConditionsTest, TallyCountdownClearsTheGalleryPageOnceRunOut)
{
    const struct {
        uint8_t player;
        int32_t before, after;
        bool cleared;
    } cases[] = {{0, 2, 1, false}, {0, 1, 0, true}, {0, 0, 0, true}, {1, 3, 2, false}, {1, 1, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "player " << (int)c.player << " from " << c.before);
        // Both timers start at 7 and the tested one is then overwritten, so a countdown of the
        // wrong player shows up as a 6.
        front_GalleryArrowTimer[0] = front_GalleryArrowTimer[1] = 7;
        front_GalleryArrowTimer[c.player] = c.before;
        front_TallyPlayer = c.player;
        front_GalleryPage = 12;
        front_TallyCountdown();
        EXPECT_EQ(front_GalleryArrowTimer[c.player], c.after);
        EXPECT_EQ(front_GalleryArrowTimer[1 - c.player], 7);
        EXPECT_EQ(front_GalleryPage, c.cleared ? 0 : 12);
    }
    front_GalleryArrowTimer[0] = front_GalleryArrowTimer[1] = 0;
    front_GalleryPage = 0;
    front_TallyPlayer = 0;
}

TEST(PrependString, JoinsWithinTheBuffer)
{
    char buffer[256];
    std::strcpy(buffer, "Level");
    front_PrependString(buffer, "> ");
    EXPECT_STREQ(buffer, "> Level");

    // 100 + 200 characters do not fit in 256 bytes. The prefix stays whole and the old text loses
    // its tail: 100 + 155 = 255 characters plus the terminator.
    const std::string old(200, 'b');
    const std::string prefix(100, 'a');
    std::strcpy(buffer, old.c_str());
    front_PrependString(buffer, prefix.c_str());
    EXPECT_EQ(std::strlen(buffer), 255u);
    EXPECT_EQ(std::string(buffer), prefix + std::string(155, 'b'));
}

TEST_F(MenuConditionsTest, KeySequencesMatchTheNewestKeysOldestFirstAcrossTheRing)
{
    // The action has no captures, so its counter has to be static; it is set to 0 again because a
    // static outlives one run of the test.
    static int calls = 0;
    calls = 0;
    auto action = [] { ++calls; };
    FrontInput& in = front_Input;
    // The last three keys went into slots 9, 0 and 1; the next goes to 2.
    in.keys[9] = 10;
    in.keys[0] = 11;
    in.keys[1] = 12;
    // keyIndex is the slot written next, so the newest key lies just before it, and reading back
    // from there crosses from slot 0 to slot 9.
    in.keyIndex = 2;
    // The keys 10 and 11 do stand side by side in the ring, but the newest two are 11 and 12, so
    // the shorter sequence must not match.
    const uint8_t wrongOrder[] = {12, 11, 10}, tooOld[] = {10, 11}, right[] = {10, 11, 12};
    EXPECT_EQ(front_MatchKeySequence(wrongOrder, 3, action), 0);
    EXPECT_EQ(front_MatchKeySequence(tooOld, 2, action), 0);
    // The length has to be refused before any comparison, since the array passed here holds three
    // keys and not eleven.
    EXPECT_EQ(front_MatchKeySequence(right, 11, action), 0);  // longer than the history
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(front_MatchKeySequence(right, 3, action), 1);
    EXPECT_EQ(calls, 1);
    // A match wipes the whole history, so the same keys cannot set off the action again on the
    // next frame.
    for (uint8_t k : in.keys)
        EXPECT_EQ(k, 0);
}

TEST_F(MenuConditionsTest, PadSequencesMatchEitherPlayerAndClearOnlyHisHistory)
{
    static int32_t got = 0;
    got = 0;
    auto action = [](int32_t a) { got = a; };
    FrontInput& in = front_Input;
    // A pad history keeps its newest press in the last slot and older ones before it. Player 1
    // ends on up and does not match; player 2 ends on left, right and does.
    in.history[0][FRONT_PRESS_HISTORY - 1] = FRONT_UP;
    in.history[1][FRONT_PRESS_HISTORY - 2] = FRONT_LEFT;
    in.history[1][FRONT_PRESS_HISTORY - 1] = FRONT_RIGHT;
    const uint16_t sequence[] = {FRONT_LEFT, FRONT_RIGHT};
    EXPECT_EQ(front_MatchPadSequence(sequence, 2, action, 7), 1);
    EXPECT_EQ(got, 7);
    EXPECT_EQ(in.history[0][FRONT_PRESS_HISTORY - 1], FRONT_UP);
    EXPECT_EQ(in.history[1][FRONT_PRESS_HISTORY - 1], 0);
    // The same sequence fails now because the match above cleared player 2's history; got
    // therefore keeps its 7.
    EXPECT_EQ(front_MatchPadSequence(sequence, 2, action, 8), 0);
    EXPECT_EQ(front_MatchPadSequence(sequence, FRONT_PRESS_HISTORY + 1, action, 8), 0);
    EXPECT_EQ(got, 7);
}

} // namespace
