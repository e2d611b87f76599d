// The player set-up, the blade-ignition behaviour, the blade trail and the
// parts of the blade drawing that need no hit zones.
#include "actor.h"
#include "anim.h"
#include "frontend/front.h"
#include "game.h"
#include "hitzone.h"
#include "maths.h"
#include "matrix.h"
#include "model.h"
#include "roster.h"
#include "world.h"
#include "levelfile.h"
#include "host/pad.h"
#include "host/save.h"
#include "support/levelfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace levelfile;

namespace {

// The end points are copied out of the hook's pointer arguments, so a test can still read them
// after the draw call has returned.
struct Glow {
    FixedVec3 a, b;
    int32_t width;
    uint32_t colour;
};
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// The fields mirror the arguments the ring hook keeps. The direction pointer and the four trailing
// integers are dropped, so no test can say anything about them.
struct Ring {
    int32_t at[3];
    float inner, outer, low, high;
    uint32_t colour;
};
// All that one or more draws sent through the hooks, in call order. A test that loops over rows
// assigns a fresh Recorded before each row, otherwise the counts of earlier rows would add up.
struct Recorded {
    std::vector<Glow> glows;
    std::vector<Ring> rings;
    std::vector<int32_t> begins;
    MaterialHandle material = nullptr;
    std::vector<Vertex> vertices;
    int32_t ends = 0;
    std::vector<std::string> sounds;
};
// The hooks are plain functions without captures, so this pointer is their way to the running
// test's record. It is set in SetUp and null between tests, so a draw is valid only while a
// fixture is set up.
Recorded* gRec = nullptr;

// The entries are matched by position: glow, ring, begin of a primitive, vertex, end and sound.
// They must stay in the member order of RosterBladeHooks. None of them draws or plays anything.
const RosterBladeHooks kRecorders = {
    [](const FixedVec3* a, const FixedVec3* b, int32_t w, uint32_t c) { gRec->glows.push_back({*a, *b, w, c}); },
    [](const int32_t* at, const FixedVec3*, float inner, float outer, float low, float high, uint32_t c, int32_t,
       int32_t, int32_t, int32_t) { gRec->rings.push_back({{at[0], at[1], at[2]}, inner, outer, low, high, c}); },
    [](int32_t n, MaterialHandle m) {
        gRec->begins.push_back(n);
        gRec->material = m;
    },
    [](int32_t, float x, float y, float z, uint32_t c, float u, float v) {
        gRec->vertices.push_back({x, y, z, c, u, v});
    },
    [] { ++gRec->ends; },
    [](const int32_t*, int32_t row, const char* name, int32_t) -> uint16_t {
        // The row and the name are joined into one string, so a sound "lshum" for row 0 is
        // recorded as "0:lshum" and a wrong row shows up in the same comparison as a wrong name.
        gRec->sounds.push_back(std::to_string(row) + ":" + name);
        return 0;
    },
};

// The code under test works on globals, so the fixture copies each one it disturbs, puts known
// values in place and writes the copies back afterwards. A test that changes a further global has
// to restore it itself, as the ignition and vibration tests do.
class RosterPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The real hooks and the blade state are copied before the recorders replace the hooks.
        // With the order swapped, TearDown would put the recorders back, and they would then run
        // with a null gRec.
        hooks = roster_BladeHooks;
        state = roster_BladeState;
        roster_BladeHooks = kRecorders;
        gRec = &rec;
        view = ViewRegisters;
        // Zeroes with ones on the diagonal give a view that neither turns nor shifts, so recorded
        // coordinates can be compared directly with the zone positions a test chose.
        std::memset(&ViewRegisters, 0, sizeof ViewRegisters);
        for (int i = 0; i < 3; ++i)
            ViewRegisters.m[i][i] = 1.0f;
        record = game_Record;
        // The size is that of the fixture's own array, so nine records, characters 0 to 8, are
        // saved. Changes to any record beyond these would not be undone.
        std::memcpy(progress, CharacterProgress, sizeof progress);
        std::memcpy(behaviours, BehaviourTable, sizeof behaviours);
        material = FrontImageTable[250];
        hitzone_ClearAll();
        // Power end times are judged against this clock: an end of 2000 is still running, while an
        // end of 1000 has already passed.
        GameClock = 1000;
        game_Record.OptionBits = 0;
    }
    void TearDown() override
    {
        roster_BladeHooks = hooks;
        roster_BladeState = state;
        gRec = nullptr;
        ViewRegisters = view;
        game_Record = record;
        std::memcpy(CharacterProgress, progress, sizeof progress);
        std::memcpy(BehaviourTable, behaviours, sizeof behaviours);
        FrontImageTable[250] = material;
        // HitZoneTable holds addresses inside this fixture's parts array. The table has to be
        // emptied before the fixture is destroyed, or the next test would start with dangling
        // pointers.
        hitzone_ClearAll();
        GameClock = 0;
    }
    // Zone n of the slot at the point, with its motion.
    ModelPart* Zone(int32_t slot, int32_t n, int32_t x, int32_t y, int32_t z, FixedVec3 motion = {})
    {
        // Four rows of parts serve all slots, so slots 0 and 4 share storage. A test may use
        // either of them, but not both at once.
        ModelPart& p = parts[slot % 4][n];
        p = ModelPart{};
        p.partId = 0x1000 | n;
        p.worldPosition[0] = x;
        p.worldPosition[1] = y;
        p.worldPosition[2] = z;
        p.motion[0] = motion.x;
        p.motion[1] = motion.y;
        p.motion[2] = motion.z;
        // The table keeps the address and not a copy, so a test can change the returned part after
        // this call and the draw will see the change.
        HitZoneTable[slot][n] = &p;
        return &p;
    }
    // Writes the power straight into the stat row, without whatever a pickup would do in the game.
    // The end is an absolute clock time and not a duration.
    static void Power(int32_t slot, int16_t kind, int32_t end)
    {
        game_Record.StatRows[slot].PowerKind = kind;
        game_Record.StatRows[slot].PowerEndTime = end;
    }
    // The glow keeps the low 24 bits of the sabre colour and gets 0x7f as its top byte. For
    // character 5, 0x01c01010 becomes 0x7fc01010.
    static uint32_t Colour(uint32_t character) { return (roster_SabreColour(character) & 0xffffffu) | 0x7f000000u; }

    ModelPart parts[4][HITZONE_ZONES];
    Recorded rec;
    RosterBladeHooks hooks;
    RosterBladeState state;
    TransformMatrix view;
    GameRecord record;
    CharacterProgressRecord progress[9];
    BehaviourFn behaviours[BEHAVIOUR_TABLE_SIZE];
    MaterialHandle material;
};

// Needed only for its address: the set-up test puts it in the behaviour table and looks for the
// same pointer in the actor.
int32_t Behaviour32(void*, ActorRecord*) { return 0; }

// Checks the length and a few telling entries of each list in place of the whole list. The first
// zone, entry 12 and the last entry are enough to tell the variants apart.
TEST_F(RosterPlayerTest, EachTypeGetsItsSphereList)
{
    struct Row {
        int32_t type, count;
        CollisionEntry entry12, last;
    };
    // Type 30 has nine spheres and so no entry 12; its zeros in that column are filler and are
    // skipped by the n > 12 test. The types from 0 to the end of the table, -1 among them, share
    // the general list.
    const Row rows[] = {
        {1, 19, {96, 12, 255}, {128, 22, 12}},  {2, 19, {96, 12, 255}, {128, 22, 12}},
        {3, 19, {32, 12, 255}, {128, 21, 12}},  {5, 22, {16, 12, 255}, {32, 23, 12}},
        {6, 16, {16, 12, 255}, {96, 15, 255}},  {7, 16, {16, 12, 255}, {96, 15, 255}},
        {10, 19, {16, 12, 255}, {96, 26, 12}},  {53, 19, {16, 12, 255}, {96, 26, 12}},
        {54, 19, {16, 12, 255}, {96, 26, 12}},  {79, 19, {16, 12, 255}, {96, 26, 12}},
        {30, 9, {0, 0, 0}, {64, 10, 255}},      {51, 16, {16, 12, 255}, {128, 15, 255}},
        {0, 19, {32, 12, 255}, {128, 19, 12}},  {4, 19, {32, 12, 255}, {128, 19, 12}},
        {8, 19, {32, 12, 255}, {128, 19, 12}},  {17, 19, {32, 12, 255}, {128, 19, 12}},
        {81, 19, {32, 12, 255}, {128, 19, 12}}, {-1, 19, {32, 12, 255}, {128, 19, 12}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        // A count of -1 can't match any row, so a call that forgets to write the count fails here.
        // The ASSERT then stops the test before the list is indexed with a wrong length.
        int32_t n = -1;
        const CollisionEntry* list = roster_SphereList(r.type, &n);
        ASSERT_EQ(n, r.count);
        if (n > 12) {
            EXPECT_EQ(list[12].radius, r.entry12.radius);
            EXPECT_EQ(list[12].zone, r.entry12.zone);
            EXPECT_EQ(list[12].control, r.entry12.control);
        }
        EXPECT_EQ(list[n - 1].radius, r.last.radius);
        EXPECT_EQ(list[n - 1].zone, r.last.zone);
        EXPECT_EQ(list[n - 1].control, r.last.control);
        EXPECT_EQ(list[0].zone, 0);
    }
    // The destroyer's eight spheres; Kragg's two entries on zone 19.
    int32_t n = 0;
    const CollisionEntry* d = roster_SphereList(26, &n);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(d[5].zone, 12);
    EXPECT_EQ(d[7].zone, 18);
    // Compares pointers: types 26 and 28 must get the very same list, not merely equal contents.
    EXPECT_EQ(roster_SphereList(28, &n), d);
    const CollisionEntry* k = roster_SphereList(5, &n);
    EXPECT_EQ(k[18].zone, 19);
    EXPECT_EQ(k[18].radius, 32);
    EXPECT_EQ(k[19].zone, 19);
    EXPECT_EQ(k[19].radius, 16);
}

// Runs the set-up once for each kind of type that is treated differently, then for an actor
// without an object and for a null actor.
TEST_F(RosterPlayerTest, SetUpGivesSizesComboStorageSpheresAndTheSabreUpkeep)
{
    // The set-up reads behaviour 32 from the table, so the entry must be replaced before the first
    // call. TearDown restores it.
    BehaviourTable[32] = Behaviour32;
    struct Row {
        int16_t type, row;
        int32_t size;
        uint16_t kraggWord;
        uint32_t display;
    };
    // Three rows stand for special cases: type 5 rewrites the reward word of record 5 to 0xf800,
    // type 51 gets the larger model scale 2509, and type 30 adds a display flag, 0x1 | 0x8 = 0x9.
    const Row rows[] = {{0, 0, 1930, 0x1234, 0x1}, {3, 1, 1930, 0x1234, 0x1}, {5, 0, 1930, 0xf800, 0x1},
                        {51, 1, 2509, 0x1234, 0x1}, {30, 5, 1930, 0x1234, 0x9}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        // Set again for each row, because the type 5 row overwrites it and the following rows
        // expect 0x1234 to be left alone.
        CharacterProgress[5].rewardBits = 0x1234;
        ModelInstance& m = model_Slots[r.row];
        // The starting scale 8192 equals neither expected size, so an axis that the set-up skips
        // is noticed.
        m.scale[0] = m.scale[1] = m.scale[2] = 8192;
        m.displayFlags = 0x1;
        ObjectRecord o{};
        o.links[LINK_MODEL] = &m;
        ActorRecord a{};
        a.object = &o;
        a.slot = a.statRow = r.row;
        a.type = r.type;
        roster_SetupSabre(&a);
        // The spheres of its type, at the players' reach; type 51 keeps it
        // though its model is larger.
        int32_t count = 0;
        EXPECT_EQ(a.collisionEntries, reinterpret_cast<const uint8_t*>(roster_SphereList(r.type, &count)));
        EXPECT_EQ(a.collisionCount, count);
        EXPECT_EQ(a.reachScale, 1930);
        EXPECT_EQ(m.displayFlags, r.display);  // type 30 alone adds 0x8
        // Eight separate fields are gathered into one array so that a single comparison prints
        // them all when one differs.
        const int16_t launch[8] = {a.fallSpeed,     a.walkJumpSpeed, a.secondJumpSpeed, a.fallParam,
                                   a.walkJumpAngle, a.walkOffParam,  a.throwLandAngle,  a.launchExtra};
        EXPECT_EQ(std::vector<int16_t>(launch, launch + 8),
                  (std::vector<int16_t>{122, 115, 115, 761, 833, 858, 1365, -7404}));
        EXPECT_EQ(a.collisionRadius, 20);
        EXPECT_EQ(m.scale[0], r.size);
        EXPECT_EQ(m.scale[1], r.size);
        EXPECT_EQ(m.scale[2], r.size);
        // The combo table follows the stat row and not the type: row 0 takes the first table, and
        // rows 1 and 5 both take the second.
        EXPECT_EQ(a.comboTable, roster_PlayerCombos[r.row == 0 ? 0 : 1]);
        EXPECT_EQ(a.behaviourC, (BehaviourFn)Behaviour32);
        EXPECT_EQ(CharacterProgress[5].rewardBits, r.kraggWord);
    }
    ActorRecord bare{};
    bare.type = 2;
    roster_SetupSabre(&bare);  // no object: no model to size
    EXPECT_EQ(bare.comboTable, roster_PlayerCombos[0]);
    // Nothing is expected afterwards; the call passes by returning without touching the null
    // actor.
    roster_SetupSabre(nullptr);
}

// The answer depends on the frames since the animation's start frame and not on the absolute
// frame. The callback finds the player through the object's extra link.
TEST_F(RosterPlayerTest, IgnitionAnswersDoneFromFrameTwelve)
{
    AnimDirEntry dir{};
    dir.bytes[4] = 30;  // start frame 30
    AnimQueueEntry entry{};
    entry.dir = &dir;
    AnimPlayer& p = anim_Players[6];
    // The player is a global that will point at a local entry below. The copy is written back at
    // the end so that no pointer to this stack frame is left behind.
    const AnimPlayer saved = p;
    p.current = &entry;
    ObjectRecord o{};
    o.links[LINK_EXTRA] = &p;
    ActorRecord a{};
    a.object = &o;
    a.slot = 6;
    struct Row {
        int32_t frame, answer;
    };
    for (const Row& r : {Row{0, 0}, Row{9, 0}, Row{10, 0}, Row{11, 0}, Row{12, 1}, Row{40, 1}}) {
        // Frames are held with 12 fraction bits. For elapsed frame 12 the field is (30 + 12) << 12
        // = 172032, and taking off the start frame 30 gives 12, the first frame that answers 1.
        p.frame = (30 + r.frame) << 12;
        EXPECT_EQ(roster_SabreIgniteCallback(nullptr, &a), r.answer) << r.frame;
    }
    p = saved;
}

// Two blade points and their motions go in, and four corners come out: each point followed by the
// same point moved back along its motion.
TEST_F(RosterPlayerTest, TheTrailIsOneQuadBehindTheBlade)
{
    int dummy = 0;
    // The material is only compared and never dereferenced here, so any distinct non-null address
    // will do. With null, the check could not tell a passed material from the recorder's default.
    FrontImageTable[250] = (MaterialHandle)(void*)&dummy;
    struct Row {
        FixedVec3 P, mP, Q, mQ;
        float corner1[3], corner3[3];
    };
    // In the first row the tip's motion of 400 is cut to 96, giving 200 - 96 = 104. A quarter of
    // 96 is 24, so the base trails by 24 along its own direction, although its own motion was just
    // 8.
    const Row rows[] = {
        // A long tip motion is cut to 96; a quarter of it trails the base.
        {{100, 0, 0, 0}, {0, 0, 8, 0}, {0, 200, 0, 0}, {0, 400, 0, 0}, {100, 0, -24}, {0, 104, 0}},
        // 50 units: units of (0.6, 0.8) truncated, products truncated.
        {{0, 0, 0, 0}, {-30, 0, -40, 0}, {10, 20, 30, 0}, {30, 40, 0, 0}, {7, 0, 9}, {-19, -19, 30}},
        // No motion: the quad folds onto its edge.
        {{5, 6, 7, 0}, {0, 0, 0, 0}, {8, 9, 10, 0}, {0, 0, 0, 0}, {5, 6, 7}, {8, 9, 10}},
    };
    for (const Row& r : rows) {
        rec = Recorded{};
        roster_DrawBladeTrail(&r.P, &r.mP, &r.Q, &r.mQ, 0x00123456);
        // One begin, announcing four vertices. The vertex count is asserted separately below,
        // before the loop indexes the vector.
        ASSERT_EQ(rec.begins, std::vector<int32_t>{4});
        EXPECT_EQ(rec.material, FrontImageTable[250]);
        EXPECT_EQ(rec.ends, 1);
        ASSERT_EQ(rec.vertices.size(), 4u);
        const float want[4][3] = {{(float)r.P.x, (float)r.P.y, (float)r.P.z},
                                  {r.corner1[0], r.corner1[1], r.corner1[2]},
                                  {(float)r.Q.x, (float)r.Q.y, (float)r.Q.z},
                                  {r.corner3[0], r.corner3[1], r.corner3[2]}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(rec.vertices[i].x, want[i][0]) << i;
            EXPECT_EQ(rec.vertices[i].y, want[i][1]) << i;
            EXPECT_EQ(rec.vertices[i].z, want[i][2]) << i;
            // The colour passed in has a zero top byte; the trail sets it to 0x40 and keeps the
            // other 24 bits.
            EXPECT_EQ(rec.vertices[i].colour, 0x40123456u);
            EXPECT_EQ(rec.vertices[i].u, 0.0f);
            EXPECT_EQ(rec.vertices[i].v, 0.0f);
        }
    }
}

// No zones are set, so there is nothing to draw from, yet the hum counter still advances for sabre
// types. Types 6 and 7 leave before that point.
TEST_F(RosterPlayerTest, NoBladeWithoutZonesAndNoneForTheUnarmed)
{
    ActorRecord a{};
    a.slot = 3;
    for (int16_t type : {0, 2, 5, 9, 43, 80, 6, 7}) {
        a.type = type;
        // Read before the call, since the call changes it. The cast in the comparison keeps the
        // expected value within a byte when 255 steps on to 0.
        const uint8_t counter = roster_BladeState.humCounter;
        EXPECT_EQ(roster_DrawSabreBlade(nullptr, &a), 0);
        EXPECT_EQ(roster_BladeState.humCounter, (uint8_t)(counter + (type == 6 || type == 7 ? 0 : 1))) << type;
    }
    EXPECT_TRUE(rec.glows.empty());
    EXPECT_TRUE(rec.rings.empty());
    EXPECT_TRUE(rec.begins.empty());
}

// Works out the expected number of hums from the same random sequence the draws will use. No zones
// are set, which also shows that the hum does not need them.
TEST_F(RosterPlayerTest, TheHumPlaysOnAQuarterOfEveryThirtySecondDrawAndNeverWhilePaused)
{
    ActorRecord a{};
    a.slot = 0;
    a.type = 1;
    for (bool paused : {false, true}) {
        rec = Recorded{};
        // The counter has to start from a known value, so that 3200 draws hold exactly 3200 / 32 =
        // 100 chances to play.
        roster_BladeState.humCounter = 0;
        game_Record.OptionBits = paused ? OPTION_PAUSED : 0;
        // The draws that may play take one random number each.
        math_SeedRand(99);
        int32_t want = 0;
        for (int k = 0; k < 100; ++k)
            want += math_Rand() % 100 < 25;
        // The count above used up a hundred numbers. Seeding again makes the draws see the same
        // ones from the start.
        math_SeedRand(99);
        for (int k = 0; k < 3200; ++k)
            roster_DrawSabreBlade(nullptr, &a);
        EXPECT_EQ((int32_t)rec.sounds.size(), paused ? 0 : want);
        for (const std::string& s : rec.sounds)
            EXPECT_EQ(s, "0:lshum");
        // Paused or not, the same hundred numbers were drawn.
        const uint32_t after = math_RandState;
        math_SeedRand(99);
        for (int k = 0; k < 100; ++k)
            math_Rand();
        EXPECT_EQ(after, math_RandState);
    }
}

// The two zones are 1000 apart, yet the plain blade is only 112 long, so the second zone gives a
// direction and not the blade's end.
TEST_F(RosterPlayerTest, TheBladesLengthWidthsAndTipWordFollowThePowers)
{
    const uint32_t C = Colour(1), white = 0xffffffffu;
    struct G {
        int16_t from, to;  // y of both points
        int32_t lowWidth, highWidth;
        uint32_t colour;
    };
    // Each blade is two glows on the same line: a wide coloured one and a narrow white one. The
    // wide one's width varies between draws, hence a range in place of a value.
    const G normal[2] = {{888, 1000, 14, 19, C}, {888, 1000, 2, 2, white}};
    struct Row {
        const char* what;
        int32_t slot;
        int16_t kind;
        int32_t end;
        std::vector<G> glows;
        int16_t word;
        size_t rings;
    };
    // The extender scales by 7/4: the blade goes from 112 to 196, so it starts at 1000 - 196 =
    // 804, and the tip word goes from 208 to 364. An end time equal to the clock counts as ended.
    const Row rows[] = {
        {"no power", 0, 0, 0, {normal[0], normal[1]}, 208, 0},
        {"extender", 0, 10, 2000, {{804, 1000, 24, 31, C}, {804, 1000, 6, 6, white}}, 364, 0},
        {"extender ended", 1, 10, 1000, {normal[0], normal[1]}, 208, 0},
        {"amplifier", 1, 9, 2000, {normal[0], normal[1], {1000, 0, 16, 16, C | 0xc0000000u}}, 208, 3},
        {"powers are the players' only", 2, 10, 2000, {normal[0], normal[1]}, 208, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        rec = Recorded{};
        Power(r.slot, r.kind, r.end);
        Zone(r.slot, 20, 0, 1000, 0);
        ModelPart* tip = Zone(r.slot, 22, 0, 0, 0);
        ActorRecord a{};
        a.slot = r.slot;
        a.type = 1;
        EXPECT_EQ(roster_DrawSabreBlade(nullptr, &a), 0);
        ASSERT_EQ(rec.glows.size(), r.glows.size());
        for (size_t i = 0; i < r.glows.size(); ++i) {
            const Glow& g = rec.glows[i];
            EXPECT_EQ(g.a.y, r.glows[i].from) << i;
            EXPECT_EQ(g.b.y, r.glows[i].to) << i;
            // Four coordinates are tested at once: the combined value is 0 only if each of them is
            // 0.
            EXPECT_EQ(g.a.x | g.a.z | g.b.x | g.b.z, 0) << i;
            EXPECT_GE(g.width, r.glows[i].lowWidth) << i;
            EXPECT_LE(g.width, r.glows[i].highWidth) << i;
            // The amplifier's extra glow combines the 0x7f top byte of C with 0xc0, which gives
            // 0xff; its other bits remain the blade's colour.
            EXPECT_EQ(g.colour, r.glows[i].colour) << i;
        }
        EXPECT_EQ(tip->paramWords[2], r.word);
        ASSERT_EQ(rec.rings.size(), r.rings);
        for (const Ring& ring : rec.rings) {
            EXPECT_EQ(ring.at[1], 1000);
            EXPECT_EQ(ring.colour, C);
        }
        EXPECT_TRUE(rec.begins.empty());  // standing still: no trail
    }
}

// Types above 80 borrow from a lower one: 81, 82, 83 and 88 use the colours of 1, 2, 3 and 8. Type
// 9 takes colour 5, and type 12 falls back to white with the 0x7f top byte.
TEST_F(RosterPlayerTest, EachTypeDrawsFromItsOwnZonesInItsColour)
{
    struct Row {
        int16_t type;
        int32_t base, tip;
        uint32_t colour;
    };
    const Row rows[] = {
        {0, 17, 19, Colour(0)},  {1, 20, 22, Colour(1)},  {2, 20, 22, Colour(2)},  {81, 20, 22, Colour(1)},
        {82, 20, 22, Colour(2)}, {3, 19, 21, Colour(3)},  {83, 19, 21, Colour(3)}, {4, 17, 19, Colour(4)},
        {8, 17, 19, Colour(8)},  {88, 17, 19, Colour(8)}, {9, 17, 19, Colour(5)},  {12, 17, 19, 0x7fffffffu},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        rec = Recorded{};
        // Just the row's own two zones may exist. A zone left from the previous row could hide a
        // type that reads the wrong pair.
        hitzone_ClearAll();
        Zone(3, r.base, 0, 0, 500);
        Zone(3, r.tip, 0, 0, 0);
        ActorRecord a{};
        a.slot = 3;
        a.type = r.type;
        roster_DrawSabreBlade(nullptr, &a);
        ASSERT_EQ(rec.glows.size(), 2u);
        // The blade lies along z this time: 500 - 112 = 388. Slot 3 is not a player's, so no power
        // can change the length.
        EXPECT_EQ(rec.glows[0].a.z, 388);
        EXPECT_EQ(rec.glows[0].b.z, 500);
        EXPECT_EQ(rec.glows[0].colour, r.colour);
        EXPECT_EQ(rec.glows[1].colour, 0xffffffffu);
    }
}

// The blades share zone 19 in the middle, with zone 18 on one side and zone 23 on the other.
TEST_F(RosterPlayerTest, TheDoubleBladeDrawsItsSecondBladeUnlessAZoneIsMissingOrTheExtenderRuns)
{
    const uint32_t C = Colour(5);
    struct Row {
        const char* what;
        int16_t kind;
        bool zone23;
        std::vector<int16_t> glowEnds;  // y of each glow's two points
        size_t rings;
        int16_t word;
    };
    // The second blade points away from the shared zone and is shorter: it covers 32 to 112 units
    // beyond zone 23, so -1000 - 32 = -1032 and -1000 - 112 = -1112.
    const Row rows[] = {
        {"both blades", 0, true, {888, 1000, 888, 1000, -1112, -1032, -1112, -1032}, 0, 208},
        // The first blade is drawn, then the drawing stops: the tip keeps its word.
        {"no zone 23", 9, false, {888, 1000, 888, 1000}, 0, 77},
        {"extender: the first blade only", 10, true, {804, 1000, 804, 1000}, 0, 364},
        {"amplifier on both", 9, true,
         {888, 1000, 888, 1000, -1112, -1032, -1112, -1032, 1000, 0, -1000, 0}, 6, 208},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        rec = Recorded{};
        hitzone_ClearAll();
        Power(0, r.kind, 2000);
        Zone(0, 18, 0, 1000, 0);
        ModelPart* shared = Zone(0, 19, 0, 0, 0);
        // The value 77 is none the draw would write, so finding it afterwards proves the word was
        // not touched.
        shared->paramWords[2] = 77;
        if (r.zone23)
            Zone(0, 23, 0, -1000, 0);
        ActorRecord a{};
        a.slot = 0;
        a.type = 5;
        roster_DrawSabreBlade(nullptr, &a);
        std::vector<int16_t> ends;
        for (const Glow& g : rec.glows) {
            ends.push_back(g.a.y);
            ends.push_back(g.b.y);
            // White glows must be white in full; any other glow must match the blade's low 24
            // bits, whatever its top byte, because the amplifier glow has a different one.
            EXPECT_EQ(g.colour & 0xffffffu, g.colour == 0xffffffffu ? 0xffffffu : C & 0xffffffu);
        }
        EXPECT_EQ(ends, r.glowEnds);
        ASSERT_EQ(rec.rings.size(), r.rings);
        // Each blade brings three rings, placed at its own base: the first three at zone 18 and
        // the next three at zone 23.
        for (size_t i = 0; i < rec.rings.size(); ++i)
            EXPECT_EQ(rec.rings[i].at[1], i < 3 ? 1000 : -1000) << i;
        EXPECT_EQ(shared->paramWords[2], r.word);
    }
}

// Many draws are made so that the random choices take different paths, while the limits must hold
// for every ring recorded.
TEST_F(RosterPlayerTest, AmplifierRingsKeepTheirRadiusAndClimbInSteps)
{
    Power(0, 9, 2000);
    Zone(0, 20, 0, 1000, 0);
    Zone(0, 22, 0, 0, 0);
    ActorRecord a{};
    a.slot = 0;
    a.type = 2;
    math_SeedRand(7);
    for (int k = 0; k < 200; ++k)
        roster_DrawSabreBlade(nullptr, &a);
    ASSERT_EQ(rec.rings.size(), 600u);
    // The wobble's step 1 halves to 0: the radius stays 2 + 24.
    for (const Ring& r : rec.rings) {
        EXPECT_EQ(r.inner, 26.0f);
        EXPECT_EQ(r.outer, 26.0f);
        EXPECT_EQ(r.high, r.low + 8.0f);
        EXPECT_GE(r.low, 0.0f);
        EXPECT_LE(r.low, 96.0f);
    }
    // The first draw moves the heights 0, 32, 64 by one step of 4.
    const float first[3] = {rec.rings[0].low, rec.rings[1].low, rec.rings[2].low};
    // The direction is random, so both outcomes are accepted, but the three rings must agree on
    // it. Going down, the ring at 0 would reach -4 and wraps to 96, while 32 and 64 become 28 and
    // 60.
    const bool up = first[0] == 4.0f;
    EXPECT_EQ(first[0], up ? 4.0f : 96.0f);
    EXPECT_EQ(first[1], up ? 36.0f : 28.0f);
    EXPECT_EQ(first[2], up ? 68.0f : 60.0f);
}

// Byte 24 of the current move decides: the value 2 gives a trail, while 1 and 0 give none. The
// double blade leaves two trails, or one when the extender has removed its second blade.
TEST_F(RosterPlayerTest, ASwingingBladeLeavesATrail)
{
    MoveRecord moves[4]{};
    moves[2].bytes[24] = 1;
    moves[3].bytes[24] = 2;
    struct Row {
        int16_t type, move, kind;
        size_t trails;
    };
    const Row rows[] = {{1, 3, 0, 1}, {1, 2, 0, 0}, {1, 0, 0, 0}, {1, 3, 10, 1}, {5, 3, 0, 2}, {5, 3, 10, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.type << " move " << r.move << " power " << r.kind);
        rec = Recorded{};
        hitzone_ClearAll();
        Power(0, r.kind, 2000);
        // Zones for both blade layouts are set at once. Type 1 reads 20 and 22 and type 5 reads
        // 18, 19 and 23, so one arrangement serves every row.
        for (int zone : {18, 20})
            Zone(0, zone, 0, 1000, 0, {0, 0, 10});
        for (int zone : {19, 22})
            Zone(0, zone, 0, 0, 0, {0, 0, 40});
        Zone(0, 23, 0, -1000, 0, {0, 0, 10});
        ActorRecord a{};
        a.slot = 0;
        a.type = r.type;
        a.moveTable = moves;
        a.moveCount = 4;
        a.currentMove = r.move;
        roster_DrawSabreBlade(nullptr, &a);
        EXPECT_EQ(rec.begins.size(), r.trails);
        EXPECT_EQ(rec.ends, (int32_t)r.trails);
    }
}

// Builds a small level with a single wall and swings the blade's tip past it. The pad's vibration
// timer shows whether the sweep found the wall.
TEST_F(RosterPlayerTest, ATipSweptThroughTheLevelVibratesThePad)
{
    GridBuilder g(8);
    Piece w;
    w.polys.push_back(PiecePoly{g.plane(511, 0, 0), 0, 2, 4, 6});
    g.block(12, 2, 2, 8, 0, {Entry{g.piece(w)}});
    LevelWriter lw;
    lw.grid(0, 0, 0, 0, g.build());
    // The 64-bit elements give the image 8-byte alignment, which a byte vector does not promise.
    // Dividing rounds down, so the extra two elements cover the remainder.
    std::vector<uint64_t> image(lw.bytes().size() / 8 + 2, 0);
    std::memcpy(image.data(), lw.bytes().data(), lw.bytes().size());
    world_ClearGrid();
    ASSERT_NE(filesys_WalkLevel((uint8_t*)image.data(), (uint32_t)lw.bytes().size()), nullptr);
    const uint8_t vibration = save_Options.vibration[0];
    // The player's vibration option has to be on for a hit to reach the pad. It is a global
    // outside the fixture's care, so the test puts it back itself.
    save_Options.vibration[0] = 1;
    const int32_t wallX = GridBuilder::cellX0(11);
    const int32_t z = GridBuilder::cellZ0(2) + 128;
    MoveRecord moves[2]{};
    moves[1].bytes[24] = 2;
    struct Row {
        const char* what;
        int32_t tipX;
        int16_t motion;
        int16_t move;
        bool vibrates;
    };
    // The sweep runs from the last position over the frame's share of the
    // motion (half of it).
    const Row rows[] = {
        {"through the wall", wallX - 100, -150, 1, true},
        {"short of it", wallX - 50, -150, 1, false},
        {"not an attack", wallX - 100, -150, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Cleared for each row; otherwise the first row's hit would still be counted in the two
        // that expect none.
        pad_State.vibration[0] = PadVibration{};
        Zone(0, 20, r.tipX, 600 + 300, z);
        Zone(0, 22, r.tipX, 600, z, {r.motion, 0, 0});
        ActorRecord a{};
        a.slot = 0;
        a.type = 1;
        a.moveTable = moves;
        a.moveCount = 2;
        a.currentMove = r.move;
        roster_DrawSabreBlade(nullptr, &a);
        EXPECT_EQ(pad_State.vibration[0].duration != 0, r.vibrates);
    }
    save_Options.vibration[0] = vibration;
    // The grid is emptied while the image still exists, so it is not left referring to a buffer
    // that goes away when the test returns.
    world_ClearGrid();
}

// The type decides whether a lit blade is looked after and which moves may keep it lit. Type 2
// keeps it in moves 96, 102 and 127, and type 8 in 141 but not in 96.
TEST_F(RosterPlayerTest, TheUpkeepPutsOutABladeLeftLitOutsideItsPowersMoves)
{
    struct Row {
        int16_t type, move;
        bool lit, cleared;
    };
    const Row rows[] = {
        {2, 0, true, true},    {2, 30, true, true},   {2, 96, true, false}, {2, 102, true, false},
        {2, 127, true, false}, {8, 0, true, true},    {8, 141, true, false}, {8, 96, true, true},
        {1, 0, true, false},   {5, 0, true, false},   {2, 0, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.type << " move " << r.move << (r.lit ? " lit" : ""));
        ModelPart* z = Zone(4, 12, 0, 0, 0);
        // The detached flag is set even in the unlit row, to show that the lit flag alone starts
        // the clean-up.
        z->flags = ZONE_ACTIVE | ZONE_DETACHED | (r.lit ? ZONE_LIT : 0);
        const int16_t vector[3] = {1, 2, 3}, extras[3] = {4, 5, 6};
        std::memcpy(z->bladeVector, vector, sizeof vector);
        std::memcpy(z->bladeExtras, extras, sizeof extras);
        z->bladeExtra = 7;
        ActorRecord a{};
        a.slot = 4;
        a.type = r.type;
        a.currentMove = r.move;
        a.flags = 0x2000 | 0x1;
        a.flags2 = 0x2 | 0x10 | 0x40;
        a.launchSpeed = a.launchParam = 9;
        EXPECT_EQ(roster_SabreZoneCallback(nullptr, &a), 0);
        if (r.cleared) {
            EXPECT_EQ(z->flags, ZONE_ACTIVE);
            EXPECT_EQ(z->bladeVector[0] | z->bladeVector[1] | z->bladeVector[2], 0);
            // Of the three extras only the last is cleared. The first two must survive, which is
            // why all three start with different non-zero values.
            EXPECT_EQ(z->bladeExtras[0], 4);
            EXPECT_EQ(z->bladeExtras[1], 5);
            EXPECT_EQ(z->bladeExtras[2], 0);
            EXPECT_EQ(z->bladeExtra, 0);
            // The flags start as 0x2 | 0x10 | 0x40 = 0x52, and the clean-up takes out 0x2 and
            // 0x10. The remaining 0x40 shows that unrelated bits are kept; bit 0x1 does the same
            // for the other flag word.
            EXPECT_EQ(a.flags2, 0x40u);
            EXPECT_EQ(a.flags, 0x1u);
            EXPECT_EQ(a.launchSpeed | a.launchParam, 0);
        } else {
            EXPECT_EQ(z->flags & (ZONE_LIT | ZONE_DETACHED), r.lit ? ZONE_LIT | ZONE_DETACHED : ZONE_DETACHED);
            EXPECT_EQ(z->bladeExtra, 7);
            EXPECT_EQ(a.flags2, 0x52u);
            EXPECT_EQ(a.launchSpeed, 9);
        }
    }
    // Without a blade zone nothing is touched.
    hitzone_ClearAll();
    ActorRecord a{};
    a.slot = 4;
    a.type = 2;
    a.flags2 = 0x12;
    EXPECT_EQ(roster_SabreZoneCallback(nullptr, &a), 0);
    EXPECT_EQ(a.flags2, 0x12u);
}

}  // namespace
