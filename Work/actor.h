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
    void* extraData;          // the animation pose (AnimPose)
    TransformMatrix rootMatrix;  // the model's root of this frame's drawing
};

struct EffectObject;
struct EffectRingRecord;

// One of the 20 actor slots: slot = the index of its body and stat row.
// Slots 0 and 1 are the players.
struct ActorRecord {
    ObjectRecord* object;
    uint32_t stateWord;  // 0x20: inactive
    int32_t slot;        // -1 = free
    char name[8];
    ActorRecord* opponent;  // met in the last sword contact; the players each other
    ActorRecord* target;    // lock-on target
    uint32_t pressRepeatMask;  // 0: new presses only
    uint32_t holdRepeatMask;   // all ones: every held button
    uint32_t prevRawPressed;
    uint32_t prevRawHeld;
    uint32_t lastDirection;
    uint32_t padPressed;  // this frame's pad pair
    uint32_t padHeld;
    char comboString[32];
    char heldNames[32];
    int16_t statRow;
    int16_t type;
    uint32_t lastInputTime;
    uint32_t holdTimers[16];
    uint32_t heldLongBits;
    uint32_t releasedBits;
    uint32_t previousInputTime;
    uint32_t inputInterval;
    uint32_t earlyPressTime;
    int16_t lockWindow;
    int16_t lockEndFrame;
    int32_t healthDelta;
    int32_t staggerMeter;
    int32_t blockedTotal;
    int32_t hitPoint[3];
    int16_t hitDirection[3];
    MoveRecord* attackMove;
    ActorRecord* attacker;  // whose sword last touched this one
    uint32_t hitByPlayers;
    uint32_t recoveryTime;
    uint8_t contactCount;  // sword contacts of the frame
    uint8_t contactClass;  // 2 for the players, 20 for the others
    void* hitShotType;
    MoveRecord** currentMoveSlot;  // the animation player's current move
    uint32_t flags;
    uint32_t flags2;
    int64_t powerState[5];
    int32_t launchSpeed;
    int32_t launchParam;
    uint32_t actionTimer;  // a GameClock deadline
    int16_t moveCount;
    MoveRecord* moveTable;
    int16_t comboCount;
    int16_t moveBase;     // the move offset of a shifted move table
    uint8_t* comboTable;  // 60-byte combo entries
    int32_t reachScale;   // 4.12
    const uint8_t* collisionEntries;  // 4-byte entries: i16 radius, zone, gating zone
    int32_t collisionCount;
    int16_t currentMove;
    int16_t previousMove;
    uint16_t attackActive;
    uint16_t runFrames;
    void* brain;   // null for an actor driven by a player's pad
    void* aiData;
    EffectObject* aura;        // the floor shadow
    int16_t auraTime;          // the size an enemy's aura is spawned with (its set-up writes it)
    EffectRingRecord* heldEffect;  // the lock-on marker
    int16_t fallSpeed;
    int16_t walkJumpSpeed;
    int16_t secondJumpSpeed;
    int16_t fallParam;
    int16_t walkJumpAngle;
    int16_t walkOffParam;
    int16_t throwLandAngle;
    int16_t launchExtra;
    int16_t collisionRadius;
    BehaviourFn behaviourC;  // the brain
    BehaviourFn behaviour;   // the current move's
    BehaviourFn behaviourB;  // timed powers
    int32_t followUp;
    void* reactionSource;  // what the last line reaction came from
    uint8_t reacting;      // set by a line reaction
};

typedef void (*ActorSetupFn)(ActorRecord* actor);


// Object flags: a sword contact is live this frame; the actor is out of the
// level.
constexpr uint32_t OBJECT_CONTACT = 16;
constexpr uint32_t OBJECT_GONE = 32;
// The actor's stateWord: skipped by the actor update and the sabre pass.
constexpr uint32_t ACTOR_STATE_INACTIVE = 0x20;
// Actor flags.
constexpr uint32_t ACTOR_AIRBORNE = 0x1;
constexpr uint32_t ACTOR_MIRRORED = 0x1;  // what the engine core reads the bit as
constexpr uint32_t ACTOR_DISCARD_PADS = 0x2;
constexpr uint32_t ACTOR_LANDED = 0x8;
constexpr uint32_t ACTOR_SLOW_METER = 0x20;
constexpr uint32_t ACTOR_NO_CONTROL = 0x80;
constexpr uint32_t ACTOR_DYING = 0x200;
constexpr uint32_t ACTOR_HEAVY_LANDING = 0x400;
constexpr uint32_t ACTOR_BOSS = 0x2000;
constexpr uint32_t ACTOR_DEAD = 0x40000;
constexpr uint32_t ACTOR_OUT_OF_PLAY = ACTOR_DYING | ACTOR_DEAD;
constexpr uint32_t ACTOR_AIM_POSE = 0x80000;
constexpr uint32_t ACTOR_WALL = 0x100000;
constexpr uint32_t ACTOR_LOCKED_ON = 0x400000;
constexpr uint32_t ACTOR_REMOVED = 0x800000;
constexpr uint32_t ACTOR_GRAB_LEDGE = 0x4000000;
constexpr uint32_t ACTOR_SLIDING = 0x10000000;
constexpr uint32_t ACTOR_HANGING = 0x40000000;
// Second flags.
constexpr uint32_t ACTOR2_IMMORTAL = 0x10;
constexpr uint32_t ACTOR2_CONTACT_LIVE = 0x40;
constexpr uint32_t ACTOR2_BARS_HIDDEN = 0x200;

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
// The pad pair the actor update hands to control (pressed, held), and
// player 0's held word of the frame.
extern uint32_t actor_PadPair[3];
// The players' hit meters are the guard pressure of their hit statistics
// (actor_HitStats, actor_hit.h): filled by hits, drained by the actor update.

// ---- the actor table -------------------------------------------------------------
// Slots first..19 cleared, "PLAYER", free, 48 combo entries.
void actor_InitSlots(int32_t first);
// Takes the object's actor slot (or the first free; none ends the process),
// links it as the object's actor, sets its type and runs the set-up.
ActorRecord* actor_AllocSlot(ObjectRecord* object, int32_t type, ActorSetupFn setup);
// Slot `index` when free (the level's player pointer for 0 and 1), else the
// first free; nothing linked or set up. Nothing calls it.
ActorRecord* actor_AllocSlotByIndex(int32_t index);
// Slot n, or null outside 0..19.
ActorRecord* actor_GetSlot(int32_t n);
// The word after slot n's target (its pad repeat masks); nothing calls it.
uint32_t* actor_GetSlotRepeatMasks(int32_t n);
// The timed state of the actor's stat row cleared, its marker and aura ended.
void actor_Release(ActorRecord* actor);
// Out of play with its object freed; answers null, or the brain for a free
// slot.
void* actor_Remove(ActorRecord* actor);
void actor_ResetCombatState(int32_t slot);
// Back at its start, its check point, or its placement (enemies).
void actor_Respawn(ActorRecord* actor);
// The players' starts of levels 0 to 25: cell column, row and height of
// player 1, a spare, then player 2's (x = 32768 - 256 column, y = 256
// height, z = 256 (row - 127)).
extern const int16_t PlayerSpawnTable[26][8];
// Respawns every actor (with the streets level's extras); the level is not
// live until its next frame.
void actor_RespawnAll();
// A fallen partner back in play beside the other player, or at a check
// point, when every condition holds.
void actor_RespawnFromBrain();
void actor_RespawnAtCheckpoint(const int16_t point[3]);
// The per-frame actor update: contacts, then control of every live slot.
void actor_UpdateAll();
void actor_ContactPass();
// The sabre pass over the actor table.
void actor_DrawSabres();
int32_t actor_QueryZero(int32_t mask);
// Debug display of the player's combo input; nothing calls it.
void actor_DrawComboString(ActorRecord* actor);

// ---- object links and part flags -------------------------------------------------
// Records linked to an object begin with its pointer, a flag word and a
// slot index; these work on the flag word of the record's object's link n.
int32_t actor_TestPartFlags(const void* record, int32_t n, uint32_t mask);
// Sets the bits only when none of them is set yet.
void actor_SetPartFlags(void* record, int32_t n, uint32_t mask);
void actor_ClearPartFlags(void* record, int32_t n, uint32_t mask);
// Stores the record in link slot n of the object; a record whose back link
// (first field) is null gets the object. Answers 0.
int32_t actor_AttachObject(ObjectRecord* object, void* record, int32_t slot);
// The record's object and everything linked to it free (-1).
void actor_FreeObject(void* record);
// Console commands that are never registered.
int32_t actor_HideMeshCommand(int32_t argc, char** argv, int32_t* ints, float* floats);
int32_t actor_ShowMeshCommand(int32_t argc, char** argv, int32_t* ints, float* floats);
void actor_PrintMatrix(const TransformMatrix* matrix);

// ---- object records and the engine's operations ----------------------------------
void actor_SetObjectExtra(int32_t n, void* data);
void actor_PlayVoice(int32_t player, const char* name, int32_t unused);
// Object records from..19 cleared and free; registers "cameras", "anim"
// and "enemy" with the console.
void actor_ResetObjects(int32_t from);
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
void roster_SetupSabre(ActorRecord* actor);
void ai_SetupEnemyType(ActorRecord* actor);
int32_t ai_IsPlayableEnemy(int32_t type);
int32_t ai_EnemyBaseType(ActorRecord* actor);
void* ai_GetEnemyDataPart(int32_t listPosition, int32_t part);
// Clears the control input an actor keeps between frames (the button hold
// timers and the input times).
void actor_ClearControlInput(ActorRecord* actor);
// GameClock when start is 0 or more than span ticks have passed since
// start, else 0.
uint32_t actor_TimerElapsed(uint32_t start, uint32_t span);
// Jump and airborne behaviours of the behaviour table: the airborne one
// (jumps, knock-ups, falls) and the AI double jump.
int32_t actor_AirborneBehaviour(void* pads, ActorRecord* actor);
int32_t actor_AiDoubleJump(void* pads, ActorRecord* actor);
// Behaviours that nothing installs: a jump at the end of the move, the air
// knock-down (1 when it started), block sparks, speeds from the move vector.
int32_t actor_DelayedJump(void* pads, ActorRecord* actor);
int32_t actor_AirKnockDown(void* pads, ActorRecord* actor);
int32_t actor_BlockSparks(void* pads, ActorRecord* actor);
int32_t actor_FaceMoveVector(void* pads, ActorRecord* actor);
// The seven jump values of a character (fallSpeed to throwLandAngle) as
// the set-ups start them.
constexpr int ACTOR_JUMP_VALUES = 7;
extern const int16_t ActorJumpDefaults[ACTOR_JUMP_VALUES];
void actor_SetJumpDefaults(ActorRecord* actor);
// Jump values for a standing (1) or moving (0) jump.
void actor_SetJumpParams(ActorRecord* actor, int32_t standing);
// The launch values of a fall off an edge.
void actor_SetWalkOffParams(ActorRecord* actor);
// A launch with the speed and angle (-1 keeps the body's stored one): the
// actor becomes airborne with that velocity.
void actor_Launch(ActorRecord* actor, int32_t speed, int32_t angle);

// ---- lock-on, hits taken and knock-downs -------------------------------------
// The body of the nearest eligible actor of the kind, or null.
BodyRecord* actor_PickTarget(ActorRecord* actor, int32_t kind);
void actor_LockUpkeep(ActorRecord* actor);
// The lock-on button of the frame; answers 0.
int32_t actor_ToggleLockOn(void* pads, ActorRecord* actor);
// The release flash at the target, and the marker ended and forgotten.
void actor_ReleaseLock(ActorRecord* actor);
// A marker over the target, kept as the actor's; nothing calls it.
void actor_SpawnLockMarker(ActorRecord* actor);
// What the lock-on plays its sound with; tests put a recorder here.
extern uint16_t (*actor_LockSound)(const int32_t* position, int32_t row, const char* name, int32_t flags);
// The hits taken and the knock-downs: actor_hit.h.

// ---- presentation beside the actor table ---------------------------------------------
// The small health and force bars over an actor at its integer position.
void actor_DrawHealthBar(ActorRecord* actor, const int32_t position[3]);
// A flat quad in camera space from the point, width + 1 by height + 1, in the
// colour (0xAARRGGBB), of the white material.
void actor_DrawQuad(const FloatVector* point, float width, float height, uint32_t colour);
// A screen rectangle of the white material from the point (pixels) in the
// colour (0xAARRGGBB).
void actor_DrawScreenRect(const float point[2], float width, float height, uint32_t colour);
