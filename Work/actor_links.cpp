// Object links, part flags and the mesh colliders of solid enemies.
#include "actor.h"

#include <cstddef>
#include <cstring>

#include "ai.h"
#include "anim.h"
#include "body.h"
#include "console.h"
#include "heap.h"
#include "hitzone.h"
#include "host/registry.h"
#include "level.h"
#include "maths.h"
#include "matrix.h"
#include "model.h"
#include "wHook.h"
#include "world.h"

namespace {

// Every record linked to an object begins like this.
struct LinkHead {
    // Has to stay first: linkOf and actor_AttachObject read it at offset 0 without knowing the
    // record's type.
    ObjectRecord* object;
    uint32_t word;
    // -1 once actor_FreeObject has released the object.
    int32_t slot;
};
// The link functions reach word and slot through these offsets in whatever record they are given.
// A field moved in one of the structures would make them write into something else, so the build
// stops instead.
static_assert(offsetof(ObjectRecord, flagWord) == offsetof(LinkHead, word) &&
                  offsetof(ObjectRecord, index) == offsetof(LinkHead, slot),
              "object head");
static_assert(offsetof(ActorRecord, stateWord) == offsetof(LinkHead, word) &&
                  offsetof(ActorRecord, slot) == offsetof(LinkHead, slot),
              "actor head");
static_assert(offsetof(BodyRecord, linkWord) == offsetof(LinkHead, word) &&
                  offsetof(BodyRecord, slot) == offsetof(LinkHead, slot),
              "body head");
static_assert(offsetof(ModelInstance, linkWord) == offsetof(LinkHead, word) &&
                  offsetof(ModelInstance, slot) == offsetof(LinkHead, slot),
              "model head");
static_assert(offsetof(AnimPlayer, linkFlags) == offsetof(LinkHead, word) &&
                  offsetof(AnimPlayer, index) == offsetof(LinkHead, slot),
              "animation player head");

// The head of link n of the record's object, or null.
uint8_t* linkOf(const void* record, int32_t n)
{
    // Accepts link numbers from 0 to LINK_ACTOR. A null result covers a bad number, a record
    // without an object and an empty link alike, and the flag functions then do nothing.
    if (!record || n < 0 || n > LINK_ACTOR)
        return nullptr;
    ObjectRecord* o = *(ObjectRecord* const*)record;
    return o ? (uint8_t*)o->links[n] : nullptr;
}

uint32_t* wordOf(uint8_t* head) { return (uint32_t*)(head + offsetof(LinkHead, word)); }
int32_t* slotOf(uint8_t* head) { return (int32_t*)(head + offsetof(LinkHead, slot)); }

// Packed words read through the little-endian accessor (model data need
// not be aligned), transformed by the batch register in chunks.
void xformPacked(const uint8_t* packed, int32_t count, FixedVec3* out, int32_t shift)
{
    uint32_t words[64];
    for (int32_t done = 0; done < count;) {
        // The buffer takes 64 words at a time: 150 vectors go through as 64, 64 and 22. A count of
        // 0 leaves the output untouched.
        int32_t n = count - done < 64 ? count - done : 64;
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t* p = packed + 4 * (size_t)(done + i);
            // Put together byte by byte, lowest first, so neither the alignment of the data nor
            // the byte order of the machine matters.
            words[i] = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
        }
        math_XformPackedToShort(words, n, out + done, shift);
        done += n;
    }
}

bool qualifies(const BodyRecord& b, uint32_t* placementFlags)
{
    // A collider is kept only for a live body whose object has an actor with a brain and a solid
    // model, and whose placement asks for collision with at least one player. The flags are
    // written only after the first tests pass, so the caller starts them at 0.
    if (!body_Live(b) || !b.object)
        return false;
    const ActorRecord* a = (const ActorRecord*)b.object->links[LINK_ACTOR];
    const ModelInstance* m = (const ModelInstance*)b.object->links[LINK_MODEL];
    if (!a || !a->brain || !m || !(m->displayFlags & MODEL_SOLID))
        return false;
    *placementFlags = ai_BrainPlacementFlags(a->brain);
    return (*placementFlags & (PLACEMENT_COLLIDE_PLAYER0 | PLACEMENT_COLLIDE_PLAYER1)) != 0;
}

int32_t sectionCommand(int32_t argc, char** argv, int32_t* ints, bool hide)
{
    if (argc < 1 || !argv || !argv[0] || std::strcmp(argv[0], "?") == 0) {
        console_Print(hide ? "HideMesh : hide a mesh\n" : "ShowMesh : show a mesh\n");
        console_Print(hide ? "usage: hidemesh [n|all]\n" : "usage: showmesh [n|all]\n");
        return 0;
    }
    if (std::strcmp(argv[0], "all") == 0) {
        for (int32_t s = 0; s < WORLD_SECTION_COUNT; ++s)
            hide ? world_HideSection(s) : (void)world_ShowSection(s);
    } else if (ints && ints[0] >= 0 && ints[0] < WORLD_SECTION_COUNT) {
        hide ? world_HideSection(ints[0]) : (void)world_ShowSection(ints[0]);
    }
    return 0;
}

} // namespace

int32_t actor_TestPartFlags(const void* record, int32_t n, uint32_t mask)
{
    uint8_t* head = linkOf(record, n);
    // One common bit is enough; the mask need not match in full.
    return head && (*wordOf(head) & mask) ? 1 : 0;
}

void actor_SetPartFlags(void* record, int32_t n, uint32_t mask)
{
    uint8_t* head = linkOf(record, n);
    if (head && !(*wordOf(head) & mask))
        *wordOf(head) |= mask;
}

void actor_ClearPartFlags(void* record, int32_t n, uint32_t mask)
{
    if (uint8_t* head = linkOf(record, n))
        *wordOf(head) &= ~mask;
}

int32_t actor_AttachObject(ObjectRecord* object, void* record, int32_t slot)
{
    if (!object || slot < 0 || slot > 4)
        return 0;
    // A null record empties the link. The result is 0 whether or not anything was attached.
    object->links[slot] = record;
    if (slot == LINK_SELF)
        object->owner = record;
    // A record that already belongs to an object keeps it. Attached to a second object, it is
    // reachable from both, but its own link lookups still go through the first.
    if (record && *(void**)record == nullptr)
        *(void**)record = object;
    return 0;
}

void actor_FreeObject(void* record)
{
    ObjectRecord* o = record ? *(ObjectRecord**)record : nullptr;
    if (!o)
        return;
    o->flagWord = 0;
    o->index = -1;
    // Marks the linked records as without a slot. The link pointers stay in the object and the
    // records are not freed here.
    for (int32_t n = LINK_MODEL; n <= LINK_ACTOR; ++n)
        if (uint8_t* head = (uint8_t*)o->links[n])
            *slotOf(head) = -1;
}

int32_t actor_HideMeshCommand(int32_t argc, char** argv, int32_t* ints, float*)
{
    return sectionCommand(argc, argv, ints, true);
}

int32_t actor_ShowMeshCommand(int32_t argc, char** argv, int32_t* ints, float*)
{
    return sectionCommand(argc, argv, ints, false);
}

void actor_PrintMatrix(const TransformMatrix* matrix)
{
    if (!matrix)
        return;
    host_Printf("MAT:\n");
    // Prints the three rotation rows only; the translation is left out.
    for (const auto& row : matrix->m)
        host_Printf("%f %f %f\n", (double)row[0], (double)row[1], (double)row[2]);
}

// ---- mesh colliders -----------------------------------------------------------------

void actor_FreeMeshCollider(BodyRecord* body)
{
    if (!body || !body->meshCollider)
        return;
    // The normals lie in the same block as the vertices, so this one call releases both.
    if (body->meshCollider->vertices)
        heap_Free(body->meshCollider->vertices);
    heap_Free(body->meshCollider);
    // Lets the next update see that there is no collider and allocate a new one.
    body->meshCollider = nullptr;
}

void actor_UpdateMeshColliders()
{
    if (!LevelLive)
        return;
    body_ColliderCount = 0;
    // Slots 0 and 1 are the players, which get no mesh collider of their own.
    for (int32_t s = 2; s < BODY_SLOTS; ++s) {
        BodyRecord& b = body_Table[s];
        uint32_t placement = 0;
        if (!qualifies(b, &placement)) {
            // An owner that stops qualifying takes its collider with it.
            actor_FreeMeshCollider(&b);
            continue;
        }
        uint32_t mask = 0;
        // The test is a box, not a sphere: with a radius of 300, another body counts when it is
        // within 812 units on each axis.
        const float reach = (float)b.radius + 512.0f;
        for (int32_t j = 0; j < BODY_SLOTS; ++j) {
            const BodyRecord& o = body_Table[j];
            if (j == s || !body_Live(o))
                continue;
            const float d[3] = {o.position.x - b.position.x, o.position.y - b.position.y, o.position.z - b.position.z};
            if (d[0] >= -reach && d[0] <= reach && d[1] >= -reach && d[1] <= reach && d[2] >= -reach && d[2] <= reach)
                mask |= 1u << j;
        }
        // With nobody near, the collider is freed rather than kept, and built anew when a body
        // comes back into reach.
        if (!mask) {
            actor_FreeMeshCollider(&b);
            continue;
        }
        if (!b.meshCollider) {
            MeshCollider* c = (MeshCollider*)heap_Alloc(sizeof(MeshCollider));
            // Out of memory ends the whole pass, not just this slot; later slots keep the
            // colliders they had.
            if (!c)
                return;
            // actor_BuildMeshCollider reads the old vertices and mesh, so they have to start as
            // null.
            std::memset(c, 0, sizeof *c);
            b.meshCollider = c;
        }
        b.flags |= BODY_NO_PUSH;
        MeshCollider* c = b.meshCollider;
        c->object = &actor_Objects[s];
        c->owner = &b;
        c->zoneIndex = 0;
        c->bodyMask = mask;
        // Adds the players the placement names even when they are out of reach: with only body 5
        // near and the flag for player 0, the mask goes from 0x20 to 0x21.
        if (placement & PLACEMENT_COLLIDE_PLAYER1)
            c->bodyMask |= 2;
        if (placement & PLACEMENT_COLLIDE_PLAYER0)
            c->bodyMask |= 1;
        if (!actor_BuildMeshCollider(c))
            return;
        ++body_ColliderCount;
    }
}

FixedVec3* actor_BuildMeshCollider(MeshCollider* c)
{
    if (!c || !c->owner)
        return nullptr;
    const int32_t slot = c->owner->slot;
    ModelPart* zone = hitzone_Get(slot, c->zoneIndex);
    if (!zone) {
        // A vertex block of an earlier build goes back to the heap.
        if (c->vertices)
            heap_Free(c->vertices);
        // Both pointers go, since the normals pointed into the block just freed.
        c->vertices = c->normals = nullptr;
        return nullptr;
    }
    const ModelMesh* mesh = &zone->mesh;
    // Each unit of the mesh's vertexCount stands for three vectors, while a face has a single
    // normal.
    const int32_t vertexCount = 3 * mesh->vertexCount, faceCount = mesh->faceCount;
    // A block sized for another mesh (the zone was registered again) would
    // be overrun.
    if (c->vertices && c->mesh != mesh) {
        heap_Free(c->vertices);
        c->vertices = c->normals = nullptr;
    }
    if (!c->vertices) {
        // One block holds the vertices and then the normals: a vertexCount of 100 with 100 faces
        // takes 400 vectors, the normals starting at index 300. The size is worked out in 64 bits
        // and refused if the allocator's 32-bit argument cannot hold it.
        const int64_t bytes = ((int64_t)vertexCount + faceCount) * (int64_t)sizeof(FixedVec3);
        if (bytes > UINT32_MAX)
            return nullptr;
        // An empty mesh still gets room for one vector, so that a null pointer always means
        // failure.
        c->vertices = (FixedVec3*)heap_Alloc(bytes > 0 ? (uint32_t)bytes : (uint32_t)sizeof(FixedVec3));
        if (!c->vertices)
            return nullptr;
        c->normals = c->vertices + vertexCount;
    }
    const ObjectRecord* o = c->owner->object;
    ModelInstance* model = o ? (ModelInstance*)o->links[LINK_MODEL] : nullptr;
    const int16_t* oa = o ? o->angles : nullptr;
    // Object angles plus the zone's own offset, wrapped to 16 bits; the third is negated after the
    // sum. Without an object the offsets stand alone.
    FixedVec3 angles{wrap_To16((oa ? oa[0] : 0) + zone->baseOffset[0]), wrap_To16((oa ? oa[1] : 0) + zone->baseOffset[1]),
                     wrap_To16(-((oa ? oa[2] : 0) + zone->baseOffset[2])), 0};
    math_MatrixFromAnglesXYZ(&angles, &c->transform);
    std::memset(c->transform.t, 0, sizeof c->transform.t);

    // The normals are transformed first, while the matrix is pure rotation and the translation is
    // off. Scale and position come in below, for the vertices only; done earlier they would
    // stretch and shift the normals.
    math_SetBatchMatrix(&c->transform);
    math_SetBatchTranslation(nullptr);
    // The normal block holds packedCount words; faces past it get no normal.
    const int32_t normals = faceCount < mesh->packedCount ? faceCount : mesh->packedCount;
    if (const uint8_t* packed = (const uint8_t*)host_IndexToPointer(mesh->normals, REG_MODEL_TABLE1))
        xformPacked(packed, normals, c->normals, 19);
    else
        std::memset(c->normals, 0, sizeof(FixedVec3) * (size_t)normals);
    if (faceCount > normals)
        std::memset(c->normals + normals, 0, sizeof(FixedVec3) * (size_t)(faceCount - normals));

    // 4096 is a scale of one, used when there is no model.
    const FixedVec3L scale{model ? model->scale[0] : 4096, model ? model->scale[1] : 4096,
                           model ? model->scale[2] : 4096};
    math_ScaleMatrix(&c->transform, &scale);
    math_SetBatchMatrix(&c->transform);
    const FixedVec3L at{zone->worldPosition[0], zone->worldPosition[1], zone->worldPosition[2]};
    math_SetBatchTranslation(&at);
    if (const uint8_t* packed = (const uint8_t*)host_IndexToPointer(mesh->vertices, REG_MODEL_TABLE0))
        xformPacked(packed, vertexCount, c->vertices, 22);
    else
        std::memset(c->vertices, 0, sizeof(FixedVec3) * (size_t)vertexCount);

    // A model of scale 0 has no inverse.
    const int32_t inverse = scale.x != 0 ? (int32_t)(16777216LL / scale.x) : 0;
    c->inverseScale[0] = c->inverseScale[1] = c->inverseScale[2] = inverse;
    c->zone = zone;
    // The next build compares this with the zone's mesh to decide whether the block can be used
    // again.
    c->mesh = mesh;
    c->model = model;
    return c->vertices;
}
