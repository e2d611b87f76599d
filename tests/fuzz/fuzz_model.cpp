// Model files: the checks at load, then an instance built and prepared,
// each of its zones' meshes built as a collider and probed, and the model
// posed and its meshes drawn (the draw calls go nowhere).
#include "actor.h"
#include "body.h"
#include "collide.h"
#include "frontend/bodydraw.h"
#include "game.h"
#include "heap.h"
#include "hitzone.h"
#include "host/texture.h"
#include "level.h"
#include "matrix.h"
#include "model.h"
#include "host/registry.h"
#include "support.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    FuzzFolder();
    LevelId = 1;
    model_ResetSlots();
    host_ClearPointerIndex();
    // An exact-size copy, so that any access past the file is caught.
    std::vector<uint8_t> file(data, data + size);
    if (!model_CheckFile(file.data(), (int32_t)file.size()) || !FuzzZonesPlaceable(file.data()))
        return 0;
    hitzone_ClearAll();
    ModelInstance* m = model_CreateInstance(file.data(), "fuzz", 2);
    model_CreateInstance(file.data(), "fuzz", 3);  // prepared already
    model_CreateInstance(file.data(), "other", -1);
    if (!m)
        return 0;
    heap_Init();
    ObjectRecord object{};
    object.index = 2;
    BodyRecord& body = body_Table[2];
    body = BodyRecord{};
    body.slot = 2;
    body.object = &object;
    object.links[LINK_MODEL] = m;
    object.links[LINK_BODY] = &body;
    for (int32_t zone = 0; zone < 32; ++zone) {
        if (!hitzone_Get(2, zone))
            continue;
        MeshCollider c{};
        c.owner = &body;
        c.zoneIndex = zone;
        c.bodyMask = ~0u;
        if (actor_BuildMeshCollider(&c)) {
            int32_t count, vertices;
            const int16_t* faces = body_ColliderFaces(&c, &count, &vertices);
            for (int32_t x = -600; x <= 600; x += 300)
                for (int32_t z = -600; z <= 600; z += 300) {
                    const int32_t point[3] = {x, 2000, z};
                    collide_ObjectFloor(c.vertices, c.normals, faces, count, vertices, point);
                }
            const float o[3] = {0, 2000, 0}, d[3] = {0, -1, 0};
            collide_RayEdges(c.vertices, c.normals, faces, count, vertices, o, d, 4000.0f, nullptr);
            heap_Free(c.vertices);
        }
    }
    body = BodyRecord{};
    body.slot = -1;

    // Object 4 of the model, posed and drawn with a material of our own.
    static MaterialSlot material{};
    material.shade = -1;
    actor_ResetObjects(0);
    actor_InitBodies(0);
    ObjectRecord* drawn = actor_CreateModelObject("fuzz", file.data(), 4);
    if (!drawn)
        return 0;
    ModelInstance* dm = (ModelInstance*)drawn->links[LINK_MODEL];
    for (int32_t i = 0; i < dm->partCount && i < MODEL_MAX_PARTS; ++i)
        if (!dm->parts[i].drawMesh.material)
            dm->parts[i].drawMesh.material = &material;
    util_IdentityMatrix(&level_View.matrix);
    body_DrawHooks = BodyDrawHooks{[](int32_t, MaterialHandle) {},
                                   [](int32_t, float, float, float, uint32_t, float, float) {}, [] {},
                                   [](const uint8_t*, int32_t, int32_t, int32_t) -> EffectNode** { return nullptr; },
                                   [](const int32_t*, int32_t, const char*, int32_t) -> uint16_t { return 0; }};
    body_DrawAll();
    body_DrawAll();
    actor_ResetObjects(0);
    return 0;
}
