// The form of the text data: each language block lists its texts with their
// TextTable numbers, in rising order; numbers it does not list hold no text.
// Included only by lang.cpp, which builds the source table from the lists.
#pragma once

#include <cstdint>

struct LangText {
    int16_t index; // TextTable number
    const char* text;
};
