// The level in play, frame by frame: the view and culling planes built from
// the camera, the order of the frame's work, the per-level handlers, the end
// of an in-game frame and the out-of-area rule for players off screen.
#pragma once

#include "camera.h"
#include "types.h"
#include "wHook.h"
#include "world.h"

#include <cstdint>

// Level updates since the last respawn of all actors.
extern uint32_t LevelFrameCounter;
// 1 from the second frame after a level start or a respawn of all actors:
// bodies, actors, the AI and the out-of-area rule act only then.
extern int32_t LevelLive;
// The first live frames, up to 2: bodies settle in them even while paused.
extern uint8_t LiveFrames;
// One per level update (the core level's columns are timed from it).
extern int32_t LevelTicks;
// Toggled at the end of every level frame.
extern int32_t FrameParity;
// Set by the desert beast while it wants the narrow boundary view; the level
// frame clears it after building the planes.
extern int32_t DesertNarrowView;

// The view of the frame, built from the camera.
struct LevelViewRecord {
    ObjectRecord* objects;   // the 20 object records
    CameraView camera;       // angles, negated eye; goal angles, negated goal
    TransformMatrix matrix;  // the view matrix
    TransformMatrix matrixCopy;
    int32_t cameraMode;
    TransformMatrix goalMatrix;  // from the goal angles and eye (camera matrices only)
};
extern LevelViewRecord level_View;
// The grid-space view matrix of the frame.
extern TransformMatrix level_GridView;
// The culling planes of the view [0] and the camera's boundary source
// planes [1], five each, rebuilt every level frame.
constexpr int LEVEL_VIEW_PLANES = 5;
extern ViewPlane ViewPlanes[2][LEVEL_VIEW_PLANES];
// The level's focus point on the console screen, projected every frame.
extern ScreenMarker level_FocusOnScreen;

// Takes the level's reset pulse into a handler's copy: true (and the pulse
// cleared) when it differs from the copy.
bool level_TakeResetPulse(int32_t& copy);
void level_FrameUpdate();
void level_EndFrame();
// Warns and finally kills a player whose body stays off screen, and points
// an arrow of the colour (0xRRGGBB) at it from the screen edge.
void level_OutOfAreaRule(BodyRecord* body, uint32_t colour);
// The record's view matrix (and a copy) from its angles and negated eye,
// loaded into the float registers; the goal matrix from the goal angles.
void level_BuildCameraMatrices(LevelViewRecord* record);
// One point through the view register onto the console screen.
void level_ProjectPoint(const FixedVec3* point, ScreenMarker* out);
// The view record cleared and pointed at the object records; camera flags
// 0x901 (glide and fixed eye).
void level_ResetView();
TransformMatrix* level_GetViewMatrix();
TransformMatrix* level_GetViewMatrixCopy();
int16_t* level_GetEye();

// The per-level handlers, run last in every level frame.
void level_UpdateGuildShip();
void level_UpdateMarsh();
void level_UpdateCapital();
void level_UpdatePalace();
void level_UpdateDesert();
void level_UpdateCity1();
void level_UpdateRuins();
void level_UpdateHangar();
void level_UpdateCore();
void level_UpdateMini1(int32_t a, int32_t b);
void level_UpdateMini2();
void level_UpdateMini3();
// Enemies killed and things destroyed, counted by the hits and read by the
// challenge rules, which zero them.
extern int32_t KillCounter;
extern int32_t CollectCounter;
// Time limit in seconds, kill goal, score goal.
void level_UpdateChallenge(int32_t seconds, int32_t kills, int32_t score);
void level_UpdateArena();
// Bonus level 14's kills left as digit sprites (nothing calls it).
void level_DrawKillsLeft14();

// ---- water, conveyors and the guild ship's volley ---------------------------

// A water zone: its grid column, height level and row, and its size (low
// byte width in cells, high byte depth in cells).
struct WaterZone {
    int16_t column, level, row, size;
};
// A level's water look: speed, amplitude x 128 and colour of each of the
// two surfaces (b0, b1, w0 the lower one; b2, b3, w1 the upper one).
struct WaterParams {
    uint8_t b0, b1, b2, b3;
    uint32_t w0, w1;
};
// By level id; only the levels with water have a row that is not zero.
constexpr int LEVEL_WATER_ROWS = 26;
extern const WaterParams level_WaterParams[LEVEL_WATER_ROWS];
// The capital's (3) and the ruins' (7) water zones.
constexpr int LEVEL_CAPITAL_WATER = 7, LEVEL_RUINS_WATER = 25;
extern const WaterZone level_CapitalWater[LEVEL_CAPITAL_WATER];
extern const WaterZone level_RuinsWater[LEVEL_RUINS_WATER];
// Draws the zones near the level's focus point that the view can see, each
// as two animated surfaces.
void level_DrawWaterZones(const WaterZone* zones, int32_t count, const WaterParams* params);
// Run by the guild ship's script: a beam volley between the two rows of
// emitters and the five spark beams.
void level_BeamVolley();
// The volley's state; only the spark timers start again with a level (a
// fresh program has it as constructed).
struct BeamVolleyState {
    int32_t pulse;
    int32_t frame;      // 0..96
    int32_t countdown;  // calls left of this emitter pair
    int32_t emitter;    // 0..4
    int32_t sparkTimer[5];
    int32_t width = 64;
    int32_t widthStep = 1;
};
extern BeamVolleyState level_Volley;
// The hangar's destroyed targets, raised by the hits and cleared by its
// handler at every level start.
extern int32_t level_HangarTargets;
// Level 1's conveyor material, made after its level load.
extern MaterialHandle level_BeltMaterial;

// What the level rules draw and play with; tests put recorders here.
struct LevelRuleHooks {
    void (*waterField)(const int32_t origin[3], int32_t columns, int32_t rows, uint32_t colour, float amplitude,
                       int32_t speed);
    void (*boltTriple)(uint32_t c1, uint32_t c2, uint32_t c3, const FixedVec3* a, const FixedVec3* b,
                       int32_t unused, int32_t width);
    void (*glowSegment)(const FixedVec3* a, const FixedVec3* b, int32_t width, uint32_t colour);
    uint16_t (*playAt)(const int32_t* position, int32_t row, const char* name, int32_t flags);
};
extern const LevelRuleHooks level_HostRuleHooks;
extern LevelRuleHooks level_RuleHooks;

// Things destroyed by explosions, counted on bonus level 11 (the HUD shows
// it there).
extern int32_t CollectCounter;

// Adds delta (negative) to a player's health and makes the player dead when
// it runs out.
void level_KillPlayer(ActorRecord* actor, int32_t delta);
