// What the two editors share: the key and pad reads, and the bounds of a
// changed field.
#pragma once

#include "le.h"
#include "wHook.h"

#include <cstdint>
#include <cstring>

namespace editfield {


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
