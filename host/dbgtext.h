// Debug text: bitmap-font text and boxes of the console-era diagnostics.
#pragma once

#include <cstdint>

// The console font in 8 x 15 cells; colour 0xAARRGGBB.
void dbgtext_DrawConsoleText(float x, float y, uint32_t colour, const char* text);
// A flat box at the console's depth.
void dbgtext_DrawConsoleRect(float x, float y, float width, float height, uint32_t colour);
// Forgets the debug font material; the next debug text makes it again.
void dbgtext_ForgetFont();
// A flat rectangle from (x, y) to (x + width + 1, y + height + 1); colour
// 0xAARRGGBB.
void dbgtext_DrawRect(float x, float y, float width, float height, uint32_t colour);
// Makes the console font material when it does not exist yet.
void dbgtext_LoadConsoleFont();
