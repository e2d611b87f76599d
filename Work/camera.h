// The camera and its zones.
#pragma once

#include <cstdint>

#include "types.h"

// One record of a level's camera file (32 bytes on disk, little-endian).
struct CameraZone {
    uint32_t flags;
    int16_t pitch;    // applied as pitch + 28
    int16_t yHalf;    // Y rule half-range
    int16_t yaw;
    int16_t yOffset;  // Y rule offset
    int16_t xHalf;    // X clamp half-range; cutscene X offset
    int16_t xOffset;  // added before the X clamp; cutscene Y offset
    int32_t x, y, z;  // offsets from the focus, clamp centres or cutscene focus
    int16_t zHalf;    // Z clamp half-range; cutscene Z offset
    int16_t zOffset;  // added before the Z clamp
};
constexpr int CAMERA_ZONE_BYTES = 32;
constexpr int CAMERA_ZONE_COUNT = 256;

// Zone flags.
enum : uint32_t {
    ZONE_CUT = 0x4,
    ZONE_CLAMP_X = 0x8,
    ZONE_CLAMP_Z = 0x10,
    ZONE_FREE_Z_LOW = 0x20,
    ZONE_FREE_Z_HIGH = 0x40,
    ZONE_FREE_X_HIGH = 0x80,
    ZONE_FREE_X_LOW = 0x100,
    ZONE_CUTSCENE = 0x400,
    ZONE_Y_RULE = 0x1000,
    ZONE_AIM = 0x2000,
};

// Camera state flags.
enum : uint32_t {
    CAM_GLIDE = 0x100,
    CAM_LOOK_AT = 0x200,
    CAM_FIXED_EYE = 0x800,
    CAM_INITIALISED = 0x1000,
    CAM_LIMIT_STEP = 0x2000,
};

struct CameraState {
    uint32_t flags;
    int32_t offset[3];  // eye offset of the look-at mode
    int32_t pitch, yaw, distance;
    int16_t position[3];
    int32_t pitchGoal, yawGoal, distanceGoal;
    int16_t positionGoal[3];
    uint32_t timedEnd;     // game clock at which the timed view ends
    int32_t* timedPoint;   // three words whose low 16 bits give the point
    int32_t zone;          // found under the focus this frame
};

// What the view matrices are built from.
struct CameraView {
    int16_t pitch, yaw, roll;
    int16_t negEye[3];
    int16_t goalPitch, goalYaw, goalRoll;
    int16_t negGoal[3];
};

// Modes: 0 both players, 1 player 1, 2 player 2, 3 player 1 facing player
// 2, 4 timed fixed view, 5 streets chase, 6 fixed target.
extern CameraState camera_State;
// The streets chase: held once the streets end, reset by the restart
// marker when it differs from the copy here.
struct CameraChaseState {
    int32_t started;
    int32_t heldX;
    int32_t heldPitch;
    int32_t marker;
};
extern CameraChaseState camera_Chase;
extern int32_t camera_Mode;
extern int32_t camera_NewCamera;
extern int32_t camera_ShakeAmplitude;
extern int32_t camera_ShakeCountdown;
extern uint32_t camera_ShakeStart;
extern FixedVec3 camera_Lead;
extern int32_t camera_LeadAlignment;
extern int32_t camera_ControlYaw;  // the negated yaw goal, for the controls

void camera_Frame();
void camera_Update(int32_t mode);
int32_t camera_ApplyZone(int32_t mode, CameraState* state, const CameraZone* zone, bool changed,
                         const int32_t focus[3], bool live);
void camera_Smooth();
void camera_GetView(CameraState* state, CameraView* view);
CameraState* camera_GetOrbit(int32_t angles[3], int16_t position[3]);
void camera_GetEyeForHost(int32_t eye[3]);
int32_t camera_GetZone();
int32_t camera_GetMode();
uint32_t camera_GetFlags();
void camera_SetMode(int32_t mode);
void camera_SetFlags(uint32_t flags);
void camera_Shake(int32_t amplitude);
void camera_SaveState(CameraState* record);
void camera_ResetLevel();
void camera_SetTimed(int32_t mode, int32_t ignored, int32_t delay);
void camera_NudgeZone(int32_t dx, int32_t dz);
// The console command "cameras" ("cam").
int32_t camera_ConsoleCommand(int32_t argc, char** argv, int32_t* ints, float* floats);
double camera_Lerp(double a, double b, double t);
int32_t camera_MapRange(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
int32_t camera_MapRangeClamped(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
double camera_MapRangeF(double a, double b, double c, double d, double e);
int32_t camera_BlendShort(int16_t a, int16_t b);

// Decodes the 32-byte file form.
void camera_DecodeZone(const uint8_t* bytes, CameraZone* zone);

// The eye for the current mode flags (untouched when neither look-at nor
// fixed-eye mode is on).
void camera_GetEye(int32_t eye[3]);

// The flags of the level's current camera zone (0x400: a cutscene camera).
int32_t camera_CurrentZoneFlags();
void camera_SetMode(int32_t mode);
int32_t camera_ConsoleCommand(int32_t argc, char** argv, int32_t* ints, float* floats);
