// Camera files for tests: 256 zone records of 32 bytes, little-endian.
#pragma once

#include "support/bytes.h"

#include <cstdint>
#include <map>

struct CameraZoneSpec {
    uint32_t flags = 0;
    int16_t pitch = 0, yHalf = 0, yaw = 0, yOffset = 0, xHalf = 0, xOffset = 0;
    int32_t x = 0, y = 0, z = 0;
    int16_t zHalf = 0, zOffset = 0;
};

// The zones by number; every other zone is zero. zoneCount cuts the file
// (8,192 bytes at the full 256 zones).
Bytes WriteCameraFile(const std::map<int, CameraZoneSpec>& zones, int zoneCount = 256);
