#include "actor.h"
#include "ai.h"
#include "anim.h"
#include "filesys.h"
#include "game.h"
#include "levelfile.h"
#include "loader.h"
#include "memory.h"
#include "model.h"
#include "support/anim_files.h"
#include "support/combo_files.h"
#include "support/models.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::vector<ModelPartSpec> Body(int records = 5)
{
    std::vector<ModelPartSpec> p((size_t)records);
    p[1] = {"body", 1, {0, 0, 0}, 0, 0, false, "", {2, 3}};
    p[2] = {"weapon1 stub", 2, {0, 0, 0}, 0, 0, false, "", {}};
    p[3] = {"head", 3, {0, 0, 0}, 0, 0, false, "", {}};
    return p;
}

class ActorCreateTest : public ::testing::Test {
protected:
    TempDir dir;
    Bytes set;

    void SetUp() override
    {
        memory_UninstallAllForTesting();
        memory_Init();
        path_SetBaseForTesting(dir.path().c_str());
        LevelId = 1;
        game_Record = GameRecord{};
        model_ResetSlots();
        actor_InitSlots(0);
        actor_ResetObjects(0);
        anim_InitPlayers(0);
        level_Record.player1 = level_Record.player2 = nullptr;
        AnimSetSpec spec;
        spec.boneCount = 1;
        AnimSpec a;
        a.frames = {Pose(2, Chan{0, 0, 0, 0}), Pose(2, Chan{0, 0, 0, 0})};
        spec.anims = {a};
        for (int i = 0; i < 130; i++) {
            MoveSpec m;
            m.moveNumber = (uint16_t)i;
            m.priority = (uint8_t)(i + 1);
            spec.moves.push_back(m);
        }
        set = WriteAnimSet(spec, 0).set;
    }
    void TearDown() override
    {
        path_SetBaseForTesting(nullptr);
        LevelId = 0;
    }
    void Character(int type, const std::vector<ModelPartSpec>& model, const Bytes* combos = nullptr)
    {
        std::string name = loader_GetModelName(type);
        Bytes m = WriteModel(model);
        dir.write("res/model/" + name + ".bmd", m.data(), m.size());
        dir.write("res/animation/" + name + ".cad", set.data(), set.size());
        if (combos)
            dir.write("res/combo/" + name + ".cmb", combos->data(), combos->size());
    }
};

TEST_F(ActorCreateTest, OnePlayerGetsAMirrorPartner)
{
    Bytes combos = WriteCombos(ComboMoves({3, 4, 5, 6, 7, 8, 9}));
    Character(0, Body(), &combos);
    game_Record.PlayerCount = 1;
    loader_CreatePlayers();
    ActorRecord* a = level_Record.player1;
    ActorRecord* b = level_Record.player2;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->slot, 0);
    EXPECT_EQ(b->slot, 1);
    EXPECT_EQ(a->type, 0);
    EXPECT_EQ(b->type, 0);
    EXPECT_EQ(a->opponent, b);
    EXPECT_EQ(b->opponent, a);
    EXPECT_EQ(a->moveTable, b->moveTable);  // the same set
    EXPECT_EQ(a->comboCount, 7);
    EXPECT_EQ(b->comboCount, 48);  // the partner reads no combos
    EXPECT_STREQ(model_Slots[0].name, loader_GetModelName(0));
    EXPECT_EQ(model_Slots[1].partCount, 3);
    // Type 0's adjustments: move 66 runs behaviour 14, move 25 gives way late.
    EXPECT_EQ(a->moveTable[66].behaviourSlot(), 14);
    EXPECT_EQ(a->moveTable[25].blendOut(), 10);
    EXPECT_NE(anim_PlayerOf(a), nullptr);
    EXPECT_EQ(anim_PlayerOf(a)->moveTable, a->moveTable);
}

TEST_F(ActorCreateTest, TwoPlayersEachWithTheirOwnCharacter)
{
    Character(0, Body());
    Character(1, Body(6));
    Character(17, Body());  // the combo file everyone falls back to
    Bytes combos = WriteCombos(ComboMoves({1, 2}));
    dir.write("res/combo/" + std::string(loader_GetModelName(17)) + ".cmb", combos.data(), combos.size());
    game_Record.PlayerCount = 2;
    game_Record.PlayerCharacter[1] = 1;
    loader_CreatePlayers();
    ActorRecord* a = level_Record.player1;
    ActorRecord* b = level_Record.player2;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->type, 1);
    EXPECT_NE(a->moveTable, b->moveTable);
    EXPECT_EQ(a->comboCount, 2);  // model 17's combos
    EXPECT_EQ(b->moveTable[127].behaviourSlot(), 17);
    EXPECT_EQ(b->moveTable[66].behaviourSlot(), 14);
    EXPECT_EQ(loader_Models[1], (void*)(model_Slots[1].root->filePart - 1));
}

TEST_F(ActorCreateTest, ComboFileSizeIsCheckedBeforeReading)
{
    Character(0, Body());
    ActorRecord* a = &actor_Slots[0];
    a->slot = 0;
    a->type = 0;
    dir.write("res/combo/" + std::string(loader_GetModelName(0)) + ".cmb", WriteCombos(ComboMoves(std::vector<int>(48, 1))).data(), 2880);
    loader_LoadCombos(0, a);
    EXPECT_EQ(a->comboCount, 48);
    // Whole entries only: two and a half make two.
    Bytes part = WriteCombos(ComboMoves({1, 1, 1}));
    dir.write("res/combo/" + std::string(loader_GetModelName(0)) + ".cmb", part.data(), 150);
    loader_LoadCombos(0, a);
    EXPECT_EQ(a->comboCount, 2);
    Bytes big = WriteCombos(ComboMoves(std::vector<int>(49, 1)));
    dir.write("res/combo/" + std::string(loader_GetModelName(0)) + ".cmb", big.data(), big.size());
    EXPECT_EXIT(loader_LoadCombos(0, a), ::testing::ExitedWithCode(1), "");
}

TEST_F(ActorCreateTest, EnemiesOfTheLevelsTypesOnly)
{
    Character(0, Body());
    game_Record.PlayerCount = 1;
    loader_CreatePlayers();
    Bytes m = WriteModel(Body());
    uint8_t* model = (uint8_t*)MEMORY_ALLOC((int32_t)m.size(), 1, 1);
    std::memcpy(model, m.data() + 4, m.size() - 4);
    ASSERT_EQ(model_CheckFile(model, (int32_t)m.size() - 4), 1);
    uint8_t* anims = (uint8_t*)MEMORY_ALLOC((int32_t)set.size(), 1, 1);
    std::memcpy(anims, set.data() + 4, set.size() - 4);
    ASSERT_EQ(anim_RegisterSet(anims, (int32_t)set.size() - 4), 1);
    loader_Models[9] = model;
    loader_AnimSets[loader_ModelRecords[9].animSet] = anims;
    loader_EnemyTypes[0] = {9, 0, 0};
    loader_EnemyTypes[20] = {9, 0, 0};  // beyond what the level fills

    uint8_t placement[248] = {};
    AiEnemyRecord e{placement, nullptr, 2, 0};
    for (int32_t k : {-1, 20, 21}) {
        std::memcpy(placement + 168, &k, 4);
        EXPECT_EQ(loader_CreateEnemy(&e), 0) << k;
    }
    int32_t k = 0;
    std::memcpy(placement + 168, &k, 4);
    int32_t slot = loader_CreateEnemy(&e);
    ASSERT_GE(slot, 2);
    ActorRecord* enemy = &actor_Slots[slot];
    EXPECT_EQ(enemy->type, 9);
    EXPECT_EQ(e.actor, enemy);
    EXPECT_EQ(enemy->opponent, level_Record.player1);
    EXPECT_EQ(enemy->moveTable[2].priority(), enemy->moveTable[1].priority());
    EXPECT_EQ(enemy->moveTable[86].behaviourSlot(), 24);
    EXPECT_NE(enemy->flags2 & 0x200u, 0u);
    loader_EnemyTypes[0] = {9, 0, 0};
    loader_Models[9] = nullptr;
    EXPECT_EQ(loader_CreateEnemy(&e), 0);  // model not loaded
}

TEST_F(ActorCreateTest, WeaponIsAttachedOnlyWhenItFits)
{
    // The donor: a weapon1 part with blocks and two sub-parts.
    std::vector<ModelPartSpec> donor(6);
    donor[1] = {"root", 1, {0, 0, 0}, 0, 0, false, "", {2}};
    donor[2] = {"weapon1", 5, {0, 0, 0}, 1, 2, false, "", {3, 4}};
    donor[3] = {"blade", 6, {0, 0, 0}, 0, 0, false, "", {}};
    donor[4] = {"hilt", 7, {0, 0, 0}, 0, 0, false, "", {}};
    Bytes d = WriteModel(donor);
    dir.write("res/model/" + std::string(loader_GetModelName(53)) + ".bmd", d.data(), d.size());

    Bytes big = WriteModel(Body(45));
    uint8_t* model = big.data() + 4;
    int32_t size = (int32_t)big.size() - 4;
    int32_t s = size;
    loader_AttachWeapon(&model, &size);
    ASSERT_NE(model, big.data() + 4);
    EXPECT_EQ(size, s + 8 * 2 + 152 * 1);
    EXPECT_EQ(std::memcmp(model + 39 * 144, d.data() + 4 + 3 * 144, 144), 0);
    EXPECT_EQ(std::memcmp(model + 40 * 144, d.data() + 4 + 4 * 144, 144), 0);
    EXPECT_STREQ((const char*)model + 2 * 144, "weapon1");
    uint32_t off;
    std::memcpy(&off, model + 2 * 144 + 56, 4);
    EXPECT_EQ(off, (uint32_t)s);
    EXPECT_EQ(model_CheckFile(model, size), 1);
    std::free(model);

    Bytes small = WriteModel(Body(10));  // records 39 and 40 do not exist
    model = small.data() + 4;
    size = (int32_t)small.size() - 4;
    loader_AttachWeapon(&model, &size);
    EXPECT_EQ(model, small.data() + 4);
    EXPECT_EQ(size, (int32_t)small.size() - 4);
}

TEST(LoaderNameTablesTest, TablesAndParts)
{
    EXPECT_STREQ(loader_GetLevelNameOf(8), "streets");
    EXPECT_STREQ(loader_GetLevelNameOf(25), "arena");
    EXPECT_STREQ(loader_GetLevelNameOf(28), "");
    EXPECT_STREQ(loader_GetModelName(41), "turret_a");
    EXPECT_EQ(loader_PowerupNames[17], nullptr);
    EXPECT_STREQ(loader_PowerupNames[6], "");
    Bytes m = WriteModel(Body());
    ModelFilePart* parts = (ModelFilePart*)(m.data() + 4);
    EXPECT_EQ(loader_FindPart(parts, (int32_t)m.size() - 4, "weapon1"), parts + 2);
    EXPECT_EQ(loader_FindPart(parts, (int32_t)m.size() - 4, "tail"), nullptr);
}

} // namespace
