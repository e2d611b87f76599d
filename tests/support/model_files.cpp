/*
 * Turns part specs into the bytes of a model file, and move numbers into those of a combo file.
 * Each part fills one 144-byte record, while the data blocks of all parts grow in a second buffer.
 * A record stores its blocks' offsets counted from the first record, so the word put in front at
 * the end is not part of them.
 */
#include "support/model_files.h"

Bytes WriteModel(const std::vector<ModelPartSpec>& parts)
{
    const size_t records = parts.size() * 144;
    Bytes recs(records, 0);
    Bytes blocks;
    // Reserves zeroed space and returns its start: with two parts (288 bytes of records) the first
    // block is at 288.
    auto block = [&](size_t bytes) {
        uint32_t at = (uint32_t)(records + blocks.size());
        blocks.resize(blocks.size() + bytes, 0);
        return at;
    };
    for (size_t i = 0; i < parts.size(); i++) {
        const ModelPartSpec& p = parts[i];
        size_t r = i * 144;
        // Stops at 31 characters, so a long name still ends in a zero byte.
        for (size_t k = 0; k < p.name.size() && k < 31; k++)
            recs[r + k] = (uint8_t)p.name[k];
        PutU32(recs, r + 32, (uint32_t)p.id);
        for (int k = 0; k < 3; k++)
            PutU16(recs, r + 36 + 2 * k, (uint16_t)p.pos[k]);
        PutU32(recs, r + 44, (uint32_t)p.b);
        PutU32(recs, r + 48, (uint32_t)p.c);
        if (p.c > 0) {
            PutU32(recs, r + 56, block(4 * (size_t)p.c));
            PutU32(recs, r + 60, block(4 * (size_t)p.c));
        }
        if (p.b > 0) {
            PutU32(recs, r + 64, block(128 * (size_t)p.b));
            uint32_t items16 = block(16 * (size_t)p.b);
            PutU32(recs, r + 68, items16);
            // Taking off the records' size turns the stored offset back into an index into the
            // block buffer.
            if (p.blend)
                blocks[items16 - records + 3] = 2;
            PutU32(recs, r + 104, block(8 * (size_t)p.b));
        }
        for (size_t k = 0; k < p.texture.size() && k < 32; k++)
            recs[r + 72 + k] = (uint8_t)p.texture[k];
        // An override of 0 counts too; only a negative one falls back to the list's size.
        int16_t n = p.childCountOverride >= 0 ? p.childCountOverride : (int16_t)p.children.size();
        PutU16(recs, r + 108, (uint16_t)n);
        // Eight indices end exactly at the record's end: 112 + 4 * 8 = 144.
        for (size_t k = 0; k < p.children.size() && k < 8; k++)
            PutU32(recs, r + 112 + 4 * k, (uint32_t)p.children[k]);
    }
    ByteWriter w;
    w.u32(0xB0D1u).bytes(recs).bytes(blocks);
    return w.out;
}

Bytes WriteCombos(const std::vector<int>& moves)
{
    Bytes out;
    for (int m : moves) {
        Bytes e(60, 0);
        e[0] = 'x';
        e[3] = (uint8_t)m;
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}
