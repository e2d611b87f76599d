/*
 * Checks the game's text table: which strings a language selection puts into it, which font files
 * go with each language, and whether the translations can stand in for the English. Selecting a
 * language points TextTable at strings in lang_SourceTable, where shared entries come first and
 * one block per language follows. Some tests therefore select a language and read TextTable, while
 * others compare the blocks in the source table directly. The helpers at the top reduce a text to
 * its code points, its printf conversions or its button layout, so that two wordings can be
 * compared by structure. Selection and open fonts are global state, which the fixture resets after
 * each test.
 */
#include "frontend/lang.h"
#include "frontend/ui_testing.h"
#include "support/gamefonts.h"
#include "wHook.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Indexed by language number, in the order lang_SelectLanguage uses; the names only label
// failures.
const char* const kLanguageNames[LANG_COUNT] = {"English", "German", "French", "Italian",
                                                "Spanish", "Russian", "Chinese"};

// The code points of a UTF-8 text; false when it is not well-formed UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
bool DecodeUtf8(const std::string& s, std::vector<uint32_t>* out)
{
    // On failure the list keeps the code points decoded so far, so callers must check the result
    // before they rely on it.
    out->clear();
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = (uint8_t)s[i];
        // n is the number of continuation bytes the lead byte calls for. A stray continuation byte
        // or a lead of 0xF8 and above gives -1.
        int n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        // The last byte of the sequence is at i + n, so this rejects a text that ends in the
        // middle of a character before the loop below reads past it.
        if (n < 0 || i + (size_t)n >= s.size())
            return false;
        // Keeps the payload bits of the lead byte; each continuation byte then adds six more at
        // the bottom.
        uint32_t c = n == 0 ? b : n == 1 ? (b & 0x1Fu) : n == 2 ? (b & 0x0Fu) : (b & 0x07u);
        for (int k = 1; k <= n; ++k) {
            const uint8_t t = (uint8_t)s[i + (size_t)k];
            if ((t & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (t & 0x3Fu);
        }
        // The smallest value that needs n continuation bytes. The bytes C0 80 decode to 0 with n =
        // 1, below 0x80, and are rejected as overlong.
        static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        out->push_back(c);
        i += (size_t)n + 1;
    }
    return true;
}

// These characters stand for buttons in the texts. Layout checks that translations keep them, and
// the glyph test leaves them out because they need no glyph in the text fonts.
bool IsButton(uint32_t c)
{
    return c == 0x20AC || c == 0x0192 || c == 0x2021 || c == 0x2020 || c == 0x0160 || c == 0x017D;
}

// The printf conversions of a text, in order.
std::vector<std::string> Conversions(const std::string& s)
{
    // The closing % in the last set makes an escaped "%%" count as a conversion too. A space is a
    // valid flag, so a plain percent sign followed by a space and a conversion letter, as in "50%
    // done", is also matched; a translation has to match English there as well.
    static const std::regex kConversion("%[-+ #0]*[0-9]*(\\.[0-9]+)?(hh|h|ll|l|z)?[diouxXeEfgGcsp%]");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), kConversion); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

// Each button character with the spaces just before and after it, and the
// number of line breaks, in order: what every translation keeps.
std::string Layout(const std::string& s)
{
    std::vector<uint32_t> cps;
    // A malformed text fails the test here but does not stop it; the layout is then built from the
    // part that was decoded.
    EXPECT_TRUE(DecodeUtf8(s, &cps));
    std::string shape;
    for (size_t i = 0; i < cps.size(); ++i) {
        // One bar per line break, so breaks are compared in their order relative to the buttons.
        if (cps[i] == '\n')
            shape += "|";
        if (!IsButton(cps[i]))
            continue;
        // Both counts stop at the ends of the text. Spaces between two buttons are counted twice,
        // after the first and before the second.
        size_t before = 0, after = 0;
        while (before < i && cps[i - before - 1] == ' ')
            ++before;
        while (i + after + 1 < cps.size() && cps[i + after + 1] == ' ')
            ++after;
        shape += std::to_string(before) + "[" + std::to_string(cps[i]) + "]" + std::to_string(after);
    }
    return shape;
}

// Later tests expect English and no open fonts, so both are restored even when a test stops early.
class LangTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        lang_SelectLanguage(0);
        ui_CloseFontsForTesting();
    }
};

TEST_F(LangTest, SelectionPointsTheTableAtTheLanguagesBlock)
{
    for (int32_t n = 0; n < LANG_COUNT; ++n) {
        // Cleared before each selection, so the 1 checked below was set by this call. Selecting
        // English while it is already current must raise the flag too.
        host_LanguageChanged = 0;
        lang_SelectLanguage(n);
        EXPECT_EQ(LanguageIndex, n);
        EXPECT_EQ(host_LanguageChanged, 1) << n;
        // Shared entries are the same pointers in every language; only the entries after them move
        // with the selection.
        for (int32_t i = 0; i < LANG_SHARED_TEXTS; ++i)
            ASSERT_EQ(TextTable[i], lang_SourceTable[(size_t)i]) << n << " " << i;
        // Each language's block has 371 texts, so entry i of language n lies 371 * n places
        // further on.
        for (int32_t i = LANG_SHARED_TEXTS; i < TEXT_TABLE_SIZE; ++i)
            ASSERT_EQ(TextTable[i], lang_SourceTable[(size_t)(i + 371 * n)]) << n << " " << i;
    }
    lang_SelectLanguage(3);
    // Italian is language 3: 127 + 3 * 371 = 1240, and 497 + 1113 = 1610.
    EXPECT_EQ(TextTable[127], lang_SourceTable[1240]);
    EXPECT_EQ(TextTable[497], lang_SourceTable[1610]);
}

TEST_F(LangTest, ALanguageOutsideTheSevenCountsAsEnglish)
{
    lang_SelectLanguage(0);
    // The table holds pointers, so this copy and the comparison below are about which strings are
    // selected, not about their wording.
    const std::vector<const char*> english(TextTable, TextTable + TEXT_TABLE_SIZE);
    for (int32_t n : {-1, 7, 255, 1 << 30}) {
        // Russian is selected first, so English has to be put back by the bad index and cannot
        // simply be left over.
        lang_SelectLanguage(5);
        lang_SelectLanguage(n);
        EXPECT_EQ(LanguageIndex, 0) << n;
        EXPECT_EQ(std::vector<const char*>(TextTable, TextTable + TEXT_TABLE_SIZE), english) << n;
    }
}

TEST_F(LangTest, EntriesZeroAndOneAreTheNameLists)
{
    for (int32_t n = 0; n < LANG_COUNT; ++n) {
        lang_SelectLanguage(n);
        // The first two entries are not texts but pointers to lists of names, stored under the
        // table's string type. Code that walks the table as text must start at 2, as the loops in
        // the other tests do. The names are the same in every language.
        const auto* characters = reinterpret_cast<const char* const*>(TextTable[0]);
        const auto* levels = reinterpret_cast<const char* const*>(TextTable[1]);
        EXPECT_STREQ(characters[0], "Orrik");
        EXPECT_STREQ(characters[8], "Zhanu");
        EXPECT_STREQ(characters[79], "Pibbo (played)");
        EXPECT_STREQ(levels[0], "council");
        EXPECT_STREQ(levels[25], "arena");
        EXPECT_STREQ(levels[29], "(none)");
    }
    for (const char* name : lang_CharacterNames)
        EXPECT_NE(name[0], '\0');
}

TEST_F(LangTest, FontFilesByLanguageAndType)
{
    struct Case {
        int32_t language, type;
        const char* primary;
        const char* fallback;
    };
    // A type outside the known ones, such as 5 or -1, is treated like type 0. Type 2 is bold with
    // the regular font behind it. Type 1 is italic except in Chinese, whose primary is the light
    // Chinese font, with the italic as fallback.
    const Case cases[] = {
        {0, 0, "NotoSansSC-Regular.ttf", "NotoSansSC-Regular.ttf"},
        {0, 1, "NotoSans-Italic.ttf", "NotoSans-Italic.ttf"},
        {0, 2, "NotoSansSC-Bold.ttf", "NotoSansSC-Regular.ttf"},
        {0, 5, "NotoSansSC-Regular.ttf", "NotoSansSC-Regular.ttf"},
        {0, -1, "NotoSansSC-Regular.ttf", "NotoSansSC-Regular.ttf"},
        {5, 1, "NotoSans-Italic.ttf", "NotoSans-Italic.ttf"},
        {5, 2, "NotoSansSC-Bold.ttf", "NotoSansSC-Regular.ttf"},
        {6, 0, "NotoSansSC-Regular.ttf", "NotoSansSC-Regular.ttf"},
        {6, 1, "NotoSansSC-Light.ttf", "NotoSans-Italic.ttf"},
        {6, 2, "NotoSansSC-Bold.ttf", "NotoSansSC-Regular.ttf"},
        {6, 5, "NotoSansSC-Regular.ttf", "NotoSansSC-Regular.ttf"},
    };
    for (const Case& c : cases) {
        lang_SelectLanguage(c.language);
        const std::string primary = lang_GetFontPath(c.type);
        const std::string fallback = lang_GetUiFontPath(c.type);
        // Only the end of the path is compared, because what comes before res/font/ depends on the
        // base path.
        EXPECT_TRUE(primary.ends_with(std::string("res/font/") + c.primary)) << primary;
        EXPECT_TRUE(fallback.ends_with(std::string("res/font/") + c.fallback)) << fallback;
    }
    // The table above covers type 1 for English, Russian and Chinese; this fills in the languages
    // between them.
    for (int32_t n = 1; n < 6; ++n) {
        lang_SelectLanguage(n);
        EXPECT_TRUE(std::string(lang_GetFontPath(1)).ends_with("/NotoSans-Italic.ttf")) << n;
    }
}

TEST_F(LangTest, EveryTextIsUtf8AndEveryEmptyEntrySharesOneString)
{
    // Entry 2 is the reference for all empty texts. The comparison below is between addresses, so
    // a second empty string elsewhere would fail although it reads the same.
    const char* empty = lang_SourceTable[2];
    ASSERT_STREQ(empty, "");
    std::vector<uint32_t> cps;
    for (size_t i = 2; i < lang_SourceTable.size(); ++i) {
        // Must be fatal: building a std::string from a null pointer in the next line is undefined
        // behaviour.
        ASSERT_NE(lang_SourceTable[i], nullptr) << i;
        EXPECT_TRUE(DecodeUtf8(lang_SourceTable[i], &cps)) << i;
        if (lang_SourceTable[i][0] == '\0') {
            EXPECT_EQ(lang_SourceTable[i], empty) << i;
        }
    }
}

// Every translation has a text exactly where English has one, with the same
// conversions in the same order, the same line breaks and the same button
// characters with the same padding.
TEST_F(LangTest, TranslationsKeepConversionsBreaksAndButtons)
{
    // Reads the source table directly, so no language has to be selected. Starts at 1 because
    // block 0 is the English that the others are held against.
    for (int32_t n = 1; n < LANG_COUNT; ++n) {
        for (int32_t i = LANG_SHARED_TEXTS; i < TEXT_TABLE_SIZE; ++i) {
            const std::string en = lang_SourceTable[(size_t)i];
            const std::string tr = lang_SourceTable[(size_t)(i + LANG_BLOCK_TEXTS * n)];
            SCOPED_TRACE(std::string(kLanguageNames[n]) + " entry " + std::to_string(i) + ": " + tr);
            // Code that skips empty entries or fills in arguments works the same in every language
            // only if both sides agree. A translation that turned %d into %s would make printf
            // read the wrong argument type.
            EXPECT_EQ(en.empty(), tr.empty());
            EXPECT_EQ(Conversions(tr), Conversions(en));
            EXPECT_EQ(Layout(tr), Layout(en));
        }
    }
}

// The English wordings the screens are written against.
TEST_F(LangTest, QuotedEnglishWordings)
{
    const std::map<int32_t, std::string> quoted = {
        {4, "OTHER"}, {13, "AI Debug:"}, {15, "Screen Shots"}, {16, "Scan Levels"}, {17, "ComboCombo?"},
        {25, "Camera Menu"}, {33, "NONE"}, {34, "BIGSLIDE"}, {35, "SLIDE"}, {36, "WATER"}, {37, "DAMAGE"},
        {38, "SLIDENORTH"}, {49, ">o                <"}, {57, ">                o<"}, {58, "Camera"},
        {61, "Editor"}, {62, "POV"}, {63, "Score"}, {64, "AI Damage:"}, {65, "Kesh Damage:"}, {66, "Kesh:"},
        {67, "HTH Rate:"}, {68, "Ranged Rate:"}, {69, "Block Rate:"}, {70, "Poop Level:"},
        {71, "Force Level:"}, {72, "Play XA"}, {75, "Stop XA"}, {76, "XA Track: "}, {77, "Pause XA"},
        {78, "Unpause XA"}, {79, "Debug"}, {80, "Memory"}, {81, "Write Protect"}, {82, "Unformat"},
        {83, "Format"}, {84, "Rescan"}, {85, "POS write"}, {92, "Heap Dump"}, {101, "Combo select:"},
        {102, "Load Combos"}, {103, "Save Combos"}, {110, "DEBUG-00"}, {122, "DEBUG-12"},
        {123, "SOUND TEST"}, {124, "TEXTURES"}, {125, "Classic"}, {126, "Modern"},
        {128, "HEAL"}, {129, "HEAL+"}, {130, "FORCE"}, {131, "FORCE+"}, {132, "ITEM"}, {133, "CHECK POINT"},
        {135, "POINTS! "}, {136, "POINTS!!"}, {137, "AMP"}, {138, "EXTENDER"}, {139, "???"},
        {140, "ULTIMATE"}, {142, "ARTIFACT"}, {143, "CHALLENGE"}, {144, "LIFE"}, {145, "Language"},
        {146, "Language: "}, {147, "English"}, {153, "Simplified Chinese"}, {156, "CARD ERROR"},
        {157, "NO CARD"}, {158, "LOADING..."}, {168, "MEMORY CARD"}, {170, "MEMORY CARD %d is unformatted"},
        {180, "Overwrite save game?"}, {182, "New Game"}, {183, "Continue Game"}, {184, "Load Game"},
        {185, "Save Game"}, {186, "Save"}, {187, "Load"}, {188, "Options"}, {189, "Movies"},
        {190, "Select Level"}, {221, "Press    \u2021    to continue..."}, {224, "Level:"}, {225, "Skill:"},
        {228, "Players:"}, {231, "Player 1:%s"}, {232, "Player 2:%s"}, {233, "1 Player"}, {234, "2 Player"},
        {236, "Two Player"}, {237, "Player 1"}, {238, "Player 2"}, {239, "\u20ac   Exit"},
        {241, "\u2021   Select"}, {242, "Controls"}, {244, "Control Type:"}, {245, "Jump"}, {249, "Lock"},
        {250, "Block"}, {251, "Force"}, {254, "Combos"}, {255, "Audio"}, {256, "Vibration:"},
        {257, "Set Default Options"}, {258, "Continue"}, {259, "Quit"}, {261, "Music:"},
        {262, "Music Volume:"}, {263, "SFX Volume:"}, {272, "NO"}, {273, "YES"}, {282, "Demo"},
        {283, "Are you sure you wish to quit?"}, {284, "Increase Health"}, {285, "Increase Force"},
        {290, "Credits"}, {295, "R2"}, {296, "R1"}, {297, "L1"}, {298, "L2"}, {299, "Attack 1"},
        {300, "Attack 2"}, {301, "Attack 3"}, {302, "Please insert a MEMORY CARD"}, {305, "Save game?"},
        {321, "Training One"}, {327, "Training Seven"}, {330, "Training Arena"}, {331, "Training"},
        {358, "No Awards"}, {359, "Energy Award"}, {360, "Combo Award"}, {362, "Easy Mode"},
        {363, "Kesh Mode"}, {364, "Defense Bonus"}, {365, "Attack Bonus"}, {366, "Extra Life"},
        {369, "Bonus Award"}, {370, "Walk Limit:"}, {371, "Run Limit:"}, {372, "Fish Friday"},
        {374, "Load Game Number:"}, {375, "Game Over"}, {376, "Objective Failed"}, {377, "Ultimate Saber"},
        {378, "Concept Art"}, {379, "Music Mode:"}, {380, "Are you sure?"}, {381, "VS. Mode"},
        {397, "PAUSE GAME"}, {427, "Enemies Left"}, {435, "Objective Complete!"},
        {436, "Objective Failed!"}, {437, "PLAYER 1 WINS!"}, {438, "PLAYER 2 WINS!"}, {439, "DRAW!!!"},
        {445, "Resolution:"}, {446, "Full Screen"}, {447, "Borderless Window"}, {448, "Windowed"},
        {449, "Full Screen Window"}, {450, "Apply"}, {462, "Display"}, {463, "Screen Mode:"},
        {465, "Force Defense"}, {466, "Force Short"}, {467, "Force Long"}, {468, "Use Item"},
        {469, "HUD Toggle"}, {471, "PLAYER 1 COMBOS USED"}, {475, "\u20ac   Select"}, {476, "\u017d   Exit"},
        {479, "Level: N/A"}, {480, "Skill: N/A"}, {481, "Player 1 Selection"}, {482, "Player 2 Selection"},
        {483, "Training Selection"}, {484, "Classic"}, {485, "New Game +"},
        {491, "\u0192   Glowblade Color"}, {492, "Classic"}, {493, "Modern"},
    };
    lang_SelectLanguage(0);
    for (const auto& [i, text] : quoted) {
        // The expected side is a std::string, so this compares wording, unlike the pointer
        // comparisons in the selection tests.
        EXPECT_EQ(TextTable[i], text) << i;
    }
    // Quoted in part: the prompts and the messages.
    EXPECT_TRUE(std::string(TextTable[460]).starts_with("Press")) << TextTable[460];
    EXPECT_TRUE(std::string(TextTable[478]).starts_with("Player 2 Press    \u2021")) << TextTable[478];
    EXPECT_TRUE(std::string(TextTable[494]).starts_with("A controller has been disconnected.\n"));
    // 0xE2 is the first UTF-8 byte of U+2020, U+2021 and U+20AC. The other button characters start
    // with different bytes, so this check would not find them.
    for (int32_t i : {460, 478})
        EXPECT_NE(std::string(TextTable[i]).find('\xE2'), std::string::npos) << i; // a button character
    // Entries the Part leaves without text.
    for (int32_t i : {2, 127, 134, 141})
        EXPECT_STREQ(TextTable[i], "") << i;
    // Every other entry has a text (and the translations follow English).
    for (int32_t i = 3; i < TEXT_TABLE_SIZE; ++i) {
        if (i != 127 && i != 134 && i != 141) {
            EXPECT_STRNE(TextTable[i], "") << i;
        }
    }
}

// Lets a unique_ptr own a font. The deleter is not called for a null pointer, so a font that
// failed to open can be stored as well.
struct FontCloser {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using FontPtr = std::unique_ptr<TTF_Font, FontCloser>;

// Every code point the text drawing looks up has a glyph in the primary or the
// fallback font of its font type, in the sample tree's fonts.
TEST_F(LangTest, EveryCodePointHasAGlyphInTheSampleFonts)
{
    ASSERT_EQ(TTF_Init(), 0);
    std::map<std::string, FontPtr> fonts;
    // Opens each font file once and keeps it by its source path, since languages and types share
    // files. A failed open is kept as null and caught by the assertions below.
    auto font = [&fonts](const std::string& path) -> TTF_Font* {
        const std::string source = GameFontSource(path);
        auto it = fonts.find(source);
        if (it == fonts.end())
            it = fonts.emplace(source, FontPtr(TTF_OpenFont(source.c_str(), 24))).first;
        return it->second.get();
    };
    std::vector<uint32_t> cps;
    for (int32_t n = 0; n < LANG_COUNT; ++n) {
        lang_SelectLanguage(n);
        // Types 0 to 2 cover the different font pairs; other types give the same files as type 0.
        for (int32_t type = 0; type < 3; ++type) {
            TTF_Font* primary = font(lang_GetFontPath(type));
            TTF_Font* fallback = font(lang_GetUiFontPath(type));
            ASSERT_NE(primary, nullptr) << lang_GetFontPath(type);
            ASSERT_NE(fallback, nullptr) << lang_GetUiFontPath(type);
            std::set<uint32_t> missing;
            for (int32_t i = 2; i < TEXT_TABLE_SIZE; ++i) {
                ASSERT_TRUE(DecodeUtf8(TextTable[i], &cps)) << i;
                for (uint32_t c : cps) {
                    // A code point counts as missing only when both fonts lack it. Line breaks and
                    // button characters are passed over because they are not looked up as glyphs.
                    if (c != '\n' && !IsButton(c) && !TTF_GlyphIsProvided32(primary, c) &&
                        !TTF_GlyphIsProvided32(fallback, c))
                        missing.insert(c);
                }
            }
            // The message is built only when the check fails, so the set has a first element to
            // read. The set is ordered, so that is the lowest missing code point; std::hex comes
            // after the count, which stays decimal.
            EXPECT_TRUE(missing.empty()) << kLanguageNames[n] << " type " << type << ": " << missing.size()
                                         << " code points, first U+" << std::hex << *missing.begin();
        }
    }
    // Fonts have to be closed while the library is still running, so the map is emptied before
    // TTF_Quit instead of at the end of the scope.
    fonts.clear();
    TTF_Quit();
}

} // namespace
