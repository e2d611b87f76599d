// The harness fails what it must: each probe runs alone in its own process.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct ProbeRun {
    int status;
    std::string output;
};

// Runs the probe executable through a shell with one test filter and collects all it writes.
// Standard error is folded into standard output, so a single search covers both.
ProbeRun RunProbe(const std::string& filter)
{
    std::string command = std::string(QVK_HARNESS_PROBE) + " --gtest_filter=" + filter + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    // A status of -1 is what the caller sees when the process could not be started; it matches no
    // expected status, so that case fails.
    ProbeRun run{-1, ""};
    if (!p)
        return run;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        run.output.append(buf, n);
    int st = pclose(p);
    // Death by a signal becomes 128 plus its number, for example 134 for SIGABRT (6), so a crash
    // is not mistaken for an expected 0 or 1.
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return run;
}

struct Case {
    const char* filter;
    int status;
    // Text that must occur somewhere in the output; the status alone would not tell which rule
    // failed the probe.
    const char* says;
};

TEST(HarnessTest, FailsWhatItMustAndPassesTheRest)
{
    const Case cases[] = {
        {"Probe.Passes", 0, "[  PASSED  ] 1 test"},
        {"Probe.ExitsWithStatusZero", 1,
         "Probe.ExitsWithStatusZero: the process ended early (exit, status 0) before it reached its end"},
        {"Probe.EndsThroughUnderscoreExit", 1, "Probe.EndsThroughUnderscoreExit: the process ended early (_exit, status 0)"},
        {"Probe.QuickExits", 1, "Probe.QuickExits: the process ended early (quick_exit"},
        {"Probe.ExitsWhileItsOutputIsCaptured", 1, "Probe.ExitsWhileItsOutputIsCaptured: the process ended early (exit"},
        {"Probe.SkipsUnlisted", 1, "Probe.SkipsUnlisted was skipped, and it is not a listed skip"},
        {"Probe.SkipsAsListed", 0, "Skipped as listed: Probe.SkipsAsListed: "},
        {"Probe.DeathTestChildMayExit", 0, "[  PASSED  ] 1 test"},
        {"ProbeSetUpTest.*", 1, "ProbeSetUpTest: the suite's SetUpTestSuite or TearDownTestSuite failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        ProbeRun run = RunProbe(c.filter);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

} // namespace
