// The token reader, expressions and the error report.
#include "basic_fixture.h"

#include <cmath>
#include <limits>

namespace basictest {
namespace {

// Points the interpreter's reader at a text of the test's choosing, with no stored program. The
// expression tests build on it too.
class BasicTokenTest : public BasicTest {
protected:
    std::string text;
    // The state keeps raw pointers into the text, so it is copied to a member that outlives the
    // call. Errors quote from statementStart, and stop is cleared so that an earlier error does
    // not show in the next check.
    void Read(const std::string& t)
    {
        text = t;
        basic_State.position = text.c_str();
        basic_State.statementStart = text.c_str();
        basic_State.stop = 0;
    }
    size_t Offset() const { return (size_t)(basic_State.position - text.c_str()); }
};

// The last column is the offset where the next read starts. Blanks before a token count: two
// blanks and GoTo give 6. A string loses its quotes in the text but not in the offset, so \"hi
// there\" gives 8 + 2 = 10. A carriage return cuts a string short and is itself consumed, hence 4.
// A character that starts no token, such as a colon, leaves the position where it was.
TEST_F(BasicTokenTest, KindsCodesTextsAndWhereReadingGoesOn)
{
    struct Case {
        std::string input;
        int32_t kind, code;
        std::string text;
        size_t after;
    } cases[] = {
        {"print", BASIC_KEYWORD, BASIC_PRINT, "print", 5},
        {"PRINT 1", BASIC_KEYWORD, BASIC_PRINT, "print", 5},
        {" \tGoTo", BASIC_KEYWORD, BASIC_GOTO, "goto", 6},
        {"Apple=1", BASIC_VARIABLE, 0, "apple", 5},
        {"elsewhere", BASIC_VARIABLE, 0, "elsewhere", 9},
        {"print\"x\"", BASIC_VARIABLE, 0, "print\"x\"", 8},  // a quote does not end a word
        {"a1:b(", BASIC_VARIABLE, 0, "a1:b", 4},
        {"12.5e3x+1", BASIC_NUMBER, 0, "12.5e3x", 7},
        {"010", BASIC_NUMBER, 0, "010", 3},
        {"\"hi there\";", BASIC_STRING, 0, "hi there", 10},
        {"\"ab\rcd\"", BASIC_STRING, 0, "ab", 4},
        {"\"\"", BASIC_STRING, 0, "", 2},
        {"\nX", BASIC_DELIMITER, BASIC_EOL, "\n", 1},
        {"", BASIC_DELIMITER, BASIC_FINISHED, "", 0},
        {"\xff" "10", BASIC_DELIMITER, BASIC_FINISHED, "", 0},
        {"<>", BASIC_DELIMITER, 0, "<", 1},
        {"%", BASIC_DELIMITER, 0, "%", 1},
        {":PRINT", BASIC_NONE, 0, "", 0},
        {".5", BASIC_NONE, 0, "", 0},
    };
    for (const Case& c : cases) {
        Read(c.input);
        EXPECT_EQ(basic_NextToken(), c.kind) << c.input;
        EXPECT_EQ(basic_State.token.kind, c.kind) << c.input;
        EXPECT_EQ(basic_State.token.code, c.code) << c.input;
        EXPECT_EQ(std::string(basic_State.token.text), c.text) << c.input;
        EXPECT_EQ(Offset(), c.after) << c.input;
        EXPECT_EQ(basic_State.stop, 0) << c.input;
    }
}

TEST_F(BasicTokenTest, TheKeywordTableInItsOrder)
{
    // The codes do not follow the table's order: else has 14 between then and goto, and 9 and 10
    // belong to no keyword here.
    const std::pair<const char*, int> expect[27] = {
        {"print", 1},  {"input", 2},  {"if", 3},     {"then", 4},      {"else", 14},   {"goto", 8},
        {"for", 5},    {"next", 6},   {"to", 7},     {"gosub", 11},    {"return", 12}, {"end", 13},
        {"step", 15},  {"rem", 16},   {"cycle", 17}, {"system", 18},   {"anim", 19},   {"play", 20},
        {"node", 21},  {"line", 22},  {"point", 23}, {"circle", 24},   {"move", 25},   {"sprint", 26},
        {"keyheld", 27}, {"keypress", 28}, {"joypad", 29}};
    for (int i = 0; i < 27; i++) {
        EXPECT_STREQ(basic_Keywords[i].name, expect[i].first) << i;
        EXPECT_EQ(basic_Keywords[i].code, expect[i].second) << i;
        // Upper case input shows that the reader and the look-up both ignore case.
        std::string upper = expect[i].first;
        for (char& ch : upper)
            ch = (char)std::toupper(ch);
        Read(upper + " ");
        basic_NextToken();
        EXPECT_EQ(basic_State.token.kind, BASIC_KEYWORD) << upper;
        EXPECT_EQ(basic_State.token.code, expect[i].second) << upper;
        EXPECT_EQ(basic_LookUpKeyword(upper.c_str()), expect[i].second) << upper;
    }
    // An empty name in row 27 closes the table. The look-up compares whole words, so printer,
    // which merely starts with print, gives 0.
    EXPECT_EQ(basic_Keywords[27].name[0], 0);
    EXPECT_EQ(basic_LookUpKeyword("printer"), 0);
}

// The token's text holds at most 95 characters, but the reader passes over the whole token.
// Put-back must therefore go by the length read and not by the stored text: 200 letters are kept
// as 95, read up to offset 200 and put back to 0.
TEST_F(BasicTokenTest, LongTokensAreCutAndPutBackWhole)
{
    for (std::string input : {std::string(200, 'w'), std::string(120, '7'), "\"" + std::string(150, 's') + "\""}) {
        Read(input + "+");
        basic_NextToken();
        EXPECT_EQ(std::strlen(basic_State.token.text), 95u) << input.size();
        EXPECT_EQ(Offset(), input.size()) << input.size();
        basic_PutBack();
        EXPECT_EQ(Offset(), 0u) << input.size();
    }
    // Put-back of the end of a line and of the end of the program.
    Read("  \n");
    // The line end is read, put back and read again. The end of the program consumes nothing, so
    // putting it back leaves the offset at 3, just past the two blanks and the line end.
    basic_NextToken();
    basic_PutBack();
    basic_NextToken();
    EXPECT_EQ(basic_State.token.code, BASIC_EOL);
    basic_NextToken();
    EXPECT_EQ(basic_State.token.code, BASIC_FINISHED);
    basic_PutBack();
    EXPECT_EQ(Offset(), 3u);
}

TEST_F(BasicTokenTest, AnUnclosedStringIsUnbalanced)
{
    for (const char* input : {"\"abc\nPRINT", "\"abc"}) {
        Read(std::string("10 PRINT ") + input);
        // The two reads take 10 and PRINT, so the third meets the open quote. The report quotes
        // from the start of the text to the line's end and adds a line end of its own, so both
        // inputs print the same.
        basic_NextToken();
        basic_NextToken();
        Mark mark = Here();
        basic_NextToken();
        EXPECT_EQ(Since(mark), "Unbalanced parens :10 PRINT \"abc\n") << input;
        EXPECT_EQ(basic_State.stop, 1);
    }
}

// Evaluates a single expression and looks at the value, the console text and the reader's position
// together.
class BasicExpressionTest : public BasicTokenTest {
protected:
    // The value of the expression, the message printed, and whether the end
    // of the line was left for the next read.
    float Eval(const std::string& expr, std::string* printed = nullptr, bool* leftLineEnd = nullptr)
    {
        Read(expr + "\n");
        Mark mark = Here();
        // A value that no case expects, so a result that was not stored is noticed.
        float v = -12345;
        basic_GetExp(&v);
        if (printed)
            *printed = Since(mark);
        // The evaluator reads one token too far to learn that the expression is over and must give
        // it back, or the statement after it would lose its line end.
        if (leftLineEnd) {
            basic_NextToken();
            *leftLineEnd = basic_State.token.code == BASIC_EOL;
        }
        return v;
    }
};

// Powers group from the right, so 2^3^2 is 2^9 = 512, while a sign binds tighter than a power, so
// -2^2 is 4. A fractional exponent counts up to the next whole number of factors: 2^2.5 is 2*2*2 =
// 8 and 2^1.0001 is 4. An exponent of 0 gives 1, but a negative one still leaves one factor, so
// 2^-1 is 2. In 1e-3 the number ends before the minus, which leaves 1 - 3 = -2.
TEST_F(BasicExpressionTest, ValuesPrecedenceAndTheQuirksOfPowers)
{
    // Names count by their first letter alone: apple+Apple is 3 + 3, and prints, being no keyword,
    // reads P.
    basic_State.variables['A' - 'A'] = 3;
    basic_State.variables['P' - 'A'] = 7;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* expr;
        float value;
    } cases[] = {
        {"2+3*4", 14},      {"(2+3)*4", 20},    {"10-2-3", 5},       {"8/2/2", 2},       {"2^3^2", 512},
        {"-2^2", 4},        {"-2^3", -8},       {"2^0", 1},          {"2^0.5", 2},       {"2^2.5", 8},
        {"2^-1", 2},        {"2^1.0001", 4},    {"3^2*2", 18},       {"2*3^2", 18},      {"2^3+1", 9},
        {"7%3", 0},         {"5+7%3", 5},       {"1.5e3", 1500},     {"1e-3", -2},       {"2*-3", -6},
        {"+4", 4},          {"-(1+2)", -3},     {"((((1))))", 1},    {"apple+Apple", 6}, {"prints", 7},
        {"1/0", inf},       {"-1/0", -inf},     {"0.5^2", 0.25f},    {"-1^3", -1},       {"-1^4", 1},
        {"1^1e30", 1},      {"2^1e30", inf},    {"0.5^1e30", 0},     {"-2^1e9", -inf},   {"2^(0/0)", 2},
        {"12abc", 12},
    };
    for (const Case& c : cases) {
        std::string printed;
        bool left = false;
        float v = Eval(c.expr, &printed, &left);
        EXPECT_EQ(v, c.value) << c.expr;
        EXPECT_EQ(printed, "") << c.expr;
        EXPECT_TRUE(left) << c.expr;
    }
    // NaN is unequal even to itself, so it cannot stand in the table above.
    EXPECT_TRUE(std::isnan(Eval("0/0")));
}

TEST_F(BasicExpressionTest, ErrorsOfExpressions)
{
    struct Case {
        const char* expr;
        const char* message;
    } cases[] = {
        {"(1+2", "Unbalanced parens"}, {"1+", "Syntax error"},     {"*2", "Syntax error"},
        {"1+:", "Syntax error"},       {"then", "Syntax error"},  {"\"s\"", "Syntax error"},
        {"(1+", "Syntax error"},
    };
    for (const Case& c : cases) {
        std::string printed;
        Eval(c.expr, &printed);
        EXPECT_EQ(printed, std::string(c.message) + " :" + c.expr + "\n") << c.expr;
        EXPECT_EQ(basic_State.stop, 1) << c.expr;
    }
    // Set by hand because Eval would append a line end, and these texts must end where they do. An
    // empty string literal counts as no expression too, since its token has no text.
    for (const char* empty : {"", ":", "\"\""}) {
        text = empty;
        basic_State.position = basic_State.statementStart = text.c_str();
        basic_State.stop = 0;
        Mark mark = Here();
        float v;
        basic_GetExp(&v);
        EXPECT_EQ(Since(mark), "No expression present :" + text + "\n") << empty;
    }
}

TEST_F(BasicTokenTest, EveryErrorPrintsItsMessageAndTheStatement)
{
    const char* messages[15] = {"Syntax error",       "Unbalanced parens",       "No expression present",
                                "Expected = ; or somesuch", "Not a variable",    "Lable table full",
                                "Duplicate label",    "Undefined label",         "Expected THEN",
                                "Expected TO",        "Too many nested FOR loops", "NEXT without FOR",
                                "Too many nested GOSUBs", "RETURN without GOSUB", "Unexpected STEP"};
    for (int i = 0; i < 15; i++) {
        Read(" 20 A=1\n30 B=2\n");
        Mark mark = Here();
        basic_Error(i);
        EXPECT_EQ(Since(mark), std::string(messages[i]) + " : 20 A=1\n") << i;
        EXPECT_EQ(basic_State.stop, 1);
    }
    // A statement of 400 characters must be cut: no unbroken run of 256 may reach the console.
    Read(std::string(400, 'q'));
    Mark mark = Here();
    basic_Error(0);
    EXPECT_EQ(Since(mark).find(std::string(256, 'q')), std::string::npos);
}

// Needs no console, hence no fixture. A plain C++ cast of NaN or of a float outside the int range
// is undefined, so the conversion has to settle these cases itself: NaN gives 0, too large or too
// small stops at the limit, and the rest is cut towards zero, so -2.9 gives -2.
TEST(BasicNumberTest, ConversionsHoldAtTheIntRange)
{
    struct FloatCase {
        float value;
        int32_t expect;
    } floats[] = {{std::nanf(""), 0},      {3e9f, INT32_MAX},  {-3e9f, INT32_MIN}, {2.9f, 2},
                  {-2.9f, -2},             {-2147483648.0f, INT32_MIN},
                  {std::numeric_limits<float>::infinity(), INT32_MAX}};
    for (const FloatCase& c : floats)
        EXPECT_EQ(basic_ToInt(c.value), c.expect) << c.value;
    // Parsing skips blanks, takes one sign and stops at the first character that is no digit.
    // 2147483648 is one past the range and is held at 2147483647; text without digits gives 0.
    struct TextCase {
        const char* text;
        int32_t expect;
    } texts[] = {{"99999999999 PRINT", INT32_MAX}, {"-99999999999", INT32_MIN}, {" \t+12x", 12},
                 {"-5", -5},                       {"abc", 0},                  {"2147483647", INT32_MAX},
                 {"-2147483648", INT32_MIN},       {"2147483648", INT32_MAX},   {"", 0}};
    for (const TextCase& c : texts)
        EXPECT_EQ(basic_ParseInt(c.text), c.expect) << c.text;
}

} // namespace
} // namespace basictest
