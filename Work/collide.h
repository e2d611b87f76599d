// Collision queries against the world grid and the bodies' colliders.
#pragma once

#include <cstdint>

// No floor under the point at all; a floor marked as none.
constexpr int32_t GROUND_NONE = -32760;
constexpr int32_t GROUND_NO_FLOOR = -32768;

// The floor height under a float point (x, y, z), GROUND_NONE or
// GROUND_NO_FLOOR. With flags bit 0 clear the context is a body (whose first
// field links its object); with it set, a FloorHit or null.
int32_t collide_GroundProbeF(const float point[3], int32_t* normal, void* context, uint32_t flags);
