// The memory-use page over pools of known sizes, the selection arrows by
// their press flags and the tally's count from a target.
#include "front_fixture.h"

#include "host/texture.h"
#include "memory.h"

namespace {

using namespace front_test;

class FrontDebugTest : public FrontTest {};

TEST_F(FrontDebugTest, CountDeltaIsTheTargetLessTheShownScore)
{
    const struct {
        uint32_t shown, target;
        int32_t delta;
    } cases[] = {{0, 5000, 5000}, {3000, 8000, 5000}, {3000, 1000, -2000}, {4000, 4000, 0}};
    // The score is unsigned but the delta is signed, so a target below the shown score gives a
    // negative count: 3000 to 1000 is -2000.
    for (const auto& c : cases) {
        front_Tally.shownScore = c.shown;
        front_TallySetCountDelta(c.target);
        EXPECT_EQ(front_Tally.countDelta, c.delta) << c.shown << " to " << c.target;
        EXPECT_EQ(front_Tally.shownScore, c.shown);
    }
    // The fixture's TearDown leaves front_Tally alone, so it is reset here.
    front_Tally = TallyState{};
}

TEST_F(FrontDebugTest, MemoryPageSumsThreePools)
{
    MemoryPool saved[MEMORY_POOL_COUNT];
    std::copy(std::begin(memory_PoolTable), std::end(memory_PoolTable), saved);
    // After the pointer come the total, the free and the used bytes. The sums are 28 + 3 + 1536 =
    // 1567K free and 100 + 700 + 0 = 800K used; with the fourth pool the used sum would be 5900K.
    const MemoryPool pools[] = {
        {nullptr, 128 * 1024, 28 * 1024, 100 * 1024},
        {nullptr, 703 * 1024, 3 * 1024, 700 * 1024},
        {nullptr, 1536 * 1024, 1536 * 1024, 0},
        {nullptr, 5120 * 1024, 20 * 1024, 5100 * 1024},  // not shown
    };
    std::copy(std::begin(pools), std::end(pools), memory_PoolTable);
    front_DrawMemoryUse(160, 20);
    // Put back before the first ASSERT, which could leave the test early.
    std::copy(std::begin(saved), std::end(saved), memory_PoolTable);

    std::vector<std::pair<std::string, int32_t>> lines;
    for (const front_test::Printed& p : Prints())
        lines.push_back({p.text, p.y});
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"MEM USE\n", 20},
        {"Bank 00: F:028K T:128K", 32},
        {"Bank 01: F:003K T:703K", 48},
        {"Bank 02: F:1536K T:1536K", 64},
        {"All:used 800K, free 1567K\n", 80},
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i].first, expected[i].first);
        // Heights count from the first line, so an offset common to all lines does not matter.
        EXPECT_EQ(lines[i].second - lines[0].second, expected[i].second - 20);
    }
}

TEST_F(FrontDebugTest, ArrowsShowTheirPressedImages)
{
    MaterialSlot slots[5] = {};
    int tags[5] = {};
    MaterialHandle saved[5];
    // All five images from 169 to 173 get a texture address of their own, so a wrong picture shows
    // up as a wrong pointer.
    for (int i = 0; i < 5; ++i) {
        saved[i] = FrontImageTable[169 + i];
        slots[i].texture = reinterpret_cast<Texture*>(&tags[i]);
        FrontImageTable[169 + i] = &slots[i];
    }
    // 172 and 173 are the resting arrows, 169 and 170 the pressed ones. With both flags set, right
    // wins and the left arrow stays at rest.
    const struct {
        uint32_t flags;
        int32_t left, right;
    } cases[] = {
        {0, 172, 173},
        {FRONT_LEFT, 169, 173},
        {FRONT_RIGHT, 172, 170},
        {FRONT_LEFT | FRONT_RIGHT, 172, 170},
    };
    // The left arrow ends at x 500, so its width, cut to whole pixels, is taken off; the right one
    // starts at 1400.
    const int32_t w = (int32_t)(99.0f * UiScale169);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        host_Application->spriteQueue.clear();
        front_DrawSelectArrows((int32_t)c.flags, 500, 300, 1400, 310);
        ASSERT_EQ(host_Application->spriteQueue.size(), 2u);
        const SpriteRecord& l = host_Application->spriteQueue[0];
        const SpriteRecord& r = host_Application->spriteQueue[1];
        EXPECT_EQ(l.texture, slots[c.left - 169].texture);
        EXPECT_EQ(r.texture, slots[c.right - 169].texture);
        EXPECT_EQ(l.destination.left, 500 - w);
        EXPECT_EQ(l.destination.right, 500);
        EXPECT_EQ(r.destination.left, 1400);
        EXPECT_EQ(r.destination.top, 310);
    }
    host_Application->spriteQueue.clear();
    for (int i = 0; i < 5; ++i)
        FrontImageTable[169 + i] = saved[i];
}

} // namespace
