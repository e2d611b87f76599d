// What several benchmarks share: silencing the game's diagnostics and the
// device's cheapest frame.
#pragma once

class CD3DApplication;

// Standard output and error go to the void while one is alive.
struct QuietOutput {
    int out, err;
    QuietOutput();
    ~QuietOutput();
};

// Waits for the GPU, then clears the back buffer and depth of the current
// frame and presents it, moving on to the next frame.
void bench_ClearAndPresent(CD3DApplication* app);
