// Effect definition files, the particle table and the projectile table,
// loaded once at start-up, and the 50 effect materials their elements name.
#pragma once

#include "types.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int EFFECT_MATERIAL_COUNT = 50;
constexpr int EFFECT_FILE_COUNT = 84;
constexpr int EFFECT_MAX_ELEMENTS = 16;
constexpr int EFFECT_ELEMENT_BYTES = 52;
constexpr int PARTICLE_RECORDS = 32;
constexpr int PARTICLE_RECORD_BYTES = 48;
constexpr int PROJECTILE_RECORDS = 33;
constexpr int PROJECTILE_RECORD_BYTES = 34;

// One loaded definition: the file image as read, and the number of whole
// elements it really holds (never above 16).
struct EffectDefinition {
    const uint8_t* file;
    int32_t size;
    int32_t count;
};

extern MaterialHandle filesys_EffectMaterials[EFFECT_MATERIAL_COUNT];
extern MaterialHandle filesys_PlainEffectMaterials[2];  // blend 1, blend 2
extern const char* const filesys_EffectMaterialNames[EFFECT_MATERIAL_COUNT];
extern EffectDefinition filesys_EffectTable[EFFECT_FILE_COUNT];
extern int32_t filesys_EffectCount;
extern uint8_t filesys_ParticleTable[PARTICLE_RECORDS * PARTICLE_RECORD_BYTES];
extern uint8_t filesys_ProjectileTable[PROJECTILE_RECORDS * PROJECTILE_RECORD_BYTES];

// The picture files of the effect materials, in their order.
std::vector<std::string> filesys_EffectPictureFiles();
void filesys_CreateEffectMaterials();
// The 84 definitions, then the two tables.
void filesys_LoadEffects();
// The projectile and particle tables, read whole into their fixed tables
// (the rest of a table past a short file stays as it was).
void filesys_LoadEffectTables();
// Definition n from its file into pool 0; empty when the file is missing.
void filesys_LoadEffectDefinition(int32_t n);
// The element list of definition n (the file from byte 4) and its count;
// null and 0 for a missing definition or a number outside the table.
const uint8_t* filesys_EffectElements(int32_t n, int32_t* count);
// Blend mode of effect material i: 1 for 39 to 49, else 2.
int32_t filesys_EffectBlendMode(int32_t i);

// Element kinds.
enum : uint8_t { EFFECT_EMPTY = 0, EFFECT_SPRITE = 1, EFFECT_PARTICLES = 2, EFFECT_EMBEDDED = 3, EFFECT_RING = 4 };
// What the runtime makes of an element: every kind byte but 0, 2, 3 and 4 is
// a sprite.
inline uint8_t effect_ElementKind(const uint8_t* element)
{
    const uint8_t k = element[0];
    return (k == EFFECT_EMPTY || k == EFFECT_PARTICLES || k == EFFECT_EMBEDDED || k == EFFECT_RING) ? k
                                                                                                  : (uint8_t)EFFECT_SPRITE;
}

// Sprite element flags (the editor's labels).
constexpr uint32_t SPRITE_FLPA = 0x1;   // mirror flicker
constexpr uint32_t SPRITE_FLPB = 0x2;   // mirrored in x on alternate frames
constexpr uint32_t SPRITE_FLPC = 0x4;   // mirrored in y on alternate frames
constexpr uint32_t SPRITE_FLIK = 0x8;   // invisible on alternate frames
constexpr uint32_t SPRITE_ZZ90 = 0x10;  // laid in the horizontal plane
constexpr uint32_t SPRITE_SHRD = 0x20;  // a streak from the spawn point
constexpr uint32_t SPRITE_MODE = 0x1C0; // carried along, used by nothing
// Embedded element flags (only the delayed form takes them).
constexpr uint32_t EMBED_RNDP = 0x1;  // random offset in [-range/2, range/2]
constexpr uint32_t EMBED_FLSH = 0x2;  // an empty hook
constexpr uint32_t EMBED_SHAK = 0x4;  // camera shake 6 at each spawn
// Ring element flags.
constexpr int16_t RING_BOUNCE_BRIGHTNESS = 0x1;
constexpr int16_t RING_BOUNCE_INNER = 0x2;
constexpr int16_t RING_BOUNCE_OUTER = 0x8;
constexpr int16_t RING_DOME = 0x40;
constexpr int16_t RING_NT = 0x80;  // used by nothing
// The highest effect material an element may name.
constexpr int32_t EFFECT_MATERIAL_LAST = EFFECT_MATERIAL_COUNT - 1;

struct EffectSprite {
    uint8_t kind, material;
    int16_t delay;
    int16_t velocity[3];
    int16_t colour;
    int16_t acceleration[3];
    int16_t brightness, brightnessRate, brightnessAccel, brightnessLimit;
    int16_t scale, scaleRate, scaleAccel, scaleLimit;
    int16_t rotation, rotationSpeed;
    int16_t offset[3];
    uint32_t flags;
};

struct EffectEmbedded {
    uint8_t kind, definition;
    int16_t delay;
    int16_t rotation[3];
    int16_t repeat, interval;
    int16_t offset[3];
    uint32_t flags;
};

struct EffectParticles {
    uint8_t kind, record;
    int16_t delay, location, follow;
};

// value, speed, acceleration, maximum.
struct EffectRingTrack {
    int16_t value;
    int8_t speed, accel;
    int16_t max;
};

// A ring track's maximum of 0 or less is none.
inline bool effect_TrackHasMax(const EffectRingTrack& t)
{
    return t.max > 0;
}

struct EffectRing {
    uint8_t kind, material;
    EffectRingTrack brightness, innerRadius, outerRadius, innerHeight, outerHeight;
    int16_t angles[3];
    int16_t flags;
    uint8_t colour;
    int8_t spin;
    uint8_t ratio;
    uint32_t life;
    uint8_t mode;
};

struct ParticleRecord {
    int16_t rate, count, tail;
    int8_t velocityMin, velocityMax;
    uint8_t startColour[3], spread, endColour[3];
    int16_t rotation[3];
    int32_t position[3];
    int16_t colourSpeed, deathSpeed;
    int8_t v[3], call;
};

struct ProjectileType {
    int8_t rng;
    uint8_t rad, len, wid;
    int8_t muzzle, bullet, hit, remove, die, spr;
    char fireSound[8], hitSound[8];
    int8_t spd;
    uint8_t rct, dmg, fxr;
    uint16_t flags;
    uint8_t colour;
};

// Field-by-field readers of the 52-byte elements and the table records.
EffectSprite effect_ReadSprite(const uint8_t* element);
EffectEmbedded effect_ReadEmbedded(const uint8_t* element);
EffectParticles effect_ReadParticles(const uint8_t* element);
EffectRing effect_ReadRing(const uint8_t* element);
ParticleRecord effect_ReadParticleRecord(int32_t i);
ProjectileType effect_ReadProjectileType(int32_t i);

// A dome is 16 rings stacked on a quarter circle of radius 256.
constexpr int32_t EFFECT_DOME_RINGS = 16;
extern const int16_t EffectDomeProfile[EFFECT_DOME_RINGS + 1];
struct EffectDomeRing {
    int16_t innerRadius, outerRadius, innerHeight, outerHeight;
};
// Ring i (0..15) of a dome of size value R; divisions truncate toward zero.
EffectDomeRing effect_DomeRing(int32_t size, int32_t i);
