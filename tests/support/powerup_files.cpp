/*
 * Packs each record into twelve bytes: unread word, three coordinates, then kind.
 */
#include "support/powerup_files.h"

Bytes WritePowerups(const std::vector<PowerupSpec>& records)
{
    ByteWriter w;
    for (const PowerupSpec& r : records)
        w.u32(r.unread).u16((uint16_t)r.x).u16((uint16_t)r.y).u16((uint16_t)r.z).u16(r.kind);
    return w.out;
}
