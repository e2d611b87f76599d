#include "harness/exit_guard.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern "C" [[noreturn]] void __real__exit(int status);
// What a quiet part of the test held (its fatal line among it), in an
// executable that has the test support's quiet output.
extern "C" void quiet_ShowHeld(const char* why) __attribute__((weak));

namespace {

pid_t guardedPid = 0;  // 0 while nothing is guarded
char where[512] = "before the run";
// Standard output as it was when the guard was armed: a test that captures
// its output must not swallow the line.
int shownOutput = -1;

void EndedEarly(const char* how, int status)
{
    // Children (death tests among them) end as they please.
    if (guardedPid == 0 || getpid() != guardedPid)
        return;
    std::fflush(stdout);
    char line[700];
    const int n = std::snprintf(line, sizeof line,
                                "\n[  FAILED  ] %s: the process ended early (%s, status %d) before it reached its end\n",
                                where, how, status);
    if (n > 0 && write(shownOutput >= 0 ? shownOutput : 1, line, std::min((size_t)n, sizeof line - 1)) < 0)
        std::perror("exit guard");
    __real__exit(1);
}

void OnExit(int status, void*)
{
    if (quiet_ShowHeld && guardedPid == getpid())
        quiet_ShowHeld("the process ended");
    EndedEarly("exit", status);
}
void OnQuickExit() { EndedEarly("quick_exit", -1); }

} // namespace

extern "C" [[noreturn]] void __wrap__exit(int status)
{
    // Also in a death test's child, whose output the parent reads; what
    // standard output still buffered goes with it.
    if (quiet_ShowHeld) {
        std::fflush(stdout);
        quiet_ShowHeld("the process ended");
    }
    EndedEarly("_exit", status);
    __real__exit(status);
}

void exitguard_Arm()
{
    guardedPid = getpid();
    if (shownOutput < 0)
        shownOutput = dup(1);
    on_exit(OnExit, nullptr);
    at_quick_exit(OnQuickExit);
}

void exitguard_At(const char* place)
{
    std::snprintf(where, sizeof where, "%s", place);
}

void exitguard_Release()
{
    guardedPid = 0;
}
