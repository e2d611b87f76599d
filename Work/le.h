// Little-endian fields of the game's files, read and written at any byte
// address: each read has the field's own width and signedness.
#pragma once

#include <cstdint>

inline uint8_t le_U8(const uint8_t* p) { return p[0]; }
inline int8_t le_S8(const uint8_t* p) { return (int8_t)p[0]; }
inline uint16_t le_U16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
inline int16_t le_S16(const uint8_t* p) { return (int16_t)le_U16(p); }
inline uint32_t le_U32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline int32_t le_S32(const uint8_t* p) { return (int32_t)le_U32(p); }

// The low bytes of v.
inline void le_Put8(uint8_t* p, uint32_t v) { p[0] = (uint8_t)v; }
inline void le_Put16(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
inline void le_Put32(uint8_t* p, uint32_t v)
{
    le_Put16(p, v);
    le_Put16(p + 2, v >> 16);
}
