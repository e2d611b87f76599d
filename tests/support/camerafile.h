// Writer of camera files: 32-byte zone records, little-endian.
#pragma once

#include <cstdint>
#include <vector>

#include "camera.h"

namespace camerafile {

std::vector<uint8_t> zoneBytes(const CameraZone& zone);
// The zones in order, padded with zero bytes (or cut) to totalBytes.
std::vector<uint8_t> file(const std::vector<CameraZone>& zones, size_t totalBytes = 8192);

}  // namespace camerafile
