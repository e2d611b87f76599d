#include "support/effect_files.h"

Bytes EffectElement(int kind, int byte1)
{
    Bytes e(kEffectElementBytes, 0);
    e[0] = (uint8_t)kind;
    e[1] = (uint8_t)byte1;
    return e;
}

Bytes WriteEffectFile(const std::vector<Bytes>& elements, std::optional<uint32_t> count)
{
    ByteWriter w;
    w.u32(count ? *count : (uint32_t)elements.size());
    for (const Bytes& e : elements) {
        Bytes fixed = e;
        fixed.resize(kEffectElementBytes, 0);
        w.bytes(fixed);
    }
    return w.out;
}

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
    ByteWriter w;
    w.u8((uint8_t)f.rng).u8(f.rad).u8(f.len).u8(f.wid);
    for (int8_t v : {f.muzzle, f.bullet, f.hit, f.remove, f.die, f.spr})
        w.u8((uint8_t)v);
    w.text(f.fireSound, 8).text(f.hitSound, 8);
    w.u8((uint8_t)f.spd).u8(f.rct).u8(f.dmg).u8(f.fxr).u16(f.flags).u8(f.colour).u8(0);
    return w.out;
}
