// The progress image: its offsets byte for byte, fill and apply, and the
// achievements of a completed level.
#include "game.h"
#include "host/save.h"
#include "host/steam.h"
#include "roster.h"
#include "support/savefiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace {

uint32_t U16(const std::string& s, size_t o)
{
    // The bytes are little-endian. Each goes through uint8_t first, since a plain char may be
    // signed and 0xFF would otherwise widen to all ones.
    return (uint8_t)s[o] | (uint32_t)(uint8_t)s[o + 1] << 8;
}
uint32_t U32(const std::string& s, size_t o)
{
    return U16(s, o) | U16(s, o + 2) << 16;
}
std::string Image()
{
    return std::string((const char*)save_GameImage.bytes, GAME_SAVE_SIZE);
}

void ClearLive()
{
    game_Record = GameRecord{};
    std::memset(SecretBits, 0, sizeof(SecretBits));
    std::memset(CharacterProgress, 0, sizeof(CharacterProgress));
    UnlockFlags = 0;
    for (int i = 0; i < GAME_PLAYABLE_ENEMIES; ++i)
        roster_SetEnemyUnlocked(i, 0);
}

// The ranges of the image that hold live fields (offset, length).
struct Range {
    size_t offset, length;
};
// The lengths follow from the tables: 690 is 23 characters by 30 levels, 2760 the same as 4-byte
// scores, 184 four 2-byte tables of 23, 560 twenty rows of 28, 138 is 23 by 6. 13 is the unlock
// flags, 7 tuning bytes, progress flag and difficulty; 178 is 16 secret bytes and 9 records of 18.
// A field added to the save needs its range here, or the fill test takes it for untouched space.
const Range kUsed[] = {
    {0x0036, 690}, {0x02E8, 2760}, {0x0DC4, 184}, {0x0E7C, 1}, {0x0E80, 5},  {0x0E88, 560},
    {0x10B8, 138}, {0x1144, 13},   {0x1154, 4},   {0x115A, 178}, {0x120C, 2},
};

bool Used(size_t o)
{
    // The end is exclusive: 0x36 + 690 is 0x2E8, where the scores begin.
    for (const Range& r : kUsed)
        if (o >= r.offset && o < r.offset + r.length)
            return true;
    return false;
}

class GameSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearLive();
        // The image keeps what was unlocked in it: another test's is not this one's.
        std::memset(&save_GameImage, 0, sizeof(save_GameImage));
        save_Options = save_DefaultOptions;
    }
    void TearDown() override
    {
        ClearLive();
        std::memset(&save_GameImage, 0, sizeof(save_GameImage));
    }
};

TEST_F(GameSaveTest, ApplyReadsEveryFieldAtItsOffset)
{
    const std::string p = PatternedGameSave(11);
    save_SetGameImage(p.data());
    game_ApplySaveRecord();
    const GameRecord& g = game_Record;

    for (int c = 0; c < 23; ++c) {
        for (int l = 0; l < 30; ++l) {
            EXPECT_EQ(g.LevelProgress[c][l], (uint8_t)p[0x36 + c * 30 + l]);
            EXPECT_EQ((uint32_t)g.LevelScores[c][l], U32(p, 0x2E8 + 4 * (c * 30 + l)));
        }
        // Four tables of 23 two-byte values follow each other, 46 bytes apart: 0xDC4 + 0x2E is
        // 0xDF2. The unsigned casts compare the bits, whatever sign the pattern gives them.
        EXPECT_EQ((uint16_t)g.CharMaxHealth[c], U16(p, 0xDC4 + 2 * c));
        EXPECT_EQ((uint16_t)g.CharHealthBarLength[c], U16(p, 0xDF2 + 2 * c));
        EXPECT_EQ((uint16_t)g.CharMaxForce[c], U16(p, 0xE20 + 2 * c));
        EXPECT_EQ((uint16_t)g.CharForceBarLength[c], U16(p, 0xE4E + 2 * c));
        for (int b = 0; b < 6; ++b)
            EXPECT_EQ(g.ComboUnlockBits[c][b], (uint8_t)p[0x10B8 + c * 6 + b]);
    }
    EXPECT_EQ((uint32_t)g.LivesAllowance, U32(p, 0xE80));
    EXPECT_EQ((uint8_t)g.DeathCount, (uint8_t)p[0xE84]);
    for (int r = 0; r < 20; ++r) {
        const size_t o = 0xE88 + 28 * r;
        const StatRow& s = g.StatRows[r];
        EXPECT_EQ((uint32_t)s.Score, U32(p, o));
        EXPECT_EQ((uint16_t)s.Health, U16(p, o + 4));
        EXPECT_EQ((uint16_t)s.MaxHealth, U16(p, o + 6));
        EXPECT_EQ(s.HealthBarScale, U32(p, o + 8));
        EXPECT_EQ((uint16_t)s.Force, U16(p, o + 12));
        EXPECT_EQ((uint16_t)s.MaxForce, U16(p, o + 14));
        EXPECT_EQ((uint16_t)s.ForceBarScale, U16(p, o + 16));
        EXPECT_EQ((uint16_t)s.Charges, U16(p, o + 18));
        EXPECT_EQ((uint16_t)s.PowerKind, U16(p, o + 20));
        EXPECT_EQ((uint16_t)s.Reserved, U16(p, o + 22));
        EXPECT_EQ((uint32_t)s.PowerEndTime, U32(p, o + 24));
    }
    EXPECT_EQ(UnlockFlags, U32(p, 0x1144));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(g.DifficultyTuning[i], (uint8_t)p[0x1148 + i]);
    EXPECT_EQ(g.ProgressFlag, (uint8_t)p[0x114F]);
    EXPECT_EQ(g.Difficulty, p[0x1150] == 0 ? 0 : 1);
    EXPECT_EQ(g.NewGamePlusFlag, U32(p, 0x1154));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(SecretBits[i], (uint8_t)p[0x115A + i]);
    for (int c = 0; c < 9; ++c) {
        // 18 bytes a character, packed: four single bytes, a two-byte reward mask, eleven ranks
        // and a spare.
        const size_t o = 0x116A + 18 * c;
        const CharacterProgressRecord& r = CharacterProgress[c];
        EXPECT_EQ((uint8_t)r.healthUpgrades, (uint8_t)p[o]);
        EXPECT_EQ((uint8_t)r.forceUpgrades, (uint8_t)p[o + 1]);
        EXPECT_EQ(r.rewardLevels, (uint8_t)p[o + 2]);
        EXPECT_EQ((uint8_t)r.extraLives, (uint8_t)p[o + 3]);
        EXPECT_EQ(r.rewardBits, U16(p, o + 4));
        for (int l = 0; l < 11; ++l)
            EXPECT_EQ((uint8_t)r.bestRank[l], (uint8_t)p[o + 6 + l]);
        EXPECT_EQ(r.spare, (uint8_t)p[o + 17]);
    }
    // Only the low 14 of the 16 bits belong to enemies.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(roster_GetEnemyUnlocked(i), (int32_t)((U16(p, 0x120C) >> i) & 1)) << i;
    EXPECT_EQ(g.PlayerCount, 1);  // the saved count is never applied
}

TEST_F(GameSaveTest, FillWritesOnlyTheLiveFieldsAndKeepsTheRest)
{
    // The live tables from one image, written into another.
    const std::string from = PatternedGameSave(21);
    const std::string into = PatternedGameSave(22);
    save_SetGameImage(from.data());
    game_ApplySaveRecord();
    // Set by hand, since applying an image does not load the player count; the 2 then shows that
    // the fill does write it.
    game_Record.PlayerCount = 2;
    // Swapping the image only now keeps the live tables from the first one, so each byte of the
    // result can be traced to its source.
    save_SetGameImage(into.data());
    game_FillSaveRecord();
    const std::string out = Image();

    for (size_t o = 0; o < GAME_SAVE_SIZE; ++o) {
        if (o == 0x0E7C) {
            EXPECT_EQ((uint8_t)out[o], 2) << "the player count is written";
        } else if (o == 0x1150) {
            EXPECT_EQ((uint8_t)out[o], from[o] == 0 ? 0 : 1);
        } else if (o == 0x120C || o == 0x120D) {
            continue;
        } else if (Used(o)) {
            // ASSERT ends the test at the first wrong offset; a shifted table could otherwise
            // report thousands of bytes.
            ASSERT_EQ(out[o], from[o]) << "offset " << o;
        } else {
            ASSERT_EQ(out[o], into[o]) << "offset " << o << " keeps what the image held";
        }
    }
    // The enemy bits are ORed into what the image held.
    EXPECT_EQ(U16(out, 0x120C), U16(into, 0x120C) | (U16(from, 0x120C) & 0x3FFF));
}

TEST_F(GameSaveTest, FillThenApplyRestoresEveryField)
{
    GameRecord& g = game_Record;
    // Distinct values everywhere the image holds a field.
    uint8_t* raw = (uint8_t*)&g;
    // 7 is odd, so the pattern repeats only after 256 bytes, and a field restored from its
    // neighbour's offset shows up.
    for (size_t i = 0; i < sizeof(g); ++i)
        raw[i] = (uint8_t)(i * 7 + 3);
    // The pattern could leave values here that do not come back as they were: a difficulty above 1
    // applies as 1, and the player count is not applied.
    g.Difficulty = 0;
    g.PlayerCount = 2;
    for (int i = 0; i < 16; ++i)
        SecretBits[i] = (uint8_t)(0xA0 + i);
    uint8_t* progress = (uint8_t*)CharacterProgress;
    for (size_t i = 0; i < sizeof(CharacterProgress); ++i)
        progress[i] = (uint8_t)(i * 13 + 1);
    UnlockFlags = 0x10000123;
    for (int i : {0, 5, 13})
        roster_SetEnemyUnlocked(i, 1);
    save_Options.hudMode = 0;

    const GameRecord saved = g;
    CharacterProgressRecord savedProgress[9];
    std::memcpy(savedProgress, CharacterProgress, sizeof(savedProgress));
    // Enemy bits are ORed in, so the image must start empty for the exact check of all fourteen.
    std::memset(&save_GameImage, 0, sizeof(save_GameImage));
    game_FillSaveRecord();
    ClearLive();
    game_ApplySaveRecord();

    EXPECT_EQ(std::memcmp(g.LevelProgress, saved.LevelProgress, sizeof(g.LevelProgress)), 0);
    EXPECT_EQ(std::memcmp(g.LevelScores, saved.LevelScores, sizeof(g.LevelScores)), 0);
    // Covers four tables of equal size in one go and so relies on their lying side by side in the
    // record.
    EXPECT_EQ(std::memcmp(g.CharMaxHealth, saved.CharMaxHealth, 4 * sizeof(g.CharMaxHealth)), 0);
    EXPECT_EQ(g.LivesAllowance, saved.LivesAllowance);
    EXPECT_EQ(g.DeathCount, saved.DeathCount);
    EXPECT_EQ(std::memcmp(g.StatRows, saved.StatRows, sizeof(g.StatRows)), 0);
    EXPECT_EQ(std::memcmp(g.ComboUnlockBits, saved.ComboUnlockBits, sizeof(g.ComboUnlockBits)), 0);
    EXPECT_EQ(std::memcmp(g.DifficultyTuning, saved.DifficultyTuning, sizeof(g.DifficultyTuning)), 0);
    EXPECT_EQ(g.ProgressFlag, saved.ProgressFlag);
    EXPECT_EQ(g.Difficulty, 0);
    EXPECT_EQ(g.NewGamePlusFlag, saved.NewGamePlusFlag);
    EXPECT_EQ(UnlockFlags, 0x10000123u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(SecretBits[i], 0xA0 + i);
    EXPECT_EQ(std::memcmp(CharacterProgress, savedProgress, sizeof(savedProgress)), 0);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(roster_GetEnemyUnlocked(i), i == 0 || i == 5 || i == 13 ? 1 : 0) << i;
    EXPECT_EQ(g.PlayerCount, 1);
    EXPECT_EQ(g.HudHide, 2);  // the HUD switched off in the options
    // HudHide is worked out from the options at each apply: hudMode 0 gave 2, hudMode 2 gives 0.
    save_Options.hudMode = 2;
    game_ApplySaveRecord();
    EXPECT_EQ(g.HudHide, 0);
}

TEST_F(GameSaveTest, AnUnlockedEnemyStaysInTheImageOverAnErase)
{
    roster_SetEnemyUnlocked(3, 1);
    game_FillSaveRecord();
    game_ResetProgress();
    // Enemy 3 is switched off live after the erase, yet its bit 0x08 from the first fill stays in
    // the image and joins 0x10 for enemy 4, giving 0x18. The apply then unlocks enemy 3 again.
    roster_SetEnemyUnlocked(3, 0);
    roster_SetEnemyUnlocked(4, 1);
    game_FillSaveRecord();
    EXPECT_EQ(U16(Image(), 0x120C), 0x18u);
    game_ApplySaveRecord();
    EXPECT_EQ(roster_GetEnemyUnlocked(3), 1);
}

TEST_F(GameSaveTest, AStoredDifficultyBeyondTheTwoPlaysAsTheSecond)
{
    struct Case {
        uint8_t stored, applied;
    };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{7, 1}, Case{255, 1}}) {
        save_GameImage.bytes[0x1150] = c.stored;
        game_ApplySaveRecord();
        EXPECT_EQ(game_Record.Difficulty, c.applied) << (int)c.stored;
    }
}

// Awards, read back from the Steam stand-in.
class LevelAwardsTest : public GameSaveTest {
protected:
    void SetUp() override
    {
        GameSaveTest::SetUp();
        // The achievement table is a global that the achievements object is built on, so a copy is
        // put back after each test.
        std::memcpy(savedTable_, steam_AchievementTable, sizeof(savedTable_));
    }
    void TearDown() override
    {
        Stop();
        std::memcpy(steam_AchievementTable, savedTable_, sizeof(savedTable_));
        GameSaveTest::TearDown();
    }
    void Start()
    {
        // Order counts: reset, make Steam available, initialise, build the object, then one frame
        // update so that the stats are in before an award is given.
        steam_ResetState();
        steam_SetAvailable(true);
        ASSERT_TRUE(SteamAPI_Init());
        steam_Achievements = new CSteamAchievements(steam_AchievementTable, STEAM_ACHIEVEMENT_COUNT);
        steam_FrameUpdate();  // the stats arrive
    }
    void Stop()
    {
        // Runs again from TearDown after Awarded has already stopped; deleting a null pointer does
        // nothing.
        delete steam_Achievements;
        steam_Achievements = nullptr;
        steam_ResetState();
    }
    // The achievements held after the awards of one level end.
    std::set<int> Awarded(int level, int character, int32_t score, int difficulty)
    {
        Start();
        // LevelProgress is left alone here, so a test can prepare it once for several calls.
        game_Record.ActiveLevelId = (uint8_t)level;
        game_Record.PlayerCharacter[0] = (int16_t)character;
        game_Record.StatRows[0].Score = score;
        game_Record.Difficulty = (uint8_t)difficulty;
        game_LevelEndAwards();
        std::set<int> got;
        for (int n = 1; n <= 43; ++n) {
            char name[32];
            std::snprintf(name, sizeof(name), "QVK_Trophy_%03d", n);
            if (steam_IsAchievementStored(name))
                got.insert(n);
        }
        Stop();
        return got;
    }

private:
    SteamAchievementEntry savedTable_[STEAM_ACHIEVEMENT_COUNT];
};

TEST_F(LevelAwardsTest, EachLevelGrantsItsAchievementAndItsScoreAchievement)
{
    struct Case {
        int level, character;
        int32_t score;
        std::set<int> want;
    };
    // In these rows level l grants l + 6, and l + 20 for its target score: level 1 gives 7, and 21
    // at 24000 but not at 23999. Level 15 instead takes 12 and 26, the numbers that sum gives for
    // level 6. Level 11 shows no score award even at 999999. Characters 5, 2, 4 and 7 add 38, 40,
    // 41 and 42, with 38 granted even on level 0 but not on level 6.
    const Case cases[] = {
        {1, 0, 23999, {7}},
        {1, 0, 24000, {7, 21}},
        {3, 1, 36000, {9, 23}},
        {15, 5, 36000, {38, 12, 26}},
        {9, 2, 11999, {40, 15}},
        {10, 4, 15000, {41, 16, 30}},
        {11, 7, 999999, {42, 17}},
        {14, 3, 0, {20}},
        {6, 5, 999999, {}},  // the first city-planet level grants nothing at all
        {0, 5, 0, {38}},
        {25, 0, 999999, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Awarded(c.level, c.character, c.score, 1), c.want) << c.level << " " << c.score;
}

TEST_F(LevelAwardsTest, AllTenStoryLevelsByAnyCharactersAtBothDifficulties)
{
    // Each level completed by a different character; level 15 does not count.
    for (int l = 1; l <= 10; ++l)
        game_Record.LevelProgress[(l * 2) % 23][l] = 1;
    // Character l * 2 completed level l, so ten different characters share the levels. Level 25
    // grants nothing itself; 43 comes from the ten completions, and 6 is added on difficulty 1.
    EXPECT_EQ(Awarded(25, 0, 0, 0), (std::set<int>{43}));
    EXPECT_EQ(Awarded(25, 0, 0, 1), (std::set<int>{43, 6}));
    // Level 10 was completed only by character 20, so changing this one entry takes away both
    // awards.
    game_Record.LevelProgress[20][10] = 2;  // only a 1 counts
    EXPECT_EQ(Awarded(25, 0, 0, 1), (std::set<int>{}));
}

} // namespace
