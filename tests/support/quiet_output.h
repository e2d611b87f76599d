// Standard output and error held aside while one is alive: the game's
// diagnostics kept out of a passing test's log. What they held is not lost
// when something goes wrong: it is shown on the standard error the process
// started with when the running test fails, when the process ends early
// inside its run (a fatal line, then _exit), on an abort, and after a
// sanitizer report. Only the latest 64 KiB are kept; a new test forgets them.
#pragma once

#include <cstddef>

struct QuietOutput {
    int out, err;
    QuietOutput();
    ~QuietOutput();
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;
};

// The latest output the quiet parts held since the last forget.
constexpr size_t kQuietHeldBytes = 64 * 1024;

// The test harness's calls (weak in it, so that an executable without this
// file still links). Shows what was held, under a heading that names why, on
// the standard error the process started with, then forgets it; safe in a
// signal handler.
extern "C" void quiet_ShowHeld(const char* why);
extern "C" void quiet_ForgetHeld();
