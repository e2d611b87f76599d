// The extras: the move list and the combo lists behind it, the art gallery,
// the credits crawl, and the memory page with the completion count.
#include "tally_fixture.h"

#include "host/texture.h"
#include "memory.h"
#include "roster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using front_test::ComboFrontTest;
using Specs = std::vector<ComboSpec>;

class MoveListTest : public ComboFrontTest {
protected:
    void SetUp() override
    {
        ComboFrontTest::SetUp();
        Show(41);
        // The player whose highlight and control type the prompt texts use.
        front_TallyPlayer = 0;
    }
    void TearDown() override
    {
        pad_State.controllerInUse = 0;
        ComboFrontTest::TearDown();
    }
    static std::string Prompt(const char* buttons, int32_t index)
    {
        // The size is not passed on, so front_MoveToPromptText has to keep to
        // FRONT_PROMPT_TEXT_BYTES by itself, ending zero included.
        char out[FRONT_PROMPT_TEXT_BYTES];
        front_MoveToPromptText(out, buttons, index);
        return out;
    }
    std::vector<front_test::Printed> Draw()
    {
        // Emptied first, so the returned copy holds the prints of this one draw.
        front_test::Prints().clear();
        front_DrawMoveList();
        return front_test::Prints();
    }
};

TEST_F(MoveListTest, PrefixCountsCountTheShorterStringsThatLeadEachOne)
{
    Combos(0, {Entry("n"), Entry("s"), Entry("nn"), Entry("nn+s"), Entry("")});
    front_BuildMoveList(0);
    // The empty string gets no slot, so five entries give four.
    ASSERT_EQ(MoveList.count, 4u);
    const int expected[] = {0, 0, 1, 2};  // "n" leads "nn"; "n" and "nn" lead "nn+s"
    for (int j = 0; j < 4; ++j) {
        // A slot packs the entry number in its low byte and the prefix count above it. "nn+s" is
        // entry 3 with two leading strings, so its slot is 2 * 256 + 3 = 515.
        EXPECT_EQ(MoveList.slots[j] & 0xff, j);
        EXPECT_EQ(MoveList.slots[j] >> 8, expected[j]) << j;
    }
}

TEST_F(MoveListTest, PromptTextsFollowTheControlTypeAndTheHighlight)
{
    struct Case {
        const char* buttons;
        uint8_t controlType;  // options byte 15
        bool controller;
        // A prompt is lit, shown by capital letters, when the cursor equals the index asked for.
        // The index here is 0, so cursor 0 lights it and 5 does not.
        int cursor;
        const char* text;
    } cases[] = {
        {"nn+s", 0, false, 5, "  <y><y>   <a>"},
        {"nn+s", 0, false, 0, "  <Y><Y>   <A>"},
        {"nn+s", 1, true, 5, "  <b><b>   <y>"},
        {"nn+s", 1, false, 5, "  <y><y>   <a>"},  // the keyboard keeps the first type
        {"fw", 1, true, 0, "  <F><X>"},
        {"n++s", 0, false, 5, "  <y>  -    <a>"},
        {"n+++s", 0, false, 5, "  <y>  -       <a>"},
        {"e", 0, false, 5, "     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        save_Options.controlScheme[0] = c.controlType;
        // The game record's own control kind (a debug item) is not the one.
        game_Record.ControlKind[0] = (uint8_t)!c.controlType;
        // Control type 1 counts only together with a controller, which is what separates the third
        // row from the fourth.
        pad_State.controllerInUse = c.controller ? 1 : 0;
        front_Ring.cursorA[front_TopSlot()] = (uint8_t)c.cursor;
        EXPECT_EQ(Prompt(c.buttons, 0), c.text);
    }
    // The tally's passed boxes and indexes past 7 are never lit.
    front_Ring.cursorA[front_TopSlot()] = 9;
    EXPECT_EQ(Prompt("n", 9), "  <y>");
    front_Ring.cursorA[front_TopSlot()] = 0;
    // Turns the highlight off even though cursor and index now agree.
    front_TallyHighlightOff = 1;
    EXPECT_EQ(Prompt("n", 0), "  <y>");
}

TEST_F(MoveListTest, APromptStaysInsideItsBuffer)
{
    // Each separator becomes several characters of text, so 300 of them ask for far more than they
    // take up in the string. The length checked below leaves a byte for the ending zero.
    const std::string separators(300, '+');
    const std::string text = Prompt(separators.c_str(), 0);
    EXPECT_LT(text.size(), (size_t)FRONT_PROMPT_TEXT_BYTES);
}

TEST_F(MoveListTest, TheListShowsEarnedChainsAndMarksCombosOutOfReach)
{
    // 0 "n" earned; 1 "s" follows up to 3, which is not earned; 2 "w"
    // follows up to 0; 3 "nn"; 4 "nnnns" is past character 0's tier.
    Combos(0, {Entry("n"), Entry("s", 3), Entry("w", 0), Entry("nn"), Entry("nnnns")});
    ComboUnlockTier[0] = 0;
    game_SetCharacterComboBit(0, 0);
    front_BuildMoveList(0);
    const auto p = Draw();
    // Entry 1 is left out entirely because its chain is not earned, while entry 4 keeps a row but
    // prints a notice in place of its moves.
    ASSERT_EQ(p.size(), 4u);
    EXPECT_NE(p[0].text.find("00:00:"), std::string::npos);
    EXPECT_NE(p[1].text.find("02:00:"), std::string::npos);
    // The first number is the entry and the second its prefix count: "n" leads "nn", hence 1.
    EXPECT_NE(p[2].text.find("03:01:"), std::string::npos);
    EXPECT_EQ(p[3].text, "NOT ELIGABLE");
    EXPECT_EQ(p[1].y - p[0].y, 60);
}

TEST_F(MoveListTest, ALongListContinuesInASecondColumn)
{
    Specs entries;
    for (const char* b : {"n", "s", "w", "nn", "ns", "nw", "sn"})
        entries.push_back(Entry(b));
    Combos(0, entries);
    front_BuildMoveList(0);
    const auto p = Draw();
    // No earned bit is set, yet all seven are printed: an entry that follows up to nothing needs
    // none.
    ASSERT_EQ(p.size(), 7u);
    EXPECT_EQ(p[2].x, p[0].x);
    EXPECT_EQ(p[2].y, p[0].y + 120);
    EXPECT_GT(p[3].x, p[2].x);  // 222 + 3 x 60 passes 400
    // The second column starts higher than the first, which leaves room for the other four
    // entries.
    EXPECT_LT(p[3].y, p[0].y);
    EXPECT_EQ(p[6].x, p[3].x);
    EXPECT_EQ(p[4].y, p[3].y + 60);
}

TEST_F(MoveListTest, EligibleCombosAreUnearnedOpenAndBehindEarnedChains)
{
    // 0 earned; 1 open; 2 behind earned 0; 3 behind unearned 1; 4 empty;
    // 5 beyond the tier.
    Combos(0, {Entry("n"), Entry("s"), Entry("w", 0), Entry("nn", 1), Entry(""), Entry("nnnns")});
    ComboUnlockTier[0] = 4;
    game_SetCharacterComboBit(0, 0);
    front_BuildEligibleComboList(0);
    ASSERT_EQ(EligibleCombos.count, 2);
    // The list holds entry numbers, with the button strings at the same positions beside them.
    // Entry 0 is missing because it is earned already.
    EXPECT_EQ(EligibleCombos.entries[0], 1);
    EXPECT_EQ(EligibleCombos.entries[1], 2);
    EXPECT_STREQ(EligibleCombos.buttons[1], "w");
    EXPECT_EQ(EligibleCombos.character, 0);
}

TEST_F(MoveListTest, FollowUpsFromTheFileThatLeaveTheTableOrLoopAreNotUsable)
{
    struct Case {
        const char* name;
        // A follow-up is an entry number in the same table, and a negative one ends the chain. In
        // the loop of two, 0 leads to 1 and 1 back to 0, so a walk that merely followed the
        // numbers would not finish.
        Specs entries;
        int32_t entry;
        int32_t usable;
    } cases[] = {
        {"ends at once", {Entry("n")}, 0, 1},
        {"any negative ends", {Entry("n", -7)}, 0, 1},
        {"past the table", {Entry("n", 2), Entry("s")}, 0, 0},
        {"far past the table", {Entry("n", 30000)}, 0, 0},
        {"a loop of two", {Entry("n", 1), Entry("s", 0)}, 0, 0},
        {"onto itself", {Entry("n", 0)}, 0, 0},
        {"an entry past the table", {Entry("n")}, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Combos(0, c.entries);
        // All entries are earned, so a chain that is refused is refused for its shape.
        for (size_t i = 0; i < c.entries.size(); ++i)
            game_SetCharacterComboBit(0, (int32_t)i);
        EXPECT_EQ(front_ComboChainUsable(0, c.entry), c.usable);
        game_Record = GameRecord{};
    }
}

// ---------------------------------------------------------------------------
// The gallery.

class GalleryTest : public front_test::FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        Show(27);
        // Page 0 is no picture; the first call to the gallery turns it into page 1.
        front_GalleryPage = 0;
        front_GalleryArrowTimer[0] = front_GalleryArrowTimer[1] = 0;
        // Distinct stand-in pictures to tell the arrows and pages apart.
        for (int32_t i = 0; i < FRONT_IMAGE_COUNT; ++i)
            FrontImageTable[i] = FrontImageTable[i] ? FrontImageTable[i] : (MaterialHandle)&marker[i];
    }
    void TearDown() override
    {
        // The table may hold addresses inside marker, a member, so it is emptied before the
        // fixture goes.
        std::fill(std::begin(FrontImageTable), std::end(FrontImageTable), nullptr);
        FrontTest::TearDown();
    }
    void Page(uint32_t press1, uint32_t press2 = 0)
    {
        // Both players' presses are written on each call, so none carries over to the next. The
        // cleared queue then holds the sprites of this call alone.
        front_Input.press[0] = press1;
        front_Input.press[1] = press2;
        host_Application->spriteQueue.clear();
        front_ArtGallery();
    }
    MaterialSlot marker[FRONT_IMAGE_COUNT]{};
};

TEST_F(GalleryTest, PagesWrapAtBothEnds)
{
    Page(0);
    EXPECT_EQ(front_GalleryPage, 1);
    Page(FRONT_LEFT);
    // There are 42 pages, numbered from 1: left from the first reaches the last, and right from
    // the last returns to the first.
    EXPECT_EQ(front_GalleryPage, 42);
    Page(FRONT_RIGHT);
    EXPECT_EQ(front_GalleryPage, 1);
    Page(0, FRONT_RIGHT);  // player 2 turns pages too
    EXPECT_EQ(front_GalleryPage, 2);
}

TEST_F(GalleryTest, PlayerOnesPressLightsTheArrowForFourFrames)
{
    std::vector<int> lit;
    Page(FRONT_RIGHT);
    for (int i = 0; i < 5; ++i) {
        // Read before each idle call, so the first value, 3, is what the call with the press
        // itself leaves. Three idle calls bring it to 0, where it stays.
        lit.push_back(front_GalleryArrowTimer[1]);
        Page(0);
    }
    EXPECT_EQ(lit, (std::vector<int>{3, 2, 1, 0, 0}));
    Page(0, FRONT_LEFT);
    EXPECT_EQ(front_GalleryArrowTimer[0], 0);
}

TEST_F(GalleryTest, ThePictureFillsTheCentred169Area)
{
    struct Case {
        int32_t w, h;
        int32_t left, top, right, bottom;
    } cases[] = {{1920, 1080, 0, 0, 1920, 1080}, {1440, 1080, 0, 135, 1440, 945}, {2560, 1080, 320, 0, 2240, 1080}};
    for (const Case& c : cases) {
        Window(c.w, c.h);
        front_GalleryPage = 5;
        Page(0);
        EXPECT_EQ(front_GalleryPage, 5);
        // The checks sit inside the loop, so without this flag a missing picture would pass
        // unseen.
        bool found = false;
        for (const auto& s : host_Application->spriteQueue) {
            // Depth 1.0 picks the picture out from the other sprites in the queue.
            if (s.layerDepth != 1.0f)
                continue;
            found = true;
            EXPECT_EQ(s.destination.left, c.left);
            EXPECT_EQ(s.destination.top, c.top);
            EXPECT_EQ(s.destination.right, c.right);
            EXPECT_EQ(s.destination.bottom, c.bottom);
        }
        EXPECT_TRUE(found) << c.w;
    }
}

// ---------------------------------------------------------------------------
// The credits.

class CreditsTest : public front_test::FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        // Crawl overwrites this global, so it is saved first and restored in TearDown.
        savedSeconds = host_FrameSeconds;
        Show(19);
        front_CreditsSetup();
    }
    void TearDown() override
    {
        host_FrameSeconds = savedSeconds;
        FrontTest::TearDown();
    }
    // Draws one credits frame as if this much time had passed, and returns how many lines it drew.
    int32_t Crawl(float seconds)
    {
        host_FrameSeconds = seconds;
        front_test::Prints().clear();
        front_DrawCredits();
        return front_Credits.lineCount;
    }
    float savedSeconds = 0.0f;
};

TEST_F(CreditsTest, TheTableHoldsItsLinesAndHeadings)
{
    int headings = 0, n = 0;
    // The table ends with a null pointer, and a leading byte of 1 marks a heading.
    for (; front_CreditsLines[n]; ++n)
        headings += front_CreditsLines[n][0] == 1;
    EXPECT_EQ(n, FRONT_CREDITS_LINES);
    EXPECT_GT(headings, 10);
}

TEST_F(CreditsTest, TheFirstFrameDrawsNothingAndTheTextRisesWithTheWindow)
{
    // The first frame after front_CreditsSetup ignores its time, so a full second here moves
    // nothing.
    EXPECT_EQ(Crawl(1.0f), 0);
    EXPECT_TRUE(front_test::Prints().empty());
    EXPECT_EQ(front_Credits.offset, 0.0f);
    Crawl(0.5f);  // 240 lines of the 1080-line screen a second
    EXPECT_FLOAT_EQ(front_Credits.offset, 120.0f);
    EXPECT_GT(front_Credits.lineCount, 0);

    Window(3840, 2160);
    // Setting up again resets the offset, and the ignored first frame comes back with it. At twice
    // the height, half a second gives 240 where it gave 120 before.
    front_CreditsSetup();
    Crawl(1.0f);
    Crawl(0.5f);
    EXPECT_FLOAT_EQ(front_Credits.offset, 240.0f);
}

TEST_F(CreditsTest, HeadingsDropTheirMarkAndTakeTheirOwnColour)
{
    // Uses up the first frame, which draws nothing whatever its time.
    Crawl(0.0f);
    Crawl(2.5f);  // 300 pixels up: the first rows are on screen
    std::vector<front_test::Printed> lines;
    for (const auto& p : front_test::Prints())
        if (!p.text.empty() && p.x > 500)
            lines.push_back(p);
    ASSERT_GE(lines.size(), 2u);
    // Adding 1 steps over the marking byte, which must not be printed.
    EXPECT_EQ(lines[0].text, std::string(front_CreditsLines[1] + 1));
    EXPECT_NE(lines[0].colour, lines[1].colour);
}

TEST_F(CreditsTest, OnceEveryLineHasRisenTheCrawlStartsAgain)
{
    Crawl(0.0f);
    // Past the 706 shown lines (60 lines a row at this height).
    front_Credits.offset = 1080.0f + 706.0f * 60.0f;
    // No time passes in this call, so the restart comes from the offset set above: 1080 + 706 * 60
    // = 43,440, a full screen height plus all the rows.
    Crawl(0.0f);
    EXPECT_EQ(front_Credits.lineCount, 0);
    EXPECT_EQ(front_Credits.offset, 0.0f);
    // The rows past 706 never show: just before the end only the last
    // shown rows are on screen.
    front_Credits.offset = 1080.0f + 700.0f * 60.0f;
    Crawl(0.0f);
    for (const auto& p : front_test::Prints())
        EXPECT_EQ(p.text.find("Unused"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The memory page, the completion count and the old save slot.

class MemoryPageTest : public front_test::FrontTest {
protected:
    void TearDown() override
    {
        // These are globals that the tests fill in; left set, they would raise the completion
        // count of later tests.
        UnlockFlags = 0;
        std::fill(std::begin(CharacterProgress), std::end(CharacterProgress), CharacterProgressRecord{});
        front_MemoryBanksStop = nullptr;
        FrontTest::TearDown();
    }
};

// At file scope because the stop hook is a plain function without arguments, so it has nowhere
// else to count. It is set to 0 before use.
int gPasses = 0;
int32_t StopAfterTwo()
{
    // Non-zero on the second call, which ends the loop in front_DrawMemoryBanks after two passes.
    return ++gPasses >= 2;
}

TEST_F(MemoryPageTest, OnePassPrintsThePools)
{
    front_test::Prints().clear();
    front_DrawMemoryBanksPass("Memory");
    std::vector<std::string> texts;
    for (const auto& p : front_test::Prints())
        texts.push_back(p.text);
    ASSERT_GE(texts.size(), 6u);
    EXPECT_EQ(texts[0], "Memory");
    char bank0[64];
    std::snprintf(bank0, sizeof bank0, "Bank 00: F:%03dK T:%03dK", (int)(memory_PoolTable[0].free / 1024),
                  (int)(memory_PoolTable[0].size / 1024));
    EXPECT_EQ(texts[2], bank0);
    // Finding the text at position 0 means that the line begins with it; the numbers after it are
    // not checked.
    EXPECT_EQ(texts[5].rfind("All:used ", 0), 0u);

    gPasses = 0;
    front_MemoryBanksStop = StopAfterTwo;
    front_DrawMemoryBanks("Memory");
    EXPECT_EQ(gPasses, 2);
}

TEST_F(MemoryPageTest, TheCompletionCountIsCappedAt157)
{
    EXPECT_EQ(front_CompletionCount(), 0);
    // A recognisable choice. It must read 7 again after the count, and is checked for that below.
    game_Record.PlayerCharacter[0] = 7;
    game_Record.PlayerCount = 2;
    UnlockFlags = 0xffffffffu;
    // Fills all levels and ranks of characters 0 to 4, so that together with the unlock flags the
    // total reaches the cap.
    for (int c = 0; c <= 4; ++c) {
        for (int level = 0; level < GAME_LEVEL_ENTRIES; ++level)
            game_Record.LevelProgress[c][level] = 1;
        for (int8_t& r : CharacterProgress[c].bestRank)
            r = 3;
    }
    int32_t state = 0;
    ASSERT_TRUE(roster_GetLevelAccess(5, &state));
    EXPECT_EQ(front_CompletionCount(), 157);
    EXPECT_EQ(game_Record.PlayerCharacter[0], 7);  // the choices come back

    front_OldSaveSlot = 2;
    front_FillOldSaveSlot();
    EXPECT_EQ(front_OldSaveSlots[2].valid, 1);
    EXPECT_EQ(front_OldSaveSlots[2].completion, 157);
    EXPECT_EQ(front_OldSaveSlots[2].unlockFlags, 0xffffffffu);
    front_OldSaveSlot = 200;  // no such slot: nothing written anywhere
    front_FillOldSaveSlot();
    front_OldSaveSlot = 0;
    // Slot 0 stays empty, since the fill before went to slot 2 and the one with 200 was refused.
    EXPECT_EQ(front_OldSaveSlots[0].valid, 0);
}

} // namespace

namespace {

// From the options menu: its fifth row opens the credits, which crawl; back
// returns; its sixth row opens the gallery.
class ExtrasPathTest : public front_test::FrontTest {
protected:
    void TearDown() override
    {
        host_FrameSeconds = savedSeconds;
        FrontTest::TearDown();
    }
    // Taken when the fixture is constructed, before a test can change the global.
    float savedSeconds = host_FrameSeconds;
};

TEST_F(ExtrasPathTest, TheOptionsMenuLeadsToTheCreditsAndTheGallery)
{
    Show(11);
    Frame();
    // Four steps down from the first row reach the fifth.
    for (int i = 0; i < 4; ++i)
        Tap(SDL_SCANCODE_DOWN);
    Tap(SDL_SCANCODE_RETURN);
    ASSERT_EQ(front_TopScreen(), 19);
    host_FrameSeconds = 1.0f / 60.0f;
    // Thirty frames of a sixtieth make half a second. At 240 a second that is 120, or 116 if the
    // first frame is ignored, so the bound of 100 holds either way.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_GT(front_Credits.offset, 100.0f);
    EXPECT_GT(front_Credits.lineCount, 0);
    Tap(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(front_TopScreen(), 11);

    // The cursor is still on the credits row after going back, so one step down is enough for the
    // gallery.
    Tap(SDL_SCANCODE_DOWN);
    Tap(SDL_SCANCODE_RETURN);
    ASSERT_EQ(front_TopScreen(), 27);
    EXPECT_EQ(front_GalleryPage, 1);
    Tap(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(front_GalleryPage, 2);
    Tap(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(front_TopScreen(), 11);
}

} // namespace
