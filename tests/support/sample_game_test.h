// A suite on the sample tree's levels, headless: the tree is written and the
// game started once for the suite, and stopped after its last test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sample/sample.h"
#include "support/headless_game.h"
#include "support/tempdir.h"

// The headless game started on the tree under base, its start-up lines kept
// for a failure's message only.
inline void StartHeadlessQuietly(const std::string& base)
{
    ::testing::internal::CaptureStdout();
    std::string error;
    const bool started = HeadlessGameStart(base, &error);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started) << error << "\n" << out;
}

// The headless game stopped, its closing lines dropped.
inline void StopHeadlessQuietly()
{
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    HeadlessGameStop();
    ::testing::internal::GetCapturedStderr();
    ::testing::internal::GetCapturedStdout();
}

class SampleGameTest : public ::testing::Test {
protected:
    // One suite runs at a time, so the suites share the one folder.
    static inline TempDir* dir = nullptr;
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        const std::string res = dir->path() + "res";
        ASSERT_TRUE(sample_WriteLevels(res));
        ASSERT_TRUE(WriteHeadlessRunFiles(res));
        StartHeadlessQuietly(dir->path());
    }
    static void TearDownTestSuite()
    {
        StopHeadlessQuietly();
        delete dir;
        dir = nullptr;
    }
};
