// Shared set-up of the BASIC tests: a fresh console in BASIC mode, a
// temporary memory card, recorders for the calls into the game, and helpers
// that read what the console printed.
#pragma once

#include "console.h"
#include "d3d/d3dapp.h"
#include "host/pad.h"
#include "support/tempdir.h"
#include "tools/basic.h"
#include "tools/drawlist.h"
#include "win32/IO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace basictest {

struct Mark {
    uint8_t line;
    int32_t column;
};

inline Mark Here()
{
    return {console_State.currentLine, console_State.column};
}

// The text printed since the mark, ring lines joined by '\n'.
inline std::string Since(Mark mark)
{
    std::string out;
    for (uint8_t l = mark.line;; l++) {
        out += console_State.ring[l] + (l == mark.line ? mark.column : 0);
        if (l == console_State.currentLine)
            break;
        out += '\n';
    }
    return out;
}

struct Recorded {
    std::vector<std::string> calls;
};
inline Recorded g_recorded;

inline std::string Join(int32_t argc, char** argv, int32_t* ints)
{
    std::string s;
    for (int32_t i = 0; i < argc; i++)
        s += std::string(i ? " " : "") + argv[i] + "=" + std::to_string(ints[i]);
    return s;
}

inline int32_t RecordAnim(int32_t argc, char** argv, int32_t* ints, float*)
{
    g_recorded.calls.push_back("anim " + std::to_string(argc) + ": " + Join(argc, argv, ints));
    return 0;
}

inline int32_t RecordNode(int32_t count, const float* values)
{
    std::string s = "node " + std::to_string(count) + ":";
    for (int32_t i = 0; i < count; i++) {
        char v[32];
        std::snprintf(v, sizeof v, " %g", (double)values[i]);
        s += v;
    }
    g_recorded.calls.push_back(s);
    return 0;
}

inline void RecordSprint(float x, float y, float scale, uint32_t colour, const char* text)
{
    char head[96];
    std::snprintf(head, sizeof head, "sprint %g %g %g %08x [", (double)x, (double)y, (double)scale, colour);
    g_recorded.calls.push_back(head + std::string(text) + "]");
}

// A console command that SYSTEM can reach.
inline int32_t RecordCommand(int32_t argc, char** argv, int32_t* ints, float*)
{
    g_recorded.calls.push_back("echo " + Join(argc, argv, ints));
    return 0;
}

inline CD3DApplication& App()
{
    return *host_Application;
}

// What one run of a program gave: the console text of each step (a step
// that yields ends an entry), and the text of the whole run.
struct Outcome {
    std::vector<std::string> steps;
    std::string all;
};

class BasicTest : public ::testing::Test {
protected:
    TempDir card;

    void SetUp() override
    {
        console_ResetForTesting();
        console_Init();
        console_State.basicMode = 1;
        console_AddCommand("echo", "echo", RecordCommand);
        card_SetRoot(card.path().c_str());
        card_CurrentCard = 0;
        std::memset(basic_State.variables, 0, sizeof basic_State.variables);
        basic_HostCalls = {RecordAnim, RecordNode, RecordSprint};
        g_recorded.calls.clear();
        drawlist_Clear();
        std::memset(App().keyHeld, 0, sizeof App().keyHeld);
        std::memset(App().keyPressed, 0, sizeof App().keyPressed);
        pad_State.held[0] = 0;
        basic_StepCapForTesting = 0;
        basic_FailAllocationsForTesting = 0;
    }

    void TearDown() override
    {
        basic_Free();
        basic_DefaultHostCalls();
        drawlist_Clear();
        console_ResetForTesting();
        basic_StepCapForTesting = 0;
        basic_FailAllocationsForTesting = 0;
    }

    static void Enter(const std::vector<std::string>& lines)
    {
        for (const std::string& l : lines)
            basic_EnterLine(l.c_str());
    }

    static float Var(char letter) { return basic_State.variables[letter - 'A']; }

    // Runs the stored program as the console does, at most maxSteps steps.
    static Outcome RunProgram(int maxSteps = 1000)
    {
        Outcome run;
        Mark start = Here();
        basic_Prepare();
        console_State.programRunning = 1;
        for (int i = 0; i < maxSteps && console_State.programRunning; i++) {
            Mark mark = Here();
            console_State.programRunning = basic_Step();
            run.steps.push_back(Since(mark));
        }
        console_State.programRunning = 0;
        run.all = Since(start);
        return run;
    }

    static Outcome RunLines(const std::vector<std::string>& lines, int maxSteps = 1000)
    {
        basic_Free();
        Enter(lines);
        return RunProgram(maxSteps);
    }

    // The stored lines in table order.
    static std::vector<std::string> Stored()
    {
        std::vector<std::string> out;
        for (const BasicLine& l : basic_Program) {
            if (!l.text)
                break;
            out.push_back(l.text);
        }
        return out;
    }

    std::string CardFile(const std::string& name, int n = 0) const
    {
        return card.path() + "memcard/" + std::to_string(n) + "/" + name;
    }
};

} // namespace basictest
