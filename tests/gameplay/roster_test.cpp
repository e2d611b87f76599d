// The roster: its queries, level access and progress, the lives allowance,
// the end-of-level bookkeeping and the statistics table of combos used.
#include "actor.h"
#include "frontend/front.h"
#include "frontend/lang.h"
#include "frontend/ui.h"
#include "frontend/ui_testing.h"
#include "game.h"
#include "host/pad.h"
#include "host/save.h"
#include "roster.h"
#include "support/combo_files.h"
#include "support/tempdir.h"
#include "support/printed_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Brings the roster's globals to an empty game. A slot of -1 marks an actor entry as unused, and
// only the first playable enemy is left unlocked, so EnemyMask answers 0x1 afterwards.
void ResetRoster()
{
    game_Record = GameRecord{};
    std::memset(SecretBits, 0, sizeof(SecretBits));
    std::memset(CharacterProgress, 0, sizeof(CharacterProgress));
    std::memset(ComboUseCounts, 0, sizeof(ComboUseCounts));
    UnlockFlags = 0;
    for (ActorRecord& a : actor_Slots) {
        a = ActorRecord{};
        a.slot = -1;
    }
    for (int i = 0; i < ROSTER_PLAYABLE_ENEMIES; ++i)
        roster_SetEnemyUnlocked(i, i == 0 ? 1 : 0);
}

// Packs the unlock states into one word, with bit i for entry i, so that a single comparison also
// catches an enemy unlocked by mistake. Entry 5 alone would give 0x20.
uint32_t EnemyMask()
{
    uint32_t m = 0;
    for (int i = 0; i < ROSTER_PLAYABLE_ENEMIES; ++i)
        m |= (uint32_t)(roster_GetEnemyUnlocked(i) & 1) << i;
    return m;
}

// Starts and ends each test with an empty roster. The previous contents are not saved, apart from
// the sabre styles, which have no reset value and so are copied and put back.
class RosterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        styles = SabreStyles;
        ResetRoster();
        game_Record.PlayerCount = 1;
    }
    void TearDown() override
    {
        SabreStyles = styles;
        ResetRoster();
    }
    // A player actor of a character with a combo table.
    ActorRecord& Player(int32_t slot, int16_t character, const Bytes& combos)
    {
        ActorRecord& a = actor_Slots[slot];
        a.slot = slot;
        a.statRow = (int16_t)slot;
        a.type = character;
        // The actor keeps a bare pointer into the caller's bytes, so that buffer must outlive each
        // use of the actor. The cast is needed because the field is not const.
        a.comboTable = const_cast<uint8_t*>(combos.data());
        // An entry takes 60 bytes, so the count follows from the size: three strings make 180
        // bytes and a count of 3.
        a.comboCount = (int16_t)(combos.size() / 60);
        // The character is stored in the actor and in the player record. Both are filled in
        // because the code under test looks at either of them.
        game_Record.PlayerCharacter[slot] = character;
        return a;
    }
    SabreStyleTables styles;
};

// ---------------------------------------------------------------------------

TEST_F(RosterTest, EveryQueryAnswersItsTableAndNeutralValuesOutsideIt)
{
    struct Row {
        int32_t n;
        int32_t unlockedNone, unlockedAll, selectable, sabre, melee, secondKesh, portrait, icon;
        uint32_t colour;
    };
    const Row rows[] = {
        {-1, 1, 1, 0, 1, 0, 0, -1, -1, 0xffffff},
        {0, 1, 1, 0, 1, 0, 0, 0, 178, 0x1b3880f8},
        {1, 1, 1, 0, 1, 0, 0, 1, 179, 0x0001c03c},
        {2, 1, 1, 0, 1, 0, 1, 2, 180, 0x00a76efe},
        {3, 1, 1, 0, 1, 0, 1, 3, 178, 0x1b3880f8},
        {4, 1, 1, 0, 1, 0, 1, 4, 178, 0x1b3880f8},
        {5, 0, 1, 0, 1, 0, 0, 5, 181, 0x01c01010},
        {6, 0, 1, 0, 0, 0, 0, 6, -1, 0x0058f001},
        {7, 0, 1, 0, 0, 0, 0, 7, -1, 0x1b3880f8},
        {8, 0, 1, 0, 1, 0, 1, 8, 178, 0x1b3880f8},
        {9, 0, 0, 0, 1, 0, 0, -1, -1, 0xffffff},
        {15, 0, 0, 1, 0, 1, 0, 9, -1, 0xffffff},
        {16, 0, 0, 0, 1, 0, 0, -1, -1, 0xffffff},
        {17, 0, 1, 0, 0, 0, 0, 10, -1, 0xffffff},
        {18, 0, 0, 1, 0, 0, 0, 11, -1, 0xffffff},
        {30, 0, 0, 0, 1, 1, 0, 15, -1, 0xffffff},  // the loader robot while locked
        {53, 0, 0, 1, 0, 1, 0, 24, -1, 0xffffff},
        {79, 0, 0, 1, 0, 1, 0, 25, -1, 0xffffff},
        {80, 0, 0, 0, 1, 0, 0, -1, -1, 0xffffff},
        {99, 0, 0, 0, 1, 0, 0, -1, -1, 0xffffff},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.n);
        // Must come first in the loop, since the previous row left every flag set.
        UnlockFlags = 0;
        EXPECT_EQ(roster_IsCharacterUnlocked(r.n), r.unlockedNone);
        EXPECT_EQ(roster_IsSelectable(0, r.n), r.unlockedNone);
        EXPECT_EQ(roster_IsSelectable(2, r.n), r.unlockedNone);
        UnlockFlags = 0xffffffffu;
        EXPECT_EQ(roster_IsCharacterUnlocked(r.n), r.unlockedAll);
        // The first argument selects the rule: 0 and 2 follow the unlock flags, and 1 asks the
        // enemy list. There 53 and 79 are allowed although ResetRoster left their entries locked.
        EXPECT_EQ(roster_IsSelectable(1, r.n), r.selectable);
        EXPECT_EQ(roster_HasSabre(r.n), r.sabre);
        EXPECT_EQ(roster_IsMeleeEnemy(r.n), r.melee);
        EXPECT_EQ(roster_IsSecondKeshGroup(r.n), r.secondKesh);
        EXPECT_EQ(roster_PortraitIndex(r.n), r.portrait);
        // The cast turns -1 into the largest unsigned value, so the row for -1 also tests the
        // upper limit of these lookups.
        EXPECT_EQ(roster_GetWeaponIcon((uint32_t)r.n), r.icon);
        EXPECT_EQ(roster_SabreColour((uint32_t)r.n), r.colour);
        EXPECT_EQ(roster_GetSabreColour((uint32_t)r.n), r.colour);
    }
    // The loader robot is chosen from the list only once unlocked.
    roster_SetEnemyUnlocked(5, 1);
    // Unlocking entry 5 changes two answers for type 30: it becomes selectable and stops counting
    // as a sabre type, against 0 and 1 in the table above.
    EXPECT_EQ(roster_IsSelectable(1, 30), 1);
    EXPECT_EQ(roster_HasSabre(30), 0);
}

// For an id that is not in the table the answers are a null entry, no blocking and no powers, but
// ledges can still be grabbed.
TEST_F(RosterTest, PlayableEnemyQueriesTakeTheFirstEntryWithTheId)
{
    struct Row {
        int32_t id, entry, blocks, powers, ledges;
    };
    const Row rows[] = {
        {17, 0, 0, 1, 1}, {26, 4, 0, 1, 0}, {30, 5, 1, 1, 0}, {79, 12, 1, 1, 1}, {53, 13, 1, 1, 1},
        {9, -1, 0, 0, 1}, {-1, -1, 0, 0, 1}, {0, -1, 0, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(ai_FindPlayableEnemy(r.id), r.entry < 0 ? nullptr : &PlayableEnemyTable[r.entry]);
        EXPECT_EQ(ai_IsPlayableEnemy(r.id), r.entry < 0 ? 0 : 1);
        EXPECT_EQ(ai_PlayableEnemyBlocks(r.id), r.blocks);
        EXPECT_EQ(ai_PlayableEnemyUsesPowers(r.id), r.powers);
        EXPECT_EQ(ai_PlayableEnemyGrabsLedges(r.id), r.ledges);
    }
    // The index 14 is one past the last entry. Reading there or below 0 answers 0, and the write
    // that follows must leave the mask as it was.
    EXPECT_EQ(roster_GetEnemyUnlocked(14), 0);
    EXPECT_EQ(roster_GetEnemyUnlocked(-1), 0);
    roster_SetEnemyUnlocked(14, 1);  // outside the table: nothing
    EXPECT_EQ(EnemyMask(), 0x1u);
}

// Toggling changes SabreStyles in place, so each press starts from the result of the one before.
// The fixture puts the original styles back.
TEST_F(RosterTest, TheColourButtonTogglesOnlyCharactersWithTwoStyles)
{
    // Character 2 starts with style B and flips between its two.
    for (int k = 0; k < 3; ++k) {
        // The first press moves character 2 from icon 180 to 178, the second returns it to 180,
        // and the third ends on 178 again.
        roster_UpdateColourPair(2);
        EXPECT_EQ(roster_GetWeaponIcon(2), k % 2 == 0 ? 178 : 180);
        EXPECT_EQ(roster_SabreColour(2), k % 2 == 0 ? 0x1b3880f8u : 0x00a76efeu);
    }
    roster_UpdateColourPair(3);
    EXPECT_EQ(roster_GetWeaponIcon(3), 181);
    EXPECT_EQ(roster_SabreColour(3), 0x01c02010u);

    // Taken after the presses above, so the comparisons below are against the toggled state and
    // not the original one.
    const SabreStyleTables before = SabreStyles;
    for (int32_t c : {0, 1, 5, 6, 7}) {
        roster_UpdateColourPair(c);
        EXPECT_EQ(roster_GetWeaponIcon((uint32_t)c), before.icon[c]) << c;
        EXPECT_EQ(roster_SabreColour((uint32_t)c), before.colour[c]) << c;
    }
    for (int32_t c : {-1, -100, 9, 40})
        roster_UpdateColourPair(c);
    // Comparing the whole arrays also finds a write to some other character's entry, which asking
    // for the given number could not show.
    EXPECT_EQ(std::memcmp(&SabreStyles.icon, &before.icon, sizeof before.icon), 0);
    EXPECT_EQ(std::memcmp(&SabreStyles.colour, &before.colour, sizeof before.colour), 0);
}

// ---------------------------------------------------------------------------

TEST_F(RosterTest, LevelAccessFollowsRanksBonusBitsAndTheBattleRobot)
{
    GameRecord& g = game_Record;
    struct Row {
        const char* what;
        int16_t p1, p2;
        uint8_t players;
        uint32_t unlock;
        int32_t level;
        int32_t open, state;  // state 77: not written
    };
    // Ranks on level 5: character 0 has 2, character 3 has 4.
    const Row rows[] = {
        {"robot opens the story", 17, 1, 1, 0, 0, 1, 0},
        {"robot opens 14", 17, 1, 1, 0, 14, 1, 0},
        {"robot as player 2", 0, 17, 1, 0, 5, 1, 0},
        {"robot still ends at 14", 17, 1, 1, 0xff, 15, 0, 0},
        {"one player's rank", 0, 3, 1, 0, 5, 1, 2},
        {"the better of two", 0, 3, 2, 0, 5, 1, 3},
        {"rank 4 shows as 3", 3, 0, 1, 0, 5, 1, 3},
        {"no rank yet", 0, 3, 1, 0, 4, 1, 0},
        {"character 9 has no record", 9, 1, 1, 0, 5, 1, 0},
        {"a level below 0", 0, 1, 1, 0, -3, 1, 0},
        {"bonus 1 closed", 0, 1, 1, 0x2, 11, 0, 77},
        {"bonus 1 open", 0, 1, 1, 0x1, 11, 1, 77},
        {"bonus 2", 0, 1, 1, 0x2, 12, 1, 77},
        {"bonus 3", 0, 1, 1, 0x4, 13, 1, 77},
        {"bonus 4 alone", 0, 1, 1, 0x8, 14, 1, 77},
        {"bonus 4 closed for two players", 0, 1, 2, 0x8, 14, 0, 77},
        {"the training levels are not chosen here", 0, 1, 1, 0xffffffff, 16, 0, 77},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CharacterProgress[0].bestRank[5] = 2;
        CharacterProgress[3].bestRank[5] = 4;
        g.PlayerCharacter[0] = r.p1;
        g.PlayerCharacter[1] = r.p2;
        g.PlayerCount = r.players;
        UnlockFlags = r.unlock;
        // Since 77 is never a valid state, finding it again proves the call left the output alone,
        // which it does for bonus levels without the robot.
        int32_t state = 77;
        EXPECT_EQ(roster_GetLevelAccess(r.level, &state), r.open);
        EXPECT_EQ(state, r.state);
    }
}

// The percentage is the sum of the ranks on levels 1 to 10, each cut to 3, against a maximum of
// 30. The highest completed level comes from a separate table, so the two may disagree.
TEST_F(RosterTest, CharacterProgressCountsRanksUpToThreeAndTheHighestLevel)
{
    GameRecord& g = game_Record;
    g.LevelProgress[0][2] = 1;
    g.LevelProgress[0][7] = 1;
    g.LevelProgress[0][0] = 1;  // the council level does not count
    CharacterProgress[0].bestRank[2] = 4;
    CharacterProgress[0].bestRank[7] = 2;
    CharacterProgress[0].bestRank[0] = 3;
    g.LevelProgress[12][9] = 1;
    // Level 0 is given a rank as well. If it counted, the sum would be 33 and the result 110
    // instead of 100.
    for (int l = 0; l <= 10; ++l)
        CharacterProgress[8].bestRank[l] = 3;

    struct Row {
        int32_t c, percent, reached;
    };
    const Row rows[] = {
        {0, (3 + 2) * 100 / 30, 7},
        {8, 100, 0},   // all ten at rank 3, none completed
        {12, 0, 9},    // a played enemy: completion without ranks
        {23, 0, 0},    // outside the tables
        {-1, 0, 0},
        {1000, 0, 0},
    };
    for (const Row& r : rows) {
        // Neither start value is a possible answer, so even a character outside the tables must
        // have both outputs written.
        int32_t percent = -5, reached = -5;
        roster_GetCharacterProgress(r.c, &percent, &reached);
        EXPECT_EQ(percent, r.percent) << r.c;
        EXPECT_EQ(reached, r.reached) << r.c;
    }
}

// This list is not the playable enemy table: 79 has an entry there but is not open here.
TEST_F(RosterTest, EveryListedKeyIsOpenWithoutProgress)
{
    for (int32_t key : {0, 8, 15, 17, 30, 53})
        EXPECT_EQ(roster_IsUnlockedByProgress(key), 1) << key;
    for (int32_t key : {79, 9, 16, -1, 80})
        EXPECT_EQ(roster_IsUnlockedByProgress(key), 0) << key;
}

// The allowance is 1000 plus the larger number of extra lives, of which at most 4 count, so 7
// gives 1004. The second player is considered only in a two-player game.
TEST_F(RosterTest, LivesAllowanceTakesTheLargerExtraLivesOfThePlayers)
{
    GameRecord& g = game_Record;
    struct Row {
        int16_t p1, p2;
        uint8_t players;
        int32_t want;
    };
    CharacterProgress[0].extraLives = 2;
    CharacterProgress[3].extraLives = 3;
    // A character without a progress record adds nothing, so 9 gives 1000, and 40 beside character
    // 0 still gives 1002.
    CharacterProgress[6].extraLives = 7;  // more than the rule counts
    const Row rows[] = {
        {0, 3, 1, 1002}, {0, 3, 2, 1003}, {3, 0, 2, 1003}, {6, 0, 1, 1004},
        {9, 0, 1, 1000}, {-1, 40, 2, 1000}, {40, 0, 2, 1002},
    };
    for (const Row& r : rows) {
        g.PlayerCharacter[0] = r.p1;
        g.PlayerCharacter[1] = r.p2;
        g.PlayerCount = r.players;
        // Filled again for each row because the call clears the first two. Player 2's charges are
        // cleared even in a one-player game, and row 2 must be left alone.
        g.StatRows[0].Charges = 3;
        g.StatRows[1].Charges = 4;
        g.StatRows[2].Charges = 2;
        roster_SetLivesAllowance();
        EXPECT_EQ(g.LivesAllowance, r.want) << r.p1 << " " << r.p2;
        EXPECT_EQ(g.StatRows[0].Charges, 0);
        EXPECT_EQ(g.StatRows[1].Charges, 0);
        EXPECT_EQ(g.StatRows[2].Charges, 2);
    }
}

// ---------------------------------------------------------------------------
// The level result of one player.

struct Prior {
    int8_t rank = 0;
    int8_t health = 0, force = 0, lives = 0;
    uint16_t rewards = 0;
    int32_t best = 0;
    int32_t allowance = 1000;
    uint32_t unlock = 0;
    bool combosUsable = false;
    bool secrets = false;    // secret bits 13 to 15
    bool monksDone = false;  // characters 1 to 4 have completed level 1
};

// Filled by position in the case table, so the order of the members matters. The last two have
// defaults because few cases unlock an enemy or write a save.
struct Want {
    uint32_t answer;
    int8_t rank;
    uint16_t rewards;
    uint8_t levels;  // byte 2
    int8_t lives;
    // Counts cells that become non-zero through the call, which also catches a mark made in the
    // wrong row or more than one mark.
    int32_t progressCells;  // LevelProgress entries set by the call
    int32_t best;
    int32_t allowance;
    uint32_t unlock;
    uint32_t enemies = 0x1;
    bool saved = false;
};

struct ResultCase {
    const char* what;
    int16_t character;
    uint8_t level;
    int32_t score;
    uint8_t players;
    Prior prior;
    Want want;
};

// Counts over the whole table and not one row, so that a stray write for another character is seen
// as well.
int32_t ProgressCells()
{
    int32_t n = 0;
    for (const auto& row : game_Record.LevelProgress)
        for (uint8_t v : row)
            n += v != 0;
    return n;
}

// Each case starts from an empty roster, applies its prior state, records one result and then
// checks every table the call may change.
TEST_F(RosterTest, LevelResultCaseTable)
{
    // The mask has 14 bits, one for each entry, less bit 5, which is type 30: 0x3fff without 0x20
    // is 0x3fdf.
    constexpr uint32_t kEnemiesAllBut30 = 0x3fff & ~(1u << 5);
    // On level 1 one player needs 8,000, 16,000 and 24,000 for ranks 1, 2 and 4; two players need
    // half. The answer holds the rewards of this result, while the rewards column holds what the
    // record has afterwards.
    const ResultCase cases[] = {
        {"level 6 records nothing", 0, 6, 50000, 1, {}, {0, 0, 0, 0, 0, 0, 0, 1000, 0}},
        {"level 15 counts as level 6", 0, 15, 36000, 1, {}, {0x107, 3, 0x107, 0x01, 0, 1, 36000, 1000, 0}},
        {"two players halve the thresholds", 0, 1, 4000, 2, {}, {0x4, 1, 0x4, 0, 0, 1, 4000, 1000, 0}},
        {"one player: 4,000 is no rank", 0, 1, 4000, 1, {}, {0, 0, 0, 0, 0, 1, 4000, 1000, 0}},
        {"a player count of 0 counts as one", 0, 1, 8000, 0, {}, {0x4, 1, 0x4, 0, 0, 1, 8000, 1000, 0}},
        {"the same rank answers 0", 0, 1, 16000, 1, {.rank = 2, .best = 10000},
         {0, 2, 0, 0, 0, 1, 16000, 1000, 0}},
        {"a lower rank answers 0 and keeps the best", 0, 1, 8000, 1, {.rank = 3, .best = 30000},
         {0, 3, 0, 0, 0, 1, 30000, 1000, 0}},
        {"a first 24,000 on level 1", 0, 1, 24000, 1, {.allowance = 3}, {0x47, 4, 0x47, 0, 1, 1, 24000, 5, 0}},
        {"the allowance rises by one", 0, 1, 24000, 1, {.allowance = 7}, {0x47, 4, 0x47, 0, 1, 1, 24000, 8, 0}},
        {"the allowance is cut to 9", 0, 1, 24000, 1, {}, {0x47, 4, 0x47, 0, 1, 1, 24000, 9, 0}},
        {"the fourth extra life drops 0x40", 0, 1, 24000, 1, {.lives = 3, .allowance = 7},
         {0x07, 4, 0x47, 0, 3, 1, 24000, 8, 0}},
        {"five increases drop 0x1 and 0x2", 0, 1, 16000, 1, {.health = 5, .force = 5},
         {0x4, 2, 0x4, 0, 0, 1, 16000, 1000, 0}},
        {"all combos usable drop 0x4", 0, 1, 16000, 1, {.combosUsable = true},
         {0x3, 2, 0x3, 0, 0, 1, 16000, 1000, 0}},
        {"level 10 opens Brisco", 0, 10, 5000, 1, {}, {0x4, 1, 0x4, 0, 0, 1, 5000, 1000, 0x40, kEnemiesAllBut30}},
        {"level 10 opens Kragg", 1, 10, 5000, 1, {}, {0x4, 1, 0x4, 0, 0, 1, 5000, 1000, 0x10, kEnemiesAllBut30}},
        {"level 10 opens bonus 4", 2, 10, 5000, 1, {}, {0x4, 1, 0x4, 0, 0, 1, 5000, 1000, 0x8, kEnemiesAllBut30}},
        {"level 10 opens Elyra", 3, 10, 5000, 1, {}, {0x4, 1, 0x4, 0, 0, 1, 5000, 1000, 0x20, kEnemiesAllBut30}},
        {"level 10 opens bonus 1", 4, 10, 5000, 1, {}, {0x4, 1, 0x4, 0, 0, 1, 5000, 1000, 0x1, kEnemiesAllBut30}},
        {"level 10 by character 8 opens only enemies", 8, 10, 5000, 1, {},
         {0x4, 1, 0x4, 0, 0, 1, 5000, 1000, 0, kEnemiesAllBut30}},
        {"a training level", 0, 16, 99999, 1, {}, {0, 0, 0, 0, 0, 1, 0, 1000, 0x10000}},
        {"the seventh training level opens Zhanu", 0, 22, 0, 1, {.unlock = 0x3f0000},
         {0, 0, 0, 0, 0, 1, 0, 1000, 0x7f0200}},
        {"a training level by a played enemy", 30, 19, 0, 1, {}, {0, 0, 0, 0, 0, 0, 0, 1000, 0x80000}},
        {"bonus 4 with its bit earns the ultimate sabre", 0, 14, 99999, 1, {.unlock = 0x8},
         {0, 0, 0, 0, 0, 0, 0, 1000, 0x108, 0x1, true}},
        {"bonus 4 without its bit", 0, 14, 99999, 1, {}, {0, 0, 0, 0, 0, 0, 0, 1000, 0}},
        {"another bonus level", 0, 12, 99999, 1, {}, {0, 0, 0, 0, 0, 0, 0, 1000, 0}},
        {"the council level", 0, 0, 99999, 1, {}, {0, 0, 0, 0, 0, 0, 0, 1000, 0}},
        {"level 1 by all five monks", 0, 1, 8000, 1, {.monksDone = true},
         {0x4, 1, 0x4, 0, 0, 1, 8000, 1000, 0x400}},
        {"secret bits 13 to 15 open bonus 3", 0, 2, 8000, 1, {.secrets = true},
         {0x4, 1, 0x4, 0, 0, 1, 8000, 1000, 0x4}},
        {"character 20 marks the level", 20, 3, 50000, 1, {}, {0, 0, 0, 0, 0, 1, 0, 1000, 0}},
        {"character 30 has no row", 30, 3, 50000, 1, {}, {0, 0, 0, 0, 0, 0, 0, 1000, 0}},
        {"a negative character has no row", -1, 3, 50000, 1, {}, {0, 0, 0, 0, 0, 0, 0, 1000, 0}},
        {"a level outside the columns", 20, 40, 50000, 1, {}, {0, 0, 0, 0, 0, 0, 0, 1000, 0}},
        {"byte 2 counts guard and attack rewards", 0, 3, 36000, 1, {.rewards = 0xb0},
         {0x27, 3, 0xb7, 0x21, 0, 1, 36000, 1000, 0}},
        {"character 8 keeps byte 2 at 0", 8, 3, 36000, 1, {.rewards = 0xb0},
         {0x27, 3, 0xb7, 0, 0, 1, 36000, 1000, 0}},
        {"a foreign negative rank takes every reward", 0, 1, 8000, 1, {.rank = -3},
         {0x4, 1, 0x4, 0, 0, 1, 8000, 1000, 0}},
    };
    // Three usable strings, matching the three bits set below for combosUsable. It is declared
    // outside the loop because the actor points into it in every case.
    const Bytes combos = WriteComboStrings({"ns", "nss", "nsw"});
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetRoster();
        // A new folder for each case, so a save file found there can only come from that case.
        TempDir dir;
        save_SetBaseFolder(dir.path().c_str());
        GameRecord& g = game_Record;
        const Prior& p = c.prior;
        // Level 15 is recorded as level 6, so the column to prepare and check differs from the
        // level number in that case.
        const int32_t column = c.level == 15 ? 6 : c.level;
        // Only characters 0 to 8 have a progress record. Without this guard the cases for -1, 20
        // and 30 would index outside the array.
        const bool record = c.character >= 0 && c.character <= 8;
        Player(0, c.character, combos);
        g.PlayerCount = c.players;
        g.ActiveLevelId = c.level;
        g.LivesAllowance = p.allowance;
        UnlockFlags = p.unlock;
        if (record) {
            CharacterProgressRecord& r = CharacterProgress[c.character];
            r.healthUpgrades = p.health;
            r.forceUpgrades = p.force;
            r.extraLives = p.lives;
            r.rewardBits = p.rewards;
            // Ranks exist for levels 0 to 10, while scores have more columns, hence the two
            // separate limits.
            if (column <= 10)
                r.bestRank[column] = p.rank;
            if (column < 30)
                g.LevelScores[c.character][column] = p.best;
        }
        if (p.combosUsable)
            for (int j = 0; j < 3; ++j)
                game_SetCharacterComboBit(c.character, j);
        if (p.secrets)
            for (int n : {13, 14, 15})
                game_SetSecretBit(n);
        if (p.monksDone)
            for (int m = 1; m <= 4; ++m)
                g.LevelProgress[m][1] = 1;
        // Taken after the prior state is in place, because monksDone has already marked four cells
        // that the call must not be credited with.
        const int32_t cellsBefore = ProgressCells();

        const Want& w = c.want;
        EXPECT_EQ(roster_RecordLevelResult(0, c.score), w.answer);
        EXPECT_EQ(ProgressCells() - cellsBefore, w.progressCells);
        // Looks at the exact cell, since the count alone could not tell a mark in the right place
        // from one elsewhere. The limits keep the index inside the table.
        if (w.progressCells && c.character >= 0 && c.character < 23) {
            EXPECT_EQ(g.LevelProgress[c.character][column], 1);
        }
        if (record) {
            const CharacterProgressRecord& r = CharacterProgress[c.character];
            // The health and force values must be unchanged: the result only announces these
            // increases and does not apply them here.
            EXPECT_EQ(r.healthUpgrades, p.health);
            EXPECT_EQ(r.forceUpgrades, p.force);
            EXPECT_EQ(r.rewardLevels, w.levels);
            EXPECT_EQ(r.extraLives, w.lives);
            EXPECT_EQ(r.rewardBits, w.rewards);
            if (column <= 10) {
                // Level 6 and level 0 leave the stored rank as it was, so the expected value there
                // is the prior one.
                EXPECT_EQ(r.bestRank[column], c.level == 6 || column == 0 ? p.rank : w.rank);
                EXPECT_EQ(g.LevelScores[c.character][column], w.best);
            }
        }
        if (c.level == 15) {
            // The score of level 15 belongs in column 6, so its own column must stay empty.
            EXPECT_EQ(g.LevelScores[c.character][15], 0);
        }
        EXPECT_EQ(g.LivesAllowance, w.allowance);
        EXPECT_EQ(UnlockFlags, w.unlock);
        EXPECT_EQ(EnemyMask(), w.enemies);
        struct stat st {};
        // The existence of the file tells whether the call saved. Just one case, the ultimate
        // sabre, expects it.
        EXPECT_EQ(stat((dir.path() + "SAVEDATA0/Game").c_str(), &st) == 0, w.saved);
        // Reset before the temporary folder goes out of scope, so that later saves are not aimed
        // at a folder that is gone.
        save_SetBaseFolder(nullptr);
    }
}

// Slot 0 is unused after the reset, and -1 and 20 lie outside the slots. The score is high enough
// to earn a rank, so an accepted call would leave a mark.
TEST_F(RosterTest, ALevelResultNeedsAnActorInTheSlot)
{
    game_Record.ActiveLevelId = 1;
    EXPECT_EQ(roster_RecordLevelResult(0, 99999), 0u);
    EXPECT_EQ(roster_RecordLevelResult(-1, 99999), 0u);
    EXPECT_EQ(roster_RecordLevelResult(20, 99999), 0u);
    EXPECT_EQ(ProgressCells(), 0);
}

// Both players have the same combos and score, so the differing answers can come only from whose
// combo bits are consulted.
TEST_F(RosterTest, TheNewComboBitAsksTheCharacterOfTheActorsPlayer)
{
    // Player 2's actor plays character 1; its combos are all usable for 1
    // but not for player 1's character 0.
    const Bytes combos = WriteComboStrings({"ns", "nss"});
    Player(0, 0, combos);
    Player(1, 1, combos);
    game_Record.PlayerCount = 2;
    game_Record.ActiveLevelId = 1;
    game_SetCharacterComboBit(1, 0);
    game_SetCharacterComboBit(1, 1);
    // With two players 4,000 is enough for rank 1, half of the usual 8,000.
    EXPECT_EQ(roster_RecordLevelResult(1, 4000), 0u);  // rank 1 grants only 0x4, dropped
    EXPECT_EQ(roster_RecordLevelResult(0, 4000), 0x4u);
}

// ---------------------------------------------------------------------------
// The statistics table of combos used, through the recorded prints.

struct Print {
    std::string text;
    int32_t x, y;
};

// The text recorder is a plain function, so it reaches the fixture's list through this pointer.
std::vector<Print>* gPrints = nullptr;

void RecordPrint(const UiTextCall& call)
{
    // The text is turned into a string during the call, so the record does not depend on the
    // call's data lasting beyond it. Only the left and top edges are kept.
    gPrints->push_back({PrintedText(call), call.rect.left, call.rect.top});
}

// Adds a fixed screen, text scale, input device and language, so that prints land on positions the
// tests can work out by hand.
class CombosUsedTest : public RosterTest {
protected:
    void SetUp() override
    {
        RosterTest::SetUp();
        options = save_Options;
        // At 1920 by 1080 with a scale of 1 the centre is (960, 540), the origin of all positions
        // expected below.
        save_Options.width = 1920;
        save_Options.height = 1080;
        scale = UiScale169;
        UiScale169 = 1.0f;
        controller = pad_State.controllerInUse;
        pad_State.controllerInUse = 0;
        gPrints = &prints;
        ui_TextRecorder = RecordPrint;
        lang_SelectLanguage(0);
    }
    void TearDown() override
    {
        // The recorder is removed before its list pointer is cleared. In the reverse order a print
        // in between would go through a null pointer.
        ui_TextRecorder = nullptr;
        gPrints = nullptr;
        pad_State.controllerInUse = controller;
        UiScale169 = scale;
        save_Options = options;
        RosterTest::TearDown();
    }
    // The prints of one row's y, in order, as "text@x".
    std::vector<std::string> PrintsAt(int32_t y) const
    {
        // Matches y exactly, so the pause dashes, printed 15 lower than their row, have to be
        // asked for separately.
        std::vector<std::string> out;
        for (const Print& p : prints)
            if (p.y == y)
                out.push_back(p.text + "@" + std::to_string(p.x));
        return out;
    }
    std::vector<Print> prints;
    OptionsRecord options;
    float scale = 0;
    uint32_t controller = 0;
};

using Strings = std::vector<std::string>;

// Three of the ten strings get no row and leave no gap: the single "n", "nn." and "ww", whose bit
// is not set. The others follow each other 46 apart, starting from 540 - 360 = 180.
TEST_F(CombosUsedTest, RowsShowUsableStringsWithButtonCodesAndPauses)
{
    // Row y of the table: 540 + (46 k - 360); the codes start at 250 + 125.
    const Bytes combos =
        WriteComboStrings({"n", "ns", "nn.", "s.n", "n..s", "e+w", "ww", "f.+", ".s", "sn"});
    Player(0, 0, combos);
    for (int j = 0; j < 10; ++j)
        if (j != 6)
            game_SetCharacterComboBit(0, j);
    // Counts are kept by the string's index and not by its row on screen: index 1 is the first row
    // shown and index 3 the second.
    ComboUseCounts[0][1] = 7;
    ComboUseCounts[0][3] = 123;
    roster_DrawCombosUsed(1);

    EXPECT_EQ(PrintsAt(180), (Strings{"  7@250", "<Y>@375", "<A>@425"}));
    EXPECT_EQ(PrintsAt(226), (Strings{"123@250", "<A>@375", "<Y>@475"}));
    EXPECT_EQ(PrintsAt(272), (Strings{"  0@250", "<Y>@375", "<A>@575"}));
    // A symbol takes 50. The first "." of "n..s" moves from 425 to 475; the second closes the
    // pause, prints the dash at 475 - 7 = 468 and takes 100, which puts the last code at 575.
    EXPECT_EQ(PrintsAt(272 + 15), (Strings{"-@468"}));
    EXPECT_EQ(PrintsAt(318), (Strings{"  0@250", "<B>@375", "<X>@475"}));
    // "f.+" leaves a pause pending that the next row's "." closes.
    EXPECT_EQ(PrintsAt(364), (Strings{"  0@250", "<F>@375"}));
    // The pending pause makes this "." print a dash at 375 - 7 = 368 and take 100, so the code
    // stands at 475 and not at 425.
    EXPECT_EQ(PrintsAt(410), (Strings{"  0@250", "<A>@475"}));
    EXPECT_EQ(PrintsAt(410 + 15), (Strings{"-@368"}));
    EXPECT_EQ(PrintsAt(456), (Strings{"  0@250", "<A>@375", "<Y>@425"}));
    // The heading and nothing more: one player.
    ASSERT_FALSE(prints.empty());
    EXPECT_EQ(prints.front().text, TextTable[471]);
    // One heading plus the prints of the seven rows, 22 in all. This catches extra prints at
    // positions the checks above don't look at.
    EXPECT_EQ(prints.size(), 1u + 3 + 3 + 4 + 3 + 2 + 3 + 3);
    // The drawing changes these two globals for its glyphs and must put them back, or later text
    // would be drawn with its settings.
    EXPECT_EQ(GlyphScaleOverride, -1.0f);
    EXPECT_EQ(Player2PromptFlag, 0);
}

// No combo bit is set in any row. On level 1 character 0 then shows just the heading, while level
// 25 or an enemy type shows both strings.
TEST_F(CombosUsedTest, LockedEntriesShowInTheArenaAndForEnemyTypes)
{
    const Bytes combos = WriteComboStrings({"ns", "sn"});
    struct Row {
        int16_t type;
        uint8_t level;
        size_t rows;
    };
    for (const Row& r : {Row{0, 1, 0}, Row{0, 25, 2}, Row{9, 1, 2}, Row{53, 3, 2}}) {
        prints.clear();
        // Clears the previous actor and level, so the player and the level have to be set again
        // after it.
        ResetRoster();
        game_Record.PlayerCount = 1;
        Player(0, r.type, combos);
        game_Record.ActiveLevelId = r.level;
        roster_DrawCombosUsed(1);
        // A string of two buttons makes three prints, the count and two codes, so two rows and the
        // heading give 7.
        EXPECT_EQ(prints.size(), 1 + 3 * r.rows) << r.type << " " << (int)r.level;
    }
}

// One string holds all five button letters, so a single row shows the complete set of codes.
TEST_F(CombosUsedTest, ButtonCodesFollowTheControlTypeAndTheDevice)
{
    const Bytes combos = WriteComboStrings({"efnsw"});
    Player(0, 0, combos);
    Player(1, 1, combos);
    game_SetCharacterComboBit(0, 0);
    game_SetCharacterComboBit(1, 0);
    game_Record.PlayerCount = 2;
    const Strings first = {"<B>", "<F>", "<Y>", "<A>", "<X>"};
    const Strings second = {"<A>", "<F>", "<B>", "<Y>", "<X>"};
    struct Row {
        uint8_t scheme1, scheme2;
        uint32_t controller;
        Strings p1, p2;
    };
    const Row rows[] = {
        {0, 0, 1, first, first},
        {1, 0, 0, first, first},   // the keyboard keeps the first codes
        {1, 1, 1, second, second},
        {0, 1, 0, first, second},  // player 2's by its control type alone
    };
    for (const Row& r : rows) {
        prints.clear();
        save_Options.controlScheme[0] = r.scheme1;
        save_Options.controlScheme[1] = r.scheme2;
        pad_State.controllerInUse = r.controller;
        roster_DrawCombosUsed(2);
        Strings p1, p2;
        for (const Print& p : prints) {
            // Keeps the button codes of the first row: the heading has another y, and the use
            // count does not start with "<". The screen's centre then separates the two players.
            if (p.y != 180 || p.text[0] != '<')
                continue;
            (p.x < 960 ? p1 : p2).push_back(p.text);
        }
        EXPECT_EQ(p1, r.p1);
        EXPECT_EQ(p2, r.p2);
    }
    // Player 2's rows start at the centre + 190.
    EXPECT_EQ(PrintsAt(180)[6], "  0@1150");
}

// The player count alone brings up the second table on an ordinary level. On level 25 the argument
// must be 2 as well.
TEST_F(CombosUsedTest, PlayerTwosTableNeedsTwoPlayersOutsideTheArenaDisplay)
{
    const Bytes combos = WriteComboStrings({"ns"});
    struct Row {
        uint8_t players, level;
        int32_t arg;
        bool second;
    };
    for (const Row& r : {Row{1, 1, 2, false}, Row{2, 1, 2, true}, Row{2, 25, 1, false}, Row{2, 25, 2, true}}) {
        prints.clear();
        ResetRoster();
        Player(0, 0, combos);
        Player(1, 1, combos);
        game_SetCharacterComboBit(0, 0);
        game_SetCharacterComboBit(1, 0);
        game_Record.PlayerCount = r.players;
        game_Record.ActiveLevelId = r.level;
        roster_DrawCombosUsed(r.arg);
        bool heading2 = false;
        for (const Print& p : prints)
            heading2 = heading2 || p.text == TextTable[472];
        EXPECT_EQ(heading2, r.second) << (int)r.players << " " << (int)r.level << " " << r.arg;
        // One table is a heading, a count and two codes, so 4 prints, or 8 with both. The total
        // shows that the second table appears or is left out as a whole.
        EXPECT_EQ(prints.size(), r.second ? 8u : 4u);
    }
}

}  // namespace
