// A quiet part keeps a passing pass's output out of the log, and loses none
// of it when the pass ends the process: the fatal line, the last words
// before an abort, a sanitizer's report all reach the standard error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "fatal.h"
#include "support/quiet_output.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define QVK_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVK_TEST_SANITIZED 1
#endif
#endif

[[noreturn]] void FatalStop()
{
    std::printf("a report line still in the output buffer\n");
    fatal_Exit("level table %d is full", 7);
}

[[noreturn]] void AbortAfterALine()
{
    std::fputs("the last line before the abort\n", stderr);
    std::abort();
}

[[noreturn]] void ExitAfterAPrintedLine()
{
    std::printf("a line still in the output buffer\n");
    std::exit(3);
}

TEST(QuietOutputDeathTest, WhatAQuietPartHeldReachesTheLogWhenItEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        void (*end)();
        int status;  // -1: killed by the abort
        const char* shown;
    };
    const Case cases[] = {
        {"a fatal stop", FatalStop, 1, "qvk: fatal: level table 7 is full(.|\n)*a report line still in the output buffer"},
        {"an abort", AbortAfterALine, -1, "the last line before the abort"},
        {"an exit", ExitAfterAPrintedLine, 3, "a line still in the output buffer"},
    };
    for (const Case& c : cases) {
        auto quietly = [&] {
            QuietOutput quiet;
            c.end();
        };
        if (c.status < 0)
            EXPECT_DEATH(quietly(), c.shown) << c.what;
        else
            EXPECT_EXIT(quietly(), ::testing::ExitedWithCode(c.status), c.shown) << c.what;
    }
}

TEST(QuietOutputTest, APassThatEndsWellStaysSilent)
{
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    {
        QuietOutput quiet;
        std::printf("a pass's report line\n");
        std::fprintf(stderr, "a pass's warning\n");
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

#ifdef QVK_TEST_SANITIZED
int ReadPastTheEnd(int n)
{
    std::unique_ptr<volatile int[]> block(new volatile int[n]);
    return block[n];
}

// The report goes to the standard error the run started with, wherever the
// output is at the moment: silenced, or captured by a test.
TEST(QuietOutputDeathTest, ASanitizerReportInsideASilencedPartReachesTheLog)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            QuietOutput quiet;
            std::fputs("the pass's line before the fault\n", stderr);
            ReadPastTheEnd(4);
        },
        "heap-buffer-overflow(.|\n)*the pass's line before the fault");
    EXPECT_DEATH(
        {
            ::testing::internal::CaptureStderr();
            ReadPastTheEnd(4);
        },
        "heap-buffer-overflow");
}
#endif

} // namespace
