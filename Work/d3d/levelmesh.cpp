// Level meshes: every mesh node of the level's FBX scene becomes GpuVertex
// geometry, one vertex per corner, sorted into the opaque, transparent and
// glass lists and uploaded into the level's vertex and index buffers.
#include "d3d/levelmesh.h"

#include "d3d/d3dapp.h"
#include "dxtk/GraphicsMemory.h"
#include "dxtk/ResourceUploadBatch.h"
#include "fbx/ufbx.h"
#include "game.h"
#include "host/texture.h"
#include "host/texture2d.h"
#include "wHook.h"

#include <directx/d3dx12.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// 16-bit indices address 65,536 vertices; a part stops at whole triangles
// below that and goes on in a part of its own.
constexpr size_t kPartCornerLimit = 65535;

// Clearing the pointer lets the same slot be released again or refilled without a double release.
template <class T> void ReleaseSlot(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// The text after the last '/' or '\'.
std::string BaseName(const ufbx_string& file)
{
    // The string is built from its stored length, and a null data pointer gives an empty name.
    std::string name(file.data ? file.data : "", file.data ? file.length : 0);
    size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The per-texture scroll rate of the level's meshes.
void ScrollRate(int32_t level, const std::string& base, float rate[2])
{
    // The names are compared exactly, case and extension included, so the caller passes the name
    // as the scene holds it, before the extension is changed to .tga. Other textures stand still.
    rate[0] = rate[1] = 0.0f;
    if (level == 1 && base == "belt.bmp") {
        rate[0] = 0.082f;
    } else if (level == 9 && base == "t_water.tga") {
        rate[0] = 0.001f;
        rate[1] = 0.001f;
    } else if (level == 9 && base == "t_waterStatic.tga") {
        rate[1] = -0.1f;
    }
}

// This is the range TextureSlot accepts in the immediate renderer; a part built with such a
// texture has a slot inside the heap.
bool HasView(const Texture* t) { return t && t->srvIndex >= 0 && t->srvIndex < int32_t(kSrvHeapSize); }

// The corners of one material part as parts of one vertex per corner (more
// than one when they pass the 16-bit limit; none without a triangle).
void BuildPart(const ufbx_mesh& mesh, const ufbx_mesh_part& part, const std::vector<GpuVertex>& working,
               uint32_t textureIndex, const float rate[2], std::vector<LevelMeshPart>* out)
{
    LevelMeshPart current;
    // Appends one corner: the shared position first, then the corner's own uv and colour where the
    // mesh has them. What is missing or out of range keeps the zeros of the vertex it started
    // from.
    auto corner = [&](size_t c) {
        GpuVertex v{};
        // The largest value stands for a corner without a vertex; it fails the size test below,
        // and the vertex stays zero.
        uint32_t vi = c < mesh.vertex_indices.count ? mesh.vertex_indices[c] : UINT32_MAX;
        if (vi < working.size())
            v = working[vi];
        if (mesh.vertex_uv.exists && c < mesh.vertex_uv.indices.count &&
            mesh.vertex_uv.indices[c] < mesh.vertex_uv.values.count) {
            const ufbx_vec2& uv = mesh.vertex_uv.values[mesh.vertex_uv.indices[c]];
            v.uv[0] = float(uv.x);
            v.uv[1] = float(uv.y);
        }
        if (mesh.vertex_color.exists && c < mesh.vertex_color.indices.count &&
            mesh.vertex_color.indices[c] < mesh.vertex_color.values.count) {
            const ufbx_vec4& col = mesh.vertex_color.values[mesh.vertex_color.indices[c]];
            v.colour[0] = float(col.x);
            v.colour[1] = float(col.y);
            v.colour[2] = float(col.z);
            v.colour[3] = float(col.w);
        }
        v.uv2[0] = rate[0];
        v.uv2[1] = rate[1];
        v.textureIndex = textureIndex;
        // The index is pushed before the vertex, while the size still equals the place the new
        // vertex will take; the other order would make each index one too high.
        current.indices.push_back(uint16_t(current.vertices.size()));
        current.vertices.push_back(v);
    };
    for (size_t f = 0; f < part.face_indices.count; ++f) {
        uint32_t fi = part.face_indices[f];
        if (fi >= mesh.faces.count)
            continue;
        const ufbx_face& face = mesh.faces[fi];
        // The sum is made in size_t, so a large index_begin cannot wrap around 32 bits and slip
        // past the test.
        if (face.num_indices < 3 || size_t(face.index_begin) + face.num_indices > mesh.num_indices)
            continue; // points and lines make no triangle
        // A polygon becomes a fan of triangles around its first corner.
        for (uint32_t k = 1; k + 1 < face.num_indices; ++k) {
            // 65,535 is 21,845 whole triangles. With 65,532 corners one more triangle still fits;
            // after it the part is full, its highest index is 65,534, and the next triangle opens
            // a new part.
            if (current.vertices.size() + 3 > kPartCornerLimit) {
                out->push_back(std::move(current));
                current = LevelMeshPart();
            }
            // A four-sided face beginning at corner 10 gives 10, 11, 12 and then 10, 12, 13. A fan
            // covers the face properly when it is convex.
            corner(face.index_begin);
            corner(face.index_begin + k);
            corner(face.index_begin + k + 1);
        }
    }
    if (!current.vertices.empty())
        out->push_back(std::move(current));
}

// The bytes of three corners, hashed.
uint64_t CornersHash(const GpuVertex* a, const GpuVertex* b, const GpuVertex* c)
{
    // Each byte is mixed in by an exclusive or and a multiplication, so the order of the corners
    // changes the hash; that is why the lookup is made once for each order. GpuVertex has no
    // padding (ten floats, an integer and two floats fill its 52 bytes), so no stray bytes enter.
    uint64_t h = 1469598103934665603ull;
    for (const GpuVertex* v : {a, b, c}) {
        const auto* p = reinterpret_cast<const uint8_t*>(v);
        for (size_t i = 0; i < sizeof(GpuVertex); ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

// Equal hashes do not prove equal faces, so the bytes decide. Corners that differ in uv, colour,
// texture slot or even the sign of a zero are not the same.
bool SameCorners(const GpuVertex* a, const GpuVertex* b, const GpuVertex* c, const GpuVertex* const t[3])
{
    return std::memcmp(a, t[0], sizeof(GpuVertex)) == 0 && std::memcmp(b, t[1], sizeof(GpuVertex)) == 0 &&
           std::memcmp(c, t[2], sizeof(GpuVertex)) == 0;
}

} // namespace

uint32_t d3d_RepaintedFacesLast(const LevelMeshPart& part, std::vector<uint16_t>* order)
{
    const size_t faces = part.indices.size() / 3;
    auto corner = [&](size_t f, int k) -> const GpuVertex* {
        // An index beyond the vertices gives null; the face is then neither matched nor offered as
        // a match, and keeps its place among the drawn faces.
        uint16_t i = part.indices[3 * f + size_t(k)];
        return i < part.vertices.size() ? &part.vertices[i] : nullptr;
    };
    // From the last face back: the faces seen so far are the later ones.
    std::vector<bool> repainted(faces, false);
    // Several faces can share a hash, by chance or as repeats, so the map keeps them all.
    std::unordered_multimap<uint64_t, size_t> later;
    later.reserve(faces);
    for (size_t f = faces; f-- > 0;) {
        const GpuVertex* t[3] = {corner(f, 0), corner(f, 1), corner(f, 2)};
        if (!t[0] || !t[1] || !t[2])
            continue;
        // The first round looks for the same corner order, the second for the last two swapped. A
        // face that starts at another corner, such as b, c, a, is not found.
        for (int mirrored = 0; mirrored < 2 && !repainted[f]; ++mirrored) {
            const GpuVertex* b = mirrored ? t[2] : t[1];
            const GpuVertex* c = mirrored ? t[1] : t[2];
            auto range = later.equal_range(CornersHash(t[0], b, c));
            for (auto it = range.first; it != range.second && !repainted[f]; ++it) {
                const GpuVertex* u[3] = {corner(it->second, 0), corner(it->second, 1), corner(it->second, 2)};
                repainted[f] = SameCorners(t[0], b, c, u);
            }
        }
        // The face is added after its own lookup, or it would match itself. With faces 0, 1, 2
        // where 0 equals 2, face 2 finds nothing and face 0 finds 2: the order becomes 1, 2, 0 and
        // the answer is 3.
        later.emplace(CornersHash(t[0], t[1], t[2]), f);
    }
    // The vector is emptied first, so the caller can use one for many parts.
    order->clear();
    order->reserve(part.indices.size());
    for (int pass = 0; pass < 2; ++pass)
        for (size_t f = 0; f < faces; ++f)
            if (repainted[f] == (pass == 1))
                order->insert(order->end(), part.indices.begin() + 3 * f, part.indices.begin() + 3 * f + 3);
    // Corners past the last whole face stay where they were.
    order->insert(order->end(), part.indices.begin() + 3 * faces, part.indices.end());
    return uint32_t(3 * std::count(repainted.begin(), repainted.end(), true));
}

// The lists own their records, so each is deleted here and the pointers are dropped with it.
void nu_perol::FreeMeshList(std::vector<LevelMeshRecord*>& list)
{
    for (LevelMeshRecord* record : list) {
        for (LevelMeshPart& part : record->parts) {
            part.vertices.clear();
            part.indices.clear();
        }
        delete record;
    }
    list.clear();
}

void d3d_BuildLevelMeshLists(const ufbx_scene* scene, const Texture* defaultTexture,
                             std::vector<LevelMeshRecord*>* opaque, std::vector<LevelMeshRecord*>* transparent,
                             std::vector<LevelMeshRecord*>* glass)
{
    if (!scene)
        return;
    const int32_t activeLevel = game_Record.ActiveLevelId;
    for (ufbx_node* node : scene->nodes) {
        if (!node || !node->mesh)
            continue;
        const ufbx_mesh& mesh = *node->mesh;
        auto* record = new LevelMeshRecord();
        // The name is not copied: it points into the scene and is valid just as long as the scene
        // is.
        record->nodeName = node->name.data;

        // One vertex for each mesh position, shared by the material parts below; BuildPart copies
        // from it for each corner. The positions are the mesh's own, with no node transform
        // applied.
        std::vector<GpuVertex> working(mesh.vertices.count);
        for (size_t i = 0; i < working.size(); ++i) {
            const ufbx_vec3& p = mesh.vertices[i];
            working[i].position[0] = float(p.x);
            working[i].position[1] = float(p.y);
            working[i].position[2] = float(p.z);
            working[i].position[3] = 1.0f;
        }

        for (const ufbx_mesh_part& part : mesh.material_parts) {
            if (part.num_faces == 0 || !part.material || part.material->textures.count == 0 ||
                !part.material->textures[0])
                continue;
            // The material's first texture names the file, without its folder, and its extension
            // becomes .tga for loading: "maps/wall.bmp" is loaded as "wall.tga". The scroll rate
            // and transparency tests still get "wall.bmp".
            std::string base = BaseName(part.material->textures[0]->filename);
            size_t dot = base.find_last_of('.');
            std::string load = (dot == std::string::npos ? base : base.substr(0, dot)) + ".tga";

            // A texture that cannot be had draws with the default one; with
            // neither the part is left out.
            MaterialHandle handle = host_GetLevelTextureHandle(load.c_str(), 0xFFFFFFFFu, 0);
            const Texture* texture = handle ? handle->texture : nullptr;
            if (!HasView(texture))
                texture = defaultTexture;
            if (!HasView(texture))
                continue;

            float rate[2];
            ScrollRate(activeLevel, base, rate);
            std::vector<LevelMeshPart> built;
            BuildPart(mesh, part, working, uint32_t(texture->srvIndex), rate, &built);
            if (built.empty())
                continue;
            // Each transparent material part gets a record of its own, in the glass or the
            // transparent list, while the opaque parts of a node stay together in one. The glass
            // test is made just for names that pass the transparent one.
            if (texture_IsTransparentName(base.c_str(), LevelId)) {
                auto* own = new LevelMeshRecord();
                own->nodeName = node->name.data;
                own->parts = std::move(built);
                (texture_IsGlassName(base.c_str()) ? glass : transparent)->push_back(own);
            } else {
                for (LevelMeshPart& p : built)
                    record->parts.push_back(std::move(p));
            }
        }
        // The node's record is added even when it has no opaque parts, so readers of the list must
        // allow for an empty one.
        opaque->push_back(record);
    }
}

void nu_perol::BuildLevelMeshes(const ufbx_scene* scene)
{
    // The old lists go before the scene is tested, so a null scene leaves all three empty.
    for (auto* list : {&opaqueMeshes, &transparentMeshes, &glassMeshes})
        if (!list->empty())
            FreeMeshList(*list);
    if (!scene)
        return;
    d3d_BuildLevelMeshLists(scene, defaultTexture, &opaqueMeshes, &transparentMeshes, &glassMeshes);

    // One vertex and one index array in draw order: opaque, transparent,
    // glass; every part's indices stay local to it. An opaque part's faces
    // that a later face paints over are not drawn: a level seen from both
    // sides would otherwise shade every pixel of it twice.
    std::vector<GpuVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<uint16_t> order;
    for (auto* list : {&opaqueMeshes, &transparentMeshes, &glassMeshes})
        for (LevelMeshRecord* record : *list)
            for (LevelMeshPart& part : record->parts) {
                // Vertices and indices are appended part by part, so a part's place in the buffers
                // follows from the sizes of the parts before it. As its indices start at 0, a draw
                // has to add the part's first vertex.
                vertices.insert(vertices.end(), part.vertices.begin(), part.vertices.end());
                if (list == &opaqueMeshes) {
                    // The part keeps its own index order; just the copy for the buffer is
                    // rearranged, with the repainted indices last so that a draw can leave them
                    // off by using a smaller count.
                    part.repainted = d3d_RepaintedFacesLast(part, &order);
                    indices.insert(indices.end(), order.begin(), order.end());
                } else {
                    indices.insert(indices.end(), part.indices.begin(), part.indices.end());
                }
            }

    DeviceRecord* r = deviceRecord;
    if (!r || !r->device || !r->commandQueue || !r->graphicsMemory)
        return;
    // Frames still running on the GPU may read the old buffers, so the wait must come before they
    // are released.
    r->WaitForGpu();
    ReleaseSlot(r->levelVertexBuffer);
    ReleaseSlot(r->levelIndexBuffer);
    // Cleared views keep no address of the released buffers, whichever return is taken below.
    r->levelVertexBufferView = {};
    r->levelIndexBufferView = {};
    if (vertices.empty())
        return;

    const size_t vertexBytes = vertices.size() * sizeof(GpuVertex);
    const size_t indexBytes = indices.size() * sizeof(uint16_t);
    // This is memory the CPU can write; the data is copied from here into buffers in the default
    // heap, which the CPU cannot map.
    DirectX::GraphicsResource vb = r->graphicsMemory->Allocate(vertexBytes, 16);
    DirectX::GraphicsResource ib = r->graphicsMemory->Allocate(indexBytes, 16);
    if (!vb.Memory() || !ib.Memory())
        return;
    std::memcpy(vb.Memory(), vertices.data(), vertexBytes);
    std::memcpy(ib.Memory(), indices.data(), indexBytes);

    CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_DEFAULT);
    CD3DX12_RESOURCE_DESC vd = CD3DX12_RESOURCE_DESC::Buffer(vertexBytes);
    CD3DX12_RESOURCE_DESC id = CD3DX12_RESOURCE_DESC::Buffer(indexBytes);
    if (FAILED(r->device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &vd, D3D12_RESOURCE_STATE_COMMON,
                                                  nullptr, IID_PPV_ARGS(&r->levelVertexBuffer))) ||
        FAILED(r->device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &id, D3D12_RESOURCE_STATE_COMMON,
                                                  nullptr, IID_PPV_ARGS(&r->levelIndexBuffer)))) {
        // The vertex buffer may exist although the index buffer failed, so both slots are emptied
        // and no half-made pair remains.
        ReleaseSlot(r->levelVertexBuffer);
        ReleaseSlot(r->levelIndexBuffer);
        return;
    }
    DirectX::ResourceUploadBatch upload(r->device);
    upload.Begin(D3D12_COMMAND_LIST_TYPE_DIRECT);
    // The upload memory is handed over to the batch, which keeps it alive until the GPU has made
    // the copy.
    upload.Upload(r->levelVertexBuffer, DirectX::SharedGraphicsResource(std::move(vb)));
    upload.Upload(r->levelIndexBuffer, DirectX::SharedGraphicsResource(std::move(ib)));
    // The copy leaves the buffers in the copy-destination state, so the transitions start from
    // there and must be recorded after the uploads.
    upload.Transition(r->levelVertexBuffer, D3D12_RESOURCE_STATE_COPY_DEST,
                      D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER);
    upload.Transition(r->levelIndexBuffer, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_INDEX_BUFFER);
    // Waiting here means that the data is in place before the views below make the buffers usable.
    upload.End(r->commandQueue).wait();
    // The stride is that of GpuVertex and the index format matches uint16_t; changing either type
    // means changing its view.
    r->levelVertexBufferView = {r->levelVertexBuffer->GetGPUVirtualAddress(), UINT(vertexBytes), sizeof(GpuVertex)};
    r->levelIndexBufferView = {r->levelIndexBuffer->GetGPUVirtualAddress(), UINT(indexBytes), DXGI_FORMAT_R16_UINT};
}

// If the application is missing or of another class the cast gives null, and nothing is built.
void host_BuildLevelMeshes(ufbx_scene* scene)
{
    if (auto* app = dynamic_cast<nu_perol*>(host_Application))
        app->BuildLevelMeshes(scene);
}
