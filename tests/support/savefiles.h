// Raw images of the options file and the save file, built byte by byte by
// position, independently of the game's record declarations.
#pragma once

#include <cstdint>
#include <string>

struct OptionsImage {
    uint8_t bytes[56] = {};
    OptionsImage& u8(int offset, uint8_t value);
    OptionsImage& i32(int offset, int32_t value);
    // The first length bytes (the whole image when length is 56; padded with
    // zeros when longer).
    std::string file(size_t length = 56) const;
};

// The default options by byte position.
OptionsImage DefaultOptionsImage();
// A 4,624-byte progress image whose bytes follow a pattern of the seed.
std::string PatternedGameSave(uint32_t seed);

// A players' position file: per player x, y, z and a zero word, each
// 32-bit little-endian; the first length bytes (32 the whole file).
std::string PositionFile(const int32_t players[2][3], size_t length = 32);
