// Standard output and error sent to the null device while one is alive:
// the game's diagnostics dropped without the cost of capturing them.
#pragma once

struct QuietOutput {
    int out, err;
    QuietOutput();
    ~QuietOutput();
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;
};
