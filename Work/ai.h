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
// Releases every brain and resets the placements (restart).
void ai_ResetLevel();
// The group-attack counters of both players zeroed and the group list emptied.
void ai_ClearGroupList();
