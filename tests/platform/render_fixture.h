// An application with its device on the Vulkan CPU driver, offscreen, for
// tests that render whole frames and read the presented back buffer.
#pragma once

#include "gpu_util.h"

#include "d3d/d3dapp.h"
#include "d3d/levelmesh.h"
#include "frontend/fontatlas.h"
#include "host/texture2d.h"

#include <memory>
#include <vector>

namespace gpu_test {

class RenderTest : public ::testing::Test {
protected:
    static constexpr UINT kWidth = 64;
    static constexpr UINT kHeight = 48;

    void SetUp() override
    {
        errorsBefore = qvkgpu::ValidationErrorCount();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("render", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        app = std::make_unique<nu_perol>();
        app->width = kWidth;
        app->height = kHeight;
        app->windowHandle = (HWND)window;
        app->deviceRecord = new DeviceRecord();
        app->deviceRecord->sdlWindow = window;
        ASSERT_EQ(app->InitDevice((HWND)window), S_OK);
        rec = app->deviceRecord;
    }

    void TearDown() override
    {
        if (!app)
            return;
        app->WaitForGpu();
        for (auto* list : {&app->opaqueMeshes, &app->transparentMeshes, &app->glassMeshes}) {
            for (LevelMeshRecord* m : *list)
                delete m;
            list->clear();
        }
        textures.clear();
        for (ID3D12Resource* r : resources)
            r->Release();
        resources.clear();
        delete app->fontAtlas;
        app->fontAtlas = nullptr;
        delete app->deviceRecord; // closes SDL
        app->deviceRecord = nullptr;
        app->batchRenderer.reset();
        app->spriteBatch.reset();
        app->commonStates.reset();
        app.reset();
        EXPECT_EQ(qvkgpu::LiveObjectCount(), 0);
        EXPECT_EQ(qvkgpu::ValidationErrorCount(), errorsBefore);
    }

    // Runs recorded commands on a list of their own and waits for them.
    template <class F> void RunCommands(F record)
    {
        ComPtr<ID3D12CommandAllocator> alloc;
        ComPtr<ID3D12GraphicsCommandList> cl;
        ASSERT_EQ(rec->device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&alloc)), S_OK);
        ASSERT_EQ(rec->device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, alloc.Get(), nullptr,
                                                 IID_PPV_ARGS(&cl)),
                  S_OK);
        record(cl.Get());
        ASSERT_EQ(cl->Close(), S_OK);
        ID3D12CommandList* lists[] = {cl.Get()};
        rec->commandQueue->ExecuteCommandLists(1, lists);
        rec->WaitForGpu();
    }

    // A texture of w x h texels (0xAABBGGRR, rows top down) in a slot of the
    // shader-resource heap, as the texture code makes them.
    Texture* MakeTexture(UINT slot, UINT w, UINT h, const std::vector<uint32_t>& texels)
    {
        ID3D12Device* device = rec->device;
        CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_DEFAULT);
        CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, w, h, 1, 1);
        ID3D12Resource* tex = nullptr;
        EXPECT_EQ(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COPY_DEST,
                                                  nullptr, IID_PPV_ARGS(&tex)),
                  S_OK);
        resources.push_back(tex);
        ComPtr<ID3D12Resource> upload = Buffer(device, D3D12_HEAP_TYPE_UPLOAD, GetRequiredIntermediateSize(tex, 0, 1),
                                               D3D12_RESOURCE_STATE_GENERIC_READ);
        D3D12_SUBRESOURCE_DATA data = {texels.data(), LONG_PTR(w * 4), LONG_PTR(w * h * 4)};
        RunCommands([&](ID3D12GraphicsCommandList* cl) {
            UpdateSubresources(cl, tex, upload.Get(), 0, 0, 1, &data);
            auto b = CD3DX12_RESOURCE_BARRIER::Transition(tex, D3D12_RESOURCE_STATE_COPY_DEST,
                                                          D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
            cl->ResourceBarrier(1, &b);
        });
        D3D12_CPU_DESCRIPTOR_HANDLE view = rec->srvHeap->GetCPUDescriptorHandleForHeapStart();
        view.ptr += SIZE_T(slot) * device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        device->CreateShaderResourceView(tex, nullptr, view);
        textures.push_back(std::make_unique<Texture>("test"));
        Texture* t = textures.back().get();
        t->srvIndex = int32_t(slot);
        t->pixelWidth = w;
        t->pixelHeight = h;
        return t;
    }
    Texture* Solid(UINT slot, uint32_t texel) { return MakeTexture(slot, 1, 1, {texel}); }

    // The pixels of a presented back buffer.
    Image ReadPresented(UINT index)
    {
        ID3D12Resource* bb = rec->backBuffers[index];
        D3D12_RESOURCE_DESC desc = bb->GetDesc();
        D3D12_PLACED_SUBRESOURCE_FOOTPRINT fp = {};
        UINT64 total = 0;
        rec->device->GetCopyableFootprints(&desc, 0, 1, 0, &fp, nullptr, nullptr, &total);
        ComPtr<ID3D12Resource> rb = Buffer(rec->device, D3D12_HEAP_TYPE_READBACK, total, D3D12_RESOURCE_STATE_COPY_DEST);
        RunCommands([&](ID3D12GraphicsCommandList* cl) {
            auto to = CD3DX12_RESOURCE_BARRIER::Transition(bb, D3D12_RESOURCE_STATE_PRESENT,
                                                           D3D12_RESOURCE_STATE_COPY_SOURCE);
            cl->ResourceBarrier(1, &to);
            CD3DX12_TEXTURE_COPY_LOCATION dst(rb.Get(), fp), src(bb, 0);
            cl->CopyTextureRegion(&dst, 0, 0, 0, &src, nullptr);
            auto back = CD3DX12_RESOURCE_BARRIER::Transition(bb, D3D12_RESOURCE_STATE_COPY_SOURCE,
                                                             D3D12_RESOURCE_STATE_PRESENT);
            cl->ResourceBarrier(1, &back);
        });
        Image img;
        img.width = UINT(desc.Width);
        img.height = desc.Height;
        img.pixels.resize(size_t(img.width) * img.height);
        void* p = nullptr;
        EXPECT_EQ(rb->Map(0, nullptr, &p), S_OK);
        for (UINT y = 0; y < img.height; ++y)
            std::memcpy(&img.pixels[size_t(y) * img.width], static_cast<uint8_t*>(p) + size_t(y) * fp.Footprint.RowPitch,
                        size_t(img.width) * 4);
        rb->Unmap(0, nullptr);
        return img;
    }

    // Opens a frame; what fill queues is drawn by the frame's render.
    template <class F> Image Frame(F&& fill)
    {
        EXPECT_EQ(app->PumpMessages(), S_OK);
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
                bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                if (!Near(img.At(UINT(x), UINT(y)), in ? inside : outside))
                    return ::testing::AssertionFailure()
                           << "pixel " << x << "," << y << " is 0x" << std::hex << img.At(UINT(x), UINT(y));
            }
        return ::testing::AssertionSuccess();
    }

    uint32_t errorsBefore = 0;
    SDL_Window* window = nullptr;
    std::unique_ptr<nu_perol> app;
    DeviceRecord* rec = nullptr;
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<ID3D12Resource*> resources;
};

} // namespace gpu_test
