// The menu backdrop's letterbox as the renderer receives it: one quad over
// the largest 16:9 area of the window, bars on the long sides only, and none
// once a level is chosen.
#include "platform/draw_fixture.h"

#include "frontend/front.h"
#include "frontend/screens.h"
#include "game.h"
#include "host/save.h"

namespace {

using namespace draw_test;

class LetterboxTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        if (HasFatalFailure())
            return;
        savedOptions = save_Options;
        savedImage = FrontImageTable[120];
        savedLevel = LevelId;
        FrontImageTable[120] = White(0);
    }
    void TearDown() override
    {
        FrontImageTable[120] = savedImage;
        save_Options = savedOptions;
        LevelId = savedLevel;
        DrawTest::TearDown();
    }

    OptionsRecord savedOptions{};
    MaterialHandle savedImage = nullptr;
    LevelIdValue savedLevel = 0;
};

TEST_F(LetterboxTest, CoversTheLargestWideAreaOfTheWindow)
{
    // The quad's half extents in clip space: the share of the 2D space.
    const struct {
        int32_t width, height;
        float halfX, halfY;
    } cases[] = {
        {1920, 1080, 1.0f, 1.0f},
        {2520, 1080, (16.0f / 9.0f) / (2520.0f / 1080.0f), 1.0f},  // side bars
        {1024, 768, 1.0f, (1024.0f / 768.0f) / (16.0f / 9.0f)},    // bars above and below
    };
    LevelId = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        save_Options.width = c.width;
        save_Options.height = c.height;
        app->quadCount = 0;
        front_DrawLetterbox();
        ASSERT_EQ(app->quadCount, 1);
        const GpuVertex& tl = app->quadVertices[0];
        const GpuVertex& br = app->quadVertices[3];
        EXPECT_NEAR(tl.position[0], -c.halfX, 1e-4);
        EXPECT_NEAR(br.position[0], c.halfX, 1e-4);
        EXPECT_NEAR(tl.position[1], c.halfY, 1e-4);
        EXPECT_NEAR(br.position[1], -c.halfY, 1e-4);
        EXPECT_FLOAT_EQ(tl.position[2], 1.0f);
        EXPECT_EQ(tl.textureIndex, (uint32_t)FrontImageTable[120]->texture->srvIndex);
    }
    app->quadCount = 0;
    LevelId = 1;
    front_DrawLetterbox();
    EXPECT_EQ(app->quadCount, 0);
}

} // namespace
