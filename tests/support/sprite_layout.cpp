/*
 * Packs sprite records into layout file bytes, low-level fields in file order, and makes regular
 * grids of records to pack.
 */
#include "support/sprite_layout.h"

Bytes WriteSpriteLayout(const std::vector<SpriteLayoutRecord>& records, uint32_t repeat, int64_t length)
{
    ByteWriter w;
    w.u32(length >= 0 ? (uint32_t)length : (uint32_t)(8 * records.size()));
    for (const SpriteLayoutRecord& r : records)
        w.u16(r.baseline).u16(0).u8(r.v).u8(r.u).u8(r.height).u8(r.width);
    w.u32(0).u32(repeat);
    return w.out;
}

std::vector<SpriteLayoutRecord> SpriteLayoutGrid(int count, int cell)
{
    std::vector<SpriteLayoutRecord> records;
    const int perRow = 256 / cell;
    // With cell 64 a row holds 4, so record 5 gets v 64, u 64 and baseline 62.
    for (int k = 0; k < count; ++k)
        records.push_back(SpriteLayoutRecord{(uint16_t)(cell - 2), (uint8_t)((k / perRow) * cell),
                                             (uint8_t)((k % perRow) * cell), (uint8_t)cell, (uint8_t)cell});
    return records;
}
