#include "frontend/lang.h"

#include "filesys.h"
#include "frontend/langtext.h"
#include "frontend/ui.h"
#include "wHook.h"

#include <cstddef>

namespace {

// The one empty string of every entry without text.
constexpr char kNoText[] = "";

} // namespace

#include "frontend/langtext_shared.h"
#include "frontend/langtext_en.h"
#include "frontend/langtext_de.h"
#include "frontend/langtext_fr.h"
#include "frontend/langtext_it.h"
#include "frontend/langtext_es.h"
#include "frontend/langtext_ru.h"
#include "frontend/langtext_zh.h"

int32_t LanguageIndex;
const char* TextTable[TEXT_TABLE_SIZE];

namespace {

using SourceTexts = std::array<const char*, SOURCE_TEXT_COUNT>;

// Places a list at source entries base + (index - first); the indices must
// rise and stay within first .. first + count - 1, and no text may be empty.
// A list that breaks this stops the build, since the lists are placed while
// compiling.
template <size_t N>
constexpr void lang_Place(SourceTexts& table, const LangText (&texts)[N], int32_t first, int32_t count, int32_t base)
{
    int32_t last = first - 1;
    for (const LangText& t : texts) {
        if (t.index <= last || t.index >= first + count)
            throw "text numbers out of order or outside their block";
        if (t.text == nullptr || t.text[0] == '\0')
            throw "an entry without text is left out of its list";
        table[(size_t)(base + t.index - first)] = t.text;
        last = t.index;
    }
}

constexpr SourceTexts lang_BuildTexts()
{
    SourceTexts t{};
    for (const char*& p : t)
        p = kNoText;
    // Entries 0 and 1 get their name lists below.
    lang_Place(t, kTextsShared, 2, LANG_SHARED_TEXTS - 2, 2);
    auto block = [&t](const auto& texts, int32_t n) {
        lang_Place(t, texts, LANG_SHARED_TEXTS, LANG_BLOCK_TEXTS, LANG_SHARED_TEXTS + n * LANG_BLOCK_TEXTS);
    };
    block(kTextsEnglish, 0);
    block(kTextsGerman, 1);
    block(kTextsFrench, 2);
    block(kTextsItalian, 3);
    block(kTextsSpanish, 4);
    block(kTextsRussian, 5);
    block(kTextsChinese, 6);
    return t;
}

constexpr SourceTexts kTexts = lang_BuildTexts();

// Where the game opens its fonts.
constexpr ResourceType kFontFolder = 22;

// Font files by font type, for every language but Simplified Chinese and
// for Simplified Chinese.
const char* const kFontFiles[2][3] = {
    {"NotoSansSC-Regular.ttf", "NotoSans-Italic.ttf", "NotoSansSC-Bold.ttf"},
    {"NotoSansSC-Regular.ttf", "NotoSansSC-Light.ttf", "NotoSansSC-Bold.ttf"},
};

int32_t lang_FontSlot(int32_t fontType)
{
    return fontType == 1 || fontType == 2 ? fontType : 0;
}

} // namespace

const SourceTexts lang_SourceTable = [] {
    SourceTexts t = kTexts;
    t[0] = reinterpret_cast<const char*>(lang_CharacterNames);
    t[1] = reinterpret_cast<const char*>(lang_LevelNames);
    return t;
}();

void lang_SelectLanguage(int32_t n)
{
    // The blocks end at language 6: any other number would read past the
    // source table.
    if (n < 0 || n >= LANG_COUNT)
        n = 0;
    host_SetLanguageChanged();
    ui_ResetFont(n);
    LanguageIndex = n;
    for (int32_t i = 0; i < LANG_SHARED_TEXTS; ++i)
        TextTable[i] = lang_SourceTable[(size_t)i];
    for (int32_t i = LANG_SHARED_TEXTS; i < TEXT_TABLE_SIZE; ++i)
        TextTable[i] = lang_SourceTable[(size_t)(i + LANG_BLOCK_TEXTS * n)];
}

const char* lang_GetFontPath(int32_t fontType)
{
    return path_Resource(kFontFiles[LanguageIndex == LANG_CHINESE ? 1 : 0][lang_FontSlot(fontType)], kFontFolder);
}

const char* lang_GetUiFontPath(int32_t fontType)
{
    return path_Resource(fontType == 1 ? "NotoSans-Italic.ttf" : "NotoSansSC-Regular.ttf", kFontFolder);
}
