/*
 * Loads the effect definitions and the projectile and particle tables as raw bytes, makes the
 * effect materials, and decodes single records on request. A definition stays in memory as its
 * file image with a checked element count; filesys_EffectElements hands out the bytes behind the
 * count, and the effect_Read functions copy them field by field, so the structs need not match the
 * file's layout. filesys_LoadEffects must run first, because until then the definition count is 0
 * and every lookup answers null.
 */
#include "effects.h"

#include "filesys.h"
#include "host/texture.h"
#include "host/texture2d.h"
#include "le.h"
#include "memory.h"
#include "wHook.h"
#include "win32/IO.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

MaterialHandle filesys_EffectMaterials[EFFECT_MATERIAL_COUNT];
MaterialHandle filesys_PlainEffectMaterials[2];
EffectDefinition filesys_EffectTable[EFFECT_FILE_COUNT];
int32_t filesys_EffectCount = 0;
uint8_t filesys_ParticleTable[PARTICLE_RECORDS * PARTICLE_RECORD_BYTES];
uint8_t filesys_ProjectileTable[PROJECTILE_RECORDS * PROJECTILE_RECORD_BYTES];

// The position is the material number, so the order must not change; filesys_EffectBlendMode also
// depends on it, giving blend 1 to a_meter_lights (39) through a_credit (49).
const char* const filesys_EffectMaterialNames[EFFECT_MATERIAL_COUNT] = {
    "a_pal",      "a_smokegry", "a_sabrflar2", "a_starbrst1", "a_spark",        "a_projorg",    "a_goldglw",
    "a_forcpwr6", "a_sparkles", "a_ligtng2",   "a_forcpwr5",  "a_ring3b",       "a_forcpwr4",   "a_forcpwr3",
    "a_ligtng1",  "a_sabrflar", "a_sabrlash",  "a_blnt_hit",  "a_enrgyrg",      "a_streaks",    "a_jy1",
    "a_jy2",      "a_jy3",      "a_jy4",       "a_jy5",       "a_jy6",          "a_jy8",        "a_jy9",
    "a_jy10",     "a_td_laser", "a_bd_laser",  "a_thermal",   "a_shadow",       "a_slug",       "a_slq_shld",
    "a_ring_txt", "a_lockon",   "a_lockon2",   "a_gball",     "a_meter_lights", "a_meter_main", "a_meter_bars",
    "checker",    "a_pilot",    "a_maiden",    "a_detonator", "a_bolt",         "a_battery",    "a_shield",
    "a_credit",
};

// Entry i is 256 * sqrt(1 - (i / 16)^2) cut to a whole number: i = 8 gives 221. The extra entry
// closes the last ring at height 0.
const int16_t EffectDomeProfile[EFFECT_DOME_RINGS + 1] = {256, 255, 253, 251, 247, 243, 237, 230, 221,
                                                          211, 199, 185, 169, 149, 123, 89,  0};

namespace {




// The rest of a table past a short file stays as it was.
void LoadTable(const char* name, uint8_t* table, int32_t capacity)
{
    filesys_LoadFileMax(path_Resource(name, 4), table, capacity);
}

EffectRingTrack Track(const uint8_t* p)
{
    // A track fills six bytes, which is why the ring reader's tracks start at 2, 8, 14, 20 and 26.
    return {le_S16(p), (int8_t)p[2], (int8_t)p[3], le_S16(p + 4)};
}

} // namespace

int32_t filesys_EffectBlendMode(int32_t i)
{
    return (i >= 39 && i <= 49) ? 1 : 2;
}

namespace {

// The file of effect material i, or none.
std::optional<std::string> EffectPicturePath(int32_t i)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s.tga", filesys_EffectMaterialNames[i]);
    const char* path = path_Resource(name, 2);
    // The path is copied because the next path_Resource call overwrites the shared buffer.
    return path ? std::optional<std::string>(path) : std::nullopt;
}

} // namespace

std::vector<std::string> filesys_EffectPictureFiles()
{
    std::vector<std::string> pictures;
    // A picture without a path is left out, so positions in this list need not be material
    // numbers.
    for (int32_t i = 0; i < EFFECT_MATERIAL_COUNT; i++)
        if (std::optional<std::string> path = EffectPicturePath(i))
            pictures.push_back(*path);
    return pictures;
}

void filesys_CreateEffectMaterials()
{
    // The pictures decode on other cores while the materials are made here
    // one by one.
    const TextureDecodeAhead ahead(filesys_EffectPictureFiles());
    for (int32_t i = 0; i < EFFECT_MATERIAL_COUNT; i++) {
        const std::optional<std::string> path = EffectPicturePath(i);
        // A handle is requested even without a path, so each material keeps its number.
        filesys_EffectMaterials[i] =
            host_CreateMaterialHandle(path ? path->c_str() : nullptr, 1, (uint32_t)filesys_EffectBlendMode(i));
    }
    // The index is the blend mode less one.
    filesys_PlainEffectMaterials[0] = host_CreateMaterialHandle(nullptr, 1, 1);
    filesys_PlainEffectMaterials[1] = host_CreateMaterialHandle(nullptr, 1, 2);
}

void filesys_LoadEffectTables()
{
    LoadTable("project.eff", filesys_ProjectileTable, (int32_t)sizeof filesys_ProjectileTable);
    LoadTable("particle.prt", filesys_ParticleTable, (int32_t)sizeof filesys_ParticleTable);
}

void filesys_LoadEffectDefinition(int32_t n)
{
    if (n < 0 || n >= EFFECT_FILE_COUNT)
        return;
    char file[32];
    std::snprintf(file, sizeof file, "f%d.eff", (int)n);
    EffectDefinition& d = filesys_EffectTable[n];
    // Cleared before the file is opened, so a missing file leaves a null image and count 0, not
    // the values of an earlier load.
    d = {};
    IoHandle h = 0;
    const char* path = path_Resource(file, 4);
    if (!path || !io_OpenRead(path, &h))
        return;
    int32_t size = io_GetSize(h);
    // An empty file still asks for one byte; its slot then holds an image with 0 elements, unlike
    // the null of a missing file.
    uint8_t* block = (uint8_t*)MEMORY_ALLOC(size > 0 ? size : 1, 1, 0);
    int32_t got = size > 0 ? (int32_t)io_Read(&h, block, size, 0) : 0;
    io_Close(h);
    // The count is what the file holds in whole elements, at most 16.
    int32_t count = got >= 4 ? (int32_t)le_U32(block) : 0;
    // The count in the file is only a claim and is cut to the whole elements present: 170 bytes
    // hold (170 - 4) / 52 = 3, so a claimed 5 becomes 3. A claim with the top bit set turns
    // negative and becomes 0.
    int32_t held = got >= 4 ? (got - 4) / EFFECT_ELEMENT_BYTES : 0;
    if (count < 0)
        count = 0;
    if (count > held)
        count = held;
    if (count > EFFECT_MAX_ELEMENTS)
        count = EFFECT_MAX_ELEMENTS;
    d = {block, got, count};
}

void filesys_LoadEffects()
{
    for (int32_t i = 0; i < EFFECT_FILE_COUNT; i++)
        filesys_LoadEffectDefinition(i);
    // Counts the slots, not the files found, so definition numbers keep their meaning when some
    // files are missing.
    filesys_EffectCount = EFFECT_FILE_COUNT;
    filesys_LoadEffectTables();
}

const uint8_t* filesys_EffectElements(int32_t n, int32_t* count)
{
    const EffectDefinition* d = (n >= 0 && n < filesys_EffectCount) ? &filesys_EffectTable[n] : nullptr;
    if (count)
        *count = d && d->file ? d->count : 0;
    return d && d->file ? d->file + 4 : nullptr;
}

EffectDomeRing effect_DomeRing(int32_t size, int32_t i)
{
    if (i < 0 || i >= EFFECT_DOME_RINGS)
        return {};
    // Radii grow in 16 equal steps while heights follow the profile. Size 4096 gives ring 0 radii
    // 0 to 64 and heights 1024 to 1020, and ring 15 ends at radius 1024 and height 0, so the
    // dome's radius is a quarter of the size. Each ring's outer edge is the next one's inner edge.
    // Multiplying before dividing keeps small sizes from losing their fractions early.
    return {(int16_t)(i * size * 64 / 4096), (int16_t)((i + 1) * size * 64 / 4096),
            (int16_t)(EffectDomeProfile[i] * 4 * size / 4096), (int16_t)(EffectDomeProfile[i + 1] * 4 * size / 4096)};
}

// The pointer must have a whole 52-byte element behind it, as the flags reach its last byte. The
// kind byte is copied as it stands; effect_ElementKind is what maps unknown kinds to a sprite.
EffectSprite effect_ReadSprite(const uint8_t* e)
{
    EffectSprite s{};
    s.kind = e[0];
    s.material = e[1];
    s.delay = le_S16(e + 2);
    // The three vectors lie apart, at bytes 4, 12 and 40, with the colour at 10 between the first
    // two.
    for (int k = 0; k < 3; k++) {
        s.velocity[k] = le_S16(e + 4 + 2 * k);
        s.acceleration[k] = le_S16(e + 12 + 2 * k);
        s.offset[k] = le_S16(e + 40 + 2 * k);
    }
    s.colour = le_S16(e + 10);
    s.brightness = le_S16(e + 20);
    s.brightnessRate = le_S16(e + 22);
    s.brightnessAccel = le_S16(e + 24);
    s.brightnessLimit = le_S16(e + 26);
    s.scale = le_S16(e + 28);
    s.scaleRate = le_S16(e + 30);
    s.scaleAccel = le_S16(e + 32);
    s.scaleLimit = le_S16(e + 34);
    s.rotation = le_S16(e + 36);
    s.rotationSpeed = le_S16(e + 38);
    s.flags = le_U32(e + 48);
    return s;
}

// Offset and flags lie where a sprite has them, at 40 and 48, but bytes 12 and 14 hold the repeat
// and interval here.
EffectEmbedded effect_ReadEmbedded(const uint8_t* e)
{
    EffectEmbedded s{};
    s.kind = e[0];
    s.definition = e[1];
    s.delay = le_S16(e + 2);
    for (int k = 0; k < 3; k++) {
        s.rotation[k] = le_S16(e + 4 + 2 * k);
        s.offset[k] = le_S16(e + 40 + 2 * k);
    }
    s.repeat = le_S16(e + 12);
    s.interval = le_S16(e + 14);
    s.flags = le_U32(e + 48);
    return s;
}

EffectParticles effect_ReadParticles(const uint8_t* e)
{
    // The values fill the struct by position, so reordering the fields of EffectParticles would
    // silently mix them up.
    return {e[0], e[1], le_S16(e + 2), le_S16(e + 12), le_S16(e + 14)};
}

// A ring has no delay: its first track begins at byte 2, where the other kinds keep theirs.
EffectRing effect_ReadRing(const uint8_t* e)
{
    EffectRing r{};
    r.kind = e[0];
    r.material = e[1];
    r.brightness = Track(e + 2);
    r.innerRadius = Track(e + 8);
    r.outerRadius = Track(e + 14);
    r.innerHeight = Track(e + 20);
    r.outerHeight = Track(e + 26);
    for (int k = 0; k < 3; k++)
        r.angles[k] = le_S16(e + 32 + 2 * k);
    r.flags = le_S16(e + 38);
    r.colour = e[40];
    r.spin = (int8_t)e[41];
    r.ratio = e[42];
    // Byte 43 is skipped, so the life starts at 44.
    r.life = le_U32(e + 44);
    r.mode = e[48];
    return r;
}

ParticleRecord effect_ReadParticleRecord(int32_t i)
{
    ParticleRecord r{};
    // A number outside the table gives a record of zeros, which a caller cannot tell from a stored
    // record of zeros.
    if (i < 0 || i >= PARTICLE_RECORDS)
        return r;
    const uint8_t* p = filesys_ParticleTable + i * PARTICLE_RECORD_BYTES;
    r.rate = le_S16(p);
    r.count = le_S16(p + 2);
    r.tail = le_S16(p + 4);
    r.velocityMin = (int8_t)p[6];
    r.velocityMax = (int8_t)p[7];
    // The start colour takes bytes 8 to 10 and the end colour 12 to 14; byte 11 between them is
    // the spread, read below.
    for (int k = 0; k < 3; k++) {
        r.startColour[k] = p[8 + k];
        r.endColour[k] = p[12 + k];
        r.rotation[k] = le_S16(p + 16 + 2 * k);
        r.position[k] = (int32_t)le_U32(p + 24 + 4 * k);
        r.v[k] = (int8_t)p[44 + k];
    }
    r.spread = p[11];
    r.colourSpeed = le_S16(p + 40);
    r.deathSpeed = le_S16(p + 42);
    r.call = (int8_t)p[47];
    return r;
}

ProjectileType effect_ReadProjectileType(int32_t i)
{
    ProjectileType t{};
    if (i < 0 || i >= PROJECTILE_RECORDS)
        return t;
    const uint8_t* p = filesys_ProjectileTable + i * PROJECTILE_RECORD_BYTES;
    t.rng = (int8_t)p[0];
    t.rad = p[1];
    t.len = p[2];
    t.wid = p[3];
    t.muzzle = (int8_t)p[4];
    t.bullet = (int8_t)p[5];
    t.hit = (int8_t)p[6];
    t.remove = (int8_t)p[7];
    t.die = (int8_t)p[8];
    t.spr = (int8_t)p[9];
    // Sound names are eight raw characters; one that fills all eight has no end mark, so users
    // must stop at eight.
    std::memcpy(t.fireSound, p + 10, 8);
    std::memcpy(t.hitSound, p + 18, 8);
    t.spd = (int8_t)p[26];
    t.rct = p[27];
    t.dmg = p[28];
    t.fxr = p[29];
    t.flags = le_U16(p + 30);
    t.colour = p[32];
    return t;
}
