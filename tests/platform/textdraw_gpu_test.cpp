// 3D text through the glyph atlas and the 2D overlay layer's helpers.
#include "draw_fixture.h"

#include "d3d/textdraw.h"

#include <algorithm>

namespace {

using namespace draw_test;

using TextDrawTest = DrawTest;

// Width and height of each glyph quad in a batch list (view space projected).
std::vector<std::pair<float, float>> QuadSizes(const std::vector<GpuVertex>& v)
{
    // Relies on four vertices a glyph: vertex 1 lies to the right of vertex 0 and vertex 2 below
    // it, so both differences are positive for a quad that is not mirrored.
    std::vector<std::pair<float, float>> sizes;
    // Adding 3 to i avoids subtracting from an unsigned size, which would wrap round for a list of
    // fewer than three vertices.
    for (size_t i = 0; i + 3 < v.size(); i += 4)
        sizes.push_back({v[i + 1].position[0] - v[i].position[0], v[i].position[1] - v[i + 2].position[1]});
    return sizes;
}

TEST_F(TextDrawTest, ThreeDTextScalesTheSizeFiftyGlyphs)
{
    InstallAtlas();
    BatchRenderer& batch = *app->batchRenderer;
    host_DrawTextAt(u"Hi", -2.0f, -1.0f, 400.0f, 0, 50, 0xFF00FF00u);
    const auto at50 = QuadSizes(batch.additiveVertices);
    ASSERT_EQ(at50.size(), 2u);
    // The glyph atlas is additive; uvs are the atlas rectangle over its size.
    const GpuVertex& first = batch.additiveVertices[0];
    EXPECT_EQ(first.textureIndex, (uint32_t)app->fontAtlas->texture->srvIndex);
    EXPECT_FLOAT_EQ(first.colour[1], 1.0f);
    EXPECT_GT(batch.additiveVertices[1].uv[0], first.uv[0]);
    // Vertex 3 is the corner opposite vertex 0; a coordinate above 1 would mean texels not divided
    // by the atlas size.
    EXPECT_LE(batch.additiveVertices[3].uv[1], 1.0f);

    // Drawing appends to the list, so without this the old quads would be measured again.
    batch.additiveVertices.clear();
    host_DrawTextAt(u"Hi", -2.0f, -1.0f, 400.0f, 0, 100, 0xFF00FF00u);
    const auto at100 = QuadSizes(batch.additiveVertices);
    ASSERT_EQ(at100.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_GT(at50[i].first, 0.0f);
        EXPECT_NEAR(at100[i].first, 2.0f * at50[i].first, 1e-5) << i;
        EXPECT_NEAR(at100[i].second, 2.0f * at50[i].second, 1e-5) << i;
    }
    // No rectangle text escapes in 3D text: '<A>' is three glyphs.
    batch.additiveVertices.clear();
    host_DrawTextAt(u"<A>", 0.0f, 0.0f, 400.0f, 0, 50, 0xFFFFFFFFu);
    EXPECT_EQ(batch.additiveVertices.size(), 12u);
}

TEST_F(TextDrawTest, RectangleTextLightsPixelsOnlyWhereItsGlyphsGo)
{
    InstallAtlas();
    BeginFrame();
    // The rectangle's right and bottom are not used.
    host_DrawTextInRect(u"Hello, world", ScreenRect{100, 80, 101, 81}, 0, 32, 0xFFFFFFFFu);
    // One sprite for each of the 12 characters, the comma and the space included.
    ASSERT_EQ(app->spriteQueue.size(), 12u);
    // Starts inside out, with each edge beyond any real coordinate, so the first sprite replaces
    // all four.
    ScreenRect box{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (const SpriteRecord& s : app->spriteQueue) {
        box.left = std::min(box.left, s.destination.left);
        box.top = std::min(box.top, s.destination.top);
        box.right = std::max(box.right, s.destination.right);
        box.bottom = std::max(box.bottom, s.destination.bottom);
    }
    EXPECT_GE(box.left, 100);
    EXPECT_GE(box.top, 80);
    EXPECT_GT(box.right, 200);
    std::vector<Rgba> frame = EndFrame();
    int inside = 0, outside = 0;
    for (UINT y = 0; y < kHeight; ++y)
        for (UINT x = 0; x < kWidth; ++x) {
            if (Pixel(frame, x, y).g < 64)
                continue;
            // The casts keep the comparison signed, since an unsigned one would turn a negative
            // edge into a huge number. Right and bottom are exclusive.
            const bool in = (int32_t)x >= box.left && (int32_t)x < box.right && (int32_t)y >= box.top &&
                            (int32_t)y < box.bottom;
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
}

TEST_F(TextDrawTest, OverlayClipRectangleAndSurfaces)
{
    // The renderer draws straight into this surface's memory, so the test can read the pixels; the
    // surface must be freed after the renderer.
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(target, nullptr);
    rec->sdlRenderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(rec->sdlRenderer, nullptr);

    EXPECT_EQ(host_SetClipRect(2, 3, 10, 11), 0);
    SDL_Rect clip{};
    SDL_RenderGetClipRect(rec->sdlRenderer, &clip);
    EXPECT_EQ(clip.x, 2);
    EXPECT_EQ(clip.h, 11);
    EXPECT_EQ(host_ResetClipRect(), 0);
    EXPECT_FALSE(SDL_RenderIsClipEnabled(rec->sdlRenderer));

    // A surface copied into its rectangle, then freed by the call.
    SDL_Surface* red = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(red, nullptr);
    SDL_FillRect(red, nullptr, SDL_MapRGBA(red->format, 255, 0, 0, 255));
    host_DrawSurface(8, 8, 8, 8, red);
    // SDL queues render commands, so they have to be carried out before the pixels are read.
    SDL_RenderFlush(rec->sdlRenderer);
    const uint32_t* px = static_cast<const uint32_t*>(target->pixels);
    const int pitch = target->pitch / 4;
    // Red is the low byte in this format, so 0xFF0000FF is opaque red. The 4x4 surface is
    // stretched over 8 to 15 both ways, which holds pixel 10 but not pixel 20.
    EXPECT_EQ(px[10 * pitch + 10], 0xFF0000FFu);
    EXPECT_EQ(px[20 * pitch + 20] & 0xFFu, 0u);

    host_SetLanguageChanged();
    EXPECT_EQ(host_LanguageChanged, 1);
    host_AckLanguageChanged();
    EXPECT_EQ(host_LanguageChanged, 0);

    SDL_DestroyRenderer(rec->sdlRenderer);
    rec->sdlRenderer = nullptr;
    SDL_FreeSurface(target);
}

} // namespace
