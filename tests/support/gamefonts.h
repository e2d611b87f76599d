// The game's TrueType fonts as the sample tree supplies them: Debian's Noto
// files under the names the game opens in font/.
#pragma once

#include <string>

struct GameFont {
    const char* name;   // as the game names it in font/
    const char* source; // the Debian font file
};

// Every font the game opens. The Simplified Chinese names take the CJK
// collection (its first face).
extern const GameFont kGameFonts[4];

// The Debian file behind a game font name (its last path part counts);
// empty when the game opens no font of that name.
std::string GameFontSource(const std::string& gameName);
