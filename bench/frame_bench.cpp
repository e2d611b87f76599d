// One 1920 x 1080 frame of 4,000 alpha-blended, textured triangles through
// the immediate-mode path, offscreen on whatever Vulkan driver is present
// (the CPU driver in CI), timed to the GPU's end of the frame; and against
// it the same triangles uploaded the same way and drawn with a single draw,
// the floor that the frame's one draw per triangle is measured against.
#include "d3d/d3dapp.h"

#include <directx/d3dx12.h>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Gives 12,000 vertices and as many indices, which the application's triangle arrays and the
// immediate buffers must have room for.
constexpr int kTriangles = 4000;

// Owns the application and the resources the benchmarks add to it. Start comes first, then
// FillTriangles once, then the timed frames, and Stop last, also after a Start that failed.
struct FrameBench {
    std::unique_ptr<CD3DApplication> app;
    ID3D12Resource* texture = nullptr;

    bool Start()
    {
        // The final 0 keeps a video driver already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return false;
        SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1920, 1080, SDL_WINDOW_HIDDEN);
        if (!window)
            return false;
        app = std::make_unique<CD3DApplication>();
        app->windowHandle = window;
        app->deviceRecord = new DeviceRecord();
        // The record takes the window over here: deleting the record in Stop destroys it.
        app->deviceRecord->sdlWindow = window;
        if (FAILED(app->InitDevice(window)))
            return false;
        return MakeTexture();
    }

    // A 64 x 64 checker texture in slot 0.
    bool MakeTexture()
    {
        DeviceRecord* rec = app->deviceRecord;
        CD3DX12_HEAP_PROPERTIES defaultHeap(D3D12_HEAP_TYPE_DEFAULT), uploadHeap(D3D12_HEAP_TYPE_UPLOAD);
        CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R8G8B8A8_UNORM, 64, 64, 1, 1);
        if (FAILED(rec->device->CreateCommittedResource(&defaultHeap, D3D12_HEAP_FLAG_NONE, &desc,
                                                        D3D12_RESOURCE_STATE_COPY_DEST, nullptr,
                                                        IID_PPV_ARGS(&texture))))
            return false;
        CD3DX12_RESOURCE_DESC bufDesc = CD3DX12_RESOURCE_DESC::Buffer(GetRequiredIntermediateSize(texture, 0, 1));
        ID3D12Resource* upload = nullptr;
        if (FAILED(rec->device->CreateCommittedResource(&uploadHeap, D3D12_HEAP_FLAG_NONE, &bufDesc,
                                                        D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
                                                        IID_PPV_ARGS(&upload))))
            return false;
        // The squares are 8 x 8 texels: i / 8 changes parity every 8 texels along a row, i / 512
        // every 8 rows. Texel 8 gives 1 ^ 0, white; texel 520 gives 65 ^ 1 = 64, which is even, so
        // grey.
        static uint32_t texels[64 * 64];
        for (int i = 0; i < 64 * 64; i++)
            texels[i] = (((i / 8) ^ (i / 512)) & 1) ? 0xFFFFFFFFu : 0xFF808080u;
        // The row pitch is 256 bytes and the whole slice 16,384.
        D3D12_SUBRESOURCE_DATA data = {texels, 64 * 4, 64 * 64 * 4};
        // Recorded on the record's list between frames, as the texture code does.
        ID3D12GraphicsCommandList* cl = rec->commandList;
        rec->commandAllocators[rec->frameIndex]->Reset();
        cl->Reset(rec->commandAllocators[rec->frameIndex], nullptr);
        UpdateSubresources(cl, texture, upload, 0, 0, 1, &data);
        CD3DX12_RESOURCE_BARRIER b = CD3DX12_RESOURCE_BARRIER::Transition(
            texture, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        cl->ResourceBarrier(1, &b);
        cl->Close();
        ID3D12CommandList* lists[] = {cl};
        rec->commandQueue->ExecuteCommandLists(1, lists);
        // The copy reads the upload buffer on the GPU, so the buffer can be released only after
        // this wait.
        rec->WaitForGpu();
        upload->Release();
        // With no description given, the view takes its format and its one mip level from the
        // texture itself.
        rec->device->CreateShaderResourceView(texture, nullptr, rec->srvHeap->GetCPUDescriptorHandleForHeapStart());
        return true;
    }

    // Scattered right triangles with legs of `size` in clip units (0.2 is
    // about 1 % of the screen), three quarters opaque.
    void FillTriangles(float size)
    {
        // The fixed seed gives every run the same triangles, so timings can be compared between
        // runs.
        uint32_t seed = 12345;
        auto next = [&seed] {
            // The multiplication wraps modulo 2^32 by design. The upper 24 bits fit a float
            // exactly and are scaled to the range from -1 up to, but not including, 1.
            seed = seed * 1664525u + 1013904223u;
            return (float)(seed >> 8) / 16777216.0f * 2.0f - 1.0f;
        };
        for (int t = 0; t < kTriangles; t++) {
            float cx = next(), cy = next();
            for (int k = 0; k < 3; k++) {
                GpuVertex& v = app->triangleVertices[3 * t + k];
                v = {};
                // Corner 0 is the right angle at (cx, cy), corner 1 lies `size` to the right and
                // corner 2 `size` above. Centres near 1 therefore push part of a triangle off the
                // screen.
                v.position[0] = cx + (k == 1 ? size : 0.0f);
                v.position[1] = cy + (k == 2 ? size : 0.0f);
                v.position[2] = 0.5f;
                v.position[3] = 1.0f;
                v.colour[0] = v.colour[1] = v.colour[2] = 1.0f;
                v.colour[3] = 0.75f;
                v.uv[0] = v.position[0];
                v.uv[1] = v.position[1];
            }
        }
    }

    // What the frame's immediate-mode path records, its kept buffers and
    // the upload of the frame's triangles included, with all triangles in
    // one draw.
    void RecordSingleDraw()
    {
        // The list is neither reset nor closed here, so a frame must already be open on it: call
        // this between PumpMessages and RenderFrame. Only the pipeline, topology and buffers are
        // set; root signature, targets and viewport are taken as the list has them.
        DeviceRecord* rec = app->deviceRecord;
        CD3DX12_HEAP_PROPERTIES upload(D3D12_HEAP_TYPE_UPLOAD), gpu(D3D12_HEAP_TYPE_DEFAULT);
        CD3DX12_RESOURCE_DESC vd = CD3DX12_RESOURCE_DESC::Buffer(kImmediateVertexBytes);
        CD3DX12_RESOURCE_DESC id = CD3DX12_RESOURCE_DESC::Buffer(kImmediateIndexBytes);
        ID3D12Device* d = rec->device;
        // The first buffer stands for all four, because a failed creation releases the whole set.
        const bool fresh = !buffers[0];
        if (fresh &&
            (FAILED(d->CreateCommittedResource(&upload, D3D12_HEAP_FLAG_NONE, &vd, D3D12_RESOURCE_STATE_GENERIC_READ,
                                               nullptr, IID_PPV_ARGS(&buffers[0]))) ||
             FAILED(d->CreateCommittedResource(&upload, D3D12_HEAP_FLAG_NONE, &id, D3D12_RESOURCE_STATE_GENERIC_READ,
                                               nullptr, IID_PPV_ARGS(&buffers[1]))) ||
             FAILED(d->CreateCommittedResource(&gpu, D3D12_HEAP_FLAG_NONE, &vd, D3D12_RESOURCE_STATE_COMMON, nullptr,
                                               IID_PPV_ARGS(&buffers[2]))) ||
             FAILED(d->CreateCommittedResource(&gpu, D3D12_HEAP_FLAG_NONE, &id, D3D12_RESOURCE_STATE_COMMON, nullptr,
                                               IID_PPV_ARGS(&buffers[3]))))) {
            // Nothing is drawn from here in this frame, and the next call tries to create the
            // buffers again.
            ReleaseBuffers();
            return;
        }
        // The quads' vertices and indices come first in each buffer, and the triangles follow. The
        // same offsets serve the upload and the GPU copies.
        constexpr UINT vertexOffset = sizeof(app->quadVertices), indexOffset = sizeof(app->quadIndices);
        constexpr UINT vertexBytes = 3u * kTriangles * sizeof(GpuVertex), indexBytes = 3u * kTriangles * 4u;
        void* v = nullptr;
        void* i = nullptr;
        // The kept upload buffers are overwritten on each call, which relies on the caller having
        // waited for the GPU after the previous frame.
        buffers[0]->Map(0, nullptr, &v);
        buffers[1]->Map(0, nullptr, &i);
        std::memcpy(static_cast<uint8_t*>(v) + vertexOffset, app->triangleVertices, vertexBytes);
        // Counts in 32-bit entries where the copy below counts in bytes, so kQuadIndexCount * 4
        // must equal indexOffset.
        for (uint32_t k = 0; k < 3u * kTriangles; k++)
            static_cast<uint32_t*>(i)[kQuadIndexCount + k] = k;
        buffers[0]->Unmap(0, nullptr);
        buffers[1]->Unmap(0, nullptr);
        ID3D12GraphicsCommandList* cl = rec->commandList;
        // Fresh GPU buffers start in the common state, from which a copy promotes them without a
        // barrier. Kept ones were moved to the vertex and index states by the barriers at the end
        // of the previous call.
        if (!fresh) {
            CD3DX12_RESOURCE_BARRIER back[2] = {
                CD3DX12_RESOURCE_BARRIER::Transition(buffers[2], D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER,
                                                     D3D12_RESOURCE_STATE_COPY_DEST),
                CD3DX12_RESOURCE_BARRIER::Transition(buffers[3], D3D12_RESOURCE_STATE_INDEX_BUFFER,
                                                     D3D12_RESOURCE_STATE_COPY_DEST)};
            cl->ResourceBarrier(2, back);
        }
        cl->CopyBufferRegion(buffers[2], vertexOffset, buffers[0], vertexOffset, vertexBytes);
        cl->CopyBufferRegion(buffers[3], indexOffset, buffers[1], indexOffset, indexBytes);
        CD3DX12_RESOURCE_BARRIER b[2] = {
            CD3DX12_RESOURCE_BARRIER::Transition(buffers[2], D3D12_RESOURCE_STATE_COPY_DEST,
                                                 D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER),
            CD3DX12_RESOURCE_BARRIER::Transition(buffers[3], D3D12_RESOURCE_STATE_COPY_DEST,
                                                 D3D12_RESOURCE_STATE_INDEX_BUFFER)};
        cl->ResourceBarrier(2, b);
        cl->SetPipelineState(rec->mainPipeline);
        cl->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        D3D12_VERTEX_BUFFER_VIEW vbv = {buffers[2]->GetGPUVirtualAddress(), kImmediateVertexBytes, sizeof(GpuVertex)};
        D3D12_INDEX_BUFFER_VIEW ibv = {buffers[3]->GetGPUVirtualAddress(), kImmediateIndexBytes, DXGI_FORMAT_R32_UINT};
        cl->IASetVertexBuffers(0, 1, &vbv);
        cl->IASetIndexBuffer(&ibv);
        // Starts past the quad indices and adds kQuadVertexCount to each index, so the stored
        // index 5 fetches vertex kQuadVertexCount + 5. That is why the indices written above can
        // start from 0.
        cl->DrawIndexedInstanced(3 * kTriangles, 1, kQuadIndexCount, (INT)kQuadVertexCount, 0);
    }

    // Skips null entries, so it also cleans up after a creation that failed halfway. Clearing each
    // pointer makes the next RecordSingleDraw create the set afresh and lets a second call do
    // nothing.
    void ReleaseBuffers()
    {
        for (ID3D12Resource*& b : buffers)
            if (b) {
                b->Release();
                b = nullptr;
            }
    }

    // In order: vertex upload, index upload, GPU vertices, GPU indices. They are kept from frame
    // to frame so that creating them is not paid for each time.
    ID3D12Resource* buffers[4] = {};

    // Does nothing if Start failed before the application was made. Otherwise the GPU must be idle
    // before any resource it may still be using is released.
    void Stop()
    {
        if (!app)
            return;
        app->WaitForGpu();
        ReleaseBuffers();
        if (texture)
            texture->Release();
        delete app->deviceRecord;
        // Cleared before the application goes, as its destructor would release the record again.
        app->deviceRecord = nullptr;
        app->batchRenderer.reset();
        app->spriteBatch.reset();
        app->commonStates.reset();
        app.reset();
    }
};

// Times the per-triangle path alone. The vertices are filled once before the loop, while the
// triangle count and the indices are set again in each pass and belong to the measured time.
void BM_FrameOf4000BlendedTriangles(benchmark::State& state)
{
    FrameBench bench;
    if (!bench.Start()) {
        state.SkipWithError("no Vulkan device");
        bench.Stop();
        return;
    }
    // The argument is in hundredths of a clip unit: 20 gives legs of 0.2, and 1 gives 0.01.
    bench.FillTriangles(state.range(0) / 100.0f);
    CD3DApplication* app = bench.app.get();
    for (auto _ : state) {
        app->PumpMessages();
        app->triangleCount = kTriangles;
        for (uint32_t i = 0; i < 3u * kTriangles; i++)
            app->triangleIndices[i] = i;
        app->RenderFrame();
        // Without this wait the loop would time little more than recording and submitting, and the
        // GPU's work would spill into later passes.
        app->WaitForGpu();
    }
    bench.Stop();
}
// Legs of 0.2 (fill-bound, about 40 times overdraw) and of 0.01 (bound by
// the per-triangle draw calls and the whole-buffer upload).
BENCHMARK(BM_FrameOf4000BlendedTriangles)->Arg(20)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both frames in turn, each timed to the GPU's end: the per-triangle frame,
// the single-draw frame and their ratio (the target is 1.3 or less).
void BM_PerTriangleFrameOverOneDraw(benchmark::State& state)
{
    FrameBench bench;
    if (!bench.Start()) {
        state.SkipWithError("no Vulkan device");
        bench.Stop();
        return;
    }
    bench.FillTriangles(state.range(0) / 100.0f);
    CD3DApplication* app = bench.app.get();
    using Clock = std::chrono::steady_clock;
    // The braces start both sums at zero; a plain declaration would leave them unset.
    Clock::duration perTriangle{}, oneDraw{};
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        app->PumpMessages();
        app->triangleCount = kTriangles;
        for (uint32_t i = 0; i < 3u * kTriangles; i++)
            app->triangleIndices[i] = i;
        app->RenderFrame();
        app->WaitForGpu();
        Clock::time_point t1 = Clock::now();
        app->PumpMessages();
        // triangleCount is not set for this frame, so it is a single-draw frame only as long as
        // the RenderFrame before it left the count at zero.
        bench.RecordSingleDraw();
        app->RenderFrame();
        app->WaitForGpu();
        // The clock is read before either sum is updated, so this bookkeeping falls outside both
        // intervals.
        oneDraw += Clock::now() - t1;
        perTriangle += t1 - t0;
    }
    const double n = (double)state.iterations();
    const double perMs = std::chrono::duration<double, std::milli>(perTriangle).count() / n;
    const double oneMs = std::chrono::duration<double, std::milli>(oneDraw).count() / n;
    state.counters["perTriangleMs"] = perMs;
    state.counters["oneDrawMs"] = oneMs;
    // For example, 2.6 ms against 2.0 ms gives 1.3. A zero single-draw time reports 0 instead of
    // dividing by it.
    state.counters["ratio"] = oneMs > 0.0 ? perMs / oneMs : 0.0;
    bench.Stop();
}
// The time the library reports covers both frames of a pass together, so the separate costs are in
// the counters. Wall time is used because waiting for the GPU may cost this thread little CPU
// time.
BENCHMARK(BM_PerTriangleFrameOverOneDraw)->Arg(20)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
