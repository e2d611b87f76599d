// Little-endian byte building for the fixture writers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

struct ByteWriter {
    Bytes out;

    ByteWriter& u8(uint32_t v)
    {
        out.push_back((uint8_t)v);
        return *this;
    }
    ByteWriter& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    ByteWriter& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    ByteWriter& bytes(const void* p, size_t n)
    {
        const uint8_t* b = (const uint8_t*)p;
        out.insert(out.end(), b, b + n);
        return *this;
    }
    ByteWriter& bytes(const Bytes& b) { return bytes(b.data(), b.size()); }
    // A text in a zero-padded field of n bytes (cut to n).
    ByteWriter& text(const std::string& s, size_t n)
    {
        for (size_t i = 0; i < n; i++)
            out.push_back(i < s.size() ? (uint8_t)s[i] : 0);
        return *this;
    }
    ByteWriter& zeros(size_t n)
    {
        out.insert(out.end(), n, 0);
        return *this;
    }
};

// Stores v little-endian at offset o of a buffer.
inline void PutU16(Bytes& b, size_t o, uint32_t v)
{
    b[o] = (uint8_t)v;
    b[o + 1] = (uint8_t)(v >> 8);
}
inline void PutU32(Bytes& b, size_t o, uint32_t v)
{
    PutU16(b, o, v);
    PutU16(b, o + 2, v >> 16);
}
