// 3D text through the glyph atlas and the 2D overlay layer's helpers.
#include "render_fixture.h"

#include "d3d/textdraw.h"

#include <algorithm>

namespace {

using namespace render_test;

using TextDrawTest = RenderTest;

// Width and height of each glyph quad in a batch list (view space projected).
std::vector<std::pair<float, float>> QuadSizes(const std::vector<GpuVertex>& v)
{
    std::vector<std::pair<float, float>> sizes;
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
    EXPECT_LE(batch.additiveVertices[3].uv[1], 1.0f);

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

TEST_F(TextDrawTest, OverlayClipRectangleAndSurfaces)
{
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
    SDL_RenderFlush(rec->sdlRenderer);
    const uint32_t* px = static_cast<const uint32_t*>(target->pixels);
    const int pitch = target->pitch / 4;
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
