// The game's global record, the stat rows of the actor slots, the shared game
// variables beside them, game main with the main loop, and saved progress.
#pragma once

#include "host/save.h"
#include "types.h"

#include <cstdint>

constexpr int GAME_CHARACTER_ENTRIES = 23;  // characters 0..8 and enemy types played as characters
constexpr int GAME_PLAYER_CHARACTERS = 9;
constexpr int GAME_LEVEL_ENTRIES = 30;      // level ids 0..29
constexpr int GAME_STAT_ROWS = 20;          // one per actor slot
constexpr int GAME_COMBO_BIT_BYTES = 6;     // 48 combo bits per character
constexpr int GAME_TUNING_VALUES = 7;
constexpr int GAME_SECRET_BYTES = 16;       // 128 secret bits
constexpr int GAME_MUSIC_LEVELS = 26;       // LevelMusicTable entries
constexpr int GAME_PLAYABLE_ENEMIES = 14;

// OptionBits.
constexpr uint32_t OPTION_GAME_OVER = 0x2;
constexpr uint32_t OPTION_PLAYER_DEAD = 0x20;  // shifted left by the player index
constexpr uint32_t OPTION_PLAYER1_DEAD = 0x20;
constexpr uint32_t OPTION_PLAYER2_DEAD = 0x40;
constexpr uint32_t OPTION_SKIP_DEATH_CHECK = 0x80;
constexpr uint32_t OPTION_TOOL_OPEN = 0x800;
constexpr uint32_t OPTION_LEVEL_FAILED = 0x10000;
constexpr uint32_t OPTION_RESPAWN_ALL = 0x100000;
constexpr uint32_t OPTION_SHOW_COUNTER = 0x1000000;
constexpr uint32_t OPTION_PAUSED = 0x2000000;
constexpr uint32_t OPTION_ULTIMATE_SABRE = 0x4000000;

// One actor slot's health, force, charges, timed power and score; 28 bytes
// in the save file.
struct StatRow {
    int32_t Score;            // 0..999,999
    int16_t Health;           // 0..MaxHealth; at most 1,600 in row 0, 255 elsewhere
    int16_t MaxHealth;
    uint32_t HealthBarScale;  // 16.16: bar = (Health * scale) >> 16, unsigned
    int16_t Force;            // 0..255
    int16_t MaxForce;
    uint16_t ForceBarScale;   // 16.16: bar = (Force * scale) >> 16; unsigned, so a short
                              // maximum (below 50 of 25) does not draw a negative bar
    int16_t Charges;          // 0..4
    int16_t PowerKind;        // the timed power-up in effect
    int16_t Reserved;         // kept with the row in the save file
    int32_t PowerEndTime;     // GameClock at which the timed power ends
};
static_assert(sizeof(StatRow) == 28, "a stat row is 28 bytes");

// The game's global record.
struct GameRecord {
    uint8_t GameState;  // main-loop state 0..9
    uint32_t ContinueFlag;
    uint32_t RestartFlag;
    uint32_t GameOverFlag;
    int16_t PlayerCharacter[2];
    uint8_t ActiveLevelId;
    uint8_t FrontEndActive;
    uint16_t StreamTest[2];  // the stream debug page's words; non-zero holds the level music off
    uint32_t StreamStartPos, StreamCurrentPos, StreamEndPos;  // shown by the stream debug page
    uint32_t OptionBits;
    uint8_t HudHide;  // 0 all shown, 1 overhead bars hidden, 2 HUD hidden too
    uint8_t HudSpare;
    uint8_t ViewCellLimit;
    int32_t LevelCounter;
    uint16_t VersusMode;
    int16_t CharMaxHealth[GAME_CHARACTER_ENTRIES];
    int16_t CharHealthBarLength[GAME_CHARACTER_ENTRIES];
    int16_t CharMaxForce[GAME_CHARACTER_ENTRIES];
    int16_t CharForceBarLength[GAME_CHARACTER_ENTRIES];
    uint8_t PlayerCount;
    int32_t LivesAllowance;
    int8_t DeathCount;
    StatRow StatRows[GAME_STAT_ROWS];
    uint8_t ComboUnlockBits[GAME_CHARACTER_ENTRIES][GAME_COMBO_BIT_BYTES];
    uint8_t LevelProgress[GAME_CHARACTER_ENTRIES][GAME_LEVEL_ENTRIES];  // 1: level completed
    int32_t LevelScores[GAME_CHARACTER_ENTRIES][GAME_LEVEL_ENTRIES];
    uint8_t DifficultyTuning[GAME_TUNING_VALUES];
    uint8_t ProgressFlag;
    uint8_t Difficulty;  // 0 or 1
    uint32_t NewGamePlusFlag;
    // Kept for the front end: twice the music volume, its copy while paused,
    // the control kind of each player and a word only a menu item edits.
    uint8_t MusicLevel;
    uint8_t MusicLevelPauseCopy;
    uint8_t ControlKind[2];
    uint32_t MenuWord;
    // Per level id below 16 the entry of the check-point list taken there
    // last (0: none), and the check points taken.
    int8_t LastCheckpoint[16];
    int32_t CheckpointsTaken;
    // Frames that player 1 has held select and start together in play.
    int32_t QuitChordCounter;
};

extern GameRecord game_Record;

// One player character's bought upgrades, rewards and ranks (18 bytes in the
// save file).
struct CharacterProgressRecord {
    int8_t healthUpgrades;
    int8_t forceUpgrades;
    uint8_t rewardLevels;  // high nibble guard level, low nibble attack level
    int8_t extraLives;
    uint16_t rewardBits;
    int8_t bestRank[11];  // story levels 0..10
    uint8_t spare;
};
static_assert(sizeof(CharacterProgressRecord) == 18, "a character progress record is 18 bytes");

// The level to load (see the level numbering of the game).
extern LevelIdValue LevelId;
// Unlock bits: bonus levels, characters, extras, training results.
extern uint32_t UnlockFlags;
// 128 flag bits of the scripts and the level logic, bit n in byte n / 8
// (bit 99: the streets chase has reached its end).
extern uint8_t SecretBits[GAME_SECRET_BYTES];
// Game ticks, 256 per frame of play.
extern GameClockTicks GameClock;
extern CharacterProgressRecord CharacterProgress[GAME_PLAYER_CHARACTERS];

// Set by the AI when the level's goal is met; taken by the in-game pass.
extern uint8_t LevelComplete;
// Both players' scores at the end of level 6, handed on to level 15.
extern int32_t CarriedScore[2];
// Passes that still clear the players' control input after a restart.
extern int32_t InputClearCountdown;
// The player who died while the partner plays on.
extern ActorRecord* FallenPlayer;
// Set to 1 at every level start and restart. Each consumer keeps a copy; when
// the pulse differs it takes it, sets the pulse to 0 and resets its state.
extern int32_t LevelResetPulse;
extern int32_t BrainResetPulse;
// Set after every spawn and restart; the enemy set-up consumes it once.
extern int32_t EnemySetupArm;
// The streamed-music track of each ActiveLevelId 0..25.
extern const int8_t LevelMusicTable[GAME_MUSIC_LEVELS];
// Tracks besides the level tracks.
constexpr int32_t MUSIC_LEVEL_LOST = 3;
constexpr int32_t MUSIC_LEVEL_WON = 4;

// ---------------------------------------------------------------------------
// Stat rows. Rows are actor slots 0..19; a row outside them changes nothing
// and reads as 0.
int32_t game_GetScore(int32_t row);
int32_t game_GetHealth(int32_t row);
int32_t game_GetMaxHealth(int32_t row);
int32_t game_GetForce(int32_t row);
int32_t game_GetMaxForce(int32_t row);
int32_t game_GetCharges(int32_t row);
int32_t game_GetPowerKind(int32_t row);
int32_t game_GetPowerEndTime(int32_t row);
// Clamped to 0..1,600 (row 0) or 0..255; raises MaxHealth (and its bar
// scale) when above it. Answers the stored health.
int32_t game_SetHealth(int32_t row, int32_t value);
// Within 0 and MaxHealth; on the streets level only the enemies of types
// other than 23 and 72 are touched, and they drop to 0. Answers the health.
int32_t game_AddHealth(int32_t row, int32_t delta);
void game_SetMaxHealth(int32_t row, int32_t value);
void game_SetForce(int32_t row, int32_t value);
void game_AddForce(int32_t row, int32_t delta);
void game_SetMaxForce(int32_t row, int32_t value);
void game_SetCharges(int32_t row, int32_t value);
void game_AddCharges(int32_t row, int32_t delta);
void game_SetPowerKind(int32_t row, int32_t value);
// The power ends `duration` ticks from now, at most 30 seconds.
void game_SetPowerTime(int32_t row, int32_t duration);
void game_SetScore(int32_t row, int32_t value);
void game_AddScore(int32_t row, int32_t delta);
int32_t game_GetHealthBarLength(int32_t row);
int32_t game_GetMaxHealthBarLength(int32_t row);
int32_t game_GetForceBarLength(int32_t row);
int32_t game_GetMaxForceBarLength(int32_t row);

// OptionBits: OR in, clear or flip the mask; the first three answer the new
// word, the test the word ANDed with the mask.
uint32_t game_SetOptionBits(uint32_t mask);
uint32_t game_ClearOptionBits(uint32_t mask);
uint32_t game_ToggleOptionBits(uint32_t mask);
uint32_t game_TestOptionBits(uint32_t mask);
uint32_t game_GetOptionBits();
uint8_t game_GetGameState();
// Empty gameplay hooks that the front end calls after an intro movie and
// around a pause.
void game_EmptyHook1();
void game_EmptyHook2();
void game_EmptyHook3();

// Secret bits 0..127; others change nothing and test 0.
void game_SetSecretBit(int32_t n);
void game_ClearSecretBit(int32_t n);
uint32_t game_TestSecretBit(int32_t n);
// Combo bits 0..47 of characters 0..22; the test answers the masked byte.
void game_SetCharacterComboBit(int32_t character, int32_t n);
void game_ClearCharacterComboBit(int32_t character, int32_t n);
uint32_t game_TestCharacterComboBit(int32_t character, int32_t n);
int32_t game_GetLevelCounter();
void game_AddLevelCounter(int32_t delta);

// Per-character health and force maxima 100, bar lengths 25.
void game_SetDefaults();
// The nine player characters' combo bits: only their starting combos.
void game_ClearProgressTables();
// Erases all progress.
void game_ResetProgress();
// Marks the chain combos of player 0 or 1's combo table usable.
void game_MarkFreeCombos(int32_t player);

// ---------------------------------------------------------------------------
// Game main and the main loop.

// The game's entry after the platform start-up: sets the game up, runs the
// main loop until the window is closed, then shuts Steam down.
void game_Main();
// The options defaults, the two stored files and front-end mode, then one
// pass per frame until the window reports quit; answers 0.
int32_t game_MainLoop();
// The loop's start and one pass of it; a pass answers 1 when the window
// reported quit during it.
void game_MainLoopStart();
int32_t game_MainLoopPass();

// Takes the applied bytes of an options record just read from the file
// into the live options and requests its display mode.
void game_ApplyOptionsRecord(const OptionsRecord* stored);
// Window size back to display mode 0, fullscreen desktop.
void game_ResetDisplaySize();
// The sound bytes, or player p's control bytes, back to their defaults.
void game_ResetSoundOptions();
void game_ResetPlayerOptions(int32_t player);
// The whole defaults record into the live options.
void game_RestoreDefaultOptions();

// ---------------------------------------------------------------------------
// Saved progress: the 4,624-byte image in save_GameImage.

// Copies the live tables into the progress image before it is written.
void game_FillSaveRecord();
// Copies the progress image just read into the live tables.
void game_ApplySaveRecord();
// The achievements of the level in play, once it is completed.
void game_LevelEndAwards();

// ---------------------------------------------------------------------------
// Calls of the loop into the level start and frame, deaths and respawns.

// One frame of the program.
void game_RunFrame();
// Mode 0 front end, mode 3 start the level of LevelId.
void game_InitMode(int32_t mode);
// The menu's copy of the level start.
void game_InitLevelFromMenu();
// The death rules of the in-game pass.
void game_CheckDeaths();
// The behaviour table's fill alone (each level start does it).
void game_FillBehaviourTable();
// The in-game overlay, drawn once per level frame; it runs the out-of-area
// rule for the players.
void game_DrawHud();
// The last step of a level start: places the players and loads the level.
void game_SpawnPlayers();
// Frame freeze with single steps: while FreezeFlag is set a frame goes on
// only by using up one of StepCount. The console commands "pause" and "step"
// would set them, but they are never registered.
extern int32_t FreezeFlag;
extern int32_t StepCount;
int32_t game_PauseCommand(int32_t argc, char** argv, int32_t* ints, float* floats);
int32_t game_StepCommand(int32_t argc, char** argv, int32_t* ints, float* floats);

// ---------------------------------------------------------------------------
// Deaths, continues, restarts and the players' spawn.

// The tuning rows of the two difficulties by LevelId (ids from 16 up use row
// 0): DifficultyTuning bytes 0 to 4 at every spawn.
constexpr int GAME_TUNING_ROWS = 16;
constexpr int GAME_TUNING_SPAWN_BYTES = 5;
extern const uint8_t DifficultyTables[2][GAME_TUNING_ROWS][GAME_TUNING_SPAWN_BYTES];
// Looping channels a level remembers (0 = none); the spawn stops them.
constexpr int GAME_LEVEL_LOOPS = 3;
extern int32_t LevelLoopChannels[GAME_LEVEL_LOOPS];
// The secret bits of the death rules and the spawn.
constexpr int32_t SECRET_EASY = 17;              // difficulty 0
constexpr int32_t SECRET_OBJECTIVE_FAILED = 24;  // set by level logic
// The text of the objective-failed message.
constexpr int32_t TEXT_OBJECTIVE_FAILED = 376;

// ---------------------------------------------------------------------------
// The in-game HUD.

struct EffectQuad;
constexpr int HUD_LIFE_ICONS = 16;
constexpr int HUD_PANEL_ELEMENTS = 6;
constexpr int HUD_CHARACTER_ICONS = 10;
struct HudRecord {
    // The faded levels: text towards 130, sprites towards 200 while shown.
    float textLevel, spriteLevel;
    int32_t textLevelInt, spriteLevelInt;  // the floats truncated
    EffectQuad* lifeIcons[HUD_LIFE_ICONS];
    EffectQuad* counterIcon;
    EffectQuad* characterIcons[2];
    EffectQuad* panels[2];
    EffectQuad* panelElements[HUD_PANEL_ELEMENTS];
    int32_t lifeFade[HUD_LIFE_ICONS];  // 0..200
    int32_t panelElementFade[HUD_PANEL_ELEMENTS];
    int32_t blink;  // 0..32, wrapping
};
extern HudRecord game_Hud;
// The front-end pictures of the characters' HUD icons (front/), one per
// character 0..8 and a spare.
extern const char* const HudCharacterIconNames[HUD_CHARACTER_ICONS];

// The HUD's quads forgotten (the level start empties the heap they live in).
void game_ForgetHudQuads();
// Moves the text level towards a and the sprite level towards b.
void game_SmoothHudBars(float a, float b);
void game_DrawPlayerPanel(int32_t player);
void game_DrawPlayerCharges(int32_t player);
// The health and force bars of a player's panel from (x, y) in pixels.
void game_DrawPlayerBars(ActorRecord* actor, float x, float y, int32_t alpha);
// A screen rectangle at half alpha (0x7F) in the colour (0xRRGGBB).
void game_DrawHalfAlphaRect(float x, float y, float width, float height, uint32_t colour);
// Two digit sprites of a value 0..99; nothing calls it.
void game_DrawTwoDigits(int32_t value, float x, float y);

// ---------------------------------------------------------------------------
// Services of other modules declared here until their headers hold them.

// The level-specific textures of a level (the conveyor belt of level 1).
void level_LoadBeltTexture(int32_t level);

// The level's texture scroll (u, v), advanced by the per-level handlers and
// copied into the scene constants by the opaque level draw.
extern float level_TextureScroll[2];

// The 50 behaviour callbacks, slot 0 empty.
extern BehaviourFn BehaviourTable[BEHAVIOUR_TABLE_SIZE];
// Streets level: the world x the view window's first column follows.
extern int32_t StreetsScrollPoint;
// The point the fixed-target camera looks at.
extern int16_t FixedCameraTarget[3];
// The box the AI scripts clamp the camera to while active.
struct ScriptedCameraBoxRecord {
    int32_t xCentre, zCentre, xHalf, zHalf, active;
};
extern ScriptedCameraBoxRecord ScriptedCameraBox;

// Runs the grid switch for a touched piece entry at a point; answers the
// number of switch records (0 for a null entry).
int32_t actor_FindCollisionRegion(uint8_t* entry, const int32_t point[3], int32_t power);
