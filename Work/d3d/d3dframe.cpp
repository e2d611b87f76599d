// One frame of the renderer: open it (wait, reset, bind, clear), draw in the
// fixed order, submit, apply a display-mode change, present and step on.
#include "d3d/d3dapp.h"

#include "d3d/levelmesh.h"
#include "game.h"
#include "world.h"
#include "win32/win32.h"

#include <directx/d3dx12.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Picks the current back buffer's view by stepping through the heap, so the heap must hold one
// view per back buffer in frameIndex order. With a descriptor size of 32, frameIndex 1 gives the
// heap start plus 32 bytes.
D3D12_CPU_DESCRIPTOR_HANDLE RenderTargetView(const DeviceRecord* rec)
{
    D3D12_CPU_DESCRIPTOR_HANDLE h = rec->rtvHeap->GetCPUDescriptorHandleForHeapStart();
    h.ptr += (SIZE_T)rec->frameIndex * rec->rtvDescriptorSize;
    return h;
}

void BindTargets(DeviceRecord* rec)
{
    D3D12_CPU_DESCRIPTOR_HANDLE rtv = RenderTargetView(rec);
    // The first depth descriptor serves whichever back buffer is current, so the frames share one
    // depth buffer.
    D3D12_CPU_DESCRIPTOR_HANDLE dsv = rec->dsvHeap->GetCPUDescriptorHandleForHeapStart();
    rec->commandList->OMSetRenderTargets(1, &rtv, FALSE, &dsv);
}

// Records the barrier into the open command list. `from` has to match the state the resource is in
// when the GPU reaches this point, so each caller relies on the state the previous transition left
// behind.
void Transition(DeviceRecord* rec, ID3D12Resource* resource, D3D12_RESOURCE_STATES from,
                D3D12_RESOURCE_STATES to)
{
    CD3DX12_RESOURCE_BARRIER b = CD3DX12_RESOURCE_BARRIER::Transition(resource, from, to);
    rec->commandList->ResourceBarrier(1, &b);
}

// Nulling the slot makes a second call harmless and lets UploadImmediate see that the buffer has
// to be made again.
template <class T> void ReleaseSlot(T** slot)
{
    if (*slot) {
        (*slot)->Release();
        *slot = nullptr;
    }
}

// Makes a buffer with its own implicit heap. The caller owns the reference put in `out`; a pointer
// already there would be overwritten without a release, so empty the slot first.
HRESULT CreateBuffer(ID3D12Device* device, D3D12_HEAP_TYPE heap, UINT64 size,
                     D3D12_RESOURCE_STATES state, ID3D12Resource** out)
{
    // The two ones are the creation and visibility node masks, both naming the first GPU node.
    CD3DX12_HEAP_PROPERTIES props(heap, 1, 1);
    CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Buffer(size);
    return device->CreateCommittedResource(&props, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr,
                                           IID_PPV_ARGS(out));
}

// The section a mesh belongs to when sections come from names: the number
// at the fifth character, doubled for 12-character names and doubled less
// one for 13-character names.
int32_t SectionFromName(const char* name)
{
    // A null name counts as section 0, the same as a name with no digits and no length adjustment.
    if (!name)
        return 0;
    size_t len = std::strlen(name);
    int64_t section = 0;
    // Names shorter than five characters skip the loop and keep section 0. The cast matters
    // because isdigit is undefined for negative char values.
    for (size_t i = 4; i < len && std::isdigit((unsigned char)name[i]); i++) {
        section = section * 10 + (name[i] - '0');
        if (section > WORLD_SECTION_COUNT * 2)
            break;  // far outside the flag table already
    }
    // With 7 read from the name, a 12-character name gives 14 and a 13-character name gives 13;
    // other lengths keep 7. A 13-character name without digits gives -1, which is why the caller
    // also checks the lower bound.
    if (len == 12)
        section *= 2;
    else if (len == 13)
        section = section * 2 - 1;
    return (int32_t)std::min<int64_t>(section, INT32_MAX);
}

enum class MeshList { Opaque, Transparent, Glass };

// Draws every visible part of a list; `first` is the index (and vertex)
// offset of the list's first part; answers the list's index total.
uint32_t DrawList(DeviceRecord* rec, const std::vector<LevelMeshRecord*>& meshes, MeshList kind,
                  uint32_t first)
{
    uint32_t total = 0;
    for (size_t k = 0; k < meshes.size(); k++) {
        const LevelMeshRecord* mesh = meshes[k];
        // The position passed is that of the mesh in its list, not of the part, so the parts of a
        // mesh are shown or hidden together.
        bool visible = d3d_LevelMeshVisible(mesh->nodeName, k, meshes.size(), kind == MeshList::Opaque);
        for (const LevelMeshPart& part : mesh->parts) {
            UINT count = (UINT)part.indices.size();
            // An opaque part's range ends in the faces a later face repaints.
            UINT drawn = kind == MeshList::Opaque ? count - std::min<UINT>(part.repainted, count) : count;
            // The same number serves as start index and base vertex. This works because the level
            // buffers hold as many vertices as indices for each part, with a part's indices
            // counted from its own first vertex.
            if (visible)
                rec->commandList->DrawIndexedInstanced(drawn, 1, first + total, (INT)(first + total), 0);
            // Advances by the full count even for hidden meshes and for repainted faces left out,
            // since their data still occupies the buffers. Parts of 300 indices (30 repainted) and
            // 120 draw 270 from offset 0 and 120 from offset 300, and the total is 420.
            total += count;
        }
    }
    return total;
}

} // namespace

// Works in one of two modes, chosen by a marker in the last entry of the flag table: flags looked
// up by the section in the mesh's name, or by the mesh's position in its list. The by-name mode
// applies to all three lists, the positional one to the opaque list alone.
bool d3d_LevelMeshVisible(const char* name, size_t position, size_t listSize, bool opaque)
{
    if (WorldSections[WORLD_SECTION_COUNT - 1] == WORLD_SECTIONS_BY_NAME) {
        // A section outside the flag table has no flag: the mesh stays hidden.
        int32_t section = SectionFromName(name);
        return section >= 0 && section < WORLD_SECTION_COUNT && WorldSections[section] == 1;
    }
    if (!opaque)
        return true;
    // An opaque list of 32 or more meshes is shown whole. In a list of 20, the mesh at position 5
    // is shown only when WorldSections[5] is 1.
    return listSize > 31 || (position < (size_t)WORLD_SECTION_COUNT && WorldSections[position] == 1);
}

HRESULT CD3DApplication::PumpMessages()
{
    lastKey = 0;
    if (windowHandle) {
        MSG msg;
        while (PeekMessageA(&msg, windowHandle, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Checked after dispatching, because a message handled just above may have closed the window,
    // and before the device is touched.
    ExitIfWindowGone();
    // Having no device is not an error here: messages are still pumped and the caller gets 0.
    if (!deviceRecord || !deviceRecord->device)
        return 0;
    HRESULT hr = PrepareFrame();
    return FAILED(hr) ? hr : 0;
}

// Leaves the command list open with targets bound and cleared, ready for RenderFrame. Any early
// return leaves frameOpen false.
HRESULT CD3DApplication::PrepareFrame()
{
    frameOpen = false;
    WaitForGpu();
    DeviceRecord* rec = deviceRecord;
    if (!rec || !rec->device)
        return D3DAPP_E_NO_DEVICE;
    // The list has to be closed before its allocator is reset: Direct3D 12 refuses to reset an
    // allocator while a list is recording into it.
    rec->CloseCommandList();
    UINT i = rec->frameIndex;
    // The allocator's memory may still be read by the GPU until its earlier commands finish, so
    // this wait must come before the Reset below.
    rec->WaitForGpu();

    HRESULT hr = rec->commandAllocators[i]->Reset();
    if (FAILED(hr))
        return hr;
    // Resetting a list that is still recording fails, so only a closed one is reopened.
    if (!rec->IsCommandListOpen()) {
        hr = rec->commandList->Reset(rec->commandAllocators[i], rec->mainPipeline);
        if (FAILED(hr))
            return hr;
        rec->commandListOpen = 1;
    }
    WaitForGpu();

    ID3D12GraphicsCommandList* cl = rec->commandList;
    // Pairs with the opposite transition in Present, which returns the buffer to the present state
    // at the end of the frame.
    Transition(rec, rec->backBuffers[i], D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
    BindFrameState();
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    cl->ClearRenderTargetView(RenderTargetView(rec), black, 0, nullptr);
    // Depth starts at 1.0, the far plane. Only the depth flag is passed, so stencil contents are
    // not cleared.
    cl->ClearDepthStencilView(rec->dsvHeap->GetCPUDescriptorHandleForHeapStart(), D3D12_CLEAR_FLAG_DEPTH,
                              1.0f, 0, 0, nullptr);
    frameOpen = true;
    return 0;
}

void CD3DApplication::BindFrameState()
{
    DeviceRecord* rec = deviceRecord;
    ID3D12GraphicsCommandList* cl = rec->commandList;
    cl->SetPipelineState(rec->mainPipeline);
    // The root signature goes before the root arguments, because changing it discards those
    // already set.
    cl->SetGraphicsRootSignature(rec->rootSignature);
    cl->RSSetViewports(1, &rec->viewport);
    cl->RSSetScissorRects(1, &rec->scissor);
    cl->SetDescriptorHeaps(1, &rec->cbvHeap);
    cl->SetGraphicsRootConstantBufferView(0, rec->constantBuffer->GetGPUVirtualAddress());
    // This call replaces the heap set above, so the shader-resource heap is the one left bound, as
    // the descriptor table below requires. The constant buffer is unaffected: root parameter 0
    // takes a GPU address, not a descriptor.
    cl->SetDescriptorHeaps(1, &rec->srvHeap);
    cl->SetGraphicsRootDescriptorTable(1, rec->srvHeap->GetGPUDescriptorHandleForHeapStart());
    BindTargets(rec);
}

// Sets up what the three level passes share: root arguments, level buffers, triangle lists and
// scene constants. The pipeline is left to the caller, which sets its own afterwards.
void CD3DApplication::PrepareLevelDraw(bool withScroll)
{
    DeviceRecord* rec = deviceRecord;
    ID3D12GraphicsCommandList* cl = rec->commandList;
    cl->SetGraphicsRootSignature(rec->rootSignature);
    cl->SetDescriptorHeaps(1, &rec->cbvHeap);
    cl->SetDescriptorHeaps(1, &rec->srvHeap);
    cl->SetGraphicsRootDescriptorTable(1, rec->srvHeap->GetGPUDescriptorHandleForHeapStart());
    cl->IASetVertexBuffers(0, 1, &rec->levelVertexBufferView);
    cl->IASetIndexBuffer(&rec->levelIndexBufferView);
    cl->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);

    // Only the opaque pass refreshes the scroll; the later passes send the values still held in
    // sceneConstants.
    if (withScroll) {
        sceneConstants.textureScroll[0] = level_TextureScroll[0];
        sceneConstants.textureScroll[1] = level_TextureScroll[1];
    }
    // transpose(view x projection): the shaders multiply row vectors.
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++)
                sum += viewMatrix.m[r][k] * projectionMatrix.m[k][c];
            // Row r, column c of the product is stored at [c][r]. The translation in row 3, column
            // 0 therefore lands in viewProjection[0][3].
            sceneConstants.viewProjection[c][r] = sum;
        }
    // The GPU reads this memory when the list executes, not when a draw is recorded. Every pass
    // writes to the same place, so all of a frame's draws see the last copy; constants that differ
    // between passes would need separate storage.
    std::memcpy(rec->constantBufferMapping, &sceneConstants, sizeof(SceneConstants));
    cl->SetGraphicsRootConstantBufferView(0, rec->constantBuffer->GetGPUVirtualAddress());
}

// `view` only decides whether to draw; the matrices come from viewMatrix and projectionMatrix. The
// total stored here is where the transparent list starts in the shared level buffers, so this pass
// has to run before the other two.
void CD3DApplication::DrawLevelOpaque(const TransformMatrix* view)
{
    levelIndexTotals[0] = 0;
    if (!view || opaqueMeshes.empty())
        return;
    PrepareLevelDraw(true);
    DeviceRecord* rec = deviceRecord;
    rec->commandList->SetPipelineState(rec->levelPipeline);
    levelIndexTotals[0] = DrawList(rec, opaqueMeshes, MeshList::Opaque, 0);
    // Puts the main pipeline back so that the level pipeline does not leak into later draws.
    rec->commandList->SetPipelineState(rec->mainPipeline);
}

void CD3DApplication::DrawLevelTransparent(const TransformMatrix* view)
{
    // Zeroed even when nothing is drawn: the glass offsets must not come
    // from an earlier level's transparent list.
    levelIndexTotals[1] = 0;
    if (!view || transparentMeshes.empty())
        return;
    PrepareLevelDraw(false);
    DeviceRecord* rec = deviceRecord;
    rec->commandList->SetPipelineState(rec->transparentPipeline);
    levelIndexTotals[1] = DrawList(rec, transparentMeshes, MeshList::Transparent, levelIndexTotals[0]);
    rec->commandList->SetPipelineState(rec->mainPipeline);
}

void CD3DApplication::DrawLevelGlass(const TransformMatrix* view)
{
    if (!view || glassMeshes.empty())
        return;
    PrepareLevelDraw(false);
    DeviceRecord* rec = deviceRecord;
    rec->commandList->SetPipelineState(rec->glassPipeline);
    // Glass lies after both other lists: with totals of 9000 and 600 it starts at 9600. Its own
    // total is dropped because nothing follows it.
    DrawList(rec, glassMeshes, MeshList::Glass, levelIndexTotals[0] + levelIndexTotals[1]);
    rec->commandList->SetPipelineState(rec->mainPipeline);
}

// Copies the frame's quads and triangles to upload memory and records their copy to the GPU-local
// buffers. False means they cannot be drawn, and RenderFrame then skips DrawImmediate.
bool CD3DApplication::UploadImmediate()
{
    DeviceRecord* rec = deviceRecord;
    ID3D12Device* device = rec->device;
    // The buffers are made in the first frame with primitives and kept; each
    // frame uploads only the quads and triangles it has. Making 3 MB of
    // buffers anew and copying the whole arrays every frame cost more than
    // the game's own step, mostly in fresh pages and caches flushed.
    bool fresh = false;
    // One missing buffer causes all four to be remade. If creation fails halfway, the next attempt
    // finds the gap, releases the ones that were made and starts over.
    if (!rec->immediateVertexBuffer || !rec->immediateIndexBuffer || !rec->immediateUploadVertexBuffer ||
        !rec->immediateUploadIndexBuffer) {
        rec->immediateVertexBufferSize = kImmediateVertexBytes;
        rec->immediateIndexBufferSize = kImmediateIndexBytes;
        ReleaseSlot(&rec->immediateUploadVertexBuffer);
        ReleaseSlot(&rec->immediateUploadIndexBuffer);
        ReleaseSlot(&rec->immediateVertexBuffer);
        ReleaseSlot(&rec->immediateIndexBuffer);
        // A buffer that cannot be made drops this frame's primitives.
        if (FAILED(CreateBuffer(device, D3D12_HEAP_TYPE_UPLOAD, kImmediateVertexBytes,
                                D3D12_RESOURCE_STATE_GENERIC_READ, &rec->immediateUploadVertexBuffer)) ||
            FAILED(CreateBuffer(device, D3D12_HEAP_TYPE_UPLOAD, kImmediateIndexBytes,
                                D3D12_RESOURCE_STATE_GENERIC_READ, &rec->immediateUploadIndexBuffer)) ||
            FAILED(CreateBuffer(device, D3D12_HEAP_TYPE_DEFAULT, kImmediateVertexBytes,
                                D3D12_RESOURCE_STATE_COMMON, &rec->immediateVertexBuffer)) ||
            FAILED(CreateBuffer(device, D3D12_HEAP_TYPE_DEFAULT, kImmediateIndexBytes,
                                D3D12_RESOURCE_STATE_COMMON, &rec->immediateIndexBuffer)))
            return false;
        fresh = true;
    }

    // The counts never draw past the arrays.
    const int32_t quads = std::clamp(quadCount, 0, (int32_t)kImmediateQuads);
    const int32_t triangles = std::clamp(triangleCount, 0, (int32_t)kImmediateTriangles);
    // Quads carry four vertices and four indices each, triangles three of both, so 10 quads copy
    // 40 vertices and 40 indices.
    const UINT quadVertexBytes = 4u * (UINT)quads * (UINT)sizeof(GpuVertex);
    const UINT triangleVertexBytes = 3u * (UINT)triangles * (UINT)sizeof(GpuVertex);
    const UINT quadIndexBytes = 4u * (UINT)quads * (UINT)sizeof(uint32_t);
    const UINT triangleIndexBytes = 3u * (UINT)triangles * (UINT)sizeof(uint32_t);
    // Triangles start after the whole quad array, however few quads are in use, so their offset is
    // the same every frame and agrees with the fixed offsets in DrawImmediate.
    constexpr UINT kTriangleVertexOffset = (UINT)sizeof(quadVertices);
    constexpr UINT kTriangleIndexOffset = (UINT)sizeof(quadIndices);

    void* vertices = nullptr;
    void* indices = nullptr;
    // An empty read range tells the driver that the CPU will not read the mapped memory.
    CD3DX12_RANGE nothingRead(0, 0);
    if (FAILED(rec->immediateUploadVertexBuffer->Map(0, &nothingRead, &vertices)))
        return false;
    if (FAILED(rec->immediateUploadIndexBuffer->Map(0, &nothingRead, &indices))) {
        rec->immediateUploadVertexBuffer->Unmap(0, nullptr);
        return false;
    }
    std::memcpy(vertices, quadVertices, quadVertexBytes);
    std::memcpy(static_cast<uint8_t*>(vertices) + kTriangleVertexOffset, triangleVertices, triangleVertexBytes);
    std::memcpy(indices, quadIndices, quadIndexBytes);
    std::memcpy(static_cast<uint8_t*>(indices) + kTriangleIndexOffset, triangleIndices, triangleIndexBytes);
    rec->immediateUploadVertexBuffer->Unmap(0, nullptr);
    rec->immediateUploadIndexBuffer->Unmap(0, nullptr);

    ID3D12GraphicsCommandList* cl = rec->commandList;
    // Kept buffers are still in the read states set at the end of the last upload. New ones are in
    // the common state, from which a buffer is promoted to copy destination implicitly, so a
    // barrier naming a read state would be wrong for them.
    if (!fresh) {
        Transition(rec, rec->immediateVertexBuffer, D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER,
                   D3D12_RESOURCE_STATE_COPY_DEST);
        Transition(rec, rec->immediateIndexBuffer, D3D12_RESOURCE_STATE_INDEX_BUFFER,
                   D3D12_RESOURCE_STATE_COPY_DEST);
    }
    // Source and destination use the same offset, as both buffers have the same layout. Empty
    // ranges record no copy.
    auto copy = [cl](ID3D12Resource* to, ID3D12Resource* from, UINT offset, UINT bytes) {
        if (bytes > 0)
            cl->CopyBufferRegion(to, offset, from, offset, bytes);
    };
    copy(rec->immediateVertexBuffer, rec->immediateUploadVertexBuffer, 0, quadVertexBytes);
    copy(rec->immediateVertexBuffer, rec->immediateUploadVertexBuffer, kTriangleVertexOffset, triangleVertexBytes);
    copy(rec->immediateIndexBuffer, rec->immediateUploadIndexBuffer, 0, quadIndexBytes);
    copy(rec->immediateIndexBuffer, rec->immediateUploadIndexBuffer, kTriangleIndexOffset, triangleIndexBytes);
    // The draws need these read states, and the next upload names them as its starting states.
    Transition(rec, rec->immediateVertexBuffer, D3D12_RESOURCE_STATE_COPY_DEST,
               D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER);
    Transition(rec, rec->immediateIndexBuffer, D3D12_RESOURCE_STATE_COPY_DEST,
               D3D12_RESOURCE_STATE_INDEX_BUFFER);
    return true;
}

// Needs a successful UploadImmediate earlier in the same frame. The counts are clamped exactly as
// they were there, so only uploaded primitives are drawn.
void CD3DApplication::DrawImmediate()
{
    DeviceRecord* rec = deviceRecord;
    ID3D12GraphicsCommandList* cl = rec->commandList;
    const int32_t quads = std::clamp(quadCount, 0, (int32_t)kImmediateQuads);
    const int32_t triangles = std::clamp(triangleCount, 0, (int32_t)kImmediateTriangles);
    cl->SetPipelineState(rec->mainPipeline);
    cl->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    D3D12_VERTEX_BUFFER_VIEW vbv = {rec->immediateVertexBuffer->GetGPUVirtualAddress(),
                                    kImmediateVertexBytes, sizeof(GpuVertex)};
    D3D12_INDEX_BUFFER_VIEW ibv = {rec->immediateIndexBuffer->GetGPUVirtualAddress(),
                                   kImmediateIndexBytes, DXGI_FORMAT_R32_UINT};
    cl->IASetVertexBuffers(0, 1, &vbv);
    cl->IASetIndexBuffer(&ibv);

    // Each quad is a four-index strip making two triangles. One call per quad keeps the strip from
    // running on into the next; quad 2 starts at index 8.
    for (int32_t k = 0; k < quads; k++)
        cl->DrawIndexedInstanced(4, 1, 4 * (UINT)k, 0, 0);
    // A three-index strip is a single triangle. The base vertex skips the quad vertices, so
    // triangle indices count from the start of the triangle array; triangle 2 starts at
    // kQuadIndexCount + 6.
    for (int32_t k = 0; k < triangles; k++)
        cl->DrawIndexedInstanced(3, 1, kQuadIndexCount + 3 * (UINT)k, (INT)kQuadVertexCount, 0);
}

// Records the passes back to front in purpose: opaque level, immediate primitives, transparent
// level, batches, glass, then sprites. It expects PrepareFrame to have opened the command list.
HRESULT CD3DApplication::RenderFrame()
{
    DeviceRecord* rec = deviceRecord;
    // Without a device, or when the frame could not be opened, nothing is
    // recorded into the closed command list; the frame's arrays, sprites and
    // translucent lists still empty, so nothing stale reaches the next frame.
    if (!rec || !rec->device || !rec->IsCommandListOpen()) {
        spriteQueue.clear();
        if (batchRenderer)
            batchRenderer->Clear();
        ClearImmediate();
        // A device with a closed list returns 0, so a skipped frame is not reported as a failure;
        // only a missing device is.
        return (rec && rec->device) ? 0 : D3DAPP_E_NO_DEVICE;
    }
    const TransformMatrix* view = world_CurrentView;

    // The frame's copies go first: a copy between two draws splits the
    // frame's rendering in two, and the draws before never read what the
    // copies write.
    const bool immediate = (triangleCount > 0 || quadCount > 0) && UploadImmediate();
    if (batchRenderer)
        batchRenderer->Upload();
    // The transparent and glass passes test this same list, so a level with no opaque meshes draws
    // neither of them.
    if (!opaqueMeshes.empty()) {
        BindTargets(rec);
        DrawLevelOpaque(view);
    }
    if (immediate)
        DrawImmediate();
    if (!opaqueMeshes.empty()) {
        BindTargets(rec);
        DrawLevelTransparent(view);
    }
    if (batchRenderer)
        batchRenderer->Draw();
    if (!opaqueMeshes.empty()) {
        BindTargets(rec);
        DrawLevelGlass(view);
    }
    FlushSprites();

    // This closes and submits the command list; the swap chain itself is presented by
    // PresentOrRecover below.
    HRESULT hr = Present();
    if (FAILED(hr))
        return hr;
    hr = PresentOrRecover();
    // Comes after submission, so that the memory used by this frame's draws is tied to work
    // already on the queue and is not recycled too early.
    if (rec->graphicsMemory)
        rec->graphicsMemory->Commit(rec->commandQueue);
    // Stepping on and clearing happen even when presenting failed; the result is only returned at
    // the end.
    MoveToNextFrame();
    ClearImmediate();
    return hr;
}

// On failure the caller receives the device's removal reason instead of the present call's own
// code.
HRESULT CD3DApplication::PresentOrRecover()
{
    DeviceRecord* rec = deviceRecord;
    HRESULT hr = rec->Present();
    if (SUCCEEDED(hr))
        return hr;
    HRESULT reason = rec->device->GetDeviceRemovedReason();
    if (reason == DXGI_ERROR_DEVICE_REMOVED) {
        RECT client = {};
        GetClientRect(windowHandle, &client);
        WaitForGpu();
        rec->ResizeSwapChain((UINT)(client.right - client.left), (UINT)(client.bottom - client.top));
    }
    return reason;
}

void CD3DApplication::ClearImmediate()
{
    // Only the primitives' own entries were written (the rest is still 0):
    // clearing the whole 229 KB each frame only pushed the next step's data
    // out of the caches.
    const size_t triangles = (size_t)std::clamp(triangleCount, 0, (int32_t)kImmediateTriangles);
    const size_t quads = (size_t)std::clamp(quadCount, 0, (int32_t)kImmediateQuads);
    // Only indices are zeroed; old vertices stay but are out of reach once the counts are 0. Ten
    // quads clear 40 indices.
    std::memset(triangleIndices, 0, 3 * triangles * sizeof(triangleIndices[0]));
    std::memset(quadIndices, 0, 4 * quads * sizeof(quadIndices[0]));
    // Reset last, since the sizes above are worked out from these counts.
    triangleCount = 0;
    quadCount = 0;
}

// The barrier must be recorded before the list is closed, and the list must be closed before it
// can be executed.
HRESULT CD3DApplication::Present()
{
    DeviceRecord* rec = deviceRecord;
    Transition(rec, rec->backBuffers[rec->frameIndex], D3D12_RESOURCE_STATE_RENDER_TARGET,
               D3D12_RESOURCE_STATE_PRESENT);
    rec->CloseCommandList();
    frameOpen = false;
    // The frame may draw textures made during it: their copies go ahead of
    // it on the queue.
    rec->SendUploads();
    ID3D12CommandList* lists[] = {rec->commandList};
    rec->commandQueue->ExecuteCommandLists(1, lists);
    // Handled after submission, because applying a mode waits for the GPU and resizes the swap
    // chain, which cannot be done with the frame half recorded.
    if (host_DisplayModeRequest.pending) {
        host_DisplayModeRequest.pending = 0;
        ApplyDisplayMode(host_DisplayModeRequest.width, host_DisplayModeRequest.height,
                         host_DisplayModeRequest.mode);
    }
    return 0;
}

// Mode 0 is desktop fullscreen with the cursor hidden and the input grabbed, mode 1 is exclusive
// fullscreen, and any other value is a bordered window.
void CD3DApplication::ApplyDisplayMode(int32_t w, int32_t h, int32_t mode)
{
    DeviceRecord* rec = deviceRecord;
    SDL_Window* window = rec->sdlWindow;
    if (mode == 0) {
        SDL_ShowCursor(0);
        SDL_SetWindowGrab(window, SDL_TRUE);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else if (mode == 1) {
        SDL_ShowCursor(1);
        SDL_SetWindowGrab(window, SDL_FALSE);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
    } else {
        SDL_ShowCursor(1);
        SDL_SetWindowGrab(window, SDL_FALSE);
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowBordered(window, SDL_TRUE);
    }
    SDL_Rect bounds = {};
    SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds);
    SDL_SetWindowSize(window, w, h);
    // Centres the window on its own display; the bounds' origin matters when there are several. A
    // 1280-wide window on a 1920-wide display starting at x 1920 goes to 1920 + 960 - 640 = 2240.
    SDL_SetWindowPosition(window, bounds.x + (bounds.w / 2 - w / 2), bounds.y + (bounds.h / 2 - h / 2));

    // Drains the queue for every back buffer, not just the current one, since a swap chain cannot
    // be resized while the GPU still uses any of its buffers. The fences share one event, so each
    // is waited for before the next is signalled.
    for (UINT f = 0; f < kBackBufferCount; f++) {
        rec->fenceValues[f] += 1;
        rec->commandQueue->Signal(rec->fences[f], rec->fenceValues[f]);
        if (rec->fences[f]->GetCompletedValue() < rec->fenceValues[f]) {
            rec->fences[f]->SetEventOnCompletion(rec->fenceValues[f], rec->fenceEvent);
            WaitForSingleObject(rec->fenceEvent, INFINITE);
        }
    }
    // A resized swap chain starts again at buffer 0.
    rec->frameIndex = 0;
    WaitForGpu();

    SDL_SysWMinfo info;
    // SDL reads the version from the structure to learn which layout the caller was built for, so
    // it has to be filled in before the call.
    info.version.major = 2;
    info.version.minor = 26;
    info.version.patch = 5;
    if (SDL_GetWindowWMInfo(window, &info)) {
        // The window handle is the SDL window itself.
        windowHandle = (HWND)window;
        rec->windowHandle = windowHandle;
    }
    rec->ResizeSwapChain((UINT)w, (UINT)h);
    // Follows the resize and takes the aspect ratio from the record's width and height, not from
    // the requested w and h.
    projectionMatrix = d3d_PerspectiveFovLH(kProjectionFovY, (float)rec->width / (float)rec->height,
                                            kProjectionNear, kProjectionFar);
}
