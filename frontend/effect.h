// The effects runtime: sprites, delayed spawners, rings, shot sprites, floor
// shadows and floating labels that live on the effect lists, move once per
// level frame and draw their quads. Everything comes from the small-block
// heap and goes back to it one record at a time; the level start empties the
// heap and the lists together.
#pragma once

#include "heap.h"
#include "types.h"

#include <cstdint>

struct EffectObject;
struct EffectQuad;
struct EffectRingRecord;
struct Projectile;

// Per-frame callback of an object; what it answers is not used.
typedef int32_t (*EffectBehaviour)(EffectObject* object);

// What objects and ring records share at their head: the list link and the
// index that tells them apart (-1 a ring record).
struct EffectNode {
    EffectNode* next;
    int32_t index;
};
constexpr int32_t EFFECT_RING_INDEX = -1;

// Object flags. Bits 16-31 carry the element flags, or, with
// EFFECT_FOLLOW_ZONE, the hit zone (bits 16-23) and actor slot (24-31).
constexpr uint32_t EFFECT_FINISHED = 0x1;
constexpr uint32_t EFFECT_FOLLOW_ZONE = 0x4;

// Quad flags; bits 16-31 carry the element flags.
constexpr uint32_t QUAD_FINISHED = 0x1;
constexpr uint32_t QUAD_SCREEN = 0x2;
constexpr uint32_t QUAD_WORLD = 0x4;
constexpr uint32_t QUAD_BILLBOARD = 0x8;
constexpr uint32_t QUAD_HIDDEN = 0x40;
constexpr uint32_t QUAD_TURNED = 0x100;   // billboard turned 112.5 degrees about y
constexpr uint32_t QUAD_FLAT = 0x200;     // billboard laid in the horizontal plane
constexpr uint32_t QUAD_COUNTER = 0x800;  // never drawn; finished when its counter is 0

// Ring record flags.
constexpr uint16_t RING_OWN_COLOUR = 0x20;  // the record's colour index, not the element's
constexpr uint16_t RING_GRADIENT = 0x80;    // untextured, one colour at both edges

struct EffectQuadVertex {
    float x, y, z;
    int16_t alpha;  // vertices 0-2: the brightness (0's is drawn); vertex 3: the roll angle
};

// Corners top-left, top-right, bottom-left, bottom-right: billboard offsets
// from the centre, world coordinates, or screen pixels in x and y.
struct EffectQuad {
    EffectQuad* next;
    uint32_t flags;
    MaterialHandle material;  // none: not drawn
    EffectQuadVertex vertices[4];
    FloatVector centre;       // a billboard's world centre
    int16_t colourIndex;      // into EffectColourTable; outside it means 0
    int16_t counter;          // a counter quad's count (the second corner's y is not used then)
};

struct EffectObject : EffectNode {
    // index: the definition number of a delayed spawner, else 0.
    EffectQuad* quad;
    FloatVector position;
    FloatVector velocity;      // a delayed spawner: the offset or jitter range
    FloatVector acceleration;
    int16_t angles[3];         // the first is the quad's roll
    int16_t angleSpeeds[3];
    const char* text;          // a floating text's label
    uint32_t colour;           // a floating text's or number's colour word
    EffectBehaviour behaviour; // none: finished at the next update
    int16_t age;
    int16_t delay;
    void* owner;               // owner record or followed point
    uint32_t expiry;           // a floating text's or number's end, in GameClock ticks
    uint32_t flags;
    int16_t scale, scaleRate, scaleAccel, scaleLimit;
    // A delayed spawner: its first delay, its repeat interval, -, its repeat count.
    int16_t alpha, alphaRate, alphaAccel, alphaLimit;
    int16_t kind;              // 3 sprites; a shadow's size; a floating number's value
    // The field that holds this object, cleared when the object is freed.
    EffectObject** holder;
};

struct EffectRingRecord : EffectNode {
    int16_t angles[3];
    uint16_t ringFlags;
    int32_t position[3];
    int32_t colourIndex;  // with RING_OWN_COLOUR
    int16_t brightness, brightnessSpeed;
    int16_t innerRadius, outerRadius, innerRadiusSpeed, outerRadiusSpeed;
    int16_t innerHeight, outerHeight, innerHeightSpeed, outerHeightSpeed;
    uint32_t spare;
    uint32_t expiry;         // GameClock ticks; 0 ends the ring
    const uint8_t* element;  // the ring element it came from
    // The field that holds this ring, cleared when the ring is freed.
    EffectRingRecord** holder;
};

// The ring record behind a spawn result, or null for anything else.
inline EffectRingRecord* effect_AsRing(EffectNode* n)
{
    return n && n->index == EFFECT_RING_INDEX ? static_cast<EffectRingRecord*>(n) : nullptr;
}
inline EffectObject* effect_AsObject(EffectNode* n)
{
    return n && n->index != EFFECT_RING_INDEX ? static_cast<EffectObject*>(n) : nullptr;
}

constexpr int32_t EFFECT_COLOURS = 32;
// 0x00RRGGBB.
extern const uint32_t EffectColourTable[EFFECT_COLOURS];

// The two object lists and the two quad lists, and which of each is current.
extern ListHeader EffectObjectLists[2];
extern ListHeader EffectQuadLists[2];
extern int32_t EffectObjectList;
extern int32_t EffectQuadList;

// One entry per element of the definition being spawned; every spawn clears
// it, nested ones too.
constexpr int32_t EFFECT_RESULTS = 16;
extern EffectNode* EffectSpawnResults[EFFECT_RESULTS];
// Published by a delayed spawner around its spawn.
extern int16_t EffectSpawnRotation[3];
extern int32_t EffectSpawnRotationOn;
// Shared by all streaks; x and z advance by 256 per streak.
extern int16_t EffectStreakAngles[3];

// ---- spawning ----------------------------------------------------------------

// Spawns count elements (at most 16) at the point with the extra velocity
// (or none) and answers the result table; none while paused or without
// elements.
EffectNode** effect_Spawn(const uint8_t* elements, int32_t count, const int32_t point[3], const int16_t* extraVelocity);
// At the hit zone of the actor (zone 0 when it lacks that one) with the
// zone's motion as the extra velocity; none when it has neither.
EffectNode** effect_SpawnAtNode(const uint8_t* elements, int32_t count, int32_t slot, int32_t zone);
// One ring, or a dome of 16; answers the first ring made.
EffectRingRecord* effect_SpawnRings(const uint8_t* element, const int32_t point[3]);
// Keeps the projectile's two crossed world quads at the point, oriented by
// the angles.
void effect_UpdateShotSprites(Projectile* projectile, const int32_t point[3], const int16_t angles[3]);
// Finishes the projectile's two objects and frees the projectile.
void effect_ReleaseShotSprites(Projectile* projectile);
// The floor shadow under actor slot: it becomes the actor's aura.
EffectObject* effect_SpawnActorAura(int32_t slot, int32_t size);
EffectObject* effect_SpawnFloatingText(const char* text, const int32_t point[3], const int16_t velocity[3],
                                       uint32_t colour);
EffectObject* effect_SpawnFloatingNumber(int32_t value, const int32_t point[3], const int16_t velocity[3],
                                         uint32_t colour, int32_t small);

// ---- objects and quads ---------------------------------------------------------

// A zeroed object (scale 4096), with a quad of these flags (alpha words 128)
// when they are not 0. None when the heap is full or effects are off.
EffectObject* effect_Alloc(uint32_t quadFlags);
EffectQuad* effect_AllocQuad();
// A zeroed ring record on the current object list.
EffectRingRecord* effect_AllocParticle();
void effect_PlaceQuad(EffectObject* object, float x, float y, float z);
// A screen-space quad over {x, y} to {x + width, y + height}; a new one
// when quad is none.
EffectQuad* effect_InitScreenQuad(EffectQuad* quad, int32_t material, int32_t x, int32_t y, int32_t width,
                                  int32_t height, int32_t colourIndex);
void effect_Move(EffectObject* object, float dx, float dy, float dz);
void effect_QuadTranslate(EffectObject* object, const int32_t point[3]);
// The owner record's first field becomes the object and holds it.
void effect_SetBehaviour(EffectObject* object, EffectObject** owner, EffectBehaviour behaviour);
void effect_Kill(EffectObject* object);
void effect_KillQuad(EffectQuad* quad);
void effect_HideQuad(EffectObject* object);
void effect_ShowQuad(EffectObject* object);
void effect_ResetLists();
// Behaviours, then the quads, once per level frame with the camera's view.
void effect_FrameUpdate(const TransformMatrix* view);
void effect_EditorHook(uint8_t* particleRecord);

// ---- behaviours ------------------------------------------------------------------

int32_t effect_SpriteBehaviour(EffectObject* object);
int32_t effect_DelayedSpawner(EffectObject* object);
int32_t effect_ShotSpriteBehaviour(EffectObject* object);
int32_t effect_ShadowBehaviour(EffectObject* object);
int32_t effect_FloatingTextBehaviour(EffectObject* object);
int32_t effect_FloatingNumberBehaviour(EffectObject* object);
int32_t effect_SmallNumberBehaviour(EffectObject* object);

// ---- routines nothing calls -----------------------------------------------------

EffectObject* effect_AddSpriteAtNode(int32_t slot, int32_t zone, int32_t material);
EffectObject* effect_AddSpriteAtPoint(const int32_t point[3], int32_t material, EffectObject** owner);
EffectQuad* effect_AddScreenQuadAtPoint(int32_t material, int32_t x, int32_t y);
EffectRingRecord* effect_SpawnDomeAt(const uint8_t* element, const int32_t* record);
void effect_MakeStreak(EffectQuad* quad, const int32_t point[3]);
EffectObject* effect_SpawnGroundSpark(int32_t* ownerPoint, int32_t halfSize);
EffectObject* effect_SpawnGroundMarker(int32_t* ownerPoint, int32_t material, int32_t halfSize);
void effect_StreakPoint(const int32_t point[3], const int32_t offset[3], int32_t out[3]);
void effect_RandomColour(EffectObject* object);
void effect_ReleaseProjectiles(Projectile** projectiles, int32_t n);
void effect_ResetQuadLists();
void effect_SpinStep(EffectObject* object);
void effect_FollowOwner(EffectObject* object);
int32_t effect_SpiralBehaviour(EffectObject* object);
void effect_QuadPass(const TransformMatrix* view);
void effect_SetRectCorners(EffectQuad* quad, float x0, float y0, float x1, float y1, float z);
void effect_PresetKind(EffectObject* object, int32_t kind);
void effect_VelocityFromYaw(EffectObject* object, int32_t speed, int32_t yaw);
void effect_SetColour(EffectObject* object, int32_t colourIndex, int16_t alpha);
void effect_SetCorner(EffectQuad* quad, int32_t corner, float x, float y, float z);
int32_t effect_ShrinkBehaviour(EffectObject* object);
int32_t effect_SpinningFlareBehaviour(EffectObject* object);
int32_t effect_HomingDecayBehaviour(EffectObject* object);
void effect_PlaceAtZone(EffectObject* object, int32_t slot, int32_t zone);
void* effect_AllocSpare(uint32_t bytes);
int32_t effect_RandomBelow(int32_t n);
int32_t effect_RandomFixed();
void effect_ClearProjectiles(Projectile* projectiles, int32_t n);
