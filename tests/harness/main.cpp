// The main of every test executable: GoogleTest's run, held to what a pass
// must mean. A process that ends before the run does (any exit status, through
// exit, quick_exit or _exit) fails, naming the test it was in; a skipped test
// fails unless it is listed in skips.cpp; a suite whose SetUpTestSuite failed
// fails. The listed skips that happened are printed at the end.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness/exit_guard.h"
#include "harness/skips.h"

// Present only in a sanitizer build.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));
// The test support's quiet output, where the executable has it.
extern "C" void quiet_ShowHeld(const char* why) __attribute__((weak));
extern "C" void quiet_ForgetHeld() __attribute__((weak));

namespace {

// A sanitizer report goes to the standard error the run started with, not
// to wherever a test has captured or silenced it at the moment. A forked
// child (a death test's) reports on its own standard error, as the parent
// that reads it expects.
void SanitizerReportsReachTheLog()
{
    if (!__sanitizer_set_report_fd)
        return;
    const int fd = fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (fd < 0)
        return;
    __sanitizer_set_report_fd((void*)(intptr_t)fd);
    pthread_atfork(nullptr, nullptr, [] { __sanitizer_set_report_fd((void*)(intptr_t)2); });
}

class WhereListener : public testing::EmptyTestEventListener {
    void OnTestSuiteStart(const testing::TestSuite& s) override
    {
        exitguard_At((std::string(s.name()) + " (set-up of the suite)").c_str());
    }
    void OnTestStart(const testing::TestInfo& t) override
    {
        exitguard_At((std::string(t.test_suite_name()) + "." + t.name()).c_str());
        if (quiet_ForgetHeld)
            quiet_ForgetHeld();
    }
    void OnTestEnd(const testing::TestInfo& t) override
    {
        exitguard_At((std::string(t.test_suite_name()) + " (tear-down of the suite)").c_str());
        if (t.result()->Failed() && quiet_ShowHeld)
            quiet_ShowHeld("the test failed");
    }
    void OnTestSuiteEnd(const testing::TestSuite& s) override
    {
        exitguard_At("between suites");
        if (s.ad_hoc_test_result().Failed() && quiet_ShowHeld)
            quiet_ShowHeld("the suite's set-up or tear-down failed");
    }
};

// False when a suite's set-up failed or a test was skipped unlisted.
bool SkipsAndSetUpsHold()
{
    bool hold = true;
    std::vector<std::string> listed;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const testing::TestSuite& s = *unit.GetTestSuite(i);
        if (s.ad_hoc_test_result().Failed()) {
            std::printf("[  FAILED  ] %s: the suite's SetUpTestSuite or TearDownTestSuite failed\n", s.name());
            hold = false;
            continue;
        }
        for (int j = 0; j < s.total_test_count(); ++j) {
            const testing::TestInfo& t = *s.GetTestInfo(j);
            if (!t.should_run() || !t.result()->Skipped())
                continue;
            std::string name = std::string(t.test_suite_name()) + "." + t.name();
            if (const char* reason = ListedSkipReason(name.c_str())) {
                listed.push_back(name + ": " + reason);
            } else {
                std::printf("[  FAILED  ] %s was skipped, and it is not a listed skip (tests/harness/skips.cpp)\n",
                            name.c_str());
                hold = false;
            }
        }
    }
    for (const std::string& l : listed)
        std::printf("Skipped as listed: %s\n", l.c_str());
    return hold;
}

} // namespace

int main(int argc, char** argv)
{
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
            deathTestChild = true;
    SanitizerReportsReachTheLog();
    testing::InitGoogleTest(&argc, argv);
    if (!deathTestChild) {
        exitguard_Arm();
        testing::UnitTest::GetInstance()->listeners().Append(new WhereListener);
    }
    int failed = RUN_ALL_TESTS();
    exitguard_Release();
    bool hold = SkipsAndSetUpsHold();
    std::fflush(stdout);
    return failed || !hold ? 1 : 0;
}
