// The benchmark program's main: headless as the tests run, and loud when a
// benchmark cannot run (it names the benchmark and why, and the program ends
// with status 1), also when the process would end before the run does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "harness/exit_guard.h"

namespace {

// The chosen display reporter, noting the runs that ended in an error.
class NotingReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        shown_->ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                failures.push_back(r.benchmark_name() + ": " + r.error_message);
            last_ = "the benchmark after " + r.benchmark_name();
        }
        exitguard_At(last_.c_str());
    }
    void Finalize() override { shown_->Finalize(); }

    std::vector<std::string> failures;

private:
    std::unique_ptr<benchmark::BenchmarkReporter> shown_{benchmark::CreateDefaultDisplayReporter()};
    std::string last_;
};

} // namespace

int main(int argc, char** argv)
{
    // SDL's offscreen video and dummy sound, whatever the caller's session.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    exitguard_Arm();
    exitguard_At("the first benchmark");
    NotingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    exitguard_Release();
    benchmark::Shutdown();
    for (const std::string& f : reporter.failures)
        std::printf("qvk_bench: %s could not run: %s\n", f.substr(0, f.find(": ")).c_str(),
                    f.substr(f.find(": ") + 2).c_str());
    return reporter.failures.empty() ? 0 : 1;
}
