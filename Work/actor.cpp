/*
 * Keeps the fixed table of object records, which tie a model, a body and an actor together under
 * one index, and moves angles and positions in and out of them. A record is free while its index
 * is -1, so actor_ResetObjects has to run before the first record is taken: a zeroed table reads
 * as fully occupied. Creating or allocating claims a record by writing its own table position into
 * index. The sync and get functions find records by that index and ignore one that is out of
 * range. An actor's move table is also hooked up and patched here.
 */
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

// Checks the range alone, so a free record is returned as well.
ObjectRecord* objectAt(int32_t index)
{
    return index >= 0 && index < OBJECT_SLOTS ? &actor_Objects[index] : nullptr;
}

void syncAngles(ObjectRecord* o, const int32_t angles[3])
{
    // The body is brought up to date while the record still holds its old angles, so this has to
    // stay ahead of the loop.
    if (BodyRecord* b = (BodyRecord*)o->links[LINK_BODY])
        actor_SyncBodyInts(b);
    for (int i = 0; i < 3; ++i)
        o->angles[i] = wrap_To16(angles[i]);
}

}  // namespace

void actor_SetObjectExtra(int32_t n, void* data)
{
    if (n >= 0 && n < OBJECT_SLOTS)
        actor_Objects[n].extraData = data;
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
    // The record is claimed once the model instance exists; a refused model leaves it free for the
    // next caller.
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
    // Truncated, then cut to the low 16 bits: 40000.7 becomes 40000 and is stored as -25536. The
    // full position is left as it was.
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

void actor_LoadEventTable(ActorRecord* actor, const uint8_t* set)
{
    if (!actor || !set)
        return;
    // The set is used in place and patched below despite the const, so it must be writable and
    // outlive the actor's use of it.
    actor->moveTable = (MoveRecord*)(set + anim_SetMoveTableOffset(set));
    actor->moveCount = anim_SetMoveCount(set);
    for (int32_t i = 0; i < actor->moveCount; i++) {
        MoveRecord& m = actor->moveTable[i];
        for (int t = 0; t < 2; t++) {
            uint8_t* name = m.bytes + 28 + 8 * t;
            // A leading '0' makes actor_PlayVoice treat the name as nothing to play.
            if (std::strncmp((const char*)name, "sabrhit", 7) == 0 || std::strncmp((const char*)name, "keshhit", 7) == 0)
                name[0] = '0';
        }
        uint32_t f = m.flags();
        int32_t slot = -1;
        if (f & 0x100000)
            slot = 1;
        // Tested second, so it wins when both bits are set. With neither, the four bytes at 64
        // keep their loaded value.
        if (f & 0x10)
            slot = 2;
        if (slot >= 0)
            for (int k = 0; k < 4; k++)
                m.bytes[64 + k] = (uint8_t)((uint32_t)slot >> (8 * k));
    }
}

void actor_ResetObjects(int32_t from)
{
    for (int32_t i = from < 0 ? 0 : from; i < OBJECT_SLOTS; i++) {
        std::memset(&actor_Objects[i], 0, sizeof actor_Objects[i]);
        // The cleared index of 0 would mark the record as taken.
        actor_Objects[i].index = -1;
    }
    console_AddCommand("cameras", "cam", camera_ConsoleCommand);
    console_AddCommand("anim", "anim", anim_ConsoleCommand);
    console_AddCommand("enemy", "enemy", ai_ConsoleCommand);
}
