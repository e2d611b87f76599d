#include "fbx/ufbx.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/metadata.h>
#include <assimp/scene.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "win32/IO.h"

namespace {

template <class T> ufbx_list<T> List(std::vector<T>& v) { return {v.data(), v.size()}; }

struct MeshStore {
    ufbx_mesh mesh{};
    std::vector<ufbx_vec3> vertices;
    std::vector<uint32_t> cornerVertices;
    std::vector<ufbx_face> faces;
    std::vector<ufbx_vec2> uvs;
    std::vector<ufbx_vec4> colours;
    std::vector<ufbx_mesh_part> parts;
    std::deque<std::vector<uint32_t>> partFaces;
};

struct MaterialStore {
    ufbx_material material{};
    std::vector<ufbx_texture*> textures;
};

// Everything a loaded scene owns; the scene handed out is its first part.
struct SceneStore : ufbx_scene {
    std::deque<std::string> strings;
    std::vector<std::unique_ptr<ufbx_node>> nodeStore;
    std::vector<std::unique_ptr<MeshStore>> meshStore;
    std::vector<std::unique_ptr<MaterialStore>> materialStore;
    std::vector<std::unique_ptr<ufbx_texture>> textureStore;
    std::vector<ufbx_node*> nodeList;
    std::vector<ufbx_mesh*> meshList;
    std::vector<ufbx_material*> materialList;
    std::vector<ufbx_texture*> textureList;

    ufbx_string Text(const char* s, size_t n)
    {
        strings.emplace_back(s, n);
        return {strings.back().c_str(), strings.back().size()};
    }
    ufbx_string Text(const aiString& s) { return Text(s.C_Str(), s.length); }
};

void Fail(ufbx_error* error, ufbx_error_type type, const std::string& text)
{
    if (!error)
        return;
    error->type = type;
    std::snprintf(error->info, sizeof(error->info), "%s", text.c_str());
    error->description = {error->info, std::strlen(error->info)};
}

// A direction as a signed axis: index 0..2 and sign +1 or -1.
struct Axis {
    int index;
    double sign;
};

bool FromEnum(ufbx_coordinate_axis a, Axis* out)
{
    if (a >= UFBX_COORDINATE_AXIS_UNKNOWN)
        return false;
    *out = {int(a) / 2, (a % 2) ? -1.0 : 1.0};
    return true;
}

int MetaInt(const aiMetadata* meta, const char* key, int fallback)
{
    int32_t v = 0;
    if (meta && meta->Get(key, v))
        return v;
    return fallback;
}

double MetaUnit(const aiMetadata* meta)
{
    double d = 0.0;
    float f = 0.0f;
    if (meta && meta->Get("UnitScaleFactor", d) && d > 0.0)
        return d;
    if (meta && meta->Get("UnitScaleFactor", f) && f > 0.0f)
        return double(f);
    return 1.0; // centimetres
}

// Maps file coordinates to the asked-for axes and unit.
struct Conversion {
    // target component i = sum over file components j of m[i][j] * p[j]
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    ufbx_vec3 Apply(const aiVector3D& p) const
    {
        double v[3] = {p.x, p.y, p.z};
        return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
                m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
    }
};

Conversion MakeConversion(const aiScene* scene, const ufbx_load_opts* opts)
{
    Conversion c;
    const aiMetadata* meta = scene->mMetaData;
    double scale = 1.0;
    if (opts && opts->target_unit_meters > 0.0)
        scale = MetaUnit(meta) * 0.01 / opts->target_unit_meters;

    // The file's right, up and front, as FBX global settings state them.
    auto fileAxis = [&](const char* axisKey, const char* signKey, int axisDefault) {
        int a = MetaInt(meta, axisKey, axisDefault);
        int s = MetaInt(meta, signKey, 1);
        return Axis{(a >= 0 && a <= 2) ? a : axisDefault, s < 0 ? -1.0 : 1.0};
    };
    Axis file[3] = {fileAxis("CoordAxis", "CoordAxisSign", 0), fileAxis("UpAxis", "UpAxisSign", 1),
                    fileAxis("FrontAxis", "FrontAxisSign", 2)};
    Axis target[3];
    bool convert = opts && FromEnum(opts->target_axes.right, &target[0]) && FromEnum(opts->target_axes.up, &target[1]) &&
                   FromEnum(opts->target_axes.front, &target[2]) && target[0].index != target[1].index &&
                   target[0].index != target[2].index && target[1].index != target[2].index &&
                   file[0].index != file[1].index && file[0].index != file[2].index && file[1].index != file[2].index;
    for (auto& row : c.m)
        for (double& v : row)
            v = 0.0;
    for (int k = 0; k < 3; ++k) {
        if (convert)
            c.m[target[k].index][file[k].index] = target[k].sign * file[k].sign * scale;
        else
            c.m[k][k] = scale;
    }
    return c;
}

// A material's textures, the colour texture first (diffuse, else the base
// colour of a physically based material), then every other kind Assimp
// knows; one texture object per file name.
void CollectTextures(SceneStore& s, const aiMaterial* m, std::map<std::string, ufbx_texture*>* byFile,
                     std::vector<ufbx_texture*>* out)
{
    std::vector<aiTextureType> order = {aiTextureType_DIFFUSE, aiTextureType_BASE_COLOR};
    for (int t = aiTextureType_NONE + 1; t <= AI_TEXTURE_TYPE_MAX; ++t)
        if (t != aiTextureType_DIFFUSE && t != aiTextureType_BASE_COLOR)
            order.push_back(aiTextureType(t));
    for (aiTextureType t : order) {
        for (unsigned i = 0; i < m->GetTextureCount(t); ++i) {
            aiString path;
            if (m->GetTexture(t, i, &path) != AI_SUCCESS)
                continue;
            std::string key(path.C_Str(), path.length);
            ufbx_texture*& tex = (*byFile)[key];
            if (!tex) {
                s.textureStore.push_back(std::make_unique<ufbx_texture>());
                tex = s.textureStore.back().get();
                tex->filename = s.Text(path);
                tex->name = tex->filename;
                s.textureList.push_back(tex);
            }
            out->push_back(tex);
        }
    }
}

// One mesh of a node: Assimp's per-material meshes joined, each one a part.
ufbx_mesh* MakeMesh(SceneStore& s, const aiScene* scene, const aiNode* node, const Conversion& conv)
{
    auto ms = std::make_unique<MeshStore>();
    bool colours = false, uvs = false;
    for (unsigned k = 0; k < node->mNumMeshes; ++k)
        if (node->mMeshes[k] < scene->mNumMeshes) {
            colours = colours || scene->mMeshes[node->mMeshes[k]]->HasVertexColors(0);
            uvs = uvs || scene->mMeshes[node->mMeshes[k]]->HasTextureCoords(0);
        }
    for (unsigned k = 0; k < node->mNumMeshes; ++k) {
        if (node->mMeshes[k] >= scene->mNumMeshes)
            continue;
        const aiMesh* am = scene->mMeshes[node->mMeshes[k]];
        uint32_t base = uint32_t(ms->vertices.size());
        for (unsigned v = 0; v < am->mNumVertices; ++v) {
            ms->vertices.push_back(conv.Apply(am->mVertices[v]));
            const aiVector3D uv = am->HasTextureCoords(0) ? am->mTextureCoords[0][v] : aiVector3D(0, 0, 0);
            ms->uvs.push_back({uv.x, uv.y});
            if (colours) {
                const aiColor4D c = am->HasVertexColors(0) ? am->mColors[0][v] : aiColor4D(0, 0, 0, 0);
                ms->colours.push_back({c.r, c.g, c.b, c.a});
            }
        }
        std::vector<uint32_t> faces;
        for (unsigned f = 0; f < am->mNumFaces; ++f) {
            const aiFace& face = am->mFaces[f];
            faces.push_back(uint32_t(ms->faces.size()));
            ms->faces.push_back({uint32_t(ms->cornerVertices.size()), face.mNumIndices});
            for (unsigned i = 0; i < face.mNumIndices; ++i)
                ms->cornerVertices.push_back(base + (face.mIndices[i] < am->mNumVertices ? face.mIndices[i] : 0));
        }
        ufbx_material* material = am->mMaterialIndex < s.materialList.size() ? s.materialList[am->mMaterialIndex]
                                                                              : nullptr;
        ms->partFaces.push_back(std::move(faces));
        ms->parts.push_back({material, ms->partFaces.back().size(), List(ms->partFaces.back())});
    }
    ufbx_mesh& m = ms->mesh;
    m.num_vertices = ms->vertices.size();
    m.vertices = List(ms->vertices);
    m.num_indices = ms->cornerVertices.size();
    m.vertex_indices = List(ms->cornerVertices);
    m.faces = List(ms->faces);
    // Assimp gives every corner a vertex of its own, so the corner's vertex
    // index also picks its uv and colour.
    m.vertex_uv = {uvs, List(ms->uvs), List(ms->cornerVertices)};
    m.vertex_color = {colours, List(ms->colours), List(ms->cornerVertices)};
    if (!uvs)
        m.vertex_uv = {false, {nullptr, 0}, {nullptr, 0}};
    if (!colours)
        m.vertex_color.indices = {nullptr, 0};
    m.material_parts = List(ms->parts);
    ufbx_mesh* out = &ms->mesh;
    s.meshStore.push_back(std::move(ms));
    s.meshList.push_back(out);
    return out;
}

void AddNodes(SceneStore& s, const aiScene* scene, const aiNode* node, ufbx_node* parent, const Conversion& conv)
{
    s.nodeStore.push_back(std::make_unique<ufbx_node>());
    ufbx_node* n = s.nodeStore.back().get();
    n->name = s.Text(node->mName);
    n->parent = parent;
    n->mesh = node->mNumMeshes ? MakeMesh(s, scene, node, conv) : nullptr;
    s.nodeList.push_back(n);
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        AddNodes(s, scene, node->mChildren[i], n, conv);
}

} // namespace

ufbx_scene* ufbx_load_file(const char* filename, const ufbx_load_opts* opts, ufbx_error* error)
{
    if (error) {
        error->type = UFBX_ERROR_NONE;
        error->info[0] = '\0';
        error->description = {error->info, 0};
    }
    FILE* f = filename ? io_Fopen(filename, "rb") : nullptr;
    if (!f) {
        Fail(error, UFBX_ERROR_FILE_NOT_FOUND, "File not found");
        return nullptr;
    }
    std::vector<char> bytes;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad || bytes.empty()) {
        Fail(error, UFBX_ERROR_BAD_FILE, bad ? "Read error" : "Empty file");
        return nullptr;
    }

    Assimp::Importer importer;
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "fbx");
    if (!scene || !scene->mRootNode) {
        Fail(error, UFBX_ERROR_BAD_FILE, std::string("Bad FBX file: ") + importer.GetErrorString());
        return nullptr;
    }

    auto s = std::unique_ptr<SceneStore>(new (std::nothrow) SceneStore());
    if (!s) {
        Fail(error, UFBX_ERROR_OUT_OF_MEMORY, "Out of memory");
        return nullptr;
    }
    std::map<std::string, ufbx_texture*> byFile;
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
        s->materialStore.push_back(std::make_unique<MaterialStore>());
        MaterialStore& ms = *s->materialStore.back();
        aiString name;
        if (scene->mMaterials[i]->Get(AI_MATKEY_NAME, name) == AI_SUCCESS)
            ms.material.name = s->Text(name);
        else
            ms.material.name = s->Text("", 0);
        CollectTextures(*s, scene->mMaterials[i], &byFile, &ms.textures);
        ms.material.textures = List(ms.textures);
        s->materialList.push_back(&ms.material);
    }
    AddNodes(*s, scene, scene->mRootNode, nullptr, MakeConversion(scene, opts));
    s->nodes = List(s->nodeList);
    s->meshes = List(s->meshList);
    s->materials = List(s->materialList);
    s->textures = List(s->textureList);
    return s.release();
}

void ufbx_free_scene(ufbx_scene* scene) { delete static_cast<SceneStore*>(scene); }
