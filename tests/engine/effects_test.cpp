/*
 * Writes small effect, projectile and particle files into a temporary directory, loads them with
 * filesys_LoadEffects and checks the decoded fields and limits. Tests build raw bytes at fixed
 * offsets, store them through Put, load, and then read back through filesys_EffectElements or the
 * effect_Read functions. The loaded tables are global, so the fixture clears the particle and
 * projectile tables and points the base path at its own directory before a test loads anything.
 */
#include "effects.h"
#include "filesys.h"
#include "memory.h"
#include "support/effect_files.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class EffectFilesTest : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override
    {
        memory_UninstallAllForTesting();
        memory_Init();
        path_SetBaseForTesting(dir.path().c_str());
        // A missing table file leaves the old contents in place, so without this a test could see
        // records from the one before.
        std::memset(filesys_ParticleTable, 0, sizeof filesys_ParticleTable);
        std::memset(filesys_ProjectileTable, 0, sizeof filesys_ProjectileTable);
    }
    // Runs before the member dir is destroyed, so the base path does not outlast the directory it
    // names.
    void TearDown() override { path_SetBaseForTesting(nullptr); }
    void Put(const std::string& name, const Bytes& b) const { dir.write("res/effects/" + name, b.data(), b.size()); }
};

TEST(EffectMaterialTest, BlendModes)
{
    struct Case {
        int index, blend;
    } cases[] = {{0, 2}, {38, 2}, {39, 1}, {44, 1}, {49, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(filesys_EffectBlendMode(c.index), c.blend) << c.index;
}

TEST_F(EffectFilesTest, ElementsReadFieldByField)
{
    // An element is 52 bytes, and the values go in at their file offsets. Negative and extreme
    // values show the sign and width of a field: the velocity's three 16-bit parts at 4, 6 and 8
    // must come back as 100, -32768 and 7.
    Bytes sprite = EffectElement(EFFECT_SPRITE, 49);
    PutU16(sprite, 2, (uint16_t)-12);
    PutU16(sprite, 4, 100);
    PutU16(sprite, 6, (uint16_t)-32768);
    PutU16(sprite, 8, 7);
    PutU16(sprite, 10, 191);
    PutU16(sprite, 16, (uint16_t)-512);
    PutU16(sprite, 26, (uint16_t)-255);
    PutU16(sprite, 28, 16384);
    PutU16(sprite, 38, 2048);
    PutU16(sprite, 44, (uint16_t)-256);
    PutU32(sprite, 48, 0x1F3);
    Bytes embedded = EffectElement(EFFECT_EMBEDDED, 83);
    PutU16(embedded, 2, 30);
    PutU16(embedded, 4, 4096);
    PutU16(embedded, 12, 5);
    PutU16(embedded, 14, 2);
    PutU16(embedded, 42, (uint16_t)-512);
    PutU32(embedded, 48, 4);
    Bytes ring = EffectElement(EFFECT_RING, 50);
    PutU16(ring, 2, 255);
    // An animated ring value takes six bytes: a 16-bit value, signed speed and acceleration bytes,
    // then a 16-bit maximum. Brightness starts at 2, so its speed is at 4 and its acceleration at
    // 5; the inner radius starts at 8 and has its maximum at 12.
    ring[4] = (uint8_t)-3;
    ring[5] = 2;
    PutU16(ring, 8, 3072);
    PutU16(ring, 12, (uint16_t)-3072);
    ring[17] = (uint8_t)-1;
    PutU16(ring, 30, 99);
    PutU16(ring, 36, 4096);
    PutU16(ring, 38, 0x40);
    ring[40] = 31;
    ring[41] = (uint8_t)-7;
    // 200 does not fit a signed byte, so reading it back unchanged shows that this field is
    // unsigned, unlike the spin just before it.
    ring[42] = 200;
    PutU32(ring, 44, 230400);
    ring[48] = 4;
    Bytes particles = EffectElement(EFFECT_PARTICLES, 64);
    PutU16(particles, 2, 9);
    PutU16(particles, 14, 15);
    Put("f0.eff", WriteEffectFile({sprite, embedded, ring, particles}));

    filesys_LoadEffects();
    int32_t count = 0;
    const uint8_t* e = filesys_EffectElements(0, &count);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(count, 4);

    EffectSprite s = effect_ReadSprite(e);
    EXPECT_EQ(s.kind, 1);
    EXPECT_EQ(s.material, 49);
    EXPECT_EQ(s.delay, -12);
    EXPECT_EQ(s.velocity[0], 100);
    EXPECT_EQ(s.velocity[1], -32768);
    EXPECT_EQ(s.velocity[2], 7);
    EXPECT_EQ(s.colour, 191);
    EXPECT_EQ(s.acceleration[2], -512);
    EXPECT_EQ(s.brightnessLimit, -255);
    EXPECT_EQ(s.scale, 16384);
    EXPECT_EQ(s.rotationSpeed, 2048);
    EXPECT_EQ(s.offset[2], -256);
    EXPECT_EQ(s.flags, 0x1F3u);

    // Elements follow one another without gaps, so the next three begin at 52, 104 and 156.
    EffectEmbedded m = effect_ReadEmbedded(e + 52);
    EXPECT_EQ(m.definition, 83);
    EXPECT_EQ(m.delay, 30);
    EXPECT_EQ(m.rotation[0], 4096);
    EXPECT_EQ(m.repeat, 5);
    EXPECT_EQ(m.interval, 2);
    EXPECT_EQ(m.offset[1], -512);
    EXPECT_EQ(m.flags, 4u);

    EffectRing r = effect_ReadRing(e + 104);
    EXPECT_EQ(r.material, 50);
    EXPECT_EQ(r.brightness.value, 255);
    EXPECT_EQ(r.brightness.speed, -3);
    EXPECT_EQ(r.brightness.accel, 2);
    EXPECT_EQ(r.innerRadius.value, 3072);
    EXPECT_EQ(r.innerRadius.max, -3072);
    EXPECT_EQ(r.outerRadius.accel, -1);
    EXPECT_EQ(r.outerHeight.max, 99);
    EXPECT_EQ(r.angles[2], 4096);
    EXPECT_EQ(r.flags, 0x40);
    EXPECT_EQ(r.colour, 31);
    EXPECT_EQ(r.spin, -7);
    EXPECT_EQ(r.ratio, 200);
    EXPECT_EQ(r.life, 230400u);
    EXPECT_EQ(r.mode, 4);

    EffectParticles p = effect_ReadParticles(e + 156);
    EXPECT_EQ(p.record, 64);
    EXPECT_EQ(p.delay, 9);
    EXPECT_EQ(p.follow, 15);
}

TEST_F(EffectFilesTest, CountsAreLimitedByTheFileAndTheTable)
{
    Bytes el = EffectElement(EFFECT_SPRITE, 1);
    Put("f1.eff", WriteEffectFile({}));
    Put("f2.eff", WriteEffectFile({el, el, el}, 16u));          // says 16, holds 3
    Put("f3.eff", WriteEffectFile(std::vector<Bytes>(20, el)));  // above the table
    Put("f4.eff", Bytes{1, 0});                                  // shorter than its count
    Put("f5.eff", WriteEffectFile({el}, 0x80000000u));  // negative
    Bytes partial = WriteEffectFile({el, el});
    // Two elements are declared, but 103 of their 104 bytes remain, so just one whole element
    // counts.
    partial.resize(partial.size() - 1);  // the last element is cut short
    Put("f83.eff", partial);
    Put("f84.eff", WriteEffectFile({el}));  // beyond the 84 definitions

    filesys_LoadEffects();
    EXPECT_EQ(filesys_EffectCount, 84);
    struct Case {
        int n;
        bool present;
        // A file that exists gives a pointer even when it holds no usable element, as 1, 4 and 5
        // do. A missing file or an index outside 0 to 83 gives null and a count of 0.
        int count;
    } cases[] = {{0, false, 0}, {1, true, 0}, {2, true, 3}, {3, true, 16}, {4, true, 0},
                 {5, true, 0},  {83, true, 1}, {84, false, 0}, {-1, false, 0}};
    for (const Case& c : cases) {
        // Starts at -1 so that a call which leaves the count unwritten fails the comparison.
        int32_t count = -1;
        const uint8_t* e = filesys_EffectElements(c.n, &count);
        EXPECT_EQ(e != nullptr, c.present) << c.n;
        EXPECT_EQ(count, c.count) << c.n;
    }
    // The size is that of the real file, a 4-byte count and three elements, or 160 bytes, not what
    // the declared 16 would need.
    EXPECT_EQ(filesys_EffectTable[2].size, 4 + 3 * 52);
}

TEST_F(EffectFilesTest, TablesAreReadUpToTheirCapacity)
{
    Bytes shot(34, 0);
    shot[0] = (uint8_t)-20;
    shot[4] = (uint8_t)-1;
    shot[9] = 12;
    // Fills all eight bytes of the name and leaves no terminator, which is why the check below
    // gives the length 8. The shorter "explo" is ended by the zeros around it.
    std::memcpy(&shot[10], "riflfire", 8);
    std::memcpy(&shot[18], "explo", 5);
    shot[26] = 25;
    shot[28] = 40;
    PutU16(shot, 30, 0x4108);
    shot[32] = 64;
    // Filler of 0x11 makes records recognisable: the table takes 33 of the 40, so index 32 still
    // reads 0x11 and index 33 reads zeros.
    std::vector<Bytes> shots(40, Bytes(34, 0x11));  // longer than the table
    shots[31] = shot;
    Put("project.eff", WriteRecordTable(shots, 34));

    Bytes rec(48, 0);
    PutU16(rec, 0, 8192);
    PutU16(rec, 2, 64);
    rec[6] = (uint8_t)-5;
    rec[10] = 250;
    rec[14] = 3;
    // Needs more than 16 bits, so it shows that positions are read as signed 32-bit values.
    PutU32(rec, 32, (uint32_t)-100000);
    PutU16(rec, 42, 4096);
    rec[47] = 3;
    std::vector<Bytes> recs(50, Bytes(48, 0x22));
    recs[0] = rec;
    Put("particle.prt", WriteRecordTable(recs, 48));

    filesys_LoadEffects();
    ProjectileType t = effect_ReadProjectileType(31);
    EXPECT_EQ(t.rng, -20);
    EXPECT_EQ(t.muzzle, -1);
    EXPECT_EQ(t.spr, 12);
    EXPECT_EQ(std::string(t.fireSound, 8), "riflfire");
    EXPECT_STREQ(t.hitSound, "explo");
    EXPECT_EQ(t.spd, 25);
    EXPECT_EQ(t.dmg, 40);
    EXPECT_EQ(t.flags, 0x4108);
    EXPECT_EQ(t.colour, 64);
    EXPECT_EQ(effect_ReadProjectileType(32).rad, 0x11);  // the table's last record
    EXPECT_EQ(effect_ReadProjectileType(33).rad, 0);

    ParticleRecord p = effect_ReadParticleRecord(0);
    EXPECT_EQ(p.rate, 8192);
    EXPECT_EQ(p.count, 64);
    EXPECT_EQ(p.velocityMin, -5);
    EXPECT_EQ(p.startColour[2], 250);
    EXPECT_EQ(p.endColour[2], 3);
    EXPECT_EQ(p.position[2], -100000);
    EXPECT_EQ(p.deathSpeed, 4096);
    EXPECT_EQ(p.call, 3);
    EXPECT_EQ(effect_ReadParticleRecord(31).rate, 0x2222);
}

TEST_F(EffectFilesTest, MissingTablesSetTheFlagAndStayAsTheyWere)
{
    // A byte no file supplies; finding it again proves that a failed load did not clear the table.
    filesys_ProjectileTable[0] = 0x5A;
    filesys_MissingFile = 0;
    filesys_LoadEffects();
    EXPECT_EQ(filesys_MissingFile, 1);
    EXPECT_EQ(filesys_ProjectileTable[0], 0x5A);
    // The count pointer may be null when the effect is absent.
    EXPECT_EQ(filesys_EffectElements(0, nullptr), nullptr);
}

} // namespace
