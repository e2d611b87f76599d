// Shared types of the game code: the console-era numeric types, vectors and
// the records that several subsystems pass between them. Records that belong
// to one module are declared in that module's header; here they are only
// named, so that every module can hold pointers to them.
#pragma once

#include <cstddef>
#include <cstdint>

// 4.12 fixed point: 4096 is 1.0; angles run 4096 units per turn.
typedef int32_t Fixed;
constexpr int32_t FIXED_ONE = 4096;
constexpr int32_t ANGLE_TURN = 4096;
// One world grid cell is 256 units.
constexpr int32_t GRID_CELL = 256;

struct FixedVec3 {
    int16_t x, y, z;
    int16_t pad;
};
static_assert(sizeof(FixedVec3) == 8, "FixedVec3 is four 16-bit words");

struct FixedVec3L {
    int32_t x, y, z;
};
static_assert(sizeof(FixedVec3L) == 12, "FixedVec3L is three 32-bit words");

struct FloatVector {
    float x, y, z;
};
static_assert(sizeof(FloatVector) == 12, "FloatVector is three floats");

// A 3 x 3 float rotation, row-major, then an integer translation.
struct TransformMatrix {
    float m[3][3];
    int32_t t[3];
};
static_assert(sizeof(TransformMatrix) == 48, "TransformMatrix is 48 bytes");

// Game ticks: 256 per frame of play, frozen while paused.
typedef uint32_t GameClockTicks;
constexpr uint32_t TICKS_PER_FRAME = 256;
// The 4.12 step of one frame at 60 Hz.
constexpr int32_t FrameDelta = 2048;

typedef uint8_t GameStateValue;  // 0 to 9
typedef uint8_t LevelIdValue;     // see the level numbering of the game
typedef uint16_t PadWord;         // console button layout, active high
typedef int32_t ResourceType;     // 0 to 31

// PadWord bits.
enum : uint16_t {
    PAD_L2 = 1u << 0,
    PAD_R2 = 1u << 1,
    PAD_L1 = 1u << 2,
    PAD_R1 = 1u << 3,
    PAD_TOP = 1u << 4,
    PAD_RIGHT_FACE = 1u << 5,
    PAD_BOTTOM = 1u << 6,
    PAD_LEFT_FACE = 1u << 7,
    PAD_SELECT = 1u << 8,
    PAD_UNUSED9 = 1u << 9,
    PAD_STICK_OUT = 1u << 10,
    PAD_START = 1u << 11,
    PAD_UP = 1u << 12,
    PAD_RIGHT = 1u << 13,
    PAD_DOWN = 1u << 14,
    PAD_LEFT = 1u << 15,
};

// Screen rectangle in back-buffer pixels; -1 anywhere in a scissor means none.
struct ScreenRect {
    int32_t left, top, right, bottom;
};

// Where positional sound listens from: the camera's eye and the 4.12 terms
// -sin and -cos of its heading, written by the camera as it places the eye.
struct SoundListenerRecord {
    int16_t x, y, z;
    int16_t pad;
    int32_t negSin, negCos;
};
extern SoundListenerRecord SoundListener;

// Records owned by their modules.
struct ActorRecord;
struct BodyRecord;
struct ObjectRecord;
struct ModelInstance;
struct AnimPlayer;
struct LevelRecord;
struct MoveRecord;
struct MaterialSlot;
struct CameraZone;
struct FloorHit;
struct StatRow;
struct GameRecord;
struct EffectObject;
typedef MaterialSlot* MaterialHandle;

// A move's behaviour: (pad pair or move record, actor) -> 0 go on, 1 done,
// -1 stop this frame.
typedef int32_t (*BehaviourFn)(void* arg, ActorRecord* actor);
constexpr int BEHAVIOUR_TABLE_SIZE = 50;
