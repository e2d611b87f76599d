// Model files: the checks at load, then an instance built and prepared,
// posed and its meshes drawn (the draw calls go nowhere).
#include "actor.h"
#include "body.h"
#include "frontend/bodydraw.h"
#include "game.h"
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
    model_CreateInstance(file.data(), "fuzz", 2);
    model_CreateInstance(file.data(), "fuzz", 3);  // prepared already
    model_CreateInstance(file.data(), "other", -1);

    // Object 4 of the model, posed and drawn with a material of our own.
    static MaterialSlot material{};
    material.shade = -1;
    actor_ResetObjects(0);
    actor_InitBodies(0);
    ObjectRecord* o = actor_CreateModelObject("fuzz", file.data(), 4);
    if (!o)
        return 0;
    ModelInstance* m = (ModelInstance*)o->links[LINK_MODEL];
    for (int32_t i = 0; i < m->partCount && i < MODEL_MAX_PARTS; ++i)
        if (!m->parts[i].drawMesh.material)
            m->parts[i].drawMesh.material = &material;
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
