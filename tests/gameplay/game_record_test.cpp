// The game record's accessors: stat rows with their clamps and bar scales,
// the bit accessors, defaults and erasure, free combos and random numbers.
#include "actor.h"
#include "game.h"
#include "maths.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The tests work on process-wide globals, so these are wiped both before and after each one. Tests
// with case tables call Clear again per row to keep one row's result out of the next.
class GameRecordTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        game_Record = GameRecord{};
        std::memset(SecretBits, 0, sizeof(SecretBits));
        std::memset(CharacterProgress, 0, sizeof(CharacterProgress));
        UnlockFlags = 0;
        GameClock = 0;
        LevelId = 0;
        // The slots may hold pointers to a combo table local to a test.
        for (ActorRecord& a : actor_Slots)
            a = ActorRecord{};
    }
};

TEST_F(GameRecordTest, HealthIsCappedPerRowAndRaisesTheMaximum)
{
    struct Case {
        int32_t row, maxBefore, value;
        int32_t health, maxAfter;
        // 0 means the call must leave the scale unwritten, as it stood after the clear.
        uint32_t scale;  // after the call
    };
    const Case cases[] = {
        {0, 100, 2000, 1600, 1600, (25u << 16) / 1600},  // player 1's cap
        {1, 100, 300, 255, 255, (25u << 16) / 255},      // every other row's cap
        {5, 200, 300, 255, 255, (25u << 16) / 255},
        {5, 200, 150, 150, 200, 0},                      // below the maximum: no new scale
        {7, 10, -4, 0, 10, 0},
        {9, 0, 40, 40, 40, (12u << 16) / 40},            // an enemy's short bar below 50
    };
    for (const Case& c : cases) {
        Clear();
        // Supplies the bar length of 25 that player 1's row takes from its character. At the cap
        // the scale is then 1638400 / 1600 = 1024.
        game_SetDefaults();
        // Set directly, because game_SetMaxHealth would compute a scale itself and hide whether
        // game_SetHealth did.
        game_Record.StatRows[c.row].MaxHealth = (int16_t)c.maxBefore;
        EXPECT_EQ(game_SetHealth(c.row, c.value), c.health) << c.row << " " << c.value;
        EXPECT_EQ(game_GetHealth(c.row), c.health);
        EXPECT_EQ(game_GetMaxHealth(c.row), c.maxAfter);
        EXPECT_EQ(game_Record.StatRows[c.row].HealthBarScale, c.scale) << c.row << " " << c.value;
    }
}

TEST_F(GameRecordTest, AddedHealthStaysWithinTheRowAndTheStreetsRule)
{
    // On level 8 the rule replaces the sum: rows 0 and 1 and types 23 and 72 stay at 50, while row
    // 4 as type 40 drops to 0 even for +10. In the level 1 rows the sum is clamped between 0 and
    // the row's maximum; 50 + 2147483647 does not fit 32 bits, so it must not wrap before the
    // clamp.
    struct Case {
        int level, row, type, health, max, delta;
        int32_t want;
    };
    const Case cases[] = {
        {1, 3, 40, 50, 80, 45, 80},          // at most the maximum
        {1, 3, 40, 50, 80, -60, 0},          // not below 0
        {1, 0, 0, 50, 80, -2147483647, 0},   // no overflow on a huge delta
        {1, 0, 0, 50, 80, 2147483647, 80},
        {8, 0, 0, 50, 80, -30, 50},          // the players keep their health
        {8, 1, 1, 50, 80, -30, 50},
        {8, 4, 40, 50, 80, 10, 0},           // any touch fells an enemy, even healing
        {8, 4, 23, 50, 80, -30, 50},         // but not the two chase types
        {8, 4, 72, 50, 80, -30, 50},
    };
    for (const Case& c : cases) {
        Clear();
        LevelId = (LevelIdValue)c.level;
        actor_Slots[c.row].type = (int16_t)c.type;
        game_Record.StatRows[c.row].Health = (int16_t)c.health;
        game_Record.StatRows[c.row].MaxHealth = (int16_t)c.max;
        EXPECT_EQ(game_AddHealth(c.row, c.delta), c.want) << c.level << " " << c.row << " " << c.delta;
        EXPECT_EQ(game_GetHealth(c.row), c.want);
    }
}

TEST_F(GameRecordTest, BarScalesFollowTheCharacterAndTheRow)
{
    GameRecord& g = game_Record;
    g.CharHealthBarLength[3] = 35;
    g.CharForceBarLength[3] = 30;
    g.PlayerCharacter[0] = 3;
    g.PlayerCharacter[1] = 40;  // an enemy type played as a character: the plain bar

    game_SetMaxHealth(0, 120);
    // The scale is the bar length in 16.16 fixed point over the maximum: 2293760 / 120 = 19114,
    // fraction dropped.
    EXPECT_EQ(g.StatRows[0].HealthBarScale, (35u << 16) / 120);
    game_SetMaxHealth(1, 120);
    EXPECT_EQ(g.StatRows[1].HealthBarScale, (25u << 16) / 120);
    game_SetMaxHealth(6, 40);
    // An enemy row below 50 uses 12 units: 786432 / 40 = 19660. At exactly 50 the full 25 units
    // are back, giving 32768.
    EXPECT_EQ(g.StatRows[6].HealthBarScale, 19660u);
    game_SetMaxHealth(6, 50);
    EXPECT_EQ(g.StatRows[6].HealthBarScale, (25u << 16) / 50);
    // A maximum of 0 gives scale 0 instead of a division by zero.
    game_SetMaxHealth(6, 0);
    EXPECT_EQ(g.StatRows[6].HealthBarScale, 0u);
    game_SetMaxHealth(6, 3000);  // stored without a clamp
    EXPECT_EQ(game_GetMaxHealth(6), 3000);

    game_SetMaxHealth(0, 120);
    game_SetHealth(0, 60);
    EXPECT_EQ(game_GetHealthBarLength(0), 17);  // (60 * 19114) >> 16
    // 120 * 19114 is 2293680, just under 35 << 16, so the truncated scale costs the full bar one
    // unit: 34, not 35.
    EXPECT_EQ(game_GetMaxHealthBarLength(0), 34);

    game_SetMaxForce(0, 120);
    EXPECT_EQ(g.StatRows[0].ForceBarScale, 16384);
    game_SetForce(0, 90);
    // 90 * 16384 / 65536 is 22.5, cut to 22. This scale divides evenly, so the full bar keeps all
    // 30 units.
    EXPECT_EQ(game_GetForceBarLength(0), 22);
    EXPECT_EQ(game_GetMaxForceBarLength(0), 30);
    game_SetMaxForce(4, 100);
    EXPECT_EQ(g.StatRows[4].ForceBarScale, 16384);
    game_SetMaxForce(4, 0);
    EXPECT_EQ(g.StatRows[4].ForceBarScale, 0);

    // A maximum below 50 against the bar's 25 units still draws a full bar
    // (of 24 after the truncation), never a negative one; at 25 and below the
    // scale is held at its largest.
    struct Case {
        int16_t maxForce;
        int32_t full;
    } cases[] = {{49, 24}, {30, 24}, {26, 24}, {25, 24}, {10, 9}};
    // The force scale has 16 bits and is read as unsigned. For 49 it is 1638400 / 49 = 33436,
    // which would be negative as a signed value. At 25 the quotient 65536 no longer fits and 65535
    // is used, giving 25 * 65535 >> 16 = 24; for 10 the same scale gives 9, so from there the bar
    // shrinks with the maximum.
    for (const Case& c : cases) {
        game_SetMaxForce(4, c.maxForce);
        game_SetForce(4, c.maxForce);
        EXPECT_EQ(game_GetMaxForceBarLength(4), c.full) << c.maxForce;
        EXPECT_EQ(game_GetForceBarLength(4), c.full) << c.maxForce;
    }
}

TEST_F(GameRecordTest, ForceChargesPowerTimeAndScoreAreClamped)
{
    // Above 255 on purpose: game_SetForce still caps at 255, while game_AddForce caps at the row's
    // maximum, so 280 + 100 ends at 300.
    game_Record.StatRows[2].MaxForce = 300;
    game_SetForce(2, 400);
    EXPECT_EQ(game_GetForce(2), 255);
    game_SetForce(2, -1);
    EXPECT_EQ(game_GetForce(2), 0);
    game_AddForce(2, 280);  // the maximum holds here, not 255
    EXPECT_EQ(game_GetForce(2), 280);
    game_AddForce(2, 100);
    EXPECT_EQ(game_GetForce(2), 300);
    game_AddForce(2, -1000);
    EXPECT_EQ(game_GetForce(2), 0);

    // Charges are held between 0 and 4, so 4 - 7 leaves 0 and the next 3 counts from there.
    game_SetCharges(2, 9);
    EXPECT_EQ(game_GetCharges(2), 4);
    game_AddCharges(2, -7);
    EXPECT_EQ(game_GetCharges(2), 0);
    game_AddCharges(2, 3);
    EXPECT_EQ(game_GetCharges(2), 3);

    GameClock = 1000;
    // The duration is clamped to the range 0 to 460800 and added to GameClock. The end time is
    // what is stored, so a negative duration ends at once, at 1000.
    game_SetPowerTime(2, 1000000);
    EXPECT_EQ(game_GetPowerEndTime(2), 1000 + 460800);
    game_SetPowerTime(2, -5);
    EXPECT_EQ(game_GetPowerEndTime(2), 1000);
    game_SetPowerKind(2, -3);
    EXPECT_EQ(game_GetPowerKind(2), -3);

    game_SetScore(2, 1500000);
    EXPECT_EQ(game_GetScore(2), 999999);
    game_SetScore(2, 999000);
    // 999000 + 5000 passes the limit of 999999 and is held there; a sum below 0 becomes 0.
    game_AddScore(2, 5000);
    EXPECT_EQ(game_GetScore(2), 999999);
    game_AddScore(2, -2000000);
    EXPECT_EQ(game_GetScore(2), 0);
}

TEST_F(GameRecordTest, OutOfRangeRowsCharactersAndBitsChangeNothing)
{
    GameRecord& g = game_Record;
    // The non-zero fill makes two things visible: a stray write breaks the comparison at the end,
    // and a getter that returned a stored field would give something other than 0.
    std::memset(&g, 0x5A, sizeof(g));
    std::memset(SecretBits, 0x5A, sizeof(SecretBits));
    const GameRecord before = g;
    uint8_t secrets[sizeof(SecretBits)];
    std::memcpy(secrets, SecretBits, sizeof(secrets));

    // Rows run from 0 to 19. The last value is the smallest int32_t, written as a subtraction
    // because 2147483648 does not fit an int.
    for (int32_t row : {-1, 20, 1000, -2147483647 - 1}) {
        game_SetHealth(row, 10);
        game_AddHealth(row, 10);
        game_SetMaxHealth(row, 10);
        game_SetForce(row, 10);
        game_AddForce(row, 10);
        game_SetMaxForce(row, 10);
        game_SetCharges(row, 1);
        game_AddCharges(row, 1);
        game_SetPowerKind(row, 1);
        game_SetPowerTime(row, 1);
        game_SetScore(row, 1);
        game_AddScore(row, 1);
        for (int32_t (*get)(int32_t) : {game_GetHealth, game_GetMaxHealth, game_GetForce, game_GetMaxForce,
                                         game_GetCharges, game_GetPowerKind, game_GetPowerEndTime, game_GetScore,
                                         game_GetHealthBarLength, game_GetMaxHealthBarLength,
                                         game_GetForceBarLength, game_GetMaxForceBarLength})
            EXPECT_EQ(get(row), 0) << row;
    }
    for (int32_t n : {-1, 128, 5000}) {
        game_SetSecretBit(n);
        game_ClearSecretBit(n);
        EXPECT_EQ(game_TestSecretBit(n), 0u) << n;
    }
    struct Bit {
        int32_t character, n;
    };
    // Each pair breaks one limit: characters run from 0 to 22 and bits from 0 to 47.
    for (Bit b : {Bit{-1, 0}, Bit{23, 0}, Bit{0, 48}, Bit{0, -1}}) {
        game_SetCharacterComboBit(b.character, b.n);
        game_ClearCharacterComboBit(b.character, b.n);
        EXPECT_EQ(game_TestCharacterComboBit(b.character, b.n), 0u);
    }
    EXPECT_EQ(std::memcmp(&g, &before, sizeof(g)), 0);
    EXPECT_EQ(std::memcmp(SecretBits, secrets, sizeof(secrets)), 0);
}

TEST_F(GameRecordTest, BitAccessors)
{
    // Set, toggle and clear return the whole mask after the change; test returns only those asked
    // bits that are set. The toggle works on 0x2000020: 0x21 takes out 0x20 and puts in 0x1,
    // leaving 0x2000001.
    EXPECT_EQ(game_SetOptionBits(0x20), 0x20u);
    EXPECT_EQ(game_SetOptionBits(0x2000000), 0x2000020u);
    EXPECT_EQ(game_TestOptionBits(0x2000060), 0x2000020u);
    EXPECT_EQ(game_ToggleOptionBits(0x21), 0x2000001u);
    EXPECT_EQ(game_ClearOptionBits(0x2000000), 0x1u);
    EXPECT_EQ(game_GetOptionBits(), 0x1u);

    // Bit n is bit n % 8 of byte n / 8: 99 falls in byte 12 as 0x08, 127 in byte 15 as 0x80.
    game_SetSecretBit(99);
    game_SetSecretBit(0);
    game_SetSecretBit(127);
    EXPECT_EQ(SecretBits[12], 0x08);
    EXPECT_EQ(SecretBits[0], 0x01);
    EXPECT_EQ(SecretBits[15], 0x80);
    EXPECT_NE(game_TestSecretBit(99), 0u);
    EXPECT_EQ(game_TestSecretBit(98), 0u);
    game_ClearSecretBit(99);
    EXPECT_EQ(SecretBits[12], 0);

    // The last character entry. Bits 47 and 41 share byte 5 as 0x80 and 0x02, together 0x82.
    game_SetCharacterComboBit(22, 47);
    game_SetCharacterComboBit(22, 41);
    EXPECT_EQ(game_Record.ComboUnlockBits[22][5], 0x82);
    EXPECT_EQ(game_TestCharacterComboBit(22, 47), 0x80u);  // the masked byte
    game_ClearCharacterComboBit(22, 47);
    EXPECT_EQ(game_TestCharacterComboBit(22, 47), 0u);

    game_AddLevelCounter(5);
    game_AddLevelCounter(-7);
    EXPECT_EQ(game_GetLevelCounter(), -2);
    game_Record.GameState = 6;
    EXPECT_EQ(game_GetGameState(), 6);
}

// Every combo bit of a character, as a list.
std::vector<int> ComboBits(int character)
{
    std::vector<int> bits;
    for (int n = 0; n < 48; ++n)
        if (game_TestCharacterComboBit(character, n))
            bits.push_back(n);
    return bits;
}

TEST_F(GameRecordTest, StartingCombosOfTheNineCharacters)
{
    // Starting from all ones shows that the erase clears the other bits as well as leaving the
    // starting ones set.
    std::memset(game_Record.ComboUnlockBits, 0xFF, sizeof(game_Record.ComboUnlockBits));
    game_ClearProgressTables();
    const std::vector<int> want[9] = {
        {0, 1, 2, 4, 5, 6, 9, 10, 11},
        {0, 1, 2, 3, 4, 6, 8, 11},
        {0, 1, 2, 4, 12},
        {0, 1, 2, 3, 4, 5, 9, 10, 11, 12},
        {0, 1, 2, 4, 6},
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
        {0, 1, 2, 3, 4, 5, 6},
        {0, 1, 2, 3, 4, 5, 6},
        {0, 1, 2, 3, 4, 5, 8},
    };
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(ComboBits(c), want[c]) << c;
    EXPECT_EQ(ComboBits(9).size(), 48u);  // the enemy entries are not the erase's
}

TEST_F(GameRecordTest, ErasingProgressResetsInOrderAndKeepsTheRest)
{
    GameRecord& g = game_Record;
    // A 0x33 left over marks a field the reset kept, which the last checks below rely on.
    std::memset(&g, 0x33, sizeof(g));
    std::memset(SecretBits, 0xFF, sizeof(SecretBits));
    std::memset(CharacterProgress, 0x44, sizeof(CharacterProgress));
    UnlockFlags = 0xFFFFFFFF;
    game_ResetProgress();

    for (int c = 0; c < GAME_CHARACTER_ENTRIES; ++c) {
        for (int l = 0; l < GAME_LEVEL_ENTRIES; ++l) {
            EXPECT_EQ(g.LevelProgress[c][l], 0);
            EXPECT_EQ(g.LevelScores[c][l], 0);
        }
        // The defaults come after the erase of the tables.
        EXPECT_EQ(g.CharMaxHealth[c], 100);
        EXPECT_EQ(g.CharMaxForce[c], 100);
        EXPECT_EQ(g.CharHealthBarLength[c], 25);
        EXPECT_EQ(g.CharForceBarLength[c], 25);
    }
    const StatRow zero{};
    for (const StatRow& r : g.StatRows)
        EXPECT_EQ(std::memcmp(&r, &zero, sizeof(r)), 0);
    EXPECT_EQ(ComboBits(2), (std::vector<int>{0, 1, 2, 4, 12}));
    for (uint8_t b : SecretBits)
        EXPECT_EQ(b, 0);
    for (const CharacterProgressRecord& p : CharacterProgress)
        EXPECT_EQ(p.healthUpgrades | p.forceUpgrades | p.rewardBits | p.bestRank[10], 0);
    EXPECT_EQ(g.ContinueFlag, 0u);
    EXPECT_EQ(UnlockFlags, 0u);
    EXPECT_EQ(g.ProgressFlag, 0);
    EXPECT_EQ(g.PlayerCharacter[0], 0);
    EXPECT_EQ(g.PlayerCharacter[1], 1);
    // Not progress: kept.
    EXPECT_EQ(g.LivesAllowance, 0x33333333);
    EXPECT_EQ(g.NewGamePlusFlag, 0x33333333u);
    EXPECT_EQ(g.Difficulty, 0x33);
    EXPECT_EQ(g.ComboUnlockBits[9][0], 0x33);
}

TEST_F(GameRecordTest, FreeCombosAreTheChainEntriesWithButtons)
{
    // Entries: 0 chain with buttons, 1 chain without, 2 plain, 3 chain.
    Bytes table(4 * 60, 0);
    // Writes the flags at offset 4 and the buttons at offset 12 of a 60-byte entry. The text's
    // terminator is the table's own zero fill.
    auto entry = [&](int i, uint32_t flags, const char* buttons) {
        PutU32(table, i * 60 + 4, flags);
        std::memcpy(table.data() + i * 60 + 12, buttons, std::strlen(buttons));
    };
    // Bit 0x200000 is the chain mark. Entry 3 has it along with 0x80000 and still counts; entry 1
    // fails for its empty text and entry 2 for lacking the bit.
    entry(0, 0x200000, "nn");
    entry(1, 0x200000, "");
    entry(2, 0x40000, "ss");
    entry(3, 0x280000, "f+s");

    struct Case {
        int player;
        int16_t type;
        int character;
    };
    // Types 3 and 22 mark the character entry of the same number. Types 40 and 80 lie past the 23
    // entries, and the bits land in entry 1 for player 1 and entry 0 for player 0.
    for (Case c : {Case{0, 3, 3}, Case{1, 22, 22}, Case{1, 40, 1}, Case{0, 80, 0}}) {
        Clear();
        ActorRecord& a = actor_Slots[c.player];
        a.type = c.type;
        a.comboTable = table.data();
        a.comboCount = 4;
        game_MarkFreeCombos(c.player);
        EXPECT_EQ(ComboBits(c.character), (std::vector<int>{0, 3})) << c.type;
    }
    Clear();
    actor_Slots[0].comboTable = table.data();
    actor_Slots[0].comboCount = 3;  // the count bounds the table
    game_MarkFreeCombos(0);
    EXPECT_EQ(ComboBits(0), (std::vector<int>{0}));
}

TEST_F(GameRecordTest, RandomNumbersFollowTheGameGenerator)
{
    // The values match the rand of Microsoft's C runtime: state * 214013 + 2531011, of which bits
    // 16 to 30 are returned. Seed 1 gives 2745024, and 2745024 >> 16 is 41.
    math_SeedRand(1);
    std::vector<int32_t> got;
    for (int i = 0; i < 5; ++i)
        got.push_back(math_Rand());
    EXPECT_EQ(got, (std::vector<int32_t>{41, 18467, 6334, 26500, 19169}));
    math_SeedRand(12345);
    EXPECT_EQ(math_Rand(), 7584);
    EXPECT_EQ(math_Rand(), 19164);
    EXPECT_EQ(math_Rand(), 25795);
    // The whole 32-bit state is kept between draws; its bits 16 to 30 are the 25795 just returned.
    EXPECT_EQ(math_RandState, 3837989202u);
    math_SeedRand(1);
}

} // namespace
