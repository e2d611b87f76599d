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
// The story levels after the first (2 to 7, 15 and the hangar 9) are
// halls from the players' start (0, 512, -32000) along +z, which "down"
// (S) walks along.
// Their way out: a keeper whose script ends the level once the view's
// focus comes within kSampleWayOutReach of it (2 to 7 and 15).
constexpr int32_t kSampleStoryWayOut[3] = {0, 512, -32000 + 1800};
constexpr int32_t kSampleWayOutReach = 400;
// The streets' (8) end watcher wakes this near the start.
constexpr int32_t kSampleStreetsEndReach = 2000;
// The core's way out (10) is on the floor round its start.
constexpr int32_t kSampleCoreWayOut[3] = {0, 512, -32000 + 900};
// The first level's way out (its hall is longer).
constexpr int32_t kSampleFirstWayOut[3] = {0, 512, -32000 + 5000};
// The hangar (9) ends once its two targets are beaten after the view
// has passed its five switches (250 apart from z -31700 on): the first at
// the far end, whose loss puts the players back at the start, where the
// second comes.
constexpr int kSampleHangarSwitches = 5;
constexpr int32_t kSampleHangarTargets[2][3] = {{0, 512, -32000 + 1900}, {0, 512, -32000 + 500}};
// The timed challenges, bonus level 11 and the kill goal of bonus 14: the
// foes standing before the start (each falls to one blow and comes back),
// the 2,500-point pick-ups along +z and whether a keeper at the story
// levels' way out meets the objective. Walking "up" and striking (J)
// meets each goal.
struct SampleChallenge {
    int level, dummies, points;
    bool wayOut;
};
constexpr SampleChallenge kSampleChallenges[] = {
    {11, 3, 0, false}, {14, 3, 0, false}, {16, 0, 5, false}, {17, 0, 5, false}, {18, 0, 0, true},
    {19, 3, 0, false}, {20, 3, 0, false}, {21, 3, 0, false}, {22, 3, 0, false},
};
// Where the foes stand from the point they are placed about (x, z).
constexpr int32_t kSampleDummyOffsets[3][2] = {{0, 260}, {-160, 220}, {160, 220}};
// The score pick-ups: the first this far along +z from the start, then
// one every step.
constexpr int32_t kSamplePointsFirst = 300, kSamplePointsStep = 250;
// The third bonus level's three finds along +z from the start (x 0),
// each counted for the player whose view comes within 300.
constexpr int32_t kSampleFindsFirst = 400, kSampleFindsStep = 300;
// The colour (0xRRGGBB) of the sample levels' guards.
constexpr uint32_t kSampleGuardColour = 0xe040e0;
// The colour (0xRRGGBB) of the walls and floor bands of level n's hall.
uint32_t sample_HallColour(int level);
// The colour (0xRRGGBB) of the race's riding beasts.
constexpr uint32_t kSampleBeastColour = 0xc08040;
// The colour (0xRRGGBB) of the panel of front-end image n.
uint32_t sample_FrontImageColour(int image);
