// Menu items: stepping in their widths and ranges, the player lock, what a
// change does, how values are shown, and the audio screen's gauge.
#include "front_fixture.h"

#include "host/texture.h"

#include <cmath>

namespace {

using namespace front_test;

// Row builds a value row by hand: opcode 9, row 0, the label's text, command 50 and the item
// number. The step functions take a pointer to such a row, so the vector must stay alive during
// the call.
class MenuItemTest : public FrontTest {
protected:
    // A value row of item n.
    static std::vector<int32_t> Row(int32_t n, int32_t text = 2) { return {9, 0, text, 50, n}; }
};

// Without wrapping, a step that would leave the range is not taken at all: 2 less 3 stays 2 and is
// not cut to 0. With wrapping, stepping past one limit lands on the other. The variable's width
// still applies when the maximum is larger than it can hold, so a byte at 255 becomes 0 even with
// a maximum of 1000.
TEST_F(MenuItemTest, StepsByWidthRangeAndWrapRule)
{
    uint32_t word = 0;
    const struct {
        const char* what;
        uint16_t type;
        uint16_t step;
        uint32_t min, max, start;
        bool up;
        uint32_t expected;
    } cases[] = {
        {"no wrap at the maximum", ITEM_U8 | ITEM_NO_WRAP, 3, 0, 75, 75, true, 75},
        {"no wrap below the step", ITEM_U8 | ITEM_NO_WRAP, 3, 0, 75, 2, false, 2},
        {"no wrap steps inside", ITEM_U8 | ITEM_NO_WRAP, 3, 0, 75, 72, true, 75},
        {"down from the minimum", ITEM_U8, 1, 1, 29, 1, false, 29},
        {"up from the maximum", ITEM_U8, 1, 1, 29, 29, true, 1},
        {"down from zero wraps by the maximum", ITEM_U8, 1, 0, 3, 0, false, 3},
        {"a byte past 255", ITEM_U8, 1, 0, 1000, 255, true, 0},
        {"a word past 65535", ITEM_U16, 1, 0, 70000, 65535, true, 0},
        {"a long word", ITEM_U32, 1, 0, 256, 255, true, 256},
        {"no variable", 7, 1, 0, 5, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        word = c.start;
        // Item 0 is rewritten for each case and points at the local word, so both step functions
        // run on a known range and touch no game value.
        MenuItemTable[0] = MenuItem{c.type, c.step, c.min, c.max, &word, 0};
        const std::vector<int32_t> row = Row(0);
        if (c.up)
            front_ItemStepUp(row.data());
        else
            front_ItemStepDown(row.data());
        // Reads back only as many bits as the item's width covers: types 0 and 1 are a byte, 2 and
        // 3 a 16-bit word, the rest the whole word. Type 7 has no variable and counts as 0.
        const uint32_t c7 = c.type & ITEM_WIDTH_MASK;
        const uint32_t stored = c7 <= 1 ? (word & 0xff) : c7 <= 3 ? (word & 0xffff) : word;
        EXPECT_EQ(c7 >= 7 ? 0u : stored, c.expected);
        EXPECT_EQ(front_ItemGetValue(&MenuItemTable[0]), c.expected);
    }
}

TEST_F(MenuItemTest, ThePlayerLockHoldsTheRosterPositions)
{
    for (int32_t player = 0; player < 2; ++player) {
        SCOPED_TRACE(player);
        front_RosterPosition[player] = 4;
        front_RosterPrevious[player] = 1;
        // Bit 0 locks player 1 and bit 1 player 2, while items 2 and 3 hold their roster
        // positions.
        front_PlayerLock = (uint8_t)(1 << player);
        const std::vector<int32_t> row = Row(2 + player);
        front_ItemStepUp(row.data());
        EXPECT_EQ(front_RosterPosition[player], 4);
        EXPECT_EQ(front_RosterPrevious[player], 1);  // no change handler
        // Shifting 2 right gives 2 for player 0 and 1 for player 1, so the bit that is set is the
        // other player's and the step goes through. The change handler then brings the previous
        // position up to the new one.
        front_PlayerLock = (uint8_t)(2 >> player);  // the other player's lock
        front_ItemStepUp(row.data());
        EXPECT_EQ(front_RosterPosition[player], 5);
        EXPECT_EQ(front_RosterPrevious[player], 5);
    }
    // The roster and the lock are globals, so the positions 0 and 3 and an open lock are put back
    // for the tests that follow.
    front_RosterPosition[0] = front_RosterPrevious[0] = 0;
    front_RosterPosition[1] = front_RosterPrevious[1] = 3;
    front_PlayerLock = 0;
}

TEST_F(MenuItemTest, ChangesApplyTheirSideEffects)
{
    // Walk limits are held at or below the run limits.
    save_Options.stickInner[0] = 7;
    save_Options.stickOuter[0] = 5;
    save_Options.stickInner[1] = 2;
    save_Options.stickOuter[1] = 8;
    // Lowering the run limit to 4 pulls the walk limit down from 7 to 4 with it. Player 2's pair,
    // 2 and 8, already keeps the order and must not change.
    front_ItemStepDown(Row(18).data());  // player 1's run limit 5 -> 4
    EXPECT_EQ(save_Options.stickOuter[0], 4);
    EXPECT_EQ(save_Options.stickInner[0], 4);
    EXPECT_EQ(save_Options.stickInner[1], 2);

    // The ultimate sabre switch sets and clears its option bit.
    front_ItemStepUp(Row(55).data());
    EXPECT_TRUE(game_Record.OptionBits & OPTION_ULTIMATE_SABRE);
    // The switch has two values, so a second step up wraps round and turns it off.
    front_ItemStepUp(Row(55).data());
    EXPECT_FALSE(game_Record.OptionBits & OPTION_ULTIMATE_SABRE);

    // The language item selects the language at once.
    save_Options.language = 0;
    front_ItemStepUp(Row(71).data());
    EXPECT_EQ(LanguageIndex, 1);
    // The source table holds the languages one after another in blocks of LANG_BLOCK_TEXTS, so
    // text 182 of language 1 lies one block further on.
    EXPECT_STREQ(TextTable[182], lang_SourceTable[182 + LANG_BLOCK_TEXTS]);
    front_ItemStepDown(Row(71).data());
    EXPECT_EQ(LanguageIndex, 0);

    // The music volume keeps the record's music level at twice its value.
    save_Options.musicVolume = 30;
    front_ItemStepDown(Row(22).data());
    // One step down takes the volume from 30 to 27, and twice 27 is 54.
    EXPECT_EQ(game_Record.MusicLevel, 54);
}

TEST_F(MenuItemTest, ValuesShowByTheirKind)
{
    uint32_t word = 0;
    // Points the item at a local word holding the value, draws a single row of it at (100, 100)
    // and returns the printed texts in order. The item keeps that pointer afterwards, so a later
    // use has to set it again first.
    auto show = [&](int32_t item, int32_t text, uint32_t value) {
        word = value;
        MenuItemTable[item].variable = &word;
        std::vector<int32_t> s = {0, 1, 66, 0, 3, 100, 100, 9, 0, text, 50, item, 20};
        Prints().clear();
        front_RunScript(s.data());
        std::vector<std::string> out;
        for (const front_test::Printed& p : Prints())
            out.push_back(p.text);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(show(20, 261, 1), (V{"> Music: " + std::string(TextTable[278]) + " <"}));
    EXPECT_EQ(show(31, 64, 7), (V{"> AI Damage: 7"}));
    EXPECT_EQ(show(22, 262, 30), (V{"> Music Volume: "}));  // label only: the gauge shows it
    EXPECT_EQ(show(40, 64, 1), V{});                         // hidden
    // The label is text 2, which prints nothing, so only the list entry and the closing mark of
    // the highlight remain.
    EXPECT_EQ(show(4, 2, 3), (V{std::string(lang_CharacterNames[3]) + " <"}));
    EXPECT_EQ(show(4, 2, 80), V{});  // past the name list
    // The list starts at text 400, so value 97 shows text 497, the last one, and 98 must draw
    // nothing. The null variable is replaced by show before the row is drawn.
    MenuItemTable[0] = MenuItem{ITEM_U16 | ITEM_TEXT_LIST, 1, 0, 1000, nullptr, 400};
    EXPECT_EQ(show(0, 2, 97), (V{std::string(TextTable[497]) + " <"}));
    EXPECT_EQ(show(0, 2, 98), V{});  // past the last text
    EXPECT_EQ(show(8, 2, 3), V{});     // no text list

    // Item 42 also shows the first secret bytes at the middle of the window.
    SecretBits[0] = 0xab;
    const V secret = show(42, 64, 5);
    // The second entry is read next, so the size is asserted first.
    ASSERT_EQ(secret.size(), 2u);
    // Sixteen hex digits stand for eight bytes, beginning with the 0xab set above.
    EXPECT_EQ(secret[1], "ab00000000000000");
    EXPECT_EQ(Prints()[1].x, 960);
    SecretBits[0] = 0;
}

TEST_F(MenuItemTest, TheResolutionItemShowsOnlyModesThatExist)
{
    DisplayModeTable.count = 2;
    DisplayModeTable.modes[0] = {2560, 1440};
    DisplayModeTable.modes[1] = {1920, 1080};
    uint32_t index = 1;
    MenuItemTable[ITEM_RESOLUTION].variable = &index;
    const int32_t script[] = {0, 1, 3, 0, 0, 9, 0, 372, 50, ITEM_RESOLUTION, 20};
    front_RunScript(script);
    ASSERT_EQ(Prints().size(), 1u);
    EXPECT_EQ(Prints()[0].text, "> Resolution: 1920x1080 <");
    // Drawing the row also sets the item's maximum to the number of modes less one, here 2 - 1 =
    // 1.
    EXPECT_EQ(MenuItemTable[ITEM_RESOLUTION].maximum, 1u);

    // An index past the listed modes has no size to show, so the whole row is left out, label
    // included.
    index = 5;
    Prints().clear();
    front_RunScript(script);
    EXPECT_TRUE(Prints().empty());

    // No modes: no resolution, and the value goes back to 0.
    DisplayModeTable.count = 0;
    front_RunScript(script);
    EXPECT_TRUE(Prints().empty());
    EXPECT_EQ(MenuItemTable[ITEM_RESOLUTION].maximum, 0u);
    EXPECT_EQ(index, 0u);
    // The five words before it declare the row and place the pen, so script + 5 is the value row.
    // With a maximum of 0 the step has nowhere to go.
    front_ItemStepUp(script + 5);
    EXPECT_EQ(index, 0u);
}

TEST_F(MenuItemTest, TheGaugeQueuesFillPlateAndFrame)
{
    // The image table stores pointers to these slots, so they must outlive every draw below.
    MaterialSlot images[3] = {};
    FrontImageTable[166] = &images[0];
    FrontImageTable[167] = &images[1];
    FrontImageTable[168] = &images[2];
    const struct {
        int32_t w, h;
        ScreenRect fill, source, plate;
    } cases[] = {
        // 0.45 x 0.25 at (850, 710), 30 of 75: r = 0.4.
        {1920, 1080, {850, 710, 1024, 743}, {200, 0, 442, 135}, {841, 707, 1292, 745}},
        {2560, 1440, {1133, 946, 1365, 991}, {200, 0, 442, 135}, {1121, 943, 1723, 993}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.h);
        Window(c.w, c.h);
        host_Application->spriteQueue.clear();
        front_DrawGauge(0.45f, 0.25f, 850, 710, 30.0f, 75.0f);
        const std::vector<SpriteRecord>& q = host_Application->spriteQueue;
        ASSERT_EQ(q.size(), 3u);
        auto same = [](const ScreenRect& a, const ScreenRect& b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        };
        EXPECT_TRUE(same(q[0].destination, c.fill));
        EXPECT_TRUE(same(q[0].source, c.source));
        // The queue order is fill, plate, frame, but the depths rank them frame 0.001, fill 0.002,
        // plate 0.003, so each record is checked for its place and its depth.
        EXPECT_FLOAT_EQ(q[0].layerDepth, 0.002f);
        EXPECT_TRUE(same(q[1].destination, c.plate));
        EXPECT_FLOAT_EQ(q[1].layerDepth, 0.003f);
        EXPECT_TRUE(same(q[2].destination, c.plate));
        EXPECT_FLOAT_EQ(q[2].layerDepth, 0.001f);
    }
}

} // namespace
