// The FBX reader on raw file bytes (binary and ASCII): whatever scene it
// answers must keep the promises its users rely on (every index within its
// list, one vertex per corner position), and the level meshes are built
// from it.
#include "d3d/levelmesh.h"
#include "fbx/ufbx.h"
#include "game.h"
#include "host/texture.h"
#include "host/texture2d.h"
#include "support.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A plain function with a trap, so the checks stay active in builds that define NDEBUG.
void Check(bool promise)
{
    if (!promise)
        __builtin_trap();
}

void CheckMesh(const ufbx_mesh& m)
{
    Check(m.vertices.count == m.num_vertices && m.vertex_indices.count == m.num_indices);
    for (uint32_t v : m.vertex_indices)
        Check(v < m.num_vertices);
    // The sum is made in 64 bits: in 32 bits, a start of 0xFFFFFFFF with 2 corners would wrap to 1
    // and pass.
    for (const ufbx_face& f : m.faces)
        Check(uint64_t(f.index_begin) + f.num_indices <= m.num_indices);
    // UVs are optional, as are colours below. When present they need one index per corner, while
    // the value list may have any length that covers those indices.
    if (m.vertex_uv.exists) {
        Check(m.vertex_uv.indices.count == m.num_indices);
        for (uint32_t i : m.vertex_uv.indices)
            Check(i < m.vertex_uv.values.count);
    }
    if (m.vertex_color.exists) {
        Check(m.vertex_color.indices.count == m.num_indices);
        for (uint32_t i : m.vertex_color.indices)
            Check(i < m.vertex_color.values.count);
    }
    for (const ufbx_mesh_part& p : m.material_parts) {
        Check(p.face_indices.count == p.num_faces);
        for (uint32_t f : p.face_indices)
            Check(f < m.faces.count);
        // A part may have no material. Where one exists, its texture names must be terminated at
        // their stated length, so they can also be used as C strings.
        if (p.material)
            for (const ufbx_texture* t : p.material->textures)
                Check(t && t->filename.data && t->filename.data[t->filename.length] == '\0');
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzQuietFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzWrite("level.fbx", data, size);
    const ufbx_load_opts opts = {
        {UFBX_COORDINATE_AXIS_POSITIVE_X, UFBX_COORDINATE_AXIS_POSITIVE_Y, UFBX_COORDINATE_AXIS_NEGATIVE_Z}, 1.0};
    ufbx_error error{};
    ufbx_scene* scene = ufbx_load_file(path.c_str(), &opts, &error);
    if (!scene) {
        // A failed load must name an error type, and its description must point into the error's
        // own buffer, so the text lasts as long as the error does.
        Check(error.type != UFBX_ERROR_NONE && error.description.data == error.info);
        return 0;
    }
    for (const ufbx_node* n : scene->nodes) {
        Check(n && n->name.data && n->name.data[n->name.length] == '\0');
        if (n->mesh)
            CheckMesh(*n->mesh);
    }
    // The callback is empty because building the meshes is the test here. The scene must stay
    // alive until this returns, so it is freed afterwards.
    FuzzLevelMeshes(scene, 9, [](const LevelMeshRecord&) {});
    ufbx_free_scene(scene);
    return 0;
}
