// What several benchmarks share: silencing the game's diagnostics and the
// device's cheapest frame.
#pragma once

#include "support/quiet_output.h"

class CD3DApplication;

// Waits for the GPU, then clears the back buffer and depth of the current
// frame and presents it, moving on to the next frame.
void bench_ClearAndPresent(CD3DApplication* app);
