/*
 * Turns packed effect definitions into live records, advances them once a pass and draws them.
 * effect_Spawn reads a definition's elements and makes sprite objects with quads, ring records, or
 * further spawns, at once or through an object that counts down. effect_FrameUpdate pops each
 * record from the current object list, runs it, and moves survivors to the other list before
 * flipping the index; the quads then go through the same exchange, so they are drawn after their
 * objects have placed them. Killing only sets flags, and the pass that next pops the record frees
 * it. Objects own no quad memory: the quad list does.
 */
#include "frontend/effect.h"

#include "actor.h"
#include "body.h"
#include "camera.h"
#include "collide.h"
#include "effects.h"
#include "frontend/front.h"
#include "game.h"
#include "heap.h"
#include "hitzone.h"
#include "level.h"
#include "host/dbgtext.h"
#include "host/save.h"
#include "host/texture.h"
#include "maths.h"
#include "matrix.h"
#include "shot.h"
#include "stub.h"
#include "wHook.h"

#include <algorithm>
#include <cstring>
#include <new>

// Entries are 0xRRGGBB with an empty top byte, so callers can OR an alpha into bits 24 to 31.
// Entry 0 doubles as the fallback for an index out of range.
const uint32_t EffectColourTable[EFFECT_COLOURS] = {
    0x30f838, 0xf82030, 0xe81890, 0xf008e8, 0x10f810, 0x88f810, 0xb8f800, 0x10f890,
    0xffffff, 0xe838a8, 0xb02020, 0x180050, 0x58b850, 0x68f8a0, 0xffffff, 0xffffff,
    0xffffff, 0xffffff, 0xffffff, 0xf00078, 0xe80000, 0x68e038, 0xf83870, 0xf89038,
    0xe0f838, 0xe00008, 0xf018f8, 0x30f8f8, 0x1000f8, 0xf838d0, 0x90f800, 0xe00080,
};

// The index picks the list that new records are appended to. It flips only at the end of a pass,
// so a record spawned by a behaviour lands on the list still being popped.
ListHeader EffectObjectLists[2];
ListHeader EffectQuadLists[2];
int32_t EffectObjectList = 0;
int32_t EffectQuadList = 0;
// Holds the results of the latest spawn only. effect_Spawn clears the whole array, so a caller
// must read its entries before anything else spawns.
EffectNode* EffectSpawnResults[EFFECT_RESULTS];
int16_t EffectSpawnRotation[3];
// effect_DelayedSpawner turns this on around its call of effect_Spawn and off afterwards; embeds
// spawned at once inside that call are rotated as well.
int32_t EffectSpawnRotationOn = 0;
int16_t EffectStreakAngles[3];

namespace {

// The lists of the spare records nobody allocates.
ListHeader g_spareLists[2];

// Definitions being spawned at once, outermost first: an immediate embed of
// one of them would never end.
constexpr int kChainMax = EFFECT_FILE_COUNT + 1;
// effect_Spawn pushes the address of its elements before the loop and pops it after, so the
// entries below g_chainDepth are the calls now under way.
const uint8_t* g_chain[kChainMax];
int g_chainDepth = 0;

// Set while the pass runs records spawned during that same pass. A spawner
// born then fires in that pass too, unless its definition can lead back to
// itself through embeds that fire at once: that one waits for the next pass,
// so the pass ends.
bool g_runningNewborns = false;

// Whether a spawner of this delay fires on its first run.
bool firesAtOnce(int16_t delay)
{
    // The subtraction wraps in 16 bits, which makes one comparison do the work. Delay 1 gives
    // 65535 and 0 gives 65534, both firing; 2 gives 0 and waits. Negative delays fire too, except
    // -32768, which gives 32766.
    return (uint16_t)(delay - 2) > 32766;
}

// Whether definition d reaches itself again through embeds that spawn at
// once or fire on their first run.
bool embedsItself(int32_t d)
{
    // Depth-first search with its own stack. A definition is marked as seen when pushed, so it is
    // pushed at most once and the stack cannot outgrow EFFECT_FILE_COUNT.
    bool seen[EFFECT_FILE_COUNT] = {};
    int32_t stack[EFFECT_FILE_COUNT];
    int32_t depth = 0;
    if (d < 0 || d >= EFFECT_FILE_COUNT)
        return false;
    stack[depth++] = d;
    seen[d] = true;
    while (depth > 0) {
        int32_t n = 0;
        const uint8_t* elements = filesys_EffectElements(stack[--depth], &n);
        // The same cap as in effect_Spawn, so the search follows just the elements that a spawn
        // would reach.
        for (int32_t i = 0; elements && i < std::min(n, (int32_t)EFFECT_MAX_ELEMENTS); i++) {
            const uint8_t* e = elements + i * EFFECT_ELEMENT_BYTES;
            if (effect_ElementKind(e) != EFFECT_EMBEDDED)
                continue;
            const EffectEmbedded m = effect_ReadEmbedded(e);
            // A delay of 2 or more cannot fire on its first run, so such an embed ends the chain
            // within a pass and is not followed.
            if (!firesAtOnce(m.delay))  // delay 0 spawns at once
                continue;
            // This has to come before the test of seen, because d itself was marked at the start
            // and would be skipped there.
            if (m.definition == d)
                return true;
            if (m.definition < EFFECT_FILE_COUNT && !seen[m.definition]) {
                seen[m.definition] = true;
                stack[depth++] = m.definition;
            }
        }
    }
    return false;
}

bool paused()
{
    return (game_Record.OptionBits & OPTION_PAUSED) != 0;
}

// Asked where objects and quads are allocated. effect_AllocParticle does not ask, so rings are
// still made with the switch set.
bool effectsOff()
{
    return (save_Options.effectSwitches & 1) != 0;
}

MaterialHandle material(int32_t i)
{
    // The unsigned comparison rejects negative indices as well. A null material is allowed on a
    // quad: drawQuad skips it.
    return (uint32_t)i < (uint32_t)EFFECT_MATERIAL_COUNT ? filesys_EffectMaterials[i] : nullptr;
}

uint32_t tableColour(int32_t i)
{
    return EffectColourTable[(uint32_t)i < (uint32_t)EFFECT_COLOURS ? i : 0];
}

// (a * FrameDelta) >> 12.
int16_t step(int16_t a)
{
    // Scales a per-frame rate by the frame's length, with 4096 as one whole step: a rate of 100 at
    // a FrameDelta of 2048 gives 50.
    return (int16_t)math_MulFixedShift(a, FrameDelta);
}

int16_t add16(int32_t a, int32_t b)
{
    return wrap_To16(wrap_Add32(a, b));
}

// A limit of 0 is none; a positive one is reached from below, a negative one
// from above its absolute value.
bool limitReached(int32_t value, int32_t limit)
{
    // With a limit of -32, a value sinking from 128 goes on until it is 32 or less; with a limit
    // of 32, a value rising from 0 stops at 32.
    return (limit > 0 && value >= limit) || (limit < 0 && value <= -limit);
}

void setAlphaWords(EffectQuad* q, int16_t a)
{
    // Vertex 3 is left out on purpose: its alpha word holds a billboard's rotation, which drawQuad
    // reads as an angle.
    for (int i = 0; i < 3; i++)
        q->vertices[i].alpha = a;
}

// Halves with integer division, so an odd size loses its last unit. The fallback stands in when
// there is no material to measure.
void halfSize(MaterialHandle m, int32_t fallback, int32_t* hw, int32_t* hh)
{
    *hw = m ? m->width / 2 : fallback;
    *hh = m ? m->height / 2 : fallback;
}

void freeObject(EffectObject* o)
{
    // The holder is cleared only if it still points at this object, since it may have been given
    // another one in the meantime. The quad is not freed here, because it is still linked in the
    // quad list.
    if (o->holder && *o->holder == o)
        *o->holder = nullptr;
    heap_Free(o);
}

void freeRing(EffectRingRecord* r)
{
    if (r->holder && *r->holder == r)
        *r->holder = nullptr;
    heap_Free(r);
}

EffectQuad* newQuad()
{
    // Heap memory is value-initialised by the placement new, so flags start at 0 and drawQuad
    // draws nothing until a caller sets one. Once appended, the quad belongs to the list and must
    // be freed by quadPass.
    void* m = heap_Alloc(sizeof(EffectQuad));
    if (!m)
        return nullptr;
    EffectQuad* q = new (m) EffectQuad{};
    list_Append(&EffectQuadLists[EffectQuadList], q);
    return q;
}

void setCorners(EffectQuad* q, const FloatVector c[4])
{
    // Only positions are written, so the alpha words and the rotation kept in vertex 3 survive.
    // Corner order is left and right of one edge, then left and right of the other, matching the
    // texture coordinates in drawPrimitive.
    for (int i = 0; i < 4; i++) {
        q->vertices[i].x = c[i].x;
        q->vertices[i].y = c[i].y;
        q->vertices[i].z = c[i].z;
    }
}

// Corners P, Q, P + (0, 8, 0), Q + (0, 48, 0), Q 1024 units from P in the
// direction of the shared streak angles, which turn on with every streak.
void streakCorners(EffectQuad* q, float px, float py, float pz)
{
    // The corners made from these angles are world positions, so the quad must carry QUAD_WORLD
    // and not QUAD_BILLBOARD, or sizeBillboard would overwrite them.
    EffectStreakAngles[0] = add16(EffectStreakAngles[0], 256);
    EffectStreakAngles[2] = add16(EffectStreakAngles[2], 256);
    const FixedVec3 a{EffectStreakAngles[0], EffectStreakAngles[1], EffectStreakAngles[2], 0};
    TransformMatrix m;
    math_MatrixFromAngles(&a, &m);
    const FloatVector axis{1024.0f, 0.0f, 0.0f};
    FloatVector d;
    math_RotateFloat(&m, &axis, &d);
    const FloatVector c[4] = {{px, py, pz},
                              {px + d.x, py + d.y, pz + d.z},
                              {px, py + 8.0f, pz},
                              {px + d.x, py + d.y + 48.0f, pz + d.z}};
    setCorners(q, c);
}

bool onChain(const uint8_t* elements)
{
    // Compares addresses, not contents, so two copies of one definition count as different.
    for (int i = 0; i < g_chainDepth; i++)
        if (g_chain[i] == elements)
            return true;
    return false;
}

// Answers false when the spawning of the definition stops here.
bool spawnSprite(int32_t i, const uint8_t* element, const int32_t point[3], const int16_t* extra,
                 const TransformMatrix* rotation)
{
    const EffectSprite s = effect_ReadSprite(element);
    // Checked before anything is allocated, so a bad material leaves no half-made object on the
    // lists.
    if (s.material > EFFECT_MATERIAL_LAST)
        return false;
    EffectObject* o = effect_Alloc(QUAD_BILLBOARD);
    if (!o)
        return false;
    EffectQuad* q = o->quad;
    q->material = filesys_EffectMaterials[s.material];
    // The material must be set first, since the half sizes of the quad are taken from it.
    effect_PlaceQuad(o, (float)wrap_Add32(point[0], s.offset[0]), (float)wrap_Add32(point[1], s.offset[1]),
                     (float)wrap_Add32(point[2], s.offset[2]));
    setAlphaWords(q, 128);
    o->kind = 3;
    o->age = 0;
    EffectSpawnResults[i] = o;
    o->behaviour = effect_SpriteBehaviour;
    o->delay = s.delay;
    o->velocity = {(float)s.velocity[0], (float)s.velocity[1], (float)s.velocity[2]};
    o->acceleration = {(float)s.acceleration[0], (float)s.acceleration[1], (float)s.acceleration[2]};
    // Rotation comes before the extra velocity, so only the definition's own motion is turned; the
    // extra motion stays in world axes. The element's offset is not rotated either.
    if (rotation) {
        float r[4];
        math_RotateFloatTo4(rotation, &o->velocity, r);
        o->velocity = {r[0], r[1], r[2]};
        math_RotateFloatTo4(rotation, &o->acceleration, r);
        o->acceleration = {r[0], r[1], r[2]};
    }
    if (extra) {
        o->velocity.x += (float)extra[0];
        o->velocity.y += (float)extra[1];
        o->velocity.z += (float)extra[2];
    }
    o->angles[0] = s.rotation;
    o->angleSpeeds[0] = s.rotationSpeed;
    // The start rotation is copied into the word drawQuad reads, where effect_SpriteBehaviour
    // refreshes it on later runs.
    q->vertices[3].alpha = s.rotation;
    o->alpha = s.brightness;
    o->alphaRate = s.brightnessRate;
    o->alphaAccel = s.brightnessAccel;
    o->alphaLimit = s.brightnessLimit;
    o->scale = s.scale;
    o->scaleRate = s.scaleRate;
    o->scaleAccel = s.scaleAccel;
    o->scaleLimit = s.scaleLimit;
    // The element's flags sit in the upper half of the object's flags, clear of the EFFECT_ bits
    // below. Tests of them therefore shift the SPRITE_ constant by 16.
    o->flags |= s.flags << 16;
    if (s.flags & SPRITE_ZZ90)
        q->flags = (q->flags | QUAD_FLAT) & ~0x80u;
    // The plain assignment drops QUAD_BILLBOARD and QUAD_FLAT, so the corners stay where the
    // streak puts them. The streak starts at the spawn point itself, without the element's offset.
    if (s.flags & SPRITE_SHRD) {
        q->flags = QUAD_WORLD;
        streakCorners(q, (float)point[0], (float)point[1], (float)point[2]);
    }
    q->colourIndex = s.colour;
    // Must follow the assignment of QUAD_WORLD above, which would wipe these bits.
    q->flags |= s.flags << 16;
    return true;
}

void spawnEmbedded(const uint8_t* element, const int32_t point[3], const int16_t* extra)
{
    const EffectEmbedded m = effect_ReadEmbedded(element);
    // A delay of 0 spawns inside the current call and passes the extra velocity on. The delayed
    // path below does not keep it.
    if (m.delay == 0) {
        int32_t n = 0;
        const uint8_t* d = filesys_EffectElements(m.definition, &n);
        // Without the chain test a definition that embeds itself, directly or through others,
        // would recurse without end.
        if (!d || onChain(d))
            return;
        const int32_t at[3] = {wrap_Add32(point[0], m.offset[0]), wrap_Add32(point[1], m.offset[1]),
                               wrap_Add32(point[2], m.offset[2])};
        effect_Spawn(d, n, at, extra);
        return;
    }
    // The object has no quad and reuses sprite fields as the spawner's state: velocity holds the
    // offset and is never added to the position, delay the countdown, alphaRate the interval and
    // alphaLimit the repeats left. effect_DelayedSpawner reads them in that sense.
    EffectObject* o = effect_Alloc(0);
    if (!o)
        return;
    o->position = {(float)point[0], (float)point[1], (float)point[2]};
    o->velocity = {(float)m.offset[0], (float)m.offset[1], (float)m.offset[2]};
    o->index = m.definition;
    o->delay = m.delay;
    o->alpha = m.delay;
    o->alphaRate = m.interval;
    o->alphaLimit = m.repeat;
    for (int k = 0; k < 3; k++)
        o->angles[k] = m.rotation[k];
    o->flags |= m.flags << 16;
    o->behaviour = effect_DelayedSpawner;
}

// Values and speeds are copied because they change, while accelerations, limits, material and
// colour are read again from the element on each pass. The element's bytes must therefore outlive
// the ring.
void fillRing(EffectRingRecord* r, const EffectRing& e, const uint8_t* element, const int32_t point[3],
              uint32_t expiry)
{
    for (int k = 0; k < 3; k++) {
        r->position[k] = point[k];
        r->angles[k] = e.angles[k];
    }
    r->brightness = e.brightness.value;
    r->brightnessSpeed = e.brightness.speed;
    r->innerRadius = e.innerRadius.value;
    r->innerRadiusSpeed = e.innerRadius.speed;
    r->outerRadius = e.outerRadius.value;
    r->outerRadiusSpeed = e.outerRadius.speed;
    r->innerHeight = e.innerHeight.value;
    r->innerHeightSpeed = e.innerHeight.speed;
    r->outerHeight = e.outerHeight.value;
    r->outerHeightSpeed = e.outerHeight.speed;
    r->expiry = expiry;
    r->element = element;
}

EffectRingRecord* spawnDome(const EffectRing& e, const uint8_t* element, const int32_t point[3])
{
    // Computed once, so all rings of the dome expire in the same pass.
    const uint32_t expiry = GameClock + e.life;
    EffectRingRecord* first = nullptr;
    for (int32_t i = 0; i < EFFECT_DOME_RINGS; i++) {
        EffectRingRecord* r = effect_AllocParticle();
        // A failed allocation costs only that ring; the dome goes on with the rest.
        if (!r)
            continue;
        fillRing(r, e, element, point, expiry);
        // Overrides the radii and heights that fillRing copied from the element, so the order of
        // the two matters. The speeds stay the same for each ring of the dome.
        const EffectDomeRing d = effect_DomeRing(e.innerRadius.value, i);
        r->innerRadius = d.innerRadius;
        r->outerRadius = d.outerRadius;
        r->innerHeight = d.innerHeight;
        r->outerHeight = d.outerHeight;
        // The dome starts dark and is lit by its brightness speed. That speed must be positive:
        // updateRing sets it to 0 whenever brightness is still 0 after a step, so acceleration
        // alone cannot light it.
        r->brightness = 0;
        if (!first)
            first = r;
    }
    return first;
}

// Draws the ring and moves it on; true once it has expired.
bool updateRing(EffectRingRecord* r)
{
    // Tested before drawing, so a ring with a life of 0 is never seen.
    if (GameClock >= r->expiry)
        return true;
    const EffectRing e = r->element ? effect_ReadRing(r->element) : EffectRing{};
    const int32_t ci = (r->ringFlags & RING_OWN_COLOUR) ? r->colourIndex : e.colour;
    // The shift keeps the low 8 bits of the brightness: 128 becomes alpha 128, while 300 would
    // become 44.
    const uint32_t colour = (uint32_t)(uint16_t)r->brightness << 24 | tableColour(ci);
    const FixedVec3 angles{r->angles[0], r->angles[1], r->angles[2], 0};
    // The gradient form takes no material, so it needs no range test. A ring whose material is out
    // of range is not drawn but still ages and expires.
    if (r->ringFlags & RING_GRADIENT)
        effect_DrawGradientRing(r->position, &angles, r->innerRadius, r->outerRadius, r->innerHeight,
                                r->outerHeight, colour, colour);
    else if (e.material <= EFFECT_MATERIAL_LAST)
        effect_DrawRing(r->position, &angles, r->innerRadius, r->outerRadius, r->innerHeight, r->outerHeight,
                        colour, e.ratio, e.material, e.mode, 0);
    r->angles[1] = add16(r->angles[1], e.spin);

    // Each value moves by its old speed, and then the speed by its acceleration: radius 100, speed
    // 10 and acceleration 2 give 110, then 122.
    r->innerRadius = add16(r->innerRadius, r->innerRadiusSpeed);
    r->outerRadius = add16(r->outerRadius, r->outerRadiusSpeed);
    r->innerRadiusSpeed = add16(r->innerRadiusSpeed, e.innerRadius.accel);
    r->outerRadiusSpeed = add16(r->outerRadiusSpeed, e.outerRadius.accel);
    r->brightness = add16(r->brightness, r->brightnessSpeed);
    r->brightnessSpeed = add16(r->brightnessSpeed, e.brightness.accel);
    r->innerHeight = add16(r->innerHeight, r->innerHeightSpeed);
    r->outerHeight = add16(r->outerHeight, r->outerHeightSpeed);
    r->innerHeightSpeed = add16(r->innerHeightSpeed, e.innerHeight.accel);
    r->outerHeightSpeed = add16(r->outerHeightSpeed, e.outerHeight.accel);

    // Past its maximum the value is clamped. With the bounce flag it then runs back at the
    // definition's starting speed, not at the speed it had reached; without the flag it stays
    // clamped while its speed is positive.
    if (effect_TrackHasMax(e.brightness) && r->brightness > e.brightness.max) {
        r->brightness = e.brightness.max;
        if (e.flags & RING_BOUNCE_BRIGHTNESS)
            r->brightnessSpeed = (int16_t)-e.brightness.speed;
    }
    // Stopping the speed as well keeps the ring dark until it expires, since the next step adds 0
    // before the speed can change.
    if (r->brightness <= 0) {
        r->brightness = 0;
        r->brightnessSpeed = 0;
    }
    if (effect_TrackHasMax(e.innerRadius) && r->innerRadius > e.innerRadius.max) {
        r->innerRadius = e.innerRadius.max;
        if (e.flags & RING_BOUNCE_INNER)
            r->innerRadiusSpeed = (int16_t)-e.innerRadius.speed;
    }
    if (effect_TrackHasMax(e.outerRadius) && r->outerRadius > e.outerRadius.max) {
        r->outerRadius = e.outerRadius.max;
        if (e.flags & RING_BOUNCE_OUTER)
            r->outerRadiusSpeed = (int16_t)-e.outerRadius.speed;
    }
    // The inner radius has a floor where it comes to rest. The outer radius and the heights have
    // none.
    if (r->innerRadius <= 0) {
        r->innerRadius = 0;
        r->innerRadiusSpeed = 0;
    }
    if (effect_TrackHasMax(e.innerHeight) && r->innerHeight > e.innerHeight.max)
        r->innerHeight = e.innerHeight.max;
    if (effect_TrackHasMax(e.outerHeight) && r->outerHeight > e.outerHeight.max)
        r->outerHeight = e.outerHeight.max;
    return false;
}

// Half sizes and mirroring of a billboard from the object's scale and
// flags; its centre follows the object.
void sizeBillboard(EffectObject* o, EffectQuad* q)
{
    int32_t hw, hh;
    halfSize(q->material, 64, &hw, &hh);
    // A scale of 1024 is the material's own size and 4096 four times that. A material 64 wide has
    // hw 32, so scale 4096 gives a half width of 128. The product is formed in 64 bits before the
    // division.
    int32_t w = (int32_t)((int64_t)hw * o->scale * 4 / 4096);
    int32_t h = (int32_t)((int64_t)hh * o->scale * 4 / 4096);
    const bool odd = FrameParity == 1;
    // A negative half size swaps the corners while the texture coordinates stay put, which mirrors
    // the picture. This flag alternates between the two axes by frame parity; the next two mirror
    // one axis on odd frames only, so combined flags can cancel out.
    if (o->flags & (SPRITE_FLPA << 16)) {
        if (odd)
            w = -w;
        else
            h = -h;
    }
    if ((o->flags & (SPRITE_FLPB << 16)) && odd)
        w = -w;
    if ((o->flags & (SPRITE_FLPC << 16)) && odd)
        h = -h;
    const float fw = (float)w, fh = (float)h;
    // Billboard corners are relative to the centre, unlike those of world quads. Whatever
    // effect_Move or effect_PlaceQuad did to them is replaced here on each pass.
    const FloatVector c[4] = {{-fw, -fh, 0.0f}, {fw, -fh, 0.0f}, {-fw, fh, 0.0f}, {fw, fh, 0.0f}};
    setCorners(q, c);
    q->centre = o->position;
}

void drawPrimitive(MaterialHandle m, const FloatVector v[4], uint32_t colour)
{
    // The points arrive already in view space, so the 55 units taken off z shift the quad along
    // the view axis whichever way it faces.
    static const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    host_BeginPrimitive(4, m);
    for (int i = 0; i < 4; i++)
        host_SetVertex(i, v[i].x, v[i].y, v[i].z - 55.0f, colour, uv[i][0], uv[i][1]);
    host_EndPrimitive3D();
}

void cornersOf(const EffectQuad* q, float out[16])
{
    for (int i = 0; i < 4; i++) {
        out[4 * i] = q->vertices[i].x;
        out[4 * i + 1] = q->vertices[i].y;
        out[4 * i + 2] = q->vertices[i].z;
        out[4 * i + 3] = 0.0f;
    }
}

void drawQuad(const EffectQuad* q, const TransformMatrix* view)
{
    MaterialHandle m = q->material;
    if (!m)
        return;
    // One alpha serves the whole quad, taken from vertex 0 and cut to 8 bits: the -1 from
    // effect_InitScreenQuad becomes 255.
    const uint32_t colour = (uint32_t)(uint16_t)q->vertices[0].alpha << 24 | tableColour(q->colourIndex);
    const EffectQuadVertex* v = q->vertices;
    // The kinds are tested in a fixed order, so a quad with several of these flags is drawn as the
    // first that matches. Code that turns a quad into a world quad must clear QUAD_SCREEN.
    if (q->flags & QUAD_SCREEN) {
        const ScreenRect dst{math_TruncF(std::min(v[0].x, v[1].x)), math_TruncF(std::min(v[0].y, v[2].y)),
                             math_TruncF(std::max(v[0].x, v[1].x)), math_TruncF(std::max(v[0].y, v[2].y))};
        ScreenRect src{0, 0, m->width, m->height};
        // The target rectangle is already sorted, so mirroring has to be carried over to the
        // source rectangle.
        if (v[0].x > v[1].x)
            std::swap(src.left, src.right);
        if (v[0].y > v[2].y)
            std::swap(src.top, src.bottom);
        // The sprite queue takes red in the low byte.
        const uint32_t abgr = (colour & 0xff00ff00u) | (colour >> 16 & 0xffu) | (colour & 0xffu) << 16;
        host_DrawMaterialRect(m, &dst, &src, abgr, 0.001f);
    } else if (q->flags & QUAD_WORLD) {
        float in[16];
        cornersOf(q, in);
        FloatVector out[4];
        math_XformFloat4Points(view, in, out, 4);
        drawPrimitive(m, out, colour);
    } else if (q->flags & QUAD_BILLBOARD) {
        const int32_t a = (q->flags & QUAD_FLAT) ? 1024 - camera_State.pitch : 0;
        const int32_t b = (q->flags & QUAD_TURNED) ? 1280 : 0;
        // Vertex 3's alpha word is the turn about Z.
        const int32_t c = v[3].alpha;
        TransformMatrix r, ry, rx;
        math_RotationZ(&r, (float)c);
        math_RotationY(&ry, (float)b);
        math_RotationX(&rx, (float)a);
        math_MulMatrixInPlace(&r, &ry);
        math_MulMatrixInPlace(&r, &rx);
        FloatVector centre;
        // Only the centre goes through the view. The corners are turned by r alone, which keeps
        // the quad facing the camera; r then takes the view-space centre as its translation.
        math_RotateFloat(view, &q->centre, &centre);
        r.t[0] = wrap_Add32(math_TruncF(centre.x), view->t[0]);
        r.t[1] = wrap_Add32(math_TruncF(centre.y), view->t[1]);
        r.t[2] = wrap_Add32(math_TruncF(centre.z), view->t[2]);
        float in[16];
        cornersOf(q, in);
        FloatVector out[4];
        math_XformFloat4Points(&r, in, out, 4);
        drawPrimitive(m, out, colour);
    }
}

void quadPass(const TransformMatrix* view)
{
    ListHeader* current = &EffectQuadLists[EffectQuadList];
    ListHeader* other = &EffectQuadLists[EffectQuadList ^ 1];
    // The target list must start out empty. Survivors are appended to it in order, so the drawing
    // order holds from frame to frame.
    list_Init(other);
    while (EffectQuad* q = (EffectQuad*)list_PopFront(current)) {
        // Tested before drawing, so a quad killed during the object pass of the same frame is
        // freed without being shown again.
        if (q->flags & QUAD_FINISHED) {
            heap_Free(q);
            continue;
        }
        // A counter quad is not drawn. Its counter is only read here; at 0 the quad is marked and
        // then freed by the next pass.
        if (q->flags & QUAD_COUNTER) {
            if (q->counter == 0)
                q->flags |= QUAD_FINISHED;
        } else if (!(q->flags & QUAD_HIDDEN)) {
            drawQuad(q, view);
        }
        list_Append(other, q);
    }
    EffectQuadList ^= 1;
}

void addVelocity(EffectObject* o)
{
    // Moves the position only, not the quad's corners; the callers are text labels, which have no
    // quad.
    o->position.x += o->velocity.x;
    o->position.y += o->velocity.y;
    o->position.z += o->velocity.z;
}

// Square of half size d around (x, z) at height y.
void squareAround(EffectQuad* q, float x, float y, float z, float d)
{
    const FloatVector c[4] = {{x - d, y, z + d}, {x + d, y, z + d}, {x - d, y, z - d}, {x + d, y, z - d}};
    setCorners(q, c);
}

int32_t markerBehaviour(EffectObject* o)
{
    // The owner is read as three consecutive integers x, y, z, and must stay valid as long as the
    // object lives. The quad is laid at the probed ground height.
    const int32_t* p = (const int32_t*)o->owner;
    if (!p || !o->quad)
        return 0;
    const int32_t g = collide_GroundProbe(p, nullptr, nullptr, 0);
    stub_DebugHook();
    squareAround(o->quad, (float)p[0], (float)g, (float)p[2], (float)o->kind);
    return 0;
}

int32_t groundSparkBehaviour(EffectObject* o)
{
    // Uses the owner's own height, where markerBehaviour probes for the ground.
    const int32_t* p = (const int32_t*)o->owner;
    if (p && o->quad)
        squareAround(o->quad, (float)p[0], (float)p[1], (float)p[2], (float)o->kind);
    return 0;
}

int32_t numberBehaviour(EffectObject* o, bool small)
{
    // Returning here also skips the label, so numbers are not drawn during a pause.
    if (paused())
        return 0;
    const int32_t remaining = (int32_t)(o->expiry - GameClock);
    if (remaining <= 0) {
        effect_Kill(o);
        return 0;
    }
    // A number lives 32768 clock units, so k falls from 64 to 0. At 64 the alpha is 255 with no
    // added scale; at 32 the alpha is 127 and the scale has grown by 0.125, so the number swells
    // as it fades.
    const int32_t k = remaining / 512;
    // For k of 0 the formula gives -1, which shifted up would be fully opaque; the floor of 0
    // makes the last 512 units invisible instead.
    const uint32_t colour = (uint32_t)std::max(0, 4 * k - 1) << 24 | o->colour;
    const float scale = (float)(64 - k) / 256.0f + (small ? 0.8f : 1.5f);
    const FloatVector& p = o->position;
    if (o->kind < 0 && !small)
        dbgtext_WorldLabel(p.x, p.y, p.z, scale, colour, "%d", o->kind);
    else
        dbgtext_WorldLabel(p.x, p.y, p.z, scale, colour, "+%d", o->kind);
    addVelocity(o);
    return 0;
}

EffectObject* floatingObject(const int32_t point[3], const int16_t velocity[3], uint32_t colour, int32_t spread,
                             float lift, uint32_t life)
{
    EffectObject* o = effect_Alloc(0);
    if (!o)
        return nullptr;
    // Spread is a divisor and must not be 0. For 16, remainders of 0 to 15 give offsets of -8 to
    // 7.
    const int32_t dx = math_Rand() % spread - spread / 2;
    const int32_t dz = math_Rand() % spread - spread / 2;
    o->position = {(float)wrap_Add32(point[0], dx), (float)point[1] + lift, (float)wrap_Add32(point[2], dz)};
    if (velocity)
        o->velocity = {(float)velocity[0], (float)velocity[1], (float)velocity[2]};
    o->colour = colour;
    o->expiry = GameClock + life;
    return o;
}

EffectObject* shotSprite(int32_t m)
{
    // An index out of range still gives an object, but one with a null material that is never
    // drawn.
    EffectObject* o = effect_Alloc(QUAD_BILLBOARD);
    if (!o)
        return nullptr;
    o->quad->material = material(m);
    o->scale = 4096;
    o->alpha = 128;
    o->kind = 3;
    o->behaviour = effect_ShotSpriteBehaviour;
    return o;
}

} // namespace

// ---- objects and quads -----------------------------------------------------------

EffectObject* effect_Alloc(uint32_t quadFlags)
{
    // Answers null with effects switched off or the heap full, so callers must test the result.
    if (effectsOff())
        return nullptr;
    EffectQuad* q = nullptr;
    // Passing 0 asks for an object without a quad, as the spawners and text labels do.
    if (quadFlags) {
        q = newQuad();
        if (!q)
            return nullptr;
        q->flags = quadFlags;
        setAlphaWords(q, 128);
    }
    void* m = heap_Alloc(sizeof(EffectObject));
    if (!m) {
        // The quad is already linked in its list, so it cannot be freed directly. Marking it lets
        // the next quad pass unlink and free it.
        if (q)
            q->flags |= QUAD_FINISHED;
        return nullptr;
    }
    EffectObject* o = new (m) EffectObject{};
    o->quad = q;
    o->scale = 4096;
    list_Append(&EffectObjectLists[EffectObjectList], o);
    return o;
}

EffectQuad* effect_AllocQuad()
{
    return effectsOff() ? nullptr : newQuad();
}

EffectRingRecord* effect_AllocParticle()
{
    void* m = heap_Alloc(sizeof(EffectRingRecord));
    if (!m)
        return nullptr;
    EffectRingRecord* r = new (m) EffectRingRecord{};
    // Rings share the object lists, and effect_FrameUpdate has to tell the two apart before it
    // touches any field, so the mark is set before the ring is appended.
    r->index = EFFECT_RING_INDEX;
    list_Append(&EffectObjectLists[EffectObjectList], r);
    return r;
}

void effect_PlaceQuad(EffectObject* o, float x, float y, float z)
{
    // Nothing is placed during a pause, not even the position. Otherwise the quad is rebuilt
    // around the point at the material's own size, ignoring the scale; without a material it
    // collapses to a point.
    if (!o || paused())
        return;
    o->position = {x, y, z};
    if (EffectQuad* q = o->quad) {
        int32_t hw, hh;
        halfSize(q->material, 0, &hw, &hh);
        const float w = (float)hw, h = (float)hh;
        const FloatVector c[4] = {{x - w, y - h, z}, {x + w, y - h, z}, {x - w, y + h, z}, {x + w, y + h, z}};
        setCorners(q, c);
    }
}

EffectQuad* effect_InitScreenQuad(EffectQuad* q, int32_t m, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t colourIndex)
{
    // A caller's quad is reused and a null one is replaced by a new one, so the result must be
    // used instead of the argument. The other flags of a reused quad are kept.
    if (!q && !(q = effect_AllocQuad()))
        return nullptr;
    q->flags |= QUAD_SCREEN;
    q->material = material(m);
    const float x0 = (float)x, y0 = (float)y, x1 = (float)wrap_Add32(x, width), y1 = (float)wrap_Add32(y, height);
    const FloatVector c[4] = {{x0, y0, 0.0f}, {x1, y0, 0.0f}, {x0, y1, 0.0f}, {x1, y1, 0.0f}};
    setCorners(q, c);
    setAlphaWords(q, -1);
    q->colourIndex = (int16_t)colourIndex;
    return q;
}

void effect_Move(EffectObject* o, float dx, float dy, float dz)
{
    if (!o || paused())
        return;
    // The position and the corners move together, because world quads are drawn from their corners
    // and billboards from the position.
    o->position.x += dx;
    o->position.y += dy;
    o->position.z += dz;
    if (EffectQuad* q = o->quad)
        for (EffectQuadVertex& v : q->vertices) {
            if (dx != 0.0f)
                v.x += dx;
            if (dy != 0.0f)
                v.y += dy;
            if (dz != 0.0f)
                v.z += dz;
        }
}

void effect_QuadTranslate(EffectObject* o, const int32_t p[3])
{
    if (!o || !o->quad || paused())
        return;
    // Shifts the corners alone. The object's position stays, so a billboard loses the shift when
    // it is next sized.
    for (EffectQuadVertex& v : o->quad->vertices) {
        v.x += (float)p[0];
        v.y += (float)p[1];
        v.z += (float)p[2];
    }
}

void effect_SetBehaviour(EffectObject* o, EffectObject** owner, EffectBehaviour behaviour)
{
    if (!o)
        return;
    // The address serves as owner and as holder: the object is stored there now, and freeObject
    // nulls it when the object goes. Behaviours that read the owner as three coordinates must not
    // be combined with this.
    if (owner)
        *owner = o;
    o->owner = owner;
    o->holder = owner;
    o->behaviour = behaviour;
}

void effect_Kill(EffectObject* o)
{
    if (!o)
        return;
    // Only marks the object and its quad, so a behaviour may go on using both until it returns.
    o->flags |= EFFECT_FINISHED;
    effect_KillQuad(o->quad);
}

void effect_KillQuad(EffectQuad* q)
{
    // A quad without flags is left alone, so one fresh from effect_AllocQuad has to be given a
    // kind before it can be killed.
    if (q && q->flags != 0)
        q->flags |= QUAD_FINISHED;
}

void effect_HideQuad(EffectObject* o)
{
    if (o && o->quad)
        o->quad->flags |= QUAD_HIDDEN;
}

void effect_ShowQuad(EffectObject* o)
{
    if (o && o->quad)
        o->quad->flags &= ~QUAD_HIDDEN;
}

void effect_ResetLists()
{
    // Empties the lists without freeing the records or clearing their holders, so pointers kept
    // elsewhere are not updated.
    for (int i = 0; i < 2; i++) {
        list_Init(&EffectObjectLists[i]);
        list_Init(&EffectQuadLists[i]);
        list_Init(&g_spareLists[i]);
    }
    EffectObjectList = 0;
    EffectQuadList = 0;
}

void effect_FrameUpdate(const TransformMatrix* view)
{
    if (!view)
        view = &ViewRegisters;
    gte_SetRotMatrix(view);
    gte_SetTransMatrix(view);
    ListHeader* current = &EffectObjectLists[EffectObjectList];
    ListHeader* other = &EffectObjectLists[EffectObjectList ^ 1];
    list_Init(other);
    // Behaviours that spawn append to the current list: those run this pass.
    void* last = current->tail;
    // The tail noted before the loop is the last record from before this pass. What is popped
    // after it was spawned during the pass.
    g_runningNewborns = last == nullptr;
    while (void* n = list_PopFront(current)) {
        // Noted before the record can be freed. The destructor runs on each way out of the
        // iteration, including the continues, so the flag comes on right after the last old record
        // has been handled.
        const bool wasLast = n == last;
        struct MarkNewborns {
            bool on;
            ~MarkNewborns()
            {
                if (on)
                    g_runningNewborns = true;
            }
        } mark{wasLast};
        // A pointer that is misaligned or outside the heap is dropped: not run, not freed and not
        // carried over.
        if ((uintptr_t)n % 4 != 0 || !heap_Contains(n))
            continue;
        EffectNode* node = (EffectNode*)n;
        if (EffectRingRecord* r = effect_AsRing(node)) {
            if (updateRing(r))
                freeRing(r);
            else
                list_Append(other, r);
            continue;
        }
        EffectObject* o = static_cast<EffectObject*>(node);
        // Clearing a behaviour is thus enough to end an object, as effect_ReleaseShotSprites does.
        if (o->behaviour)
            o->behaviour(o);
        else
            effect_Kill(o);
        // Tested after the behaviour, so an object killed in its own run is freed in this pass and
        // never resized.
        if (o->flags & EFFECT_FINISHED) {
            freeObject(o);
            continue;
        }
        // The upper half of the flags holds the zone in bits 16 to 23 and the slot in bits 24 to
        // 31, as packed by effect_AddSpriteAtNode.
        if (o->flags & EFFECT_FOLLOW_ZONE) {
            const uint32_t slot = o->flags >> 24, zone = o->flags >> 16 & 0xff;
            if (slot < (uint32_t)ACTOR_SLOTS && actor_Slots[slot].slot >= 0)
                if (const int32_t* p = hitzone_GetPosition((int32_t)slot, (int32_t)zone))
                    o->position = {(float)p[0], (float)p[1], (float)p[2]};
            // The mask clears bit 2 and the whole upper half. The packed slot and zone share those
            // bits with the sprite flags, and sizeBillboard below would read them as mirroring.
            o->flags &= 0xfffb;
        }
        // Done after the behaviour, so the corners use this frame's scale and position when
        // quadPass draws them.
        if (o->quad && (o->quad->flags & QUAD_BILLBOARD))
            sizeBillboard(o, o->quad);
        list_Append(other, o);
    }
    g_runningNewborns = false;
    // Records spawned between passes now join the survivors.
    EffectObjectList ^= 1;
    quadPass(view);
}

void effect_EditorHook(uint8_t*) {}
void effect_Nop(const char*, int32_t) {}

// ---- spawning --------------------------------------------------------------------

EffectNode** effect_Spawn(const uint8_t* elements, int32_t count, const int32_t point[3], const int16_t* extra)
{
    if (paused())
        return nullptr;
    // Cleared before the test of elements, so a null definition also wipes the earlier results.
    // During a pause they are left as they were.
    std::memset(EffectSpawnResults, 0, sizeof EffectSpawnResults);
    TransformMatrix rotation;
    const bool rotate = EffectSpawnRotationOn != 0;
    if (rotate) {
        const FixedVec3 a{EffectSpawnRotation[0], EffectSpawnRotation[1], EffectSpawnRotation[2], 0};
        math_MatrixFromAngles(&a, &rotation);
    }
    if (!elements)
        return nullptr;
    count = std::min(count, (int32_t)EFFECT_MAX_ELEMENTS);
    if (g_chainDepth >= kChainMax)
        return EffectSpawnResults;
    g_chain[g_chainDepth++] = elements;
    for (int32_t i = 0; i < count; i++) {
        const uint8_t* e = elements + i * EFFECT_ELEMENT_BYTES;
        // A ring that fails leaves a null entry and the loop goes on, but a sprite that fails ends
        // the definition. An embedded element stores no entry of its own, and unknown kinds are
        // passed over.
        const uint8_t kind = effect_ElementKind(e);
        if (kind == EFFECT_RING)
            EffectSpawnResults[i] = effect_SpawnRings(e, point);
        else if (kind == EFFECT_EMBEDDED)
            spawnEmbedded(e, point, extra);
        else if (kind == EFFECT_SPRITE && !spawnSprite(i, e, point, extra, rotate ? &rotation : nullptr))
            break;
    }
    // The loop is left by break and never by return, so each push is matched by this pop.
    g_chainDepth--;
    return EffectSpawnResults;
}

EffectNode** effect_SpawnAtNode(const uint8_t* elements, int32_t count, int32_t slot, int32_t zone)
{
    const int32_t* p = hitzone_GetPosition(slot, zone);
    if (!p)
        return nullptr;
    // The zone's motion becomes the extra velocity of the sprites; zone 0 of the same slot is the
    // substitute when the zone has none.
    const int16_t* motion = hitzone_GetParams(slot, zone);
    if (!motion)
        motion = hitzone_GetParams(slot, 0);
    return effect_Spawn(elements, count, p, motion);
}

EffectRingRecord* effect_SpawnRings(const uint8_t* element, const int32_t point[3])
{
    if (!element)
        return nullptr;
    const EffectRing e = effect_ReadRing(element);
    // A dome answers with the first ring it made. The others can be reached only through the list.
    if (e.flags & RING_DOME)
        return spawnDome(e, element, point);
    EffectRingRecord* r = effect_AllocParticle();
    if (r)
        fillRing(r, e, element, point, GameClock + e.life);
    return r;
}

void effect_UpdateShotSprites(Projectile* p, const int32_t point[3], const int16_t angles[3])
{
    if (!p || (uint16_t)p->type >= (uint16_t)PROJECTILE_RECORDS)
        return;
    const uint8_t* t = filesys_ProjectileTable + p->type * PROJECTILE_RECORD_BYTES;
    float a = t[2], b = t[3];
    // The byte is signed in the table (-1 none): anything outside 0..49 makes nothing.
    const uint8_t m = t[9];
    if (m > EFFECT_MATERIAL_LAST)
        return;
    if (a == 0.0f && b == 0.0f)
        a = b = 1.0f;
    // The two sprites are made on first use. The holder is the projectile's own field, so when a
    // sprite dies of age the field becomes null and the next call makes a new one.
    EffectObject** slots[2] = {&p->effectA, &p->effectB};
    for (int k = 0; k < 2; k++) {
        EffectObject*& s = *slots[k];
        if (!s && (s = shotSprite(m)))
            s->holder = slots[k];
        if (!s || !s->quad)
            continue;
        EffectQuad* q = s->quad;
        // shotSprite makes billboards. Without this change sizeBillboard would replace the corners
        // set below.
        q->flags = (q->flags & ~(QUAD_SCREEN | QUAD_BILLBOARD)) | QUAD_WORLD;
        s->angles[0] = angles[0];
        // The second plane is turned a further 1024 about Y, so the two cross each other.
        s->angles[1] = add16(angles[1], k ? 1024 : 0);
        s->angles[2] = angles[2];
        TransformMatrix r;
        util_IdentityMatrix(&r);
        math_RotateMatrixZ(s->angles[2], &r);
        math_RotateMatrixX(s->angles[0], &r);
        math_RotateMatrixY(s->angles[1], &r);
        // Each plane starts at the point and runs back along local z: a of 40 and b of 10 give 10
        // above and below the axis and 40 in length. Rotation comes first and the point is added
        // afterwards.
        const FloatVector c[4] = {{0, b, 0}, {0, b, -a}, {0, -b, 0}, {0, -b, -a}};
        FloatVector w[4];
        for (int i = 0; i < 4; i++) {
            math_RotateFloat(&r, &c[i], &w[i]);
            w[i] = {w[i].x + (float)point[0], w[i].y + (float)point[1], w[i].z + (float)point[2]};
        }
        setCorners(q, w);
    }
}

void effect_ReleaseShotSprites(Projectile* p)
{
    // Also frees the projectile itself at the end, so the caller must not use p afterwards.
    if (!p)
        return;
    // The objects outlive the record by a pass: they must not reach it again.
    for (EffectObject* s : {p->effectA, p->effectB})
        if (s) {
            s->holder = nullptr;
            s->owner = nullptr;
            s->behaviour = nullptr;
            effect_Kill(s);
        }
    p->effectA = p->effectB = nullptr;
    shot_Free(p);
}

EffectObject* effect_SpawnActorAura(int32_t slot, int32_t size)
{
    if ((uint32_t)slot >= (uint32_t)ACTOR_SLOTS)
        return nullptr;
    EffectObject* o = effect_Alloc(0x400000u | QUAD_WORLD);
    if (!o)
        return nullptr;
    o->quad->material = filesys_EffectMaterials[32];
    o->quad->colourIndex = 8;
    setAlphaWords(o->quad, 64);
    // The behaviour reads x and the two integers after it as the body's position, so the object
    // follows the body without further calls.
    o->owner = &body_Table[slot].positionInt.x;
    o->kind = (int16_t)size;
    o->behaviour = effect_ShadowBehaviour;
    // The field itself is not written here. freeObject clears it only if it holds this object by
    // then.
    o->holder = &actor_Slots[slot].aura;
    return o;
}

EffectObject* effect_SpawnFloatingText(const char* text, const int32_t point[3], const int16_t velocity[3],
                                       uint32_t colour)
{
    EffectObject* o = floatingObject(point, velocity, colour, 16, 16.0f, 8192);
    if (o) {
        // Only the pointer is kept, so the text must stay valid until the label has expired.
        o->text = text;
        o->behaviour = effect_FloatingTextBehaviour;
    }
    return o;
}

EffectObject* effect_SpawnFloatingNumber(int32_t value, const int32_t point[3], const int16_t velocity[3],
                                         uint32_t colour, int32_t small)
{
    // The life of 0x8000 fits the fade in numberBehaviour, which expects to start at 64 steps of
    // 512.
    EffectObject* o = floatingObject(point, velocity, colour, 8, 8.0f, 0x8000);
    if (o) {
        o->kind = wrap_To16(value);
        o->behaviour = small ? effect_SmallNumberBehaviour : effect_FloatingNumberBehaviour;
    }
    return o;
}

// ---- behaviours ------------------------------------------------------------------

int32_t effect_SpriteBehaviour(EffectObject* o)
{
    if (paused())
        return 0;
    EffectQuad* q = o->quad;
    o->age = add16(o->age, 1);
    // The age includes runs spent waiting, so a sprite ends on its 301st run at the latest,
    // whatever its limits say.
    if (o->age > 300)
        effect_Kill(o);
    // A negative delay counts up with the sprite hidden and frozen. A positive one, handled
    // further down, hides it too but lets it turn and move meanwhile.
    if (o->delay < 0) {
        o->delay = add16(o->delay, 1);
        effect_HideQuad(o);
        return 0;
    }
    for (int k = 0; k < 3; k++)
        o->angles[k] = add16(o->angles[k], o->angleSpeeds[k]);
    if (q)
        q->vertices[3].alpha = o->angles[0];
    const float f = (float)FrameDelta / 4096.0f;
    o->velocity.x += o->acceleration.x * f;
    o->velocity.y += o->acceleration.y * f;
    o->velocity.z += o->acceleration.z * f;
    effect_Move(o, o->velocity.x * f * f, o->velocity.y * f * f, o->velocity.z * f * f);
    if (o->delay > 0) {
        o->delay = add16(o->delay, -1);
        effect_HideQuad(o);
        return 0;
    }
    effect_ShowQuad(o);
    o->scale = add16(o->scale, step(o->scaleRate));
    o->scaleRate = add16(o->scaleRate, step(o->scaleAccel));
    // The scale is tested after its step, and killing does not return: the rest of the run still
    // works on the object, which is freed once the behaviour is done.
    if (limitReached(o->scale, o->scaleLimit))
        effect_Kill(o);
    // A definition with brightness 0 does not fade at all: the quad keeps the 128 given at the
    // spawn, and the alpha limit is not tested.
    if (o->alpha == 0)
        return 0;
    if (q) {
        // On odd frames a flickering sprite is blanked and its fade stands still, so it fades over
        // twice as many frames.
        if ((o->flags & (SPRITE_FLIK << 16)) && FrameParity == 1) {
            setAlphaWords(q, 0);
        } else {
            setAlphaWords(q, o->alpha);
            o->alpha = add16(o->alpha, step(o->alphaRate));
            o->alphaRate = add16(o->alphaRate, step(o->alphaAccel));
        }
    }
    if (limitReached(o->alpha, o->alphaLimit))
        effect_Kill(o);
    return 0;
}

int32_t effect_DelayedSpawner(EffectObject* o)
{
    if (paused())
        return 0;
    const int16_t c = o->delay;
    // Must come before the countdown: the delay stays as it is, and the spawner fires in the next
    // pass, when it is no longer a newborn.
    if (g_runningNewborns && firesAtOnce(c) && embedsItself(o->index))
        return 0;
    o->delay = add16(c, -1);
    // Decides on the value from before the countdown: a delay of 3 waits at 3 and at 2 and fires
    // on the third run.
    if (!firesAtOnce(c))
        return 0;
    const float offset[3] = {o->velocity.x, o->velocity.y, o->velocity.z};
    const float position[3] = {o->position.x, o->position.y, o->position.z};
    int32_t at[3];
    for (int k = 0; k < 3; k++) {
        float d = offset[k];
        // Spreads the spawn evenly about the position: for an offset of 100, a random value of 0
        // gives -50 and 32767 gives 50.
        if (o->flags & (EMBED_RNDP << 16))
            d = (float)math_Rand() * offset[k] / 32767.0f - offset[k] / 2.0f;
        at[k] = wrap_Add32(math_TruncF(position[k]), math_TruncF(d));
    }
    // EMBED_FLSH names a hook that does nothing.
    if (o->flags & (EMBED_SHAK << 16))
        camera_Shake(6);
    // Handed over through globals, since effect_Spawn takes no rotation argument. The switch goes
    // off straight after, or later spawns would be turned as well.
    if (o->angles[0] || o->angles[1] || o->angles[2]) {
        std::memcpy(EffectSpawnRotation, o->angles, sizeof EffectSpawnRotation);
        EffectSpawnRotationOn = 1;
    }
    int32_t n = 0;
    const uint8_t* d = filesys_EffectElements(o->index, &n);
    effect_Spawn(d, n, at, nullptr);
    EffectSpawnRotationOn = 0;
    // The count is of repeats after the first firing: 2 spawns three times, with alphaRate as the
    // delay between them. There is no quad to kill, so setting the flag is enough.
    if (o->alphaLimit != 0) {
        o->delay = o->alphaRate;
        o->alphaLimit = add16(o->alphaLimit, -1);
    } else {
        o->flags |= EFFECT_FINISHED;
    }
    return 0;
}

int32_t effect_ShotSpriteBehaviour(EffectObject* o)
{
    if (paused())
        return 0;
    o->age = add16(o->age, 1);
    // Ends on the 91st run. Projectile sprites are then made afresh by effect_UpdateShotSprites
    // while the projectile lives.
    if (o->age > 90) {
        effect_Kill(o);
        return 0;
    }
    o->velocity.x -= o->acceleration.x;
    o->velocity.y -= o->acceleration.y;
    o->velocity.z -= o->acceleration.z;
    effect_Move(o, o->velocity.x, o->velocity.y, o->velocity.z);
    // Hides the quad while the delay runs and shows it in the run that reaches 0. An object that
    // starts at 0 is left as it is.
    if (o->delay > 0) {
        o->delay = add16(o->delay, -1);
        if (o->delay == 0)
            effect_ShowQuad(o);
        else
            effect_HideQuad(o);
    }
    return 0;
}

int32_t effect_ShadowBehaviour(EffectObject* o)
{
    const int32_t* p = (const int32_t*)o->owner;
    if (!p || !o->quad)
        return 0;
    const int32_t g = collide_GroundProbe(p, nullptr, nullptr, 0);
    stub_DebugHook();
    // The square shrinks by 1 for each 16 units the body is above the probed height: kind 100 at
    // 320 units gives 80. The clamp keeps it between 24 and 256.
    const int32_t d = std::clamp(o->kind + wrap_Sub32(p[1], g) / -16, 24, 256);
    squareAround(o->quad, (float)p[0], (float)g, (float)p[2], (float)d);
    return 0;
}

int32_t effect_FloatingTextBehaviour(EffectObject* o)
{
    const FloatVector& p = o->position;
    dbgtext_WorldLabel(p.x, p.y, p.z, 1.5f, o->colour, "%s", o->text ? o->text : "");
    addVelocity(o);
    // Tested after drawing, so the label is also shown in the run that ends it.
    if (GameClock > o->expiry)
        effect_Kill(o);
    return 0;
}

int32_t effect_FloatingNumberBehaviour(EffectObject* o)
{
    return numberBehaviour(o, false);
}

int32_t effect_SmallNumberBehaviour(EffectObject* o)
{
    return numberBehaviour(o, true);
}

// ---- routines nothing calls -------------------------------------------------------

EffectObject* effect_AddSpriteAtNode(int32_t slot, int32_t zone, int32_t m)
{
    EffectObject* o = shotSprite(m);
    if (!o)
        return nullptr;
    o->flags |= EFFECT_FOLLOW_ZONE | (uint32_t)(zone & 0xff) << 16 | (uint32_t)(slot & 0xff) << 24;
    host_Printf("ADD SPRITE AT NODE %d of PLAYER %d\n", (int)zone, (int)slot);
    return o;
}

EffectObject* effect_AddSpriteAtPoint(const int32_t point[3], int32_t m, EffectObject** owner)
{
    EffectObject* o = shotSprite(m);
    if (!o)
        return nullptr;
    // Needs the material that shotSprite has set, since the corners are sized from it.
    effect_PlaceQuad(o, (float)point[0], (float)point[1], (float)point[2]);
    effect_SetBehaviour(o, owner, effect_ShotSpriteBehaviour);
    return o;
}

EffectQuad* effect_AddScreenQuadAtPoint(int32_t m, int32_t x, int32_t y)
{
    int32_t hw, hh;
    halfSize(material(m), 64, &hw, &hh);
    // Passing twice the half size keeps the quad centred on the point: a width of 65 is drawn 64
    // wide.
    return effect_InitScreenQuad(nullptr, m, x - hw, y - hh, 2 * hw, 2 * hh, 0);
}

EffectRingRecord* effect_SpawnDomeAt(const uint8_t* element, const int32_t* record)
{
    return element && record ? spawnDome(effect_ReadRing(element), element, record) : nullptr;
}

void effect_MakeStreak(EffectQuad* q, const int32_t point[3])
{
    if (!q)
        return;
    // Both flags must go: drawQuad tests QUAD_SCREEN first, and QUAD_BILLBOARD would have the
    // corners rewritten on each pass.
    q->flags = (q->flags & ~(QUAD_SCREEN | QUAD_BILLBOARD)) | QUAD_WORLD;
    streakCorners(q, (float)point[0], (float)point[1], (float)point[2]);
}

EffectObject* effect_SpawnGroundSpark(int32_t* ownerPoint, int32_t halfSize)
{
    EffectObject* o = effect_Alloc(QUAD_WORLD);
    if (!o)
        return nullptr;
    o->quad->material = filesys_EffectMaterials[4];
    o->owner = ownerPoint;
    o->kind = wrap_To16(halfSize);
    o->behaviour = groundSparkBehaviour;
    return o;
}

EffectObject* effect_SpawnGroundMarker(int32_t* ownerPoint, int32_t m, int32_t halfSize)
{
    EffectObject* o = effect_Alloc(0x8000u | QUAD_WORLD);
    if (!o)
        return nullptr;
    o->quad->material = material(m);
    o->owner = ownerPoint;
    o->kind = wrap_To16(halfSize);
    o->behaviour = markerBehaviour;
    return o;
}

void effect_StreakPoint(const int32_t point[3], const int32_t offset[3], int32_t out[3])
{
    // Advances the same angles as streakCorners, so a call here also changes the direction of the
    // next streak.
    EffectStreakAngles[0] = add16(EffectStreakAngles[0], 256);
    EffectStreakAngles[2] = add16(EffectStreakAngles[2], 256);
    const FixedVec3 a{EffectStreakAngles[0], EffectStreakAngles[1], EffectStreakAngles[2], 0};
    TransformMatrix m;
    math_MatrixFromAngles(&a, &m);
    const FixedVec3L p{point[0], point[1], point[2]};
    FixedVec3L r;
    math_RotateInt(&m, &p, &r);
    out[0] = wrap_Add32(r.x, offset[0]);
    out[1] = wrap_Add32(r.y, offset[1]);
    out[2] = wrap_Add32(r.z, offset[2]);
}

void effect_RandomColour(EffectObject* o)
{
    if (!o || !o->quad)
        return;
    // Sets alpha words, not colours; of these, drawQuad reads only vertex 0. Vertex 3 is skipped
    // because it holds the rotation.
    o->quad->vertices[0].alpha = (int16_t)(math_Rand() % 128);
    o->quad->vertices[1].alpha = (int16_t)(math_Rand() % 128);
    o->quad->vertices[2].alpha = (int16_t)(128 + math_Rand() % 128);
}

void effect_ReleaseProjectiles(Projectile** projectiles, int32_t n)
{
    // The projectiles are freed but the array's pointers are not cleared, so the caller must not
    // use them again. Null entries are accepted.
    for (int32_t i = 0; projectiles && i < n; i++)
        effect_ReleaseShotSprites(projectiles[i]);
}

void effect_ResetQuadLists()
{
    list_Init(&EffectQuadLists[0]);
    list_Init(&EffectQuadLists[1]);
}

void effect_SpinStep(EffectObject* o)
{
    // The mask brings the sum into 0 to ANGLE_TURN - 1, also from below: -1 becomes the highest
    // angle. It relies on ANGLE_TURN being a power of two.
    for (int k = 0; k < 3; k++)
        o->angles[k] = (int16_t)(((int32_t)o->angles[k] + o->angleSpeeds[k]) & (ANGLE_TURN - 1));
}

void effect_FollowOwner(EffectObject* o)
{
    if (const int32_t* p = (const int32_t*)o->owner)
        o->position = {(float)p[0], (float)p[1], (float)p[2]};
}

// The counter (delay) grows by 32 a frame; the radius (kind word) shrinks
// with what is left of 1,792.
int32_t effect_SpiralBehaviour(EffectObject* o)
{
    const int32_t* p = (const int32_t*)o->owner;
    o->delay = add16(o->delay, 32);
    if (!p || o->delay > 1792) {
        effect_Kill(o);
        return 0;
    }
    o->angles[1] = add16(o->angles[1], 256);
    // Kind 100 gives a radius of 98 at a delay of 32, 50 at 896 and 0 at 1792; the run after that
    // kills the object.
    const int32_t r = o->kind * (1792 - o->delay) / 1792;
    const float x = (float)p[0] + (float)(math_Sin(o->angles[1]) * r / 4096);
    const float z = (float)p[2] + (float)(math_Cos(o->angles[1]) * r / 4096);
    // Moves by the difference to the wanted point, so the quad's corners come along with the
    // position.
    effect_Move(o, x - o->position.x, (float)p[1] - o->position.y, z - o->position.z);
    return 0;
}

void effect_QuadPass(const TransformMatrix* view)
{
    // This is more than a redraw: it also frees finished quads and flips the quad list.
    quadPass(view ? view : &ViewRegisters);
}

void effect_SetRectCorners(EffectQuad* q, float x0, float y0, float x1, float y1, float z)
{
    const FloatVector c[4] = {{x0, y0, z}, {x1, y0, z}, {x0, y1, z}, {x1, y1, z}};
    setCorners(q, c);
}

void effect_PresetKind(EffectObject* o, int32_t kind)
{
    // Through sizeBillboard the default of 4096 means four times the material's size, 1024 its own
    // size and 16384 sixteen times. Kind 12 is stored as -1.
    o->age = 128;
    o->scale = 4096;
    o->kind = (int16_t)kind;
    if (kind == 8)
        o->scale = 1024;
    if (kind == 10) {
        o->age = 32;
        o->scale = 16384;
    }
    if (kind == 12)
        o->kind = -1;
}

void effect_VelocityFromYaw(EffectObject* o, int32_t speed, int32_t yaw)
{
    o->velocity = {(float)math_MulFixed(math_Sin(yaw), speed), 0.0f, (float)math_MulFixed(math_Cos(yaw), speed)};
}

void effect_SetColour(EffectObject* o, int32_t colourIndex, int16_t alpha)
{
    if (!o || !o->quad)
        return;
    o->quad->colourIndex = (int16_t)colourIndex;
    setAlphaWords(o->quad, alpha);
}

void effect_SetCorner(EffectQuad* q, int32_t corner, float x, float y, float z)
{
    // Keeps the corner's alpha word, which for corner 3 is the rotation. The unsigned test also
    // turns away negative corners.
    if (q && (uint32_t)corner < 4)
        q->vertices[corner] = {x, y, z, q->vertices[corner].alpha};
}

int32_t effect_ShrinkBehaviour(EffectObject* o)
{
    o->velocity.x -= o->acceleration.x;
    o->velocity.y -= o->acceleration.y;
    o->velocity.z -= o->acceleration.z;
    effect_Move(o, o->velocity.x, o->velocity.y, o->velocity.z);
    if (o->quad)
        setAlphaWords(o->quad, 255);
    // The scale grows here. From 4096 it reaches 6141 after five runs, and the sixth passes 6144
    // and kills the object.
    o->scale = add16(o->scale, 409);
    if (o->scale >= 6144)
        effect_Kill(o);
    return 0;
}

int32_t effect_SpinningFlareBehaviour(EffectObject* o)
{
    effect_Move(o, o->velocity.x, o->velocity.y, o->velocity.z);
    o->angles[0] = add16(o->angles[0], 24);
    o->angles[2] = add16(o->angles[2], 36);
    if (o->quad)
        o->quad->vertices[3].alpha = o->angles[0];
    // From a scale of 4096 the object lasts 205 runs.
    o->scale = add16(o->scale, -20);
    if (o->scale <= 0)
        effect_Kill(o);
    return 0;
}

int32_t effect_HomingDecayBehaviour(EffectObject* o)
{
    o->scale = add16(o->scale, -327);
    o->delay = add16(o->delay, -16);
    if (const int32_t* p = (const int32_t*)o->owner) {
        float d[3] = {0, 0, 0};
        const float at[3] = {o->position.x, o->position.y, o->position.z};
        // Moves at most 32 units per axis and run, and by the exact remainder when closer, so it
        // does not overshoot its owner.
        for (int k = 0; k < 3; k++)
            d[k] = std::clamp((float)p[k] - at[k], -32.0f, 32.0f);
        effect_Move(o, d[0], d[1], d[2]);
    }
    // From a scale of 4096 the twelfth run falls below 409. The delay must start above 16, or the
    // first run already ends the object.
    if (o->delay <= 0 || o->scale < 409)
        effect_Kill(o);
    return 0;
}

void effect_PlaceAtZone(EffectObject* o, int32_t slot, int32_t zone)
{
    if (const int32_t* p = hitzone_GetPosition(slot, zone))
        effect_PlaceQuad(o, (float)p[0], (float)p[1], (float)p[2]);
}

void* effect_AllocSpare(uint32_t bytes)
{
    // Even a request for 0 bytes gets room for a pointer, so the record can be linked into the
    // spare list.
    const uint32_t size = std::max<uint32_t>(bytes, sizeof(void*));
    void* m = heap_Alloc(size);
    if (!m)
        return nullptr;
    std::memset(m, 0, size);
    return list_Append(&g_spareLists[0], m);
}

int32_t effect_RandomBelow(int32_t n)
{
    // Answers 0 for n of 0 or less, which also avoids a remainder by zero.
    return n > 0 ? math_Rand() % n : 0;
}

int32_t effect_RandomFixed()
{
    return math_Rand() % FIXED_ONE;
}

void effect_ClearProjectiles(Projectile* projectiles, int32_t n)
{
    // Overwrites the records without killing their sprites. Those live on until their own age ends
    // them, and freeObject then finds the holder no longer pointing at them.
    for (int32_t i = 0; projectiles && i < n; i++)
        projectiles[i] = Projectile{};
}
