/*
 * Resolves the font names the game asks for to installed font files, by an exact search of a small
 * fixed table.
 */
#include "support/gamefonts.h"

const GameFont kGameFonts[4] = {
    {"NotoSans-Italic.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Italic.ttf"},
    {"NotoSansSC-Regular.ttf", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"},
    {"NotoSansSC-Light.ttf", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"},
    {"NotoSansSC-Bold.ttf", "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"},
};

std::string GameFontSource(const std::string& gameName)
{
    // Cuts "font/NotoSansSC-Bold.ttf" to "NotoSansSC-Bold.ttf"; a name without a slash is taken
    // whole.
    const size_t slash = gameName.find_last_of('/');
    const std::string name = slash == std::string::npos ? gameName : gameName.substr(slash + 1);
    for (const GameFont& f : kGameFonts)
        if (name == f.name)
            return f.source;
    return {};
}
