// The game code's services to the platform layer.
#pragma once

#include "host/save.h"
#include "types.h"

#include <cstdint>

// Takes the applied bytes of an options record just read from the file
// into the live options and requests its display mode.
void game_ApplyOptionsRecord(const OptionsRecord* stored);
// Copies the progress image just read into the live tables.
void game_ApplySaveRecord();
// Copies the live tables into the progress image before it is written.
void game_FillSaveRecord();
// Window size back to display mode 0, fullscreen desktop.
void game_ResetDisplaySize();

// OptionBits: OR in or clear the mask; both answer the new value.
uint32_t game_SetOptionBits(uint32_t mask);
uint32_t game_ClearOptionBits(uint32_t mask);
// The level-specific textures of a level (the conveyor belt of level 1).
void level_LoadBeltTexture(int32_t level);
// Loads the four AI data files of a model name for enemy-type entry n.
int32_t ai_LoadEnemyData(int32_t entry, const char* name);

// The game's entry after the platform start-up: sets the game up, runs the
// main loop until the window is closed, then shuts Steam down.
void game_Main();

constexpr int GAME_CHARACTER_ENTRIES = 23;

// The game's global record (the fields up to the player count).
struct GameRecord {
    uint8_t GameState;
    uint32_t ContinueFlag;
    uint32_t RestartFlag;
    uint32_t GameOverFlag;
    int16_t PlayerCharacter[2];
    uint8_t ActiveLevelId;
    uint8_t FrontEndActive;
    uint16_t StreamTest[2];
    uint32_t OptionBits;
    uint8_t HudHide;
    uint8_t HudSpare;
    uint8_t ViewCellLimit;
    int32_t LevelCounter;
    uint16_t VersusMode;
    int16_t CharMaxHealth[GAME_CHARACTER_ENTRIES];
    int16_t CharHealthBarLength[GAME_CHARACTER_ENTRIES];
    int16_t CharMaxForce[GAME_CHARACTER_ENTRIES];
    int16_t CharForceBarLength[GAME_CHARACTER_ENTRIES];
    uint8_t PlayerCount;
};

extern GameRecord game_Record;

// The level to load (see the level numbering of the game).
extern LevelIdValue LevelId;
// Frame freeze of the console-era single-step tool.
extern int32_t FreezeFlag;

// The menu's copy of the level start.
void game_InitLevelFromMenu();

// An actor's character or enemy type and its player index.
int16_t actor_GetType(const ActorRecord* actor);
int16_t actor_GetPlayerIndex(const ActorRecord* actor);
// The record the actor's model link leads to (its first byte is the flag
// byte of the grid switch rule), or null.
const uint8_t* actor_GetModelLink(const ActorRecord* actor);
// The actor's live world position (three 32-bit coordinates), or null.
int32_t* actor_GetPosition(ActorRecord* actor);

// The level's texture scroll (u, v), advanced by the per-level handlers and
// copied into the scene constants by the opaque level draw.
extern float level_TextureScroll[2];

// Game ticks, 256 per frame of play.
extern GameClockTicks GameClock;
// The driving actor's slot + 1 while the tank behaviour runs, else 0.
extern int32_t TankDriverSlot;
// The 50 behaviour callbacks, slot 0 empty.
extern BehaviourFn BehaviourTable[BEHAVIOUR_TABLE_SIZE];
int32_t game_GetHealth(int32_t row);
int32_t game_GetMaxHealth(int32_t row);
// 128 flag bits of the scripts and the level logic (bit 99: the streets
// chase has reached its end).
extern uint8_t SecretBits[16];
// Set to 1 by the level start and the restart; stateful routines keep a copy.
extern int32_t LevelRestartMarker;
// Streets level: the level update's scroll x and the once-only end trigger.
extern int32_t StreetsScrollPoint;
extern int32_t StreetsEndTrigger;
// The point the fixed-target camera looks at.
extern int16_t FixedCameraTarget[3];
// The box the AI scripts clamp the camera to while active.
struct ScriptedCameraBoxRecord {
    int32_t xCentre, zCentre, xHalf, zHalf, active;
};
extern ScriptedCameraBoxRecord ScriptedCameraBox;

// The distance between two actors.
int32_t actor_Distance(ActorRecord* a, ActorRecord* b);
// Adds delta to a stat row's health, within 0 and the row's maximum.
void game_AddHealth(int32_t row, int32_t delta);
// Runs the grid switch for a touched piece entry at a point; answers the
// number of switch records (0 for a null entry).
int32_t actor_FindCollisionRegion(uint8_t* entry, const int32_t point[3], int32_t power);
