// Collision queries against the world grid and the bodies' colliders.
#pragma once

#include <cstdint>

// The floor height under a float point (x, y, z); -32760 when there is no
// floor, -32768 on a floor marked as none. With flags bit 0 clear the
// context points to the caller's object record pointer (a body's first field).
int32_t collide_GroundProbeF(const float point[3], int32_t normal[3], void* context, uint32_t flags);
