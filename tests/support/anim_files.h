// Writers of the animation Huffman tables and of animation sets (".cad"):
// an LSB-first bit packer, a Huffman code built from symbol counts, and an
// encoder that turns poses into key and delta frames.
#pragma once

#include "support/bytes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Bits are packed into 32-bit little-endian words from the lowest bit up.
struct BitPacker {
    std::vector<uint32_t> words;
    int used = 32;  // bits used in the last word
    void put(uint32_t value, int n);       // n bits, the first as the lowest
    void putBits(const std::vector<int>& bits);
    void align();                          // to the next word
    size_t byteSize() const { return words.size() * 4; }
    Bytes bytes() const;
};

// A prefix code: bits in stream order per symbol.
struct HuffCode {
    std::map<uint16_t, std::vector<int>> codes;
    Bytes tab, val, opt;  // the three table files
};

// Huffman code from counts; every symbol must be below 0x8000.
HuffCode BuildHuffman(const std::map<uint16_t, uint32_t>& counts);

// One channel value as the decoder gives it: x, y, z, w.
struct Chan {
    int16_t x, y, z, w;
    bool operator==(const Chan& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};
typedef std::vector<Chan> Pose;  // root, then bones

struct AnimSpec {
    int16_t start = 0;
    int16_t leadIn = 0;
    std::vector<Pose> frames;  // frames 0 .. end - 1; end = frames.size()
    int16_t endOverride = -1;  // a different end frame in the directory
    int16_t bonesOverride = -1;
};

// A one-bone animation of the frames whose root x counts step a frame
// (the bone at rest): frames tell apart by their pose.
AnimSpec CountingAnim(int frames, int step = 1);

struct MoveSpec {
    uint32_t flags = 0;
    uint16_t moveNumber = 0;
    uint16_t anim = 0;
    uint8_t blendIn = 0, blendInNext = 0, startFrames = 0, endMargin = 0, blendOut = 0, priority = 10;
    int8_t early = 0, late = 0;
    int16_t speedA = 0, turn = 0;
    uint8_t fast = 0;                            // 24: the damage of an attack
    uint8_t stun = 0, reaction = 0, comboIndex = 0;  // 25-27
    std::string trigger0, trigger1;              // 28, 36: trigger 1 is the move's sound
    int8_t delay0 = 0, delay1 = 0;               // 44, 45: delay 1 is the sound's volume
    uint8_t effect = 0;                          // 46: hit effect
    int8_t shotType = 0;                         // 48
    int16_t playSpeed = 4096, decay = 0, speedB = 0, limit = 0;
    int16_t launchSpeed = 0, launchAngle = 0;    // 58, 60
    int32_t behaviour = 0;
};

Bytes MoveBytes(const MoveSpec& m);

struct AnimSetSpec {
    uint16_t boneCount = 0;
    std::vector<AnimSpec> anims;
    std::vector<MoveSpec> moves;
};

struct AnimSetFiles {
    Bytes set;  // the file: 4 unread bytes, then the set
    HuffCode huff;
};

// Encodes the poses: frame 0 a key frame, frame 1 the first delta (the
// velocity), later frames second-order deltas. Bone values must be even;
// a key frame's bones lie in 0..4094. Extra symbols are given counts so
// that some codes are longer than 8 bits.
AnimSetFiles WriteAnimSet(const AnimSetSpec& spec, int fillerSymbols = 300);
// The set encoded with another set's code, so that both decode with the one
// table the game loads; an empty set when the code lacks a symbol it needs.
AnimSetFiles WriteAnimSet(const AnimSetSpec& spec, const HuffCode& code);
