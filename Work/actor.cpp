#include "actor.h"

#include "ai.h"
#include "anim.h"
#include "body.h"
#include "camera.h"
#include "console.h"
#include "levelfile.h"
#include "maths.h"
#include "model.h"

#include <unistd.h>

#include <cstring>

ObjectRecord actor_Objects[OBJECT_SLOTS];
ActorRecord actor_Slots[ACTOR_SLOTS];
uint32_t actor_ObjectsCreated;

namespace {

// Record `index` when it is free, or the first free one for a negative
// index; null otherwise.
ObjectRecord* chooseObject(int32_t index)
{
    if (index >= 0)
        return index < OBJECT_SLOTS && actor_Objects[index].index == -1 ? &actor_Objects[index] : nullptr;
    for (ObjectRecord& o : actor_Objects)
        if (o.index == -1)
            return &o;
    return nullptr;
}

ObjectRecord* objectAt(int32_t index)
{
    return index >= 0 && index < OBJECT_SLOTS ? &actor_Objects[index] : nullptr;
}

void syncAngles(ObjectRecord* o, const int32_t angles[3])
{
    if (BodyRecord* b = (BodyRecord*)o->links[LINK_BODY])
        actor_SyncBodyInts(b);
    for (int i = 0; i < 3; ++i)
        o->angles[i] = wrap_To16(angles[i]);
}

}  // namespace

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
    ObjectRecord* o = chooseObject(index);
    if (!o)
        return nullptr;
    int32_t n = (int32_t)(o - actor_Objects);
    ModelInstance* m = model_CreateInstance(model, name, n);
    if (!m)
        return nullptr;
    o->index = n;
    actor_AttachObject(o, m, LINK_MODEL);
    actor_AttachObject(o, o, LINK_SELF);
    ++actor_ObjectsCreated;
    return o;
}

ObjectRecord* actor_AllocObject(int32_t index)
{
    ObjectRecord* o = chooseObject(index);
    if (o)
        o->index = (int32_t)(o - actor_Objects);
    return o;
}

void actor_SyncObjectPosition(int32_t index, const int32_t angles[3], const FloatVector* position)
{
    ObjectRecord* o = objectAt(index);
    if (!o)
        return;
    syncAngles(o, angles);
    const float p[3] = {position->x, position->y, position->z};
    for (int i = 0; i < 3; ++i)
        o->shortPosition[i] = wrap_To16(math_TruncF(p[i]));
}

void actor_SyncObjectPositionShort(int32_t index, const int32_t angles[3], const int16_t position[3])
{
    ObjectRecord* o = objectAt(index);
    if (!o)
        return;
    syncAngles(o, angles);
    for (int i = 0; i < 3; ++i)
        o->shortPosition[i] = position[i];
}

void actor_SyncObjectPositionInt(int32_t index, const int32_t angles[3], const int32_t position[3])
{
    ObjectRecord* o = objectAt(index);
    if (!o)
        return;
    syncAngles(o, angles);
    for (int i = 0; i < 3; ++i)
        o->shortPosition[i] = wrap_To16(position[i]);
}

void actor_GetObjectPosition(int32_t index, int32_t shortOut[3], int32_t fullOut[3])
{
    const ObjectRecord* o = objectAt(index);
    if (!o)
        return;
    for (int i = 0; i < 3; ++i) {
        if (shortOut)
            shortOut[i] = o->shortPosition[i];
        if (fullOut)
            fullOut[i] = o->position[i];
    }
}

void actor_GetObjectPositionF(int32_t index, FloatVector* shortOut, FloatVector* fullOut)
{
    const ObjectRecord* o = objectAt(index);
    if (!o)
        return;
    if (shortOut)
        *shortOut = {(float)o->shortPosition[0], (float)o->shortPosition[1], (float)o->shortPosition[2]};
    if (fullOut)
        *fullOut = {(float)o->position[0], (float)o->position[1], (float)o->position[2]};
}

void actor_SetObjectPosition(int32_t index, const int32_t position[3])
{
    ObjectRecord* o = objectAt(index);
    if (!o)
        return;
    for (int i = 0; i < 3; ++i) {
        o->position[i] = position[i];
        o->shortPosition[i] = wrap_To16(position[i]);
    }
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
