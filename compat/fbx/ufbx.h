// The FBX reader the level loader calls, and the scene data the level meshes
// read, over Assimp. Positions arrive converted to the axes and unit asked
// for in the load options; node transforms are not part of the scene.
#pragma once

#include <cstddef>
#include <cstdint>

// A counted array owned by the scene.
template <class T> struct ufbx_list {
    T* data;
    size_t count;

    T& operator[](size_t i) const { return data[i]; }
    T* begin() const { return data; }
    T* end() const { return data + count; }
};

// Zero-terminated text with its length.
struct ufbx_string {
    const char* data;
    size_t length;
};

struct ufbx_vec2 {
    double x, y;
};
struct ufbx_vec3 {
    double x, y, z;
};
struct ufbx_vec4 {
    double x, y, z, w;
};

// Per-corner attributes: corner i takes values[indices[i]].
struct ufbx_vertex_vec2 {
    bool exists;
    ufbx_list<ufbx_vec2> values;
    ufbx_list<uint32_t> indices;
};
struct ufbx_vertex_vec4 {
    bool exists;
    ufbx_list<ufbx_vec4> values;
    ufbx_list<uint32_t> indices;
};

struct ufbx_texture {
    ufbx_string name;
    // As the file gives it, folders and extension included.
    ufbx_string filename;
};

struct ufbx_material {
    ufbx_string name;
    // The colour texture first (diffuse, else base colour), then the others.
    ufbx_list<ufbx_texture*> textures;
};

// Corners index_begin .. index_begin + num_indices - 1 of the mesh.
struct ufbx_face {
    uint32_t index_begin;
    uint32_t num_indices;
};

// The faces of a mesh drawn with one material (null when it has none).
struct ufbx_mesh_part {
    ufbx_material* material;
    size_t num_faces;
    ufbx_list<uint32_t> face_indices;
};

struct ufbx_mesh {
    size_t num_vertices;
    ufbx_list<ufbx_vec3> vertices;
    // Per corner: the vertex it uses.
    size_t num_indices;
    ufbx_list<uint32_t> vertex_indices;
    ufbx_list<ufbx_face> faces;
    ufbx_vertex_vec2 vertex_uv;
    ufbx_vertex_vec4 vertex_color;
    ufbx_list<ufbx_mesh_part> material_parts;
};

struct ufbx_node {
    ufbx_string name;
    ufbx_node* parent; // null for the root
    ufbx_mesh* mesh;   // null for a node without geometry
};

// Nodes in file order, parents before their children, the root first.
struct ufbx_scene {
    ufbx_list<ufbx_node*> nodes;
    ufbx_list<ufbx_mesh*> meshes;
    ufbx_list<ufbx_material*> materials;
    ufbx_list<ufbx_texture*> textures;
};

enum ufbx_coordinate_axis : uint32_t {
    UFBX_COORDINATE_AXIS_POSITIVE_X,
    UFBX_COORDINATE_AXIS_NEGATIVE_X,
    UFBX_COORDINATE_AXIS_POSITIVE_Y,
    UFBX_COORDINATE_AXIS_NEGATIVE_Y,
    UFBX_COORDINATE_AXIS_POSITIVE_Z,
    UFBX_COORDINATE_AXIS_NEGATIVE_Z,
    UFBX_COORDINATE_AXIS_UNKNOWN,
};

// front points toward the viewer.
struct ufbx_coordinate_axes {
    ufbx_coordinate_axis right, up, front;
};

// Zero means "as the file has it": axes that do not name three different
// directions, and a unit of 0 or less, leave the file's own.
struct ufbx_load_opts {
    ufbx_coordinate_axes target_axes;
    double target_unit_meters;
};

enum ufbx_error_type : uint32_t {
    UFBX_ERROR_NONE,
    UFBX_ERROR_FILE_NOT_FOUND,
    UFBX_ERROR_BAD_FILE,
    UFBX_ERROR_OUT_OF_MEMORY,
};

// description points into info.
struct ufbx_error {
    ufbx_error_type type;
    ufbx_string description;
    char info[256];
};

// Reads an FBX file (through the game's path resolution); null on failure,
// with the reason in error when given.
ufbx_scene* ufbx_load_file(const char* filename, const ufbx_load_opts* opts, ufbx_error* error);
void ufbx_free_scene(ufbx_scene* scene);
