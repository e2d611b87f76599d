/*
 * Drives the console by direct calls, with no frames or drawing, and checks what it prints, parses
 * and stores. A command line goes through Exec to console_Execute; its printed answer is read back
 * by taking a Mark before the call and handing it to Since afterwards. Commands registered with
 * Capture leave their arguments in g_args instead. The console is one global state, so tests that
 * touch it start from console_ResetForTesting, and those that run ordinary commands first set
 * S.basicMode to 1, because outside that mode such commands are refused.
 */
#include "console.h"
#include "support/console_files.h"
#include "support/tempdir.h"
#include "win32/IO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

ConsoleState& S = console_State;

// Ring line `back` lines before the current one.
std::string Line(int back)
{
    return S.ring[(uint8_t)(S.currentLine - back)];
}

// A print position to measure from. It holds while fewer than 256 new lines follow; after that the
// ring has come round to the same index and Since would miss a whole turn.
struct Mark {
    uint8_t line;
    int32_t column;
};

Mark Here()
{
    return {S.currentLine, S.column};
}

// The text printed since the mark, lines joined by '\n'.
std::string Since(Mark mark)
{
    std::string out;
    for (uint8_t l = mark.line;; l++) {
        // On the marked line the column skips text that was there before; later lines are taken
        // whole. That line must not have been shortened since the mark.
        out += S.ring[l] + (l == mark.line ? mark.column : 0);
        if (l == S.currentLine)
            break;
        out += '\n';
    }
    return out;
}

std::vector<std::string> g_args;
// Packs text, integer and float value of an argument into one string, so a single comparison
// checks all three: "-3.5" becomes "-3.5|-3|-3.500000". The returned 7 lets a test see the
// command's result come back through console_Execute.
int32_t Capture(int32_t argc, char** argv, int32_t* ints, float* floats)
{
    g_args.clear();
    for (int32_t i = 0; i < argc; i++)
        g_args.push_back(std::string(argv[i]) + "|" + std::to_string(ints[i]) + "|" + std::to_string(floats[i]));
    return 7;
}

int32_t Other(int32_t, char**, int32_t*, float*)
{
    return 9;
}

int32_t Exec(const std::string& line)
{
    // console_Execute takes a writable buffer, so the line is copied; more than 511 characters
    // would be cut here, before the console sees them.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s", line.c_str());
    return console_Execute(buf);
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        console_ResetForTesting();
        console_Init();
    }
};

TEST(ConsolePrintTest, WorksBeforeSetUpAndKeepsNewest256Lines)
{
    console_ResetForTesting();
    EXPECT_EQ(console_Print("%s %d", "x", 5), 3);
    EXPECT_EQ(Line(0), "x 5");
    for (int i = 0; i < 300; i++)
        console_Print("line %d\n", i);
    // The newest 256 lines remain: line 299 just before the empty current one.
    EXPECT_EQ(Line(1), "line 299");
    EXPECT_EQ(Line(255), "line 45");
    EXPECT_EQ(Line(0), "");
}

TEST(ConsolePrintTest, LongTextWrapsAndPrintsAreCut)
{
    console_ResetForTesting();
    std::string text(300, 'a');
    EXPECT_EQ(console_Print("%s", text.c_str()), 255);  // cut to the buffer
    EXPECT_EQ(Line(1).size(), 234u);
    // A row holds 234 characters, so 255 leave 21 for the next one.
    EXPECT_EQ(Line(0).size(), 21u);
    console_AppendText("\r");
    console_AppendText(std::string(500, 'b').c_str());
    // The 500 characters are not cut to 255 on this path. They fill two rows and leave 32; had
    // "\r" not gone back to the row's start, the 21 old ones would make it 53.
    EXPECT_EQ(Line(0).size(), 500u - 2 * 234u);
}

TEST_F(ConsoleTest, CommandTableRefusesNamesCaseInsensitivelyAndStopsWhenFull)
{
    int32_t before = S.commandCount;
    EXPECT_EQ(before, 17);
    EXPECT_EQ(console_AddCommand("enemy", "enemy", Capture), 0);
    EXPECT_EQ(console_AddCommand("ENEMY", "e", Other), 1);
    EXPECT_EQ(S.commandCount, before + 1);
    // Static, so the name pointers given to the table stay valid after the test body ends. The 300
    // entries must cover the slots still free after the 18 commands already present.
    static char names[300][8];
    for (int i = 0; S.commandCount < CONSOLE_MAX_COMMANDS; i++) {
        std::snprintf(names[i], 8, "c%d", i);
        console_AddCommand(names[i], names[i], Other);
    }
    // A full table also answers 0, as a successful add does, so the unchanged count is what shows
    // the refusal.
    EXPECT_EQ(console_AddCommand("extra", "ex", Other), 0);
    EXPECT_EQ(S.commandCount, CONSOLE_MAX_COMMANDS);
}

TEST_F(ConsoleTest, TokensQuotesLimitAndValues)
{
    console_AddCommand("say", "s", Capture);
    S.basicMode = 1;
    struct Case {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"say \"two words\"", {"two words|0|0.000000"}},
        {"SAY  12 -3.5 x", {"12|12|12.000000", "-3.5|-3|-3.500000", "x|0|0.000000"}},
        {"s \"open", {"open|0|0.000000"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Exec(c.line), 7) << c.line;
        EXPECT_EQ(g_args, c.args) << c.line;
    }
    // Twenty words keep the first sixteen tokens: the name and fifteen more.
    Exec("say 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19");
    ASSERT_EQ(g_args.size(), 15u);
    EXPECT_EQ(g_args.back(), "15|15|15.000000");
}

TEST_F(ConsoleTest, OutsideBasicModeOnlyProgramLinesAndUnknownCommands)
{
    console_AddCommand("say", "s", Capture);
    // A marker that Capture would clear, proving that "say" did not run although it is registered.
    g_args = {"untouched"};
    struct Case {
        const char* line;
        const char* printed;  // null: nothing printed
    } cases[] = {
        {"help", "[help] unknown command"},
        {"say hi", "[say] unknown command"},
        {"0 print", "[0] unknown command"},
        {"10 print 1", nullptr},
    };
    for (const Case& c : cases) {
        Mark mark = Here();
        Exec(c.line);
        if (c.printed)
            EXPECT_EQ(Since(mark), std::string(c.printed) + "\n") << c.line;
        else
            EXPECT_EQ(Since(mark), "") << c.line;
    }
    EXPECT_EQ(g_args, std::vector<std::string>{"untouched"});
    EXPECT_EQ(S.basicMode, 0);
}

// "power" enters BASIC mode; once in it, "power" is the power-up command.
TEST_F(ConsoleTest, PowerEntersBasicModeAndThenRunsThePowerUpCommand)
{
    for (const char* line : {"PWR", "power"}) {
        SCOPED_TRACE(line);
        // The first pass leaves BASIC mode on, and there the same word would run the other
        // command.
        S.basicMode = 0;
        Mark mark = Here();
        Exec(line);
        EXPECT_EQ(Since(mark), "Welcome to Brontal Basic!\nType 'help' for help!\n");
        EXPECT_EQ(S.basicMode, 1);
    }
    Mark mark = Here();
    Exec("power");
    EXPECT_EQ(Since(mark).rfind("power:\n", 0), 0u) << Since(mark);
    EXPECT_EQ(S.basicMode, 1);
}

TEST_F(ConsoleTest, LongUnknownCommandIsCutToThePrintBuffer)
{
    // With the opening bracket, 254 of the 255 letters fit the 255-character print; the rest of
    // the message, its newline included, is lost. The line breaks Since adds at wrapped rows are
    // removed before comparing.
    std::string name(255, 'z');
    Mark mark = Here();
    Exec(name);
    std::string printed = Since(mark);
    std::string expect = "[" + name + "] unknown command\n";
    std::string joined;
    for (char c : printed)
        if (c != '\n')
            joined += c;
    EXPECT_EQ(joined, expect.substr(0, 255));
}

TEST_F(ConsoleTest, HistoryKeepsTheLast16InputsOldestFirst)
{
    S.basicMode = 1;
    for (int i = 1; i <= 18; i++) {
        console_AppendText(("cmd" + std::to_string(i)).c_str());
        console_AppendText("\n");
        // Running the input through here is what records it in the history; Exec does not, so the
        // "history" call below leaves the list as it was.
        console_RunInput(S.inputStart, 0);
        console_AppendPrompt();
    }
    Mark mark = Here();
    Exec("history");
    std::string out = Since(mark);
    // Eighteen inputs leave cmd3 to cmd18, numbered by age: 16 is the oldest kept and 1 the
    // newest.
    EXPECT_NE(out.find("16: cmd3\n"), std::string::npos);
    EXPECT_NE(out.find(" 1: cmd18\n"), std::string::npos);
    EXPECT_EQ(out.find("cmd2\n"), std::string::npos);
    Exec("history clear");
    mark = Here();
    Exec("history");
    EXPECT_EQ(Since(mark), "");
}

TEST_F(ConsoleTest, KeyCommandBindsShowsAndRemoves)
{
    S.basicMode = 1;
    Exec("key a color ff0000");
    uint8_t* slot = console_FindKeyBinding('a');
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ((const char*)slot, "color ff0000");
    Exec("key F1 exit");
    // Function keys have codes from 240 up: F1 is 241 and F12 is 252, while F13 is no key and
    // gives 0.
    EXPECT_NE(console_FindKeyBinding(241), nullptr);
    Mark mark = Here();
    Exec("key");
    EXPECT_EQ(Since(mark), "KEY BINDINGS:\n 1        a: color ff0000\n 2       F1: exit\n2 keys bound\n");
    mark = Here();
    Exec("key nokey x");
    Exec("key a remove");
    Exec("key a remove");
    EXPECT_EQ(Since(mark), "KEY nokey not recognized\nKEY a un-bound\nKEY a not bound!?\n");
    EXPECT_EQ(console_FindKeyBinding('a'), nullptr);
}

TEST(ConsoleParseTest, HexAndKeyNames)
{
    struct Hex {
        const char* text;
        // Parsing stops at the first character that is not a hex digit, so "ffx" is 0xFF and "g1"
        // is 0.
        uint32_t value;
    } hexes[] = {{"ffx", 0xFF}, {"FfFf00", 0xFFFF00}, {"", 0}, {"g1", 0}, {"00ff00ff", 0xFF00FF}};
    for (const Hex& h : hexes)
        EXPECT_EQ(console_ParseHex(h.text), h.value) << h.text;
    struct Key {
        const char* name;
        int32_t code;
    } keys[] = {{"a", 'a'}, {"space", 32}, {"Return", 10}, {"TAB", 9}, {"escape", 27},
                {"f12", 252}, {"F1", 241}, {"F13", 0}, {"", 0}};
    for (const Key& k : keys)
        EXPECT_EQ(console_KeyCode(k.name), k.code) << k.name;
}

TEST_F(ConsoleTest, ColourCommand)
{
    S.basicMode = 1;
    Exec("color ffx 123456 ff000000");
    EXPECT_EQ(S.textColour, 0xFFu);
    EXPECT_EQ(S.backColour, 0x123456u);
    // The low 24 bits are kept, so ff000000 becomes 0.
    EXPECT_EQ(S.cursorColour, 0u);
    Mark mark = Here();
    Exec("col");
    EXPECT_EQ(Since(mark), "Colors are: 000000ff 00123456 00000000\n");
}

class KeyFileTest : public ConsoleTest {
protected:
    TempDir dir;
    void SetUp() override
    {
        ConsoleTest::SetUp();
        card_SetRoot(dir.path().c_str());
        S.basicMode = 1;
    }
    std::string FilePath() const { return dir.path() + "memcard/0/QVKKEYS.QVK"; }
};

TEST_F(KeyFileTest, SavedBindingsLoadIntoTheFirstSlots)
{
    // A slot is 256 bytes: the command text, then the key's code in byte 255, where 0 marks a free
    // slot. Slots 3 and 9 leave gaps, to show that saving packs the bindings together.
    std::strcpy((char*)S.keys[3], "cls");
    S.keys[3][255] = 'c';
    std::strcpy((char*)S.keys[9], "exit");
    S.keys[9][255] = 'x';
    S.alpha = 100;
    S.visibleLines = 30;
    Exec("savekeys");
    std::string file = ReadWholeFile(FilePath());
    // A 12-byte header, with the binding count at offset 8, then 256 bytes for a binding.
    ASSERT_EQ(file.size(), 12u + 2 * 256u);
    EXPECT_EQ((uint8_t)file[8], 2);
    console_Init();
    S.basicMode = 1;
    Mark mark = Here();
    Exec("lk");
    EXPECT_EQ(Since(mark), "Alpha: 100\nYLines: 30\nKeys: 2\n");
    EXPECT_STREQ((const char*)S.keys[0], "cls");
    EXPECT_EQ(S.keys[0][255], 'c');
    EXPECT_STREQ((const char*)S.keys[1], "exit");
    EXPECT_EQ(S.keys[3][255], 0);
}

TEST_F(KeyFileTest, FullFileLoadsAllAndStoredLinesAreTerminated)
{
    std::vector<KeyBinding> keys;
    // Codes start at 1 because 0 would read as a free slot.
    for (int i = 0; i < 64; i++)
        keys.push_back({1 + i, std::string(300, (char)('a' + i % 26))});  // cut to 255 bytes, unterminated
    Bytes file = WriteKeyFile(176, 24, keys);
    dir.write("memcard/0/QVKKEYS.QVK", file.data(), file.size());
    Exec("loadkeys");
    for (int i = 0; i < 64; i++) {
        ASSERT_EQ(S.keys[i][255], 1 + i) << i;
        // The stored text fills bytes 0 to 254, so loading must end it at byte 254; otherwise
        // strlen would run on through the key code into the next slot.
        EXPECT_EQ(std::strlen((const char*)S.keys[i]), 254u) << i;
    }
}

TEST_F(KeyFileTest, BadFilesAreRefusedAndKeepTheBindings)
{
    std::strcpy((char*)S.keys[0], "cls");
    S.keys[0][255] = 'c';
    S.alpha = 50;
    std::vector<KeyBinding> one = {{'x', "exit"}};
    // One binding is stored, but the counts claim 3, the largest positive value and -5. Refusal
    // must come before anything is changed, hence the checks on alpha and slot 0.
    Bytes wrongCount = WriteKeyFile(9, 9, one, 3u);
    Bytes huge = WriteKeyFile(9, 9, one, 0x7fffffffu);
    Bytes negative = WriteKeyFile(9, 9, one, 0xfffffffbu);
    Bytes shortHeader = {1, 2, 3};
    for (const Bytes* b : {&wrongCount, &huge, &negative, &shortHeader}) {
        dir.write("memcard/0/QVKKEYS.QVK", b->data(), b->size());
        Mark mark = Here();
        Exec("loadkeys");
        EXPECT_EQ(Since(mark).rfind("ERROR 255 loading QVKKEYS.QVK\n", 0), 0u);
        EXPECT_EQ(S.alpha, 50);
        EXPECT_EQ(S.keys[0][255], 'c');
    }
    // Out-of-range display values from the file are kept in range.
    Bytes wild = WriteKeyFile(1000, 100000, one);
    dir.write("memcard/0/QVKKEYS.QVK", wild.data(), wild.size());
    Exec("loadkeys");
    EXPECT_EQ(S.alpha, 255);
    EXPECT_EQ(S.visibleLines, 65);
    EXPECT_EQ(S.keys[0][255], 'x');
    EXPECT_EQ(S.keys[1][255], 0);
}

TEST_F(KeyFileTest, CardCommandAndMissingFile)
{
    Mark mark = Here();
    Exec("card 3");
    Exec("card 9");
    Exec("cd");
    Exec("loadkeys");
    std::string out = Since(mark);
    EXPECT_EQ(out.rfind("Set memcard to 3\nRange is 0-7, dummy!\nMemcard is currently 3\n", 0), 0u);
    // A missing file reports -4, unlike the 255 of a malformed one.
    EXPECT_NE(out.find("ERROR -4 loading QVKKEYS.QVK\n"), std::string::npos);
    EXPECT_EQ(card_CurrentCard, 3);
    // The current card is not part of S, so a later test would otherwise look for its key file on
    // card 3.
    card_CurrentCard = 0;
}

} // namespace
