// The debug console's core: its line ring, command table, history, key
// bindings and the key-binding file on the memory card.
#pragma once

#include <cstdint>

constexpr int CONSOLE_LINES = 256;
constexpr int CONSOLE_LINE_BYTES = 235;  // at most 234 characters and a zero
constexpr int CONSOLE_PRINT_BYTES = 256;
constexpr int CONSOLE_MAX_COMMANDS = 255;
constexpr int CONSOLE_MAX_TOKENS = 16;
constexpr int CONSOLE_HISTORY = 16;
constexpr int CONSOLE_HISTORY_BYTES = 256;
constexpr int CONSOLE_KEY_SLOTS = 64;
constexpr int CONSOLE_KEY_SLOT_BYTES = 256;  // bytes 0-254 command, 255 key code
constexpr const char* CONSOLE_KEY_FILE = "QVKKEYS.QVK";

// (argument count, argument texts, integers, floats), all after the name.
typedef int32_t (*ConsoleHandler)(int32_t argc, char** argv, int32_t* ints, float* floats);

struct ConsoleCommand {
    const char* name;
    const char* shortName;
    ConsoleHandler handler;
};

struct ConsoleState {
    char ring[CONSOLE_LINES][CONSOLE_LINE_BYTES];
    uint8_t currentLine;
    int32_t column;
    uint8_t inputStart;
    uint32_t textColour;
    uint32_t backColour;
    uint32_t cursorColour;
    int32_t alpha;
    int32_t visibleLines;
    int32_t scroll;
    int32_t scrollTarget;
    int32_t blink;
    int32_t visible;
    int32_t suspended;
    int32_t initialised;
    int32_t basicMode;
    int32_t programRunning;
    int32_t card;
    ConsoleCommand commands[CONSOLE_MAX_COMMANDS];
    int32_t commandCount;
    char history[CONSOLE_HISTORY][CONSOLE_HISTORY_BYTES];
    int32_t historyNext;
    int32_t historyDepth;
    uint8_t keys[CONSOLE_KEY_SLOTS][CONSOLE_KEY_SLOT_BYTES];
};

extern ConsoleState console_State;

// Formatted text into the line ring; safe before any set-up. Text longer
// than the 256-byte buffer is cut. Answers the length appended, or -1.
int32_t console_Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_AppendText(const char* text);
// 1 when the name is taken (case-insensitively); 0 otherwise, also when the
// table is full and nothing was added. The texts are kept, not copied.
int32_t console_AddCommand(const char* name, const char* shortName, ConsoleHandler handler);
// Runs one command line; the text is split in place.
int32_t console_Execute(char* line);
void console_Init();
void console_Update();
void console_Draw();
void console_Open();
void console_Close();
int32_t console_Suspend();
void console_Resume();
uint8_t* console_FindKeyBinding(int32_t key);
int32_t console_KeyCode(const char* name);
uint32_t console_ParseHex(const char* text);

// Ring operations.
void console_ClearRing();
void console_DeleteChar();
void console_PutCharLine(char c);
void console_AppendPrompt();
void console_RunInput(int32_t fromLine, int32_t noHistory);

// The BASIC welcome routine: turns BASIC mode on. No command names it.
int32_t console_BasicWelcome(int32_t argc, char** argv, int32_t* ints, float* floats);
// Removes a file from the current card. No command names it.
int32_t console_DeleteCommand(int32_t argc, char** argv, int32_t* ints, float* floats);

// Test support: back to the state of a fresh run (nothing initialised).
void console_ResetForTesting();
