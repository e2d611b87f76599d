// Level meshes from whatever scene data a reader could answer: vertex,
// corner, face and part numbers that disagree with each other, uv and
// colour indices out of range, odd texture file names.
//
// Input: byte 0 vertex count (mod 32), byte 1 corner count, byte 2 face
// count (mod 32), byte 3 part count (mod 4), byte 4 attribute flags (1 uv,
// 2 colour); then per vertex 3 signed bytes; per corner a vertex number, a
// uv number and a colour number; per face a first corner and a corner count
// (mod 8); per part a face count, its face numbers and a texture name
// (length mod 16, then the text). Missing bytes read as 0.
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

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Next() { return at < size ? data[at++] : 0; }
};

template <class T> ufbx_list<T> List(std::vector<T>& v) { return {v.data(), v.size()}; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzQuietFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader r{data, size};
    std::vector<ufbx_vec3> vertices(r.Next() % 32);
    std::vector<uint32_t> corners(r.Next()), uvIndices(corners.size()), colourIndices(corners.size());
    std::vector<ufbx_face> faces(r.Next() % 32);
    size_t partCount = r.Next() % 4;
    uint8_t flags = r.Next();
    for (ufbx_vec3& v : vertices)
        v = {double(int8_t(r.Next())), double(int8_t(r.Next())), double(int8_t(r.Next()))};
    for (size_t c = 0; c < corners.size(); ++c) {
        corners[c] = r.Next();
        uvIndices[c] = r.Next();
        colourIndices[c] = r.Next();
    }
    for (ufbx_face& f : faces)
        f = {r.Next(), uint32_t(r.Next() % 8)};
    std::vector<ufbx_vec2> uvs(vertices.size(), ufbx_vec2{0.5, 0.5});
    std::vector<ufbx_vec4> colours(vertices.size(), ufbx_vec4{1, 1, 1, 1});

    std::vector<std::vector<uint32_t>> partFaces(partCount);
    std::vector<std::string> names(partCount);
    std::vector<ufbx_texture> textures(partCount);
    std::vector<ufbx_texture*> texturePointers(partCount);
    std::vector<ufbx_material> materials(partCount);
    std::vector<ufbx_mesh_part> parts(partCount);
    for (size_t p = 0; p < partCount; ++p) {
        partFaces[p].resize(r.Next() % 32);
        for (uint32_t& f : partFaces[p])
            f = r.Next();
        names[p].resize(r.Next() % 16);
        for (char& ch : names[p])
            ch = char(r.Next());
    }
    for (size_t p = 0; p < partCount; ++p) {
        textures[p] = {{names[p].c_str(), names[p].size()}, {names[p].c_str(), names[p].size()}};
        texturePointers[p] = &textures[p];
        materials[p] = {{"m", 1}, {&texturePointers[p], names[p].empty() ? 0u : 1u}};
        parts[p] = {&materials[p], partFaces[p].size(), List(partFaces[p])};
    }

    ufbx_mesh mesh{};
    mesh.num_vertices = vertices.size();
    mesh.vertices = List(vertices);
    mesh.num_indices = corners.size();
    mesh.vertex_indices = List(corners);
    mesh.faces = List(faces);
    mesh.vertex_uv = {(flags & 1) != 0, List(uvs), List(uvIndices)};
    mesh.vertex_color = {(flags & 2) != 0, List(colours), List(colourIndices)};
    mesh.material_parts = List(parts);
    ufbx_node root{{"root", 4}, nullptr, nullptr};
    ufbx_node node{{"node", 4}, &root, &mesh};
    std::vector<ufbx_node*> nodes = {&root, &node};
    ufbx_mesh* meshPointer = &mesh;
    ufbx_scene scene{};
    scene.nodes = List(nodes);
    scene.meshes = {&meshPointer, 1};

    // Level 1 sorts some names into the translucent lists.
    FuzzLevelMeshes(&scene, 1, [](const LevelMeshRecord& record) {
        for (const LevelMeshPart& part : record.parts) {
            if (part.indices.size() != part.vertices.size() || part.indices.size() > 65535)
                __builtin_trap();
            for (size_t i = 0; i < part.indices.size(); ++i)
                if (part.indices[i] != i)
                    __builtin_trap();
        }
    });
    return 0;
}
