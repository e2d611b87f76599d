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

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

class BodiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&level_Record, 0, sizeof level_Record);
        actor_ResetObjects(0);
        actor_InitSlots(0);
        actor_InitBodies(0);
        actor_ResetDistanceCache();
        heap_Init();
        LevelLive = 0;
    }
    void TearDown() override { LevelLive = 0; }

    // Object n with a body and an actor of the type, at the point.
    static ActorRecord* Make(int32_t n, int16_t type, float x, float y, float z)
    {
        ObjectRecord* o = actor_AllocObject(n);
        EXPECT_NE(o, nullptr);
        actor_AttachObject(o, o, LINK_SELF);
        EXPECT_NE(actor_AttachBody(o), nullptr);
        ActorRecord* a = actor_AllocSlot(o, type, nullptr);
        actor_SetPosition(a, (int32_t)x, (int32_t)y, (int32_t)z);
        return a;
    }
    static BodyRecord& Body(ActorRecord* a) { return *body_OfActor(a); }
};

TEST_F(BodiesTest, InitialisedBodiesAreFreeWithTheirSizes)
{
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
    std::memset(b->meshCollider, 0, sizeof(MeshCollider));
    b->meshCollider->vertices = (FixedVec3*)heap_Alloc(64);
    b->flags = 0xffff;
    b->modeVector[1] = 9;
    EXPECT_EQ(actor_AttachBody(o), b);
    EXPECT_EQ(b->meshCollider, nullptr);
    void* whole = heap_Alloc(HEAP_MAX_REQUEST);  // both blocks went back
    EXPECT_NE(whole, nullptr);
    heap_Free(whole);
    EXPECT_EQ(b->flags, 0u);
    EXPECT_EQ(b->modeVector[1], 0);

    ObjectRecord loose{};
    loose.index = -1;
    EXPECT_EQ(actor_AttachBody(&loose), &body_Table[0]);
    loose.index = 20;
    EXPECT_EQ(actor_AttachBody(&loose), nullptr);
    EXPECT_EQ(actor_TakeBody(25), nullptr);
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

    EXPECT_EQ(actor_Distance(a, b), 500);
    EXPECT_EQ(DistanceCache[1][3], -1.0f);  // computed, not stored
    DistanceCache[1][3] = 250.0f;
    EXPECT_EQ(actor_Distance(b, a), 250);  // either order reads [min][max]
    DistanceCache[1][1] = 0.0f;
    EXPECT_EQ(actor_Distance(a, a), 0);
    // 60,000 apart: beyond what 32-bit squares hold.
    EXPECT_EQ(actor_Distance(far, near), 60000);
    actor_SetPosition(near, -30000, 45000, 0);
    EXPECT_EQ(actor_Distance(far, near), 75000);
    Body(far).positionInt = {INT32_MAX, INT32_MAX, INT32_MAX};
    Body(near).positionInt = {INT32_MIN, INT32_MIN, INT32_MIN};
    EXPECT_EQ(actor_Distance(far, near), INT32_MAX);

    // A free slot or a missing body: unknown.
    ActorRecord loose{};
    loose.slot = -1;
    EXPECT_EQ(actor_Distance(a, &loose), -1);
    EXPECT_EQ(actor_Distance(nullptr, a), -1);
    a->object->links[LINK_BODY] = nullptr;
    EXPECT_EQ(actor_Distance(a, b), -1);
}

TEST_F(BodiesTest, HeadingsSetUnwrappedTurnWrappedAndObeyTheLockWhileLive)
{
    ActorRecord* a = Make(0, 0, 0, 0, 0);
    ActorRecord* b = Make(2, 12, 0, 0, 1000);
    BodyRecord& body = Body(a);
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
    EXPECT_EQ(actor_HeadingTo(a, nullptr), 0);
    actor_SetHeading(a, 100);
    EXPECT_EQ(actor_RelativeHeading(a, b), 100);
}

TEST_F(BodiesTest, SteeringSteps)
{
    ActorRecord* a = Make(4, 12, 0, 0, 0);
    BodyRecord& body = Body(a);
    struct Case {
        const char* what;
        int32_t mode;
        uint32_t flags;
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
    actor_TurnToward(a, 1000, 2);
    EXPECT_EQ(body.angles[1], 1100);
    body.inputSpeed.z = 10;
    actor_TurnToward(a, 1000, 2);
    EXPECT_EQ(body.angles[1], 1100 - 25);
}

TEST_F(BodiesTest, SpeedWriters)
{
    ActorRecord* a = Make(0, 0, 0, 0, 0);
    BodyRecord& body = Body(a);
    actor_SetLocalSpeed(a, 3, 4, 5);
    actor_SetMoveSpeed(a, 40, -2);
    EXPECT_EQ(body.inputSpeed.x, 0.0f);
    EXPECT_EQ(body.inputSpeed.y, 4.0f);
    EXPECT_EQ(body.inputSpeed.z, 40.0f);
    EXPECT_EQ(body.brakeStep, 0.0f);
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
    actor_PushSpeed(a, 12, 3, 0);
    EXPECT_EQ(body.angles[1], 1023);
    EXPECT_EQ(body.inputSpeed.z, 12.0f);
    EXPECT_EQ(body.brakeStep, 3.0f);
    actor_PushSpeed(a, 20, 1, 1);
    EXPECT_EQ(body.inputSpeed.z, -8.0f);
}

TEST_F(BodiesTest, IntegerCopiesTruncateTowardZero)
{
    ActorRecord* a = Make(0, 0, 0, 0, 0);
    BodyRecord& b = Body(a);
    b.position = {-1.75f, 70000.5f, 2.5f};
    b.moveVector = {-3.5f, 0.25f, 9.0f};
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
    b.position.y = 611;
    b.lastGround = 5;
    actor_PostMove(&b);
    EXPECT_EQ(b.angles[1], 3073);
    EXPECT_EQ(b.lastGround, 100.0f);
    b.position.y = 612;  // 512 above the ground: the last ground stays
    b.groundHeight = 0;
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
    uint32_t* words[5] = {&o->flagWord, &model.linkWord, &body_OfActor(a)->linkWord, &player.linkFlags,
                          &a->stateWord};
    for (int n = 0; n < 5; ++n) {
        *words[n] = 0x1;
        actor_SetPartFlags(a, n, 0x3);  // a bit of the mask is set: unchanged
        EXPECT_EQ(*words[n], 0x1u) << n;
        actor_SetPartFlags(a, n, 0x30);
        EXPECT_EQ(*words[n], 0x31u) << n;
        EXPECT_EQ(actor_TestPartFlags(a, n, 0x20), 1) << n;
        actor_ClearPartFlags(a, n, 0x21);
        EXPECT_EQ(*words[n], 0x10u) << n;
        EXPECT_EQ(actor_TestPartFlags(&model, n, 0x20), 0) << n;
    }
    ActorRecord loose{};
    EXPECT_EQ(actor_TestPartFlags(&loose, 0, ~0u), 0);
    actor_SetPartFlags(&loose, 0, 1);
    EXPECT_EQ(actor_TestPartFlags(a, 7, ~0u), 0);

    // Freeing the object frees every record linked to it.
    model.slot = 3;
    player.index = 3;
    o->flagWord = 0x30;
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
    uint32_t mask = 0;
    EXPECT_EQ(actor_FindBodyInCube(at, &mask, 100), body_OfActor(p));
    EXPECT_EQ(actor_FindBodyInCube(at, &mask, 100), body_OfActor(e));
    EXPECT_EQ(actor_FindBodyInCube(at, &mask, 100), nullptr);
    EXPECT_EQ(mask, 0x11u);
    mask = 0;
    p->flags = ACTOR_DEAD;  // a player out of play is left out
    EXPECT_EQ(actor_FindBodyInCube(at, &mask, 99), nullptr);
}

} // namespace
