// An application with its device on the Vulkan CPU driver, offscreen, for
// tests that render whole frames and read the presented back buffer.
#pragma once

#include "app_fixture.h"
#include "gpu_util.h"

#include "d3d/d3dapp.h"
#include "d3d/levelmesh.h"
#include "frontend/fontatlas.h"
#include "host/texture2d.h"

#include <memory>
#include <vector>

namespace gpu_test {

// Starts a small hidden application for a test and tears it down again. A test makes textures with
// MakeTexture, draws inside Frame and checks the returned image with Filled.
class RenderTest : public AppTest<nu_perol> {
protected:
    static constexpr UINT kWidth = 64;
    static constexpr UINT kHeight = 48;

    void SetUp() override { StartApp("render", kWidth, kHeight, SDL_WINDOW_HIDDEN); }

    void TearDown() override
    {
        // SetUp may have failed before there was an application, and then there is nothing to
        // release.
        if (!app)
            return;
        // Has to come first: the GPU may still be using the meshes, textures and resources that
        // the next lines free.
        app->WaitForGpu();
        DeleteLevelMeshes();
        textures.clear();
        resources.clear();
        delete app->fontAtlas;
        // Cleared after the delete so that nothing during shutdown can reach the freed atlas.
        app->fontAtlas = nullptr;
        EndApp();
    }

    // A texture of w x h texels (0xAABBGGRR, rows top down) in a slot of the
    // shader-resource heap, as the texture code makes them.
    Texture* MakeTexture(UINT slot, UINT w, UINT h, const std::vector<uint32_t>& texels)
    {
        ID3D12Device* device = rec->device;
        CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_DEFAULT);
        CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, w, h, 1, 1);
        ComPtr<ID3D12Resource> tex;
        EXPECT_EQ(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COPY_DEST,
                                                  nullptr, IID_PPV_ARGS(&tex)),
                  S_OK);
        if (!tex)
            return nullptr;
        // A descriptor does not keep its resource alive, so this reference must last until the
        // frames that sample the texture are done.
        resources.push_back(tex);
        ComPtr<ID3D12Resource> upload = Buffer(device, D3D12_HEAP_TYPE_UPLOAD,
                                               GetRequiredIntermediateSize(tex.Get(), 0, 1),
                                               D3D12_RESOURCE_STATE_GENERIC_READ);
        if (!upload)
            return nullptr;
        // Four bytes per texel with no padding between rows: a 64 x 48 texture has a row pitch of
        // 256 bytes and 12288 bytes in all. The vector must hold at least w * h texels.
        D3D12_SUBRESOURCE_DATA data = {texels.data(), LONG_PTR(w * 4), LONG_PTR(w * h * 4)};
        // The upload buffer is released when this method returns, so the copy has to be finished
        // by the time RunCommands comes back.
        RunCommands([&](ID3D12GraphicsCommandList* cl) {
            UpdateSubresources(cl, tex.Get(), upload.Get(), 0, 0, 1, &data);
            auto b = CD3DX12_RESOURCE_BARRIER::Transition(tex.Get(), D3D12_RESOURCE_STATE_COPY_DEST,
                                                          D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
            cl->ResourceBarrier(1, &b);
        });
        D3D12_CPU_DESCRIPTOR_HANDLE view = rec->srvHeap->GetCPUDescriptorHandleForHeapStart();
        // Descriptors lie a device-dependent step apart, so slot 3 begins three steps past the
        // heap start. A slot already in use is overwritten.
        view.ptr += SIZE_T(slot) * device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        device->CreateShaderResourceView(tex.Get(), nullptr, view);
        textures.push_back(std::make_unique<Texture>("test"));
        Texture* t = textures.back().get();
        t->srvIndex = int32_t(slot);
        t->pixelWidth = w;
        t->pixelHeight = h;
        return t;
    }
    Texture* Solid(UINT slot, uint32_t texel) { return MakeTexture(slot, 1, 1, {texel}); }

    // Opens a frame; what fill queues is drawn by the frame's render.
    template <class F> Image Frame(F&& fill)
    {
        EXPECT_EQ(app->PumpMessages(), S_OK);
        // Noted before rendering, because presenting moves on to another back buffer and the image
        // must come from the one just drawn.
        UINT shown = rec->frameIndex;
        fill();
        EXPECT_EQ(app->RenderFrame(), S_OK);
        return ReadPresented(shown);
    }

    // Pixels inside the rectangle equal inside, the others of the area outside.
    static ::testing::AssertionResult Filled(const Image& img, RECT r, uint32_t inside, uint32_t outside,
                                             RECT area = {0, 0, LONG(kWidth), LONG(kHeight)})
    {
        for (LONG y = area.top; y < area.bottom; ++y)
            for (LONG x = area.left; x < area.right; ++x) {
                // Right and bottom are exclusive, as usual for RECT: {0, 0, 2, 2} covers four
                // pixels.
                bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                if (!Near(img.At(UINT(x), UINT(y)), in ? inside : outside))
                    return ::testing::AssertionFailure()
                           << "pixel " << x << "," << y << " is 0x" << std::hex << img.At(UINT(x), UINT(y));
            }
        return ::testing::AssertionSuccess();
    }

    // MakeTexture hands out plain pointers into this list, so they are valid only until TearDown
    // clears it.
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<ComPtr<ID3D12Resource>> resources;
};

} // namespace gpu_test
