// From process start to the first presented frame of the headless program,
// cold (an empty cache folder) and warm (the next run, on what the cold run
// kept), as the ratio warm / cold and as the warm share of a 0.5 s budget.
#include "support/tempdir.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kBudgetSeconds = 0.5;
constexpr int kTimeoutMs = 60000;

// The benchmarks of this program keep their shaders and pipelines in a
// folder of their own, never in the user's cache.
struct PrivateCache {
    TempDir dir;
    PrivateCache() { setenv("XDG_CACHE_HOME", (dir.path() + "cache").c_str(), 1); }
} gPrivateCache;

// The program beside a resource tree of the sample and the shaders.
struct StartTree {
    TempDir dir;
    std::string program, cache, error;

    StartTree()
    {
#if defined(QVK_STARTUP_PROGRAM) && defined(QVK_SAMPLE_PROGRAM)
        std::error_code ec;
        fs::create_directories(dir.path() + "bin/res/shaders", ec);
        program = dir.path() + "bin/qvk_startup";
        cache = dir.path() + "cache";
        fs::copy_file(QVK_STARTUP_PROGRAM, program, ec);
        if (!ec)
            fs::copy(QVK_SHADER_FOLDER, dir.path() + "bin/res/shaders", ec);
        if (ec) {
            error = "cannot lay out the program: " + ec.message();
            return;
        }
        const std::string sample = std::string("'") + QVK_SAMPLE_PROGRAM + "' '" + dir.path() + "bin' > /dev/null";
        if (std::system(sample.c_str()) != 0)
            error = "the sample tree could not be written";
        // The start's movies each wait two seconds before their first
        // frame; what is measured is the program's own start.
        fs::remove_all(dir.path() + "bin/res/movies", ec);
#else
        error = "built without the start-up program or the sample generator";
#endif
    }

    // Seconds from the start of the process to its first present; < 0 on
    // failure.
    double Run()
    {
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0)
            return -1;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            for (const char* drop : {"XDG_CACHE_HOME=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "QVK_VALIDATION="})
                if (v.rfind(drop, 0) == 0)
                    v.clear();
            if (!v.empty())
                env.push_back(v);
        }
        env.push_back("XDG_CACHE_HOME=" + cache);
        env.push_back("SDL_VIDEODRIVER=offscreen");
        env.push_back("SDL_AUDIODRIVER=dummy");
        std::vector<char*> envp;
        for (std::string& v : env)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        // The write end reaches the child as a descriptor of its own number
        // (a dup2 onto itself would keep close-on-exec).
        const int childFd = report[1] == 3 ? 4 : 3;
        std::string fd = std::to_string(childFd);
        char* argv[] = {program.data(), fd.data(), nullptr};
        const std::string folder = dir.path() + "bin";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, report[1], childFd);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

        auto start = std::chrono::steady_clock::now();
        pid_t pid = -1;
        int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(report[1]);
        double seconds = -1;
        if (spawned == 0) {
            pollfd p{report[0], POLLIN, 0};
            char byte;
            if (poll(&p, 1, kTimeoutMs) == 1 && read(report[0], &byte, 1) == 1)
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            else
                kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                seconds = -1;
        }
        close(report[0]);
        return seconds;
    }

    void EmptyCache()
    {
        std::error_code ec;
        fs::remove_all(cache, ec);
    }
};

void BM_StartUpToFirstFrame(benchmark::State& state)
{
    StartTree tree;
    if (!tree.error.empty()) {
        state.SkipWithError(tree.error.c_str());
        return;
    }
    // One run first, so that the options file exists and the files are in
    // memory for both timed runs: cold and warm differ by the caches alone.
    if (tree.Run() < 0) {
        state.SkipWithError("the program did not reach its first frame");
        return;
    }
    double coldSum = 0, warmSum = 0;
    int runs = 0;
    for (auto _ : state) {
        tree.EmptyCache();
        double cold = tree.Run();
        double warm = tree.Run();
        if (cold < 0 || warm < 0) {
            state.SkipWithError("the program did not reach its first frame");
            return;
        }
        coldSum += cold;
        warmSum += warm;
        ++runs;
        state.SetIterationTime(warm);
    }
    double cold = coldSum / runs, warm = warmSum / runs;
    state.counters["cold_s"] = cold;
    state.counters["warm_s"] = warm;
    state.counters["warm_per_cold"] = warm / cold;
    state.counters["warm_of_budget"] = warm / kBudgetSeconds;
    char label[128];
    std::snprintf(label, sizeof(label), "warm %.3f s = %.0f%% of the 0.5 s budget, %.0f%% of cold %.3f s", warm,
                  100 * warm / kBudgetSeconds, 100 * warm / cold, cold);
    state.SetLabel(label);
}

} // namespace

// The time per iteration is the warm start's.
BENCHMARK(BM_StartUpToFirstFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
