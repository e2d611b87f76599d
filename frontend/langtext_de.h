// German texts, TextTable entries 127 to 497.
#pragma once

#include "frontend/langtext.h"

inline constexpr LangText kTextsGerman[] = {
    {128, "HEAL"},
};
