#include "actor.h"
#include "anim.h"
#include "body.h"
#include "console.h"
#include "game.h"
#include "levelfile.h"
#include "support/anim_files.h"
#include "support/anim_set_test.h"
#include "support/fresh_tables.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

Pose Frame(int root, int bone)
{
    return {{(int16_t)root, 0, 0, 0}, {(int16_t)bone, 0, 0, 0}};
}

AnimSpec Anim(int frames, int rootBase, int bone)
{
    AnimSpec a;
    for (int f = 0; f < frames; f++)
        a.frames.push_back(Frame(rootBase + f, bone));
    return a;
}

class AnimPlayerTest : public AnimSetTest {
protected:
    AnimSetFiles files;
    ObjectRecord* obj = &actor_Objects[0];
    ActorRecord* actor = &actor_Slots[0];
    AnimPlayer* p = nullptr;

    static MoveSpec Move(int n, int anim, uint32_t flags = 0)
    {
        MoveSpec m;
        m.moveNumber = (uint16_t)n;
        m.anim = (uint16_t)anim;
        m.flags = flags;
        return m;
    }

    AnimSetSpec spec;

    void SetUp() override
    {
        spec.boneCount = 1;
        spec.anims = {Anim(8, 0, 2000), Anim(12, 100, 2096), Anim(30, 0, 2000), Anim(10, 200, 0), Anim(10, 200, 0)};
        spec.anims[3].leadIn = 3;  // three frames decoded unseen from frame 0
        spec.anims[4].leadIn = 3;
        spec.anims[4].start = 2;   // playback from frame 2: no lead-in
        for (int i = 0; i < 21; i++)
            spec.moves.push_back(Move(i, 0));
        spec.moves[0].flags = MOVE_LOOP;
        spec.moves[1] = Move(1, 1);
        spec.moves[2] = Move(2, 1);
        spec.moves[3] = Move(3, 1, MOVE_LOOP);
        spec.moves[3].endMargin = 2;
        spec.moves[4] = Move(4, 2);
        spec.moves[4].playSpeed = -1;
        spec.moves[4].fast = 1;
        spec.moves[4].decay = 100;
        spec.moves[5] = Move(5, 1);
        spec.moves[5].blendIn = 20;
        spec.moves[6] = Move(6, 1);
        spec.moves[6].blendIn = 1;
        spec.moves[7] = Move(7, 1, MOVE_HOLD);
        spec.moves[8] = Move(8, 2);
        spec.moves[8].trigger0 = "snd";
        spec.moves[8].delay0 = 10;
        spec.moves[9] = Move(9, 1, MOVE_SHARED);
        spec.moves[10] = Move(10, 2);
        spec.moves[10].trigger0 = "#";
        spec.moves[11] = Move(11, 2);  // gives way 10 frames before its end
        spec.moves[11].blendOut = 10;
        spec.moves[12] = Move(12, 3);
        spec.moves[13] = Move(13, 4);
        files = WriteAnimSet(spec);
        ASSERT_EQ(InstallSet(files), 1);

        std::memset(actor_Objects, 0, sizeof actor_Objects);
        std::memset(actor_Slots, 0, sizeof actor_Slots);
        obj->index = 0;
        obj->links[LINK_ACTOR] = actor;
        actor->object = obj;
        actor->slot = 0;
        LevelId = 1;
        GameClock = 1000;
        anim_InitPlayers(0);
        p = anim_AttachPlayer(obj, set.data() + 4, nullptr);
        ASSERT_NE(p, nullptr);
        actor->moveTable = p->moveTable;
        actor->moveCount = 21;
    }
    void TearDown() override { LevelId = 0; }

    MoveRecord* M(int n) { return &actor->moveTable[n]; }
    void Update(int n = 1)
    {
        for (int i = 0; i < n; i++)
            anim_UpdateAll();
    }
    int Root() const { return p->currentPose->channels[0].x; }
    int Pending() const
    {
        int n = 0;
        for (void* e = p->queue.head; e; e = *(void**)e)
            n++;
        return n;
    }
};

TEST_F(AnimPlayerTest, AttachTakesTheObjectsSlotAndLinksIt)
{
    EXPECT_EQ(p, &anim_Players[0]);
    EXPECT_EQ(p->index, 0);
    EXPECT_STREQ(p->name, "ANIM0");
    EXPECT_EQ(obj->links[LINK_EXTRA], p);
    EXPECT_EQ(p->object, obj);
    ObjectRecord& other = actor_Objects[5];
    other.index = 0;  // taken: the first free player instead
    EXPECT_EQ(anim_AttachPlayer(&other, set.data() + 4, nullptr), &anim_Players[1]);
    EXPECT_EQ(anim_AttachPlayer(nullptr, nullptr, nullptr), nullptr);
    // With every player taken the process ends, saying so.
    for (AnimPlayer& q : anim_Players)
        q.index = 1;
    EXPECT_EXIT(anim_AttachPlayer(&other, set.data() + 4, nullptr), ::testing::ExitedWithCode(1),
                "qvk: fatal: anim_AttachPlayer: no free animation player \\(all 20 in use\\)");
}

TEST_F(AnimPlayerTest, QueueOrderThenIdle)
{
    ASSERT_EQ(anim_Play(actor, M(1)), 1);
    EXPECT_EQ(actor->currentMove, 1);
    EXPECT_EQ(Root(), 100);  // the first frame decoded at once
    EXPECT_EQ(anim_QueueMove(actor, M(2)), 1);
    EXPECT_EQ(anim_QueueMove(actor, M(6)), 1);
    std::vector<int> seen = {1};
    for (int i = 0; i < 200 && seen.size() < 4; i++) {
        int before = Root();
        Update();
        if (actor->currentMove != seen.back()) {
            seen.push_back(actor->currentMove);
        } else if (seen.size() == 1) {
            EXPECT_GE(Root(), before);  // frames only move forward within a move
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 6, 0}));  // then the idle move
    EXPECT_EQ(obj->extraData, p->currentPose);
}

TEST_F(AnimPlayerTest, EightEntriesAndLoopRefusal)
{
    ASSERT_EQ(anim_Play(actor, M(1)), 1);
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(anim_QueueMove(actor, M(2)), 1) << i;
    EXPECT_EQ(anim_QueueMove(actor, M(2)), 0);  // the current move holds the eighth
    anim_FlushQueue(actor);
    EXPECT_EQ(Pending(), 0);
    ASSERT_EQ(anim_Play(actor, M(4)), 1);
    ASSERT_EQ(anim_Play(actor, M(3)), 1);
    EXPECT_EQ(anim_QueueMove(actor, M(3)), 0);  // looping and already playing
    EXPECT_EQ(anim_QueueMove(actor, M(2)), 1);  // the same animation, not looping
    EXPECT_EQ(anim_Queue(p, M(1), 0), 0);       // not looping: accepted again
    MoveRecord wild = *M(1);
    wild.bytes[6] = 200;  // animation past the actor's set
    EXPECT_EQ(anim_Queue(p, &wild, 0), -1);
    EXPECT_EQ(anim_Play(actor, M(9)), 0);  // shared, but no partner
}

TEST_F(AnimPlayerTest, SpeedsAndDecay)
{
    ASSERT_EQ(anim_Play(actor, M(1)), 1);
    EXPECT_EQ(p->speed, 4505);
    ASSERT_EQ(anim_Play(actor, M(4)), 1);  // 4955, and the starting update decays once
    std::vector<int> speeds = {p->speed};
    for (int i = 0; i < 10; i++) {
        Update();
        speeds.push_back(p->speed);
    }
    EXPECT_EQ(speeds, (std::vector<int>{4855, 4755, 4655, 4555, 4455, 4355, 4255, 4155, 4096, 4096, 4096}));

    // A negative decay raises the speed of a looping move each update, up to
    // the highest speed; the loop plays on (the sanitizer build checks the
    // arithmetic).
    M(3)->bytes[50] = 0xff;
    M(3)->bytes[51] = 0x7f;  // speed 32767
    M(3)->bytes[52] = 0x00;
    M(3)->bytes[53] = 0x80;  // decay -32768
    ASSERT_EQ(anim_Play(actor, M(3)), 1);
    Update(200);
    EXPECT_EQ(p->speed, ANIM_MAX_SPEED);
    EXPECT_EQ(actor->currentMove, 3);
}

TEST_F(AnimPlayerTest, BlendsTheShortWayWithTheFactorTable)
{
    ASSERT_EQ(anim_Play(actor, M(1)), 1);  // bone at -2000 (2096)
    ASSERT_EQ(anim_Play(actor, M(0)), 1);  // no blend-in: straight to the idle pose
    Update(3);
    ASSERT_EQ(p->currentPose->channels[1].x, 2000);
    ASSERT_EQ(anim_Play(actor, M(5)), 1);  // blend-in 20 -> 16 steps of 1/16
    EXPECT_EQ(p->blendLength, 16);
    EXPECT_EQ(p->currentPose, &p->blendPose);
    EXPECT_EQ(p->boneSteps[0].x, 96 * 256 / 4096);  // +96 through 2048, not -4000 through 0
    EXPECT_EQ(p->currentPose->channels[1].x, 2006);
    Update(15);
    EXPECT_EQ(p->currentPose->channels[1].x, 2096);
    EXPECT_EQ(p->flags & ANIM_FLAG_BLENDING, 0u);
    Update();
    EXPECT_NE(p->currentPose, &p->blendPose);  // decoding again

    ASSERT_EQ(anim_Play(actor, M(0)), 1);
    Update(2);
    ASSERT_EQ(anim_Play(actor, M(6)), 1);  // blend length 1: the new pose at once
    EXPECT_EQ(p->currentPose->channels[1].x, 2096);
    EXPECT_EQ(p->blendCountdown, 0);
}

TEST_F(AnimPlayerTest, LoopsWithAnEndMarginAndHolds)
{
    ASSERT_EQ(anim_Play(actor, M(3)), 1);
    int wraps = 0, last = Root();
    for (int i = 0; i < 150; i++) {
        Update();
        ASSERT_EQ(actor->currentMove, 3) << "update " << i;
        ASSERT_LE(Root(), 100 + 9);  // never past end minus the margin
        wraps += Root() < last;
        last = Root();
    }
    EXPECT_GE(wraps, 3);

    ASSERT_EQ(anim_Play(actor, M(7)), 1);
    for (int i = 0; i < 60; i++)
        Update();
    EXPECT_EQ(actor->currentMove, 7);
    EXPECT_EQ(Root(), 111);  // the last frame stays
    EXPECT_NE(p->flags & ANIM_FLAG_HELD, 0u);
    EXPECT_EQ(p->frame, 12 << 12);
}

TEST_F(AnimPlayerTest, IdleChoiceAndRefusal)
{
    actor->flags = 0x400000;
    ASSERT_EQ(anim_Play(actor, M(1)), 1);
    anim_FlushQueue(actor);
    Update(40);
    EXPECT_EQ(actor->currentMove, 20);
    actor->flags = 0x8000 | 0x1000000 | 0x200000;
    ASSERT_EQ(anim_Play(actor, M(1)), 1);
    Update(40);
    EXPECT_EQ(actor->currentMove, 0);
    EXPECT_EQ(actor->flags, 0x8000u);
    actor->flags = 0x400;  // keeps the idle move from being queued
    actor->actionTimer = 55;
    ASSERT_EQ(anim_Play(actor, M(1)), 1);
    Update(40);
    EXPECT_EQ(actor->actionTimer, 0u);
    EXPECT_EQ(actor->currentMove, 1);  // the last move stays
}

TEST_F(AnimPlayerTest, BelowAQuarterOfItsHealthTheActorIdlesWithMove19)
{
    actor->statRow = 3;
    struct Case {
        int32_t max, health, idle;
    } cases[] = {{100, 25, 0}, {100, 24, 19}, {7, 1, 0}, {7, 0, 19}, {100, 100, 0}};
    for (const Case& c : cases) {
        game_SetMaxHealth(3, c.max);
        game_SetHealth(3, c.health);
        ASSERT_EQ(anim_Play(actor, M(1)), 1);
        anim_FlushQueue(actor);
        Update(40);
        EXPECT_EQ(actor->currentMove, c.idle) << c.health << " of " << c.max;
    }
}

TEST_F(AnimPlayerTest, AnIdleMoveThatEndsAtOnceDoesNotSpin)
{
    M(0)->setFlags(0);
    M(0)->bytes[11] = 200;  // the end margin covers the whole animation
    ASSERT_EQ(anim_Play(actor, M(1)), 1);
    Update(60);  // returns: each update starts only a bounded number of moves
    EXPECT_EQ(actor->currentMove, 0);
    EXPECT_EQ(anim_Play(actor, M(2)), 1);
    EXPECT_EQ(actor->currentMove, 2);
}

TEST_F(AnimPlayerTest, DelayedTriggerFiresAtItsDeadline)
{
    struct Case {
        uint32_t clock;
        int32_t deadline;
    } cases[] = {{100000, 105120}, {1000, 6120}};
    for (const Case& c : cases) {
        GameClock = c.clock;
        ASSERT_EQ(anim_Play(actor, M(8)), 1);
        EXPECT_EQ(p->triggerDeadline[0], c.deadline);
        GameClock = (uint32_t)c.deadline - 1;
        anim_SoundTrigger(p, 0);
        EXPECT_EQ(p->triggerDeadline[0], c.deadline);  // not at half, not one tick early
        GameClock = (uint32_t)c.deadline;
        anim_SoundTrigger(p, 0);
        EXPECT_EQ(p->triggerDeadline[0], 0);
    }
    LevelId = 0;  // triggers stay silent on level 0
    ASSERT_EQ(anim_Play(actor, M(4)), 1);
    ASSERT_EQ(anim_Play(actor, M(8)), 1);
    EXPECT_EQ(p->triggerDeadline[0], 0);
    LevelId = 1;
    p->triggerChannel[0] = 9;
    ASSERT_EQ(anim_Play(actor, M(10)), 1);  // '#' stops and forgets the channel
    EXPECT_EQ(p->triggerChannel[0], 0);
}

TEST_F(AnimPlayerTest, PriorityPlaysAndWindows)
{
    ASSERT_EQ(anim_Play(actor, M(1)), 1);
    EXPECT_EQ(anim_GetPriority(actor), 10u);
    EXPECT_EQ(anim_PlayIfPriorityAbove(actor, M(2)), 0);
    EXPECT_EQ(anim_PlayIfPriorityAtLeast(actor, M(2)), 1);
    EXPECT_EQ(anim_PlayMoveEx(actor, M(1), 0, 0, 1), 1);  // priority 30 and the mark
    EXPECT_EQ(anim_GetPriority(actor), 30u);
    EXPECT_NE(M(1)->flags() & MOVE_MARK, 0u);
    EXPECT_EQ(M(1)->flags() & MOVE_PRIORITY_30, 0u);  // used up
    EXPECT_EQ(anim_PlayMoveEx(actor, M(2), 0, 0, 0), 0);  // locked at 30
    EXPECT_EQ(anim_PlayMoveEx(actor, M(2), 0, 1, 0), 1);  // forced
    EXPECT_EQ(anim_PlayIfBelowLevel(actor, M(1), 30), 0);
    anim_LowerPriority(actor, 5);
    EXPECT_EQ(anim_GetPriority(actor), 5u);
    EXPECT_EQ(anim_GetLength(actor), 12);
    int32_t start = -1, end = -1;
    anim_GetMoveFrames(actor, M(4), &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 30);
    EXPECT_EQ(anim_GetFrame(actor), 1);
    EXPECT_EQ(anim_InCancelWindow(actor), 1);  // frame 0 is inside the early window
}

TEST_F(AnimPlayerTest, BlendOutGivesWayToAQueuedMove)
{
    // Move 11 (30 frames) gives way once its frame passes 30 - 10, when its
    // priority is above 22 and a move waits; 27 is not lowered on the way.
    struct Case {
        const char* what;
        uint8_t priority;
        bool queued;
        int lastFrame;       // the last frame counter seen in move 11
        uint32_t priorityAt;  // move 11's priority at that point
    } cases[] = {
        {"above 22 with a move waiting", 25, true, 20, 25},
        {"27 with a move waiting", 27, true, 20, 27},
        {"22 plays to its end", 22, true, 30, 22},
        {"nothing waiting: lowered to 22, plays on", 25, false, 30, 22},
    };
    for (const Case& c : cases) {
        M(11)->bytes[13] = c.priority;
        ASSERT_EQ(anim_Play(actor, M(11)), 1) << c.what;
        if (c.queued)
            ASSERT_EQ(anim_QueueMove(actor, M(1)), 1);
        int last = 0;
        uint32_t priority = 0;
        for (int i = 0; i < 100 && actor->currentMove == 11; i++) {
            last = p->frame >> 12;
            priority = anim_GetPriority(actor);
            Update();
        }
        EXPECT_EQ(last, c.lastFrame) << c.what;
        EXPECT_EQ(priority, c.priorityAt) << c.what;
        EXPECT_EQ(actor->currentMove, c.queued ? 1 : 0) << c.what;  // then the idle move
    }
}

TEST_F(AnimPlayerTest, LeadInIsDecodedUnseenOnlyFromFrameZero)
{
    // Animation 3 starts at frame 0 with three lead-in frames: the first
    // pose shown is frame 3 (root 203), the frame counter past it.
    ASSERT_EQ(anim_Play(actor, M(12)), 1);
    EXPECT_EQ(Root(), 203);
    EXPECT_EQ(p->frame >> 12, 4);
    // Animation 4 starts at frame 2: no lead-in, one frame decoded.
    ASSERT_EQ(anim_Play(actor, M(13)), 1);
    EXPECT_EQ(p->frame >> 12, 3);
    EXPECT_EQ(anim_GetFrame(actor), 1);
}

TEST_F(AnimPlayerTest, SharedMoveComesFromThePartnersSet)
{
    // A partner with a set of its own, whose animation 1 moves the root from
    // 500 on (the same steps as the fixture's, so the same code decodes it).
    AnimSetSpec other = spec;
    other.anims[1] = Anim(12, 500, 2096);
    AnimSetFiles partnerFiles = WriteAnimSet(other);
    ASSERT_EQ(partnerFiles.huff.tab, files.huff.tab);
    Bytes partnerSet = partnerFiles.set;
    ASSERT_EQ(anim_RegisterSet(partnerSet.data() + 4, (int32_t)partnerSet.size() - 4), 1);
    ObjectRecord* obj2 = &actor_Objects[1];
    ActorRecord* partner = &actor_Slots[1];
    obj2->index = 1;
    obj2->links[LINK_ACTOR] = partner;
    partner->object = obj2;
    partner->slot = 1;
    AnimPlayer* q = anim_AttachPlayer(obj2, partnerSet.data() + 4, nullptr);
    ASSERT_NE(q, nullptr);
    partner->moveTable = q->moveTable;
    partner->moveCount = 21;
    actor->opponent = partner;
    partner->opponent = actor;
    ASSERT_EQ(anim_Play(partner, &partner->moveTable[4]), 1);  // the partner plays its own move
    const AnimBitReader partnerA = q->readerA;
    const AnimBitReader partnerB = q->readerB;

    // The shared move decodes through the partner's reader B; the partner's
    // own reader A is not disturbed.
    ASSERT_EQ(anim_Play(actor, M(9)), 1);
    EXPECT_EQ(Root(), 500);
    EXPECT_EQ(std::memcmp(&q->readerA, &partnerA, sizeof partnerA), 0);
    EXPECT_NE(q->readerB.wordCursor, partnerB.wordCursor);
    EXPECT_EQ(p->readerA.wordCursor, p->readerA.dataBase + 8);  // untouched since attaching
    q->linkFlags |= 0x20;  // the partner's own update rests
    Update(6);
    EXPECT_EQ(actor->currentMove, 9);
    EXPECT_GT(Root(), 500);
    EXPECT_EQ(std::memcmp(&q->readerA, &partnerA, sizeof partnerA), 0);
    // A shared animation past the partner's set is refused.
    MoveRecord wild = *M(9);
    wild.bytes[6] = 100;
    EXPECT_EQ(anim_Queue(p, &wild, 0), -1);
}

TEST_F(AnimPlayerTest, ARetiredMoveTurnsTheBody)
{
    BodyRecord body{};
    body.object = obj;
    body.slot = 0;
    obj->links[LINK_BODY] = &body;
    struct Case {
        int16_t turn;
        int32_t turned;
    } cases[] = {{300, 300}, {-700, -700}, {0, 0}, {-1, 0}};
    for (const Case& c : cases) {
        M(2)->bytes[18] = (uint8_t)c.turn;
        M(2)->bytes[19] = (uint8_t)(c.turn >> 8);
        ASSERT_EQ(anim_Play(actor, M(2)), 1);
        body.angles[1] = 1000;
        Update(3);
        EXPECT_EQ(body.angles[1], 1000) << c.turn;  // not while it plays
        ASSERT_EQ(anim_Play(actor, M(1)), 1);       // retired now
        EXPECT_EQ(body.angles[1], (1000 + c.turned) & 4095) << c.turn;
    }
    obj->links[LINK_BODY] = nullptr;
}

TEST_F(AnimPlayerTest, ConsoleCommand)
{
    console_ResetForTesting();
    level_Record.player1 = actor;
    char play[] = "play";
    char* args[9] = {play};
    int32_t ints[9] = {0, 1, 2, 2, 2, 2, 2, 2, 2};
    float floats[9] = {};
    anim_ConsoleCommand(8, args, ints, floats);  // seven numbers
    EXPECT_EQ(actor->currentMove, 1);
    EXPECT_EQ(Pending(), 6);
    anim_FlushQueue(actor);
    anim_ConsoleCommand(9, args, ints, floats);  // eight
    EXPECT_EQ(Pending(), 0);
    EXPECT_STREQ(console_State.ring[(uint8_t)(console_State.currentLine - 1)], "anim play error: too many anims 8");
    char fx[] = "FX";
    args[0] = fx;
    int32_t fxInts[3] = {0, 500, 90};
    anim_ConsoleCommand(3, args, fxInts, floats);
    EXPECT_EQ(M(20)->effect(), 84);
}

} // namespace
