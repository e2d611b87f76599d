// The console's BASIC: the program store, the token reader and expressions,
// the statements and the runner that the debug console drives.
#pragma once

#include "console.h"

#include <cstdint>

constexpr int BASIC_LINES = 256;
constexpr int BASIC_LINE_MAX = 254;  // characters of one stored line
constexpr int BASIC_TOKEN_BYTES = 96;
constexpr int BASIC_VARIABLES = 26;
constexpr int BASIC_LABELS = 256;
constexpr int BASIC_LABEL_CHARS = 10;
constexpr int BASIC_FOR_DEPTH = 25;
constexpr int BASIC_GOSUB_DEPTH = 24;
constexpr int BASIC_TEXT_MAX = 255;  // SYSTEM and SPRINT texts, error lines

// One slot of the program table; an empty slot (null text) ends the program.
struct BasicLine {
    int32_t number;
    char* text;  // the whole line as typed, number included
};
extern BasicLine basic_Program[BASIC_LINES];

// Token kinds.
enum : int32_t {
    BASIC_NONE = 0,
    BASIC_DELIMITER = 1,
    BASIC_VARIABLE = 2,
    BASIC_NUMBER = 3,
    BASIC_KEYWORD = 4,
    BASIC_STRING = 6,
};

// Keyword codes, and the two codes that no word has (9, 10).
enum : int32_t {
    BASIC_PRINT = 1,
    BASIC_INPUT = 2,
    BASIC_IF = 3,
    BASIC_THEN = 4,
    BASIC_FOR = 5,
    BASIC_NEXT = 6,
    BASIC_TO = 7,
    BASIC_GOTO = 8,
    BASIC_EOL = 9,
    BASIC_FINISHED = 10,
    BASIC_GOSUB = 11,
    BASIC_RETURN = 12,
    BASIC_END = 13,
    BASIC_ELSE = 14,
    BASIC_STEP = 15,
    BASIC_REM = 16,
    BASIC_CYCLE = 17,
    BASIC_SYSTEM = 18,
    BASIC_ANIM = 19,
    BASIC_PLAY = 20,
    BASIC_NODE = 21,
    BASIC_LINE = 22,
    BASIC_POINT = 23,
    BASIC_CIRCLE = 24,
    BASIC_MOVE = 25,
    BASIC_SPRINT = 26,
    BASIC_KEYHELD = 27,
    BASIC_KEYPRESS = 28,
    BASIC_JOYPAD = 29,
};

struct BasicToken {
    char text[BASIC_TOKEN_BYTES];  // at most 95 characters
    int32_t kind;
    int32_t code;  // keyword code, 0 for every other token
};

// 21 bytes: the lower-case word NUL-padded to 20, then its code.
struct BasicKeyword {
    char name[20];
    uint8_t code;
};
static_assert(sizeof(BasicKeyword) == 21, "keyword records are 21 bytes");
// 27 keywords, then a record with an empty name.
extern const BasicKeyword basic_Keywords[28];

struct BasicLabel {
    char name[BASIC_LABEL_CHARS + 1];  // the line number as written; empty: free
    const char* position;              // just after the number
};

struct BasicForEntry {
    float variable;  // index 0..25, A to Z
    float limit;
    float step;
    const char* position;  // where the loop body begins
};

struct BasicState {
    char* text;                  // the joined program text (or the last save's buffer)
    const char* position;        // reading position
    const char* statementStart;  // where the statement in progress began
    const char* tokenStart;      // where the current token began, for a put-back
    int32_t stop;
    int32_t yield;
    BasicToken token;
    float variables[BASIC_VARIABLES];  // A to Z, kept from one run to the next
    BasicLabel labels[BASIC_LABELS];
    BasicForEntry forStack[BASIC_FOR_DEPTH];
    int32_t forDepth;
    const char* gosubStack[BASIC_GOSUB_DEPTH];
    int32_t gosubDepth;
};
extern BasicState basic_State;

// The 15 error messages, by number.
extern const char* const basic_ErrorMessages[15];

// ---- the program store --------------------------------------------------------
void basic_New();
void basic_EnterLine(const char* line);
void basic_List(int32_t from, int32_t to);
void basic_Free();
void basic_Save(const char* name, int32_t card);
void basic_Load(const char* name, int32_t card);
// The card file name of a program: up to 8 characters of the name before
// its first '.', upper-cased, then ".QVK" (out holds 13 bytes).
void basic_FileName(const char* name, char* out);
// A decimal number as the C string-to-integer conversion reads it (leading
// white space, a sign, digits), held at the int range instead of overflowing.
int32_t basic_ParseInt(const char* text);

// ---- tokens, expressions and errors --------------------------------------------
int32_t basic_NextToken();
void basic_PutBack();
void basic_GetExp(float* value);
void basic_EvalExpression(float* value);
void basic_EvalTerm(float* value);
void basic_EvalUnary(float* value);
void basic_EvalPrimary(float* value);
void basic_ApplyOperator(char op, float* left, float right);
void basic_Error(int32_t number);
// The older factor without the "^" loop, the variable reader, the sign, the
// keyword lookup and the character tests; the reader above has its own.
void basic_EvalSignedPrimary(float* value);
float basic_FindVariable(const char* name);
float basic_ApplySign(char op, float value);
int32_t basic_LookUpKeyword(const char* word);
int32_t basic_IsDelimiter(char c);
int32_t basic_IsBlank(char c);
// Float to integer toward zero: NaN gives 0, values past the range stop at it.
int32_t basic_ToInt(float value);

// ---- statements and the runner --------------------------------------------------
void basic_Prepare();
// 1 while the program still runs, 0 when it has ended.
int32_t basic_Step();
void basic_Statement();
// The statements one by one, the label scan and search and both stacks.
void basic_Assign();
void basic_Print();
void basic_System();
void basic_Input();
void basic_If();
void basic_For();
void basic_Next();
void basic_Goto();
void basic_Gosub();
void basic_Return();
void basic_Cycle();
void basic_Anim();
void basic_Node();
void basic_KeyHeld();
void basic_KeyPress();
void basic_Joypad();
void basic_ScanLabels();
BasicLabel* basic_FindLabel(const char* name);
BasicLabel* basic_FreeLabel();
int32_t basic_PushFor(const BasicForEntry* entry);
int32_t basic_PopFor(BasicForEntry* entry);
int32_t basic_PushGosub(const char* position);
const char* basic_PopGosub();

// The calls into the game that the statements make; tests put recorders here.
struct BasicHostCalls {
    ConsoleHandler anim;                                  // anim_ConsoleCommand
    int32_t (*node)(int32_t count, const float* values);  // model_NodeCommand
    void (*sprint)(float x, float y, float scale, uint32_t colour, const char* text);  // dbgtext_Printf
};
extern BasicHostCalls basic_HostCalls;
void basic_DefaultHostCalls();

// Test seams: statements per step before the step returns (0: no cap), and
// the number of coming program-store allocations that fail.
extern int32_t basic_StepCapForTesting;
extern int32_t basic_FailAllocationsForTesting;
