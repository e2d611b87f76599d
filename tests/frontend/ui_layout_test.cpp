/*
 * Checks how UI coordinates are scaled and then anchored, either to the window or to the centred
 * 16:9 safe area inside it. Each test sets a window size in the live options, from which the two
 * stored scales are computed, and compares results with values worked out by hand. The anchor
 * functions change the coordinates in place through pointers, so each case works on its own
 * copies. Options and scales are globals shared by the layout functions, and the last test depends
 * on the two being able to disagree. Nothing is drawn.
 */
#include "frontend/ui.h"
#include "host/save.h"

#include <gtest/gtest.h>

namespace {

// Sets the window size in the live options and the two scales as the main
// loop stores them; restores everything afterwards.
class LayoutTest : public testing::Test {
protected:
    void SetUp() override { saved = save_Options; }
    void TearDown() override
    {
        save_Options = saved;
        // The scales go to 0 and the texel scales to 1, fixed values rather than saved ones.
        UiScale = UiScale169 = 0.0f;
        UiTexelScaleX = UiTexelScaleY = 1.0f;
    }
    // The size has to be written first, because both scale functions read it. The texel scales are
    // left alone, so a test can set them once and then go through several windows.
    static void Window(int32_t w, int32_t h)
    {
        save_Options.width = w;
        save_Options.height = h;
        UiScale = ui_GetScaleY();
        UiScale169 = ui_GetScale169();
    }
    OptionsRecord saved{};
};

TEST_F(LayoutTest, ScalesAndSafeAreaByWindowShape)
{
    struct Case {
        int32_t w, h;
        float scale, scale169;
        UiSafeArea area;
    };
    // UiScale is height / 1080, and UiScale169 is the smaller of that and width / 1920. For 1280 x
    // 1024 they are 0.948 and 0.667; the safe area is then 1280 x 720, starting at y (1024 - 720)
    // / 2 = 152.
    const Case cases[] = {
        {1920, 1080, 1.0f, 1.0f, {0, 0, 1920, 1080}},
        {2560, 1080, 1.0f, 1.0f, {320, 0, 1920, 1080}}, // wider than 16:9
        {1920, 1440, 1.3333334f, 1.0f, {0, 180, 1920, 1080}}, // narrower
        {3840, 2160, 2.0f, 2.0f, {0, 0, 3840, 2160}},
        {1280, 1024, 0.94814813f, 0.6666667f, {0, 152, 1280, 720}},
    };
    for (const Case& c : cases) {
        Window(c.w, c.h);
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_FLOAT_EQ(UiScale, c.scale);
        EXPECT_FLOAT_EQ(UiScale169, c.scale169);
        const UiSafeArea a = ui_GetSafeArea();
        EXPECT_NEAR(a.x, c.area.x, 1e-3);
        EXPECT_NEAR(a.y, c.area.y, 1e-3);
        EXPECT_NEAR(a.width, c.area.width, 1e-3);
        EXPECT_NEAR(a.height, c.area.height, 1e-3);
    }
}

// Selects the layout function a table row calls; the switch in the test below maps each value to
// its call.
enum Fn { Point, Rect, Rect169, Point169, Point169Tex, Offset, Offset169 };

TEST_F(LayoutTest, AnchorsByFunctionAndWindow)
{
    struct Case {
        int32_t w, h;
        Fn fn;
        int32_t anchor;
        float x, y, width, height; // in; for the offset forms width and height are the offsets
        float ex, ey, ewidth, eheight;
    };
    // Anchors 0 to 8 form a grid, row by row: anchor % 3 picks left, centre or right, and anchor /
    // 3 picks top, middle or bottom. Scaled coordinates are added to a left, top or centre line
    // and subtracted from a right or bottom one. Anchor 5 in 1920 x 1080 turns (10, 20) into 1920
    // - 10 = 1910 and 540 + 20 = 560. Rectangles also subtract their scaled size at the right and
    // bottom: anchor 7 at 3840 x 2160 gives y 2160 - 40 - 100 = 2020.
    const Case cases[] = {
        // 1920 x 1080: the safe area is the window, so both point families agree.
        {1920, 1080, Point, 0, 10, 20, 0, 0, 10, 20, 0, 0},
        {1920, 1080, Point, 1, 10, 20, 0, 0, 970, 20, 0, 0},
        {1920, 1080, Point, 2, 10, 20, 0, 0, 1910, 20, 0, 0},
        {1920, 1080, Point, 3, 10, 20, 0, 0, 10, 560, 0, 0},
        {1920, 1080, Point, 4, 10, 20, 0, 0, 970, 560, 0, 0},
        {1920, 1080, Point, 5, 10, 20, 0, 0, 1910, 560, 0, 0},
        {1920, 1080, Point, 6, 10, 20, 0, 0, 10, 1060, 0, 0},
        {1920, 1080, Point, 7, 10, 20, 0, 0, 970, 1060, 0, 0},
        {1920, 1080, Point, 8, 10, 20, 0, 0, 1910, 1060, 0, 0},
        {1920, 1080, Point169, 0, 10, 20, 0, 0, 10, 20, 0, 0},
        {1920, 1080, Point169, 1, 10, 20, 0, 0, 970, 20, 0, 0},
        {1920, 1080, Point169, 2, 10, 20, 0, 0, 1910, 20, 0, 0},
        {1920, 1080, Point169, 3, 10, 20, 0, 0, 10, 560, 0, 0},
        {1920, 1080, Point169, 4, 10, 20, 0, 0, 970, 560, 0, 0},
        {1920, 1080, Point169, 5, 10, 20, 0, 0, 1910, 560, 0, 0},
        {1920, 1080, Point169, 6, 10, 20, 0, 0, 10, 1060, 0, 0},
        {1920, 1080, Point169, 7, 10, 20, 0, 0, 970, 1060, 0, 0},
        {1920, 1080, Point169, 8, 10, 20, 0, 0, 1910, 1060, 0, 0},
        // Codes past 8 only scale.
        {3840, 2160, Point, 9, 10, 20, 0, 0, 20, 40, 0, 0},
        {2560, 1080, Point169, 12, 10, 20, 0, 0, 10, 20, 0, 0},
        {3840, 2160, Rect, 9, 10, 20, 100, 50, 20, 40, 200, 100},
        // Wider than 16:9: the safe area starts at x 320 and is 1920 wide.
        {2560, 1080, Point169, 2, 10, 0, 0, 0, 2230, 0, 0, 0},
        {2560, 1080, Point169, 0, 10, 5, 0, 0, 330, 5, 0, 0},
        {2560, 1080, Point169, 7, 10, 5, 0, 0, 1290, 1075, 0, 0},
        {2560, 1080, Point, 2, 10, 0, 0, 0, 2550, 0, 0, 0},
        // Narrower: the safe area starts at y 180 and is 1080 high.
        {1920, 1440, Point169, 8, 0, 0, 0, 0, 1920, 1260, 0, 0},
        {1920, 1440, Point169, 0, 0, 0, 0, 0, 0, 180, 0, 0},
        {1920, 1440, Point169, 5, 10, 10, 0, 0, 1910, 730, 0, 0},
        // Rectangles centre horizontally by half their width, not vertically.
        {1920, 1080, Rect, 4, 0, 0, 100, 50, 910, 540, 100, 50},
        {1920, 1080, Rect, 2, 10, 20, 100, 50, 1810, 20, 100, 50},
        {1920, 1080, Rect, 8, 10, 20, 100, 50, 1810, 1010, 100, 50},
        {1920, 1080, Rect, 6, 10, 20, 100, 50, 10, 1010, 100, 50},
        {3840, 2160, Rect, 7, 10, 20, 100, 50, 1840, 2020, 200, 100},
        // The 16:9 rectangle form scales by the safe area but anchors to the window.
        {2560, 1080, Rect169, 8, 10, 20, 100, 50, 2450, 1010, 100, 50},
        {1920, 1440, Rect169, 4, 0, 0, 100, 50, 910, 720, 100, 50},
        // Offsets.
        {3840, 2160, Offset, 0, 10, 20, 5, 6, 25, 46, 0, 0},
        {2560, 1080, Offset169, 0, 10, 20, 5, 6, 15, 26, 0, 0},
    };
    for (const Case& c : cases) {
        Window(c.w, c.h);
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " function " << c.fn << " anchor " << c.anchor);
        float x = c.x, y = c.y, w = c.width, h = c.height;
        switch (c.fn) {
        case Point: ui_AnchorPoint(&x, &y, c.anchor); break;
        case Rect: ui_AnchorRect(&x, &y, &w, &h, c.anchor); break;
        case Rect169: ui_AnchorRect169(&x, &y, &w, &h, c.anchor); break;
        case Point169: ui_AnchorPoint169(&x, &y, c.anchor); break;
        case Point169Tex: ui_AnchorPoint169Tex(&x, &y, c.anchor); break;
        // The offsets are inputs added after scaling, unscaled themselves: 10 x 2 + 5 = 25. They
        // are cleared so that they match the zero sizes in the expected columns.
        case Offset: ui_ScaleOffset(&x, &y, c.width, c.height); w = h = 0; break;
        case Offset169: ui_ScaleOffset169(&x, &y, c.width, c.height); w = h = 0; break;
        }
        EXPECT_NEAR(x, c.ex, 1e-3);
        EXPECT_NEAR(y, c.ey, 1e-3);
        EXPECT_NEAR(w, c.ewidth, 1e-3);
        EXPECT_NEAR(h, c.eheight, 1e-3);
    }
}

TEST_F(LayoutTest, TexelFormDividesOnlyTheSafeAreaOffset)
{
    // With these factors the safe area's start is divided by 3.75 across and 4.5 down, while the
    // rest of the sum stays as in the ordinary form. For 2560 x 1080 and anchor 8, x is 320 / 3.75
    // + 1920 - 10 = 1995.33, where the ordinary form gives 2230.
    UiTexelScaleX = UI_CONSOLE_SCALE_X;
    UiTexelScaleY = UI_CONSOLE_SCALE_Y;
    struct Case {
        int32_t w, h, anchor;
        float x, y, ex, ey;
    };
    const Case cases[] = {
        {2560, 1080, 0, 10, 20, 10 + 320 / 3.75f, 20},
        {2560, 1080, 8, 10, 20, 320 / 3.75f + 1910, 1060},
        {2560, 1080, 4, 10, 20, 1290, 560}, // the centre uses the window's half size
        {1920, 1440, 0, 10, 20, 10, 20 + 180 / 4.5f},
        {1920, 1440, 6, 10, 20, 10, 180 / 4.5f + 1060},
        {1920, 1080, 2, 10, 20, 1910, 20},
    };
    for (const Case& c : cases) {
        Window(c.w, c.h);
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " anchor " << c.anchor);
        float x = c.x, y = c.y;
        ui_AnchorPoint169Tex(&x, &y, c.anchor);
        EXPECT_NEAR(x, c.ex, 1e-3);
        EXPECT_NEAR(y, c.ey, 1e-3);
    }
}

TEST_F(LayoutTest, WindowSizeIsReadFreshButScalesAreTheStoredOnes)
{
    Window(1920, 1080);
    // Set directly rather than through Window, so the stored scales still belong to the old size.
    // The anchors must use the new width: 2560 - 10 = 2550, and for the safe area 320 + 1920 - 10
    // = 2230.
    save_Options.width = 2560; // a display-mode change before the next pass
    float x = 10, y = 0;
    ui_AnchorPoint(&x, &y, 2);
    EXPECT_FLOAT_EQ(x, 2550.0f);
    x = 10;
    ui_AnchorPoint169(&x, &y, 2);
    EXPECT_FLOAT_EQ(x, 2230.0f);
    UiScale = UiScale169 = 0.0f; // before the first pass everything lands on the anchor
    // Both inputs are multiplied by the zero scale, so 500 adds nothing and the point falls on the
    // window centre.
    x = 500;
    y = 500;
    ui_AnchorPoint169(&x, &y, 4);
    EXPECT_FLOAT_EQ(x, 1280.0f);
    EXPECT_FLOAT_EQ(y, 540.0f);
}

} // namespace
