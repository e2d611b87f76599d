// The text a recorded print call drew, as plain characters (the game's own
// texts the tests look for are ASCII).
#pragma once

#include "frontend/ui_testing.h"

#include <string>

inline std::string PrintedText(const UiTextCall& call)
{
    std::string t;
    for (char16_t ch : call.text)
        t.push_back((char)ch);
    return t;
}
