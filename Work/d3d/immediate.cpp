// The immediate-mode primitive renderer of the application class: primitives
// of three or four vertices, ended in the 2D primitive space or in view space,
// into the frame's triangle and quad arrays or, for translucent textures, into
// the batch renderer.
#include "win32/win32.h"

#include "d3d/d3dapp.h"

#include "camera.h"
#include "game.h"
#include "matrix.h"
#include "wHook.h"
#include "host/texture.h"
#include "host/texture2d.h"
#include "maths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The 2D primitive space spans 857.14276 x 492.6108 units over the frame.
constexpr float k2DScale = 0.0035f;
// Together with k2DScale these turn x = 857.14 into 2 and y = 492.61 into 2, the full width of
// clip space, before Write2D shifts the origin to the top left corner.
constexpr float k2DAspectX = 0.6666667f;
constexpr float k2DAspectY = 1.16f;

// FlushPrimitive3D writes this depth in place of the projected one for batch primitives of draw
// mode 2.
constexpr float kFrontDepth = 0.0001f;

// Each colour byte over 255, worked out once instead of four divisions a
// vertex.
struct ChannelTable {
    float value[256];
    ChannelTable()
    {
        for (uint32_t i = 0; i < 256; ++i)
            value[i] = (float)i / 255.0f;
    }
};
const ChannelTable kChannel;

// The mask keeps the index within the table's 256 entries whatever the shift. For colour
// 0x80FF4000, shift 24 reads entry 128 (about 0.502), shift 16 entry 255 (1.0), shift 8 entry 64
// (about 0.251) and shift 0 entry 0.
float Channel(uint32_t colour, int shift)
{
    return kChannel.value[(colour >> shift) & 0xFFu];
}

// A texture's slot in the shader-resource heap; 0 for none, and for a texture
// that has no view, so that no draw ever indexes outside the heap.
uint32_t TextureSlot(const Texture* texture)
{
    if (!texture || texture->srvIndex < 0 || (uint32_t)texture->srvIndex >= kSrvHeapSize)
        return 0;
    return (uint32_t)texture->srvIndex;
}

// Field by field into its place in the frame's arrays: a vertex built aside
// and copied costs more than the rest of the primitive.
void WriteVertex(GpuVertex& g, float x, float y, float z, const ImmediateVertex& v, uint32_t slot)
{
    g.position[0] = x;
    g.position[1] = y;
    g.position[2] = z;
    // Both the 2D and the 3D path hand in coordinates that need no further perspective divide, so
    // w is 1. Each field of the slot is written here because the Reserve methods hand out slots
    // without clearing them.
    g.position[3] = 1.0f;
    // The packed colour holds alpha in its top byte, then red, green and blue, while the vertex
    // wants r, g, b, a.
    g.colour[0] = Channel(v.colour, 16);
    g.colour[1] = Channel(v.colour, 8);
    g.colour[2] = Channel(v.colour, 0);
    g.colour[3] = Channel(v.colour, 24);
    g.uv[0] = v.u;
    g.uv[1] = v.v;
    g.textureIndex = slot;
    g.uv2[0] = 0.0f;
    g.uv2[1] = 0.0f;
}

// The 2D primitive space to clip space, y downward.
void Write2D(GpuVertex& g, const ImmediateVertex& v, uint32_t slot)
{
    // For x = 428.57 and y = 246.3 this gives about (0, 0), the middle of the frame; (0, 0) gives
    // (-1, 1), the top left. The depth passes through as it was set.
    WriteVertex(g, v.x * k2DScale * k2DAspectX - 1.0f, 1.0f - v.y * k2DScale * k2DAspectY, v.z, v, slot);
}

// Vertices in use: 3 for a triangle, 4 for anything else.
int32_t Corners(int32_t count)
{
    // A count of 1, 2 or 7 is read as four vertices too, so the caller must have set four.
    return count == 3 ? 3 : 4;
}

// Twice the signed area over the projected x and y, around the cycle of the
// vertices in order, truncated to an integer.
int32_t TwiceArea(const ImmediateVertex* v, int32_t n)
{
    // For (0,0), (1,0), (0,1) the three terms are 0, 1 and 0, so the sum is 1; the opposite order
    // gives -1. The sign is that of the projected y, before the writers negate it. A sum between
    // -1 and 0 truncates to 0 and so passes the callers' test for a negative area.
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const ImmediateVertex& a = v[i];
        const ImmediateVertex& b = v[i + 1 < n ? i + 1 : 0];
        sum += a.x * b.y - b.x * a.y;
    }
    return math_TruncF(sum);
}

// The screen-edge bits of a vertex against a swap chain of w by h.
int32_t ClipCode(float x, float y, float w, float h)
{
    // Against 800 by 600, the point (900, -5) gets 4 | 2 = 6. A point exactly on an edge gets no
    // bit for it.
    int32_t code = 0;
    if (y > h)
        code |= 1;
    if (y < 0.0f)
        code |= 2;
    if (x > w)
        code |= 4;
    if (x < 0.0f)
        code |= 8;
    return code;
}

// Outside the view for the strict test: past the depth range or the
// 1.2 margin on x or y.
bool IsOutside(const ImmediateVertex& v)
{
    return v.z >= 1.0f || v.z < 0.01f || v.x < -1.2f || v.x > 1.2f || v.y < -1.2f || v.y > 1.2f;
}

} // namespace

// ---------------------------------------------------------------------------
// Building a primitive

void nu_perol::BeginPrimitive(int32_t count, MaterialHandle handle)
{
    // Without a handle or a texture nothing is changed, so the texture, the counts and batchFlag
    // keep the values of the primitive before.
    if (!handle || !handle->texture)
        return;
    currentTexture = handle->texture;
    // The draw mode is kept on the texture, which several handles may share, so it is set anew for
    // each primitive; FlushPrimitive3D reads it back through batchTexture.
    currentTexture->drawMode = (uint32_t)handle->drawMode;
    vertexCount = count;
    // Kind 0 goes to the frame's arrays, kinds 1 and 2 to the batch renderer, where AppendBatch
    // makes kind 1 additive and the other blended.
    switch (currentTexture->primitiveKind) {
    case 0:
        batchFlag = 0;
        break;
    case 1:
    case 2:
        batchFlag = 1;
        batchTexture = currentTexture;
        batchCount = count;
        break;
    default:
        break;
    }
}

// Call this after BeginPrimitive, since batchFlag decides which of the two vertex arrays receives
// the vertex. An index outside the arrays is ignored.
void nu_perol::SetVertex(int32_t index, float x, float y, float z, uint32_t colour, float u, float v)
{
    if (index < 0 || index >= kPrimitiveVertexMax)
        return;
    float w = 0.0f, h = 0.0f;
    SwapChainSize(w, h);
    // The codes are taken from the coordinates as given, before any projection, and
    // FlushPrimitive2D is what tests them.
    clipCodes[index] = ClipCode(x, y, w, h);
    ImmediateVertex& target = batchFlag ? batchVertices[index] : primitive[index];
    target = ImmediateVertex{x, y, z, 0.0f, colour, 0, u, v};
}

// Without a swap-chain description w and h are left untouched, so callers set them to 0 first.
void nu_perol::SwapChainSize(float& w, float& h) const
{
    if (deviceRecord && deviceRecord->swapChainDesc) {
        w = (float)deviceRecord->swapChainDesc->Width;
        h = (float)deviceRecord->swapChainDesc->Height;
    }
}

// ---------------------------------------------------------------------------
// Submitting

GpuVertex* nu_perol::ReserveTriangle()
{
    // The frame's arrays hold 8,192 triangles; more are dropped this frame.
    if (triangleCount < 0 || triangleCount >= (int32_t)kImmediateTriangles)
        return nullptr;
    // Each triangle owns three vertices and three indices: with five triangles in use, base is 15
    // and the indices are 15, 16 and 17.
    const uint32_t base = 3u * (uint32_t)triangleCount;
    for (uint32_t k = 0; k < 3; ++k)
        triangleIndices[base + k] = base + k;
    // The triangle counts as used from here on, so the caller must fill all three vertices; tests
    // that may reject a primitive belong before the reservation.
    ++triangleCount;
    return &triangleVertices[base];
}

// Works as ReserveTriangle does, with four vertices and four indices a quad: with two quads in
// use, base is 8. A full array answers null and the caller drops the quad.
GpuVertex* nu_perol::ReserveQuad()
{
    if (quadCount < 0 || quadCount >= (int32_t)kImmediateQuads)
        return nullptr;
    const uint32_t base = 4u * (uint32_t)quadCount;
    for (uint32_t k = 0; k < 4; ++k)
        quadIndices[base + k] = base + k;
    ++quadCount;
    return &quadVertices[base];
}

void nu_perol::AppendBatch(const GpuVertex* v, int32_t count)
{
    if (!batchRenderer)
        return;
    const int32_t kind = batchTexture && batchTexture->primitiveKind == 1 ? kBatchAdditive : kBatchBlended;
    static const uint32_t kTriangle[3] = {0, 1, 2};
    // The quad's corners come in strip order, two and two. Triangles 0-1-2 and 1-3-2 share the
    // edge 1-2 and wind the same way round; 1-2-3 would turn the second one over.
    static const uint32_t kQuad[6] = {0, 1, 2, 1, 3, 2};
    if (count == 3)
        batchRenderer->Append(kind, v, 3, kTriangle, 3);
    else
        batchRenderer->Append(kind, v, 4, kQuad, 6);
}

void nu_perol::FlushPrimitive2D()
{
    // The clamp keeps the loop inside clipCodes, and even a count of 0 or less tests the first
    // code.
    const int32_t n = vertexCount <= 1 ? 1 : std::min(vertexCount, kPrimitiveVertexMax);
    // The AND keeps a bit just when all the vertices lie beyond that same edge. Codes 4, 4 and 6
    // leave 4 and the primitive is dropped; 4 and 8 leave 0 and it is kept, since it may span the
    // screen.
    int32_t outside = clipCodes[0];
    for (int32_t i = 1; i < n; ++i)
        outside &= clipCodes[i];
    if (outside != 0)
        return;
    const uint32_t slot = TextureSlot(currentTexture);
    GpuVertex out[kPrimitiveVertexMax];
    if (batchFlag) {
        const int32_t corners = Corners(batchCount);
        for (int32_t i = 0; i < corners; ++i)
            Write2D(out[i], batchVertices[i], slot);
        AppendBatch(out, batchCount);
        return;
    }
    if (!deviceRecord || !deviceRecord->device)
        return;
    const int32_t corners = Corners(vertexCount);
    // The vertices are written straight into the reserved slot; a null slot means that the array
    // is full for this frame.
    GpuVertex* to = corners == 3 ? ReserveTriangle() : ReserveQuad();
    if (!to)
        return;
    for (int32_t i = 0; i < corners; ++i)
        Write2D(to[i], primitive[i], slot);
}

// The vertices are projected in place, so each flush needs them set afresh: a second flush of the
// same vertices would project them twice.
void nu_perol::FlushPrimitive3D()
{
    const uint32_t slot = TextureSlot(currentTexture);
    GpuVertex out[kPrimitiveVertexMax];
    if (batchFlag) {
        const int32_t corners = Corners(batchCount);
        const int32_t mode = batchTexture ? (int32_t)batchTexture->drawMode : 0;
        ProjectVertices(batchVertices, corners);
        if (IsPrimitiveClipped(batchVertices, corners, mode))
            return;
        // Turned-away primitives are dropped in draw mode 0; the other modes are drawn from both
        // sides. The test must run after ProjectVertices, since it reads projected x and y.
        if (TwiceArea(batchVertices, corners) < 0 && mode == 0)
            return;
        for (int32_t i = 0; i < corners; ++i) {
            const ImmediateVertex& v = batchVertices[i];
            // The projected y is negated for clip space, where y points up.
            WriteVertex(out[i], v.x, -v.y, mode == 2 ? kFrontDepth : v.z, v, slot);
        }
        AppendBatch(out, batchCount);
        return;
    }
    if (!deviceRecord || !deviceRecord->device)
        return;
    const int32_t corners = Corners(vertexCount);
    ProjectVertices(primitive, corners);
    if (IsPrimitiveClipped(primitive, corners, 0))
        return;
    EmitViewPrimitive(currentTexture, corners);
}

void nu_perol::DrawPrimitive3D(int32_t count, MaterialHandle handle, const PrimitiveVertex* vertices,
                               const FloatVector* projected)
{
    const int32_t corners = Corners(count);
    Texture* const texture = handle ? handle->texture : nullptr;
    // Textures of the batch kinds, and a missing texture or device, take the call-by-call way, so
    // the code below handles just the opaque case.
    if (!texture || texture->primitiveKind != 0 || !deviceRecord || !deviceRecord->device) {
        BeginPrimitive(count, handle);
        for (int32_t i = 0; i < corners; ++i) {
            const PrimitiveVertex& p = vertices[i];
            SetVertex(i, p.x, p.y, p.z, p.colour, p.u, p.v);
        }
        FlushPrimitive3D();
        return;
    }
    // An opaque primitive for the frame's arrays: begun, set and ended as
    // one, the swap-chain size read once, each vertex projected as it is
    // set. The primitive's state ends as the call-by-call one leaves it.
    currentTexture = texture;
    texture->drawMode = (uint32_t)handle->drawMode;
    vertexCount = count;
    batchFlag = 0;
    float w = 0.0f, h = 0.0f;
    SwapChainSize(w, h);
    int32_t outside = 0;
    for (int32_t i = 0; i < corners; ++i) {
        const PrimitiveVertex& in = vertices[i];
        clipCodes[i] = ClipCode(in.x, in.y, w, h);
        FloatVector at;
        // The caller may pass points it has already projected; projected[i] must then be what
        // ProjectPoints gives for vertices[i], in the same order.
        if (projected)
            at = projected[i];
        else
            ProjectPoints(&in.x, sizeof in, &at, 1);
        ImmediateVertex& v = primitive[i];
        v = ImmediateVertex{at.x, at.y, at.z, 0.0f, in.colour, 0, in.u, in.v};
        if (IsOutside(v))
            ++outside;
    }
    // This is the answer IsPrimitiveClipped gives for mode 0, counted while projecting: a triangle
    // goes when all three corners are outside, and stays with two.
    if (outside >= corners)
        return;
    EmitViewPrimitive(texture, corners);
}

// Both opaque 3D paths end here. It reads the primitive array, which must already be projected and
// have passed the clip test.
void nu_perol::EmitViewPrimitive(const Texture* texture, int32_t corners)
{
    const int32_t area = TwiceArea(primitive, corners);
    const char* name = texture ? texture->fileName : nullptr;
    const int32_t srv = texture ? texture->srvIndex : -1;
    bool rule = host_IsBusTexture(LevelId, name, srv) != 0;
    if (!rule && corners == 4)
        rule = host_IsCoffinTexture(LevelId, name, srv) != 0;
    // For these textures the winding does not matter: they are drawn from either side unless a
    // corner's projected y is below -2.1. Others are dropped when the area is negative. The coffin
    // test applies to quads alone.
    if (rule) {
        for (int32_t i = 0; i < corners; ++i)
            if (primitive[i].y < -2.1f)
                return;
    } else if (area < 0) {
        return;
    }
    GpuVertex* to = corners == 3 ? ReserveTriangle() : ReserveQuad();
    if (!to)
        return;
    const uint32_t slot = TextureSlot(texture);
    for (int32_t i = 0; i < corners; ++i) {
        const ImmediateVertex& v = primitive[i];
        WriteVertex(to[i], v.x, -v.y, v.z, v, slot);
    }
}

// ---------------------------------------------------------------------------
// Projection and clipping

void nu_perol::ProjectPoints(const float* from, size_t stride, FloatVector* to, int32_t count) const
{
    const float(*P)[4] = projectionMatrix.m;
    for (int32_t i = 0; i < count; ++i) {
        // The stride is in bytes, so x, y and z may lie inside a larger vertex as long as they are
        // three floats in a row.
        const float* v = (const float*)((const char*)from + stride * (size_t)i);
        float p[4];
        for (int c = 0; c < 4; ++c)
            p[c] = v[0] * P[0][c] + v[1] * P[1][c] + v[2] * P[2][c] + P[3][c];
        to[i] = FloatVector{p[0] / p[3], p[1] / p[3], p[2] / p[3]};
    }
}

// The arithmetic matches ProjectPoints, so that both ways of drawing a primitive give the same
// positions; change the two together.
void nu_perol::ProjectVertices(ImmediateVertex* vertices, int32_t count)
{
    const float(*P)[4] = projectionMatrix.m;
    for (int32_t i = 0; i < count; ++i) {
        ImmediateVertex& v = vertices[i];
        float p[4];
        // All four sums are finished before v is written, because each of them reads the original
        // x, y and z.
        for (int c = 0; c < 4; ++c)
            p[c] = v.x * P[0][c] + v.y * P[1][c] + v.z * P[2][c] + P[3][c];
        v.x = p[0] / p[3];
        v.y = p[1] / p[3];
        v.z = p[2] / p[3];
    }
}

int32_t nu_perol::IsPrimitiveClipped(const ImmediateVertex* vertices, int32_t count, int32_t mode)
{
    if (count <= 0)
        return 1;
    int32_t outside = 0;
    // The bounds start at 0 and so take in the origin: x values from 0.5 to 0.8 give minX 0 and
    // maxX 0.8.
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const ImmediateVertex& v = vertices[i];
        if (IsOutside(v))
            ++outside;
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    if (mode != 1)
        return outside >= count ? 1 : 0;
    // The centre only matters to the probes.
    float ax = 0.0f, ay = 0.0f, az = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        ax += vertices[i].x;
        ay += vertices[i].y;
        az += vertices[i].z;
    }
    ax /= (float)count;
    ay /= (float)count;
    az /= (float)count;
    // Mode 1 is more lenient: besides the corners, the four edge probes and the centre must all
    // lie outside a range of 5, so a quad is clipped at 4 + 5 = 9. A centre depth out of range
    // fails all five probes at once.
    const float probes[5][2] = {{minX, ay}, {maxX, ay}, {ax, minY}, {ax, maxY}, {ax, ay}};
    for (const auto& p : probes)
        if (az >= 5.0f || az < -5.0f || p[0] < -5.0f || p[0] > 5.0f || p[1] < -5.0f || p[1] > 5.0f)
            ++outside;
    return outside >= count + 5 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The view, the projection and the debug markers

void nu_perol::SetViewTransform(const TransformMatrix* view, float sx, float sy, float sz)
{
    // The rotation is transposed and the translation goes into row 3, to suit the row-vector
    // products used in ProjectVertices. A null view keeps the old matrix and still sets the mesh
    // scale.
    if (view) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                viewMatrix.m[r][c] = view->m[c][r];
        for (int c = 0; c < 3; ++c)
            viewMatrix.m[3][c] = (float)view->t[c];
    }
    sceneConstants.meshScale[0] = sx;
    sceneConstants.meshScale[1] = sy;
    sceneConstants.meshScale[2] = sz;
    sceneConstants.meshScale[3] = 1.0f;
}

void nu_perol::ProjectPoint(FloatVector* point)
{
    if (!point)
        return;
    ImmediateVertex v{point->x, point->y, point->z, 0.0f, 0, 0, 0.0f, 0.0f};
    ProjectVertices(&v, 1);
    *point = FloatVector{v.x, v.y, v.z};
}

void nu_perol::DebugDrawLine(int16_t x0, int16_t y0, int16_t z0, int16_t x1, int16_t y1, int16_t z1)
{
    const FixedVec3 points[2] = {{x0, y0, z0, 0}, {x1, y1, z1, 0}};
    uint32_t screen[2];
    math_ProjectShortBatch(points, screen, 2);
}

void nu_perol::DebugDrawCircle(int16_t x, int16_t y, int16_t z)
{
    gte_PushMatrix();
    const FixedVec3 point{x, y, z, 0};
    uint32_t screen = 0;
    math_ProjectShortBatch(&point, &screen, 1);
    int32_t eye[3] = {};
    camera_GetEye(eye);
    const FixedVec3L towards{wrap_Sub32(x, eye[0]), wrap_Sub32(y, eye[1]), wrap_Sub32(z, eye[2])};
    (void)towards;
    gte_PopMatrix();
}

// Vertices set after this go to the primitive array until a BeginPrimitive with a batch texture
// turns the flag on again.
void nu_perol::ResetImmediateState()
{
    batchFlag = 0;
    batchTexture = nullptr;
}

// The step between descriptors depends on the device, so it is asked for and not assumed; without
// a device the answer is 0.
UINT nu_perol::GetSrvDescriptorSize()
{
    if (!deviceRecord || !deviceRecord->device)
        return 0;
    return deviceRecord->device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
}

// ---------------------------------------------------------------------------
// Textures for the material handles

Texture* nu_perol::LoadTexture(const char* name, uint32_t flags, uint32_t kind)
{
    char mapped[TEXTURE_NAME_SIZE];
    host_MapTextureExtension(name, mapped, sizeof(mapped));
    // Of the flags just MATERIAL_FLIP is passed on, as 1 or 0.
    return texture_LoadFile(mapped, (flags & MATERIAL_FLIP) ? 1 : 0, kind, texture_AppDeviceRecord());
}
