/*
 * Keeps a ring of text lines that doubles as screen and input buffer, and runs the commands typed
 * into it. console_Update drives it: a key edits the input, walks the history, scrolls the view or
 * submits the line, and console_Draw then paints the result. A submitted line goes through
 * console_RunInput to console_Execute, which hands numbered lines to the BASIC interpreter and
 * looks other lines up in the command table. Handlers answer with console_Print, which writes to
 * the same ring. All of them share one state object, whose first update sets up the ring, the
 * commands and the key bindings.
 */
#include "console.h"

#include "game.h"
#include "host/dbgtext.h"
#include "le.h"
#include "powerup.h"
#include "tools/basic.h"
#include "wHook.h"
#include "win32/IO.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Constant-initialised, so that printing works before any constructor runs.
constinit ConsoleState console_State{{}, 0, 0, 0, 0xF0F0F0, 0x000000, 0xF00020};

namespace {

ConsoleState& S = console_State;

// The last index that may hold a character. A full line has 234 characters in bytes 0 to 233,
// which leaves byte 234 for the terminator.
constexpr int kLastColumn = CONSOLE_LINE_BYTES - 2;  // 233
constexpr int kInputBytes = 256;                     // joined input, 255 characters

struct KeyName {
    const char* name;
    int32_t code;
};

// Read in both directions: KeyLabel turns a code into a name for the binding list, and
// console_KeyCode turns a typed name into a code.
const KeyName kKeyNames[] = {
    {"SPACE", 32}, {"RETURN", 10}, {"TAB", 9}, {"ESCAPE", 27}, {"F1", 241},  {"F2", 242},
    {"F3", 243},   {"F4", 244},    {"F5", 245}, {"F6", 246},   {"F7", 247},  {"F8", 248},
    {"F9", 249},   {"F10", 250},   {"F11", 251}, {"F12", 252},
};

void NextLine()
{
    S.currentLine = (uint8_t)(S.currentLine + 1);
    S.column = 0;
    std::memset(S.ring[S.currentLine], 0, CONSOLE_LINE_BYTES);
}

bool IsHelp(int32_t argc, char** argv)
{
    return argc == 1 && std::strcmp(argv[0], "?") == 0;
}

void PrintLines(const char* const* lines)
{
    for (; *lines; lines++)
        console_Print("%s", *lines);
}

// Erases the input back to its start line and writes the prompt again.
void EraseInput()
{
    // The end test comes after the clearing, so an input of a single line is erased too. Comparing
    // for equality instead of order keeps the loop right across the wrap: a start of 254 and a
    // current line of 1 clears 254, 255, 0 and 1.
    for (uint8_t line = S.inputStart;; line++) {
        std::memset(S.ring[line], 0, CONSOLE_LINE_BYTES);
        if (line == S.currentLine)
            break;
    }
    S.currentLine = S.inputStart;
    S.column = 0;
    console_AppendText("]");
}

void ReplaceInput(const char* text)
{
    EraseInput();
    console_AppendText(text);
}

// The result is either a name from the table or the caller's buffer `one`, which needs two bytes
// and is overwritten by the next call, so a label must be used before another is asked for.
const char* KeyLabel(int32_t code, char* one)
{
    for (const KeyName& k : kKeyNames)
        if (k.code == code)
            return k.name;
    one[0] = (char)code;
    one[1] = 0;
    return one;
}

// The last byte of a slot holds the key code and the bytes before it the command text. A code of 0
// marks the slot as free, which is why 0 cannot be bound.
uint8_t* FreeKeySlot()
{
    for (auto& slot : S.keys)
        if (slot[CONSOLE_KEY_SLOT_BYTES - 1] == 0)
            return slot;
    return nullptr;
}

int32_t BoundCount()
{
    int32_t n = 0;
    for (auto& slot : S.keys)
        n += slot[CONSOLE_KEY_SLOT_BYTES - 1] != 0;
    return n;
}



int32_t ClampInt(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// ---- Built-in commands -----------------------------------------------------

int32_t HelpCommand(int32_t, char**, int32_t*, float*)
{
    console_Print("Commands:\n");
    for (int32_t i = 0; i < S.commandCount; i++) {
        const char* name = S.commands[i].name;
        // Breaks the line before a name that would not fit. A name that passes ends at column 228
        // at most, its two leading spaces included, so it is not split by the wrap after 234
        // characters.
        if (S.column + (int32_t)std::strlen(name) > 226)
            console_Print("\n");
        console_Print("  %s", name);
    }
    console_Print("\n\ntype command ? for help on that command\n");
    return 0;
}

int32_t ClsCommand(int32_t, char**, int32_t*, float*)
{
    console_ClearRing();
    return 0;
}

int32_t ColorCommand(int32_t argc, char** argv, int32_t*, float*)
{
    static const char* const help[] = {"COLOR - set console colors\n",
                                       "usage: color [[[textcolor] backgroundcolor] cursorcolor] (RGB)\n",
                                       "eg: color ffff00 ff00ff ffff00\n", nullptr};
    if (IsHelp(argc, argv)) {
        PrintLines(help);
        return 0;
    }
    if (argc == 0) {
        console_Print("Colors are: %08x %08x %08x\n", S.textColour, S.backColour, S.cursorColour);
        return 0;
    }
    uint32_t* colours[3] = {&S.textColour, &S.backColour, &S.cursorColour};
    // Takes the colours in the order text, background, cursor and leaves those without an argument
    // as they are. The mask keeps the top byte clear, because console_Draw ORs the alpha into it.
    for (int32_t i = 0; i < argc && i < 3; i++) {
        *colours[i] = console_ParseHex(argv[i]) & 0xFFFFFF;
        if (S.visible)
            console_Print("%08x\n", *colours[i]);
    }
    return 0;
}

int32_t DumpCommand(int32_t argc, char**, int32_t*, float*)
{
    if (argc > 0) {
        console_Print("DUMP: dump contents of console to debugger output!\n");
        console_Print("usage: dump\n");
    } else {
        console_Print("Only in DEBUGVERSION!\n");
    }
    return 0;
}

int32_t HistoryCommand(int32_t argc, char** argv, int32_t*, float*)
{
    if (argc == 0) {
        // historyNext is the slot written next and so the oldest one, which makes the list run
        // from oldest to newest, with number 1 the latest. A typed "history" is itself in the
        // list, since console_RunInput stores the line before running it.
        for (int32_t i = 0; i < CONSOLE_HISTORY; i++) {
            const char* entry = S.history[(S.historyNext + i) % CONSOLE_HISTORY];
            if (entry[0])
                console_Print("%2d: %s\n", CONSOLE_HISTORY - i, entry);
        }
    } else if (std::strcmp(argv[0], "clear") == 0) {
        std::memset(S.history, 0, sizeof S.history);
        S.historyNext = 0;
        S.historyDepth = 0;
        console_Print("History cleared\n");
    } else {
        console_Print("HISTORY - show/clear the command history\n");
        console_Print("usage: history [clear]\n");
    }
    return 0;
}

int32_t KeyCommand(int32_t argc, char** argv, int32_t*, float*)
{
    static const char* const help[] = {"KEY - assign hotkeys...\n",
                                       "usage: key [[key] [command1 ... commandN|remove]]\n",
                                       "to remove a binding, key [key] remove\n", nullptr};
    if (IsHelp(argc, argv)) {
        PrintLines(help);
        return 0;
    }
    char one[2];
    if (argc == 0) {
        console_Print("KEY BINDINGS:\n");
        int32_t n = 0;
        for (auto& slot : S.keys) {
            int32_t code = slot[CONSOLE_KEY_SLOT_BYTES - 1];
            if (code)
                console_Print("%2d %8s: %s\n", ++n, KeyLabel(code, one), (const char*)slot);
        }
        console_Print("%d keys bound\n", n);
        return 0;
    }
    int32_t code = console_KeyCode(argv[0]);
    if (code == 0) {
        console_Print("KEY %s not recognized\n", argv[0]);
        return 0;
    }
    uint8_t* slot = console_FindKeyBinding(code);
    if (argc == 1) {
        if (slot)
            console_Print("KEY %s:\n[%s]\n", argv[0], (const char*)slot);
        return 0;
    }
    // The word removes a binding when it is the sole argument after the key; with more words after
    // it, the whole text is bound as a command.
    if (argc == 2 && std::strcmp(argv[1], "remove") == 0) {
        if (slot) {
            std::memset(slot, 0, CONSOLE_KEY_SLOT_BYTES);
            console_Print("KEY %s un-bound\n", argv[0]);
        } else {
            console_Print("KEY %s not bound!?\n", argv[0]);
        }
        return 0;
    }
    // A key that is bound already keeps its slot and gets the new text, so one key does not take
    // up two slots.
    if (!slot)
        slot = FreeKeySlot();
    if (!slot) {
        console_Print("Too many key bindings - remove some!\n");
        return 0;
    }
    // Joins the arguments with single spaces: "key F5 color ffffff" stores "color ffffff" under
    // code 245. Text that is too long is cut so that a zero byte remains between it and the key
    // code in the slot's last byte.
    char text[CONSOLE_KEY_SLOT_BYTES - 1] = {};
    size_t len = 0;
    for (int32_t i = 1; i < argc; i++) {
        if (i > 1 && len < sizeof text - 1)
            text[len++] = ' ';
        for (const char* p = argv[i]; *p && len < sizeof text - 1; p++)
            text[len++] = *p;
    }
    std::memset(slot, 0, CONSOLE_KEY_SLOT_BYTES);
    std::memcpy(slot, text, len);
    slot[CONSOLE_KEY_SLOT_BYTES - 1] = (uint8_t)code;
    return 0;
}

int32_t CardCommand(int32_t argc, char** argv, int32_t*, float*)
{
    if (IsHelp(argc, argv)) {
        console_Print("CARD - set/show current memcard\n");
        console_Print("usage: card [card]\n");
        return 0;
    }
    if (argc == 0) {
        console_Print("Memcard is currently %d\n", S.card);
        return 0;
    }
    const char* a = argv[0];
    // Accepts exactly one digit, so "12" is refused as well as "8". The choice is kept twice, in
    // S.card for the console's own commands and in card_CurrentCard, and both must change
    // together.
    if (a[0] >= '0' && a[0] <= '7' && a[1] == 0) {
        S.card = a[0] - '0';
        card_CurrentCard = S.card;
        console_Print("Set memcard to %d\n", S.card);
    } else {
        console_Print("Range is 0-7, dummy!\n");
    }
    return 0;
}

int32_t SaveKeysCommand(int32_t argc, char** argv, int32_t*, float*)
{
    if (IsHelp(argc, argv)) {
        console_Print("SAVEKEYS - save keybindings to memcard file QVKKEYS.QVK\n");
        console_Print("usage - savekeys\n");
        return 0;
    }
    int32_t n = BoundCount();
    // Layout: alpha, visible lines and slot count as 32-bit little-endian values, then the bound
    // slots packed without gaps. The buffer has room for every slot, and the count uses the same
    // test as the copy loop, because LoadKeysCommand rejects a file whose size and count disagree.
    static uint8_t file[12 + CONSOLE_KEY_SLOTS * CONSOLE_KEY_SLOT_BYTES];
    le_Put32(file, S.alpha);
    le_Put32(file + 4, S.visibleLines);
    le_Put32(file + 8, n);
    uint8_t* out = file + 12;
    for (auto& slot : S.keys) {
        if (slot[CONSOLE_KEY_SLOT_BYTES - 1]) {
            std::memcpy(out, slot, CONSOLE_KEY_SLOT_BYTES);
            out += CONSOLE_KEY_SLOT_BYTES;
        }
    }
    card_BeginAccess();
    card_WriteFile(0, CONSOLE_KEY_FILE, file, (int32_t)(out - file));
    card_EndAccess();
    console_Print("Saved console info to %s\n", CONSOLE_KEY_FILE);
    return 0;
}

int32_t LoadKeysCommand(int32_t argc, char** argv, int32_t*, float*)
{
    if (IsHelp(argc, argv)) {
        console_Print("LOADKEYS - load keybindings from memcard file QVKKEYS.QVK\n");
        console_Print("usage - loadkeys\n");
        return 0;
    }
    void* data = nullptr;
    int32_t size = 0;
    card_BeginAccess();
    int32_t result = card_ReadFile(0, CONSOLE_KEY_FILE, &data, &size);
    card_EndAccess();
    const uint8_t* bytes = (const uint8_t*)data;
    // The file must be exactly its header and the n slots it announces.
    if (result == CARD_OK) {
        // A file shorter than its header yields -1 and is refused before its count is read. The
        // 64-bit arithmetic keeps a huge count from overflowing in the size comparison.
        int64_t n = size >= 12 ? le_S32(bytes + 8) : -1;
        if (n < 0 || (int64_t)size != 12 + n * CONSOLE_KEY_SLOT_BYTES)
            result = CARD_SHORT_READ;
    }
    if (result != CARD_OK) {
        console_Print("ERROR %d loading %s\n", result, CONSOLE_KEY_FILE);
        std::free(data);
        return 0;
    }
    int32_t n = le_S32(bytes + 8);
    // Values from the file are forced into the same ranges that the keys in console_Update keep.
    S.alpha = ClampInt(le_S32(bytes), 0, 255);
    S.visibleLines = ClampInt(le_S32(bytes + 4), 2, 65);
    console_Print("Alpha: %d\nYLines: %d\nKeys: %d\n", S.alpha, S.visibleLines, n);
    int32_t copied = 0;
    if (n >= 1 && n <= CONSOLE_KEY_SLOTS) {
        for (; copied < n; copied++) {
            std::memcpy(S.keys[copied], bytes + 12 + copied * CONSOLE_KEY_SLOT_BYTES, CONSOLE_KEY_SLOT_BYTES);
            S.keys[copied][CONSOLE_KEY_SLOT_BYTES - 2] = 0;  // the command stays terminated
        }
    }
    // The file replaces the bindings as a whole: slots beyond the copied ones are cleared, so
    // bindings made before the load do not survive.
    for (int32_t i = copied; i < CONSOLE_KEY_SLOTS; i++)
        std::memset(S.keys[i], 0, CONSOLE_KEY_SLOT_BYTES);
    std::free(data);
    return 0;
}

int32_t DirCommand(int32_t argc, char** argv, int32_t* ints, float*)
{
    if (IsHelp(argc, argv)) {
        console_Print("DIR - show files on a memcard\n");
        console_Print("usage: dir [card]\n");
        return 0;
    }
    if (argc == 1) {
        S.card = ints[0];
        card_CurrentCard = S.card;
    }
    card_BeginAccess();
    for (const char* name = card_FindFirst(S.card); name; name = card_FindNext())
        console_Print("%s\n", name);
    card_EndAccess();
    return 0;
}

int32_t ListCommand(int32_t argc, char** argv, int32_t* ints, float*)
{
    if (IsHelp(argc, argv)) {
        console_Print("LIST - list the program\n");
        console_Print("usage: list [start [end]]\n");
        return 0;
    }
    // Without arguments the range runs from 0 to the largest 32-bit value. argc has to be tested
    // first, because console_Execute fills ints just for the arguments that were given.
    basic_List(argc >= 1 ? ints[0] : 0, argc >= 2 ? ints[1] : 2147483647);
    return 0;
}

int32_t RunCommand(int32_t argc, char** argv, int32_t*, float*)
{
    if (IsHelp(argc, argv)) {
        console_Print("RUN - run the program\n");
        console_Print("usage: run\n");
        return 0;
    }
    basic_Prepare();
    // Nothing is executed here. The flag makes console_Update call basic_Step once per update, and
    // it also holds back the prompt until the program ends.
    S.programRunning = 1;
    return 0;
}

int32_t NewCommand(int32_t argc, char** argv, int32_t*, float*)
{
    if (IsHelp(argc, argv)) {
        console_Print("NEW - delete current program\n");
        console_Print("usage: new\n");
        return 0;
    }
    basic_Free();
    return 0;
}

int32_t SaveCommand(int32_t argc, char** argv, int32_t*, float*)
{
    if (IsHelp(argc, argv)) {
        console_Print("SAVE - save a program to memcard\n");
        console_Print("usage: save [filename]\n");
    } else if (argc == 1) {
        basic_Save(argv[0], S.card);
    }
    return 0;
}

int32_t LoadCommand(int32_t argc, char** argv, int32_t*, float*)
{
    if (IsHelp(argc, argv)) {
        console_Print("LOAD - load a program from memcard\n");
        console_Print("usage: load [filename]\n");
    } else if (argc == 1) {
        basic_Load(argv[0], S.card);
    }
    return 0;
}

int32_t ExitCommand(int32_t argc, char** argv, int32_t*, float*)
{
    if (IsHelp(argc, argv)) {
        console_Print("EXIT - close the console\n");
        console_Print("usage: exit\n");
        return 0;
    }
    S.visible = 0;
    return 0;
}

// The command that enters BASIC mode.
constexpr const char* kBasicEntry = "power";

// console_Init registers these in this order, and console_Execute takes the first entry whose long
// or short name matches, so an earlier entry wins if names clash.
const ConsoleCommand kBuiltIns[] = {
    {"help", "?", HelpCommand},         {"cls", "cls", ClsCommand},
    {"color", "col", ColorCommand},     {"dump", "dump", DumpCommand},
    {"history", "hist", HistoryCommand}, {"key", "k", KeyCommand},
    {"card", "cd", CardCommand},        {"savekeys", "sk", SaveKeysCommand},
    {"loadkeys", "lk", LoadKeysCommand}, {"dir", "dir", DirCommand},
    {"list", "list", ListCommand},      {"run", "run", RunCommand},
    {"new", "new", NewCommand},         {"save", "save", SaveCommand},
    {"load", "load", LoadCommand},      {"exit", "x", ExitCommand},
    {kBasicEntry, "pwr", pwrup_ConsoleCommand},
};

} // namespace

// ---- Text into the ring ------------------------------------------------------

int32_t console_Print(const char* format, ...)
{
    if (!format)
        return -1;
    char buffer[CONSOLE_PRINT_BYTES];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    if (n < 0)
        return -1;
    console_AppendText(buffer);
    // vsnprintf reports the full length even when it had to cut the text, so the result is lowered
    // to the number of characters that reached the ring.
    return n < (int)sizeof buffer ? n : (int)sizeof buffer - 1;
}

void console_AppendText(const char* text)
{
    for (; text && *text; text++) {
        char c = *text;
        if (c == '\n' || c == '\r') {
            NextLine();
            continue;
        }
        // The wrap waits until another character arrives. A line of exactly 234 characters
        // followed by a newline therefore moves on one line, not two.
        if (S.column > kLastColumn)
            NextLine();
        S.ring[S.currentLine][S.column++] = c;
        S.ring[S.currentLine][S.column] = 0;
    }
}

void console_ClearRing()
{
    std::memset(S.ring, 0, sizeof S.ring);
    S.currentLine = 0;
    S.column = 0;
    NextLine();
    S.inputStart = S.currentLine;
}

void console_DeleteChar()
{
    // Column 0 on a later line of the input means that its wrapped part has been deleted
    // completely. The cursor then steps back to the end of the line above, and the same call
    // removes that line's last character.
    if (S.column == 0) {
        if (S.currentLine == S.inputStart)
            return;
        S.currentLine--;
        S.column = (int32_t)std::strlen(S.ring[S.currentLine]);
    }
    // The prompt of the input's first line stays.
    int32_t floor = (S.currentLine == S.inputStart && S.ring[S.currentLine][0] == ']') ? 1 : 0;
    if (S.column > floor)
        S.ring[S.currentLine][--S.column] = 0;
}

void console_PutCharLine(char c)
{
    NextLine();
    char text[2] = {c, 0};
    console_AppendText(text);
}

void console_AppendPrompt()
{
    console_AppendText("]");
    // Set after the prompt is written, since the append may wrap to a new line and the input must
    // start on the line that holds the prompt.
    S.inputStart = S.currentLine;
}

void console_RunInput(int32_t fromLine, int32_t noHistory)
{
    // Joins the wrapped lines into one copy, because the command prints into the ring while it
    // runs. Anything past 255 characters, prompt included, is dropped.
    char input[kInputBytes] = {};
    size_t len = 0;
    for (uint8_t line = (uint8_t)fromLine;; line++) {
        for (const char* p = S.ring[line]; *p && len < sizeof input - 1; p++)
            input[len++] = *p;
        if (line == S.currentLine)
            break;
    }
    char* text = input[0] ? input + 1 : input;  // drop the prompt
    if (!*text)
        return;
    if (!noHistory) {
        // Must come before console_Execute, which cuts the text into tokens in place; afterwards
        // the history would hold little more than the first word.
        std::snprintf(S.history[S.historyNext], CONSOLE_HISTORY_BYTES, "%s", text);
        S.historyNext = (S.historyNext + 1) % CONSOLE_HISTORY;
        S.historyDepth = 0;
    }
    console_Execute(text);
}

// ---- Commands ----------------------------------------------------------------

int32_t console_AddCommand(const char* name, const char* shortName, ConsoleHandler handler)
{
    // Returns 1 when the long name is registered already, whatever its case, and 0 otherwise, also
    // for a null name or a full table. The table keeps the pointers, so the strings must outlive
    // it.
    if (!name)
        return 0;
    for (int32_t i = 0; i < S.commandCount; i++)
        if (strcasecmp(S.commands[i].name, name) == 0)
            return 1;
    if (S.commandCount >= CONSOLE_MAX_COMMANDS)
        return 0;
    S.commands[S.commandCount++] = {name, shortName ? shortName : name, handler};
    return 0;
}

int32_t console_BasicWelcome(int32_t, char**, int32_t*, float*)
{
    // Opens the rest of the command table: until this flag is set, console_Execute runs no other
    // handler.
    S.basicMode = 1;
    console_Print("Welcome to Brontal Basic!\n");
    console_Print("Type 'help' for help!\n");
    return 0;
}

int32_t console_DeleteCommand(int32_t argc, char** argv, int32_t*, float*)
{
    if (argc != 1)
        return 0;
    if (std::strcmp(argv[0], "?") == 0) {
        console_Print("DELETE - delete file from memcard\n");
        console_Print("usage: delete [filename]\n");
        return 0;
    }
    card_BeginAccess();
    if (!card_Exists(S.card, argv[0]))
        console_Print("No such file: %s\n", argv[0]);
    else if (card_Delete(S.card, argv[0]))
        console_Print("%s deleted\n", argv[0]);
    else
        console_Print("Error deleting %s\n", argv[0]);
    card_EndAccess();
    return 0;
}

int32_t console_Execute(char* line)
{
    if (!line)
        return 0;
    // A line that starts with a nonzero number is program text and goes to the interpreter. While
    // a program runs, it is treated as a command instead.
    if (basic_ParseInt(line) != 0 && !S.programRunning) {
        basic_EnterLine(line);
        return 0;
    }
    char* tokens[CONSOLE_MAX_TOKENS];
    int32_t count = 0;
    char* p = line;
    // Splits in place by writing a zero over the character that ends each token, so the line must
    // be writable. Quotes keep spaces together: save "my file" gives the tokens save and my file.
    // An unclosed quote runs to the end of the line, and words beyond the token limit are ignored.
    while (count < CONSOLE_MAX_TOKENS) {
        while (*p == ' ')
            p++;
        if (!*p)
            break;
        char end = ' ';
        if (*p == '"') {
            end = '"';
            p++;
        }
        tokens[count++] = p;
        while (*p && *p != end)
            p++;
        if (*p)
            *p++ = 0;
    }
    char empty[1] = {0};
    const char* first = count ? tokens[0] : empty;

    int32_t ints[CONSOLE_MAX_TOKENS];
    float floats[CONSOLE_MAX_TOKENS];
    // Shifted by one so that ints[i] and floats[i] belong to argv[i], which does not include the
    // command name.
    for (int32_t i = 1; i < count; i++) {
        ints[i - 1] = basic_ParseInt(tokens[i]);
        floats[i - 1] = (float)std::atof(tokens[i]);
    }
    for (int32_t i = 0; i < S.commandCount; i++) {
        const ConsoleCommand& c = S.commands[i];
        if (strcasecmp(c.name, first) != 0 && strcasecmp(c.shortName, first) != 0)
            continue;
        if (S.basicMode)
            return c.handler ? c.handler(count ? count - 1 : 0, tokens + 1, ints, floats) : 0;
        // Before BASIC mode the one command that runs is "power": it enters
        // the mode, and from then on it is the power-up command it is bound to.
        if (c.handler == console_BasicWelcome || strcasecmp(c.name, kBasicEntry) == 0)
            return console_BasicWelcome(0, nullptr, nullptr, nullptr);
    }
    console_Print("[%s] unknown command\n", first);
    return 0;
}

// ---- Keys --------------------------------------------------------------------

uint8_t* console_FindKeyBinding(int32_t key)
{
    // Key 0 would match the first free slot, so callers rule it out before they ask.
    if (key < 0 || key > 255)
        return nullptr;
    for (auto& slot : S.keys)
        if (slot[CONSOLE_KEY_SLOT_BYTES - 1] == key)
            return slot;
    return nullptr;
}

int32_t console_KeyCode(const char* name)
{
    if (!name || !name[0])
        return 0;
    // A single character is its own code, with case kept, so "a" and "A" are different keys.
    // Longer names are matched without regard to case.
    if (!name[1])
        return (uint8_t)name[0];
    for (const KeyName& k : kKeyNames)
        if (strcasecmp(k.name, name) == 0)
            return k.code;
    return 0;
}

uint32_t console_ParseHex(const char* text)
{
    // Stops at the first character that is not a hex digit: "1f" gives 1 * 16 + 15 = 31, while
    // "0x10" gives 0 because the x ends it. Beyond eight digits the upper ones are shifted out.
    uint32_t value = 0;
    for (; text && *text; text++) {
        char c = *text;
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        if (c >= '0' && c <= '9')
            value = value * 16 + (uint32_t)(c - '0');
        else if (c >= 'A' && c <= 'F')
            value = value * 16 + (uint32_t)(c - 'A' + 10);
        else
            break;
    }
    return value;
}

// ---- Set-up, input and drawing -----------------------------------------------

void console_Init()
{
    std::memset(S.ring, 0, sizeof S.ring);
    S.currentLine = 0;
    S.column = 0;
    S.alpha = 176;
    NextLine();
    console_AppendPrompt();
    std::memset(S.history, 0, sizeof S.history);
    S.historyNext = 0;
    S.historyDepth = 0;
    // Empties the command table before the built-ins go in, so commands added before this call are
    // lost. Text printed earlier goes the same way when the ring is cleared.
    S.commandCount = 0;
    S.scroll = 0;
    S.scrollTarget = 0;
    S.visibleLines = 24;
    std::memset(S.keys, 0, sizeof S.keys);
    basic_New();
    for (const ConsoleCommand& c : kBuiltIns)
        console_AddCommand(c.name, c.shortName, c.handler);
}

void console_Open()
{
    S.visible = 1;
}

void console_Close()
{
    S.visible = 0;
}

int32_t console_Suspend()
{
    // Returns 1 to the caller that really suspended the console and 0 if it was suspended already.
    // Suspensions are not counted, so a single console_Resume ends them.
    int32_t was = S.suspended;
    S.suspended = 1;
    return was ? 0 : 1;
}

void console_Resume()
{
    S.suspended = 0;
}

void console_Update()
{
    if (S.suspended)
        return;
    if (!S.initialised) {
        S.initialised = 1;
        console_Init();
        // The fresh ring starts with the prompt, as every later input line
        // does: running a line drops its first character as the prompt.
        console_ClearRing();
        console_AppendPrompt();
    }
    int32_t key = (int32_t)host_LastKey();
    bool toggled = key == 96;
    if (toggled)
        S.visible = !S.visible;

    // A running program gets one step per update whether or not the console is visible, and the
    // keys do no editing meanwhile; code 27 breaks it off. The prompt comes back however the
    // program ended.
    if (S.programRunning) {
        if (key == 27) {
            S.programRunning = 0;
            console_Print("***break***\n");
        } else {
            S.programRunning = basic_Step();
        }
        if (!S.programRunning)
            console_AppendPrompt();
    } else if (!S.visible || toggled) {
        if (key) {
            if (uint8_t* slot = console_FindKeyBinding(key)) {
                // Runs a copy, because console_Execute writes zeros into its line and would cut
                // the stored command short. The last byte, the key code, is left out, so the copy
                // stays terminated. Bound commands do not enter the history.
                char copy[CONSOLE_KEY_SLOT_BYTES] = {};
                std::memcpy(copy, slot, CONSOLE_KEY_SLOT_BYTES - 1);
                console_Execute(copy);
            }
        }
    } else if (key) {
        bool shift = host_IsShiftDown() != 0;
        int32_t page = S.visibleLines - 2;
        // Paging is accepted while the view lags its target by at most two screens. With 24 lines
        // a page is 22: from rest the target goes to 22, 44 and 66, and the next press is ignored
        // until the lag of 66 has shrunk to 48.
        bool near = std::abs(S.scroll - S.scrollTarget) <= 2 * S.visibleLines;
        // The entry one step older than the one shown. With both counters at 0 this is -1, which
        // the mask wraps to the last entry; that requires CONSOLE_HISTORY to be a power of two.
        int32_t older = (S.historyNext - S.historyDepth - 1) & (CONSOLE_HISTORY - 1);
        switch (key) {
        case 8:
            console_DeleteChar();
            break;
        case 10:
        case 13:
            // Moves off the input line first, so that the command's output starts on a line of its
            // own. inputStart still points at the prompt.
            console_AppendText("\n");
            console_RunInput(S.inputStart, 0);
            if (!S.programRunning)
                console_AppendPrompt();
            break;
        case 27:
            EraseInput();
            S.historyDepth = 0;
            break;
        case 30:
            if (shift)
                S.visibleLines = ClampInt(S.visibleLines - 1, 2, 65);
            else if (S.historyDepth <= 15 && S.history[older][0]) {
                S.historyDepth++;
                ReplaceInput(S.history[older]);
            }
            break;
        case 31:
            if (shift)
                S.visibleLines = ClampInt(S.visibleLines + 1, 2, 65);
            else if (S.historyDepth <= 1) {
                // Stepping past the newest entry leaves an empty prompt. Otherwise a depth of 3
                // becomes 2 and shows the entry two before historyNext.
                S.historyDepth = 0;
                EraseInput();
            } else {
                S.historyDepth--;
                ReplaceInput(S.history[(S.historyNext - S.historyDepth) & (CONSOLE_HISTORY - 1)]);
            }
            break;
        case 149:
            // The furthest scroll that still fills the window: the top row then shows the line
            // CONSOLE_LINES - 1 before the current one, and one step more would wrap round to the
            // newest.
            S.scrollTarget = CONSOLE_LINES - S.visibleLines;
            break;
        case 150:
            S.scrollTarget = 0;
            break;
        case 151:
            if (near)
                S.scrollTarget = ClampInt(S.scrollTarget + page, 0, CONSOLE_LINES - S.visibleLines);
            break;
        case 152:
            if (near)
                S.scrollTarget = ClampInt(S.scrollTarget - page, 0, CONSOLE_LINES - S.visibleLines);
            break;
        default:
            if ((key == 28 || key == 29) && shift) {
                S.alpha = ClampInt(S.alpha + (key == 28 ? -16 : 16), 0, 255);
                break;
            }
            S.scrollTarget = 0;
            char text[2] = {(char)key, 0};
            console_AppendText(text);
            break;
        }
        // Restarts the blink in its visible phase, so the cursor shows right after a key press.
        S.blink = 0;
    }
    console_Draw();
}

void console_Draw()
{
    if (!S.visible || FreezeFlag)
        return;
    // The view glides one line per drawn frame towards its target and stands still while the
    // console is hidden or frozen.
    if (S.scroll < S.scrollTarget)
        S.scroll++;
    else if (S.scroll > S.scrollTarget)
        S.scroll--;
    uint32_t alpha = (uint32_t)S.alpha << 24;
    for (int32_t i = 0; i < S.visibleLines; i++) {
        uint8_t line = (uint8_t)(S.currentLine - i - S.scroll);
        dbgtext_DrawConsoleText(20.0f, (float)((S.visibleLines - i - 1) * 16), alpha | S.textColour, S.ring[line]);
    }
    S.blink++;
    // The cursor is on for eight frames and off for eight. It is left out while scrolled, since
    // the input line is then not in the bottom row. Columns are 8 wide from x = 20, so column 5
    // puts it at 60.
    if ((S.blink & 8) == 0 && S.scroll == 0)
        dbgtext_DrawConsoleText((float)(S.column * 8 + 20), (float)(S.visibleLines * 16 - 16),
                                alpha | S.cursorColour, "\x80");
    dbgtext_DrawConsoleRect(0.0f, 0.0f, 640.0f, (float)(S.visibleLines * 16), alpha | S.backColour);
}

void console_ResetForTesting()
{
    basic_Free();
    // Also clears the initialised flag, so the next console_Update that is not suspended sets
    // everything up again. The two colours that are not zero have to be put back here, because
    // console_Init does not set them.
    std::memset(&S, 0, sizeof S);
    S.textColour = 0xF0F0F0;
    S.cursorColour = 0xF00020;
}
