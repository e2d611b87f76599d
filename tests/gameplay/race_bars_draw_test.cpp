// The level-12 race's speed bars as the renderer draws them, read back from
// the CPU Vulkan driver: each rider's bar at half alpha in its colour, the
// first filled from the left of its box, the second from the right.
#include "platform/draw_fixture.h"

#include "actor.h"
#include "ai.h"
#include "anim.h"
#include "frontend/front.h"
#include "frontend/front_assets.h"
#include "frontend/ui.h"
#include "game.h"
#include "heap.h"
#include "host/save.h"
#include "loader.h"
#include "memory.h"
#include "model.h"
#include "support/fresh_tables.h"
#include "support/level_tree.h"
#include "support/models.h"

#include <cmath>
#include <cstdlib>

namespace {

using namespace draw_test;

class RaceBarsDrawTest : public DrawTest {
protected:
    Bytes model = WriteZonedModel({0});
    const Bytes& set = SampleAnimSet().set;

    void SetUp() override
    {
        host_DisplayModeRequest = DisplayModeRequest{};  // the window keeps the test's size
        DrawTest::SetUp();
        if (HasFatalFailure())
            return;
        savedOptions = save_Options;
        savedWhite = FrontImageTable[FRONT_WHITE_IMAGE];
        save_Options.width = kWidth;
        save_Options.height = kHeight;
        UiScale = ui_GetScaleY();
        memory_UninstallAllForTesting();
        memory_Init();
        ForgetEffectFiles(); // they were in the pools
        heap_Init();
        FrontImageTable[FRONT_WHITE_IMAGE] = White(0);
        LevelId = 12;
        game_Record = GameRecord{};
        game_Record.PlayerCount = 2;
        game_Record.ActiveLevelId = 12;
        LevelResetPulse = 1;
        ASSERT_EQ(model_CheckFile(model.data() + 4, (int32_t)model.size() - 4), 1);
        ResetActorTables();
        ASSERT_EQ(anim_RegisterSet((uint8_t*)set.data() + 4, (int32_t)set.size() - 4), 1);
        game_FillBehaviourTable();
        // Two players, then their two beasts in slots 2 and 3.
        for (int s = 0; s < 4; ++s) {
            ActorRecord* a = loader_CreateActor(0, s < 2 ? 0 : 25, model.data() + 4, (uint8_t*)set.data() + 4, nullptr);
            ASSERT_NE(a, nullptr);
            ASSERT_EQ(a->slot, s);
        }
    }
    void TearDown() override
    {
        FrontImageTable[FRONT_WHITE_IMAGE] = savedWhite;
        save_Options = savedOptions;
        UiScale = 0.0f;
        LevelId = 0;
        LevelResetPulse = 0;
        game_Record = GameRecord{};
        DrawTest::TearDown();
    }
    // The bar box of a rider in window pixels.
    static void Box(int rider, float* x, float* y, float* w, float* h)
    {
        *x = rider == 0 ? -200.0f : 200.0f;
        *y = 40.0f;
        *w = 300.0f;
        *h = 12.0f;
        ui_AnchorRect(x, y, w, h, 7);
    }
    static bool Near(const Rgba& c, int r, int g, int b)
    {
        return std::abs(c.r - r) <= 3 && std::abs(c.g - g) <= 3 && std::abs(c.b - b) <= 3;
    }

    OptionsRecord savedOptions{};
    MaterialHandle savedWhite = nullptr;
};

TEST_F(RaceBarsDrawTest, BothRidersSpeedBarsShowAtHalfAlpha)
{
    BeginFrame();
    uint32_t pads[2] = {0, 0};
    EXPECT_EQ(ai_RidingBeastBrain(pads, actor_GetSlot(2)), -1);
    EXPECT_EQ(ai_RidingBeastBrain(pads, actor_GetSlot(3)), -1);
    const std::vector<Rgba> px = EndFrame();

    // Both start at the lowest speed, 16: a bar of 64 layout units.
    const float length = 64.0f * UiScale;
    for (int rider = 0; rider < 2; ++rider) {
        SCOPED_TRACE(rider);
        float x, y, w, h;
        Box(rider, &x, &y, &w, &h);
        ASSERT_GT(length, 8.0f);
        const float from = rider == 0 ? x : x + w - length;
        const UINT midY = (UINT)(y + h / 2);
        // Half of 0xff4010 (the first rider) or 0x1040ff over black.
        const int r = rider == 0 ? 127 : 8, g = rider == 0 ? 32 : 32, b = rider == 0 ? 8 : 127;
        const Rgba inside = Pixel(px, (UINT)(from + length / 2), midY);
        EXPECT_TRUE(Near(inside, r, g, b)) << inside;
        // The rest of the box stays empty.
        const UINT beyond = rider == 0 ? (UINT)(from + length + 4) : (UINT)(from - 4);
        EXPECT_EQ(Pixel(px, beyond, midY), kBlack);
    }
}

TEST_F(RaceBarsDrawTest, AFrozenGameDrawsNoBar)
{
    game_Record.OptionBits |= OPTION_PAUSED;
    BeginFrame();
    uint32_t pads[2] = {0, 0};
    ai_RidingBeastBrain(pads, actor_GetSlot(2));
    const std::vector<Rgba> px = EndFrame();
    float x, y, w, h;
    Box(0, &x, &y, &w, &h);
    EXPECT_EQ(Pixel(px, (UINT)(x + 16 * UiScale), (UINT)(y + h / 2)), kBlack);
}

} // namespace
