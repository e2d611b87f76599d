// The options file and the save file: two raw records in "SAVEDATA0"
// beside the executable, "Options" (56 bytes) and "Game" (4,624 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

// The options, stored raw, little-endian, as the file "Options".
struct OptionsRecord {
    int32_t unused0;
    uint8_t menuValue;          // 4: edited by a menu item, read by nothing
    uint8_t stereo;             // 5: 1 stereo, 0 mono
    uint8_t musicOn;            // 6
    uint8_t unused7, unused8, unused9;
    uint8_t musicVolume;        // 10: 0..75
    uint8_t effectsVolume;      // 11: 0..75
    uint8_t musicTestTrack;     // 12
    uint8_t unused13, unused14;
    uint8_t controlScheme[2];   // 15, 16: 0 or 1
    uint8_t aiDebugMode;        // 17
    uint8_t effectSwitches;     // 18
    uint8_t stickInner[2];      // 19, 20: dead-zone table index 0..8
    uint8_t stickOuter[2];      // 21, 22: dead-zone table index 0..8
    uint8_t vibration[2];       // 23, 24
    uint8_t longFallRule;       // 25
    uint8_t debugOverlay;       // 26
    uint8_t hudMode;            // 27: 0..2
    uint8_t language;           // 28: LanguageIndex 0..6
    uint8_t reserved29[3];
    int32_t displayModeIndex;   // 32: position in DisplayModeTable
    int32_t width;              // 36
    int32_t height;             // 40
    int32_t windowMode;         // 44: 0 desktop, 1 exclusive, 2 windowed
    uint8_t soundSwitch;        // 48
    uint8_t reserved49[3];
    int32_t agreementAccepted;  // 52
};
constexpr size_t OPTIONS_RECORD_SIZE = 56;
static_assert(sizeof(OptionsRecord) == OPTIONS_RECORD_SIZE, "options record is 56 bytes");
static_assert(offsetof(OptionsRecord, controlScheme) == 15 && offsetof(OptionsRecord, language) == 28 &&
                  offsetof(OptionsRecord, displayModeIndex) == 32 &&
                  offsetof(OptionsRecord, soundSwitch) == 48 &&
                  offsetof(OptionsRecord, agreementAccepted) == 52,
              "options record layout");

constexpr size_t GAME_SAVE_SIZE = 4624;
// The progress image; its inner layout belongs to the game code.
struct GameSave {
    uint8_t bytes[GAME_SAVE_SIZE];
};

// The live options, read and edited by the whole game.
extern OptionsRecord save_Options;
extern const OptionsRecord save_DefaultOptions;
extern GameSave save_GameImage;

// The file image of a record and back, little-endian.
void save_OptionsToBytes(const OptionsRecord* record, uint8_t bytes[OPTIONS_RECORD_SIZE]);
void save_OptionsFromBytes(OptionsRecord* record, const uint8_t bytes[OPTIONS_RECORD_SIZE]);

// Reads "Options" and applies it; a first run builds the options from the
// locale and the display and writes them.
void save_ReadOptions();
// Writes the record as "Options" (through a temporary file, so an old file
// stays whole when the write fails). 1 written, 0 failed.
int32_t save_WriteOptions(OptionsRecord record);
// Clears the image, reads "Game" into it and applies it when it exists.
void save_ReadGame();
// Fills the image from the game and writes it as "Game". 1 written, 0 failed.
int32_t save_WriteGame();

void save_SetGameImage(const void* data);
// A malloc'd copy of the image (free()), or null.
uint8_t* save_CopyGameImage();
void save_CopyOptions(OptionsRecord* to, const OptionsRecord* from);
// A malloc'd copy of the record (free()), or null.
OptionsRecord* save_DuplicateOptions(const OptionsRecord* from);

// The language of the user's locale by its ISO 639 name; 0 when unknown.
uint8_t save_LocaleLanguage();

// The folder that holds SAVEDATA0 (SDL's base path when null).
void save_SetBaseFolder(const char* folder);
