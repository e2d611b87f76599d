// The debug text's two bitmap font images, drawn from a Noto font into the
// places the game's glyph table gives: "a_dbfont.tga" (proportional glyphs and
// fixed cells, stored so that the game's vertical flip on load sets them
// upright) and "p_consle.tga" (16 columns of 8 x 15 cells from code 32).
#pragma once

#include <string>

// Noto Sans Regular of Debian's fonts-noto-core.
extern const char kNotoSansPath[];

// Both images into <folder>/; false when one could not be written.
bool WriteDebugFontImages(const std::string& folder);

// Copies a Debian font file to <folder>/<name>.
bool CopyFontAs(const std::string& source, const std::string& folder, const std::string& name);
