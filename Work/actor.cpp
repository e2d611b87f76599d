#include "actor.h"

#include "ai.h"
#include "anim.h"
#include "camera.h"
#include "console.h"
#include "levelfile.h"
#include "model.h"

#include <unistd.h>

#include <cstring>

ObjectRecord actor_Objects[OBJECT_SLOTS];
ActorRecord actor_Slots[ACTOR_SLOTS];

int32_t actor_AttachObject(ObjectRecord* object, void* record, int32_t slot)
{
    if (!object || slot < 0 || slot > 4)
        return 0;
    object->links[slot] = record;
    if (slot == LINK_SELF)
        object->owner = record;
    if (record && *(void**)record == nullptr)
        *(void**)record = object;
    return 0;
}

void actor_SetObjectExtra(int32_t n, void* data)
{
    if (n >= 0 && n < OBJECT_SLOTS)
        actor_Objects[n].extraData = data;
}

ActorRecord* actor_GetSlot(int32_t n)
{
    return &actor_Slots[n];
}

ObjectRecord* actor_CreateModelObject(const char* name, uint8_t* model, int32_t index)
{
    ObjectRecord* o = nullptr;
    if (index >= 0) {
        if (index >= OBJECT_SLOTS || actor_Objects[index].index != -1)
            return nullptr;
        o = &actor_Objects[index];
    } else {
        for (int32_t i = 0; i < OBJECT_SLOTS && !o; i++)
            if (actor_Objects[i].index == -1)
                o = &actor_Objects[i];
        if (!o)
            return nullptr;
    }
    int32_t n = (int32_t)(o - actor_Objects);
    ModelInstance* m = model_CreateInstance(model, name, n);
    if (!m)
        return nullptr;
    o->index = n;
    actor_AttachObject(o, m, LINK_MODEL);
    actor_AttachObject(o, o, LINK_SELF);
    return o;
}

ActorRecord* actor_AllocSlot(ObjectRecord* object, int32_t type, ActorSetupFn setup)
{
    ActorRecord* a = nullptr;
    int32_t b = object ? object->index : -1;
    if (b >= 0 && b < ACTOR_SLOTS && actor_Slots[b].slot == -1) {
        a = &actor_Slots[b];
        a->slot = b;
        if (b == 0)
            level_Record.player1 = a;
        if (b == 1)
            level_Record.player2 = a;
    } else {
        for (int32_t i = 0; i < ACTOR_SLOTS && !a; i++) {
            if (actor_Slots[i].slot == -1) {
                a = &actor_Slots[i];
                a->slot = i;
            }
        }
        if (!a)
            _exit(1);
    }
    if (object)
        actor_AttachObject(object, a, LINK_ACTOR);
    a->statRow = (int16_t)(object ? object->index : a->slot);
    a->type = (int16_t)type;
    a->flags = 0;
    if (setup)
        setup(a);
    if (object) {
        if (AnimPlayer* p = (AnimPlayer*)object->links[LINK_EXTRA])
            object->extraData = p->currentPose;
    }
    return a;
}

void actor_LoadEventTable(ActorRecord* actor, const uint8_t* set)
{
    if (!actor || !set)
        return;
    actor->moveTable = (MoveRecord*)(set + anim_SetMoveTableOffset(set));
    actor->moveCount = anim_SetMoveCount(set);
    for (int32_t i = 0; i < actor->moveCount; i++) {
        MoveRecord& m = actor->moveTable[i];
        for (int t = 0; t < 2; t++) {
            uint8_t* name = m.bytes + 28 + 8 * t;
            if (std::strncmp((const char*)name, "sabrhit", 7) == 0 || std::strncmp((const char*)name, "keshhit", 7) == 0)
                name[0] = '0';
        }
        uint32_t f = m.flags();
        int32_t slot = -1;
        if (f & 0x100000)
            slot = 1;
        if (f & 0x10)
            slot = 2;
        if (slot >= 0)
            for (int k = 0; k < 4; k++)
                m.bytes[64 + k] = (uint8_t)((uint32_t)slot >> (8 * k));
    }
}

void actor_InitSlots(int32_t first)
{
    for (int32_t i = first < 0 ? 0 : first; i < ACTOR_SLOTS; i++) {
        ActorRecord& a = actor_Slots[i];
        std::memset(&a, 0, sizeof a);
        std::memcpy(a.name, "PLAYER", 7);
        a.slot = -1;
        a.comboCount = 48;
    }
}

void actor_ResetObjects(int32_t from)
{
    for (int32_t i = from < 0 ? 0 : from; i < OBJECT_SLOTS; i++) {
        std::memset(&actor_Objects[i], 0, sizeof actor_Objects[i]);
        actor_Objects[i].index = -1;
    }
    console_AddCommand("cameras", "cam", camera_ConsoleCommand);
    console_AddCommand("anim", "anim", anim_ConsoleCommand);
    console_AddCommand("enemy", "enemy", ai_ConsoleCommand);
}
