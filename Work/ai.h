// The enemy AI: what the engine core uses of it.
#pragma once

#include <cstdint>

struct ActorRecord;

// One enemy placement brought to life.
struct AiEnemyRecord {
    uint8_t* placement;  // the level's "B3D_ENMY" record
    ActorRecord* actor;
    int32_t mode;        // 2, 3 or 4: the body mode
    int32_t dataPart;    // index of its AI data part
};

// What the actor table and the bodies read of an actor's brain. Until the
// brain pool exists the brain is the loader's AiEnemyRecord, read through
// its placement.
uint8_t* ai_BrainPlacement(const void* brain);
uint32_t ai_BrainPlacementFlags(const void* brain);
int32_t ai_BrainKind(const void* brain);  // placement parameter word 2
int32_t ai_BrainHealth(const void* brain);
const char* ai_BrainName(const void* brain);
int32_t ai_BrainScriptIndex(const void* brain);
void ai_BrainRequestFinish(void* brain);
// The point the brain walks to (x, y, z).
void ai_BrainWalkTarget(const void* brain, int32_t out[3]);
// The placement flags that let a player steer the actor (player 0, player 1)
// and ask for a mesh collider against that player's body.
constexpr uint32_t PLACEMENT_COLLIDE_PLAYER0 = 0x4000;
constexpr uint32_t PLACEMENT_COLLIDE_PLAYER1 = 0x8000;
constexpr uint32_t PLACEMENT_STEERED_BY_PLAYER0 = 0x4000000;
constexpr uint32_t PLACEMENT_STEERED_BY_PLAYER1 = 0x8000000;
// Wakes the placement that the floor polygon's trigger names.
void ai_WakeFromFloor(uint8_t* floorPolygon);

int32_t ai_ConsoleCommand(int32_t argc, char** argv, int32_t* ints, float* floats);

// The brain pool, the script flags and the placements reset (level start).
void ai_Init();
// Once per frame of play: wakes placements, runs the brains' scripts.
void ai_Update();
// Every frame after the front end: carries out a pending warp.
void ai_LevelHooks();

// The enemy brains of the behaviour table.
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
// The finish request of every active brain of an enemy within the cube of
// half-size around the point.
void ai_FinishBrainsNear(const int32_t point[3], int32_t halfSize);
// Releases every brain and resets the placements (restart).
void ai_ResetLevel();
// The group-attack counters of both players zeroed and the group list emptied.
void ai_ClearGroupList();
// The debug listing of the enemies worth points (one line per kind): their
// summed points, and the number of placements in *count.
int32_t ai_PrintEnemyValues(int32_t* count);
// The players put at the hangar's saved warp point.
void ai_PlacePlayersAtWarpPoint();
