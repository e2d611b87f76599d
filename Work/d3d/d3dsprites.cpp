// The sprite queue: 2D images and glyphs gathered during a frame and drawn
// at its end with the tool kit's sprite batch, greater layer depth first.
#include "d3d/d3dapp.h"

#include "frontend/fontatlas.h"
#include "host/texture2d.h"

#include <algorithm>

namespace {

D3D12_RECT Rect(const ScreenRect& r) { return {r.left, r.top, r.right, r.bottom}; }

bool SameRect(const D3D12_RECT& a, const D3D12_RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

void CD3DApplication::QueueSprite(const SpriteRecord& record)
{
    // Grows by half its capacity when full; emptying keeps the storage.
    if (spriteQueue.size() == spriteQueue.capacity())
        spriteQueue.reserve(std::max<size_t>(16, spriteQueue.capacity() + spriteQueue.capacity() / 2));
    spriteQueue.push_back(record);
}

int32_t CD3DApplication::FlushSprites()
{
    if (spriteQueue.empty())
        return 0;
    // Glyphs packed this frame reach the GPU before any glyph is drawn.
    if (fontAtlas && fontAtlas->dirty)
        fontAtlas->Upload();

    DeviceRecord* rec = deviceRecord;
    if (!rec || !rec->device || !rec->commandList || !spriteBatch || !commonStates || !commonStates->Heap()) {
        spriteQueue.clear();
        return 0;
    }
    ID3D12GraphicsCommandList* cl = rec->commandList;
    spriteBatch->SetViewport(rec->viewport);
    ID3D12DescriptorHeap* heaps[] = {rec->srvHeap, commonStates->Heap()};
    cl->SetDescriptorHeaps(2, heaps);

    // Equal depths keep their submission order.
    std::stable_sort(spriteQueue.begin(), spriteQueue.end(),
                     [](const SpriteRecord& a, const SpriteRecord& b) { return a.layerDepth > b.layerDepth; });

    auto sampler = [&](int32_t mode) { return mode == 1 ? commonStates->PointClamp() : commonStates->LinearClamp(); };
    D3D12_RECT current = rec->scissor;
    int32_t mode = 0;
    const UINT increment = rec->device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    const D3D12_GPU_DESCRIPTOR_HANDLE heapStart = rec->srvHeap->GetGPUDescriptorHandleForHeapStart();
    spriteBatch->Begin(cl, sampler(mode), DirectX::SpriteSortMode_Deferred, DirectX::SpriteBatch::Identity);
    for (const SpriteRecord& s : spriteQueue) {
        // Without a texture or a view of it there is nothing to draw.
        const Texture* t = s.texture;
        if (!t || t->srvIndex < 0 || t->srvIndex >= int32_t(kSrvHeapSize))
            continue;
        // Under the batch's non-premultiplied blend a sprite of no alpha
        // leaves every pixel as it was: it is not drawn.
        if (s.colour[3] == 0.0f)
            continue;
        // Only point filtering (1) and linear filtering exist; any other
        // mode draws linear.
        int32_t m = s.samplerMode == 1 ? 1 : 0;
        if (m != mode) {
            spriteBatch->End();
            mode = m;
            spriteBatch->Begin(cl, sampler(mode), DirectX::SpriteSortMode_Deferred, DirectX::SpriteBatch::Identity);
        }
        D3D12_RECT clip = s.hasScissor ? Rect(s.scissor) : rec->scissor;
        if (!SameRect(clip, current)) {
            current = clip;
            spriteBatch->End();
            cl->RSSetScissorRects(1, &clip);
            spriteBatch->Begin(cl, sampler(mode), DirectX::SpriteSortMode_Deferred, DirectX::SpriteBatch::Identity);
        }
        D3D12_GPU_DESCRIPTOR_HANDLE texture{heapStart.ptr + UINT64(t->srvIndex) * increment};
        RECT source = Rect(s.source);
        spriteBatch->Draw(texture, {t->pixelWidth, t->pixelHeight}, Rect(s.destination), s.hasSource ? &source : nullptr,
                          {s.colour[0], s.colour[1], s.colour[2], s.colour[3]}, s.rotation, {0.0f, 0.0f},
                          DirectX::SpriteEffects(uint32_t(s.effects) & DirectX::SpriteEffects_FlipBoth), s.layerDepth);
    }
    spriteBatch->End();
    spriteQueue.clear();
    return 0;
}
