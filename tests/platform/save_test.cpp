/*
 * Checks how the options record and the game progress image are written to disk and read back.
 * Tests work in a temporary folder with a fake table of three display modes, and compare whole
 * files byte for byte with images built in memory. Reading is checked against missing, short,
 * overlong and out-of-range files, and writing against stale temporary files and paths that cannot
 * be used. The save code works on globals, so the fixture sets them up before a test and puts the
 * options and the mode table back afterwards.
 */
#include "d3d/d3dapp.h"
#include "host/save.h"
#include "support/savefiles.h"
#include "support/tempdir.h"
#include "wHook.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The progress image as it stands (after a write: the bytes written, which
// the game filled from its tables).
std::string Image()
{
    return std::string((const char*)save_GameImage.bytes, GAME_SAVE_SIZE);
}

// Turns a record into its 56-byte file form, so that a comparison covers every stored byte and a
// failure prints as a string.
std::string Bytes(const OptionsRecord& r)
{
    uint8_t b[56];
    save_OptionsToBytes(&r, b);
    return std::string((const char*)b, 56);
}

// Gives each test an empty save folder, known display modes and a language that depends on LANG
// alone.
class SaveFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        save_SetBaseFolder(dir.path().c_str());
        savedModes = DisplayModeTable;
        DisplayModeTable = DisplayModeList{};
        // The first entry matters most: the tests expect 2560 x 1440 on a first run and whenever a
        // stored mode index cannot be used.
        DisplayModeTable.modes[0] = {2560, 1440};
        DisplayModeTable.modes[1] = {1920, 1080};
        DisplayModeTable.modes[2] = {1280, 720};
        DisplayModeTable.count = 3;
        // As the main loop does before it reads the file.
        savedOptions = save_Options;
        save_Options = save_DefaultOptions;
        const char* lang = std::getenv("LANG");
        savedLang = lang ? lang : "";
        // Both variables take precedence over LANG in the usual locale rules, so either would hide
        // the value a test sets.
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
    }
    void TearDown() override
    {
        save_SetBaseFolder(nullptr);
        DisplayModeTable = savedModes;
        save_Options = savedOptions;
        // Cleared so that a display mode asked for during one test is not still waiting in the
        // next.
        host_DisplayModeRequest = DisplayModeRequest{};
        setenv("LANG", savedLang.c_str(), 1);
    }
    std::string optionsPath() const { return dir.path() + "SAVEDATA0/Options"; }
    std::string gamePath() const { return dir.path() + "SAVEDATA0/Game"; }

    TempDir dir;
    DisplayModeList savedModes;
    OptionsRecord savedOptions;
    std::string savedLang;
};

TEST_F(SaveFilesTest, DefaultsAreTheDocumentedImage)
{
    EXPECT_EQ(Bytes(save_DefaultOptions), DefaultOptionsImage().file());
    OptionsRecord back;
    OptionsImage img = DefaultOptionsImage();
    // Offsets 32, 44 and 52 are 32-bit fields: mode index, window mode and agreement. Decoding
    // keeps index 3 although the table has three modes; the range check belongs to reading the
    // file.
    img.i32(32, 3).i32(44, 2).i32(52, 1);
    save_OptionsFromBytes(&back, img.bytes);
    EXPECT_EQ(back.displayModeIndex, 3);
    EXPECT_EQ(back.windowMode, 2);
    EXPECT_EQ(back.agreementAccepted, 1);
    EXPECT_EQ(Bytes(back), img.file());
}

// Writes a record with many bytes changed from their defaults, so a field that is swapped or lost
// shows up in the file or after reading.
TEST_F(SaveFilesTest, OptionsRoundTripByteForByte)
{
    OptionsImage img = DefaultOptionsImage();
    img.u8(4, 3).u8(5, 0).u8(10, 75).u8(11, 12).u8(12, 40).u8(15, 0).u8(17, 5).u8(19, 7)
        .u8(22, 3).u8(27, 2).u8(28, 5).i32(32, 1).i32(36, 1920).i32(40, 1080).i32(44, 2)
        .u8(48, 0).i32(52, 1).u8(30, 0xAB);
    OptionsRecord r;
    save_OptionsFromBytes(&r, img.bytes);
    ASSERT_EQ(save_WriteOptions(r), 1);
    EXPECT_EQ(ReadWholeFile(optionsPath()), img.file());
    struct stat st {};
    // The data goes to a .tmp file first, and a successful write must leave only the final name.
    EXPECT_NE(stat((optionsPath() + ".tmp").c_str(), &st), 0) << "no temporary file is left";

    // save_Options still holds the defaults from SetUp, so changed values found below can only
    // have come from the file.
    save_ReadOptions();
    const OptionsRecord& o = save_Options;
    // Applied bytes come from the file...
    EXPECT_EQ(o.stereo, 0);
    EXPECT_EQ(o.musicVolume, 75);
    EXPECT_EQ(o.effectsVolume, 12);
    EXPECT_EQ(o.controlScheme[0], 0);
    EXPECT_EQ(o.stickInner[0], 7);
    EXPECT_EQ(o.stickOuter[1], 3);
    EXPECT_EQ(o.hudMode, 2);
    EXPECT_EQ(o.language, 5);
    EXPECT_EQ(o.displayModeIndex, 1);
    EXPECT_EQ(o.width, 1920);
    EXPECT_EQ(o.windowMode, 2);
    EXPECT_EQ(o.soundSwitch, 0);
    EXPECT_EQ(o.agreementAccepted, 1);
    // ...the others start every run with their defaults.
    EXPECT_EQ(o.menuValue, 0);
    EXPECT_EQ(o.musicTestTrack, 0);
    EXPECT_EQ(o.aiDebugMode, 0);
    // Byte 30 was written as 0xAB and is in the file, yet reading leaves it at its default.
    EXPECT_EQ(o.reserved29[1], 0);
}

TEST_F(SaveFilesTest, GameRoundTripAndMissingFile)
{
    // No file has been written yet. That is not an error: the read gives an image of zeros.
    save_ReadGame();
    EXPECT_EQ(std::string((const char*)save_GameImage.bytes, GAME_SAVE_SIZE),
              std::string(GAME_SAVE_SIZE, '\0'));

    save_SetGameImage(PatternedGameSave(7).data());
    ASSERT_EQ(save_WriteGame(), 1);
    // Taken after the write, since writing refills the image; the file has to match these bytes
    // and not the pattern passed in.
    const std::string image = Image();
    EXPECT_EQ(ReadWholeFile(gamePath()), image);
    // Overwrites the image with a filler, so the comparison passes only if the read really brought
    // the bytes back.
    std::memset(&save_GameImage, 0xEE, sizeof(save_GameImage));
    save_ReadGame();
    EXPECT_EQ(Image(), image);
}

TEST_F(SaveFilesTest, FirstRunTakesTheLocaleAndTheDisplay)
{
    struct Case {
        const char* lang;
        uint8_t language;
    };
    const Case cases[] = {
        {"en_GB.UTF-8", 0}, {"de_DE.UTF-8", 1}, {"fr_FR", 2},        {"it_IT.UTF-8@euro", 3},
        {"es_ES.UTF-8", 4}, {"ru_RU.UTF-8", 5}, {"zh_CN.UTF-8", 6},  {"pt_BR.UTF-8", 0},
        {"C", 0},           {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        // A missing file is what makes a run the first one. Without this, later rows would read
        // the file the first row created.
        std::remove(optionsPath().c_str());
        setenv("LANG", c.lang, 1);
        save_Options = OptionsRecord{};  // program entry: still zero
        save_ReadOptions();
        OptionsImage want = DefaultOptionsImage();
        // Only the language byte and the size differ from the defaults. The language comes from
        // the first letters of LANG, so de_DE gives 1, and an unsupported pt_BR falls back to 0.
        // The size is that of the first display mode.
        want.u8(28, c.language).i32(36, 2560).i32(40, 1440);
        EXPECT_EQ(ReadWholeFile(optionsPath()), want.file());
        EXPECT_EQ(Bytes(save_Options), want.file());
    }
}

// Shows that reading repairs values in memory alone: lengths are cut or filled to 56 bytes,
// unusable indexes are replaced, and the file stays as it was.
TEST_F(SaveFilesTest, ShortLongAndBadFilesAreNeverTakenWhole)
{
    struct Case {
        const char* name;
        std::string file;
        void (*check)(const OptionsRecord&);
    };
    OptionsImage good = DefaultOptionsImage();
    good.u8(10, 50).u8(28, 2).i32(32, 2).i32(36, 1280).i32(40, 720).i32(44, 1).i32(52, 1);
    // Starts from the valid image, so its stored width is still 1280. The expected 2560 shows that
    // an index past the table brings in the first mode's size as well.
    OptionsImage bad = good;
    bad.u8(5, 9).u8(15, 7).u8(16, 2).u8(19, 9).u8(20, 255).u8(21, 12).u8(22, 9).u8(27, 3)
        .u8(28, 7).i32(32, 3).i32(44, 5);
    OptionsImage badMode = good;
    badMode.i32(32, -1).i32(44, -2).u8(28, 200);
    const Case cases[] = {
        {"short: the rest is zero", good.file(11),
         [](const OptionsRecord& o) {
             // Eleven bytes end at offset 10, the music volume. The effects volume at offset 11 is
             // the first to be missing and so reads as zero, not as its default.
             EXPECT_EQ(o.musicVolume, 50);
             EXPECT_EQ(o.effectsVolume, 0);
             EXPECT_EQ(o.language, 0);
             EXPECT_EQ(o.displayModeIndex, 0);
             EXPECT_EQ(o.width, 2560);
             EXPECT_EQ(o.agreementAccepted, 0);
         }},
        {"empty", std::string(),
         [](const OptionsRecord& o) {
             // An empty file is not a first run: the volume is zero and not the default. The width
             // still comes from mode 0, which a zero index selects.
             EXPECT_EQ(o.musicVolume, 0);
             EXPECT_EQ(o.stickOuter[0], 0);
             EXPECT_EQ(o.width, 2560);
         }},
        {"long: the first 56 bytes", good.file(200) + "trailing",
         [](const OptionsRecord& o) {
             EXPECT_EQ(o.language, 2);
             EXPECT_EQ(o.displayModeIndex, 2);
             EXPECT_EQ(o.width, 1280);
             EXPECT_EQ(o.height, 720);
             EXPECT_EQ(o.windowMode, 1);
             EXPECT_EQ(o.agreementAccepted, 1);
         }},
        {"indexes out of range", bad.file(),
         [](const OptionsRecord& o) {
             EXPECT_EQ(o.stereo, 1);
             EXPECT_EQ(o.controlScheme[0], 1);
             EXPECT_EQ(o.controlScheme[1], 1);
             EXPECT_EQ(o.stickInner[0], 2);
             EXPECT_EQ(o.stickInner[1], 2);
             EXPECT_EQ(o.stickOuter[0], 8);
             EXPECT_EQ(o.stickOuter[1], 8);
             EXPECT_EQ(o.hudMode, 1);
             EXPECT_EQ(o.language, 0);
             // Valid indexes are 0 to 2, so 3 is the first value past the end.
             EXPECT_EQ(o.displayModeIndex, 0);  // only three modes
             EXPECT_EQ(o.width, 2560);
             EXPECT_EQ(o.windowMode, 0);
         }},
        {"negative index and mode", badMode.file(),
         [](const OptionsRecord& o) {
             EXPECT_EQ(o.displayModeIndex, 0);
             EXPECT_EQ(o.width, 2560);
             EXPECT_EQ(o.windowMode, 0);
             EXPECT_EQ(o.language, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("SAVEDATA0/Options", c.file.data(), c.file.size());
        // The record starts from the defaults for every row, so values taken in by one file cannot
        // pass for the result of the next.
        save_Options = save_DefaultOptions;
        save_ReadOptions();
        c.check(save_Options);
        EXPECT_EQ(ReadWholeFile(optionsPath()), c.file) << "reading never rewrites the file";
    }

    // A short save image: the rest of the image is zero, not left over.
    std::string part = PatternedGameSave(3).substr(0, 100);
    dir.write("SAVEDATA0/Game", part.data(), part.size());
    // The filler would show through after byte 100 if the read left the rest of the image alone.
    std::memset(&save_GameImage, 0xEE, sizeof(save_GameImage));
    save_ReadGame();
    std::string want = part + std::string(GAME_SAVE_SIZE - 100, '\0');
    EXPECT_EQ(std::string((const char*)save_GameImage.bytes, GAME_SAVE_SIZE), want);
}

TEST_F(SaveFilesTest, InterruptedOrFailedWritesKeepTheOldSave)
{
    save_SetGameImage(PatternedGameSave(1).data());
    ASSERT_EQ(save_WriteGame(), 1);
    const std::string old = Image();

    // A crash after the temporary file was written: the old save is whole,
    // and the next write replaces the stale temporary file.
    std::string partial = PatternedGameSave(2).substr(0, 1000);
    dir.write("SAVEDATA0/Game.tmp", partial.data(), partial.size());
    // Zeroed so that the match with the old image proves a read from the Game file, with the
    // partial temporary file ignored.
    std::memset(&save_GameImage, 0, sizeof(save_GameImage));
    save_ReadGame();
    EXPECT_EQ(Image(), old);
    save_SetGameImage(PatternedGameSave(3).data());
    ASSERT_EQ(save_WriteGame(), 1);
    const std::string next = Image();
    // Makes sure the two patterns really differ; otherwise the file check below would also pass if
    // the write had done nothing.
    EXPECT_NE(next, old);
    EXPECT_EQ(ReadWholeFile(gamePath()), next);

    // A write that cannot finish is reported and leaves the old file alone.
    ASSERT_EQ(mkdir((gamePath() + ".tmp").c_str(), 0777), 0);
    // A folder now sits at the temporary file's name, so that file cannot be opened for writing.
    // The write has to fail before it touches the real save.
    save_SetGameImage(old.data());
    EXPECT_EQ(save_WriteGame(), 0);
    EXPECT_EQ(ReadWholeFile(gamePath()), next);
    ASSERT_EQ(mkdir((optionsPath() + ".tmp").c_str(), 0777), 0);
    EXPECT_EQ(save_WriteOptions(save_DefaultOptions), 0);
}

// Puts a plain file where the save folder should be. Writes must report 0, and the file itself
// must survive.
TEST_F(SaveFilesTest, AFolderThatCannotBeMadeStopsEveryOperation)
{
    dir.write("SAVEDATA0", "not a folder");
    save_SetGameImage(PatternedGameSave(5).data());
    EXPECT_EQ(save_WriteGame(), 0);
    EXPECT_EQ(save_WriteOptions(save_DefaultOptions), 0);
    save_Options = save_DefaultOptions;
    // A value chosen to show whether the read changed the record. Here it must stay, unlike a
    // first run, where defaults are written and taken.
    save_Options.musicVolume = 9;
    save_ReadOptions();  // no first-run defaults written or taken
    EXPECT_EQ(save_Options.musicVolume, 9);
    save_ReadGame();
    // The game image is treated differently from the options: a read that finds nothing leaves
    // zeros, as with a missing file.
    EXPECT_EQ(save_GameImage.bytes[0], 0);
    EXPECT_EQ(ReadWholeFile(dir.path() + "SAVEDATA0"), "not a folder");
}

} // namespace
