/*
 * Draws glowing segments, lightning, beams, arcs along a model's parts, a rippling water grid,
 * rings and fading particle trails. Points are taken into view space through ViewRegisters, which
 * must already hold the current camera, and go out corner by corner through effect_DrawHooks.
 * Bolts, lightning, body arcs and trails are reduced to calls of the glowSegment hook, so
 * replacing that one entry redirects them together. effect_ParticleListsInit makes the glow and
 * water materials that the segments and the water need. Trails live in a linked list of emitters:
 * spawning adds one, updating ages and frees them, and drawing only reads them.
 */
#include "frontend/effect_draw.h"

#include "actor.h"
#include "effects.h"
#include "filesys.h"
#include "frontend/front.h"
#include "frontend/front_assets.h"
#include "game.h"
#include "hitzone.h"
#include "host/texture.h"
#include "maths.h"
#include "matrix.h"
#include "model.h"
#include "wHook.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

// Null until effect_ParticleListsInit has run; glow segments and the water field return without
// drawing while the handle they use is null.
MaterialHandle effect_GlowMaterialA = nullptr;
MaterialHandle effect_GlowMaterialB = nullptr;
MaterialHandle effect_WaterMaterialA = nullptr;
MaterialHandle effect_WaterMaterialB = nullptr;
MaterialHandle effect_BlobMaterial = nullptr;
// Made by the first effect_DrawBeam call, not by effect_ParticleListsInit. If creation fails it
// stays null and the next beam tries again.
MaterialHandle effect_BeamMaterial = nullptr;
int32_t effect_ParticleMaterialsMade = 0;
// Carries the widths and colours from effect_DrawBodyArcs down the recursion of arcWalk, so it is
// overwritten by each call and means nothing between them.
BodyArcStyle effect_ArcStyle = {};
// Head of the list that owns every spawned emitter; the newest comes first.
OldParticleEmitter* effect_OldEmitters = nullptr;
uint32_t effect_OldParticleSeed = 1;

// The default set, kept constant so that effect_DrawHooks can be put back to it after entries have
// been replaced.
const EffectDrawHooks effect_HostDrawHooks = {host_BeginPrimitive, host_SetVertex, host_EndPrimitive3D,
                                              effect_DrawGlowSegment};
EffectDrawHooks effect_DrawHooks = effect_HostDrawHooks;

namespace {

constexpr int32_t DEFAULT_FOLDER = 18;
constexpr float kPi = 3.14159265358979f;

MaterialHandle particleMaterial(const char* name, uint32_t blend)
{
    return host_CreateMaterialHandle(path_Resource(name, DEFAULT_FOLDER), MATERIAL_RUN, blend);
}

// Position in view space, texture coordinates and vertex colour.
struct Corner {
    float x, y, z, u, v;
    uint32_t colour;
};

// One primitive of three or four corners.
void drawPrimitive(MaterialHandle material, const Corner* c, int32_t count)
{
    const EffectDrawHooks& h = effect_DrawHooks;
    h.beginPrimitive(count, material);
    for (int32_t i = 0; i < count; ++i)
        h.setVertex(i, c[i].x, c[i].y, c[i].z, c[i].colour, c[i].u, c[i].v);
    h.endPrimitive3D();
}

// Both ends in view space, depths lowered a hair toward the eye, and the
// screen-plane direction from a to b (zero for a point).
void segmentInView(const FixedVec3* a, const FixedVec3* b, FloatVector* pa, FloatVector* pb, float* ux, float* uy)
{
    math_ProjectShortNoPersp(&ViewRegisters, a, pa);
    math_ProjectShortNoPersp(&ViewRegisters, b, pb);
    pa->z -= 1.6e-6f;
    pb->z -= 1.6e-6f;
    // Only x and y count, so a segment pointing straight along the view axis has length 0 even
    // when its ends differ in depth. The direction is then zero and the callers' shapes collapse
    // to no area instead of dividing by zero.
    const float dx = pb->x - pa->x, dy = pb->y - pa->y;
    const float length = std::sqrt(dx * dx + dy * dy);
    *ux = length == 0.0f ? dx : dx / length;
    *uy = length == 0.0f ? dy : dy / length;
}

// The view transform of a world point: the view rotation applied to it plus
// the camera offset.
void viewTranslation(const int32_t p[3], int32_t out[3])
{
    const FixedVec3L v{p[0], p[1], p[2]};
    FixedVec3L r;
    math_RotateInt(&ViewRegisters, &v, &r);
    out[0] = wrap_Add32(r.x, ViewRegisters.t[0]);
    out[1] = wrap_Add32(r.y, ViewRegisters.t[1]);
    out[2] = wrap_Add32(r.z, ViewRegisters.t[2]);
}

// The 17 inner and 17 outer points of a ring in view space. The last point
// takes the first one's angle so that the ring closes exactly.
void ringPoints(const int32_t position[3], const FixedVec3* angles, float r1, float r2, float h1, float h2,
                FloatVector inner[17], FloatVector outer[17])
{
    FloatVector local[34];
    for (int32_t k = 0; k <= 16; ++k) {
        // 57.2957 is slightly short of the true degrees per radian, so k = 16 taken directly would
        // give about 6.283194 instead of 6.283185 and leave a tiny seam. The remainder makes point
        // 16 identical to point 0.
        const double radians = (double)(k % 16) * 22.5 / 57.2957;
        const float s = (float)std::sin(radians), c = (float)std::cos(radians);
        // The circle's centre is at 1, not 0, in local x and z, so the angles turn the ring about
        // a point slightly off its own axis.
        local[k] = FloatVector{s * r1 + 1.0f, h1, c * r1 + 1.0f};
        local[17 + k] = FloatVector{s * r2 + 1.0f, h2, c * r2 + 1.0f};
    }
    // The ring's own turn is applied first and the view rotation after it. The translation is
    // worked out separately because the position is a world point that must pass through the view
    // rotation but not through the ring's turn.
    TransformMatrix turn, m;
    math_MatrixFromAnglesXYZ(angles, &turn);
    math_MulMatrixTo(&ViewRegisters, &turn, &m.m[0][0]);
    viewTranslation(position, m.t);
    FloatVector out[34];
    math_XformFloatPoints(&m, local, out, 34);
    std::memcpy(inner, out, 17 * sizeof(FloatVector));
    std::memcpy(outer, out + 17, 17 * sizeof(FloatVector));
}

// A signed 5-bit field of a seed word.
int32_t signed5(uint32_t word, int shift)
{
    // Flipping bit 4 and subtracting 16 extends the sign: 15 stays 15, 16 becomes -16 and 31
    // becomes -1.
    return (int32_t)(((word >> shift) & 31u) ^ 16u) - 16;
}

}  // namespace

// ---- materials -------------------------------------------------------------------------

void effect_ParticleListsInit()
{
    // The flag is set before the materials are made, so the glow and water images are requested
    // once and the loading bar advances only on the first call, even if a creation fails.
    if (!effect_ParticleMaterialsMade) {
        effect_ParticleMaterialsMade = 1;
        front_LoadingBarAdvance(100);
        effect_GlowMaterialA = particleMaterial("a_glow.tga", 1);
        effect_GlowMaterialB = particleMaterial("a_glow.tga", 2);
        effect_WaterMaterialA = particleMaterial("a_water.tga", 1);
        front_LoadingBarAdvance(100);
        effect_WaterMaterialB = particleMaterial("a_water.tga", 0);
    }
    // Tested by its own handle and not by the flag, so a missing blob is tried again on each call.
    if (!effect_BlobMaterial)
        effect_BlobMaterial = particleMaterial("a_blob.tga", 2);
    // Runs on every call, so emitter pointers kept from before it are no longer valid.
    effect_FreeOldParticles();
}

// ---- glow segments and bolts -------------------------------------------------------------

void effect_DrawGlowSegment(const FixedVec3* a, const FixedVec3* b, int32_t width, uint32_t colour)
{
    if (!a || !b || !effect_GlowMaterialB)
        return;
    FloatVector pa, pb;
    float ux, uy;
    segmentInView(a, b, &pa, &pb, &ux, &uy);
    const float w = (float)width;
    // U runs along the segment and N across it, both width long. For a segment from (0,0) to
    // (100,0) with width 10, U is (10,0) and N is (0,10): the columns stand at x -10, 0, 100 and
    // 110, the rows at y 10, 0 and -10.
    const float Ux = w * ux, Uy = w * uy, Nx = -w * uy, Ny = w * ux;
    // Columns A - U, A, B, B + U; rows +N, 0, -N.
    const float cx[4] = {pa.x - Ux, pa.x, pb.x, pb.x + Ux};
    const float cy[4] = {pa.y - Uy, pa.y, pb.y, pb.y + Uy};
    const float cz[4] = {pa.z, pa.z, pb.z, pb.z};
    const float rx[3] = {Nx, 0.0f, -Nx}, ry[3] = {Ny, 0.0f, -Ny};
    FloatVector p[12];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            p[r * 4 + c] = FloatVector{cx[c] + rx[r], cy[c] + ry[r], cz[c]};
    // Each pair below is a point of the grid and one of these texture corners. The outer rows use
    // v 0.01 and the axis v 0.99. The caps run u from 0.01 at the tip to 0.99 at the segment's
    // end, while the middle holds u at 0.99, so the image is mirrored about the axis and stretched
    // only between the two ends.
    static const float t[4][2] = {{0.01f, 0.01f}, {0.99f, 0.01f}, {0.01f, 0.99f}, {0.99f, 0.99f}};
    // Start cap, middle and end cap, upper and lower halves.
    static const int quads[6][4][2] = {
        {{0, 0}, {1, 1}, {4, 2}, {5, 3}}, {{4, 2}, {5, 3}, {8, 0}, {9, 1}},
        {{1, 1}, {2, 1}, {5, 3}, {6, 3}}, {{5, 3}, {6, 3}, {9, 1}, {10, 1}},
        {{2, 1}, {3, 0}, {6, 3}, {7, 2}}, {{6, 3}, {7, 2}, {10, 1}, {11, 0}},
    };
    for (const auto& q : quads) {
        Corner c[4];
        for (int i = 0; i < 4; ++i) {
            const FloatVector& v = p[q[i][0]];
            c[i] = Corner{v.x, v.y, v.z, t[q[i][1]][0], t[q[i][1]][1], colour};
        }
        drawPrimitive(effect_GlowMaterialB, c, 4);
    }
}

void effect_DrawGlowSegmentFloat(const FloatVector* a, const FloatVector* b, int32_t width, uint32_t colour)
{
    if (!a || !b)
        return;
    // The coordinates are cut to whole 16-bit values, so fractions are lost. The call goes through
    // the hook rather than straight to effect_DrawGlowSegment so that a replacement sees these
    // segments too.
    const FixedVec3 sa{wrap_To16(math_TruncF(a->x)), wrap_To16(math_TruncF(a->y)), wrap_To16(math_TruncF(a->z)), 0};
    const FixedVec3 sb{wrap_To16(math_TruncF(b->x)), wrap_To16(math_TruncF(b->y)), wrap_To16(math_TruncF(b->z)), 0};
    effect_DrawHooks.glowSegment(&sa, &sb, width, colour);
}

// Lays three segments over the same line at the given width, twice it and half of it, in the order
// of the colours. Width 5 gives 5, 10 and 2.
void effect_DrawBoltTriple(uint32_t c1, uint32_t c2, uint32_t c3, const FixedVec3* a, const FixedVec3* b, int32_t,
                           int32_t width)
{
    effect_DrawHooks.glowSegment(a, b, width, c1);
    effect_DrawHooks.glowSegment(a, b, wrap_Mul32(width, 2), c2);
    effect_DrawHooks.glowSegment(a, b, width / 2, c3);
}

// Draws nine joined segments: eight to displaced joints and a last one that lands exactly on b.
// The state must persist between calls, since the joints drift from where the previous call left
// them.
void effect_DrawLightning(LightningState* s, const FixedVec3* a, const FixedVec3* b, int32_t, uint32_t colour,
                          int32_t amplitude)
{
    if (!s || !a || !b)
        return;
    const int32_t f = FrameDelta;
    // A state with ready at 0 gets new seeds, phases and phase speeds here, so a zeroed state
    // needs no other setup.
    if (!s->ready) {
        for (auto& pair : s->seeds)
            for (uint32_t& word : pair) {
                const uint32_t high = (uint32_t)math_Rand();
                word = high << 9 | (uint32_t)math_Rand();
            }
        for (int k = 0; k < 3; ++k)
            s->phase[k] = 0;
        for (int k = 0; k < 3; ++k)
            s->phaseSpeed[k] = (math_Rand() >> 7) - 128;
        s->ready = 1;
    }
    // Taken before the phases advance, so the first bolt after seeding starts its swing at 0. All
    // three axes start from this one phase and separate only through their different steps.
    const int32_t start = s->phase[0];
    for (int k = 0; k < 3; ++k)
        s->phase[k] = wrap_Add32(s->phase[k], s->phaseSpeed[k]);
    // The step from joint to joint is scaled by FrameDelta, whereas the phases above advance by
    // their full speed once per call.
    const int32_t step[3] = {math_MulFixedShift(s->phaseSpeed[1], f), math_MulFixedShift(s->phaseSpeed[2], f),
                             math_MulFixedShift(s->phaseSpeed[0], f)};
    int32_t running[3] = {start, start, start};
    const int32_t from[3] = {a->x, a->y, a->z}, to[3] = {b->x, b->y, b->z};
    int32_t base[3] = {from[0], from[1], from[2]};
    FixedVec3 pen = *a;
    for (int32_t i = 0; i < 8; ++i) {
        uint32_t& h = s->seeds[i][0];
        const uint32_t fw = s->seeds[i][1];
        // The first seed word holds one jitter byte per axis and the second holds their drift
        // rates, signed 5-bit fields from -16 to 15 scaled by the frame time.
        const int32_t b0 = (int32_t)(h & 0xffu) + math_MulFixedShift(signed5(fw, 3), f);
        const int32_t b1 = (int8_t)(uint8_t)(h >> 8) + math_MulFixedShift(signed5(fw, 11), f);
        const int32_t b2 = (int8_t)(uint8_t)(h >> 16) + math_MulFixedShift(signed5(fw, 19), f);
        // Only the low byte of each sum is kept, so a drifting value wraps round instead of
        // growing. The top byte of the word is cleared by this.
        h = ((uint32_t)b0 & 0xffu) | ((uint32_t)b1 & 0xffu) << 8 | ((uint32_t)b2 & 0xffu) << 16;
        // The x byte is read unsigned and the other two signed, so the angles 8 * byte run from 0
        // to 2040 for x and from -1024 to 1016 for y and z.
        const int32_t bytes[3] = {(uint8_t)b0, (int8_t)(uint8_t)b1, (int8_t)(uint8_t)b2};
        // At i = 0 this is the sine of 0, so the first joint has no swing and is displaced by its
        // jitter alone.
        const int32_t envelope = math_MulFixed(math_Sin(i * 128), amplitude);
        int32_t point[3];
        for (int k = 0; k < 3; ++k) {
            // Each joint moves about a tenth of the way, leaving the rest to the closing segment.
            // A distance of 100 gives steps of 109 / 10 = 10, so the eighth joint's base stands at
            // 80.
            base[k] = wrap_Add32(base[k], (to[k] - from[k] + 9) / 10);
            const int32_t swing = wrap_Mul32(envelope, math_Sin(running[k])) >> 17;
            point[k] = wrap_Add32(wrap_Add32(base[k], swing), math_Sin(8 * bytes[k]) >> 7);
        }
        const FixedVec3 next{wrap_To16(point[0]), wrap_To16(point[1]), wrap_To16(point[2]), 0};
        effect_DrawHooks.glowSegment(&pen, &next, 48, colour);
        pen = next;
        for (int k = 0; k < 3; ++k)
            running[k] = wrap_Add32(running[k], step[k]);
    }
    // Now and then the state is dropped at random, and the next call reseeds it into a different
    // bolt. The current one is still finished below.
    if (math_Rand() < 2048)
        s->ready = 0;
    effect_DrawHooks.glowSegment(&pen, b, 56, colour);
}

// ---- beams -------------------------------------------------------------------------------

void effect_DrawBeam(const FixedVec3* a, const FixedVec3* b, int32_t halfWidth, uint32_t colour)
{
    if (!a || !b)
        return;
    if (!effect_BeamMaterial)
        effect_BeamMaterial = host_CreateMaterialHandle(nullptr, MATERIAL_RUN, 2);
    if (!effect_BeamMaterial)
        return;
    effect_BeamMaterial->shade = 1;
    FloatVector pa, pb;
    float ux, uy;
    segmentInView(a, b, &pa, &pb, &ux, &uy);
    // W points across the segment. The beam is two quads that meet on the axis, with the colour
    // there and 0 at the outer edges, so vertex colour alone makes the falloff and the texture
    // coordinates can stay 0.
    const float w = (float)halfWidth, Wx = -w * uy, Wy = w * ux;
    const Corner upper[4] = {{pa.x + Wx, pa.y + Wy, pa.z, 0, 0, 0},
                             {pb.x + Wx, pb.y + Wy, pb.z, 0, 0, 0},
                             {pa.x, pa.y, pa.z, 0, 0, colour},
                             {pb.x, pb.y, pb.z, 0, 0, colour}};
    const Corner lower[4] = {{pa.x, pa.y, pa.z, 0, 0, colour},
                             {pb.x, pb.y, pb.z, 0, 0, colour},
                             {pa.x - Wx, pa.y - Wy, pa.z, 0, 0, 0},
                             {pb.x - Wx, pb.y - Wy, pb.z, 0, 0, 0}};
    drawPrimitive(effect_BeamMaterial, upper, 4);
    drawPrimitive(effect_BeamMaterial, lower, 4);
}

// ---- body arcs ---------------------------------------------------------------------------

namespace {

// Glow segments take 16-bit coordinates, so the 32-bit world positions are narrowed here.
FixedVec3 shortOf(const int32_t p[3]) { return FixedVec3{wrap_To16(p[0]), wrap_To16(p[1]), wrap_To16(p[2]), 0}; }

// Depth first from the part; a hidden part or one without faces ends its
// branch. The depth guard stands above any tree a model can hold.
void arcWalk(const ModelPart* p, const ModelPart* parent, int32_t depth)
{
    if (!p || depth > MODEL_MAX_PARTS)
        return;
    // The root has no parent to be joined to, so it draws nothing itself and only passes on to its
    // children.
    if (parent) {
        if ((p->flags & PART_HIDDEN) || p->drawMesh.faceCount <= 0)
            return;
        // Such a part gets no segment of its own, but its children are still visited and start
        // theirs from its position.
        if (!(p->partId & PART_ID_NO_POSE)) {
            const BodyArcStyle& s = effect_ArcStyle;
            const FixedVec3 from = shortOf(parent->worldPosition);
            if (p->childCount > 0) {
                const FixedVec3 to = shortOf(p->worldPosition);
                effect_DrawHooks.glowSegment(&from, &to, s.innerWidth, s.innerColour);
            } else {
                FixedVec3 unit{};
                const int32_t length = math_NormaliseIntToUnit(wrap_Sub32(p->worldPosition[0], parent->worldPosition[0]),
                                                               wrap_Sub32(p->worldPosition[1], parent->worldPosition[1]),
                                                               wrap_Sub32(p->worldPosition[2], parent->worldPosition[2]),
                                                               &unit);
                // A part without children has its segment carried 8 units past its position. With
                // the part 40 units from its parent along x, reach is 48 and the unit vector's
                // 4096 scales back to an end 48 units out.
                const int32_t reach = wrap_Add32(length, 8);
                const FixedVec3 to{wrap_To16(from.x + math_Div4096(wrap_Mul32(unit.x, reach))),
                                   wrap_To16(from.y + math_Div4096(wrap_Mul32(unit.y, reach))),
                                   wrap_To16(from.z + math_Div4096(wrap_Mul32(unit.z, reach))), 0};
                effect_DrawHooks.glowSegment(&from, &to, s.outerWidth, s.outerColour);
            }
        }
    }
    for (int16_t k = 0; p->children && k < p->childCount; ++k)
        arcWalk(&p->children[k], p, depth + 1);
}

}  // namespace

void effect_DrawBodyArcs(ObjectRecord* object, int32_t innerWidth, int32_t outerWidth, uint32_t innerColour,
                         uint32_t outerColour)
{
    // Must be set before the walk, because arcWalk reads its widths and colours from here.
    effect_ArcStyle = BodyArcStyle{innerWidth, outerWidth, innerColour, outerColour};
    const ActorRecord* actor = object ? (const ActorRecord*)object->links[LINK_ACTOR] : nullptr;
    const ModelPart* root = actor ? hitzone_Get(actor->slot, 0) : nullptr;
    // arcWalk tests only parts that have a parent, so the root's own visibility and faces have to
    // be tested here.
    if (!root || (root->flags & PART_HIDDEN) || root->drawMesh.faceCount <= 0 || root->childCount <= 0 ||
        !root->children)
        return;
    arcWalk(root, nullptr, 0);
}

// ---- water -------------------------------------------------------------------------------

void effect_DrawWaterField(const int32_t origin[3], int32_t columns, int32_t rows, uint32_t colour, float amplitude,
                           int32_t speed)
{
    if (!origin || !effect_WaterMaterialB)
        return;
    const float time = (float)GameClock / 5120000.0f * (float)speed / 5120000.0f;
    // The sine below stays within -1 to 1, so an amplitude of 1 shifts the texture by at most 0.05
    // of its size.
    const float wobble = amplitude * 0.05f;
    auto offset = [&](float cx, float cz, float a, float b) {
        return wobble * std::sin(16384.0f / kPi * std::sin((a * cx + b * cz) * time / kPi));
    };
    static const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            // Cells are 256 units square. With an origin x of 1000, column 2 runs from 1512 to
            // 1768.
            const float x = (float)origin[0] + 256.0f * (float)c, z = (float)origin[2] + 256.0f * (float)r;
            const FloatVector world[4] = {{x, (float)origin[1], z},
                                          {x + 256.0f, (float)origin[1], z},
                                          {x, (float)origin[1], z + 256.0f},
                                          {x + 256.0f, (float)origin[1], z + 256.0f}};
            FloatVector view[4];
            math_XformFloatPoints(&ViewRegisters, world, view, 4);
            // One corner nearer than depth 1 drops the whole cell; nothing here clips a quad that
            // reaches behind the eye.
            bool behind = false;
            for (const FloatVector& v : view)
                behind = behind || v.z < 1.0f;
            if (behind)
                continue;
            Corner q[4];
            for (int i = 0; i < 4; ++i) {
                // The shift depends only on the corner's world position and the time, so
                // neighbouring cells move a shared corner alike and their texture edges stay
                // matched.
                const float du = offset(world[i].x, world[i].z, 13.0f, 16.0f);
                const float dv = offset(world[i].x, world[i].z, 14.0f, 15.0f);
                q[i] = Corner{view[i].x, view[i].y, view[i].z, uv[i][0] + du, uv[i][1] + dv, colour};
            }
            drawPrimitive(effect_WaterMaterialB, q, 4);
        }
}

// ---- rings -------------------------------------------------------------------------------

void effect_DrawRing(const int32_t position[3], const FixedVec3* angles, float innerRadius, float outerRadius,
                     float innerHeight, float outerHeight, uint32_t colour, int32_t, int32_t material, int32_t,
                     int32_t)
{
    if (!position || !angles || material < 0 || material > EFFECT_MATERIAL_LAST)
        return;
    // The table is indexed only after the range check above; an entry that is null draws nothing.
    const MaterialHandle m = filesys_EffectMaterials[material];
    if (!m)
        return;
    FloatVector in[17], out[17];
    ringPoints(position, angles, innerRadius, outerRadius, innerHeight, outerHeight, in, out);
    // Sixteen quads join point k to point k + 1, which is why the arrays hold 17 points. Each quad
    // shows the whole texture once, with v 0 on the inner edge and 1 on the outer.
    for (int k = 0; k < 16; ++k) {
        const Corner q[4] = {{in[k].x, in[k].y, in[k].z, 0, 0, colour},
                             {in[k + 1].x, in[k + 1].y, in[k + 1].z, 1, 0, colour},
                             {out[k].x, out[k].y, out[k].z, 0, 1, colour},
                             {out[k + 1].x, out[k + 1].y, out[k + 1].z, 1, 1, colour}};
        drawPrimitive(m, q, 4);
    }
}

void effect_DrawGradientRing(const int32_t position[3], const FixedVec3* angles, float innerRadius,
                             float outerRadius, float innerHeight, float outerHeight, uint32_t innerColour,
                             uint32_t outerColour)
{
    if (!position || !angles)
        return;
    // The front end's white image once its assets are loaded.
    const MaterialHandle white = FrontImageTable[FRONT_WHITE_IMAGE];
    // Until the front end's image exists, a plain effect material stands in for it.
    const MaterialHandle m = white ? white : filesys_PlainEffectMaterials[1];
    if (!m)
        return;
    FloatVector in[17], out[17];
    ringPoints(position, angles, innerRadius, outerRadius, innerHeight, outerHeight, in, out);
    for (int k = 0; k < 16; ++k) {
        // Every corner samples the same texture point, so the visible gradient comes from the two
        // vertex colours alone.
        const Corner q[4] = {{in[k].x, in[k].y, in[k].z, 0, 0, innerColour},
                             {in[k + 1].x, in[k + 1].y, in[k + 1].z, 0, 0, innerColour},
                             {out[k].x, out[k].y, out[k].z, 0, 0, outerColour},
                             {out[k + 1].x, out[k + 1].y, out[k + 1].z, 0, 0, outerColour}};
        drawPrimitive(m, q, 4);
    }
}

void effect_DrawHookA() {}
void effect_DrawHookB() {}

// ---- the console-era particle system ------------------------------------------------------

namespace {

int32_t oldRandom()
{
    // A linear congruential generator with its own seed, so these particles do not disturb the
    // sequence of math_Rand. Answers 0 to 32767; seed 1 gives 16838 first.
    effect_OldParticleSeed = effect_OldParticleSeed * 1103515245u + 12345u;
    return (int32_t)((effect_OldParticleSeed >> 16) & 0x7fffu);
}

// A value between lo and hi (either order).
int32_t between(int32_t lo, int32_t hi)
{
    if (hi < lo)
        std::swap(lo, hi);
    // Both ends can come up: 10 and 20 take a remainder by 11, giving 10 to 20. After the swap the
    // divisor is at least 1, so equal ends are fine.
    return lo + oldRandom() % (hi - lo + 1);
}

// The particle's point at time t: p0 + v t + g t^2 (y only for g).
FixedVec3 pathPoint(const OldParticle& p, int32_t gravity, int32_t t)
{
    const int32_t tt = wrap_Mul32(t, t);
    // The gravity term is divided by 16: gravity 8 at time 10 adds 800 >> 4 = 50 to y.
    return FixedVec3{wrap_To16(wrap_Add32(p.origin[0], wrap_Mul32(p.velocity[0], t))),
                     wrap_To16(wrap_Add32(wrap_Add32(p.origin[1], wrap_Mul32(p.velocity[1], t)),
                                          wrap_Mul32(gravity, tt) >> 4)),
                     wrap_To16(wrap_Add32(p.origin[2], wrap_Mul32(p.velocity[2], t))), 0};
}

}  // namespace

// Answers an emitter that the list owns. The caller must not free it, and the pointer goes bad
// once effect_UpdateOldParticles or effect_FreeOldParticles releases it. Counts above
// PARTICLES_PER_EMITTER are cut to that limit.
OldParticleEmitter* effect_SpawnOldParticles(const int16_t point[3], int32_t count, int32_t spread, int32_t speed,
                                             uint32_t colourLow, uint32_t colourHigh, int32_t life,
                                             int32_t gravity)
{
    if (!point || count <= 0)
        return nullptr;
    auto* e = static_cast<OldParticleEmitter*>(std::calloc(1, sizeof(OldParticleEmitter)));
    if (!e)
        return nullptr;
    e->count = count < PARTICLES_PER_EMITTER ? count : PARTICLES_PER_EMITTER;
    e->gravity = wrap_To16(gravity);
    for (int32_t i = 0; i < e->count; ++i) {
        OldParticle& p = e->particles[i];
        std::memcpy(p.origin, point, sizeof p.origin);
        // Centred on heading 0: a spread of 1024 gives -512 to 511. A spread or speed of 0 or less
        // skips the remainder, which would otherwise divide by zero.
        const int32_t heading = spread > 0 ? oldRandom() % spread - spread / 2 : 0;
        const int32_t s = speed > 0 ? oldRandom() % speed : 0;
        p.velocity[0] = wrap_To16(math_MulFixed(math_Sin(heading), s));
        // Half the speed, negative, so a positive gravity works against the starting motion.
        p.velocity[1] = wrap_To16(-s / 2);
        p.velocity[2] = wrap_To16(math_MulFixed(math_Cos(heading), s));
        uint32_t colours[2] = {0, 0};
        // Each byte of the start and end colours is picked separately between the matching bytes
        // of the two limits, so the result need not lie on a straight blend between them.
        for (uint32_t& c : colours)
            for (int shift = 0; shift < 32; shift += 8)
                c |= (uint32_t)between((int32_t)(colourLow >> shift & 0xff), (int32_t)(colourHigh >> shift & 0xff))
                     << shift;
        p.startColour = colours[0];
        p.endColour = colours[1];
        p.life = wrap_To16(life > 1 ? 1 + oldRandom() % life : 1);
        // The four times start at 0, -1, -2 and -3, so three older points follow the head of the
        // trail one update apart.
        for (int k = 0; k < 4; ++k)
            p.time[k] = (int16_t)-k;
    }
    e->next = effect_OldEmitters;
    effect_OldEmitters = e;
    return e;
}

void effect_UpdateOldParticles()
{
    // Points at whichever pointer leads to the current emitter, so the head is unlinked like any
    // other. It moves on only past an emitter that is kept.
    OldParticleEmitter** link = &effect_OldEmitters;
    while (OldParticleEmitter* e = *link) {
        bool live = false;
        for (int32_t i = 0; i < e->count; ++i)
            for (int16_t& t : e->particles[i].time)
                if (t < e->particles[i].life) {
                    // Times stop at the particle's life, and an emitter goes once none is below
                    // it. The last tail point starts at -3, so a life of 5 keeps the emitter until
                    // the eighth update.
                    t = (int16_t)(t + 1);
                    live = live || t < e->particles[i].life;
                }
        if (live) {
            link = &e->next;
        } else {
            *link = e->next;
            std::free(e);
        }
    }
}

void effect_DrawOldParticles()
{
    for (OldParticleEmitter* e = effect_OldEmitters; e; e = e->next)
        for (int32_t i = 0; i < e->count; ++i) {
            const OldParticle& p = e->particles[i];
            for (int k = 0; k + 1 < 4; ++k) {
                const int32_t t0 = p.time[k + 1], t1 = p.time[k];
                // Skips tail points that have not started yet and heads that have reached their
                // life. Just after spawning every segment has a negative older time, so nothing
                // shows before the first update.
                if (t0 < 0 || t1 >= p.life)
                    continue;
                const FixedVec3 a = pathPoint(p, e->gravity, t0), b = pathPoint(p, e->gravity, t1);
                // Falls from 256 toward 0 with age: time 5 of a life of 20 gives 256 - 64 = 192.
                // The test above leaves only lives greater than t1, which is at least 1 here, so
                // the division cannot be by zero.
                const int32_t w = 256 - t1 * 256 / p.life;
                effect_DrawHooks.glowSegment(&a, &b, 8, math_BlendColour(p.startColour, p.endColour, w));
            }
        }
}

void effect_FreeOldParticles()
{
    while (OldParticleEmitter* e = effect_OldEmitters) {
        // The head moves on before the record is freed, because its next pointer cannot be read
        // afterwards; the list ends up null.
        effect_OldEmitters = e->next;
        std::free(e);
    }
}
