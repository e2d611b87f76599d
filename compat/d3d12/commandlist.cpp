/*
 * Records Direct3D 12 graphics command lists into Vulkan command buffers. State setters mostly
 * just store values and raise dirty flags; a draw then opens a fitting rendering pass and emits
 * what changed. Two kinds of work are held back to save passes and draw calls: indexed draws,
 * which wait in held_ for others to join, and whole-view clears, which wait in clears_ for a pass
 * to take them as its load operation. So whatever changes state must flush the draws first, and
 * whatever reads or moves an image must first end the pass and record the clears. Image layouts
 * are tracked while recording and rolled back if the list is never submitted.
 */
#include "d3d12/internal.h"

#include <algorithm>
#include <cstdio>

namespace qvkgpu {

namespace {

// Atomic because lists may be recorded on several threads at once. g_draws counts the Direct3D
// draws that were accepted, g_vulkanDraws the Vulkan calls they became: ten draws joined into one
// add 10 and 1.
std::atomic<uint64_t> g_draws{0};
std::atomic<uint64_t> g_vulkanDraws{0};
std::atomic<uint64_t> g_passes{0};
std::atomic<bool> g_mergeDraws{true};

// Prints one line for each distinct name, however often it is called. The names are compared by
// content, and the list of them has its own lock since any recording thread may get here.
void Unsupported(const char* what)
{
    static std::mutex lock;
    static std::vector<std::string> told;
    std::lock_guard<std::mutex> g(lock);
    for (const auto& t : told)
        if (t == what)
            return;
    told.emplace_back(what);
    std::fprintf(stderr, "d3d12: %s is not supported; the call was ignored\n", what);
}

// Moves a range of mips and layers from one layout to another. The stages and accesses are as wide
// as they can be, so callers need not work out what used the image before or will use it next; the
// price is a full wait.
VkImageMemoryBarrier2 ImageBarrier(VkImage image, VkImageAspectFlags aspect, VkImageLayout from, VkImageLayout to,
                                   uint32_t mip, uint32_t mips, uint32_t layer, uint32_t layers)
{
    VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    b.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    b.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    b.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    b.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    b.oldLayout = from;
    b.newLayout = to;
    b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = image;
    b.subresourceRange = {aspect, mip, mips, layer, layers};
    return b;
}

// Makes all earlier writes visible to everything that follows, with no layout change. Reset puts
// it at the head of each command buffer.
void FullBarrier(VkCommandBuffer cb)
{
    VkMemoryBarrier2 m{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
    m.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    m.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    m.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    m.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    di.memoryBarrierCount = 1;
    di.pMemoryBarriers = &m;
    vkCmdPipelineBarrier2(cb, &di);
}

// Orders attachment writes of one rendering pass before the next one.
void AttachmentBarrier(VkCommandBuffer cb)
{
    const VkPipelineStageFlags2 stages = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT |
                                         VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT |
                                         VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT;
    VkMemoryBarrier2 m{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
    m.srcStageMask = stages;
    m.srcAccessMask = VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    // Only attachment access is covered. A shader that samples what a pass has drawn still needs
    // the list's ResourceBarrier, which waits on all commands.
    m.dstStageMask = stages;
    m.dstAccessMask = VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT |
                      VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    di.memoryBarrierCount = 1;
    di.pMemoryBarriers = &m;
    vkCmdPipelineBarrier2(cb, &di);
}

// Cuts a rectangle to the view; null means the whole view. In a 640x480 view, left -5, top 10,
// right 50, bottom 700 becomes offset (0, 10), size 50x470. A rectangle that is empty, inverted or
// wholly outside gives size 0x0, which RecordClear skips.
VkRect2D ClampRect(const D3D12_RECT* r, VkExtent2D extent)
{
    if (!r)
        return {{0, 0}, extent};
    int32_t l = std::max<int32_t>(0, r->left), t = std::max<int32_t>(0, r->top);
    int32_t rr = std::min<int32_t>(int32_t(extent.width), r->right), b = std::min<int32_t>(int32_t(extent.height), r->bottom);
    if (rr <= l || b <= t)
        return {{0, 0}, {0, 0}};
    return {{l, t}, {uint32_t(rr - l), uint32_t(b - t)}};
}

} // namespace

// One list that can be recorded again and again: Reset opens it with a command buffer from an
// allocator, Close ends it, and Submitted tells it that its work goes to the GPU. Most recording
// calls return nothing, so a call with unusable arguments is dropped without a word.
class CommandList final : public D3DObject<ID3D12GraphicsCommandList, ID3D12Object, ID3D12DeviceChild,
                                           ID3D12CommandList, ID3D12GraphicsCommandList> {
public:
    CommandList(Device* device, D3D12_COMMAND_LIST_TYPE type) : device_(device), dev_(device->Core().get()), type_(type)
    {
        device_->AddRef();
    }
    // Also handles a list released before Close: its transitions are taken back, and the
    // allocator's count goes down so that another list may record with it. The device goes last,
    // as the steps before may still need it.
    ~CommandList() override
    {
        UndoLayouts();
        DropKeep();
        if (alloc_) {
            alloc_->recording--;
            alloc_->Release();
        }
        device_->Release();
    }

    // Null while the list is open, before its first recording, and after a Close that failed, so
    // callers can tell that there is nothing to submit.
    VkCommandBuffer Recorded() const { return !recording_ && cb_ ? cb_ : VK_NULL_HANDLE; }
    // The recorded transitions have happened on the GPU (or will): their
    // layouts stand.
    void Submitted()
    {
        layoutLog_.clear();
        // The slots written since the list bound its heaps reach their sets
        // before the GPU reads them.
        for (DescriptorHeap* h : viewHeaps_)
            h->FlushWrites();
    }

    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** out) override { return device_->QueryInterface(riid, out); }
    D3D12_COMMAND_LIST_TYPE STDMETHODCALLTYPE GetType() override { return type_; }

    HRESULT STDMETHODCALLTYPE Close() override
    {
        if (!recording_)
            return E_FAIL;
        // Ending the pass writes out held draws as well. Then the clears that no pass has taken
        // are recorded on their own; left in clears_, they would be lost, as the next Reset
        // empties it.
        EndPass();
        RecordClears(nullptr);
        VkResult r = vkEndCommandBuffer(cb_);
        recording_ = false;
        // The allocator is let go before the result is looked at, so it can be used again even
        // when ending the buffer failed.
        alloc_->recording--;
        alloc_->Release();
        alloc_ = nullptr;
        if (r != VK_SUCCESS) {
            cb_ = VK_NULL_HANDLE;
            return HrFromVk(r);
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Reset(ID3D12CommandAllocator* allocator, ID3D12PipelineState* initial) override
    {
        if (recording_)
            return E_FAIL;
        if (!allocator)
            return E_INVALIDARG;
        CommandAllocator* a = AsAllocator(allocator);
        // An allocator serves one open list at a time, and only lists of its own type.
        if (a->type != type_ || a->recording)
            return E_INVALIDARG;
        VkCommandBuffer cb = a->Take();
        if (!cb)
            return E_OUTOFMEMORY;
        // Must come before the new recording adds barriers, as those start from the tracked
        // layouts. After a submission the log is empty and this changes nothing.
        UndoLayouts();
        VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        bi.flags = VK_COMMAND_BUFFER_USAGE_SIMULTANEOUS_USE_BIT; // a closed list may run again
        VkResult r = vkBeginCommandBuffer(cb, &bi);
        if (r != VK_SUCCESS)
            return HrFromVk(r);
        // The references of the last recording are dropped only once the new buffer has begun.
        // Clears left from it are dropped as well; Close has normally recorded them.
        DropKeep();
        clears_.clear();
        cb_ = cb;
        alloc_ = a;
        alloc_->AddRef();
        alloc_->recording++;
        recording_ = true;
        // Work of earlier submissions is done before this list's starts, as
        // between Direct3D's command list executions.
        FullBarrier(cb_);
        // These two go straight into the command buffer, as their setters do later; no dirty flag
        // stands for them, so a fresh buffer needs their starting values here.
        float blend[4] = {1, 1, 1, 1};
        vkCmdSetBlendConstants(cb_, blend);
        vkCmdSetStencilReference(cb_, VK_STENCIL_FACE_FRONT_AND_BACK, 0);
        ClearState(initial);
        return S_OK;
    }

    // Forgets all bindings, both for a new recording and in the middle of one. Draws already made
    // are written first, while the state they were prepared with still holds. The raw pointers can
    // simply be dropped, since keepCom_ owns the references.
    void STDMETHODCALLTYPE ClearState(ID3D12PipelineState* pso) override
    {
        FlushDraw();
        EndPass();
        pso_ = nullptr;
        rootSig_ = nullptr;
        viewHeap_ = samplerHeap_ = nullptr;
        root_.clear();
        std::memset(push_, 0, sizeof(push_));
        haveViewport_ = haveScissor_ = false;
        topology_ = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
        for (auto& v : vbs_)
            v = {};
        ib_ = {};
        for (auto& r : rtv_)
            r.reset();
        rtvCount_ = 0;
        dsv_.reset();
        // Everything counts as changed: a new command buffer inherits no bindings from the one
        // before, so the first draw has to emit them all.
        dirtyPipeline_ = dirtySet0_ = dirtyTable_ = dirtyPush_ = dirtyVb_ = dirtyIb_ = true;
        dirtyViewport_ = dirtyScissor_ = dirtyTopology_ = true;
        if (pso)
            SetPipelineState(pso);
    }

    // Non-indexed draws are never held. The held ones are written first to keep the order of
    // drawing; when PrepareDraw finds the state incomplete, the draw is dropped and not counted.
    void STDMETHODCALLTYPE DrawInstanced(UINT vertices, UINT instances, UINT firstVertex, UINT firstInstance) override
    {
        FlushDraw();
        if (PrepareDraw(false)) {
            vkCmdDraw(cb_, vertices, instances, firstVertex, firstInstance);
            ++g_draws;
            ++g_vulkanDraws;
        }
    }

    void STDMETHODCALLTYPE DrawIndexedInstanced(UINT indices, UINT instances, UINT firstIndex, INT baseVertex,
                                                UINT firstInstance) override
    {
        // Continues the held draws: nothing has been called in between, so
        // every state is the same.
        const bool mergeable = Mergeable(indices);
        // True for a strip of one triangle. Such draws are held as a list, and FlushDraw switches
        // the topology for them, so they cannot share a group with draws that keep their own
        // topology.
        const bool asList = mergeable && topology_ != D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
        if (!held_.empty() && instances == 1 && indices && firstInstance == heldFirstInstance_ &&
            asList == heldAsList_) {
            // Joins when the new range starts where the last one ends: a held range of 6 indices
            // from 0 followed by 3 from index 6 becomes 9 from 0. The base vertex must match too,
            // as a single draw has one, and the last test keeps the summed count from wrapping
            // past 32 bits.
            VkMultiDrawIndexedInfoEXT& last = held_.back();
            if (mergeable && heldJoinable_ && baseVertex == last.vertexOffset &&
                firstIndex == last.firstIndex + last.indexCount && last.indexCount <= UINT32_MAX - indices) {
                last.indexCount += indices;
                ++g_draws;
                return;
            }
            // Another range under the same state: one more draw of the same
            // call, where the device draws several in one.
            if (mergeable == heldJoinable_ && held_.size() < dev_->maxMultiDraw) {
                held_.push_back({firstIndex, indices, baseVertex});
                ++g_draws;
                return;
            }
        }
        // Nothing to join, so the older draws go out before PrepareDraw may bind other state. On
        // success the state for this draw is in the command buffer, which is why the draw itself
        // can wait.
        FlushDraw();
        if (!PrepareDraw(true))
            return;
        ++g_draws;
        // Only single-instance draws are held. With merging off nothing enters held_, so the
        // joining path above is never taken.
        if (instances == 1 && indices && g_mergeDraws) {
            held_.push_back({firstIndex, indices, baseVertex});
            heldFirstInstance_ = firstInstance;
            heldAsList_ = asList;
            heldJoinable_ = mergeable;
            return;
        }
        vkCmdDrawIndexed(cb_, indices, instances, firstIndex, baseVertex, firstInstance);
        ++g_vulkanDraws;
    }

    void STDMETHODCALLTYPE Dispatch(UINT, UINT, UINT) override { Unsupported("Dispatch"); }

    void STDMETHODCALLTYPE CopyBufferRegion(ID3D12Resource* dst, UINT64 dstOffset, ID3D12Resource* src,
                                            UINT64 srcOffset, UINT64 bytes) override
    {
        if (!recording_ || !dst || !src || bytes == 0)
            return;
        // For a buffer, desc.Width is its size in bytes; a copy that would pass the end of either
        // buffer is dropped whole, not shortened.
        auto& d = AsResource(dst)->Core();
        auto& s = AsResource(src)->Core();
        if (!d->IsBuffer() || !s->IsBuffer() || dstOffset + bytes > d->desc.Width || srcOffset + bytes > s->desc.Width)
            return;
        // Vulkan allows no copies inside a rendering pass. Both buffers are then kept alive until
        // the list records again.
        EndPass();
        Keep(d);
        Keep(s);
        VkBufferCopy c{srcOffset, dstOffset, bytes};
        vkCmdCopyBuffer(cb_, s->buffer, d->buffer, 1, &c);
    }

    void STDMETHODCALLTYPE CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* dst, UINT dstX, UINT dstY, UINT dstZ,
                                             const D3D12_TEXTURE_COPY_LOCATION* src, const D3D12_BOX* box) override
    {
        if (!recording_ || !dst || !src || !dst->pResource || !src->pResource)
            return;
        auto& d = AsResource(dst->pResource)->Core();
        auto& s = AsResource(src->pResource)->Core();
        // The pass ends, and clears held for either image are recorded first: the copy must read a
        // source that is already cleared, and a late clear would wipe what was copied into the
        // target.
        EndPass();
        RecordClears(d.get());
        RecordClears(s.get());
        Keep(d);
        Keep(s);
        if (dst->Type == D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX && src->Type == D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT) {
            if (!d->image || !s->IsBuffer() || dst->SubresourceIndex >= d->Subresources())
                return;
            const auto& fp = src->PlacedFootprint;
            uint32_t bytes = Format(fp.Footprint.Format).bytes;
            if (!bytes || fp.Footprint.RowPitch % bytes)
                return;
            // Buffer to image. Vulkan counts the row length in texels, so the pitch must divide
            // evenly: 1024 bytes at 4 bytes a texel is 256. A box moves the start within the
            // buffer: top 2, left 8 adds 2 * 1024 + 8 * 4 = 2080 bytes.
            VkBufferImageCopy c{};
            c.bufferOffset = fp.Offset + (box ? UINT64(box->top) * fp.Footprint.RowPitch + UINT64(box->left) * bytes : 0);
            c.bufferRowLength = fp.Footprint.RowPitch / bytes;
            c.bufferImageHeight = fp.Footprint.Height;
            c.imageSubresource = Layers(*d, dst->SubresourceIndex);
            c.imageOffset = {int32_t(dstX), int32_t(dstY), int32_t(dstZ)};
            c.imageExtent = box ? VkExtent3D{box->right - box->left, box->bottom - box->top, 1}
                                : VkExtent3D{fp.Footprint.Width, fp.Footprint.Height, 1};
            // The layout is the one tracked at this point of the recording, so a barrier that
            // prepares the image has to be recorded before the copy.
            vkCmdCopyBufferToImage(cb_, s->buffer, d->image, d->layouts[dst->SubresourceIndex], 1, &c);
        } else if (dst->Type == D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT &&
                   src->Type == D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX) {
            if (!s->image || !d->IsBuffer() || src->SubresourceIndex >= s->Subresources())
                return;
            const auto& fp = dst->PlacedFootprint;
            uint32_t bytes = Format(fp.Footprint.Format).bytes;
            if (!bytes || fp.Footprint.RowPitch % bytes)
                return;
            // Image to buffer. Here the target position becomes a byte offset, dstY rows plus dstX
            // texels. Without a box the size is the smaller of the mip and the footprint, so the
            // copy stays inside both.
            VkExtent3D me = s->MipExtent(src->SubresourceIndex % s->mipLevels);
            VkBufferImageCopy c{};
            c.bufferOffset = fp.Offset + UINT64(dstY) * fp.Footprint.RowPitch + UINT64(dstX) * bytes;
            c.bufferRowLength = fp.Footprint.RowPitch / bytes;
            c.bufferImageHeight = fp.Footprint.Height;
            c.imageSubresource = Layers(*s, src->SubresourceIndex);
            c.imageOffset = box ? VkOffset3D{int32_t(box->left), int32_t(box->top), 0} : VkOffset3D{0, 0, 0};
            c.imageExtent = box ? VkExtent3D{box->right - box->left, box->bottom - box->top, 1}
                                : VkExtent3D{std::min(me.width, fp.Footprint.Width), std::min(me.height, fp.Footprint.Height), 1};
            vkCmdCopyImageToBuffer(cb_, s->image, s->layouts[src->SubresourceIndex], d->buffer, 1, &c);
        } else if (dst->Type == D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX &&
                   src->Type == D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX) {
            // Image to image. Without a box the source mip's whole extent is copied to the target
            // position.
            if (!s->image || !d->image || src->SubresourceIndex >= s->Subresources() ||
                dst->SubresourceIndex >= d->Subresources())
                return;
            VkExtent3D me = s->MipExtent(src->SubresourceIndex % s->mipLevels);
            VkImageCopy c{};
            c.srcSubresource = Layers(*s, src->SubresourceIndex);
            c.dstSubresource = Layers(*d, dst->SubresourceIndex);
            c.srcOffset = box ? VkOffset3D{int32_t(box->left), int32_t(box->top), 0} : VkOffset3D{0, 0, 0};
            c.dstOffset = {int32_t(dstX), int32_t(dstY), int32_t(dstZ)};
            c.extent = box ? VkExtent3D{box->right - box->left, box->bottom - box->top, 1} : me;
            vkCmdCopyImage(cb_, s->image, s->layouts[src->SubresourceIndex], d->image, d->layouts[dst->SubresourceIndex],
                           1, &c);
        }
    }

    // Buffers copy as many bytes as the shorter one holds. Images go one subresource at a time
    // through CopyTextureRegion, which does the clears, references and layouts; images with
    // different subresource counts are ignored.
    void STDMETHODCALLTYPE CopyResource(ID3D12Resource* dst, ID3D12Resource* src) override
    {
        if (!recording_ || !dst || !src)
            return;
        auto& d = AsResource(dst)->Core();
        auto& s = AsResource(src)->Core();
        if (d->IsBuffer() && s->IsBuffer()) {
            CopyBufferRegion(dst, 0, src, 0, std::min(d->desc.Width, s->desc.Width));
            return;
        }
        if (!d->image || !s->image || d->Subresources() != s->Subresources())
            return;
        for (UINT i = 0; i < d->Subresources(); ++i) {
            D3D12_TEXTURE_COPY_LOCATION dl{dst, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX, {}};
            dl.SubresourceIndex = i;
            D3D12_TEXTURE_COPY_LOCATION sl{src, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX, {}};
            sl.SubresourceIndex = i;
            CopyTextureRegion(&dl, 0, 0, 0, &sl, nullptr);
        }
    }

    void STDMETHODCALLTYPE CopyTiles(ID3D12Resource*, const D3D12_TILED_RESOURCE_COORDINATE*,
                                     const D3D12_TILE_REGION_SIZE*, ID3D12Resource*, UINT64,
                                     D3D12_TILE_COPY_FLAGS) override
    {
        Unsupported("CopyTiles");
    }
    void STDMETHODCALLTYPE ResolveSubresource(ID3D12Resource*, UINT, ID3D12Resource*, UINT, DXGI_FORMAT) override
    {
        Unsupported("ResolveSubresource");
    }

    void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D12_PRIMITIVE_TOPOLOGY t) override
    {
        // Held draws go out before any state changes, here and in the other setters. The next
        // indexed draw joins them without comparing state, which is right only because every
        // change empties held_ first.
        FlushDraw();
        topology_ = t;
        dirtyTopology_ = true;
    }

    void STDMETHODCALLTYPE RSSetViewports(UINT n, const D3D12_VIEWPORT* v) override
    {
        FlushDraw();
        if (n == 0 || !v)
            return;
        // Only the first viewport is kept; PrepareDraw sets just one.
        viewport_ = v[0];
        haveViewport_ = true;
        dirtyViewport_ = true;
    }

    void STDMETHODCALLTYPE RSSetScissorRects(UINT n, const D3D12_RECT* r) override
    {
        FlushDraw();
        if (n == 0 || !r)
            return;
        scissor_ = r[0];
        haveScissor_ = true;
        dirtyScissor_ = true;
    }

    void STDMETHODCALLTYPE OMSetBlendFactor(const FLOAT factor[4]) override
    {
        FlushDraw();
        if (!recording_)
            return;
        // A null factor means all ones, the same value Reset starts with. It is written to the
        // command buffer at once, hence the check that the list is recording.
        float f[4] = {1, 1, 1, 1};
        if (factor)
            std::memcpy(f, factor, sizeof(f));
        vkCmdSetBlendConstants(cb_, f);
    }

    void STDMETHODCALLTYPE OMSetStencilRef(UINT ref) override
    {
        FlushDraw();
        if (recording_)
            vkCmdSetStencilReference(cb_, VK_STENCIL_FACE_FRONT_AND_BACK, ref);
    }

    void STDMETHODCALLTYPE SetPipelineState(ID3D12PipelineState* p) override
    {
        FlushDraw();
        PipelineState* ps = p ? AsPipeline(p) : nullptr;
        // Binding the same pipeline again leaves it bound and raises no flag. A new one gets a
        // reference in keepCom_, since pso_ itself holds none and the recorded commands need the
        // pipeline after the caller lets go.
        if (ps == pso_)
            return;
        pso_ = ps;
        if (ps)
            KeepCom(ps);
        dirtyPipeline_ = true;
    }

    // Works in two rounds: held clears first, for the whole batch, then the layout changes,
    // gathered into a single Vulkan barrier. The pass must end before either, as a clear is a pass
    // of its own and the barrier belongs between passes.
    void STDMETHODCALLTYPE ResourceBarrier(UINT n, const D3D12_RESOURCE_BARRIER* barriers) override
    {
        if (!recording_ || !barriers)
            return;
        EndPass();
        // A held clear happens before anything that moves its image on.
        for (UINT i = 0; i < n; ++i) {
            const D3D12_RESOURCE_BARRIER& b = barriers[i];
            if (b.Type == D3D12_RESOURCE_BARRIER_TYPE_TRANSITION && b.Transition.pResource)
                RecordClears(AsResource(b.Transition.pResource)->Core().get());
            else
                RecordClears(nullptr);
        }
        std::vector<VkImageMemoryBarrier2> images;
        for (UINT i = 0; i < n; ++i) {
            const D3D12_RESOURCE_BARRIER& b = barriers[i];
            if (b.Type != D3D12_RESOURCE_BARRIER_TYPE_TRANSITION || !b.Transition.pResource)
                continue;
            auto& c = AsResource(b.Transition.pResource)->Core();
            Keep(c);
            if (!c->image)
                continue;
            // The layouts are saved before they change, once for each barrier, so that UndoLayouts
            // can go back step by step.
            layoutLog_.emplace_back(c, c->layouts);
            bool depth = (c->format.aspect & VK_IMAGE_ASPECT_DEPTH_BIT) != 0;
            // The layout to leave is taken from tracking below; the caller's StateBefore is not
            // consulted.
            VkImageLayout to = LayoutOf(b.Transition.StateAfter, depth);
            UINT sub = b.Transition.Subresource;
            if (sub == D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES) {
                // When all subresources share a layout, one barrier covers every mip and layer.
                // Otherwise each needs its own, since a barrier names a single old layout.
                bool same = std::all_of(c->layouts.begin(), c->layouts.end(),
                                        [&](VkImageLayout l) { return l == c->layouts[0]; });
                if (same) {
                    images.push_back(ImageBarrier(c->image, c->format.aspect, c->layouts[0], to, 0, c->mipLevels, 0,
                                                  c->layers));
                } else {
                    for (UINT s = 0; s < c->Subresources(); ++s)
                        images.push_back(ImageBarrier(c->image, c->format.aspect, c->layouts[s], to, s % c->mipLevels,
                                                      1, s / c->mipLevels, 1));
                }
                std::fill(c->layouts.begin(), c->layouts.end(), to);
            } else if (sub < c->Subresources()) {
                // A subresource index counts mips first, then layers: with 4 mips, index 6 is mip
                // 2 of layer 1. An index past the end adds no image barrier and changes no layout.
                images.push_back(ImageBarrier(c->image, c->format.aspect, c->layouts[sub], to, sub % c->mipLevels, 1,
                                              sub / c->mipLevels, 1));
                c->layouts[sub] = to;
            }
        }
        // Buffers, UAV and aliasing barriers, and the memory side of every
        // transition: one full memory barrier.
        VkMemoryBarrier2 m{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
        m.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        m.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
        m.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        m.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
        VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
        di.memoryBarrierCount = 1;
        di.pMemoryBarriers = &m;
        // With no images this is a plain memory barrier; it is recorded even then, for buffers and
        // the other barrier types.
        di.imageMemoryBarrierCount = uint32_t(images.size());
        di.pImageMemoryBarriers = images.data();
        vkCmdPipelineBarrier2(cb_, &di);
    }

    void STDMETHODCALLTYPE ExecuteBundle(ID3D12GraphicsCommandList*) override { Unsupported("ExecuteBundle"); }

    void STDMETHODCALLTYPE SetDescriptorHeaps(UINT n, ID3D12DescriptorHeap* const* heaps) override
    {
        FlushDraw();
        for (UINT i = 0; heaps && i < n; ++i) {
            if (!heaps[i])
                continue;
            DescriptorHeap* h = AsHeap(heaps[i]);
            KeepCom(h);
            D3D12_DESCRIPTOR_HEAP_TYPE t = h->GetDesc().Type;
            if (t == D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV) {
                // viewHeap_ is the heap that tables are looked up in, the last one bound.
                // viewHeaps_ collects each one bound during the recording, once, so that Submitted
                // can bring their sets up to date.
                viewHeap_ = h;
                if (std::find(viewHeaps_.begin(), viewHeaps_.end(), h) == viewHeaps_.end())
                    viewHeaps_.push_back(h);
            }
            else if (t == D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER)
                samplerHeap_ = h;
        }
        // The same table handle may now fall in another heap, so the sets are looked up again at
        // the next draw.
        dirtyTable_ = true;
    }

    // The compute setters do nothing, as Dispatch records nothing that could use their values.
    void STDMETHODCALLTYPE SetComputeRootSignature(ID3D12RootSignature*) override {}
    void STDMETHODCALLTYPE SetGraphicsRootSignature(ID3D12RootSignature* r) override
    {
        FlushDraw();
        RootSignature* rs = r ? AsRootSignature(r) : nullptr;
        // Setting the same signature again keeps the root arguments; a different one throws them
        // away, as parameter numbers then mean something else.
        if (rs == rootSig_)
            return;
        rootSig_ = rs;
        if (rs)
            KeepCom(rs);
        // root_ has one entry for each parameter of the signature. The setters and PrepareDraw
        // rely on that: an index below root_.size() is valid for params as well.
        root_.assign(rs ? rs->params.size() : 0, RootValue{});
        std::memset(push_, 0, sizeof(push_));
        dirtySet0_ = dirtyTable_ = dirtyPush_ = true;
    }

    void STDMETHODCALLTYPE SetComputeRootDescriptorTable(UINT, D3D12_GPU_DESCRIPTOR_HANDLE) override {}
    void STDMETHODCALLTYPE SetGraphicsRootDescriptorTable(UINT i, D3D12_GPU_DESCRIPTOR_HANDLE h) override
    {
        FlushDraw();
        if (!rootSig_ || i >= root_.size() ||
            rootSig_->params[i].type != D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE)
            return;
        // Only the handle is stored. It is matched with a heap at the next draw, so the heap may
        // be set before or after the table.
        root_[i].table = h;
        dirtyTable_ = true;
    }

    void STDMETHODCALLTYPE SetComputeRoot32BitConstant(UINT, UINT, UINT) override {}
    void STDMETHODCALLTYPE SetGraphicsRoot32BitConstant(UINT i, UINT data, UINT offset) override
    {
        SetGraphicsRoot32BitConstants(i, 1, &data, offset);
    }
    void STDMETHODCALLTYPE SetComputeRoot32BitConstants(UINT, UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE SetGraphicsRoot32BitConstants(UINT i, UINT n, const void* data, UINT offset) override
    {
        FlushDraw();
        if (!rootSig_ || i >= root_.size() || !data)
            return;
        const RootParam& p = rootSig_->params[i];
        // The offset counts 32-bit values, pushOffset bytes. For a parameter at byte 16, one value
        // at offset 2 lands on bytes 24 to 27. Values that would run past the parameter's own
        // count are refused, so they cannot spill into its neighbour.
        if (p.type != D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS || offset + n > p.pushCount)
            return;
        std::memcpy(push_ + p.pushOffset + offset * 4, data, size_t(n) * 4);
        dirtyPush_ = true;
    }

    void STDMETHODCALLTYPE SetComputeRootConstantBufferView(UINT, D3D12_GPU_VIRTUAL_ADDRESS) override {}
    void STDMETHODCALLTYPE SetGraphicsRootConstantBufferView(UINT i, D3D12_GPU_VIRTUAL_ADDRESS va) override
    {
        FlushDraw();
        if (!rootSig_ || i >= root_.size() || rootSig_->params[i].type != D3D12_ROOT_PARAMETER_TYPE_CBV)
            return;
        root_[i].cbv = va;
        // The address is turned back into the buffer that contains it, to keep that buffer alive.
        // An address that no buffer contains is still stored, and PrepareDraw leaves it out.
        uint64_t off;
        if (ResourceCore* c = dev_->FindBuffer(va, &off))
            Keep(c->shared_from_this());
        dirtySet0_ = true;
    }
    void STDMETHODCALLTYPE SetComputeRootShaderResourceView(UINT, D3D12_GPU_VIRTUAL_ADDRESS) override {}
    void STDMETHODCALLTYPE SetGraphicsRootShaderResourceView(UINT, D3D12_GPU_VIRTUAL_ADDRESS) override
    {
        Unsupported("SetGraphicsRootShaderResourceView");
    }
    void STDMETHODCALLTYPE SetComputeRootUnorderedAccessView(UINT, D3D12_GPU_VIRTUAL_ADDRESS) override {}
    void STDMETHODCALLTYPE SetGraphicsRootUnorderedAccessView(UINT, D3D12_GPU_VIRTUAL_ADDRESS) override
    {
        Unsupported("SetGraphicsRootUnorderedAccessView");
    }

    void STDMETHODCALLTYPE IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW* v) override
    {
        FlushDraw();
        // A null view empties the binding, and indexed draws are then dropped until a buffer is
        // set.
        ib_ = v ? *v : D3D12_INDEX_BUFFER_VIEW{};
        uint64_t off;
        if (v)
            if (ResourceCore* c = dev_->FindBuffer(v->BufferLocation, &off))
                Keep(c->shared_from_this());
        dirtyIb_ = true;
    }

    void STDMETHODCALLTYPE IASetVertexBuffers(UINT start, UINT n, const D3D12_VERTEX_BUFFER_VIEW* views) override
    {
        FlushDraw();
        // Slots past the last one are ignored; a null array empties the slots in the range.
        for (UINT i = 0; i < n && start + i < kSlots; ++i) {
            vbs_[start + i] = views ? views[i] : D3D12_VERTEX_BUFFER_VIEW{};
            uint64_t off;
            if (views)
                if (ResourceCore* c = dev_->FindBuffer(views[i].BufferLocation, &off))
                    Keep(c->shared_from_this());
        }
        dirtyVb_ = true;
    }

    void STDMETHODCALLTYPE SOSetTargets(UINT, UINT, const D3D12_STREAM_OUTPUT_BUFFER_VIEW*) override
    {
        Unsupported("SOSetTargets");
    }

    void STDMETHODCALLTYPE OMSetRenderTargets(UINT n, const D3D12_CPU_DESCRIPTOR_HANDLE* rtvs, BOOL singleRange,
                                              const D3D12_CPU_DESCRIPTOR_HANDLE* dsv) override
    {
        // No pass is ended and no flag raised here: EnsurePass compares the targets at the next
        // draw. Setting the targets that are already in use therefore costs no new pass.
        FlushDraw();
        rtvCount_ = std::min<UINT>(n, 8);
        for (UINT i = 0; i < 8; ++i) {
            rtv_[i].reset();
            if (i >= rtvCount_ || !rtvs)
                continue;
            // With singleRange the views lie side by side in the heap from the first handle on, so
            // the third is at rtvs[0].ptr plus 2 * kDescriptorIncrement; otherwise each has its
            // own handle.
            D3D12_CPU_DESCRIPTOR_HANDLE h = singleRange ? D3D12_CPU_DESCRIPTOR_HANDLE{rtvs[0].ptr + i * kDescriptorIncrement}
                                                        : rtvs[i];
            Descriptor* d = DescriptorAt(h);
            // The view is taken now, so writing another one into the descriptor later does not
            // change this binding. A descriptor of another kind leaves the target empty, and a
            // pipeline that writes to it cannot draw.
            if (d && d->kind == Descriptor::kRtv)
                rtv_[i] = d->view;
            Keep(rtv_[i]);
        }
        dsv_.reset();
        if (dsv) {
            Descriptor* d = DescriptorAt(*dsv);
            if (d && d->kind == Descriptor::kDsv)
                dsv_ = d->view;
            Keep(dsv_);
        }
    }

    void STDMETHODCALLTYPE ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE h, D3D12_CLEAR_FLAGS flags, FLOAT depth,
                                                 UINT8 stencil, UINT n, const D3D12_RECT* rects) override
    {
        Descriptor* d = DescriptorAt(h);
        if (!recording_ || !d || d->kind != Descriptor::kDsv || !d->view)
            return;
        auto view = d->view;
        Keep(view);
        // The open pass ends first, so that draws made before the clear stay before it.
        EndPass();
        HeldClear c;
        c.view = view;
        c.depthView = true;
        // The part that was not asked for is loaded, so a depth-only clear keeps the stencil and
        // the other way round.
        c.depthOp = (flags & D3D12_CLEAR_FLAG_DEPTH) ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
        c.stencilOp = (flags & D3D12_CLEAR_FLAG_STENCIL) ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
        c.value.depthStencil = {depth, stencil};
        Clear(c, n, rects);
    }

    void STDMETHODCALLTYPE ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE h, const FLOAT color[4], UINT n,
                                                 const D3D12_RECT* rects) override
    {
        Descriptor* d = DescriptorAt(h);
        if (!recording_ || !d || d->kind != Descriptor::kRtv || !d->view || !color)
            return;
        auto view = d->view;
        Keep(view);
        // As for depth: earlier draws must land before the clear, even when it is only held for
        // the next pass.
        EndPass();
        HeldClear c;
        c.view = view;
        std::memcpy(c.value.color.float32, color, 4 * sizeof(float));
        Clear(c, n, rects);
    }

    void STDMETHODCALLTYPE ClearUnorderedAccessViewUint(D3D12_GPU_DESCRIPTOR_HANDLE, D3D12_CPU_DESCRIPTOR_HANDLE,
                                                        ID3D12Resource*, const UINT[4], UINT, const D3D12_RECT*) override
    {
        Unsupported("ClearUnorderedAccessViewUint");
    }
    void STDMETHODCALLTYPE ClearUnorderedAccessViewFloat(D3D12_GPU_DESCRIPTOR_HANDLE, D3D12_CPU_DESCRIPTOR_HANDLE,
                                                         ID3D12Resource*, const FLOAT[4], UINT, const D3D12_RECT*) override
    {
        Unsupported("ClearUnorderedAccessViewFloat");
    }
    void STDMETHODCALLTYPE DiscardResource(ID3D12Resource*, const D3D12_DISCARD_REGION*) override {}
    void STDMETHODCALLTYPE BeginQuery(ID3D12QueryHeap*, D3D12_QUERY_TYPE, UINT) override { Unsupported("BeginQuery"); }
    void STDMETHODCALLTYPE EndQuery(ID3D12QueryHeap*, D3D12_QUERY_TYPE, UINT) override { Unsupported("EndQuery"); }
    void STDMETHODCALLTYPE ResolveQueryData(ID3D12QueryHeap*, D3D12_QUERY_TYPE, UINT, UINT, ID3D12Resource*,
                                            UINT64) override
    {
        Unsupported("ResolveQueryData");
    }
    void STDMETHODCALLTYPE SetPredication(ID3D12Resource*, UINT64, D3D12_PREDICATION_OP) override
    {
        Unsupported("SetPredication");
    }
    void STDMETHODCALLTYPE SetMarker(UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE BeginEvent(UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE EndEvent() override {}
    void STDMETHODCALLTYPE ExecuteIndirect(ID3D12CommandSignature*, UINT, ID3D12Resource*, UINT64, ID3D12Resource*,
                                           UINT64) override
    {
        Unsupported("ExecuteIndirect");
    }

private:
    static constexpr UINT kSlots = D3D12_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT;
    // What a draw needs of one root parameter; its type decides which member is used. Constants
    // are not here, they go to push_. A zero cbv means not set.
    struct RootValue {
        D3D12_GPU_VIRTUAL_ADDRESS cbv = 0;
        D3D12_GPU_DESCRIPTOR_HANDLE table{};
    };

    // Splits a subresource index into mip and layer for the copy commands. An image with depth is
    // copied by its depth aspect alone, also when it has stencil.
    static VkImageSubresourceLayers Layers(const ResourceCore& c, UINT sub)
    {
        VkImageAspectFlags a = (c.format.aspect & VK_IMAGE_ASPECT_DEPTH_BIT) ? VK_IMAGE_ASPECT_DEPTH_BIT : c.format.aspect;
        return {a, sub % c.mipLevels, sub / c.mipLevels, 1};
    }

    // Objects the recorded commands use stay alive until the list records
    // again (by then its earlier work has been submitted).
    template <class T> void Keep(const std::shared_ptr<T>& p)
    {
        if (p)
            keep_.push_back(p);
    }
    void KeepCom(IUnknown* u)
    {
        // Each object is referenced once however often it is bound, so DropKeep's single Release
        // balances it.
        for (IUnknown* k : keepCom_)
            if (k == u)
                return;
        u->AddRef();
        keepCom_.push_back(u);
    }
    // Layouts are tracked as the barriers are recorded; a list recorded and
    // never submitted (reset or released, as a frame that did not run) gives
    // its images back the layouts they had, so that the next barrier starts
    // from the layout the GPU really left.
    void UndoLayouts()
    {
        // Goes backwards so that the oldest entry wins. An image moved from A to B to C has logged
        // A, then B; undoing sets B, then A, the layout from before the list.
        for (auto it = layoutLog_.rbegin(); it != layoutLog_.rend(); ++it)
            it->first->layouts = it->second;
        layoutLog_.clear();
    }

    void DropKeep()
    {
        // These are plain pointers to heaps that keepCom_ holds, so they must be gone before the
        // releases below.
        viewHeaps_.clear();
        keep_.clear();
        for (IUnknown* u : keepCom_)
            u->Release();
        keepCom_.clear();
    }

    // True when the draw can join a held one: triangle lists, and strips of
    // one triangle, which are the same triangle in a list.
    bool Mergeable(UINT indices) const
    {
        // A count that is not a multiple of three would shift the next range when joined: 4
        // indices followed by 3 would form a triangle across the seam.
        if (topology_ == D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST)
            return indices % 3 == 0;
        return topology_ == D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP && indices == 3;
    }

    // Records the held draws. The CPU driver's cost is mostly per draw, so
    // consecutive draws over contiguous indices with no call in between run
    // as one, with the same triangles in the same order; draws that are not
    // contiguous (strips of four, one per quad) but share every state become
    // one multi-draw call, each of its draws still its own strip or list.
    void FlushDraw()
    {
        if (held_.empty())
            return;
        // The held strips become lists just for this call. The flag makes the next draw set
        // topology_ again, or it would be drawn as a list.
        if (heldAsList_) {
            vkCmdSetPrimitiveTopology(cb_, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
            dirtyTopology_ = true;
        }
        // The null at the end of the multi-draw call leaves each range its own vertex offset. A
        // group grows past one range only if maxMultiDraw exceeds 1, so a device without that
        // ability stays on the single draw.
        if (held_.size() == 1)
            vkCmdDrawIndexed(cb_, held_[0].indexCount, 1, held_[0].firstIndex, held_[0].vertexOffset,
                             heldFirstInstance_);
        else
            dev_->cmdDrawMultiIndexed(cb_, uint32_t(held_.size()), held_.data(), 1, heldFirstInstance_,
                                      sizeof(VkMultiDrawIndexedInfoEXT), nullptr);
        ++g_vulkanDraws;
        held_.clear();
    }

    // A clear of a whole view is held until the view's next pass, which then
    // clears as it begins: on the CPU driver every pass and the barrier
    // before it is a wait for the rasterizer, and a clear of its own also
    // writes the whole target once more.
    struct HeldClear {
        // Holds the view by shared pointer, as it may be the list's only link to it while the
        // clear waits. The two operations matter for depth views only; colour always clears.
        std::shared_ptr<ImageView> view;
        bool depthView = false;
        VkAttachmentLoadOp depthOp = VK_ATTACHMENT_LOAD_OP_LOAD, stencilOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        VkClearValue value{};
    };

    void Clear(const HeldClear& c, UINT n, const D3D12_RECT* rects)
    {
        // An earlier clear of the same image comes first, so that at most
        // one clear of an image is ever held.
        RecordClears(c.view->core.get());
        if (n == 0 || !rects) {
            clears_.push_back(c);
            return;
        }
        // Rectangles cannot wait for a pass, whose load operation clears its whole area. They are
        // recorded at once, one pass each, cut to the view.
        for (UINT i = 0; i < n; ++i)
            RecordClear(c, ClampRect(&rects[i], c.view->extent));
    }

    // The clear is a rendering pass with no draws: the load operation fills the area and the store
    // keeps it. Texels outside the area stay as they are.
    void RecordClear(const HeldClear& c, VkRect2D area)
    {
        if (!area.extent.width || !area.extent.height)
            return;
        VkRenderingAttachmentInfo a{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
        a.imageView = c.view->view;
        a.imageLayout = c.view->Layout();
        a.loadOp = c.depthView ? c.depthOp : VK_ATTACHMENT_LOAD_OP_CLEAR;
        a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        a.clearValue = c.value;
        // Depth and stencil share the view and the clear value but may differ in what they do, so
        // stencil gets a copy with its own load operation.
        VkRenderingAttachmentInfo sa = a;
        sa.loadOp = c.stencilOp;
        // Without this the clear could overlap the attachment writes of the pass before it.
        AttachmentBarrier(cb_);
        VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
        ri.renderArea = area;
        ri.layerCount = 1;
        if (c.depthView) {
            ri.pDepthAttachment = &a;
            ri.pStencilAttachment = (c.view->aspect & VK_IMAGE_ASPECT_STENCIL_BIT) ? &sa : nullptr;
        } else {
            ri.colorAttachmentCount = 1;
            ri.pColorAttachments = &a;
        }
        vkCmdBeginRendering(cb_, &ri);
        vkCmdEndRendering(cb_);
        ++g_passes;
    }

    // Records the held clears of one resource (all of them for null), in
    // the order they were asked for.
    void RecordClears(const ResourceCore* core)
    {
        if (clears_.empty())
            return;
        // Passes cannot nest, and each clear begins one. Held draws go out here as well, which
        // keeps them before the clears.
        EndPass();
        // Clears that stay are moved to the front in their old order: of A, B and C, recording B
        // leaves A, C. With null none stays, and the erase empties the list.
        auto keep = clears_.begin();
        for (auto it = clears_.begin(); it != clears_.end(); ++it) {
            if (!core || it->view->core.get() == core)
                RecordClear(*it, {{0, 0}, it->view->extent});
            else
                *keep++ = std::move(*it);
        }
        clears_.erase(keep, clears_.end());
    }

    // Takes the held clear of an attachment of a pass over `area` into the
    // pass's load operation; false when there is none to take.
    bool TakeClear(const std::shared_ptr<ImageView>& view, VkExtent2D area, HeldClear* out)
    {
        for (auto it = clears_.begin(); it != clears_.end(); ++it) {
            // Matched by view, not by image: a clear made through another view of the same image
            // stays held, and EnsurePass records it before the pass begins.
            if (it->view != view)
                continue;
            // The load operation reaches only the pass's area. A 1024x1024 view in an 800x600 pass
            // would keep old texels outside it, so its clear is left to be recorded separately.
            if (it->view->extent.width != area.width || it->view->extent.height != area.height)
                return false;
            *out = *it;
            clears_.erase(it);
            return true;
        }
        return false;
    }

    void EndPass()
    {
        // The held draws belong to the open pass and must be written before it ends. Calling this
        // with no pass open does no harm.
        FlushDraw();
        if (inPass_) {
            vkCmdEndRendering(cb_);
            inPass_ = false;
        }
    }

    // Begins the rendering pass the bound pipeline draws into, keeping the
    // one that is open when it fits; false when the targets are missing.
    bool EnsurePass()
    {
        // The pipeline decides how many targets the pass has. More may be bound, and they are
        // ignored; fewer, or an empty one among those it needs, means that nothing can be drawn.
        uint32_t n = pso_->numRenderTargets;
        if (n > rtvCount_)
            return false;
        for (uint32_t i = 0; i < n; ++i)
            if (!rtv_[i])
                return false;
        // A bound depth view is left out when the pipeline has no depth format, so a new pass is
        // opened without it.
        std::shared_ptr<ImageView> depth = pso_->dsvFormat != DXGI_FORMAT_UNKNOWN ? dsv_ : nullptr;
        if (pso_->dsvFormat != DXGI_FORMAT_UNKNOWN && !depth)
            return false;
        // An open pass is kept when its colour views are the same objects in the same order.
        // Keeping it saves a pass and the barrier in front of it.
        if (inPass_ && passColorCount_ == n) {
            bool same = true;
            for (uint32_t i = 0; i < n; ++i)
                same &= passColor_[i] == rtv_[i];
            // A depthless pipeline draws on in an open pass with depth, as
            // its variant made for that pass.
            if (same && (passDepth_ == depth || (!depth && passDepth_ && pso_->InDepthPass(passDepth_->format))))
                return true;
        }
        EndPass();
        VkRenderingAttachmentInfo ca[8]{};
        // The pass covers what all attachments share: a 1024x1024 target with an 800x600 depth
        // view gives 800x600. The starting maximum doubles as a mark that there was no attachment
        // at all.
        VkExtent2D extent{UINT32_MAX, UINT32_MAX};
        for (uint32_t i = 0; i < n; ++i) {
            ca[i] = {VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
            ca[i].imageView = rtv_[i]->view;
            ca[i].imageLayout = rtv_[i]->Layout();
            ca[i].loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
            ca[i].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
            extent.width = std::min(extent.width, rtv_[i]->extent.width);
            extent.height = std::min(extent.height, rtv_[i]->extent.height);
            passColor_[i] = rtv_[i];
        }
        VkRenderingAttachmentInfo za{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
        bool stencil = false;
        if (depth) {
            za.imageView = depth->view;
            za.imageLayout = depth->Layout();
            za.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
            za.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
            stencil = (depth->aspect & VK_IMAGE_ASPECT_STENCIL_BIT) != 0;
            extent.width = std::min(extent.width, depth->extent.width);
            extent.height = std::min(extent.height, depth->extent.height);
        }
        if (extent.width == UINT32_MAX)
            return false; // neither colour nor depth: nothing to draw into
        // Copied before the clears are taken, since a held clear may give depth and stencil
        // different load operations.
        VkRenderingAttachmentInfo sa = za;
        if (!clears_.empty()) {
            // Clears held for this pass's attachments become its load
            // operations; the rest are recorded first, as the pass may read
            // them.
            HeldClear c;
            for (uint32_t i = 0; i < n; ++i)
                if (TakeClear(rtv_[i], extent, &c)) {
                    ca[i].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
                    ca[i].clearValue = c.value;
                }
            if (depth && TakeClear(depth, extent, &c)) {
                za.loadOp = c.depthOp;
                za.clearValue = c.value;
                sa.loadOp = c.stencilOp;
                sa.clearValue = c.value;
            }
            // Has to come before the pass begins, as these clears are passes themselves; those
            // taken above have already left the list.
            RecordClears(nullptr);
        }
        AttachmentBarrier(cb_);
        VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
        ri.renderArea = {{0, 0}, extent};
        ri.layerCount = 1;
        ri.colorAttachmentCount = n;
        ri.pColorAttachments = ca;
        ri.pDepthAttachment = depth ? &za : nullptr;
        ri.pStencilAttachment = stencil ? &sa : nullptr;
        vkCmdBeginRendering(cb_, &ri);
        ++g_passes;
        inPass_ = true;
        passColorCount_ = n;
        passDepth_ = depth;
        // InDepthPass may have supplied the last pipeline for the old pass, so it is bound again
        // even when pso_ has not changed.
        dirtyPipeline_ = true; // the pass decides which variant draws
        return true;
    }

    // Brings the command buffer in line with the stored state and says whether a draw can follow.
    // What is not dirty is skipped, so a run of draws under one state costs little. The pass comes
    // first, as it decides which pipeline variant is bound.
    bool PrepareDraw(bool indexed)
    {
        if (!recording_ || !pso_ || !rootSig_ || !haveViewport_ || !haveScissor_ ||
            topology_ == D3D_PRIMITIVE_TOPOLOGY_UNDEFINED)
            return false;
        if (!EnsurePass())
            return false;
        if (dirtyPipeline_) {
            // The variant is needed when a pipeline without depth goes on drawing in a pass that
            // has it; EnsurePass has already checked that one exists.
            VkPipeline p = pso_->pipeline;
            if (pso_->dsvFormat == DXGI_FORMAT_UNKNOWN && passDepth_)
                p = pso_->InDepthPass(passDepth_->format);
            vkCmdBindPipeline(cb_, VK_PIPELINE_BIND_POINT_GRAPHICS, p);
            dirtyPipeline_ = false;
        }
        // A viewport at y 0 with height 600 becomes y 600 with height -600: the start moves to the
        // bottom edge and the height runs upwards.
        if (dirtyViewport_) {
            // Negative height keeps Direct3D's y-up clip space.
            VkViewport v{viewport_.TopLeftX, viewport_.TopLeftY + viewport_.Height, viewport_.Width, -viewport_.Height,
                         viewport_.MinDepth, viewport_.MaxDepth};
            vkCmdSetViewport(cb_, 0, 1, &v);
            dirtyViewport_ = false;
        }
        if (dirtyScissor_) {
            VkRect2D r;
            // Vulkan takes no negative scissor offset. The size is measured from the clamped
            // corner, so left -10 and right 100 give offset 0 and width 100; an inverted rectangle
            // gives size 0.
            r.offset = {std::max<int32_t>(0, scissor_.left), std::max<int32_t>(0, scissor_.top)};
            r.extent = {uint32_t(std::max<int32_t>(0, scissor_.right - r.offset.x)),
                        uint32_t(std::max<int32_t>(0, scissor_.bottom - r.offset.y))};
            vkCmdSetScissor(cb_, 0, 1, &r);
            dirtyScissor_ = false;
        }
        if (dirtyTopology_) {
            VkPrimitiveTopology t;
            switch (topology_) {
            case D3D_PRIMITIVE_TOPOLOGY_POINTLIST: t = VK_PRIMITIVE_TOPOLOGY_POINT_LIST; break;
            case D3D_PRIMITIVE_TOPOLOGY_LINELIST: t = VK_PRIMITIVE_TOPOLOGY_LINE_LIST; break;
            case D3D_PRIMITIVE_TOPOLOGY_LINESTRIP: t = VK_PRIMITIVE_TOPOLOGY_LINE_STRIP; break;
            case D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP: t = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP; break;
            default: t = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST; break;
            }
            vkCmdSetPrimitiveTopology(cb_, t);
            dirtyTopology_ = false;
        }
        VkPipelineLayout layout = rootSig_->layout;
        // Set 0 comes in one of two forms: pushed, with the constant buffers written into the
        // command buffer, or a fixed set with just the signature's samplers. After any change all
        // the constant buffers are pushed again, not only the changed one.
        if (dirtySet0_) {
            if (rootSig_->pushed) {
                VkDescriptorBufferInfo infos[16];
                VkWriteDescriptorSet writes[16];
                uint32_t count = 0;
                for (size_t i = 0; i < root_.size() && count < 16; ++i) {
                    const RootParam& p = rootSig_->params[i];
                    // A parameter that was never set or whose address matches no buffer is left
                    // out, and the draw goes ahead without it.
                    if (p.type != D3D12_ROOT_PARAMETER_TYPE_CBV || !root_[i].cbv)
                        continue;
                    uint64_t off = 0;
                    ResourceCore* c = dev_->FindBuffer(root_[i].cbv, &off);
                    if (!c)
                        continue;
                    // Direct3D gives an address but no size, so the range runs to the end of the
                    // buffer, up to the device's limit: address 256 in a buffer of 1024 bytes
                    // leaves 768.
                    uint64_t range = std::min<uint64_t>(c->desc.Width - off, dev_->properties.limits.maxUniformBufferRange);
                    infos[count] = {c->buffer, off, range};
                    writes[count] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
                    writes[count].dstBinding = p.binding;
                    writes[count].descriptorCount = 1;
                    writes[count].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
                    writes[count].pBufferInfo = &infos[count];
                    ++count;
                }
                if (count)
                    dev_->cmdPushDescriptorSet(cb_, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, kRootSet, count, writes);
            } else if (rootSig_->samplerSet) {
                vkCmdBindDescriptorSets(cb_, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, kRootSet, 1,
                                        &rootSig_->samplerSet, 0, nullptr);
            }
            dirtySet0_ = false;
        }
        if (dirtyTable_) {
            for (size_t i = 0; i < root_.size(); ++i) {
                if (rootSig_->params[i].type != D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE)
                    continue;
                // The handle becomes a slot number in the bound heap, and the heap has a
                // descriptor set for tables that start at that slot. A table outside the heap, or
                // one without a set, is not bound.
                uint32_t base;
                if (!viewHeap_ || !viewHeap_->Contains(root_[i].table, &base))
                    continue;
                VkDescriptorSet set = viewHeap_->SetAt(base);
                if (!set)
                    continue;
                // The recorded command uses the set, so the heap's sets must outlive this
                // recording.
                Keep(viewHeap_->Sets());
                vkCmdBindDescriptorSets(cb_, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, kHeapSet, 1, &set, 0, nullptr);
            }
            dirtyTable_ = false;
        }
        if (dirtyPush_) {
            // The whole block goes out from byte 0 after any change, not just the values that were
            // set.
            if (rootSig_->pushBytes)
                vkCmdPushConstants(cb_, layout, VK_SHADER_STAGE_ALL_GRAPHICS, 0, rootSig_->pushBytes, push_);
            dirtyPush_ = false;
        }
        if (dirtyVb_) {
            // Binds runs of neighbouring filled slots, one call for each run. With slots 0, 1 and
            // 3 filled, the first call binds two buffers from slot 0 and the next binds one from
            // slot 3; an empty slot at the start of a run is stepped over.
            for (UINT s = 0; s < kSlots;) {
                VkBuffer bufs[kSlots];
                VkDeviceSize offs[kSlots], sizes[kSlots], strides[kSlots];
                UINT first = s, n = 0;
                while (s < kSlots) {
                    uint64_t off = 0;
                    ResourceCore* c = vbs_[s].BufferLocation ? dev_->FindBuffer(vbs_[s].BufferLocation, &off) : nullptr;
                    if (!c)
                        break;
                    bufs[n] = c->buffer;
                    offs[n] = off;
                    // The size is cut at the end of the buffer, should the view claim more than is
                    // left after its offset.
                    sizes[n] = std::min<uint64_t>(vbs_[s].SizeInBytes, c->desc.Width - off);
                    strides[n] = vbs_[s].StrideInBytes;
                    ++n;
                    ++s;
                }
                if (n)
                    vkCmdBindVertexBuffers2(cb_, first, n, bufs, offs, sizes, strides);
                else
                    ++s;
            }
            dirtyVb_ = false;
        }
        // A non-indexed draw leaves the flag up for a later indexed one. When there is no index
        // buffer the draw is refused and the flag also stays up, so the next indexed draw looks
        // again.
        if (indexed && dirtyIb_) {
            uint64_t off = 0;
            ResourceCore* c = ib_.BufferLocation ? dev_->FindBuffer(ib_.BufferLocation, &off) : nullptr;
            if (!c)
                return false;
            vkCmdBindIndexBuffer(cb_, c->buffer, off,
                                 ib_.Format == DXGI_FORMAT_R16_UINT ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
            dirtyIb_ = false;
        }
        return true;
    }

    // Referenced from the constructor to the end of the destructor.
    Device* device_;
    DeviceCore* dev_;
    D3D12_COMMAND_LIST_TYPE type_;
    // Set exactly while the list is open; Close gives up the reference and the allocator's
    // recording count together.
    CommandAllocator* alloc_ = nullptr;
    VkCommandBuffer cb_ = VK_NULL_HANDLE;
    bool recording_ = false;

    // These four are bare pointers. The references that keep them valid are in keepCom_, so they
    // must not be used after DropKeep; ClearState resets them in each Reset.
    PipelineState* pso_ = nullptr;
    RootSignature* rootSig_ = nullptr;
    DescriptorHeap* viewHeap_ = nullptr;
    DescriptorHeap* samplerHeap_ = nullptr;
    std::vector<RootValue> root_;
    // The push-constant block as the next draw will see it, zeroed whenever the root signature
    // changes.
    uint8_t push_[kPushConstantBytes] = {};
    D3D12_VIEWPORT viewport_{};
    D3D12_RECT scissor_{};
    bool haveViewport_ = false, haveScissor_ = false;
    D3D12_PRIMITIVE_TOPOLOGY topology_ = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
    D3D12_VERTEX_BUFFER_VIEW vbs_[kSlots]{};
    D3D12_INDEX_BUFFER_VIEW ib_{};
    std::shared_ptr<ImageView> rtv_[8];
    UINT rtvCount_ = 0;
    std::shared_ptr<ImageView> dsv_;
    // Raised by setters and cleared by PrepareDraw once the value is in the command buffer. A new
    // piece of stored state needs a flag here, its setter has to raise it, and ClearState has to
    // raise it too.
    bool dirtyPipeline_ = true, dirtySet0_ = true, dirtyTable_ = true, dirtyPush_ = true, dirtyVb_ = true,
         dirtyIb_ = true, dirtyViewport_ = true, dirtyScissor_ = true, dirtyTopology_ = true;

    // The held draws: index ranges under one state, one instance each.
    std::vector<VkMultiDrawIndexedInfoEXT> held_;
    UINT heldFirstInstance_ = 0;
    bool heldAsList_ = false;   // strips of one triangle each, drawn as a list
    bool heldJoinable_ = false; // contiguous ranges join into one range

    // Whole-view clears waiting for a pass, at most one for each image, in the order they were
    // asked for.
    std::vector<HeldClear> clears_;
    bool inPass_ = false;
    // The attachments of the open pass; they mean something only while inPass_ is true, and may be
    // out of date otherwise.
    std::shared_ptr<ImageView> passColor_[8];
    uint32_t passColorCount_ = 0;
    std::shared_ptr<ImageView> passDepth_;

    // Shared pointers of any type, held just for their lifetime. Unlike keepCom_ this takes
    // duplicates, which cost memory but do no harm.
    std::vector<std::shared_ptr<void>> keep_;
    std::vector<IUnknown*> keepCom_;
    // The view heaps bound since the last reset, kept in keepCom_.
    std::vector<DescriptorHeap*> viewHeaps_;
    // Each recorded barrier's image with its layouts before it.
    std::vector<std::pair<std::shared_ptr<ResourceCore>, std::vector<VkImageLayout>>> layoutLog_;
};

uint64_t RecordedDrawCount() { return g_draws; }
uint64_t VulkanDrawCount() { return g_vulkanDraws; }
uint64_t RenderingPassCount() { return g_passes; }
// Read when a draw would start a new group, so draws already held still go out together and may be
// joined until the next flush.
void SetDrawMerging(bool on) { g_mergeDraws = on; }

// A plain cast with no check: the list must be one that CreateCommandList made here.
CommandList* AsCommandList(ID3D12CommandList* l) { return static_cast<CommandList*>(l); }
VkCommandBuffer RecordedBuffer(CommandList* l) { return l->Recorded(); }
void ListSubmitted(CommandList* l) { l->Submitted(); }

HRESULT Device::CreateCommandList(UINT, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* allocator,
                                  ID3D12PipelineState* initial, REFIID riid, void** out)
{
    if (!allocator)
        return E_INVALIDARG;
    auto* l = new CommandList(this, type);
    // A new list is already open for recording, as in Direct3D, so the caller closes it before its
    // first Reset.
    HRESULT hr = l->Reset(allocator, initial);
    // The list is released on failure, which also undoes what Reset had taken. With no place for
    // the result the arguments have still been tried, and S_FALSE says that they would do.
    if (FAILED(hr) || !out) {
        l->Release();
        return FAILED(hr) ? hr : S_FALSE;
    }
    return Hand(static_cast<ID3D12GraphicsCommandList*>(l), riid, out);
}

} // namespace qvkgpu
