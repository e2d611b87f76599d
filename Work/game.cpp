// The game record, the stat-row accessors, the option, secret and combo bits,
// and the defaults and erasure of progress.
#include "game.h"

#include "actor.h"

#include <algorithm>
#include <cstring>

// Static storage starts this as all zeros, so until maxima are written every stat row has
// MaxHealth and MaxForce 0, and the add functions can only leave health and force at 0.
GameRecord game_Record{};
LevelIdValue LevelId = 0;
uint32_t UnlockFlags = 0;
uint8_t SecretBits[GAME_SECRET_BYTES];
GameClockTicks GameClock = 0;
CharacterProgressRecord CharacterProgress[GAME_PLAYER_CHARACTERS];

namespace {

constexpr int32_t kHealthCapRow0 = 1600;
constexpr int32_t kHealthCap = 255;
constexpr int32_t kMaxScore = 999999;
constexpr int32_t kMaxCharges = 4;
// At 256 clock ticks a frame this is 1,800 frames, which makes 30 seconds at 60 frames a second.
constexpr int32_t kMaxPowerTime = 460800;  // 30 seconds of ticks
constexpr int32_t kDefaultBarLength = 25;
// Entries of a combo table: flags at 4, the button string at 12.
constexpr int kComboBytes = 60;
// Matches the 48 bits that GAME_COMBO_BIT_BYTES gives each character; ComboByte refuses any higher
// index.
constexpr int kComboMax = 48;
constexpr uint32_t kComboChain = 0x200000;

// The single bounds check for stat rows. Each accessor goes through it and treats null as "read 0,
// change nothing", so new accessors must test the result too.
StatRow* Row(int32_t row)
{
    return row >= 0 && row < GAME_STAT_ROWS ? &game_Record.StatRows[row] : nullptr;
}

// Takes 64 bits so that callers can pass a sum of two 32-bit values without overflow; the result
// fits 32 bits because both limits do.
int32_t Clamp(int64_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : v > hi ? hi : (int32_t)v;
}

// The player's own character's bar length for rows 0 and 1, else 25.
int32_t PlayerBarLength(int32_t row, const int16_t* lengths)
{
    if (row <= 1) {
        int32_t c = game_Record.PlayerCharacter[row];
        if (c >= 0 && c < GAME_PLAYER_CHARACTERS)
            return lengths[c];
    }
    return kDefaultBarLength;
}

// Takes the maximum health, not the current one, and stores length / maximum in 16.16. With length
// 25 and maximum 100 the scale is 1638400 / 100 = 16384, so health 60 draws (60 * 16384) >> 16 =
// 15. The player lengths are read only now: a later change of PlayerCharacter or of the length
// table shows once the maximum is set again.
void SetHealthBarScale(int32_t row, StatRow* r, int32_t health)
{
    int32_t length;
    if (row <= 1)
        length = PlayerBarLength(row, game_Record.CharHealthBarLength);
    else
        length = health >= 50 ? 25 : 12;
    // A zero maximum would divide by zero, so it gets scale 0 and an empty bar.
    r->HealthBarScale = health == 0 ? 0 : ((uint32_t)length << 16) / (uint32_t)health;
}

// Finds the byte that holds combo bit n; the caller then masks with n & 7. Combo 11 is in byte 1
// under mask 0x08. Either index out of range gives null, which the set, clear and test functions
// treat as no such bit.
uint8_t* ComboByte(int32_t character, int32_t n)
{
    if (character < 0 || character >= GAME_CHARACTER_ENTRIES || n < 0 || n >= GAME_COMBO_BIT_BYTES * 8)
        return nullptr;
    return &game_Record.ComboUnlockBits[character][n >> 3];
}

// The nine player characters' starting combos.
struct StartingCombos {
    // How many entries of combos are real. The unused tail is filled with zeros, and 0 is itself a
    // valid combo, so the list cannot be ended by value.
    int count;
    uint8_t combos[13];
};
const StartingCombos kStartingCombos[GAME_PLAYER_CHARACTERS] = {
    {9, {0, 1, 2, 4, 5, 6, 9, 10, 11}},
    {8, {0, 1, 2, 3, 4, 6, 8, 11}},
    {5, {0, 1, 2, 4, 12}},
    {10, {0, 1, 2, 3, 4, 5, 9, 10, 11, 12}},
    {5, {0, 1, 2, 4, 6}},
    {13, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {7, {0, 1, 2, 3, 4, 5, 6}},
    {7, {0, 1, 2, 3, 4, 5, 6}},
    {7, {0, 1, 2, 3, 4, 5, 8}},
};

} // namespace

// ---------------------------------------------------------------------------
// Stat rows.

int32_t game_GetScore(int32_t row)
{
    const StatRow* r = Row(row);
    return r ? r->Score : 0;
}

int32_t game_GetHealth(int32_t row)
{
    const StatRow* r = Row(row);
    return r ? r->Health : 0;
}

int32_t game_GetMaxHealth(int32_t row)
{
    const StatRow* r = Row(row);
    return r ? r->MaxHealth : 0;
}

int32_t game_GetForce(int32_t row)
{
    const StatRow* r = Row(row);
    return r ? r->Force : 0;
}

int32_t game_GetMaxForce(int32_t row)
{
    const StatRow* r = Row(row);
    return r ? r->MaxForce : 0;
}

int32_t game_GetCharges(int32_t row)
{
    const StatRow* r = Row(row);
    return r ? r->Charges : 0;
}

int32_t game_GetPowerKind(int32_t row)
{
    const StatRow* r = Row(row);
    return r ? r->PowerKind : 0;
}

int32_t game_GetPowerEndTime(int32_t row)
{
    const StatRow* r = Row(row);
    return r ? r->PowerEndTime : 0;
}

int32_t game_SetHealth(int32_t row, int32_t value)
{
    StatRow* r = Row(row);
    if (!r)
        return 0;
    int32_t health = Clamp(value, 0, row == 0 ? kHealthCapRow0 : kHealthCap);
    r->Health = (int16_t)health;
    // Only a value above the old maximum raises it, and the scale must follow at once or the bar
    // would outgrow its length. Lower values leave both alone.
    if (health > r->MaxHealth) {
        r->MaxHealth = (int16_t)health;
        SetHealthBarScale(row, r, health);
    }
    return health;
}

int32_t game_AddHealth(int32_t row, int32_t delta)
{
    StatRow* r = Row(row);
    if (!r)
        return 0;
    if (LevelId == 8) {
        // The streets chase: the players are untouchable and every enemy but
        // the two chase types falls at the first touch.
        if (row <= 1)
            return r->Health;
        // Row has already limited the index to the actor slots. The delta is not looked at on this
        // level, so a zero or positive one also drops such an enemy to 0.
        int16_t type = actor_Slots[row].type;
        if (type == 23 || type == 72)
            return r->Health;
        r->Health = 0;
        return 0;
    }
    // Limiting to MaxHealth before game_SetHealth keeps an addition from raising the maximum,
    // which a direct set can do. The row's own cap still applies afterwards: with a maximum of 300
    // in row 2, health stops at 255.
    int64_t health = (int64_t)r->Health + delta;
    if (health < 0)
        health = 0;
    else if (health > r->MaxHealth)
        health = r->MaxHealth;
    return game_SetHealth(row, (int32_t)health);
}

void game_SetMaxHealth(int32_t row, int32_t value)
{
    StatRow* r = Row(row);
    if (!r)
        return;
    r->MaxHealth = (int16_t)value;
    // Reads the maximum back after its narrowing to 16 bits, so the scale fits what was stored.
    // Health is not lowered here; if it is now above the maximum, the next game_AddHealth outside
    // level 8 brings it down.
    SetHealthBarScale(row, r, r->MaxHealth);
}

// Limits to 255 and not to MaxForce, so force can be set above the maximum; the next
// game_AddForce, even of 0, pulls it back.
void game_SetForce(int32_t row, int32_t value)
{
    if (StatRow* r = Row(row))
        r->Force = (int16_t)Clamp(value, 0, 255);
}

void game_AddForce(int32_t row, int32_t delta)
{
    StatRow* r = Row(row);
    if (!r)
        return;
    int64_t force = (int64_t)r->Force + delta;
    if (force < 0)
        force = 0;
    else if (force > r->MaxForce)
        force = r->MaxForce;
    r->Force = (int16_t)force;
}

void game_SetMaxForce(int32_t row, int32_t value)
{
    StatRow* r = Row(row);
    if (!r)
        return;
    r->MaxForce = (int16_t)value;
    // Held in 64 bits so the shift and signed division keep a negative maximum negative, which the
    // clamp turns into 0. A maximum of 20 with length 25 gives 81920, held at 65535, so full force
    // draws (20 * 65535) >> 16 = 19.
    int64_t length = PlayerBarLength(row, game_Record.CharForceBarLength);
    // The scale is kept to 16 bits, as the force bar reads it, and held at
    // the largest of them where the bar is longer than the maximum.
    r->ForceBarScale = r->MaxForce == 0 ? 0 : (uint16_t)std::clamp<int64_t>((length << 16) / r->MaxForce, 0, 0xFFFF);
}

void game_SetCharges(int32_t row, int32_t value)
{
    if (StatRow* r = Row(row))
        r->Charges = (int16_t)Clamp(value, 0, kMaxCharges);
}

void game_AddCharges(int32_t row, int32_t delta)
{
    if (StatRow* r = Row(row))
        r->Charges = (int16_t)Clamp((int64_t)r->Charges + delta, 0, kMaxCharges);
}

void game_SetPowerKind(int32_t row, int32_t value)
{
    if (StatRow* r = Row(row))
        r->PowerKind = (int16_t)value;
}

void game_SetPowerTime(int32_t row, int32_t duration)
{
    // Stores an absolute clock value, so a new call replaces the remaining time instead of adding
    // to it, and a duration of 0 or less ends at the current tick. PowerKind is set separately.
    if (StatRow* r = Row(row))
        r->PowerEndTime = (int32_t)(GameClock + (uint32_t)Clamp(duration, 0, kMaxPowerTime));
}

void game_SetScore(int32_t row, int32_t value)
{
    if (StatRow* r = Row(row))
        r->Score = Clamp(value, 0, kMaxScore);
}

void game_AddScore(int32_t row, int32_t delta)
{
    if (StatRow* r = Row(row))
        r->Score = Clamp((int64_t)r->Score + delta, 0, kMaxScore);
}

int32_t game_GetHealthBarLength(int32_t row)
{
    const StatRow* r = Row(row);
    // Multiplies unsigned because the product is meant to be read as 16.16; the shift drops the
    // fraction, so lengths round down.
    return r ? (int32_t)(((uint32_t)(int32_t)r->Health * r->HealthBarScale) >> 16) : 0;
}

int32_t game_GetMaxHealthBarLength(int32_t row)
{
    const StatRow* r = Row(row);
    return r ? (int32_t)(((uint32_t)(int32_t)r->MaxHealth * r->HealthBarScale) >> 16) : 0;
}

int32_t game_GetForceBarLength(int32_t row)
{
    const StatRow* r = Row(row);
    return r ? ((int32_t)r->Force * r->ForceBarScale) >> 16 : 0;
}

int32_t game_GetMaxForceBarLength(int32_t row)
{
    const StatRow* r = Row(row);
    return r ? ((int32_t)r->MaxForce * r->ForceBarScale) >> 16 : 0;
}

// ---------------------------------------------------------------------------
// Option, secret and combo bits; the level counter.

uint32_t game_SetOptionBits(uint32_t mask)
{
    return game_Record.OptionBits |= mask;
}

uint32_t game_ClearOptionBits(uint32_t mask)
{
    return game_Record.OptionBits &= ~mask;
}

uint32_t game_ToggleOptionBits(uint32_t mask)
{
    return game_Record.OptionBits ^= mask;
}

uint32_t game_TestOptionBits(uint32_t mask)
{
    return game_Record.OptionBits & mask;
}

uint32_t game_GetOptionBits()
{
    return game_Record.OptionBits;
}

uint8_t game_GetGameState()
{
    return game_Record.GameState;
}

void game_EmptyHook1() {}
void game_EmptyHook2() {}
void game_EmptyHook3() {}

void game_SetSecretBit(int32_t n)
{
    if (n >= 0 && n < GAME_SECRET_BYTES * 8)
        SecretBits[n >> 3] |= (uint8_t)(1u << (n & 7));
}

void game_ClearSecretBit(int32_t n)
{
    if (n >= 0 && n < GAME_SECRET_BYTES * 8)
        SecretBits[n >> 3] &= (uint8_t)~(1u << (n & 7));
}

uint32_t game_TestSecretBit(int32_t n)
{
    if (n < 0 || n >= GAME_SECRET_BYTES * 8)
        return 0;
    // Answers the bit in its place within the byte, not 1: bit 99 is in byte 12 and answers 8 when
    // set. Compare with 0 only.
    return SecretBits[n >> 3] & (1u << (n & 7));
}

void game_SetCharacterComboBit(int32_t character, int32_t n)
{
    if (uint8_t* b = ComboByte(character, n))
        *b |= (uint8_t)(1u << (n & 7));
}

void game_ClearCharacterComboBit(int32_t character, int32_t n)
{
    if (uint8_t* b = ComboByte(character, n))
        *b &= (uint8_t)~(1u << (n & 7));
}

uint32_t game_TestCharacterComboBit(int32_t character, int32_t n)
{
    const uint8_t* b = ComboByte(character, n);
    return b ? *b & (1u << (n & 7)) : 0;
}

int32_t game_GetLevelCounter()
{
    return game_Record.LevelCounter;
}

void game_AddLevelCounter(int32_t delta)
{
    // Adds as unsigned so that an overflow wraps instead of being undefined for signed integers.
    game_Record.LevelCounter = (int32_t)((uint32_t)game_Record.LevelCounter + (uint32_t)delta);
}

// ---------------------------------------------------------------------------
// Defaults and erasure.

void game_SetDefaults()
{
    GameRecord& g = game_Record;
    for (int c = 0; c < GAME_CHARACTER_ENTRIES; ++c) {
        g.CharMaxHealth[c] = 100;
        g.CharMaxForce[c] = 100;
        g.CharHealthBarLength[c] = kDefaultBarLength;
        g.CharForceBarLength[c] = kDefaultBarLength;
    }
}

void game_ClearProgressTables()
{
    // Each row is emptied before its starting combos are set, so earlier unlocks do not survive.
    // Rows 9 to 22 are not touched.
    for (int c = 0; c < GAME_PLAYER_CHARACTERS; ++c) {
        std::memset(game_Record.ComboUnlockBits[c], 0, GAME_COMBO_BIT_BYTES);
        const StartingCombos& s = kStartingCombos[c];
        for (int i = 0; i < s.count; ++i)
            game_SetCharacterComboBit(c, s.combos[i]);
    }
}

void game_ResetProgress()
{
    GameRecord& g = game_Record;
    std::memset(g.LevelProgress, 0, sizeof(g.LevelProgress));
    std::memset(g.LevelScores, 0, sizeof(g.LevelScores));
    // This zeroes the maxima and bar scales as well. game_SetDefaults below refills only the
    // per-character tables, so the rows need their maxima set again before health or force can be
    // added.
    std::memset(g.StatRows, 0, sizeof(g.StatRows));
    game_ClearProgressTables();
    std::memset(SecretBits, 0, sizeof(SecretBits));
    g.ContinueFlag = 0;
    UnlockFlags = 0;
    game_SetDefaults();
    std::memset(CharacterProgress, 0, sizeof(CharacterProgress));
    g.ProgressFlag = 0;
    g.PlayerCharacter[0] = 0;
    g.PlayerCharacter[1] = 1;
}

// Only sets bits, so combos unlocked earlier stay. It reads the actor slot's current table and
// type, which must be in place first; without a table nothing happens.
void game_MarkFreeCombos(int32_t player)
{
    if (player < 0 || player > 1)
        return;
    const ActorRecord& a = actor_Slots[player];
    if (!a.comboTable)
        return;
    // A type outside the combo rows falls back to the player index, 0 or 1, as the row to mark.
    int32_t character = a.type >= 0 && a.type < GAME_CHARACTER_ENTRIES ? a.type : player;
    int32_t count = a.comboCount < kComboMax ? a.comboCount : kComboMax;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = a.comboTable + i * kComboBytes;
        // Builds the little-endian word from bytes, so the entry needs no alignment. The chain
        // flag 0x200000 comes from bit 0x20 of e[6].
        uint32_t flags = (uint32_t)e[4] | (uint32_t)e[5] << 8 | (uint32_t)e[6] << 16 | (uint32_t)e[7] << 24;
        // A chain entry counts only if its button string is not empty, that is, if its first byte
        // is not 0.
        if ((flags & kComboChain) && e[12] != 0)
            game_SetCharacterComboBit(character, i);
    }
}
