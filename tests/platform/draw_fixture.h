// An application object of the program's class on a small offscreen device,
// with a resource tree of our own (a white image, the debug fonts and a Noto
// font under the game's name), for the drawing tests: it reads the frame's
// arrays, the batch lists and the sprite queue, and the presented pixels.
#pragma once

#include "d3d/d3dapp.h"

#include "app_fixture.h"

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

class DrawTest : public gpu_test::AppTest<nu_perol> {
protected:
    void SetUp() override
    {
        StartApp("render", kWidth, kHeight, 0);
        if (HasFatalFailure())
            return;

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
        EndApp();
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

    // The pixels of a back buffer in the present state.
    std::vector<Rgba> ReadBack(UINT index) { return ReadPresentedAs<Rgba>(index); }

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
