// Animation: the Huffman-coded pose streams of the animation sets and the
// 20 animation players that play queues of moves from them.
#pragma once

#include "heap.h"
#include "le.h"
#include "types.h"

#include <cstdint>

constexpr int ANIM_MAX_BONES = 32;
constexpr int ANIM_CHANNELS = ANIM_MAX_BONES + 1;
constexpr int ANIM_PLAYERS = 20;
constexpr int ANIM_QUEUE_ENTRIES = 8;
constexpr int ANIM_DIR_ENTRY_BYTES = 32;
constexpr int ANIM_MOVE_BYTES = 100;
constexpr int HUFF_TREE_NODES = 2048;
constexpr int HUFF_VALUES = 2048;
constexpr int HUFF_FAST_ENTRIES = 256;
// The highest playback speed (4.12, 256 times normal): a move's speed decay
// may be negative and raise the speed each update.
constexpr int32_t ANIM_MAX_SPEED = 1 << 20;

// One 100-byte move of a set's move table, kept as the file holds it.
struct MoveRecord {
    uint8_t bytes[ANIM_MOVE_BYTES];

    uint32_t flags() const { return le_U32(bytes); }
    void setFlags(uint32_t f) { le_Put32(bytes, f); }
    uint16_t moveNumber() const { return le_U16(bytes + 4); }
    uint16_t animNumber() const { return le_U16(bytes + 6); }
    uint8_t blendIn() const { return bytes[8]; }
    uint8_t blendInNext() const { return bytes[9]; }
    uint8_t startFrames() const { return bytes[10]; }
    uint8_t endMargin() const { return bytes[11]; }
    uint8_t blendOut() const { return bytes[12]; }
    uint8_t priority() const { return bytes[13]; }
    int8_t earlyWindow() const { return (int8_t)bytes[14]; }
    int8_t lateWindow() const { return (int8_t)bytes[15]; }
    int16_t speedA() const { return le_S16(bytes + 16); }
    int16_t turn() const { return le_S16(bytes + 18); }
    uint8_t fast() const { return bytes[24]; }
    const char* trigger(int n) const { return (const char*)bytes + 28 + 8 * n; }
    int8_t triggerDelay(int n) const { return (int8_t)bytes[44 + n]; }
    uint8_t effect() const { return bytes[46]; }
    int16_t playSpeed() const { return le_S16(bytes + 50); }
    int16_t speedDecay() const { return le_S16(bytes + 52); }
    int16_t speedB() const { return le_S16(bytes + 54); }
    int16_t speedLimit() const { return le_S16(bytes + 56); }
    int32_t behaviourSlot() const { return (int32_t)le_U32(bytes + 64); }

    // The bytes that control, combos and combat read, by their names there
    // (12, 24, 36 and 45 are the same bytes as blendOut, fast, trigger 1 and
    // its delay).
    void setPlayModes(uint8_t a, uint8_t b)
    {
        bytes[8] = a;
        bytes[9] = b;
    }
    uint8_t linkLength() const { return bytes[12]; }
    void setLinkLength(uint8_t v) { bytes[12] = v; }
    void clearWindows() { bytes[14] = bytes[15] = 0; }
    int16_t blendValue() const { return speedA(); }
    void setBlendValue(int16_t v)
    {
        bytes[16] = (uint8_t)v;
        bytes[17] = (uint8_t)((uint16_t)v >> 8);
    }
    int16_t backHitMarker() const { return turn(); }
    uint8_t damage() const { return bytes[24]; }
    uint8_t stunTime() const { return bytes[25]; }  // 512-tick units
    uint8_t reactionMove() const { return bytes[26]; }
    uint8_t comboIndex() const { return bytes[27]; }
    void setComboIndex(uint8_t v) { bytes[27] = v; }
    const char* soundName() const { return trigger(1); }  // 8 characters, not always ended
    uint8_t soundVolume() const { return bytes[45]; }
    uint8_t hitEffect() const { return bytes[46]; }
    int8_t shotType() const { return (int8_t)bytes[48]; }
    int16_t launchSpeed() const { return le_S16(bytes + 58); }
    int16_t launchAngle() const { return le_S16(bytes + 60); }
    void setBehaviourSlot(int32_t slot) { le_Put32(bytes + 64, (uint32_t)slot); }
};
static_assert(sizeof(MoveRecord) == ANIM_MOVE_BYTES, "MoveRecord is 100 bytes");

// Move flags.
enum : uint32_t {
    MOVE_BLEND_FROM_PREVIOUS = 0x1,
    MOVE_MARK = 0x2,
    MOVE_SWAP_SPEEDS = 0x8,
    MOVE_SHARED = 0x20,
    MOVE_PRIORITY_30 = 0x2000000,
    MOVE_HOLD = 0x4000000,
    MOVE_NO_BLEND = 0x10000000,
    MOVE_COPY_FLAG = 0x20000000,
    MOVE_LOOP = 0x80000000,
};

// One 32-byte entry of a set's animation directory.
struct AnimDirEntry {
    uint8_t bytes[ANIM_DIR_ENTRY_BYTES];

    uint32_t streamOffset() const { return le_U32(bytes); }
    int16_t startFrame() const { return le_S16(bytes + 4); }
    int16_t endFrame() const { return le_S16(bytes + 6); }
    int16_t boneCount() const { return le_S16(bytes + 8); }
    int16_t leadIn() const { return le_S16(bytes + 10); }
};
static_assert(sizeof(AnimDirEntry) == ANIM_DIR_ENTRY_BYTES, "AnimDirEntry is 32 bytes");

// One 32-bit node of the code tree ("huffman.tab"): the branch for bit 0 in
// the low half, for bit 1 in the high half. A branch with bit 15 set is a
// leaf holding the value in its low 15 bits; any other is a node index.
struct HuffNode {
    uint8_t bytes[4];

    uint16_t branch(uint32_t bit) const { return le_U16(bytes + (bit ? 2 : 0)); }
};
static_assert(sizeof(HuffNode) == 4, "HuffNode is 32 bits");

// One 8-byte entry of the fast table ("huffman.opt"), indexed by the next 8
// bits of the stream.
struct HuffFastEntry {
    uint8_t bytes[8];

    uint32_t a() const { return le_U32(bytes); }
    uint32_t b() const { return le_U32(bytes + 4); }
    bool longCode() const { return (a() & 0x80000000u) != 0; }
    // Long code: the tree node at which the walk goes on after 8 bits.
    uint32_t startNode() const { return b() & 0x7FFF; }
    // Short code: the run's first value, the values after it, the bits used.
    uint32_t firstValue() const { return a() & 0x7FFF; }
    int32_t runCount() const { return (int32_t)((a() >> 28) & 7); }
    int32_t codeLength() const
    {
        uint32_t m = (b() >> 28) & 7;
        return m == 7 ? 8 : (int32_t)(7 - m);
    }
};
static_assert(sizeof(HuffFastEntry) == 8, "HuffFastEntry is 8 bytes");

// Set header fields (offsets from the set's start, after the file's first 4
// bytes).
int32_t anim_SetBitDataOffset(const uint8_t* set);
int32_t anim_SetDirectoryOffset(const uint8_t* set);
int32_t anim_SetMoveTableOffset(const uint8_t* set);
uint16_t anim_SetBoneCount(const uint8_t* set);
int16_t anim_SetMoveCount(const uint8_t* set);

// Checks a loaded set of size bytes (offsets, counts, frames, bone counts,
// behaviour slots, streams inside the bit data) and records it for the
// readers; a bad set is refused (0) and no reader will decode it.
int32_t anim_RegisterSet(const uint8_t* set, int32_t size);
// Forgets every recorded set; a set in a pool is forgotten by itself once
// the pool is reset (the level start).
void anim_ForgetSets();

// Words are read byte by byte (little-endian), so that no pointer into the
// set needs to be aligned; words at or past the set's end read as 0.
struct AnimBitReader {
    int32_t runIndex;  // next value of a pending run in the value table
    int32_t runCount;
    const uint8_t* wordCursor;
    const uint8_t* dataBase;
    uint32_t reservoir;
    int32_t reservoirCount;
    uint32_t window;
    uint16_t moveCount;
    uint16_t boneCount;
    const AnimDirEntry* directory;
    const uint8_t* dataEnd;
};

struct AnimPose {
    FixedVec3 channels[ANIM_CHANNELS];
    FixedVec3 velocity[ANIM_CHANNELS];
    uint8_t flags[ANIM_MAX_BONES];
};

// The three table files, read once at start-up; tables that do not hold
// together (a node, value or start index outside its table, a tree walk
// that never ends) are refused and left empty.
void anim_LoadHuffmanTables();
// Checks the three tables as huff_SetTables would use them.
// fast: 256 entries of two 32-bit words; values: 2048 16-bit values;
// tree: 2048 32-bit nodes; all little-endian as the files hold them.
int32_t huff_CheckTables(const uint8_t* fast, const uint8_t* values, const uint8_t* tree);
// Turns every fast-table entry that the check would refuse into one that
// takes 8 bits and decodes 0; the rest stay as they are. Answers how many.
int32_t huff_RefuseBadEntries(uint8_t* fast, const uint8_t* tree);
void huff_SetTables(const uint8_t* fast, const uint8_t* values, const uint8_t* tree);
void huff_InitStream(AnimBitReader* reader, const uint8_t* set);
void huff_SeekFrame(AnimBitReader* reader, uint32_t byteOffset);
void huff_ConsumeBits(AnimBitReader* reader, int32_t n);
uint16_t huff_DecodeSymbol(AnimBitReader* reader);
void huff_ReadKeyFrame(AnimBitReader* reader, int32_t channels, FixedVec3* out);
void huff_ReadDeltaFrame(AnimBitReader* reader, int32_t channels, FixedVec3* out);
// Frame F of a stream of `channels` channels into the pose.
void anim_FrameStep(AnimBitReader* reader, AnimPose* pose, int32_t frame, int32_t channels);

// ---- Players -----------------------------------------------------------------

struct AnimQueueEntry {
    AnimQueueEntry* next;
    const AnimDirEntry* dir;
    uint16_t priority;
    int16_t speed;
    uint16_t blend;
    MoveRecord* move;
};

// Player flags.
enum : uint32_t {
    ANIM_FLAG_ENEMY = 0x1,
    ANIM_FLAG_MARK = 0x4,
    ANIM_FLAG_HELD = 0x8,
    ANIM_FLAG_STARTED = 0x20,
    ANIM_FLAG_BLENDING = 0x40,
    ANIM_FLAG_COPIED = 0x20000000,
};

struct AnimPlayer {
    ObjectRecord* object;
    uint32_t linkFlags;  // 0x20: inactive
    int32_t index;       // -1 when free
    char name[8];
    MoveRecord* moveTable;
    AnimPose* currentPose;
    AnimPose* previousPose;
    AnimBitReader readerA;
    AnimBitReader readerB;
    AnimPose poses[2];
    int32_t frame;        // 20.12
    int32_t accumulator;  // 20.12
    int32_t speed;        // 4.12
    ListHeader freeList;
    ListHeader queue;
    AnimQueueEntry* current;
    uint8_t blendLength;
    uint8_t blendCountdown;
    uint16_t startBonus;
    AnimPose blendPose;  // the cross-faded channels (velocity and flags unused)
    int16_t rootStep[3];
    FixedVec3 boneSteps[ANIM_MAX_BONES];
    int16_t* rootStepPtr;
    FixedVec3* boneStepsPtr;
    uint16_t bufferIndex;
    uint16_t priority;
    MoveRecord* currentMove;
    uint32_t flags;
    uint16_t triggerChannel[2];
    int32_t triggerDeadline[2];
};

extern AnimPlayer anim_Players[ANIM_PLAYERS];
extern AnimQueueEntry anim_QueueEntries[ANIM_PLAYERS * ANIM_QUEUE_ENTRIES];
extern const int32_t anim_BlendFactors[17];

void anim_InitPlayers(int32_t first);
AnimPlayer* anim_AttachPlayer(ObjectRecord* object, const uint8_t* set, void* other);
int32_t anim_Queue(AnimPlayer* p, MoveRecord* move, int32_t flush);
int32_t anim_NextQueued(AnimPlayer* p, int32_t ignored);
int32_t anim_Advance(AnimPlayer* p);
int32_t anim_BlendIn(AnimPlayer* p);
int32_t anim_CheckBlendOut(AnimPlayer* p, AnimQueueEntry* entry);
AnimPose* anim_DecodeFrames(AnimPlayer* p);
void anim_DecodeLeadIn(AnimPlayer* p, AnimBitReader* reader);
int32_t anim_ReturnToIdle(AnimPlayer* p);
void anim_StartSounds(ActorRecord* actor, AnimPlayer* p, int32_t n);
void anim_SoundTrigger(AnimPlayer* p, int32_t n);
void anim_UpdateAll();
void anim_ResetPlayer(int32_t n);
int32_t anim_ConsoleCommand(int32_t argc, char** argv, int32_t* ints, float* floats);

// Operations on an actor (through its object's animation player).
int32_t anim_Play(ActorRecord* actor, MoveRecord* move);
int32_t anim_QueueMove(ActorRecord* actor, MoveRecord* move);
int32_t anim_PlayIfPriorityAtLeast(ActorRecord* actor, MoveRecord* move);
int32_t anim_PlayIfPriorityAbove(ActorRecord* actor, MoveRecord* move);
int32_t anim_PlayIfBelowLevel(ActorRecord* actor, MoveRecord* move, int32_t level);
int32_t anim_PlayMoveEx(ActorRecord* actor, MoveRecord* move, int32_t queueOnly, int32_t force, int32_t mark);
void anim_FlushQueue(ActorRecord* actor);
void anim_LowerPriority(ActorRecord* actor, int32_t value);
uint32_t anim_GetPriority(ActorRecord* actor);
void anim_GetMoveFrames(ActorRecord* actor, MoveRecord* move, int32_t* start, int32_t* end);
int32_t anim_GetFrame(ActorRecord* actor);
int32_t anim_GetFramesPlayed(ActorRecord* actor);
int32_t anim_GetLength(ActorRecord* actor);
int32_t anim_InCancelWindow(ActorRecord* actor);
void anim_PlayMoveSound(ActorRecord* actor);

// The player of an actor (its object's link slot 3), or null.
AnimPlayer* anim_PlayerOf(ActorRecord* actor);
