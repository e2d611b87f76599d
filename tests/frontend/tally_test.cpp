// The level tally: its state machine frame by frame over fake level results,
// the panels and their points, the rank gauge, the purchases, the leave, and
// the award drawings.
#include "tally_fixture.h"

#include "frontend/gfx.h"
#include "host/dbgtext.h"
#include "host/texture.h"

#include "roster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using front_test::ComboFrontTest;

// Result bits by player index. Prepare fills both before the statistics are worked out, and
// FakeResults hands them back.
uint32_t gResults[2];
// Installed as front_TallyResultSource, so a test chooses its award bits directly instead of
// playing a level. The mask keeps any slot number inside the two-entry array, and the second
// argument is ignored.
uint32_t FakeResults(int32_t slot, int32_t)
{
    return gResults[slot & 1];
}

// Drives the tally without the frame loop: Prepare sets up a level's results, Step runs one frame,
// and RunTo strings frames together and records the states on the way.
class TallyTest : public ComboFrontTest {
protected:
    void SetUp() override
    {
        ComboFrontTest::SetUp();
        // Has to be in place before the first front_PrepareLevelStats, since that is where the
        // result bits are picked up.
        front_TallyResultSource = FakeResults;
        gResults[0] = gResults[1] = 0;
        game_Record.PlayerCount = 1;
        game_Record.ActiveLevelId = 1;
        LevelId = 2;
        Show(SCREEN_TALLY);
    }
    void TearDown() override
    {
        // The result source, the tally state and the selecting player are globals, so they are put
        // back here or the next test would start in the middle of this one's tally.
        front_TallyResultSource = roster_RecordLevelResult;
        front_Tally = TallyState{};
        front_TallyPlayer = 0;
        front_BoxCount = 0;
        ComboFrontTest::TearDown();
    }

    // Sets up the results of one finished level. The bits and scores must be written before
    // front_PrepareLevelStats, which turns them into panels and points. The box count is cleared
    // here too, because several tests prepare more than once without a TearDown in between.
    void Prepare(uint8_t level, uint32_t bits1, int32_t score1, uint32_t bits2 = 0, int32_t score2 = 0)
    {
        game_Record.ActiveLevelId = level;
        gResults[0] = bits1;
        gResults[1] = bits2;
        game_SetScore(0, score1);
        game_SetScore(1, score2);
        front_BoxCount = 0;
        front_PrepareLevelStats();
    }

    // One tally frame with these presses of players 1 and 2.
    void Step(uint32_t press1 = 0, uint32_t press2 = 0)
    {
        front_Input.press[0] = press1;
        front_Input.press[1] = press2;
        front_DrawLevelTally();
    }

    // Runs frames until the state is `until` (or the frame limit), pressing
    // confirm for the selecting player whenever a box waits; answers the
    // states passed through, each once.
    std::vector<int> RunTo(int until, int limit = 2000)
    {
        // The state is noted before its frame runs, so the answer starts with the current state
        // and ends with `until`, whose own frame has not run yet; tests call Step afterwards to
        // run it. If the limit is reached first, the answer simply lacks `until`, and a comparison
        // fails instead of hanging.
        std::vector<int> seen;
        for (int i = 0; i < limit; ++i) {
            const int s = front_Tally.state;
            // Compares with the last entry alone: frames spent in one state collapse to one entry,
            // while a state entered again later would be listed again.
            if (seen.empty() || seen.back() != s)
                seen.push_back(s);
            if (s == until)
                break;
            // States 6, 7 and 8 belong to boxes 0, 1 and 2, hence s - 6. Such a box counts as
            // waiting once its width has reached 106; state 12 waits without a box check.
            const bool waits = s == 12 || (s >= 6 && s <= 8 && front_Tally.box[s - 6].width >= 106);
            // Confirm goes out on odd frames alone, so an empty frame separates two presses.
            const uint32_t press = waits && i % 2 ? FRONT_CONFIRM : 0;
            // The selecting player is read anew in each frame, so after a hand-over the confirms
            // go to player 2 without the caller doing anything.
            Step(front_TallyPlayer == 0 ? press : 0, front_TallyPlayer == 1 ? press : 0);
        }
        return seen;
    }
};

TEST_F(TallyTest, TheStatesOfOneTurnFollowTheEarnedPanels)
{
    // States 9, 10 and 11 come up in every case, and a panel that opens adds its box state 6, 7 or
    // 8 right after its own one. With 0x40 the third panel opens, giving 11, 8. With no panel at
    // all, state 1 leads through 13 and 12 before 3 instead of going straight to 3.
    struct Case {
        const char* name;
        uint32_t bits;
        std::vector<int> states;
        uint32_t points[3];
    } cases[] = {
        {"no panel", 0, {0, 9, 10, 11, 1, 13, 12, 3}, {0, 0, 0}},
        {"the bonus panel alone", 0x40, {0, 9, 10, 11, 8, 1, 3}, {0, 0, 24000}},
        {"a force award opens the bonus panel", 0x1000, {0, 9, 10, 11, 8, 1, 3}, {0, 0, 0}},
        {"a combo award with nothing left to choose", 0x4, {0, 9, 6, 10, 11, 1, 3}, {8000, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(SCREEN_TALLY);
        Prepare(1, c.bits, 3000);
        EXPECT_EQ(RunTo(3), c.states);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(front_TallyRecords[0].panelPoints[k], c.points[k]);
    }
}

TEST_F(TallyTest, ThreePanelsSellACombo_AHealthIncreaseAndShowTheBonus)
{
    Combos(0, {Entry("n"), Entry("s")});
    // Character 0 already owns entry 1 of the two, which leaves entry 0 as the single combo on
    // offer. This has to happen before Prepare, which builds the eligible list.
    game_SetCharacterComboBit(0, 1);
    game_Record.PlayerCharacter[0] = 0;
    game_Record.CharMaxHealth[0] = 100;
    CharacterProgress[0] = CharacterProgressRecord{};
    // 0x4 opens the combo panel, 0x3 the health panel and 0x40 the bonus panel, so all three box
    // states are visited.
    Prepare(1, 0x4 | 0x3 | 0x40, 60000);
    // A reference, not a copy: panelsShown is checked through it after the run has changed the
    // record.
    const TallyRecord& r = front_TallyRecords[0];
    EXPECT_EQ(r.panelsEarned, 3);
    EXPECT_EQ(r.panelKind[0], 0);
    EXPECT_EQ(r.panelKind[1], 1);
    EXPECT_EQ(r.panelKind[2], 2);
    ASSERT_EQ(EligibleCombos.count, 1);  // entry 1 is earned already
    EXPECT_EQ(EligibleCombos.entries[0], 0);

    EXPECT_EQ(RunTo(3), (std::vector<int>{0, 9, 6, 10, 7, 11, 8, 1, 3}));
    // RunTo stopped before state 3 had its frame; this one performs the leave to the load screen.
    Step();
    EXPECT_TRUE(game_TestCharacterComboBit(0, 0));  // command 77 on the first row
    EXPECT_EQ(game_Record.CharMaxHealth[0], 120);   // command 125 on the first offer
    EXPECT_EQ(CharacterProgress[0].healthUpgrades, 1);
    EXPECT_EQ(r.panelsShown, 3);
    EXPECT_EQ(front_TopScreen(), SCREEN_LEVEL_LOAD);
}

TEST_F(TallyTest, TwoPlayersHalveThePointsAndPlayerTwoTakesTheSecondTurn)
{
    game_Record.PlayerCount = 2;
    // Player 2 plays character 2 so that EligibleCombos.character tells whose turn the list was
    // built for: 0 after the preparation, 2 after the hand-over.
    Combos(1, {Entry("w")}, 2);
    Prepare(1, 0x40, 5000, 0x4 | 0x40, 7000);
    // Half of the one-player points: 24000 becomes 12000 for the bonus panel, and 8000 becomes
    // 4000 for the combo panel.
    EXPECT_EQ(front_TallyRecords[0].panelPoints[2], 12000u);
    EXPECT_EQ(front_TallyRecords[1].panelPoints[0], 4000u);
    EXPECT_EQ(front_TallyRecords[1].panelPoints[2], 12000u);
    EXPECT_EQ(EligibleCombos.character, 0);

    RunTo(1);
    Step();  // state 1 hands over
    EXPECT_EQ(front_TallyPlayer, 1);
    EXPECT_EQ(front_Tally.state, 0);
    EXPECT_EQ(EligibleCombos.character, 2);
    EXPECT_EQ(EligibleCombos.count, 1);
    Step();
    EXPECT_EQ(front_Tally.state, 9);
    EXPECT_EQ(front_Tally.shownScore, 0u);
    // The gauge is 16.16 fixed point and starts at 177. Player 2's turn begins from that full
    // height and a score of 0, whatever player 1's count left behind.
    EXPECT_EQ(front_Tally.gauge, 177 << 16);
    EXPECT_EQ(RunTo(3), (std::vector<int>{9, 6, 10, 11, 8, 1, 3}));
    EXPECT_TRUE(game_TestCharacterComboBit(2, 0));
}

TEST_F(TallyTest, AMissedFirstPanelMakesTheSecondLowerTheGaugeBy76)
{
    Prepare(1, 0x3, 40000);
    RunTo(7);
    // The first panel's 47 units are carried in `skipped` and added to the second's 29, which
    // makes 76. Counting to 16000 takes 64 steps of 250, and 76 * 65536 / 64 = 77824 a step lands
    // exactly on 101.
    EXPECT_EQ(front_Tally.skipped, 47);
    EXPECT_EQ(front_Tally.shownScore, 16000u);
    EXPECT_EQ(front_Tally.gauge, (177 - 76) << 16);
}

TEST_F(TallyTest, TheScoreAloneRatesTheGaugeByItsRank)
{
    // Level 1's thresholds are 8, 16 and 24 thousand.
    struct Case {
        int32_t score;
        int32_t delta;
        int32_t rank;
    } cases[] = {{7999, 8000, 47}, {8000, 8000, 47}, {8001, 16000, 76}, {16001, 24000, 105}};
    // A score equal to a threshold stays in the lower rank: 8000 counts over 8000 with rank 47,
    // while 8001 moves on to 16000 and rank 76.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        Prepare(1, 0, c.score);
        // Stops on entering state 13; the Step below runs its first frame, which sets the delta
        // and the rate.
        RunTo(13);
        Step();
        EXPECT_EQ(front_Tally.countDelta, c.delta);
        // For 8000 this is 42 * 65536 / 32 = 86016 a step, and for 8001 it is 71 * 65536 / 64 =
        // 72704. The division is done in whole numbers, as the expected value must match to the
        // last bit.
        EXPECT_EQ(front_TallyGaugeRate, (uint32_t)(c.rank - 5) * 65536u / (uint32_t)(c.delta / 250));
    }
    // At the threshold the whole count lowers the gauge by 42 units.
    Prepare(1, 0, 8000);
    RunTo(12);
    EXPECT_EQ(front_Tally.gauge, (177 - 42) << 16);
}

TEST_F(TallyTest, TheCountAdds250ACallAndSoundsEveryThirdCall)
{
    front_Tally = TallyState{};
    front_Tally.gauge = 177 << 16;
    front_TallyGaugeRate = 1 << 16;
    std::vector<int> counters;
    int answers = 0;
    for (int i = 0; i < 6; ++i) {
        // Taken before the call, so the list shows the value each call starts from; 0 marks a call
        // that sounds.
        counters.push_back(front_Tally.soundCounter);
        answers += front_TallyCount(1600);
    }
    EXPECT_EQ(counters, (std::vector<int>{0, 1, 2, 0, 1, 2}));  // sound on the 1st and 4th
    EXPECT_EQ(front_Tally.shownScore, 1500u);
    EXPECT_EQ(answers, 0);
    // The seventh call has 100 left and adds just that instead of 250, then answers 1. It still
    // lowers the gauge by a full unit, hence 7 units for 7 calls.
    EXPECT_EQ(front_TallyCount(1600), 1u);
    EXPECT_EQ(front_Tally.shownScore, 1600u);
    EXPECT_EQ(front_Tally.gauge, (177 - 7) << 16);
    // The gauge stops once it is down to 20.
    front_Tally.gauge = 20 << 16;
    front_TallyCount(5000);
    EXPECT_EQ(front_Tally.gauge, 20 << 16);
}

// The heading and whether the text clip was on when it was printed, frame
// by frame.
std::vector<int> gHeadingClipped;
// Passes the call on to the usual recorder, then notes the clip switch at the moment of printing;
// reading it after the frame would show the state left by later drawing.
void RecordHeading(const UiTextCall& call)
{
    front_test::Record(call);
    if (call.text == u"Player 1")
        gHeadingClipped.push_back(DebugClipRect.enabled);
}

TEST_F(TallyTest, TheHeadingIsPrintedUnclippedInEveryState)
{
    // Each panel's count and box switch the clip on for the box contents;
    // the next frame's heading stands above every clip.
    struct Case {
        const char* name;
        uint32_t bits;
    } cases[] = {{"no panel", 0}, {"the bonus panel alone", 0x40}, {"an energy award and the bonus", 0x3 | 0x40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(SCREEN_TALLY);
        Prepare(1, c.bits, 3000);
        gHeadingClipped.clear();
        ui_TextRecorder = RecordHeading;
        const std::vector<int> states = RunTo(3);
        // Put back before the ASSERT below, which can leave the test early.
        ui_TextRecorder = front_test::Record;
        EXPECT_GT(states.size(), 5u);
        // Without this, a run that printed no heading would pass the count of clipped ones.
        ASSERT_FALSE(gHeadingClipped.empty());
        EXPECT_EQ(std::count(gHeadingClipped.begin(), gHeadingClipped.end(), 1), 0);
        EXPECT_EQ(DebugClipRect.enabled, 0);
    }
}

TEST_F(TallyTest, TheDigitsCountUpAndEndOnTheScore)
{
    // Digit sprites 232 to 241 on a page of their own, digit d at u = 16 d.
    const UiSpriteEntry saved[10] = {UiSpriteTable[232], UiSpriteTable[233], UiSpriteTable[234], UiSpriteTable[235],
                                     UiSpriteTable[236], UiSpriteTable[237], UiSpriteTable[238], UiSpriteTable[239],
                                     UiSpriteTable[240], UiSpriteTable[241]};
    constexpr uint16_t kPage = 3;
    // Its address serves as a texture pointer that no other sprite has. The test compares the
    // pointer and does not read through it.
    uint8_t tag = 0;
    MaterialSlot page{};
    page.texture = reinterpret_cast<Texture*>(&tag);
    const MaterialHandle savedPage = FrontImageTable[kPage];
    FrontImageTable[kPage] = &page;
    for (uint16_t d = 0; d < 10; ++d)
        UiSpriteTable[232 + d] = UiSpriteEntry{0, kPage, 0, (uint16_t)(16 * d), 16, 16};
    // The six digits of this frame, read back from their sprites.
    auto shown = [&] {
        // Reads the digits in queue order, left to right. The queued source is four times the
        // table's u: digit 5 has u = 80, so left = 320, and 320 / 64 gives 5 again.
        std::string digits;
        for (const SpriteRecord& s : host_Application->spriteQueue)
            if (s.texture == page.texture)
                digits += (char)('0' + s.source.left / 64);
        return digits;
    };
    Prepare(1, 0, 1200);
    std::vector<std::string> frames;
    for (int i = 0; i < 40 && front_Tally.state != 12; ++i) {
        // Emptied before the frame so that shown() finds this frame's six digits and no older
        // ones.
        host_Application->spriteQueue.clear();
        Step();
        if (front_Tally.state != 0)
            frames.push_back(shown());
    }
    // The sprite table and the image page are restored before any ASSERT can return, since `page`
    // and `tag` are locals that the table must not outlive.
    for (uint16_t d = 0; d < 10; ++d)
        UiSpriteTable[232 + d] = saved[d];
    FrontImageTable[kPage] = savedPage;
    ASSERT_GE(frames.size(), 3u);
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_LE(std::stoi(frames[i - 1]), std::stoi(frames[i])) << i;
    EXPECT_EQ(frames.front(), "000000");
    EXPECT_EQ(frames.back(), "001200");
    // 500 is the second step of 250. 1200 is no multiple of 250, so the last step adds 200 and the
    // display must still end on the exact score.
    EXPECT_NE(std::find(frames.begin(), frames.end(), "000500"), frames.end());
}

TEST_F(TallyTest, TheLeaveSavesAndGoesToTheLoadScreenOrAfterLevel14ToTheTitle)
{
    for (uint8_t next : {2, 14, 23}) {
        SCOPED_TRACE((int)next);
        Show(SCREEN_TALLY);
        LevelId = next;
        game_Record.GameState = 1;
        game_Record.FrontEndActive = 0;
        front_Deferred[0] = 0;
        // A colour other than black, so the check below proves that the preparation changed it.
        gfx_SetBackgroundColour(9, 9, 9);
        Prepare(1, 0, 0);
        // The preparation raises deferred word 0 and blacks the console-era
        // background; the leave lowers the word.
        EXPECT_EQ(front_Deferred[0], 1);
        // The OR of the three channels is 0 exactly when all of them are 0.
        for (const DrawBuffer& b : gfx_DrawBuffers)
            EXPECT_EQ(b.draw.background[0] | b.draw.background[1] | b.draw.background[2], 0);
        RunTo(3);
        Step();
        const bool title = next != 2;
        EXPECT_EQ(front_TopScreen(), title ? SCREEN_TITLE : SCREEN_LEVEL_LOAD);
        // The title's own set-up takes the game state back to the menus.
        EXPECT_EQ(game_Record.GameState, title ? 0 : 1);
        EXPECT_EQ(game_Record.FrontEndActive, title ? 1 : 0);
        EXPECT_EQ(front_Deferred[0], 0);
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "SAVEDATA0/Game"));
}

TEST_F(TallyTest, ATrainingLevelReadsZeroRows)
{
    // Every result bit is set, yet level 16 gives no points and an empty first mask. What is left
    // is 0x7000, the three award bits 0x1000, 0x2000 and 0x4000, which open the bonus panel.
    Prepare(16, 0xffffffffu, 500);
    const TallyRecord& r = front_TallyRecords[0];
    EXPECT_EQ(front_Tally.level, 16);
    EXPECT_EQ(r.panelsEarned, 1);  // only the award bits open the third panel
    EXPECT_EQ(r.panelMask[0], 0u);
    EXPECT_EQ(r.panelMask[2], 0x7000u);
    EXPECT_EQ(r.panelPoints[2], 0u);
    EXPECT_EQ(RunTo(3).back(), 3);
}

// ---------------------------------------------------------------------------
// Award drawings.

class AwardTest : public TallyTest {
protected:
    // Draws the award list once for these offers with the cursor on the given row. It answers a
    // copy of the prints, so a caller may keep one list while a further call clears the recorder.
    std::vector<front_test::Printed> List(uint32_t offers, uint8_t cursor)
    {
        front_TallyOffers[0] = offers;
        front_TallyPlayer = 0;
        front_Ring.cursorA[front_TopSlot()] = cursor;
        // The console scale holds for this drawing alone and is set back to 1 afterwards.
        UiTexelScaleX = UI_CONSOLE_SCALE_X;
        UiTexelScaleY = UI_CONSOLE_SCALE_Y;
        front_Menu.x = 40;
        front_Menu.y = 90;
        front_test::Prints().clear();
        lines = front_DrawAwardList();
        UiTexelScaleX = UiTexelScaleY = 1.0f;
        return front_test::Prints();
    }
    int32_t lines = 0;
};

TEST_F(AwardTest, AnExtraLifeAloneIsTheFirstLine)
{
    const auto p = List(0x40, 0);
    EXPECT_EQ(lines, 1);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].text, "> Extra Life <");
    // List's menu position, 40 by 90, taken through the console scale and the anchor. A lone extra
    // life must land at this height, with no gap for the offers that are absent.
    float x = 40.0f * UI_CONSOLE_SCALE_X + 10.0f, y = 90.0f * UI_CONSOLE_SCALE_Y;
    ui_AnchorPoint169(&x, &y, 0);
    EXPECT_EQ(p[0].y, (int32_t)y);
}

TEST_F(AwardTest, OnlyTheCursorLineIsLitAndTheLinesStandAFixedStepApart)
{
    // The rows come out in a fixed order, 0x1000, then 0x80, then 0x40, so cursor 1 is the defense
    // bonus.
    const auto p = List(0x1000 | 0x80 | 0x40, 1);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].text, "> <f>   <x> <");
    EXPECT_EQ(p[1].text, "> Defense Bonus <");
    EXPECT_EQ(p[2].text, "> Extra Life <");
    EXPECT_NE(p[1].colour, p[0].colour);
    EXPECT_EQ(p[2].colour, p[0].colour);
    EXPECT_EQ(p[1].y - p[0].y, 60);
    EXPECT_EQ(p[2].y - p[1].y, 60);

    // Lit button marks are printed as capitals with wider spacing. With the highlight switched
    // off, the arrows go as well and the cursor row takes the colour of the others.
    const auto lit = List(0x1000, 0);
    EXPECT_EQ(lit[0].text, ">   <F>   <X> <");
    front_TallyHighlightOff = 1;
    const auto plain = List(0x1000 | 0x40, 0);
    EXPECT_EQ(plain[0].text, "<f>   <x>");
    EXPECT_EQ(plain[1].text, "Extra Life");
    EXPECT_EQ(plain[0].colour, plain[1].colour);
}

TEST_F(AwardTest, TheSecondControlTypeNamesOtherButtons)
{
    // The options' control type of player 1 names the buttons; the game
    // record's own control kind (a debug item) does not.
    const struct {
        // The two fields hold opposite values in both cases, so reading the wrong one would swap
        // the expected names.
        uint8_t type, kind;
        const char *first, *second;
    } cases[] = {
        {1, 0, "> <f>   <a> <", "> <f>   <y> <"},
        {0, 1, "> <f>   <b> <", "> <f>   <a> <"},
    };
    pad_State.controllerInUse = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        save_Options.controlScheme[0] = c.type;
        game_Record.ControlKind[0] = c.kind;
        // Cursor 9 is past both rows, so neither is lit and the marks stay in small letters.
        const auto p = List(0x2000 | 0x4000, 9);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[0].text, c.first);
        EXPECT_EQ(p[1].text, c.second);
    }
    pad_State.controllerInUse = 0;
}

TEST_F(AwardTest, TheOpenBoxSlidesInThreeFrames)
{
    front_Tally = TallyState{};
    front_Tally.currentBox = 1;
    front_Tally.box[1] = TallyBox{0, 85, 1, 0, 64};
    std::vector<int> xs;
    for (int i = 0; i < 3; ++i) {
        front_AnimateMenu(0, &front_TallyRecords[0]);
        xs.push_back(front_Tally.box[1].x);
    }
    // The box moves 16 a frame; the third step would reach 48 and is held at the resting place,
    // 34.
    EXPECT_EQ(xs, (std::vector<int>{16, 32, 34}));
    EXPECT_EQ(front_Tally.box[1].slide, 2);
}

TEST_F(AwardTest, TheRateIsZeroForACountBelowOneStep)
{
    // The divisor is countDelta / 250 in whole numbers. 249 gives 0 steps and must not be divided
    // by; 250 gives one step that takes all 47 units; 8000 gives 32 steps of 96256. A negative
    // delta also yields rate 0.
    struct Case {
        int32_t delta;
        int32_t n;
        uint32_t rate;
    } cases[] = {{249, 47, 0}, {250, 47, 47u << 16}, {8000, 47, 47u * 65536u / 32u}, {-250, 29, 0}};
    for (const Case& c : cases) {
        front_Tally.countDelta = c.delta;
        front_TallyRate(c.n);
        EXPECT_EQ(front_TallyGaugeRate, c.rate) << c.delta;
    }
}

} // namespace
