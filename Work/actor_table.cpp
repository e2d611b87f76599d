// The actor table: the 20 slots, their allocation and release, the respawn
// rules and the per-frame actor update with its contact pass.
#include "actor.h"

#include <unistd.h>

#include <cstring>

#include "ai.h"
#include "anim.h"
#include "body.h"
#include "game.h"
#include "levelfile.h"

ActorRecord actor_Slots[ACTOR_SLOTS];
uint32_t actor_PadPair[3];
float actor_HitMeter[2];

namespace {

ActorRecord* firstFree()
{
    for (int32_t i = 0; i < ACTOR_SLOTS; i++)
        if (actor_Slots[i].slot == -1) {
            actor_Slots[i].slot = i;
            return &actor_Slots[i];
        }
    return nullptr;
}

// Slot `index` when it is free (the level's player pointers for 0 and 1),
// else the first free one; null when none is free.
ActorRecord* takeSlot(int32_t index)
{
    if (index >= 0 && index < ACTOR_SLOTS && actor_Slots[index].slot == -1) {
        ActorRecord* a = &actor_Slots[index];
        a->slot = index;
        if (index == 0)
            level_Record.player1 = a;
        if (index == 1)
            level_Record.player2 = a;
        return a;
    }
    return firstFree();
}

} // namespace

void actor_InitSlots(int32_t first)
{
    for (int32_t i = first < 0 ? 0 : first; i < ACTOR_SLOTS; i++) {
        ActorRecord& a = actor_Slots[i];
        std::memset(&a, 0, sizeof a);
        std::memcpy(a.name, "PLAYER", 7);
        a.slot = -1;
        a.stateWord = 0;
        a.comboCount = 48;
    }
}

ActorRecord* actor_AllocSlot(ObjectRecord* object, int32_t type, ActorSetupFn setup)
{
    ActorRecord* a = takeSlot(object ? object->index : -1);
    if (!a)
        _exit(1);
    AnimPlayer* player = nullptr;
    if (object) {
        actor_AttachObject(object, a, LINK_ACTOR);
        player = (AnimPlayer*)object->links[LINK_EXTRA];
    }
    if (player)
        a->currentMoveSlot = &player->currentMove;
    a->statRow = (int16_t)(object ? object->index : a->slot);
    a->type = (int16_t)type;
    a->healthDelta = 0;
    a->staggerMeter = 0;
    a->blockedTotal = 0;
    a->flags = 0;
    a->prevRawPressed = 0;
    a->prevRawHeld = 0;
    a->pressRepeatMask = 0;
    a->attackActive = 0;
    a->holdRepeatMask = 0xffffffffu;
    if (setup)
        setup(a);
    if (player)
        object->extraData = player->currentPose;
    return a;
}

ActorRecord* actor_AllocSlotByIndex(int32_t index)
{
    return takeSlot(index);
}

ActorRecord* actor_GetSlot(int32_t n)
{
    return n >= 0 && n < ACTOR_SLOTS ? &actor_Slots[n] : nullptr;
}

uint32_t* actor_GetSlotRepeatMasks(int32_t n)
{
    return n >= 0 && n < ACTOR_SLOTS ? &actor_Slots[n].pressRepeatMask : nullptr;
}

int32_t actor_QueryZero(int32_t)
{
    return 0;
}
