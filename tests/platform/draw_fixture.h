// An application object of the program's class on a small offscreen device,
// with a resource tree of our own (a white image, the debug fonts and a Noto
// font under the game's name), for the drawing tests: it reads the frame's
// arrays, the batch lists and the sprite queue, and the presented pixels.
#pragma once

#include "d3d/d3dapp.h"

#include "d3d12/diagnostics.h"
#include "filesys.h"
#include "frontend/fontatlas.h"
#include "host/dbgtext.h"
#include "host/texture.h"
#include "host/texture2d.h"
#include "support/debugfont.h"
#include "support/images.h"
#include "support/tempdir.h"
#include "wHook.h"

#include <directx/d3dx12.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace draw_test {

// Large enough to hold the whole 2D primitive space in back-buffer pixels,
// which the 2D flush's screen-edge test compares it with.
constexpr UINT kWidth = 864;
constexpr UINT kHeight = 496;

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
inline std::ostream& operator<<(std::ostream& os, const Rgba& c)
{
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
constexpr Rgba kBlack{0, 0, 0, 255};

// The full 2D primitive space.
constexpr float k2DWidth = 857.14276f;
constexpr float k2DHeight = 492.6108f;

class DrawTest : public testing::Test {
protected:
    void SetUp() override
    {
        errorsBefore = qvkgpu::ValidationErrorCount();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("render", 0, 0, kWidth, kHeight, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        app = std::make_unique<nu_perol>();
        app->width = kWidth;
        app->height = kHeight;
        app->windowHandle = (HWND)window;
        app->deviceRecord = new DeviceRecord();
        app->deviceRecord->sdlWindow = window;
        ASSERT_EQ(app->InitDevice((HWND)window), S_OK);
        rec = app->deviceRecord;

        TestImage white(4, 4);
        for (uint8_t& b : white.rgba)
            b = 255;
        ASSERT_TRUE(WritePng(dir.path() + "res/default/white.png", white));
        ASSERT_TRUE(WriteDebugFontImages(dir.path() + "res/default"));
        ASSERT_TRUE(CopyFontAs(kNotoSansPath, dir.path() + "res/font", "NotoSansSC-Regular.ttf"));
        path_SetBaseForTesting(dir.path().c_str());
        DebugClipRect.enabled = 0;
    }

    void TearDown() override
    {
        path_SetBaseForTesting(nullptr);
        DebugClipRect.enabled = 0;
        if (!app)
            return;
        app->WaitForGpu();
        // The atlas keeps its own texture.
        if (atlasMaterial) {
            atlasMaterial->texture = nullptr;
            texture_FreeMaterial(atlasMaterial);
        }
        host_FontAtlasMaterial = savedAtlasMaterial;
        testing::internal::CaptureStdout();
        texture_Flush(0xFFFFFFFFu);
        testing::internal::GetCapturedStdout();
        host_ClearMaterialCache();
        dbgtext_ForgetFont();
        // The application's order: the device (with its textures and SDL),
        // then the tool-kit objects.
        app->ReleaseDevice();
        app->batchRenderer.reset();
        app->spriteBatch.reset();
        app->commonStates.reset();
        app.reset();
        EXPECT_EQ(qvkgpu::LiveObjectCount(), 0);
        EXPECT_EQ(qvkgpu::ValidationErrorCount(), errorsBefore);
    }

    // A material of white.png's pixels as a file of its own, of the given
    // primitive kind.
    MaterialHandle White(uint32_t kind, const char* name = "white")
    {
        TestImage white(4, 4);
        for (uint8_t& b : white.rgba)
            b = 255;
        const std::string path = dir.path() + "res/default/" + name + std::to_string(kind) + ".png";
        EXPECT_TRUE(WritePng(path, white));
        MaterialHandle h = host_CreateMaterialHandle(path.c_str(), MATERIAL_FRONT, kind);
        EXPECT_NE(h, nullptr);
        return h;
    }

    // The glyph atlas as the shell installs it: material 1, primitive kind 1.
    void InstallAtlas()
    {
        app->fontAtlas = new FontAtlas(SDL_PIXELFORMAT_ABGR8888, 2048, 2048);
        ASSERT_NE(app->fontAtlas->texture, nullptr);
        app->fontAtlas->texture->primitiveKind = 1;
        savedAtlasMaterial = host_FontAtlasMaterial;
        atlasMaterial = texture_GetMaterial(MATERIAL_RUN);
        ASSERT_NE(atlasMaterial, nullptr);
        atlasMaterial->texture = app->fontAtlas->texture;
        host_FontAtlasMaterial = atlasMaterial;
    }

    template <class F> void RunCommands(F record)
    {
        ID3D12CommandAllocator* alloc = nullptr;
        ID3D12GraphicsCommandList* cl = nullptr;
        ASSERT_EQ(rec->device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&alloc)), S_OK);
        ASSERT_EQ(rec->device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, alloc, nullptr,
                                                 IID_PPV_ARGS(&cl)),
                  S_OK);
        record(cl);
        ASSERT_EQ(cl->Close(), S_OK);
        ID3D12CommandList* lists[] = {cl};
        rec->commandQueue->ExecuteCommandLists(1, lists);
        rec->WaitForGpu();
        cl->Release();
        alloc->Release();
    }

    // The pixels of a back buffer in the present state.
    std::vector<Rgba> ReadBack(UINT index)
    {
        ID3D12Resource* bb = rec->backBuffers[index];
        D3D12_RESOURCE_DESC desc = bb->GetDesc();
        D3D12_PLACED_SUBRESOURCE_FOOTPRINT fp = {};
        UINT64 total = 0;
        rec->device->GetCopyableFootprints(&desc, 0, 1, 0, &fp, nullptr, nullptr, &total);
        CD3DX12_HEAP_PROPERTIES readHeap(D3D12_HEAP_TYPE_READBACK);
        CD3DX12_RESOURCE_DESC bufDesc = CD3DX12_RESOURCE_DESC::Buffer(total);
        ID3D12Resource* buffer = nullptr;
        EXPECT_EQ(rec->device->CreateCommittedResource(&readHeap, D3D12_HEAP_FLAG_NONE, &bufDesc,
                                                       D3D12_RESOURCE_STATE_COPY_DEST, nullptr,
                                                       IID_PPV_ARGS(&buffer)),
                  S_OK);
        RunCommands([&](ID3D12GraphicsCommandList* cl) {
            CD3DX12_RESOURCE_BARRIER to = CD3DX12_RESOURCE_BARRIER::Transition(
                bb, D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_COPY_SOURCE);
            cl->ResourceBarrier(1, &to);
            CD3DX12_TEXTURE_COPY_LOCATION dst(buffer, fp), src(bb, 0);
            cl->CopyTextureRegion(&dst, 0, 0, 0, &src, nullptr);
            CD3DX12_RESOURCE_BARRIER back = CD3DX12_RESOURCE_BARRIER::Transition(
                bb, D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_PRESENT);
            cl->ResourceBarrier(1, &back);
        });
        std::vector<Rgba> pixels(desc.Width * desc.Height);
        void* mapped = nullptr;
        EXPECT_EQ(buffer->Map(0, nullptr, &mapped), S_OK);
        for (UINT y = 0; y < desc.Height; y++)
            std::memcpy(&pixels[y * desc.Width], static_cast<uint8_t*>(mapped) + y * fp.Footprint.RowPitch,
                        desc.Width * 4);
        buffer->Unmap(0, nullptr);
        buffer->Release();
        return pixels;
    }

    // Opens a frame for drawing.
    void BeginFrame() { host_BeginFrame(); }

    // Renders and presents the frame; answers its pixels.
    std::vector<Rgba> EndFrame()
    {
        const UINT shown = rec->frameIndex;
        host_EndFrame();
        return ReadBack(shown);
    }

    static Rgba Pixel(const std::vector<Rgba>& pixels, UINT x, UINT y) { return pixels[y * kWidth + x]; }

    uint32_t errorsBefore = 0;
    SDL_Window* window = nullptr;
    std::unique_ptr<nu_perol> app;
    DeviceRecord* rec = nullptr;
    TempDir dir;
    MaterialHandle atlasMaterial = nullptr;
    MaterialHandle savedAtlasMaterial = nullptr;
};

// A vertex's position back in the 2D primitive space.
inline float Unmap2DX(const GpuVertex& v)
{
    return (v.position[0] + 1.0f) / (0.0035f * 0.6666667f);
}
inline float Unmap2DY(const GpuVertex& v)
{
    return (1.0f - v.position[1]) / (0.0035f * 1.16f);
}

} // namespace draw_test
