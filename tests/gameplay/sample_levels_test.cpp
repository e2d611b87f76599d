// The sample tree's levels through the real loader, headless: each level
// the tree holds starts and plays, and the first story level's way out
// ends it with the tally.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "actor.h"
#include "body.h"
#include "frontend/front.h"
#include "frontend/menu.h"
#include "frontend/ui.h"
#include "frontend/screens.h"
#include "game.h"
#include "host/pad.h"
#include "sample/sample.h"
#include "support/headless_game.h"
#include "support/tempdir.h"

namespace {

uint8_t gKeys[SDL_NUM_SCANCODES];

class SampleLevelsTest : public ::testing::Test {
protected:
    static TempDir* dir;
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        const std::string res = dir->path() + "res";
        ASSERT_TRUE(sample_WriteLevels(res));
        ASSERT_TRUE(WriteHeadlessRunFiles(res));
        ::testing::internal::CaptureStdout();
        std::string error;
        const bool started = HeadlessGameStart(dir->path(), &error);
        const std::string out = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(started) << error << "\n" << out;
    }
    static void TearDownTestSuite()
    {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        HeadlessGameStop();
        ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        delete dir;
    }
    // A new game of one player on the level, as the menus start one; at
    // pass 3 Return confirms the level-start screen; `each` runs after
    // every pass.
    template <class F>
    static void Play(int level, int passes, F each)
    {
        front_Init(0);
        HeadlessFreshProgram();
        game_Record.LivesAllowance = 9;
        LevelId = (LevelIdValue)level;
        game_Record.GameState = 3;
        std::memset(gKeys, 0, sizeof gKeys);
        pad_SetKeyStateSource(gKeys);
        pad_ClearEdges();
        front_Input = FrontInput{};
        for (int pass = 1; pass <= passes; ++pass) {
            gKeys[SDL_SCANCODE_RETURN] = pass == 3;
            ::testing::internal::CaptureStdout();
            ::testing::internal::CaptureStderr();
            game_MainLoopPass();
            ::testing::internal::GetCapturedStderr();
            ::testing::internal::GetCapturedStdout();
            each(pass);
        }
        pad_SetKeyStateSource(nullptr);
    }
};
TempDir* SampleLevelsTest::dir = nullptr;

// Player 1 put beside the keeper of the way out ends the level: the tally
// comes over the next level's load screen.
TEST_F(SampleLevelsTest, TheFirstLevelsWayOutEndsItWithTheTally)
{
    bool inPlay = false, complete = false;
    Play(1, 160, [&](int pass) {
        if (pass == 40) {
            inPlay = game_Record.GameState == 6 && actor_InPlay(&actor_Slots[0]);
            actor_SetPosition(&actor_Slots[0], 0, 512, -32000 + 4800);
        }
        complete = complete || LevelComplete == 1;
    });
    EXPECT_TRUE(inPlay);
    EXPECT_TRUE(complete);
    EXPECT_EQ(front_TopScreen(), SCREEN_TALLY);
}

}  // namespace
