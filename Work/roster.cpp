/*
 * Decides which characters, enemies and levels are open, and turns a finished level into progress,
 * ranks, unlocks and rewards. The state lies in shared globals: UnlockFlags for characters and
 * bonus levels, game_Record and CharacterProgress for results, and the playable-enemy and
 * sabre-style tables defined here. roster_RecordLevelResult updates that state at a level's end,
 * and the queries read it back. A separate drawing part prints each player's combos with their use
 * counts, taken from the combo tables of the loaded actors.
 */
#include "roster.h"

#include "actor.h"
#include "frontend/front.h"
#include "frontend/lang.h"
#include "frontend/ui.h"
#include "game.h"
#include "host/pad.h"
#include "host/save.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Entries are addressed by position in roster_GetEnemyUnlocked and roster_SetEnemyUnlocked and
// saved as one bit each, so their order must not change. Id 17 is the one entry that starts
// unlocked.
PlayableEnemy PlayableEnemyTable[ROSTER_PLAYABLE_ENEMIES] = {
    {17, 342, 0, 1, 1, 1}, {15, 341, 1, 1, 1, 0}, {18, 343, 0, 1, 1, 0}, {21, 344, 1, 1, 1, 0},
    {26, 346, 0, 1, 0, 0}, {30, 347, 1, 1, 0, 0}, {36, 348, 1, 1, 1, 0}, {37, 349, 0, 1, 1, 0},
    {48, 351, 0, 1, 1, 0}, {49, 352, 1, 1, 1, 0}, {50, 353, 0, 1, 1, 0}, {51, 354, 1, 1, 1, 0},
    {79, 357, 1, 1, 1, 0}, {53, 356, 1, 1, 1, 0},
};

// The last two rows are the current style and start as copies of the B rows. A and B differ in
// columns 2, 3, 4 and 8 alone. Several colours have bits set above the low 24, so code that adds
// its own alpha must mask them first.
SabreStyleTables SabreStyles = {
    {178, 179, 178, 181, 182, 181, -1, -1, 180},
    {178, 179, 180, 178, 178, 181, -1, -1, 178},
    {0x1b3880f8, 0x0001c03c, 0x1b3880f8, 0x01c02010, 0x06f8c001, 0x01c01010, 0x0058f001, 0x1b3880f8, 0x1aa060df},
    {0x1b3880f8, 0x0001c03c, 0x00a76efe, 0x1b3880f8, 0x1b3880f8, 0x01c01010, 0x0058f001, 0x1b3880f8, 0x1b3880f8},
    {178, 179, 180, 178, 178, 181, -1, -1, 178},
    {0x1b3880f8, 0x0001c03c, 0x00a76efe, 0x1b3880f8, 0x1b3880f8, 0x01c01010, 0x0058f001, 0x1b3880f8, 0x1b3880f8},
};

// A row must not fall from left to right, because the rank search keeps the last threshold passed.
// Row 1 repeats 24, so a lone player with 24000 points on level 1 goes straight to rank 4.
const uint8_t LevelScoreTable[ROSTER_STORY_LEVELS][4] = {
    {8, 16, 24, 24},  {8, 16, 24, 24},  {8, 16, 24, 25}, {12, 24, 36, 37}, {10, 20, 30, 34}, {10, 20, 30, 34},
    {12, 24, 36, 79}, {10, 20, 30, 38}, {12, 24, 36, 100}, {4, 8, 12, 24},  {5, 10, 15, 16},
};

// The fourth column is 0 throughout, so rank 4 is stored but adds no reward. The extra-life bit
// 0x40 stands in rows 1, 8 and 9.
const uint16_t LevelRewardTable[ROSTER_STORY_LEVELS][4] = {
    {0, 0, 0, 0},          {0x4, 0x3, 0x40, 0},  {0x4, 0x3, 0x4000, 0}, {0x3, 0x4, 0x20, 0},
    {0x3, 0x4, 0x10, 0},   {0x4, 0x3, 0x2000, 0}, {0x4, 0x3, 0x100, 0},  {0x3, 0x4, 0x80, 0},
    {0x40, 0x4, 0x3, 0},   {0x40, 0x3, 0x4, 0},  {0x4, 0x3, 0x400, 0},
};

int16_t ComboUseCounts[2][ROSTER_COUNTED_COMBOS];

namespace {

bool IsPlayerCharacter(int32_t c)
{
    return c >= 0 && c < ROSTER_PLAYER_CHARACTERS;
}

// Characters without a progress record read as all zero.
const CharacterProgressRecord& ProgressOf(int32_t c)
{
    // Static because a reference to it is returned and has to outlive the call.
    static const CharacterProgressRecord none{};
    return IsPlayerCharacter(c) ? CharacterProgress[c] : none;
}

bool HasTableRow(int32_t c)
{
    return c >= 0 && c < GAME_CHARACTER_ENTRIES;
}

// The rank byte of a story level; other levels have none.
int32_t RankOf(int32_t c, int32_t level)
{
    return level >= 0 && level < ROSTER_STORY_LEVELS ? ProgressOf(c).bestRank[level] : 0;
}

// The players' characters that count: player 1's, and player 2's in a
// two-player game.
int32_t PlayersCounted()
{
    // Any count other than 2, even 0, is treated as one player.
    return game_Record.PlayerCount == 2 ? 2 : 1;
}

// The highest story level 1..10 with the entry set, 0 when none.
int32_t HighestCompleted(int32_t c)
{
    // Searches downward, so gaps do not matter: with levels 3 and 7 set the answer is 7. The row
    // is not checked here; the caller must pass a character that has one.
    for (int32_t level = 10; level >= 1; --level)
        if (game_Record.LevelProgress[c][level] != 0)
            return level;
    return 0;
}

ActorRecord* PlayerActor(int32_t slot)
{
    // A record whose own slot number is negative is treated as having no actor, even when the
    // index is in range.
    return slot >= 0 && slot < ACTOR_SLOTS && actor_Slots[slot].slot >= 0 ? &actor_Slots[slot] : nullptr;
}

// The character whose combo bits the actor's player holds.
int32_t PlayerCharacterOf(const ActorRecord* a)
{
    // Stat rows 0 and 1 belong to the two players, whose chosen character owns the combo bits; for
    // other actors the type stands in.
    return a->statRow == 0 || a->statRow == 1 ? game_Record.PlayerCharacter[a->statRow] : a->type;
}

// One entry of a loaded combo table: its button string.
const char* ComboButtons(const ActorRecord* a, int32_t i)
{
    // Entries are 60 bytes long with the string at offset 12, so the string of entry 2 starts at
    // byte 132. The table must not be null.
    return (const char*)a->comboTable + (size_t)i * 60 + 12;
}

}  // namespace

// ---------------------------------------------------------------------------
// Queries.

int32_t roster_IsCharacterUnlocked(int32_t c)
{
    if (c <= 4)
        return 1;
    // Characters 0 to 4 need no flag; each of the others hangs on its own bit of UnlockFlags.
    switch (c) {
    case 5: return (UnlockFlags & UNLOCK_KRAGG) ? 1 : 0;
    case 6: return (UnlockFlags & UNLOCK_ELYRA) ? 1 : 0;
    case 7: return (UnlockFlags & UNLOCK_BRISCO) ? 1 : 0;
    case 8: return (UnlockFlags & UNLOCK_ZHANU) ? 1 : 0;
    case ROSTER_BATTLE_ROBOT: return (UnlockFlags & UNLOCK_BATTLE_ROBOT) ? 1 : 0;
    default: return 0;
    }
}

int32_t roster_IsSelectable(int32_t list, int32_t c)
{
    if (list != 1)
        return roster_IsCharacterUnlocked(c);
    // These ids can be picked whatever their unlocked word says; only 30 is checked against the
    // table. The battle robot is not offered here but through the other lists, by its flag.
    switch (c) {
    case 15: case 18: case 21: case 26: case 36: case 37: case 48: case 49: case 50: case 51: case 53: case 79:
        return 1;
    case 30: {
        const PlayableEnemy* e = ai_FindPlayableEnemy(30);
        return e && e->unlocked == 1 ? 1 : 0;
    }
    default:
        return 0;
    }
}

int32_t roster_HasSabre(int32_t c)
{
    // Works by exclusion: whatever is not ruled out here counts as having a sabre.
    if (c == 6 || c == 7 || c == ROSTER_BATTLE_ROBOT || roster_IsSelectable(1, c) == 1)
        return 0;
    return 1;
}

int32_t roster_IsMeleeEnemy(int32_t c)
{
    switch (c) {
    case 15: case 30: case 36: case 49: case 51: case 53: case 79: return 1;
    default: return 0;
    }
}

int32_t roster_IsSecondKeshGroup(int32_t c)
{
    // These are the columns in which the A and B rows of SabreStyles differ; a change to those
    // rows has to be matched here.
    return c == 2 || c == 3 || c == 4 || c == 8 ? 1 : 0;
}

int32_t roster_PortraitIndex(int32_t c)
{
    if (IsPlayerCharacter(c))
        return c;
    // Pairs of enemy type and portrait number. Numbers 0 to 8 are taken by the player characters,
    // which use their own number.
    static const int32_t pairs[][2] = {{15, 9},  {17, 10}, {18, 11}, {21, 12}, {26, 14}, {30, 15}, {36, 16},
                                       {37, 17}, {48, 19}, {49, 20}, {50, 21}, {51, 22}, {53, 24}, {79, 25}};
    for (const auto& p : pairs)
        if (p[0] == c)
            return p[1];
    return -1;
}

int32_t roster_GetWeaponIcon(uint32_t c)
{
    // The parameter is unsigned, so a negative number passed in becomes a huge one and fails this
    // single test.
    return c < ROSTER_PLAYER_CHARACTERS ? SabreStyles.icon[c] : -1;
}

uint32_t roster_SabreColour(uint32_t c)
{
    return c < ROSTER_PLAYER_CHARACTERS ? SabreStyles.colour[c] : 0xffffffu;
}

uint32_t roster_GetSabreColour(uint32_t c)
{
    return roster_SabreColour(c);
}

void roster_UpdateColourPair(int32_t c)
{
    // A negative number would index before the tables.
    if (!IsPlayerCharacter(c))
        return;
    SabreStyleTables& s = SabreStyles;
    // The colour alone tells which style is current. Character 2 starts on B (0x00a76efe, icon
    // 180), so the first call gives A (0x1b3880f8, icon 178) and the next B again. Icon and colour
    // must change together; where both styles are equal the call changes nothing.
    if (s.colour[c] == s.colourA[c]) {
        s.icon[c] = s.iconB[c];
        s.colour[c] = s.colourB[c];
    } else {
        s.icon[c] = s.iconA[c];
        s.colour[c] = s.colourA[c];
    }
}

int32_t roster_GetLevelAccess(int32_t level, int32_t* state)
{
    const GameRecord& g = game_Record;
    // The battle robot ignores the unlock flags and shows no ranks: levels up to 14 are simply
    // open.
    if (g.PlayerCharacter[0] == ROSTER_BATTLE_ROBOT || g.PlayerCharacter[1] == ROSTER_BATTLE_ROBOT) {
        if (state)
            *state = 0;
        return level <= 14 ? 1 : 0;
    }
    if (level <= 10) {
        int32_t r = RankOf(g.PlayerCharacter[0], level);
        if (PlayersCounted() == 2)
            r = std::max(r, RankOf(g.PlayerCharacter[1], level));
        // Ranks run to 4 but the state stops at 3. With two players the better rank counts. For
        // levels above 10 state is left unwritten, so the caller should set it beforehand.
        if (state)
            *state = std::min(r, 3);
        return 1;
    }
    switch (level) {
    case 11: return (UnlockFlags & UNLOCK_BONUS_1) ? 1 : 0;
    case 12: return (UnlockFlags & UNLOCK_BONUS_2) ? 1 : 0;
    case 13: return (UnlockFlags & UNLOCK_BONUS_3) ? 1 : 0;
    // The one bonus level that also needs a one-player game.
    case 14: return (UnlockFlags & UNLOCK_BONUS_4) && g.PlayerCount == 1 ? 1 : 0;
    default: return 0;
    }
}

void roster_GetCharacterProgress(int32_t c, int32_t* percent, int32_t* levelReached)
{
    int32_t reached = 0;
    int32_t sum = 0;
    // The tables have 23 rows; the debug display asks for any played enemy.
    if (HasTableRow(c)) {
        reached = HighestCompleted(c);
        // Each of ten levels adds at most 3, which makes 30 the full sum. Ranks 3, 2 and 4 on
        // three levels add 3 + 2 + 3 = 8, and 800 / 30 gives 26 percent.
        for (int32_t level = 1; level <= 10; ++level)
            sum += std::min(RankOf(c, level), 3);
    }
    if (percent)
        *percent = sum * 100 / 30;
    if (levelReached)
        *levelReached = reached;
}

int32_t roster_IsUnlockedByProgress(int32_t key)
{
    static const int32_t keys[][2] = {{0, 0},  {1, 0},  {2, 0},  {3, 0},  {4, 0},  {5, 0},  {6, 0},  {7, 0},
                                      {8, 0},  {15, 0}, {17, 0}, {18, 0}, {21, 0}, {26, 0}, {30, 0}, {36, 0},
                                      {37, 0}, {48, 0}, {49, 0}, {50, 0}, {51, 0}, {53, 0}};
    int32_t n = 0;
    // The furthest level reached by any of characters 0 to 4 is compared with the level stored
    // beside the key. Those are all 0 and n never falls below 0, so being listed is enough.
    for (int32_t c = 0; c <= 4; ++c)
        n = std::max(n, HighestCompleted(c));
    for (const auto& k : keys)
        if (k[0] == key)
            return k[1] <= n ? 1 : 0;
    return 0;
}

void roster_SetLivesAllowance()
{
    GameRecord& g = game_Record;
    int32_t e = ProgressOf(g.PlayerCharacter[0]).extraLives;
    // The larger of the two counts is used, not their sum.
    if (PlayersCounted() == 2)
        e = std::max(e, (int32_t)ProgressOf(g.PlayerCharacter[1]).extraLives);
    g.LivesAllowance = 1000 + std::min(e, 4);
    g.StatRows[0].Charges = 0;
    g.StatRows[1].Charges = 0;
}

// ---------------------------------------------------------------------------
// Level results.

uint32_t roster_RecordLevelResult(int32_t slot, int32_t score)
{
    GameRecord& g = game_Record;
    ActorRecord* a = PlayerActor(slot);
    if (!a)
        return 0;
    const int32_t c = a->type;
    int32_t level = g.ActiveLevelId;
    const bool columns = level < GAME_LEVEL_ENTRIES;

    // Each training level sets the flag bit of its own number: 16 gives 0x10000 and 22 gives
    // 0x400000. All seven together make 0x7f0000 and open the last of the selectable player
    // characters.
    if (level >= 16 && level <= 22) {
        if (HasTableRow(c))
            g.LevelProgress[c][level] = 1;
        UnlockFlags |= 1u << level;
        if ((UnlockFlags & UNLOCK_TRAINING_ALL) == UNLOCK_TRAINING_ALL)
            UnlockFlags |= UNLOCK_ZHANU;
        return 0;
    }
    // Only characters 0 to 4 and 8 go on to ranks and rewards; the rest just get the level marked.
    // The test also keeps c inside CharacterProgress for the code below.
    if (!((c >= 0 && c <= 4) || c == 8)) {
        if (HasTableRow(c) && columns)
            g.LevelProgress[c][level] = 1;
        game_LevelEndAwards();
        return 0;
    }

    // Saved at once here; the other paths leave saving to their caller. The level gets no progress
    // mark or rank.
    if (level == 14) {
        if (UnlockFlags & UNLOCK_BONUS_4) {
            UnlockFlags |= UNLOCK_ULTIMATE_SABRE;
            save_WriteGame();
        }
        return 0;
    }
    // The first city-planet level alone records nothing; the result is booked under 6 when level
    // 15 ends.
    if (level == 6)
        return 0;
    if (level == 15)
        level = 6;  // the second city-planet level counts as the first
    // From here on level is 1 to 10 and can index the score and reward tables.
    if (level < 1 || level > 10)
        return 0;

    g.LevelProgress[c][level] = 1;
    game_LevelEndAwards();

    // Checked after this level was marked, so the run that completes the set already opens the
    // robot.
    bool allMonks = true;
    for (int32_t m = 0; m <= 4; ++m)
        allMonks = allMonks && g.LevelProgress[m][1] == 1;
    if (allMonks)
        UnlockFlags |= UNLOCK_BATTLE_ROBOT;

    // With two players each threshold is shared between them.
    const int32_t players = std::max<int32_t>(g.PlayerCount, 1);
    int32_t rank = 0;
    // No early exit: the highest threshold passed wins. On level 3, 20000 points give one player
    // rank 1 (12000 passed, 24000 not), but in a two-player game the thresholds are 6000, 12000,
    // 18000 and 18500, which gives rank 4.
    for (int32_t k = 1; k <= 4; ++k)
        if (score >= (int32_t)LevelScoreTable[level][k - 1] * 1000 / players)
            rank = k;

    // The best score and the unlocks below come before the rank test, so they count even when the
    // rank does not improve.
    if ((uint32_t)score > (uint32_t)g.LevelScores[c][level])
        g.LevelScores[c][level] = score;

    if (game_TestSecretBit(13) && game_TestSecretBit(14) && game_TestSecretBit(15))
        UnlockFlags |= UNLOCK_BONUS_3;

    if (level == 10) {
        // Indexed by character 0 to 4. Character 8 opens none of these but still unlocks the
        // enemies, all except id 30.
        static const uint32_t opens[5] = {UNLOCK_BRISCO, UNLOCK_KRAGG, UNLOCK_BONUS_4, UNLOCK_ELYRA, UNLOCK_BONUS_1};
        if (c <= 4)
            UnlockFlags |= opens[c];
        for (PlayableEnemy& e : PlayableEnemyTable)
            if (e.id != 30)
                e.unlocked = 1;
    }

    CharacterProgressRecord& p = CharacterProgress[c];
    const int32_t old = p.bestRank[level];
    // Rewards are for improvement only; repeating a rank answers no bits.
    if (rank == 0 || rank <= old)
        return 0;
    p.bestRank[level] = (int8_t)rank;
    uint32_t bits = 0;
    // A stored rank below 0 (a foreign save) must not index before the row.
    for (int32_t k = std::max(old + 1, 1); k <= rank; ++k)
        bits |= LevelRewardTable[level][k - 1];

    if (p.healthUpgrades >= 5)
        bits &= ~RESULT_HEALTH_OFFER;
    if (p.forceUpgrades >= 5)
        bits &= ~RESULT_FORCE_OFFER;
    // A new combo is offered only while at least one entry of the loaded table is still locked;
    // with no table the offer is dropped.
    bool comboLocked = false;
    if (a->comboTable) {
        const int32_t owner = PlayerCharacterOf(a);
        for (int32_t j = 0; j < a->comboCount && !comboLocked; ++j)
            comboLocked = game_TestCharacterComboBit(owner, j) == 0;
    }
    if (!comboLocked)
        bits &= ~RESULT_NEW_COMBO;

    // Bits gather over all levels. rewardLevels holds the number of guard bits in its high four
    // bits and of attack bits in its low four: 0x10, 0x80 and 0x20 together give 0x21.
    p.rewardBits = (uint16_t)(p.rewardBits | bits);
    if (c <= 4)
        p.rewardLevels = (uint8_t)(std::popcount((uint32_t)p.rewardBits & RESULT_GUARD_BITS) << 4 |
                                   std::popcount((uint32_t)p.rewardBits & RESULT_ATTACK_BITS));
    else
        p.rewardLevels = 0;

    if (bits & RESULT_EXTRA_LIFE) {
        g.LivesAllowance = std::clamp(g.LivesAllowance + 1, 5, 9);
        p.extraLives = (int8_t)(p.extraLives + 1);
        // Past the third, the count is put back and the bit leaves the answer, though rewardBits
        // has already kept it.
        if (p.extraLives > 3) {
            p.extraLives = 3;
            bits &= ~RESULT_EXTRA_LIFE;
        }
    }
    return bits;
}

// ---------------------------------------------------------------------------
// Combos used.

namespace {

// The text printed for each of the five button letters of a combo string.
struct ButtonCodes {
    const char* e;
    const char* f;
    const char* n;
    const char* s;
    const char* w;
};

const ButtonCodes kSecondLayout = {"<A>", "<F>", "<B>", "<Y>", "<X>"};
const ButtonCodes kFirstLayout = {"<B>", "<F>", "<Y>", "<A>", "<X>"};

// Null means the letter is no button, which is how DrawRows comes to test for a '.'.
const char* CodeOf(const ButtonCodes& codes, char ch)
{
    switch (ch) {
    case 'e': return codes.e;
    case 'f': return codes.f;
    case 'n': return codes.n;
    case 's': return codes.s;
    case 'w': return codes.w;
    default: return nullptr;
    }
}

bool RowShown(const ActorRecord* a, int32_t character, int32_t i)
{
    // A locked combo is hidden, except on level 25 and for actor types from 9 up, which show their
    // whole table.
    if (!(game_TestCharacterComboBit(character, i) || game_Record.ActiveLevelId == 25 || a->type >= 9))
        return false;
    const char* s = ComboButtons(a, i);
    const size_t len = strnlen(s, 32);
    // The length is capped at 32 in case the string has no end mark. Strings under two letters, or
    // ending in '.', are not listed.
    return len >= 2 && s[len - 1] != '.';
}

void DrawRows(int32_t player, float left, int32_t anchor, const ButtonCodes& codes, bool& pending)
{
    const ActorRecord* a = &actor_Slots[player];
    if (!a->comboTable)
        return;
    const int32_t character = game_Record.PlayerCharacter[player];
    const float S = UiScale169;
    // The combo storage has room for 48 entries.
    const int32_t count = std::min<int32_t>(a->comboCount, 48);
    int32_t y = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!RowShown(a, character, i))
            continue;
        // Both coordinates start afresh for each row because ui_AnchorPoint169 changes them in
        // place.
        float x = left;
        float py = (float)(y - 360);
        ui_AnchorPoint169(&x, &py, anchor);
        // Entries past the first 32 have no counter and show 0.
        const int32_t uses = i < ROSTER_COUNTED_COMBOS ? ComboUseCounts[player][i] : 0;
        ui_PrintScaled(15, 255, 0, (int32_t)x, (int32_t)py, 1.75f, 0, "%3d", uses);
        x += 125 * S;
        const char* s = ComboButtons(a, i);
        // Every character takes a 50-unit column. A single '.' only leaves its column empty and
        // sets pending; a second one draws a dash and takes 50 more. In "e..f" the buttons stand
        // at 0 and 200, in "e.f" at 0 and 100.
        for (size_t k = 0; k < 32 && s[k]; ++k) {
            if (const char* code = CodeOf(codes, s[k])) {
                ui_PrintScaled(15, 255, 0, (int32_t)x, (int32_t)py, 1.75f, 0, "%s", code);
                pending = false;
            } else if (s[k] == '.') {
                if (pending) {
                    ui_PrintScaled(15, 255, 0, (int32_t)(x - 7 * S), (int32_t)(py + 15 * S), 1.75f, 0, "-");
                    x += 50 * S;
                    pending = false;
                } else {
                    pending = true;
                }
            }
            x += 50 * S;
        }
        // Moves down only for rows drawn, so hidden combos leave no gap.
        y += 46;
    }
}

void DrawHeading(int32_t text, float left)
{
    float x = left;
    float y = -460;
    ui_AnchorPoint169(&x, &y, 4);
    ui_PrintScaled(14, 255, 2, (int32_t)x, (int32_t)y, 2.25f, 0, "%s", TextTable[text] ? TextTable[text] : "");
}

}  // namespace

void roster_DrawCombosUsed(int32_t arg)
{
    const GameRecord& g = game_Record;
    const bool controller = pad_UsingKeyboard() == 0;
    bool pending = false;
    // The glyph scale and the player 2 flag are globals other drawing also sees; both have to be
    // put back before returning, so add no early exit.
    GlyphScaleOverride = 0.3f;
    DrawHeading(471, -450);
    DrawRows(0, 250, 3, save_Options.controlScheme[0] != 0 && controller ? kSecondLayout : kFirstLayout, pending);
    // Level 25 called with arg 1 shows player 1 alone, whatever the player count.
    if (!(g.PlayerCount == 1 || (g.ActiveLevelId == 25 && arg == 1))) {
        Player2PromptFlag = 1;
        DrawHeading(472, 450);
        DrawRows(1, 190, 4, save_Options.controlScheme[1] != 0 ? kSecondLayout : kFirstLayout, pending);
        Player2PromptFlag = 0;
    }
    GlyphScaleOverride = -1.0f;
}

// ---------------------------------------------------------------------------
// The playable-enemy table.

int32_t roster_GetEnemyUnlocked(int32_t entry)
{
    return entry >= 0 && entry < ROSTER_PLAYABLE_ENEMIES ? PlayableEnemyTable[entry].unlocked : 0;
}

void roster_SetEnemyUnlocked(int32_t entry, int32_t unlocked)
{
    if (entry >= 0 && entry < ROSTER_PLAYABLE_ENEMIES)
        PlayableEnemyTable[entry].unlocked = unlocked;
}

// The pointer leads into the table itself, so writing through it changes the entry. Null when the
// id is not listed.
PlayableEnemy* ai_FindPlayableEnemy(int32_t id)
{
    for (PlayableEnemy& e : PlayableEnemyTable)
        if (e.id == id)
            return &e;
    return nullptr;
}

int32_t ai_IsPlayableEnemy(int32_t id)
{
    return ai_FindPlayableEnemy(id) ? 1 : 0;
}

int32_t ai_PlayableEnemyBlocks(int32_t id)
{
    const PlayableEnemy* e = ai_FindPlayableEnemy(id);
    // An enemy without an entry does not block.
    return e ? e->blocks : 0;
}

int32_t ai_PlayableEnemyUsesPowers(int32_t id)
{
    const PlayableEnemy* e = ai_FindPlayableEnemy(id);
    return e ? e->usesPowers : 0;
}

int32_t ai_PlayableEnemyGrabsLedges(int32_t id)
{
    const PlayableEnemy* e = ai_FindPlayableEnemy(id);
    return e ? e->grabsLedges : 1;
}
