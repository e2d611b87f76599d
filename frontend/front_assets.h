// The front end's pictures: the image table with its named images, the load-
// and score-screen pictures, and the button glyph sets of the device
// families, all loaded once when the front end starts.
#pragma once

#include "types.h"

#include <cstdint>

// Loads every front-end picture, the white material, the four sprite layout
// files and the eight glyph sets; sets front_TexturesLoaded.
void front_LoadTextures();
// The start's pictures (the effects' and the front end's) decode on other
// cores while the window and the device are made; their first loads take
// them. Called again once the device is made, the pictures go into their
// upload buffers there too. front_LoadTextures ends it at its end,
// front_EndPicturesAhead where it never runs.
void front_DecodePicturesAhead();
void front_EndPicturesAhead();
// Set once the pictures are loaded; the front end's set-up then skips them.
extern int32_t front_TexturesLoaded;

// A picture of the front folder, its image number and the UI sprite it
// describes (every row uses sprite 352, which nothing reads).
struct FrontNamedImage {
    const char* file;
    uint16_t image;
    uint16_t sprite;
};
constexpr int32_t FRONT_NAMED_IMAGE_COUNT = 132;
extern const FrontNamedImage front_NamedImages[FRONT_NAMED_IMAGE_COUNT];

// Load screens "loadscreens/src/orig/<name>.png" of levels 1 to 14 and the
// council, as images 80.. and quarter-size UI sprites 410..
constexpr int32_t FRONT_LOAD_SCREEN_COUNT = 15;
constexpr int32_t FRONT_LOAD_SCREEN_IMAGE = 80;
constexpr int32_t FRONT_LOAD_SCREEN_SPRITE = 410;
extern const char* const front_LoadScreenNames[FRONT_LOAD_SCREEN_COUNT];
// Score screens "scorescreen/<name>.png" by character 0 to 22, as images
// 96.. and quarter-size UI sprites 426..
constexpr int32_t FRONT_SCORE_SCREEN_COUNT = 23;
constexpr int32_t FRONT_SCORE_SCREEN_IMAGE = 96;
constexpr int32_t FRONT_SCORE_SCREEN_SPRITE = 426;
extern const char* const front_ScoreScreenNames[FRONT_SCORE_SCREEN_COUNT];
// The white material of the default folder, made twice.
constexpr int32_t FRONT_WHITE_IMAGE = 249;
constexpr int32_t FRONT_WHITE_IMAGE_2 = 250;

// ---------------------------------------------------------------------------
// Button glyph sets: ten pictures for one family of input device. Entries 0
// to 7 are named by the action texts of the language active at loading, 8 is
// the whole device, 9 the keyboard's escape key (empty in controller sets).
constexpr int32_t GLYPH_SET_SIZE = 10;
constexpr int32_t GLYPH_ACTIONS = 8;
constexpr int32_t GLYPH_DEVICE = 8;
constexpr int32_t GLYPH_ESCAPE = 9;
struct GlyphSet {
    MaterialHandle image[GLYPH_SET_SIZE];
};
// One set per platform resource folder, by resource type.
constexpr int32_t GLYPH_FIRST_TYPE = 24;
constexpr int32_t GLYPH_SET_COUNT = 8;
enum : int32_t {
    GLYPH_GENERIC = 24,
    GLYPH_KEYBOARD = 25,
    GLYPH_PS4 = 26,
    GLYPH_PS5 = 27,
    GLYPH_SWITCH_SPARE = 28,  // loaded, never chosen
    GLYPH_SWITCH_PRO = 29,
    GLYPH_JOYCON = 30,
    GLYPH_XBOX = 31,
};
extern GlyphSet front_GlyphSets[GLYPH_SET_COUNT];
// The texts naming entries 0 to 7 ("Lock" ... "Force" in English).
extern const int16_t front_GlyphTexts[GLYPH_ACTIONS];
extern const char* const front_GlyphDeviceName;  // "controller"
extern const char* const front_GlyphEscapeName;  // "esc"
// The keyboard's four modifier-row keys of the controls screen: U, I, O, Y.
constexpr int32_t FRONT_KEY_IMAGES = 4;
extern const char* const front_KeyImageNames[FRONT_KEY_IMAGES];
extern MaterialHandle front_KeyImages[FRONT_KEY_IMAGES];

// The set of the device family that the player (0 or 1) uses; always 1.
int32_t front_GetGlyphSet(int32_t player, MaterialHandle out[GLYPH_SET_SIZE]);
// One frame of the controls screens 35 and 36.
void front_DrawControlsScreen();
