/*
 * Serialises model parts to bytes and builds ready-made parts to feed it. A part's spec becomes a
 * fixed-size record plus zero-filled blocks, into which the supplied contents are copied; a spec
 * that would overrun its record or blocks throws. The zoned model and the cubes only fill specs:
 * the zoned one passes them on to the writer itself, while the cube builders return theirs for the
 * caller to place among the records.
 */
#include "support/models.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

Bytes WriteModel(const std::vector<ModelPartSpec>& parts)
{
    const size_t recordBytes = 144;
    Bytes records(parts.size() * recordBytes, 0);
    Bytes blocks;
    const size_t base = records.size();
    // Returns an offset from the first record. Code that then writes into the block buffer has to
    // take `base` off again, as the buffer itself starts at 0.
    auto block = [&](size_t n) {
        size_t at = base + blocks.size();
        blocks.insert(blocks.end(), n, 0);
        return (uint32_t)at;
    };
    for (size_t i = 0; i < parts.size(); ++i) {
        const ModelPartSpec& p = parts[i];
        // A name or texture of exactly 32 bytes is accepted and fills its field with no
        // terminating zero.
        if (p.name.size() > 32 || p.texture.size() > 32 || p.children.size() > 8)
            throw std::invalid_argument("model part does not fit its record");
        const size_t r = i * recordBytes;
        std::memcpy(&records[r], p.name.data(), p.name.size());
        PutU32(records, r + 32, p.partId);
        for (int k = 0; k < 3; ++k)
            PutU16(records, r + 36 + 2 * k, (uint16_t)p.offset[k]);
        PutU32(records, r + 44, p.b);
        PutU32(records, r + 48, p.c);
        // Checked before the copies below, which have no bounds of their own. Each face takes four
        // indices, hence 4 * b.
        if (p.packedVertices.size() > p.c || p.packedNormals.size() > p.c || p.faces.size() > 4 * (size_t)p.b)
            throw std::invalid_argument("model part blocks hold less than their contents");
        // Space is claimed even for a count of 0; the block is then empty and its offset equals
        // that of the next one.
        const uint32_t vertices = block(4 * p.c), normals = block(4 * p.c);
        for (size_t k = 0; k < p.packedVertices.size(); ++k)
            PutU32(blocks, vertices - base + 4 * k, p.packedVertices[k]);
        for (size_t k = 0; k < p.packedNormals.size(); ++k)
            PutU32(blocks, normals - base + 4 * k, p.packedNormals[k]);
        PutU32(records, r + 56, vertices);
        PutU32(records, r + 60, normals);
        if (p.cornerCoords.size() > 8 * (size_t)p.b || p.cornerColours.size() > 16 * (size_t)p.b)
            throw std::invalid_argument("model part blocks hold less than their contents");
        const uint32_t items128 = block(128 * p.b);
        for (size_t k = 0; k < p.cornerCoords.size(); ++k) {
            uint32_t bits;
            std::memcpy(&bits, &p.cornerCoords[k], sizeof bits);
            // Eight floats go to the start of each 128-byte item: k = 9 lands in item 1 at byte 4,
            // and the other 96 bytes stay 0.
            PutU32(blocks, items128 - base + 128 * (k / 8) + 4 * (k % 8), bits);
        }
        PutU32(records, r + 64, items128);
        const uint32_t items16 = block(16 * p.b);
        PutU32(records, r + 68, items16);
        std::copy(p.cornerColours.begin(), p.cornerColours.end(), blocks.begin() + (items16 - base));
        // Set after the colours are copied, which would otherwise overwrite the bit. With no items
        // there is no such byte to set.
        if (p.blend && p.b > 0)
            blocks[items16 - base + 3] |= 0x2;
        std::memcpy(&records[r + 72], p.texture.data(), p.texture.size());
        const uint32_t faces = block(8 * p.b);
        for (size_t k = 0; k < p.faces.size(); ++k)
            PutU16(blocks, faces - base + 2 * k, (uint16_t)p.faces[k]);
        PutU32(records, r + 104, faces);
        PutU16(records, r + 108, (uint16_t)p.children.size());
        for (size_t k = 0; k < p.children.size(); ++k)
            PutU32(records, r + 112 + 4 * k, p.children[k]);
    }
    ByteWriter w;
    w.u32(0).bytes(records).bytes(blocks);
    return w.out;
}

Bytes WriteZonedModel(const std::vector<uint32_t>& zones, int16_t step, const std::string& texture)
{
    if (zones.empty() || zones.size() > 32)
        throw std::invalid_argument("a zoned model has 1 to 32 zones");
    // One part more than the zones: record 0 stays a default part, and zone i goes to record i +
    // 1.
    std::vector<ModelPartSpec> parts(zones.size() + 1);
    for (size_t i = 0; i < zones.size(); ++i) {
        ModelPartSpec& p = parts[i + 1];
        p.name = "zone" + std::to_string(zones[i]);
        p.partId = ZonePartId(zones[i]);
        if (i > 0)
            p.offset[0] = step;
        if (i == 0) {
            p.b = 1;
            p.c = 1;
            p.texture = texture;
        } else {
            // Fills the tree eight children at a time, the most a record holds: zones 1 to 8 go
            // under record 1, zone 9 under (9 - 1) / 8 + 1 = 2.
            parts[(i - 1) / 8 + 1].children.push_back((uint32_t)i + 1);
        }
    }
    return WriteModel(parts);
}

uint32_t PackVertex(int32_t x, int32_t y, int32_t z)
{
    // The mask keeps the low ten bits of the two's complement, so -1 becomes 0x3ff and cannot
    // spill into the next field. (1, 2, 3) packs to 0x300801.
    return ((uint32_t)x & 0x3ff) | ((uint32_t)y & 0x3ff) << 10 | ((uint32_t)z & 0x3ff) << 20;
}

ModelPartSpec CubePart(const std::string& name, uint32_t partId, int32_t half)
{
    ModelPartSpec p;
    p.name = name;
    p.partId = partId;
    // One item per face in the b-blocks. The c-blocks hold nine, enough for the vertices and the
    // spare; the six normals leave three entries at 0.
    p.b = 6;
    p.c = 9;
    const int32_t h = half;
    // Vertex i: x from bit 0, y from bit 1, z from bit 2.
    for (int i = 0; i < 8; ++i)
        p.packedVertices.push_back(PackVertex(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h));
    p.packedVertices.push_back(0);
    // Faces as A, B, C, D with the B-C diagonal, wound for their normals.
    p.faces = {2, 3, 6, 7,  // top (+y)
               0, 4, 1, 5,  // bottom (-y)
               1, 5, 3, 7,  // +x
               0, 2, 4, 6,  // -x
               4, 6, 5, 7,  // +z
               0, 1, 2, 3}; // -z
    const int32_t n = 511;
    p.packedNormals = {PackVertex(0, n, 0), PackVertex(0, -n, 0), PackVertex(n, 0, 0),
                       PackVertex(-n, 0, 0), PackVertex(0, 0, n), PackVertex(0, 0, -n)};
    return p;
}

ModelPartSpec PaintedCube(const std::string& name, uint32_t partId, int32_t half, uint32_t colour)
{
    ModelPartSpec p = CubePart(name, partId, half);
    for (uint32_t f = 0; f < p.b; ++f) {
        // Corners A, B, C, D get (0,0), (1,0), (0,1), (1,1), in the order in which the faces list
        // their vertices.
        p.cornerCoords.insert(p.cornerCoords.end(), {0, 0, 1, 0, 0, 1, 1, 1});
        // Splits the colour into bytes, red first: 0x102030 gives 16, 32, 48 and a code byte of 0.
        // Six faces of four corners make 96 bytes, just what six 16-byte items hold.
        for (int k = 0; k < 4; ++k)
            p.cornerColours.insert(p.cornerColours.end(),
                                   {(uint8_t)(colour >> 16), (uint8_t)(colour >> 8), (uint8_t)colour, 0});
    }
    return p;
}
