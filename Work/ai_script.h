// The AI script interpreter: each brain's level script, run once per frame.
#pragma once

#include <cstdint>

struct AiBrain;
struct ActorRecord;

// One script record of the level's "B3D_AI  " chunk, read in place. Every
// read is bounded by the record's length; the level walk refuses a chunk
// whose records do not hold their scripts, so no record here lies about it.
struct AiScriptNode {
    const uint8_t* bytes = nullptr;
    int16_t jumpTarget() const;
    int16_t onTrue() const;
    int16_t onFalse() const;
    uint16_t rawOpcode() const;
    bool inlineParam() const { return (rawOpcode() & 0x4000) != 0; }
    int32_t opcode() const { return inlineParam() ? (rawOpcode() & 0xfff) : rawOpcode(); }
    uint32_t word() const;  // the inline parameter or the parameter offset
};

struct AiScript {
    static constexpr uint32_t NODES = 32;  // the node array's offset
    static constexpr uint32_t NODE_BYTES = 12;

    uint8_t* bytes = nullptr;
    uint32_t length = 0;

    int32_t nodeCount() const;
    int32_t paramSlots() const;
    int32_t registryIndex() const;
    // The node slot at which the parameter words begin.
    int32_t paramSlot() const;
    bool valid(int32_t node) const { return node >= 0 && node < nodeCount(); }
    AiScriptNode node(int32_t i) const;
    int32_t nodeIndex(const uint8_t* node) const;
    // Parameter word `offset` of the area; 0 outside the record.
    int32_t param(uint32_t offset) const;
};

// The script of index i of the level, with its record's length: nodes past
// the record are missing and parameter words past it read 0.
AiScript ai_LevelScript(int32_t index);

int32_t ai_ScriptVarOp(int32_t value, int32_t op, int32_t n);
int32_t ai_CompareInt(int32_t a, int32_t code, int32_t b);
int32_t ai_CompareFloat(float a, int32_t code, float b);
int32_t ai_ScriptWalk(AiBrain* brain, int32_t mode, int32_t speed, int32_t distance);
int32_t ai_ScriptDistanceTest(AiBrain* brain, const int32_t* params);
void ai_ScriptMountTank(AiBrain* tank, int32_t player);
void ai_ScriptMountPlatform(AiBrain* platform, int32_t player);

// The most nodes (walk and case steps included) one run may visit.
constexpr int32_t AI_SCRIPT_BUDGET = 1024;

// What the camera reads of the scripts' holds: the point and the two hold
// times.
struct AiCameraHold {
    int32_t point[3];
    int32_t time[2];
};
extern AiCameraHold ai_CameraHold;
// Per player: 1 once boarded on the tank.
extern int32_t ai_PlayerMounted[2];
// Set on level 15 by placement 73's health command; placement 18's brain
// takes it as a push of state 13.
extern int32_t ai_StateRequest;
// The music cue's alternation of track 52.
extern int32_t ai_MusicAlternation;

// Later issues.
int32_t ai_ScriptGroupAttack(AiBrain* brain, const int32_t* params);
void front_ShowMessage(const char* text);
void level_BeamVolley();
