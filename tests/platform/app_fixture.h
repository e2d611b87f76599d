// An application object with its device on the Vulkan CPU driver, in an
// offscreen window, for the tests that render frames and read the
// presented back buffers.
#pragma once

#include "gpu_util.h"

#include "d3d/d3dapp.h"
#include "d3d/levelmesh.h"

#include <SDL.h>

#include <memory>
#include <vector>

namespace gpu_test {

template <class App> class AppTest : public ::testing::Test {
protected:
    // The window (with the given SDL flags) and the device.
    void StartApp(const char* title, UINT width, UINT height, Uint32 flags)
    {
        errorsBefore = qvkgpu::ValidationErrorCount();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow(title, 0, 0, width, height, flags);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        app = std::make_unique<App>();
        app->width = width;
        app->height = height;
        app->windowHandle = (HWND)window;
        app->deviceRecord = new DeviceRecord();
        app->deviceRecord->sdlWindow = window;
        ASSERT_EQ(app->InitDevice((HWND)window), S_OK);
        rec = app->deviceRecord;
    }

    // The application's order: the record (which closes SDL) where it is
    // still there, then the tool-kit objects; then nothing of the GPU may
    // be left.
    void EndApp()
    {
        delete app->deviceRecord;
        app->deviceRecord = nullptr;
        app->batchRenderer.reset();
        app->spriteBatch.reset();
        app->commonStates.reset();
        app.reset();
        EXPECT_EQ(qvkgpu::LiveObjectCount(), 0) << qvkgpu::DescribeLiveObjects();
        EXPECT_EQ(qvkgpu::ValidationErrorCount(), errorsBefore);
    }

    // The level meshes a test gave the application.
    void DeleteLevelMeshes()
    {
        for (auto* list : {&app->opaqueMeshes, &app->transparentMeshes, &app->glassMeshes}) {
            for (LevelMeshRecord* m : *list)
                delete m;
            list->clear();
        }
    }

    template <class F> void RunCommands(F record) { gpu_test::RunCommands(rec->device, rec->commandQueue, record); }

    // The pixels of a back buffer in the present state.
    Image ReadPresented(UINT index)
    {
        return ReadTexture(rec->device, rec->commandQueue, rec->backBuffers[index], D3D12_RESOURCE_STATE_PRESENT);
    }
    // The same as pixels of 4 bytes R, G, B, A.
    template <class Pixel> std::vector<Pixel> ReadPresentedAs(UINT index)
    {
        static_assert(sizeof(Pixel) == 4, "a pixel of 4 bytes");
        const Image img = ReadPresented(index);
        std::vector<Pixel> pixels(img.pixels.size());
        if (!pixels.empty())
            std::memcpy(pixels.data(), img.pixels.data(), pixels.size() * 4);
        return pixels;
    }

    uint32_t errorsBefore = 0;
    SDL_Window* window = nullptr;
    std::unique_ptr<App> app;
    DeviceRecord* rec = nullptr;
};

} // namespace gpu_test
