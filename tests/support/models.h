// Model files (".bmd") for tests: 4 unread bytes, then 144-byte part
// records (record 1 the root), then each part's data blocks.
#pragma once

#include "support/bytes.h"

#include <cstdint>
#include <string>
#include <vector>

struct ModelPartSpec {
    std::string name;     // up to 32 bytes
    uint32_t partId = 0xFFFFFFFFu;  // not a hit zone; ZonePartId (n) for zone n
    int16_t offset[3] = {0, 0, 0};
    uint32_t b = 0;       // items of the three b-blocks (128, 16, 8 bytes)
    uint32_t c = 0;       // items of the two c-blocks (4 bytes each)
    bool blend = false;   // bit 1 of the fourth byte of the first 16-byte item
    std::string texture;  // up to 32 bytes
    std::vector<uint32_t> children;  // record indices
    // Contents of the blocks, written from their start (the rest stays 0):
    // the packed vertices and face normals (the two c-blocks) and the faces
    // (the 8-byte b-block, four 16-bit vertex indices each).
    std::vector<uint32_t> packedVertices;
    std::vector<uint32_t> packedNormals;
    std::vector<int16_t> faces;
    // Per face: its four corners' texture coordinates (u, v as floats, the
    // first 32 bytes of its 128-byte item) and colours (red, green, blue and
    // a code byte each, its 16-byte item).
    std::vector<float> cornerCoords;
    std::vector<uint8_t> cornerColours;
};

// The id of a part that registers as hit zone n (0..31).
constexpr uint32_t ZonePartId(uint32_t n) { return 0x3000u | n; }

// A model whose parts are hit zones: record 1 the root (the first zone),
// each further part a child of the part (i - 1) / 8 before it, every part
// offset by `step` along x from its parent. At most 32 zones.
Bytes WriteZonedModel(const std::vector<uint32_t>& zones, int16_t step = 16, const std::string& texture = "");

// Three signed 10-bit fields: x in bits 0-9, y in 10-19, z in 20-29.
uint32_t PackVertex(int32_t x, int32_t y, int32_t z);
// A cube of the given half size (at most 511) about the origin: nine packed
// vertices (the last a spare, so that they come in threes), six quad faces
// and their outward normals (4.12 unit x 511 / 4096 in the packed fields).
ModelPartSpec CubePart(const std::string& name, uint32_t partId, int32_t half);
// The same cube with its faces' texture coordinates running 0 to 1 and
// every corner in the colour (0xRRGGBB).
ModelPartSpec PaintedCube(const std::string& name, uint32_t partId, int32_t half, uint32_t colour);

// The records in the given order (index 0 is record 0, a spare one when the
// model starts at record 1); every block is written after the records and
// addressed by its offset from the first record.
Bytes WriteModel(const std::vector<ModelPartSpec>& parts);
