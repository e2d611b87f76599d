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
// Releases every brain and resets the placements (restart).
void ai_ResetLevel();
