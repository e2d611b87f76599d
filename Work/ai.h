// The enemy AI: the level's enemy placements, the 20 brains that drive the
// spawned enemies, the per-frame controller, and the support routines that
// the scripts share (AI data files, target choice, walking, attacks, the
// block decision).
#pragma once

#include <cstdint>

#include "heap.h"

struct ActorRecord;
struct MoveRecord;

constexpr int AI_BRAINS = 20;
constexpr int AI_TIMED_COUNTERS = 4;
constexpr int AI_DATA_SETS = 20;
constexpr int AI_DATA_PARTS = 4;

// Placement flags.
constexpr uint32_t PLACEMENT_ACTIVE = 0x1;         // active from the level start
constexpr uint32_t PLACEMENT_SUPPRESSIBLE = 0x10;  // not spawned while secret bit 17 is set
constexpr uint32_t PLACEMENT_RETURNS = 0x40;       // may come back after it is killed
constexpr uint32_t PLACEMENT_WOKEN = 0x10000000;
// The placement flags that ask for a mesh collider against that player's
// body, and those that let a player steer the actor (player 0, player 1).
constexpr uint32_t PLACEMENT_COLLIDE_PLAYER0 = 0x4000;
constexpr uint32_t PLACEMENT_COLLIDE_PLAYER1 = 0x8000;
constexpr uint32_t PLACEMENT_STEERED_BY_PLAYER0 = 0x4000000;
constexpr uint32_t PLACEMENT_STEERED_BY_PLAYER1 = 0x8000000;

// One record of the level file's "B3D_ENMY" chunk, read in place. Every read
// is bounded by the record's length from the chunk's size list: a field past
// it reads 0 and is never written.
struct EnemyPlacement {
    static constexpr int PARAM_WORDS = 16;
    static constexpr int LINKS = 10;
    static constexpr int WAKE_ENTRIES = 8;
    static constexpr int NAME_BYTES = 16;

    uint8_t* bytes = nullptr;
    uint32_t length = 0;

    explicit operator bool() const { return bytes != nullptr; }

    uint32_t flags() const { return u32(0); }
    void setFlags(uint32_t v) { put32(0, v); }
    int16_t initialState() const { return (int16_t)u16(4); }
    int16_t movementMode() const { return (int16_t)u16(8); }
    int32_t startHealth() const { return (int32_t)u32(12); }
    int16_t travelSpeed() const { return (int16_t)u16(16); }
    int32_t startHeading() const { return (int32_t)u32(36); }
    int32_t activationHalfSize() const { return (int32_t)u32(40); }
    // Word 0 the leash half-size, 2 the kind, 4 the AI data part times 5,
    // 6 and up the distance limits of the scripts; 0 past the sixteen.
    int32_t param(int32_t i) const { return i >= 0 && i < PARAM_WORDS ? (int32_t)u32(44 + 4 * i) : 0; }
    void setParam(int32_t i, int32_t v)
    {
        if (i >= 0 && i < PARAM_WORDS)
            put32(44 + 4 * i, (uint32_t)v);
    }
    int32_t leash() const { return param(0); }
    int32_t kind() const { return param(2); }
    // Another placement's index; 0 past the ten links.
    int32_t link(int32_t i) const { return i >= 0 && i < LINKS ? u16(108 + 2 * i) : 0; }
    int32_t defaultScript() const { return (int32_t)u32(164); }
    void setDefaultScript(int32_t v) { put32(164, (uint32_t)v); }
    int32_t enemyKind() const { return (int32_t)u32(168); }
    void setEnemyKind(int32_t v) { put32(168, (uint32_t)v); }
    void position(int32_t out[3]) const;
    void setPosition(const int32_t p[3]);
    // The name, at most 15 characters, always ended.
    void name(char out[NAME_BYTES]) const;
    int32_t spawnState() const { return (int32_t)u32(200); }
    void setSpawnState(int32_t v) { put32(200, (uint32_t)v); }
    int32_t brainIndex() const { return (int32_t)u32(208); }
    void setBrainIndex(int32_t v) { put32(208, (uint32_t)v); }
    // The wake list, its count held to its eight entries.
    int32_t wakeCount() const;
    int32_t wake(int32_t i) const { return i >= 0 && i < wakeCount() ? u16(216 + 2 * i) : 0; }
    // The waypoints, the count held to what the record holds; waypoint 0,
    // the start, is always there, so the count is at least 1.
    int32_t waypointCount() const;
    bool waypoint(int32_t i, int32_t out[3]) const;
    void setWaypointZ(int32_t i, int32_t z);

    bool fits(uint32_t offset, uint32_t bytesWanted) const
    {
        return bytes && offset <= length && bytesWanted <= length - offset;
    }
    uint32_t u32(uint32_t offset) const;
    uint32_t u16(uint32_t offset) const;
    void put32(uint32_t offset, uint32_t v);
};

// The brain record. On the free list or on one of the two active lists.
struct AiBrain {
    AiBrain* link;
    int32_t scriptIndex;
    char name[EnemyPlacement::NAME_BYTES];
    EnemyPlacement placement;
    uint32_t placementFlags;  // copy taken at binding (rider bits added by mounts)
    int32_t placementIndex;
    int32_t kind;    // placement parameter word 2
    int32_t status;  // 1 thinking, 7 dead
    int32_t finishRequest;
    uint8_t* script;       // the running AiScript record
    uint8_t* currentNode;  // null when the run ended
    ActorRecord* actor;
    int32_t health;
    int32_t nodeIndex;
    int32_t waypointIndex;
    int32_t counters[5];
    uint32_t timerMark;
    int16_t state;
    int16_t stateHistory[3];  // newest first
    int32_t historyDepth;
    uint8_t pickMemory[20];
    void* groupRecord;
    int16_t movementMode;  // 0..6
    int16_t travelSpeed;
    int16_t walkTarget[3];
    int32_t arrivalDistance;
    int32_t position[3];
    int32_t sequenceActive;
    int32_t sequenceEntry;
    int32_t sequencePosition;
    int32_t attackDelay;
    int32_t closeAttackDelay;
    int32_t dataPart;  // 0..3
};

constexpr int32_t BRAIN_THINKING = 1;
constexpr int32_t BRAIN_DEAD = 7;

// A counter of the scripts that returns to its pending value once its
// deadline (a GameClock value) has passed.
struct AiTimedCounter {
    int32_t value;
    int32_t pending;
    uint32_t deadline;  // 0: none
};

// The scripted warp: set up by the script, carried out in the next frame.
struct AiWarpState {
    int32_t source[3];
    int32_t halfSize;
    int32_t offset[3];
    int32_t placementIndex;  // the commanding brain's; -1 none
    int32_t pending;
    int32_t warpPoint[3];    // the hangar level's, for the explosion
};

extern AiBrain ai_Brains[AI_BRAINS];
extern ListHeader ai_FreeList;
extern ListHeader ai_ActiveLists[2];
// Which active list holds the brains of the current frame.
extern int32_t ai_ActiveIndex;
extern AiTimedCounter ai_TimedCounters[AI_TIMED_COUNTERS];
// The step of the scripts' frame counters (one per frame).
extern int32_t ai_TimerStep;
// The point the activation, the leash and the radar measure from.
extern int32_t ai_ReferencePoint[3];
extern int32_t ai_BrainsHandled;
// The tank's actor slot while the scripts offer it; -1 none.
extern int32_t ai_TankDriverSlot;
extern AiWarpState ai_Warp;
// By data set and part: the AI data read whole, and its bytes.
extern uint8_t* ai_DataSets[AI_DATA_SETS][AI_DATA_PARTS];
extern int32_t ai_DataSizes[AI_DATA_SETS][AI_DATA_PARTS];

// ---- placements --------------------------------------------------------------------
// Placement i of the level, empty outside the list.
EnemyPlacement ai_Placement(int32_t index);
int32_t ai_PlacementCount();

// ---- what others read of a brain (void*: the actor's brain field) -----------------
uint8_t* ai_BrainPlacement(const void* brain);
uint32_t ai_BrainPlacementFlags(const void* brain);
int32_t ai_BrainKind(const void* brain);
int32_t ai_BrainHealth(const void* brain);
const char* ai_BrainName(const void* brain);
int32_t ai_BrainScriptIndex(const void* brain);
int32_t ai_BrainDead(const void* brain);
void ai_BrainRequestFinish(void* brain);
int32_t ai_BrainFinishRequested(const void* brain);
// The point the brain walks to (x, y, z).
void ai_BrainWalkTarget(const void* brain, int32_t out[3]);

// ---- the controller ----------------------------------------------------------------
// The brain pool, the script flags and the placements reset (level start).
void ai_Init();
// Clears secret bits 0, 1 and 18..127 and the timed counters.
void ai_ResetScriptFlags();
// A free brain bound to the placement, registered; null when none is free.
AiBrain* ai_AllocBrain(EnemyPlacement placement);
// 1 when the placement's enemy was created and its brain is active.
int32_t ai_SpawnEnemy(EnemyPlacement placement, int32_t index, int32_t script);
void ai_ReleaseBrain(AiBrain* brain, int32_t killed);
// Once per frame of play: wakes placements, runs the brains' scripts.
void ai_Update();
// Releases every brain and resets the placements (restart).
void ai_ResetLevel();
void ai_WakePlacement(int32_t index);
// Wakes the placement that the floor block's trigger names.
void ai_WakeFromFloor(uint8_t* floorBlock);
// The finish request of every active brain of an enemy within the cube of
// half-size around the point.
void ai_FinishBrainsNear(const int32_t point[3], int32_t halfSize);
// The registry index by which the scripts reach a linked placement's brain.
int32_t ai_LinkedBrainId(int32_t placementIndex);
// The brain and the actor of the placement that the brain's link names.
AiBrain* ai_LinkedBrain(const AiBrain* brain, int32_t link);
ActorRecord* ai_LinkedActor(const AiBrain* brain, int32_t link);
// Every frame after the front end: carries out a pending warp.
void ai_LevelHooks();
void ai_PlacePlayersAtWarpPoint();
void ai_DrawRadar();
int32_t ai_ConsoleCommand(int32_t argc, char** argv, int32_t* ints, float* floats);
// Prints the enemies worth points; answers their sum and stores how many.
int32_t ai_PrintEnemyValues(int32_t* count);

// ---- AI data -----------------------------------------------------------------------
int32_t ai_LoadEnemyData(int32_t set, const char* name);
void* ai_GetEnemyDataPart(int32_t set, int32_t part);
int32_t ai_EnemyBaseType(ActorRecord* actor);
// The bytes of a loaded part that data points into (0: not a loaded part).
int32_t ai_DataSize(const uint8_t* data);
int32_t ai_RandomPick(const uint8_t* data, int32_t pair);
int32_t ai_SequenceElement(const uint8_t* data, int32_t pair, int32_t i);
int32_t ai_PickHitReaction(ActorRecord* actor);
// The saved settings the attacks and the block read (signed bytes).
int32_t ai_AttackDelaySetting();
int32_t ai_CloseAttackDelaySetting();
int32_t ai_BlockSetting();

// ---- targets, walking, attacks -----------------------------------------------------
int32_t ai_PickNearestPlayer(ActorRecord* actor, ActorRecord** target);
int32_t ai_PickFartherPlayer(ActorRecord* actor, ActorRecord** target, int32_t minimumDifference);
void ai_SelectTarget(ActorRecord* actor, int32_t selector);
int32_t ai_WalkPath(ActorRecord* actor, int32_t move, int32_t step, int32_t arrival);
int32_t ai_WalkToPoint(ActorRecord* actor, int32_t move, const int32_t point[3], int32_t arrival);
void ai_Approach(ActorRecord* actor, int32_t move, int32_t distance);
// The script's parameter words P0.. (close attack reads P2 and P3, the
// sequence P0 and P2).
void ai_ScriptCloseAttack(AiBrain* brain, const int32_t* params);
int32_t ai_ScriptAttackSequence(AiBrain* brain, const int32_t* params);
int32_t ai_BlockDecision(ActorRecord* actor);
// The uncalled pair: whether the actor is more than 1024 from its current
// waypoint, and a list element by position.
int32_t ai_OffPath(ActorRecord* actor);
int32_t ai_ListElement(const uint8_t* data, int32_t pair, int32_t position);

// Move n of the actor's table, null past what the (shifted) table holds.
MoveRecord* ai_Move(ActorRecord* actor, int32_t n);
// Move 0 started below the priority level.
void ai_Stop(ActorRecord* actor, int32_t level);

void ai_RunScript(AiBrain* brain);

// ---- enemy set-up and group attacks --------------------------------------------------
constexpr int AI_GROUP_RECORDS = 20;

// One attacker's entry in the frame's group attack (one per actor slot).
struct AiGroupRecord {
    AiGroupRecord* link;
    uint32_t refreshTime;  // GameClock after which the score is taken again
    ActorRecord* attacker;
    int16_t score;     // below 256 to be handled; lowest first
    int16_t position;  // the chosen attack position 0..3
    int32_t done;
};

extern AiGroupRecord ai_GroupRecords[AI_GROUP_RECORDS];
// The records of the attackers that joined this frame.
extern ListHeader ai_GroupList;
// Attackers handled this frame against player 0 and player 1.
extern int16_t ai_GroupHandled[2];
// The last attack chosen by each actor slot.
extern uint8_t ai_LastAttacks[AI_GROUP_RECORDS];
// Two attack positions beside each player, gliding toward their places.
extern int32_t ai_AttackPositions[4][3];
extern int32_t ai_AttackPositionsSet;

// The loader's set-up callback: size, weight, spheres, launch values, brain.
void ai_SetupEnemyType(ActorRecord* actor);
// Script opcode 770: a direct attack with P1, else joining the group attack.
int32_t ai_ScriptGroupAttack(AiBrain* brain, const int32_t* params);
// The slot's record, cleared; null outside the slots.
AiGroupRecord* ai_TakeGroupRecord(int32_t slot);
void ai_JoinGroupAttack(AiGroupRecord* record);
void ai_ClearGroupList();
// After the brains: positions, then the attackers' turns by score.
void ai_CoordinateGroupAttack();
void ai_GroupAttackBehaviour(AiGroupRecord* record);
// Uncalled: 1 when the value is one of the last attacks, else stored for the
// slot; and the whole group state cleared.
int32_t ai_PickNoRepeat(int32_t value, int32_t slot);
void ai_ResetGroupAttack();

// ---- the enemy brains of the behaviour table ---------------------------------------
// Level start, as the small-block heap is emptied: the brains forget the
// effect objects and the arrays they kept there.
void ai_ForgetBrainObjects();
int32_t ai_NullBrain(void* pads, ActorRecord* actor);
int32_t ai_RidingBeastBrain(void* pads, ActorRecord* actor);
int32_t ai_MercenaryBrain(void* pads, ActorRecord* actor);
int32_t ai_BossBrain(void* pads, ActorRecord* actor);
int32_t ai_CompanionBrain(void* pads, ActorRecord* actor);
int32_t ai_WormBrain(void* pads, ActorRecord* actor);
int32_t ai_RobotFighterBrain(void* pads, ActorRecord* actor);
int32_t ai_DesertBeastBrain(void* pads, ActorRecord* actor);
int32_t ai_LoaderRobotBrain(void* pads, ActorRecord* actor);
int32_t ai_TroopTransportBrain(void* pads, ActorRecord* actor);
int32_t ai_RespawnOnlyBrain(void* pads, ActorRecord* actor);
int32_t ai_GunTurretBrain(void* pads, ActorRecord* actor);
int32_t ai_PitCreatureBrain(void* pads, ActorRecord* actor);
// Prints the names of the actor's set force flags (the debug print shows
// nothing).
void ai_PrintForceFlags(const ActorRecord* actor);
// Set by the boss of level 5: its level shows the timer.
extern int32_t ai_BossTimerShown;
// Uncalled: the robot fighter's two-shot volley alone, the desert beast's
// clamp alone, one voice per firing zone, and the zones' debug circles.
void ai_FireTwinVolley(ActorRecord* actor);
void ai_ClampPlayersAtGate();
void ai_PlayZoneVoices(ActorRecord* actor, const char* voice);
void ai_DebugDrawZones(ActorRecord* actor);
