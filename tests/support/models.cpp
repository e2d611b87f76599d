#include "support/models.h"

#include <stdexcept>

Bytes WriteModel(const std::vector<ModelPartSpec>& parts)
{
    const size_t recordBytes = 144;
    Bytes records(parts.size() * recordBytes, 0);
    Bytes blocks;
    const size_t base = records.size();
    auto block = [&](size_t n) {
        size_t at = base + blocks.size();
        blocks.insert(blocks.end(), n, 0);
        return (uint32_t)at;
    };
    for (size_t i = 0; i < parts.size(); ++i) {
        const ModelPartSpec& p = parts[i];
        if (p.name.size() > 32 || p.texture.size() > 32 || p.children.size() > 8)
            throw std::invalid_argument("model part does not fit its record");
        const size_t r = i * recordBytes;
        std::memcpy(&records[r], p.name.data(), p.name.size());
        PutU32(records, r + 32, p.partId);
        for (int k = 0; k < 3; ++k)
            PutU16(records, r + 36 + 2 * k, (uint16_t)p.offset[k]);
        PutU32(records, r + 44, p.b);
        PutU32(records, r + 48, p.c);
        PutU32(records, r + 56, block(4 * p.c));
        PutU32(records, r + 60, block(4 * p.c));
        PutU32(records, r + 64, block(128 * p.b));
        const uint32_t items16 = block(16 * p.b);
        PutU32(records, r + 68, items16);
        if (p.blend && p.b > 0)
            blocks[items16 - base + 3] |= 0x2;
        std::memcpy(&records[r + 72], p.texture.data(), p.texture.size());
        PutU32(records, r + 104, block(8 * p.b));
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
            parts[(i - 1) / 8 + 1].children.push_back((uint32_t)i + 1);
        }
    }
    return WriteModel(parts);
}
