// The actor table, the object records that link an actor's parts, and the
// gameplay operations the engine core calls on them.
#pragma once

#include "types.h"

#include <cstdint>

constexpr int ACTOR_SLOTS = 20;
constexpr int OBJECT_SLOTS = 20;

// Link slots of an object record.
enum : int32_t { LINK_SELF = 0, LINK_MODEL = 1, LINK_BODY = 2, LINK_EXTRA = 3, LINK_ACTOR = 4 };

struct ObjectRecord {
    void* owner;
    uint32_t flagWord;
    int32_t index;  // -1 while free
    uint64_t spare;
    void* links[5];
    int16_t angles[3];
    int16_t shortPosition[3];
    int32_t position[3];
    void* extraData;
};

// The actor record: the fields the engine core uses so far, in the order of
// the full record.
struct ActorRecord {
    ObjectRecord* object;
    uint32_t stateWord;
    int32_t slot;  // -1 = free
    char name[8];
    ActorRecord* opponent;  // the partner: the players each other, an enemy player 1
    ActorRecord* target;
    int16_t statRow;
    int16_t type;
    uint32_t flags;
    uint32_t flags2;
    uint32_t actionTimer;  // a GameClock deadline
    int16_t moveCount;
    MoveRecord* moveTable;
    int16_t comboCount;
    int16_t moveBase;     // the move offset of a shifted move table
    uint8_t* comboTable;  // 60-byte combo entries
    int16_t currentMove;
    int16_t previousMove;
    BehaviourFn behaviourC;
    BehaviourFn behaviour;
    BehaviourFn behaviourB;
    void* aiData;
    void* aiEnemy;
    EffectObject* aura;  // the floor shadow
    int16_t auraTime;      // the aura time value an enemy's aura is spawned with (its set-up writes it)
    void* reactionSource;  // what the last line reaction came from
    uint8_t reacting;      // set by a line reaction
};

typedef void (*ActorSetupFn)(ActorRecord* actor);


// The object flag that marks an actor out of the level.
constexpr uint32_t OBJECT_GONE = 32;
// Actor flags the engine core tests.
constexpr uint32_t ACTOR_MIRRORED = 0x1;
constexpr uint32_t ACTOR_DYING = 0x200;
constexpr uint32_t ACTOR_DEAD = 0x40000;

// In use and not gone.
inline bool actor_Present(const ActorRecord* a)
{
    return a && a->slot >= 0 && !(a->object && (a->object->flagWord & OBJECT_GONE));
}
// Present and neither dying nor dead.
inline bool actor_InPlay(const ActorRecord* a)
{
    return actor_Present(a) && !(a->flags & (ACTOR_DYING | ACTOR_DEAD));
}

extern ObjectRecord actor_Objects[OBJECT_SLOTS];
extern ActorRecord actor_Slots[ACTOR_SLOTS];
// Object records created since the program started; nothing reads it.
extern uint32_t actor_ObjectsCreated;

// Stores the record in link slot n of the object; a record whose back link
// (first field) is null gets the object. Answers 0.
int32_t actor_AttachObject(ObjectRecord* object, void* record, int32_t slot);
void actor_SetObjectExtra(int32_t n, void* data);
void actor_SetMoveSpeed(ActorRecord* actor, int32_t speed, int32_t limit);
void actor_SwapSpeeds(ActorRecord* actor);
void actor_StopMotion(void* record);
void actor_TurnBy(void* record, int32_t angle);
void actor_PlayVoice(int32_t player, const char* name, int32_t unused);
ActorRecord* actor_GetSlot(int32_t n);
// Slots first..19 cleared and free.
void actor_InitSlots(int32_t first);
// Object records from..19 cleared and free; registers "cameras", "anim"
// and "enemy" with the console.
void actor_ResetObjects(int32_t from);
// Takes the object's actor slot (or the first free; none ends the process),
// links it as the object's actor, sets its type and runs the set-up.
ActorRecord* actor_AllocSlot(ObjectRecord* object, int32_t type, ActorSetupFn setup);
// The object's body, or null.
void* actor_AttachBody(ObjectRecord* object);
// Object record `index` (or the first free for -1) with the model's
// instance built in its slot; null when taken, above 19, none is free or
// the model is refused.
ObjectRecord* actor_CreateModelObject(const char* name, uint8_t* model, int32_t index);
// The same choice of record, taken without building anything.
ObjectRecord* actor_AllocObject(int32_t index);
// The object's body brought up to date, then the angles and the short
// position copied in (low 16 bits; the float form truncated first). Object
// indices outside 0..19 are ignored by these and the accessors below.
void actor_SyncObjectPosition(int32_t index, const int32_t angles[3], const FloatVector* position);
void actor_SyncObjectPositionShort(int32_t index, const int32_t angles[3], const int16_t position[3]);
void actor_SyncObjectPositionInt(int32_t index, const int32_t angles[3], const int32_t position[3]);
// The short and the full position; either output may be null.
void actor_GetObjectPosition(int32_t index, int32_t shortOut[3], int32_t fullOut[3]);
void actor_GetObjectPositionF(int32_t index, FloatVector* shortOut, FloatVector* fullOut);
// Stores the point as both the short and the full position.
void actor_SetObjectPosition(int32_t index, const int32_t position[3]);
// Points the actor's move table at the set's moves.
void actor_LoadEventTable(ActorRecord* actor, const uint8_t* set);
void actor_SetPartFlags(ActorRecord* actor, int32_t slot, uint32_t bits);
void actor_Respawn(ActorRecord* actor);
void actor_SetPosition(ActorRecord* actor, int32_t x, int32_t y, int32_t z);
void actor_SetHeading(ActorRecord* actor, int32_t heading);
void roster_SetupSabre(ActorRecord* actor);
void ai_SetupEnemyType(ActorRecord* actor);
int32_t ai_IsPlayableEnemy(int32_t type);
int32_t ai_EnemyBaseType(ActorRecord* actor);
void* ai_GetEnemyDataPart(int32_t listPosition, int32_t part);
// Respawns every actor.
void actor_RespawnAll();
// Every entry of the body distance cache unknown.
void actor_ResetDistanceCache();
// A player's hit statistics back to none (at a restart).
void actor_ResetHitStats(int32_t slot);
// Clears the control input an actor keeps between frames (the button hold
// timers and the input times).
void actor_ClearControlInput(ActorRecord* actor);
// GameClock when start is 0 or span ticks have passed since start, else 0.
uint32_t actor_TimerElapsed(uint32_t start, uint32_t span);
// The per-frame actor update and the sabre pass over the actor table.
void actor_UpdateAll();
void actor_DrawSabres();
// Jump and airborne behaviours of the behaviour table.
int32_t actor_AirborneBehaviour(void* pads, ActorRecord* actor);
int32_t actor_AiDoubleJump(void* pads, ActorRecord* actor);

// ---- presentation beside the actor table ---------------------------------------------
// The small health and force bars over an actor at its integer position.
void actor_DrawHealthBar(ActorRecord* actor, const int32_t position[3]);
// A flat quad in camera space from the point, width + 1 by height + 1, in the
// colour (0xAARRGGBB), of the white material.
void actor_DrawQuad(const FloatVector* point, float width, float height, uint32_t colour);
// A screen rectangle of the white material from the point (pixels) in the
// colour (0xAARRGGBB).
void actor_DrawScreenRect(const float point[2], float width, float height, uint32_t colour);

// ---- services of the control and hit modules ------------------------------------------
// The per-player sabre switches, run by the death rules every frame.
void actor_PowerupCheats(ActorRecord* actor);
// Tells the actor's control that it has been killed.
void actor_MarkKilled(ActorRecord* actor);
// The timed state of the actor's stat row cleared, its held marker ended and
// its floor shadow killed.
void actor_Release(ActorRecord* actor);
