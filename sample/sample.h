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
// halls from the players' start along +z, which "down" (S) walks along:
// the common start (0, 512, -32000), or the start of the level's own (the
// marsh, the palace and the first city-planet, where their keep-out boxes
// stand on the way: the marsh's to the -x side ahead, from x 560 to the
// side and z 932 ahead; the palace's to the +x side ahead, from x 712 and z
// 591; the city-planet's across the start, from z 211 behind it on).
// Their way out: a keeper this far ahead of the start (at its x), whose
// script ends the level once the view's focus comes within
// kSampleWayOutReach of it (2 to 7 and 15). The capital (3), the desert (5)
// and the ruins (7) have starts of their own too: the capital's pools lie
// beside its walk, the ruins' across it (their water zones at the floor's
// height); in the desert the keep-out box's edge (x -2228) runs along the
// hall, right of the start ("right", D, walks into it).
constexpr int32_t kSampleWayOutAhead = 1800;
// The desert's hall is camera zone 10 with flags 26 (both clamps), the
// zone its keep-out box holds in.
constexpr int kSampleDesertZone = 10;
constexpr uint32_t kSampleDesertZoneFlags = 26;
constexpr int32_t kSampleWayOutReach = 400;
// The streets' (8) end watcher wakes this near the start.
constexpr int32_t kSampleStreetsEndReach = 2000;
// The core (10): its players start at height 10 inside the maze's region,
// between its two rows of cells (player 1 at x 17152, z -17920), in a hall
// over the maze's six cells (columns 47 to 63, rows 53 to 65). Walking
// along +z ("up", W) passes beside the gates of its cells in column 57,
// enters the maze's first forward zone pair (rows from 61, columns from
// 58), which steps the maze once on `Difficulty` 1, and reaches the way
// out beyond it, out of the region; the way never crosses a gate, whatever
// the step.
constexpr int32_t kSampleCoreStart[3] = {17152, 2560, -17920};
constexpr int kSampleCoreHall[4] = {47, 63, 53, 65};  // columns, rows
constexpr int32_t kSampleCoreWayOut[3] = {17152, 2560, -17920 + 1800};
// A floor joined to a hall (columns and rows, inclusive): at the hall's
// height, or at height y in its first row, rising by `rise` a row.
struct SampleHallWing {
    int column0, column1, row0, row1;
    int32_t y = -1, rise = 0;
};
// The core's hall has wings that lead to three more of its regions, away
// from the walk to the way out. Behind the maze, out of its region, a way
// along +x ("down", S, from the start, then "left", A) to the flat beams'
// chamber, which lies in their region; its beams light in turn and
// electrify whoever stands in the region under one (beam 5, column 20, x
// 27648 to 27904, on from the region's 79th frame). Toward -x ("right", D)
// a way to a corridor that runs along +z ("up", W) into the shafts'
// region, where the shaft of column 72, row 87 takes a player coming
// within 280 of its middle. Off that corridor's -x side before the shaft
// (rows 82 to 84) a way on toward -x to a stair (columns 85 to 89), 48 a
// row up along +z, to the floor glow's chamber at height 13, whose strips
// (x 10055 to 11420, z -6092 on, 128 apart) glow under those on them.
constexpr int32_t kSampleCoreStairRise = 48;
constexpr SampleHallWing kSampleCoreWings[] = {
    {20, 63, 50, 52},  // behind the maze
    {12, 27, 53, 62},  // the flat beams' chamber
    {64, 74, 55, 58},  // toward -x
    {70, 74, 59, 90},  // the corridor to the shaft
    {75, 89, 82, 84},  // off the corridor toward -x
    {85, 89, 85, 100, 2560 + kSampleCoreStairRise, kSampleCoreStairRise},  // the stair
    {82, 91, 101, 107, 3328},  // the floor glow's chamber
};
constexpr int32_t kSampleCoreBehindMazeZ = -19072;  // the middle of row 51
constexpr int32_t kSampleCoreBeamX = 27776;         // under beam 5
constexpr int32_t kSampleCoreShaft[2] = {14464, -10112};  // its middle
// The way to the floor glow: along the corridor's -x side, then along row
// 83 toward -x, then up the stair along column 87.
constexpr int32_t kSampleCoreCorridorX = 13952, kSampleCoreToStairZ = -11136, kSampleCoreStairX = 10624;
constexpr int32_t kSampleCoreGlowFloor = 3328;
// The first level's hall runs from its start (512, 4352, -32000) along +z
// (its hall is longer): the guild ship's beams cross its -x half a little
// above the floor just before the way out, off the way from the start.
constexpr int32_t kSampleFirstFloor = 4352;
constexpr int32_t kSampleFirstStart[3] = {512, kSampleFirstFloor, -32000};
constexpr int32_t kSampleFirstWayOut[3] = {512, kSampleFirstFloor, -32000 + 5000};
// The lower deck under the ship's low ceiling (x 12045 to 13015, z -9625
// to -9400, where a jump is held at y 3500): the hall's plan again, 43
// columns toward +x, 84 rows along +z and four cells lower. The lift, a
// keeper on a lit square ahead on the left of the start ("up", W, then
// "left", A), puts the players there by that offset, once one comes within
// kSampleLiftReach of it: its arrival lies before the ceiling ("up", W,
// walks under it). The deck's own lift, right of the arrival ("right", D),
// brings them back by the same offset, beside the start.
constexpr int32_t kSampleDeckOffset[3] = {43 * 256, -4 * 256, 84 * 256};
constexpr int32_t kSampleDeckFloor = kSampleFirstFloor + kSampleDeckOffset[1];
constexpr int32_t kSampleLift[3] = {1536, kSampleFirstFloor, -31616};
constexpr int32_t kSampleDeckLift[3] = {256 + kSampleDeckOffset[0], kSampleDeckFloor, -31616 + kSampleDeckOffset[2]};
constexpr int32_t kSampleLiftReach = 256;
// The beams' keeper stands between two emitters' lines and runs the volley
// every frame once the view's focus comes within kSampleVolleyReach.
constexpr int32_t kSampleVolleyKeeper[3] = {-128, kSampleFirstFloor, -27440};
constexpr int32_t kSampleVolleyReach = 900;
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
// The arena (25): its hall's columns (x 4352 to 6656), the fighters'
// middle at the start, and the revival points along the hall (z) at that x.
constexpr int kSampleArenaColumns[2] = {103, 111};
constexpr int32_t kSampleArenaStart[3] = {5632, 512, -31232};
constexpr int32_t kSampleArenaRevivals[3] = {-31488, -30976, -30464};
// The palace (4): behind the start, against the hall's low wall there,
// which "down" (S) walks to, four 2,500-point pick-ups, enough for the
// level's first rank. The desert (5): left of the start ("left", A, walks
// there; x rises), a burning floor (a hazard, columns 124 and 125 of rows
// 1 to 3 from the common start; the desert's own lies 6 columns further)
// that kills a fighter standing on it.
constexpr int kSampleBackPointsLevel = 4;
constexpr int32_t kSampleBackPointsBehind = 190;  // from the start, at its x
constexpr int kSampleBackPointsCount = 4;
constexpr int kSampleHazardLevel = 5;
// The palace's two escorts (its placements 163 and 164) stand either side
// of the point this far ahead of the start; walked away from, they fall.
constexpr size_t kSamplePalaceEscorts[2] = {163, 164};
constexpr int32_t kSampleEscortsAhead = 100;
constexpr int kSampleHazardColumns[2] = {124, 125}, kSampleHazardRows[2] = {1, 3};
// The colour (0xRRGGBB) of the sample levels' guards.
constexpr uint32_t kSampleGuardColour = 0xe040e0;
// The colour (0xRRGGBB) of the walls and floor bands of level n's hall.
uint32_t sample_HallColour(int level);
// The colour (0xRRGGBB) of the race's riding beasts.
constexpr uint32_t kSampleBeastColour = 0xc08040;
// The race (12) runs along +z from the beasts' start (x 0 and 256, z
// -32000); a beast this far from its start has finished. Player 1's beast
// first wins the race; in a one-player game the game's rider first loses
// it (the level restarts with "Objective Failed"), in a two-player game
// either wins it. Alternating the two boost buttons (K and Space, which
// on the race gives either layout's second button) every pass keeps
// player 1's beast ahead.
constexpr int32_t kSampleRaceLength = 8000;
// The colour (0xRRGGBB) of the panel of front-end image n.
uint32_t sample_FrontImageColour(int image);
