// The pipelines and the frame, rendered offscreen on the CPU driver and read
// back: the clear, the main pipeline's placement, colour and texture slot,
// depth writes of the level pipelines, the fixed draw order, section
// visibility, the display-mode change, the removed-device recovery, and the
// same pixels from cold and warm shader and pipeline caches.
#include "d3d/d3dapp.h"

#include "app_fixture.h"

#include "cache/cache.h"
#include "d3d/levelmesh.h"
#include "d3d12/diagnostics.h"
#include "d3d12/pipelinecache.h"
#include "dxc/dxc.h"
#include "dxc/shadercache.h"
#include "game.h"
#include "host/texture2d.h"
#include "support/images.h"
#include "steam/steam_api.h"
#include "support/tempdir.h"
#include "world.h"

#include <directx/d3dx12.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr UINT kWidth = 64;
constexpr UINT kHeight = 48;

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
std::ostream& operator<<(std::ostream& os, const Rgba& c)
{
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kYellow{255, 255, 0, 255};
constexpr Rgba kMagenta{255, 0, 255, 255};
constexpr Rgba kCyan{0, 255, 255, 255};

GpuVertex Vertex(float x, float y, float z, Rgba c, uint32_t slot)
{
    GpuVertex v = {};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.position[3] = 1.0f;
    v.colour[0] = c.r / 255.0f;
    v.colour[1] = c.g / 255.0f;
    v.colour[2] = c.b / 255.0f;
    v.colour[3] = c.a / 255.0f;
    v.uv[0] = x;
    v.uv[1] = y;
    v.textureIndex = slot;
    return v;
}

// A clip-space rectangle as a level-mesh part of two triangles.
struct Band {
    float x0, x1, y0, y1, z;
    Rgba colour;
};

LevelMeshPart Part(const Band& b)
{
    LevelMeshPart p;
    const float xs[6] = {b.x0, b.x1, b.x0, b.x1, b.x1, b.x0};
    const float ys[6] = {b.y0, b.y0, b.y1, b.y0, b.y1, b.y1};
    for (int i = 0; i < 6; i++) {
        p.indices.push_back((uint16_t)i);
        p.vertices.push_back(Vertex(xs[i], ys[i], b.z, b.colour, 0));
    }
    return p;
}

class FrameTest : public gpu_test::AppTest<CD3DApplication> {
protected:
    void SetUp() override
    {
        StartApp("frame", kWidth, kHeight, 0);
        if (HasFatalFailure())
            return;
        for (int32_t& f : WorldSections)
            f = 1;
        world_CurrentView = &view;
        app->viewMatrix = d3d_Identity();
        app->projectionMatrix = d3d_Identity();
        for (int i = 0; i < 4; i++)
            app->sceneConstants.meshScale[i] = 1.0f;
        MakeTexture(0, kWhite);
    }

    void TearDown() override
    {
        world_CurrentView = nullptr;
        host_DisplayModeRequest = {};
        if (!app)
            return;
        app->WaitForGpu();
        DeleteLevelMeshes();
        textures.clear();
        EndApp();
    }

    // A fresh device, for cases that each need their own.
    void Restart()
    {
        TearDown();
        SetUp();
    }

    // A 1 x 1 texture of one colour in a slot of the shader-resource heap.
    void MakeTexture(UINT slot, Rgba c)
    {
        ID3D12Device* device = rec->device;
        CD3DX12_HEAP_PROPERTIES defaultHeap(D3D12_HEAP_TYPE_DEFAULT);
        CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1, 1, 1);
        gpu_test::ComPtr<ID3D12Resource> tex;
        ASSERT_EQ(device->CreateCommittedResource(&defaultHeap, D3D12_HEAP_FLAG_NONE, &desc,
                                                  D3D12_RESOURCE_STATE_COPY_DEST, nullptr,
                                                  IID_PPV_ARGS(&tex)),
                  S_OK);
        textures.push_back(tex);
        gpu_test::ComPtr<ID3D12Resource> upload =
            gpu_test::Buffer(device, D3D12_HEAP_TYPE_UPLOAD, GetRequiredIntermediateSize(tex.Get(), 0, 1),
                             D3D12_RESOURCE_STATE_GENERIC_READ);
        ASSERT_NE(upload, nullptr);
        D3D12_SUBRESOURCE_DATA data = {&c, 4, 4};
        RunCommands([&](ID3D12GraphicsCommandList* cl) {
            UpdateSubresources(cl, tex.Get(), upload.Get(), 0, 0, 1, &data);
            CD3DX12_RESOURCE_BARRIER b = CD3DX12_RESOURCE_BARRIER::Transition(
                tex.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
            cl->ResourceBarrier(1, &b);
        });
        D3D12_CPU_DESCRIPTOR_HANDLE h = rec->srvHeap->GetCPUDescriptorHandleForHeapStart();
        h.ptr += (SIZE_T)slot * device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        device->CreateShaderResourceView(tex.Get(), nullptr, h);
    }

    // The pixels of a back buffer (in the present state between frames).
    std::vector<Rgba> ReadBack(UINT index) { return ReadPresentedAs<Rgba>(index); }

    // The pixel under a clip-space point of the frame just presented.
    // A 4 x 4 picture of one colour, "pic<k>.png" in the folder, loaded.
    Texture* Picture(const TempDir& dir, int k, const Rgba& colour)
    {
        TestImage img(4, 4);
        for (int i = 0; i < 16; i++)
            std::memcpy(&img.rgba[4 * (size_t)i], &colour, 4);
        const std::string path = dir.path() + "pic" + std::to_string(k) + ".png";
        EXPECT_TRUE(WritePng(path, img));
        return texture_LoadFile(path.c_str(), 0, 0, rec);
    }

    Rgba At(const std::vector<Rgba>& pixels, float x, float y) const
    {
        UINT px = (UINT)((x + 1.0f) * 0.5f * kWidth);
        UINT py = (UINT)((1.0f - y) * 0.5f * kHeight);
        return pixels[std::min(py, kHeight - 1) * kWidth + std::min(px, kWidth - 1)];
    }

    // One whole frame; answers its pixels.
    std::vector<Rgba> Frame(HRESULT* result = nullptr)
    {
        EXPECT_EQ(app->PumpMessages(), S_OK);
        UINT shown = rec->frameIndex;
        HRESULT hr = app->RenderFrame();
        if (result)
            *result = hr;
        else
            EXPECT_EQ(hr, S_OK);
        return ReadBack(shown);
    }

    void AddTriangle(GpuVertex a, GpuVertex b, GpuVertex c)
    {
        int32_t n = app->triangleCount++;
        app->triangleVertices[3 * n] = a;
        app->triangleVertices[3 * n + 1] = b;
        app->triangleVertices[3 * n + 2] = c;
        for (int i = 0; i < 3; i++)
            app->triangleIndices[3 * n + i] = 3 * n + i;
    }

    // A quad of the immediate arrays over a clip-space rectangle (strip order).
    void AddQuad(const Band& b, uint32_t slot)
    {
        int32_t n = app->quadCount++;
        app->quadVertices[4 * n] = Vertex(b.x0, b.y0, b.z, b.colour, slot);
        app->quadVertices[4 * n + 1] = Vertex(b.x1, b.y0, b.z, b.colour, slot);
        app->quadVertices[4 * n + 2] = Vertex(b.x0, b.y1, b.z, b.colour, slot);
        app->quadVertices[4 * n + 3] = Vertex(b.x1, b.y1, b.z, b.colour, slot);
        for (int i = 0; i < 4; i++)
            app->quadIndices[4 * n + i] = 4 * n + i;
    }

    // Level meshes, one per band, and the level buffers holding all of them
    // in list order.
    void SetLevel(const std::vector<std::vector<Band>>& opaque, const std::vector<Band>& transparent,
                  const std::vector<Band>& glass, const std::vector<const char*>& names = {})
    {
        std::vector<GpuVertex> vertices;
        std::vector<uint16_t> indices;
        size_t named = 0;
        auto add = [&](std::vector<LevelMeshRecord*>& list, const std::vector<Band>& parts) {
            auto* m = new LevelMeshRecord();
            m->nodeName = named < names.size() ? names[named] : "mesh";
            named++;
            for (const Band& b : parts) {
                m->parts.push_back(Part(b));
                vertices.insert(vertices.end(), m->parts.back().vertices.begin(), m->parts.back().vertices.end());
                indices.insert(indices.end(), m->parts.back().indices.begin(), m->parts.back().indices.end());
            }
            list.push_back(m);
        };
        for (const auto& mesh : opaque)
            add(app->opaqueMeshes, mesh);
        for (const Band& b : transparent)
            add(app->transparentMeshes, {b});
        for (const Band& b : glass)
            add(app->glassMeshes, {b});

        rec->levelVertexBuffer = Upload(vertices.data(), vertices.size() * sizeof(GpuVertex));
        rec->levelIndexBuffer = Upload(indices.data(), indices.size() * sizeof(uint16_t));
        ASSERT_NE(rec->levelVertexBuffer, nullptr);
        ASSERT_NE(rec->levelIndexBuffer, nullptr);
        rec->levelVertexBufferView = {rec->levelVertexBuffer->GetGPUVirtualAddress(),
                                      (UINT)(vertices.size() * sizeof(GpuVertex)), sizeof(GpuVertex)};
        rec->levelIndexBufferView = {rec->levelIndexBuffer->GetGPUVirtualAddress(),
                                     (UINT)(indices.size() * sizeof(uint16_t)), DXGI_FORMAT_R16_UINT};
    }

    ID3D12Resource* Upload(const void* data, size_t size)
    {
        CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_UPLOAD);
        CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Buffer(std::max<size_t>(size, 4));
        ID3D12Resource* r = nullptr;
        EXPECT_EQ(rec->device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc,
                                                       D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
                                                       IID_PPV_ARGS(&r)),
                  S_OK);
        if (!r)
            return nullptr;
        void* p = nullptr;
        EXPECT_EQ(r->Map(0, nullptr, &p), S_OK);
        std::memcpy(p, data, size);
        r->Unmap(0, nullptr);
        return r;
    }

    TransformMatrix view = {};
    std::vector<gpu_test::ComPtr<ID3D12Resource>> textures;
};

TEST_F(FrameTest, AClearedFrameIsOpaqueBlackAndMakesNoPrimitiveBuffers)
{
    for (int frame = 0; frame < 3; frame++) {
        std::vector<Rgba> pixels = Frame();
        ASSERT_EQ(pixels.size(), (size_t)kWidth * kHeight);
        for (const Rgba& p : pixels)
            ASSERT_EQ(p, kBlack);
    }
    EXPECT_EQ(rec->immediateVertexBuffer, nullptr);
    EXPECT_EQ(rec->immediateUploadIndexBuffer, nullptr);
}

TEST_F(FrameTest, AFrameOpenedAgainDropsTheFirstOpeningsTransitions)
{
    // The second opening closes the first one's list without running it
    // (as a movie's end and the next game frame do): the back buffer's
    // transition must start from the state the GPU left, which the
    // validation layers check when they are on.
    const uint32_t errors = qvkgpu::ValidationErrorCount();
    ASSERT_EQ(app->PumpMessages(), S_OK);
    std::vector<Rgba> pixels = Frame();
    EXPECT_EQ(At(pixels, 0.0f, 0.0f), kBlack);
    EXPECT_EQ(qvkgpu::ValidationErrorCount(), errors);
}

TEST_F(FrameTest, MainPipelinePlacesColoursAndTexturesTriangles)
{
    MakeTexture(3, kWhite);
    MakeTexture(5, kBlue);
    // Left half: red through white slot 3; right half: white through blue slot 5.
    AddTriangle(Vertex(-1, -1, 0.5f, kRed, 3), Vertex(-1, 1, 0.5f, kRed, 3), Vertex(0, -1, 0.5f, kRed, 3));
    AddTriangle(Vertex(0, 1, 0.5f, kWhite, 5), Vertex(1, 1, 0.5f, kWhite, 5), Vertex(1, -1, 0.5f, kWhite, 5));
    std::vector<Rgba> pixels = Frame();
    EXPECT_EQ(At(pixels, -0.9f, -0.5f), kRed);   // lower left, inside the first triangle
    EXPECT_EQ(At(pixels, -0.1f, 0.9f), kBlack);  // upper middle-left, outside it
    EXPECT_EQ(At(pixels, 0.9f, 0.5f), kBlue);    // upper right, inside the second
    EXPECT_EQ(At(pixels, 0.1f, -0.9f), kBlack);  // lower middle-right, outside it
    EXPECT_EQ(app->triangleCount, 0);
    EXPECT_NE(rec->immediateVertexBuffer, nullptr);

    // The arrays were emptied: the next frame is black again.
    std::vector<Rgba> next = Frame();
    EXPECT_EQ(At(next, -0.9f, -0.5f), kBlack);
}

// The immediate-mode buffers are made in the first frame with primitives and
// kept; every frame uploads and draws its own quads and triangles only, more
// or fewer than the frame before, with no trace of what that one drew.
TEST_F(FrameTest, TheKeptImmediateBuffersDrawOnlyEachFramesOwnPrimitives)
{
    const uint32_t errors = qvkgpu::ValidationErrorCount();
    // Four columns across the frame; a triangle fills its column's lower left.
    auto column = [](int k, Rgba c) { return Band{-1.0f + 0.5f * k, -0.5f + 0.5f * k, -1, 1, 0.5f, c}; };
    auto triangle = [&](const Band& b) {
        AddTriangle(Vertex(b.x0, b.y0, b.z, b.colour, 0), Vertex(b.x0, b.y1, b.z, b.colour, 0),
                    Vertex(b.x1, b.y0, b.z, b.colour, 0));
    };
    struct Step {
        std::vector<Band> quads, triangles;
        Rgba seen[4]; // near the lower left of each column
    };
    const Step steps[] = {
        {{column(0, kRed), column(1, kGreen)}, {column(2, kBlue), column(3, kWhite)}, {kRed, kGreen, kBlue, kWhite}},
        {{column(3, kGreen)}, {column(0, kBlue)}, {kBlue, kBlack, kBlack, kGreen}},
        {{}, {column(2, kRed)}, {kBlack, kBlack, kRed, kBlack}},
        {{column(1, kBlue)}, {}, {kBlack, kBlue, kBlack, kBlack}},
    };
    ID3D12Resource* kept[2] = {};
    for (size_t n = 0; n < std::size(steps); ++n) {
        SCOPED_TRACE(n);
        for (const Band& b : steps[n].quads)
            AddQuad(b, 0);
        for (const Band& b : steps[n].triangles)
            triangle(b);
        std::vector<Rgba> pixels = Frame();
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(At(pixels, -0.95f + 0.5f * k, -0.9f), steps[n].seen[k]) << "column " << k;
        if (n == 0) {
            kept[0] = rec->immediateVertexBuffer;
            kept[1] = rec->immediateUploadVertexBuffer;
            ASSERT_NE(kept[0], nullptr);
        }
        EXPECT_EQ(rec->immediateVertexBuffer, kept[0]);
        EXPECT_EQ(rec->immediateUploadVertexBuffer, kept[1]);
    }
    EXPECT_EQ(qvkgpu::ValidationErrorCount(), errors);
}

TEST_F(FrameTest, OneUvAtEveryCornerStillSamplesTheTexture)
{
    // Solid-colour primitives give every corner the same uv; the sampled
    // texel must still tint them.
    MakeTexture(4, kGreen);
    GpuVertex a = Vertex(-1, -1, 0.5f, kWhite, 4), b = Vertex(-1, 1, 0.5f, kWhite, 4), c = Vertex(1, -1, 0.5f, kWhite, 4);
    for (GpuVertex* v : {&a, &b, &c}) {
        v->uv[0] = 0.25f;
        v->uv[1] = 0.25f;
    }
    AddTriangle(a, b, c);
    std::vector<Rgba> pixels = Frame();
    EXPECT_EQ(At(pixels, -0.8f, -0.8f), kGreen);
}

TEST_F(FrameTest, TransparentLevelMeshesWriteDepthAndGlassDoesNot)
{
    // Two meshes of one list: a near band on the left, then a farther one
    // over everything. Where the near one wrote depth, the far one fails.
    const Band nearLeft{-1, 0, -1, 1, 0.3f, kRed};
    const Band farAll{-1, 1, -1, 1, 0.6f, kGreen};
    const Band backdrop{-1, 1, -1, 1, 0.9f, kBlue};
    struct Case {
        const char* name;
        bool glass;
        Rgba left;
    };
    for (const Case& c : {Case{"transparent", false, kRed}, Case{"glass", true, kGreen}}) {
        SCOPED_TRACE(c.name);
        Restart();
        if (c.glass)
            SetLevel({{backdrop}}, {}, {nearLeft, farAll});
        else
            SetLevel({{backdrop}}, {nearLeft, farAll}, {});
        std::vector<Rgba> pixels = Frame();
        EXPECT_EQ(At(pixels, -0.5f, 0), c.left);
        EXPECT_EQ(At(pixels, 0.5f, 0), kGreen);
    }
}

TEST_F(FrameTest, DrawsFollowTheFixedOrder)
{
    // Equal depth everywhere, so each later draw covers the earlier ones
    // where they overlap: opaque level, quads, triangles, transparent level,
    // the batch renderer's translucent primitives, glass.
    SetLevel({{{-1, 1, -1, 1, 0.5f, kBlue}}}, {{-0.2f, 1, -1, 1, 0.5f, kYellow}},
             {{0.2f, 1, -1, 1, 0.5f, kMagenta}});
    AddQuad({-0.6f, 1, -1, 1, 0.5f, kRed}, 0);
    // Covers x >= -0.4 over the whole height.
    AddTriangle(Vertex(-0.4f, -1, 0.5f, kGreen, 0), Vertex(-0.4f, 3, 0.5f, kGreen, 0),
                Vertex(3.6f, -1, 0.5f, kGreen, 0));
    // Covers x >= 0.1, blended at full alpha.
    const GpuVertex batch[3] = {Vertex(0.1f, -1, 0.5f, kCyan, 0), Vertex(0.1f, 3, 0.5f, kCyan, 0),
                                Vertex(4.1f, -1, 0.5f, kCyan, 0)};
    const uint32_t batchIndices[3] = {0, 1, 2};
    app->batchRenderer->Append(kBatchBlended, batch, 3, batchIndices, 3);
    // The frame's uploads come before its first draw and its clears open
    // the pass, so everything draws in one rendering pass.
    const uint64_t passes = qvkgpu::RenderingPassCount();
    std::vector<Rgba> pixels = Frame();
    EXPECT_EQ(qvkgpu::RenderingPassCount() - passes, 1u);
    for (float y : {-0.8f, 0.0f, 0.8f}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(At(pixels, -0.8f, y), kBlue);
        EXPECT_EQ(At(pixels, -0.5f, y), kRed);
        EXPECT_EQ(At(pixels, -0.3f, y), kGreen);
        EXPECT_EQ(At(pixels, 0.0f, y), kYellow);
        EXPECT_EQ(At(pixels, 0.15f, y), kCyan);
        EXPECT_EQ(At(pixels, 0.6f, y), kMagenta);
    }
}

TEST_F(FrameTest, ConsecutiveTriangleDrawsRunAsOneVulkanDrawWithTheSamePixels)
{
    // Overlapping triangles of several textures and coverages, after
    // overlapping quads of their own colours and textures: joined or not,
    // every pixel is the same.
    MakeTexture(2, kYellow);
    MakeTexture(7, kCyan);
    auto fill = [&] {
        uint32_t seed = 7;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (float)(seed >> 8) / 16777216.0f * 2.0f - 1.0f;
        };
        const uint32_t slots[3] = {0, 2, 7};
        for (int q = 0; q < 24; q++) {
            const float x = next() * 0.8f, y = next() * 0.8f;
            const Rgba c{uint8_t(255 - 9 * q), uint8_t(30 * (q % 8)), uint8_t(11 * q), uint8_t(90 + 6 * q)};
            AddQuad({x - 0.3f, x + 0.3f, y - 0.25f, y + 0.25f, 0.5f, c}, slots[q % 3]);
        }
        for (int t = 0; t < 200; t++) {
            float x = next(), y = next();
            Rgba c{uint8_t(40 * (t % 7)), uint8_t(255 - t), uint8_t(t * 13), uint8_t(100 + t % 156)};
            uint32_t slot = slots[t % 3];
            AddTriangle(Vertex(x, y, 0.5f, c, slot), Vertex(x + 0.4f, y, 0.5f, c, slot),
                        Vertex(x, y + 0.4f, 0.5f, c, slot));
        }
    };
    uint64_t before = qvkgpu::VulkanDrawCount();
    qvkgpu::SetDrawMerging(false);
    fill();
    std::vector<Rgba> separate = Frame();
    qvkgpu::SetDrawMerging(true);
    uint64_t between = qvkgpu::VulkanDrawCount();
    fill();
    std::vector<Rgba> joined = Frame();
    uint64_t after = qvkgpu::VulkanDrawCount();
    EXPECT_EQ(between - before, 224u);
    // The quads' strips are one multi-draw, the triangles one list.
    EXPECT_EQ(after - between, 2u);
    EXPECT_TRUE(separate == joined);
    EXPECT_NE(At(joined, -0.7f, 0.0f), kBlack);
}

TEST_F(FrameTest, ASlotWithoutAViewDrawsBlack)
{
    // Slot 900 was never written; slot 5 held blue, then a null view.
    MakeTexture(5, kBlue);
    D3D12_CPU_DESCRIPTOR_HANDLE h = rec->srvHeap->GetCPUDescriptorHandleForHeapStart();
    h.ptr += 5 * (SIZE_T)rec->device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    rec->device->CreateShaderResourceView(nullptr, nullptr, h);
    AddQuad({-1, 1, -1, 1, 0.5f, kGreen}, 0);
    AddTriangle(Vertex(-1, -1, 0.5f, kWhite, 900), Vertex(-1, 1, 0.5f, kWhite, 900), Vertex(0, -1, 0.5f, kWhite, 900));
    AddTriangle(Vertex(0, 1, 0.5f, kWhite, 5), Vertex(1, 1, 0.5f, kWhite, 5), Vertex(1, -1, 0.5f, kWhite, 5));
    std::vector<Rgba> pixels = Frame();
    EXPECT_EQ(At(pixels, -0.9f, -0.5f), kBlack);
    EXPECT_EQ(At(pixels, 0.9f, 0.5f), kBlack);
    EXPECT_EQ(At(pixels, -0.1f, 0.9f), kGreen);
}

TEST_F(FrameTest, PicturesOfOneUploadBatchRunInOneSubmissionIntoTheirSlots)
{
    // Three pictures made inside an open frame under one batch: nothing is
    // submitted while they are made, exactly one submission when the batch
    // ends, and the frame then draws each picture from its own slot with the
    // bindings it opened with.
    TempDir dir;
    const Rgba colours[3] = {kRed, kGreen, kBlue};
    ASSERT_EQ(app->PumpMessages(), S_OK);
    const UINT shown = rec->frameIndex;
    std::vector<Texture*> made;
    const uint64_t before = qvkgpu::SubmissionCount();
    {
        TextureUploadBatch batch;
        for (int k = 0; k < 3; k++) {
            made.push_back(Picture(dir, k, colours[k]));
            ASSERT_NE(made.back(), nullptr);
        }
        EXPECT_EQ(qvkgpu::SubmissionCount(), before);
    }
    EXPECT_EQ(qvkgpu::SubmissionCount(), before + 1);
    EXPECT_NE(made[0]->srvIndex, made[1]->srvIndex);
    EXPECT_NE(made[1]->srvIndex, made[2]->srvIndex);
    EXPECT_NE(made[0]->srvIndex, made[2]->srvIndex);
    for (int k = 0; k < 3; k++) {
        const float x0 = -1.0f + (float)k * 2.0f / 3.0f;
        AddQuad({x0, x0 + 2.0f / 3.0f, -1, 1, 0.5f, kWhite}, (uint32_t)made[k]->srvIndex);
    }
    EXPECT_EQ(app->RenderFrame(), S_OK);
    std::vector<Rgba> pixels = ReadBack(shown);
    EXPECT_EQ(At(pixels, -0.7f, 0.0f), kRed);
    EXPECT_EQ(At(pixels, 0.0f, 0.0f), kGreen);
    EXPECT_EQ(At(pixels, 0.7f, 0.0f), kBlue);
    for (Texture* t : made)
        delete t;
}

// A batch that cannot be submitted fails the pictures it carried as a file
// that cannot be used does: through the views they were given, the frame
// draws the grid where they stand, not their own pixels.
TEST_F(FrameTest, PicturesOfAnUploadBatchThatCannotBeSubmittedShowTheGrid)
{
    TempDir dir;
    ASSERT_EQ(app->PumpMessages(), S_OK);
    const UINT shown = rec->frameIndex;
    // The grid, as a missing file gives it, beside them.
    Texture* grid = texture_LoadFile((dir.path() + "none.png").c_str(), 0, 0, rec);
    ASSERT_NE(grid, nullptr);
    const Rgba colours[2] = {kRed, kGreen};
    std::vector<Texture*> made;
    {
        TextureUploadBatch batch;
        for (int k = 0; k < 2; k++) {
            made.push_back(Picture(dir, k, colours[k]));
            ASSERT_NE(made.back(), nullptr);
        }
        qvkgpu::FailNextQueueSignals(1);
    }
    qvkgpu::FailNextQueueSignals(0);
    const uint32_t views[3] = {(uint32_t)made[0]->srvIndex, (uint32_t)made[1]->srvIndex, (uint32_t)grid->srvIndex};
    for (int k = 0; k < 3; k++) {
        const float x0 = -1.0f + (float)k * 2.0f / 3.0f;
        AddQuad({x0, x0 + 2.0f / 3.0f, -1, 1, 0.5f, kWhite}, views[k]);
    }
    EXPECT_EQ(app->RenderFrame(), S_OK);
    std::vector<Rgba> pixels = ReadBack(shown);
    // The same place in each quad samples the same texel.
    const Rgba gridSeen = At(pixels, 2.0f / 3.0f, 0.0f);
    EXPECT_NE(gridSeen, kRed);
    EXPECT_NE(gridSeen, kGreen);
    EXPECT_EQ(At(pixels, -2.0f / 3.0f, 0.0f), gridSeen);
    EXPECT_EQ(At(pixels, 0.0f, 0.0f), gridSeen);
    for (Texture* t : made)
        delete t;
    delete grid;
}

TEST_F(FrameTest, LevelDrawsNeedAViewAndOpaqueMeshes)
{
    struct Case {
        const char* name;
        bool view;
        bool opaque;
        Rgba seen;
    };
    for (const Case& c : {Case{"no view", false, true, kBlack}, Case{"no opaque mesh", true, false, kBlack},
                          Case{"both", true, true, kCyan}}) {
        SCOPED_TRACE(c.name);
        Restart();
        if (!c.view)
            world_CurrentView = nullptr;
        std::vector<std::vector<Band>> opaque;
        if (c.opaque)
            opaque.push_back({{-1, -0.5f, -1, 1, 0.5f, kRed}});
        SetLevel(opaque, {{-0.5f, 1, -1, 1, 0.5f, kCyan}}, {});
        std::vector<Rgba> pixels = Frame();
        EXPECT_EQ(At(pixels, 0.5f, 0), c.seen);
    }
}

TEST_F(FrameTest, HiddenSectionsKeepTheirPlaceInTheBuffers)
{
    // Mesh 0 hidden by its flag, mesh 1 drawn: mesh 1 must draw its own
    // vertices, not the hidden mesh's.
    WorldSections[0] = 0;
    SetLevel({{{-1, 0, -1, 1, 0.5f, kRed}}, {{0, 1, -1, 1, 0.5f, kGreen}}}, {}, {});
    std::vector<Rgba> pixels = Frame();
    EXPECT_EQ(At(pixels, -0.5f, 0), kBlack);
    EXPECT_EQ(At(pixels, 0.5f, 0), kGreen);
}

TEST_F(FrameTest, GlassOffsetsFollowThisFramesLists)
{
    // A level with transparent meshes, then one without: the glass mesh of
    // the second must be drawn from its own place in the buffers.
    SetLevel({{{-1, 1, -1, 1, 0.5f, kBlue}}}, {{-1, 1, -1, 1, 0.5f, kYellow}}, {{0, 1, -1, 1, 0.5f, kRed}});
    Frame();
    for (auto* list : {&app->opaqueMeshes, &app->transparentMeshes, &app->glassMeshes}) {
        for (LevelMeshRecord* m : *list)
            delete m;
        list->clear();
    }
    rec->levelVertexBuffer->Release();
    rec->levelIndexBuffer->Release();
    SetLevel({{{-1, 1, -1, 1, 0.5f, kBlue}}}, {}, {{0, 1, -1, 1, 0.5f, kGreen}});
    std::vector<Rgba> pixels = Frame();
    EXPECT_EQ(At(pixels, -0.5f, 0), kBlue);
    EXPECT_EQ(At(pixels, 0.5f, 0), kGreen);
}

TEST_F(FrameTest, AFrameThatNeverOpenedStillEmptiesSpritesAndTranslucentLists)
{
    // The last frame closed its list and no new one was opened: what was
    // queued meanwhile is dropped, not carried into the next frame.
    Frame();
    ASSERT_FALSE(rec->IsCommandListOpen());
    ASSERT_NE(app->batchRenderer, nullptr);
    SpriteRecord s = {};
    app->QueueSprite(s);
    GpuVertex v[3] = {};
    const uint32_t index[3] = {0, 1, 2};
    app->batchRenderer->Append(kBatchAdditive, v, 3, index, 3);
    app->batchRenderer->Append(kBatchBlended, v, 3, index, 3);
    EXPECT_EQ(app->RenderFrame(), S_OK);
    EXPECT_TRUE(app->spriteQueue.empty());
    for (const auto* list : {&app->batchRenderer->additiveIndices, &app->batchRenderer->blendedIndices})
        EXPECT_TRUE(list->empty());
    for (const auto* list : {&app->batchRenderer->additiveVertices, &app->batchRenderer->blendedVertices})
        EXPECT_TRUE(list->empty());
}

TEST(FrameWithoutDeviceTest, PumpAnswersZeroAndTheFrameCallsRefuse)
{
    auto app = std::make_unique<CD3DApplication>();
    app->windowHandle = reinterpret_cast<HWND>(app.get());  // any non-null handle
    EXPECT_EQ(app->PumpMessages(), 0);
    EXPECT_EQ(app->PrepareFrame(), D3DAPP_E_NO_DEVICE);
    app->triangleCount = 2;
    app->triangleIndices[5] = 5;
    // Past the frame's primitives nothing was written, and nothing is cleared.
    app->triangleIndices[6] = 6;
    EXPECT_EQ(app->RenderFrame(), D3DAPP_E_NO_DEVICE);
    EXPECT_EQ(app->triangleCount, 0);
    EXPECT_EQ(app->triangleIndices[5], 0u);
    EXPECT_EQ(app->triangleIndices[6], 6u);
    // Without a window the pump ends the process.
    app->windowHandle = nullptr;
    EXPECT_EXIT(app->PumpMessages(), ::testing::ExitedWithCode(0), "");
}

TEST(LevelSectionsTest, VisibilityByFlagsAndByName)
{
    int32_t saved[WORLD_SECTION_COUNT];
    std::memcpy(saved, WorldSections, sizeof(saved));
    for (int32_t& f : WorldSections)
        f = 0;
    WorldSections[3] = 1;
    WorldSections[13] = 1;
    WorldSections[14] = 1;
    struct Case {
        bool byName;
        const char* name;
        size_t position, listSize;
        bool opaque, visible;
    };
    const Case cases[] = {
        {false, "any", 3, 10, true, true},
        {false, "any", 4, 10, true, false},
        {false, "any", 4, 32, true, true},       // 32 or more meshes: all drawn
        {false, "any", 4, 31, true, false},
        {false, "any", 4, 10, false, true},      // transparent and glass always
        {true, "abcd07efghij", 0, 40, true, true},    // 12 characters: 7 x 2 = 14
        {true, "abcd07efghijk", 0, 40, true, true},   // 13 characters: 7 x 2 - 1 = 13
        {true, "abcd3", 0, 40, false, true},          // other lengths: as read
        {true, "abcd4", 0, 40, false, false},
        {true, "abcd99", 0, 40, true, false},         // beyond the flag table: hidden
        {true, "abcd", 0, 40, true, false},           // no digits: section 0
        {true, "abcd00000000x", 0, 40, true, false},  // 0 x 2 - 1 = -1: hidden
        {true, "abcd99999999999999999999", 0, 40, true, false},
    };
    for (const Case& c : cases) {
        WorldSections[31] = c.byName ? WORLD_SECTIONS_BY_NAME : 0;
        EXPECT_EQ(d3d_LevelMeshVisible(c.name, c.position, c.listSize, c.opaque), c.visible)
            << c.name << " at " << c.position << " of " << c.listSize;
    }
    std::memcpy(WorldSections, saved, sizeof(saved));
}

TEST_F(FrameTest, DisplayModeChangeResizesAfterTheSubmit)
{
    app->RequestDisplayMode(40, 30, 2);
    SDL_Rect bounds = {};
    SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds);
    Frame();
    EXPECT_EQ(host_DisplayModeRequest.pending, 0);
    EXPECT_EQ(rec->width, 40u);
    EXPECT_EQ(rec->height, 30u);
    EXPECT_EQ(rec->backBuffers[0]->GetDesc().Width, 40u);
    EXPECT_EQ(rec->swapChainDesc->Width, kWidth);  // the kept description stays
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowPosition(window, &x, &y);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    EXPECT_EQ(x, bounds.x + (bounds.w / 2 - 20));
    EXPECT_EQ(y, bounds.y + (bounds.h / 2 - 15));
    // The projection follows the new aspect ratio.
    Float4x4 p = d3d_PerspectiveFovLH(kProjectionFovY, 40.0f / 30.0f, kProjectionNear, kProjectionFar);
    EXPECT_EQ(std::memcmp(&p, &app->projectionMatrix, sizeof(p)), 0);
    // Frames go on at the new size.
    std::vector<Rgba> pixels = Frame();
    EXPECT_EQ(pixels.size(), 40u * 30u);
    EXPECT_EQ(pixels[0], kBlack);
}

TEST_F(FrameTest, RemovedDeviceResizesToTheClientAreaAndFinishesTheFrame)
{
    SDL_SetWindowSize(window, 40, 30);
    ASSERT_EQ(app->PumpMessages(), S_OK);
    AddTriangle(Vertex(-1, -1, 0.5f, kRed, 0), Vertex(-1, 1, 0.5f, kRed, 0), Vertex(0, -1, 0.5f, kRed, 0));
    qvkgpu::MarkDeviceRemoved(rec->device);
    EXPECT_EQ(app->RenderFrame(), DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(rec->width, 40u);
    EXPECT_EQ(rec->height, 30u);
    EXPECT_EQ(rec->backBuffers[0]->GetDesc().Width, 40u);
    // The frame's bookkeeping ran all the same.
    EXPECT_EQ(app->triangleCount, 0);
    EXPECT_EQ(app->triangleIndices[2], 0u);
}

TEST_F(FrameTest, ColdAndWarmCachesDrawTheSamePixels)
{
    TempDir home;
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::string restore = saved ? saved : "";
    setenv("XDG_CACHE_HOME", home.path().c_str(), 1);
    qvkcache::ResetForTesting();
    // Every pipeline draws: opaque, transparent and glass level meshes,
    // quads and triangles of the main pipeline.
    auto draw = [&] {
        MakeTexture(2, kCyan);
        SetLevel({{{-1, 1, -1, 1, 0.5f, kBlue}}}, {{-0.2f, 1, -1, 1, 0.5f, kYellow}},
                 {{0.2f, 1, -1, 1, 0.5f, Rgba{255, 0, 255, 128}}});
        AddQuad({-0.6f, 1, -1, 1, 0.5f, kRed}, 0);
        AddTriangle(Vertex(-0.4f, -1, 0.5f, kGreen, 2), Vertex(-0.4f, 3, 0.5f, kGreen, 2),
                    Vertex(3.6f, -1, 0.5f, kGreen, 2));
        return Frame();
    };
    uint64_t before = qvkdxc::CompileCount();
    Restart();
    EXPECT_GT(qvkdxc::CompileCount(), before);
    EXPECT_EQ(qvkgpu::PipelineCacheStartOf(rec->device), qvkgpu::PipelineCacheStart::kEmpty);
    std::vector<Rgba> cold = draw();

    before = qvkdxc::CompileCount();
    Restart();
    EXPECT_EQ(qvkdxc::CompileCount(), before);
    EXPECT_EQ(qvkgpu::PipelineCacheStartOf(rec->device), qvkgpu::PipelineCacheStart::kLoaded);
    std::vector<Rgba> warm = draw();
    EXPECT_TRUE(cold == warm);
    EXPECT_EQ(At(warm, -0.5f, 0), kRed);
    EXPECT_EQ(At(warm, -0.3f, 0), kGreen);

    TearDown();
    if (saved)
        setenv("XDG_CACHE_HOME", restore.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
    qvkcache::ResetForTesting();
    SetUp();
}

TEST_F(FrameTest, SteamDeckAddsTheDefineToTheMainPixelShader)
{
    // The handheld's define turns on an explicit alpha test (a kill).
    auto kills = [](IDxcBlob* code) {
        const auto* w = static_cast<const uint32_t*>(code->GetBufferPointer());
        size_t n = code->GetBufferSize() / 4;
        for (size_t i = 5; i < n && (w[i] >> 16);) {
            if ((w[i] & 0xffff) == 252)  // OpKill
                return true;
            i += w[i] >> 16;
        }
        return false;
    };
    EXPECT_FALSE(kills(rec->mainPixelShaderCode));
    ASSERT_TRUE(SteamAPI_Init());
    steam_SetRunningOnSteamDeck(true);
    EXPECT_EQ(app->BuildMainPipeline(), S_OK);
    EXPECT_TRUE(kills(rec->mainPixelShaderCode));
    steam_DetectRunningOnSteamDeck();
    SteamAPI_Shutdown();
}

} // namespace
