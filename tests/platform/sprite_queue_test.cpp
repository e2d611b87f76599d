// The sprite queue drawn by whole frames: placement, scissors, the depth
// order, samplers, skipped records and the font atlas upload.
#include "render_fixture.h"


using namespace gpu_test;

namespace {

const uint32_t kBlack = Rgba(0, 0, 0, 255);
const uint32_t kRed = Rgba(255, 0, 0, 255);
const uint32_t kGreen = Rgba(0, 255, 0, 255);
const uint32_t kBlue = Rgba(0, 0, 255, 255);
const uint32_t kWhite = Rgba(255, 255, 255, 255);

// Everything not set here stays zero, so the record has no scissor. The colour is split from its
// lowest byte up: a byte of 51 becomes 51 / 255 = 0.2.
SpriteRecord Sprite(Texture* t, RECT dst, uint32_t colour, float depth = 0.0f, int32_t mode = 0)
{
    SpriteRecord s{};
    s.texture = t;
    s.destination = {dst.left, dst.top, dst.right, dst.bottom};
    for (int c = 0; c < 4; ++c)
        s.colour[c] = float((colour >> (8 * c)) & 0xFF) / 255.0f;
    s.layerDepth = depth;
    s.samplerMode = mode;
    return s;
}

SpriteRecord Clipped(SpriteRecord s, RECT clip)
{
    s.hasScissor = 1;
    s.scissor = {clip.left, clip.top, clip.right, clip.bottom};
    return s;
}

class SpriteQueueTest : public RenderTest {};

TEST_F(SpriteQueueTest, ASpriteFillsItsRectangleAndAScissorClipsIt)
{
    Texture* white = Solid(2, kWhite);
    Image img = Frame([&] { app->QueueSprite(Sprite(white, {8, 8, 40, 32}, kRed)); });
    EXPECT_TRUE(Filled(img, {8, 8, 40, 32}, kRed, kBlack));
    EXPECT_TRUE(app->spriteQueue.empty());

    // The sprite after the clipped one has no scissor: full screen again.
    img = Frame([&] {
        // Depth 0.5 puts the clipped sprite first. If its scissor, x 16 to 24, stayed set, the
        // green sprite from x 48 on would vanish.
        app->QueueSprite(Clipped(Sprite(white, {8, 8, 40, 32}, kRed, 0.5f), {16, 12, 24, 20}));
        app->QueueSprite(Sprite(white, {48, 4, 60, 44}, kGreen, 0.25f));
    });
    // Each check covers its own side of x 44, so the other sprite does not count as a wrong
    // background pixel.
    EXPECT_TRUE(Filled(img, {16, 12, 24, 20}, kRed, kBlack, {0, 0, 44, 48}));
    EXPECT_TRUE(Filled(img, {48, 4, 60, 44}, kGreen, kBlack, {44, 0, 64, 48}));
}

TEST_F(SpriteQueueTest, GreaterDepthIsDrawnFirstAndEqualDepthsKeepTheirOrder)
{
    Texture* white = Solid(2, kWhite);
    Image img = Frame([&] {
        // Queued red, green, blue but drawn green, blue, red: depth 0.5, then 0.25, then 0.
        app->QueueSprite(Sprite(white, {0, 0, 30, 30}, kRed, 0.0f));
        app->QueueSprite(Sprite(white, {10, 10, 40, 40}, kGreen, 0.5f));
        app->QueueSprite(Sprite(white, {20, 20, 50, 46}, kBlue, 0.25f));
    });
    EXPECT_TRUE(Near(img.At(25, 25), kRed));   // all three: depth 0 is drawn last
    EXPECT_TRUE(Near(img.At(35, 35), kBlue));  // 0.25 over 0.5
    EXPECT_TRUE(Near(img.At(15, 15), kRed));
    EXPECT_TRUE(Near(img.At(38, 12), kGreen));

    // Forty records of one depth among deeper ones: the last one queued of
    // that depth ends on top.
    img = Frame([&] {
        for (int i = 0; i < 40; ++i) {
            // The colour carries i, so the pixel tells which record was drawn last: i = 39 gives
            // 39 * 6 = 234 and 255 - 234 = 21.
            app->QueueSprite(Sprite(white, {0, 0, 8, 8}, Rgba(uint8_t(i * 6), uint8_t(255 - i * 6), 0, 255), 0.1f));
            if (i % 3 == 0)
                app->QueueSprite(Sprite(white, {0, 0, 8, 8}, kBlue, 0.9f - 0.01f * float(i)));
        }
    });
    EXPECT_TRUE(Near(img.At(4, 4), Rgba(234, 21, 0, 255)));
    EXPECT_GE(app->spriteQueue.capacity(), 54u); // the storage stays for the next frame
}

TEST_F(SpriteQueueTest, SamplerModesPickPointOrLinearFiltering)
{
    Texture* ramp = MakeTexture(5, 2, 1, {kBlack, kWhite});
    Image img = Frame([&] {
        // Two texels over 32 pixels put the texel edge at x 16 and the texel centres at 8 and 24.
        // The depths are equal, so the sampler has to change between sprites in queue order.
        app->QueueSprite(Sprite(ramp, {0, 0, 32, 8}, kWhite, 0.0f, 1));
        app->QueueSprite(Sprite(ramp, {0, 16, 32, 24}, kWhite, 0.0f, 0));
        app->QueueSprite(Sprite(ramp, {0, 32, 32, 40}, kWhite, 0.0f, 1));
        app->QueueSprite(Sprite(ramp, {32, 32, 64, 40}, kWhite, 0.0f, 7)); // no such mode: linear
    });
    for (UINT x : {2u, 15u})
        EXPECT_EQ(img.At(x, 4) & 0xFF, 0u) << x;
    for (UINT x : {16u, 29u})
        EXPECT_EQ(img.At(x, 4) & 0xFF, 255u) << x;
    EXPECT_EQ(img.At(15, 36) & 0xFF, 0u);
    EXPECT_EQ(img.At(16, 36) & 0xFF, 255u);
    for (UINT row : {20u, 36u}) {
        UINT x0 = row == 20 ? 0 : 32;
        // The centre of pixel 16 lies 16.5 / 16 - 0.5 = 0.53 of the way from black to white, about
        // 135. Pixels 12 and 20 come to about 72 and 199.
        uint32_t mid = img.At(x0 + 16, row) & 0xFF;
        EXPECT_GT(mid, 100u) << row;
        EXPECT_LT(mid, 160u) << row;
        EXPECT_LT(img.At(x0 + 12, row) & 0xFF, mid) << row;
        EXPECT_GT(img.At(x0 + 20, row) & 0xFF, mid) << row;
    }
}

TEST_F(SpriteQueueTest, SpritesWithoutATextureOrAViewAreSkipped)
{
    Texture* white = Solid(2, kWhite);
    Texture noView("none");
    Texture outside("outside");
    outside.srvIndex = 1024;
    // With a size set, the view index is what rules this texture out.
    outside.pixelWidth = outside.pixelHeight = 1;
    Image img = Frame([&] {
        // The three red records cover the whole frame, so drawing even one of them would spoil the
        // black background.
        app->QueueSprite(Sprite(nullptr, {0, 0, 64, 48}, kRed, 0.3f));
        app->QueueSprite(Sprite(&noView, {0, 0, 64, 48}, kRed, 0.2f));
        app->QueueSprite(Sprite(&outside, {0, 0, 64, 48}, kRed, 0.1f));
        app->QueueSprite(Sprite(white, {4, 4, 12, 12}, kGreen, 0.0f));
    });
    EXPECT_TRUE(Filled(img, {4, 4, 12, 12}, kGreen, kBlack));
}

TEST_F(SpriteQueueTest, ASpriteOfNoAlphaIsNotDrawnAndChangesNothing)
{
    Texture* white = Solid(2, kWhite);
    const uint64_t before = qvkgpu::RecordedDrawCount();
    Image img = Frame([&] { app->QueueSprite(Sprite(white, {0, 0, 64, 48}, Rgba(255, 0, 0, 0))); });
    EXPECT_EQ(qvkgpu::RecordedDrawCount(), before);
    // An empty rectangle holds no pixel, so the whole frame has to be black.
    EXPECT_TRUE(Filled(img, {0, 0, 0, 0}, kBlack, kBlack));
    // Between drawn sprites, in its depth place.
    img = Frame([&] {
        app->QueueSprite(Sprite(white, {8, 8, 40, 32}, kGreen, 0.5f));
        app->QueueSprite(Sprite(white, {0, 0, 64, 48}, Rgba(255, 0, 0, 0), 0.25f));
        app->QueueSprite(Sprite(white, {44, 4, 60, 20}, kBlue, 0.0f));
    });
    EXPECT_TRUE(Filled(img, {8, 8, 40, 32}, kGreen, kBlack, {0, 0, 42, 48}));
    EXPECT_TRUE(Filled(img, {44, 4, 60, 20}, kBlue, kBlack, {42, 0, 64, 48}));
}

TEST_F(SpriteQueueTest, TheFontAtlasIsUploadedBeforeItsGlyphsAreDrawn)
{
    app->fontAtlas = new FontAtlas(SDL_PIXELFORMAT_ABGR8888, 8, 8);
    ASSERT_NE(app->fontAtlas->texture, nullptr);
    ASSERT_GE(app->fontAtlas->texture->srvIndex, 0);
    // This changes only the surface in main memory; the flag below tells the frame that the
    // texture is behind.
    SDL_FillRect(app->fontAtlas->surface, nullptr, SDL_MapRGBA(app->fontAtlas->surface->format, 0, 255, 0, 255));
    app->fontAtlas->dirty = 1;

    Frame([] {});
    EXPECT_EQ(app->fontAtlas->dirty, 1) << "an empty queue uploads nothing";

    // The white tint leaves the atlas colour as it is, so green shows that the upload came before
    // the draw in this same frame.
    Image img = Frame([&] { app->QueueSprite(Sprite(app->fontAtlas->texture, {20, 20, 28, 28}, kWhite)); });
    EXPECT_EQ(app->fontAtlas->dirty, 0);
    EXPECT_TRUE(Filled(img, {20, 20, 28, 28}, kGreen, kBlack));
}

} // namespace
