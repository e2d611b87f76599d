// The enemy set-up by type and the group attack: attackers that join in one
// frame take turns by score around the positions kept beside the players.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actor.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "camera.h"
#include "filesys.h"
#include "frontend/effect.h"
#include "game.h"
#include "hitzone.h"
#include "host/registry.h"
#include "host/save.h"
#include "levelfile.h"
#include "loader.h"
#include "maths.h"
#include "memory.h"
#include "model.h"
#include "world.h"
#include "support/ai_files.h"
#include "support/fresh_tables.h"
#include "support/level_tree.h"
#include "support/levelfile.h"
#include "support/tempdir.h"

namespace {

using levelfile::PlacementSpec;

// The row used in the loader's model tables for the shared enemy model; enemy type 0 is pointed at
// it, so spawned placements get this model.
constexpr int kEnemyModel = 9;

// Runs the group attack through the real loader and placement code: players come from files in a
// temporary folder, attackers from placements spawned by ai_Update. The set-up tests instead make
// single actors with Enemy(), which needs no placement.
class AiGroupTest : public ::testing::Test {
protected:
    TempDir dir;
    // Holds what WalkPlacements builds. The fixture owns it so that the placements outlive the
    // call to Attackers().
    std::vector<std::vector<uint64_t>> images;
    uint8_t* model = nullptr;
    uint8_t* set = nullptr;
    // The AI data in use. ai_DataSets and the spawned actors hold plain pointers into it, so it
    // has to stay alive and unmoved while they are used.
    AiBytes data;

    // Tests that loop over cases call this again for a clean start. The pools come first, then the
    // level tables, and the players and the enemy model last, as those are allocated from what was
    // set up before.
    void SetUp() override
    {
        memory_UninstallAllForTesting();
        memory_Init();
        ForgetEffectFiles(); // they were in the pools
        effect_ResetLists();
        path_SetBaseForTesting(dir.path().c_str());
        LevelId = 1;
        ResetLevelTables();
        game_Record.PlayerCount = 2;
        // One factor of the attack delay: the first turn test expects 10 * 2 * 8 * 512 / 4096 =
        // 20.
        game_Record.DifficultyTuning[2] = 8;
        game_FillBehaviourTable();
        // -1 means that nobody drives the tank. A slot number here would let attackers strike that
        // player from further off.
        ai_TankDriverSlot = -1;
        GameClock = 0x100;
        math_SeedRand(1);
        ai_Init();
        ai_ResetGroupAttack();
        // With no positions set yet, the next coordinator call puts them straight at their places;
        // later calls let them glide there.
        ai_AttackPositionsSet = 0;

        // The loader looks the player's files up by this name, so model, texture name and
        // animation file must all be derived from it.
        const std::string name = loader_GetModelName(0);
        const Bytes sample = SampleModel(name + ".bmp");
        dir.write("res/model/" + name + ".bmd", sample.data(), sample.size());
        dir.write("res/animation/" + name + ".cad", SampleAnimSet().set.data(), SampleAnimSet().set.size());
        // The players are made with a count of 1 and the count is raised to 2 afterwards. Player 2
        // then has a slot, but its parts are still marked as gone until the loop below clears
        // them.
        game_Record.PlayerCount = 1;
        loader_CreatePlayers();
        game_Record.PlayerCount = 2;
        // Player 2 in the game beside player 1.
        for (int32_t part : {0, 1, 2, 3, 4})
            actor_ClearPartFlags(&actor_Slots[1], part, OBJECT_GONE);

        // Pool memory, unlike the buffers of the brain tests; the next memory_Init takes it back.
        // The first four bytes of the file are left out of the copy.
        model = (uint8_t*)MEMORY_ALLOC((int32_t)sample.size(), 1, 1);
        std::memcpy(model, sample.data() + 4, sample.size() - 4);
        ASSERT_EQ(model_CheckFile(model, (int32_t)sample.size() - 4), 1);
        const Bytes& s = SampleAnimSet().set;
        set = (uint8_t*)MEMORY_ALLOC((int32_t)s.size(), 1, 1);
        std::memcpy(set, s.data() + 4, s.size() - 4);
        ASSERT_EQ(anim_RegisterSet(set, (int32_t)s.size() - 4), 1);
        loader_Models[kEnemyModel] = model;
        // The animation set is filed under the number that the model's own record names, because
        // the loader finds it by way of the model.
        loader_AnimSets[loader_ModelRecords[kEnemyModel].animSet] = set;
        loader_EnemyTypes[0] = {kEnemyModel, 0, 0};

        // Every attacker's data: group attack 30, delay pick 10.
        AiDataPart part;
        part.groupAttacks = {30};
        part.groupDelays = {10};
        // The sequence comes into play where the group attack is 0; with 30 as the attack it stays
        // unused.
        part.sequences = {{31, 32}};
        UseData(part);
        level_Record.cameraFocus[0] = level_Record.cameraFocus[1] = level_Record.cameraFocus[2] = 0;
    }
    // The base path points into `dir`, so it is withdrawn here, before the folder is removed along
    // with the fixture.
    void TearDown() override
    {
        filesys_FreeLevelTables();
        path_SetBaseForTesting(nullptr);
        LevelId = 0;
    }
    // Call it before Attackers(), which copies the address of the data into every actor: replacing
    // the data later would leave them with the old address.
    void UseData(const AiDataPart& part)
    {
        data = WriteAiData(part);
        // The address and size are read after the assignment, since assigning can move the bytes.
        ai_DataSets[0][0] = data.data();
        ai_DataSizes[0][0] = (int32_t)data.size();
    }

    // An actor of the type made as the loader makes one (under one model
    // name, so that the name registry does not fill), with the enemy set-up.
    ActorRecord* Enemy(int32_t type)
    {
        ObjectRecord* o = actor_CreateModelObject("enemy", model, -1);
        if (!o)
            return nullptr;
        anim_AttachPlayer(o, set, o->links[LINK_MODEL]);
        actor_AttachBody(o);
        ActorRecord* a = actor_AllocSlot(o, type, ai_SetupEnemyType);
        actor_LoadEventTable(a, set);
        return a;
    }

    // Placements at the given points (x, z), spawned; their actors.
    std::vector<ActorRecord*> Attackers(const std::vector<std::pair<int32_t, int32_t>>& at)
    {
        std::vector<PlacementSpec> specs;
        for (auto [x, z] : at) {
            PlacementSpec p;
            p.flags = PLACEMENT_ACTIVE;
            // A single waypoint at ground height fixes the place where the attacker appears.
            p.waypoints = {{x, 0, z}};
            p.params[2] = 2;
            specs.push_back(p);
        }
        EXPECT_TRUE(WalkPlacements(images, specs));
        // The AI is started again now that the placements exist, and the update that follows turns
        // them into actors. Cached distances are dropped in between, as the players may have been
        // moved.
        ai_Init();
        actor_ResetDistanceCache();
        ai_Update();
        std::vector<ActorRecord*> out;
        for (size_t i = 0; i < at.size(); ++i) {
            // The placement keeps its brain as a registry index, not as a pointer; a negative
            // index means that nothing was spawned for it.
            const int32_t id = ai_Placement((int32_t)i).brainIndex();
            AiBrain* b = id < 0 ? nullptr : (AiBrain*)host_IndexToPointer(id, REG_AI_BRAIN);
            EXPECT_NE(b, nullptr);
            if (!b)
                return out;
            // Every attacker gets the same data, whatever the spawning chose, so their attacks and
            // delays can be compared.
            b->actor->aiData = data.data();
            out.push_back(b->actor);
        }
        return out;
    }

    // One frame of joining (every attacker at player 1) and the coordinator.
    static void Turn(const std::vector<ActorRecord*>& attackers, int32_t selector = 0)
    {
        // Tests move the actors between turns, and ranks worked out from old distances would be
        // wrong.
        actor_ResetDistanceCache();
        ai_ClearGroupList();
        // The first value picks the entry in the attack data. The second, a direct move, is 0, so
        // the attacker joins the group instead of striking by itself.
        const int32_t params[4] = {selector, 0, 0, 0};
        for (ActorRecord* a : attackers)
            ai_ScriptGroupAttack((AiBrain*)a->brain, params);
        // Runs after everyone has joined, because the ranks come from comparing all the scores of
        // the frame.
        ai_CoordinateGroupAttack();
    }
};

// ---- the set-up ---------------------------------------------------------------------

TEST_F(AiGroupTest, SetupWritesEveryFieldByType)
{
    // The three display flags that the set-up may change. The comparison masks with them, so other
    // bits of displayFlags do not disturb it.
    enum : uint32_t { m2 = 0x2, m8 = 0x8, m10 = 0x10 };
    // One row per enemy type. `push` is compared with the body's mass, `margin` with the model's
    // radius, and `brain` is an index into BehaviourTable; the two launch values are the ones that
    // differ between types.
    struct Row {
        int16_t type;
        int32_t size[3];
        int16_t radius, height, push, count, brain, margin;
        uint32_t modelFlags;
        bool actor2000, body800000, zone1000;
        int16_t zoneValue;
        int16_t launch0, launch1;
    } rows[] = {
        {9, {1930, 1930, 1930}, 51, 200, 0x7fff, 19, 37, -120, 0, false, false, false, 0, 179, 192},
        {10, {1930, 1930, 1930}, 51, 200, 0x7fff, 19, 38, -120, 0, false, false, false, 0, 122, 115},
        {79, {1930, 1930, 1930}, 51, 200, 0x7fff, 19, 38, -120, 0, false, false, false, 0, 122, 115},
        {16, {1930, 1930, 1930}, 51, 200, 0x7fff, 19, 33, -120, 0, false, false, false, 0, 122, 115},
        {19, {2412, 2412, 2412}, 64, 200, 8192, 19, 33, -120, 0, false, false, false, 0, 122, 115},
        {22, {3377, 2895, 3377}, 64, 200, 0x7fff, 19, 33, -120, 0, false, false, false, 0, 122, 115},
        {24, {1930, 1930, 1930}, 102, 512, 0x7fff, 1, 33, -256, 0, false, false, false, 0, 122, 115},
        {33, {1930, 1930, 1930}, 85, 352, 0x7fff, 2, 34, -120, 0, false, false, false, 0, 122, 115},
        {26, {1930, 1930, 1930}, 51, 224, 3072, 8, 44, -120, 0, false, false, false, 0, 122, 115},
        {29, {2895, 2895, 2895}, 153, 400, 0x7fff, 6, 33, -120, m8, true, false, false, 0, 122, 115},
        {30, {3377, 3377, 3377}, 102, 256, 0x7fff, 9, 42, -120, m8, true, false, false, 0, 122, 115},
        {31, {9650, 9650, 9650}, 307, 512, 0x7fff, 8, 43, -120, m8, true, false, false, 0, 122, 115},
        {32, {1930, 1930, 1930}, 128, 512, 0x7fff, 4, 33, -120, 0, false, false, false, 0, 122, 115},
        {34, {2412, 2412, 2412}, 76, 200, 0x7fff, 19, 33, -120, 0, false, false, false, 0, 122, 115},
        {35, {1544, 1544, 1544}, 288, 576, 0x7fff, 9, 45, -512, 0, false, false, false, 0, 122, 115},
        {39, {2412, 2412, 2412}, 51, 200, 1024, 2, 33, -120, 0, false, false, false, 0, 122, 115},
        {40, {3860, 3860, 3860}, 204, 512, 0x7fff, 4, 41, -120, m8, true, true, false, 0, 122, 115},
        {41, {2895, 2895, 2895}, 153, 400, 0x7fff, 6, 46, -120, m8, true, false, false, 0, 122, 115},
        {43, {1930, 1930, 1930}, 51, 200, 0x7fff, 22, 37, -120, 0, false, false, false, 0, 122, 115},
        {44, {1930, 1930, 1930}, 85, 352, 0x7fff, 2, 33, -120, 0, false, false, false, 0, 122, 115},
        {45, {1930, 1930, 1930}, 12, 50, 512, 1, 33, -120, 0, false, false, false, 0, 122, 115},
        {46, {1930, 1930, 1930}, 25, 100, 2048, 1, 33, -120, 0, false, false, false, 0, 122, 115},
        {47, {3860, 3860, 3860}, 204, 512, 0x7fff, 6, 40, -120, m8, true, false, false, 0, 122, 115},
        {49, {1930, 1930, 1930}, 51, 200, 8192, 19, 33, -120, 0, false, false, false, 0, 122, 115},
        {51, {2895, 2895, 2895}, 76, 200, 0x7fff, 19, 35, -120, 0, false, false, false, 0, 122, 115},
        {56, {1930, 1930, 1930}, 51, 200, 3072, 19, 33, -120, 0, false, false, false, 0, 122, 115},
        {57, {1930, 1930, 1930}, 38, 100, 1024, 19, 33, -120, 0, false, false, false, 0, 122, 115},
        {68, {6755, 6755, 6755}, 256, -128, 0x7fff, 0, 33, -512, m2 | m8, false, false, true, 0, 122, 115},
        {70, {9650, 9650, 9650}, 512, 200, 0x7fff, 1, 33, -512, m2 | m8, false, false, true, 0, 122, 115},
        {72, {482, 482, 482}, 0, 200, 2048, 0, 33, -120, m10, false, false, false, 0, 122, 115},
        {73, {1930, 1930, 1930}, 0, 200, 0x7fff, 0, 47, -120, 0, false, false, false, 0, 122, 115},
        {74, {1158, 1158, 1158}, 51, 200, 2048, 6, 33, -120, 0, false, false, false, 0, 122, 115},
        {75, {2412, 2412, 2412}, 16, 64, 0x7fff, 1, 33, -120, 0, false, false, false, 0, 61, 115},
        {76, {11580, 11580, 11580}, 1024, 16, 0x7fff, 19, 36, -120, m2 | m8, false, false, false, 0, 122, 115},
        {77, {3377, 3377, 3377}, 102, 512, 0x7fff, 6, 39, -120, m8, true, true, false, 0, 122, 115},
        {78, {5790, 5790, 5790}, 16, 64, 1024, 2, 33, -120, 0, false, false, false, 0, 61, 115},
        {86, {5790, 5790, 5790}, 0, 400, 0x7fff, 19, 33, -120, m2 | m8, false, false, true, 8, 122, 115},
        {87, {4342, 4342, 4342}, 216, 360, 0x7fff, 1, 33, -120, m2 | m8, false, false, true, 0, 122, 115},
        {89, {1930, 1930, 1930}, 0, 64, 0x7fff, 19, 33, -120, 0, false, false, false, 0, 122, 115},
        {93, {4825, 4825, 4825}, 56, 64, 0x7fff, 1, 33, -120, m2, false, false, false, 0, 122, 115},
        {96, {4825, 4825, 4825}, 51, 16, 0x7fff, 19, 33, -120, m2 | m8, false, false, true, 16, 122, 115},
        {95, {5307, 5307, 5307}, 51, 16, 0x4000, 19, 33, -120, m2 | m8, false, false, true, 8, 122, 115},
        {97, {7237, 7237, 7237}, 128, 256, 0x7fff, 19, 33, -120, m2 | m8, false, false, true, 0, 122, 115},
        {98, {5307, 5307, 5307}, 0, 400, 0x7fff, 19, 33, -120, m2 | m8, false, false, true, 8, 122, 115},
        {99, {4825, 4825, 4825}, 0, 800, 0x7fff, 19, 33, -120, 0, false, false, false, 0, 122, 115},
        {114, {4342, 4342, 4342}, 0, 400, 0x7fff, 19, 33, -120, m2 | m8, false, false, true, 8, 122, 115},
        {102, {3474, 3474, 3474}, 51, 512, 0x7fff, 1, 33, -120, m8, false, false, false, 0, 122, 115},
        {103, {22870, 22870, 22870}, 51, 16, 0x4000, 19, 33, -120, m2 | m8, false, false, true, 0, 122, 115},
        {105, {4246, 4246, 4246}, 0, 400, 0x7fff, 19, 33, -120, m2 | m8, false, false, false, 8, 122, 115},
        {112, {9650, 9650, 9650}, 102, 512, 0x7fff, 19, 33, -120, m8, false, false, false, 0, 122, 115},
        {50, {1930, 1930, 1930}, 51, 200, 2048, 19, 33, -120, 0, false, false, false, 0, 122, 115},  // unlisted
    };
    for (const Row& r : rows) {
        ActorRecord* a = Enemy(r.type);
        ASSERT_NE(a, nullptr) << r.type;
        const ModelInstance* m = (const ModelInstance*)a->object->links[LINK_MODEL];
        const BodyRecord* b = body_OfActor(a);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(m->scale[k], r.size[k]) << r.type;
        // The reach follows the x size. Type 22 shows the difference, with 3377 for x and z but
        // 2895 for y.
        EXPECT_EQ(a->reachScale, r.size[0]) << r.type;
        EXPECT_EQ(m->radius, r.margin) << r.type;
        EXPECT_EQ(m->displayFlags & (m2 | m8 | m10), r.modelFlags) << r.type;
        EXPECT_EQ(a->collisionRadius, r.radius) << r.type;
        EXPECT_EQ(b->radius, r.radius) << r.type;
        EXPECT_EQ(b->height, r.height) << r.type;
        EXPECT_EQ(b->mass, r.push) << r.type;
        EXPECT_EQ(a->collisionCount, r.count) << r.type;
        // Type 72 alone has no sphere list. Types 68 and 73 also count 0 spheres but must still
        // have a list pointer.
        EXPECT_EQ(a->collisionEntries == nullptr, r.type == 72) << r.type;
        EXPECT_EQ(a->behaviourC, BehaviourTable[r.brain]) << r.type;
        EXPECT_NE(a->comboTable, nullptr) << r.type;
        EXPECT_EQ((a->flags & 0x2000) != 0, r.actor2000) << r.type;
        EXPECT_EQ((b->flags & BODY_BIG_CREATURE) != 0, r.body800000) << r.type;
        EXPECT_EQ(hitzone_TestFlags(a->slot, 0, 0x1000) != 0, r.zone1000) << r.type;
        EXPECT_EQ(hitzone_Get(a->slot, 0)->value, r.zoneValue) << r.type;
        // Six of the eight launch values are the same for all the types here; the first two come
        // from the row, such as 179 and 192 for type 9.
        const int16_t launch[8] = {r.launch0, r.launch1, 115, 761, 833, 858, 1365, -7404};
        const int16_t got[8] = {a->fallSpeed,    a->walkJumpSpeed, a->secondJumpSpeed, a->fallParam,
                                a->walkJumpAngle, a->walkOffParam,  a->throwLandAngle,  a->launchExtra};
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(got[k], launch[k]) << r.type << " launch value " << k;
        // Freed at once, as there are far more rows than actor slots.
        actor_Remove(a);
    }
}

TEST_F(AiGroupTest, SphereListsAndTheirSharing)
{
    ActorRecord* a = Enemy(50);
    ASSERT_NE(a, nullptr);
    // Each row is a size, a zone and a linked zone, with 255 where there is no link. The zones
    // jump from 15 to 17, and the last three are linked to zone 12.
    const uint16_t expected[19][3] = {{32, 0, 255},  {0, 1, 255},   {16, 2, 255},  {32, 3, 255},  {0, 4, 255},
                                      {16, 5, 255},  {32, 6, 255},  {0, 7, 255},   {32, 8, 255},  {0, 9, 255},
                                      {24, 10, 255}, {24, 11, 255}, {16, 12, 255}, {0, 13, 255},  {24, 14, 255},
                                      {32, 15, 255}, {16, 17, 12},  {32, 18, 12},  {32, 19, 12}};
    for (int i = 0; i < 19; ++i) {
        const uint8_t* e = a->collisionEntries + 4 * i;
        // An entry takes four bytes, with the size in the first two, low byte first: entry 16
        // reads 16, 0, 17, 12.
        EXPECT_EQ(e[0] | e[1] << 8, expected[i][0]) << i;
        EXPECT_EQ(e[2], expected[i][1]) << i;
        EXPECT_EQ(e[3], expected[i][2]) << i;
    }
    // The list belongs to the type tables and not to the actor, so its address can still be
    // compared once the actor is gone.
    const uint8_t* def = a->collisionEntries;
    actor_Remove(a);

    // Each group shares one array; the default list is everyone else's.
    const std::vector<std::vector<int16_t>> groups = {
        {10, 79, 53, 56}, {25, 33, 44}, {29, 41, 74}, {67, 68, 69, 70, 87}, {73, 75}, {93, 102}, {45, 46}, {9, 11, 95}};
    std::vector<const uint8_t*> seen;
    for (const auto& g : groups) {
        const uint8_t* first = nullptr;
        for (int16_t type : g) {
            ActorRecord* e = Enemy(type);
            ASSERT_NE(e, nullptr);
            // The first type of a group supplies the address that the others must share.
            if (!first)
                first = e->collisionEntries;
            EXPECT_EQ(e->collisionEntries, first) << type;
            actor_Remove(e);
        }
        // Compared before its own address is added to `seen`, so each group is checked against the
        // groups before it.
        for (const uint8_t* s : seen)
            EXPECT_NE(first, s) << g[0];
        seen.push_back(first);
    }
    // The last group, types 9, 11 and 95, uses the same list as type 50 at the top, which makes it
    // the default list.
    EXPECT_EQ(seen.back(), def);

    // The boss's list: the 22 entries, the last six linked to zone 12.
    ActorRecord* boss = Enemy(43);
    ASSERT_NE(boss, nullptr);
    const uint8_t* e = boss->collisionEntries;
    // The last of the 22 entries is number 21. Entry 16 is the first with a link and entry 15 the
    // last without, which gives the six linked ones.
    EXPECT_EQ(e[4 * 21 + 2], 23);
    EXPECT_EQ(e[4 * 16 + 3], 12);
    EXPECT_EQ(e[4 * 15 + 3], 255);
}

// The arm is good for one enemy: the first type 46 on level 2 is hidden and sets it back to 0, so
// the second one stays visible. On another level the arm is left as it was.
TEST_F(AiGroupTest, Type46OnLevel2IsHiddenOnceAfterTheArm)
{
    struct Case {
        int32_t level;
        int32_t arm;
        bool hidden;
    } cases[] = {{2, 1, true}, {2, 0, false}, {1, 1, false}};
    for (const Case& c : cases) {
        LevelId = c.level;
        EnemySetupArm = c.arm;
        ActorRecord* first = Enemy(46);
        ActorRecord* second = Enemy(46);
        ASSERT_TRUE(first && second);
        auto hidden = [](ActorRecord* a) {
            const ModelInstance* m = (const ModelInstance*)a->object->links[LINK_MODEL];
            // Hidden needs both marks, 0x80 on the actor and 0x10 on the model.
            return (a->flags2 & 0x80) && (m->displayFlags & 0x10);
        };
        EXPECT_EQ(hidden(first), c.hidden) << c.level << c.arm;
        EXPECT_FALSE(hidden(second)) << c.level << c.arm;
        EXPECT_EQ(EnemySetupArm, c.hidden ? 0 : c.arm);
        actor_Remove(first);
        actor_Remove(second);
    }
}

// ---- group attacks -------------------------------------------------------------------

TEST_F(AiGroupTest, FiveAttackersTakeTurns)
{
    // The second player is placed 4000 away, so the distances to player 1 alone decide the ranks.
    actor_SetPosition(&actor_Slots[0], 0, 0, 0);
    actor_SetPosition(&actor_Slots[1], 4000, 0, 0);
    // Nearest first: two attack, the third flanks, the fourth hovers, the
    // fifth goes for the other player.
    std::vector<ActorRecord*> a = Attackers({{0, 100}, {0, 150}, {0, 200}, {0, 300}, {0, 350}});
    ASSERT_EQ(a.size(), 5u);
    Turn(a);
    EXPECT_EQ(ai_GroupHandled[0], 5);
    EXPECT_EQ(a[0]->currentMove, 30);
    EXPECT_EQ(a[1]->currentMove, 30);
    EXPECT_EQ(a[2]->currentMove, 26);  // walking to its attack position
    EXPECT_TRUE(a[2]->flags & 0x400000);
    EXPECT_EQ(a[2]->target, &actor_Slots[0]);
    EXPECT_EQ(a[3]->currentMove, 0);  // between 256 and 512 it waits
    EXPECT_FALSE(a[3]->flags & 0x20);
    EXPECT_EQ(a[4]->opponent, &actor_Slots[1]);
    EXPECT_EQ(a[4]->currentMove, 2);
    // The attacks count against the score; the delay comes from the data.
    AiGroupRecord* r0 = &ai_GroupRecords[a[0]->slot];
    // The distance in sixteenths plus one for the attack just made: 100 / 16 = 6, so the score is
    // 7. The rising score is what sends an attacker back in the order on later turns.
    EXPECT_EQ(r0->score, 100 / 16 + 1);
    // Works out to 163840 / 8192 = 20 in whole numbers: the pick of 10 from the data, scaled by
    // the difficulty value 8 from SetUp.
    EXPECT_EQ(((AiBrain*)a[0]->brain)->attackDelay, 10 * 2 * 8 * 512 / 4096);
    EXPECT_EQ(ai_LastAttacks[a[0]->slot], 30);
    EXPECT_EQ(ai_LastAttacks[a[1]->slot], 0);  // picked again, not stored
}

// Three closer attackers fix the rank of the fourth, and its distance picks what it does: past 512
// it approaches with move 2, between 256 and 512 it waits, and below 256 it blocks with move 21
// and flag 0x20.
TEST_F(AiGroupTest, TheFourthAttackerByDistance)
{
    struct Case {
        int32_t z;
        int32_t move;
        bool blocks;
    } cases[] = {{700, 2, false}, {400, 0, false}, {240, 21, true}};
    for (const Case& c : cases) {
        SetUp();
        actor_SetPosition(&actor_Slots[0], 0, 0, 0);
        actor_SetPosition(&actor_Slots[1], 4000, 0, 0);
        std::vector<ActorRecord*> a = Attackers({{0, 100}, {0, 120}, {0, 140}, {0, c.z}});
        ASSERT_EQ(a.size(), 4u);
        Turn(a);
        EXPECT_EQ(a[3]->currentMove, c.move) << c.z;
        EXPECT_EQ((a[3]->flags & 0x20) != 0, c.blocks) << c.z;
    }
}

TEST_F(AiGroupTest, FarAttackersAndCloseAttackers)
{
    actor_SetPosition(&actor_Slots[0], 0, 0, 0);
    // Far enough from the group that player 2 does not draw the distant attacker away.
    actor_SetPosition(&actor_Slots[1], 9000, 0, 0);
    std::vector<ActorRecord*> a = Attackers({{0, 100}, {0, 120}, {0, 140}, {0, 5000}});
    ASSERT_EQ(a.size(), 4u);
    // As third in rank it would otherwise walk to a position beside the player, as in the test of
    // five.
    a[2]->flags |= 0x8000;  // attacks whatever its rank
    Turn(a);
    EXPECT_EQ(a[2]->currentMove, 30);
    // 5000 / 16 = 312, above the limit of 256, so the coordinator passes this attacker over and
    // its move stays 0.
    EXPECT_GT(ai_GroupRecords[a[3]->slot].score, 256);
    EXPECT_EQ(ai_GroupHandled[0], 3);  // the far one is never handled
    EXPECT_EQ(a[3]->currentMove, 0);
}

// A target driving the tank is struck from further off: at 300 the
// attacker only closes in on a walking player, but strikes the driver.
TEST_F(AiGroupTest, TheTankDriverIsStruckFromFurther)
{
    // The two runs differ in the driver alone. Without one the attacker must just not use move 30;
    // with player 1 driving it must.
    for (int32_t driver : {-1, 0}) {
        SetUp();
        ai_TankDriverSlot = driver;
        actor_SetPosition(&actor_Slots[0], 0, 0, 0);
        actor_SetPosition(&actor_Slots[1], 9000, 0, 0);
        std::vector<ActorRecord*> a = Attackers({{0, 300}});
        ASSERT_EQ(a.size(), 1u);
        Turn(a);
        EXPECT_EQ(a[0]->currentMove == 30, driver == 0) << driver;
    }
    // Put back for tests that do not set it themselves, because the last run leaves player 1 as
    // the driver.
    ai_TankDriverSlot = -1;
}

TEST_F(AiGroupTest, WithOnePlayerTheThirdStandsFacingAtItsPosition)
{
    // The reverse of what SetUp does for player 2: marking its parts as gone takes it out of the
    // game, so no attacker can be sent to it.
    for (int32_t part : {0, 1, 2, 3, 4})
        actor_SetPartFlags(&actor_Slots[1], part, OBJECT_GONE);
    game_Record.PlayerCount = 1;
    actor_SetPosition(&actor_Slots[0], 0, 0, 0);
    actor_SetHeading(&actor_Slots[0], 0);
    std::vector<ActorRecord*> a = Attackers({{0, 100}, {0, 120}, {300, 0}});
    ASSERT_EQ(a.size(), 3u);
    Turn(a);
    // Its nearest position is the one 256 to player 1's side.
    const int32_t* spot = ai_AttackPositions[ai_GroupRecords[a[2]->slot].position];
    EXPECT_EQ(spot[0], 256);
    EXPECT_EQ(spot[2], -85);
    // 40 units off the position is near enough to count as having arrived, so the attacker stops
    // instead of walking on.
    actor_SetPosition(a[2], spot[0], 0, spot[2] + 40);
    // A heading that does not face the player, so the check below sees the turn made by the
    // coordinator.
    actor_SetHeading(a[2], 1000);
    Turn(a);
    EXPECT_EQ(a[2]->currentMove, 0);
    EXPECT_EQ(actor_GetHeading(a[2]), actor_HeadingTo(a[2], &actor_Slots[0]));
    EXPECT_EQ(a[2]->opponent, &actor_Slots[0]);
}

TEST_F(AiGroupTest, PositionsGlideBySixteenths)
{
    actor_SetPosition(&actor_Slots[0], 0, 0, 0);
    actor_SetHeading(&actor_Slots[0], 0);
    actor_SetPosition(&actor_Slots[1], 1000, 0, 0);
    actor_SetHeading(&actor_Slots[1], 2048);  // facing -z: its sides swap
    std::vector<ActorRecord*> none;
    // The positions are moved even when nobody has joined, so an empty list is enough here.
    Turn(none);
    // Positions 0 and 1 belong to player 1, 2 and 3 to player 2, each 256 to the side and 85
    // behind. Half a turn, 2048 of 4096, changes both signs for player 2. One unit is allowed for
    // rounding.
    const int32_t first[4][3] = {{256, 0, -85}, {-256, 0, -85}, {1000 - 256, 0, 85}, {1000 + 256, 0, 85}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(ai_AttackPositions[i][k], first[i][k], 1) << i << " " << k;
    actor_SetHeading(&actor_Slots[1], 0);
    const int32_t kept = ai_AttackPositions[0][0];
    struct Step {
        // Each turn covers a sixteenth of the way left: a step of 160 moves the position by 10. In
        // the second step 65846 is left, which as a 16-bit value is 310, and 310 / 16 = 19;
        // without the cut it would move by 4115.
        int32_t x;
        int32_t expected;
    } steps[] = {
        {160, kept + 10},
        // The difference is taken as a signed 16-bit value: 65536 + 310 moves by 19.
        {65536 + 320, kept + 10 + 19},
    };
    for (const Step& s : steps) {
        actor_SetPosition(&actor_Slots[0], s.x, 0, 0);
        Turn(none);
        EXPECT_EQ(ai_AttackPositions[0][0], s.expected) << s.x;
    }
}

// The second parameter decides the path: 0 joins the group, a valid move number attacks at once
// and leaves the group, and a number past the move table changes nothing.
TEST_F(AiGroupTest, JoiningAndDirectAttacks)
{
    actor_SetPosition(&actor_Slots[0], 0, 0, 0);
    std::vector<ActorRecord*> a = Attackers({{0, 100}});
    ASSERT_EQ(a.size(), 1u);
    AiBrain* b = (AiBrain*)a[0]->brain;
    ai_ClearGroupList();
    const int32_t join[2] = {0, 0};
    EXPECT_EQ(ai_ScriptGroupAttack(b, join), 1);
    // Joining twice in one frame keeps one entry (the list does not close on itself).
    EXPECT_EQ(ai_ScriptGroupAttack(b, join), 1);
    EXPECT_EQ(ai_GroupList.head, &ai_GroupRecords[a[0]->slot]);
    EXPECT_EQ(ai_GroupRecords[a[0]->slot].link, nullptr);
    EXPECT_EQ(b->groupRecord, &ai_GroupRecords[a[0]->slot]);
    const uint32_t refresh = ai_GroupRecords[a[0]->slot].refreshTime;
    // 0x7800 is 30720 clock units, or 120 frames at 256 a frame.
    EXPECT_EQ(refresh, GameClock + 0x7800);

    // A direct attack leaves the group; a move past the table is refused.
    const int32_t past[2] = {0, 500};
    EXPECT_EQ(ai_ScriptGroupAttack(b, past), 0);
    // The refused move must not cost the attacker its place in the group.
    EXPECT_NE(b->groupRecord, nullptr);
    const int32_t direct[2] = {0, 33};
    EXPECT_EQ(ai_ScriptGroupAttack(b, direct), 1);
    EXPECT_EQ(b->groupRecord, nullptr);
    EXPECT_EQ(a[0]->currentMove, 33);

    // An invisible target stops the attacker, joining or not.
    actor_Slots[0].flags2 |= 0x80;
    // Flag 0x80 makes the player invisible. The script then answers 0 and the attacker drops from
    // move 33 back to 0.
    EXPECT_EQ(ai_ScriptGroupAttack(b, join), 0);
    EXPECT_EQ(a[0]->currentMove, 0);
}

TEST_F(AiGroupTest, AnInvisibleTargetStopsTheCoordinatedAttacker)
{
    actor_SetPosition(&actor_Slots[0], 0, 0, 0);
    std::vector<ActorRecord*> a = Attackers({{0, 100}});
    ASSERT_EQ(a.size(), 1u);
    ai_ClearGroupList();
    const int32_t join[2] = {0, 0};
    ai_ScriptGroupAttack((AiBrain*)a[0]->brain, join);
    // Set after joining, so the coordinator has to look at the target itself and cannot rely on
    // the check made when joining.
    actor_Slots[0].flags2 |= 0x80;
    ai_CoordinateGroupAttack();
    EXPECT_EQ(ai_GroupHandled[0], 0);
    EXPECT_EQ(a[0]->currentMove, 0);
}

TEST_F(AiGroupTest, SequencesRunAndAnElementPastTheTableEndsOne)
{
    AiDataPart part;
    // A group attack of 0 sends the coordinator to the sequence, whose middle element, 200, lies
    // past the move table on purpose.
    part.groupAttacks = {0};
    part.groupDelays = {10};
    part.sequences = {{31, 200, 32}};
    UseData(part);
    actor_SetPosition(&actor_Slots[0], 0, 0, 0);
    std::vector<ActorRecord*> a = Attackers({{0, 100}});
    ASSERT_EQ(a.size(), 1u);
    AiBrain* b = (AiBrain*)a[0]->brain;
    Turn(a);
    EXPECT_EQ(a[0]->currentMove, 31);
    EXPECT_EQ(b->sequenceActive, 1);
    // The position names the next element, so after playing 31 it stands at 1.
    EXPECT_EQ(b->sequencePosition, 1);
    const int16_t score = ai_GroupRecords[a[0]->slot].score;
    Turn(a);  // element 200 lies past the move table
    EXPECT_EQ(b->sequenceActive, 0);
    EXPECT_EQ(b->sequencePosition, 0);
    // The turn in which the sequence breaks off still counts as an attack in the score, though no
    // new move starts and 31 stays current.
    EXPECT_EQ(ai_GroupRecords[a[0]->slot].score, score + 1);
    EXPECT_EQ(a[0]->currentMove, 31);
}

// Records are listed without any actors. Taking one that is already in the list has to clear its
// score but keep its link: with the link lost, the walk would count fewer than three.
TEST_F(AiGroupTest, TakingAListedRecordClearsItAndKeepsTheListWhole)
{
    for (int32_t s : {3, 5, 7})
        ai_JoinGroupAttack(ai_TakeGroupRecord(s));
    for (int32_t s : {3, 5, 7}) {
        ai_GroupRecords[s].score = 40;
        AiGroupRecord* r = ai_TakeGroupRecord(s);
        EXPECT_EQ(r->score, 0) << s;
        int32_t n = 0;
        for (AiGroupRecord* p = (AiGroupRecord*)ai_GroupList.head; p; p = p->link)
            ++n;
        EXPECT_EQ(n, 3) << s;
        // Record 7 joined last and stays the tail even when it is the one taken, so later joins
        // still go to the end.
        EXPECT_EQ(ai_GroupList.tail, &ai_GroupRecords[7]) << s;
    }
}

TEST_F(AiGroupTest, UncalledPickAndReset)
{
    // The first pick of 40 is stored for slot 3 and answers 0. Slot 4 asking for the same attack
    // gets 1, for a repeat, and nothing is stored for it.
    EXPECT_EQ(ai_PickNoRepeat(40, 3), 0);
    EXPECT_EQ(ai_LastAttacks[3], 40);
    EXPECT_EQ(ai_PickNoRepeat(40, 4), 1);
    EXPECT_EQ(ai_LastAttacks[4], 0);
    ai_TakeGroupRecord(5)->score = 9;
    ai_JoinGroupAttack(&ai_GroupRecords[5]);
    // The reset must clear all three kinds of state filled above: the last attacks, the scores and
    // the list.
    ai_ResetGroupAttack();
    EXPECT_EQ(ai_LastAttacks[3], 0);
    EXPECT_EQ(ai_GroupRecords[5].score, 0);
    EXPECT_EQ(ai_GroupList.head, nullptr);
    // A slot number past the records gives null instead of a record.
    EXPECT_EQ(ai_TakeGroupRecord(20), nullptr);
}

}  // namespace
