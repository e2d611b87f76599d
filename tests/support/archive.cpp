/*
 * Builds archives in memory: a directory whose entries carry each member's size and absolute
 * offset, then the member bytes, with a run-length packer for members that are to be stored
 * packed.
 */
#include "support/archive.h"

Bytes RlePack(const Bytes& data)
{
    Bytes out;
    size_t i = 0;
    while (i < data.size()) {
        size_t run = 1;
        while (i + run < data.size() && run < 128 && data[i + run] == data[i])
            run++;
        // A pair already counts as a run, so 5 5 5 7 8 8 packs to hex 82 05, 00 07, 81 08. The top
        // bit of the first byte tells runs from literal blocks.
        if (run >= 2) {
            out.push_back((uint8_t)(0x80 | (run - 1)));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        size_t start = i;
        size_t n = 0;
        while (i < data.size() && n < 128 && !(i + 1 < data.size() && data[i + 1] == data[i])) {
            i++;
            n++;
        }
        if (n == 0) {  // a run starts here after all
            continue;
        }
        out.push_back((uint8_t)(n - 1));
        out.insert(out.end(), data.begin() + (long)start, data.begin() + (long)(start + n));
    }
    return out;
}

Bytes PackedMember(const Bytes& data, uint32_t kept1, uint32_t kept2)
{
    ByteWriter w;
    w.u8('R').u8('L').u8('C').u8('P').u32((uint32_t)data.size()).u32(kept1).u32(kept2);
    w.bytes(RlePack(data));
    return w.out;
}

Bytes WriteArchive(const std::vector<ArchiveMember>& members)
{
    ByteWriter w;
    w.u8('Q').u8('Z').u8('B').u8('K').u32((uint32_t)members.size());
    // Offsets count from the start of the archive: with two members the first lies at 8 + 528 =
    // 536.
    uint32_t offset = 8 + 264 * (uint32_t)members.size();
    for (const ArchiveMember& m : members) {
        w.u32((uint32_t)m.data.size()).u32(offset).text(m.name, 256);
        offset += (uint32_t)m.data.size();
    }
    for (const ArchiveMember& m : members)
        w.bytes(m.data);
    return w.out;
}
