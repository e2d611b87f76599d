/*
 * Writes camera zones in number order, since only a record's place in the file, 32 bytes times its
 * number, tells which zone it is.
 */
#include "support/camera_files.h"

Bytes WriteCameraFile(const std::map<int, CameraZoneSpec>& zones, int zoneCount)
{
    ByteWriter w;
    for (int i = 0; i < zoneCount; ++i) {
        auto it = zones.find(i);
        // Keys outside 0 to zoneCount - 1 are not looked up and leave no bytes.
        const CameraZoneSpec z = it == zones.end() ? CameraZoneSpec{} : it->second;
        w.u32(z.flags).u16((uint16_t)z.pitch).u16((uint16_t)z.yHalf).u16((uint16_t)z.yaw);
        w.u16((uint16_t)z.yOffset).u16((uint16_t)z.xHalf).u16((uint16_t)z.xOffset);
        w.u32((uint32_t)z.x).u32((uint32_t)z.y).u32((uint32_t)z.z);
        w.u16((uint16_t)z.zHalf).u16((uint16_t)z.zOffset);
    }
    return w.out;
}
