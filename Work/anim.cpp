/*
 * Plays animated moves on objects: a move request becomes an entry in a player's queue, and its
 * bit stream is decoded into poses. The operations on an actor find its player through the
 * object's link, and anim_Queue checks the request and takes an entry from the free list.
 * anim_UpdateAll advances the attached players; a move that ends hands over in anim_NextQueued to
 * the next entry or to an idle move. Entries circulate between free list, queue and current, so
 * anim_InitPlayers must run before a player is attached. Frames, speeds and owed time are fixed
 * point, with 4096 as one.
 */
#include "anim.h"
#include "fatal.h"

#include "actor.h"
#include "body.h"
#include "camera.h"
#include "combo.h"
#include "console.h"
#include "game.h"
#include "vehicle.h"
#include "host/sound.h"
#include "levelfile.h"
#include "wHook.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

// A player with index -1 is free; anim_AttachPlayer claims it by writing its own number there.
AnimPlayer anim_Players[ANIM_PLAYERS];
// One flat array: player i owns the ANIM_QUEUE_ENTRIES entries that begin at i *
// ANIM_QUEUE_ENTRIES.
AnimQueueEntry anim_QueueEntries[ANIM_PLAYERS * ANIM_QUEUE_ENTRIES];
// 4096 divided by the blend length and cut to a whole number, so length 3 gives 1365. Lengths
// above 16 have no entry, and anim_BlendIn clamps to that.
const int32_t anim_BlendFactors[17] = {0,   4096, 2048, 1365, 1024, 819, 682, 585, 512,
                                        455, 409,  372,  341,  315,  292, 273, 256};

namespace {

ActorRecord* ActorOf(const AnimPlayer* p)
{
    return p && p->object ? (ActorRecord*)p->object->links[LINK_ACTOR] : nullptr;
}

// The partner is the player of the actor's opponent; it changes when the opponent does, so a
// shared move must look it up afresh.
AnimPlayer* PartnerPlayer(const AnimPlayer* p)
{
    ActorRecord* a = ActorOf(p);
    return a ? anim_PlayerOf(a->opponent) : nullptr;
}

// Frames owed to the decoder grow by the step of each update. A loop shorter
// than what a very high speed owes it per update would let them grow without
// end: they are held below the counter's range.
void Owe(AnimPlayer* p, int32_t step)
{
    // Added in 64 bits, so that the sum cannot overflow before it is capped.
    int64_t owed = (int64_t)p->accumulator + step;
    p->accumulator = owed > (INT32_MAX >> 1) ? (INT32_MAX >> 1) : (int32_t)owed;
}

bool Shared(const MoveRecord* m)
{
    return (m->flags() & MOVE_SHARED) != 0;
}

AnimBitReader* ReaderFor(AnimPlayer* p, const MoveRecord* m)
{
    // A shared move is decoded from the partner's set, through its second reader, so the partner's
    // own move keeps its place in the stream. If the partner has gone since queueing, the player's
    // own reader serves.
    if (Shared(m)) {
        if (AnimPlayer* partner = PartnerPlayer(p))
            return &partner->readerB;
    }
    return &p->readerA;
}

bool TankException(const ActorRecord* a, const MoveRecord* m)
{
    return a->type == 26 && LevelId == 3 && std::strncmp(m->trigger(0), "dstroll1", 8) == 0 && TankSlot != 0;
}

void TriggerName(const MoveRecord* m, int32_t n, char* out)
{
    // The stored name fills 8 characters without a terminator, so out needs room for 9.
    std::memcpy(out, m->trigger(n), 8);
    out[8] = 0;
}

uint16_t PlayName(ActorRecord* a, const char* name)
{
    // Rows are capped at 3: stat row 0 looks in row 1 and stat row 5 in row 3. Row 0 is the
    // fallback when nothing was played from there.
    int32_t row = a->statRow + 1 < 3 ? a->statRow + 1 : 3;
    uint16_t c = sound_PlayOnActor(a, row, name, 0);
    if (c == 0)
        c = sound_PlayOnActor(a, 0, name, 0);
    return c;
}

void RestartSounds(AnimPlayer* p, ActorRecord* a, const MoveRecord* m)
{
    if (!a)
        return;
    if (TankException(a, m) || std::strncmp(m->trigger(0), "taxiaway", 8) == 0 || a->type == 87 || a->type == 94 ||
        a->type == 103)
        return;
    anim_StartSounds(a, p, 0);
    anim_StartSounds(a, p, 1);
}

int16_t W12(int32_t v)
{
    // Brings an angle difference into -2048 to 2047, the short way round a circle of 4096: going
    // from 48 to 4048 is a difference of 4000 and becomes -96.
    uint32_t u = (uint32_t)v & 0xFFF;
    return (int16_t)((int32_t)(u ^ 0x800) - 0x800);
}

int16_t Add16(int32_t a, int32_t b)
{
    // Adding as unsigned makes the sum wrap at 16 bits instead of overflowing.
    return (int16_t)(uint16_t)((uint32_t)a + (uint32_t)b);
}

} // namespace

AnimPlayer* anim_PlayerOf(ActorRecord* actor)
{
    return actor && actor->object ? (AnimPlayer*)actor->object->links[LINK_EXTRA] : nullptr;
}

void anim_InitPlayers(int32_t first)
{
    // Players below first are left as they are, so their moves go on.
    for (int32_t i = first < 0 ? 0 : first; i < ANIM_PLAYERS; i++) {
        AnimPlayer& p = anim_Players[i];
        std::memset(&p, 0, sizeof p);
        p.index = -1;
        std::snprintf(p.name, sizeof p.name, "ANIM%d", (int)i);
        // Both pose pointers start on a real buffer, so the first blend has something to start
        // from.
        p.currentPose = &p.poses[0];
        p.previousPose = &p.poses[0];
        p.speed = 4096;
        p.rootStepPtr = p.rootStep;
        p.boneStepsPtr = p.boneSteps;
        // The memset above has wiped the list heads, so they are set up again before any entry is
        // added.
        list_Init(&p.freeList);
        list_Init(&p.queue);
        for (int32_t e = 0; e < ANIM_QUEUE_ENTRIES; e++) {
            AnimQueueEntry* entry = &anim_QueueEntries[i * ANIM_QUEUE_ENTRIES + e];
            std::memset(entry, 0, sizeof *entry);
            list_Append(&p.freeList, entry);
        }
    }
}

AnimPlayer* anim_AttachPlayer(ObjectRecord* object, const uint8_t* set, void* other)
{
    AnimPlayer* p = nullptr;
    if (set) {
        int32_t want = object ? object->index : -1;
        // The player with the object's own number is preferred, because anim_UpdateAll passes
        // poses on by player number. If it is taken, the first free one serves.
        if (want >= 0 && want < ANIM_PLAYERS && anim_Players[want].index == -1) {
            p = &anim_Players[want];
            p->index = want;
        } else {
            for (int32_t i = 0; i < ANIM_PLAYERS && !p; i++) {
                if (anim_Players[i].index == -1) {
                    p = &anim_Players[i];
                    p->index = i;
                }
            }
            if (!p)
                fatal_Exit("anim_AttachPlayer: no free animation player (all %d in use)", ANIM_PLAYERS);
        }
        p->moveTable = (MoveRecord*)(set + anim_SetMoveTableOffset(set));
        // Both readers open the same set: the first is for the player's own moves, the second for
        // an opponent that plays a shared move from this set.
        huff_InitStream(&p->readerA, set);
        huff_InitStream(&p->readerB, set);
        p->frame = 0;
    } else if (other) {
        // Without a set, other points to an object pointer whose existing player is shared, not
        // copied.
        ObjectRecord* o = *(ObjectRecord**)other;
        p = o ? (AnimPlayer*)o->links[LINK_EXTRA] : nullptr;
        if (!p)
            return nullptr;
    } else {
        return nullptr;
    }
    if (object)
        actor_AttachObject(object, p, LINK_EXTRA);
    return p;
}

// Returns 0 when the move was queued and -1 when refused, the opposite sense of the operations on
// an actor. With flush, the waiting moves are dropped but the current one stays until
// anim_NextQueued.
int32_t anim_Queue(AnimPlayer* p, MoveRecord* move, int32_t flush)
{
    if (!p || !move)
        return -1;
    ActorRecord* actor = ActorOf(p);
    uint16_t n = move->animNumber();
    const AnimDirEntry* dir = nullptr;
    if (Shared(move)) {
        AnimPlayer* partner = PartnerPlayer(p);
        // The partner's set must hold the animation too.
        if (!partner || !partner->readerB.directory || n >= partner->readerB.moveCount)
            return -1;
        dir = partner->readerB.directory + n;
    } else {
        if (!actor || n >= actor->moveCount || !p->readerA.directory || n >= p->readerA.moveCount)
            return -1;
        dir = p->readerA.directory + n;
    }
    // A loop that is already playing is refused, so code may ask for a walk on every frame without
    // restarting it.
    if ((move->flags() & MOVE_LOOP) && p->current && p->current->dir == dir)
        return -1;
    // Taken before the flush, so a request that finds no free entry leaves the queue as it was.
    AnimQueueEntry* entry = (AnimQueueEntry*)list_PopFront(&p->freeList);
    if (!entry)
        return -1;
    entry->next = nullptr;
    entry->dir = dir;
    if (flush)
        list_Splice(&p->freeList, &p->queue);
    entry->blend = move->blendIn();
    // A play speed of -1 stands for normal speed, 4096.
    entry->speed = move->playSpeed() == -1 ? 4096 : move->playSpeed();
    entry->move = move;
    // The flag, set by anim_PlayMoveEx, lifts one start to priority 30. It is cleared here because
    // the move record is kept and later starts should use its own priority.
    if (move->flags() & MOVE_PRIORITY_30) {
        entry->priority = 30;
        move->setFlags(move->flags() & ~MOVE_PRIORITY_30);
    } else {
        entry->priority = move->priority();
    }
    list_Append(&p->queue, entry);
    return 0;
}

int32_t anim_NextQueued(AnimPlayer* p, int32_t)
{
    // Moves that end as soon as they start would hand over to the next one
    // without end (an idle move of no frames restarts itself): one update
    // starts at most as many moves as a player can hold, plus its idle move.
    static int32_t depth = 0;
    struct Depth {
        Depth() { depth++; }
        ~Depth() { depth--; }
    } guard;
    // The guard lowers the depth on every way out, including this one; 1 tells the caller that no
    // new move was started.
    if (depth > ANIM_QUEUE_ENTRIES + 1)
        return 1;
    if (p->current && (p->current->move->flags() & MOVE_COPY_FLAG))
        p->flags |= ANIM_FLAG_COPIED;
    p->flags |= ANIM_FLAG_STARTED;
    // With nothing waiting, anim_ReturnToIdle queues an idle move. If it declines, the current
    // entry is kept and stays current.
    if (list_IsEmpty(&p->queue) && anim_ReturnToIdle(p) != 0)
        return 1;
    ActorRecord* actor = ActorOf(p);
    MoveRecord* previous = p->current ? p->current->move : nullptr;
    if (p->current) {
        // The turn belongs to the finished move and is applied once, as it is left; 0 and -1 both
        // mean no turn.
        int16_t turn = previous->turn();
        if (turn != 0 && turn != -1 && actor)
            actor_TurnBy(actor, turn);
        // Only the entry goes back to the free list. The move record it pointed to remains, so
        // previous can still be read below.
        list_Append(&p->freeList, p->current);
        p->current = nullptr;
    }
    AnimQueueEntry* entry = (AnimQueueEntry*)list_PopFront(&p->queue);
    p->current = entry;
    if (!entry)
        return 0;
    MoveRecord* move = entry->move;
    p->frame = entry->dir->startFrame() << 12;
    // The outgoing move may dictate the blend, if the new move asks for it and there was one;
    // otherwise the entry's own blend counts, cut to a byte.
    p->blendLength = (uint8_t)((previous && (move->flags() & MOVE_BLEND_FROM_PREVIOUS)) ? previous->blendInNext()
                                                                                          : entry->blend & 0xFF);
    p->startBonus = 0;
    p->blendCountdown = 0;
    // Every move runs a tenth faster than its entry says, and a fast one a tenth more: 4096
    // becomes 4505, then 4955.
    int32_t speed = (int32_t)((float)entry->speed * 1.1f);
    if (move->fast())
        speed = (int32_t)((float)speed * 1.1f);
    p->speed = speed;
    p->accumulator = speed * FrameDelta >> 12;
    p->priority = entry->priority;
    // Must be set before the sounds start, as anim_StartSounds takes the trigger names from it.
    p->currentMove = move;
    if (actor) {
        actor_SetMoveSpeed(actor, move->speedB() + move->speedA(), move->speedLimit());
        if (move->flags() & MOVE_SWAP_SPEEDS)
            actor_SwapSpeeds(actor);
        actor->previousMove = actor->currentMove;
        actor->currentMove = (int16_t)move->moveNumber();
        if (!TankException(actor, move)) {
            anim_StartSounds(actor, p, 0);
            anim_StartSounds(actor, p, 1);
        }
        int32_t slot = move->behaviourSlot();
        // A slot outside the table leaves the actor without a behaviour rather than with that of
        // the last move.
        actor->behaviour = (slot >= 0 && slot < BEHAVIOUR_TABLE_SIZE) ? BehaviourTable[slot] : nullptr;
    }
    // Either way a pose is worked out in this same update, so the new move shows without a gap.
    if (p->blendLength >= 1 && !(move->flags() & MOVE_NO_BLEND))
        return anim_BlendIn(p);
    return anim_Advance(p);
}

int32_t anim_Advance(AnimPlayer* p)
{
    if (!p->current)
        return -1;
    p->flags &= ~ANIM_FLAG_HELD;
    // With FrameDelta 4096 and speed 4505, one update is worth 1.1 frames.
    int32_t step = (int32_t)(((int64_t)FrameDelta * p->speed) >> 12);
    // During a blend no frames are decoded; the blended pose just moves on by the fixed steps that
    // anim_BlendIn worked out. A queued move may still cut in.
    if (p->blendCountdown > 0) {
        if (anim_CheckBlendOut(p, p->current))
            return anim_NextQueued(p, 0) != 0 ? 1 : 0;
        if (--p->blendCountdown == 0)
            p->flags &= ~ANIM_FLAG_BLENDING;
        FixedVec3* pose = p->blendPose.channels;
        pose[0].x = Add16(pose[0].x, p->rootStep[0]);
        pose[0].y = Add16(pose[0].y, p->rootStep[1]);
        pose[0].z = Add16(pose[0].z, p->rootStep[2]);
        int32_t bones = p->readerA.boneCount < ANIM_MAX_BONES ? p->readerA.boneCount : ANIM_MAX_BONES;
        // Channel 0 is the root, so bone b of the pose takes step b - 1.
        for (int32_t b = 1; b <= bones; b++) {
            pose[b].x = Add16(pose[b].x, p->boneSteps[b - 1].x);
            pose[b].y = Add16(pose[b].y, p->boneSteps[b - 1].y);
            pose[b].z = Add16(pose[b].z, p->boneSteps[b - 1].z);
        }
        return 0;
    }
    p->previousPose = p->currentPose;
    const AnimDirEntry* d = p->current->dir;
    const MoveRecord* move = p->current->move;
    int32_t f = p->frame;
    int32_t start = d->startFrame();
    int32_t end = d->endFrame();
    AnimPose* pose = nullptr;
    // A frame before the start leaves the pose null, which ends the move below. The same happens
    // to a finished move that neither holds nor loops.
    if (f < start << 12) {
    } else if ((f >> 12) < end - move->endMargin()) {
        // The decoder spends the frames already owed; this update's step is added afterwards and
        // counts from the next update.
        pose = anim_DecodeFrames(p);
        Owe(p, step);
    } else if (move->flags() & MOVE_HOLD) {
        // Pinned to the end frame, the decoder finds nothing left to read and returns the last
        // pose again with its flags cleared.
        p->frame = end << 12;
        pose = anim_DecodeFrames(p);
        p->accumulator = 0;
        p->flags |= ANIM_FLAG_HELD;
    } else if (move->flags() & MOVE_LOOP) {
        // Back by one length, but never before the start frame: a rewind
        // that lands before the start would end the loop in the next update.
        int32_t back = f - ((end - start) << 12);
        p->frame = back > (start << 12) ? back : start << 12;
        // At the start frame the decoder seeks back to the beginning of the stream, which is what
        // makes the loop repeat.
        pose = anim_DecodeFrames(p);
        Owe(p, step);
        RestartSounds(p, ActorOf(p), move);
    }
    int32_t e = anim_CheckBlendOut(p, p->current);
    // Extra speed wears off by the decay each update and settles at 4096: from 4505 with decay 100
    // it passes 4105 and then stops at 4096, not 4005.
    if (p->speed > 4096 && move->speedDecay() != 0) {
        // A negative decay raises the speed: never past the highest speed.
        int64_t speed = (int64_t)p->speed - move->speedDecay();
        p->speed = speed < 4096 ? 4096 : speed > ANIM_MAX_SPEED ? ANIM_MAX_SPEED : (int32_t)speed;
    }
    if (e == 1 || !pose) {
        // Cleared first, so that if no move can be started the player is left at priority 0 and
        // any positive priority may take over.
        p->blendCountdown = 0;
        p->priority = 0;
        return anim_NextQueued(p, 0);
    }
    p->currentPose = pose;
    return 0;
}

void anim_DecodeLeadIn(AnimPlayer* p, AnimBitReader* reader)
{
    const AnimDirEntry* d = p->current->dir;
    // Applies only while the position is in frame 0. The lead-in frames are stepped through into
    // the same buffer and move the position on, but never past the end frame.
    int32_t lead = d->leadIn();
    if (lead <= 0 || (p->frame >> 12) != 0)
        return;
    int32_t n = lead < d->endFrame() ? lead : d->endFrame();
    AnimPose* buf = &p->poses[p->bufferIndex];
    for (int32_t i = 0; i < n; i++) {
        anim_FrameStep(reader, buf, p->frame >> 12, d->boneCount() + 1);
        p->frame += 4096;
    }
}

AnimPose* anim_DecodeFrames(AnimPlayer* p)
{
    const AnimDirEntry* d = p->current->dir;
    const MoveRecord* move = p->current->move;
    AnimBitReader* reader = ReaderFor(p, move);
    int32_t f = p->frame >> 12;
    AnimPose* buf = &p->poses[p->bufferIndex];
    int32_t n;
    // At the start the buffers swap, so the last pose stays intact for anim_BlendIn, and the
    // stream is sought afresh. The number of frames comes from the move and is at least one, so
    // there is a pose to show.
    if (f == d->startFrame()) {
        p->previousPose = buf;
        p->bufferIndex ^= 1;
        buf = &p->poses[p->bufferIndex];
        huff_SeekFrame(reader, d->streamOffset());
        n = move->startFrames() + p->startBonus;
        if (n == 0)
            n = 1;
    } else {
        // Whole frames owed; the rest is carried over. An accumulator of 6000 gives one frame and
        // keeps 1904.
        n = p->accumulator >> 12;
    }
    if (f + n > d->endFrame())
        n = d->endFrame() - f;
    p->accumulator -= n << 12;
    int32_t bones = d->boneCount() < ANIM_MAX_BONES ? d->boneCount() : ANIM_MAX_BONES;
    if (n <= 0) {
        // No frame is due, so the pose stands. Its flags are cleared, or those of the last frame
        // would be seen again.
        std::memset(buf->flags, 0, (size_t)(bones > 0 ? bones : 0));
        return buf;
    }
    anim_DecodeLeadIn(p, reader);
    for (int32_t i = 0; i < n; i++) {
        anim_FrameStep(reader, buf, p->frame >> 12, bones + 1);
        p->frame += 4096;
        for (int32_t b = 0; b < bones; b++) {
            uint8_t flag = (uint8_t)buf->channels[b + 1].pad;
            // Several frames may be decoded in one update, and a flag raised in any of them must
            // survive: the first frame overwrites the old flags, later ones are added.
            buf->flags[b] = i == 0 ? flag : (uint8_t)(buf->flags[b] | flag);
        }
    }
    return buf;
}

int32_t anim_BlendIn(AnimPlayer* p)
{
    // The factor table ends at 16. The caller has already made sure of at least 1.
    if (p->blendLength > 16)
        p->blendLength = 16;
    int32_t w = anim_BlendFactors[p->blendLength];
    // Must come before the old pose is read: decoding the start frame swaps the buffers and sets
    // previousPose.
    AnimPose* fresh = anim_DecodeFrames(p);
    const FixedVec3* nw = fresh->channels;
    const FixedVec3* old = p->previousPose->channels;
    FixedVec3* out = p->blendPose.channels;
    p->flags |= ANIM_FLAG_BLENDING;
    int16_t root[3] = {(int16_t)(nw[0].x - old[0].x), (int16_t)(nw[0].y - old[0].y), (int16_t)(nw[0].z - old[0].z)};
    // The root moves in equal steps: a difference of 400 over length 4 has factor 1024 and gives
    // 100 per update.
    for (int k = 0; k < 3; k++)
        p->rootStep[k] = (int16_t)(root[k] * w / 4096);
    out[0] = {Add16(old[0].x, p->rootStep[0]), Add16(old[0].y, p->rootStep[1]), Add16(old[0].z, p->rootStep[2]),
              nw[0].pad};
    int32_t bones = p->readerA.boneCount < ANIM_MAX_BONES ? p->readerA.boneCount : ANIM_MAX_BONES;
    for (int32_t b = 1; b <= bones; b++) {
        FixedVec3& s = p->boneSteps[b - 1];
        // Bone channels are angles, so W12 sends them the short way round; the root above is taken
        // as a plain difference.
        s.x = (int16_t)(W12(nw[b].x - old[b].x) * w / 4096);
        s.y = (int16_t)(W12(nw[b].y - old[b].y) * w / 4096);
        s.z = (int16_t)(W12(nw[b].z - old[b].z) * w / 4096);
        out[b] = {Add16(old[b].x, s.x), Add16(old[b].y, s.y), Add16(old[b].z, s.z), nw[b].pad};
    }
    // The first step is already in the pose written above, so a length of 4 leaves 3 for
    // anim_Advance.
    p->blendCountdown = (uint8_t)(p->blendLength - 1);
    p->currentPose = &p->blendPose;
    return 0;
}

int32_t anim_CheckBlendOut(AnimPlayer* p, AnimQueueEntry* entry)
{
    if (!entry)
        return 0;
    int32_t end = entry->dir->endFrame();
    // Kept below the end frame, so a very short move does not count as ending from its beginning.
    int32_t k = entry->move->blendOut() < end ? entry->move->blendOut() : end - 1;
    if (k <= 0 || (p->frame >> 12) <= end - k || p->priority <= 22)
        return 0;
    // Near its end a move drops to priority 22, so that others can interrupt it; priority 27 is
    // exempt. With end 40 and a blend-out of 5 this starts at frame 36.
    if (p->priority != 27)
        p->priority = 22;
    // The caller goes on to the next move early only if one is waiting; otherwise the move plays
    // out.
    return list_IsEmpty(&p->queue) ? 0 : 1;
}

// Returns 0 when an idle move has been queued, 1 when not. anim_NextQueued depends on this to know
// whether its queue now holds something.
int32_t anim_ReturnToIdle(AnimPlayer* p)
{
    ActorRecord* a = ActorOf(p);
    if (!a)
        return 1;
    int32_t idle = 0;
    if (a->flags & 0x8000)
        idle = 0;
    else if (a->flags & 0x400000)
        idle = 20;
    else if (game_GetHealth(a->statRow) < game_GetMaxHealth(a->statRow) / 4)
        idle = 19;
    // Reset even when the flags tested next forbid an idle move.
    a->actionTimer = 0;
    if (a->flags & 0x401)
        return 1;
    if (!a->moveTable || idle >= a->moveCount)
        return 1;
    // Refused too when the idle move loops and is already playing; it then just goes on.
    if (anim_Queue(p, &a->moveTable[idle], 1) != 0)
        return 1;
    combo_ResetInput((int32_t)actor_TimerElapsed(0, 0), a);
    if (a->flags & 0x1000000)
        a->flags &= ~(0x200000u | 0x1000000u | 0x2000000u);
    a->currentMove = (int16_t)idle;
    actor_StopMotion(a);
    return 0;
}

void anim_StartSounds(ActorRecord* actor, AnimPlayer* p, int32_t n)
{
    if (LevelId == 0 || !actor || !p->currentMove || n < 0 || n > 1)
        return;
    const MoveRecord* m = p->currentMove;
    char name[9];
    TriggerName(m, n, name);
    int32_t delay = m->triggerDelay(n);
    uint16_t ch = p->triggerChannel[n];
    // A name beginning with # stops the sound of this trigger, and one beginning with 0 means
    // there is none.
    if (name[0] == '#') {
        if (ch)
            sound_StopChannel(ch);
        p->triggerChannel[n] = 0;
        return;
    }
    if (name[0] == '0')
        return;
    if (delay > 0) {
        // A positive delay only notes a deadline, 512 clock units per step, so 2 means 1024 from
        // now; anim_SoundTrigger plays it later.
        p->triggerDeadline[n] = delay * 512 + (int32_t)GameClock;
        return;
    }
    int16_t type = actor->type;
    // For these types a sound still running is not cut off by the next one.
    if (!(type == 24 || type == 76 || type == 87 || type == 103) && ch)
        sound_StopChannel(ch);
    if (LevelId == 2 && type == 45) {
        if (camera_CurrentZoneFlags() & 0x400) {
            if (p->accumulator == 800)
                p->triggerChannel[n] = PlayName(actor, name);
        } else {
            p->triggerDeadline[n] = p->accumulator == 800 ? (int32_t)((float)GameClock + 256.0f + 25000.0f) : 0;
        }
        return;
    }
    uint16_t c = PlayName(actor, name);
    // A negative delay plays at once and then fades, its size being handed to the fade.
    if (delay < 0 && c) {
        sound_FadeOutChannel(c, -delay);
        p->triggerDeadline[n] = 0;
    }
    // Kept so that the next start or a reset can stop this sound.
    p->triggerChannel[n] = c;
}

void anim_SoundTrigger(AnimPlayer* p, int32_t n)
{
    // Deadline 0 means that nothing is pending.
    if (n < 0 || n > 1 || p->triggerDeadline[n] == 0 || LevelId == 0)
        return;
    // Fires once the clock has reached the deadline itself.
    if (GameClock < (uint32_t)p->triggerDeadline[n])
        return;
    ActorRecord* a = ActorOf(p);
    if (p->currentMove && a) {
        char name[9];
        // The name is read when the trigger fires, so it is that of the move current by then.
        TriggerName(p->currentMove, n, name);
        if (name[0] == '#') {
            if (p->triggerChannel[n])
                sound_StopChannel(p->triggerChannel[n]);
        } else if (name[0] != '0' && std::strcmp(name, "vbdgetdm") != 0) {
            PlayName(a, name);
        }
    }
    // Cleared even if nothing could be played, so a trigger fires once.
    p->triggerDeadline[n] = 0;
}

void anim_UpdateAll()
{
    for (int32_t i = 0; i < ANIM_PLAYERS; i++) {
        AnimPlayer* p = &anim_Players[i];
        // Free players are passed over, as are those with link flag 0x20, which therefore keep
        // their pose and pending sounds.
        if (p->index == -1 || (p->linkFlags & 0x20))
            continue;
        anim_Advance(p);
        // Passed on after the advance, since a blend or a buffer swap may have changed which pose
        // is current.
        actor_SetObjectExtra(i, p->currentPose);
        anim_SoundTrigger(p, 0);
        anim_SoundTrigger(p, 1);
    }
}

void anim_ResetPlayer(int32_t n)
{
    if (n < 0 || n >= ANIM_PLAYERS)
        return;
    AnimPlayer* p = &anim_Players[n];
    p->flags = 0;
    // Waiting entries go back to the free list first; the sounds and blend state are then cleared
    // before move 0 of the player's own table is asked for.
    list_Splice(&p->freeList, &p->queue);
    for (int k = 0; k < 2; k++) {
        if (p->triggerChannel[k])
            sound_StopChannel(p->triggerChannel[k]);
        p->triggerDeadline[k] = 0;
    }
    p->blendLength = 0;
    p->blendCountdown = 0;
    p->startBonus = 0;
    if (p->moveTable)
        anim_Play(ActorOf(p), &p->moveTable[0]);
}

int32_t anim_ConsoleCommand(int32_t argc, char** argv, int32_t* ints, float*)
{
    ActorRecord* actor = level_Record.player1;
    if (argc >= 1 && strcasecmp(argv[0], "play") == 0) {
        int32_t count = argc - 1;
        if (count > 7) {
            console_Print("anim play error: too many anims %d\n", (int)count);
            return 0;
        }
        for (int32_t i = 0; i < count && actor && actor->moveTable; i++) {
            int32_t m = ints[1 + i];
            if (m < 0 || m >= actor->moveCount)
                continue;
            // The first move has to win on priority, and the others wait behind it. Numbers
            // outside the table are skipped.
            if (i == 0)
                anim_PlayIfPriorityAbove(actor, &actor->moveTable[m]);
            else
                anim_QueueMove(actor, &actor->moveTable[m]);
        }
        return 0;
    }
    if (argc >= 1 && strcasecmp(argv[0], "fx") == 0) {
        if (actor && actor->moveTable && actor->moveCount > 0) {
            int32_t m = argc >= 2 ? ints[1] : 0;
            m = m < 0 ? 0 : (m >= actor->moveCount ? actor->moveCount - 1 : m);
            int32_t fx = argc >= 3 ? ints[2] : 0;
            fx = fx < 0 ? 0 : (fx > 84 ? 84 : fx);
            // Written into the move table itself, so it lasts beyond the present play of the move.
            // Both numbers were clamped above, the effect to 0 to 84.
            actor->moveTable[m].bytes[46] = (uint8_t)fx;
        }
        return 0;
    }
    console_Print("anim: builtin\n");
    console_Print("\tplay a b ...  - play up to 8 anims\n");
    return 0;
}

// ---- Operations on an actor ----------------------------------------------------

int32_t anim_Play(ActorRecord* actor, MoveRecord* move)
{
    // Compares no priorities. The flush leaves this move as the only one waiting, so
    // anim_NextQueued starts exactly it; a refused move leaves the player unchanged.
    AnimPlayer* p = anim_PlayerOf(actor);
    if (!p || anim_Queue(p, move, 1) != 0)
        return 0;
    anim_NextQueued(p, 0);
    return 1;
}

int32_t anim_QueueMove(ActorRecord* actor, MoveRecord* move)
{
    // Returns 1 when queued. The move starts when the current one ends or reaches its blend-out.
    AnimPlayer* p = anim_PlayerOf(actor);
    return p && anim_Queue(p, move, 0) == 0 ? 1 : 0;
}

int32_t anim_PlayIfPriorityAtLeast(ActorRecord* actor, MoveRecord* move)
{
    AnimPlayer* p = anim_PlayerOf(actor);
    // An equal priority is enough here, so moves of one rank can replace each other;
    // anim_PlayIfPriorityAbove does not allow that.
    return p && move && move->priority() >= p->priority ? anim_Play(actor, move) : 0;
}

int32_t anim_PlayIfPriorityAbove(ActorRecord* actor, MoveRecord* move)
{
    AnimPlayer* p = anim_PlayerOf(actor);
    return p && move && move->priority() > p->priority ? anim_Play(actor, move) : 0;
}

int32_t anim_PlayIfBelowLevel(ActorRecord* actor, MoveRecord* move, int32_t level)
{
    AnimPlayer* p = anim_PlayerOf(actor);
    if (!p)
        return 0;
    // Compares the playing priority with the caller's level; the priority of the new move plays no
    // part.
    if (p->priority < level)
        return anim_Play(actor, move);
    host_Printf("level %d LOCKED: %d\t", (int)level, (int)p->priority);
    return 0;
}

int32_t anim_PlayMoveEx(ActorRecord* actor, MoveRecord* move, int32_t queueOnly, int32_t force, int32_t mark)
{
    AnimPlayer* p = anim_PlayerOf(actor);
    if (!p || !move)
        return queueOnly ? -1 : 0;
    move->setFlags(move->flags() | MOVE_PRIORITY_30 | (mark ? (uint32_t)MOVE_MARK : 0u));
    // The result depends on the mode: queueing gives 0 for success and -1 for failure, while
    // playing gives 1 and 0.
    if (queueOnly)
        return anim_Queue(p, move, 0);
    // Another move at priority 30 is interrupted only when force is 1.
    if (p->priority >= 30 && force != 1)
        return 0;
    return anim_Play(actor, move);
}

void anim_FlushQueue(ActorRecord* actor)
{
    if (AnimPlayer* p = anim_PlayerOf(actor))
        list_Splice(&p->freeList, &p->queue);
}

void anim_LowerPriority(ActorRecord* actor, int32_t value)
{
    AnimPlayer* p = anim_PlayerOf(actor);
    // Can only lower: a value at or above the present priority changes nothing.
    if (p && value < p->priority)
        p->priority = (uint16_t)value;
}

uint32_t anim_GetPriority(ActorRecord* actor)
{
    AnimPlayer* p = anim_PlayerOf(actor);
    return p ? p->priority : 0;
}

void anim_GetMoveFrames(ActorRecord* actor, MoveRecord* move, int32_t* start, int32_t* end)
{
    AnimPlayer* p = anim_PlayerOf(actor);
    // On failure start and end are left unwritten, so callers should set them beforehand.
    if (!p || !move || !p->readerA.directory || move->animNumber() >= p->readerA.moveCount)
        return;
    const AnimDirEntry* d = p->readerA.directory + move->animNumber();
    if (start)
        *start = d->startFrame();
    if (end)
        *end = d->endFrame();
}

int32_t anim_GetFrame(ActorRecord* actor)
{
    AnimPlayer* p = anim_PlayerOf(actor);
    if (!p || !p->current)
        return 0;
    // Counted from the move's first frame, not from the beginning of its stream;
    // anim_GetFramesPlayed holds it at 0 or above.
    return (p->frame >> 12) - p->current->dir->startFrame();
}

int32_t anim_GetFramesPlayed(ActorRecord* actor)
{
    int32_t f = anim_GetFrame(actor);
    return f < 0 ? 0 : f;
}

int32_t anim_GetLength(ActorRecord* actor)
{
    AnimPlayer* p = anim_PlayerOf(actor);
    if (!p || !p->current)
        return 0;
    return p->current->dir->endFrame() - p->current->dir->startFrame();
}

int32_t anim_InCancelWindow(ActorRecord* actor)
{
    AnimPlayer* p = anim_PlayerOf(actor);
    if (!p || !p->current)
        return 0;
    if (p->flags & ANIM_FLAG_BLENDING)
        return 1;
    const MoveRecord* m = p->current->move;
    const AnimDirEntry* d = p->current->dir;
    // The stored position is the next frame to decode, so the one on show is one less.
    int32_t g = (p->frame >> 12) - 1;
    if (g < 0 || (m->flags() & MOVE_LOOP))
        return 0;
    // With start 0 and end 40, an early window of 5 is open up to frame 5 and a late window of 8
    // from frame 33. Loops have neither, though any move is open while it blends in.
    if (g <= d->startFrame() + m->earlyWindow())
        return 1;
    if (m->lateWindow() > 0 && g > d->endFrame() - m->lateWindow())
        return 1;
    return 0;
}

void anim_PlayMoveSound(ActorRecord* actor)
{
    AnimPlayer* p = anim_PlayerOf(actor);
    if (!p || !p->current)
        return;
    // Rewinds the move as well, so the next decoding starts its stream over.
    p->frame = p->current->dir->startFrame() << 12;
    char name[9];
    TriggerName(p->current->move, 0, name);
    actor_PlayVoice(actor->statRow, name, p->current->move->triggerDelay(0));
}
