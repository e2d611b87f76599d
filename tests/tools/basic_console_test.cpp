// A program typed at the console, run a step per console update, saved to
// the card and loaded back.
#include "basic_fixture.h"

#include "support/console_files.h"

namespace basictest {
namespace {

class BasicConsoleTest : public BasicTest {
protected:
    void SetUp() override
    {
        // The base set-up resets the console, so the flags and the prompt have to come after it.
        BasicTest::SetUp();
        console_State.initialised = 1;
        console_State.visible = 1;
        console_ClearRing();
        console_AppendPrompt();
    }
    void TearDown() override
    {
        App().lastKey = 0;
        BasicTest::TearDown();
    }
    // One console update with the key down. Clearing lastKey afterwards makes the key count once;
    // key 0 is an update with nothing typed.
    static void Key(int32_t key)
    {
        App().lastKey = (uint32_t)key;
        console_Update();
        App().lastKey = 0;
    }
    static void Type(const std::string& line)
    {
        for (char c : line)
            Key((uint8_t)c);
        Key(10);
    }
};

TEST_F(BasicConsoleTest, TypeRunSaveAndLoadBack)
{
    const std::vector<std::string> program = {"10 FOR I=1 TO 3", "20 PRINT \"I=\";I", "30 NEXT", "40 END"};
    // Typed out of order: the stored program must come back sorted by line number.
    Type("30 NEXT");
    Type("10 FOR I=1 TO 3");
    Type("40 END");
    Type("20 PRINT \"I=\";I");
    EXPECT_EQ(Stored(), program);

    Mark mark = Here();
    Type("run");
    EXPECT_EQ(console_State.programRunning, 1);
    std::vector<std::string> steps;
    for (int i = 0; i < 10 && console_State.programRunning; i++) {
        Mark step = Here();
        Key(0);
        steps.push_back(Since(step));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"I=1.000000\n", "I=2.000000\n", "I=3.000000\n", "]"}));
    EXPECT_EQ(Var('I'), 4);

    // While a program runs, typed keys do nothing and Escape breaks it.
    Type("run");
    Key(0);
    Key('x');
    mark = Here();
    Key(27);
    EXPECT_EQ(Since(mark), "***break***\n]");
    EXPECT_EQ(console_State.programRunning, 0);

    Type("save prog");
    Bytes file = WriteProgramFile(program);
    EXPECT_EQ(ReadWholeFile(CardFile("PROG.QVK")), std::string(file.begin(), file.end()));
    Type("new");
    EXPECT_TRUE(Stored().empty());
    Type("load prog");
    EXPECT_EQ(Stored(), program);
    // Saving the loaded program again must give the same bytes, which shows that the round trip
    // loses nothing.
    Type("save prog2");
    EXPECT_EQ(ReadWholeFile(CardFile("PROG2.QVK")), std::string(file.begin(), file.end()));
}

} // namespace
} // namespace basictest
