/*
 * Lays out the files' bytes at fixed offsets, with wider values written low byte first by shifts,
 * so the host's byte order plays no part. The setters return the image so that calls chain, and
 * file() turns it into a string of the length asked for.
 */
#include "support/savefiles.h"

OptionsImage& OptionsImage::u8(int offset, uint8_t value)
{
    bytes[offset] = value;
    return *this;
}

OptionsImage& OptionsImage::i32(int offset, int32_t value)
{
    uint32_t v = (uint32_t)value;
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = (uint8_t)(v >> (8 * i));
    return *this;
}

std::string OptionsImage::file(size_t length) const
{
    // The copy stops at 56 bytes, the size of the array; a length of 60 then gets four zeros from
    // resize.
    std::string s((const char*)bytes, length < 56 ? length : 56);
    s.resize(length, '\0');
    return s;
}

OptionsImage DefaultOptionsImage()
{
    OptionsImage o;
    for (int b : {5, 6, 7, 9, 14, 15, 16, 23, 24, 25, 27, 48})
        o.u8(b, 1);
    o.u8(10, 30).u8(11, 30).u8(18, 4).u8(19, 2).u8(20, 2).u8(21, 8).u8(22, 8);
    o.i32(36, 1920).i32(40, 1080);
    return o;
}

std::string PatternedGameSave(uint32_t seed)
{
    std::string s(4624, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after short
        // periods.
        c = (char)(x >> 16);
    }
    return s;
}

std::string PositionFile(const int32_t players[2][3], size_t length)
{
    std::string out;
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < 4; ++i) {
            const uint32_t v = i < 3 ? (uint32_t)players[p][i] : 0;
            for (int b = 0; b < 4; ++b)
                out.push_back((char)(uint8_t)(v >> (8 * b)));
        }
    out.resize(length, '\0');
    return out;
}
