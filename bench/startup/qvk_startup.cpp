// qvk_startup <fd>: the game as it starts for a player. At the first
// presented frame it writes one byte to fd and posts a quit, so that the run
// ends as a closed window ends it (the device is released and its caches
// are kept).
#include "dxgi/dxgi.h"
#include "wHook.h"

#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

int gReportFd = -1;
std::atomic<bool> gReported{false};

void OnPresent(void*)
{
    if (gReported.exchange(true))
        return;
    char byte = 'p';
    if (write(gReportFd, &byte, 1) != 1)
        _exit(3);
    close(gReportFd);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    gReportFd = std::atoi(argv[1]);
    qvkgpu::SetPresentObserver(OnPresent, nullptr);
    return WinMain(nullptr, nullptr, const_cast<char*>(""), 1);
}
