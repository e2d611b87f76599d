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

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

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
struct Recorded {
    std::vector<Glow> glows;
    int32_t rings = 0;
    std::vector<int32_t> begins;
    MaterialHandle material = nullptr;
    std::vector<Vertex> vertices;
    int32_t ends = 0;
    std::vector<std::string> sounds;
};
Recorded* gRec = nullptr;

const RosterBladeHooks kRecorders = {
    [](const FixedVec3* a, const FixedVec3* b, int32_t w, uint32_t c) { gRec->glows.push_back({*a, *b, w, c}); },
    [](const int32_t*, const FixedVec3*, float, float, float, float, uint32_t, int32_t, int32_t, int32_t, int32_t) {
        ++gRec->rings;
    },
    [](int32_t n, MaterialHandle m) {
        gRec->begins.push_back(n);
        gRec->material = m;
    },
    [](int32_t, float x, float y, float z, uint32_t c, float u, float v) {
        gRec->vertices.push_back({x, y, z, c, u, v});
    },
    [] { ++gRec->ends; },
    [](const int32_t*, int32_t row, const char* name, int32_t) -> uint16_t {
        gRec->sounds.push_back(std::to_string(row) + ":" + name);
        return 0;
    },
};

class RosterPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hooks = roster_BladeHooks;
        state = roster_BladeState;
        roster_BladeHooks = kRecorders;
        gRec = &rec;
        view = ViewRegisters;
        std::memset(&ViewRegisters, 0, sizeof ViewRegisters);
        for (int i = 0; i < 3; ++i)
            ViewRegisters.m[i][i] = 1.0f;
        record = game_Record;
        std::memcpy(progress, CharacterProgress, sizeof progress);
        std::memcpy(behaviours, BehaviourTable, sizeof behaviours);
        material = FrontImageTable[250];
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
    }
    Recorded rec;
    RosterBladeHooks hooks;
    RosterBladeState state;
    TransformMatrix view;
    GameRecord record;
    CharacterProgressRecord progress[9];
    BehaviourFn behaviours[BEHAVIOUR_TABLE_SIZE];
    MaterialHandle material;
};

int32_t Behaviour32(void*, ActorRecord*) { return 0; }

TEST_F(RosterPlayerTest, EachTypeGetsItsSphereList)
{
    struct Row {
        int32_t type, count;
        CollisionEntry entry12, last;
    };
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
    EXPECT_EQ(roster_SphereList(28, &n), d);
    const CollisionEntry* k = roster_SphereList(5, &n);
    EXPECT_EQ(k[18].zone, 19);
    EXPECT_EQ(k[18].radius, 32);
    EXPECT_EQ(k[19].zone, 19);
    EXPECT_EQ(k[19].radius, 16);
}

TEST_F(RosterPlayerTest, SetUpGivesSizesComboStorageSpheresAndTheSabreUpkeep)
{
    BehaviourTable[32] = Behaviour32;
    struct Row {
        int16_t type, row;
        int32_t size;
        uint16_t kraggWord;
        uint32_t display;
    };
    const Row rows[] = {{0, 0, 1930, 0x1234, 0x1}, {3, 1, 1930, 0x1234, 0x1}, {5, 0, 1930, 0xf800, 0x1},
                        {51, 1, 2509, 0x1234, 0x1}, {30, 5, 1930, 0x1234, 0x9}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        CharacterProgress[5].rewardBits = 0x1234;
        ModelInstance& m = model_Slots[r.row];
        m.scale[0] = m.scale[1] = m.scale[2] = 8192;
        m.displayFlags = 0x1;
        ObjectRecord o{};
        o.links[LINK_MODEL] = &m;
        ActorRecord a{};
        a.object = &o;
        a.slot = a.statRow = r.row;
        a.type = r.type;
        roster_SetupSabre(&a);
        EXPECT_EQ(m.scale[0], r.size);
        EXPECT_EQ(m.scale[1], r.size);
        EXPECT_EQ(m.scale[2], r.size);
        EXPECT_EQ(m.displayFlags, r.display);  // type 30 alone adds 0x8
        EXPECT_EQ(a.comboTable, roster_PlayerCombos[r.row == 0 ? 0 : 1]);
        EXPECT_EQ(a.behaviourC, (BehaviourFn)Behaviour32);
        EXPECT_EQ(CharacterProgress[5].rewardBits, r.kraggWord);
        // The spheres of its type, at the players' reach; type 51 keeps it
        // though its model is larger.
        int32_t count = 0;
        EXPECT_EQ(a.collisionEntries, reinterpret_cast<const uint8_t*>(roster_SphereList(r.type, &count)));
        EXPECT_EQ(a.collisionCount, count);
        EXPECT_EQ(a.reachScale, 1930);
    }
    ActorRecord bare{};
    bare.type = 2;
    roster_SetupSabre(&bare);  // no object: no model to size
    EXPECT_EQ(bare.comboTable, roster_PlayerCombos[0]);
    roster_SetupSabre(nullptr);
}

TEST_F(RosterPlayerTest, IgnitionAnswersDoneFromFrameTwelve)
{
    AnimDirEntry dir{};
    dir.bytes[4] = 30;  // start frame 30
    AnimQueueEntry entry{};
    entry.dir = &dir;
    AnimPlayer& p = anim_Players[6];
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
        p.frame = (30 + r.frame) << 12;
        EXPECT_EQ(roster_SabreIgniteCallback(nullptr, &a), r.answer) << r.frame;
    }
    p = saved;
}

TEST_F(RosterPlayerTest, TheTrailIsOneQuadBehindTheBlade)
{
    int dummy = 0;
    FrontImageTable[250] = (MaterialHandle)(void*)&dummy;
    struct Row {
        FixedVec3 P, mP, Q, mQ;
        float corner1[3], corner3[3];
    };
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
            EXPECT_EQ(rec.vertices[i].colour, 0x40123456u);
            EXPECT_EQ(rec.vertices[i].u, 0.0f);
            EXPECT_EQ(rec.vertices[i].v, 0.0f);
        }
    }
}

TEST_F(RosterPlayerTest, NoBladeWithoutZonesAndNoneForTheUnarmed)
{
    ActorRecord a{};
    a.slot = 3;
    for (int16_t type : {0, 2, 5, 9, 43, 80, 6, 7}) {
        a.type = type;
        const uint8_t counter = roster_BladeState.humCounter;
        EXPECT_EQ(roster_DrawSabreBlade(nullptr, &a), 0);
        EXPECT_EQ(roster_BladeState.humCounter, (uint8_t)(counter + (type == 6 || type == 7 ? 0 : 1))) << type;
    }
    EXPECT_TRUE(rec.glows.empty());
    EXPECT_EQ(rec.rings, 0);
    EXPECT_TRUE(rec.begins.empty());
}

TEST_F(RosterPlayerTest, TheHumPlaysOnAQuarterOfEveryThirtySecondDrawAndNeverWhilePaused)
{
    ActorRecord a{};
    a.slot = 0;
    a.type = 1;
    for (bool paused : {false, true}) {
        rec = Recorded{};
        roster_BladeState.humCounter = 0;
        game_Record.OptionBits = paused ? OPTION_PAUSED : 0;
        // The draws that may play take one random number each.
        math_SeedRand(99);
        int32_t want = 0;
        for (int k = 0; k < 100; ++k)
            want += math_Rand() % 100 < 25;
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

}  // namespace
