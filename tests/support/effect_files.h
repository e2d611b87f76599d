// Writers of the effect definition files, the particle table and the
// projectile table.
#pragma once

#include "support/bytes.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

constexpr int kEffectElementBytes = 52;

// A 52-byte element with the kind and byte 1 set; fill the rest with
// PutU16/PutU32 at the offsets of its kind.
Bytes EffectElement(int kind, int byte1);
typedef std::array<int16_t, 3> Short3;

// Elements by field name; what is not given is 0 (a sprite shows at
// brightness 128 and scale 1.0 unless told otherwise).
struct SpriteFields {
    int kind = 1;
    int material = 0;
    int16_t delay = 0;
    Short3 velocity{};
    int16_t colour = 0;
    Short3 acceleration{};
    int16_t brightness = 128, brightnessRate = 0, brightnessAccel = 0, brightnessLimit = 0;
    int16_t scale = 4096, scaleRate = 0, scaleAccel = 0, scaleLimit = 0;
    int16_t rotation = 0, rotationSpeed = 0;
    Short3 offset{};
    uint32_t flags = 0;
};
Bytes SpriteElement(const SpriteFields& f);

struct EmbedFields {
    int definition = 0;
    int16_t delay = 0;
    Short3 rotation{};
    int16_t repeat = 0, interval = 0;
    Short3 offset{};
    uint32_t flags = 0;
};
Bytes EmbedElement(const EmbedFields& f);

struct RingTrackFields {
    int16_t value = 0;
    int8_t speed = 0, accel = 0;
    int16_t max = 0;
};
struct RingFields {
    int material = 0;
    RingTrackFields brightness, innerRadius, outerRadius, innerHeight, outerHeight;
    Short3 angles{};
    int16_t flags = 0;
    int colour = 0;
    int8_t spin = 0;
    int ratio = 0;
    uint32_t life = 0;
    int mode = 0;
};
Bytes RingElement(const RingFields& f);

Bytes ParticlesElement(int record, int16_t delay, int16_t location, int16_t follow);

// A 34-byte projectile type.
struct ProjectileFields {
    int8_t rng = 0;
    uint8_t rad = 0, len = 0, wid = 0;
    int8_t muzzle = -1, bullet = -1, hit = -1, remove = -1, die = -1, spr = -1;
    std::string fireSound, hitSound;
    int8_t spd = 0;
    uint8_t rct = 0, dmg = 0, fxr = 0;
    uint16_t flags = 0;
    uint8_t colour = 0;
};
Bytes ProjectileTypeRecord(const ProjectileFields& f);

// Without a count, the number of elements given.
Bytes WriteEffectFile(const std::vector<Bytes>& elements, std::optional<uint32_t> count = std::nullopt);
// records of 48 (particles) or 34 (projectiles) bytes, concatenated.
Bytes WriteRecordTable(const std::vector<Bytes>& records, size_t recordBytes);

// The 32 sample projectile types: bolts with a muzzle flash and a hit
// spark, the blasters' and blasts' types bursting over an area.
Bytes SampleProjectileTable();

// The sample set of definitions 0..83, by number modulo 4: a burst of
// sparks, a shock ring with a flash, a dome that brightens and fades, and
// a repeating embed of the burst before it (jittered) with a streak.
std::vector<Bytes> SampleEffectDefinitions();
// 32 particle records within the editor's ranges.
Bytes SampleParticleTable();
// effects/f0.eff .. f83.eff, effects/particle.prt, effects/project.eff and the 50 effect
// textures in effects/tga/ (each its number on a coloured disc, small at
// an edge on the HUD's panel and counter pictures) under
// resDir; false when a file cannot be written.
bool WriteEffectTree(const std::string& resDir);
