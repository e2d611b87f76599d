// Placeholder pictures that say what they are: a coloured panel with its
// name written on it in white.
#pragma once

#include <cstdint>
#include <string>

// A w x h PNG of the colour (0xRRGGBB) with the label centred along its
// top edge, clear of what a screen prints over the rest of it; false when
// the font cannot be opened or the file cannot be written.
bool WriteLabelledPanel(const std::string& path, int width, int height, uint32_t rgb, const std::string& label);
