// The tool kit's sprite batch on the Vulkan CPU driver: placement, tint,
// blending, samplers, source rectangles, mirroring and rotation.
#include "gpu_util.h"

#include <cmath>

#include "dxtk/CommonStates.h"
#include "dxtk/GraphicsMemory.h"
#include "dxtk/ResourceUploadBatch.h"
#include "dxtk/SpriteBatch.h"

using namespace gpu_test;
using namespace DirectX;

namespace {

constexpr UINT kW = 64, kH = 32;
// Has to match the clear colour in Render, since the tests compare untouched pixels with it.
const uint32_t kBackground = Rgba(0, 0, 255, 255);

// Holds a small render target, three textures and a sprite batch on top of the device, queue and
// command list of ListTest. A test records its sprites inside Render and checks the image that
// comes back.
class SpriteBatchTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        // A failed ASSERT in the base leaves only the base's SetUp, so without this check the code
        // below would go on with no usable device.
        if (HasFatalFailure())
            return;
        // The tool kit takes its per-frame upload memory from this object, so it has to exist
        // before the batch draws and outlive it.
        memory = std::make_unique<GraphicsMemory>(device.Get());
        states = std::make_unique<CommonStates>(device.Get());

        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT};
        D3D12_RESOURCE_DESC td = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, kW, kH, 1, 1, 1, 0,
                                                              D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
        // Created as a render target, the state in which Render expects to find it at each call.
        ASSERT_EQ(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &td, D3D12_RESOURCE_STATE_RENDER_TARGET,
                                                  nullptr, IID_PPV_ARGS(&target)),
                  S_OK);
        D3D12_DESCRIPTOR_HEAP_DESC rd{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        ASSERT_EQ(device->CreateDescriptorHeap(&rd, IID_PPV_ARGS(&rtvHeap)), S_OK);
        device->CreateRenderTargetView(target.Get(), nullptr, rtvHeap->GetCPUDescriptorHandleForHeapStart());
        // Shader visible, because the sprites name their textures by GPU handles into this heap.
        // AddTexture fills slots and Slot finds them again.
        D3D12_DESCRIPTOR_HEAP_DESC sd{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1024,
                                      D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        ASSERT_EQ(device->CreateDescriptorHeap(&sd, IID_PPV_ARGS(&srvHeap)), S_OK);

        // Slot 3: one white texel; slot 7: black then white; slot 9: a 2 x 2
        // of red, green / blue, white.
        ResourceUploadBatch upload(device.Get());
        upload.Begin();
        AddTexture(upload, 3, 1, 1, {Rgba(255, 255, 255, 255)});
        AddTexture(upload, 7, 2, 1, {Rgba(0, 0, 0, 255), Rgba(255, 255, 255, 255)});
        AddTexture(upload, 9, 2, 2,
                   {Rgba(255, 0, 0, 255), Rgba(0, 255, 0, 255), Rgba(0, 0, 255, 255), Rgba(255, 255, 255, 255)});
        SpriteBatchPipelineStateDescription pd;
        // The format has to match the target's. There is no depth buffer, hence the unknown depth
        // format and DepthNone.
        pd.renderTargetState = RenderTargetState(DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_UNKNOWN);
        pd.blendDesc = CommonStates::NonPremultiplied;
        pd.depthStencilDesc = CommonStates::DepthNone;
        pd.rasterizerDesc = CommonStates::CullCounterClockwise;
        pd.samplerDescriptor = states->PointClamp();
        // The batch puts its own static data into the same upload, so it has to be built between
        // Begin and End.
        batch = std::make_unique<SpriteBatch>(device.Get(), upload, pd, nullptr);
        // Waits until the GPU has finished the copies, so the textures are ready before the first
        // draw.
        upload.End(queue.Get()).wait();
        // The batch turns pixel positions into clip space with this size. It is separate from the
        // viewport that Render sets on the list, and the two have to agree for a sprite to land on
        // its pixels.
        batch->SetViewport({0.0f, 0.0f, float(kW), float(kH), 0.0f, 1.0f});
    }

    void TearDown() override
    {
        // The GPU may still be using these objects, so it has to run dry before the first of them
        // is released. The base goes last, after everything made from its device.
        Drain(device.Get(), queue.Get());
        batch.reset();
        textures.clear();
        srvHeap.Reset();
        rtvHeap.Reset();
        target.Reset();
        states.reset();
        memory.reset();
        ListTest::TearDown();
    }

    // Creates a texture, queues its texels on the open upload batch and writes its view into the
    // given slot. It may be called only between the upload's Begin and End.
    void AddTexture(ResourceUploadBatch& upload, UINT slot, UINT w, UINT h, std::vector<uint32_t> texels)
    {
        ComPtr<ID3D12Resource> t;
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT};
        D3D12_RESOURCE_DESC td = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, w, h, 1, 1);
        ASSERT_EQ(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &td, D3D12_RESOURCE_STATE_COPY_DEST,
                                                  nullptr, IID_PPV_ARGS(&t)),
                  S_OK);
        // Row and slice pitch in bytes at four bytes a texel: a 2 x 2 texture has 8 and 16.
        D3D12_SUBRESOURCE_DATA data{texels.data(), LONG_PTR(w * 4), LONG_PTR(w * h * 4)};
        upload.Upload(t.Get(), 0, &data, 1);
        upload.Transition(t.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        UINT inc = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        device->CreateShaderResourceView(t.Get(), nullptr,
                                         {srvHeap->GetCPUDescriptorHandleForHeapStart().ptr + SIZE_T(slot) * inc});
        // A view does not keep its resource alive; this reference does, until TearDown.
        textures.push_back(t);
    }

    // The GPU side of the slot AddTexture wrote through a CPU handle. Both step by the same
    // increment, so equal slot numbers mean the same view.
    D3D12_GPU_DESCRIPTOR_HANDLE Slot(UINT slot)
    {
        UINT inc = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        return {srvHeap->GetGPUDescriptorHandleForHeapStart().ptr + UINT64(slot) * inc};
    }

    // Clears the target, lets draw record its sprites on the list and reads
    // the result back.
    template <class F> Image Render(F&& draw)
    {
        D3D12_CPU_DESCRIPTOR_HANDLE rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
        const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        list->ClearRenderTargetView(rtv, blue, 0, nullptr);
        list->OMSetRenderTargets(1, &rtv, FALSE, nullptr);
        D3D12_VIEWPORT vp{0.0f, 0.0f, float(kW), float(kH), 0.0f, 1.0f};
        D3D12_RECT all{0, 0, LONG(kW), LONG(kH)};
        list->RSSetViewports(1, &vp);
        list->RSSetScissorRects(1, &all);
        // Both heaps go in one call, since a second call would replace the first set: one holds
        // the texture views, the other the samplers handed to Begin.
        ID3D12DescriptorHeap* heaps[] = {srvHeap.Get(), states->Heap()};
        list->SetDescriptorHeaps(2, heaps);
        draw();
        // The copy in ReadBack needs the target as a copy source; the barrier recorded after the
        // reset undoes this.
        auto b = CD3DX12_RESOURCE_BARRIER::Transition(target.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET,
                                                      D3D12_RESOURCE_STATE_COPY_SOURCE);
        list->ResourceBarrier(1, &b);
        Image img = ReadBack(device.Get(), queue.Get(), list.Get(), target.Get());
        // Comes after the submission, so that the upload memory of these sprites is tied to work
        // already on the queue and is reused only once that is done.
        memory->Commit(queue.Get());
        // An allocator may be reset only when the GPU has finished its lists, so this has to stay
        // after the read back.
        EXPECT_EQ(allocator->Reset(), S_OK);
        EXPECT_EQ(list->Reset(allocator.Get(), nullptr), S_OK);
        auto back = CD3DX12_RESOURCE_BARRIER::Transition(target.Get(), D3D12_RESOURCE_STATE_COPY_SOURCE,
                                                         D3D12_RESOURCE_STATE_RENDER_TARGET);
        // Recorded on the fresh list, so it runs ahead of the next Render's clear, when that list
        // is submitted.
        list->ResourceBarrier(1, &back);
        return img;
    }

    // Pixels of the rectangle equal to inside, every other pixel of the
    // area to outside.
    static void ExpectRect(const Image& img, RECT r, uint32_t inside, uint32_t outside,
                           RECT area = {0, 0, LONG(kW), LONG(kH)})
    {
        int bad = 0;
        for (UINT y = UINT(area.top); y < UINT(area.bottom); ++y)
            for (UINT x = UINT(area.left); x < UINT(area.right); ++x) {
                // Right and bottom are exclusive: {10, 4, 30, 20} takes in x 10 to 29 and y 4 to
                // 19.
                bool in = LONG(x) >= r.left && LONG(x) < r.right && LONG(y) >= r.top && LONG(y) < r.bottom;
                // Every wrong pixel is counted but only the first five are printed, so a wholly
                // wrong image does not flood the log.
                if (!Near(img.At(x, y), in ? inside : outside) && bad++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is 0x" << std::hex << img.At(x, y);
            }
        EXPECT_EQ(bad, 0);
    }

    std::unique_ptr<GraphicsMemory> memory;
    std::unique_ptr<CommonStates> states;
    ComPtr<ID3D12Resource> target;
    ComPtr<ID3D12DescriptorHeap> rtvHeap, srvHeap;
    std::vector<ComPtr<ID3D12Resource>> textures;
    std::unique_ptr<SpriteBatch> batch;
};

TEST_F(SpriteBatchTest, FillsItsRectangleInItsTintAndNothingElse)
{
    RECT r{10, 4, 30, 20};
    Image img = Render([&] {
        batch->Begin(list.Get(), states->PointClamp());
        // The texel is white, so the result is the tint itself: 0.5 * 255 = 127.5, checked as 128.
        batch->Draw(Slot(3), {1, 1}, r, nullptr, {1.0f, 0.5f, 0.0f, 1.0f}, 0.0f, {0, 0}, SpriteEffects_None, 0.5f);
        batch->End();
    });
    ExpectRect(img, r, Rgba(255, 128, 0, 255), kBackground);

    // Half alpha blends over what is there, not premultiplied: red over blue.
    img = Render([&] {
        batch->Begin(list.Get(), states->LinearClamp());
        batch->Draw(Slot(3), {1, 1}, r, nullptr, {1.0f, 0.0f, 0.0f, 0.5f});
        batch->End();
    });
    // Red is 1 * 0.5 and blue 1 * (1 - 0.5), both about 128. Alpha is blended the same way: 0.5 *
    // 0.5 + 1 * 0.5 = 0.75, or 191.
    EXPECT_TRUE(Near(img.At(20, 10), Rgba(128, 0, 128, 191)));
    EXPECT_TRUE(Near(img.At(9, 10), kBackground));
}

TEST_F(SpriteBatchTest, PointSamplingKeepsTexelEdgesAndLinearBlendsThem)
{
    // Two texels over 32 pixels, 16 pixels each, so the edge between black and white falls at x
    // 16.
    RECT r{0, 0, 32, 8};
    Image point = Render([&] {
        batch->Begin(list.Get(), states->PointClamp());
        batch->Draw(Slot(7), {2, 1}, r);
        batch->End();
    });
    Image linear = Render([&] {
        batch->Begin(list.Get(), states->LinearClamp());
        batch->Draw(Slot(7), {2, 1}, r);
        batch->End();
    });
    for (UINT x = 0; x < 32; ++x) {
        uint32_t p = point.At(x, 4) & 0xFF;
        EXPECT_EQ(p, x < 16 ? 0u : 255u) << x;
    }
    // Linear: clamped ends, a ramp between the texel centres (8 and 24).
    EXPECT_EQ(linear.At(2, 4) & 0xFF, 0u);
    EXPECT_EQ(linear.At(29, 4) & 0xFF, 255u);
    uint32_t mid = linear.At(16, 4) & 0xFF;
    EXPECT_GT(mid, 100u);
    EXPECT_LT(mid, 160u);
    // Between the centres each pixel adds 1/16 of the range, about 16 levels, so the strict
    // comparison has room to spare: pixel 8 is about 8 and pixel 9 about 24.
    for (UINT x = 9; x < 24; ++x)
        EXPECT_LT(linear.At(x - 1, 4) & 0xFF, linear.At(x, 4) & 0xFF) << x;
}

TEST_F(SpriteBatchTest, SourceRectanglesMirroringAndRotation)
{
    const uint32_t red = Rgba(255, 0, 0, 255), green = Rgba(0, 255, 0, 255), blue = Rgba(0, 0, 255, 255);
    const uint32_t white = Rgba(255, 255, 255, 255);
    // In texels, right and bottom exclusive: column 1 of row 0, the green one.
    RECT topRight{1, 0, 2, 1};
    Image img = Render([&] {
        batch->Begin(list.Get(), states->PointClamp());
        batch->Draw(Slot(9), {2, 2}, {0, 0, 8, 8});                       // all four texels
        batch->Draw(Slot(9), {2, 2}, {10, 0, 14, 4}, &topRight);           // green only
        // Flipped both ways the texels read white, blue / green, red, which the checks at x 17 and
        // 22 look for.
        batch->Draw(Slot(9), {2, 2}, {16, 0, 24, 8}, nullptr, {1, 1, 1, 1}, 0.0f, {0, 0},
                    SpriteEffects_FlipBoth);
        // A quarter turn clockwise about its top left: 8 wide and 4 high
        // becomes 4 wide to the left of x 40 and 8 high below y 2.
        batch->Draw(Slot(3), {1, 1}, {40, 2, 48, 6}, nullptr, {1, 1, 0, 1}, float(M_PI / 2));
        batch->End();
    });
    EXPECT_TRUE(Near(img.At(1, 1), red));
    EXPECT_TRUE(Near(img.At(6, 1), green));
    EXPECT_TRUE(Near(img.At(1, 6), blue));
    EXPECT_TRUE(Near(img.At(6, 6), white));
    EXPECT_TRUE(Near(img.At(12, 2), green));
    EXPECT_TRUE(Near(img.At(17, 1), white));
    EXPECT_TRUE(Near(img.At(22, 6), red));
    EXPECT_TRUE(Near(img.At(22, 1), blue));
    // The area starts at x 30 to leave out the three sprites further left, which end at x 24.
    ExpectRect(img, {36, 2, 40, 10}, Rgba(255, 255, 0, 255), kBackground, {30, 0, 64, 32});
}

TEST_F(SpriteBatchTest, LaterSpritesCoverEarlierOnesAcrossTextures)
{
    Image img = Render([&] {
        batch->Begin(list.Get(), states->PointClamp());
        // Two draws from slot 3 stand either side of one from slot 9, so the batch has to change
        // texture and back within one Begin and End.
        batch->Draw(Slot(3), {1, 1}, {0, 0, 20, 20}, nullptr, {1, 0, 0, 1});
        batch->Draw(Slot(9), {2, 2}, {10, 10, 30, 30});
        batch->Draw(Slot(3), {1, 1}, {25, 5, 35, 15}, nullptr, {0, 1, 0, 1});
        batch->End();
    });
    EXPECT_TRUE(Near(img.At(5, 5), Rgba(255, 0, 0, 255)));
    EXPECT_TRUE(Near(img.At(12, 12), Rgba(255, 0, 0, 255))); // the 2 x 2 texture's red texel
    EXPECT_TRUE(Near(img.At(27, 12), Rgba(0, 255, 0, 255)));
    // Each texel of the middle sprite covers 10 x 10 pixels, so x 27, y 25 falls in its lower
    // right one, white.
    EXPECT_TRUE(Near(img.At(27, 25), Rgba(255, 255, 255, 255)));
}

TEST_F(SpriteBatchTest, MisuseIsRefused)
{
    EXPECT_THROW(batch->Draw(Slot(3), {1, 1}, {0, 0, 1, 1}), std::logic_error);
    EXPECT_THROW(batch->End(), std::logic_error);
    // Slot 3 lies in the heap of texture views. The refused call must not leave the batch begun,
    // or the valid Begin below would throw.
    EXPECT_THROW(batch->Begin(list.Get(), Slot(3)), std::invalid_argument); // not a sampler
    batch->Begin(list.Get(), states->LinearClamp());
    EXPECT_THROW(batch->Begin(list.Get(), states->LinearClamp()), std::logic_error);
    // Closes the one Begin that succeeded, with no sprite queued, so the batch is not torn down
    // half way through a pair.
    batch->End();
}

} // namespace
