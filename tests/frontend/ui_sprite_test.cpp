// UI sprites on the sprite queue of the program's application object: the
// queue records what each drawing call hands to the renderer.
#include "frontend/ui.h"

#include "d3d/d3dapp.h"
#include "host/save.h"
#include "host/texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Front-end pages as material slots of their own; their textures are never
// drawn, only told apart.
class UiSpriteTest : public testing::Test {
protected:
    // Gives every test a 1920 x 1080 window, at which both scales are 1, three known pages and an
    // empty queue. The globals it changes are copied first, so TearDown can put them back.
    void SetUp() override
    {
        savedOptions = save_Options;
        std::copy(std::begin(FrontImageTable), std::end(FrontImageTable), savedImages);
        std::copy(std::begin(UiSpriteTable), std::end(UiSpriteTable), savedSprites);
        Window(1920, 1080);
        for (int i = 0; i < 4; ++i) {
            pages[i] = MaterialSlot{};
            // The address of an int serves as a distinct texture pointer. It must never be
            // dereferenced, so these tests look at the queue and do not render it.
            pages[i].texture = reinterpret_cast<Texture*>(&textureTags[i]);
        }
        FrontImageTable[2] = &pages[0];
        FrontImageTable[7] = &pages[1];
        FrontImageTable[249] = &pages[2]; // the white material
        // At 128 a colour channel of 0 comes out as 0x80 and one of 128 or more reaches the cap of
        // 255, which explains most expected colours below.
        UiBrightness = 128;
        UiLayerDepth = UI_LAYER_DEPTH_START;
        host_Application->spriteQueue.clear();
    }
    void TearDown() override
    {
        // The queued records point at the fake textures of this fixture, so they must be gone
        // before anything could draw them and before the fixture is destroyed.
        host_Application->spriteQueue.clear();
        save_Options = savedOptions;
        std::copy(std::begin(savedImages), std::end(savedImages), FrontImageTable);
        std::copy(std::begin(savedSprites), std::end(savedSprites), UiSpriteTable);
        UiScale = UiScale169 = 0.0f;
        UiTexelScaleX = UiTexelScaleY = 1.0f;
        UiBrightness = 128;
        UiGamma = 1.0f;
        UiLayerDepth = UI_LAYER_DEPTH_START;
    }
    // Stores the size first, since both scales are computed from it.
    static void Window(int32_t w, int32_t h)
    {
        save_Options.width = w;
        save_Options.height = h;
        UiScale = ui_GetScaleY();
        UiScale169 = ui_GetScale169();
    }
    static std::vector<SpriteRecord>& Queue() { return host_Application->spriteQueue; }
    // Returns the index in pages, not the page number: page 2 gives 0, page 7 gives 1 and the
    // white material 249 gives 2. A texture from elsewhere gives -1.
    int Page(const SpriteRecord& s) const
    {
        for (int i = 0; i < 4; ++i)
            if (s.texture == pages[i].texture)
                return i;
        return -1;
    }
    // Packs the colour as 0xAABBGGRR, with red in the lowest byte. Rounding matters: a byte
    // divided by 255 and multiplied back may land just below its value, and truncation would then
    // lose one.
    static uint32_t Word(const SpriteRecord& s)
    {
        uint32_t w = 0;
        for (int k = 0; k < 4; ++k)
            w |= (uint32_t)std::lround(s.colour[k] * 255.0f) << (8 * k);
        return w;
    }

    OptionsRecord savedOptions{};
    MaterialHandle savedImages[FRONT_IMAGE_COUNT] = {};
    UiSpriteEntry savedSprites[UI_SPRITE_COUNT] = {};
    // FrontImageTable holds pointers into this array while a test runs, so the table has to be
    // restored before the fixture goes away.
    MaterialSlot pages[4] = {};
    int textureTags[4] = {};
};

// Uses EXPECT so that all four sides are reported. Failures show the lines in here, so callers
// with several cases add a SCOPED_TRACE.
void ExpectRect(const ScreenRect& r, int32_t l, int32_t t, int32_t rt, int32_t b)
{
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rt);
    EXPECT_EQ(r.bottom, b);
}

TEST_F(UiSpriteTest, SpriteRectanglesColoursAndAlphaByCase)
{
    // Sprite 5: 10 x 8 console units at u 20, v 30 of page 2.
    UiSpriteTable[5] = UiSpriteEntry{0, 2, 30, 20, 8, 10};
    struct Case {
        const char* what;
        int32_t id;
        float x, y, w, h;
        int32_t alpha, r, g, b;
        float texelX, texelY, scale169;
        ScreenRect dst, src;
        uint32_t colour;
        int32_t width;
    };
    // The sprite's own size is 10 x 3.75 = 37.5 by 8 x 4.5 = 36 pixels, and the source is the cell
    // times 4: u 80 to 120, v 120 to 152. Edges are truncated only after adding: with texel scales
    // x starts at 37.5, stored as 37, and ends at 37.5 + 37.5 = 75, so the rectangle is 38 wide
    // while the returned width is 37. A width or height of 0 or below means the sprite's own size.
    const Case cases[] = {
        {"own size: 37.5 x 36 truncated", 5, 0, 0, 0, 0, 255, 128, 128, 128, 1, 1, 1,
         {0, 0, 37, 36}, {80, 120, 120, 152}, 0xFFFFFFFFu, 37},
        {"given size times the console factors", 5, 100, 50, 4, 2, 255, 0, 0, 0, 1, 1, 1,
         {100, 50, 115, 59}, {80, 120, 120, 152}, 0xFF808080u, 15},
        {"texel scales move the position only", 5, 10, 10, 0, 0, 255, 0, 0, 0, 3.75f, 4.5f, 1,
         {37, 45, 75, 81}, {80, 120, 120, 152}, 0xFF808080u, 37},
        {"own size follows the 16:9 scale", 5, 0, 0, -1, 0, 255, 0, 0, 0, 1, 1, 2,
         {0, 0, 75, 72}, {80, 120, 120, 152}, 0xFF808080u, 75},
        {"mirrored: the source's x values exchanged", 0x8000 | 5, 0, 0, 0, 0, 255, 0, 0, 0, 1, 1, 1,
         {0, 0, 37, 36}, {120, 120, 80, 152}, 0xFF808080u, 37},
        {"id bit 0x2000 forces alpha 200", 0x2000 | 5, 0, 0, 0, 0, 10, 0, 0, 0, 1, 1, 1,
         {0, 0, 37, 36}, {80, 120, 120, 152}, 0xC8808080u, 37},
        {"upper id bits other than those are ignored", 0x1800 | 5, 0, 0, 0, 0, 255, 0, 0, 0, 1, 1, 1,
         {0, 0, 37, 36}, {80, 120, 120, 152}, 0xFF808080u, 37},
        {"alpha code 0x8400", 5, 0, 0, 0, 0, 0x8400, 0, 0, 0, 1, 1, 1,
         {0, 0, 37, 36}, {80, 120, 120, 152}, 0x3F808080u, 37},
        {"alpha code 0x8100", 5, 0, 0, 0, 0, 0x8100, 0, 0, 0, 1, 1, 1,
         {0, 0, 37, 36}, {80, 120, 120, 152}, 0x7F808080u, 37},
        {"alpha code 0x8000", 5, 0, 0, 0, 0, 0x8000, 0, 0, 0, 1, 1, 1,
         {0, 0, 37, 36}, {80, 120, 120, 152}, 0xFF808080u, 37},
        {"alpha 300", 5, 0, 0, 0, 0, 300, 0, 0, 0, 1, 1, 1,
         {0, 0, 37, 36}, {80, 120, 120, 152}, 0xFF808080u, 37},
        {"alpha 77 as is", 5, 0, 0, 0, 0, 77, 0, 0, 0, 1, 1, 1,
         {0, 0, 37, 36}, {80, 120, 120, 152}, 0x4D808080u, 37},
        {"brightness caps each channel at 255", 5, 0, 0, 0, 0, 255, 200, 10, 127, 1, 1, 1,
         {0, 0, 37, 36}, {80, 120, 120, 152}, 0xFFFF8AFFu, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiTexelScaleX = c.texelX;
        UiTexelScaleY = c.texelY;
        // Set directly, so a case can change the scale without changing the window.
        UiScale169 = c.scale169;
        Queue().clear();
        EXPECT_EQ(ui_DrawSprite(c.id, c.x, c.y, c.w, c.h, c.alpha, c.r, c.g, c.b), c.width);
        ASSERT_EQ(Queue().size(), 1u);
        const SpriteRecord& s = Queue()[0];
        EXPECT_EQ(Page(s), 0);
        ExpectRect(s.destination, c.dst.left, c.dst.top, c.dst.right, c.dst.bottom);
        // Source edges are compared in order, as a mirrored sprite has its left value greater than
        // its right.
        ASSERT_EQ(s.hasSource, 1);
        ExpectRect(s.source, c.src.left, c.src.top, c.src.right, c.src.bottom);
        EXPECT_EQ(Word(s), c.colour);
    }
}

TEST_F(UiSpriteTest, ColourIndexFormsUseThePaletteAndBrightness)
{
    UiSpriteTable[5] = UiSpriteEntry{0, 2, 0, 0, 8, 10};
    // With brightness 0 the palette colour arrives unchanged, which pins the entry itself before
    // brightness is added.
    UiBrightness = 0;
    ui_DrawSpriteColour(5, 0, 0, 0, 0, 255, 13); // 0xfff0f030: r 0x30, g 0xf0, b 0xf0
    UiBrightness = 128;
    ui_DrawSpriteColour(5, 0, 0, 0, 0, 255, 9); // 0x30 + 128 each
    // Colour 1 has 0x80 in red and 0 elsewhere. Adding 128 caps red at 0xFF and lifts the zero
    // channels to 0x80, unlike bitmap text, where a zero channel stays 0. The alpha code 0x8000
    // means opaque.
    ui_DrawSpriteColourAtDepth(5, 0, 0, 0, 0, 0x8000, 1, 0.8f);
    ASSERT_EQ(Queue().size(), 3u);
    EXPECT_EQ(Word(Queue()[0]), 0xFFF0F030u);
    EXPECT_EQ(Word(Queue()[1]), 0xFFB0B0B0u);
    EXPECT_EQ(Word(Queue()[2]), 0xFF8080FFu);
    EXPECT_FLOAT_EQ(Queue()[2].layerDepth, 0.8f);
}

TEST_F(UiSpriteTest, EverySpriteStepsTheLayerDepthEvenWhenItDrawsNothing)
{
    UiSpriteTable[1] = UiSpriteEntry{0, 2, 0, 0, 8, 8};
    UiSpriteTable[2] = UiSpriteEntry{0, 3, 0, 0, 8, 8};   // page 3 has no material
    UiSpriteTable[3] = UiSpriteEntry{0, 400, 0, 0, 8, 8}; // outside the page table
    float depth = UI_LAYER_DEPTH_START;
    // Adds in double and rounds to float at each step, as the exact comparisons below need; adding
    // in float could end on a neighbouring value.
    auto step = [&] { depth = (float)((double)depth + 0.001); };
    ui_DrawSprite(1, 0, 0, 0, 0, 255, 0, 0, 0);
    step();
    // The first sprite is expected at the depth after one step, so the step comes before the depth
    // is used.
    const float first = depth;
    ui_DrawSprite(2, 0, 0, 0, 0, 255, 0, 0, 0);
    step();
    ui_DrawSprite(3, 0, 0, 0, 0, 255, 0, 0, 0);
    step();
    // The sprite is queued at the given 0.2, yet the shared depth still moves on.
    ui_DrawSpriteAtDepth(1, 0, 0, 0, 0, 255, 0, 0, 0, 0.2f);
    step();
    ui_DrawSpritePlain(1, 0, 0, 0, 0, 255, 0, 0, 0);
    step();
    // Five calls make five steps, although sprites 2 and 3 queue nothing and only three records
    // exist.
    EXPECT_EQ(UiLayerDepth, depth);
    ASSERT_EQ(Queue().size(), 3u);
    EXPECT_EQ(Queue()[0].layerDepth, first);
    EXPECT_FLOAT_EQ(first, 0.001101f);
    EXPECT_EQ(Queue()[1].layerDepth, 0.2f);
    EXPECT_EQ(Queue()[2].layerDepth, depth);
    // A later sprite lies deeper, so the queue draws it first (behind).
    EXPECT_GT(Queue()[2].layerDepth, Queue()[0].layerDepth);
}

TEST_F(UiSpriteTest, PlainSpritesUsePixelsAndTheCellsTexelsWithoutBrightness)
{
    UiSpriteTable[9] = UiSpriteEntry{0, 7, 30, 20, 8, 10};
    // A scale other than 1 shows what the plain form leaves unscaled: the sprite's own size stays
    // 10 x 8 pixels, while a given 3 x 5 comes out as 6 x 10.
    UiScale169 = 2.0f;
    EXPECT_EQ(ui_DrawSpritePlain(9, 11, 12, 0, 0, 0x8400, 100, 50, 25), 10);
    EXPECT_EQ(ui_DrawSpritePlain(0x8000 | 9, 11, 12, 3, 5, 255, 100, 50, 25), 6);
    ui_DrawSprite(9, 0, 0, 0, 0, 255, 0, 0, 0);
    ASSERT_EQ(Queue().size(), 3u);
    EXPECT_EQ(Page(Queue()[0]), 1);
    ExpectRect(Queue()[0].destination, 11, 12, 21, 20);
    // The page holds the cell at four texels per console texel, so the plain
    // form reads the same texels as every other sprite of that cell.
    ExpectRect(Queue()[0].source, 80, 120, 120, 152);
    const ScreenRect& drawn = Queue()[2].source;
    ExpectRect(Queue()[0].source, drawn.left, drawn.top, drawn.right, drawn.bottom);
    // Alpha code 0x8400 gives 0x3F, and 25, 50 and 100 appear as 0x19, 0x32 and 0x64 with no
    // brightness added.
    EXPECT_EQ(Word(Queue()[0]), 0x3F193264u);
    ExpectRect(Queue()[1].destination, 11, 12, 17, 22);
    ExpectRect(Queue()[1].source, 120, 120, 80, 152);
}

TEST_F(UiSpriteTest, NineSlicePanelTilesItsWholeArea)
{
    // Nine 8 x 8 pieces, each at its own u on page 2.
    for (int k = 0; k < 9; ++k)
        UiSpriteTable[157 + k] = UiSpriteEntry{0, 2, 0, (uint16_t)(16 * k), 8, 8};
    // 100 x 40 units 50 left and 20 above the window centre.
    ui_DrawPanelDefault(-50, -20, 100, 40, 128, 128, 128);
    ASSERT_EQ(Queue().size(), 9u);
    // The panel starts at 960 - 50 x 3.75 = 772.5 and 540 - 20 x 4.5 = 450 and measures 375 x 180
    // pixels. Corners are 8 units, or 30 x 36 pixels, which leaves 315 x 108 for the middle.
    // Neighbours share their edge values, so no gap or overlap appears.
    const ScreenRect expected[9] = {
        {772, 450, 802, 486},  {802, 450, 1117, 486},  {1117, 450, 1147, 486},
        {772, 486, 802, 594},  {802, 486, 1117, 594},  {1117, 486, 1147, 594},
        {772, 594, 802, 630},  {802, 594, 1117, 630},  {1117, 594, 1147, 630},
    };
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        const SpriteRecord& s = Queue()[k];
        // Piece k has u 16 x k, and four page texels per console texel make that 64 x k. This
        // proves that the pieces are queued row by row from the top left.
        EXPECT_EQ(s.source.left, 64 * k);
        ExpectRect(s.destination, expected[k].left, expected[k].top, expected[k].right, expected[k].bottom);
        // The default form uses alpha 200, which is 0xC8; 128 plus brightness 128 is capped at
        // 255.
        EXPECT_EQ(Word(s), 0xC8FFFFFFu);
    }
}

TEST_F(UiSpriteTest, SafeAreaPanelFillsTheSafeAreaLessItsMargins)
{
    for (int k = 0; k < 9; ++k)
        UiSpriteTable[300 + k] = UiSpriteEntry{0, 2, 0, 0, 8, 8};
    struct Case {
        int32_t w, h;
        float margin;
        ScreenRect outer;
    };
    // Margins are in console units: 10 becomes 37.5 across and 45 down, so the panel runs from
    // (37, 45) to (1882, 1035).
    const Case cases[] = {
        {2560, 1080, 0, {320, 0, 2240, 1080}},
        {1920, 1440, 0, {0, 180, 1920, 1260}},
        {1920, 1080, 10, {37, 45, 1882, 1035}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " margin " << c.margin);
        Window(c.w, c.h);
        Queue().clear();
        ui_DrawSafeAreaPanel(300, 255, 0, 0, c.margin, c.margin, 0, 0, 0);
        ASSERT_EQ(Queue().size(), 9u);
        EXPECT_EQ(Queue()[0].destination.left, c.outer.left);
        EXPECT_EQ(Queue()[0].destination.top, c.outer.top);
        // The far edges may be one pixel off because positions and sizes are truncated to whole
        // pixels; the near corner must match exactly.
        EXPECT_NEAR(Queue()[8].destination.right, c.outer.right, 1);
        EXPECT_NEAR(Queue()[8].destination.bottom, c.outer.bottom, 1);
    }
}

TEST_F(UiSpriteTest, SpriteListFlagsBlackRectanglesAndEnd)
{
    UiSpriteTable[5] = UiSpriteEntry{0, 2, 0, 0, 8, 10};
    // Each entry is five values: id, x, y, width and height. Id 2048 draws nothing itself but sets
    // the flags for the sprites after it, 156 is a filled rectangle, and id 0 ends the list.
    const uint16_t list[] = {
        5, 10, 20, 0, 0,          // plain
        2048, 0x8000, 0, 0, 0,    // mirror what follows
        156, 10, 20, 30, 40,      // black, not a sprite
        5, 10, 20, 4, 2,          // mirrored, given size
        0, 0, 0, 0, 0,
        5, 0, 0, 0, 0,            // past the end
    };
    // The black rectangle's offset sums are 16-bit: 65538 + 10 is 12.
    ui_DrawSpriteList(list, 65538, 4);
    ASSERT_EQ(Queue().size(), 3u);
    // An ordinary sprite keeps the full sum, 65538 + 10 = 65548, while the rectangle below wraps
    // at 65536.
    ExpectRect(Queue()[0].destination, 65548, 24, 65585, 60);
    EXPECT_EQ(Word(Queue()[0]), 0xFFFFFFFFu);
    EXPECT_EQ(Queue()[0].source.left, 0);
    // (12 x 1920 / 512, 24 x 1080 / 240), 30 x 40 console units.
    EXPECT_EQ(Page(Queue()[1]), 2);
    // The position is scaled to the window, the size by the console factors: 45 + 30 x 3.75 =
    // 157.5 and 108 + 40 x 4.5 = 288.
    ExpectRect(Queue()[1].destination, 45, 108, 157, 288);
    EXPECT_EQ(Queue()[1].hasSource, 0);
    EXPECT_EQ(Word(Queue()[1]), 0xFF000000u);
    EXPECT_GT(Queue()[1].layerDepth, Queue()[0].layerDepth);
    // The source starts at its right edge, 10 x 4 = 40, so the mirror flag outlasted the rectangle
    // in between.
    EXPECT_EQ(Queue()[2].source.left, 40);
    EXPECT_EQ(Queue()[2].destination.right - Queue()[2].destination.left, 15);

    Queue().clear();
    // An id of 0 ends the list whatever the other four values are, so the 5 that follows is never
    // taken as a sprite.
    const uint16_t empty[] = {0, 5, 5, 5, 5, 5, 0, 0, 0, 0};
    ui_DrawSpriteList(empty, 0, 0);
    EXPECT_TRUE(Queue().empty());
}

TEST_F(UiSpriteTest, ClippedSpriteListsCutTheDestinationOnly)
{
    UiSpriteTable[5] = UiSpriteEntry{0, 2, 0, 0, 8, 10};
    const uint16_t list[] = {5, 0, 0, 0, 0, 5, 400, 0, 0, 0, 0, 0, 0, 0, 0};
    // The first sprite covers (0, 0) to (37, 36), so clipping leaves it from (10, 10). The second
    // starts at x 400, beyond the box, and queues nothing.
    const UiClipBox clip{10, 10, 100, 100};
    // With 0 as the argument before the clip box nothing is queued; the same list with 1 there
    // draws.
    ui_DrawSpriteListClipped(list, 0, 0, 1, 0, &clip);
    EXPECT_TRUE(Queue().empty());
    ui_DrawSpriteListClipped(list, 0, 200000, 1, 1, &clip); // y offsets past 100,000 count as 0
    ASSERT_EQ(Queue().size(), 1u);
    ExpectRect(Queue()[0].destination, 10, 10, 37, 36);
    // The source stays the whole cell, so the picture is squeezed into the smaller rectangle, not
    // cut.
    ExpectRect(Queue()[0].source, 0, 0, 40, 32);
    Queue().clear();
    // With a last argument of 0 the clip starts 240 lower, below the sprite's bottom at 36. With 1
    // the clip stays where it is and the sprite is queued.
    ui_DrawSpriteListClippedConsole(list, 0, 0, 1, 1, &clip, 0); // the clip's top moves down 240
    EXPECT_TRUE(Queue().empty());
    ui_DrawSpriteListClippedConsole(list, 0, 0, 1, 1, &clip, 1);
    EXPECT_EQ(Queue().size(), 1u);
}

TEST_F(UiSpriteTest, BackdropCoversTheSafeAreaBehindEverything)
{
    Window(2560, 1080);
    ui_DrawBackdrop(7);
    ui_DrawBackdrop(3);   // no material
    ui_DrawBackdrop(251); // outside the table
    ui_DrawBackdrop(-1);
    ASSERT_EQ(Queue().size(), 1u);
    const SpriteRecord& s = Queue()[0];
    EXPECT_EQ(Page(s), 1);
    // The safe area of a 2560 x 1080 window starts at x 320 and is 1920 wide.
    ExpectRect(s.destination, 320, 0, 2240, 1080);
    EXPECT_EQ(s.hasSource, 0);
    EXPECT_EQ(Word(s), 0xFFFFFFFFu);
    EXPECT_EQ(s.layerDepth, 1.0f);
    // The backdrop has a fixed depth of 1 and, unlike the sprite calls, does not step the shared
    // depth.
    EXPECT_EQ(UiLayerDepth, UI_LAYER_DEPTH_START);
}

TEST_F(UiSpriteTest, BrightnessFollowsTheClampedGamma)
{
    struct Case {
        float gamma;
        uint8_t brightness;
        float stored;
    };
    // Brightness is gamma x 128, so 0.5 gives 64. A gamma above 1 is cut to 1 and stored that way,
    // while a negative one gives brightness 0 but stays as it was.
    const Case cases[] = {{1.0f, 128, 1.0f}, {0.5f, 64, 0.5f}, {2.0f, 128, 1.0f}, {0.0f, 0, 0.0f}, {-1.0f, 0, -1.0f}};
    for (const Case& c : cases) {
        UiGamma = c.gamma;
        // The argument is the same in every case although the results differ, so it plays no part
        // in them.
        EXPECT_EQ(ui_SetBrightness(12345), c.brightness) << c.gamma;
        EXPECT_EQ(UiBrightness, c.brightness);
        EXPECT_EQ(UiGamma, c.stored);
    }
}

// Adds four small glyphs to the sprite fixture, with widths and heights that differ so that a
// wrong advance or baseline shows up in the corners.
class BitmapTextTest : public UiSpriteTest {
protected:
    void SetUp() override
    {
        // The base must run first, because it saves the sprite table that the glyph entries are
        // about to overwrite.
        UiSpriteTest::SetUp();
        // Glyphs of page 2: baseline 10 for all.
        UiSpriteTable[ui_BitmapSprite('A')] = UiSpriteEntry{0x310A, 2, 0, 8, 8, 6};
        // The low byte of the first field is the baseline, and a glyph's top is y + baseline -
        // height. At y 50, B starts at 50 + 10 - 6 = 54 and A at 50 + 10 - 8 = 52, whatever A's
        // upper byte holds.
        UiSpriteTable[ui_BitmapSprite('B')] = UiSpriteEntry{0x000A, 2, 0, 16, 6, 7};
        UiSpriteTable[ui_BitmapSprite(' ')] = UiSpriteEntry{0x000A, 2, 0, 24, 1, 4};
        UiSpriteTable[ui_BitmapSprite('x')] = UiSpriteEntry{0x000A, 2, 0, 32, 5, 5};
    }
    // Top left corners in queue order, which is also text order, so whole layouts can be compared
    // at once.
    std::vector<std::pair<int32_t, int32_t>> Corners() const
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const SpriteRecord& s : Queue())
            out.push_back({s.destination.left, s.destination.top});
        return out;
    }
};

TEST_F(BitmapTextTest, WidthAlignmentAndLineBreaksByFlags)
{
    using Corner = std::pair<int32_t, int32_t>;
    struct Case {
        const char* what;
        int32_t scale;
        uint32_t flags;
        int32_t width;
        std::vector<Corner> corners;
    };
    // At scale 4096 a glyph advances by its width plus 2: A takes 8 and B 9, so AB measures 17.
    // Right alignment starts at 100 - 17 = 83, centring at 100 - 8 = 92. Flag 4 changes only the
    // measuring, 2 x (10 + 2) = 24, and not the advance. With 0x40 the returned width stays 17
    // although the glyphs run on to 129. At 8192 the width becomes 30 while the corners stay the
    // same.
    const Case cases[] = {
        {"left: glyphs share a baseline; a line feed goes back and 26 down", 4096, 0, 17,
         {{100, 52}, {108, 54}, {100, 78}}},
        {"right", 4096, 1, 17, {{83, 52}, {91, 54}, {83, 78}}},
        {"centre: half the width, rounded down", 4096, 2, 17, {{92, 52}, {100, 54}, {92, 78}}},
        {"0x40: the line feed is a space", 4096, 0x40, 17, {{100, 52}, {108, 54}, {117, 59}, {123, 52}}},
        {"fixed width 10 for measuring", 4096, 4 | 1, 24, {{76, 52}, {84, 54}, {76, 78}}},
        {"double scale: one pixel of gap", 8192, 0, 30, {{100, 52}, {108, 54}, {100, 78}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Queue().clear();
        EXPECT_EQ(ui_DrawBitmapText(c.scale, 127, 11, c.flags, 100, 50, "AB\nA"), c.width);
        EXPECT_EQ(Corners(), c.corners);
    }
    // Sprites at their own size, the cell's texels on the page, alpha 0.
    const SpriteRecord& a = Queue()[0];
    // The queue still holds the last case, drawn at double scale, yet A keeps its 6 x 8 pixels.
    EXPECT_EQ(a.destination.right - a.destination.left, 6);
    EXPECT_EQ(a.destination.bottom - a.destination.top, 8);
    EXPECT_EQ(a.source.left, 32);
    EXPECT_EQ(a.source.right, 56);
    EXPECT_EQ(Word(a) >> 24, 0u);
}

TEST_F(BitmapTextTest, IntensityScalesThePaletteColour)
{
    struct Case {
        int32_t intensity, colour;
        uint32_t rgb;
    };
    const Case cases[] = {
        {127, 11, 0xFFFFFF},  // 0xf0 x 127 >> 7 = 238, + 128 capped
        {64, 9, 0x989898},    // 0x30 x 64 >> 7 = 24, + 128
        {0, 11, 0x000000},    // a zero channel gets no brightness
        {64, 1, 0x0000C0},    // 0x80 x 64 >> 7 = 64 + 128 in red only
    };
    for (const Case& c : cases) {
        Queue().clear();
        ui_DrawBitmapText(4096, c.intensity, c.colour, 0, 0, 0, "A");
        ASSERT_EQ(Queue().size(), 1u);
        // The mask removes alpha, which this test does not check, so only the three colour
        // channels are compared.
        EXPECT_EQ(Word(Queue()[0]) & 0xFFFFFFu, c.rgb) << c.intensity << " " << c.colour;
    }
}

TEST_F(BitmapTextTest, PrintsAreCutAt255AndHelpersMeasureSprites)
{
    const std::string text(300, 'x');
    // Each x advances 5 + 2 = 7, so the 255 characters that remain of 300 measure 1785 and queue
    // one sprite each.
    EXPECT_EQ(ui_PrintBitmap(127, 11, 0, 0, 0, "%s", text.c_str()), 255 * 7);
    EXPECT_EQ(Queue().size(), 255u);
    // This helper counts a gap of 1 after each glyph, not the 2 used when drawing: 15 for AB
    // instead of 17.
    EXPECT_EQ(ui_MeasureSpriteText("%s", "AB"), 6 + 1 + 7 + 1);
    Queue().clear();
    int32_t pen = 10;
    ui_DrawBitmapGlyph('B', &pen, 20, 1, 2, 3);
    // The glyph call moves the caller's pen on by width plus gap: 10 + 7 + 2 = 19.
    EXPECT_EQ(pen, 19);
    // The flags include 1, which aligned text to the right in the measured form; here x is still
    // the left edge.
    ui_DrawBitmapTextUnmeasured(4096, 127, 11, 0x21, 40, 20, "A");
    ASSERT_EQ(Queue().size(), 2u);
    EXPECT_EQ(Queue()[1].destination.left, 40); // no alignment without measuring
}

} // namespace
