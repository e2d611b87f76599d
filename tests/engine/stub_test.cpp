/*
 * Checks the small legacy routines by their return values and the globals they leave: fixed
 * answers, a byte copy, the bounds of the scratch area, the level countdown and the pair table.
 * The countdown and the table are global, so a test sets or clears them before use.
 */
#include <gtest/gtest.h>

#include "stub.h"

namespace {

TEST(LegacyRoutines, AnswersAndCopies)
{
    for (int i = 0; i < 3; ++i) EXPECT_EQ(stub_IsBusy(), 0);
    EXPECT_EQ(stub_GetTimeNop(), 0u);
    EXPECT_EQ(stub_LevelEndQuery(3), 0);
    EXPECT_EQ(stub_OpenImageFile("digits"), 0);
    // The 9 is a sentinel behind the three copied bytes, so a copy that runs one too far shows.
    char dst[4] = {0, 0, 0, 9}, src[3] = {1, 2, 3};
    EXPECT_EQ(stub_CopyBytes(dst, src, 3), dst);
    EXPECT_EQ(dst[2], 3);
    EXPECT_EQ(dst[3], 9);
    EXPECT_EQ(stub_ScratchAddress(0x58), stub_Scratch + 0x58);
    EXPECT_EQ(stub_ScratchAddress(STUB_SCRATCH_SIZE), nullptr);
    EXPECT_EQ(stub_ScratchAddress(-1), nullptr);
    TransformMatrix m{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {1, 2, 3}};
    gte_SetRotMatrix(&m);
    EXPECT_EQ(stub_LegacyMatrix.m[2][1], 8.0f);
}

TEST(LegacyRoutines, CountdownPresetsAndTick)
{
    struct Case {
        int32_t index, before, after;
    } cases[] = {
        {-1, 1234, 1234}, {0, 1234, TIMER_OFF}, {1, 0, 460800}, {2, 0, 691200},
        {3, 0, 921600},   {4, 0, 1382400},      {5, 1234, 1234},
    };
    for (const Case& c : cases) {
        util_LevelTimer = c.before;
        util_TimerPreset(c.index);
        EXPECT_EQ(util_LevelTimer, c.after) << c.index;
    }
    // A tick takes 512: 600 leaves 88, which is less than a full step, so the next tick stops at 0
    // and returns 1 that once.
    util_LevelTimer = 600;
    EXPECT_EQ(util_TimerTick(), 0);
    EXPECT_EQ(util_LevelTimer, 88);
    EXPECT_EQ(util_TimerTick(), 1);
    EXPECT_EQ(util_LevelTimer, 0);
    EXPECT_EQ(util_TimerTick(), 0);
    util_LevelTimer = TIMER_OFF;
    EXPECT_EQ(util_TimerTick(), 0);
    EXPECT_EQ(util_TimerHundredths(), -1);
    // At 15360 units a second, 460800 is 30 seconds.
    util_LevelTimer = 460800;
    EXPECT_EQ(util_TimerHundredths(), 3000);
}

TEST(LegacyRoutines, PairTableStopsAtItsSize)
{
    util_PairClear();
    for (int i = 0; i < UTIL_PAIR_MAX + 5; ++i) util_PairAdd(i, -i);
    EXPECT_EQ(util_Pairs.count, UTIL_PAIR_MAX);
    EXPECT_EQ(util_Pairs.pairs[UTIL_PAIR_MAX - 1][0], UTIL_PAIR_MAX - 1);
    util_PairClear();
    EXPECT_EQ(util_Pairs.count, 0);
}

}  // namespace
