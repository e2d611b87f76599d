#include "support/effect_files.h"

Bytes EffectElement(int kind, int byte1)
{
    Bytes e(kEffectElementBytes, 0);
    e[0] = (uint8_t)kind;
    e[1] = (uint8_t)byte1;
    return e;
}

Bytes WriteEffectFile(const std::vector<Bytes>& elements, std::optional<uint32_t> count)
{
    ByteWriter w;
    w.u32(count ? *count : (uint32_t)elements.size());
    for (const Bytes& e : elements) {
        Bytes fixed = e;
        fixed.resize(kEffectElementBytes, 0);
        w.bytes(fixed);
    }
    return w.out;
}

Bytes WriteRecordTable(const std::vector<Bytes>& records, size_t recordBytes)
{
    ByteWriter w;
    for (const Bytes& r : records) {
        Bytes fixed = r;
        fixed.resize(recordBytes, 0);
        w.bytes(fixed);
    }
    return w.out;
}
