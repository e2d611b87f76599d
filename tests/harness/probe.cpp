// Tests that break the harness's rules on purpose; harness_test runs them one
// at a time and checks that each fails the run (or passes, as listed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

TEST(Probe, Passes) {}
TEST(Probe, ExitsWithStatusZero) { std::exit(0); }
TEST(Probe, EndsThroughUnderscoreExit) { _exit(0); }
TEST(Probe, QuickExits) { std::quick_exit(0); }
TEST(Probe, ExitsWhileItsOutputIsCaptured)
{
    testing::internal::CaptureStdout();
    std::exit(0);
}
TEST(Probe, SkipsUnlisted) { GTEST_SKIP() << "not listed"; }
TEST(Probe, SkipsAsListed) { GTEST_SKIP() << "listed"; }
TEST(Probe, DeathTestChildMayExit) { EXPECT_EXIT(std::exit(0), testing::ExitedWithCode(0), ""); }

class ProbeSetUpTest : public testing::Test {
protected:
    static void SetUpTestSuite() { FAIL() << "the suite's set-up fails"; }
};
TEST_F(ProbeSetUpTest, NeverRuns) {}
