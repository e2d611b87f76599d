// Bodies: slots, the distance cache, headings and steering, the object
// links' flag words.
#include "actor.h"
#include "anim.h"
#include "body.h"
#include "game.h"
#include "heap.h"
#include "level.h"
#include "levelfile.h"
#include "model.h"
#include "collide.h"
#include "console.h"
#include "world.h"
#include "hitzone.h"
#include "host/registry.h"
#include "memory.h"
#include "ai.h"
#include "support/anim_files.h"
#include "support/fresh_tables.h"
#include "support/models.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

// Checks the body records and the actor calls that move, turn, link and search them, by setting
// fields directly, calling one function and reading the fields back. The records live in global
// tables, so SetUp clears them before each test, and Make then builds an object, a body and an
// actor joined under one index. Several rules hold only while LevelLive is set; it starts at 0,
// and a test that needs a live level sets it itself. The mesh collider tests build on the same
// fixture, adding a model, its hit zone and a brain, and also check that collider memory returns
// to the heap.
class BodiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These globals outlive a test, so what the last one left must go before anything is
        // allocated.
        std::memset(&level_Record, 0, sizeof level_Record);
        ResetActorTables();
        heap_Init();
        LevelLive = 0;
    }
    void TearDown() override { LevelLive = 0; }

    // Object n with a body and an actor of the type, at the point.
    static ActorRecord* Make(int32_t n, int16_t type, float x, float y, float z)
    {
        ObjectRecord* o = actor_AllocObject(n);
        // A fatal assertion needs a function that returns void, so a failure here is only recorded
        // and the lines below still run.
        EXPECT_NE(o, nullptr);
        actor_AttachObject(o, o, LINK_SELF);
        EXPECT_NE(actor_AttachBody(o), nullptr);
        ActorRecord* a = actor_AllocSlot(o, type, nullptr);
        actor_SetPosition(a, (int32_t)x, (int32_t)y, (int32_t)z);
        return a;
    }
    // Dereferences without a check: the actor must still have its body linked.
    static BodyRecord& Body(ActorRecord* a) { return *body_OfActor(a); }
};

TEST_F(BodiesTest, InitialisedBodiesAreFreeWithTheirSizes)
{
    // A leftover count, to show that it goes back to 0 even when the first slot initialised is not
    // 0.
    body_ColliderCount = 3;
    body_Table[4].slot = 4;
    body_Table[4].mass = 1;
    actor_InitBodies(5);
    EXPECT_EQ(body_Table[4].mass, 1);  // below `first` nothing changes
    for (int i = 5; i < BODY_SLOTS; ++i) {
        EXPECT_EQ(body_Table[i].slot, -1);
        EXPECT_STREQ(body_Table[i].name, "PHYSICS");
        EXPECT_EQ(body_Table[i].radius, 54);
        EXPECT_EQ(body_Table[i].mass, 2048);
        EXPECT_EQ(body_Table[i].height, 220);
    }
    EXPECT_EQ(body_ColliderCount, 0);
}

TEST_F(BodiesTest, AttachTakesTheObjectsBodyOrTheFirstFree)
{
    ObjectRecord* o = actor_AllocObject(6);
    BodyRecord* b = actor_AttachBody(o);
    ASSERT_EQ(b, &body_Table[6]);
    EXPECT_EQ(b->slot, 6);
    EXPECT_EQ(b->object, o);
    EXPECT_EQ(o->links[LINK_BODY], b);
    EXPECT_EQ(b->maxDrop, 65536);

    // A collider of the last level goes back to the heap.
    b->meshCollider = (MeshCollider*)heap_Alloc(sizeof(MeshCollider));
    // Clearing the block leaves vertices, set next, as its only non-null pointer when the collider
    // is released.
    std::memset(b->meshCollider, 0, sizeof(MeshCollider));
    b->meshCollider->vertices = (FixedVec3*)heap_Alloc(64);
    // Leftovers of an earlier use: attaching again keeps the same slot but must clear them.
    b->flags = 0xffff;
    b->modeVector[1] = 9;
    EXPECT_EQ(actor_AttachBody(o), b);
    EXPECT_EQ(b->meshCollider, nullptr);
    // The largest request fits only when nothing else is held, so one leaked block would make it
    // fail.
    void* whole = heap_Alloc(HEAP_MAX_REQUEST);  // both blocks went back
    EXPECT_NE(whole, nullptr);
    heap_Free(whole);
    EXPECT_EQ(b->flags, 0u);
    EXPECT_EQ(b->modeVector[1], 0);

    ObjectRecord loose{};
    // An index of -1 asks for the first free slot, here 0. An index with no slot of its own, such
    // as 20 or 25, gets null and does not fall back to a free one.
    loose.index = -1;
    EXPECT_EQ(actor_AttachBody(&loose), &body_Table[0]);
    loose.index = 20;
    EXPECT_EQ(actor_AttachBody(&loose), nullptr);
    EXPECT_EQ(actor_TakeBody(25), nullptr);
    // Slot 0 was taken just above, so marking the rest from 1 up leaves none free.
    for (int i = 1; i < BODY_SLOTS; ++i)
        body_Table[i].slot = i;
    EXPECT_EQ(actor_TakeBody(-1), nullptr);
}

TEST_F(BodiesTest, DistanceComesFromTheCacheOrTheIntegerPositions)
{
    ActorRecord* a = Make(1, 0, 0, 0, 0);
    ActorRecord* b = Make(3, 12, 300, 400, 0);
    ActorRecord* far = Make(5, 12, 30000, 0, 0);
    ActorRecord* near = Make(6, 12, -30000, 0, 0);

    // A 3-4-5 triangle: 300 and 400 give 500. The cache entry is still -1, meaning unknown, so the
    // positions are used.
    EXPECT_EQ(actor_Distance(a, b), 500);
    EXPECT_EQ(DistanceCache[1][3], -1.0f);  // computed, not stored
    // Deliberately not the true 500, so that the answer shows it came from the cache.
    DistanceCache[1][3] = 250.0f;
    EXPECT_EQ(actor_Distance(b, a), 250);  // either order reads [min][max]
    DistanceCache[1][1] = 0.0f;
    EXPECT_EQ(actor_Distance(a, a), 0);
    // 60,000 apart: beyond what 32-bit squares hold.
    EXPECT_EQ(actor_Distance(far, near), 60000);
    // 60,000 squared is 3,600,000,000, which an unsigned 32-bit sum could still hold. Adding
    // 45,000 squared makes 5,625,000,000, which it could not; the root is 75,000.
    actor_SetPosition(near, -30000, 45000, 0);
    EXPECT_EQ(actor_Distance(far, near), 75000);
    // Written straight into the integer copies to get the widest gap: each axis differs by
    // 4,294,967,295, more than an int32_t holds, and the result stops at INT32_MAX.
    Body(far).positionInt = {INT32_MAX, INT32_MAX, INT32_MAX};
    Body(near).positionInt = {INT32_MIN, INT32_MIN, INT32_MIN};
    EXPECT_EQ(actor_Distance(far, near), INT32_MAX);

    // A free slot or a missing body: unknown.
    ActorRecord loose{};
    loose.slot = -1;
    EXPECT_EQ(actor_Distance(a, &loose), -1);
    EXPECT_EQ(actor_Distance(nullptr, a), -1);
    // The entry for this pair was set to 250 above, yet the answer is -1: a missing body decides
    // before the cache does.
    a->object->links[LINK_BODY] = nullptr;
    EXPECT_EQ(actor_Distance(a, b), -1);
}

TEST_F(BodiesTest, HeadingsSetUnwrappedTurnWrappedAndObeyTheLockWhileLive)
{
    ActorRecord* a = Make(0, 0, 0, 0, 0);
    ActorRecord* b = Make(2, 12, 0, 0, 1000);
    BodyRecord& body = Body(a);
    // A full turn is 4096. Setting stores 5000 as it is; turning by -904 then gives 4096, which
    // wraps to 0, and 4200 more wraps to 104.
    actor_SetHeading(a, 5000);
    EXPECT_EQ(body.angles[1], 5000);
    actor_TurnBy(a, -904);
    EXPECT_EQ(body.angles[1], 4096 & 4095);
    EXPECT_EQ(body.angles[1], 0);
    actor_TurnBy(a, 4000 + 200);
    EXPECT_EQ(body.angles[1], 104);
    EXPECT_NE(body.flags & BODY_TURNED, 0u);
    EXPECT_EQ(a->object->angles[1], 104);  // the object's pose follows

    body.flags |= BODY_HEADING_LOCKED;
    actor_SetHeading(a, 7);  // the level is not live: the lock is not obeyed
    EXPECT_EQ(body.angles[1], 7);
    // With the level live the lock holds against all three calls, so the heading stays at the 7
    // set before.
    LevelLive = 1;
    actor_SetHeading(a, 9);
    actor_TurnBy(a, 9);
    actor_FaceActor(a, b);
    EXPECT_EQ(body.angles[1], 7);
    body.flags &= ~BODY_HEADING_LOCKED;
    actor_FaceActor(a, b);
    EXPECT_EQ(body.angles[1], 0);  // b lies along +z
    actor_SetAimHeading(b, a);
    EXPECT_EQ(Body(b).aimAngles[1], 2047);  // the arc tangent truncates
    // Without a target the heading is 0, which cannot be told from a target straight along +z.
    EXPECT_EQ(actor_HeadingTo(a, nullptr), 0);
    // The bearing to b is 0, so the result of 100 is the actor's own heading minus the bearing;
    // the other way round it would be negative or wrapped.
    actor_SetHeading(a, 100);
    EXPECT_EQ(actor_RelativeHeading(a, b), 100);
}

TEST_F(BodiesTest, SteeringSteps)
{
    ActorRecord* a = Make(4, 12, 0, 0, 0);
    BodyRecord& body = Body(a);
    // The wanted values rest on a frame step of one half. From 1100 to 1000 with divisor 2 the
    // turn is 100 / 2 = 50, halved to 25. Homing from 1400 would turn 200, is held to 96 and moves
    // 48. From 4000 to 100 the short way is 196, so 98 is added and 4098 is stored unwrapped.
    struct Case {
        const char* what;
        int32_t mode;
        uint32_t flags;
        // Matters to the homing modes, where type 68 has the smaller limit.
        int16_t type;
        int32_t heading, target, divisor;
        int32_t want;
    } cases[] = {
        {"half the turn, times the frame step", 0, 0, 12, 1100, 1000, 2, 1100 - 25},
        {"the other way", 0, 0, 12, 1000, 1100, 2, 1000 + 25},
        {"close: straight there", 0, 0, 12, 1030, 1000, 2, 1000},
        {"nearly round: straight there", 0, 0, 12, 3000, 1000, 2, 1000},
        {"steps of 8", 0, BODY_STEER_STEPS, 12, 1100, 1000, 2, 1100 - 4},
        {"steps of 8, within one", 0, BODY_STEER_STEPS, 12, 1006, 1000, 2, 1000},
        {"homing: at most 96", 2, 0, 12, 1400, 1000, 2, 1400 - 48},
        {"homing, a slow type: at most 12", 3, 0, 68, 1400, 1000, 2, 1400 - 6},
        {"homing within reach", 2, 0, 12, 1050, 1000, 2, 1000},
        {"across the wrap", 0, 0, 12, 4000, 100, 1, 4000 + 98},
    };
    for (const Case& c : cases) {
        body.moveMode = c.mode;
        // Writing the whole word also drops the BODY_TURNED left by the previous case, so the
        // check below sees this call's own mark.
        body.flags = c.flags;
        a->type = c.type;
        body.angles[1] = c.heading;
        actor_SteerToward(a, c.target, c.divisor);
        EXPECT_EQ(body.angles[1], c.want) << c.what;
        EXPECT_NE(body.flags & BODY_TURNED, 0u) << c.what;
    }
    // Held: hanging, or a live level with the heading locked or in hover.
    body.moveMode = 0;
    body.flags = 0;
    a->flags = ACTOR_HANGING;
    body.angles[1] = 1100;
    actor_SteerToward(a, 1000, 2);
    EXPECT_EQ(body.angles[1], 1100);
    a->flags = 0;
    LevelLive = 1;
    body.moveMode = 1;
    actor_SteerToward(a, 1000, 2);
    EXPECT_EQ(body.angles[1], 1100);
    // Turning toward needs a forward speed.
    body.moveMode = 0;
    // The level is still live, but mode 0 without the lock does not hold the heading; only the
    // zero forward speed does.
    actor_TurnToward(a, 1000, 2);
    EXPECT_EQ(body.angles[1], 1100);
    body.inputSpeed.z = 10;
    actor_TurnToward(a, 1000, 2);
    EXPECT_EQ(body.angles[1], 1100 - 25);
}

// Neither turner turns the heading while the move is in its cancel window
// (its first frames here); past it both do.
TEST_F(BodiesTest, TurningWaitsOutTheCancelWindow)
{
    AnimSetSpec spec;
    spec.boneCount = 1;
    spec.anims = {CountingAnim(30)};
    MoveSpec m;
    // Keeps frame 3 inside the window and frame 20 well past it; the loop checks both before it
    // trusts a heading.
    m.early = 5;
    spec.moves = {m};
    AnimSetFiles files = WriteAnimSet(spec);
    huff_SetTables(files.huff.opt.data(), files.huff.val.data(), files.huff.tab.data());
    // The set begins 4 bytes into the buffer, so the pointer moves on by 4 and the size shrinks by
    // 4.
    ASSERT_EQ(anim_RegisterSet(files.set.data() + 4, (int32_t)files.set.size() - 4), 1);
    anim_InitPlayers(0);
    ActorRecord* a = Make(0, 12, 0, 0, 0);
    AnimPlayer* p = anim_AttachPlayer(a->object, files.set.data() + 4, nullptr);
    ASSERT_NE(p, nullptr);
    // The actor came from Make and knows nothing of the player, while the calls below are given
    // only the actor, so its move table and current move are joined by hand.
    a->moveTable = p->moveTable;
    a->moveCount = 1;
    a->currentMoveSlot = &p->currentMove;
    ASSERT_EQ(anim_Play(a, &a->moveTable[0]), 1);
    BodyRecord& body = Body(a);
    // Without forward speed actor_TurnToward never turns, and its case inside the window would
    // pass for the wrong reason.
    body.inputSpeed.z = 10;
    struct Case {
        const char* what;
        bool steer;
        // Counted from the animation's own start frame, not from 0.
        int32_t frame, want;
    } cases[] = {
        {"steering in the window", true, 3, 1100},
        {"turning in the window", false, 3, 1100},
        {"steering past it", true, 20, 1100 - 25},
        {"turning past it", false, 20, 1100 - 25},
    };
    for (const Case& c : cases) {
        // The player keeps its frame with 12 fractional bits, so with a start frame of 0, frame 3
        // is stored as 12288.
        p->frame = (p->current->dir->startFrame() + c.frame) << 12;
        ASSERT_EQ(anim_InCancelWindow(a), c.frame <= 6 ? 1 : 0) << c.what;
        body.angles[1] = 1100;
        if (c.steer)
            actor_SteerToward(a, 1000, 2);
        else
            actor_TurnToward(a, 1000, 2);
        EXPECT_EQ(body.angles[1], c.want) << c.what;
    }
    // The animation data is in this function's local buffers, so the players are reset before
    // those go.
    anim_InitPlayers(0);
}

TEST_F(BodiesTest, SpeedWriters)
{
    ActorRecord* a = Make(0, 0, 0, 0, 0);
    BodyRecord& body = Body(a);
    actor_SetLocalSpeed(a, 3, 4, 5);
    // Replaces the forward speed and clears the sideways one, but leaves y at 4. The brake step of
    // -2 is raised to 0.
    actor_SetMoveSpeed(a, 40, -2);
    EXPECT_EQ(body.inputSpeed.x, 0.0f);
    EXPECT_EQ(body.inputSpeed.y, 4.0f);
    EXPECT_EQ(body.inputSpeed.z, 40.0f);
    EXPECT_EQ(body.brakeStep, 0.0f);
    // A negative fraction tells truncation from rounding down: -7.75 becomes -7, not -8.
    body.inputSpeed.x = -7.75f;
    actor_SwapSpeeds(a);
    EXPECT_EQ(body.inputSpeed.x, 40.0f);
    EXPECT_EQ(body.inputSpeed.z, -7.0f);  // the old sideways speed, truncated
    actor_StopMotion(a);
    EXPECT_EQ(body.inputSpeed.x, 0.0f);
    EXPECT_EQ(body.inputSpeed.z, 0.0f);

    // A knock-back faces the opponent first, unless it pushes away.
    ActorRecord* b = Make(1, 1, 1000, 0, 0);
    a->opponent = b;
    // The opponent lies along +x, a quarter turn or 1024; the truncated arc tangent gives 1023.
    actor_PushSpeed(a, 12, 3, 0);
    EXPECT_EQ(body.angles[1], 1023);
    EXPECT_EQ(body.inputSpeed.z, 12.0f);
    EXPECT_EQ(body.brakeStep, 3.0f);
    // With the last argument set, the push is taken off the present speed: 12 - 20 = -8.
    actor_PushSpeed(a, 20, 1, 1);
    EXPECT_EQ(body.inputSpeed.z, -8.0f);
}

TEST_F(BodiesTest, IntegerCopiesTruncateTowardZero)
{
    ActorRecord* a = Make(0, 0, 0, 0, 0);
    BodyRecord& b = Body(a);
    // Each value separates two ways of converting. -1.75 must give -1, not -2, and 70000 does not
    // fit 16 bits, so the short copy keeps 70000 - 65536 = 4464.
    b.position = {-1.75f, 70000.5f, 2.5f};
    b.moveVector = {-3.5f, 0.25f, 9.0f};
    // Wider than 16 bits, so that the short copy shows only the low half, 0x2345.
    b.angles[0] = 0x12345;
    actor_SyncBodyInts(&b);
    EXPECT_EQ(b.positionInt.x, -1);
    EXPECT_EQ(b.positionInt.y, 70000);
    EXPECT_EQ(b.position16[1], (int16_t)70000);
    EXPECT_EQ(b.velocity16[0], -3);
    EXPECT_EQ(b.angles16[0], 0x2345);
    EXPECT_EQ(actor_GetPosition(a), &b.positionInt.x);
    EXPECT_EQ(actor_GetPosition(nullptr), nullptr);
}

TEST_F(BodiesTest, PostMoveTurnsALockedOnActorAndKeepsTheLastGround)
{
    ActorRecord* a = Make(0, 0, 0, 0, 0);
    ActorRecord* t = Make(2, 12, -500, 0, 0);
    BodyRecord& b = Body(a);
    a->target = t;
    a->flags = ACTOR_LOCKED_ON;
    b.groundHeight = 100;
    // 511 above the ground at 100, still near enough for that ground to be remembered in place of
    // the 5 set next.
    b.position.y = 611;
    b.lastGround = 5;
    actor_PostMove(&b);
    // The target lies along -x. The truncated arc tangent gives -1023, which wraps to 3073, one
    // past three quarters of a turn.
    EXPECT_EQ(b.angles[1], 3073);
    EXPECT_EQ(b.lastGround, 100.0f);
    b.position.y = 612;  // 512 above the ground: the last ground stays
    // A different ground, so that a wrong update would show as 0 in place of 100.
    b.groundHeight = 0;
    // Still locked on, but in the air: the heading must stay at the 10 set next and not go back to
    // 3073.
    a->flags = ACTOR_LOCKED_ON | ACTOR_AIRBORNE;
    b.angles[1] = 10;
    actor_PostMove(&b);
    EXPECT_EQ(b.angles[1], 10);
    EXPECT_EQ(b.lastGround, 100.0f);
    // The aim pose goes to the object.
    a->flags = ACTOR_AIM_POSE;
    b.aimAngles[1] = 300;
    actor_PostMove(&b);
    EXPECT_EQ(a->object->angles[1], 300);
}

TEST_F(BodiesTest, PartFlagsWorkOnTheLinkedRecordsWord)
{
    ActorRecord* a = Make(3, 12, 0, 0, 0);
    ObjectRecord* o = a->object;
    ModelInstance model{};
    AnimPlayer player{};
    actor_AttachObject(o, &model, LINK_MODEL);
    actor_AttachObject(o, &player, LINK_EXTRA);
    // In the order of the part numbers 0 to 4 that the calls take.
    uint32_t* words[5] = {&o->flagWord, &model.linkWord, &body_OfActor(a)->linkWord, &player.linkFlags,
                          &a->stateWord};
    for (int n = 0; n < 5; ++n) {
        *words[n] = 0x1;
        // Setting is all or nothing. With 0x1 present, mask 0x3 overlaps and bit 0x2 is not added
        // either; mask 0x30 does not overlap, so the word becomes 0x31.
        actor_SetPartFlags(a, n, 0x3);  // a bit of the mask is set: unchanged
        EXPECT_EQ(*words[n], 0x1u) << n;
        actor_SetPartFlags(a, n, 0x30);
        EXPECT_EQ(*words[n], 0x31u) << n;
        EXPECT_EQ(actor_TestPartFlags(a, n, 0x20), 1) << n;
        actor_ClearPartFlags(a, n, 0x21);
        EXPECT_EQ(*words[n], 0x10u) << n;
        // Asked through the model this time: a linked record finds the same words through its
        // object.
        EXPECT_EQ(actor_TestPartFlags(&model, n, 0x20), 0) << n;
    }
    // With no object linked there is no word to reach, so the test answers 0 and the set must
    // simply return.
    ActorRecord loose{};
    EXPECT_EQ(actor_TestPartFlags(&loose, 0, ~0u), 0);
    actor_SetPartFlags(&loose, 0, 1);
    EXPECT_EQ(actor_TestPartFlags(a, 7, ~0u), 0);

    // Freeing the object frees every record linked to it.
    model.slot = 3;
    player.index = 3;
    o->flagWord = 0x30;
    // Called on a linked record, not on the object itself, and still releases the whole group.
    actor_FreeObject(&model);
    EXPECT_EQ(o->flagWord, 0u);
    EXPECT_EQ(o->index, -1);
    EXPECT_EQ(model.slot, -1);
    EXPECT_EQ(body_OfActor(a)->slot, -1);
    EXPECT_EQ(player.index, -1);
    EXPECT_EQ(a->slot, -1);
}

TEST_F(BodiesTest, CubeSearchTakesEachBodyOnce)
{
    ActorRecord* p = Make(0, 0, 100, 0, 0);
    ActorRecord* e = Make(4, 12, 0, 0, 100);
    Make(5, 72, 0, 0, 0);  // never found
    const int32_t at[3] = {0, 0, 0};
    // The mask remembers the bodies already returned, one bit per slot: slots 0 and 4 make 0x01 +
    // 0x10 = 0x11. Passing the same mask again moves the search on until it gives null.
    uint32_t mask = 0;
    // The limit counts as inside, since both bodies lie exactly 100 from the point.
    EXPECT_EQ(actor_FindBodyInCube(at, &mask, 100), body_OfActor(p));
    EXPECT_EQ(actor_FindBodyInCube(at, &mask, 100), body_OfActor(e));
    EXPECT_EQ(actor_FindBodyInCube(at, &mask, 100), nullptr);
    EXPECT_EQ(mask, 0x11u);
    mask = 0;
    p->flags = ACTOR_DEAD;  // a player out of play is left out
    EXPECT_EQ(actor_FindBodyInCube(at, &mask, 99), nullptr);
}

TEST_F(BodiesTest, HideAndShowMeshCommandsSwitchWorldSections)
{
    console_ResetForTesting();
    // Start with every section on, so that hiding has something to change.
    for (int32_t& on : WorldSections)
        on = 1;
    char all[] = "all", three[] = "3", far[] = "40", ask[] = "?";
    char* words[1];
    // Runs parallel to words: ints[0] is the number read from words[0], so the two are changed
    // together.
    int32_t ints[1] = {0};
    words[0] = all;
    actor_HideMeshCommand(1, words, ints, nullptr);
    EXPECT_EQ(WorldSections[0] + WorldSections[31], 0);
    words[0] = three;
    ints[0] = 3;
    actor_ShowMeshCommand(1, words, ints, nullptr);
    EXPECT_EQ(WorldSections[3], 1);
    EXPECT_EQ(WorldSections[4], 0);
    words[0] = far;
    ints[0] = 40;  // no such section
    actor_ShowMeshCommand(1, words, ints, nullptr);
    words[0] = ask;
    actor_HideMeshCommand(1, words, ints, nullptr);
    EXPECT_EQ(WorldSections[3], 1);
    // The line counter is 8 bits wide and wraps, so the index is cast back: with the counter at 0,
    // two lines earlier is 254.
    const uint8_t line = console_State.currentLine;
    EXPECT_STREQ(console_State.ring[(uint8_t)(line - 2)], "HideMesh : hide a mesh");
    EXPECT_STREQ(console_State.ring[(uint8_t)(line - 1)], "usage: hidemesh [n|all]");
    // With no arguments the word and number arrays are not needed, and only the usage line is
    // printed.
    actor_ShowMeshCommand(0, nullptr, nullptr, nullptr);
    EXPECT_STREQ(console_State.ring[(uint8_t)(console_State.currentLine - 1)], "usage: showmesh [n|all]");
}

TEST_F(BodiesTest, NearestOfAKindAndTheTargetInFront)
{
    ActorRecord* self = Make(0, 0, 0, 0, 0);
    AiBrain b2{}, b5{};
    b2.kind = 2;
    b5.kind = 5;
    ActorRecord* ahead = Make(3, 12, 0, 0, 2000);  // straight ahead (heading 0)
    ActorRecord* behind = Make(4, 12, 0, 0, -1000);
    ActorRecord* other = Make(5, 12, 500, 0, 0);
    ahead->brain = behind->brain = &b2;
    other->brain = &b5;
    // The search in front passes over an actor without health, as the last check shows, so each
    // candidate needs some.
    game_SetHealth(3, 50);
    game_SetHealth(4, 50);
    game_SetHealth(5, 50);
    // Direction plays no part here: the one behind, at 1000, beats the one ahead at 2000.
    EXPECT_EQ(actor_NearestOfKind(self, 2), 1000);
    EXPECT_EQ(actor_NearestOfKind(self, 5), 500);
    // 131070 is the answer when no actor of the kind exists, so callers can compare it like a very
    // long distance.
    EXPECT_EQ(actor_NearestOfKind(self, 7), 131070);
    EXPECT_EQ(actor_FindNearestOfKind(self, 5), body_OfActor(other));
    const int32_t at[3] = {0, 0, 0};
    // The reach is in units of 256, so 10 covers 2560 and takes in the actor at 2000. The one at
    // 500 is nearer but a quarter turn to the side, so it is not chosen.
    EXPECT_EQ(actor_FindTargetInFront(at, self, 10, 300, 100, 0), ahead);
    EXPECT_EQ(actor_FindTargetInFront(at, self, 7, 300, 100, 0), nullptr);  // 2000 is past 7 x 256
    // Half a turn puts the actor at z = -1000 in front and the one at 2000 behind.
    actor_SetHeading(self, 2048);
    EXPECT_EQ(actor_FindTargetInFront(at, self, 10, 300, 100, 0), behind);
    game_SetHealth(4, 0);
    EXPECT_EQ(actor_FindTargetInFront(at, self, 10, 300, 100, 0), nullptr);
}

// ---- mesh colliders -----------------------------------------------------------------

// A solid enemy in slot 4 whose model is a cube of half size 100 (scale 2:
// 200 in the world) registered as its zone 0, standing at (1000, 1000,
// 1000); player 1 in slot 0 near it.
class MeshColliderTest : public BodiesTest {
protected:
    // A member, because the model object is created on a pointer into these bytes and is used for
    // the whole test.
    Bytes model_;
    uint8_t placement_[248] = {};
    AiBrain brain_{};
    ActorRecord* enemy_ = nullptr;
    ActorRecord* player_ = nullptr;

    void SetUp() override
    {
        BodiesTest::SetUp();
        memory_UninstallAllForTesting();
        memory_Init();
        ForgetEffectFiles(); // they were in the pools
        // Again after the pools are set up anew, since the run in the base SetUp came before them.
        heap_Init();
        host_ClearPointerIndex();
        model_ResetSlots();
        hitzone_ClearAll();
        std::vector<ModelPartSpec> parts(2);
        parts[1] = CubePart("cube", 0x3000, 100);
        model_ = WriteModel(parts);
        ASSERT_EQ(model_CheckFile(model_.data() + 4, (int32_t)model_.size() - 4), 1);
        ObjectRecord* o = actor_CreateModelObject("cube", model_.data() + 4, 4);
        ASSERT_NE(o, nullptr);
        actor_AttachBody(o);
        enemy_ = actor_AllocSlot(o, 40, nullptr);
        enemy_->brain = &brain_;
        brain_.placement = EnemyPlacement{placement_, sizeof placement_};
        Placement(PLACEMENT_COLLIDE_PLAYER0);
        Model().displayFlags = MODEL_SOLID;
        actor_SetPosition(enemy_, 1000, 1000, 1000);
        ModelPart* zone = hitzone_Get(4, 0);
        ASSERT_NE(zone, nullptr);
        // Placed by hand to match the enemy: the collider's vertices are built about the zone's
        // position, not the actor's.
        zone->worldPosition[0] = zone->worldPosition[1] = zone->worldPosition[2] = 1000;
        player_ = Make(0, 0, 1000, 1300, 1000);
        // Last, once the enemy, zone and player stand ready; without it no collider would be made.
        LevelLive = 1;
    }
    void TearDown() override
    {
        BodiesTest::TearDown();
        // The next test must not find zones of a model that goes away with this fixture.
        hitzone_ClearAll();
    }
    ModelInstance& Model() { return model_Slots[4]; }
    // The flags are kept twice and both must agree: in the first four placement bytes, lowest byte
    // first (0x0204 is stored as 04 02 00 00), and in the brain's own copy.
    void Placement(uint32_t flags)
    {
        for (int k = 0; k < 4; ++k)
            placement_[k] = (uint8_t)(flags >> (8 * k));
        brain_.placementFlags = flags;  // the copy the brain took
    }
    MeshCollider* Collider() { return body_OfActor(enemy_)->meshCollider; }
    // The whole heap is free again.
    static bool HeapWhole()
    {
        void* whole = heap_Alloc(HEAP_MAX_REQUEST);
        heap_Free(whole);
        return whole != nullptr;
    }
};

TEST_F(MeshColliderTest, OnlySolidEnemiesThatAskForOneGetIt)
{
    struct Case {
        const char* what;
        uint32_t display, placement;
        bool collider;
    } cases[] = {
        {"solid, against player 1", MODEL_SOLID, PLACEMENT_COLLIDE_PLAYER0, true},
        {"solid, against player 2", MODEL_SOLID, PLACEMENT_COLLIDE_PLAYER1, true},
        {"not solid", 0, PLACEMENT_COLLIDE_PLAYER0, false},
        {"solid, asks for none", MODEL_SOLID, PLACEMENT_STEERED_BY_PLAYER0, false},
    };
    // The cases follow on from each other. "Not solid" meets the collider that the case before it
    // left and must release it; the last case starts with none and must not make one.
    for (const Case& c : cases) {
        Model().displayFlags = c.display;
        Placement(c.placement);
        actor_UpdateMeshColliders();
        EXPECT_EQ(Collider() != nullptr, c.collider) << c.what;
        EXPECT_EQ(body_ColliderCount, c.collider ? 1 : 0) << c.what;
        // An owner that stops qualifying takes its collider with it.
        if (!c.collider) {
            EXPECT_TRUE(HeapWhole()) << c.what;
        }
    }
    // Qualify again first, so that there is a collider for the vanished object to give up.
    Model().displayFlags = MODEL_SOLID;
    Placement(PLACEMENT_COLLIDE_PLAYER0);
    actor_UpdateMeshColliders();
    ASSERT_NE(Collider(), nullptr);
    enemy_->object->flagWord = OBJECT_GONE;
    actor_UpdateMeshColliders();
    EXPECT_EQ(Collider(), nullptr);
    EXPECT_TRUE(HeapWhole());
    // Nothing while the level is not live.
    enemy_->object->flagWord = 0;
    // The owner qualifies once more here, so only the level not being live keeps the collider from
    // being made.
    LevelLive = 0;
    actor_UpdateMeshColliders();
    EXPECT_EQ(Collider(), nullptr);
}

TEST_F(MeshColliderTest, TheMaskIsWhoIsNearAndTheColliderGoesWithTheLast)
{
    // The body radius of 54 plus a margin of 512, so 566.
    const int32_t reach = 54 + 512;
    Placement(PLACEMENT_COLLIDE_PLAYER1);  // asks for player 2, who is not there
    // Exactly at the limit on two axes at once. The straight distance is about 800, so each axis
    // is compared by itself, and the limit counts as near.
    actor_SetPosition(player_, 1000 + reach, 1000 - reach, 1000);
    actor_UpdateMeshColliders();
    ASSERT_NE(Collider(), nullptr);
    // One bit per slot: 0x1 for the player found near, 0x2 for player 2, whom the placement asks
    // for whether present or not.
    EXPECT_EQ(Collider()->bodyMask, 0x1u | 0x2u);
    EXPECT_EQ(Collider()->owner, body_OfActor(enemy_));
    EXPECT_EQ(Collider()->object, enemy_->object);
    EXPECT_NE(body_OfActor(enemy_)->flags & BODY_NO_PUSH, 0u);
    // A scale of 2 is stored as 8192, where 4096 is 1. Its inverse in the same units is 4096 x
    // 4096 / 8192 = 2048, one half.
    EXPECT_EQ(Collider()->inverseScale[0], 16777216 / 8192);
    ActorRecord* other = Make(7, 12, 1000, 1000, 1000 - reach);
    actor_UpdateMeshColliders();
    EXPECT_EQ(Collider()->bodyMask, 0x1u | 0x2u | 0x80u);
    other->object->flagWord = OBJECT_GONE;
    // One unit past the limit. The bit asked for by the placement does not keep the collider
    // alone; somebody has to be near.
    actor_SetPosition(player_, 1000 + reach + 1, 1000, 1000);
    actor_UpdateMeshColliders();
    EXPECT_EQ(Collider(), nullptr);
    EXPECT_EQ(body_ColliderCount, 0);
    EXPECT_TRUE(HeapWhole());
}

TEST_F(MeshColliderTest, APlayerStandsOnTheCubeThroughTheGroundProbe)
{
    actor_UpdateMeshColliders();
    ASSERT_NE(Collider(), nullptr);
    // The cube's top lies at 1000 + 200; its world vertices are the packed
    // ones scaled by 2 about the zone.
    EXPECT_EQ(Collider()->vertices[7].y, 1200);
    EXPECT_EQ(Collider()->vertices[0].x, 800);
    // Packed normals are widened by 8, so the largest, 511, becomes 4088, just short of the 4096
    // that stands for 1.
    EXPECT_EQ(Collider()->normals[0].y, 511 * 8);
    ObjectRecord* o = player_->object;
    // 30 above the top at 1200, and 50 from the centre on x and z, well inside the 200 to each
    // edge.
    const int32_t at[3] = {1050, 1230, 950};
    EXPECT_EQ(collide_GroundProbe(at, nullptr, &o, 0), 1200);
    // The probe also notes on the player's body whose body it stands on.
    EXPECT_EQ(body_OfActor(player_)->ridden, body_OfActor(enemy_));
    // Off the cube: no floor at all here.
    const int32_t beside[3] = {1300, 1230, 950};
    EXPECT_EQ(collide_GroundProbe(beside, nullptr, &o, 0), PROBE_NO_FLOOR);
    // A turned cube still carries it.
    enemy_->object->angles[1] = 512;
    actor_UpdateMeshColliders();
    EXPECT_EQ(collide_GroundProbe(at, nullptr, &o, 0), 1200);
    // A model of scale 0 has no inverse scale.
    Model().scale[0] = 0;
    actor_UpdateMeshColliders();
    // Zero in place of a division by zero; the collider itself stays.
    EXPECT_EQ(Collider()->inverseScale[0], 0);
}

TEST_F(MeshColliderTest, AZoneRegisteredAgainGetsABlockOfItsOwnSize)
{
    actor_UpdateMeshColliders();
    ASSERT_NE(Collider(), nullptr);
    ASSERT_NE(Collider()->vertices, nullptr);
    // Zone 0 becomes a part of twice the vertices (another model's, in
    // slot 6): its last vertex is (50, 50, 50).
    std::vector<ModelPartSpec> parts(2);
    parts[1] = CubePart("big", 0x3000, 100);
    parts[1].c = 18;
    // Fills up to index 16, so that the vertex pushed next is number 17, the last of 18.
    parts[1].packedVertices.resize(17, 0);
    parts[1].packedVertices.push_back(PackVertex(50, 50, 50));
    // Static, so the bytes outlast this function: TearDown runs after it, with the zone still
    // registered.
    static Bytes big;
    big = WriteModel(parts);
    ASSERT_EQ(model_CheckFile(big.data() + 4, (int32_t)big.size() - 4), 1);
    ASSERT_NE(actor_CreateModelObject("big", big.data() + 4, 6), nullptr);
    ModelPart* zone = hitzone_Get(6, 0);
    ASSERT_NE(zone, nullptr);
    ASSERT_EQ(zone->mesh.vertexCount, 6);
    zone->worldPosition[0] = zone->worldPosition[1] = zone->worldPosition[2] = 1000;
    // Swaps the zone under an existing collider, whose block was sized for the smaller part.
    HitZoneTable[4][0] = zone;
    actor_UpdateMeshColliders();
    ASSERT_NE(Collider(), nullptr);
    const MeshCollider* c = Collider();
    EXPECT_EQ(c->mesh, &zone->mesh);
    // Vertices and normals share one block, the normals right after the 18 vertices; writing them
    // into the old block would run past its end.
    EXPECT_EQ(c->normals, c->vertices + 18);
    // Scale 2 of the enemy's model, about the zone's world position.
    EXPECT_EQ(c->vertices[17].x, 1100);
    EXPECT_EQ(c->vertices[17].y, 1100);
    EXPECT_EQ(c->vertices[17].z, 1100);
}

TEST_F(MeshColliderTest, AFullHeapEndsThePass)
{
    // A second solid enemy after the first would get one too.
    std::vector<void*> blocks;
    // Small blocks use up the heap to the last piece, and the list lets the test give back a
    // little at a time.
    while (void* b = heap_Alloc(64))
        blocks.push_back(b);
    actor_UpdateMeshColliders();
    EXPECT_EQ(Collider(), nullptr);
    EXPECT_EQ(body_ColliderCount, 0);
    // Room for the record but not its vertices: the pass stops there.
    heap_Free(blocks.back());
    blocks.pop_back();
    heap_Free(blocks.back());
    blocks.pop_back();
    heap_Free(blocks.back());
    blocks.pop_back();
    actor_UpdateMeshColliders();
    // The record stays with its owner although the vertices failed, so a collider may have null
    // vertices; it is not counted until it has them.
    ASSERT_NE(Collider(), nullptr);
    EXPECT_EQ(Collider()->vertices, nullptr);
    EXPECT_EQ(body_ColliderCount, 0);
    for (void* b : blocks)
        heap_Free(b);
    // With room again, the next pass completes the unfinished collider and counts it.
    actor_UpdateMeshColliders();
    ASSERT_NE(Collider(), nullptr);
    EXPECT_NE(Collider()->vertices, nullptr);
    EXPECT_EQ(body_ColliderCount, 1);
}

} // namespace
