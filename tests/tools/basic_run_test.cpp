// Programs run step by step: what they print, what they leave in the
// variables, where they yield and how they fail.
#include "basic_fixture.h"

#include "model.h"

#include <cmath>

namespace basictest {
namespace {

using Lines = std::vector<std::string>;
using Steps = std::vector<std::string>;

class BasicRunTest : public BasicTest {};

// A step ends after a PRINT or a CYCLE, so a CYCLE shows as an empty entry and the last, empty
// entry is the step that found the end. A comma moves on to the next multiple of 8: AB gets six
// blanks, while 1.000000 already fills 8 columns and gets eight more. A loop that is not entered
// goes on after its NEXT, or ends the run when there is none.
TEST_F(BasicRunTest, StatementsPrintAndYield)
{
    struct Case {
        const char* name;
        Lines program;
        Steps steps;  // console text of each step, the last one ends the run
    } cases[] = {
        {"for loop", {"10 FOR I=1 TO 3", "20 PRINT I", "30 NEXT"},
         {"1.000000\n", "2.000000\n", "3.000000\n", ""}},
        {"count down", {"10 FOR I=5 TO 1 STEP -2", "20 PRINT I", "30 NEXT"},
         {"5.000000\n", "3.000000\n", "1.000000\n", ""}},
        {"not entered", {"10 FOR I=5 TO 1", "20 PRINT I", "30 NEXT", "40 PRINT 9"}, {"9.000000\n", ""}},
        {"not entered, no NEXT", {"10 FOR I=1 TO 0", "20 PRINT 1"}, {""}},
        {"string and comma", {"10 PRINT \"AB\",1"}, {"AB      1.000000\n", ""}},
        {"comma at a multiple of 8", {"10 PRINT 1,2"}, {"1.000000        2.000000\n", ""}},
        {"semicolon", {"10 PRINT 1;\"X\";2"}, {"1.000000X2.000000\n", ""}},
        {"cycle", {"10 CYCLE", "20 CYCLE", "30 PRINT 5"}, {"", "", "5.000000\n", ""}},
        {"end", {"10 PRINT 1", "20 END", "30 PRINT 2"}, {"1.000000\n", ""}},
        {"rem", {"10 REM it's: \"all\" words", "20 PRINT 1"}, {"1.000000\n", ""}},
        {"gosub", {"10 GOSUB 100", "20 PRINT 2", "30 END", "100 PRINT 1", "110 RETURN"},
         {"1.000000\n", "2.000000\n", ""}},
        {"goto a label typed with zeros", {"010 A=A+1", "20 IF A<3 THEN GOTO 010", "30 PRINT A"},
         {"3.000000\n", ""}},
        {"if else", {"10 A=1", "20 IF A=1 THEN PRINT 1 ELSE PRINT 2", "30 IF A>1 THEN PRINT 3 ELSE PRINT 4"},
         {"1.000000\n", "4.000000\n", ""}},
        {"not a number is never equal", {"10 IF 0/0=0/0 THEN PRINT 1 ELSE PRINT 2"}, {"2.000000\n", ""}},
        {"nested if", {"10 IF 1=1 THEN IF 2>1 THEN PRINT 1", "20 PRINT 2"}, {"1.000000\n", "2.000000\n", ""}},
        {"false branch reaches the line end", {"10 IF 1=2 THEN PRINT 1", "20 PRINT 2"}, {"2.000000\n", ""}},
    };
    for (const Case& c : cases) {
        Outcome run = RunLines(c.program);
        EXPECT_EQ(run.steps, c.steps) << c.name;
    }
}

TEST_F(BasicRunTest, VariablesAfterARun)
{
    struct Case {
        const char* name;
        Lines program;
        std::vector<std::pair<char, float>> values;
    } cases[] = {
        {"loop variable ends past the limit", {"10 FOR I=1 TO 3", "20 NEXT"}, {{'I', 4}}},
        {"if then else true", {"10 A=1", "20 IF A=1 THEN B=2 ELSE B=3"}, {{'B', 2}}},
        {"if then else false", {"10 A=0", "20 IF A=1 THEN B=2 ELSE B=3"}, {{'B', 3}}},
        {"words name their first letter", {"10 apple=2", "20 Banana=apple*3"}, {{'A', 2}, {'B', 6}}},
        {"nested loops", {"10 FOR I=1 TO 3", "20 FOR J=1 TO 2", "30 C=C+1", "40 NEXT", "50 NEXT"}, {{'C', 6}}},
        {"step zero runs until left", {"10 FOR I=1 TO 2 STEP 0", "20 C=C+1", "30 IF C<5 THEN NEXT"}, {{'C', 5}}},
        {"input sets zero", {"10 N=7", "20 INPUT \"name\";N", "30 INPUT M"}, {{'N', 0}}},
    };
    for (const Case& c : cases) {
        std::memset(basic_State.variables, 0, sizeof basic_State.variables);
        // M starts at 9 for each case, and the last case's INPUT M must bring it to 0. The check
        // after the loop relies on that case staying last.
        basic_State.variables['M' - 'A'] = 9;
        RunLines(c.program);
        for (auto [letter, value] : c.values)
            EXPECT_EQ(Var(letter), value) << c.name << " " << letter;
    }
    EXPECT_EQ(Var('M'), 0);

    // The variables stay from one run to the next.
    std::memset(basic_State.variables, 0, sizeof basic_State.variables);
    // The first call stores and runs the line, the second runs the stored program again without
    // clearing A, so A goes 0, 1, 2.
    RunLines({"10 A=A+1"});
    RunProgram();
    EXPECT_EQ(Var('A'), 2);
}

TEST_F(BasicRunTest, InputPromptsOnTheStandardOutput)
{
    // Prompts go to the process's standard output and not to the console, so run.all stays empty.
    // A given prompt is printed as it is; INPUT without one prints a question mark and a blank,
    // which makes name, x and the mark run together.
    testing::internal::CaptureStdout();
    Outcome run = RunLines({"10 INPUT \"name\";N", "20 INPUT \"x\",X", "30 INPUT M"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "namex? ");
    EXPECT_EQ(run.all, "");
}

// The quoted statement starts right after the line number, so its leading blank is part of the
// text. What was printed before the failure stays on the same line: PRINT 1; shows its value and
// then the message. Labels are compared as typed, so GOTO 10 does not find a line typed as 010.
TEST_F(BasicRunTest, ErrorsPrintTheStatementAndEndTheRun)
{
    struct Case {
        const char* name;
        Lines program;
        const char* printed;
    } cases[] = {
        {"separator at the end", {"10 PRINT 1;"}, "1.000000Syntax error : PRINT 1;\n"},
        {"separator at the end of the program", {"10 PRINT 1;\xff"}, "1.000000No expression present : PRINT 1;\xff\n"},
        {"two-character relation", {"10 IF A<>1 THEN B=2"}, "Syntax error : IF A<>1 THEN B=2\n"},
        {"no relation", {"10 IF A THEN B=2"}, "Syntax error : IF A THEN B=2\n"},
        {"no then", {"10 IF 1=1 PRINT 1"}, "Expected THEN : IF 1=1 PRINT 1\n"},
        {"no to", {"10 FOR I=1 2"}, "Expected TO : FOR I=1 2\n"},
        {"assignment without =", {"10 A 1"}, "Expected = ; or somesuch : A 1\n"},
        {"for without =", {"10 FOR I 1 TO 2"}, "Expected = ; or somesuch : FOR I 1 TO 2\n"},
        {"for on a number", {"10 FOR 1=1 TO 2"}, "Not a variable : FOR 1=1 TO 2\n"},
        {"input of a number", {"10 INPUT 5"}, "Not a variable : INPUT 5\n"},
        {"prompt without separator", {"10 INPUT \"p\" X"}, "Unbalanced parens : INPUT \"p\" X\n"},
        {"label typed with zeros", {"010 PRINT 1", "20 GOTO 10"}, "1.000000\nUndefined label : GOTO 10\n"},
        {"gosub nowhere", {"10 GOSUB 99"}, "Undefined label : GOSUB 99\n"},
        {"next without for", {"10 A=5", "20 NEXT", "30 A=6"}, "NEXT without FOR : NEXT\n"},
        {"return without gosub", {"10 RETURN"}, "RETURN without GOSUB : RETURN\n"},
        {"unclosed string", {"10 PRINT \"abc", "20 PRINT 2"}, "Unbalanced parens : PRINT \"abc\n"},
        {"anim value list with a comma", {"10 ANIM PLAY 1,2"}, "Syntax error : ANIM PLAY 1,2\n"},
    };
    for (const Case& c : cases) {
        Outcome run = RunLines(c.program);
        EXPECT_EQ(run.all, c.printed) << c.name;
    }
    // A was last set by the NEXT case; the cases after it do not assign to it, so they can follow
    // without spoiling this check.
    EXPECT_EQ(Var('A'), 5);  // nothing ran after the NEXT

    Lines fors;
    for (int i = 1; i <= 26; i++)
        fors.push_back(std::to_string(i * 10) + " FOR I=1 TO 2");
    EXPECT_EQ(RunLines(fors).all, "Too many nested FOR loops : FOR I=1 TO 2\n");
    EXPECT_EQ(basic_State.forDepth, 25);
    // Each GOSUB jumps back to the start without a RETURN. 24 return places fit, and the next call
    // fails.
    EXPECT_EQ(RunLines({"10 C=C+1", "20 GOSUB 10"}).all, "Too many nested GOSUBs : GOSUB 10\n");
    EXPECT_EQ(basic_State.gosubDepth, 24);
}

TEST_F(BasicRunTest, LabelErrorsPrintTheScannedLineAndTheRunGoesOn)
{
    // Line numbers past the int range are held at it.
    Enter({"12345678901 PRINT 2", "12345678902 GOTO 5"});
    // Both numbers are held at 2147483647, so the second line replaces the first; the stored text
    // keeps the digits as typed.
    EXPECT_EQ(Stored(), Lines{"12345678902 GOTO 5"});
    // Both labels are cut to 1234567890.
    Outcome run = RunLines({"5 PRINT 0", "1234567890 PRINT 1", "12345678901 GOTO 5"}, 4);
    // rfind from position 0 tests for a prefix: the label scan reports before the first step runs.
    // That is also why the message is in run.all but not in the steps. The GOTO loops for ever, so
    // the run is limited to four steps.
    EXPECT_EQ(run.all.rfind("Duplicate label :12345678901 GOTO 5\n", 0), 0u) << run.all;
    EXPECT_EQ(run.steps, (Steps{"0.000000\n", "1.000000\n", "0.000000\n", "1.000000\n"}));
}

// A colon does not separate statements. Where a statement should start it is a syntax error, and
// the report quotes from the colon on, which gives the two colons in a row. In code that is being
// skipped, such as a loop not entered or a branch not taken, it is passed over without an error.
TEST_F(BasicRunTest, CharactersThatStartNoTokenEndOrAreSteppedOver)
{
    struct Case {
        const char* name;
        Lines program;
        const char* printed;
    } cases[] = {
        {"as a statement", {"10 PRINT 1 :PRINT 2", "20 PRINT 3"}, "1.000000\nSyntax error ::PRINT 2\n"},
        {"inside a number", {"10 PRINT 1:PRINT 2"}, "1.000000\n"},  // a number runs on to a delimiter
        {"a point", {"10 .5"}, "Syntax error : .5\n"},
        {"in a skipped loop", {"10 FOR I=2 TO 1", "20 X=1:Y", "30 NEXT", "40 PRINT 9"}, "9.000000\n"},
        {"in a false branch", {"10 IF 1=2 THEN A:B ELSE PRINT 5"}, "5.000000\n"},
        {"after else", {"10 IF 1=1 THEN PRINT 4 ELSE x:y", "20 PRINT 6"}, "4.000000\n6.000000\n"},
        {"a carriage return", {"10 \rPRINT 2"}, "Syntax error : \nPRINT 2\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunLines(c.program).all, c.printed) << c.name;
}

TEST_F(BasicRunTest, AJumpEndsItsThenBranch)
{
    struct Case {
        const char* name;
        Lines program;
        const char* printed;
    } cases[] = {
        {"goto", {"10 IF 1=1 THEN GOTO 30 ELSE PRINT 1", "20 PRINT 2", "30 PRINT 3"}, "3.000000\n"},
        {"gosub comes back to an else", {"10 IF 1=1 THEN GOSUB 100 ELSE PRINT 2", "20 END", "100 PRINT 1", "110 RETURN"},
         "1.000000\n"},
        {"a looping next", {"10 FOR I=1 TO 2", "20 PRINT I", "30 IF 1=1 THEN NEXT ELSE PRINT 7", "40 PRINT 8"},
         "1.000000\n2.000000\n8.000000\n"},
        {"print leaves its else", {"10 IF 1=1 THEN PRINT 1 ELSE PRINT 2"}, "1.000000\n"},
        {"system leaves its else", {"10 IF 1=1 THEN SYSTEM \"echo\" ELSE PRINT 2"}, ""},
        {"sprint leaves its else", {"10 IF 1=1 THEN SPRINT 1 2 3 \"s\" ELSE PRINT 2"}, ""},
        {"rem keeps to its line", {"10 IF 1=1 THEN REM x", "20 PRINT 2"}, "2.000000\n"},
        {"the branch goes on after its gosub", {"10 IF 1=1 THEN GOSUB 100 GOSUB 100 ELSE PRINT 2", "20 END",
                                                "100 PRINT 1", "110 RETURN"},
         "1.000000\n1.000000\n"},
        // Met as a statement anywhere else, ELSE does nothing.
        {"an else on its own", {"10 ELSE PRINT 1", "20 PRINT 2"}, "1.000000\n2.000000\n"},
        {"an else after the else branch", {"10 IF 1=2 THEN PRINT 1 ELSE PRINT 2 ELSE PRINT 3"},
         "2.000000\n3.000000\n"},
        {"a gosub outside a branch", {"10 GOSUB 100 ELSE PRINT 2", "20 END", "100 PRINT 1", "110 RETURN"},
         "1.000000\n2.000000\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunLines(c.program).all, c.printed) << c.name;

    // A branch that jumps to its own line runs for ever, a step at a time.
    basic_StepCapForTesting = 50;
    // Neither line yields, so without the cap the first step would not return. More than 100
    // passes in 20 steps means that a step goes round more than five times on average.
    Outcome run = RunLines({"10 C=C+1", "20 IF 1=1 THEN GOTO 10"}, 20);
    EXPECT_EQ(run.steps.size(), 20u);
    EXPECT_GT(Var('C'), 100);
}

TEST_F(BasicRunTest, SystemRunsConsoleCommands)
{
    // Index 0 is A. SYSTEM builds its command line as PRINT builds its text: the semicolon joins b
    // and c into one argument, and the comma leaves blanks that set it apart from 3.000000. The
    // second number in the recorded pairs is the argument read as an integer, 0 for bc.
    basic_State.variables[0] = 3;
    Outcome run = RunLines({"10 SYSTEM \"echo \";A,\"b\";\"c\"", "20 SYSTEM \"echo\"", "30 SYSTEM \"10 PRINT\""});
    EXPECT_EQ(g_recorded.calls, (std::vector<std::string>{"echo 3.000000=3 bc=0", "echo "}));
    EXPECT_EQ(run.all, "[10] unknown command\n");  // a numbered line is no command while the program runs
    EXPECT_EQ(Stored().size(), 3u);

    // The program text stays while commands replace the program under it.
    run = RunLines({"10 PRINT 1", "20 SYSTEM \"save p\"", "30 SYSTEM \"new\"", "40 SYSTEM \"load p\"",
                    "50 SYSTEM \"list 40\"", "60 PRINT 2"});
    EXPECT_EQ(run.all, "1.000000\nwrote 97 bytes to " + CardFile("P.QVK") +
                           "\nSaved 97 bytes to P.QVK on card 0\n40 SYSTEM \"load p\"\n50 SYSTEM \"list 40\"\n"
                           "60 PRINT 2\n2.000000\n");
    EXPECT_EQ(Stored().size(), 6u);

    // run starts the program afresh after the statement.
    std::memset(basic_State.variables, 0, sizeof basic_State.variables);
    run = RunLines({"10 A=A+1", "20 IF A<3 THEN SYSTEM \"run\" ELSE PRINT 8", "30 PRINT A"});
    EXPECT_EQ(run.all, "8.000000\n3.000000\n");
}

TEST_F(BasicRunTest, KeysAndThePad)
{
    // A key named by a string gives the table's value as it is, 0x80 as 128, and only the first
    // character counts. A key named by a number gives just 1 or 0, so the 5 at 65 reads as 1. 300
    // and -212 would both become 44 if cut to a byte and must read 0. Character 0xE9 must index as
    // 233, not as a negative number.
    App().keyHeld['a'] = 0x80;
    App().keyHeld[65] = 5;
    App().keyHeld[44] = 1;  // 300 would wrap onto it
    App().keyHeld[0xE9] = 1;
    App().keyPressed['q'] = 1;
    // Only button 3 is held. 35 and -29 would both become 3 if the shift count were taken modulo
    // 32, so they must read 0; 3.9 is cut to 3.
    pad_State.held[0] = 1u << 3;
    struct Case {
        const char* statement;
        float z;
    } cases[] = {
        {"KEYHELD \"a\"", 128},   {"KEYHELD \"abc\"", 128}, {"KEYHELD 65", 1},       {"KEYHELD 66", 0},
        {"KEYHELD 300", 0},       {"KEYHELD -212", 0},      {"KEYHELD \"\xe9\"", 1},  {"KEYHELD 1e30", 0},
        {"KEYPRESS \"q\"", 1},    {"KEYPRESS 113", 1},      {"KEYPRESS \"a\"", 0},   {"JOYPAD 3", 1},
        {"JOYPAD 3.9", 1},        {"JOYPAD 4", 0},          {"JOYPAD 35", 0},        {"JOYPAD -29", 0},
        {"JOYPAD 0/0", 0},
    };
    for (const Case& c : cases) {
        // The statements leave their result in Z. Starting from -1 tells a stored 0 apart from
        // nothing stored.
        basic_State.variables['Z' - 'A'] = -1;
        Outcome run = RunLines({std::string("10 ") + c.statement});
        EXPECT_EQ(Var('Z'), c.z) << c.statement;
        EXPECT_EQ(run.all, "") << c.statement;
    }
}

// ANIM passes its word as the first argument and at most 8 in all; with PLAY and seven numbers the
// list is full, and the call after the comma passes the same eight again. NODE passes at most 16
// values. A negative value is written as (0-2.5), since a bare minus would continue the expression
// before it. SPRINT lays out its text as PRINT does, so the comma after HI adds six blanks, and a
// separator at the end prevents the call.
TEST_F(BasicRunTest, AnimNodeAndSprintReachTheGame)
{
    struct Case {
        const char* statement;
        std::vector<std::string> calls;
    } cases[] = {
        {"ANIM PLAY 1 2 3", {"anim 4: play=0 1=1 2=2 3=3"}},
        {"ANIM PLAY 1.9 (0-2.5)", {"anim 3: play=0 1=1 -2=-2"}},
        {"ANIM PLAY 1 2 3 4 5 6 7 8", {"anim 8: play=0 1=1 2=2 3=3 4=4 5=5 6=6 7=7"}},
        {"ANIM PLAY 1 2 3 4 5 6 7,PLAY 8",
         {"anim 8: play=0 1=1 2=2 3=3 4=4 5=5 6=6 7=7", "anim 8: play=0 1=1 2=2 3=3 4=4 5=5 6=6 7=7"}},
        {"ANIM PLAY 1 2 3 4 5", {"anim 6: play=0 1=1 2=2 3=3 4=4 5=5"}},
        {"ANIM FOO", {}},
        {"NODE 1 2 0.5", {"node 3: 1 2 0.5"}},
        {"NODE", {"node 0:"}},
        {"NODE 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18", {"node 16: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"}},
        {"SPRINT 10 20 2 \"HI\",1", {"sprint 10 20 2 7fffffff [HI      1.000000\n]"}},
        {"SPRINT 1 2 3 \"A\";", {}},
    };
    for (const Case& c : cases) {
        g_recorded.calls.clear();
        RunLines({std::string("10 ") + c.statement});
        EXPECT_EQ(g_recorded.calls, c.calls) << c.statement;
    }
    // The node command takes any float a program gives it.
    const float wild[3] = {1e30f, std::nanf(""), -1e30f};
    // This calls the game's own command and not the recorder. Growing the count brings in the huge
    // value, then NaN, then the huge negative one.
    for (int32_t count = 1; count <= 3; count++)
        EXPECT_EQ(model_NodeCommand(count, wild), 0);
    // SPRINT ends the step, as PRINT does.
    Outcome run = RunLines({"10 SPRINT 0 0 1 \"x\"", "20 PRINT 1"});
    EXPECT_EQ(run.steps, (Steps{"", "1.000000\n", ""}));
}

// LINE with two values prints its usage and adds nothing, and CIRCLE with two is dropped silently.
// A missing last value becomes 0. POINT stores a size of 1 by 1 before its third value, CIRCLE
// stores its radius twice, and fractions are cut, so 8.7 gives 8.
TEST_F(BasicRunTest, ShapesGoOnTheDrawList)
{
    Outcome run = RunLines({"10 LINE 10 20 30 40", "20 LINE 10 20 30 40 7", "30 LINE 10 20", "40 POINT 5 6 3",
                        "50 CIRCLE 0 0 8.7", "60 MOVE (0-3) 4", "70 CIRCLE 1 2"});
    EXPECT_EQ(run.all, "line x1 y1 x2 y2 clut\nline x1 y1 x2 y2\n");
    std::vector<std::vector<int32_t>> entries;
    for (auto* e = (DrawListEntry*)drawlist_List.head; e; e = e->next) {
        std::vector<int32_t> row = {e->kind};
        // A move entry is compared on its first three values, the other kinds on five.
        row.insert(row.end(), e->values, e->values + (e->kind == DRAWLIST_MOVE ? 3 : 5));
        entries.push_back(row);
    }
    EXPECT_EQ(entries, (std::vector<std::vector<int32_t>>{{1, 10, 20, 30, 40, 0},
                                                           {1, 10, 20, 30, 40, 7},
                                                           {2, 5, 6, 1, 1, 3},
                                                           {4, 0, 0, 8, 8, 0},
                                                           {5, -3, 4, 0}}));
}

} // namespace
} // namespace basictest
