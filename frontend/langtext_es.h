// Spanish texts, TextTable entries 127 to 497.
#pragma once

#include "frontend/langtext.h"

inline constexpr LangText kTextsSpanish[] = {
    {128, "HEAL"},
};
