// The menu scripts and the menu-item table as data: every script walks to
// its end word by the length table and names only texts, items, conditions
// and panels that exist.
#include "frontend/lang.h"
#include "frontend/menu.h"
#include "frontend/screens.h"
#include "game.h"
#include "host/save.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The instructions point into the script's own words and are not copies, so p[1], p[2] and so on
// reach an instruction's operands. endsOnEnd keeps its false unless the walk proves otherwise.
struct Walked {
    bool endsOnEnd = false;
    std::vector<const int32_t*> instructions;
};

// Steps from one instruction to the next by front_InstructionLength. A walk fails in three ways,
// all reported by endsOnEnd staying false: an end word before the last word, a word of length 0,
// or a last instruction whose length carries i past count.
Walked Walk(const MenuScriptEntry& s)
{
    Walked w;
    size_t i = 0;
    while (i < s.count) {
        if (s.words[i] == MENU_END) {
            // In a script of 20 words the end word has to sit at index 19; found earlier, it would
            // leave words behind it that no walk reaches.
            w.endsOnEnd = i == s.count - 1;
            return w;
        }
        const uint32_t length = front_InstructionLength(s.words[i]);
        // Without this return a length of 0 would keep i in place and the loop would never finish.
        if (length == 0)
            return w;
        w.instructions.push_back(s.words + i);
        i += length;
    }
    return w;
}

// The opcodes whose first operand is a row number. A negative number marks a row that is shown but
// cannot be highlighted.
bool IsRowOp(int32_t op)
{
    return op == 8 || op == 9 || op == 15 || op == 25 || op == 26;
}

TEST(MenuCatalogue, EveryScriptEndsOnItsEndWordAndNamesWhatExists)
{
    ASSERT_GE(front_ScriptCatalogueCount, 50u);
    std::set<std::string> names;
    for (size_t n = 0; n < front_ScriptCatalogueCount; ++n) {
        const MenuScriptEntry& s = front_ScriptCatalogue[n];
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(names.insert(s.name).second);
        const Walked w = Walk(s);
        // The checks below read operands through the walked pointers, so a script that did not
        // walk cleanly ends the whole test here.
        ASSERT_TRUE(w.endsOnEnd);

        // Stays -1 if the script has no opcode 0, so numbered rows without a declared count fail
        // the size comparison below.
        int32_t declared = -1;
        std::vector<int32_t> rows;
        for (const int32_t* p : w.instructions) {
            // The low 15 bits are the opcode and the mask drops the skip bit: 0x8000 | 8 is still
            // opcode 8.
            const int32_t op = p[0] & 0x7fff;
            EXPECT_EQ(p[0] & MENU_SKIP_BIT, 0) << "no script skips an instruction";
            EXPECT_LT(op, MENU_OPCODE_COUNT);
            EXPECT_TRUE(op != 42 && op != 44 && op != 45 && op != 60);
            if (op == 0)
                declared = p[1];
            // Rows numbered -1 take no part in the highlight, so they are left out of the count
            // and the order check.
            if (IsRowOp(op) && p[1] >= 0)
                rows.push_back(p[1]);
            if (op == 8 || op == 9 || op == 15) {
                EXPECT_GE(p[2], 0);
                EXPECT_LT(p[2], TEXT_TABLE_SIZE);
            }
            if (op == 9) {
                EXPECT_GE(p[4], 0);
                // This is an assertion because the next check indexes MenuItemTable with the same
                // word.
                ASSERT_LT(p[4], MENU_ITEM_COUNT);
                // Only the placeholder item 0 is shown without a variable.
                EXPECT_TRUE(p[4] == 0 || MenuItemTable[p[4]].variable != nullptr) << "item " << p[4];
            }
            if (op == 18) {
                EXPECT_GE(p[1], 0);
                EXPECT_LT(p[1], MENU_CONDITION_COUNT);
            }
            if (op == 11 || op == 13 || op == 67) {
                EXPECT_GE(p[1], 0);
                EXPECT_LT(p[1], MENU_PANEL_COUNT);
            }
        }
        // Highlightable rows are numbered 0 to count - 1 in order.
        if (!rows.empty()) {
            // The cursor moves over row numbers, so a declared count of 3 needs exactly the rows
            // 0, 1 and 2. The sizes are compared first, then the order, which also catches a
            // duplicate or a gap.
            ASSERT_EQ((int32_t)rows.size(), declared);
            for (size_t r = 0; r < rows.size(); ++r)
                EXPECT_EQ(rows[r], (int32_t)r);
        }
    }
}

TEST(MenuCatalogue, RowTextsExistInEveryLanguage)
{
    std::set<int32_t> texts;
    for (size_t n = 0; n < front_ScriptCatalogueCount; ++n) {
        const Walked w = Walk(front_ScriptCatalogue[n]);
        for (const int32_t* p : w.instructions) {
            const int32_t op = p[0] & 0x7fff;
            // Text 2 is the label of rows that print no text of their own, so it would fail the
            // length check below.
            if ((op == 8 || op == 9 || op == 15) && p[2] != 2)
                texts.insert(p[2]);
        }
    }
    texts.insert(445);  // the resolution row's own label
    for (int32_t l = 0; l < LANG_COUNT; ++l) {
        // Selecting a language changes what TextTable holds, so it has to come before the lookups
        // of each round.
        lang_SelectLanguage(l);
        for (int32_t t : texts) {
            // std::strlen must not be given a null pointer, hence the assertion before it.
            ASSERT_NE(TextTable[t], nullptr);
            EXPECT_GT(std::strlen(TextTable[t]), 0u) << "language " << l << " text " << t;
        }
    }
    // The selected language is shared by the whole process; tests that run later compare against
    // TextTable and expect language 0.
    lang_SelectLanguage(0);
}

// Text lists stay inside the texts; name lists use the two name entries.
TEST(MenuCatalogue, ItemRangesAndListsFitTheirTexts)
{
    for (int32_t i = 0; i < MENU_ITEM_COUNT; ++i) {
        SCOPED_TRACE(i);
        const MenuItem& it = MenuItemTable[i];
        EXPECT_LE(it.minimum, it.maximum);
        // A step of 0 would leave the value where it is on every press.
        EXPECT_GT(it.step, 0);
        if (!(it.type & ITEM_TEXT_LIST) || it.textList == ITEM_NO_TEXT)
            continue;
        // A text list has two forms. With the flag set, the low 15 bits pick a name list, 0 for
        // characters and 1 for levels; without it, the word is the first text and a value is added
        // to it. The maximum is itself a value that can be shown, so it has to be strictly below
        // the end of the list.
        if (it.textList & ITEM_LIST_IN_ENTRY) {
            const uint32_t entry = it.textList & 0x7fff;
            ASSERT_LE(entry, 1u);
            EXPECT_LT(it.maximum, entry == 0 ? (uint32_t)LANG_CHARACTER_NAMES : (uint32_t)LANG_LEVEL_NAMES);
        } else if (i != 30) {
            // Item 30 reaches past the table on purpose; the drawing stops it.
            EXPECT_LT(it.textList + it.maximum, (uint32_t)TEXT_TABLE_SIZE);
        }
    }
}

// The options items edit the options bytes the menus name.
TEST(MenuCatalogue, OptionItemsEditTheirOptionsBytes)
{
    // Offsets are in bytes from the start of save_Options, so moving a field of the record without
    // its menu item shows up here.
    const struct {
        int32_t item;
        size_t offset;
    } cases[] = {
        {10, 4},  {11, 18}, {12, 17}, {13, 26}, {14, 23}, {15, 24}, {16, 19}, {17, 20}, {18, 21},
        {19, 22}, {20, 6},  {21, 5},  {22, 10}, {23, 11}, {24, 48}, {26, 15}, {27, 16}, {29, 25},
        {38, 12}, {71, 28}, {72, 44}, {73, 32},
    };
    const uint8_t* base = reinterpret_cast<const uint8_t*>(&save_Options);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // The cast makes this a comparison of addresses; the option's current value plays no part.
        EXPECT_EQ(static_cast<const uint8_t*>(MenuItemTable[c.item].variable), base + c.offset);
    }
    // And a few of the game record.
    EXPECT_EQ(MenuItemTable[1].variable, &game_Record.PlayerCount);
    EXPECT_EQ(MenuItemTable[36].variable, &game_Record.DifficultyTuning[5]);
    EXPECT_EQ(MenuItemTable[45].variable, &game_Record.HudSpare);
    EXPECT_EQ(MenuItemTable[67].variable, &game_Record.VersusMode);
}

} // namespace
