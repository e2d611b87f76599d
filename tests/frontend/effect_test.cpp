// The effects runtime on the small-block heap: what a spawn makes and
// returns, how sprites, spawners and rings live frame by frame, and that
// freed objects are never reached again through the records holding them.
#include "frontend/effect.h"

#include "actor.h"
#include "body.h"
#include "camera.h"
#include "collide.h"
#include "effects.h"
#include "game.h"
#include "heap.h"
#include "level.h"
#include "host/save.h"
#include "host/texture.h"
#include "levelfile.h"
#include "maths.h"
#include "matrix.h"
#include "memory.h"
#include "shot.h"
#include "support/effect_files.h"
#include "support/levelfile.h"
#include "world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

// A brace-made temporary such as P3{0, 0, 0}.v lets a call pass a three-number point without
// naming an array. The temporary lives until the end of the full expression, so a pointer kept
// from it after the call would dangle.
struct P3 {
    int32_t v[3];
};
// The same device for 16-bit triples, such as the velocity handed to effect_SpawnFloatingText.
struct S3 {
    int16_t v[3];
};

// Heap units of eight bytes that a block of this many bytes costs: the size rounded up, plus one
// unit on top. Twenty bytes give 27 / 8 = 3, plus 1, so 4 units. Asking for Units(n) * 8 - 8 bytes
// costs the same number of units as asking for n.
uint32_t Units(size_t bytes)
{
    return (uint32_t)((bytes + 7) / 8 + 1);
}

class EffectRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The heap and the lists are reset as a pair, here and again between the cases of several
        // tests: the listed records live on the heap, so a list that outlived a fresh heap would
        // lead into storage that is handed out anew.
        heap_Init();
        effect_ResetLists();
        game_Record.OptionBits = 0;
        save_Options.effectSwitches = 0;
        GameClock = 0;
        FrameParity = 0;
        // A fixed seed makes the random jitter of a test the same on each run.
        math_SeedRand(1);
        EffectSpawnRotationOn = 0;
        // FlatStreakAndCounterQuads reads a total from these angles, so they have to start at
        // zero.
        std::memset(EffectStreakAngles, 0, sizeof EffectStreakAngles);
        // Each entry starts empty although the count covers the full table, so a number that a
        // test has not defined is in range but has no elements.
        std::memset(filesys_EffectTable, 0, sizeof filesys_EffectTable);
        filesys_EffectCount = EFFECT_FILE_COUNT;
        // The pointers are copied away before the loop overwrites them, and TearDown puts them
        // back.
        std::memcpy(savedMaterials, filesys_EffectMaterials, sizeof savedMaterials);
        for (int i = 0; i < EFFECT_MATERIAL_COUNT; i++) {
            // Sizes expected by the tests rest on these 64 x 64 textures: half of one is 32, which
            // is what effect_PlaceQuad adds around its point, and 128 for a billboard at scale
            // 4096.
            slots[i] = MaterialSlot{};
            slots[i].width = 64;
            slots[i].height = 64;
            filesys_EffectMaterials[i] = &slots[i];
        }
        util_IdentityMatrix(&view);
    }
    void TearDown() override
    {
        // The table must not keep the addresses of slots, which is a member and goes when the
        // fixture does.
        std::memcpy(filesys_EffectMaterials, savedMaterials, sizeof savedMaterials);
        // The entries point into the vectors held by files, so they are emptied before those
        // vectors are destroyed.
        std::memset(filesys_EffectTable, 0, sizeof filesys_EffectTable);
    }

    // Definition n made of these elements (kept alive by the fixture).
    void Define(int n, const std::vector<Bytes>& elements)
    {
        // The bytes are stored first and the table entry is taken from the stored vector. Defining
        // the same number again replaces the vector, and the next line then refreshes the pointer.
        // Elements of a std::map stay where they are when others are added, so earlier definitions
        // remain valid.
        files[n] = WriteEffectFile(elements);
        filesys_EffectTable[n] = {files[n].data(), (int32_t)files[n].size(), (int32_t)elements.size()};
    }
    // Spawns definition n by way of the effect table, at the origin unless a point is given. The
    // returned array is the shared EffectSpawnResults, so read it before another spawn. While the
    // game is paused the result is null.
    EffectNode** Spawn(int n, const int32_t* at = nullptr, const int16_t* extra = nullptr)
    {
        static const int32_t origin[3] = {0, 0, 0};
        int32_t count = 0;
        const uint8_t* e = filesys_EffectElements(n, &count);
        return effect_Spawn(e, count, at ? at : origin, extra);
    }
    // One pass followed by the change of parity and clock, in that order. The first call therefore
    // runs at clock 0 and parity 0, and call k at (k - 1) * TICKS_PER_FRAME. A test that wants the
    // parity a pass used has to read it before calling this.
    void Frame()
    {
        effect_FrameUpdate(&view);
        FrameParity ^= 1;
        GameClock += TICKS_PER_FRAME;
    }
    // The live objects (rings apart) of the current list.
    std::vector<EffectObject*> Objects(bool sprites = false) const
    {
        // The list index is read on each call, so a result taken after a Frame comes from
        // whichever list is current then. The order is that of spawning, which is why tests can
        // use s[0] and s[1] for the first and second sprite. With sprites set, spawners and other
        // behaviours are left out.
        std::vector<EffectObject*> out;
        for (auto* n = (EffectNode*)EffectObjectLists[EffectObjectList].head; n; n = n->next)
            if (EffectObject* o = effect_AsObject(n))
                if (!sprites || o->behaviour == effect_SpriteBehaviour)
                    out.push_back(o);
        return out;
    }
    std::vector<EffectRingRecord*> Rings() const
    {
        // Rings share the list with objects. effect_AsRing gives null for a node of another sort,
        // and such nodes are skipped.
        std::vector<EffectRingRecord*> out;
        for (auto* n = (EffectNode*)EffectObjectLists[EffectObjectList].head; n; n = n->next)
            if (EffectRingRecord* r = effect_AsRing(n))
                out.push_back(r);
        return out;
    }
    size_t Quads() const
    {
        // Counts the quads still linked, including hidden ones and finished ones that the next
        // pass has yet to free.
        size_t k = 0;
        for (auto* q = (EffectQuad*)EffectQuadLists[EffectQuadList].head; q; q = q->next)
            k++;
        return k;
    }
    // Leaves `units` heap units free.
    void LeaveUnits(uint32_t units) { ASSERT_NE(heap_Alloc((HEAP_UNITS - units - 1) * 8), nullptr); }

    // Owns the bytes that filesys_EffectTable points to, so it has to last as long as the entries
    // do.
    std::map<int, Bytes> files;
    // The materials in force during a test. A test may change a size or clear a pointer, since
    // SetUp builds them afresh.
    MaterialSlot slots[EFFECT_MATERIAL_COUNT];
    MaterialHandle savedMaterials[EFFECT_MATERIAL_COUNT];
    TransformMatrix view;
};

// ---- spawning -----------------------------------------------------------------------

TEST_F(EffectRuntimeTest, SpawnResultsFollowTheElements)
{
    const Bytes sprite = SpriteElement({});
    const Bytes ring = RingElement({.life = 512});
    Define(10, {sprite});
    Define(11, {EmbedElement({.definition = 11})});                    // itself, at once
    Define(12, {EmbedElement({.definition = 13}), sprite});            // 12 -> 13 -> 12
    Define(13, {EmbedElement({.definition = 12}), sprite});
    // Result i belongs to element i, not to the i-th object made: with two kinds that make nothing
    // before a sprite, the sprite is result 2, or 0x4. Embedded definitions fill the same array.
    // In "A to B to A" the embed of 12 inside 13 is refused, then the sprites of 13 and 12 both
    // land in result 1, so two sprites give just 0x2.
    struct Case {
        const char* name;
        std::vector<Bytes> elements;
        bool paused;
        // The last case leaves room for two whole sprites and one more quad. The third sprite gets
        // its quad but no object, so it fails halfway through, and the results stop at 0x3.
        uint32_t freeUnits;  // 0: the whole heap
        uint32_t results;    // bit i: result i is set
        size_t sprites, rings;
    } cases[] = {
        {"three sprites", {sprite, sprite, sprite}, false, 0, 0x7, 3, 0},
        {"paused", {sprite, sprite, sprite}, true, 0, 0, 0, 0},
        {"kinds 0, 2 and any other", {EffectElement(0, 0), ParticlesElement(1, 0, 0, 0), SpriteElement({.kind = 9})},
         false, 0, 0x4, 1, 0},
        {"material 50 stops", {sprite, SpriteElement({.material = 50}), sprite}, false, 0, 0x1, 1, 0},
        {"ring", {ring, sprite}, false, 0, 0x3, 1, 1},
        {"embed at once, repeat 5", {EmbedElement({.definition = 10, .repeat = 5, .interval = 1})}, false, 0, 0x1,
         1, 0},
        {"self embed", {EmbedElement({.definition = 11})}, false, 0, 0, 0, 0},
        {"A to B to A", {EmbedElement({.definition = 12})}, false, 0, 0x2, 2, 0},
        {"definition 84", {EmbedElement({.definition = 84})}, false, 0, 0, 0, 0},
        {"definition 255", {EmbedElement({.definition = 255})}, false, 0, 0, 0, 0},
        {"missing definition", {EmbedElement({.definition = 40})}, false, 0, 0, 0, 0},
        {"room for two sprites", {sprite, sprite, sprite, sprite}, false,
         2 * (Units(sizeof(EffectQuad)) + Units(sizeof(EffectObject))) + Units(sizeof(EffectQuad)), 0x3, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heap_Init();
        effect_ResetLists();
        if (c.freeUnits)
            LeaveUnits(c.freeUnits);
        game_Record.OptionBits = c.paused ? OPTION_PAUSED : 0;
        const Bytes file = WriteEffectFile(c.elements);
        const int32_t at[3] = {0, 0, 0};
        // The elements begin four bytes into the file. Passing them directly keeps the case's own
        // elements out of the table, which holds just the definitions that can be embedded.
        EffectNode** r = effect_Spawn(file.data() + 4, (int32_t)c.elements.size(), at, nullptr);
        if (c.paused) {
            EXPECT_EQ(r, nullptr);
            EXPECT_TRUE(list_IsEmpty(&EffectObjectLists[0]) && list_IsEmpty(&EffectQuadLists[0]));
            continue;
        }
        ASSERT_EQ(r, EffectSpawnResults);
        uint32_t set = 0;
        // Packs the results into bits, so one comparison checks both which are set and which are
        // null.
        for (int i = 0; i < EFFECT_RESULTS; i++)
            set |= (r[i] != nullptr) << i;
        EXPECT_EQ(set, c.results);
        EXPECT_EQ(Objects(true).size(), c.sprites);
        EXPECT_EQ(Rings().size(), c.rings);
        EXPECT_EQ(Objects().size(), c.sprites);  // no spawner is left behind
    }
    game_Record.OptionBits = 0;
    heap_Init();
    effect_ResetLists();
    // A null element pointer gives null even though the count says three.
    EXPECT_EQ(effect_Spawn(nullptr, 3, P3{0, 0, 0}.v, nullptr), nullptr);
}

TEST_F(EffectRuntimeTest, AFullHeapKeepsTheQuadItCouldMakeFinished)
{
    // The filler asks for (HEAP_UNITS - units - 1) * 8 bytes and so costs HEAP_UNITS - units with
    // its extra unit. What stays free is exactly one quad, and nothing for the object that
    // effect_Alloc needs as well.
    LeaveUnits(Units(sizeof(EffectQuad)));
    EXPECT_EQ(effect_Alloc(QUAD_BILLBOARD), nullptr);
    ASSERT_EQ(Quads(), 1u);
    auto* q = (EffectQuad*)EffectQuadLists[EffectQuadList].head;
    // The quad is already linked when the object fails. Marking it finished leaves its removal to
    // the next pass.
    EXPECT_TRUE(q->flags & QUAD_FINISHED);
    Frame();
    EXPECT_EQ(Quads(), 0u);
    // The request costs the same units as the quad did. In a heap that is otherwise full, getting
    // the same address back shows that the block was freed.
    EXPECT_EQ(heap_Alloc(Units(sizeof(EffectQuad)) * 8 - 8), q);  // given back
}

TEST_F(EffectRuntimeTest, EffectsSwitchedOffMakeNothingButRings)
{
    // With this switch on, both an object with its quad and a bare quad are refused, while
    // effect_AllocParticle still succeeds. The empty quad list shows that the refused effect_Alloc
    // left nothing behind.
    save_Options.effectSwitches = 1;
    EXPECT_EQ(effect_Alloc(QUAD_BILLBOARD), nullptr);
    EXPECT_EQ(effect_AllocQuad(), nullptr);
    EXPECT_NE(effect_AllocParticle(), nullptr);
    EXPECT_TRUE(list_IsEmpty(&EffectQuadLists[0]));
}

TEST_F(EffectRuntimeTest, DelayedEmbedsFireOnTheirPassesAndRepeat)
{
    Define(20, {SpriteElement({})});
    struct Case {
        // The first firing comes on pass `delay`, and `repeat` more follow at `interval` passes.
        // Delay 3, repeat 2 and interval 3 give 3, 6 and 9. An interval of 0 acts as 1, so 2, 1, 0
        // fires on 2 and 3, and a delay of -5 fires on the first pass, as 1 does.
        int16_t delay, repeat, interval;
        std::vector<int> passes;
    } cases[] = {
        {1, 0, 0, {1}},
        {3, 2, 3, {3, 6, 9}},
        {2, 1, 0, {2, 3}},
        {-5, 0, 0, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay * 100 + c.repeat);
        heap_Init();
        effect_ResetLists();
        Define(21, {EmbedElement({.definition = 20, .delay = c.delay, .repeat = c.repeat, .interval = c.interval})});
        Spawn(21);
        ASSERT_EQ(Objects().size(), 1u);
        // A waiting spawner's index is the definition it will spawn, 20, not the definition 21
        // that it stands in.
        EXPECT_EQ(Objects()[0]->index, 20);
        std::vector<int> fired;
        size_t sprites = 0;
        // Twelve passes go beyond the last expected firing, 9, so one firing too many would show
        // up. No sprite reaches its age limit in that time, so a growing count means a firing.
        for (int pass = 1; pass <= 12; pass++) {
            Frame();
            if (Objects(true).size() > sprites)
                fired.push_back(pass);
            sprites = Objects(true).size();
        }
        EXPECT_EQ(fired, c.passes);
        EXPECT_EQ(Objects().size(), sprites);  // the spawner is gone
    }
}

// A definition that embeds itself after one frame fires once a pass, for ever,
// instead of spawning and firing again inside the same pass.
TEST_F(EffectRuntimeTest, ShortDelayedSelfEmbedFiresOncePerPass)
{
    // A negative delay has to behave as the shortest positive one, so both go through the same
    // checks.
    for (int16_t delay : {1, -3}) {
        SCOPED_TRACE(delay);
        heap_Init();
        effect_ResetLists();
        Define(22, {SpriteElement({}), EmbedElement({.definition = 22, .delay = delay})});
        Spawn(22);
        ASSERT_EQ(Objects(true).size(), 1u);
        for (size_t pass = 1; pass <= 5; pass++) {
            // Each firing leaves one more sprite and one new spawner. If the new spawner also
            // fired in this pass, it would make a further one, and the pass would not come to an
            // end.
            Frame();
            EXPECT_EQ(Objects(true).size(), 1 + pass);
            EXPECT_EQ(Objects().size() - Objects(true).size(), 1u);  // one spawner waiting
        }
    }
}

// A short-delayed embed made inside the pass fires in that same pass, unless
// its definition can lead back to itself that way.
TEST_F(EffectRuntimeTest, ShortDelayedEmbedsInsideAPassFireInItUnlessTheyLoop)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::vector<Bytes>>> definitions;
        // In the chains the sprite of 52 appears in pass 1 and the count stays at 1. In the loop,
        // pass 1 makes the sprite of 51 and leaves a spawner for 54, pass 2 makes the sprite of 54
        // and leaves one for 51, and pass 3 makes another for 51, hence 1, 2, 3.
        std::vector<size_t> sprites;  // after each pass
    } cases[] = {
        {"a chain of two",
         {{50, {EmbedElement({.definition = 51, .delay = 1})}},
          {51, {EmbedElement({.definition = 52, .delay = -4})}},
          {52, {SpriteElement({})}}},
         {1, 1, 1}},
        {"a chain through an immediate embed",
         {{50, {EmbedElement({.definition = 51, .delay = 1})}},
          {51, {EmbedElement({.definition = 53})}},
          {53, {EmbedElement({.definition = 52, .delay = 1})}},
          {52, {SpriteElement({})}}},
         {1, 1, 1}},
        {"a loop of two waits a pass at each turn",
         {{50, {EmbedElement({.definition = 51, .delay = 1})}},
          {51, {SpriteElement({}), EmbedElement({.definition = 54, .delay = 1})}},
          {54, {SpriteElement({}), EmbedElement({.definition = 51, .delay = 1})}}},
         {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heap_Init();
        effect_ResetLists();
        // The cases reuse numbers 50 to 54, so definitions of the case before must not remain
        // reachable.
        std::memset(filesys_EffectTable, 0, sizeof filesys_EffectTable);
        for (const auto& [n, elements] : c.definitions)
            Define(n, elements);
        Spawn(50);
        Frame();  // the first spawner fires: 51 is spawned inside the pass
        std::vector<size_t> sprites{Objects(true).size()};
        for (int pass = 2; pass <= 3; pass++) {
            Frame();
            sprites.push_back(Objects(true).size());
        }
        EXPECT_EQ(sprites, c.sprites);
    }
}

TEST_F(EffectRuntimeTest, DelayedSpawnsTakeOffsetJitterShakeAndRotation)
{
    // Velocity and acceleration lie along different axes, so a turn about y shows up separately in
    // each.
    Define(30, {SpriteElement({.velocity = {100, 0, 0}, .acceleration = {0, 0, 8}})});
    Define(31, {EmbedElement({.definition = 30, .delay = 1, .rotation = {0, 1024, 0}, .offset = {10, 20, 30}}),
                EmbedElement({.definition = 30, .delay = 1, .offset = {64, 0, 64}, .flags = EMBED_RNDP | EMBED_SHAK})});
    const int32_t at[3] = {1000, 0, -1000};
    // Cleared so that the amplitude read at the end comes from this test's spawns. Of the two
    // embeds just the second carries EMBED_SHAK.
    camera_ShakeAmplitude = 0;
    Spawn(31, at);
    Frame();
    std::vector<EffectObject*> s = Objects(true);
    ASSERT_EQ(s.size(), 2u);
    // A quarter turn about y takes +x to -z and +z to +x; the sprites have
    // run once: velocity + acceleration / 2, then moved by a quarter of it.
    EXPECT_NEAR(s[0]->acceleration.x, 8.0f, 1e-3);
    // The acceleration of 8 along z turns to +x, and half of it is added in one frame: 0 + 8 / 2 =
    // 4. The velocity of 100 along x turns to -z.
    EXPECT_NEAR(s[0]->velocity.x, 4.0f, 1e-3);
    EXPECT_NEAR(s[0]->velocity.z, -100.0f, 1e-3);
    // The rotation must be off again once its spawner has fired, or the second embed, which has
    // none, would be turned as well.
    EXPECT_EQ(EffectSpawnRotationOn, 0);
    // 1000 + 10 + 4 / 4 = 1011, and for z below, -1000 + 30 - 100 / 4 = -995. The offset is added
    // as written and is not turned with the velocity.
    EXPECT_NEAR(s[0]->position.x, 1011.0f, 1e-3);
    EXPECT_FLOAT_EQ(s[0]->position.y, 20.0f);
    EXPECT_NEAR(s[0]->position.z, -995.0f, 1e-3);
    EXPECT_FLOAT_EQ(s[1]->velocity.x, 100.0f);  // no rotation published
    // Jitter: the offset is a range around the spawner's point.
    for (float v : {s[1]->position.x - 25.0f - 1000.0f, s[1]->position.z - 1.0f + 1000.0f})
        EXPECT_TRUE(v >= -32.0f && v <= 32.0f) << v;
    EXPECT_EQ(camera_ShakeAmplitude, 6);
}

TEST_F(EffectRuntimeTest, ExtraVelocityIsAddedAndImmediateEmbedsPassItOn)
{
    Define(40, {SpriteElement({.velocity = {4, 0, 0}, .offset = {0, 100, 0}})});
    Define(41, {EmbedElement({.definition = 40, .offset = {8, 0, 0}})});
    const int16_t extra[3] = {1, 2, 3};
    const int32_t at[3] = {5, 6, 7};
    // No frame runs after this, so the checks see the values as spawned. For x, velocity is 4 + 1
    // = 5 and position 5 + 8 = 13, from the point and the embed's offset. For y, position is 6 +
    // 100 = 106, with the sprite's own offset.
    Spawn(41, at, extra);
    std::vector<EffectObject*> s = Objects(true);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_FLOAT_EQ(s[0]->velocity.x, 5.0f);
    EXPECT_FLOAT_EQ(s[0]->velocity.z, 3.0f);
    EXPECT_FLOAT_EQ(s[0]->position.x, 13.0f);
    EXPECT_FLOAT_EQ(s[0]->position.y, 106.0f);
}

// ---- sprites --------------------------------------------------------------------------

TEST_F(EffectRuntimeTest, SpriteStartDelayHidesThenShowsAtItsStartValues)
{
    Define(0, {SpriteElement({.delay = 10, .brightness = 100, .scale = 2048, .scaleRate = 64})});
    Spawn(0);
    // at(0) throws if the spawn failed, where plain indexing of an empty vector would be
    // undefined.
    EffectObject* o = Objects(true).at(0);
    for (int f = 1; f <= 10; f++) {
        Frame();
        EXPECT_TRUE(o->quad->flags & QUAD_HIDDEN) << f;
    }
    Frame();
    EXPECT_FALSE(o->quad->flags & QUAD_HIDDEN);
    EXPECT_EQ(o->quad->vertices[0].alpha, 100);
    // A frame adds half the rate of 64. Growth during the ten hidden frames would have made the
    // scale larger than 2080.
    EXPECT_EQ(o->scale, 2048 + 32);  // grown once, after showing at 2048
}

TEST_F(EffectRuntimeTest, SpritesEndByLimitOrAge)
{
    struct Case {
        const char* name;
        SpriteFields f;
        // The number of frames after which the list is empty. Rates count by half per frame:
        // brightness 100 at rate 8 gains 4 a frame and reaches 120 on frame 5, and scale 4096 at
        // rate 1024 gains 512 and reaches 6144 on frame 4. A sprite hidden by its delay grows old
        // at the same pace as a visible one.
        int lastFrame;
    } cases[] = {
        {"alpha falls to its limit", {.brightness = 128, .brightnessRate = -4, .brightnessLimit = -1}, 64},
        {"alpha rises to its limit", {.brightness = 100, .brightnessRate = 8, .brightnessLimit = 120}, 5},
        {"scale grows to its limit", {.scale = 4096, .scaleRate = 1024, .scaleLimit = 6144}, 4},
        {"scale accelerates down", {.scale = 4096, .scaleRate = -64, .scaleAccel = -64, .scaleLimit = -3000}, 11},
        {"age", {}, 301},
        {"age, hidden by its delay", {.delay = -400}, 301},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heap_Init();
        effect_ResetLists();
        Define(0, {SpriteElement(c.f)});
        Spawn(0);
        int last = 0;
        // The bound of 400 lies past the longest expected life, 301, so a sprite that never ends
        // fails the comparison instead of hanging the test.
        for (int f = 1; f <= 400 && !Objects().empty(); f++) {
            Frame();
            last = f;
        }
        EXPECT_EQ(last, c.lastFrame);
        EXPECT_EQ(Quads(), 0u);
    }
}

TEST_F(EffectRuntimeTest, FlickerAndMirrorFollowTheFrameParity)
{
    Define(0, {SpriteElement({.brightness = 90, .flags = SPRITE_FLIK})});
    Define(1, {SpriteElement({.scale = 8192, .flags = SPRITE_FLPA})});
    Define(2, {SpriteElement({.flags = SPRITE_FLPB | SPRITE_FLPC})});
    Spawn(0);
    Spawn(1);
    Spawn(2);
    std::vector<EffectObject*> s = Objects(true);
    for (int f = 0; f < 4; f++) {
        // Read before Frame, which flips the parity after the pass has used it.
        const int parity = FrameParity;
        Frame();
        EXPECT_EQ(s[0]->quad->vertices[0].alpha, parity ? 0 : 90) << f;
        // A 64 x 64 texture at scale 2.0: corners at +-256.
        const EffectQuadVertex* a = s[1]->quad->vertices;
        // Corner 0 has y at minus the half size when nothing is mirrored, as
        // BillboardHalfSizesComeFromTextureAndScale shows. SPRITE_FLPA thus has y turned over on
        // even passes; on odd ones y is back and x has changed sign.
        EXPECT_FLOAT_EQ(a[0].x, parity ? 256.0f : -256.0f);
        EXPECT_FLOAT_EQ(a[0].y, parity ? -256.0f : 256.0f);
        const EffectQuadVertex* b = s[2]->quad->vertices;
        // With both flags set, corner 3 is in its plain place on even passes and mirrored on both
        // axes on odd ones.
        EXPECT_FLOAT_EQ(b[3].x, parity ? -128.0f : 128.0f);
        EXPECT_FLOAT_EQ(b[3].y, parity ? -128.0f : 128.0f);
    }
}

TEST_F(EffectRuntimeTest, BillboardHalfSizesComeFromTextureAndScale)
{
    // The texture size is halved in whole numbers before scaling: 31 / 2 = 15, and 15 * 4 = 60 at
    // scale 4096, where exact halving would give 62. Without a material the half size at that
    // scale is 256, as for a 128-wide texture. A negative scale mirrors the quad.
    struct Case {
        int16_t width, scale;
        bool material;
        float half;
    } cases[] = {{64, 8192, true, 256}, {64, 4096, true, 128}, {31, 4096, true, 60}, {64, 4096, false, 256},
                 {64, -4096, true, -128}};
    for (const Case& c : cases) {
        heap_Init();
        effect_ResetLists();
        slots[3].width = slots[3].height = c.width;
        filesys_EffectMaterials[3] = c.material ? &slots[3] : nullptr;
        Define(0, {SpriteElement({.material = 3, .scale = c.scale})});
        Spawn(0, P3{100, 200, 300}.v);
        Frame();
        const EffectQuad* q = Objects(true).at(0)->quad;
        EXPECT_FLOAT_EQ(q->vertices[3].x, c.half) << c.width << " " << c.scale;
        EXPECT_FLOAT_EQ(q->vertices[0].y, -c.half);
        // The vertices of a billboard are relative to the centre, which keeps the world position.
        EXPECT_FLOAT_EQ(q->centre.y, 200.0f);
    }
}

TEST_F(EffectRuntimeTest, SpritesMoveByHalfTheirNewVelocityEachFrame)
{
    Define(0, {SpriteElement({.velocity = {8, 0, 0}, .acceleration = {0, -4, 0}, .rotation = 100,
                              .rotationSpeed = 20000})});
    Spawn(0);
    EffectObject* o = Objects(true).at(0);
    Frame();
    // The acceleration of -4 adds half of itself each frame, and the position then moves by a
    // quarter of the new velocity: x by 8 / 4 = 2, y by -2 / 4 = -0.5. In the second frame the
    // velocity is -4, so y goes to -1.5.
    EXPECT_FLOAT_EQ(o->velocity.y, -2.0f);
    EXPECT_FLOAT_EQ(o->position.x, 2.0f);
    EXPECT_FLOAT_EQ(o->position.y, -0.5f);
    Frame();
    EXPECT_FLOAT_EQ(o->position.y, -1.5f);
    // The roll speed is added whole in each frame: 100 + 2 * 20000 = 40100, which wraps to -25436
    // in 16 bits. Vertex 3 carries it in its alpha field.
    EXPECT_EQ(o->quad->vertices[3].alpha, (int16_t)(100 + 40000));  // the roll, wrapped
}

TEST_F(EffectRuntimeTest, FlatStreakAndCounterQuads)
{
    Define(0, {SpriteElement({.flags = SPRITE_ZZ90}), SpriteElement({.flags = SPRITE_SHRD}),
               SpriteElement({.flags = SPRITE_SHRD})});
    Spawn(0, P3{10, 20, 30}.v);
    std::vector<EffectObject*> s = Objects(true);
    // The element's flags are kept in the upper half of the quad's flags, above the bits that
    // choose how it is drawn. The shift binds tighter than the bitwise or.
    EXPECT_EQ(s[0]->quad->flags, QUAD_BILLBOARD | QUAD_FLAT | SPRITE_ZZ90 << 16);
    EXPECT_EQ(s[1]->quad->flags, QUAD_WORLD | SPRITE_SHRD << 16);
    // Corners P, Q, P + 8 up, Q + 48 up; Q 1,024 away, turning with each streak.
    const EffectQuadVertex* v = s[1]->quad->vertices;
    EXPECT_FLOAT_EQ(v[0].x, 10.0f);
    EXPECT_FLOAT_EQ(v[2].y, 28.0f);
    EXPECT_FLOAT_EQ(v[3].y - v[1].y, 48.0f);
    const float dx = v[1].x - 10, dy = v[1].y - 20, dz = v[1].z - 30;
    // The tolerance is on the squared length, 1,048,576, so it allows for float rounding and
    // little else.
    EXPECT_NEAR(dx * dx + dy * dy + dz * dz, 1024.0f * 1024.0f, 2.0f);
    EXPECT_NE(s[2]->quad->vertices[1].x, v[1].x);
    EXPECT_EQ(EffectStreakAngles[0], 512);

    // A bare quad has no object to end it, so its own counter does. The pass that finds 0 marks
    // the quad finished, and the following pass unlinks it. It may still be read after the first
    // of the two but not after the second.
    EffectQuad* counter = effect_AllocQuad();
    counter->flags = QUAD_COUNTER;
    counter->counter = 2;
    Frame();
    Frame();
    EXPECT_FALSE(counter->flags & QUAD_FINISHED);
    counter->counter = 0;
    Frame();
    EXPECT_TRUE(counter->flags & QUAD_FINISHED);
    const size_t before = Quads();
    Frame();
    EXPECT_EQ(Quads(), before - 1);
}

// ---- rings ----------------------------------------------------------------------------

TEST_F(EffectRuntimeTest, RingsMoveBounceAndLiveToTheirExpiry)
{
    // The four numbers act as start, speed, change of speed and limit, all applied whole in each
    // frame. The outer radius runs 50 + 40 = 90, is held at 90 while the speed falls by 10 a frame
    // through 30, 20, 10 and 0, and drops to 80 when it reaches -10.
    const Bytes e = RingElement({.brightness = {100, -30, 0, 0},
                                 .innerRadius = {10, 20, 0, 45},
                                 .outerRadius = {50, 40, -10, 90},
                                 .innerHeight = {0, 7, 0, 10},
                                 .flags = RING_BOUNCE_INNER,
                                 .spin = -5,
                                 .life = 6 * TICKS_PER_FRAME});
    EffectRingRecord* r = effect_SpawnRings(e.data(), P3{1, 2, 3}.v);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->expiry, 6 * TICKS_PER_FRAME);
    struct Row {
        // The inner radius goes 10, 30, then 50 cut to its limit of 45, where RING_BOUNCE_INNER
        // turns the speed to -20. After 25 and 5 the next step would pass zero, so radius and
        // speed both stop at 0. Brightness likewise stops at 0 instead of going from 10 to -20.
        int16_t brightness, inner, innerSpeed, outer, height;
    } rows[] = {
        {70, 30, 20, 90, 7},  {40, 45, -20, 90, 10}, {10, 25, -20, 90, 10},
        {0, 5, -20, 90, 10},  {0, 0, 0, 90, 10},     {0, 0, 0, 80, 10},
    };
    for (const Row& w : rows) {
        Frame();
        // r is read below, so the ring has to be still linked. These six passes run at clocks
        // before the expiry.
        ASSERT_EQ(Rings().size(), 1u);
        EXPECT_EQ(r->brightness, w.brightness);
        EXPECT_EQ(r->innerRadius, w.inner);
        EXPECT_EQ(r->innerRadiusSpeed, w.innerSpeed);
        EXPECT_EQ(r->outerRadius, w.outer);
        EXPECT_EQ(r->innerHeight, w.height);
    }
    EXPECT_EQ(r->angles[1], -30);
    Frame();  // the clock has reached the expiry
    EXPECT_TRUE(Rings().empty());
}

TEST_F(EffectRuntimeTest, ADomeIsSixteenRingsOnAQuarterCircle)
{
    // A size of 4096 gives a dome of radius 1024, split into sixteen bands 64 wide. The height
    // follows the circle: the inner edge of the last band is at 960, and the root of 1024 * 1024 -
    // 960 * 960 is 356.3, cut to 356.
    const Bytes e = RingElement({.innerRadius = {4096, 3, 0, 0}, .flags = RING_DOME, .life = 1000});
    EffectRingRecord* first = effect_SpawnRings(e.data(), P3{0, 0, 0}.v);
    std::vector<EffectRingRecord*> r = Rings();
    ASSERT_EQ(r.size(), 16u);
    EXPECT_EQ(first, r[0]);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(r[i]->innerRadius, 64 * i);
        EXPECT_EQ(r[i]->outerRadius, 64 * (i + 1));
        EXPECT_EQ(r[i]->innerRadiusSpeed, 3);
        EXPECT_EQ(r[i]->brightness, 0);
    }
    EXPECT_EQ(r[0]->innerHeight, 1024);
    EXPECT_EQ(r[15]->innerHeight, 356);
    EXPECT_EQ(r[15]->outerHeight, 0);
    // Truncation toward zero, for negative sizes too.
    EXPECT_EQ(effect_DomeRing(-100, 15).innerHeight, -8);
    // -100 gives a radius of -25, and -25 * 3 / 16 = -4.7 becomes -4.
    EXPECT_EQ(effect_DomeRing(-100, 3).innerRadius, -4);
    // Bands are numbered 0 to 15; 16 gives an empty one.
    EXPECT_EQ(effect_DomeRing(100, 16).outerRadius, 0);

    // A full heap skips rings, not their places in the dome.
    heap_Init();
    effect_ResetLists();
    LeaveUnits(3 * Units(sizeof(EffectRingRecord)));
    effect_SpawnRings(e.data(), P3{0, 0, 0}.v);
    r = Rings();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[2]->outerRadius, 192);
}

TEST_F(EffectRuntimeTest, ExpiredRingsClearTheirHolder)
{
    const Bytes e = RingElement({.life = 3 * TICKS_PER_FRAME});
    EffectRingRecord* held = effect_SpawnRings(e.data(), P3{0, 0, 0}.v);
    // The holder is the address of the pointer to clear when the ring is freed. It must outlive
    // the ring.
    held->holder = &held;
    held->ringFlags |= RING_OWN_COLOUR;
    held->colourIndex = 200;  // outside the table: drawn in entry 0
    for (int f = 0; f < 6; f++) {
        Frame();
        // Checked on each turn because the pass just run may have freed the ring and set held to
        // null.
        if (held) {
            held->position[0] += 10;  // the marker follows its target
            // The first turn puts the expiry 512 ticks past the current clock. Later turns leave
            // it alone, so the ring runs out within the loop.
            held->expiry = f < 1 ? GameClock + 512 : held->expiry;
        }
    }
    EXPECT_EQ(held, nullptr);
    EXPECT_TRUE(Rings().empty());
}

// ---- objects held by other records --------------------------------------------------

TEST_F(EffectRuntimeTest, ShotSpritesKeptByAProjectileAreMadeAgainWhenTheyEnd)
{
    std::vector<Bytes> types(PROJECTILE_RECORDS, Bytes(PROJECTILE_RECORD_BYTES, 0));
    // Type 3 has sprites 40 long and 6 wide. Type 4 has -1 for its sprite and so makes none, and
    // type 5 makes them.
    types[3] = ProjectileTypeRecord({.len = 40, .wid = 6, .spr = 7});
    types[4] = ProjectileTypeRecord({.spr = -1});
    types[5] = ProjectileTypeRecord({.spr = 2});
    const Bytes table = WriteRecordTable(types, PROJECTILE_RECORD_BYTES);
    // Copies as many bytes as the destination holds, so the written table must be at least that
    // long.
    std::memcpy(filesys_ProjectileTable, table.data(), sizeof filesys_ProjectileTable);

    // The record has to come from the small-block heap because effect_ReleaseShotSprites frees it
    // there.
    auto* p = new (heap_Alloc(sizeof(Projectile))) Projectile{};
    p->type = 3;
    const int16_t angles[3] = {0, 0, 0};
    EffectObject* first = nullptr;
    int remade = 0;
    for (int f = 0; f < 120; f++) {
        const int32_t at[3] = {f, 0, 0};
        // Called before each pass, it both moves the pair and makes it again if it has ended. A
        // new sprite has age 0 until the next Frame, which is how the loop counts the remakes.
        effect_UpdateShotSprites(p, at, angles);
        ASSERT_NE(p->effectA, nullptr);
        ASSERT_NE(p->effectB, nullptr);
        if (!first)
            first = p->effectA;
        remade += f > 0 && p->effectA->age == 0;
        Frame();
    }
    EXPECT_EQ(remade, 1);  // after 90 frames
    // Two crossed quads along -z: the second turned a quarter about y.
    effect_UpdateShotSprites(p, P3{0, 0, 0}.v, angles);
    const EffectQuadVertex* a = p->effectA->quad->vertices;
    const EffectQuadVertex* b = p->effectB->quad->vertices;
    // The mask keeps bits 1 to 3, so the element flags in the upper half do not affect the
    // comparison.
    EXPECT_EQ(p->effectA->quad->flags & 0xE, QUAD_WORLD);
    EXPECT_FLOAT_EQ(a[0].y, 6.0f);
    EXPECT_FLOAT_EQ(a[1].z, -40.0f);
    EXPECT_NEAR(b[1].x, -40.0f, 1e-3);
    EXPECT_NEAR(b[1].z, 0.0f, 1e-3);

    effect_ReleaseShotSprites(p);  // frees the record: the sprites must not reach it
    for (int f = 0; f < 3; f++)
        Frame();
    EXPECT_TRUE(Objects().empty());

    // Type 5 is the one with sprites here. Releasing has to work as well for a record whose effect
    // pointers are null.
    for (int type : {4, 5, -1, 40}) {
        auto* q = new (heap_Alloc(sizeof(Projectile))) Projectile{};
        q->type = (int16_t)type;
        effect_UpdateShotSprites(q, P3{0, 0, 0}.v, angles);
        EXPECT_EQ(q->effectA != nullptr, type == 5) << type;
        effect_ReleaseShotSprites(q);
    }
}

// A floor at 512 over one cell of the grid.
class FloorShadowTest : public EffectRuntimeTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since it resets the heap and lists that the aura uses. The
        // grid is cleared before the level is loaded into it.
        EffectRuntimeTest::SetUp();
        memory_UninstallAllForTesting();
        memory_Init();
        world_ClearGrid();
        levelfile::GridBuilder g(4);
        levelfile::Piece floor;
        floor.polys.push_back(levelfile::PiecePoly{g.plane(0, 511, 0), 1, 0, 3, 2});
        // The floor goes in at 5, 2, the cell over which the test places its actor.
        g.block(5, 2, 2, 8, 0, {levelfile::Entry{g.piece(floor)}});
        levelfile::LevelWriter lw;
        lw.grid(0, 0, 0, 0, g.build());
        // Words of eight bytes keep the image aligned. The count rounds up with room to spare: 100
        // bytes give 100 / 8 + 2 = 14 words, or 112 bytes.
        image.assign(lw.bytes().size() / 8 + 2, 0);
        std::memcpy(image.data(), lw.bytes().data(), lw.bytes().size());
        ASSERT_NE(filesys_WalkLevel((uint8_t*)image.data(), (uint32_t)lw.bytes().size()), nullptr);
        // The actor table is global, so the slot is copied here and put back in TearDown.
        saved = actor_Slots[4];
        actor_Slots[4].slot = 4;
    }
    void TearDown() override
    {
        world_ClearGrid();
        actor_Slots[4] = saved;
        body_Table[4] = BodyRecord{};
        EffectRuntimeTest::TearDown();
    }
    std::vector<uint64_t> image;
    ActorRecord saved;
};

TEST_F(FloorShadowTest, TheFloorShadowFollowsItsActorAndShrinksWithHeight)
{
    const int32_t x = levelfile::GridBuilder::cellX0(5) + 128, z = levelfile::GridBuilder::cellZ0(2) + 128;
    // The half size shrinks by a sixteenth of the distance above the floor: at y 672 that is 160 /
    // 16 = 10, so 48 becomes 38, and at 480, which is 32 below, it grows to 50. It does not fall
    // under 24 at y 4000, nor exceed 256 for size 300. One cell further along x there is no floor,
    // and the result is 24.
    struct Case {
        int32_t size, y, x;
        float floor, half;
    } cases[] = {
        {48, 512, x, 512, 48},  {48, 672, x, 512, 38},   {48, 4000, x, 512, 24},
        {48, 480, x, 512, 50},  {300, 512, x, 512, 256}, {48, 512, x + 256, PROBE_NO_FLOOR, 24},
    };
    for (const Case& c : cases) {
        heap_Init();
        effect_ResetLists();
        // The caller stores the aura in the actor's slot. That same field is set back to null
        // after the aura ends.
        actor_Slots[4].aura = effect_SpawnActorAura(4, c.size);
        EffectObject* aura = actor_Slots[4].aura;
        ASSERT_NE(aura, nullptr);
        EXPECT_EQ(aura->quad->material, filesys_EffectMaterials[32]);
        EXPECT_EQ(aura->quad->colourIndex, 8);
        EXPECT_EQ(aura->quad->flags, 0x400004u);
        EXPECT_EQ(aura->quad->vertices[0].alpha, 64);
        // The body is moved after the spawn, so the corners checked below show that the pass reads
        // the position anew.
        body_Table[4].positionInt = {c.x, c.y, z};
        Frame();
        const EffectQuadVertex* v = aura->quad->vertices;
        EXPECT_FLOAT_EQ(v[1].x, c.x + c.half) << c.y;
        EXPECT_FLOAT_EQ(v[2].z, z - c.half);
        EXPECT_FLOAT_EQ(v[0].y, c.floor);
        // Killing marks the aura; the slot is cleared by the pass that follows.
        effect_Kill(aura);
        Frame();
        EXPECT_EQ(actor_Slots[4].aura, nullptr);
    }
    EXPECT_EQ(std::string(filesys_EffectMaterialNames[32]), "a_shadow");
    EXPECT_EQ(effect_SpawnActorAura(20, 48), nullptr);
    EXPECT_EQ(effect_SpawnActorAura(-1, 48), nullptr);
}

TEST_F(EffectRuntimeTest, FloatingTextsAndNumbersExpire)
{
    EffectObject* t = effect_SpawnFloatingText("hit", P3{0, 0, 0}.v, S3{0, 2, 0}.v, 0xff);
    EffectObject* n = effect_SpawnFloatingNumber(-25, P3{0, 0, 0}.v, nullptr, 0x00ff00, 0);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(n, nullptr);
    EXPECT_FLOAT_EQ(t->position.y, 16.0f);
    EXPECT_TRUE(t->position.x >= -8 && t->position.x < 8);
    EXPECT_FLOAT_EQ(n->position.y, 8.0f);
    EXPECT_EQ(n->kind, -25);
    int textFrames = 0, numberFrames = 0;
    for (int f = 1; f <= 200; f++) {
        // The two are looked up by address and not read through, so the loop may go on after they
        // are freed. Nothing else is spawned meanwhile that could take over an address.
        const std::vector<EffectObject*> live = Objects();
        textFrames += std::find(live.begin(), live.end(), t) != live.end();
        numberFrames += std::find(live.begin(), live.end(), n) != live.end();
        Frame();
    }
    // Each prints until its end has passed: the text 8,192 ticks, the number
    // 0x8000.
    EXPECT_EQ(textFrames, 34);
    EXPECT_EQ(numberFrames, 129);
}

TEST_F(EffectRuntimeTest, PauseFreezesSpritesAndSpawnersButRingsGoOn)
{
    Define(0, {SpriteElement({.velocity = {4, 0, 0}})});
    Define(1, {EmbedElement({.definition = 0, .delay = 2})});
    Spawn(0);
    Spawn(1);
    const Bytes ring = RingElement({.innerRadius = {0, 5, 0, 0}, .life = 100000});
    EffectRingRecord* r = effect_SpawnRings(ring.data(), P3{0, 0, 0}.v);
    // Set after the spawns, because a paused game refuses them.
    game_Record.OptionBits = OPTION_PAUSED;
    EffectObject* s = Objects(true).at(0);
    // effect_FrameUpdate is called directly, without Frame, so clock and parity stand still too.
    // The ring still takes five steps of 5, giving 25.
    for (int f = 0; f < 5; f++)
        effect_FrameUpdate(&view);
    EXPECT_FLOAT_EQ(s->position.x, 0.0f);
    EXPECT_EQ(s->age, 0);
    EXPECT_EQ(Objects(true).size(), 1u);
    EXPECT_EQ(r->innerRadius, 25);
    EXPECT_EQ(Spawn(0), nullptr);
    game_Record.OptionBits = 0;
    // The five paused passes did not count toward the delay of 2, so it takes both of these frames
    // for the second sprite to appear.
    Frame();
    Frame();
    EXPECT_EQ(Objects(true).size(), 2u);
}

TEST_F(EffectRuntimeTest, ScreenQuadsAndObjectOperations)
{
    // Null asks for a new quad; the later call passes q and sets up the same one again. Corner 3
    // is the far corner: 10 + 30 = 40 and 20 + 40 = 60.
    EffectQuad* q = effect_InitScreenQuad(nullptr, 7, 10, 20, 30, 40, 5);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->flags, QUAD_SCREEN);
    EXPECT_EQ(q->material, filesys_EffectMaterials[7]);
    EXPECT_FLOAT_EQ(q->vertices[3].x, 40.0f);
    EXPECT_FLOAT_EQ(q->vertices[3].y, 60.0f);
    EXPECT_EQ(q->vertices[2].alpha, -1);
    EXPECT_EQ(effect_InitScreenQuad(q, 60, 0, 0, 1, 1, 0), q);
    EXPECT_EQ(q->material, nullptr);  // no such material: not drawn

    EffectObject* o = effect_Alloc(QUAD_WORLD);
    effect_PlaceQuad(o, 100, 200, 300);
    EXPECT_FLOAT_EQ(o->quad->vertices[0].x, 100.0f);  // no material: no size
    o->quad->material = filesys_EffectMaterials[0];
    effect_PlaceQuad(o, 100, 200, 300);
    EXPECT_FLOAT_EQ(o->quad->vertices[1].x, 132.0f);
    EXPECT_FLOAT_EQ(o->quad->vertices[2].y, 232.0f);
    // Moves the object and its quad together, whereas effect_QuadTranslate below shifts the
    // corners and leaves the position at 200. Corner 1 then has y = 200 - 32 + 10 = 178.
    effect_Move(o, 1, 0, -1);
    EXPECT_FLOAT_EQ(o->quad->vertices[1].x, 133.0f);
    EXPECT_FLOAT_EQ(o->quad->vertices[1].z, 299.0f);
    effect_QuadTranslate(o, P3{0, 10, 0}.v);
    EXPECT_FLOAT_EQ(o->quad->vertices[1].y, 178.0f);
    EXPECT_FLOAT_EQ(o->position.y, 200.0f);
    game_Record.OptionBits = OPTION_PAUSED;
    // A paused game ignores the move, so x stays at 101 from the earlier one.
    effect_Move(o, 50, 50, 50);
    EXPECT_FLOAT_EQ(o->position.x, 101.0f);
    game_Record.OptionBits = 0;

    EffectObject* holder = nullptr;
    // Links both ways: the holder points to the object, and the object keeps the holder's address
    // so that its removal can clear it. The holder must therefore stay in place until the object
    // is gone.
    effect_SetBehaviour(o, &holder, effect_ShotSpriteBehaviour);
    EXPECT_EQ(holder, o);
    EXPECT_EQ(o->owner, &holder);
    effect_HideQuad(o);
    EXPECT_TRUE(o->quad->flags & QUAD_HIDDEN);
    effect_ShowQuad(o);
    EXPECT_FALSE(o->quad->flags & QUAD_HIDDEN);

    EffectQuad* blank = effect_AllocQuad();
    effect_KillQuad(blank);
    EXPECT_EQ(blank->flags, 0u);  // a quad never set up is left alone
    effect_Kill(o);
    Frame();
    EXPECT_EQ(holder, nullptr);
    effect_ResetLists();
    EXPECT_TRUE(Objects().empty());
    EXPECT_EQ(Quads(), 0u);
}

} // namespace
