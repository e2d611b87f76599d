// The actor table: slots, allocation, release and removal, the respawn
// rules, the per-frame update and its contact pass.
#include "actor.h"
#include "body_sweep.h"
#include "camera.h"
#include "anim.h"
#include "host/pad.h"
#include "host/save.h"
#include "body.h"
#include "game.h"
#include "heap.h"
#include "levelfile.h"
#include "level.h"
#include "memory.h"
#include "model.h"
#include "powerup.h"
#include "support/levelfile.h"
#include "world.h"
#include "ai.h"
#include "frontend/effect.h"
#include "support/fresh_tables.h"
#include "actor_hit.h"
#include "hitzone.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class ActorTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&level_Record, 0, sizeof level_Record);
        actor_ResetObjects(0);
        actor_InitSlots(0);
        actor_InitBodies(0);
        actor_ResetDistanceCache();
    }
};

TEST_F(ActorTableTest, InitialisedSlotsAreFree)
{
    actor_Slots[3].type = 9;
    actor_InitSlots(4);
    EXPECT_EQ(actor_Slots[3].type, 9);  // below `first` nothing changes
    for (int i = 4; i < ACTOR_SLOTS; ++i) {
        EXPECT_EQ(actor_Slots[i].slot, -1);
        EXPECT_STREQ(actor_Slots[i].name, "PLAYER");
        EXPECT_EQ(actor_Slots[i].comboCount, 48);
    }
    EXPECT_EQ(actor_GetSlot(20), nullptr);
    EXPECT_EQ(actor_GetSlot(-1), nullptr);
    EXPECT_EQ(actor_GetSlot(19), &actor_Slots[19]);
    EXPECT_EQ(actor_GetSlotRepeatMasks(2), &actor_Slots[2].pressRepeatMask);
}

TEST_F(ActorTableTest, AllocationTakesTheObjectsSlotOrTheFirstFree)
{
    struct Case {
        const char* what;
        int32_t index;
        bool taken;
        int32_t slot;
        bool player1, player2;
    } cases[] = {
        {"player 1", 0, false, 0, true, false},
        {"player 2", 1, false, 1, false, true},
        {"an enemy", 7, false, 7, false, false},
        {"index 20: the first free, no player pointer", 20, false, 0, false, false},
        {"taken", 1, true, 2, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.taken) {
            actor_Slots[0].slot = 0;
            actor_Slots[c.index].slot = c.index;
        }
        ObjectRecord object{};
        object.index = c.index;
        AnimPlayer player{};
        object.links[LINK_EXTRA] = &player;
        AnimPose pose{};
        player.currentPose = &pose;
        ActorRecord* seen = nullptr;
        static ActorRecord* setupSaw;
        setupSaw = nullptr;
        actor_Slots[c.slot].flags = 0x777;
        actor_Slots[c.slot].holdRepeatMask = 0;
        ActorRecord* a = actor_AllocSlot(&object, 33, [](ActorRecord* r) { setupSaw = r; });
        seen = setupSaw;
        ASSERT_EQ(a, &actor_Slots[c.slot]) << c.what;
        EXPECT_EQ(seen, a) << c.what;
        EXPECT_EQ(a->slot, c.slot) << c.what;
        EXPECT_EQ(a->object, &object) << c.what;
        EXPECT_EQ(object.links[LINK_ACTOR], a) << c.what;
        EXPECT_EQ(a->statRow, c.index) << c.what;
        EXPECT_EQ(a->type, 33) << c.what;
        EXPECT_EQ(a->flags, 0u) << c.what;
        EXPECT_EQ(a->holdRepeatMask, 0xffffffffu) << c.what;
        EXPECT_EQ(a->pressRepeatMask, 0u) << c.what;
        EXPECT_EQ(a->currentMoveSlot, &player.currentMove) << c.what;
        EXPECT_EQ(object.extraData, &pose) << c.what;
        EXPECT_EQ(level_Record.player1 == a, c.player1) << c.what;
        EXPECT_EQ(level_Record.player2 == a, c.player2) << c.what;
    }
}

TEST_F(ActorTableTest, NoFreeSlotEndsTheProcess)
{
    for (int i = 0; i < ACTOR_SLOTS; ++i)
        actor_Slots[i].slot = i;
    EXPECT_EQ(actor_AllocSlotByIndex(3), nullptr);
    ObjectRecord object{};
    object.index = 4;
    EXPECT_EXIT(actor_AllocSlot(&object, 0, nullptr), testing::ExitedWithCode(1),
                "qvk: fatal: actor_AllocSlot: no free actor slot for type 0 \\(all 20 in use\\)");
}

// ---- respawn, release, removal ----------------------------------------------------

// Players and an enemy on a small grid with floors at 512 under both
// players' starts.
class RespawnTest : public ActorTableTest {
protected:
    std::vector<uint64_t> image_;
    uint8_t placement_[248] = {};
    AiBrain brain_{};
public:
    uint8_t otherPlacement_[248] = {};
    AiBrain brainOther_{};
protected:

    void SetUp() override
    {
        ActorTableTest::SetUp();
        memory_UninstallAllForTesting();
        memory_Init();
        heap_Init();
        ResetLevelTables();  // the effect files were in the pools, their records in the heap
        world_ClearGrid();
        levelfile::GridBuilder g(4);
        levelfile::Piece flat;
        flat.polys.push_back(levelfile::PiecePoly{g.plane(0, 511, 0), 1, 0, 3, 2});
        const uint32_t piece = g.piece(flat);
        for (int c = 124; c <= 130; ++c)
            for (int r = 1; r <= 3; ++r)
                for (int height : {2, 17})  // the common start's floor and the first level's
                    g.block(c, r, height, 8, 0, {levelfile::Entry{piece}});
        levelfile::LevelWriter w;
        w.grid(0, 0, 0, 0, g.build());
        image_.assign(w.bytes().size() / 8 + 2, 0);
        std::memcpy(image_.data(), w.bytes().data(), w.bytes().size());
        ASSERT_NE(filesys_WalkLevel((uint8_t*)image_.data(), (uint32_t)w.bytes().size()), nullptr);
        game_Record = GameRecord{};
        game_SetDefaults();
        game_Record.PlayerCount = 2;
        Checkpoint = CheckpointRecord{};
        FallenPlayer = nullptr;
        ModelInstance* m0 = &model_Slots[0];
        ModelInstance* m1 = &model_Slots[1];
        *m0 = ModelInstance{};
        *m1 = ModelInstance{};
        player0_ = Make(0, 2, m0);
        player1_ = Make(1, 4, m1);
        enemy_ = Make(5, 40, nullptr);
        brain_.placement = EnemyPlacement{placement_, sizeof placement_};
        PutWord(12, 90);            // health
        brain_.health = 90;         // the brain's copy, which a respawn restores
        PutWord(36, 1500);          // heading
        PutWord(172, 200);          // the current position
        PutWord(176, 700);
        PutWord(180, -31800);
        enemy_->brain = &brain_;
    }
    void TearDown() override { world_ClearGrid(); }

    void PutWord(int at, int32_t v)
    {
        for (int k = 0; k < 4; ++k)
            placement_[at + k] = (uint8_t)((uint32_t)v >> (8 * k));
    }
    static ActorRecord* Make(int32_t n, int16_t type, ModelInstance* model)
    {
        ObjectRecord* o = actor_AllocObject(n);
        actor_AttachObject(o, o, LINK_SELF);
        if (model)
            actor_AttachObject(o, model, LINK_MODEL);
        actor_AttachBody(o);
        return actor_AllocSlot(o, type, nullptr);
    }
public:
    ActorRecord* player0_ = nullptr;
    ActorRecord* player1_ = nullptr;
    ActorRecord* enemy_ = nullptr;
};

TEST_F(RespawnTest, PlayersStartByLevel)
{
    struct Case {
        const char* what;
        int level, active;
        int32_t heading0, heading1;
        int32_t x0, z0;
        int32_t y = 512, x1 = 256;
    } cases[] = {
        {"level 1: both face 2048, at height 17, two columns over", 1, 1, 2048, 2048, 512, -32000, 4352, 768},
        {"level 9: 1024", 9, 9, 1024, 1024, 0, -32000},
        {"level 17: player 1 only", 17, 17, 1024, 77, 0, -32000},
        {"level 20: player 1 offset and turned", 20, 20, 2048, 77, 128, -32000 + 128},
        // Levels 2 and 6 start at their keep-out boxes, away from this
        // floor: their headings from the common start.
        {"level 6: 3072", 15, 6, 3072, 3072, 0, -32000},
        {"level 2: headings kept", 15, 2, 77, 77, 0, -32000},
    };
    for (const Case& c : cases) {
        LevelId = (uint8_t)c.level;
        game_Record.ActiveLevelId = (uint8_t)c.active;
        for (ActorRecord* a : {player0_, player1_})
            body_OfActor(a)->angles[1] = 77;
        actor_Respawn(player0_);
        actor_Respawn(player1_);
        const BodyRecord& b0 = *body_OfActor(player0_);
        const BodyRecord& b1 = *body_OfActor(player1_);
        EXPECT_EQ(b0.angles[1], c.heading0) << c.what;
        EXPECT_EQ(b1.angles[1], c.heading1) << c.what;
        EXPECT_EQ(b0.positionInt.x, c.x0) << c.what;
        EXPECT_EQ(b0.positionInt.z, c.z0) << c.what;
        EXPECT_EQ(b0.positionInt.y, c.y) << c.what;
        EXPECT_EQ(b1.positionInt.y, c.y) << c.what;
        EXPECT_EQ(b1.positionInt.x, c.x1) << c.what;
        // Both stand on the level's floor.
        EXPECT_EQ(b0.groundHeight, (float)c.y) << c.what;
        EXPECT_EQ(b1.groundHeight, (float)c.y) << c.what;
        EXPECT_EQ(b0.lastGround, (float)c.y) << c.what;
    }
}

// The confined bonus level starts both players inside the box its start
// sets, so that the box's walls hold them in rather than shut them out.
TEST_F(RespawnTest, TheConfinedLevelStartsThePlayersInsideItsBox)
{
    LevelId = 14;
    game_Record.ActiveLevelId = 14;
    game_Record.PlayerCount = 1;
    camera_ResetLevel();
    game_Record.PlayerCount = 2;
    const ConfineBoxRecord box = ConfineBox;
    ASSERT_TRUE(box.active());
    actor_Respawn(player0_);
    actor_Respawn(player1_);
    for (ActorRecord* a : {player0_, player1_}) {
        const BodyRecord& b = *body_OfActor(a);
        EXPECT_LT(std::abs(b.positionInt.x - box.centreX), box.halfX) << a->slot;
        EXPECT_LT(std::abs(b.positionInt.z - box.centreZ), box.halfZ) << a->slot;
    }
    ConfineBox = ConfineBoxRecord{};
}

TEST_F(RespawnTest, ScoresHealthAndTheOnePlayerGame)
{
    LevelId = 15;
    game_Record.ActiveLevelId = 15;
    CarriedScore[0] = 1234;
    CarriedScore[1] = 99;
    game_Record.LevelCounter = 6;
    game_Record.CharMaxHealth[2] = 150;
    game_Record.CharMaxForce[2] = 90;
    actor_Respawn(player0_);
    actor_Respawn(player1_);
    EXPECT_EQ(game_GetScore(0), 1234);
    EXPECT_EQ(game_GetScore(1), 99);
    EXPECT_EQ(game_Record.LevelCounter, 0);
    EXPECT_EQ(game_GetMaxHealth(0), 150);
    EXPECT_EQ(game_GetHealth(0), 150);
    EXPECT_EQ(game_GetForce(0), 90);
    LevelId = 2;
    actor_Respawn(player0_);
    EXPECT_EQ(game_GetScore(0), 0);
    // Battle mode, or a type from 10 up: 200 of each.
    game_Record.VersusMode = 1;
    actor_Respawn(player0_);
    EXPECT_EQ(game_GetMaxHealth(0), 200);
    EXPECT_EQ(game_GetForce(0), 200);
    game_Record.VersusMode = 0;
    player0_->type = 12;
    actor_Respawn(player0_);
    EXPECT_EQ(game_GetHealth(0), 200);

    // One player: player 2 respawns but stays gone.
    game_Record.PlayerCount = 1;
    player1_->object->flagWord = OBJECT_GONE;
    player0_->object->flagWord = OBJECT_GONE;
    model_Slots[0].displayFlags = MODEL_NOT_DRAWN;
    actor_Respawn(player0_);
    actor_Respawn(player1_);
    EXPECT_EQ(player0_->object->flagWord & OBJECT_GONE, 0u);
    EXPECT_EQ(model_Slots[0].displayFlags & MODEL_NOT_DRAWN, 0u);
    EXPECT_NE(player1_->object->flagWord & OBJECT_GONE, 0u);
}

TEST_F(RespawnTest, CheckPointsAndStartCells)
{
    LevelId = 3;
    game_Record.ActiveLevelId = 3;
    Checkpoint.stored = 1;
    Checkpoint.point[0][0] = 300;
    Checkpoint.point[0][1] = 600;
    Checkpoint.point[0][2] = -31900;
    Checkpoint.point[1][0] = 100;
    Checkpoint.score[0] = 777;
    Checkpoint.levelCounter = 4;
    actor_Respawn(player0_);
    const BodyRecord& b0 = *body_OfActor(player0_);
    EXPECT_EQ(b0.positionInt.x, 300);
    EXPECT_EQ(b0.positionInt.y, 600);
    EXPECT_EQ(game_GetScore(0), 777);
    EXPECT_EQ(game_Record.LevelCounter, 4);
    EXPECT_EQ(b0.groundHeight, 512.0f);

    // Levels from 26 on start from the level's start cell.
    Checkpoint.stored = 0;
    LevelId = 26;
    level_Record.startPos[0] = 127;
    level_Record.startPos[1] = 3;
    level_Record.startPos[2] = 2;
    actor_Respawn(player0_);
    actor_Respawn(player1_);
    EXPECT_EQ(b0.positionInt.x, 32768 - 256 * 127);
    EXPECT_EQ(b0.positionInt.y, 768);
    EXPECT_EQ(b0.positionInt.z, 256 * (2 - 127));
    const BodyRecord& b1 = *body_OfActor(player1_);
    EXPECT_EQ(b1.positionInt.x, 32512 - 256 * 127);
    EXPECT_EQ(b1.positionInt.z, 256 * (2 - 126));
}

TEST_F(RespawnTest, EnemiesGoBackToTheirPlacementAndEveryoneIsReset)
{
    BodyRecord& b = *body_OfActor(enemy_);
    actor_Respawn(enemy_);
    EXPECT_EQ(b.positionInt.x, 200);
    EXPECT_EQ(b.positionInt.y, 700);
    EXPECT_EQ(b.angles[1], 1500);
    EXPECT_EQ(b.groundHeight, 512.0f);
    EXPECT_EQ(game_GetHealth(5), 90);
    EXPECT_EQ(game_GetMaxHealth(5), 90);
    enemy_->flags = 0xffffffffu;
    enemy_->flags2 = 5;
    enemy_->statRow = 9;
    enemy_->moveBase = -3;
    enemy_->holdTimers[7] = 5;
    b.inputSpeed.z = 30;
    actor_Respawn(enemy_);
    EXPECT_EQ(enemy_->flags, ACTOR_REMOVED | ACTOR_BOSS);
    EXPECT_EQ(enemy_->flags2, 0u);
    EXPECT_EQ(enemy_->statRow, 5);
    EXPECT_EQ(enemy_->moveBase, 0);
    EXPECT_EQ(enemy_->holdTimers[7], 0u);
    EXPECT_EQ(b.inputSpeed.z, 0.0f);

    // Without a brain there is no placement: the actor stays where it is.
    enemy_->brain = nullptr;
    actor_SetPosition(enemy_, -100, 900, -31700);
    actor_Respawn(enemy_);
    EXPECT_EQ(b.positionInt.x, -100);
    EXPECT_EQ(b.positionInt.y, 900);

    // A free slot is left alone.
    ActorRecord& free = actor_Slots[9];
    free.flags = 7;
    actor_Respawn(&free);
    EXPECT_EQ(free.flags, 7u);
}

TEST_F(RespawnTest, RespawnAllAndTheStreetsExtras)
{
    LevelLive = 1;
    LevelId = 8;
    LevelFrameCounter = 50;
    StreetsEndTrigger = 1;
    body_Table[3].contactTime = 9;
    body_Table[1].flags = 0x3fu | BODY_ON_FLOOR | BODY_NO_PUSH;
    body_Table[1].ridden = &body_Table[5];
    body_Table[5].modeTimer = 4;
    actor_RespawnAll();
    EXPECT_EQ(LevelFrameCounter, 0u);
    EXPECT_EQ(body_Table[1].flags, BODY_NO_PUSH);  // the streets reset the players' bodies
    EXPECT_EQ(body_Table[1].ridden, nullptr);
    EXPECT_EQ(body_Table[5].modeTimer, 0);
    EXPECT_EQ(StreetsEndTrigger, 0);
    EXPECT_EQ(body_Table[3].contactTime, 0u);
    EXPECT_EQ(LevelLive, 0);
    LevelLive = 1;
    LevelId = 2;
    LevelFrameCounter = 50;
    actor_RespawnAll();
    EXPECT_EQ(LevelFrameCounter, 50u);
    EXPECT_EQ(LevelLive, 0);
}

TEST_F(RespawnTest, APartnerComesBackOnlyWhenEveryConditionHolds)
{
    game_Record.LivesAllowance = 5;
    game_Record.DeathCount = 1;
    struct Case {
        const char* what;
        void (*arrange)(RespawnTest*);
        bool back;
    } cases[] = {
        {"every condition", [](RespawnTest*) {}, true},
        {"a cutscene zone", [](RespawnTest*) { level_Record.zones[0].flags = 0x400; }, false},
        {"deaths used up", [](RespawnTest*) { game_Record.DeathCount = 5; }, false},
        {"one player", [](RespawnTest*) { game_Record.PlayerCount = 1; }, false},
        {"nobody fallen", [](RespawnTest*) { FallenPlayer = nullptr; }, false},
        {"the partner airborne", [](RespawnTest* t) { t->player0_->flags = ACTOR_AIRBORNE; }, false},
        {"the partner launched", [](RespawnTest* t) { body_OfActor(t->player0_)->moveMode = 4; }, false},
    };
    for (const Case& c : cases) {
        level_Record.zones[0].flags = 0;
        level_Record.currentZone = 0;
        game_Record.DeathCount = 1;
        game_Record.PlayerCount = 2;
        player0_->flags = 0;
        body_OfActor(player0_)->moveMode = 0;
        actor_SetPosition(player0_, 50, 512, -31900);
        actor_SetPosition(player1_, 9000, 512, 0);
        game_Record.StatRows[1].Score = 321;
        FallenPlayer = player1_;
        c.arrange(this);
        ActorRecord* fallen = FallenPlayer;
        actor_RespawnFromBrain();
        EXPECT_EQ(FallenPlayer, c.back ? nullptr : fallen) << c.what;
        EXPECT_EQ(body_OfActor(player1_)->positionInt.x == 50, c.back) << c.what;
        if (c.back) {
            EXPECT_EQ(game_GetScore(1), 321) << c.what;  // kept through the respawn
        }
    }
    // At a check point: the point given.
    FallenPlayer = player1_;
    const int16_t point[3] = {-200, 600, -31800};
    actor_RespawnAtCheckpoint(point);
    EXPECT_EQ(FallenPlayer, nullptr);
    EXPECT_EQ(body_OfActor(player1_)->positionInt.x, -200);
    EXPECT_EQ(body_OfActor(player1_)->groundHeight, 512.0f);
}

TEST_F(RespawnTest, ReleaseRemoveAndTheCombatReset)
{
    StatRow& row = game_Record.StatRows[5];
    row.Charges = 3;
    row.PowerKind = 9;
    row.PowerEndTime = 5000;
    row.Health = 40;
    actor_Release(enemy_);
    EXPECT_EQ(row.Charges, 0);
    EXPECT_EQ(row.PowerKind, 0);
    EXPECT_EQ(row.PowerEndTime, 0);
    EXPECT_EQ(row.Health, 40);

    player0_->opponent = enemy_;
    player1_->opponent = enemy_;
    EXPECT_EQ(actor_Remove(enemy_), nullptr);
    EXPECT_EQ(player0_->opponent, player1_);
    EXPECT_EQ(player1_->opponent, player0_);
    EXPECT_EQ(enemy_->flags, ACTOR_REMOVED);
    EXPECT_EQ(enemy_->slot, -1);
    EXPECT_EQ(body_Table[5].slot, -1);
    EXPECT_EQ(actor_Objects[5].index, -1);
    // A free slot answers its brain and changes nothing.
    EXPECT_EQ(actor_Remove(enemy_), &brain_);

    player0_->flags = 0x12345;
    player0_->contactCount = 3;
    player0_->actionTimer = 99;
    model_Slots[0].displayFlags = MODEL_NOT_DRAWN | MODEL_SOLID;
    actor_ResetCombatState(0);
    EXPECT_EQ(player0_->flags, 0u);
    EXPECT_EQ(player0_->contactCount, 0);
    EXPECT_EQ(player0_->actionTimer, 0u);
    EXPECT_EQ(model_Slots[0].displayFlags, MODEL_SOLID);
}

// ---- the per-frame update and the contact pass ----------------------------------------

class UpdateTest : public RespawnTest {
protected:
    uint8_t keys_[SDL_NUM_SCANCODES] = {};
    uint8_t steeredPlacement_[248] = {};
    AiBrain steeredBrain_{};
    ActorRecord* steered_ = nullptr;

    void SetUp() override
    {
        RespawnTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        pad_State = PadState{};
        pad_State.assignIndex = -1;
        pad_State.armed[0] = pad_State.armed[1] = ~0u;
        save_Options = save_DefaultOptions;
        pad_SetKeyStateSource(keys_);
        game_Record.GameState = 6;
        game_Record.ActiveLevelId = 1;
        // The last slot: the pad pair it gets is what the update leaves.
        steered_ = Make(19, 40, nullptr);
        steeredBrain_.placement = EnemyPlacement{steeredPlacement_, sizeof steeredPlacement_};
        steered_->brain = &steeredBrain_;
    }
    void TearDown() override
    {
        pad_SetKeyStateSource(nullptr);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        RespawnTest::TearDown();
    }
    void Steering(uint32_t flags)
    {
        for (int k = 0; k < 4; ++k)
            steeredPlacement_[k] = (uint8_t)(flags >> (8 * k));
        steeredBrain_.placementFlags = flags;  // the copy the brain took
    }
};

TEST_F(UpdateTest, EachPlayerKeepsItsOwnPadWordsAndASteeredActorReadsItsPlayers)
{
    keys_[SDL_SCANCODE_J] = 1;  // player 1's bottom face button
    struct Case {
        const char* what;
        uint32_t steering;
        uint32_t pair0, pair1;
    } cases[] = {
        {"steered by player 1", PLACEMENT_STEERED_BY_PLAYER0, PAD_BOTTOM, PAD_BOTTOM},
        {"steered by player 2", PLACEMENT_STEERED_BY_PLAYER1, 0, 0},
        {"a brain of its own", 0, 0, 0},
    };
    for (const Case& c : cases) {
        Steering(c.steering);
        player0_->prevRawPressed = 0;
        actor_UpdateAll();
        EXPECT_EQ(player0_->padPressed, (uint32_t)PAD_BOTTOM) << c.what;
        EXPECT_EQ(player0_->padHeld, (uint32_t)PAD_BOTTOM) << c.what;
        EXPECT_EQ(player1_->padPressed, 0u) << c.what;
        EXPECT_EQ(player1_->padHeld, 0u) << c.what;
        EXPECT_EQ(actor_PadPair[0], c.pair0) << c.what;
        EXPECT_EQ(actor_PadPair[1], c.pair1) << c.what;
        EXPECT_EQ(actor_PadPair[2], (uint32_t)PAD_BOTTOM) << c.what;
    }
    // Held on: pressed only once.
    actor_UpdateAll();
    EXPECT_EQ(player0_->padPressed, 0u);
    EXPECT_EQ(player0_->padHeld, (uint32_t)PAD_BOTTOM);
    // Words to discard, and the council backdrop: nothing.
    player0_->flags = ACTOR_DISCARD_PADS;
    actor_UpdateAll();
    EXPECT_EQ(player0_->padHeld, 0u);
    player0_->flags = 0;
    game_Record.ActiveLevelId = 0;
    actor_UpdateAll();
    EXPECT_EQ(player0_->padHeld, 0u);
}

TEST_F(UpdateTest, SecretBit16ContactClassesAndInactiveSlots)
{
    actor_UpdateAll();
    EXPECT_EQ(game_TestSecretBit(16), 1);
    EXPECT_EQ(player0_->contactClass, 2);
    EXPECT_EQ(player1_->contactClass, 2);
    EXPECT_EQ(enemy_->contactClass, 20);
    player1_->object->flagWord |= OBJECT_GONE;
    enemy_->stateWord = ACTOR_STATE_INACTIVE;
    enemy_->contactClass = 0;
    actor_UpdateAll();
    EXPECT_EQ(game_TestSecretBit(16), 0);
    EXPECT_EQ(enemy_->contactClass, 0);  // skipped
    player1_->object->flagWord = 0;
    game_Record.PlayerCount = 1;
    actor_UpdateAll();
    EXPECT_EQ(game_TestSecretBit(16), 0);
}

TEST_F(UpdateTest, TheHitMeterDrains)
{
    // With health: an actor at none would take a hit of its own.
    for (int p = 0; p < 2; ++p) {
        game_SetMaxHealth(p, 100);
        game_SetHealth(p, 100);
        actor_HitStats[p].guardPressure = 10.0f;
    }
    player1_->flags = ACTOR_SLOW_METER;
    actor_UpdateAll();
    EXPECT_EQ(actor_HitStats[0].guardPressure, 9.25f);
    EXPECT_EQ(actor_HitStats[1].guardPressure, 9.75f);
    actor_HitStats[0].guardPressure = 0.0f;
    actor_UpdateAll();
    EXPECT_EQ(actor_HitStats[0].guardPressure, 0.0f);
}

TEST_F(UpdateTest, ContactPassPairs)
{
    ActorRecord* other = Make(3, 41, nullptr);
    other->brain = &brainOther_;
    brainOther_.placement = EnemyPlacement{otherPlacement_, sizeof otherPlacement_};
    // Every actor has one active blade zone at one point: a sweep between
    // any two of them strikes when the pass asks for it.
    static ModelPart zones[ACTOR_SLOTS];
    static uint8_t entry[4] = {100, 0, 0, COLLISION_OWN_ZONE};
    struct Case {
        const char* what;
        int attacker, target;
        void (*arrange)(UpdateTest*, ActorRecord* a, ActorRecord* t);
        bool hit;
    } cases[] = {
        {"a player on an enemy", 0, 5, nullptr, true},
        {"an enemy on a player", 5, 0, nullptr, true},
        {"an enemy on an enemy", 5, 3, nullptr, false},
        {"the tank on an enemy", 5, 3, [](UpdateTest*, ActorRecord* a, ActorRecord*) { a->type = 35; }, true},
        {"on a kind-3 enemy", 5, 3, [](UpdateTest* t, ActorRecord*, ActorRecord*) { t->brainOther_.kind = 3; },
         true},
        {"player on player", 0, 1, nullptr, false},
        {"player on player in battle", 0, 1, [](UpdateTest*, ActorRecord*, ActorRecord*) { game_Record.VersusMode = 1; },
         true},
        {"too far", 0, 5, [](UpdateTest*, ActorRecord*, ActorRecord* t) { actor_SetPosition(t, 600, 512, -32000); },
         false},
        {"too far, a boss", 0, 5,
         [](UpdateTest*, ActorRecord*, ActorRecord* t) {
             actor_SetPosition(t, 600, 512, -32000);
             t->flags = ACTOR_BOSS;
         },
         true},
        {"no contact this frame", 0, 5, [](UpdateTest*, ActorRecord* a, ActorRecord*) { a->object->flagWord = 0; },
         false},
        {"a live contact of its own", 0, 5,
         [](UpdateTest*, ActorRecord* a, ActorRecord*) {
             a->object->flagWord = 0;
             a->flags2 = ACTOR2_CONTACT_LIVE;
         },
         true},
        {"a target without zones", 0, 5, [](UpdateTest*, ActorRecord*, ActorRecord* t) { t->collisionCount = 0; },
         false},
        {"a gone target", 0, 5, [](UpdateTest*, ActorRecord*, ActorRecord* t) { t->object->flagWord = OBJECT_GONE; },
         false},
        {"a dying attacker", 0, 5, [](UpdateTest*, ActorRecord* a, ActorRecord*) { a->flags = ACTOR_DYING; }, false},
    };
    auto reset = [&] {
        game_Record.VersusMode = 0;
        brainOther_.kind = 0;
        hitzone_ClearAll();
        const int32_t at[][3] = {{0, 512, -32000}, {100, 512, -32000}, {}, {-100, 512, -31900}, {}, {200, 512, -31900}};
        for (int s : {0, 1, 3, 5}) {
            ActorRecord& a = actor_Slots[s];
            a.flags = a.flags2 = 0;
            a.type = s < 2 ? 2 : 40 + s;
            a.collisionEntries = entry;
            a.collisionCount = 1;
            a.reachScale = 4096;
            a.recoveryTime = 0;
            a.contactCount = 0;
            a.opponent = a.attacker = nullptr;
            a.object->flagWord = 0;
            actor_SetPosition(&a, at[s][0], at[s][1], at[s][2]);
            zones[s] = ModelPart{};
            zones[s].flags = ZONE_ACTIVE;
            HitZoneTable[s][0] = &zones[s];
        }
    };
    ::testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        reset();
        ActorRecord* a = &actor_Slots[c.attacker];
        ActorRecord* t = &actor_Slots[c.target];
        a->object->flagWord = OBJECT_CONTACT;
        if (c.arrange)
            c.arrange(this, a, t);
        actor_ContactPass();
        EXPECT_EQ(t->contactCount, c.hit ? 1 : 0) << c.what;
        EXPECT_EQ(t->attacker, c.hit ? a : nullptr) << c.what;
        EXPECT_EQ(t->opponent, c.hit ? a : nullptr) << c.what;
        if (c.hit) {
            EXPECT_NE(a->opponent, nullptr) << c.what;  // the last actor it struck
        }
        // The contact flag is taken by an attacker that may strike.
        EXPECT_EQ(a->object->flagWord & OBJECT_CONTACT, a->flags & ACTOR_DYING ? OBJECT_CONTACT : 0u) << c.what;
    }
    // A sweep that finds nothing (the blade at rest) leaves both sides alone.
    reset();
    zones[0].flags = 0;
    actor_Slots[0].object->flagWord = OBJECT_CONTACT;
    actor_ContactPass();
    EXPECT_EQ(actor_Slots[5].attacker, nullptr);
    EXPECT_EQ(actor_Slots[5].contactCount, 0);
    ::testing::internal::GetCapturedStderr();
    hitzone_ClearAll();
}

} // namespace
