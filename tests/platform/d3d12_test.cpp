// The Direct3D 12 stand-in doing real work on the Vulkan CPU driver.
#include "gpu_util.h"

#include <cfloat>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "dxgi/dxgi.h"
#include "dxtk/CommonStates.h"
#include "dxtk/GraphicsMemory.h"
#include "dxtk/ResourceUploadBatch.h"

#include "quad_frag.h"
#include "quad_vert.h"

using namespace gpu_test;

namespace {

class D3D12Test : public ListTest {
protected:
    void TearDown() override
    {
        ListTest::TearDown();
        // The instance goes with the last device.
        EXPECT_FALSE(qvkgpu::InstanceAlive());
    }

    ComPtr<ID3D12Resource> Texture(UINT w, UINT h, D3D12_RESOURCE_FLAGS flags, D3D12_RESOURCE_STATES state,
                                   DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM)
    {
        ComPtr<ID3D12Resource> t;
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT};
        D3D12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Tex2D(format, w, h, 1, 1, 1, 0, flags);
        EXPECT_EQ(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr, IID_PPV_ARGS(&t)),
                  S_OK);
        return t;
    }

    ComPtr<ID3D12DescriptorHeap> Heap(D3D12_DESCRIPTOR_HEAP_TYPE type, UINT n, bool visible)
    {
        ComPtr<ID3D12DescriptorHeap> h;
        D3D12_DESCRIPTOR_HEAP_DESC d{type, n,
                                     visible ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE : D3D12_DESCRIPTOR_HEAP_FLAG_NONE,
                                     0};
        EXPECT_EQ(device->CreateDescriptorHeap(&d, IID_PPV_ARGS(&h)), S_OK);
        return h;
    }

    void Barrier(ID3D12Resource* r, D3D12_RESOURCE_STATES from, D3D12_RESOURCE_STATES to)
    {
        auto b = CD3DX12_RESOURCE_BARRIER::Transition(r, from, to);
        list->ResourceBarrier(1, &b);
    }

    // The quad shaders' root signature: b0, a 1,024-slot table at t0, one
    // constant, s0.
    ComPtr<ID3D12RootSignature> QuadRoot()
    {
        CD3DX12_DESCRIPTOR_RANGE range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1024, 0);
        CD3DX12_ROOT_PARAMETER params[3];
        params[0].InitAsConstantBufferView(0, 0, D3D12_SHADER_VISIBILITY_VERTEX);
        params[1].InitAsDescriptorTable(1, &range, D3D12_SHADER_VISIBILITY_PIXEL);
        params[2].InitAsConstants(1, 1, 0, D3D12_SHADER_VISIBILITY_PIXEL);
        CD3DX12_STATIC_SAMPLER_DESC sampler(0, D3D12_FILTER_MIN_MAG_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
                                            D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_TEXTURE_ADDRESS_MODE_CLAMP);
        CD3DX12_ROOT_SIGNATURE_DESC rsd(3, params, 1, &sampler,
                                        D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
        ComPtr<ID3DBlob> blob, error;
        ComPtr<ID3D12RootSignature> root;
        EXPECT_EQ(D3D12SerializeRootSignature(&rsd, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, &error), S_OK);
        if (blob)
            EXPECT_EQ(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                                  IID_PPV_ARGS(&root)),
                      S_OK);
        return root;
    }

    // The quad shaders into one RGBA8 target, back faces culled; with a
    // depth format, depth tested less-or-equal and written.
    ComPtr<ID3D12PipelineState> QuadPipeline(ID3D12RootSignature* root, DXGI_FORMAT depthFormat)
    {
        static const D3D12_INPUT_ELEMENT_DESC layout[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 32, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        };
        D3D12_GRAPHICS_PIPELINE_STATE_DESC pd{};
        pd.pRootSignature = root;
        pd.VS = {quad_vert, sizeof(quad_vert)};
        pd.PS = {quad_frag, sizeof(quad_frag)};
        pd.BlendState = CD3DX12_BLEND_DESC(D3D12_DEFAULT);
        pd.SampleMask = 0xFFFFFFFFu;
        pd.RasterizerState = CD3DX12_RASTERIZER_DESC(D3D12_DEFAULT); // back faces culled, clockwise front
        pd.DepthStencilState = CD3DX12_DEPTH_STENCIL_DESC(D3D12_DEFAULT);
        pd.DepthStencilState.DepthFunc = D3D12_COMPARISON_FUNC_LESS_EQUAL;
        pd.DepthStencilState.DepthEnable = depthFormat != DXGI_FORMAT_UNKNOWN;
        pd.InputLayout = {layout, 3};
        pd.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
        pd.NumRenderTargets = 1;
        pd.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        pd.DSVFormat = depthFormat;
        pd.SampleDesc = {1, 0};
        ComPtr<ID3D12PipelineState> pso;
        EXPECT_EQ(device->CreateGraphicsPipelineState(&pd, IID_PPV_ARGS(&pso)), S_OK);
        return pso;
    }

    struct Vertex {
        float pos[4], colour[4], uv[2];
    };
    // A clip-space rectangle as a clockwise strip of four corners.
    static void Quad(std::vector<Vertex>* out, float x0, float x1, float yBottom, float yTop, float z,
                     const float colour[4] = nullptr)
    {
        const float white[4] = {1, 1, 1, 1};
        const float* c = colour ? colour : white;
        const float corners[4][2] = {{x0, yTop}, {x1, yTop}, {x0, yBottom}, {x1, yBottom}};
        const float uvs[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int k = 0; k < 4; ++k)
            out->push_back({{corners[k][0], corners[k][1], z, 1}, {c[0], c[1], c[2], c[3]}, {uvs[k][0], uvs[k][1]}});
    }

};

TEST(InstanceAheadTest, TheFactoryTakesTheInstanceMadeAheadAndItOutlivesTheWorker)
{
    ASSERT_FALSE(qvkgpu::InstanceAlive());
    const uint64_t made = qvkgpu::InstancesMadeCount();
    ComPtr<IDXGIFactory6> factory;
    {
        qvkgpu::InstanceAhead ahead;
        ASSERT_EQ(CreateDXGIFactory2(0, IID_PPV_ARGS(&factory)), S_OK);
    }
    EXPECT_EQ(qvkgpu::InstancesMadeCount(), made + 1);
    ComPtr<IDXGIAdapter1> adapter;
    EXPECT_EQ(factory->EnumAdapters1(0, &adapter), S_OK);
    EXPECT_TRUE(qvkgpu::InstanceAlive());
    adapter.Reset();
    factory.Reset();
    EXPECT_FALSE(qvkgpu::InstanceAlive());
    // Ended before any factory: the instance made ahead goes with it.
    { qvkgpu::InstanceAhead unused; }
    EXPECT_EQ(qvkgpu::InstancesMadeCount(), made + 2);
    EXPECT_FALSE(qvkgpu::InstanceAlive());
}

TEST_F(D3D12Test, ClearsRenderTargetAndRectangleThenReadsBack)
{
    auto target = Texture(64, 32, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, D3D12_RESOURCE_STATE_RENDER_TARGET);
    auto rtvHeap = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, false);
    D3D12_CPU_DESCRIPTOR_HANDLE rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
    device->CreateRenderTargetView(target.Get(), nullptr, rtv);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    list->ClearRenderTargetView(rtv, blue, 0, nullptr);
    D3D12_RECT rect{8, 4, 24, 12};
    list->ClearRenderTargetView(rtv, orange, 1, &rect);
    Barrier(target.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
    Image img = ReadBack(device.Get(), queue.Get(), list.Get(), target.Get());
    EXPECT_TRUE(Near(img.At(0, 0), Rgba(0, 0, 255, 255)));
    EXPECT_TRUE(Near(img.At(63, 31), Rgba(0, 0, 255, 255)));
    EXPECT_TRUE(Near(img.At(8, 4), Rgba(255, 128, 0, 255)));
    EXPECT_TRUE(Near(img.At(23, 11), Rgba(255, 128, 0, 255)));
    EXPECT_TRUE(Near(img.At(24, 11), Rgba(0, 0, 255, 255)));
    EXPECT_TRUE(Near(img.At(23, 12), Rgba(0, 0, 255, 255)));
}

// Everything a frame of the renderer uses at once: a texture uploaded with
// the d3dx12 helpers, a root CBV, a descriptor table (at the heap start and
// at a later slot), a root constant, a static sampler, a depth buffer, an
// index buffer, a triangle strip and back-face culling.
TEST_F(D3D12Test, DrawsTexturedQuadsThroughRootSignatureAndHeap)
{
    const UINT W = 64, H = 32;
    auto target = Texture(W, H, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, D3D12_RESOURCE_STATE_RENDER_TARGET);
    auto depth = Texture(W, H, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL, D3D12_RESOURCE_STATE_DEPTH_WRITE,
                         DXGI_FORMAT_D32_FLOAT);
    auto rtvHeap = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, false);
    auto dsvHeap = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1, false);
    auto srvHeap = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1024, true);
    device->CreateRenderTargetView(target.Get(), nullptr, rtvHeap->GetCPUDescriptorHandleForHeapStart());
    device->CreateDepthStencilView(depth.Get(), nullptr, dsvHeap->GetCPUDescriptorHandleForHeapStart());

    // A 2 x 1 texture, red then green, in slot 5.
    auto texture = Texture(2, 1, D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COPY_DEST);
    UINT64 uploadSize = GetRequiredIntermediateSize(texture.Get(), 0, 1);
    EXPECT_EQ(uploadSize, 8u);
    auto upload = Buffer(device.Get(), D3D12_HEAP_TYPE_UPLOAD, uploadSize, D3D12_RESOURCE_STATE_GENERIC_READ);
    uint32_t texels[2] = {Rgba(255, 0, 0, 255), Rgba(0, 255, 0, 255)};
    D3D12_SUBRESOURCE_DATA data{texels, 8, 8};
    EXPECT_EQ(UpdateSubresources(list.Get(), texture.Get(), upload.Get(), 0, 0, 1, &data), uploadSize);
    Barrier(texture.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    // A second one, blue then white, put in slot 5 only once the draws that
    // read it are recorded.
    auto later = Texture(2, 1, D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COPY_DEST);
    auto laterUpload = Buffer(device.Get(), D3D12_HEAP_TYPE_UPLOAD, uploadSize, D3D12_RESOURCE_STATE_GENERIC_READ);
    uint32_t laterTexels[2] = {Rgba(0, 0, 255, 255), Rgba(255, 255, 255, 255)};
    D3D12_SUBRESOURCE_DATA laterData{laterTexels, 8, 8};
    EXPECT_EQ(UpdateSubresources(list.Get(), later.Get(), laterUpload.Get(), 0, 0, 1, &laterData), uploadSize);
    Barrier(later.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    UINT inc = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
    srv.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    srv.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    srv.Texture2D.MipLevels = 1;
    device->CreateShaderResourceView(texture.Get(), &srv,
                                     {srvHeap->GetCPUDescriptorHandleForHeapStart().ptr + 5 * SIZE_T(inc)});

    ComPtr<ID3D12RootSignature> root = QuadRoot();
    ASSERT_TRUE(root);
    ComPtr<ID3D12PipelineState> pso = QuadPipeline(root.Get(), DXGI_FORMAT_D32_FLOAT);
    ASSERT_TRUE(pso);

    // Two quads, left and right half; clockwise on screen as strips. A
    // third one, wound the other way, must be culled.
    std::vector<Vertex> verts;
    Quad(&verts, -1, 0, 0, 1, 0.5f); // the upper half only (clip-space y is up)
    Quad(&verts, 0, 1, -1, 1, 0.5f);
    Quad(&verts, 1, -1, -1, 1, 0.25f); // mirrored: counter-clockwise
    uint16_t indices[] = {0, 1, 2, 3};
    auto vb = Buffer(device.Get(), D3D12_HEAP_TYPE_UPLOAD, verts.size() * sizeof(Vertex), D3D12_RESOURCE_STATE_GENERIC_READ);
    auto ib = Buffer(device.Get(), D3D12_HEAP_TYPE_UPLOAD, sizeof(indices), D3D12_RESOURCE_STATE_GENERIC_READ);
    auto cb = Buffer(device.Get(), D3D12_HEAP_TYPE_UPLOAD, 256, D3D12_RESOURCE_STATE_GENERIC_READ);
    void* p;
    ASSERT_EQ(vb->Map(0, nullptr, &p), S_OK);
    std::memcpy(p, verts.data(), verts.size() * sizeof(Vertex));
    ASSERT_EQ(ib->Map(0, nullptr, &p), S_OK);
    std::memcpy(p, indices, sizeof(indices));
    ASSERT_EQ(cb->Map(0, nullptr, &p), S_OK);
    const float tint[4] = {0.5f, 1.0f, 1.0f, 1.0f};
    std::memcpy(p, tint, sizeof(tint));

    D3D12_CPU_DESCRIPTOR_HANDLE rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
    D3D12_CPU_DESCRIPTOR_HANDLE dsv = dsvHeap->GetCPUDescriptorHandleForHeapStart();
    const float black[4] = {0, 0, 0, 1};
    list->ClearRenderTargetView(rtv, black, 0, nullptr);
    list->ClearDepthStencilView(dsv, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
    list->SetPipelineState(pso.Get());
    list->SetGraphicsRootSignature(root.Get());
    ID3D12DescriptorHeap* heaps[] = {srvHeap.Get()};
    list->SetDescriptorHeaps(1, heaps);
    list->SetGraphicsRootConstantBufferView(0, cb->GetGPUVirtualAddress());
    D3D12_VIEWPORT vp{0, 0, float(W), float(H), 0, 1};
    D3D12_RECT sc{0, 0, LONG(W), LONG(H)};
    list->RSSetViewports(1, &vp);
    list->RSSetScissorRects(1, &sc);
    list->OMSetRenderTargets(1, &rtv, FALSE, &dsv);
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    D3D12_VERTEX_BUFFER_VIEW vbv{vb->GetGPUVirtualAddress(), UINT(verts.size() * sizeof(Vertex)), sizeof(Vertex)};
    D3D12_INDEX_BUFFER_VIEW ibv{ib->GetGPUVirtualAddress(), sizeof(indices), DXGI_FORMAT_R16_UINT};
    list->IASetVertexBuffers(0, 1, &vbv);
    list->IASetIndexBuffer(&ibv);
    D3D12_GPU_DESCRIPTOR_HANDLE table = srvHeap->GetGPUDescriptorHandleForHeapStart();
    // Left: the table at the heap start, texture index 5.
    list->SetGraphicsRootDescriptorTable(1, table);
    list->SetGraphicsRoot32BitConstant(2, 5, 0);
    list->DrawIndexedInstanced(4, 1, 0, 0, 0);
    // A frame may span several submissions: the next draw, recorded on the
    // list reset after this one ran, keeps what the first drew.
    ASSERT_EQ(list->Close(), S_OK);
    ID3D12CommandList* first[] = {list.Get()};
    queue->ExecuteCommandLists(1, first);
    Drain(device.Get(), queue.Get());
    ASSERT_EQ(allocator->Reset(), S_OK);
    ASSERT_EQ(list->Reset(allocator.Get(), pso.Get()), S_OK);
    list->SetGraphicsRootSignature(root.Get());
    list->SetDescriptorHeaps(1, heaps);
    list->SetGraphicsRootConstantBufferView(0, cb->GetGPUVirtualAddress());
    list->RSSetViewports(1, &vp);
    list->RSSetScissorRects(1, &sc);
    list->OMSetRenderTargets(1, &rtv, FALSE, &dsv);
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    list->IASetVertexBuffers(0, 1, &vbv);
    list->IASetIndexBuffer(&ibv);
    // Right: the table at slot 5, texture index 0.
    list->SetGraphicsRootDescriptorTable(1, {table.ptr + 5 * UINT64(inc)});
    list->SetGraphicsRoot32BitConstant(2, 0, 0);
    list->DrawIndexedInstanced(4, 1, 0, 4, 0);
    // The mirrored quad is nearer but faces away.
    list->DrawIndexedInstanced(4, 1, 0, 8, 0);
    // A draw reads the heap as it stands when its list runs, not as it
    // stood when the draw was recorded.
    device->CreateShaderResourceView(later.Get(), &srv,
                                     {srvHeap->GetCPUDescriptorHandleForHeapStart().ptr + 5 * SIZE_T(inc)});
    Barrier(target.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
    Image img = ReadBack(device.Get(), queue.Get(), list.Get(), target.Get());

    const uint32_t red = Rgba(128, 0, 0, 255), green = Rgba(0, 255, 0, 255);
    // Each quad maps the 2-texel texture across its width; y is down.
    EXPECT_TRUE(Near(img.At(2, 2), red));
    EXPECT_TRUE(Near(img.At(29, 13), green));
    EXPECT_TRUE(Near(img.At(2, 29), Rgba(0, 0, 0, 255)));
    EXPECT_TRUE(Near(img.At(34, 2), Rgba(0, 0, 255, 255)));
    EXPECT_TRUE(Near(img.At(61, 29), Rgba(128, 255, 255, 255)));
}

// A frame of targets for the quad shaders: a white texture in slot 0, a
// neutral tint, vertex buffer of strips of four and everything bound.
struct QuadScene {
    ComPtr<ID3D12RootSignature> root;
    ComPtr<ID3D12PipelineState> depthTested, depthless;
    ComPtr<ID3D12DescriptorHeap> srvHeap;
    ComPtr<ID3D12Resource> white, upload, vb, cb;
    UINT vertices = 0;
};

class D3D12PassTest : public D3D12Test {
protected:
    static constexpr UINT W = 64, H = 32;

    void Scene(QuadScene* q, const std::vector<Vertex>& verts)
    {
        q->root = QuadRoot();
        q->depthTested = QuadPipeline(q->root.Get(), DXGI_FORMAT_D32_FLOAT);
        q->depthless = QuadPipeline(q->root.Get(), DXGI_FORMAT_UNKNOWN);
        q->srvHeap = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1024, true);
        q->white = Texture(1, 1, D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COPY_DEST);
        q->upload = Buffer(device.Get(), D3D12_HEAP_TYPE_UPLOAD, GetRequiredIntermediateSize(q->white.Get(), 0, 1),
                           D3D12_RESOURCE_STATE_GENERIC_READ);
        uint32_t texel = Rgba(255, 255, 255, 255);
        D3D12_SUBRESOURCE_DATA data{&texel, 4, 4};
        UpdateSubresources(list.Get(), q->white.Get(), q->upload.Get(), 0, 0, 1, &data);
        Barrier(q->white.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
        srv.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
        srv.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        srv.Texture2D.MipLevels = 1;
        device->CreateShaderResourceView(q->white.Get(), &srv, q->srvHeap->GetCPUDescriptorHandleForHeapStart());
        q->vertices = UINT(verts.size());
        q->vb = Buffer(device.Get(), D3D12_HEAP_TYPE_UPLOAD, verts.size() * sizeof(Vertex),
                       D3D12_RESOURCE_STATE_GENERIC_READ);
        q->cb = Buffer(device.Get(), D3D12_HEAP_TYPE_UPLOAD, 256, D3D12_RESOURCE_STATE_GENERIC_READ);
        void* p = nullptr;
        ASSERT_EQ(q->vb->Map(0, nullptr, &p), S_OK);
        std::memcpy(p, verts.data(), verts.size() * sizeof(Vertex));
        ASSERT_EQ(q->cb->Map(0, nullptr, &p), S_OK);
        const float tint[4] = {1, 1, 1, 1};
        std::memcpy(p, tint, sizeof(tint));
    }

    void Bind(const QuadScene& q, ID3D12PipelineState* pso)
    {
        list->SetPipelineState(pso);
        list->SetGraphicsRootSignature(q.root.Get());
        ID3D12DescriptorHeap* heaps[] = {q.srvHeap.Get()};
        list->SetDescriptorHeaps(1, heaps);
        list->SetGraphicsRootConstantBufferView(0, q.cb->GetGPUVirtualAddress());
        list->SetGraphicsRootDescriptorTable(1, q.srvHeap->GetGPUDescriptorHandleForHeapStart());
        list->SetGraphicsRoot32BitConstant(2, 0, 0);
        D3D12_VIEWPORT vp{0, 0, float(W), float(H), 0, 1};
        D3D12_RECT sc{0, 0, LONG(W), LONG(H)};
        list->RSSetViewports(1, &vp);
        list->RSSetScissorRects(1, &sc);
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        D3D12_VERTEX_BUFFER_VIEW vbv{q.vb->GetGPUVirtualAddress(), UINT(q.vertices * sizeof(Vertex)), sizeof(Vertex)};
        list->IASetVertexBuffers(0, 1, &vbv);
    }

    Image ReadAndReopen(ID3D12Resource* target)
    {
        Image img = ReadBack(device.Get(), queue.Get(), list.Get(), target);
        EXPECT_EQ(allocator->Reset(), S_OK);
        EXPECT_EQ(list->Reset(allocator.Get(), nullptr), S_OK);
        return img;
    }
};

// The renderer's frame: clear colour and depth, depth-tested draws, then
// depthless ones on top. The clears become the pass's first act and the
// depthless draws stay in it: one pass, with the same pixels and depths.
TEST_F(D3D12PassTest, ClearsAndDepthlessDrawsJoinTheFramesOnePass)
{
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
    std::vector<Vertex> verts;
    Quad(&verts, -1, 0, -1, 1, 0.25f, red);  // left half, in front of the cleared depth
    Quad(&verts, 0, 1, -1, 1, 0.75f, green); // right half, behind it
    Quad(&verts, 0, 1, -1, 0, 0.9f, blue);   // lower right, depthless
    Quad(&verts, 0, 1, -1, 0, 0.6f);         // lower right again, behind the cleared depth
    QuadScene q;
    Scene(&q, verts);
    auto target = Texture(W, H, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, D3D12_RESOURCE_STATE_RENDER_TARGET);
    auto depth = Texture(W, H, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL, D3D12_RESOURCE_STATE_DEPTH_WRITE,
                         DXGI_FORMAT_D32_FLOAT);
    auto rtvHeap = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, false);
    auto dsvHeap = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1, false);
    D3D12_CPU_DESCRIPTOR_HANDLE rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
    D3D12_CPU_DESCRIPTOR_HANDLE dsv = dsvHeap->GetCPUDescriptorHandleForHeapStart();
    device->CreateRenderTargetView(target.Get(), nullptr, rtv);
    device->CreateDepthStencilView(depth.Get(), nullptr, dsv);

    const uint64_t passes = qvkgpu::RenderingPassCount();
    const float black[4] = {0, 0, 0, 1};
    list->OMSetRenderTargets(1, &rtv, FALSE, &dsv);
    list->ClearRenderTargetView(rtv, black, 0, nullptr);
    list->ClearDepthStencilView(dsv, D3D12_CLEAR_FLAG_DEPTH, 0.5f, 0, 0, nullptr);
    Bind(q, q.depthTested.Get());
    list->DrawInstanced(4, 1, 0, 0);
    list->DrawInstanced(4, 1, 4, 0);
    Bind(q, q.depthless.Get());
    list->DrawInstanced(4, 1, 8, 0);
    Bind(q, q.depthTested.Get());
    list->DrawInstanced(4, 1, 12, 0);
    EXPECT_EQ(qvkgpu::RenderingPassCount() - passes, 1u);

    Barrier(target.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
    Image img = ReadAndReopen(target.Get());
    EXPECT_TRUE(Near(img.At(5, 5), Rgba(255, 0, 0, 255)));   // in front of the cleared depth
    EXPECT_TRUE(Near(img.At(40, 5), Rgba(0, 0, 0, 255)));    // behind it: the cleared colour
    EXPECT_TRUE(Near(img.At(60, 28), Rgba(0, 0, 255, 255))); // depthless, and it wrote no depth
}

// Clears held for a later pass still happen before anything that needs
// them, in the order they were asked for: a target only cleared, one
// cleared through two views, one cleared and left to the next list.
TEST_F(D3D12PassTest, HeldClearsHappenBeforeWhatNeedsThemInTheirOrder)
{
    const float green[4] = {0, 1, 0, 1};
    std::vector<Vertex> verts;
    Quad(&verts, -1, 0, 0, 1, 0.5f, green); // upper left quarter
    QuadScene q;
    Scene(&q, verts);
    auto drawn = Texture(W, H, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, D3D12_RESOURCE_STATE_RENDER_TARGET);
    auto cleared = Texture(W, H, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, D3D12_RESOURCE_STATE_RENDER_TARGET);
    auto later = Texture(W, H, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, D3D12_RESOURCE_STATE_RENDER_TARGET);
    auto rtvHeap = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 4, false);
    const UINT inc = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    auto rtv = [&](UINT k) { return D3D12_CPU_DESCRIPTOR_HANDLE{rtvHeap->GetCPUDescriptorHandleForHeapStart().ptr + k * inc}; };
    device->CreateRenderTargetView(drawn.Get(), nullptr, rtv(0));
    device->CreateRenderTargetView(drawn.Get(), nullptr, rtv(1)); // a second view of the same target
    device->CreateRenderTargetView(cleared.Get(), nullptr, rtv(2));
    device->CreateRenderTargetView(later.Get(), nullptr, rtv(3));

    const float blue[4] = {0, 0, 1, 1}, red[4] = {1, 0, 0, 1}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
    list->ClearRenderTargetView(rtv(2), blue, 0, nullptr);
    list->ClearRenderTargetView(rtv(0), blue, 0, nullptr);
    list->ClearRenderTargetView(rtv(1), red, 0, nullptr); // the later clear wins
    list->ClearRenderTargetView(rtv(3), grey, 0, nullptr);
    D3D12_CPU_DESCRIPTOR_HANDLE target = rtv(0);
    list->OMSetRenderTargets(1, &target, FALSE, nullptr);
    Bind(q, q.depthless.Get());
    list->DrawInstanced(4, 1, 0, 0);
    Barrier(drawn.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
    Image a = ReadAndReopen(drawn.Get());
    EXPECT_TRUE(Near(a.At(5, 5), Rgba(0, 255, 0, 255)));
    EXPECT_TRUE(Near(a.At(40, 20), Rgba(255, 0, 0, 255)));

    Barrier(cleared.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
    Image b = ReadAndReopen(cleared.Get());
    EXPECT_TRUE(Near(b.At(0, 0), Rgba(0, 0, 255, 255)));
    EXPECT_TRUE(Near(b.At(63, 31), Rgba(0, 0, 255, 255)));

    // The grey clear was closed with its list, which ran before this one.
    Barrier(later.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
    Image c = ReadAndReopen(later.Get());
    EXPECT_TRUE(Near(c.At(31, 15), Rgba(128, 128, 128, 255)));
}

TEST_F(D3D12Test, FenceValuesFollowSignalsAndEventsWaitForLaterOnes)
{
    ComPtr<ID3D12Fence> fence;
    ASSERT_EQ(device->CreateFence(5, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&fence)), S_OK);
    EXPECT_EQ(fence->GetCompletedValue(), 5u);
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Already reached: the event is set at once.
    ASSERT_EQ(fence->SetEventOnCompletion(4, e), S_OK);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    // Not signalled yet: the event waits for the signal that reaches it.
    ASSERT_EQ(fence->SetEventOnCompletion(7, e), S_OK);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    ASSERT_EQ(queue->Signal(fence.Get(), 6), S_OK);
    ASSERT_EQ(queue->Signal(fence.Get(), 7), S_OK);
    EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(fence->GetCompletedValue(), 7u);
    // A value may repeat or go down, as with the queue's own fences.
    ASSERT_EQ(queue->Signal(fence.Get(), 7), S_OK);
    ASSERT_EQ(queue->Signal(fence.Get(), 2), S_OK);
    ASSERT_EQ(fence->SetEventOnCompletion(2, nullptr), S_OK);
    Drain(device.Get(), queue.Get());
    EXPECT_EQ(fence->GetCompletedValue(), 2u);
    // A signal from the CPU wakes a waiter.
    ASSERT_EQ(fence->SetEventOnCompletion(9, e), S_OK);
    std::thread t([&] { fence->Signal(9); });
    EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);
    t.join();
    EXPECT_EQ(fence->GetCompletedValue(), 9u);
    CloseHandle(e);
}

TEST_F(D3D12Test, ASignalOnAnIdleQueueIsReachedAtOnceAndOneBehindSetUpWorkGoesThroughTheQueue)
{
    ComPtr<ID3D12Fence> fence;
    ASSERT_EQ(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&fence)), S_OK);
    Drain(device.Get(), queue.Get());
    // Idle: reached at once, a waiter's event set, no batch queued.
    uint64_t through = qvkgpu::QueueSignalCount();
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(fence->SetEventOnCompletion(3, e), S_OK);
    ASSERT_EQ(queue->Signal(fence.Get(), 3), S_OK);
    EXPECT_EQ(fence->GetCompletedValue(), 3u);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(qvkgpu::QueueSignalCount(), through);
    // A new texture's first layout waits for the next batch: the signal
    // goes behind it through the queue.
    ComPtr<ID3D12Resource> t = Texture(16, 16, D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COPY_DEST);
    ASSERT_EQ(queue->Signal(fence.Get(), 4), S_OK);
    EXPECT_EQ(qvkgpu::QueueSignalCount(), through + 1);
    ASSERT_EQ(fence->SetEventOnCompletion(4, e), S_OK);
    EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(fence->GetCompletedValue(), 4u);
    // Once that has run the queue is idle again.
    Drain(device.Get(), queue.Get());
    through = qvkgpu::QueueSignalCount();
    ASSERT_EQ(queue->Signal(fence.Get(), 5), S_OK);
    EXPECT_EQ(fence->GetCompletedValue(), 5u);
    EXPECT_EQ(qvkgpu::QueueSignalCount(), through);
    CloseHandle(e);
}

TEST_F(D3D12Test, CommandListsFollowResetAndCloseRules)
{
    EXPECT_EQ(list->Reset(allocator.Get(), nullptr), E_FAIL);  // still open
    EXPECT_EQ(allocator->Reset(), E_FAIL);                     // a list records into it
    EXPECT_EQ(list->Close(), S_OK);
    EXPECT_EQ(list->Close(), E_FAIL);
    ID3D12CommandList* lists[] = {list.Get()};
    queue->ExecuteCommandLists(1, lists);
    Drain(device.Get(), queue.Get());
    EXPECT_EQ(allocator->Reset(), S_OK);
    EXPECT_EQ(list->Reset(allocator.Get(), nullptr), S_OK);
    // A second list cannot share an allocator that is being recorded into.
    ComPtr<ID3D12GraphicsCommandList> other;
    EXPECT_EQ(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator.Get(), nullptr,
                                        IID_PPV_ARGS(&other)),
              E_INVALIDARG);
    EXPECT_EQ(list->Close(), S_OK);
}

TEST_F(D3D12Test, FailedCreationsReturnCodesAndUnusedMethodsAreNotImplemented)
{
    D3D12_HEAP_PROPERTIES upload{D3D12_HEAP_TYPE_UPLOAD};
    D3D12_HEAP_PROPERTIES def{D3D12_HEAP_TYPE_DEFAULT};
    D3D12_RESOURCE_DESC tex = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4);
    D3D12_RESOURCE_DESC noFormat = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_BC1_UNORM, 4, 4);
    D3D12_RESOURCE_DESC empty = CD3DX12_RESOURCE_DESC::Buffer(0);
    ComPtr<ID3D12Resource> r;
    EXPECT_EQ(device->CreateCommittedResource(&upload, D3D12_HEAP_FLAG_NONE, &tex, D3D12_RESOURCE_STATE_GENERIC_READ,
                                              nullptr, IID_PPV_ARGS(&r)),
              E_INVALIDARG);
    EXPECT_EQ(device->CreateCommittedResource(&def, D3D12_HEAP_FLAG_NONE, &noFormat, D3D12_RESOURCE_STATE_COMMON, nullptr,
                                              IID_PPV_ARGS(&r)),
              E_INVALIDARG);
    EXPECT_EQ(device->CreateCommittedResource(&def, D3D12_HEAP_FLAG_NONE, &empty, D3D12_RESOURCE_STATE_COMMON, nullptr,
                                              IID_PPV_ARGS(&r)),
              E_INVALIDARG);
    EXPECT_EQ(r.Get(), nullptr);

    // A default-heap buffer cannot be mapped.
    D3D12_RESOURCE_DESC buf = CD3DX12_RESOURCE_DESC::Buffer(256);
    ASSERT_EQ(device->CreateCommittedResource(&def, D3D12_HEAP_FLAG_NONE, &buf, D3D12_RESOURCE_STATE_COMMON, nullptr,
                                              IID_PPV_ARGS(&r)),
              S_OK);
    void* p = nullptr;
    EXPECT_EQ(r->Map(0, nullptr, &p), E_INVALIDARG);

    // Root signatures the stand-in cannot map, and blobs that are not ours.
    CD3DX12_DESCRIPTOR_RANGE cbvRange(D3D12_DESCRIPTOR_RANGE_TYPE_CBV, 1, 0);
    CD3DX12_ROOT_PARAMETER table;
    table.InitAsDescriptorTable(1, &cbvRange);
    CD3DX12_ROOT_SIGNATURE_DESC rsd(1, &table);
    ComPtr<ID3DBlob> blob, error;
    ASSERT_EQ(D3D12SerializeRootSignature(&rsd, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, &error), S_OK);
    ComPtr<ID3D12RootSignature> root;
    EXPECT_EQ(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), IID_PPV_ARGS(&root)),
              E_NOTIMPL);
    const uint32_t junk[4] = {1, 2, 3, 4};
    EXPECT_EQ(device->CreateRootSignature(0, junk, sizeof(junk), IID_PPV_ARGS(&root)), E_INVALIDARG);
    EXPECT_EQ(D3D12SerializeRootSignature(&rsd, D3D_ROOT_SIGNATURE_VERSION_1_1, &blob, &error), E_INVALIDARG);
    ASSERT_NE(error.Get(), nullptr);

    // A pipeline needs SPIR-V code.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC pd{};
    const uint32_t notSpirv[8] = {0x43425844};
    pd.VS = {notSpirv, sizeof(notSpirv)};
    ComPtr<ID3D12PipelineState> pso;
    EXPECT_EQ(device->CreateGraphicsPipelineState(&pd, IID_PPV_ARGS(&pso)), E_INVALIDARG);

    void* out = nullptr;
    D3D12_HEAP_DESC hd{};
    D3D12_QUERY_HEAP_DESC qd{};
    D3D12_COMPUTE_PIPELINE_STATE_DESC cd{};
    EXPECT_EQ(device->CreateHeap(&hd, IID_ID3D12Heap, &out), E_NOTIMPL);
    EXPECT_EQ(device->CreateQueryHeap(&qd, IID_ID3D12QueryHeap, &out), E_NOTIMPL);
    EXPECT_EQ(device->CreateComputePipelineState(&cd, IID_ID3D12PipelineState, &out), E_NOTIMPL);
    EXPECT_EQ(device->SetStablePowerState(TRUE), E_NOTIMPL);
    UINT64 freq;
    EXPECT_EQ(queue->GetTimestampFrequency(&freq), E_NOTIMPL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(list->Close(), S_OK);
}

// The tool kit's upload objects work through the stand-in: a buffer from
// graphics memory and a texture through the upload batch, read back.
TEST_F(D3D12Test, UploadBatchCopiesGraphicsMemoryAndTextures)
{
    DirectX::GraphicsMemory memory(device.Get());
    DirectX::GraphicsResource block = memory.Allocate(16, 16);
    ASSERT_NE(block.Memory(), nullptr);
    EXPECT_EQ(block.GpuAddress() % 16, 0u);
    const uint32_t words[4] = {1, 2, 3, 4};
    std::memcpy(block.Memory(), words, sizeof(words));

    auto buffer = Buffer(device.Get(), D3D12_HEAP_TYPE_DEFAULT, 16, D3D12_RESOURCE_STATE_COPY_DEST);
    auto texture = Texture(2, 2, D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COPY_DEST);
    const uint32_t texels[4] = {Rgba(1, 2, 3, 4), Rgba(5, 6, 7, 8), Rgba(9, 10, 11, 12), Rgba(13, 14, 15, 16)};
    D3D12_SUBRESOURCE_DATA data{texels, 8, 16};
    {
        DirectX::ResourceUploadBatch batch(device.Get());
        batch.Begin();
        batch.Upload(buffer.Get(), DirectX::SharedGraphicsResource(std::move(block)));
        batch.Upload(texture.Get(), 0, &data, 1);
        batch.Transition(texture.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
        batch.End(queue.Get()).wait();
    }
    memory.Commit(queue.Get());

    auto rb = Buffer(device.Get(), D3D12_HEAP_TYPE_READBACK, 16, D3D12_RESOURCE_STATE_COPY_DEST);
    Barrier(buffer.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
    list->CopyBufferRegion(rb.Get(), 0, buffer.Get(), 0, 16);
    Image img = ReadBack(device.Get(), queue.Get(), list.Get(), texture.Get());
    void* p;
    ASSERT_EQ(rb->Map(0, nullptr, &p), S_OK);
    EXPECT_EQ(std::memcmp(p, words, sizeof(words)), 0);
    EXPECT_EQ(img.At(0, 0), texels[0]);
    EXPECT_EQ(img.At(1, 1), texels[3]);

    DirectX::CommonStates states(device.Get());
    ASSERT_NE(states.Heap(), nullptr);
    EXPECT_EQ(states.Heap()->GetDesc().Type, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
    EXPECT_NE(states.PointClamp().ptr, states.LinearClamp().ptr);
}

// A batch whose signal failed has still run: its recorder is not begun
// again (nor its upload buffers freed) until a later batch's signal is
// reached, and the pixels it copied arrive.
TEST_F(D3D12Test, AnUploadBatchWhoseSignalFailedKeepsItsRecorderUntilALaterSignalIsReached)
{
    auto first = Texture(2, 2, D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COPY_DEST);
    auto second = Texture(2, 2, D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COPY_DEST);
    const uint32_t a[4] = {Rgba(1, 2, 3, 4), Rgba(5, 6, 7, 8), Rgba(9, 10, 11, 12), Rgba(13, 14, 15, 16)};
    const uint32_t b[4] = {Rgba(20, 0, 0, 255), Rgba(0, 20, 0, 255), Rgba(0, 0, 20, 255), Rgba(20, 20, 20, 255)};
    const D3D12_SUBRESOURCE_DATA dataA{a, 8, 16}, dataB{b, 8, 16};
    {
        DirectX::ResourceUploadBatch batch(device.Get());
        batch.Begin();
        batch.Upload(first.Get(), 0, &dataA, 1);
        batch.Transition(first.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
        qvkgpu::FailNextQueueSignals(1);
        EXPECT_THROW(batch.End(queue.Get()), std::runtime_error);
        qvkgpu::FailNextQueueSignals(0);

        // A recorder of its own (an allocator and a list) for the next batch.
        const int live = qvkgpu::LiveObjectCount();
        batch.Begin();
        EXPECT_EQ(qvkgpu::LiveObjectCount(), live + 2);
        batch.Upload(second.Get(), 0, &dataB, 1);
        batch.Transition(second.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
        batch.End(queue.Get()).wait();

        // That batch's signal says both are done: a recorder is free again.
        const int after = qvkgpu::LiveObjectCount();
        batch.Begin();
        EXPECT_EQ(qvkgpu::LiveObjectCount(), after);
        batch.Transition(second.Get(), D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_COPY_DEST);
        batch.Transition(second.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
        batch.End(queue.Get()).wait();
    }
    Image imgA = ReadBack(device.Get(), queue.Get(), list.Get(), first.Get());
    EXPECT_EQ(imgA.At(0, 0), a[0]);
    EXPECT_EQ(imgA.At(1, 1), a[3]);
    ASSERT_EQ(allocator->Reset(), S_OK);
    ASSERT_EQ(list->Reset(allocator.Get(), nullptr), S_OK);
    Image imgB = ReadBack(device.Get(), queue.Get(), list.Get(), second.Get());
    EXPECT_EQ(imgB.At(1, 0), b[1]);
}

// What a test that finds objects left says of them: each one's kind, the
// thread that made it and the calls that did, oldest first; then the last
// ones that ended on another thread than their maker's, such as one counted
// a moment ago and gone by the time it is listed.
TEST_F(D3D12Test, TheLiveObjectsAreListedByKindThreadAndTheCallsThatMadeThem)
{
    ComPtr<IDXGIFactory6> factory;
    ASSERT_EQ(CreateDXGIFactory2(0, IID_PPV_ARGS(&factory)), S_OK);
    ComPtr<ID3DBlob> blob;
    D3D12_ROOT_SIGNATURE_DESC rsd{};
    ASSERT_EQ(D3D12SerializeRootSignature(&rsd, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
    ComPtr<ID3D12Fence> fence;
    std::thread([&] { EXPECT_EQ(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&fence)), S_OK); }).join();

    // Each object: its line, then the frames of its calls, indented deeper.
    struct Entry {
        std::string head;
        int frames = 0;
    };
    struct Listed {
        std::vector<Entry> live, endedElsewhere;
    };
    auto listed = [] {
        Listed out;
        std::istringstream text(qvkgpu::DescribeLiveObjects());
        std::string line;
        std::getline(text, line);
        EXPECT_EQ(line, std::to_string(qvkgpu::LiveObjectCount()) + " live object(s)");
        std::vector<Entry>* into = &out.live;
        while (std::getline(text, line)) {
            if (line == "lately ended on another thread than their maker's:")
                into = &out.endedElsewhere;
            else if (line.compare(0, 4, "    ") == 0 && !into->empty())
                into->back().frames++;
            else
                into->push_back({line});
        }
        return out;
    };
    const Listed before = listed();
    const char* const kinds[] = {"ID3D12Device ",  "ID3D12CommandQueue ", "ID3D12CommandAllocator ",
                                 "ID3D12GraphicsCommandList ", "IDXGIFactory6 ", "ID3D10Blob ", "ID3D12Fence "};
    ASSERT_EQ(before.live.size(), std::size(kinds)) << qvkgpu::DescribeLiveObjects();
    for (size_t i = 0; i < before.live.size(); ++i) {
        const Entry& e = before.live[i];
        SCOPED_TRACE(e.head);
        EXPECT_EQ(e.head.find(std::string("  ") + kinds[i]), 0u);
        // The fence was made on a thread of its own.
        const bool elsewhere = i + 1 == before.live.size();
        EXPECT_EQ(e.head.find(", made on this thread at:") != std::string::npos, !elsewhere);
        EXPECT_EQ(e.head.find(", made on thread ") != std::string::npos, elsewhere);
        EXPECT_GT(e.frames, 0);
    }

    blob.Reset();
    factory.Reset();
    fence.Reset();
    const Listed after = listed();
    ASSERT_EQ(after.live.size(), 4u) << qvkgpu::DescribeLiveObjects();
    for (size_t i = 0; i < after.live.size(); ++i)
        EXPECT_EQ(after.live[i].head, before.live[i].head);
    ASSERT_FALSE(after.endedElsewhere.empty());
    const Entry& fenceEnd = after.endedElsewhere.back();
    EXPECT_EQ(fenceEnd.head.find("  ID3D12Fence #"), 0u) << fenceEnd.head;
    EXPECT_NE(fenceEnd.head.find(", ended on this thread at:"), std::string::npos) << fenceEnd.head;
    EXPECT_EQ(fenceEnd.frames, before.live.back().frames);
}

// DXGI: adapters, and a swap chain without a Vulkan surface (the offscreen
// video driver) that only rotates.
TEST_F(D3D12Test, HeadlessSwapChainRotatesAndGuardsItsBuffers)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    SDL_Window* window = SDL_CreateWindow("t", 0, 0, 32, 16, 0);
    ASSERT_NE(window, nullptr);
    {
        ComPtr<IDXGIFactory6> factory;
        ASSERT_EQ(CreateDXGIFactory2(0, IID_PPV_ARGS(&factory)), S_OK);
        ComPtr<IDXGIAdapter1> adapter;
        ASSERT_EQ(factory->EnumAdapterByGpuPreference(0, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, IID_PPV_ARGS(&adapter)),
                  S_OK);
        DXGI_ADAPTER_DESC1 ad{};
        ASSERT_EQ(adapter->GetDesc1(&ad), S_OK);
        EXPECT_NE(ad.VendorId, 0u);
        ComPtr<IDXGIAdapter1> none;
        EXPECT_EQ(factory->EnumAdapters1(64, &none), DXGI_ERROR_NOT_FOUND);

        DXGI_SWAP_CHAIN_DESC1 sd{32, 16, DXGI_FORMAT_R8G8B8A8_UNORM, FALSE, {1, 0}, DXGI_USAGE_RENDER_TARGET_OUTPUT, 2,
                                 DXGI_SCALING_STRETCH, DXGI_SWAP_EFFECT_FLIP_DISCARD, DXGI_ALPHA_MODE_UNSPECIFIED, 0};
        ComPtr<IDXGISwapChain1> sc1;
        EXPECT_EQ(factory->CreateSwapChainForHwnd(queue.Get(), nullptr, &sd, nullptr, nullptr, &sc1),
                  DXGI_ERROR_INVALID_CALL);
        ASSERT_EQ(factory->CreateSwapChainForHwnd(queue.Get(), window, &sd, nullptr, nullptr, &sc1),
                  S_OK);
        ComPtr<IDXGISwapChain3> sc;
        ASSERT_EQ(sc1.As(&sc), S_OK);
        EXPECT_EQ(sc->GetCurrentBackBufferIndex(), 0u);
        EXPECT_EQ(sc->Present(1, 0), S_OK);
        EXPECT_EQ(sc->GetCurrentBackBufferIndex(), 1u);
        EXPECT_EQ(sc->Present(1, 0), S_OK);
        EXPECT_EQ(sc->GetCurrentBackBufferIndex(), 0u);

        ComPtr<ID3D12Resource> buffer;
        EXPECT_EQ(sc->GetBuffer(2, IID_PPV_ARGS(&buffer)), DXGI_ERROR_INVALID_CALL);
        ASSERT_EQ(sc->GetBuffer(1, IID_PPV_ARGS(&buffer)), S_OK);
        EXPECT_EQ(buffer->GetDesc().Width, 32u);
        // Resizing while a buffer is held is refused and changes nothing.
        EXPECT_EQ(sc->ResizeBuffers(2, 8, 8, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
        buffer.Reset();
        EXPECT_EQ(sc->Present(1, 0), S_OK);
        ASSERT_EQ(sc->ResizeBuffers(2, 8, 4, DXGI_FORMAT_UNKNOWN, 0), S_OK);
        EXPECT_EQ(sc->GetCurrentBackBufferIndex(), 0u);
        ASSERT_EQ(sc->GetBuffer(0, IID_PPV_ARGS(&buffer)), S_OK);
        EXPECT_EQ(buffer->GetDesc().Width, 8u);
        EXPECT_EQ(buffer->GetDesc().Height, 4u);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    EXPECT_EQ(list->Close(), S_OK);
}

} // namespace
