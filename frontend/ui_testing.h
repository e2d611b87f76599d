// Test seams of the UI text: a recorder of the calls the prints make to the
// host text drawing, and the closing of the fonts the prints opened.
#pragma once

#include "types.h"

#include <cstdint>
#include <string>

struct UiTextCall {
    std::u16string text;
    ScreenRect rect;  // the rectangle forms
    float x, y;       // the point form (x after alignment)
    float depth;
    int32_t fontType;
    int32_t pixelSize;
    uint32_t colour;
    int32_t target;   // 0 rectangle, 1 rectangle at a depth, 2 point
};
using UiTextRecorder = void (*)(const UiTextCall& call);
// When set, the prints hand their text here and not to the host.
extern UiTextRecorder ui_TextRecorder;
void ui_CloseFontsForTesting();
