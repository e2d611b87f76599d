// The AI controller on placements read from a level file written by the
// fixture writers: activation, releases, leashes, resets, wakes, the warp,
// the console command; the AI data files, picks, walking and the block
// decision; the rider drop.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "actor.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "camera.h"
#include "console.h"
#include "filesys.h"
#include "frontend/effect.h"
#include "game.h"
#include "host/registry.h"
#include "host/save.h"
#include "levelfile.h"
#include "loader.h"
#include "maths.h"
#include "memory.h"
#include "model.h"
#include "vehicle.h"
#include "world.h"
#include "support/ai_files.h"
#include "support/fresh_tables.h"
#include "support/level_tree.h"
#include "support/levelfile.h"
#include "support/tempdir.h"
#include "support/ai_level_test.h"

namespace {

using levelfile::PlacementSpec;

// Fixture for tests that describe enemies as placement specs, write them into a level image, read
// it back and start the level. Frames are then stepped by hand. A placement's brain index leads
// through the host registry to its brain, and the brain leads to its actor. Nearly everything
// checked is global state, so what a test changes outside the reach of SetUp it has to put back
// itself.
class AiTest : public AiLevelTest {
protected:
    // Also called by hand for each row of some tables, so that placements, flags and actors of one
    // row don't reach the next. It must therefore stay repeatable within one test.
    void SetUp() override
    {
        StartLevel();
        std::memset(MountCooldown, 0, sizeof MountCooldown);
        TankSlot = 0;
        ai_Init();
        LoadActors();
        // Activation and leashes are measured from the camera focus, so each test starts with it
        // at the origin, where most placements stand.
        Focus(0, 0, 0);
    }

    // The placements as a level file's enemy chunk, read, then a level start.
    void Level(const std::vector<PlacementSpec>& placements)
    {
        // A failing ASSERT leaves this helper alone: ai_Init is then skipped, but the calling test
        // carries on.
        ASSERT_TRUE(WalkPlacements(images, placements));
        ai_Init();
    }
    // The defaults give a placement that spawns in the first frame: active, and with half-size 0,
    // which means no activation cube at all. The single waypoint is also the place where the enemy
    // appears.
    static PlacementSpec At(int32_t x, int32_t y, int32_t z, uint32_t flags = PLACEMENT_ACTIVE, int32_t half = 0)
    {
        PlacementSpec p;
        p.flags = flags;
        p.halfSize = half;
        p.waypoints = {{x, y, z}};
        return p;
    }
    static void Focus(int32_t x, int32_t y, int32_t z)
    {
        level_Record.cameraFocus[0] = x;
        level_Record.cameraFocus[1] = y;
        level_Record.cameraFocus[2] = z;
    }
    // Tests move actors between frames, so the cached distances have to go before the update reads
    // them.
    static void Frame()
    {
        actor_ResetDistanceCache();
        ai_Update();
    }
    // The index is a registry id, not a position in an array, and is negative while the placement
    // has no brain. Callers get null then, and must look the brain up again after a release.
    static AiBrain* BrainOf(int32_t placement)
    {
        const int32_t id = ai_Placement(placement).brainIndex();
        return id < 0 ? nullptr : (AiBrain*)host_IndexToPointer(id, REG_AI_BRAIN);
    }
    // Sums over all the active lists, because a frame moves the brains it handles from one list to
    // another.
    static int32_t ActiveCount()
    {
        int32_t n = 0;
        for (ListHeader& l : ai_ActiveLists)
            for (ListNode* p = (ListNode*)l.head; p; p = p->next)
                ++n;
        return n;
    }
    // Equals AI_BRAINS when no brain is in use, which makes it a check that a release really gave
    // the brain back.
    static int32_t FreeCount()
    {
        int32_t n = 0;
        for (ListNode* p = (ListNode*)ai_FreeList.head; p; p = p->next)
            ++n;
        return n;
    }
};

// The cube's edge belongs to it: around x 1000 with half-size 500, a focus at 1500 spawns the
// enemy and one at 1501 doesn't. A placement that isn't active can still spawn once it is woken.
TEST_F(AiTest, PlacementsSpawnWhenTheirConditionsHold)
{
    struct Case {
        const char* what;
        uint32_t flags;
        int32_t half;
        int32_t focusX;
        bool bit17;
        bool spawns;
    } cases[] = {
        {"active, half-size 0", PLACEMENT_ACTIVE, 0, 99999, false, true},
        {"on the edge of the cube", PLACEMENT_ACTIVE, 500, 1500, false, true},
        {"just outside it", PLACEMENT_ACTIVE, 500, 1501, false, false},
        {"asleep", 0, 0, 1000, false, false},
        {"woken", PLACEMENT_WOKEN, 500, 1000, false, true},
        {"suppressed by bit 17", PLACEMENT_ACTIVE | PLACEMENT_SUPPRESSIBLE, 0, 1000, true, false},
        {"suppressible without bit 17", PLACEMENT_ACTIVE | PLACEMENT_SUPPRESSIBLE, 0, 1000, false, true},
    };
    for (const Case& c : cases) {
        SetUp();
        Level({At(1000, 0, 0, c.flags, c.half)});
        // ai_Init clears the woken flag a file may carry; wake it as a trigger would.
        if (c.flags & PLACEMENT_WOKEN)
            ai_WakePlacement(0);
        // Flag 17 is among those a level start keeps, so the last row depends on SetUp for finding
        // it clear.
        if (c.bit17)
            game_SetSecretBit(17);
        Focus(c.focusX, 0, 0);
        Frame();
        EnemyPlacement p = ai_Placement(0);
        EXPECT_EQ(p.spawnState(), c.spawns ? 1 : 0) << c.what;
        AiBrain* b = BrainOf(0);
        // Stops the test on a mismatch, so past the next check the brain is known to exist.
        ASSERT_EQ(b != nullptr, c.spawns) << c.what;
        if (!b)
            continue;
        ASSERT_NE(b->actor, nullptr);
        // Slots 0 and 1 belong to the players, so the first enemy gets slot 2.
        EXPECT_EQ(b->actor->slot, 2) << c.what;
        EXPECT_EQ(b->actor->brain, b);
        EXPECT_EQ(b->status, BRAIN_THINKING);
        // Spawning uses the wake up: the flag is gone afterwards, and a later spawn would need a
        // new one.
        EXPECT_FALSE(p.flags() & PLACEMENT_WOKEN) << c.what;
        EXPECT_EQ(b->position[0], 1000) << c.what;  // the actor's position, copied in the same frame
    }
}

TEST_F(AiTest, BrainBindsThePlacementsValues)
{
    PlacementSpec p = At(10, 20, 30);
    p.initialState = 7;
    p.movementMode = 3;
    p.health = 55;
    p.travelSpeed = 12;
    p.script = 4;
    p.params[2] = 2;
    // The part is packed into a larger number. Both values used here fit a division by 5: 17 / 5 =
    // 3, and 40 / 5 = 8, which is past the four parts 0 to 3.
    p.params[4] = 17;  // part 3
    p.name = "guard";
    PlacementSpec q = At(0, 0, 0);
    q.params[4] = 40;  // part 8: not a part, so 0
    Level({p, q});
    Frame();
    AiBrain* b = BrainOf(0);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, "guard");
    EXPECT_EQ(b->state, 7);
    // The whole history starts out filled with the initial state, so a look back in the first
    // frames finds that state and not zeros.
    for (int16_t h : b->stateHistory)
        EXPECT_EQ(h, 7);
    EXPECT_EQ(b->movementMode, 3);
    EXPECT_EQ(b->travelSpeed, 12);
    EXPECT_EQ(b->scriptIndex, 4);
    EXPECT_EQ(b->kind, 2);
    EXPECT_EQ(b->dataPart, 3);
    EXPECT_EQ(b->health, 55);
    // Health goes to two places, the brain and the stat row of its actor. The stat row is the one
    // whose zero marks the brain dead.
    EXPECT_EQ(game_GetHealth(b->actor->statRow), 55);
    EXPECT_EQ(BrainOf(1)->dataPart, 0);
    EXPECT_EQ(host_IndexToPointer(ai_Placement(0).brainIndex(), REG_AI_BRAIN), b);
}

TEST_F(AiTest, WithNoFreeBrainAPlacementWaits)
{
    Level({At(0, 0, 0), At(100, 0, 0)});
    // Only one brain left free.
    for (int i = 0; i < AI_BRAINS - 1; ++i)
        ASSERT_NE(list_PopFront(&ai_FreeList), nullptr);
    Frame();
    EXPECT_EQ(ai_Placement(0).spawnState(), 1);
    EXPECT_EQ(ai_Placement(1).spawnState(), 0);
    EXPECT_EQ(ai_Placement(1).brainIndex(), -1);
    // A second try without a free brain changes nothing: the placement stays at state 0 and keeps
    // asking.
    Frame();
    EXPECT_EQ(ai_Placement(1).spawnState(), 0);
    // Its brain freed, the waiting one spawns in the next frame.
    ai_BrainRequestFinish(BrainOf(0));
    Frame();
    // State 2 means finished for good. The first placement can't claim its old brain again, which
    // leaves it to the one that waits.
    EXPECT_EQ(ai_Placement(0).spawnState(), 2);
    Frame();
    EXPECT_EQ(ai_Placement(1).spawnState(), 1);
}

// A finish request is carried out by the next update. The placement goes to state 2, or back to 0
// if it may return, and its wake list fires in the first case alone. Brains of kinds 4 and 5 drive
// the players, so their actors outlive them.
TEST_F(AiTest, ReleaseOfAFinishedBrain)
{
    struct Case {
        const char* what;
        uint32_t flags;
        int32_t kind;
        bool bit24;
        int32_t spawnState;
        bool actorRemoved;
        bool wakes;
    } cases[] = {
        {"killed", PLACEMENT_ACTIVE, 2, false, 2, true, true},
        {"killed, may come back", PLACEMENT_ACTIVE | PLACEMENT_RETURNS, 2, false, 0, true, false},
        {"killed, player 1's brain", PLACEMENT_ACTIVE, 4, false, 2, false, true},
        {"killed, player 2's brain", PLACEMENT_ACTIVE, 5, false, 2, false, true},
        {"killed with bit 24", PLACEMENT_ACTIVE, 2, true, 2, true, true},
    };
    for (const Case& c : cases) {
        SetUp();
        PlacementSpec a = At(0, 0, 0, c.flags);
        a.params[2] = c.kind;
        // The bad entry stands in the middle, so placement 2 wakes only if the walk skips 300 and
        // goes on.
        a.wake = {1, 300, 2};  // 300 is no placement
        // Both targets are asleep with half-size 0, so a wake is all they lack to spawn.
        Level({a, At(50, 0, 0, 0), At(60, 0, 0, 0)});
        Frame();
        AiBrain* b = BrainOf(0);
        ASSERT_NE(b, nullptr) << c.what;
        // Kept now, because after the release the placement no longer leads to the brain or its
        // actor.
        ActorRecord* actor = b->actor;
        if (c.bit24)
            game_SetSecretBit(24);
        ai_BrainRequestFinish(b);
        Frame();
        EnemyPlacement p = ai_Placement(0);
        EXPECT_EQ(p.spawnState(), c.spawnState) << c.what;
        EXPECT_EQ(p.brainIndex(), -1) << c.what;
        EXPECT_EQ(actor->slot == -1, c.actorRemoved) << c.what;
        // A full free list also shows that nothing spawned in the frame of the release: neither
        // the woken placements nor the returning one take a brain before the next frame.
        EXPECT_EQ(FreeCount(), AI_BRAINS) << c.what;
        // Both bits of 0x60 must be on, so the mask is compared as a whole; one bit alone would
        // not pass.
        EXPECT_EQ((game_Record.OptionBits & 0x60) == 0x60, c.bit24) << c.what;
        Frame();
        EXPECT_EQ(ai_Placement(1).spawnState() == 1 && ai_Placement(2).spawnState() == 1, c.wakes) << c.what;
        // One that may come back spawns again at once (half-size 0).
        if (c.flags & PLACEMENT_RETURNS)
            EXPECT_EQ(p.spawnState(), 1) << c.what;
    }
}

// Death and release are separate steps. Zero health changes the brain's status in the next frame,
// but brain, actor and placement stay together until something asks for the finish.
TEST_F(AiTest, DeadWhenItsHealthRunsOut)
{
    Level({At(0, 0, 0)});
    Frame();
    AiBrain* b = BrainOf(0);
    ASSERT_NE(b, nullptr);
    game_SetHealth(b->actor->statRow, 0);
    Frame();
    EXPECT_EQ(b->status, BRAIN_DEAD);
    EXPECT_EQ(ai_BrainDead(b), 1);
    EXPECT_EQ(ai_Placement(0).spawnState(), 1);  // released only by the finish request
}

// Two distances are at work: 600 for spawning and 1000 for staying. Between them an enemy that is
// out stays out and one that is gone stays gone, so a focus near one edge doesn't make it flicker.
TEST_F(AiTest, LeashedEnemyGoesWhenLeftBehindAndComesBack)
{
    PlacementSpec p = At(0, 0, 0, PLACEMENT_ACTIVE, 600);
    p.params[0] = 1000;
    Level({p});
    Frame();
    AiBrain* b = BrainOf(0);
    ASSERT_NE(b, nullptr);
    ActorRecord* actor = b->actor;
    Focus(1000, 0, 0);  // on the leash's edge: stays
    Frame();
    EXPECT_EQ(ai_Placement(0).spawnState(), 1);
    // One unit past the leash, this time along z and on the negative side, so the sign of the
    // offset must not matter.
    Focus(0, 0, -1001);
    Frame();
    // Back to 0 and not to 2: an enemy left behind isn't finished and may spawn again.
    EXPECT_EQ(ai_Placement(0).spawnState(), 0);
    EXPECT_EQ(ai_Placement(0).brainIndex(), -1);
    EXPECT_EQ(actor->slot, -1);
    EXPECT_EQ(ActiveCount(), 0);
    Frame();  // still out of the activation cube
    EXPECT_EQ(ai_Placement(0).spawnState(), 0);
    // Exactly on the edge of the activation cube, which is enough to bring it back.
    Focus(0, 0, 600);
    Frame();
    EXPECT_EQ(ai_Placement(0).spawnState(), 1);
}

// Each frame empties one active list into the other and flips the index: 0, 1, then 0 again. A
// brain spawned between frames must join the list that is walked next, or it would miss a turn.
TEST_F(AiTest, ActiveListsAlternateAndABrainSpawnedBetweenFramesThinksNext)
{
    Level({At(0, 0, 0), At(500, 0, 0, 0)});
    Frame();
    EXPECT_EQ(ai_BrainsHandled, 1);
    EXPECT_EQ(ai_ActiveIndex, 1);
    EXPECT_TRUE(list_IsEmpty(&ai_ActiveLists[0]));
    // Spawned by a direct call, which does not ask for the active flag that this placement lacks.
    EXPECT_EQ(ai_SpawnEnemy(ai_Placement(1), 1, -1), 1);
    AiBrain* late = BrainOf(1);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->position[0], 500);
    actor_SetPosition(late->actor, 700, 0, 0);
    // The brain holds its own copy of the position. Moving the actor leaves the copy at 500 until
    // the brain next thinks.
    EXPECT_EQ(late->position[0], 500);
    Frame();
    EXPECT_EQ(ai_BrainsHandled, 2);
    EXPECT_EQ(late->position[0], 700);
    EXPECT_EQ(ai_ActiveIndex, 0);
}

TEST_F(AiTest, ScriptFlagsAcrossStartsAndRestarts)
{
    Level({At(0, 0, 0)});
    // With every flag on beforehand, those still on afterwards are exactly the ones a start or
    // restart keeps.
    auto setAll = [] { std::memset(SecretBits, 0xff, sizeof SecretBits); };
    auto bits = [] {
        std::vector<int> on;
        for (int i = 0; i < 128; ++i)
            if (game_TestSecretBit(i))
                on.push_back(i);
        return on;
    };
    std::vector<int> start, restart;
    // A level start keeps flags 2 to 17 and clears 0, 1 and everything from 18 to 127. A restart
    // differs in one flag: it keeps 1 as well.
    for (int i = 2; i <= 17; ++i)
        start.push_back(i);
    for (int i = 1; i <= 17; ++i)
        restart.push_back(i);
    setAll();
    ai_TimedCounters[2] = {5, 6, 7};
    ai_Init();
    EXPECT_EQ(bits(), start);
    EXPECT_EQ(ai_TimedCounters[2].value, 0);
    Frame();
    // Set again, since the start cleared most of the flags.
    setAll();
    ActorRecord* actor = BrainOf(0)->actor;
    // A restart undoes the spawn completely: brain back in the free list, placement at 0, actor
    // out of its slot.
    ai_ResetLevel();
    EXPECT_EQ(bits(), restart);
    EXPECT_EQ(FreeCount(), AI_BRAINS);
    EXPECT_EQ(ai_Placement(0).spawnState(), 0);
    EXPECT_EQ(actor->slot, -1);
}

TEST_F(AiTest, LevelWideFlagsOfTheFrame)
{
    Level({});
    // Flag 1 is a request: the frame turns it into LevelComplete and clears it, so it acts once.
    game_SetSecretBit(1);
    LevelComplete = 0;
    Frame();
    EXPECT_EQ(LevelComplete, 1);
    EXPECT_FALSE(game_TestSecretBit(1));
    LevelComplete = 0;

    // On levels 3 and 9 flag 0 counts a goal: the counter rises by one, both players get 250
    // points, the tank driver is forgotten and the flag is used up. Level 4 stands for a level
    // where the same flag means nothing to this code and stays on.
    for (int level : {3, 9, 4}) {
        LevelId = (LevelIdValue)level;
        game_Record.LevelCounter = 0;
        game_Record.StatRows[0].Score = game_Record.StatRows[1].Score = 0;
        ai_TankDriverSlot = 5;
        game_SetSecretBit(0);
        Frame();
        const bool goal = level != 4;
        EXPECT_EQ(game_Record.LevelCounter, goal ? 1 : 0) << level;
        EXPECT_EQ(game_GetScore(0), goal ? 250 : 0) << level;
        EXPECT_EQ(game_GetScore(1), goal ? 250 : 0) << level;
        EXPECT_EQ(game_TestSecretBit(0) != 0, !goal) << level;
        EXPECT_EQ(ai_TankDriverSlot, goal ? -1 : 5) << level;
        // Level 4 leaves the flag set, so it is cleared here before the checks for level 13.
        game_ClearSecretBit(0);
    }
    LevelId = 13;
    // The order matters: with two players the frame has to clear the flag that the one-player pass
    // set.
    for (int players : {1, 2}) {
        game_Record.PlayerCount = (uint8_t)players;
        Frame();
        EXPECT_EQ(game_TestSecretBit(49) != 0, players == 1);
    }
    // LevelId is still 13 here, and one frame clears both flags.
    game_SetSecretBit(47);
    game_SetSecretBit(48);
    Frame();
    EXPECT_FALSE(game_TestSecretBit(47));
    EXPECT_FALSE(game_TestSecretBit(48));
}

// A timed counter holds its value, the value to come and a deadline. Once the clock is past the
// deadline the second replaces the first and the deadline becomes 0, which means no change is
// pending.
TEST_F(AiTest, TimedCountersAndMountCooldowns)
{
    Level({});
    GameClock = 10000;
    ai_TimedCounters[0] = {1, 11, 9999};   // passed
    ai_TimedCounters[1] = {2, 22, 10001};  // not yet
    // The clock is past 0 as well, so 0 needs its own check or this counter would jump to 33.
    ai_TimedCounters[2] = {3, 33, 0};      // none
    MountCooldown[0] = 3000;
    MountCooldown[1] = 1000;
    Frame();
    EXPECT_EQ(ai_TimedCounters[0].value, 11);
    EXPECT_EQ(ai_TimedCounters[0].deadline, 0u);
    EXPECT_EQ(ai_TimedCounters[1].value, 2);
    EXPECT_EQ(ai_TimedCounters[2].value, 3);
    EXPECT_EQ(MountCooldown[0], 3000 - FrameDelta);
    // The cooldown stops at 0 and doesn't go negative, although a frame takes off at least the
    // 1000 it had.
    EXPECT_EQ(MountCooldown[1], 0);
    GameClock = 0;
}

// Of three brains in range just the one of kind 2 is asked to finish, and the fourth has that kind
// but lies at 5000, beyond the radius of 1000. No frame follows, because it would carry out the
// request and leave no brain to look at.
TEST_F(AiTest, FinishRequestsNearAPoint)
{
    PlacementSpec kind0 = At(100, 0, 0), kind2 = At(200, 0, 0), kind3 = At(300, 0, 0), far = At(5000, 0, 0);
    kind2.params[2] = 2;
    kind3.params[2] = 3;
    far.params[2] = 2;
    Level({kind0, kind2, kind3, far});
    Frame();
    const int32_t at[3] = {0, 0, 0};
    ai_FinishBrainsNear(at, 1000);
    EXPECT_EQ(BrainOf(0)->finishRequest, 0);
    EXPECT_EQ(BrainOf(1)->finishRequest, 1);
    EXPECT_EQ(BrainOf(2)->finishRequest, 0);
    EXPECT_EQ(BrainOf(3)->finishRequest, 0);
}

// A placement number turns into a brain id by rules that depend on the level: on some levels the
// id is one lower. On level 9 this applies to placement 1 but not to 45.
TEST_F(AiTest, LinkedBrainIdsByLevel)
{
    PlacementSpec a = At(0, 0, 0);
    a.links[0] = 1;
    a.links[1] = 400;  // no such placement
    // Filled up to 47 so that 45 and 46 exist. All but four are asleep and take no brain.
    std::vector<PlacementSpec> all(47, At(0, 0, 0, 0));
    all[0] = a;
    all[1] = At(10, 0, 0);
    all[45] = At(20, 0, 0);
    all[46] = At(30, 0, 0);
    Level(all);
    Frame();
    AiBrain* b0 = BrainOf(0);
    AiBrain* b1 = BrainOf(1);
    const int32_t id1 = ai_Placement(1).brainIndex();
    struct Case {
        int level, placement, expected;
    } cases[] = {{1, 1, id1}, {15, 1, id1}, {7, 1, id1 - 1}, {9, 1, id1 - 1},
                 {9, 45, ai_Placement(45).brainIndex()}, {10, 46, ai_Placement(46).brainIndex() - 1}};
    for (const Case& c : cases) {
        LevelId = (LevelIdValue)c.level;
        EXPECT_EQ(ai_LinkedBrainId(c.placement), c.expected) << c.level << " " << c.placement;
    }
    LevelId = 1;
    EXPECT_EQ(ai_LinkedBrain(b0, 0), b1);
    EXPECT_EQ(ai_LinkedActor(b0, 0), b1->actor);
    // On level 7 the link reaches the brain registered just before.
    LevelId = 7;
    // Brains were registered in placement order, so one below the id of placement 1 is placement
    // 0: the brain finds itself.
    EXPECT_EQ(ai_LinkedBrain(b0, 0), b0);
    // Null for a link to a placement that isn't there, and below for a link number past the
    // record's ten.
    EXPECT_EQ(ai_LinkedBrain(b0, 1), nullptr);
    EXPECT_EQ(ai_LinkedBrain(b0, 10), nullptr);
}

// A pending warp shifts the enemies around its centre and the players by one offset. Placement 0
// stays although it is at the centre, 1 moves from 300, and 2 at 9000 is out of range. Some levels
// correct the x offset: 61568 - 500 = 61068 on level 8, and 1000 - 250 = 750 on level 9.
TEST_F(AiTest, WarpMovesTheGroupAndThePlayers)
{
    struct Case {
        int level;
        int32_t offsetX, movedX;
    } cases[] = {{8, 61568, 61068}, {8, 1000, 1000}, {9, 1000, 750}, {2, 1000, 1000}};
    for (const Case& c : cases) {
        SetUp();
        LevelId = (LevelIdValue)c.level;
        Level({At(0, 0, 0), At(300, 0, 0), At(9000, 0, 0)});
        Frame();
        actor_SetPosition(&actor_Slots[0], 100, 0, 100);
        ai_Warp = AiWarpState{{0, 0, 0}, 1000, {c.offsetX, 0, 50}, 0, 1, {0, 0, 0}};
        // Called directly instead of through a frame, so the brain position checked below was
        // moved by the warp itself and not copied by a think.
        ai_LevelHooks();
        // An actor without an object gives -1 and fails the comparison.
        EXPECT_EQ(BrainOf(0)->actor->object ? body_OfActor(BrainOf(0)->actor)->positionInt.x : -1, 0) << c.level;
        EXPECT_EQ(body_OfActor(BrainOf(1)->actor)->positionInt.x, 300 + c.movedX) << c.level;
        EXPECT_EQ(body_OfActor(BrainOf(1)->actor)->positionInt.z, 50) << c.level;
        EXPECT_EQ(BrainOf(1)->position[0], 300 + c.movedX) << c.level;
        EXPECT_EQ(body_OfActor(BrainOf(2)->actor)->positionInt.x, 9000) << c.level;
        EXPECT_EQ(body_OfActor(&actor_Slots[0])->positionInt.x, 100 + c.movedX) << c.level;
        // The warp is used up, so the next frame doesn't move everyone a second time.
        EXPECT_EQ(ai_Warp.pending, 0);
        EXPECT_EQ(ai_Warp.placementIndex, -1);
    }
}

// Reads the ring from its first line, which works because the command helper clears it before each
// command. The bar between lines keeps a search from matching across two of them.
std::string ConsoleText()
{
    std::string out;
    for (int i = 0; i <= console_State.currentLine; ++i)
        out += std::string(console_State.ring[i]) + "|";
    return out;
}

// Runs one command and returns what it printed. The console hands over each word together with its
// number, so ints runs parallel to words.
std::string Enemy(std::vector<std::string> words, std::vector<int32_t> ints = {})
{
    console_ClearRing();
    std::vector<char*> argv;
    // By reference, because argv points into these strings; pointers into a copy would dangle by
    // the time of the call.
    for (std::string& w : words)
        argv.push_back(w.data());
    // Numbers not given become 0, so the two arrays have the same length.
    ints.resize(words.size(), 0);
    ai_ConsoleCommand((int32_t)words.size(), argv.data(), ints.data(), nullptr);
    return ConsoleText();
}

TEST_F(AiTest, EnemyConsoleCommand)
{
    PlacementSpec a = At(0, 0, 0);
    a.name = "ant";
    Level({a, At(0, 0, 0, 0)});
    Frame();
    EXPECT_NE(Enemy({"list"}).find("ant(0) ai0 lvl0"), std::string::npos);
    // Cells are 256 units wide, and x counts downwards. (0x80ff - x) / 256 gives 0x300 / 256 = 3,
    // y gives 0x500 / 256 = 5, and (z + 0x7f00) / 256 gives 0x100 / 256 = 1.
    level_Record.player1Pos[0] = 0x80ff - 0x300;
    level_Record.player1Pos[1] = 0x500;
    level_Record.player1Pos[2] = 0x100 - 0x7f00;
    EXPECT_NE(Enemy({"getplayerpos"}).find("loc 3,5,1"), std::string::npos);

    EXPECT_NE(Enemy({"flags", "set", "90"}, {0, 0, 90}).find("bit 90 set"), std::string::npos);
    EXPECT_TRUE(game_TestSecretBit(90));
    EXPECT_NE(Enemy({"flags"}).find("bit 90 set"), std::string::npos);
    EXPECT_NE(Enemy({"flags", "clr", "90"}, {0, 0, 90}).find("bit 90 clr"), std::string::npos);
    EXPECT_FALSE(game_TestSecretBit(90));
    // The last flag is 127. A number past it gets the usage text, as do an unknown word and an
    // empty command.
    EXPECT_NE(Enemy({"flags", "set", "128"}, {0, 0, 128}).find("enemy"), std::string::npos);
    EXPECT_NE(Enemy({"dance"}).find("enemy"), std::string::npos);
    EXPECT_NE(Enemy({}).find("enemy"), std::string::npos);

    // Placement 7 is past the list: the last one is taken.
    Enemy({"active", "7", "2", "3", "4", "6"}, {0, 7, 2, 3, 4, 6});
    EnemyPlacement p = ai_Placement(1);
    int32_t at[3];
    p.position(at);
    // The way back from cells to units: x is 0x8000 - 2 * 256, y is 3 * 256, and z is (4 - 127) *
    // 256.
    EXPECT_EQ(at[0], 0x8000 - 512);
    EXPECT_EQ(at[1], 768);
    EXPECT_EQ(at[2], 256 * (4 - 127));
    EXPECT_EQ(p.defaultScript(), 6);
    // The command wakes the placement, which was asleep, so the next frame can spawn it.
    EXPECT_TRUE(p.flags() & PLACEMENT_WOKEN);
    Focus(at[0], at[1], at[2]);
    Frame();
    EXPECT_EQ(p.spawnState(), 1);
}

// Counts and indexes in a level file may be larger than the record behind them. The accessors hold
// them to it: counts are clamped, and an index outside gives 0, false or an empty placement.
TEST_F(AiTest, PlacementFieldsAreHeldToTheRecord)
{
    PlacementSpec a = At(0, 0, 0);
    a.name = "abcdefghijklmnopqrst";  // no end inside its 16 bytes
    a.wake = {1, 1, 1, 1, 1, 1, 1, 1};
    a.wakeCount = 40;
    PlacementSpec b = At(1, 2, 3, 0);
    b.waypoints = {{1, 2, 3}, {4, 5, 6}};
    b.waypointCount = 50;
    PlacementSpec c = At(0, 0, 0, 0);
    c.waypointCount = 0;
    Level({a, b, c});
    EnemyPlacement pa = ai_Placement(0), pb = ai_Placement(1), pc = ai_Placement(2);
    EXPECT_EQ(pa.wakeCount(), 8);
    EXPECT_EQ(pb.waypointCount(), 2);
    // A waypoint count of 0 is raised to 1, since the first waypoint is also the position.
    EXPECT_EQ(pc.waypointCount(), 1);
    int32_t w[3];
    EXPECT_FALSE(pb.waypoint(2, w));
    EXPECT_TRUE(pb.waypoint(1, w));
    EXPECT_EQ(w[2], 6);
    EXPECT_EQ(pa.param(16), 0);
    EXPECT_EQ(pa.link(10), 0);
    EXPECT_FALSE(ai_Placement(3));
    EXPECT_FALSE(ai_Placement(-1));
    Frame();
    // Fifteen characters of the name fit, because the sixteenth byte is needed for the end of the
    // string.
    EXPECT_STREQ(BrainOf(0)->name, "abcdefghijklmno");
    // The level cases name placements this level lacks.
    for (int level : {5, 6, 7, 15}) {
        LevelId = (LevelIdValue)level;
        Frame();
    }
    ai_WakePlacement(99);
    ai_WakePlacement(-3);
    // Two frames are needed: the first releases the brain and wakes the list, the second spawns
    // what was woken.
    ai_BrainRequestFinish(BrainOf(0));
    Frame();
    Frame();
    EXPECT_EQ(ai_Placement(1).spawnState(), 1);  // woken by the clamped wake list
}

TEST_F(AiTest, FloorTriggersWakeTheirPlacement)
{
    // Three cells: triggers 1, 2 (past the table's placements) and 255.
    levelfile::GridBuilder g(4);
    levelfile::Piece flat;
    flat.polys.push_back(levelfile::PiecePoly{g.plane(0, 511, 0), 1, 0, 3, 2});
    const uint32_t piece = g.piece(flat);
    const uint32_t triggers[3] = {1, 2, 255};
    // The trigger number goes into the second byte of the block's word, hence the shift by 8.
    for (int c = 0; c < 3; ++c)
        g.block(100 + c, 1, 2, 8, triggers[c] << 8, {levelfile::Entry{piece}});
    levelfile::LevelWriter w;
    std::vector<Bytes> records;
    for (int i = 0; i < 3; ++i)
        records.push_back(levelfile::placementRecord(At(0, 0, 0, 0)));
    w.enemies(records);
    w.grid(0, 0, 0, 0, g.build());
    // Rounded up to whole units of 8 bytes, plus one spare: 20 bytes would give 27 / 8 + 1 = 4
    // units.
    images.emplace_back((w.bytes().size() + 7) / 8 + 1, 0);
    std::memcpy(images.back().data(), w.bytes().data(), w.bytes().size());
    ASSERT_NE(filesys_WalkLevel((uint8_t*)images.back().data(), (uint32_t)w.bytes().size()), nullptr);
    ai_Init();
    // A block's trigger number indexes this table directly: 1 gives placement 2, and 2 gives 700,
    // which doesn't exist. Entry 0 points at a real placement, so a wrong lookup that lands there
    // would show up below.
    int16_t table[3] = {0, 2, 700};
    level_Record.triggerTable = table;
    level_Record.triggerCount = 3;
    // Looks down from the middle of a cell in row 1 and returns the block that was hit. The hit
    // starts out zeroed, so without a floor the result is null.
    auto blockAt = [](int column) {
        const int32_t p[3] = {levelfile::GridBuilder::cellX0(column) + 128, 1000, levelfile::GridBuilder::cellZ0(1) + 128};
        FloorHit hit{};
        world_FloorHeight(world_Grid.PolygonFlags, p, -32000, &hit);
        return hit.block;
    };
    ASSERT_NE(blockAt(100), nullptr);
    ai_WakeFromFloor(blockAt(100));
    EXPECT_TRUE(ai_Placement(2).flags() & PLACEMENT_WOKEN);
    ai_WakeFromFloor(blockAt(101));  // placement 700: none
    ai_WakeFromFloor(blockAt(102));  // no trigger
    ai_WakeFromFloor(nullptr);
    EXPECT_FALSE(ai_Placement(0).flags() & PLACEMENT_WOKEN);
    EXPECT_FALSE(ai_Placement(1).flags() & PLACEMENT_WOKEN);
    // The table is a local array, so the level record must let go of it before the test returns.
    level_Record.triggerTable = nullptr;
    level_Record.triggerCount = 0;
    world_ClearGrid();
}

// ---- AI data ---------------------------------------------------------------------

TEST_F(AiTest, EnemyDataFallsBackToTheDummyFile)
{
    const std::string res = dir.path() + "res";
    AiDataPart own, dummy;
    own.reactions = {7};
    dummy.reactions = {9};
    // Just one part is written for this enemy; the other three must come from the dummy file.
    ASSERT_TRUE(WriteAiFiles(res, "trooper", {own}));
    ASSERT_TRUE(WriteDummyAi(res, dummy));
    EXPECT_EQ(ai_LoadEnemyData(3, "trooper"), 0);
    const AiBytes a = WriteAiData(own), d = WriteAiData(dummy);
    for (int part = 0; part < AI_DATA_PARTS; ++part) {
        const AiBytes& want = part == 0 ? a : d;
        const uint8_t* got = (const uint8_t*)ai_GetEnemyDataPart(3, part);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(ai_DataSize(got), (int32_t)want.size());
        EXPECT_EQ(std::memcmp(got, want.data(), want.size()), 0) << part;
        // Pair 8 holds the reactions, which differ between the two files and so tell which one was
        // loaded.
        EXPECT_EQ(ai_RandomPick(got, 8), part == 0 ? 7 : 9);
    }
    EXPECT_EQ(ai_GetEnemyDataPart(3, 4), nullptr);
    EXPECT_EQ(ai_GetEnemyDataPart(20, 0), nullptr);
    // With the dummy gone as well there is nothing to fall back on, and the load ends the program.
    // EXPECT_EXIT runs it in a child process, so the test itself goes on.
    std::remove((res + "/ai/dummy.wai").c_str());
    EXPECT_EXIT(ai_LoadEnemyData(4, "nobody"), ::testing::ExitedWithCode(1),
                "qvk: fatal: AI file .*res/ai/nobody\\.01 is missing, and so is its fallback .*res/ai/dummy\\.wai");
}

TEST_F(AiTest, APoolResetForgetsTheDataItFreed)
{
    // A set read before a reset of pool 2 and a new one read after it at the
    // same address: the size and the picks are the new one's.
    const std::string res = dir.path() + "res";
    AiDataPart big;
    big.blockChances = AiBytes(50, 9);
    ASSERT_TRUE(WriteAiFiles(res, "big", {big, big, big, big}));
    ASSERT_TRUE(WriteDummyAi(res));
    const uint8_t two[2] = {5, 1};  // pair 0 holds the one value 5
    // All four parts are written, so none falls back to the dummy file.
    for (int n = 1; n <= AI_DATA_PARTS; ++n)
        dir.write("res/ai/small.0" + std::to_string(n), two, sizeof two);
    // Both loads start from an empty pool, which is what puts the second set at the address of the
    // first.
    memory_ResetPool(2);
    ai_LoadEnemyData(0, "big");
    uint8_t* first = ai_DataSets[0][0];
    ASSERT_GT(ai_DataSize(first), 50);
    memory_ResetPool(2);
    ai_LoadEnemyData(1, "small");
    // The whole test rests on this: with different addresses, sizes remembered from before the
    // reset would do no harm.
    ASSERT_EQ(ai_DataSets[1][0], first);
    EXPECT_EQ(ai_DataSize(first), 2);
    EXPECT_EQ(ai_RandomPick(first, 0), 5);
    // Pair 4 lies past the part: offset and count read 0, so the byte at 0
    // (the old part's pair 4 would pick a 9).
    EXPECT_EQ(ai_RandomPick(first, 4), 5);
    // Set 0 is forgotten although its old address is in use again, now by set 1.
    EXPECT_EQ(ai_GetEnemyDataPart(0, 0), nullptr);
    EXPECT_EQ(ai_GetEnemyDataPart(1, 0), first);
}

// A pair is two bytes at an even offset, and the pair's number is that offset. With a count of 1
// the first byte is the value itself; with more it is the offset of a list, from which one entry
// is drawn at random.
TEST_F(AiTest, PicksFromTheByteLists)
{
    const std::string res = dir.path() + "res";
    AiDataPart part;
    part.closeAttacks = {};            // the one value 0
    part.groupAttacks = {42};          // one value in its pair
    part.blockChances = {10, 20, 30};  // three
    part.sequences = {{31, 32, 33}, {34}};
    ASSERT_TRUE(WriteAiFiles(res, "picker", {part}));
    ASSERT_TRUE(WriteDummyAi(res));
    ai_LoadEnemyData(0, "picker");
    uint8_t* data = ai_DataSets[0][0];
    EXPECT_EQ(ai_RandomPick(data, 0), 0);
    EXPECT_EQ(ai_RandomPick(data, 2), 42);
    for (uint32_t seed : {1u, 2u, 77u}) {
        math_RandState = seed;
        // Rolls ahead with the same seed: a remainder of 0, 1 or 2 means 10, 20 or 30. The seed is
        // then put back, so the pick sees the same roll.
        const int32_t expect = 10 * (1 + math_Rand() % 3);
        math_RandState = seed;
        EXPECT_EQ(ai_RandomPick(data, 4), expect) << seed;
    }
    // A count of 0: the byte at the offset.
    data[6] = 4;  // pair 6 points at pair 4's offset byte
    data[7] = 0;
    EXPECT_EQ(ai_RandomPick(data, 6), data[4]);
    // Lists and offsets past the part read 0.
    data[6] = 250;
    data[7] = 3;
    EXPECT_EQ(ai_RandomPick(data, 6), 0);
    EXPECT_EQ(ai_RandomPick(data, 1000), 0);
    EXPECT_EQ(ai_RandomPick(nullptr, 0), 0);
    uint8_t foreign[4] = {5, 1, 0, 0};
    // In a loaded part these bytes would give 5. The size of a foreign buffer isn't known, so
    // nothing in it is read.
    EXPECT_EQ(ai_RandomPick(foreign, 0), 0);  // not a loaded part
    // Sequences: pair 14 lists where each sequence's pair lies.
    const int32_t first = ai_SequenceElement(data, 14, 0), second = ai_SequenceElement(data, 14, 1);
    EXPECT_EQ(ai_SequenceElement(data, first, 0), 31);
    EXPECT_EQ(ai_SequenceElement(data, first, 2), 33);
    // Past its end a sequence reads 0, so a caller can walk it until it meets 0.
    EXPECT_EQ(ai_SequenceElement(data, first, 3), 0);
    EXPECT_EQ(ai_SequenceElement(data, second, 0), 34);
    EXPECT_EQ(ai_SequenceElement(data, second, 1), 0);
    EXPECT_EQ(ai_ListElement(data, first, 1), 32);
    // Unlike a sequence, a pair with one value gives that value here even for index 5.
    EXPECT_EQ(ai_ListElement(data, second, 5), 34);
}

// ---- walking and the block decision ----------------------------------------------

TEST_F(AiTest, PathOfThreeWaypointsCyclesPastTheStart)
{
    PlacementSpec p = At(0, 0, 0);
    p.waypoints = {{0, 0, 0}, {2000, 0, 0}, {2000, 0, 2000}};
    Level({p});
    Frame();
    AiBrain* b = BrainOf(0);
    ActorRecord* a = b->actor;
    std::vector<int32_t> visited{b->waypointIndex};
    for (int i = 0; i < 4; ++i) {
        int32_t at[3];
        b->placement.waypoint(b->waypointIndex, at);
        actor_SetPosition(a, at[0], at[1], at[2]);
        // The actor was just moved, and an old cached distance would hide that it has arrived.
        actor_ResetDistanceCache();
        EXPECT_EQ(ai_WalkPath(a, 2, 1, 100), 1);
        visited.push_back(b->waypointIndex);
    }
    EXPECT_EQ(visited, (std::vector<int32_t>{0, 1, 2, 1, 2}));
    // Away from the goal the walk heads there: walk target and flags.
    actor_SetPosition(a, 0, 0, 0);
    // The current goal is waypoint 2, at x 2000 and z 2000, far outside the arrival distance of
    // 100, so the walk is still under way and returns 0.
    EXPECT_EQ(ai_WalkPath(a, 2, 1, 100), 0);
    EXPECT_EQ(b->walkTarget[0], 2000);
    EXPECT_EQ(b->arrivalDistance, 100);
    EXPECT_TRUE(a->flags & 0x80000000u);
    // Airborne: nothing happens.
    a->flags |= 0x1;
    EXPECT_EQ(ai_WalkPath(a, 2, 1, 100), 0);
}

TEST_F(AiTest, OneWaypointStopsAndApproachStores256)
{
    Level({At(0, 0, 0)});
    Frame();
    AiBrain* b = BrainOf(0);
    ActorRecord* a = b->actor;
    EXPECT_EQ(ai_WalkPath(a, 2, 1, 100), 1);
    // With no other waypoint to go to, arriving is reported but the index stays where it is.
    EXPECT_EQ(b->waypointIndex, 0);
    const int32_t point[3] = {0, 0, 50};
    EXPECT_EQ(ai_WalkToPoint(a, 2, point, 100), 1);
    const int32_t far[3] = {70000, 0, -3};
    EXPECT_EQ(ai_WalkToPoint(a, 2, far, 100), 0);
    // Walk targets are stored in 16 bits, so 70000 becomes 70000 - 65536 = 4464.
    EXPECT_EQ(b->walkTarget[0], (int16_t)(uint16_t)70000);
    EXPECT_EQ(b->walkTarget[2], -3);
    a->opponent = &actor_Slots[0];
    actor_SetPosition(&actor_Slots[0], 400, 0, 0);
    ai_Approach(a, 2, 1000);
    // The distance passed in is 1000, yet the brain gets 256: an approach doesn't take its arrival
    // distance from the caller.
    EXPECT_EQ(b->arrivalDistance, 256);
    EXPECT_EQ(b->walkTarget[0], 400);
    // An approach is marked by bit 27 and a path walk by bit 31. The two constants differ by one
    // zero and are easily confused.
    EXPECT_TRUE(a->flags & 0x8000000u);
    EXPECT_FALSE(a->flags & 0x80000000u);
}

// Starts from a row that blocks, then spoils one condition at a time. Reach ends at 307, and an
// empty chance list reads as 0, which even a roll of 0 doesn't get under.
TEST_F(AiTest, BlockDecision)
{
    const std::string res = dir.path() + "res";
    AiDataPart part, none;
    part.blockChances = {1};
    ASSERT_TRUE(WriteAiFiles(res, "block", {part, none}));
    ASSERT_TRUE(WriteDummyAi(res));
    ai_LoadEnemyData(0, "block");
    PlacementSpec p = At(200, 0, 0);
    p.params[2] = 2;
    Level({p});
    Frame();
    AiBrain* b = BrainOf(0);
    ActorRecord* a = b->actor;
    ActorRecord* player = &actor_Slots[0];
    actor_SetPosition(player, 0, 0, 0);
    struct Case {
        const char* what;
        int32_t setting, kind, x, part;
        uint16_t playerAttacks, ownAttack;
        bool blocks;
    } cases[] = {
        {"setting 15: every roll 0", 15, 2, 200, 0, 1, 0, true},
        {"not hostile", 15, 0, 200, 0, 1, 0, false},
        {"too far", 15, 2, 308, 0, 1, 0, false},
        {"within reach", 15, 2, 307, 0, 1, 0, true},
        {"player not attacking", 15, 2, 200, 0, 0, 0, false},
        {"attacking itself", 15, 2, 200, 0, 1, 1, false},
        {"no chance", 15, 2, 200, 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        game_Record.DifficultyTuning[4] = (uint8_t)c.setting;
        b->kind = c.kind;
        a->aiData = ai_DataSets[0][c.part];
        actor_SetPosition(a, c.x, 0, 0);
        actor_ResetDistanceCache();
        player->attackActive = c.playerAttacks;
        a->attackActive = c.ownAttack;
        b->counters[4] = 0;
        // Set beforehand, so a refusal has to clear the flag and not merely leave it alone.
        a->flags |= 0x20;
        EXPECT_EQ(ai_BlockDecision(a), c.blocks ? 1 : 0) << c.what;
        EXPECT_EQ((a->flags & 0x20) != 0, c.blocks) << c.what;
        EXPECT_EQ(b->counters[4], c.blocks ? 3 : 0) << c.what;
        // The player becomes the opponent in every row, including those that end in a refusal.
        EXPECT_EQ(a->opponent, player) << c.what;
    }
}

TEST_F(AiTest, NearerAndFartherPlayer)
{
    game_Record.PlayerCount = 2;
    Level({At(0, 0, 0)});
    Frame();
    ActorRecord* a = BrainOf(0)->actor;
    ActorRecord* p1 = &actor_Slots[0];
    ActorRecord* p2 = &actor_Slots[1];
    // Player 2 counts as present only without this mark; it is put back below to take the player
    // out again.
    actor_ClearPartFlags(p2, LINK_SELF, OBJECT_GONE);
    actor_SetPosition(p1, 300, 0, 0);
    actor_SetPosition(p2, 0, 0, 100);
    actor_ResetDistanceCache();
    ActorRecord* t = nullptr;
    EXPECT_EQ(ai_PickNearestPlayer(a, &t), 100);
    EXPECT_EQ(t, p2);
    EXPECT_EQ(ai_PickFartherPlayer(a, &t, 0), 300);
    EXPECT_EQ(t, p1);
    t = nullptr;
    // The last argument is a minimum distance. Neither 300 nor 100 reaches 500, so the result is 0
    // and the target stays null.
    EXPECT_EQ(ai_PickFartherPlayer(a, &t, 500), 0);
    EXPECT_EQ(t, nullptr);
    actor_SetPartFlags(p2, LINK_SELF, OBJECT_GONE);
    EXPECT_EQ(ai_PickNearestPlayer(a, &t), 300);
    EXPECT_EQ(t, p1);
    // Player 2 is gone and player 1 now dead, so there is nobody left to pick.
    p1->flags |= ACTOR_DEAD;
    EXPECT_EQ(ai_PickFartherPlayer(a, &t, 0), 0);
}

TEST_F(AiTest, DyingRiderLeavesTheTank)
{
    game_Record.PlayerCount = 2;
    Level({At(0, 0, 0)});
    Frame();
    AiBrain* tank = BrainOf(0);
    ActorRecord* p2 = &actor_Slots[1];
    // Stored one higher than the slot, so that 0 can mean that nobody drives.
    TankSlot = tank->actor->slot + 1;
    TankSeats[0] = &actor_Slots[0];
    TankSeats[1] = p2;
    tank->placementFlags |= PLACEMENT_STEERED_BY_PLAYER0 | PLACEMENT_STEERED_BY_PLAYER1;
    // An actor in neither seat changes nothing, so this may be called for whoever dies.
    vehicle_DropRider(&actor_Slots[5]);  // no rider
    EXPECT_EQ(TankSeats[1], p2);
    vehicle_DropRider(p2);
    EXPECT_EQ(TankSeats[1], nullptr);
    EXPECT_EQ(TankSeats[0], &actor_Slots[0]);
    // The wait before mounting again is given to the rider who fell, by player index; the other
    // player's stays at 0.
    EXPECT_EQ(MountCooldown[1], 0x1E000);
    EXPECT_EQ(MountCooldown[0], 0);
    // Dropping one rider ends the driving, although the other seat stays taken and keeps its
    // steering flag.
    EXPECT_EQ(TankSlot, 0);
    EXPECT_EQ(tank->placementFlags & (PLACEMENT_STEERED_BY_PLAYER0 | PLACEMENT_STEERED_BY_PLAYER1),
              PLACEMENT_STEERED_BY_PLAYER0);
    // Nobody drives: nothing more to drop.
    vehicle_DropRider(&actor_Slots[0]);
    EXPECT_EQ(TankSeats[0], &actor_Slots[0]);
    // The seats are globals that point at actor slots, so they are emptied for the tests that
    // follow.
    TankSeats[0] = TankSeats[1] = nullptr;
}

}  // namespace
