/*
 * Writes small model, animation-set and combo files into a temporary directory, runs the loader's
 * player and enemy creation on them, and checks the actor records that come out. Player tests go
 * through one path: SetUp resets the global tables, Character writes a fighter's files, the test
 * fills game_Record and LevelId, and loader_CreatePlayers leaves its result in level_Record. Enemy
 * tests place a model and a registered set straight into the loader's tables before they call
 * loader_CreateEnemy. The engine state is global and SetUp puts game_Record and LevelId back, so a
 * test that loops over cases calls SetUp first and sets its own values afterwards.
 */
#include "actor.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "filesys.h"
#include "frontend/effect.h"
#include "game.h"
#include "levelfile.h"
#include "loader.h"
#include "memory.h"
#include "model.h"
#include "roster.h"
#include "support/anim_files.h"
#include "support/combo_files.h"
#include "support/fresh_tables.h"
#include "support/models.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

// Builds a model whose tree is record 1 with records 2 and 3 below it; the other records stay
// empty and only add to the file's length. Records 1 to 3 are written without a check, so the
// count must be at least 4. Tests pass a larger count when the loader needs high record numbers to
// exist: 45 makes records 39 and 40 available, 10 does not.
std::vector<ModelPartSpec> Body(int records = 5)
{
    std::vector<ModelPartSpec> p((size_t)records);
    p[1] = {"body", ZonePartId(0), {0, 0, 0}, 0, 0, false, "", {2, 3}};
    p[2] = {"weapon1 stub", ZonePartId(12), {0, 0, 0}, 0, 0, false, "", {}};
    p[3] = {"head", ZonePartId(8), {0, 0, 0}, 0, 0, false, "", {}};
    return p;
}

// Shares one temporary directory and one animation set among a test's cases. Files written to the
// directory outlast a repeated SetUp, so a case that needs a file to be absent has to remove it.
class ActorCreateTest : public ::testing::Test {
protected:
    TempDir dir;
    // Holds the set as it lies on disk, with four bytes in front of the part the engine works on.
    // Offsets inside the set count from after those four bytes, hence the "+ 4" wherever this
    // buffer is read.
    Bytes set;

    // Runs before the test and again inside several case loops, so it tears down the memory pools
    // before setting them up and clears the tables an earlier case filled.
    void SetUp() override
    {
        memory_UninstallAllForTesting();
        memory_Init();
        effect_ResetLists();
        path_SetBaseForTesting(dir.path().c_str());
        LevelId = 1;
        game_Record = GameRecord{};
        ResetActorTables();
        // Cleared so that a case in which no player can be made does not find the pointers of an
        // earlier case.
        level_Record.player1 = level_Record.player2 = nullptr;
        AnimSetSpec spec;
        spec.boneCount = 1;
        AnimSpec a;
        // Two channels go with a bone count of 1: the root has a channel of its own in front of
        // the bones.
        a.frames = {Pose(2, Chan{0, 0, 0, 0}), Pose(2, Chan{0, 0, 0, 0})};
        spec.anims = {a};
        // Gives 130 moves their own index as number and index + 1 as priority. A copied move then
        // shows where it came from: a table entry 65 that reports number 75 was taken from move
        // 75, and priority 72 points to move 71.
        for (int i = 0; i < 130; i++) {
            MoveSpec m;
            m.moveNumber = (uint16_t)i;
            m.priority = (uint8_t)(i + 1);
            spec.moves.push_back(m);
        }
        // A round value that shows how often a factor was applied: 1.2 once gives 120, twice would
        // give 144.
        spec.moves[2].speedA = 100;
        spec.moves[125].anim = 125;  // an animation among the set's last
        set = WriteAnimSet(spec, 0).set;
        // Move 71 carries the name of the stabbing move.
        std::memcpy(MoveAt(71) + 68, "gs_stab_base", 13);
    }
    // Move n of the set file.
    uint8_t* MoveAt(int n)
    {
        // The word at offset 8 of the set is the offset of the move table, and a move takes 100
        // bytes. Move 71 therefore starts 7100 bytes into the table. The pointer goes into the
        // fixture's buffer, so it is good only after SetUp has filled the set and until the set is
        // assigned again.
        uint32_t table;
        std::memcpy(&table, set.data() + 4 + 8, 4);
        return set.data() + 4 + table + 100 * n;
    }
    void TearDown() override
    {
        // The path base is global and would otherwise still name this test's directory after the
        // directory is gone.
        path_SetBaseForTesting(nullptr);
        LevelId = 0;
    }
    // Writes the files a fighter of this type is loaded from. Without combos no combo file is
    // written, which sends the loader to model 17's file; pass combos when the count matters.
    void Character(int type, const std::vector<ModelPartSpec>& model, const Bytes* combos = nullptr)
    {
        std::string name = loader_GetModelName(type);
        Bytes m = WriteModel(model);
        dir.write("res/model/" + name + ".bmd", m.data(), m.size());
        dir.write("res/animation/" + name + ".cad", set.data(), set.size());
        // Characters above 8 take the set of their per-model record.
        std::string setName = loader_GetAnimSetName(loader_ModelRecords[type].animSet);
        // The same bytes go out under both the model's name and the set's name, so the loader
        // finds them whichever of the two it asks for.
        dir.write("res/animation/" + setName + ".cad", set.data(), set.size());
        if (combos)
            dir.write("res/combo/" + name + ".cmb", combos->data(), combos->size());
    }
};

// With one player the second slot is still filled, by a partner of the same type that shares the
// move table and has the player as its opponent.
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
    // 48 is the full size of the combo table, so the partner's count says nothing about how many
    // combos were read.
    EXPECT_EQ(b->comboCount, 48);  // the partner reads no combos
    EXPECT_STREQ(model_Slots[0].name, loader_GetModelName(0));
    // The file has five records, but just three hang in the tree: the body and its two children.
    EXPECT_EQ(model_Slots[1].partCount, 3);
    // Type 0's adjustments: move 66 runs behaviour 14, move 25 gives way late.
    EXPECT_EQ(a->moveTable[66].behaviourSlot(), 14);
    EXPECT_EQ(a->moveTable[25].blendOut(), 10);
    EXPECT_NE(anim_PlayerOf(a), nullptr);
    EXPECT_EQ(anim_PlayerOf(a)->moveTable, a->moveTable);
}

// A fighter model that cannot be used leaves the level without a player:
// one line names the file and what is wrong with it; a good model says
// nothing.
TEST_F(ActorCreateTest, ALevelWithoutItsPlayerNamesTheModelFileThatTookIt)
{
    struct Case {
        const char* what;
        std::string bytes;  // the model file's; empty: no file
        const char* trouble;
    };
    const Bytes good = WriteModel(Body());
    // The rows differ in the model's bytes alone. Two bytes cannot even hold the four that stand
    // before the records, while 300 bytes of 0xff are long enough to be read and then fail as
    // content.
    const Case cases[] = {
        {"a missing model", "", "is missing"},
        {"a model cut short", "BM", "is cut short"},
        {"a damaged model", std::string(300, '\xff'), "is damaged"},
        {"a good model", std::string((const char*)good.data(), good.size()), nullptr},
    };
    // Has to be spelled exactly as the loader builds the path, since it is compared as part of the
    // message.
    const std::string model = dir.path() + "res/model/" + loader_GetModelName(0) + ".bmd";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Character(0, Body());
        // Character has just written a usable model along with the animation files. Removing it
        // leaves the model as the one thing wrong, and makes the first row a file that does not
        // exist.
        std::remove(model.c_str());
        if (!c.bytes.empty())
            dir.write("res/model/" + std::string(loader_GetModelName(0)) + ".bmd", c.bytes);
        game_Record.PlayerCount = 1;
        testing::internal::CaptureStderr();
        loader_CreatePlayers();
        const std::string said = testing::internal::GetCapturedStderr();
        // A null trouble marks the good model. Its output is searched for the phrase alone,
        // whereas the rows with trouble compare the whole captured text, so one extra line on
        // standard error would fail them.
        if (!c.trouble) {
            EXPECT_NE(level_Record.player1, nullptr);
            EXPECT_EQ(said.find("without a player"), std::string::npos) << said;
            continue;
        }
        EXPECT_EQ(level_Record.player1, nullptr);
        EXPECT_EQ(said, "qvk: level 1 starts without a player to control: " + model + " " + c.trouble + "\n");
    }
}

TEST_F(ActorCreateTest, TwoPlayersEachWithTheirOwnCharacter)
{
    Character(0, Body());
    // Six records instead of five make the second model's file differ from the first; its tree is
    // the same.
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
    // The root is record 1 of the file, so one record back is the start of the loaded model, the
    // address the loader keeps.
    EXPECT_EQ(loader_Models[1], (void*)(model_Slots[1].root->filePart - 1));
}

TEST_F(ActorCreateTest, ComboFileSizeIsCheckedBeforeReading)
{
    Character(0, Body());
    // Works on a bare slot without creating players: loader_LoadCombos is called directly and gets
    // just the slot and type set here.
    ActorRecord* a = &actor_Slots[0];
    a->slot = 0;
    a->type = 0;
    // An entry takes 60 bytes, so 2880 bytes are exactly the 48 the table holds. The temporary
    // buffer lives to the end of the statement, long enough for the write.
    dir.write("res/combo/" + std::string(loader_GetModelName(0)) + ".cmb", WriteCombos(ComboMoves(std::vector<int>(48, 1))).data(), 2880);
    loader_LoadCombos(0, a);
    EXPECT_EQ(a->comboCount, 48);
    // Whole entries only: two and a half make two.
    Bytes part = WriteCombos(ComboMoves({1, 1, 1}));
    dir.write("res/combo/" + std::string(loader_GetModelName(0)) + ".cmb", part.data(), 150);
    loader_LoadCombos(0, a);
    EXPECT_EQ(a->comboCount, 2);
    // An empty file holds no combos; only a missing one gives way to model
    // 17's.
    Bytes fallback = WriteCombos(ComboMoves({1, 1, 1}));
    dir.write("res/combo/" + std::string(loader_GetModelName(17)) + ".cmb", fallback.data(), fallback.size());
    // Writes zero bytes, which still creates the file; the pointer is there only to fill the
    // argument.
    dir.write("res/combo/" + std::string(loader_GetModelName(0)) + ".cmb", part.data(), 0);
    loader_LoadCombos(0, a);
    EXPECT_EQ(a->comboCount, 0);
    std::remove((dir.path() + "res/combo/" + loader_GetModelName(0) + ".cmb").c_str());
    loader_LoadCombos(0, a);
    EXPECT_EQ(a->comboCount, 3);
    // One entry above the limit, to pin the boundary from the other side of the 48 accepted above.
    Bytes big = WriteCombos(ComboMoves(std::vector<int>(49, 1)));
    dir.write("res/combo/" + std::string(loader_GetModelName(0)) + ".cmb", big.data(), big.size());
    // The exit happens in the child process of the death test, so the test itself goes on. The
    // pattern is anchored at both ends, which means nothing else may be printed around the
    // message.
    EXPECT_EXIT(loader_LoadCombos(0, a), ::testing::ExitedWithCode(1),
                "^qvk: fatal: combo file .*res/combo/[^ ]+\\.cmb: 49 entries, more than the 48 the table holds\n$");
    // Entries out of order name the file and the first entry that breaks it.
    Bytes unsorted = WriteComboStrings({"s", "n"});
    // "n" sorts before "s", so the second entry breaks the order; it is reported as 1 because
    // entries count from 0.
    dir.write("res/combo/" + std::string(loader_GetModelName(0)) + ".cmb", unsorted.data(), unsorted.size());
    EXPECT_EXIT(loader_LoadCombos(0, a), ::testing::ExitedWithCode(1),
                "^qvk: fatal: combo file .*res/combo/[^ ]+\\.cmb: entry 1 is out of order\n$");
}

TEST_F(ActorCreateTest, EnemiesOfTheLevelsTypesOnly)
{
    Character(0, Body());
    game_Record.PlayerCount = 1;
    loader_CreatePlayers();
    Bytes m = WriteModel(Body());
    uint8_t* model = (uint8_t*)MEMORY_ALLOC((int32_t)m.size(), 1, 1);
    // The loader's tables hold models without the four leading file bytes, so the copy starts
    // after them and the size passed to the check is four less.
    std::memcpy(model, m.data() + 4, m.size() - 4);
    ASSERT_EQ(model_CheckFile(model, (int32_t)m.size() - 4), 1);
    uint8_t* anims = (uint8_t*)MEMORY_ALLOC((int32_t)set.size(), 1, 1);
    std::memcpy(anims, set.data() + 4, set.size() - 4);
    ASSERT_EQ(anim_RegisterSet(anims, (int32_t)set.size() - 4), 1);
    // Enemy creation takes its model and set from these tables, the set through the index in the
    // model's record. Both must be in place before loader_CreateEnemy, which returns 0 when the
    // model is null.
    loader_Models[9] = model;
    loader_AnimSets[loader_ModelRecords[9].animSet] = anims;
    loader_EnemyTypes[0] = {9, 0, 0};
    loader_EnemyTypes[20] = {9, 0, 0};  // beyond what the level fills

    uint8_t placement[248] = {};
    AiBrain e{};
    // The record refers to the array rather than holding its bytes, so the type index written at
    // offset 168 further down reaches the loader without setting this again.
    e.placement = EnemyPlacement{placement, sizeof placement};
    e.movementMode = 2;
    // Index 20 has a usable type behind it and is refused all the same, which shows that the range
    // is checked and not just the entry. A refusal returns 0, a value no enemy slot can have
    // because slots 0 and 1 belong to the players.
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
    // The set was written with priorities 2 and 3 for these moves, so equal values can only come
    // from the enemy's set-up.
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
    donor[1] = {"root", ZonePartId(0), {0, 0, 0}, 0, 0, false, "", {2}};
    // The 1 and 2 are the counts of the part's two kinds of block, 152 and 8 bytes long: 152 + 16
    // = 168 bytes that the attached weapon adds to the model.
    donor[2] = {"weapon1", ZonePartId(12), {0, 0, 0}, 1, 2, false, "", {3, 4}};
    donor[3] = {"blade", ZonePartId(19), {0, 0, 0}, 0, 0, false, "", {}};
    donor[4] = {"hilt", ZonePartId(20), {0, 0, 0}, 0, 0, false, "", {}};
    Bytes d = WriteModel(donor);
    dir.write("res/model/" + std::string(loader_GetModelName(53)) + ".bmd", d.data(), d.size());

    // Records 39 and 40 receive the donor's two sub-parts, so the model must reach at least that
    // far.
    Bytes big = WriteModel(Body(45));
    uint8_t* model = big.data() + 4;
    int32_t size = (int32_t)big.size() - 4;
    int32_t s = size;
    loader_AttachWeapon(&model, &size);
    // A fitting weapon gives a new, longer copy, and both arguments are changed to describe it;
    // the buffer passed in stays the caller's.
    ASSERT_NE(model, big.data() + 4);
    EXPECT_EQ(size, s + 8 * 2 + 152 * 1);
    EXPECT_EQ(std::memcmp(model + 39 * 144, d.data() + 4 + 3 * 144, 144), 0);
    EXPECT_EQ(std::memcmp(model + 40 * 144, d.data() + 4 + 4 * 144, 144), 0);
    EXPECT_STREQ((const char*)model + 2 * 144, "weapon1");
    uint32_t off;
    std::memcpy(&off, model + 2 * 144 + 56, 4);
    // The weapon's blocks are appended behind the old end of the model, so the part's block offset
    // equals the size from before the call.
    EXPECT_EQ(off, (uint32_t)s);
    EXPECT_EQ(model_CheckFile(model, size), 1);
    loader_FreeCombinedModels();  // the copy is the loader's to free

    Bytes small = WriteModel(Body(10));  // records 39 and 40 do not exist
    model = small.data() + 4;
    size = (int32_t)small.size() - 4;
    loader_AttachWeapon(&model, &size);
    EXPECT_EQ(model, small.data() + 4);
    EXPECT_EQ(size, (int32_t)small.size() - 4);
}

// The donor of character 79's weapon: a weapon1 part with blocks and two
// sub-parts.
std::vector<ModelPartSpec> Donor()
{
    std::vector<ModelPartSpec> donor(6);
    donor[1] = {"root", ZonePartId(0), {0, 0, 0}, 0, 0, false, "", {2}};
    donor[2] = {"weapon1", ZonePartId(12), {0, 0, 0}, 1, 2, false, "", {3, 4}};
    donor[3] = {"blade", ZonePartId(19), {0, 0, 0}, 0, 0, false, "", {}};
    donor[4] = {"hilt", ZonePartId(20), {0, 0, 0}, 0, 0, false, "", {}};
    return donor;
}

// Looks up an entry of the animation directory through the actor's own player. The index is an
// animation number, not a move number, and is not checked. Needs an actor whose player has been
// set up.
const AnimDirEntry& DirOf(ActorRecord* a, int n)
{
    return anim_PlayerOf(a)->readerA.directory[n];
}

TEST_F(ActorCreateTest, CharacterAdjustmentsByTypeAndLevel)
{
    // Combos 0 to 6 start moves 3 to 9 (m0 to m6).
    Bytes combos = WriteCombos(ComboMoves({3, 4, 5, 6, 7, 8, 9}));
    // One row is one level start: the level, the number of players and the two chosen characters,
    // then a check on both actors. The checks are lambdas without captures because they are stored
    // as plain function pointers.
    struct Case {
        const char* what;
        int level, players, type0, type1;
        void (*check)(ActorRecord* a, ActorRecord* b);
    } cases[] = {
        {"15: combo speeds, idle copy, move 65 from 75", 1, 1, 15, 0,
         [](ActorRecord* a, ActorRecord*) {
             for (int m : {3, 4, 5, 6, 8})
                 EXPECT_EQ(a->moveTable[m].playSpeed(), 6963) << m;
             // Move 7 is combo 4, since combo 0 starts move 3. It gets a speed of its own between
             // the faster combos 0 to 3 and 5 and the slower combo 6.
             EXPECT_EQ(a->moveTable[7].playSpeed(), 5324);
             EXPECT_EQ(a->moveTable[9].playSpeed(), 4096);
             for (int m : {33, 50})
                 EXPECT_TRUE(a->moveTable[m].flags() & 0x1000000) << m;
             EXPECT_FALSE(a->moveTable[51].flags() & 0x1000000);
             EXPECT_EQ(a->moveTable[82].moveNumber(), 0);
             EXPECT_EQ(a->moveTable[65].moveNumber(), 75);
             // The copy from move 75 comes first and the behaviour is set on the copy; the other
             // way round the copy would overwrite it.
             EXPECT_EQ(a->moveTable[65].behaviourSlot(), 25);
         }},
        {"30: moves 15 and 21 made from 71", 1, 1, 30, 0,
         [](ActorRecord* a, ActorRecord*) {
             const MoveRecord* m = a->moveTable;
             EXPECT_EQ(m[15].moveNumber(), 15);
             EXPECT_EQ(m[15].animNumber(), 15);
             EXPECT_EQ(m[15].playSpeed(), 8192);
             // Move numbers run one below the priorities, so 72 proves that the entry was copied
             // from move 71 before its number, animation and speed were replaced.
             EXPECT_EQ(m[15].priority(), 72);  // the rest of move 71
             EXPECT_EQ(m[21].flags(), 0xA0000003u);
             EXPECT_EQ(m[21].animNumber(), 21);
             EXPECT_EQ(m[21].playSpeed(), -1);
             EXPECT_EQ(DirOf(a, 21).leadIn(), 13);
             EXPECT_EQ(DirOf(a, 15).leadIn(), 0);
             EXPECT_EQ(m[3].playSpeed(), 8192);
             EXPECT_EQ(m[4].playSpeed(), 12288);
             EXPECT_EQ(m[5].playSpeed(), 12288);
             EXPECT_EQ(m[7].playSpeed(), 8192);
             EXPECT_EQ(m[19].moveNumber(), 0);
             EXPECT_EQ(m[61].animNumber(), 130);
         }},
        {"36: four combo speeds", 1, 1, 36, 0,
         [](ActorRecord* a, ActorRecord*) {
             for (int m : {3, 4, 5, 6})
                 EXPECT_EQ(a->moveTable[m].playSpeed(), 6963) << m;
             EXPECT_EQ(a->moveTable[7].playSpeed(), 4096);
         }},
        {"49: seven combo speeds", 1, 1, 49, 0,
         [](ActorRecord* a, ActorRecord*) {
             for (int m = 3; m <= 9; m++)
                 EXPECT_EQ(a->moveTable[m].playSpeed(), 6963) << m;
         }},
        {"53: stab sounds, run speed once for the shared table", 1, 1, 53, 0,
         [](ActorRecord* a, ActorRecord* b) {
             // Compares the first seven characters only, so it does not depend on what follows
             // them in the trigger field.
             EXPECT_EQ(std::string(a->moveTable[71].trigger(0), 7), "vggatk2");
             EXPECT_EQ(std::string(a->moveTable[71].trigger(1), 8), "pnchswng");
             // The move table is shared but the animation players are not, so the deadlines have
             // to be set for both actors.
             for (ActorRecord* x : {a, b}) {
                 EXPECT_EQ(anim_PlayerOf(x)->triggerDeadline[0], 19200);
                 EXPECT_EQ(anim_PlayerOf(x)->triggerDeadline[1], 21248);
             }
             for (int m : {3, 4, 5})
                 EXPECT_EQ(a->moveTable[m].playSpeed(), 6144) << m;
             EXPECT_EQ(a->moveTable, b->moveTable);
             EXPECT_EQ(a->moveTable[2].speedA(), 120);  // 100 x 1.2, not again for the partner
             EXPECT_EQ(a->moveTable[63].moveNumber(), 63);
             EXPECT_EQ(DirOf(a, 62).endFrame(), 2);
             EXPECT_EQ(a->moveTable[65].moveNumber(), 76);
             EXPECT_EQ(a->moveTable[65].behaviourSlot(), 25);
         }},
        {"54, two players: each table once", 1, 2, 54, 54,
         [](ActorRecord* a, ActorRecord* b) {
             // Two players of the same type get separate tables here, unlike a lone player and the
             // partner. The speed factor must therefore run once for the first table and once for
             // the second.
             EXPECT_NE(a->moveTable, b->moveTable);
             EXPECT_EQ(a->moveTable[2].speedA(), 120);
             EXPECT_EQ(b->moveTable[2].speedA(), 120);
         }},
        {"37: move 72's behaviour", 1, 1, 37, 0,
         [](ActorRecord* a, ActorRecord*) { EXPECT_EQ(a->moveTable[72].behaviourSlot(), 49); }},
        {"level 20, type 17: moves 16-18 from 15", 20, 1, 17, 0,
         [](ActorRecord* a, ActorRecord*) {
             for (int m : {15, 16, 17, 18})
                 EXPECT_EQ(a->moveTable[m].moveNumber(), 15) << m;
         }},
        {"level 20, type 6: moves 17 and 18 from 16", 20, 1, 6, 0,
         [](ActorRecord* a, ActorRecord*) {
             EXPECT_EQ(a->moveTable[15].moveNumber(), 15);
             for (int m : {16, 17, 18})
                 EXPECT_EQ(a->moveTable[m].moveNumber(), 16) << m;
         }},
        {"level 1, type 6: no copies", 1, 1, 6, 0,
         [](ActorRecord* a, ActorRecord*) { EXPECT_EQ(a->moveTable[17].moveNumber(), 17); }},
        {"level 11 forces 26 and 28", 11, 2, 0, 0,
         [](ActorRecord* a, ActorRecord* b) {
             EXPECT_EQ(a->type, 26);
             EXPECT_EQ(b->type, 28);
             // Bodies start with a radius of 54, as the level 13 row shows, so 80 is set by this
             // level.
             EXPECT_EQ(body_OfActor(a)->radius, 80);
             EXPECT_EQ(body_OfActor(b)->radius, 80);
         }},
        {"level 13 forces 54 and 53", 13, 2, 0, 0,
         [](ActorRecord* a, ActorRecord* b) {
             EXPECT_EQ(a->type, 54);
             EXPECT_EQ(b->type, 53);
             EXPECT_EQ(body_OfActor(a)->radius, 54);  // as the bodies start
         }},
        {"level 12: player 2 its own model on player 1's moves, no combos", 12, 1, 0, 0,
         [](ActorRecord* a, ActorRecord* b) {
             EXPECT_EQ(a->type, 62);
             EXPECT_EQ(b->type, 15);
             // The types differ, yet the table is one and the same. An adjustment made for player
             // 2's type is thus visible through player 1, which the check of move 82 relies on.
             EXPECT_EQ(a->moveTable, b->moveTable);
             // Player 2's combo storage stays empty: no file is read into it.
             EXPECT_EQ(b->comboTable, roster_PlayerCombos[1]);
             EXPECT_EQ(b->comboTable[0], 0);
             EXPECT_STREQ(model_Slots[1].name, loader_GetModelName(15));
             EXPECT_EQ(a->moveTable[82].moveNumber(), 0);  // player 2's own adjustments
         }},
    };
    for (const Case& c : cases) {
        SetUp();
        // Covers the types the rows choose and those a level forces, such as 26 and 28 on level
        // 11. A new row with another type needs that type added here.
        for (int t : {0, 15, 17, 26, 28, 30, 36, 37, 49, 53, 54, 6, 62})
            Character(t, Body(), &combos);
        // Must come after SetUp, which puts the level back to 1 and clears the game record.
        LevelId = (uint8_t)c.level;
        game_Record.PlayerCount = (uint8_t)c.players;
        game_Record.PlayerCharacter[0] = (int16_t)c.type0;
        game_Record.PlayerCharacter[1] = (int16_t)c.type1;
        loader_CreatePlayers();
        ActorRecord* a = level_Record.player1;
        ActorRecord* b = level_Record.player2;
        ASSERT_NE(a, nullptr) << c.what;
        ASSERT_NE(b, nullptr) << c.what;
        SCOPED_TRACE(c.what);
        c.check(a, b);
    }
}

TEST_F(ActorCreateTest, Character79CarriesTheDonorsWeaponAndFreesItAtTheNextLevel)
{
    Bytes combos = WriteCombos(ComboMoves({3}));
    // Character 79's own file has five records, but the combined size expected below counts 45:
    // the weapon is joined to character 10's model.
    Character(10, Body(45));
    Character(79, Body());
    Bytes d = WriteModel(Donor());
    dir.write("res/model/" + std::string(loader_GetModelName(53)) + ".bmd", d.data(), d.size());
    dir.write("res/combo/" + std::string(loader_GetModelName(53)) + ".cmb", combos.data(), combos.size());
    game_Record.PlayerCount = 1;
    game_Record.PlayerCharacter[0] = 79;
    // Three level starts: each makes a new combined model; the one before
    // is freed (the sanitizer build reports any that leaks).
    for (int level = 0; level < 3; level++) {
        SetUp();
        game_Record.PlayerCount = 1;
        game_Record.PlayerCharacter[0] = 79;
        loader_CreatePlayers();
        ASSERT_NE(loader_Models[79], nullptr);
        // 45 records of 144 bytes are 6480; the donor's blocks add 16 + 152, which makes 6648.
        EXPECT_EQ(loader_ModelSizes[79], 45 * 144 + 8 * 2 + 152 * 1);
        EXPECT_EQ(level_Record.player1->comboCount, 1);  // the donor's combos
    }
}

TEST_F(ActorCreateTest, AMalformedDonorIsRefusedAndTheModelKept)
{
    // The weapon part lies outside the donor's tree, where the file check
    // does not look.
    struct Case {
        const char* what;
        // Byte offset within the weapon part's 144-byte record at which the value is written over
        // a sound donor. Offsets 44 and 48 hold the block counts, 56 the block offset, 108 the
        // number of sub-parts and 112 the first sub-part.
        int at;
        uint32_t value;
    } cases[] = {
        {"block far outside the donor", 56, 0x7ffff000},
        {"block count past the donor", 48, 100000},
        {"negative block count", 44, 0xffffffff},
        {"sub-part outside the donor", 112, 5000},
        {"too many sub-parts", 108, 40},
    };
    for (const Case& c : cases) {
        std::vector<ModelPartSpec> donor(5);
        // The root has no children, which leaves record 3 outside the tree.
        donor[1] = {"root", ZonePartId(0), {0, 0, 0}, 0, 0, false, "", {}};
        donor[3] = {"weapon1", ZonePartId(12), {0, 0, 0}, 1, 2, false, "", {2, 2}};
        Bytes d = WriteModel(donor);
        uint8_t* w = d.data() + 4 + 3 * 144;
        // The number of sub-parts is two bytes wide. A four-byte write would also change bytes 110
        // and 111, and the row would then test more than the count.
        if (c.at == 108) {
            w[108] = (uint8_t)c.value;
            w[109] = 0;
        } else {
            std::memcpy(w + c.at, &c.value, 4);
        }
        dir.write("res/model/" + std::string(loader_GetModelName(53)) + ".bmd", d.data(), d.size());
        Bytes big = WriteModel(Body(45));
        uint8_t* model = big.data() + 4;
        int32_t size = (int32_t)big.size() - 4;
        loader_AttachWeapon(&model, &size);
        // An unchanged pointer and size mean that no combined model was made, so there is nothing
        // to free here.
        EXPECT_EQ(model, big.data() + 4) << c.what;
        EXPECT_EQ(size, (int32_t)big.size() - 4) << c.what;
    }
}

// Joins an enemy record with the placement bytes it refers to. A copy would still refer to the
// array of the object it was copied from, so use it where it is made. Zeroed bytes select entry 0
// of the enemy types.
struct EnemyFixture {
    uint8_t placement[248] = {};
    AiBrain record{};
    EnemyFixture() { record.placement = EnemyPlacement{placement, sizeof placement}; }
};

TEST_F(ActorCreateTest, EnemyBodyModeAuraAndShiftedMoves)
{
    Character(0, Body());
    game_Record.PlayerCount = 1;
    loader_CreatePlayers();
    Bytes m = WriteModel(Body());
    uint8_t* model = (uint8_t*)MEMORY_ALLOC((int32_t)m.size(), 1, 2);
    std::memcpy(model, m.data() + 4, m.size() - 4);
    ASSERT_EQ(model_CheckFile(model, (int32_t)m.size() - 4), 1);
    // Makes a registered copy of the set per call, so the two enemy types do not share a move
    // table and the changes for one stay out of the other. The check inside is an EXPECT because
    // an ASSERT cannot be used in a function that returns a value.
    auto anims = [&] {
        uint8_t* s = (uint8_t*)MEMORY_ALLOC((int32_t)set.size(), 1, 2);
        std::memcpy(s, set.data() + 4, set.size() - 4);
        EXPECT_EQ(anim_RegisterSet(s, (int32_t)set.size() - 4), 1);
        return s;
    };
    loader_Models[9] = model;
    loader_AnimSets[loader_ModelRecords[9].animSet] = anims();
    ASSERT_GE(loader_ModelRecords[60].moveOffset, 0);
    loader_Models[60] = model;
    loader_AnimSets[loader_ModelRecords[60].animSet] = anims();
    loader_EnemyTypes[0] = {9, 0, 0};
    loader_EnemyTypes[1] = {60, 1, 0};

    // The mode word gives the body value and the flying flag.
    struct Mode {
        int32_t word, value;
        bool flies;
    } modes[] = {{0, 0, false}, {1, 0, false}, {2, 1, true}, {3, 2, true}, {4, 3, true}, {5, 0, false}};
    // Words 2 to 4 fly and give the word less one, so 3 gives 2. The words around them, 0, 1 and
    // 5, give 0 and stay on the ground.
    for (const Mode& c : modes) {
        EnemyFixture e;
        e.record.movementMode = (int16_t)c.word;
        int32_t slot = loader_CreateEnemy(&e.record);
        ASSERT_GE(slot, 2);
        BodyRecord* body = body_OfActor(&actor_Slots[slot]);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->moveMode, c.value) << c.word;
        EXPECT_EQ((body->flags & BODY_FLIES) != 0, c.flies) << c.word;
        // Actor, object and animation player are released together. Without this the six cases
        // would take six slots, and the enemy made after the loop would not land in slot 2.
        actor_Slots[slot].slot = -1;  // free it for the next case
        actor_Objects[slot].index = -1;
        anim_InitPlayers(slot);
    }

    // The aura takes the size the enemy set-up gives the actor.
    EnemyFixture e;
    int32_t slot = loader_CreateEnemy(&e.record);
    ASSERT_EQ(slot, 2);
    ASSERT_NE(actor_Slots[2].aura, nullptr);
    EXPECT_EQ(actor_Slots[2].auraTime, 48);
    EXPECT_EQ(actor_Slots[2].aura->kind, actor_Slots[2].auraTime);  // the shadow's size

    // A shifted move table keeps its count: every animation of the set can
    // still be queued, and the fix-ups stay inside the table.
    EnemyFixture shifted;
    // Selects the second enemy type, 60, whose record carries a move offset.
    int32_t k = 1;
    std::memcpy(shifted.placement + 168, &k, 4);
    slot = loader_CreateEnemy(&shifted.record);
    ASSERT_GE(slot, 3);
    ActorRecord* enemy = &actor_Slots[slot];
    // Past the first eight entries, index n of the shifted table is move n + b of the set; entries
    // 0 to 7 still hold moves 0 to 7. With an offset of 10, for example, index 8 would be move 18
    // and index 115 would be move 125.
    int b = loader_ModelRecords[60].moveOffset;
    EXPECT_EQ(enemy->moveCount, 130);
    EXPECT_EQ(enemy->moveBase, -b);
    EXPECT_TRUE(enemy->flags & 0x8000);
    EXPECT_EQ(anim_PlayerOf(enemy)->moveTable, enemy->moveTable);
    for (int n = 0; n < 8; n++)
        EXPECT_EQ(enemy->moveTable[n].moveNumber(), n);
    EXPECT_EQ(enemy->moveTable[8].moveNumber(), 8 + b);
    EXPECT_EQ(enemy->moveTable[125 - b].animNumber(), 125);
    EXPECT_EQ(anim_QueueMove(enemy, &enemy->moveTable[125 - b]), 1);
}

// Needs no fixture, because the name tables are constant data and the model is searched in memory.
TEST(LoaderNameTablesTest, TablesAndParts)
{
    EXPECT_STREQ(loader_GetLevelNameOf(8), "streets");
    EXPECT_STREQ(loader_GetLevelNameOf(25), "arena");
    EXPECT_STREQ(loader_GetLevelNameOf(28), "");
    EXPECT_STREQ(loader_GetModelName(41), "turret_a");
    // A null entry and an empty name are different things in this table, so code that reads it has
    // to allow for both.
    EXPECT_EQ(loader_PowerupNames[17], nullptr);
    EXPECT_STREQ(loader_PowerupNames[6], "");
    Bytes m = WriteModel(Body());
    ModelFilePart* parts = (ModelFilePart*)(m.data() + 4);
    // The part is called "weapon1 stub", so the search does not ask for the whole name to match.
    // It returns a pointer into the buffer, which must stay alive as long as the result is used.
    EXPECT_EQ(loader_FindPart(parts, (int32_t)m.size() - 4, "weapon1"), parts + 2);
    EXPECT_EQ(loader_FindPart(parts, (int32_t)m.size() - 4, "tail"), nullptr);
}

} // namespace
