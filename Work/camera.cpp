#include "camera.h"

#include <cstring>

namespace {
int16_t rd16(const uint8_t* p) { return (int16_t)(uint16_t)(p[0] | p[1] << 8); }
int32_t rd32(const uint8_t* p) { return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24); }
}  // namespace

void camera_DecodeZone(const uint8_t* b, CameraZone* z)
{
    z->flags = (uint32_t)rd32(b);
    z->pitch = rd16(b + 4);
    z->yHalf = rd16(b + 6);
    z->yaw = rd16(b + 8);
    z->yOffset = rd16(b + 10);
    z->xHalf = rd16(b + 12);
    z->xOffset = rd16(b + 14);
    z->x = rd32(b + 16);
    z->y = rd32(b + 20);
    z->z = rd32(b + 24);
    z->zHalf = rd16(b + 28);
    z->zOffset = rd16(b + 30);
}
