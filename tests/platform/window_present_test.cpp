// A real window under Xvfb: the device presents a cleared frame to the
// window's Vulkan surface and the screen shows it.
#include "gpu_util.h"

#include "d3d/d3dapp.h"

#if QVK_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using namespace gpu_test;

namespace {

// An Xvfb server on a display it picks itself, up until destroyed.
class Xvfb {
public:
    // Forks Xvfb with the write end of a pipe as its -displayfd and waits for the display number
    // to come back. False means that no number arrived, and the test is skipped.
    bool Start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            // Reached only if the exec failed. _exit skips the exit handlers inherited from the
            // parent and closes the child's write end, so the parent reads end of file and Start
            // answers false.
            _exit(127);
        }
        // The parent's copy of the write end has to go, or the read below would not see end of
        // file when Xvfb dies.
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return false;
        }
        // Xvfb writes its display number once it accepts clients.
        char c;
        // "99" and a newline give the number 99, and Display answers ":99".
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number_.push_back(c);
        close(fds[0]);
        return !number_.empty();
    }
    ~Xvfb()
    {
        // A pid of -1 marks a server that was not started; kill with -1 would signal every process
        // it may. The wait reaps the child.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string Display() const { return ":" + number_; }

private:
    pid_t pid_ = -1;
    std::string number_;
};

// The screen's colour at the centre of the window, as 0xAABBGGRR with alpha 255.
uint32_t ScreenColourAtCentre(Display* x, Window window, int w, int h)
{
    int rx = 0, ry = 0;
    Window child;
    // Window coordinates become root coordinates, as the pixel is read from the root window and so
    // shows what is on the screen.
    XTranslateCoordinates(x, window, DefaultRootWindow(x), w / 2, h / 2, &rx, &ry, &child);
    XImage* img = XGetImage(x, DefaultRootWindow(x), rx, ry, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return 0;
    // On the 24 bit screen red is in bits 16 to 23: 0x3399FF gives 51, 153, 255.
    unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return Rgba(uint8_t((p >> 16) & 0xFF), uint8_t((p >> 8) & 0xFF), uint8_t(p & 0xFF), 255);
}

TEST(WindowPresentTest, ClearedFrameReachesTheScreen)
{
    // Declared before restore, so it is destroyed after it: SDL closes its video while the server
    // still runs.
    Xvfb server;
    if (!server.Start())
        GTEST_SKIP() << "Xvfb is not available";
    // The process's video driver and display as they were when the test ends.
    struct RestoreVideo {
        std::string driver = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
        std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        ~RestoreVideo()
        {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            // A variable that was unset was kept as an empty string and is unset again.
            for (auto [name, value] : {std::pair{"SDL_VIDEODRIVER", &driver}, std::pair{"DISPLAY", &display}})
                value->empty() ? unsetenv(name) : setenv(name, value->c_str(), 1);
        }
    } restore;
    // Both have to be set before SDL_Init, which picks the driver and display.
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    uint32_t errorsBefore = qvkgpu::ValidationErrorCount();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();

    CD3DApplication app;
    app.width = 320;
    app.height = 240;
    SDL_Window* window = SDL_CreateWindow("present", 40, 30, 320, 240, SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the version filled in beforehand and fails without it.
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    Window xwindow = info.info.x11.window;
    app.deviceRecord = new DeviceRecord;
    app.deviceRecord->sdlWindow = window;
    app.windowHandle = window;
    ASSERT_EQ(app.InitDevice(window), S_OK);
    DeviceRecord* r = app.deviceRecord;

    Display* x = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(x, nullptr);
    const float colour[4] = {0.2f, 0.6f, 1.0f, 1.0f};
    // 0.2, 0.6 and 1.0 times 255.
    const uint32_t want = Rgba(51, 153, 255, 255);
    uint32_t seen = 0;
    // Presentation reaches the screen after the present call returns: keep
    // presenting the same frame until the screen shows it.
    for (int frame = 0; frame < 200 && !Near(seen, want); ++frame) {
        UINT i = r->frameIndex;
        // WaitForGpu ended the previous round, and an allocator may not be reset while the GPU
        // still runs its commands.
        ASSERT_EQ(r->commandAllocators[i]->Reset(), S_OK);
        ASSERT_EQ(r->commandList->Reset(r->commandAllocators[i], nullptr), S_OK);
        auto toTarget = CD3DX12_RESOURCE_BARRIER::Transition(r->backBuffers[i], D3D12_RESOURCE_STATE_PRESENT,
                                                             D3D12_RESOURCE_STATE_RENDER_TARGET);
        r->commandList->ResourceBarrier(1, &toTarget);
        D3D12_CPU_DESCRIPTOR_HANDLE rtv{r->rtvHeap->GetCPUDescriptorHandleForHeapStart().ptr +
                                        SIZE_T(i) * r->rtvDescriptorSize};
        r->commandList->ClearRenderTargetView(rtv, colour, 0, nullptr);
        auto toPresent = CD3DX12_RESOURCE_BARRIER::Transition(r->backBuffers[i], D3D12_RESOURCE_STATE_RENDER_TARGET,
                                                              D3D12_RESOURCE_STATE_PRESENT);
        r->commandList->ResourceBarrier(1, &toPresent);
        ASSERT_EQ(r->commandList->Close(), S_OK);
        ID3D12CommandList* lists[] = {r->commandList};
        r->commandQueue->ExecuteCommandLists(1, lists);
        ASSERT_EQ(r->Present(), S_OK);
        app.MoveToNextFrame();
        app.WaitForGpu();
        XSync(x, False);
        seen = ScreenColourAtCentre(x, xwindow, 320, 240);
        // Up to 200 rounds with 20 ms between them give the screen about 4 s.
        if (!Near(seen, want))
            usleep(20000);
    }
    EXPECT_TRUE(Near(seen, want));
    XCloseDisplay(x);

    app.WaitForGpu();
    delete app.deviceRecord;
    app.deviceRecord = nullptr;
    // Released by hand while app is still in scope, as the live object count has to be 0 already
    // below.
    app.batchRenderer.reset();
    app.spriteBatch.reset();
    app.commonStates.reset();
    EXPECT_EQ(qvkgpu::LiveObjectCount(), 0) << qvkgpu::DescribeLiveObjects();
    // Compared with the count at the start, so errors of earlier tests in the process don't
    // matter.
    EXPECT_EQ(qvkgpu::ValidationErrorCount(), errorsBefore);
}

} // namespace
#endif
