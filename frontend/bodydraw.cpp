/*
 * Gathers the meshes of the live objects' models for one frame, then transforms and draws them.
 * body_DrawAll sets up a context holding the view, refreshes riding bodies and calls body_Draw per
 * object, which builds the root matrix and starts the recursive walk of body_DrawPart. That walk
 * poses the parts on a matrix stack and appends mesh entries; the list is drawn only after the
 * last slot. The walk reaches its state through body_Context and does nothing while that is null.
 */
#include "frontend/bodydraw.h"

#include "actor.h"
#include "anim.h"
#include "body.h"
#include "camera.h"
#include "collide.h"
#include "effects.h"
#include "frontend/effect.h"
#include "host/registry.h"
#include "host/sound.h"
#include "host/texture.h"
#include "le.h"
#include "level.h"
#include "maths.h"
#include "matrix.h"
#include "model.h"
#include "wHook.h"

#include <cstring>
#include <vector>

BodyMeshEntry body_MeshList[BODY_MESH_LIST_SIZE];
int32_t body_MeshCount = 0;
int32_t body_OutOfViewCount = 0;
int32_t body_EyePoint[3] = {0, 0, 0};
// Points at a local of body_DrawAll, so it is valid only during that call and must be put back
// before it returns.
BodyDrawContext* body_Context = nullptr;

const BodyDrawHooks body_HostDrawHooks = {host_BeginPrimitive, host_SetVertex, host_EndPrimitive3D,
                                          effect_SpawnAtNode, sound_PlayAt};
// Replaceable at run time. body_DrawMesh compares the three primitive hooks with the host's own
// set to choose its drawing path.
BodyDrawHooks body_DrawHooks = body_HostDrawHooks;

namespace {

constexpr int32_t PLAYER_VIEW_MARGIN = 128;
constexpr int32_t DEBRIS_BURST_HEAD = 71;
constexpr int32_t DEBRIS_BURST = 83;
constexpr int32_t HEAD_PART = 8;

// A body riding another takes its position, angles, motion and floor.
void copyPose(BodyRecord& b)
{
    // The low five bits of the flags name the slot to copy from, 0 to 31. Slots are refreshed in
    // rising order, so a source in a higher slot that itself copies a pose has not yet done so
    // this frame.
    const uint32_t from = b.flags & 0x1fu;
    if (from >= (uint32_t)BODY_SLOTS)
        return;
    const BodyRecord& s = body_Table[from];
    b.position = s.position;
    std::memcpy(b.angles, s.angles, sizeof b.angles);
    b.moveVector = s.moveVector;
    b.groundBlock = s.groundBlock;
    b.groundGroup = s.groundGroup;
    b.groundPolygon = s.groundPolygon;
}

void addEntry(const MeshRecord* mesh, const TransformMatrix& world)
{
    const BodyDrawContext& c = *body_Context;
    // A full list drops further meshes silently.
    if (body_MeshCount < 0 || body_MeshCount >= BODY_MESH_LIST_SIZE)
        return;
    BodyMeshEntry& e = body_MeshList[body_MeshCount++];
    // Only the pointer is kept, so the mesh record must stay in place until the list is drawn. The
    // matrices are copied, because the walk goes on changing its own.
    e.mesh = mesh;
    math_TransposeTo(&world.m[0][0], &e.worldTransposed);
    math_MulMatrixTo(&c.view, &world, &e.viewWorld.m[0][0]);
    // The translation is kept apart, as floats in viewTranslation, and body_DrawMesh adds it after
    // the rotation.
    e.viewWorld.t[0] = e.viewWorld.t[1] = e.viewWorld.t[2] = 0;
    const FloatVector t{(float)world.t[0], (float)world.t[1], (float)world.t[2]};
    FloatVector r;
    math_RotateFloat(&c.view, &t, &r);
    e.viewTranslation = FloatVector{r.x + (float)c.cameraOffset[0], r.y + (float)c.cameraOffset[1],
                                    r.z + (float)c.cameraOffset[2]};
    e.slot = c.slot;
}

// A piece broken off: it flies from its own position, falls, and bursts
// once when it lands or has flown long enough.
void flyDebris(ModelPart* p, TransformMatrix& m, int32_t number)
{
    // The matrix takes the position from before this step, so the piece is drawn where the last
    // step left it.
    const BodyDrawContext& c = *body_Context;
    for (int k = 0; k < 3; ++k)
        m.t[k] = p->debrisPosition[k];
    for (int k = 0; k < 3; ++k) {
        int32_t v = p->debrisVelocity[k];
        // The stored velocity stays as it was; the fall grows with the timer instead. At timer
        // 1024 the step loses 1024 * 256 / 4096 = 64 units of height, at 2048 it loses 128.
        if (k == 1)
            v = wrap_Sub32(v, wrap_Mul32(p->debrisTimer, 256) / 4096);
        p->debrisPosition[k] = wrap_To16(wrap_Add32(p->debrisPosition[k], v));
    }
    p->debrisTimer = wrap_Add32(p->debrisTimer, math_MulFixedShift(64, FrameDelta));
    if (p->flags & PART_AT_REST)
        return;
    const BodyRecord* body = c.object ? (const BodyRecord*)c.object->links[LINK_BODY] : nullptr;
    const bool landed = body && (float)p->debrisPosition[1] <= body->groundHeight;
    if (p->debrisTimer <= 2048 && !landed)
        return;
    // Setting the timer to 4096 below is what makes the burst happen once: later visits still pass
    // the 2048 test above but skip this block.
    if (p->debrisTimer < 4096) {
        int32_t count = 0;
        const uint8_t* burst =
            filesys_EffectElements(number == HEAD_PART ? DEBRIS_BURST_HEAD : DEBRIS_BURST, &count);
        if (burst)
            body_DrawHooks.spawnAtNode(burst, count, c.slot, number);
        // worldPosition still holds the value of the part's previous visit; body_DrawPart updates
        // it after this call.
        body_DrawHooks.playAt(p->worldPosition, 0, "explosm", 0);
        p->debrisTimer = 4096;
    }
    // Outside the burst block on purpose of order: body_DrawPart clears PART_HIDDEN once the mesh
    // has been considered, so a spent piece has to be hidden again on each visit.
    p->flags |= PART_HIDDEN;
}

// The unpacked vertices of the mesh being drawn.
std::vector<FloatVector>& scratchVertices()
{
    // Kept between meshes and only ever grown, so it can hold old vertices past the current mesh's
    // total. Growing it invalidates pointers into it.
    static std::vector<FloatVector> v;
    return v;
}

// Those vertices through the renderer's projection.
std::vector<FloatVector>& scratchProjected()
{
    static std::vector<FloatVector> v;
    return v;
}

float readFloat(const uint8_t* p)
{
    // Copying the bits avoids reading a float through a byte pointer that may not be aligned for
    // one.
    const uint32_t bits = le_U32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

// ---- the frame's drawing ----------------------------------------------------------------

void body_DrawAll()
{
    BodyDrawContext context{};
    BodyDrawContext* const outer = body_Context;
    body_Context = &context;
    body_MeshCount = 0;
    body_OutOfViewCount = 0;
    camera_GetEyeForHost(body_EyePoint);
    context.view = level_View.matrix;
    for (int k = 0; k < 3; ++k)
        context.cameraOffset[k] = level_View.matrix.t[k];
    for (int32_t slot = 0; slot < OBJECT_SLOTS; ++slot) {
        context.slot = slot;
        BodyRecord& b = body_Table[slot];
        if (b.flags & BODY_COPY_POSE)
            copyPose(b);
        ObjectRecord& o = actor_Objects[slot];
        if (o.index != -1 && !(o.flagWord & OBJECT_GONE)) {
            context.object = &o;
            body_Draw();
        }
    }
    if (body_MeshCount > 0)
        body_DrawMeshList(body_MeshList, body_MeshCount);
    body_Context = outer;
}

// Prepares one object for the walk: clears the per-frame masks and flags, builds the root matrix
// from angles and scale, and places it. The object's position is written back from the result.
void body_Draw()
{
    BodyDrawContext* c = body_Context;
    ObjectRecord* o = c ? c->object : nullptr;
    ModelInstance* inst = o ? (ModelInstance*)o->links[LINK_MODEL] : nullptr;
    if (!inst || !inst->root)
        return;
    c->model = inst;
    c->pose = (const AnimPose*)o->extraData;
    c->root = &o->rootMatrix;
    inst->triggerMask = inst->touchedParts = 0;
    inst->displayFlags &= ~MODEL_DRAWN;

    TransformMatrix& r = o->rootMatrix;
    const FixedVec3 angles{o->angles[0], o->angles[1], o->angles[2], 0};
    math_MatrixFromAngles(&angles, &r);
    const FixedVec3L scale{inst->scale[0], inst->scale[1], inst->scale[2]};
    math_ScaleMatrix(&r, &scale);
    FloatVector rootOffset{0.0f, 0.0f, 0.0f};
    if (c->pose) {
        // Channel 0 of the pose is the root's offset, not a bone's angles. It is turned by the
        // scaled root matrix, so it grows with the model.
        const FixedVec3& h = c->pose->channels[0];
        const FloatVector v{(float)h.x, (float)h.y, (float)h.z};
        math_RotateFloat(&r, &v, &rootOffset);
    }
    const float offset[3] = {rootOffset.x, rootOffset.y, rootOffset.z};
    for (int k = 0; k < 3; ++k) {
        // The sum is truncated to whole units: 100 + 2.75 gives 102.
        r.t[k] = math_TruncF((float)o->shortPosition[k] + offset[k]);
        o->position[k] = r.t[k];
    }
    // body_DrawPart changes the top entry in place. Starting at depth 2 lets the root part work on
    // entry 1 while entry 0 keeps the object's matrix.
    c->stack[0] = r;
    c->stack[1] = r;
    c->depth = 2;
    c->collect = 1;
    inst->displayFlags &= ~MODEL_OUT_OF_VIEW;
    body_DrawPart(inst->root);
}

// Poses one part, adds its mesh and recurses into its children. On entry the top of the stack must
// hold a copy of the parent's matrix, which becomes this part's own.
void body_DrawPart(ModelPart* p)
{
    BodyDrawContext* c = body_Context;
    if (!p || !c || !c->model || c->depth < 1 || c->depth > BODY_MATRIX_STACK)
        return;
    c->part = p;
    ModelInstance& inst = *c->model;
    TransformMatrix& m = c->stack[c->depth - 1];
    const int32_t number = p->partId & 0xfff;
    // Part numbers past the pose's 32 bones take angles 0 and flag byte 0.
    const bool posed = c->pose && number < ANIM_MAX_BONES;

    const FloatVector parentOffset{(float)p->position[0], (float)p->position[1], (float)p->position[2]};
    math_RotateFloat(&m, &parentOffset, &c->offset);

    FixedVec3 angles{0, 0, 0, 0};
    if (!(p->partId & PART_ID_NO_POSE) && posed) {
        // Bone channels start after the root offset, so part 0 reads channel 1 and part 31 reads
        // channel 32.
        const FixedVec3& a = c->pose->channels[number + 1];
        angles = FixedVec3{a.x, a.y, a.z, 0};
    }
    if (p->flags & PART_REST_ANGLES) {
        angles = FixedVec3{p->restAngles[0], p->restAngles[1], p->restAngles[2], 0};
        p->flags &= ~0x800000u;
    }
    p->angles[0] = angles.x;
    p->angles[1] = angles.y;
    p->angles[2] = angles.z;

    // Flying debris ignores its parent's position. Part 0 gets no offset either, and stays where
    // the matrix already is.
    if ((p->flags & (PART_DEBRIS | PART_HIDDEN)) == PART_DEBRIS) {
        flyDebris(p, m, number);
    } else if (number != 0) {
        m.t[0] = wrap_Add32(m.t[0], math_TruncF(c->offset.x));
        m.t[1] = wrap_Add32(m.t[1], math_TruncF(c->offset.y));
        m.t[2] = wrap_Add32(m.t[2], math_TruncF(c->offset.z));
    }

    math_MatrixFromAnglesXYZ(&angles, &c->local);
    if (p->flags & PART_SCALED) {
        const FixedVec3L s{p->scale[0], p->scale[1], p->scale[2]};
        math_ScaleMatrix(&c->local, &s);
    }
    math_MulMatrixInPlace(&m, &c->local);

    for (int k = 0; k < 3; ++k) {
        // The motion is the change since the last visit, so it has to be taken before
        // worldPosition is overwritten: from 100 to 130 gives 30.
        p->motion[k] = wrap_To16(wrap_Sub32(m.t[k], p->worldPosition[k]));
        p->worldPosition[k] = m.t[k];
    }

    // The view is tested once per model, at its root. Slots 0 and 1 use a fixed margin and are not
    // flagged out of view; the others use the model's radius. This comes before the
    // MODEL_NOT_DRAWN test, which reads the same displayFlags.
    if (p == inst.root) {
        const float at[3] = {(float)m.t[0], (float)m.t[1], (float)m.t[2]};
        if (c->slot < 2) {
            inst.viewMask = collide_FrustumMask(ViewPlanes[0], at, PLAYER_VIEW_MARGIN, inst.viewDistances);
        } else if (!(inst.displayFlags & MODEL_ALWAYS_IN_VIEW)) {
            inst.viewMask = collide_FrustumMask(ViewPlanes[0], at, inst.radius, nullptr);
            if (inst.viewMask) {
                inst.displayFlags |= MODEL_OUT_OF_VIEW;
                body_OutOfViewCount += 1;
            }
        }
    }

    // Nothing in the walk sets collect again, so this holds for the rest of the model.
    if (inst.displayFlags & MODEL_NOT_DRAWN)
        c->collect = 0;
    if (p->flags & PART_HIDE)
        p->flags |= PART_HIDDEN;
    if (c->collect) {
        p->distance = 0;
        inst.displayFlags |= MODEL_DRAWN;
    }

    const uint32_t poseFlags = posed ? c->pose->flags[number] : 0;
    // Bits 0, 1 and 3 come from the pose, bit 2 and bits 8 upwards are kept, and bits 4 to 7 are
    // dropped. Flags 0x1f5 with pose byte 0x0a give 0x104 | 0x0a = 0x10e.
    p->flags = (poseFlags & 0xbu) | (p->flags & 0xffffff04u);
    if (p->flags & PART_MARK)
        p->flags |= PART_MARKS_OBJECT;
    if (p->flags & PART_MARKS_OBJECT)
        c->object->flagWord |= 0x10;
    // Part 5 sets bit 0x20 in the mask.
    if (p->flags & 0x2)
        inst.triggerMask |= 1u << (number & 31);
    if (p->flags & 0x8)
        inst.touchedParts |= 1u << (number & 31);

    // Without collecting, slots 2 and up stop here and leave their children unvisited. Slots 0 and
    // 1 go on, so their parts' positions and motion stay current even when nothing is drawn.
    if (c->collect) {
        if (!(p->flags & PART_HIDDEN) && p->drawMesh.faceCount > 0)
            addEntry(&p->drawMesh, m);
    } else if (c->slot >= 2) {
        return;
    }
    p->flags &= ~PART_HIDDEN;

    for (int16_t k = 0; p->children && k < p->childCount; ++k) {
        if (c->depth >= BODY_MATRIX_STACK)
            break;
        // Each child starts from a fresh copy, so siblings do not disturb each other. The
        // context's part, local and offset are shared, and hold a child's values after the call.
        c->stack[c->depth] = m;
        c->depth += 1;
        body_DrawPart(&p->children[k]);
        c->depth -= 1;
    }
}

// Works only while body_DrawAll is running, and files the mesh under the slot being drawn then.
void body_AddMeshEntry(const MeshRecord* mesh, const TransformMatrix* world)
{
    if (body_Context && mesh && world)
        addEntry(mesh, *world);
}

// ---- meshes -----------------------------------------------------------------------------

void body_DrawMeshList(const BodyMeshEntry* list, int32_t count)
{
    if (!list)
        return;
    for (int32_t i = 0; i < count && i < BODY_MESH_LIST_SIZE; ++i)
        body_DrawMesh(&list[i]);
}

void body_DrawMesh(const BodyMeshEntry* e)
{
    const MeshRecord* g = e ? e->mesh : nullptr;
    if (!g || !g->material || g->vertexCount <= 0 || g->faceCount <= 0)
        return;
    const auto* packed = (const uint8_t*)host_IndexToPointer(g->vertices, REG_MODEL_TABLE0);
    const auto* faces = (const uint8_t*)host_IndexToPointer(g->faces, REG_MODEL_POLYGONS);
    const auto* coords = (const uint8_t*)host_IndexToPointer(g->cornerCoords, REG_MODEL_TABLE2);
    const auto* colours = (const uint8_t*)host_IndexToPointer(g->cornerColours, REG_MODEL_TABLE3);
    if (!faces)
        return;

    // Three vertices per count from the first one; words the block does not
    // hold read as 0. The view rotation sits in locals: the products are the
    // ones math_RotateFloat takes, in its order.
    std::vector<FloatVector>& v = scratchVertices();
    // A vertexCount of 10 means 30 words, each holding one vertex as three packed fields.
    const int64_t total = 3 * (int64_t)g->vertexCount;
    if (v.size() < (size_t)total)
        v.resize((size_t)total);
    FloatVector* const at = v.data();
    const float(*R)[3] = e->viewWorld.m;
    const float r00 = R[0][0], r01 = R[0][1], r02 = R[0][2];
    const float r10 = R[1][0], r11 = R[1][1], r12 = R[1][2];
    const float r20 = R[2][0], r21 = R[2][1], r22 = R[2][2];
    const FloatVector t = e->viewTranslation;
    for (int64_t j = 0; j < total; ++j) {
        const int64_t word = g->firstVertex + j;
        const uint32_t w = packed && word >= 0 && word < g->packedCount ? le_U32(packed + 4 * word) : 0;
        const float x = (float)math_PackedField(w, PACKED_X, 22);
        const float y = (float)math_PackedField(w, PACKED_Y, 22);
        const float z = (float)math_PackedField(w, PACKED_Z, 22);
        at[j] = FloatVector{(x * r00 + y * r01 + z * r02) + t.x, (x * r10 + y * r11 + z * r12) + t.y,
                            (x * r20 + y * r21 + z * r22) + t.z};
    }

    // The host's own hooks take a whole primitive in one call.
    const BodyDrawHooks hooks = body_DrawHooks;
    // If even one of the three is replaced, the mesh goes vertex by vertex, so the replacement
    // sees each primitive.
    const bool host = hooks.beginPrimitive == body_HostDrawHooks.beginPrimitive &&
                      hooks.setVertex == body_HostDrawHooks.setVertex &&
                      hooks.endPrimitive3D == body_HostDrawHooks.endPrimitive3D;
    // Each vertex projected once, however many faces share it.
    FloatVector* projected = nullptr;
    if (host) {
        std::vector<FloatVector>& pv = scratchProjected();
        if (pv.size() < (size_t)total)
            pv.resize((size_t)total);
        projected = pv.data();
        host_ProjectPoints(at, projected, (int32_t)total);
    }
    const int32_t shade = g->material->shade;
    // A shade of 0x80 gives the opaque grey 0xff808080. A negative shade selects colours per
    // corner instead.
    const uint32_t flat = 0xff000000u | ((uint32_t)shade & 0xffu) * 0x010101u;
    for (int32_t f = 0; f < g->faceCount; ++f) {
        const uint8_t* face = faces + 8 * (size_t)f;
        int32_t index[4];
        for (int k = 0; k < 4; ++k)
            index[k] = le_S16(face + 2 * k);
        // A fourth index of 0x7fff marks a triangle.
        const int32_t corners = index[3] == 0x7fff ? 3 : 4;
        bool inside = true;
        // The bound is this mesh's total, not the buffer's size, and one bad index drops the whole
        // face.
        for (int k = 0; k < corners; ++k)
            inside = inside && index[k] >= 0 && index[k] < total;
        if (!inside)
            continue;
        PrimitiveVertex out[4];
        for (int k = 0; k < corners; ++k) {
            const FloatVector& p = at[index[k]];
            PrimitiveVertex& o = out[k];
            o.x = p.x;
            o.y = p.y;
            o.z = p.z;
            o.u = o.v = 0.0f;
            if (coords) {
                // A face takes 128 bytes here and a corner 8: face 2, corner 1 has u at byte 264
                // and v at 268.
                o.u = readFloat(coords + 128 * (size_t)f + 8 * k);
                o.v = readFloat(coords + 128 * (size_t)f + 8 * k + 4);
            }
            if (shade < 0) {
                uint32_t red = 0, green = 0, blue = 0;
                if (colours) {
                    // A face takes 16 bytes and a corner 4, so face 2, corner 1 starts at byte 36.
                    // Without a colour table the corner is black, unless the next test raises it.
                    const uint8_t* rgb = colours + 16 * (size_t)f + 4 * k;
                    red = rgb[0];
                    green = rgb[1];
                    blue = rgb[2];
                }
                // With shade -1000, a red below 3 turns the whole corner into the dark grey
                // 0xff121212, whatever its green and blue.
                if (shade == -1000 && red < 3)
                    red = green = blue = 18;
                o.colour = 0xff000000u | red << 16 | green << 8 | blue;
            } else {
                o.colour = flat;
            }
        }
        if (host) {
            FloatVector onScreen[4];
            for (int k = 0; k < corners; ++k)
                onScreen[k] = projected[index[k]];
            host_DrawPrimitive3D(corners, g->material, out, onScreen);
            continue;
        }
        hooks.beginPrimitive(corners, g->material);
        for (int k = 0; k < corners; ++k)
            hooks.setVertex(k, out[k].x, out[k].y, out[k].z, out[k].colour, out[k].u, out[k].v);
        hooks.endPrimitive3D();
    }
}
