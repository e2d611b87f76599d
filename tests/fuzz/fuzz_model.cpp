// Model files: the checks at load, then an instance built and prepared,
// and each of its zones' meshes built as a collider and probed.
#include "actor.h"
#include "body.h"
#include "collide.h"
#include "game.h"
#include "heap.h"
#include "hitzone.h"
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
    return 0;
}
