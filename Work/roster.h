// The character roster and its unlocks: who can be played, which levels are
// open, the per-character progress kept at the end of each level, the
// playable-enemy table, the sabre styles and the statistics of combos used.
#pragma once

#include "types.h"

#include <cstdint>

constexpr int ROSTER_PLAYER_CHARACTERS = 9;  // characters 0..8
constexpr int ROSTER_PLAYABLE_ENEMIES = 14;
constexpr int ROSTER_STORY_LEVELS = 11;      // level ids 0..10
constexpr int ROSTER_COUNTED_COMBOS = 32;

// Character numbers beside 0..8.
constexpr int32_t ROSTER_BATTLE_ROBOT = 17;
constexpr int32_t ROSTER_KRAGG = 5;

// Level-result bits: what the tally offers and shows.
constexpr uint32_t RESULT_HEALTH_OFFER = 0x1;
constexpr uint32_t RESULT_FORCE_OFFER = 0x2;
constexpr uint32_t RESULT_NEW_COMBO = 0x4;
constexpr uint32_t RESULT_EXTRA_LIFE = 0x40;
constexpr uint32_t RESULT_GUARD_BITS = 0x10 | 0x80 | 0x200;
constexpr uint32_t RESULT_ATTACK_BITS = 0x20 | 0x100 | 0x400;
constexpr uint32_t RESULT_FORCE_POWERS = 0x2000 | 0x4000;

// UnlockFlags bits written by the roster.
constexpr uint32_t UNLOCK_BONUS_1 = 0x1;
constexpr uint32_t UNLOCK_BONUS_2 = 0x2;
constexpr uint32_t UNLOCK_BONUS_3 = 0x4;
constexpr uint32_t UNLOCK_BONUS_4 = 0x8;
constexpr uint32_t UNLOCK_KRAGG = 0x10;
constexpr uint32_t UNLOCK_ELYRA = 0x20;
constexpr uint32_t UNLOCK_BRISCO = 0x40;
constexpr uint32_t UNLOCK_ULTIMATE_SABRE = 0x100;
constexpr uint32_t UNLOCK_ZHANU = 0x200;
constexpr uint32_t UNLOCK_BATTLE_ROBOT = 0x400;
constexpr uint32_t UNLOCK_TRAINING_ALL = 0x7f0000;  // training level n: 0x10000 << (n - 1)

// One entry of the playable-enemy table (24 bytes, six words).
struct PlayableEnemy {
    int32_t id;           // the enemy type
    int32_t nameText;     // TextTable entry
    int32_t blocks;       // blocks bolts with its weapon when played
    int32_t usesPowers;   // a player playing it may use force powers
    int32_t grabsLedges;  // it may grab ledges
    int32_t unlocked;     // 0 or 1; saved as one bit per entry
};
static_assert(sizeof(PlayableEnemy) == 24, "a playable-enemy entry is six words");
extern PlayableEnemy PlayableEnemyTable[ROSTER_PLAYABLE_ENEMIES];

// Two sabre styles (A, B) per player character and the current one. Icons
// are front-end image numbers (-1 no sabre); colours hold 0xRRGGBB in their
// low 24 bits. The current style starts as B and is not saved.
struct SabreStyleTables {
    int32_t iconA[ROSTER_PLAYER_CHARACTERS];
    int32_t iconB[ROSTER_PLAYER_CHARACTERS];
    uint32_t colourA[ROSTER_PLAYER_CHARACTERS];
    uint32_t colourB[ROSTER_PLAYER_CHARACTERS];
    int32_t icon[ROSTER_PLAYER_CHARACTERS];
    uint32_t colour[ROSTER_PLAYER_CHARACTERS];
};
extern SabreStyleTables SabreStyles;

// Per story level 0..10: the rank thresholds in thousands of points, and the
// reward bits granted on reaching ranks 1 to 4 (shared with the tally).
extern const uint8_t LevelScoreTable[ROSTER_STORY_LEVELS][4];
extern const uint16_t LevelRewardTable[ROSTER_STORY_LEVELS][4];

// Per player the starts of each of the first 32 entries of its combo table.
extern int16_t ComboUseCounts[2][ROSTER_COUNTED_COMBOS];

// ---------------------------------------------------------------------------
// Queries. Numbers outside a table answer the neutral value (0, -1 or
// 0xffffff).

int32_t roster_IsCharacterUnlocked(int32_t c);
// List 1 is the playable enemies; any other list asks roster_IsCharacterUnlocked.
int32_t roster_IsSelectable(int32_t list, int32_t c);
int32_t roster_HasSabre(int32_t c);
// Fights with its fists rather than a blaster.
int32_t roster_IsMeleeEnemy(int32_t c);
// The characters whose two sabre styles differ.
int32_t roster_IsSecondKeshGroup(int32_t c);
int32_t roster_PortraitIndex(int32_t c);
int32_t roster_GetWeaponIcon(uint32_t c);
uint32_t roster_SabreColour(uint32_t c);
uint32_t roster_GetSabreColour(uint32_t c);
// Switches a player character between its two sabre styles.
void roster_UpdateColourPair(int32_t c);
// Whether the level may be chosen; for levels up to 10 (and every level
// while the battle robot is played) its progress state 0..3 goes to state.
int32_t roster_GetLevelAccess(int32_t level, int32_t* state);
// The highest story level completed and the completion percentage of the
// story levels; 0 and 0 for numbers outside 0..22.
void roster_GetCharacterProgress(int32_t c, int32_t* percent, int32_t* levelReached);
int32_t roster_IsUnlockedByProgress(int32_t key);
// LivesAllowance from the players' extra lives; both players' charges to 0.
void roster_SetLivesAllowance();
// The end-of-level bookkeeping of the player actor in slot: progress, best
// score, rank, unlocks and rewards. Answers the level-result bits.
uint32_t roster_RecordLevelResult(int32_t slot, int32_t score);
// The statistics table of combos used; arg is the player count of the mode
// (1 from the actor update's debug display).
void roster_DrawCombosUsed(int32_t arg);

// The unlocked word of entry 0..13 of the playable-enemy table, and setting
// it; entries outside the table read 0 and change nothing.
int32_t roster_GetEnemyUnlocked(int32_t entry);
void roster_SetEnemyUnlocked(int32_t entry, int32_t unlocked);

// The playable-enemy queries use the first entry with the id.
PlayableEnemy* ai_FindPlayableEnemy(int32_t id);
int32_t ai_IsPlayableEnemy(int32_t id);
int32_t ai_PlayableEnemyBlocks(int32_t id);
int32_t ai_PlayableEnemyUsesPowers(int32_t id);
// 1 when the id has no entry.
int32_t ai_PlayableEnemyGrabsLedges(int32_t id);

// ---------------------------------------------------------------------------
// Player set-up, sabre blades and character shots.

struct CollisionEntry;

// The loader's set-up callback of a player actor: model sizes, combo table
// storage, the sabre-zone upkeep.
void roster_SetupSabre(ActorRecord* actor);
// The collision-sphere list that the set-up gives a character type.
const CollisionEntry* roster_SphereList(int32_t type, int32_t* count);
// The combo storage of player index 0, and of every other index.
extern uint8_t roster_PlayerCombos[2][48 * 60];

// Behaviour callbacks: (pad pair, actor) -> 0 go on, 1 done, -1 stop.
// Slot 26: the characters' shots; slot 32: the sabre-zone upkeep; slot 49:
// the blade flag of frames 10 and 11 of a move.
int32_t roster_FireCharacterShots(void* pads, ActorRecord* actor);
int32_t roster_SabreZoneCallback(void* pads, ActorRecord* actor);
int32_t roster_SabreIgniteCallback(void* pads, ActorRecord* actor);

// Draws an actor's glowing blade (two for the double-bladed types), with
// the extender and amplifier looks, the trail and the hum. Answers 0.
int32_t roster_DrawSabreBlade(void* record, ActorRecord* actor);
// One translucent quad behind a swinging blade: base point and motion,
// blade point and tip motion.
void roster_DrawBladeTrail(const FixedVec3* base, const FixedVec3* baseMotion, const FixedVec3* blade,
                           const FixedVec3* tipMotion, uint32_t colour);

// What the blade drawing draws and plays with; tests put recorders here.
struct RosterBladeHooks {
    void (*glowSegment)(const FixedVec3* a, const FixedVec3* b, int32_t width, uint32_t colour);
    void (*ring)(const int32_t position[3], const FixedVec3* angles, float innerRadius, float outerRadius,
                 float innerHeight, float outerHeight, uint32_t colour, int32_t unused, int32_t material,
                 int32_t unused2, int32_t unused3);
    void (*beginPrimitive)(int32_t count, MaterialHandle material);
    void (*setVertex)(int32_t index, float x, float y, float z, uint32_t colour, float u, float v);
    void (*endPrimitive3D)();
    uint16_t (*playAt)(const int32_t* position, int32_t row, const char* name, int32_t flags);
};
extern RosterBladeHooks roster_BladeHooks;
// The hum's draw counter and the amplifier rings' wobble, its step, the
// ring step and the three ring heights; they live for the whole run.
struct RosterBladeState {
    uint8_t humCounter;
    int32_t wobble, wobbleStep, ringStep;
    int32_t ringHeight[3];
};
extern RosterBladeState roster_BladeState;
