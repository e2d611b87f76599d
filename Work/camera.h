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

// Decodes the 32-byte file form.
void camera_DecodeZone(const uint8_t* bytes, CameraZone* zone);

// The eye for the current mode flags (untouched when neither look-at nor
// fixed-eye mode is on).
void camera_GetEye(int32_t eye[3]);

// The flags of the level's current camera zone (0x400: a cutscene camera).
int32_t camera_CurrentZoneFlags();
void camera_SetMode(int32_t mode);
int32_t camera_ConsoleCommand(int32_t argc, char** argv, int32_t* ints, float* floats);
