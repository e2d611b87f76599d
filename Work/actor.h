// The actor table (20 slots, 0 and 1 the players) and the object records
// that link an actor's parts.
#pragma once

#include <cstdint>

#include "types.h"

constexpr int ACTOR_SLOTS = 20;

// Link slots of an object record.
enum { LINK_SELF, LINK_MODEL, LINK_BODY, LINK_EXTRA, LINK_ACTOR, LINK_COUNT };
// Object flag word: the actor is out of the level.
constexpr uint32_t OBJECT_GONE = 32;

// The fields the engine core reads, in their order; the object module
// adds the rest.
struct ObjectRecord {
    void* owner;
    uint32_t flags;
    int32_t index;  // -1 free
    void* links[LINK_COUNT];
};

// Actor flags the engine core tests.
constexpr uint32_t ACTOR_MIRRORED = 0x1;
constexpr uint32_t ACTOR_DYING = 0x200;
constexpr uint32_t ACTOR_DEAD = 0x40000;

// The fields the engine core reads, in their order; the actor module adds
// the rest.
struct ActorRecord {
    ObjectRecord* object;
    uint32_t stateWord;
    int32_t slot;  // -1 free
    int16_t statRow;
    int16_t type;
    uint32_t flags;
    int16_t moveCount;
    MoveRecord* moveTable;  // 100-byte records
    int16_t currentMove;
    void* reactionSource;   // what the last line reaction came from
    uint8_t reacting;
};

extern ActorRecord actor_Table[ACTOR_SLOTS];

// In use and not gone.
inline bool actor_Present(const ActorRecord* a)
{
    return a && a->slot >= 0 && !(a->object && (a->object->flags & OBJECT_GONE));
}
// Present and neither dying nor dead.
inline bool actor_InPlay(const ActorRecord* a)
{
    return actor_Present(a) && !(a->flags & (ACTOR_DYING | ACTOR_DEAD));
}
