// The generator of the sample resource tree: test data for `make run` and the
// end-to-end tests, not game content.
#pragma once

#include <cstdint>
#include <string>

// Writes the fonts into <resDir>/font/; false when one could not be written.
bool sample_WriteFonts(const std::string& resDir);
// Writes the sound banks and music tracks into <resDir>/sound/.
bool sample_WriteSounds(const std::string& resDir);
// Writes the debug text's fonts and white image and the default texture
// into <resDir>/default/.
bool sample_WriteDebugText(const std::string& resDir);
// Writes the sample levels (level files, cameras, textures, models and
// animation sets) into <resDir>.
bool sample_WriteLevels(const std::string& resDir);
// Writes the effect definitions, the particle table and the effect
// textures into <resDir>/effects/.
bool sample_WriteEffects(const std::string& resDir);
// Writes the front end's sprite layout files into <resDir>/front/.
bool sample_WriteSpriteLayouts(const std::string& resDir);
// Writes the HUD's character icons into <resDir>/front/hud/.
bool sample_WriteHudIcons(const std::string& resDir);
// Writes the front-end pictures and the button glyphs of the device folders.
bool sample_WriteFrontImages(const std::string& resDir);
// Writes a short movie for every entry of the movie table (and its language
// versions) into <resDir>/movies/.
bool sample_WriteMovies(const std::string& resDir);
// The timed training level the sample tree holds (the training flow's second).
constexpr int kSampleTrainingLevel = 17;
// The colour (0xRRGGBB) of the sample levels' guards.
constexpr uint32_t kSampleGuardColour = 0xe040e0;
// The colour (0xRRGGBB) of the walls and floor bands of level n's hall.
uint32_t sample_HallColour(int level);
// The colour (0xRRGGBB) of the race's riding beasts.
constexpr uint32_t kSampleBeastColour = 0xc08040;
// The colour (0xRRGGBB) of the panel of front-end image n.
uint32_t sample_FrontImageColour(int image);
