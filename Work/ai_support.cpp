// What the scripts, the group attacks and the controller share: each enemy
// kind's AI data files and the picks from their byte lists, the choice of a
// target, walking a path or to a point, the close attack, the attack
// sequence and the block decision.
#include "ai.h"
#include "fatal.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "actor.h"
#include "anim.h"
#include "body.h"
#include "filesys.h"
#include "game.h"
#include "loader.h"
#include "maths.h"
#include "memory.h"
#include "model.h"

// Rows are enemy sets, columns are parts. The pointers go stale when their memory pool is reset,
// so read them through ai_GetEnemyDataPart, which drops such entries first.
uint8_t* ai_DataSets[AI_DATA_SETS][AI_DATA_PARTS];
// Bytes really read from the file, not the rounded size of the allocation; 0 makes every dataByte
// read of that part give 0.
int32_t ai_DataSizes[AI_DATA_SETS][AI_DATA_PARTS];

namespace {

constexpr ResourceType RESOURCE_AI = 12;

// The resets of its pool that each part was read after.
uint32_t g_dataResets[AI_DATA_SETS][AI_DATA_PARTS];

// A part whose pool has been reset since it was read is gone: the table
// forgets it, so that a new part at the same address is not taken for it.
uint8_t* livePart(int32_t set, int32_t part)
{
    uint8_t* data = ai_DataSets[set][part];
    // A pool number below 0 means that no pool claims the address; such a part is kept, since
    // there is no reset count to compare.
    const int32_t pool = memory_PoolOf(data);
    if (data && pool >= 0 && memory_PoolResets(pool) != g_dataResets[set][part]) {
        ai_DataSets[set][part] = nullptr;
        ai_DataSizes[set][part] = 0;
        return nullptr;
    }
    return data;
}

// Byte i of a loaded part; 0 outside it.
int32_t dataByte(const uint8_t* data, int32_t size, int64_t i)
{
    // The index is 64 bits wide so that sums such as pair + 1 cannot wrap before the range test.
    return data && i >= 0 && i < size ? data[i] : 0;
}

AiBrain* brainOf(ActorRecord* a) { return a ? (AiBrain*)a->brain : nullptr; }

// A move named by the AI data or a script: above 7 the table's base applies.
MoveRecord* aiMove(ActorRecord* a, int32_t n) { return ai_Move(a, n > 7 ? n + a->moveBase : n); }

void setBehaviourSlot(MoveRecord* m, uint32_t slot)
{
    // Written low byte first into the move record itself, so slot 6 becomes 6, 0, 0, 0. The change
    // stays for later starts of the same move.
    for (int i = 0; i < 4; ++i)
        m->bytes[64 + i] = (uint8_t)(slot >> (8 * i));
}

// Moves flagged to drive the shot behaviour run it when an AI starts them.
void markShotMove(MoveRecord* m)
{
    if (m && (m->flags() & 0x100000))
        setBehaviourSlot(m, 1);
}

// The jump of a walking move 4: launch values, the airborne behaviour, the
// launch and the lift off the floor.
void jumpSetup(ActorRecord* a, MoveRecord* m)
{
    actor_SetJumpParams(a, (a->flags & 0x100) ? 0 : 1);
    if (m)
        setBehaviourSlot(m, 6);
    actor_Launch(a, a->launchSpeed, a->launchParam);
    actor_Lift(a, 60);
}

// An actor without a body is taken to stand at the origin, so distances and headings are then
// measured from 0, 0, 0.
void bodyPosition(ActorRecord* a, int32_t out[3])
{
    const BodyRecord* b = body_OfActor(a);
    out[0] = b ? b->positionInt.x : 0;
    out[1] = b ? b->positionInt.y : 0;
    out[2] = b ? b->positionInt.z : 0;
}

// The distance to a point: in 3D for a flying body, else on the ground.
int64_t distanceTo(ActorRecord* a, const int32_t point[3])
{
    const BodyRecord* b = body_OfActor(a);
    int32_t at[3];
    bodyPosition(a, at);
    // Doubles keep the squares from overflowing. With differences 300, 1200, 400 a walking body
    // gets 500 and a flying one, which counts the height, 1300.
    const double dx = (double)point[0] - at[0], dy = (double)point[1] - at[1], dz = (double)point[2] - at[2];
    const bool flies = b && (b->flags & BODY_FLIES);
    return (int64_t)std::sqrt(dx * dx + dz * dz + (flies ? dy * dy : 0.0));
}

int32_t headingToPoint(ActorRecord* a, const int32_t point[3])
{
    int32_t at[3];
    bodyPosition(a, at);
    int32_t dx = wrap_Sub32(point[0], at[0]), dz = wrap_Sub32(point[2], at[2]);
    // Halving both parts keeps their ratio and so the angle, up to rounding: 10000 and 4000 become
    // 5000 and 2000. It is done once, not until both are small.
    if (dx > 8192 || dx < -8192 || dz > 8192 || dz < -8192) {
        dx /= 2;
        dz /= 2;
    }
    // A full turn is 4096 units; the mask brings a negative angle into range, so -1024 becomes
    // 3072.
    return math_Atan2(dx, dz) & 4095;
}

// Gone from the game: its object marked gone (a player of a one-player game
// stays gone), or no slot at all.
bool left(ActorRecord* p) { return !p || p->slot < 0 || actor_TestPartFlags(p, LINK_SELF, OBJECT_GONE); }

// The stop of path and point walking: move 25 from a run, else move 0.
void arriveStop(ActorRecord* a)
{
    const int32_t n = a->currentMove == 2 && !(a->flags & 0x8000) ? 25 : 0;
    MoveRecord* m = ai_Move(a, n);
    // anim_Play compares no priorities, so the stop cuts whatever is playing. It can still be
    // refused, for instance when the stop move loops and is already current; the flag and the
    // timer are then left alone.
    if (m && anim_Play(a, m)) {
        a->flags &= ~0x400000u;
        a->actionTimer = 0;
    }
}

// The setting is read as a signed byte, so a stored 255 counts as -1.
int32_t tuning(int32_t i) { return (int8_t)game_Record.DifficultyTuning[i]; }

}  // namespace

// ---- AI data -----------------------------------------------------------------------

int32_t ai_LoadEnemyData(int32_t set, const char* name)
{
    // The result is 0 for a refused set and for a completed load alike, so it tells the caller
    // nothing.
    if (set < 0 || set >= AI_DATA_SETS || !name)
        return 0;
    for (int32_t n = 1; n <= AI_DATA_PARTS; ++n) {
        char file[256];
        // File numbers start at 1 and table columns at 0: the file ending in .01 fills column 0.
        std::snprintf(file, sizeof file, "%s.0%d", name, n);
        char path[RESOURCE_PATH_SIZE];
        std::snprintf(path, sizeof path, "%s", path_Resource(file, RESOURCE_AI));
        int32_t size = filesys_FileSize(path);
        if (size <= 0) {
            // The first path is saved because the fallback overwrites it, and the fatal message
            // names both.
            char wanted[RESOURCE_PATH_SIZE];
            std::snprintf(wanted, sizeof wanted, "%s", path);
            std::snprintf(path, sizeof path, "%s", path_Resource("dummy.wai", RESOURCE_AI));
            size = filesys_FileSize(path);
            if (size <= 0)
                fatal_Exit("AI file %s is missing, and so is its fallback %s", wanted, path);
        }
        // Rounded up to a multiple of 4, so 13 bytes take 16; the sum is 64-bit so that it cannot
        // overflow.
        const int32_t rounded = (int32_t)(((int64_t)size + 3) & ~(int64_t)3);
        uint8_t* data = (uint8_t*)MEMORY_ALLOC(1, rounded, 2);
        const int32_t got = filesys_LoadFileMax(path, data, rounded);
        ai_DataSets[set][n - 1] = data;
        ai_DataSizes[set][n - 1] = got < 0 ? 0 : got;
        // livePart compares this count with the pool's present one; it must be stored with the
        // pointer, or a fresh part could look already gone.
        g_dataResets[set][n - 1] = memory_PoolResets(memory_PoolOf(data));
    }
    return 0;
}

// Null covers numbers out of range, a part that was not loaded and a part whose pool has been
// reset since.
void* ai_GetEnemyDataPart(int32_t set, int32_t part)
{
    if (set < 0 || set >= AI_DATA_SETS || part < 0 || part >= AI_DATA_PARTS)
        return nullptr;
    return livePart(set, part);
}

int32_t ai_EnemyBaseType(ActorRecord* actor)
{
    if (!actor)
        return 0;
    const int32_t type = actor->type;
    // Type 72 and types from 80 up lose their low byte: 87 gives 0 and 300 gives 256, while 45
    // stays 45.
    return type == 72 || type >= 80 ? type & ~0xff : type;
}

// The size is found by searching the table for the address, so the pointer must be the start of a
// live part. A pointer into its middle gives 0, and every list read then gives 0 too.
int32_t ai_DataSize(const uint8_t* data)
{
    if (!data)
        return 0;
    for (int32_t s = 0; s < AI_DATA_SETS; ++s)
        for (int32_t p = 0; p < AI_DATA_PARTS; ++p)
            if (livePart(s, p) == data)
                return ai_DataSizes[s][p];
    return 0;
}

int32_t ai_RandomPick(const uint8_t* data, int32_t pair)
{
    const int32_t size = ai_DataSize(data);
    // A list is described by two bytes, its offset and its count. With 40 and 3 stored at the
    // pair, the pick is one of bytes 40 to 42.
    const int32_t offset = dataByte(data, size, pair), count = dataByte(data, size, (int64_t)pair + 1);
    // A list of one has no bytes of its own: the offset byte is the value itself.
    if (count == 1)
        return offset;
    if (count == 0)
        return dataByte(data, size, offset);
    return dataByte(data, size, offset + math_Rand() % count);
}

int32_t ai_SequenceElement(const uint8_t* data, int32_t pair, int32_t i)
{
    const int32_t size = ai_DataSize(data);
    const int32_t offset = dataByte(data, size, pair), count = dataByte(data, size, (int64_t)pair + 1);
    // Reading past the end gives 0, which ai_ScriptAttackSequence relies on as the end mark of its
    // list.
    if (i < 0 || i >= count)
        return 0;
    return count == 1 ? offset : dataByte(data, size, (int64_t)offset + i);
}

int32_t ai_ListElement(const uint8_t* data, int32_t pair, int32_t position)
{
    const int32_t size = ai_DataSize(data);
    const int32_t offset = dataByte(data, size, pair), count = dataByte(data, size, (int64_t)pair + 1);
    // For a list of one, or a position beyond the count, the offset byte itself is returned as the
    // value.
    if (count == 1 || count < position)
        return offset;
    return dataByte(data, size, (int64_t)offset + position);
}

int32_t ai_PickHitReaction(ActorRecord* actor)
{
    return actor ? ai_RandomPick((const uint8_t*)actor->aiData, 8) : 0;
}

int32_t ai_AttackDelaySetting() { return tuning(2); }
int32_t ai_CloseAttackDelaySetting() { return tuning(3); }
int32_t ai_BlockSetting() { return tuning(4); }

MoveRecord* ai_Move(ActorRecord* a, int32_t n)
{
    if (!a || !a->moveTable)
        return nullptr;
    // A negative move base shortens the usable table: 100 moves with base -10 leave numbers 0 to
    // 89. Anything else gives null, which callers must test for as the numbers come from data.
    const int32_t room = a->moveCount + (a->moveBase < 0 ? a->moveBase : 0);
    return n >= 0 && n < room ? &a->moveTable[n] : nullptr;
}

void ai_Stop(ActorRecord* actor, int32_t level)
{
    // The level is compared with the priority now playing, so a call with 25 leaves a move of
    // priority 25 or more running.
    if (MoveRecord* m = ai_Move(actor, 0))
        anim_PlayIfBelowLevel(actor, m, level);
}

// ---- targets -----------------------------------------------------------------------

int32_t ai_PickNearestPlayer(ActorRecord* actor, ActorRecord** target)
{
    ActorRecord* p1 = &actor_Slots[0];
    ActorRecord* p2 = &actor_Slots[1];
    const int32_t d1 = actor_Distance(actor, p1);
    // The second player is tested first, so when both are gone the target is still set, to player
    // one. A tie in distance also goes to player one.
    if (left(p2)) {
        *target = p1;
        return d1;
    }
    const int32_t d2 = actor_Distance(actor, p2);
    if (left(p1)) {
        *target = p2;
        return d2;
    }
    if (d2 < d1) {
        *target = p2;
        return d2;
    }
    *target = p1;
    return d1;
}

int32_t ai_PickFartherPlayer(ActorRecord* actor, ActorRecord** target, int32_t minimumDifference)
{
    int32_t d[2];
    for (int32_t s = 0; s < 2; ++s) {
        ActorRecord* p = &actor_Slots[s];
        // Distance 0 stands for a player who cannot be chosen. The difference below is then the
        // whole distance to the other player.
        d[s] = !left(p) && !(p->flags & (ACTOR_DYING | ACTOR_DEAD)) ? actor_Distance(actor, p) : 0;
    }
    const int64_t diff = (int64_t)d[0] - d[1];
    // With distances 500 and 300 and a minimum of 250 the difference of 200 is too small: the
    // result is 0 and the target is left untouched.
    if ((d[0] == 0 && d[1] == 0) || (diff < 0 ? -diff : diff) < minimumDifference)
        return 0;
    const int32_t s = d[1] > d[0] ? 1 : 0;
    *target = &actor_Slots[s];
    return d[s];
}

void ai_SelectTarget(ActorRecord* actor, int32_t selector)
{
    if (!actor)
        return;
    if (selector == 2 || selector == 3) {
        BodyRecord* b = actor_PickTarget(actor, selector);
        // The slot is checked before it indexes the actor table; without a usable body the old
        // opponent stays.
        if (b && b->slot >= 0 && b->slot < ACTOR_SLOTS)
            actor->opponent = &actor_Slots[b->slot];
        return;
    }
    // Selectors 4 to 10 stand for links 0 to 6, and a missing link keeps the old opponent. Every
    // selector not handled above or here means the nearest player.
    if (selector >= 4 && selector <= 10) {
        if (ActorRecord* t = ai_LinkedActor(brainOf(actor), selector - 4))
            actor->opponent = t;
        return;
    }
    ai_PickNearestPlayer(actor, &actor->opponent);
}

// ---- walking -----------------------------------------------------------------------

int32_t ai_WalkPath(ActorRecord* actor, int32_t move, int32_t step, int32_t arrival)
{
    AiBrain* b = brainOf(actor);
    // A null actor yields a null brain, so this one test covers both. The function returns 1 just
    // when a waypoint is reached, and 0 while still walking.
    if (!b || (actor->flags & 0x1))
        return 0;
    actor->flags &= ~0x20u;
    if (LevelId == 15 && b->placementIndex == 95)
        b->placement.setWaypointZ(b->waypointIndex, 6000);
    int32_t goal[3];
    b->placement.waypoint(b->waypointIndex, goal);
    const int32_t m = (actor->flags & 0x400000) ? 26 : move;
    if (distanceTo(actor, goal) > arrival) {
        for (int i = 0; i < 3; ++i)
            b->walkTarget[i] = wrap_To16(goal[i]);
        b->arrivalDistance = arrival;
        // Walking to a point sets 0x80000000 and clears 0x8000000; ai_Approach does the reverse,
        // so the two modes exclude each other.
        actor->flags |= 0x80000000u;
        actor->flags &= ~0x8000000u;
        const int32_t heading = headingToPoint(actor, goal);
        MoveRecord* mr = ai_Move(actor, m);
        // Once the move plays, the actor is only turned. Otherwise it starts if the present
        // priority is below 22, and the jump is set up only when move 4 really started, not on
        // each frame of it.
        if (actor->currentMove == m)
            actor_TurnToward(actor, heading, 4);
        else if (mr && anim_PlayIfBelowLevel(actor, mr, 22) && m == 4)
            jumpSetup(actor, mr);
        if (actor->flags & 0x400000)
            actor_SetHeading(actor, heading);
        if (LevelId == 5 && b->placementIndex == 33 && actor->type == 38 && mr && mr->speedA() == 93) {
            int32_t at[3];
            bodyPosition(actor, at);
            // Clearing the flag here makes the next call use the caller's move again instead of
            // move 26.
            if (at[0] > -2476 && at[1] >= 3700 && at[1] <= 4000 && b->walkTarget[0] == -1152) {
                actor_Lift(actor, 1);
                actor->flags &= ~0x400000u;
            }
        }
        return 0;
    }
    const int32_t count = b->placement.waypointCount();
    // Waypoint 0 serves only a path of a single point; longer paths run round 1 to count - 1. With
    // 5 waypoints, a step of 1 goes from 4 to 1 and a step of -1 from 1 to 4.
    b->waypointIndex = wrap_Add32(b->waypointIndex, step);
    if (count == 1) {
        b->waypointIndex = 0;
        arriveStop(actor);
    } else if (b->waypointIndex >= count) {
        b->waypointIndex = 1;
    } else if (b->waypointIndex < 1) {
        b->waypointIndex = count - 1;
    }
    return 1;
}

int32_t ai_WalkToPoint(ActorRecord* actor, int32_t move, const int32_t point[3], int32_t arrival)
{
    AiBrain* b = brainOf(actor);
    if (!actor || !point)
        return 0;
    actor->flags &= ~0x20u;
    if (distanceTo(actor, point) > arrival) {
        // A brain is optional here: without one the actor still walks, but no target is recorded.
        if (b) {
            for (int i = 0; i < 3; ++i)
                b->walkTarget[i] = (int16_t)(uint16_t)point[i];
            b->arrivalDistance = arrival;
        }
        actor->flags |= 0x80000000u;
        actor->flags &= ~0x8000000u;
        // The heading is set at once, where ai_WalkPath turns gradually, and only after the move
        // has become current.
        if (actor->currentMove == move)
            actor_SetHeading(actor, headingToPoint(actor, point));
        if (MoveRecord* m = ai_Move(actor, move))
            anim_PlayIfPriorityAtLeast(actor, m);
        return 0;
    }
    arriveStop(actor);
    return 1;
}

void ai_Approach(ActorRecord* actor, int32_t move, int32_t)
{
    AiBrain* b = brainOf(actor);
    ActorRecord* t = actor ? actor->opponent : nullptr;
    if (!actor || !t)
        return;
    int32_t at[3];
    bodyPosition(t, at);
    if (b) {
        for (int i = 0; i < 3; ++i)
            b->walkTarget[i] = wrap_To16(at[i]);
        b->arrivalDistance = 256;
    }
    actor->flags |= 0x8000000u;
    actor->flags &= ~0x80000000u;
    // With flag 0x1 set the target and mode are still recorded, but the actor neither turns nor
    // changes move.
    if (actor->flags & 0x1)
        return;
    actor_TurnToward(actor, actor_HeadingTo(actor, t), 4);
    MoveRecord* m = ai_Move(actor, (actor->flags & 0x400000) ? 26 : move);
    if (m && anim_PlayIfPriorityAtLeast(actor, m))
        actor->flags &= ~0x20u;
}

int32_t ai_OffPath(ActorRecord* actor)
{
    AiBrain* b = brainOf(actor);
    if (!b)
        return 0;
    int32_t goal[3];
    b->placement.waypoint(b->waypointIndex, goal);
    // Exactly 1024 units still counts as on the path, as does an actor without a brain.
    return distanceTo(actor, goal) > 1024 ? 1 : 0;
}

// ---- attacks -----------------------------------------------------------------------

namespace {

// The close attack's new delay and the start of its move.
void closeAttackStart(AiBrain* b, ActorRecord* a, int32_t move)
{
    const int64_t pick = ai_RandomPick((const uint8_t*)a->aiData, 10);
    // The factors come to pick * setting / 4: a pick of 20 with setting 3 gives 15. The delay is
    // renewed before the move is looked up, so it counts even if the move is missing or its
    // priority is too low.
    b->closeAttackDelay = (int32_t)(pick * 2 * ai_CloseAttackDelaySetting() * 512 / 4096);
    MoveRecord* m = aiMove(a, move);
    if (!m)
        return;
    markShotMove(m);
    if (anim_PlayIfPriorityAbove(a, m))
        a->flags &= ~0x20u;
}

}  // namespace

void ai_ScriptCloseAttack(AiBrain* brain, const int32_t* params)
{
    ActorRecord* a = brain ? brain->actor : nullptr;
    if (!a || !params)
        return;
    ai_SelectTarget(a, params[2]);
    ActorRecord* t = a->opponent;
    if (!t)
        return;
    if (t->flags2 & 0x80) {
        ai_Stop(a, 25);
        return;
    }
    // Near 0 when the target faces this actor; 256 units are a sixteenth of a turn.
    const int32_t angle = actor_GetHeading(t) - actor_HeadingTo(t, a);
    const int32_t tm = t->currentMove;
    // While the target is in one of these moves the delay runs down by 2 more per call.
    if (tm == 0 || tm == 1 || tm == 19 || tm == 20 || tm == 21)
        brain->closeAttackDelay = wrap_Sub32(brain->closeAttackDelay, 2);
    brain->closeAttackDelay = wrap_Sub32(brain->closeAttackDelay, ai_TimerStep);
    const int32_t given = params[3];
    if (angle > -256 && angle < 256 && brain->closeAttackDelay < 0) {
        int32_t move = given;
        if (move == 0) {
            move = ai_RandomPick((const uint8_t*)a->aiData, 0);
            if (move == 0) {
                // The list offered no move, so the delay is put at 0 instead of being renewed, and
                // the countdown can soon try again.
                brain->closeAttackDelay = 0;
                return;
            }
        }
        closeAttackStart(brain, a, move);
    } else if (given != 0) {
        closeAttackStart(brain, a, given);
    } else {
        actor_TurnToward(a, actor_HeadingTo(a, t), 4);
        ai_Stop(a, 25);
    }
}

int32_t ai_ScriptAttackSequence(AiBrain* brain, const int32_t* params)
{
    ActorRecord* a = brain ? brain->actor : nullptr;
    if (!a || !params)
        return 0;
    const ModelInstance* model = a->object ? (const ModelInstance*)a->object->links[LINK_MODEL] : nullptr;
    if (model && (model->displayFlags & 0x4) && !(a->flags & 0x2000))
        return 0;
    ai_SelectTarget(a, params[0]);
    ActorRecord* t = a->opponent;
    if (!t || (t->flags2 & 0x80)) {
        ai_Stop(a, 25);
        return 0;
    }
    const uint8_t* data = (const uint8_t*)a->aiData;
    const int32_t size = ai_DataSize(data);
    // The pair at 14 lists sequences, and each entry is itself the position of another pair. If
    // the chosen entry is 30, bytes 30 and 31 hold the offset and count of the moves.
    const int32_t offset = dataByte(data, size, 14), count = dataByte(data, size, 15);
    const int32_t i = params[2];
    brain->sequenceEntry = count != 1 && i <= count ? dataByte(data, size, (int64_t)offset + i) : offset;
    // Set before the start is certain: when a later test fails, the sequence remains marked active
    // at position 0.
    brain->sequenceActive = 1;
    brain->sequencePosition = 0;
    const int32_t entry = brain->sequenceEntry;
    const int32_t first = ai_SequenceElement(data, entry, 0);
    if (dataByte(data, size, (int64_t)entry + 1) == 0 || first == 0)
        return 0;
    actor_TurnToward(a, actor_HeadingTo(a, t), 4);
    MoveRecord* m = ai_Move(a, first);
    markShotMove(m);
    if (!m || !anim_PlayIfPriorityAbove(a, m))
        return 0;
    a->flags &= ~0x20u;
    brain->sequencePosition = 1;
    // Queues the rest behind the first move until element 0, which the end of the list also
    // yields. If an entry cannot be queued, the position stays at that entry and the state is
    // kept; a complete queue clears the state and returns 1.
    for (;;) {
        const int32_t e = ai_SequenceElement(data, entry, brain->sequencePosition);
        if (e == 0) {
            brain->sequenceActive = brain->sequenceEntry = brain->sequencePosition = 0;
            return 1;
        }
        MoveRecord* next = aiMove(a, e);
        markShotMove(next);
        if (e == 4)
            jumpSetup(a, next);
        if (!next || !anim_QueueMove(a, next))
            return 0;
        ++brain->sequencePosition;
    }
}

int32_t ai_BlockDecision(ActorRecord* actor)
{
    if (!actor)
        return 0;
    AiBrain* brain = brainOf(actor);
    ActorRecord* t = nullptr;
    const int32_t d = ai_PickNearestPlayer(actor, &t);
    actor->opponent = t;
    // 307.2 units: the reach of a sword exchange.
    if ((int64_t)d * 5 > 1536 || (actor->flags & (0x8000 | 0x2000)) || !brain || brain->kind != 2) {
        actor->flags &= ~0x20u;
        return 0;
    }
    const int32_t b = ai_RandomPick((const uint8_t*)actor->aiData, 4);
    if (b != 0 && actor->attackActive == 0 && t) {
        actor->flags &= ~0x20u;
        if (t->attackActive != 0) {
            const int32_t chance = LevelId < t->followUp ? b : b + 25;
            // Each step of the setting is worth 12.5: setting 7 gives 100, so a chance of 30
            // blocks 30 times in 100, and setting 11 gives 50, doubling that.
            const int32_t modulus = (15 - ai_BlockSetting()) * 51200 / 4096;
            // Setting 15 makes the modulus 0, which would divide by zero; a roll of 0 then blocks
            // for any positive chance.
            const int32_t roll = modulus ? math_Rand() % modulus : 0;
            if (roll < chance) {
                actor->flags |= 0x20u;
                brain->counters[4] = 3;
                return 1;
            }
        }
    }
    actor->flags &= ~0x20u;
    return 0;
}
