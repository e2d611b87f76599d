// The language text table: every text the game shows, looked up by number,
// and the font files each language draws with.
#pragma once

#include <array>
#include <cstdint>

// The current language: 0 English, 1 German, 2 French, 3 Italian, 4 Spanish,
// 5 Russian, 6 Simplified Chinese.
extern int32_t LanguageIndex;

constexpr int32_t LANG_COUNT = 7;
constexpr int32_t LANG_CHINESE = 6;
// Entries 0..126 are one set for every language; 127..497 come from the
// block of the current language.
constexpr int32_t LANG_SHARED_TEXTS = 127;
constexpr int32_t LANG_BLOCK_TEXTS = 371;
constexpr int32_t TEXT_TABLE_SIZE = LANG_SHARED_TEXTS + LANG_BLOCK_TEXTS;
constexpr int32_t SOURCE_TEXT_COUNT = LANG_SHARED_TEXTS + LANG_COUNT * LANG_BLOCK_TEXTS;
static_assert(TEXT_TABLE_SIZE == 498 && SOURCE_TEXT_COUNT == 2724);

// Entries 0 and 1 of the table are no display text: each points to a list of
// names (as `const char* const*`), of the characters by actor type and of the
// levels by level id.
constexpr int32_t LANG_CHARACTER_NAMES = 80;
constexpr int32_t LANG_LEVEL_NAMES = 30;
extern const char* const lang_CharacterNames[LANG_CHARACTER_NAMES];
extern const char* const lang_LevelNames[LANG_LEVEL_NAMES];

// The static UTF-8 texts: the shared entries, then the seven language blocks
// in language order (block n starts at 127 + 371 n). Entries without text
// all point to one empty string.
extern const std::array<const char*, SOURCE_TEXT_COUNT> lang_SourceTable;

// The texts of the current language; null until the first selection. The
// pointers refer to the source texts.
extern const char* TextTable[TEXT_TABLE_SIZE];

// Makes n the current language: raises the host's language-changed flag,
// resets the measuring font, stores n and refills the TextTable. A number
// outside 0..6 selects English.
void lang_SelectLanguage(int32_t n);

// The TrueType font file of a font type (0 regular, 1 light or italic,
// 2 bold; any other type is 0) for the current language, as a resource path
// in the shared path buffer (overwritten by the next path request).
const char* lang_GetFontPath(int32_t fontType);
// The fallback font of a font type, the same for every language.
const char* lang_GetUiFontPath(int32_t fontType);
