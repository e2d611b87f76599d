/*
 * Stores, saves and runs small BASIC programs typed as numbered lines. basic_Prepare joins the
 * stored lines into one text and records where each line number stands; basic_Step then runs
 * statements from that text until one yields or the program ends, so it must come second. Scanner,
 * expressions and statements share one state: basic_NextToken leaves the current token there and
 * moves the reading position, and basic_PutBack undoes the last read. An error prints a message
 * and sets stop, which callers test after a read before they go on. Output leaves through the
 * console, the draw list and a table of replaceable host calls.
 */
#include "tools/basic.h"

#include "anim.h"
#include "console.h"
#include "host/dbgtext.h"
#include "host/pad.h"
#include "model.h"
#include "tools/drawlist.h"
#include "wHook.h"
#include "win32/IO.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Sorted by line number and filled from the front, so the first entry without text ends the
// program. Each text is a malloc copy owned by its entry and still begins with its number.
BasicLine basic_Program[BASIC_LINES];
BasicState basic_State;
// Above 0, this makes basic_Step return after so many passes, even in a program that never yields.
// 0 means no limit.
int32_t basic_StepCapForTesting = 0;
// The number of coming allocations that shall fail; each failure counts it down.
int32_t basic_FailAllocationsForTesting = 0;

// The empty name at the end stops the search. A code must not be 0, because the scanner takes 0 to
// mean that the word is a variable.
const BasicKeyword basic_Keywords[28] = {
    {"print", BASIC_PRINT},     {"input", BASIC_INPUT},   {"if", BASIC_IF},
    {"then", BASIC_THEN},       {"else", BASIC_ELSE},     {"goto", BASIC_GOTO},
    {"for", BASIC_FOR},         {"next", BASIC_NEXT},     {"to", BASIC_TO},
    {"gosub", BASIC_GOSUB},     {"return", BASIC_RETURN}, {"end", BASIC_END},
    {"step", BASIC_STEP},       {"rem", BASIC_REM},       {"cycle", BASIC_CYCLE},
    {"system", BASIC_SYSTEM},   {"anim", BASIC_ANIM},     {"play", BASIC_PLAY},
    {"node", BASIC_NODE},       {"line", BASIC_LINE},     {"point", BASIC_POINT},
    {"circle", BASIC_CIRCLE},   {"move", BASIC_MOVE},     {"sprint", BASIC_SPRINT},
    {"keyheld", BASIC_KEYHELD}, {"keypress", BASIC_KEYPRESS}, {"joypad", BASIC_JOYPAD},
    {"", BASIC_END},
};

// The position in this list is the number given to basic_Error, so 8 prints "Expected THEN". New
// messages belong at the end, together with the range check in basic_Error.
const char* const basic_ErrorMessages[15] = {
    "Syntax error",
    "Unbalanced parens",
    "No expression present",
    "Expected = ; or somesuch",
    "Not a variable",
    "Lable table full",
    "Duplicate label",
    "Undefined label",
    "Expected THEN",
    "Expected TO",
    "Too many nested FOR loops",
    "NEXT without FOR",
    "Too many nested GOSUBs",
    "RETURN without GOSUB",
    "Unexpected STEP",
};

namespace {

BasicState& S = basic_State;

void SprintThroughDebugText(float x, float y, float scale, uint32_t colour, const char* text)
{
    // The text goes through "%s" so that a percent sign in a program's string is printed and not
    // read as a format.
    dbgtext_Printf(x, y, 0.0f, scale, colour, "%s", text);
}

// The text a run reads. It is the joined text until new, load or save,
// run by SYSTEM, take that away: then it stays until the run ends.
char* g_runText = nullptr;
// The text that a restart by SYSTEM replaced; freed when its statement ends.
char* g_retired = nullptr;
// True while basic_Step is inside its loop. FreeJoined looks at it to know that the run's text is
// still being read.
bool g_stepping = false;
// Set by every statement that moves the reading position elsewhere, so that
// a THEN branch ends there instead of reading on at the new place.
bool g_jumped = false;
// The THEN branches whose statements are running now.
int32_t g_thenDepth = 0;
// Per open GOSUB: whether it was called from a THEN branch.
bool g_gosubFromThen[BASIC_GOSUB_DEPTH] = {};
// Set by a RETURN into a THEN branch, until the line ends or the program
// jumps: the rest of that branch runs, and its ELSE skips the line as the
// branch would have.
bool g_resumedThen = false;

void* Allocate(size_t size)
{
    if (basic_FailAllocationsForTesting > 0) {
        basic_FailAllocationsForTesting--;
        return nullptr;
    }
    return std::malloc(size);
}

// Frees the interpreter's joined text; the text of a running statement
// stays until its run ends.
void FreeJoined()
{
    // Both pointers normally name the same block, so it is freed through only one of them. Outside
    // a step the run's text goes too, which ends a paused run: the next basic_Step finds no text
    // and returns 0.
    if (S.text && S.text != g_runText)
        std::free(S.text);
    S.text = nullptr;
    if (!g_stepping && g_runText) {
        std::free(g_runText);
        g_runText = nullptr;
    }
}

// Every stored line, each followed by a line feed, then a zero byte.
char* JoinLines(int32_t* size)
{
    // Starts at 1 for the closing zero. Two lines of 6 characters make 1 + 7 + 7 = 15 bytes, and
    // that size, zero included, is what basic_Save writes. The caller owns the buffer.
    size_t total = 1;
    for (const BasicLine& l : basic_Program) {
        if (!l.text)
            break;
        total += std::strlen(l.text) + 1;
    }
    char* buffer = (char*)Allocate(total);
    if (!buffer)
        return nullptr;
    char* out = buffer;
    for (const BasicLine& l : basic_Program) {
        if (!l.text)
            break;
        size_t n = std::strlen(l.text);
        std::memcpy(out, l.text, n);
        out += n;
        *out++ = '\n';
    }
    *out = 0;
    *size = (int32_t)total;
    return buffer;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

// The current token is the one-character delimiter c.
bool Is(char c)
{
    // The kind is compared as well, so a quoted ";" is not taken for a separator.
    return S.token.kind == BASIC_DELIMITER && S.token.text[0] == c && S.token.text[1] == 0;
}

bool IsSeparator()
{
    return Is(',') || Is(';');
}

int32_t Code()
{
    return S.token.code;
}

float& Variable(char letter)
{
    // There are 26 variables and case does not matter: 'c' and 'C' both give index 2. The caller
    // must have checked that it passes a letter.
    return S.variables[Upper(letter) - 'A'];
}

// A statement that reads the token after its end leaves an end of line or
// an ELSE for whoever reads on: the runner, or the THEN branch around it.
void LeaveEnding()
{
    // The end of the program needs no step back, because reading it does not move the position.
    if (Code() == BASIC_EOL || Code() == BASIC_ELSE)
        basic_PutBack();
}

// Moves to the line feed that ends the current line (or to the end).
void SkipToLineEnd()
{
    // Stops on the line feed and not behind it, so that the next read still reports the end of the
    // line.
    const char* p = S.position;
    while (*p && *p != '\n')
        p++;
    S.position = p;
}

// A token that no character starts leaves the position where it was; a loop
// that skips tokens steps over that character.
void StepOverNothing()
{
    if (S.token.kind == BASIC_NONE && *S.position)
        S.position++;
}

void Format(char* out, size_t size, float value)
{
    std::snprintf(out, size, "%f", (double)value);
}

// Appends to a text of at most BASIC_TEXT_MAX characters.
struct Text {
    char bytes[BASIC_TEXT_MAX + 1] = {};
    size_t length = 0;
    void add(const char* s)
    {
        // Characters beyond the limit are dropped without an error, and the text stays closed by a
        // zero.
        for (; *s && length < BASIC_TEXT_MAX; s++)
            bytes[length++] = *s;
        bytes[length] = 0;
    }
};

// The items of PRINT, SYSTEM and SPRINT: strings as they are, expressions
// with "%f". A "," pads to the next multiple of 8 (SYSTEM: one space), a
// ";" adds nothing, and another item must follow either. False on an error.
template <typename Emit>
bool ReadItems(bool padToEight, Emit emit)
{
    // Counts the characters put out so far, for the padding. After 5 characters a comma adds 3
    // spaces, after 8 it adds 8 more. Items are emitted as they are read, so those before an error
    // have already gone out.
    size_t count = 0;
    auto put = [&](const char* s) {
        count += std::strlen(s);
        emit(s);
    };
    for (;;) {
        basic_NextToken();
        if (S.stop)
            return false;
        if (S.token.kind == BASIC_STRING) {
            put(S.token.text);
        } else {
            // basic_GetExp reads its own first token, so the one looked at here has to go back.
            basic_PutBack();
            float v = 0;
            basic_GetExp(&v);
            if (S.stop)
                return false;
            char number[64];
            Format(number, sizeof number, v);
            put(number);
        }
        basic_NextToken();
        if (S.stop)
            return false;
        if (Is(',')) {
            if (padToEight) {
                char spaces[9] = "        ";
                spaces[8 - count % 8] = 0;
                put(spaces);
            } else {
                put(" ");
            }
        } else if (!Is(';')) {
            LeaveEnding();
            return true;
        }
    }
}

// Expressions separated by blanks up to the end of the line, at most `most`
// of them read when most > 0; the first `keep` are kept. -1 on an error.
int32_t ReadValues(float* values, int32_t keep, int32_t most)
{
    // Blanks alone separate the values, so an operator joins its neighbours: "1 -2" is the one
    // value -1, while "1 (-2)" is two. Values past keep are still evaluated, which moves the
    // position behind them.
    int32_t kept = 0;
    for (int32_t read = 0; most <= 0 || read < most; read++) {
        basic_NextToken();
        if (S.stop)
            return -1;
        if (Code() == BASIC_EOL || Code() == BASIC_FINISHED) {
            basic_PutBack();
            break;
        }
        basic_PutBack();
        float v = 0;
        basic_GetExp(&v);
        if (S.stop)
            return -1;
        if (kept < keep)
            values[kept++] = v;
    }
    return kept;
}

// Handler arguments as the console makes them: texts, integers and floats.
struct HandlerArgs {
    // Room for one word and 16 values. argv points into texts of the same object, so the arguments
    // are good only while it lives.
    char texts[17][16] = {};
    char* argv[17] = {};
    int32_t ints[17] = {};
    float floats[17] = {};
    int32_t argc = 0;
    void word(const char* w)
    {
        std::snprintf(texts[argc], sizeof texts[argc], "%s", w);
        argv[argc] = texts[argc];
        argc++;
    }
    void value(float v)
    {
        // A value of 2.7 is handed over as the integer 2, the float 2.7 and the text "2".
        ints[argc] = basic_ToInt(v);
        floats[argc] = v;
        std::snprintf(texts[argc], sizeof texts[argc], "%d", (int)ints[argc]);
        argv[argc] = texts[argc];
        argc++;
    }
};

void DrawListStatement(ConsoleHandler op)
{
    float values[16];
    // A limit of 0 reads to the end of the line, so the statement takes the rest of its line, and
    // the handler sees at most 16 values.
    int32_t n = ReadValues(values, 16, 0);
    if (n < 0)
        return;
    HandlerArgs args;
    for (int32_t i = 0; i < n; i++)
        args.value(values[i]);
    op(args.argc, args.argv, args.ints, args.floats);
}

void Rem()
{
    for (;;) {
        basic_NextToken();
        if (S.stop || Code() == BASIC_FINISHED)
            return;
        if (Code() == BASIC_EOL) {
            // The line end goes back for the caller, which may be the loop of a THEN branch that
            // has to stop there.
            basic_PutBack();
            return;
        }
        StepOverNothing();
    }
}

void Sprint()
{
    // The three numbers are separated by blanks, and the items after them follow the rules of
    // PRINT. Nothing is drawn unless all of them were read without an error.
    float x = 0, y = 0, scale = 0;
    basic_GetExp(&x);
    if (S.stop)
        return;
    basic_GetExp(&y);
    if (S.stop)
        return;
    basic_GetExp(&scale);
    if (S.stop)
        return;
    Text text;
    if (!ReadItems(true, [&](const char* s) { text.add(s); }))
        return;
    text.add("\n");
    basic_HostCalls.sprint(x, y, scale, 0x7fffffffu, text.bytes);
    S.yield = 1;
}

void KeyState(uint8_t (*state)(uint32_t))
{
    // The answer goes into variable Z. A string names the key by its first character and stores
    // what the host returns; a number is taken as the key's index and stores 1 or 0.
    basic_NextToken();
    if (S.stop)
        return;
    if (S.token.kind == BASIC_STRING) {
        Variable('Z') = (float)state((uint8_t)S.token.text[0]);
        return;
    }
    basic_PutBack();
    float v = 0;
    basic_GetExp(&v);
    if (S.stop)
        return;
    // The host's tables hold 256 keys; it would wrap other indexes.
    int32_t key = basic_ToInt(v);
    Variable('Z') = (key >= 0 && key <= 255 && state((uint32_t)key) != 0) ? 1.0f : 0.0f;
}

} // namespace

BasicHostCalls basic_HostCalls = {anim_ConsoleCommand, model_NodeCommand, SprintThroughDebugText};

void basic_DefaultHostCalls()
{
    basic_HostCalls = {anim_ConsoleCommand, model_NodeCommand, SprintThroughDebugText};
}

// ---- numbers --------------------------------------------------------------------

int32_t basic_ParseInt(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    // Digits are no longer added once the value has passed 2147483648, so a long number cannot
    // overflow the 64 bits. "99999999999" stops at 9999999999 and returns INT32_MAX. Text without
    // digits gives 0.
    int64_t v = 0;
    for (; IsDigit(*p); p++)
        if (v <= 2147483648LL)
            v = v * 10 + (*p - '0');
    if (negative)
        return v >= 2147483648LL ? INT32_MIN : (int32_t)-v;
    return v > 2147483647LL ? INT32_MAX : (int32_t)v;
}

int32_t basic_ToInt(float value)
{
    // Converting a float outside the range of int32_t is undefined in C++, so NaN and the two ends
    // are handled first. The rest is cut towards zero: -2.7 gives -2.
    if (value != value)
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return (int32_t)value;
}

// ---- the program store ------------------------------------------------------------

void basic_New()
{
    std::memset(basic_Program, 0, sizeof basic_Program);
}

void basic_EnterLine(const char* line)
{
    if (!line)
        return;
    // The number decides the place in the table. A number alone deletes its line, a known number
    // replaces the line and a new one is inserted.
    int32_t n = basic_ParseInt(line);
    size_t length = std::strlen(line);
    if (length > BASIC_LINE_MAX) {
        console_Print("Line too long\n");
        return;
    }
    const char* statement = line;
    while (IsDigit(*statement))
        statement++;
    while (*statement == ' ' || *statement == '\t')
        statement++;
    bool empty = *statement == 0;

    int32_t i = 0;
    while (i < BASIC_LINES && basic_Program[i].text && basic_Program[i].number < n)
        i++;
    // The table is full and the new number is above all of them, so the line is not taken.
    if (i == BASIC_LINES)
        return;
    BasicLine& slot = basic_Program[i];
    bool same = slot.text && slot.number == n;
    if (empty) {
        if (same) {
            std::free(slot.text);
            std::memmove(&basic_Program[i], &basic_Program[i + 1], (BASIC_LINES - 1 - i) * sizeof(BasicLine));
            // After the move the last two entries can hold the same pointer. Clearing the last one
            // keeps the text from being freed twice.
            basic_Program[BASIC_LINES - 1] = {};
        }
        return;
    }
    // The copy is made first: when it fails the table stays as it was.
    char* copy = (char*)Allocate(length + 1);
    if (!copy)
        return;
    std::memcpy(copy, line, length + 1);
    if (same) {
        std::free(slot.text);
    } else if (slot.text) {
        // In a full table the last line is pushed out by the insertion, so its text is freed
        // first. Otherwise this entry is empty and the call does nothing.
        std::free(basic_Program[BASIC_LINES - 1].text);
        std::memmove(&basic_Program[i + 1], &basic_Program[i], (BASIC_LINES - 1 - i) * sizeof(BasicLine));
    }
    basic_Program[i] = {n, copy};
}

void basic_List(int32_t from, int32_t to)
{
    for (const BasicLine& l : basic_Program) {
        if (!l.text)
            break;
        if (l.number >= from && l.number < to)
            console_Print("%s\n", l.text);
    }
}

void basic_Free()
{
    for (BasicLine& l : basic_Program) {
        std::free(l.text);
        l = {};
    }
    // When a SYSTEM statement leads here, the text of the running program stays, and basic_Step
    // frees it at its end.
    FreeJoined();
}

void basic_FileName(const char* name, char* out)
{
    int32_t n = 0;
    // Takes at most 8 characters up to the first dot: "demo1.bas" gives "DEMO1.QVK". With the
    // extension and its zero, out needs 13 bytes.
    for (const char* p = name ? name : ""; *p && *p != '.' && n < 8; p++)
        out[n++] = Upper(*p);
    std::memcpy(out + n, ".QVK", 5);
}

void basic_Save(const char* name, int32_t card)
{
    FreeJoined();
    int32_t size = 0;
    char* buffer = JoinLines(&size);
    if (!buffer)
        return;
    // The state owns the buffer from here on, and the next FreeJoined releases it.
    S.text = buffer;
    char file[13];
    basic_FileName(name, file);
    card_BeginAccess();
    card_WriteFile(card, file, buffer, size);
    console_Print("Saved %d bytes to %s on card %d\n", (int)size, file, (int)card);
    card_EndAccess();
}

void basic_Load(const char* name, int32_t card)
{
    char file[13];
    basic_FileName(name, file);
    void* data = nullptr;
    int32_t size = 0;
    card_BeginAccess();
    int32_t result = card_ReadFile(card, file, &data, &size);
    card_EndAccess();
    // The stored program is given up only after the file has been read, so a failed read leaves it
    // as it was.
    if (result != CARD_OK)
        return;
    basic_Free();
    const char* bytes = (const char*)data;
    std::string line;
    // A line feed or a zero byte ends a line, which also covers the closing zero that basic_Save
    // writes. Lines without a number, or with number 0, are skipped. The others pass through
    // basic_EnterLine, so their order in the file does not matter and a repeated number keeps its
    // last line.
    for (int32_t i = 0; i < size;) {
        int32_t start = i;
        while (i < size && bytes[i] != '\n' && bytes[i] != 0)
            i++;
        line.assign(bytes + start, (size_t)(i - start));
        i++;
        if (basic_ParseInt(line.c_str()) != 0)
            basic_EnterLine(line.c_str());
    }
    std::free(data);
}

// ---- tokens ----------------------------------------------------------------------

int32_t basic_IsDelimiter(char c)
{
    // The point is left out on purpose of the scan: "1.5" has to stay one token.
    return (c == 0 || std::strchr(" ;,+-<>/*%^=()\t\n", c) != nullptr) ? 1 : 0;
}

int32_t basic_IsBlank(char c)
{
    return (c == ' ' || c == '\t') ? 1 : 0;
}

int32_t basic_LookUpKeyword(const char* word)
{
    char lower[BASIC_TOKEN_BYTES];
    size_t n = 0;
    // A word longer than the buffer is cut before the comparison. 0 means that no keyword matched.
    for (; word && word[n] && n < sizeof lower - 1; n++)
        lower[n] = Lower(word[n]);
    lower[n] = 0;
    for (const BasicKeyword& k : basic_Keywords) {
        if (!k.name[0])
            break;
        if (std::strcmp(k.name, lower) == 0)
            return k.code;
    }
    return 0;
}

int32_t basic_NextToken()
{
    BasicToken& t = S.token;
    t.kind = BASIC_NONE;
    t.code = 0;
    t.text[0] = 0;
    // Without a program the position is null, and the scanner then reports the end of the program.
    const char* p = S.position ? S.position : "";
    while (basic_IsBlank(*p))
        p++;
    S.tokenStart = p;
    const char c = *p;
    // A byte of 255 ends the program just as a zero does. The token's text stays empty, and the
    // position rests on that byte, so further reads report the end again.
    if (c == 0 || (uint8_t)c == 255) {
        t.kind = BASIC_DELIMITER;
        t.code = BASIC_FINISHED;
        if (S.position)
            S.position = p;
        return t.kind;
    }
    if (c == '\n') {
        // The line feed is stored as text because basic_PutBack moves back only for a token that
        // has some.
        std::memcpy(t.text, "\n", 2);
        t.kind = BASIC_DELIMITER;
        t.code = BASIC_EOL;
        S.position = p + 1;
    } else if (std::strchr("+-*^/%=;(),<>", c)) {
        t.text[0] = c;
        t.text[1] = 0;
        t.kind = BASIC_DELIMITER;
        S.position = p + 1;
    } else if (c == '"') {
        // Text that does not fit is dropped, but the position still passes the whole string. A
        // carriage return closes a string as a quote does. A line feed or the end of the program
        // is an error and is not consumed.
        size_t n = 0;
        for (p++; *p && *p != '"' && *p != '\r' && *p != '\n'; p++)
            if (n < BASIC_TOKEN_BYTES - 1)
                t.text[n++] = *p;
        t.text[n] = 0;
        t.kind = BASIC_STRING;
        if (*p == '"' || *p == '\r') {
            S.position = p + 1;
        } else {
            S.position = p;
            basic_Error(1);
        }
    } else if (IsDigit(c) || IsLetter(c)) {
        size_t n = 0;
        // The first character decides for the whole token: after a digit it is a number and kept
        // as written, after a letter it is lowered so that keywords match in either case.
        for (; !basic_IsDelimiter(*p); p++)
            if (n < BASIC_TOKEN_BYTES - 1)
                t.text[n++] = IsDigit(c) ? *p : Lower(*p);
        t.text[n] = 0;
        S.position = p;
        if (IsDigit(c)) {
            t.kind = BASIC_NUMBER;
        } else {
            // A word that is no keyword becomes a variable, whatever its length.
            t.code = basic_LookUpKeyword(t.text);
            t.kind = t.code ? BASIC_KEYWORD : BASIC_VARIABLE;
        }
    } else {
        S.position = p;
    }
    return t.kind;
}

void basic_PutBack()
{
    // Undoes one token, and a second call changes nothing more. The end of the program and a
    // character that starts no token have empty text and never moved the position, so they need no
    // step back.
    if (S.token.text[0] && S.tokenStart)
        S.position = S.tokenStart;
}

// ---- expressions --------------------------------------------------------------------

void basic_Error(int32_t number)
{
    if (number < 0 || number > 14)
        number = 0;
    char line[BASIC_TEXT_MAX + 1];
    size_t n = 0;
    // Prints from the start of the statement to the end of its line. An error in a THEN branch
    // therefore shows the whole IF.
    for (const char* p = S.statementStart ? S.statementStart : ""; *p && *p != '\n' && n < BASIC_TEXT_MAX; p++)
        line[n++] = *p;
    line[n] = 0;
    console_Print("%s :%s\n", basic_ErrorMessages[number], line);
    S.stop = 1;
}

void basic_GetExp(float* value)
{
    *value = 0;
    // Starts at the reading position and leaves it before the first token that does not belong to
    // the expression. Callers can thus read that token next, as FOR does with TO.
    basic_NextToken();
    if (S.stop)
        return;
    if (!S.token.text[0]) {
        basic_Error(2);
        return;
    }
    basic_EvalExpression(value);
    basic_PutBack();
}

void basic_EvalExpression(float* value)
{
    // The levels expect the first token of their part to be current and leave the first token
    // after it current. Sums call terms, terms call powers, and powers call signed values, so the
    // deeper level binds tighter. Equal operators group from the left: 10-2-3 is 5.
    basic_EvalTerm(value);
    while (!S.stop && (Is('+') || Is('-'))) {
        char op = S.token.text[0];
        basic_NextToken();
        float right = 0;
        basic_EvalTerm(&right);
        basic_ApplyOperator(op, value, right);
    }
}

void basic_EvalTerm(float* value)
{
    basic_EvalUnary(value);
    while (!S.stop && (Is('*') || Is('/') || Is('%'))) {
        char op = S.token.text[0];
        basic_NextToken();
        float right = 0;
        basic_EvalUnary(&right);
        basic_ApplyOperator(op, value, right);
    }
}

void basic_EvalUnary(float* value)
{
    basic_EvalSignedPrimary(value);
    while (!S.stop && Is('^')) {
        basic_NextToken();
        float right = 0;
        // The right side calls this same level, so powers group from the right: 2^3^2 is 2^9 =
        // 512. A sign belongs to the value beside it, which makes -2^2 equal to 4.
        basic_EvalUnary(&right);
        basic_ApplyOperator('^', value, right);
    }
}

void basic_EvalSignedPrimary(float* value)
{
    char sign = 0;
    // Takes one sign at most; a second one reaches basic_EvalPrimary and is a syntax error.
    if (Is('+') || Is('-')) {
        sign = S.token.text[0];
        basic_NextToken();
    }
    basic_EvalPrimary(value);
    if (sign)
        *value = basic_ApplySign(sign, *value);
}

float basic_ApplySign(char op, float value)
{
    return op == '-' ? -value : value;
}

float basic_FindVariable(const char* name)
{
    // Only the first letter counts, so "count" and "c" are the same variable.
    return IsLetter(name[0]) ? Variable(name[0]) : 0.0f;
}

void basic_EvalPrimary(float* value)
{
    *value = 0;
    if (S.stop)
        return;
    if (Is('(')) {
        basic_NextToken();
        basic_EvalExpression(value);
        if (S.stop)
            return;
        if (!Is(')')) {
            basic_Error(1);
            return;
        }
        // Each successful branch reads one token further, because the operator loops above test
        // the current token.
        basic_NextToken();
    } else if (S.token.kind == BASIC_VARIABLE) {
        *value = basic_FindVariable(S.token.text);
        basic_NextToken();
    } else if (S.token.kind == BASIC_NUMBER) {
        *value = (float)std::strtod(S.token.text, nullptr);
        basic_NextToken();
    } else {
        basic_Error(0);
    }
}

void basic_ApplyOperator(char op, float* left, float right)
{
    switch (op) {
    case '+':
        *left = *left + right;
        break;
    case '-':
        *left = *left - right;
        break;
    case '*':
        *left = *left * right;
        break;
    case '/':
        *left = *left / right;
        break;
    case '%':
        *left = 0;
        break;
    case '^': {
        if (right == 0) {
            *left = 1;
            break;
        }
        const float base = *left;
        const float c = right - 1.0f;
        if (!(c > 0))
            break;
        // One multiplication for each whole step of the counter, counted
        // as an integer so that a huge exponent still ends.
        int64_t left_steps = c >= 9.0e18f ? INT64_MAX : (int64_t)std::ceil(c);
        float v = base;
        while (left_steps > 0) {
            float next = v * base;
            left_steps--;
            // NaN never compares equal, so the test below would not stop the loop and a huge
            // exponent would run on.
            if (std::isnan(next)) {
                v = next;
                break;
            }
            if (std::fabs(next) == std::fabs(v)) {
                // 0, an infinity or a value the base no longer changes: only
                // the sign goes on turning, once a step for a negative base.
                v = next;
                // With base -1 and exponent 5 the first product is 1 with three steps left. Three
                // is odd, so the sign turns once more and the result is -1.
                if (std::signbit(base) && (left_steps & 1))
                    v = -v;
                break;
            }
            v = next;
        }
        *left = v;
        break;
    }
    default:
        break;
    }
}

// ---- statements ---------------------------------------------------------------------

BasicLabel* basic_FindLabel(const char* name)
{
    for (BasicLabel& l : S.labels) {
        if (!l.name[0])
            break;
        if (std::strcmp(l.name, name) == 0)
            return &l;
    }
    return nullptr;
}

BasicLabel* basic_FreeLabel()
{
    for (BasicLabel& l : S.labels)
        if (!l.name[0])
            return &l;
    return nullptr;
}

int32_t basic_PushFor(const BasicForEntry* entry)
{
    if (S.forDepth >= BASIC_FOR_DEPTH) {
        basic_Error(10);
        return 0;
    }
    // The entry is copied, so the caller may pass a local one. A full stack is reported and left
    // unchanged.
    S.forStack[S.forDepth++] = *entry;
    return 1;
}

int32_t basic_PopFor(BasicForEntry* entry)
{
    if (S.forDepth <= 0) {
        basic_Error(11);
        return 0;
    }
    *entry = S.forStack[--S.forDepth];
    return 1;
}

int32_t basic_PushGosub(const char* position)
{
    if (S.gosubDepth >= BASIC_GOSUB_DEPTH) {
        basic_Error(12);
        return 0;
    }
    S.gosubStack[S.gosubDepth++] = position;
    return 1;
}

const char* basic_PopGosub()
{
    if (S.gosubDepth <= 0) {
        basic_Error(13);
        return nullptr;
    }
    return S.gosubStack[--S.gosubDepth];
}

void basic_ScanLabels()
{
    for (BasicLabel& l : S.labels)
        l = {};
    // Looks at the first token of each line only, so a number further along is no label. The
    // position must be at the start of the text.
    for (;;) {
        S.statementStart = S.position;
        basic_NextToken();
        if (S.stop || Code() == BASIC_FINISHED)
            return;
        if (S.token.kind == BASIC_NUMBER) {
            BasicLabel* free = basic_FreeLabel();
            char name[BASIC_LABEL_CHARS + 1] = {};
            std::strncpy(name, S.token.text, BASIC_LABEL_CHARS);
            // The duplicate check comes first, so a repeated number is reported as such even when
            // the table is full.
            if (basic_FindLabel(name)) {
                basic_Error(6);
                return;
            }
            if (!free) {
                basic_Error(5);
                return;
            }
            std::memcpy(free->name, name, sizeof name);
            // The label points just behind the line number, and a jump goes straight to the
            // statement.
            free->position = S.position;
        }
        // On an empty line the scanner has already passed the line feed. Skipping again would lose
        // the line after it.
        if (Code() != BASIC_EOL) {
            SkipToLineEnd();
            if (*S.position)
                S.position++;
        }
    }
}

void basic_Assign()
{
    basic_PutBack();
    basic_NextToken();
    if (!IsLetter(S.token.text[0]))
        return;
    // The letter is kept here because the next read overwrites the token. The variable changes
    // only when the whole expression was good, so A = A + 1 reads the old value.
    char letter = S.token.text[0];
    basic_NextToken();
    if (S.stop)
        return;
    if (!Is('=')) {
        basic_Error(3);
        return;
    }
    float v = 0;
    basic_GetExp(&v);
    if (!S.stop)
        Variable(letter) = v;
}

void basic_Print()
{
    if (ReadItems(true, [](const char* s) { console_Print("%s", s); }))
        console_Print("\n");
    // Ends the current basic_Step, so a program that prints in an endless loop still gives control
    // back each time.
    S.yield = 1;
}

void basic_System()
{
    Text text;
    // The whole command is gathered before it is executed, because it may replace the program. A
    // "," puts one space and numbers keep their "%f" form, so "x",5 becomes "x 5.000000".
    if (!ReadItems(false, [&](const char* s) { text.add(s); }))
        return;
    console_Execute(text.bytes);
}

void basic_Input()
{
    basic_NextToken();
    if (S.stop)
        return;
    if (S.token.kind == BASIC_STRING) {
        std::fputs(S.token.text, stdout);
        basic_NextToken();
        if (S.stop)
            return;
        if (!IsSeparator()) {
            basic_Error(1);
            return;
        }
        basic_NextToken();
        if (S.stop)
            return;
    } else {
        std::fputs("? ", stdout);
    }
    std::fflush(stdout);
    if (!IsLetter(S.token.text[0])) {
        basic_Error(4);
        return;
    }
    Variable(S.token.text[0]) = 0;
}

void basic_If()
{
    float left = 0, right = 0;
    basic_GetExp(&left);
    if (S.stop)
        return;
    basic_NextToken();
    if (S.stop)
        return;
    char relation = (Is('<') || Is('=') || Is('>')) ? S.token.text[0] : 0;
    if (!relation) {
        basic_Error(0);
        return;
    }
    basic_GetExp(&right);
    if (S.stop)
        return;
    basic_NextToken();
    if (S.stop)
        return;
    if (Code() != BASIC_THEN) {
        basic_Error(8);
        return;
    }
    // The floats are compared exactly, so = holds only for equal values and not for close ones.
    bool holds = relation == '<' ? left < right : relation == '=' ? left == right : left > right;
    // If the condition holds, the rest of the line is run statement by statement up to ELSE. If
    // not, tokens are skipped up to ELSE, and the caller reads on behind it.
    for (;;) {
        basic_NextToken();
        if (S.stop || Code() == BASIC_FINISHED)
            return;
        if (Code() == BASIC_EOL) {
            basic_PutBack();
            return;
        }
        if (Code() == BASIC_ELSE) {
            if (holds)
                SkipToLineEnd();
            return;  // a false condition runs what follows ELSE
        }
        if (holds) {
            // Cleared before each statement, so that a jump seen afterwards was made by this one.
            // The depth tells GOSUB that it is called from a branch.
            g_jumped = false;
            ++g_thenDepth;
            basic_Statement();
            --g_thenDepth;
            if (S.stop || g_jumped)
                return;
        } else {
            StepOverNothing();
        }
    }
}

void basic_For()
{
    basic_NextToken();
    if (S.stop)
        return;
    if (!IsLetter(S.token.text[0])) {
        basic_Error(4);
        return;
    }
    char letter = S.token.text[0];
    basic_NextToken();
    if (S.stop)
        return;
    if (!Is('=')) {
        basic_Error(3);
        return;
    }
    float start = 0;
    basic_GetExp(&start);
    if (S.stop)
        return;
    // The start value is stored before the limit is read: FOR I=1 TO I+3 has the limit 4.
    Variable(letter) = start;
    basic_NextToken();
    if (S.stop)
        return;
    if (Code() != BASIC_TO) {
        basic_Error(9);
        return;
    }
    // The variable is kept as its index, 8 for I. The step is 1 unless STEP follows.
    BasicForEntry entry{(float)(Upper(letter) - 'A'), 0.0f, 1.0f, nullptr};
    basic_GetExp(&entry.limit);
    if (S.stop)
        return;
    basic_NextToken();
    if (S.stop)
        return;
    if (Code() == BASIC_STEP) {
        basic_GetExp(&entry.step);
        if (S.stop)
            return;
    } else {
        basic_PutBack();
    }
    float v = Variable(letter);
    // FOR I=5 TO 1 is over at once, since 5 > 1 with step 1. With a step of 0 neither test can
    // hold, so the loop has no end of its own.
    bool over = (entry.step > 0 && v > entry.limit) || (entry.step < 0 && v < entry.limit);
    if (!over) {
        // The body starts right behind the FOR header, so NEXT returns there without evaluating
        // start, limit or step again.
        entry.position = S.position;
        basic_PushFor(&entry);
        return;
    }
    // Not entered: on after the next NEXT, whichever FOR it belongs to.
    for (;;) {
        basic_NextToken();
        if (S.stop)
            return;
        // With no NEXT left the run ends without a message.
        if (Code() == BASIC_FINISHED) {
            S.stop = 1;
            return;
        }
        if (Code() == BASIC_NEXT)
            return;
        StepOverNothing();
    }
}

void basic_Next()
{
    BasicForEntry entry;
    if (!basic_PopFor(&entry))
        return;
    float& v = S.variables[(int32_t)entry.variable];
    v += entry.step;
    if ((entry.step > 0 && v > entry.limit) || (entry.step < 0 && v < entry.limit))
        return;
    // The entry goes back into the place it was just taken from, so the depth needs no check.
    S.forStack[S.forDepth++] = entry;
    S.position = entry.position;
    g_jumped = true;
    g_resumedThen = false;
}

void basic_Goto()
{
    basic_NextToken();
    if (S.stop)
        return;
    BasicLabel* label = basic_FindLabel(S.token.text);
    if (!label) {
        basic_Error(7);
        return;
    }
    S.position = label->position;
    g_jumped = true;
    g_resumedThen = false;
}

void basic_Gosub()
{
    basic_NextToken();
    if (S.stop)
        return;
    BasicLabel* label = basic_FindLabel(S.token.text);
    if (!label) {
        basic_Error(7);
        return;
    }
    // After a RETURN into a branch the IF is no longer active and the depth is 0. In THEN GOSUB
    // 100 GOSUB 200 the second call therefore relies on g_resumedThen.
    const bool fromThen = g_thenDepth > 0 || g_resumedThen;
    if (!basic_PushGosub(S.position))
        return;
    // The position pushed was the one behind the label, so RETURN goes on with the rest of the
    // calling line. The flag uses the same index as that entry.
    g_gosubFromThen[S.gosubDepth - 1] = fromThen;
    S.position = label->position;
    g_jumped = true;
    g_resumedThen = false;
}

void basic_Return()
{
    const char* back = basic_PopGosub();
    if (!back)
        return;
    S.position = back;
    g_jumped = true;
    // The pop has already lowered the depth, so it is now the index of the entry just taken.
    g_resumedThen = g_gosubFromThen[S.gosubDepth];
}

void basic_Cycle()
{
    S.yield = 1;
}

void basic_Anim()
{
    float values[7];
    int32_t kept = 0;
    basic_NextToken();
    for (;;) {
        if (S.stop)
            return;
        if (Code() == BASIC_PLAY) {
            int32_t n = ReadValues(values + kept, 7 - kept, 7);
            if (n < 0)
                return;
            kept += n;
            HandlerArgs args;
            // The values follow the word, as if typed at the console: PLAY 2 5 passes "play", "2"
            // and "5" with a count of 3.
            args.word("play");
            for (int32_t i = 0; i < kept; i++)
                args.value(values[i]);
            basic_HostCalls.anim(args.argc, args.argv, args.ints, args.floats);
            basic_NextToken();
            if (S.stop)
                return;
            if (!IsSeparator()) {
                LeaveEnding();
                return;
            }
            basic_NextToken();
        } else if (IsSeparator()) {
            basic_NextToken();
        } else {
            LeaveEnding();
            return;
        }
    }
}

void basic_Node()
{
    float values[16];
    int32_t n = ReadValues(values, 16, 0);
    if (n >= 0)
        basic_HostCalls.node(n, values);
}

void basic_KeyHeld()
{
    KeyState(host_KeyDown);
}

void basic_KeyPress()
{
    KeyState(host_KeyPressed);
}

void basic_Joypad()
{
    float v = 0;
    basic_GetExp(&v);
    if (S.stop)
        return;
    // The pad word has 32 bits; the pad layer would wrap other numbers.
    int32_t bit = basic_ToInt(v);
    Variable('Z') = (bit >= 0 && bit <= 31 && pad_TestButton(0, bit) != 0) ? 1.0f : 0.0f;
}

void basic_Statement()
{
    // A reference, so it changes with every read. The kind and code are tested before a statement
    // reads on.
    const BasicToken& t = S.token;
    if (t.kind == BASIC_VARIABLE) {
        basic_Assign();
        return;
    }
    if (t.kind == BASIC_NONE) {
        basic_Error(0);  // a character that starts no token
        return;
    }
    if (t.code == BASIC_FINISHED) {
        S.stop = 1;
        return;
    }
    // Line numbers, line ends and separators come through here and do nothing, which is how the
    // runner passes over them.
    if (t.kind != BASIC_KEYWORD)
        return;
    switch (t.code) {
    case BASIC_PRINT: basic_Print(); break;
    case BASIC_INPUT: basic_Input(); break;
    case BASIC_IF: basic_If(); break;
    case BASIC_FOR: basic_For(); break;
    case BASIC_NEXT: basic_Next(); break;
    case BASIC_GOTO: basic_Goto(); break;
    case BASIC_GOSUB: basic_Gosub(); break;
    case BASIC_RETURN: basic_Return(); break;
    case BASIC_END: S.stop = 1; break;
    // ELSE does nothing as a statement, but where a GOSUB of a THEN branch
    // returned it ends that branch: the other branch must not run too.
    case BASIC_ELSE:
        if (g_resumedThen) {
            SkipToLineEnd();
            g_resumedThen = false;
        }
        break;
    case BASIC_REM: Rem(); break;
    case BASIC_CYCLE: basic_Cycle(); break;
    case BASIC_SYSTEM: basic_System(); break;
    case BASIC_ANIM: basic_Anim(); break;
    case BASIC_NODE: basic_Node(); break;
    case BASIC_LINE: DrawListStatement(drawlist_CmdLine); break;
    case BASIC_POINT: DrawListStatement(drawlist_CmdPoint); break;
    case BASIC_CIRCLE: DrawListStatement(drawlist_AddCircle); break;
    case BASIC_MOVE: DrawListStatement(drawlist_CmdMove); break;
    case BASIC_SPRINT: Sprint(); break;
    case BASIC_KEYHELD: basic_KeyHeld(); break;
    case BASIC_KEYPRESS: basic_KeyPress(); break;
    case BASIC_JOYPAD: basic_Joypad(); break;
    default: break;  // THEN, TO, STEP, PLAY
    }
}

// ---- the runner -----------------------------------------------------------------------

void basic_Prepare()
{
    if (g_stepping && g_runText) {
        // Run by SYSTEM: the statement in progress still reads the old text.
        if (g_retired)
            std::free(g_runText);
        else
            g_retired = g_runText;
        if (S.text == g_runText)
            S.text = nullptr;
        g_runText = nullptr;
    }
    FreeJoined();
    int32_t size = 0;
    char* text = JoinLines(&size);
    // With no text there is nothing to run, and basic_Step returns 0.
    if (!text)
        return;
    S.text = g_runText = text;
    // Cleared before the scan, which would otherwise return at its first token after a run that
    // ended with stop set.
    S.stop = 0;
    S.position = text;
    basic_ScanLabels();
    // The scan has moved the position to the end. The stacks are emptied as well, but the
    // variables keep their values from the run before.
    S.position = text;
    S.forDepth = 0;
    S.gosubDepth = 0;
    S.stop = 0;
    S.yield = 0;
    g_jumped = true;  // a THEN branch that ran this ends here
    g_resumedThen = false;
}

int32_t basic_Step()
{
    if (!g_runText)
        return 0;
    // Returns 1 when the run is paused and must be called again, and 0 when it has ended and its
    // text is freed. The position lies in the shared state, so the next call goes on where this
    // one paused.
    S.yield = 0;
    g_stepping = true;
    int32_t statements = 0;
    for (;;) {
        S.statementStart = S.position;
        g_jumped = false;
        basic_NextToken();
        if (S.stop)
            break;
        // The resumed branch ends with its line; an ELSE on a later line must not be taken for its
        // own.
        if (Code() == BASIC_EOL)
            g_resumedThen = false;
        basic_Statement();
        std::free(g_retired);
        g_retired = nullptr;
        // The text is also gone when a restart by SYSTEM could not allocate a new one, and the
        // position must not be read then.
        if (S.stop || !g_runText)
            break;
        // Each pass counts, so a line number and a line end add to the cap as a statement does.
        if (S.yield || (basic_StepCapForTesting > 0 && ++statements >= basic_StepCapForTesting)) {
            g_stepping = false;
            return 1;
        }
    }
    g_stepping = false;
    std::free(g_retired);
    g_retired = nullptr;
    // g_stepping is false by now, so this call also frees the text that was kept for the run.
    FreeJoined();
    return 0;
}
