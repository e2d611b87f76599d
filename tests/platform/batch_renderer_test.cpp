// The batch renderer of translucent primitives in whole frames: its lists,
// capacities, the two blend kinds, the depth test without depth writes and
// the per-triangle draws.
#include "render_fixture.h"

#include "d3d12/diagnostics.h"

using namespace gpu_test;

namespace {

struct Colour {
    float r, g, b, a;
};

GpuVertex Vertex(float x, float y, float z, Colour c, uint32_t slot)
{
    GpuVertex v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.position[3] = 1.0f;
    v.colour[0] = c.r;
    v.colour[1] = c.g;
    v.colour[2] = c.b;
    v.colour[3] = c.a;
    // Varying texture coordinates: the CPU driver's anisotropic sampling
    // answers black where they do not change across a primitive.
    v.uv[0] = x;
    v.uv[1] = y;
    v.textureIndex = slot;
    return v;
}

const uint32_t kQuadIndices[6] = {0, 1, 2, 1, 3, 2};

class BatchRendererTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        Solid(3, Rgba(255, 255, 255, 255));
        batch = app->batchRenderer.get();
        ASSERT_NE(batch, nullptr);
        ASSERT_NE(batch->additivePipeline, nullptr);
        ASSERT_NE(batch->blendedPipeline, nullptr);
    }

    // A clip-space rectangle (x0, y0 top left) as the primitive renderer
    // hands a quad over.
    void Quad(int32_t kind, float x0, float y0, float x1, float y1, float z, Colour c)
    {
        GpuVertex v[4] = {Vertex(x0, y0, z, c, 3), Vertex(x1, y0, z, c, 3), Vertex(x0, y1, z, c, 3),
                          Vertex(x1, y1, z, c, 3)};
        batch->Append(kind, v, 4, kQuadIndices, 6);
    }

    // The pixel under a clip-space point.
    static uint32_t At(const Image& img, float x, float y)
    {
        UINT px = UINT((x + 1.0f) * 0.5f * float(kWidth));
        UINT py = UINT((1.0f - y) * 0.5f * float(kHeight));
        return img.At(std::min(px, kWidth - 1), std::min(py, kHeight - 1));
    }

    BatchRenderer* batch = nullptr;
};

TEST_F(BatchRendererTest, AppendRebasesIndicesKeepsToItsCapacityAndIgnoresOtherKinds)
{
    GpuVertex tri[3] = {};
    const uint32_t triIndices[3] = {0, 1, 2};
    batch->Append(1, tri, 3, triIndices, 3);
    Quad(1, 0, 0, 1, 1, 0, {1, 1, 1, 1});
    EXPECT_EQ(batch->additiveVertices.size(), 7u);
    EXPECT_EQ(batch->additiveIndices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 4, 6, 5}));
    Quad(0, 0, 0, 1, 1, 0, {1, 1, 1, 1});
    Quad(3, 0, 0, 1, 1, 0, {1, 1, 1, 1});
    EXPECT_EQ(batch->additiveVertices.size(), 7u);
    EXPECT_TRUE(batch->blendedVertices.empty());

    // Filling the vertices: the primitive that does not fit is dropped whole.
    batch->additiveVertices.clear();
    batch->additiveIndices.clear();
    for (int i = 0; i < 3001; ++i)
        batch->Append(1, tri, 3, triIndices, 3);
    EXPECT_EQ(batch->additiveVertices.size(), 9000u);
    EXPECT_EQ(batch->additiveIndices.size(), 9000u);
    // Filling the indices of the other kind.
    const uint32_t nine[9] = {0, 1, 2, 2, 1, 0, 0, 2, 1};
    for (int i = 0; i < 2001; ++i)
        batch->Append(2, tri, 3, nine, 9);
    EXPECT_EQ(batch->blendedIndices.size(), 18000u);
    EXPECT_EQ(batch->blendedVertices.size(), 6000u);
    EXPECT_EQ(batch->blendedIndices.back(), 5998u);
    // An index past the primitive's own vertices is refused.
    batch->blendedVertices.clear();
    batch->blendedIndices.clear();
    const uint32_t bad[3] = {0, 1, 3};
    batch->Append(2, tri, 3, bad, 3);
    EXPECT_TRUE(batch->blendedIndices.empty());

    // A full frame draws and empties both lists.
    Frame([] {});
    EXPECT_TRUE(batch->additiveVertices.empty());
    EXPECT_TRUE(batch->additiveIndices.empty());
}

TEST_F(BatchRendererTest, AdditiveSumsAndAlphaBlendingMixesByAlpha)
{
    uint64_t before = qvkgpu::RecordedDrawCount();
    Image img = Frame([&] {
        Quad(1, -1.0f, 1.0f, 0.0f, -1.0f, 0.5f, {0.0f, 0.5f, 0.0f, 1.0f});
        Quad(1, -1.0f, 1.0f, 0.0f, -1.0f, 0.5f, {0.5f, 0.0f, 0.0f, 1.0f});
        Quad(2, 0.0f, 1.0f, 1.0f, -1.0f, 0.5f, {0.0f, 0.0f, 1.0f, 1.0f});
        Quad(2, 0.0f, 1.0f, 1.0f, -1.0f, 0.5f, {1.0f, 0.0f, 0.0f, 0.5f});
    });
    EXPECT_EQ(qvkgpu::RecordedDrawCount() - before, 2u); // one draw per kind
    EXPECT_TRUE(Near(At(img, -0.5f, 0.0f), Rgba(128, 128, 0, 255)));
    EXPECT_TRUE(Near(At(img, 0.5f, 0.0f), Rgba(128, 0, 128, 191)));

    // Only blended primitives: nothing is drawn with the additive pipeline.
    before = qvkgpu::RecordedDrawCount();
    img = Frame([&] { Quad(2, -1.0f, 1.0f, 1.0f, -1.0f, 0.5f, {1.0f, 1.0f, 1.0f, 0.5f}); });
    EXPECT_EQ(qvkgpu::RecordedDrawCount() - before, 1u);
    EXPECT_TRUE(Near(At(img, 0.0f, 0.0f), Rgba(128, 128, 128, 191)));
}

TEST_F(BatchRendererTest, TestsDepthButDoesNotWriteIt)
{
    Image img = Frame([&] {
        // An opaque primitive nearer than the batch on the left half.
        app->quadCount = 1;
        const float xs[4] = {-1.0f, 0.0f, -1.0f, 0.0f}, ys[4] = {1.0f, 1.0f, -1.0f, -1.0f};
        for (int i = 0; i < 4; ++i) {
            app->quadVertices[i] = Vertex(xs[i], ys[i], 0.3f, {1, 1, 1, 1}, 3);
            app->quadIndices[i] = uint32_t(i);
        }
        Quad(2, -1.0f, 1.0f, 1.0f, -1.0f, 0.5f, {1.0f, 0.0f, 0.0f, 1.0f});
        // Behind the red one, drawn after it: seen, since the red one left
        // the depth buffer alone.
        Quad(2, -1.0f, 1.0f, 1.0f, -1.0f, 0.7f, {0.0f, 1.0f, 0.0f, 1.0f});
    });
    EXPECT_TRUE(Near(At(img, -0.5f, 0.0f), Rgba(255, 255, 255, 255)));
    EXPECT_TRUE(Near(At(img, 0.5f, 0.0f), Rgba(0, 255, 0, 255)));
}

TEST_F(BatchRendererTest, ThePerTriangleFlagDrawsEveryTriangleOnItsOwn)
{
    for (UINT flag : {0u, 1u}) {
        rec->amdFlag = flag;
        uint64_t before = qvkgpu::RecordedDrawCount();
        Image img = Frame([&] {
            Quad(1, -1.0f, 1.0f, 0.0f, 0.0f, 0.5f, {0.0f, 0.0f, 1.0f, 1.0f});
            Quad(1, 0.0f, 0.0f, 1.0f, -1.0f, 0.5f, {0.0f, 0.0f, 1.0f, 1.0f});
        });
        EXPECT_EQ(qvkgpu::RecordedDrawCount() - before, flag ? 4u : 1u);
        EXPECT_TRUE(Near(At(img, -0.5f, 0.5f), Rgba(0, 0, 255, 255))) << flag;
        EXPECT_TRUE(Near(At(img, 0.5f, -0.5f), Rgba(0, 0, 255, 255))) << flag;
        EXPECT_TRUE(Near(At(img, 0.5f, 0.5f), Rgba(0, 0, 0, 255))) << flag;
    }
}

// Each frame sends up only its own primitives: a frame after a fuller one
// shows nothing of it, and the upload past this frame's vertices and indices
// is left as it was, not cleared and copied again.
TEST_F(BatchRendererTest, AFrameSendsUpOnlyItsOwnPrimitives)
{
    Image full = Frame([&] {
        for (int i = 0; i < 50; ++i)
            Quad(2, -1.0f, 1.0f, 1.0f, -1.0f, 0.5f, {1.0f, 0.0f, 0.0f, 1.0f});
    });
    EXPECT_TRUE(Near(At(full, 0.5f, 0.0f), Rgba(255, 0, 0, 255)));
    Image one = Frame([&] { Quad(2, -1.0f, 1.0f, 0.0f, -1.0f, 0.5f, {0.0f, 0.0f, 1.0f, 1.0f}); });
    EXPECT_TRUE(Near(At(one, -0.5f, 0.0f), Rgba(0, 0, 255, 255)));
    EXPECT_TRUE(Near(At(one, 0.5f, 0.0f), Rgba(0, 0, 0, 255)));

    void* vp = nullptr;
    void* ip = nullptr;
    ASSERT_TRUE(SUCCEEDED(batch->uploadBuffers[2]->Map(0, nullptr, &vp)));
    ASSERT_TRUE(SUCCEEDED(batch->uploadBuffers[3]->Map(0, nullptr, &ip)));
    const GpuVertex* v = static_cast<const GpuVertex*>(vp);
    const uint32_t* idx = static_cast<const uint32_t*>(ip);
    EXPECT_EQ(v[0].colour[2], 1.0f);   // this frame's quad
    EXPECT_EQ(v[4].colour[0], 1.0f);   // the last frame's second quad, untouched
    EXPECT_EQ(idx[6], 4u);             // and its indices
    batch->uploadBuffers[2]->Unmap(0, nullptr);
    batch->uploadBuffers[3]->Unmap(0, nullptr);
}

} // namespace
