/*
 * Builds effect definitions, a particle table and a projectile table as bytes, and writes a sample
 * resource tree from them. The element builders put named fields at fixed offsets in a zeroed
 * 52-byte element; WriteEffectFile joins elements behind a count, while WriteRecordTable joins
 * records with no header. The Sample functions choose field values by index, and WriteEffectTree
 * saves their results, then draws one disc per effect material. A definition's place in the sample
 * list is its file number, and some samples embed others by that number, so the order must hold.
 */
#include "support/effect_files.h"

Bytes EffectElement(int kind, int byte1)
{
    Bytes e(kEffectElementBytes, 0);
    e[0] = (uint8_t)kind;
    e[1] = (uint8_t)byte1;
    return e;
}

// A given count goes into the header as it is, even 0, and does not change which elements are
// written, so header and body can disagree.
Bytes WriteEffectFile(const std::vector<Bytes>& elements, std::optional<uint32_t> count)
{
    ByteWriter w;
    w.u32(count ? *count : (uint32_t)elements.size());
    for (const Bytes& e : elements) {
        Bytes fixed = e;
        // Short elements are padded with zeros and long ones cut, so element i starts at 4 + 52 *
        // i.
        fixed.resize(kEffectElementBytes, 0);
        w.bytes(fixed);
    }
    return w.out;
}

// No count is stored: record i starts at i * recordBytes, which is why each record is first
// brought to the exact length.
Bytes WriteRecordTable(const std::vector<Bytes>& records, size_t recordBytes)
{
    ByteWriter w;
    for (const Bytes& r : records) {
        Bytes fixed = r;
        fixed.resize(recordBytes, 0);
        w.bytes(fixed);
    }
    return w.out;
}

namespace {

void Put3(Bytes& e, size_t o, const Short3& v)
{
    for (size_t k = 0; k < 3; k++)
        PutU16(e, o + 2 * k, (uint16_t)v[k]);
}

// A track takes six bytes: value at 0, speed at 2, accel at 3 and max at 4. RingElement therefore
// steps its tracks by 6.
void PutTrack(Bytes& e, size_t o, const RingTrackFields& t)
{
    PutU16(e, o, (uint16_t)t.value);
    e[o + 2] = (uint8_t)t.speed;
    e[o + 3] = (uint8_t)t.accel;
    PutU16(e, o + 4, (uint16_t)t.max);
}

} // namespace

Bytes SpriteElement(const SpriteFields& f)
{
    Bytes e = EffectElement(f.kind, f.material);
    PutU16(e, 2, (uint16_t)f.delay);
    Put3(e, 4, f.velocity);
    PutU16(e, 10, (uint16_t)f.colour);
    Put3(e, 12, f.acceleration);
    // The order of this list is the byte layout: brightness at 20, scale at 28, rotation at 36 and
    // rotationSpeed at 38, ending where offset begins at 40. A field inserted here moves those
    // after it.
    const int16_t words[] = {f.brightness, f.brightnessRate, f.brightnessAccel, f.brightnessLimit,
                             f.scale,      f.scaleRate,      f.scaleAccel,      f.scaleLimit,
                             f.rotation,   f.rotationSpeed};
    for (size_t i = 0; i < sizeof words / sizeof words[0]; i++)
        PutU16(e, 20 + 2 * i, (uint16_t)words[i]);
    Put3(e, 40, f.offset);
    PutU32(e, 48, f.flags);
    return e;
}

Bytes EmbedElement(const EmbedFields& f)
{
    Bytes e = EffectElement(3, f.definition);
    PutU16(e, 2, (uint16_t)f.delay);
    Put3(e, 4, f.rotation);
    PutU16(e, 12, (uint16_t)f.repeat);
    PutU16(e, 14, (uint16_t)f.interval);
    Put3(e, 40, f.offset);
    PutU32(e, 48, f.flags);
    return e;
}

Bytes RingElement(const RingFields& f)
{
    Bytes e = EffectElement(4, f.material);
    PutTrack(e, 2, f.brightness);
    PutTrack(e, 8, f.innerRadius);
    PutTrack(e, 14, f.outerRadius);
    PutTrack(e, 20, f.innerHeight);
    PutTrack(e, 26, f.outerHeight);
    Put3(e, 32, f.angles);
    PutU16(e, 38, (uint16_t)f.flags);
    e[40] = (uint8_t)f.colour;
    e[41] = (uint8_t)f.spin;
    e[42] = (uint8_t)f.ratio;
    PutU32(e, 44, f.life);
    e[48] = (uint8_t)f.mode;
    return e;
}

Bytes ParticlesElement(int record, int16_t delay, int16_t location, int16_t follow)
{
    Bytes e = EffectElement(2, record);
    PutU16(e, 2, (uint16_t)delay);
    PutU16(e, 12, (uint16_t)location);
    PutU16(e, 14, (uint16_t)follow);
    return e;
}

Bytes ProjectileTypeRecord(const ProjectileFields& f)
{
    // Fields are appended, not placed by offset, so the order of these calls is the layout: 4
    // bytes, 6 signed bytes, two names of 8, then 8 bytes, 34 in all.
    ByteWriter w;
    w.u8((uint8_t)f.rng).u8(f.rad).u8(f.len).u8(f.wid);
    for (int8_t v : {f.muzzle, f.bullet, f.hit, f.remove, f.die, f.spr})
        w.u8((uint8_t)v);
    w.text(f.fireSound, 8).text(f.hitSound, 8);
    w.u8((uint8_t)f.spd).u8(f.rct).u8(f.dmg).u8(f.fxr).u16(f.flags).u8(f.colour).u8(0);
    return w.out;
}

#include "effects.h"
#include "support/debugfont.h"
#include "support/images.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

// Six sprites 60 degrees apart in the x and z plane: k = 0 gets velocity (24, 20, 0) and k = 3
// gets (-24, 20, 0). The casts drop fractions, so 24 * sin(60) = 20.78 becomes 20. Rotation speed
// runs from -192 at k = 0 to 128 at k = 5.
Bytes Burst(int n)
{
    std::vector<Bytes> sparks;
    for (int k = 0; k < 6; k++) {
        const double a = k * 3.14159265358979 / 3.0;
        sparks.push_back(SpriteElement({.material = n % EFFECT_MATERIAL_COUNT,
                                        .velocity = {(int16_t)(24 * std::cos(a)), 20, (int16_t)(24 * std::sin(a))},
                                        .colour = (int16_t)(n % 32),
                                        .acceleration = {0, -3, 0},
                                        .brightness = 255,
                                        .brightnessRate = -8,
                                        .brightnessLimit = -1,
                                        .scale = 2048,
                                        .scaleRate = -16,
                                        .rotationSpeed = (int16_t)(64 * (k - 3)),
                                        .offset = {0, 32, 0},
                                        .flags = k % 2 ? SPRITE_FLPB : 0u}));
    }
    return WriteEffectFile(sparks);
}

Bytes Flash(int n)
{
    return SpriteElement({.material = n % EFFECT_MATERIAL_COUNT,
                          .colour = 8,
                          .brightness = 255,
                          .brightnessRate = -32,
                          .brightnessLimit = -1,
                          .scale = 4096,
                          .scaleRate = 2048,
                          .offset = {0, 48, 0}});
}

Bytes Shock(int n)
{
    return WriteEffectFile({RingElement({.material = n % EFFECT_MATERIAL_COUNT,
                                         .brightness = {200, -3, 0, 0},
                                         .innerRadius = {16, 12, 0, 0},
                                         .outerRadius = {48, 16, 0, 0},
                                         .colour = n % 32,
                                         .spin = 16,
                                         .life = 60 * 256}),
                            Flash(n)});
}

Bytes Dome(int n)
{
    return WriteEffectFile({RingElement({.material = n % EFFECT_MATERIAL_COUNT,
                                         .brightness = {0, 6, 0, 160},
                                         .innerRadius = {1024, 2, 0, 0},
                                         .outerRadius = {0, 2, 0, 0},
                                         .flags = RING_DOME | RING_BOUNCE_BRIGHTNESS,
                                         .colour = n % 32,
                                         .life = 80 * 256})});
}

// Needs n of 3 or more. SampleEffectDefinitions calls it when n % 4 is 3, so n - 3 is a multiple
// of 4 and names a Burst: 7 embeds 4. Changing the order there changes what is embedded here.
Bytes Repeating(int n)
{
    return WriteEffectFile({EmbedElement({.definition = n - 3,
                                          .delay = 1,
                                          .repeat = 3,
                                          .interval = 6,
                                          .offset = {128, 64, 128},
                                          .flags = EMBED_RNDP}),
                            SpriteElement({.material = n % EFFECT_MATERIAL_COUNT,
                                           .colour = (int16_t)(n % 32),
                                           .brightness = 255,
                                           .brightnessRate = -16,
                                           .brightnessLimit = -1,
                                           .flags = SPRITE_SHRD})});
}

// The disc's colour: round the hue circle by index.
void DiscColour(int i, uint8_t rgb[3])
{
    // For i below the material count, h runs from 0 to just under 6; its whole part picks the
    // sector, and f or q moves the one changing channel. With 50 materials, i = 25 gives h = 3, f
    // = 0 and q = 1, so the colour is (80, 255, 255).
    const double h = i * 6.0 / EFFECT_MATERIAL_COUNT;
    const int sector = (int)h % 6;
    const double f = h - std::floor(h);
    const double q = 1.0 - f;
    const double table[6][3] = {{1, f, 0}, {q, 1, 0}, {0, 1, f}, {0, q, 1}, {f, 0, 1}, {1, 0, q}};
    for (int k = 0; k < 3; k++)
        rgb[k] = (uint8_t)(80 + 175 * table[sector][k]);
}

// Where a disc's number sits: in its middle, or small at its top or bottom
// edge on the HUD's pictures, clear of the values the HUD prints over them
// (the counter's count right of the middle, the panel's score along its
// top and bars across its middle).
enum class LabelSpot { Middle, Top, Bottom };

// The numbers index filesys_EffectMaterialNames, as WriteEffectTree uses the same i for both, so
// they must follow when that list is reordered.
LabelSpot DiscLabelSpot(int material)
{
    switch (material) {
    case 40: // the score panel
        return LabelSpot::Bottom;
    case 43: // the level counter
    case 44: // the capital's counter
        return LabelSpot::Top;
    default:
        return LabelSpot::Middle;
    }
}

// A null font, or text that fails to render, still gives a disc, only without its number.
TestImage Disc(int i, TTF_Font* font, LabelSpot spot)
{
    constexpr int kSize = 64;
    TestImage image(kSize, kSize);
    uint8_t rgb[3];
    DiscColour(i, rgb);
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++) {
            // Distance of the pixel's middle from the image's centre, in radii: 1 at the rim, more
            // in the corners. The half pixel keeps the disc symmetric.
            const double d = std::hypot(x + 0.5 - kSize / 2.0, y + 0.5 - kSize / 2.0) / (kSize / 2.0);
            uint8_t* p = image.at(y, x);
            const double light = d < 1.0 ? 1.0 - 0.5 * d : 0.0;
            for (int k = 0; k < 3; k++)
                p[k] = (uint8_t)(rgb[k] * light);
            // Opaque up to 0.9, then a linear fade that softens the edge: 0.95 gives about half
            // alpha.
            p[3] = d < 0.9 ? 255 : d < 1.0 ? (uint8_t)(255 * (1.0 - d) / 0.1) : 0;
        }
    if (!font)
        return image;
    const std::string text = std::to_string(i);
    SDL_Surface* rendered = TTF_RenderText_Blended(font, text.c_str(), SDL_Color{0, 0, 0, 255});
    // On a little-endian machine this format lies in memory as R, G, B, A, so alpha is byte 3 of
    // each pixel, where the loop below reads it.
    SDL_Surface* glyphs = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
    if (rendered)
        SDL_FreeSurface(rendered);
    if (!glyphs)
        return image;
    SDL_LockSurface(glyphs);
    const int ox = (kSize - glyphs->w) / 2;
    const int oy = spot == LabelSpot::Top      ? 0
                   : spot == LabelSpot::Bottom ? kSize - glyphs->h
                                               : (kSize - glyphs->h) / 2;
    for (int y = 0; y < glyphs->h; y++)
        for (int x = 0; x < glyphs->w; x++) {
            const int r = oy + y, c = ox + x;
            // A label larger than the image gives negative offsets, so its overhang is skipped
            // here.
            if (r < 0 || r >= kSize || c < 0 || c >= kSize)
                continue;
            const uint8_t a = static_cast<const uint8_t*>(glyphs->pixels)[(size_t)y * glyphs->pitch + (size_t)x * 4 + 3];
            uint8_t* p = image.at(r, c);
            for (int k = 0; k < 3; k++)
                p[k] = (uint8_t)(p[k] * (255 - a) / 255);
            // The greater alpha keeps the digits opaque where they reach past the disc, which is
            // narrow at the top and bottom.
            p[3] = std::max(p[3], a);
        }
    SDL_UnlockSurface(glyphs);
    SDL_FreeSurface(glyphs);
    return image;
}

bool WriteFile(const std::string& path, const Bytes& b)
{
    // The error code only stops the call from throwing; if the folder is lacking, the stream fails
    // to open and the result is false.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)b.data(), (std::streamsize)b.size());
    return (bool)out;
}

} // namespace

std::vector<Bytes> SampleEffectDefinitions()
{
    std::vector<Bytes> out;
    // n is both the file number and the selector of the pattern, so each pass must push exactly
    // one definition.
    for (int n = 0; n < EFFECT_FILE_COUNT; n++) {
        switch (n % 4) {
        case 0:
            out.push_back(Burst(n));
            break;
        case 1:
            out.push_back(Shock(n));
            break;
        case 2:
            out.push_back(Dome(n));
            break;
        default:
            out.push_back(Repeating(n));
            break;
        }
    }
    return out;
}

Bytes SampleParticleTable()
{
    std::vector<Bytes> records;
    for (int i = 0; i < PARTICLE_RECORDS; i++) {
        Bytes r(PARTICLE_RECORD_BYTES, 0);
        // The formulas fit 32 records: at i = 31 the death speed is 4096 - 3968 = 128, and one
        // record more would bring it to 0.
        PutU16(r, 0, (uint16_t)(32 + 256 * i));  // rate
        PutU16(r, 2, (uint16_t)(1 + 2 * i));     // count
        PutU16(r, 4, (uint16_t)(i & 1));         // tail
        r[6] = (uint8_t)(int8_t)(-8 - i % 8);
        r[7] = (uint8_t)(16 + i);
        uint8_t rgb[3];
        DiscColour(i, rgb);
        for (int k = 0; k < 3; k++) {
            r[8 + k] = rgb[k];
            r[12 + k] = (uint8_t)(rgb[k] / 4);
        }
        r[11] = (uint8_t)(i % 9);                  // spread
        PutU16(r, 40, (uint16_t)(32 + 128 * i));   // colour speed
        PutU16(r, 42, (uint16_t)(4096 - 128 * i)); // death speed
        r[44] = (uint8_t)i;
        r[47] = (uint8_t)(i % 4);                  // call
        records.push_back(r);
    }
    return WriteRecordTable(records, PARTICLE_RECORD_BYTES);
}

Bytes SampleProjectileTable()
{
    std::vector<Bytes> types;
    for (int t = 0; t < 32; t++) {
        // A fresh set of fields for each type, so what a case below changes does not carry over to
        // the next.
        ProjectileFields f;
        f.rng = 40;
        f.rad = 24;
        f.len = 96;
        f.wid = 8;
        f.muzzle = 1;
        f.hit = 0;
        f.remove = 0;
        f.die = 1;
        f.spr = 4;  // the spark material
        f.spd = 48;
        f.dmg = 10;
        f.fxr = 4;
        f.bullet = 0;
        f.colour = (uint8_t)(t % 32);
        switch (t) {
        case 5:  // the thrown push homes on its target
        case 16:
            f.flags = 0x100;
            break;
        case 6:  // blasts that burst where they land
        case 9:
        case 24:
            f.flags = 0x40 | 0x1;
            f.fireSound = "pozzlasr";
            break;
        case 11:  // standing body blasts
        case 14:
        case 25:
            f.rng = 2;
            f.spd = 0;
            f.rad = 64;
            f.flags = 0x40 | 0x1 | 0x4;
            break;
        case 23:  // a lobbed grenade
            f.flags = 0x2 | 0x80 | 0x40;
            break;
        case 27:  // the destroyers' bolt bursts where it strikes, over the foes about
            f.rad = 32;
            f.flags = 0x40 | 0x1;
            break;
        default:
            break;
        }
        types.push_back(ProjectileTypeRecord(f));
    }
    return WriteRecordTable(types, PROJECTILE_RECORD_BYTES);
}

// Carries on after a failed write and reports it at the end. Only a failed TTF_Init returns early,
// after the definitions and both tables have been tried but before any texture.
bool WriteEffectTree(const std::string& resDir)
{
    bool ok = true;
    const std::vector<Bytes> defs = SampleEffectDefinitions();
    for (size_t n = 0; n < defs.size(); n++)
        ok &= WriteFile(resDir + "/effects/f" + std::to_string(n) + ".eff", defs[n]);
    ok &= WriteFile(resDir + "/effects/particle.prt", SampleParticleTable());
    ok &= WriteFile(resDir + "/effects/project.eff", SampleProjectileTable());
    // Remembers whether this call starts SDL_ttf, so that a session the caller already had is left
    // running.
    const bool started = TTF_WasInit() == 0;
    if (started && TTF_Init() != 0)
        return false;
    // Either font may be null; Disc then leaves the number out, and the loop at the end turns the
    // result false.
    TTF_Font* font = TTF_OpenFont(kNotoSansPath, 26);
    TTF_Font* small = TTF_OpenFont(kNotoSansPath, 11);
    for (int i = 0; i < EFFECT_MATERIAL_COUNT; i++) {
        const std::string path = resDir + "/effects/tga/" + filesys_EffectMaterialNames[i] + ".tga";
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        const LabelSpot spot = DiscLabelSpot(i);
        ok &= WriteTga(path, Disc(i, spot == LabelSpot::Middle ? font : small, spot));
    }
    // Fonts must be closed before TTF_Quit.
    for (TTF_Font* f : {font, small})
        if (f)
            TTF_CloseFont(f);
        else
            ok = false;
    if (started)
        TTF_Quit();
    return ok;
}
