// The effect drawing primitives as the calls they make: glow segments and
// their quads, bolts, seeded lightning, beams, water cells, rings, and the
// old particle system.
#include "frontend/effect_draw.h"

#include "effects.h"
#include "frontend/front.h"
#include "game.h"
#include "host/texture.h"
#include "maths.h"
#include "matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// One recorded begin, vertices, end sequence. The count is kept as passed, even if it were above
// the four vertices that fit.
struct Primitive {
    MaterialHandle material;
    int32_t count;
    Vertex v[4];
};
// One glow segment as requested, before it is broken into quads.
struct GlowCall {
    FixedVec3 a, b;
    int32_t width;
    uint32_t colour;
};

// The recorders are free functions without a context argument, so their results live in globals.
// SetUp clears both lists; g_open needs no clearing because RecordBegin overwrites it.
std::vector<Primitive> g_primitives;
Primitive g_open;
std::vector<GlowCall> g_glows;

// The empty braces zero all four vertices, so a vertex the drawing code never sets reads as zero
// and not as one left from the previous primitive.
void RecordBegin(int32_t count, MaterialHandle m) { g_open = Primitive{m, count, {}}; }
void RecordVertex(int32_t i, float x, float y, float z, uint32_t colour, float u, float v)
{
    // Indices outside the array are dropped to keep the recorder from writing past v.
    if (i >= 0 && i < 4)
        g_open.v[i] = Vertex{x, y, z, colour, u, v};
}
void RecordEnd() { g_primitives.push_back(g_open); }
void RecordGlow(const FixedVec3* a, const FixedVec3* b, int32_t width, uint32_t colour)
{
    // The end points are copied by value, since the caller may reuse or discard its vectors after
    // the call.
    g_glows.push_back(GlowCall{*a, *b, width, colour});
}

// Compares positions exactly and ignores colour and texture coordinates, so shared corners must
// come out with identical floats.
bool SameVertex(const Vertex& a, const Vertex& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Fixture that swaps the drawing hooks for recorders and the effect materials for its own slots.
// Tests call a primitive and inspect g_primitives, or g_glows after RecordGlows. The slots are
// members, so TearDown has to take their addresses out of the globals before the fixture is
// destroyed.
class EffectPrimitivesTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_primitives.clear();
        g_glows.clear();
        // The real effect_DrawGlowSegment stays in the last hook, so by default glow segments
        // reach the recorders as primitives.
        effect_DrawHooks = {RecordBegin, RecordVertex, RecordEnd, effect_DrawGlowSegment};
        // An identity view makes recorded vertices comparable with the coordinates passed in.
        util_IdentityMatrix(&ViewRegisters);
        // The order here must match the indices used in TearDown.
        saved = {effect_GlowMaterialB, effect_WaterMaterialB, effect_BeamMaterial, filesys_EffectMaterials[7],
                 filesys_PlainEffectMaterials[1], FrontImageTable[249]};
        effect_GlowMaterialB = &glow;
        effect_WaterMaterialB = &water;
        effect_BeamMaterial = &beam;
        filesys_EffectMaterials[7] = &ring;
        filesys_PlainEffectMaterials[1] = &plain;
        FrontImageTable[249] = nullptr;
        GameClock = 0;
        // A fixed seed gives tests that do not seed for themselves the same random numbers on
        // every run.
        math_SeedRand(1);
    }
    void TearDown() override
    {
        effect_DrawHooks = effect_HostDrawHooks;
        effect_GlowMaterialB = saved[0];
        effect_WaterMaterialB = saved[1];
        effect_BeamMaterial = saved[2];
        filesys_EffectMaterials[7] = saved[3];
        filesys_PlainEffectMaterials[1] = saved[4];
        FrontImageTable[249] = saved[5];
        // Frees emitters a failed test may have left, so the next test starts with an empty list.
        effect_FreeOldParticles();
    }
    // Call this before drawing in tests of bolts, lightning or particles. Segments are then logged
    // whole in g_glows and add nothing to g_primitives.
    void RecordGlows() { effect_DrawHooks.glowSegment = RecordGlow; }

    // SetUp installs all of these except front, which the gradient ring test puts in the image
    // table itself.
    MaterialSlot glow{}, water{}, beam{}, ring{}, plain{}, front{};
    std::vector<MaterialHandle> saved;
};

TEST_F(EffectPrimitivesTest, GlowSegmentsAreSixQuadsInsideTheirCapsule)
{
    struct Case {
        const char* what;
        FixedVec3 a, b;
        int32_t width;
    } cases[] = {
        {"along x", {0, 0, 1000, 0}, {100, 0, 1000, 0}, 10},
        {"zero length", {50, 20, 800, 0}, {50, 20, 800, 0}, 16},
        {"receding", {0, 0, 500, 0}, {0, 100, 1500, 0}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_primitives.clear();
        effect_DrawGlowSegment(&c.a, &c.b, c.width, 0x80ff4020);
        // Fatal, because the quad at index 2 is read further down.
        ASSERT_EQ(g_primitives.size(), 6u);
        const float w = (float)c.width;
        for (const Primitive& p : g_primitives) {
            EXPECT_EQ(p.material, &glow);
            EXPECT_EQ(p.count, 4);
            for (const Vertex& v : p.v) {
                EXPECT_EQ(v.colour, 0x80ff4020u);
                // The bounds are the box around both end points, widened by the width. For the
                // first case x runs from -10 to 110 and y from -10 to 10, with 0.01 for float
                // rounding.
                EXPECT_GE(v.x, std::min(c.a.x, c.b.x) - w - 0.01f);
                EXPECT_LE(v.x, std::max(c.a.x, c.b.x) + w + 0.01f);
                EXPECT_GE(v.y, std::min(c.a.y, c.b.y) - w - 0.01f);
                EXPECT_LE(v.y, std::max(c.a.y, c.b.y) + w + 0.01f);
                // Each end keeps its own depth.
                EXPECT_TRUE(std::fabs(v.z - c.a.z) < 0.01f || std::fabs(v.z - c.b.z) < 0.01f) << v.z;
                // Holds for the zero length case alone. With no direction on screen there is no
                // side to widen towards, so the vertices must collapse onto the point instead of
                // becoming NaN or spreading out.
                if (c.a.x == c.b.x && c.a.y == c.b.y) {
                    EXPECT_EQ(v.x, c.a.x);
                    EXPECT_EQ(v.y, c.a.y);
                }
            }
        }
        // The middle quads span a to b, their line at the glow's bright edge.
        const Primitive& middle = g_primitives[2];
        EXPECT_EQ(middle.v[0].u, 0.99f);
        EXPECT_EQ(middle.v[2].v, 0.99f);
        EXPECT_EQ(middle.v[0].v, 0.01f);
    }
    // Without its material nothing is drawn.
    g_primitives.clear();
    // TearDown puts the saved material back, so clearing it here does not reach other tests.
    effect_GlowMaterialB = nullptr;
    const FixedVec3 a{0, 0, 100, 0};
    effect_DrawGlowSegment(&a, &a, 8, 0xffffffff);
    EXPECT_TRUE(g_primitives.empty());
}

TEST_F(EffectPrimitivesTest, BoltTripleDrawsWidthsWDoubleAndHalf)
{
    RecordGlows();
    const FixedVec3 a{1, 2, 3, 0}, b{40, 50, 60, 0};
    effect_DrawBoltTriple(0x11, 0x22, 0x33, &a, &b, 99, 5);
    ASSERT_EQ(g_glows.size(), 3u);
    // For width 5 the passes are 5, 10 and 2, the half being cut off by integer division.
    const int32_t widths[3] = {5, 10, 2};
    const uint32_t colours[3] = {0x11, 0x22, 0x33};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_glows[i].width, widths[i]);
        EXPECT_EQ(g_glows[i].colour, colours[i]);
        // Every pass runs between the same two end points; just width and colour differ.
        EXPECT_EQ(g_glows[i].a.x, 1);
        EXPECT_EQ(g_glows[i].b.z, 60);
    }
}

TEST_F(EffectPrimitivesTest, LightningIsAChainOfNineSegmentsOverEightTenthsThenToTheEnd)
{
    RecordGlows();
    const FixedVec3 a{0, 100, 0, 0}, b{1000, 100, -2000, 0};
    LightningState s{};
    effect_DrawLightning(&s, &a, &b, 0, 0xffa0a0ff, 0);
    // Eight jittered steps of a tenth, then one longer segment from about eight tenths to the
    // exact end. The loop below reads index i + 1, so the count must hold first.
    ASSERT_EQ(g_glows.size(), 9u);
    EXPECT_EQ(g_glows[0].a.x, a.x);
    EXPECT_EQ(g_glows[0].a.z, a.z);
    EXPECT_EQ(g_glows[8].b.x, b.x);
    EXPECT_EQ(g_glows[8].b.z, b.z);
    // The closing segment is drawn wider than the 48 of the steps.
    EXPECT_EQ(g_glows[8].width, 56);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_glows[i].width, 48);
        EXPECT_EQ(g_glows[i].colour, 0xffa0a0ffu);
        // Each segment starts where the one before it ended, so the bolt has no gaps.
        EXPECT_EQ(g_glows[i + 1].a.x, g_glows[i].b.x);
        EXPECT_EQ(g_glows[i + 1].a.y, g_glows[i].b.y);
        // Without amplitude only the small jitter (at most 32) is left about
        // each tenth: (1000 + 9) / 10 = 100, (-2000 + 9) / 10 = -199.
        EXPECT_LE(std::abs(g_glows[i].b.x - 100 * (i + 1)), 32);
        EXPECT_LE(std::abs(g_glows[i].b.y - 100), 32);
        // The z step is negative, hence the plus sign: after the eighth step z is expected near
        // -1592 and x near 800.
        EXPECT_LE(std::abs(g_glows[i].b.z + 199 * (i + 1)), 32);
    }
    EXPECT_GE(s.phaseSpeed[0], -128);
    EXPECT_LE(s.phaseSpeed[0], 127);
}

TEST_F(EffectPrimitivesTest, SeededLightningRepeatsAndReRandomisesAboutEverySixteenCalls)
{
    RecordGlows();
    const FixedVec3 a{0, 0, 0, 0}, b{0, 1500, 0, 0};
    // Reseeds, clears the log and draws one bolt with the given state. Each run gets a fresh
    // state, so the seed is the single thing that differs between runs.
    auto run = [&](uint32_t seed, LightningState* s) {
        math_SeedRand(seed);
        g_glows.clear();
        effect_DrawLightning(s, &a, &b, 0, 0xffffffff, 40000);
        std::vector<int32_t> xs;
        for (const GlowCall& g : g_glows)
            xs.push_back(g.b.x * 65536 + g.b.z);
        // Each value packs the x and z of a segment's end into one integer, x in units of 65536,
        // so comparing two vectors compares both coordinates.
        return xs;
    };
    LightningState s1{}, s2{}, s3{};
    const std::vector<int32_t> first = run(7, &s1);
    EXPECT_EQ(run(7, &s2), first);
    EXPECT_NE(run(8, &s3), first);
    // With an amplitude the bolt leaves the line.
    int32_t widest = 0;
    for (int32_t v : first)
        widest = std::max(widest, std::abs(v / 65536));
    // Without amplitude the jitter stays within 32, as the previous test checks, so a larger
    // offset must come from the amplitude. Dividing by 65536 gets x back to within one unit.
    EXPECT_GT(widest, 32);

    math_SeedRand(3);
    LightningState s{};
    int32_t fresh = 0;
    for (int i = 0; i < 800; ++i) {
        effect_DrawLightning(&s, &a, &b, 0, 0xffffffff, 4096);
        // ready is 0 after a call that leaves the state due for new random values. At one in
        // sixteen, 800 calls give about 50, and the limits of 25 and 80 leave wide room around
        // that.
        fresh += s.ready == 0;
    }
    EXPECT_GT(fresh, 25);
    EXPECT_LT(fresh, 80);
}

TEST_F(EffectPrimitivesTest, BeamIsTheColourOnItsLineAndClearAtItsEdges)
{
    // Set to a different value first, so the 1 expected below can only come from the draw.
    beam.shade = -1;
    const FixedVec3 a{-100, 0, 1000, 0}, b{100, 0, 1000, 0};
    effect_DrawBeam(&a, &b, 20, 0xff00ff00);
    EXPECT_EQ(beam.shade, 1);
    ASSERT_EQ(g_primitives.size(), 2u);
    // Vertices 0 and 1 form the upper edge of each quad and 2 and 3 the lower. The full colour
    // sits where the two quads meet at y = 0 and fades to 0 at y = 20 and y = -20, so the width
    // argument is the reach to each side.
    const uint32_t upper[4] = {0, 0, 0xff00ff00, 0xff00ff00}, lower[4] = {0xff00ff00, 0xff00ff00, 0, 0};
    const float upperY[4] = {20, 20, 0, 0}, lowerY[4] = {0, 0, -20, -20};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_primitives[0].v[i].colour, upper[i]) << i;
        EXPECT_EQ(g_primitives[1].v[i].colour, lower[i]) << i;
        EXPECT_FLOAT_EQ(g_primitives[0].v[i].y, upperY[i]) << i;
        EXPECT_FLOAT_EQ(g_primitives[1].v[i].y, lowerY[i]) << i;
        EXPECT_EQ(g_primitives[0].v[i].u, 0.0f);
    }
    EXPECT_FLOAT_EQ(g_primitives[0].v[0].x, -100.0f);
    EXPECT_FLOAT_EQ(g_primitives[0].v[1].x, 100.0f);
}

TEST_F(EffectPrimitivesTest, WaterSkipsOnlyTheCellsBehindTheNearPlaneAndWobblesItsTexture)
{
    // Row 0 reaches from z = -100 to 156: behind the near plane.
    const int32_t origin[3] = {-384, 50, -100};
    effect_DrawWaterField(origin, 3, 2, 0x80204060, 2.0f, 100);
    // Three columns by two rows make six cells. Row 0 is skipped whole, and row 1, from z = 156 to
    // 412, leaves three.
    ASSERT_EQ(g_primitives.size(), 3u);
    static const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (size_t c = 0; c < 3; ++c) {
        const Primitive& p = g_primitives[c];
        EXPECT_EQ(p.material, &water);
        // Cells are 256 units wide: cell 2 runs from x = 128 to 384.
        EXPECT_FLOAT_EQ(p.v[0].x, -384.0f + 256.0f * (float)c);
        EXPECT_FLOAT_EQ(p.v[3].x, -128.0f + 256.0f * (float)c);
        EXPECT_FLOAT_EQ(p.v[0].z, 156.0f);
        EXPECT_FLOAT_EQ(p.v[3].z, 412.0f);
        EXPECT_FLOAT_EQ(p.v[0].y, 50.0f);
        for (int i = 0; i < 4; ++i) {
            // At game time 0 the texture lies still.
            EXPECT_EQ(p.v[i].u, uv[i][0]);
            EXPECT_EQ(p.v[i].v, uv[i][1]);
            EXPECT_EQ(p.v[i].colour, 0x80204060u);
        }
    }
    // Later it wobbles, by at most 0.05 x the amplitude.
    g_primitives.clear();
    // Any large clock value would do, as long as the wobble is not zero at all vertices.
    GameClock = 123456789;
    effect_DrawWaterField(origin, 3, 2, 0x80204060, 2.0f, 100);
    ASSERT_EQ(g_primitives.size(), 3u);
    bool moved = false;
    for (const Primitive& p : g_primitives)
        for (int i = 0; i < 4; ++i) {
            // The amplitude is 2.0, so the limit is 0.05 x 2.0 = 0.1, plus a little for float
            // rounding.
            EXPECT_LE(std::fabs(p.v[i].u - uv[i][0]), 0.1f + 1e-6f);
            EXPECT_LE(std::fabs(p.v[i].v - uv[i][1]), 0.1f + 1e-6f);
            // One shifted u is enough, because the wobble may pass through zero at single
            // vertices.
            moved = moved || p.v[i].u != uv[i][0];
        }
    EXPECT_TRUE(moved);
}

TEST_F(EffectPrimitivesTest, RingsCloseAfterSixteenSegmentsInTheirMaterial)
{
    const int32_t at[3] = {10, -20, 1000};
    const FixedVec3 flat{0, 0, 0, 0};
    effect_DrawRing(at, &flat, 100.0f, 150.0f, 0.0f, 30.0f, 0x90ffffff, 0, 7, 0, 0);
    ASSERT_EQ(g_primitives.size(), 16u);
    const Primitive& first = g_primitives[0];
    // Vertices 0 and 1 are the inner edge and 2 and 3 the outer, with 0 and 2 at the start of the
    // segment. The last segment's end must therefore equal the first one's start.
    const Primitive& last = g_primitives[15];
    // Point 16 is point 0, inner and outer.
    EXPECT_TRUE(SameVertex(last.v[1], first.v[0]));
    EXPECT_TRUE(SameVertex(last.v[3], first.v[2]));
    for (const Primitive& p : g_primitives) {
        EXPECT_EQ(p.material, &ring);
        // Distances are measured from (11, 1001), the given centre (10, 1000) moved by the one
        // unit in x and z.
        const float ri = std::hypot(p.v[0].x - 11.0f, p.v[0].z - 1001.0f);
        const float ro = std::hypot(p.v[2].x - 11.0f, p.v[2].z - 1001.0f);
        EXPECT_NEAR(ri, 100.0f, 0.01f);
        EXPECT_NEAR(ro, 150.0f, 0.01f);
        EXPECT_FLOAT_EQ(p.v[0].y, -20.0f);
        // The two height arguments are added to the centre's y separately: -20 + 0 for the inner
        // edge and -20 + 30 = 10 for the outer.
        EXPECT_FLOAT_EQ(p.v[2].y, 10.0f);
        EXPECT_EQ(p.v[1].u, 1.0f);
        EXPECT_EQ(p.v[2].v, 1.0f);
    }
    // Point 0 lies on +z, one unit off the axis in x and z.
    EXPECT_FLOAT_EQ(first.v[0].x, 11.0f);
    // 1000 plus the one unit plus the inner radius of 100.
    EXPECT_FLOAT_EQ(first.v[0].z, 1101.0f);

    for (int32_t material : {-1, 50, 255, 8}) {
        SCOPED_TRACE(material);
        // Needed because the ring drawn above left sixteen primitives in the log.
        g_primitives.clear();
        // Makes 8 an index with an empty slot, next to the indices the draw must refuse.
        filesys_EffectMaterials[8] = nullptr;
        effect_DrawRing(at, &flat, 100.0f, 150.0f, 0.0f, 30.0f, 0x90ffffff, 0, material, 0, 0);
        EXPECT_TRUE(g_primitives.empty());
    }
}

TEST_F(EffectPrimitivesTest, GradientRingsColourTheirEdgesInTheFrontEndsWhite)
{
    const int32_t at[3] = {0, 0, 600};
    const FixedVec3 flat{0, 0, 0, 0};
    for (bool frontEnd : {false, true}) {
        SCOPED_TRACE(frontEnd);
        g_primitives.clear();
        // An image in entry 249 is preferred; while it is null the plain effect material is used.
        FrontImageTable[249] = frontEnd ? &front : nullptr;
        effect_DrawGradientRing(at, &flat, 40.0f, 80.0f, 0.0f, 0.0f, 0xffff0000, 0x400000ff);
        ASSERT_EQ(g_primitives.size(), 16u);
        for (const Primitive& p : g_primitives) {
            EXPECT_EQ(p.material, frontEnd ? &front : &plain);
            // The first colour goes to the inner edge and the second to the outer, each passed on
            // unchanged with its alpha.
            EXPECT_EQ(p.v[0].colour, 0xffff0000u);
            EXPECT_EQ(p.v[1].colour, 0xffff0000u);
            EXPECT_EQ(p.v[2].colour, 0x400000ffu);
            EXPECT_EQ(p.v[3].colour, 0x400000ffu);
            EXPECT_EQ(p.v[3].u, 0.0f);
        }
    }
}

TEST_F(EffectPrimitivesTest, OldParticlesStreakAndAreFreedWhenTheirCountersRunOut)
{
    RecordGlows();
    const int16_t at[3] = {0, 0, 500};
    // The old particles take their random values from this seed, set apart from the math_SeedRand
    // call in SetUp.
    effect_OldParticleSeed = 5;
    OldParticleEmitter* e = effect_SpawnOldParticles(at, 20, 1024, 64, 0xff000000, 0xffffffff, 6, 2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->count, PARTICLES_PER_EMITTER);
    // The list was empty, so the new emitter is its head.
    EXPECT_EQ(effect_OldEmitters, e);
    for (const OldParticle& p : e->particles) {
        EXPECT_GE(p.life, 1);
        // The argument 6 is the upper limit of the random life, counted in updates.
        EXPECT_LE(p.life, 6);
    }
    int updates = 0;
    // The limit of 20 turns an emitter that is never freed into a failed check instead of an
    // endless loop. The updates free e, so it must not be read after this loop.
    while (effect_OldEmitters && updates < 20) {
        effect_UpdateOldParticles();
        effect_DrawOldParticles();
        ++updates;
    }
    EXPECT_EQ(effect_OldEmitters, nullptr);
    // The longest life is 6, and the emitter may outlast its particles by up to three updates.
    EXPECT_LE(updates, 6 + 3);
    EXPECT_FALSE(g_glows.empty());
    // The particle lists' set-up frees what is left.
    effect_SpawnOldParticles(at, 3, 0, 10, 0, 0, 4, 0);
    const MaterialHandle blob = effect_BlobMaterial;
    effect_BlobMaterial = &plain;
    effect_ParticleMaterialsMade = 1;
    effect_ParticleListsInit();
    // Put back because plain belongs to this fixture and its address must not stay in a global.
    effect_BlobMaterial = blob;
    EXPECT_EQ(effect_OldEmitters, nullptr);
}

} // namespace
