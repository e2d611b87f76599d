// What the two editors share: little-endian field access on record bytes,
// the key and pad reads, and the bounds of a changed field.
#pragma once

#include "wHook.h"

#include <cstdint>
#include <cstring>

namespace editfield {

inline int32_t U8(const uint8_t* p) { return p[0]; }
inline int32_t I8(const uint8_t* p) { return (int8_t)p[0]; }
inline int32_t I16(const uint8_t* p) { return (int16_t)(uint16_t)(p[0] | p[1] << 8); }
inline uint32_t U32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline void Put8(uint8_t* p, int64_t v) { p[0] = (uint8_t)v; }
inline void Put16(uint8_t* p, int64_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)((uint64_t)v >> 8);
}
inline void Put32(uint8_t* p, int64_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)((uint64_t)v >> (8 * i));
}

inline bool Pressed(uint32_t key) { return host_KeyPressed(key) != 0; }
inline bool Held(uint32_t key) { return host_KeyDown(key) != 0; }
inline bool Shift() { return host_IsShiftDown() != 0; }
inline bool Ctrl() { return host_IsCtrlDown() != 0; }

// Up +1, down -1 (down wins), else 0.
inline int32_t KeyStep(uint32_t up, uint32_t down)
{
    return Pressed(down) ? -1 : Pressed(up) ? 1 : 0;
}

inline int64_t Clamp(int64_t v, int64_t lo, int64_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Passing one end gives the other.
inline int64_t WrapWithin(int64_t v, int64_t lo, int64_t hi)
{
    return v > hi ? lo : v < lo ? hi : v;
}

// A cursor moved by delta: held within 0..n-1, or wrapped.
inline int32_t MoveCursor(int32_t at, int32_t delta, int32_t n, bool wrap)
{
    int32_t v = at + delta;
    if (wrap)
        return v < 0 ? n - 1 : v >= n ? 0 : v;
    return v < 0 ? 0 : v >= n ? n - 1 : v;
}

} // namespace editfield
