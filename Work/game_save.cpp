// The progress image (the save file "Game") filled from and applied to the
// live tables, and the achievements of a completed level.
#include "game.h"

#include "host/steam.h"
#include "roster.h"

namespace {

// Offsets of the image.
constexpr size_t kLevelProgress = 0x0036;
// The offsets are the file format: moving one makes existing saves read wrongly. The scores are
// 32-bit values, one row of levels after another for each character.
constexpr size_t kLevelScores = 0x02E8;
// The four character tables lie back to back, 0x2E bytes apart, which is room for 23 shorts each.
// A larger GAME_CHARACTER_ENTRIES would write into the next table.
constexpr size_t kCharMaxHealth = 0x0DC4;
constexpr size_t kCharHealthBarLength = 0x0DF2;
constexpr size_t kCharMaxForce = 0x0E20;
constexpr size_t kCharForceBarLength = 0x0E4E;
constexpr size_t kPlayerCount = 0x0E7C;
constexpr size_t kLivesAllowance = 0x0E80;
constexpr size_t kDeathCount = 0x0E84;
// Up to the combo bits at 0x10B8 there are 560 bytes, which is exactly 20 rows of 28.
constexpr size_t kStatRows = 0x0E88;
constexpr size_t kStatRowBytes = 28;
constexpr size_t kComboUnlockBits = 0x10B8;
constexpr size_t kUnlockFlags = 0x1144;
constexpr size_t kDifficultyTuning = 0x1148;
constexpr size_t kProgressFlag = 0x114F;
constexpr size_t kDifficulty = 0x1150;
constexpr size_t kNewGamePlusFlag = 0x1154;
constexpr size_t kSecretBits = 0x115A;
// Records of 18 bytes fill the 162 bytes up to the enemy word, so there is room for 9 characters.
constexpr size_t kCharacterProgress = 0x116A;
constexpr size_t kCharacterProgressBytes = 18;
constexpr size_t kPlayableEnemies = 0x120C;
static_assert(kPlayableEnemies + 4 == GAME_SAVE_SIZE, "the image ends after the enemy word and its gap");

uint8_t* Image()
{
    return save_GameImage.bytes;
}

// Reads the low byte first whatever the machine's own order: the bytes 34 12 give 0x1234. Neither
// this nor the other helpers check the offset against the image size.
uint16_t Get16(size_t o)
{
    const uint8_t* p = Image() + o;
    return (uint16_t)(p[0] | p[1] << 8);
}

uint32_t Get32(size_t o)
{
    const uint8_t* p = Image() + o;
    // Each byte is widened to unsigned before the shift; a top byte of 0x80 or more would
    // otherwise be shifted into the sign bit of an int.
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void Put16(size_t o, uint32_t v)
{
    uint8_t* p = Image() + o;
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

void Put32(size_t o, uint32_t v)
{
    // The low half goes first, matching Get32: 0x12345678 is stored as 78 56 34 12.
    Put16(o, v);
    Put16(o + 2, v >> 16);
}

// Copies memory as it stands, without fixing a byte order as the Put16 and Put32 helpers do.
void PutBytes(size_t o, const void* from, size_t n)
{
    const uint8_t* b = (const uint8_t*)from;
    for (size_t i = 0; i < n; ++i)
        Image()[o + i] = b[i];
}

void GetBytes(size_t o, void* to, size_t n)
{
    uint8_t* b = (uint8_t*)to;
    for (size_t i = 0; i < n; ++i)
        b[i] = Image()[o + i];
}

void PutShorts(size_t o, const int16_t* v, int n)
{
    // The cast keeps the bit pattern, so negative values survive the round trip: -1 is stored as
    // 0xFFFF and GetShorts turns it back into -1.
    for (int i = 0; i < n; ++i)
        Put16(o + 2 * (size_t)i, (uint16_t)v[i]);
}

void GetShorts(size_t o, int16_t* v, int n)
{
    for (int i = 0; i < n; ++i)
        v[i] = (int16_t)Get16(o + 2 * (size_t)i);
}

// Must stay in step with GetRow, field by field. The last field starts at 24 and takes 4 bytes,
// which fills kStatRowBytes; one more field would run into the next row.
void PutRow(size_t o, const StatRow& r)
{
    Put32(o + 0, (uint32_t)r.Score);
    Put16(o + 4, (uint16_t)r.Health);
    Put16(o + 6, (uint16_t)r.MaxHealth);
    Put32(o + 8, r.HealthBarScale);
    Put16(o + 12, (uint16_t)r.Force);
    Put16(o + 14, (uint16_t)r.MaxForce);
    Put16(o + 16, (uint16_t)r.ForceBarScale);
    Put16(o + 18, (uint16_t)r.Charges);
    Put16(o + 20, (uint16_t)r.PowerKind);
    Put16(o + 22, (uint16_t)r.Reserved);
    Put32(o + 24, (uint32_t)r.PowerEndTime);
}

void GetRow(size_t o, StatRow& r)
{
    r.Score = (int32_t)Get32(o + 0);
    r.Health = (int16_t)Get16(o + 4);
    r.MaxHealth = (int16_t)Get16(o + 6);
    r.HealthBarScale = Get32(o + 8);
    r.Force = (int16_t)Get16(o + 12);
    r.MaxForce = (int16_t)Get16(o + 14);
    r.ForceBarScale = Get16(o + 16);
    r.Charges = (int16_t)Get16(o + 18);
    r.PowerKind = (int16_t)Get16(o + 20);
    r.Reserved = (int16_t)Get16(o + 22);
    r.PowerEndTime = (int32_t)Get32(o + 24);
}

void PutProgress(size_t o, const CharacterProgressRecord& c)
{
    Image()[o + 0] = (uint8_t)c.healthUpgrades;
    Image()[o + 1] = (uint8_t)c.forceUpgrades;
    Image()[o + 2] = c.rewardLevels;
    Image()[o + 3] = (uint8_t)c.extraLives;
    Put16(o + 4, c.rewardBits);
    // The ranks have bytes 6 to 16, so the array may hold at most 11 bytes before it reaches the
    // spare one at 17.
    PutBytes(o + 6, c.bestRank, sizeof(c.bestRank));
    Image()[o + 17] = c.spare;
}

void GetProgress(size_t o, CharacterProgressRecord& c)
{
    c.healthUpgrades = (int8_t)Image()[o + 0];
    c.forceUpgrades = (int8_t)Image()[o + 1];
    c.rewardLevels = Image()[o + 2];
    c.extraLives = (int8_t)Image()[o + 3];
    c.rewardBits = Get16(o + 4);
    GetBytes(o + 6, c.bestRank, sizeof(c.bestRank));
    c.spare = Image()[o + 17];
}

} // namespace

// Fills only the image in memory; writing it to the file is left to the caller. Bytes between the
// fields keep what they held before.
void game_FillSaveRecord()
{
    const GameRecord& g = game_Record;
    PutBytes(kLevelProgress, g.LevelProgress, sizeof(g.LevelProgress));
    for (int c = 0; c < GAME_CHARACTER_ENTRIES; ++c)
        for (int l = 0; l < GAME_LEVEL_ENTRIES; ++l)
            Put32(kLevelScores + 4 * (size_t)(c * GAME_LEVEL_ENTRIES + l), (uint32_t)g.LevelScores[c][l]);
    PutShorts(kCharMaxHealth, g.CharMaxHealth, GAME_CHARACTER_ENTRIES);
    PutShorts(kCharHealthBarLength, g.CharHealthBarLength, GAME_CHARACTER_ENTRIES);
    PutShorts(kCharMaxForce, g.CharMaxForce, GAME_CHARACTER_ENTRIES);
    PutShorts(kCharForceBarLength, g.CharForceBarLength, GAME_CHARACTER_ENTRIES);
    Image()[kPlayerCount] = g.PlayerCount;
    Put32(kLivesAllowance, (uint32_t)g.LivesAllowance);
    // One byte is kept and game_ApplySaveRecord reads it back as signed, so only counts from -128
    // to 127 return unchanged.
    Image()[kDeathCount] = (uint8_t)g.DeathCount;
    for (int r = 0; r < GAME_STAT_ROWS; ++r)
        PutRow(kStatRows + kStatRowBytes * (size_t)r, g.StatRows[r]);
    PutBytes(kComboUnlockBits, g.ComboUnlockBits, sizeof(g.ComboUnlockBits));
    Put32(kUnlockFlags, UnlockFlags);
    PutBytes(kDifficultyTuning, g.DifficultyTuning, sizeof(g.DifficultyTuning));
    Image()[kProgressFlag] = g.ProgressFlag;
    Image()[kDifficulty] = g.Difficulty;
    Put32(kNewGamePlusFlag, g.NewGamePlusFlag);
    PutBytes(kSecretBits, SecretBits, sizeof(SecretBits));
    for (int c = 0; c < GAME_PLAYER_CHARACTERS; ++c)
        PutProgress(kCharacterProgress + kCharacterProgressBytes * (size_t)c, CharacterProgress[c]);
    // An enemy once unlocked stays unlocked in the image, even over an erase.
    uint32_t enemies = Get16(kPlayableEnemies);
    // Enemy i owns bit i, and the bits are added to those already in the image: if enemy 0 is
    // stored and enemy 2 is unlocked now, 1 becomes 5. The word has 16 bits, so a seventeenth
    // enemy would be lost.
    for (int i = 0; i < GAME_PLAYABLE_ENEMIES; ++i)
        enemies |= ((uint32_t)roster_GetEnemyUnlocked(i) & 0xFFFF) << i;
    Put16(kPlayableEnemies, enemies);
}

// The reverse of game_FillSaveRecord. It overwrites the live tables with whatever the image holds,
// so the image must be loaded first.
void game_ApplySaveRecord()
{
    GameRecord& g = game_Record;
    GetBytes(kLevelProgress, g.LevelProgress, sizeof(g.LevelProgress));
    for (int c = 0; c < GAME_CHARACTER_ENTRIES; ++c)
        for (int l = 0; l < GAME_LEVEL_ENTRIES; ++l)
            g.LevelScores[c][l] = (int32_t)Get32(kLevelScores + 4 * (size_t)(c * GAME_LEVEL_ENTRIES + l));
    GetShorts(kCharMaxHealth, g.CharMaxHealth, GAME_CHARACTER_ENTRIES);
    GetShorts(kCharHealthBarLength, g.CharHealthBarLength, GAME_CHARACTER_ENTRIES);
    GetShorts(kCharMaxForce, g.CharMaxForce, GAME_CHARACTER_ENTRIES);
    GetShorts(kCharForceBarLength, g.CharForceBarLength, GAME_CHARACTER_ENTRIES);
    // Taken as stored, without a range check; DrawLives limits the number of icons itself.
    g.LivesAllowance = (int32_t)Get32(kLivesAllowance);
    g.DeathCount = (int8_t)Image()[kDeathCount];
    for (int r = 0; r < GAME_STAT_ROWS; ++r)
        GetRow(kStatRows + kStatRowBytes * (size_t)r, g.StatRows[r]);
    GetBytes(kComboUnlockBits, g.ComboUnlockBits, sizeof(g.ComboUnlockBits));
    UnlockFlags = Get32(kUnlockFlags);
    GetBytes(kDifficultyTuning, g.DifficultyTuning, sizeof(g.DifficultyTuning));
    g.ProgressFlag = Image()[kProgressFlag];
    // Only two difficulties have tuning rows: anything but 0 plays as 1.
    g.Difficulty = Image()[kDifficulty] == 0 ? 0 : 1;
    g.NewGamePlusFlag = Get32(kNewGamePlusFlag);
    GetBytes(kSecretBits, SecretBits, sizeof(SecretBits));
    for (int c = 0; c < GAME_PLAYER_CHARACTERS; ++c)
        GetProgress(kCharacterProgress + kCharacterProgressBytes * (size_t)c, CharacterProgress[c]);

    // The stored player count is not read back: a loaded game starts with one player.
    g.PlayerCount = 1;
    uint32_t enemies = Get16(kPlayableEnemies);
    // Sets each enemy both ways, so one that is unlocked in the live table but has no bit in the
    // image is locked again.
    for (int i = 0; i < GAME_PLAYABLE_ENEMIES; ++i)
        roster_SetEnemyUnlocked(i, (enemies >> i) & 1);
    // This value is not part of the image and has to be worked out again from the current options.
    g.HudHide = save_Options.hudMode == 0 ? 2 : 0;
}

void game_LevelEndAwards()
{
    const GameRecord& g = game_Record;
    // Must run while ActiveLevelId still names the finished level; RunState replaces it with the
    // next one after the level-end call.
    const int32_t level = g.ActiveLevelId;
    // Level 6 gives no character award and has no entry in the table below; level 15, which
    // follows it, has both. Only player 1's character counts.
    if (level != 6) {
        switch (g.PlayerCharacter[0]) {
        case 5: steam_AwardTrophy(38); break;
        case 2: steam_AwardTrophy(40); break;
        case 4: steam_AwardTrophy(41); break;
        case 7: steam_AwardTrophy(42); break;
        default: break;
        }
    }

    struct LevelAward {
        uint8_t level, achievement;
        int32_t threshold;  // 0: no score achievement
        uint8_t scoreAchievement;
    };
    // One entry per level. On level 3, for example, finishing gives achievement 9, and a score of
    // 36000 or more gives 23 as well, while 35999 does not.
    static const LevelAward kAwards[] = {
        {1, 7, 24000, 21},  {2, 8, 24000, 22},  {3, 9, 36000, 23},  {4, 10, 30000, 24},
        {5, 11, 30000, 25}, {15, 12, 36000, 26}, {7, 13, 30000, 27}, {8, 14, 36000, 28},
        {9, 15, 12000, 29}, {10, 16, 15000, 30}, {11, 17, 0, 0},     {12, 18, 0, 0},
        {13, 19, 0, 0},     {14, 20, 0, 0},
    };
    for (const LevelAward& a : kAwards) {
        if (a.level != level)
            continue;
        steam_AwardTrophy(a.achievement);
        // The threshold is tested first because a score of 0 would otherwise pass the entries
        // without a score achievement. Only player 1's score is compared.
        if (a.threshold && g.StatRows[0].Score >= a.threshold)
            steam_AwardTrophy(a.scoreAchievement);
    }

    // Counts the levels 1 to 10 that at least one character has at progress 1. The break counts a
    // level once, however many characters have finished it, so different characters can share the
    // ten.
    int32_t completed = 0;
    for (int l = 1; l <= 10; ++l)
        for (int c = 0; c < GAME_CHARACTER_ENTRIES; ++c)
            if (g.LevelProgress[c][l] == 1) {
                ++completed;
                break;
            }
    // All ten levels give 43 on difficulty 0 or 1, and on 1 also 6. The difficulty is the one set
    // now, not the one each level was finished on.
    if (completed == 10 && g.Difficulty <= 1) {
        steam_AwardTrophy(43);
        if (g.Difficulty == 1)
            steam_AwardTrophy(6);
    }
}
