// The frame's paths beside the game's own begin and end: a texture loaded
// while a frame is open, and the out-of-frame present of the loading bar.
#include "draw_fixture.h"

namespace {

using namespace draw_test;

void Quad2D(MaterialHandle m, float x0, float x1, uint32_t colour)
{
    host_BeginPrimitive(4, m);
    host_SetVertex(0, x0, 0.0f, 0.5f, colour, 0.0f, 0.0f);
    host_SetVertex(1, x1, 0.0f, 0.5f, colour, 1.0f, 0.0f);
    host_SetVertex(2, x0, k2DHeight, 0.5f, colour, 0.0f, 1.0f);
    host_SetVertex(3, x1, k2DHeight, 0.5f, colour, 1.0f, 1.0f);
    host_EndPrimitive2D();
}

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

using FramePathsTest = DrawTest;

TEST_F(FramePathsTest, ATextureLoadedInsideTheFrameLeavesItsDrawsTheirState)
{
    MaterialHandle early = White(0, "early");
    BeginFrame();
    Quad2D(early, 0.0f, k2DWidth / 3, 0xFFFF0000u);
    const ScreenRect rect{0, 0, (int32_t)kWidth, 40};
    host_DrawMaterialRect(early, &rect, nullptr, 0xFFFF0000u, 0.0f); // blue, 0xAABBGGRR
    // The load submits what the frame has recorded and reopens the list.
    MaterialHandle late = White(0, "late");
    ASSERT_NE(late->texture->srvIndex, early->texture->srvIndex);
    Quad2D(late, 2 * k2DWidth / 3, k2DWidth, 0xFF00FF00u);
    std::vector<Rgba> frame = EndFrame();
    EXPECT_EQ(Pixel(frame, 20, kHeight / 2), kRed);
    EXPECT_EQ(Pixel(frame, kWidth / 2, kHeight / 2), kBlack);
    EXPECT_EQ(Pixel(frame, kWidth - 20, kHeight / 2), kGreen);
    EXPECT_EQ(Pixel(frame, kWidth / 2, 20), kBlue);
}

// The loading bar's present, and the same present that leaves the rumble.
struct OutOfFramePresent {
    const char* name;
    void (*present)();
};
void PrintTo(const OutOfFramePresent& p, std::ostream* os)
{
    *os << p.name;
}
class OutOfFramePresentTest : public DrawTest, public ::testing::WithParamInterface<OutOfFramePresent> {};

TEST_P(OutOfFramePresentTest, ShowsTheQueuedSpritesAndNothingWhenTheFrameCannotOpen)
{
    void (*const host_PresentNow)() = GetParam().present;
    MaterialHandle white = White(0);
    const ScreenRect bar{0, 0, (int32_t)kWidth / 2, (int32_t)kHeight};
    host_DrawMaterialRect(white, &bar, nullptr, 0xFF00FF00u, 0.0f);
    UINT shown = rec->frameIndex;
    host_PresentNow();
    EXPECT_NE(rec->frameIndex, shown);
    EXPECT_TRUE(app->spriteQueue.empty());
    std::vector<Rgba> frame = ReadBack(shown);
    EXPECT_EQ(Pixel(frame, 10, kHeight / 2), kGreen);
    EXPECT_EQ(Pixel(frame, kWidth - 10, kHeight / 2), kBlack);

    // A list recording into the frame's allocator makes its reset fail: the
    // frame does not open, and neither the last frame runs again nor does
    // the frame index move.
    ID3D12GraphicsCommandList* holder = nullptr;
    ASSERT_EQ(rec->device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT,
                                             rec->commandAllocators[rec->frameIndex], nullptr,
                                             IID_PPV_ARGS(&holder)),
              S_OK);
    shown = rec->frameIndex;
    const std::vector<Rgba> before = ReadBack(shown);
    host_DrawMaterialRect(white, &bar, nullptr, 0xFF0000FFu, 0.0f);
    host_PresentNow();
    EXPECT_EQ(rec->frameIndex, shown);
    EXPECT_TRUE(app->spriteQueue.empty());
    EXPECT_TRUE(ReadBack(shown) == before);
    holder->Close();
    holder->Release();
}

INSTANTIATE_TEST_SUITE_P(Presents, OutOfFramePresentTest,
                         ::testing::Values(OutOfFramePresent{"PresentNow", host_PresentNow},
                                           OutOfFramePresent{"PresentWithRecovery", host_PresentWithRecovery}),
                         [](const ::testing::TestParamInfo<OutOfFramePresent>& info) { return info.param.name; });

} // namespace
