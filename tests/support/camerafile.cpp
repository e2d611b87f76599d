/*
 * Turns camera zones into file bytes field by field, so the layout depends on neither the struct's
 * padding nor the host's byte order.
 */
#include "support/camerafile.h"

namespace camerafile {

namespace {
// Low byte first: -2 in 2 bytes gives FE FF. bytes must not pass 4, as a shift by 32 is undefined.
void put(std::vector<uint8_t>& b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) b.push_back((uint8_t)(v >> (8 * i)));
}
}  // namespace

std::vector<uint8_t> zoneBytes(const CameraZone& z)
{
    std::vector<uint8_t> b;
    put(b, z.flags, 4);
    put(b, (uint16_t)z.pitch, 2);
    put(b, (uint16_t)z.yHalf, 2);
    put(b, (uint16_t)z.yaw, 2);
    put(b, (uint16_t)z.yOffset, 2);
    put(b, (uint16_t)z.xHalf, 2);
    put(b, (uint16_t)z.xOffset, 2);
    put(b, (uint32_t)z.x, 4);
    put(b, (uint32_t)z.y, 4);
    put(b, (uint32_t)z.z, 4);
    put(b, (uint16_t)z.zHalf, 2);
    put(b, (uint16_t)z.zOffset, 2);
    return b;
}

std::vector<uint8_t> file(const std::vector<CameraZone>& zones, size_t totalBytes)
{
    std::vector<uint8_t> out;
    for (const CameraZone& z : zones) {
        std::vector<uint8_t> b = zoneBytes(z);
        out.insert(out.end(), b.begin(), b.end());
    }
    // The default size holds 256 records, so a 257th zone would be cut off.
    out.resize(totalBytes, 0);
    return out;
}

}  // namespace camerafile
