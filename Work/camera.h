// The camera and its zones.
#pragma once

#include <cstdint>

// The flags of the level's current camera zone (0x400: a cutscene camera).
int32_t camera_CurrentZoneFlags();
