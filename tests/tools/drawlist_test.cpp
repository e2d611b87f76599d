// The draw list's operations by argument count.
#include "basic_fixture.h"

namespace basictest {
namespace {

// Calls the drawing commands directly with ready-made argument arrays and checks both the entries
// they append and the text they print. Entries walks the linked list from its head and flattens
// each entry to a row, its kind first, so that a whole list can be compared at once. The list and
// its count are shared by the tests, so they are cleared between cases.
class DrawListTest : public BasicTest {
protected:
    // Every entry on the list: its kind and its values.
    static std::vector<std::vector<int32_t>> Entries()
    {
        std::vector<std::vector<int32_t>> out;
        for (auto* e = (DrawListEntry*)drawlist_List.head; e; e = e->next) {
            std::vector<int32_t> row = {e->kind};
            // A move carries three values, the two deltas and the clut; the other kinds carry
            // five.
            row.insert(row.end(), e->values, e->values + (e->kind == DRAWLIST_MOVE ? 3 : 5));
            out.push_back(row);
        }
        return out;
    }
};

// The argument count alone chooses the form. A point with three arguments takes the third as its
// clut and gets a width and height of 1, while with four it takes a size and clut 0. A circle
// stores its radius twice, and a wrong count for it prints nothing.
TEST_F(DrawListTest, EachOperationByArgumentCount)
{
    const std::string lineUsage = "line x1 y1 x2 y2 clut\nline x1 y1 x2 y2\n";
    const std::string pointUsage = "point x1 y1 w h clut\npoint x1 y1 w h\npoint x1 y1 clut\npoint x1 y1\n";
    const std::string moveUsage = "move deltaX deltaY clut\nmove deltaX deltaY\n";
    struct Case {
        ConsoleHandler op;
        const char* name;
        int32_t argc;
        std::vector<int32_t> entry;  // empty: nothing appended
        std::string printed;
    } cases[] = {
        {drawlist_CmdLine, "line", 0, {}, lineUsage},
        {drawlist_CmdLine, "line", 2, {}, lineUsage},
        {drawlist_CmdLine, "line", 3, {}, lineUsage},
        {drawlist_CmdLine, "line", 4, {1, 11, 12, 13, 14, 0}, ""},
        {drawlist_CmdLine, "line", 5, {1, 11, 12, 13, 14, 15}, ""},
        {drawlist_CmdLine, "line", 6, {}, lineUsage},
        {drawlist_CmdPoint, "point", 1, {}, pointUsage},
        {drawlist_CmdPoint, "point", 2, {2, 11, 12, 1, 1, 0}, ""},
        {drawlist_CmdPoint, "point", 3, {2, 11, 12, 1, 1, 13}, ""},
        {drawlist_CmdPoint, "point", 4, {2, 11, 12, 13, 14, 0}, ""},
        {drawlist_CmdPoint, "point", 5, {2, 11, 12, 13, 14, 15}, ""},
        {drawlist_CmdPoint, "point", 6, {}, pointUsage},
        {drawlist_AddCircle, "circle", 2, {}, ""},
        {drawlist_AddCircle, "circle", 3, {4, 11, 12, 13, 13, 0}, ""},
        {drawlist_AddCircle, "circle", 4, {4, 11, 12, 13, 13, 14}, ""},
        {drawlist_AddCircle, "circle", 5, {}, ""},
        {drawlist_CmdMove, "move", 1, {}, moveUsage},
        {drawlist_CmdMove, "move", 2, {5, 11, 12, 0}, ""},
        {drawlist_CmdMove, "move", 3, {5, 11, 12, 13}, ""},
        {drawlist_CmdMove, "move", 4, {}, moveUsage},
        {drawlist_CmdMove, "move", 5, {}, moveUsage},
    };
    // Each value names its position, 11 for the first argument, so a row shows which argument
    // landed in which field.
    int32_t ints[16] = {11, 12, 13, 14, 15, 16, 17, 18};
    float floats[16] = {};
    char* argv[16] = {};
    for (const Case& c : cases) {
        drawlist_Clear();
        Mark mark = Here();
        c.op(c.argc, argv, ints, floats);
        EXPECT_EQ(Since(mark), c.printed) << c.name << " " << c.argc;
        auto entries = Entries();
        if (c.entry.empty())
            EXPECT_TRUE(entries.empty()) << c.name << " " << c.argc;
        else
            EXPECT_EQ(entries, std::vector<std::vector<int32_t>>{c.entry}) << c.name << " " << c.argc;
    }
}

TEST_F(DrawListTest, ClearsAndTheEntryLimit)
{
    int32_t ints[4] = {1, 2, 3, 4};
    char* argv[4] = {};
    char word[] = "x";
    char* arg[1] = {word};
    drawlist_CmdClear(0, argv, ints, nullptr);  // an empty list: nothing happens
    // Ten more than the list can hold: the extra calls must add neither to the count nor to the
    // list.
    for (int i = 0; i < DRAWLIST_MAX_ENTRIES + 10; i++)
        drawlist_CmdMove(2, argv, ints, nullptr);
    EXPECT_EQ(drawlist_Count, DRAWLIST_MAX_ENTRIES);
    EXPECT_EQ(Entries().size(), (size_t)DRAWLIST_MAX_ENTRIES);
    Mark mark = Here();
    // An argument of any kind asks for the help text and leaves the entries in place.
    drawlist_CmdClear(1, arg, ints, nullptr);
    EXPECT_EQ(Since(mark), "scls: clears the draw list\n");
    EXPECT_EQ(Entries().size(), (size_t)DRAWLIST_MAX_ENTRIES);
    drawlist_CmdClear(0, argv, ints, nullptr);
    EXPECT_TRUE(Entries().empty());
    // A tail left pointing at a cleared entry would misplace the next append, which the line
    // command then tries.
    EXPECT_EQ(drawlist_List.tail, nullptr);
    drawlist_CmdLine(4, argv, ints, nullptr);
    EXPECT_EQ(Entries().size(), 1u);
    drawlist_Clear();
    EXPECT_EQ(drawlist_Count, 0);
}

} // namespace
} // namespace basictest
