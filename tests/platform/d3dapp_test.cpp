// The renderer's device record on the Vulkan CPU driver, offscreen.
#include "gpu_util.h"

#include "d3d/d3dapp.h"
#include "filesys.h"
#include "support/clear_frame.h"
#include "support/tempdir.h"

#include <cstdlib>
#include <filesystem>

using namespace gpu_test;

namespace {

// Gives each test a hidden SDL window and a new, still empty device record. InitDevice is left to
// the tests, because some of them check a creation that fails or only part of it. TearDown
// releases everything and then checks that no GPU object, instance or new validation error is
// left, so each test on this fixture is also a leak test.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken as a baseline, since TearDown compares against it: errors counted before this test
        // are not charged to it.
        errorsBefore = qvkgpu::ValidationErrorCount();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        window = SDL_CreateWindow("device", 0, 0, int(app.width), int(app.height), SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr);
        app.deviceRecord = new DeviceRecord;
        // The record takes over the window and destroys it when deleted, so the fixture never
        // calls SDL_DestroyWindow itself. After ReleaseAll the window pointer is stale.
        app.deviceRecord->sdlWindow = window;
        app.windowHandle = window;
    }

    void TearDown() override
    {
        // This may be the second call in a test. It still works then: WaitForGpu returns at once
        // without a record, deleting null does nothing, and the reset pointers are already empty.
        ReleaseAll();
        EXPECT_EQ(qvkgpu::LiveObjectCount(), 0) << qvkgpu::DescribeLiveObjects();
        EXPECT_FALSE(qvkgpu::InstanceAlive());
        EXPECT_EQ(qvkgpu::ValidationErrorCount(), errorsBefore);
    }

    // The application's order: wait, delete the record (which destroys the
    // window and quits SDL), then the tool-kit objects.
    void ReleaseAll()
    {
        // Must come first: commands submitted by ClearAndRead may still be using the back buffers
        // and allocators that the next lines destroy.
        app.WaitForGpu();
        delete app.deviceRecord;
        app.deviceRecord = nullptr;
        app.batchRenderer.reset();
        app.spriteBatch.reset();
        app.commonStates.reset();
    }

    // One frame on the record's list: clear back buffer i, then read it.
    Image ClearAndRead(const float colour[4])
    {
        // Needs an initialised record whose command list is closed, and no GPU work still running
        // from allocator i, because resetting either one otherwise breaks the D3D12 rules. The
        // last submission is not waited for, so a caller must wait before it resizes or frees
        // anything.
        DeviceRecord* r = app.deviceRecord;
        UINT i = r->frameIndex;
        EXPECT_EQ(r->commandAllocators[i]->Reset(), S_OK);
        EXPECT_EQ(r->commandList->Reset(r->commandAllocators[i], nullptr), S_OK);
        RecordBackBufferClear(r, i, colour);
        // The before state has to match what RecordBackBufferClear leaves behind, here
        // RENDER_TARGET. ReadBack then copies from the buffer in COPY_SOURCE.
        auto toCopy = CD3DX12_RESOURCE_BARRIER::Transition(r->backBuffers[i], D3D12_RESOURCE_STATE_RENDER_TARGET,
                                                           D3D12_RESOURCE_STATE_COPY_SOURCE);
        r->commandList->ResourceBarrier(1, &toCopy);
        Image img = ReadBack(r->device, r->commandQueue, r->commandList, r->backBuffers[i]);
        // Back to PRESENT for the next frame.
        EXPECT_EQ(r->commandList->Reset(r->commandAllocators[i], nullptr), S_OK);
        auto toPresent = CD3DX12_RESOURCE_BARRIER::Transition(r->backBuffers[i], D3D12_RESOURCE_STATE_COPY_SOURCE,
                                                              D3D12_RESOURCE_STATE_PRESENT);
        // The list was reset again after ReadBack, but the allocator was not, so these commands
        // are added behind the earlier ones in its memory.
        r->commandList->ResourceBarrier(1, &toPresent);
        EXPECT_EQ(r->commandList->Close(), S_OK);
        ID3D12CommandList* lists[] = {r->commandList};
        r->commandQueue->ExecuteCommandLists(1, lists);
        return img;
    }

    uint32_t errorsBefore = 0;
    CD3DApplication app;
    SDL_Window* window = nullptr;
};

TEST_F(DeviceTest, InitialisesAt1080AndClearsABackBuffer)
{
    ASSERT_EQ(app.InitDevice(app.windowHandle), S_OK);
    DeviceRecord* r = app.deviceRecord;
    EXPECT_EQ(r->width, 1920u);
    EXPECT_EQ(r->height, 1080u);
    EXPECT_EQ(r->windowHandle, app.windowHandle);
    EXPECT_EQ(r->viewport.Width, 1920.0f);
    EXPECT_EQ(r->viewport.MaxDepth, 1.0f);
    EXPECT_EQ(r->scissor.right, 1920);
    EXPECT_EQ(r->scissor.bottom, 1080);
    ASSERT_NE(r->swapChainDesc, nullptr);
    EXPECT_EQ(r->swapChainDesc->BufferCount, 2u);
    EXPECT_EQ(r->swapChainDesc->SwapEffect, DXGI_SWAP_EFFECT_FLIP_DISCARD);
    // ClearAndRead relies on this: it begins with Reset, which fails on a list that is still
    // recording.
    EXPECT_EQ(r->IsCommandListOpen(), 0);
    EXPECT_EQ(r->amdFlag, 0u); // the CPU driver is no AMD adapter
    EXPECT_EQ(r->srvHeap->GetDesc().NumDescriptors, 1024u);
    EXPECT_EQ(r->srvDescriptorsUsed, 0u);
    EXPECT_EQ(r->depthBuffer->GetDesc().Format, DXGI_FORMAT_D32_FLOAT);
    EXPECT_NE(app.commonStates, nullptr);
    EXPECT_NE(app.spriteBatch, nullptr);
    EXPECT_NE(app.batchRenderer, nullptr);

    // The projection: cot(fov / 2) on y, divided by the aspect on x.
    float h = 1.0f / std::tan(0.9250245f / 2.0f);
    // With the angle 0.9250245 (53 degrees), h is 1 / tan(26.5 degrees), about 2.0057. Divided by
    // the aspect 1.7778, the x scale is about 1.1282.
    EXPECT_NEAR(app.projectionMatrix.m[1][1], h, 1e-5);
    EXPECT_NEAR(app.projectionMatrix.m[0][0], h / (1920.0f / 1080.0f), 1e-5);
    // These two terms map depth 1 to 0 and depth 10000 to 1. At z = 1 the sum is 10000/9999 -
    // 10000/9999 = 0; at z = 10000 it is 10000, which the divide by w = z turns into 1.
    EXPECT_FLOAT_EQ(app.projectionMatrix.m[2][2], 10000.0f / 9999.0f);
    EXPECT_FLOAT_EQ(app.projectionMatrix.m[3][2], -10000.0f / 9999.0f);
    // Copies view-space z into w for a row vector, which is what makes the perspective divide
    // work.
    EXPECT_EQ(app.projectionMatrix.m[2][3], 1.0f);
    EXPECT_EQ(app.viewMatrix.m[3][3], 1.0f);

    // The constant buffer stays mapped and holds the scene block.
    ASSERT_NE(r->constantBufferMapping, nullptr);
    EXPECT_EQ(std::memcmp(r->constantBufferMapping, &app.sceneConstants, sizeof(SceneConstants)), 0);

    const float colour[4] = {0.25f, 0.5f, 1.0f, 1.0f};
    Image img = ClearAndRead(colour);
    ASSERT_EQ(img.width, 1920u);
    ASSERT_EQ(img.height, 1080u);
    // The four corners and the centre show that the clear reached the whole surface. The expected
    // bytes are the floats times 255, rounded: 0.25 gives 63.75, so 64, and 0.5 gives 127.5, so
    // 128.
    for (auto [x, y] : {std::pair<UINT, UINT>{0, 0}, {1919, 0}, {960, 540}, {0, 1079}, {1919, 1079}})
        EXPECT_TRUE(Near(img.At(x, y), Rgba(64, 128, 255, 255))) << x << "," << y;
    EXPECT_EQ(r->Present(), S_OK);
    // The result carries the new frame index, not a status. Frame 0 was current, so 1 comes back,
    // and a plain FAILED check would learn nothing from it.
    EXPECT_EQ(app.MoveToNextFrame(), HRESULT(1));
}

// The list compiled ahead of the device is what its creation asks for:
// every listed compilation is taken by one of its compiles.
TEST_F(DeviceTest, EveryShaderCompiledAheadIsTakenByTheDevicesCreation)
{
    const std::vector<qvkdxc::AheadShader> listed = d3d_StartUpShaders();
    const uint64_t before = qvkdxc::AheadTakenCount();
    {
        // The object has to outlive InitDevice, hence the block around both. Waiting first means
        // that creation meets finished compilations and the count does not depend on timing.
        qvkdxc::ShaderCompileAhead ahead(listed);
        ahead.Wait();
        ASSERT_EQ(app.InitDevice(app.windowHandle), S_OK);
    }
    // A listed shader that creation no longer asks for leaves the count short: with five listed
    // and four taken, it ends at before + 4.
    EXPECT_EQ(qvkdxc::AheadTakenCount(), before + listed.size());
}

// A start-up that fails on a shader names the file, and the compiler's
// first error line when it does not compile.
TEST_F(DeviceTest, AShaderThatCannotBeBuiltIsNamed)
{
    const char* source = std::getenv("QVK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // The shaders are copied so that the test can damage them without touching the source tree.
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "res/shaders");
    for (const auto& e : std::filesystem::directory_iterator(std::string(source) + "/res/shaders"))
        std::filesystem::copy_file(e.path(), dir.path() + "res/shaders/" + e.path().filename().string());
    path_SetBaseForTesting(dir.path().c_str());
    // One broken shader per case. The field said is the text expected straight after the shader's
    // path in the error output.
    struct Case {
        const char* file;
        const char* text;  // null: the file is removed
        const char* said;
    };
    // The first message is complete, so its newline is matched too. The second stops after the
    // colon, because the compiler's own words follow there; the search for no_such_value checks
    // those.
    const Case cases[] = {
        {"LevelVertexShader.hlsl", nullptr, "LevelVertexShader.hlsl: cannot be read\n"},
        {"PixelShader.hlsl", "float4 PSMain() : SV_Target { return no_such_value; }\n",
         "PixelShader.hlsl: does not compile: "},
    };
    for (const Case& c : cases) {
        const std::string path = dir.path() + "res/shaders/" + c.file;
        // Read before the damage and written back after it, so the next case fails on its own file
        // alone.
        const std::string kept = ReadWholeFile(path);
        if (c.text)
            dir.write(std::string("res/shaders/") + c.file, c.text);
        else
            std::filesystem::remove(path);
        testing::internal::CaptureStderr();
        EXPECT_LT(app.InitDevice(app.windowHandle), 0) << c.file;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("shader " + dir.path() + "res/shaders/" + c.said), std::string::npos) << err;
        if (c.text)
            EXPECT_NE(err.find("no_such_value"), std::string::npos) << err;
        dir.write(std::string("res/shaders/") + c.file, kept);
        // A failed InitDevice leaves a partly built record. Deleting it also destroys the window
        // and quits SDL, so the lines below repeat the work of SetUp. After the last case this
        // leaves a fresh record for TearDown.
        ReleaseAll();
        app.deviceRecord = new DeviceRecord;
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        window = SDL_CreateWindow("device", 0, 0, int(app.width), int(app.height), SDL_WINDOW_HIDDEN);
        app.deviceRecord->sdlWindow = window;
        app.windowHandle = window;
    }
    // Drops the override, so later tests do not look for shaders in this test's directory.
    path_SetBaseForTesting(nullptr);
}

TEST_F(DeviceTest, ShaderResourceSlotsComeBackLastInFirstOut)
{
    ASSERT_EQ(app.InitDevice(app.windowHandle), S_OK);
    DeviceRecord* r = app.deviceRecord;
    std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> slots;
    // Uses up the whole heap of 1024 descriptors. Fresh slots come in index order, so the i-th
    // handle must map back to index i.
    for (UINT i = 0; i < 1024; ++i) {
        D3D12_CPU_DESCRIPTOR_HANDLE h = r->AllocateSrvDescriptor();
        ASSERT_NE(h.ptr, 0u) << i;
        EXPECT_EQ(r->GetSrvIndex(h), i);
        slots.push_back(h);
    }
    // A full heap answers with a null handle and leaves the used count at 1024.
    EXPECT_EQ(r->AllocateSrvDescriptor().ptr, 0u);
    EXPECT_EQ(r->srvDescriptorsUsed, 1024u);

    r->FreeSrvDescriptor(slots[17]);
    EXPECT_EQ(r->AllocateSrvDescriptor().ptr, slots[17].ptr);
    EXPECT_EQ(r->AllocateSrvDescriptor().ptr, 0u);

    r->FreeSrvDescriptor(slots[3]);   // A
    r->FreeSrvDescriptor(slots[900]); // B
    // Slot 900 was freed last, so it is handed out first, and slot 3 follows.
    EXPECT_EQ(r->AllocateSrvDescriptor().ptr, slots[900].ptr);
    EXPECT_EQ(r->AllocateSrvDescriptor().ptr, slots[3].ptr);
    // Read only once both freed slots are taken again, so this does not show whether a free lowers
    // the count.
    EXPECT_EQ(r->srvDescriptorsUsed, 1024u);
}

TEST_F(DeviceTest, FencesWaitAndTheFrameIndexSteps)
{
    CD3DApplication none;
    none.WaitForGpu(); // no device record: returns at once

    ASSERT_EQ(app.InitDevice(app.windowHandle), S_OK);
    DeviceRecord* r = app.deviceRecord;
    EXPECT_EQ(r->frameIndex, 0u);
    // The value the next wait will signal for frame 0. WaitForGpu waits until the fence reaches it
    // and then steps it by one: from 5, the fence reaches 5 and the stored value becomes 6.
    UINT64 before = r->fenceValues[0];
    app.WaitForGpu();
    EXPECT_EQ(r->fenceValues[0], before + 1);
    EXPECT_GE(r->fences[0]->GetCompletedValue(), before);

    // With two back buffers the index alternates, starting from 0: 1, 0, 1.
    for (UINT expected : {1u, 0u, 1u}) {
        EXPECT_EQ(r->Present(), S_OK);
        EXPECT_EQ(app.MoveToNextFrame(), HRESULT(expected));
        EXPECT_EQ(r->frameIndex, expected);
    }
    // The new frame's value is one past the value just signalled.
    EXPECT_EQ(r->fenceValues[1], r->fenceValues[0] + 1);
}

TEST_F(DeviceTest, ResizeRefusesZeroAndKeepsTheCreationDescription)
{
    ASSERT_EQ(app.InitDevice(app.windowHandle), S_OK);
    DeviceRecord* r = app.deviceRecord;
    // Borrowed pointers, kept only for comparison. They prove that a refused resize returns before
    // it releases or recreates anything; after the real resize below they must not be used.
    ID3D12Resource* buffer0 = r->backBuffers[0];
    ID3D12Resource* depth = r->depthBuffer;
    // A zero in either dimension is enough for a refusal, so each is tried alone and then both
    // together.
    for (auto [w, h] : {std::pair<UINT, UINT>{0, 720}, {1280, 0}, {0, 0}}) {
        EXPECT_EQ(r->ResizeSwapChain(w, h), E_INVALIDARG);
        EXPECT_EQ(r->backBuffers[0], buffer0);
        EXPECT_EQ(r->depthBuffer, depth);
        EXPECT_EQ(r->width, 1920u);
        EXPECT_EQ(r->viewport.Height, 1080.0f);
        EXPECT_EQ(r->scissor.right, 1920);
    }

    // DXGI requires the GPU to be done with the old back buffers before they are resized.
    app.WaitForGpu();
    ASSERT_EQ(r->ResizeSwapChain(1280, 720), S_OK);
    EXPECT_EQ(r->width, 1280u);
    EXPECT_EQ(r->height, 720u);
    EXPECT_EQ(r->viewport.Width, 1280.0f);
    EXPECT_EQ(r->viewport.Height, 720.0f);
    EXPECT_EQ(r->scissor.right, 1280);
    EXPECT_EQ(r->scissor.bottom, 720);
    EXPECT_EQ(r->backBuffers[1]->GetDesc().Width, 1280u);
    EXPECT_EQ(r->depthBuffer->GetDesc().Height, 720u);
    // The stored description keeps the size from creation, so code that needs the current size has
    // to read the record's width and height.
    EXPECT_EQ(r->swapChainDesc->Width, 1920u);
    EXPECT_EQ(r->swapChainDesc->Height, 1080u);

    // The new buffers are drawn into at the new size.
    r->frameIndex = 0;
    const float colour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    Image img = ClearAndRead(colour);
    EXPECT_EQ(img.width, 1280u);
    // 1279, 719 is the last pixel of a 1280 by 720 image, so a viewport or buffer left at another
    // size would show here.
    EXPECT_TRUE(Near(img.At(1279, 719), Rgba(255, 0, 0, 255)));
}

TEST(DeviceRecordTest, PresentWithoutSwapChainAnswers8200000F)
{
    DeviceRecord bare;
    EXPECT_EQ(bare.Present(), HRESULT(0x8200000F));
    EXPECT_EQ(bare.CloseCommandList(), S_OK); // closed: nothing to do
}

TEST_F(DeviceTest, ClosingClearsTheOpenFlagEvenWhenCloseFails)
{
    ASSERT_EQ(app.InitDevice(app.windowHandle), S_OK);
    DeviceRecord* r = app.deviceRecord;
    // Closing a list the flag says is open clears the flag, also when the
    // list itself refuses (it is closed already).
    r->commandListOpen = 1;
    // InitDevice left the list closed, so Close refuses, and its error is passed on to the caller.
    EXPECT_EQ(r->CloseCommandList(), E_FAIL);
    EXPECT_EQ(r->IsCommandListOpen(), 0);
}

TEST_F(DeviceTest, TeardownReleasesEveryObject)
{
    ASSERT_EQ(app.InitDevice(app.windowHandle), S_OK);
    const float colour[4] = {0, 1, 0, 1};
    // Submits work first, so that the release is tested on a device that has been used.
    ClearAndRead(colour);
    ReleaseAll();
    EXPECT_EQ(qvkgpu::LiveObjectCount(), 0) << qvkgpu::DescribeLiveObjects();
    EXPECT_FALSE(qvkgpu::InstanceAlive());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u); // the record shut SDL down
}

// The AMD flag comes from the adapter the preference query returns, and is
// cleared when it returns none.
class VendorFactory final : public IDXGIFactory6 {
public:
    // Takes over the caller's reference to the real factory without adding one, and drops it with
    // its own last Release. The caller must not release it separately.
    VendorFactory(IDXGIFactory6* real, UINT vendor, bool noAdapter) : real_(real), vendor_(vendor), none_(noAdapter) {}

    // Passes for the real adapter but reports the chosen vendor. It starts with one reference,
    // which belongs to whoever receives it from the preference query.
    class Adapter final : public IDXGIAdapter1 {
    public:
        Adapter(IDXGIAdapter1* real, UINT vendor) : real_(real), vendor_(vendor) {}
        // The interface returned belongs to the real adapter, so its description shows the real
        // vendor again.
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
        {
            return real_->QueryInterface(riid, out); // the device is made on the real adapter
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
        ULONG STDMETHODCALLTYPE Release() override
        {
            // The count is copied because the object, and refs_ with it, is gone after the delete.
            ULONG r = --refs_;
            if (!r) {
                real_->Release();
                delete this;
            }
            return r;
        }
        HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetParent(REFIID, void**) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* d) override
        {
            HRESULT hr = real_->GetDesc1(d);
            // Written after the real call, which fills the whole structure and would overwrite it.
            d->VendorId = vendor_;
            return hr;
        }

    private:
        IDXGIAdapter1* real_;
        UINT vendor_;
        ULONG refs_ = 1;
    };

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG r = --refs_;
        if (!r) {
            real_->Release();
            delete this;
        }
        return r;
    }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetParent(REFIID, void**) override { return E_NOTIMPL; }
    // Hands out the real adapter unwrapped, so the replaced vendor is seen only through the
    // preference query.
    HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT i, IDXGIAdapter1** out) override { return real_->EnumAdapters1(i, out); }
    HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown*, HWND, const DXGI_SWAP_CHAIN_DESC1*,
                                                     const DXGI_SWAP_CHAIN_FULLSCREEN_DESC*, IDXGIOutput*,
                                                     IDXGISwapChain1**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EnumAdapterByGpuPreference(UINT i, DXGI_GPU_PREFERENCE p, REFIID riid, void** out) override
    {
        *out = nullptr;
        // The same answer DXGI gives when the index is past the last adapter.
        if (none_)
            return DXGI_ERROR_NOT_FOUND;
        IDXGIAdapter1* a = nullptr;
        HRESULT hr = real_->EnumAdapterByGpuPreference(i, p, IID_PPV_ARGS(&a));
        // On success the new wrapper takes over the reference held in a, so it is not released
        // here.
        if (FAILED(hr))
            return hr;
        *out = static_cast<IDXGIAdapter1*>(new Adapter(a, vendor_));
        return S_OK;
    }

private:
    IDXGIFactory6* real_;
    UINT vendor_;
    bool none_;
    ULONG refs_ = 1;
};

TEST_F(DeviceTest, AmdFlagFollowsTheAdapterVendor)
{
    // The third case pairs the AMD vendor with no adapter: the flag must be 0 because the query
    // returned nothing, whatever the vendor.
    struct Case {
        UINT vendor;
        bool noAdapter;
        UINT amd;
    } cases[] = {{0x1002, false, 1}, {0x10DE, false, 0}, {0x1002, true, 0}};
    for (const Case& c : cases) {
        DeviceRecord* r = app.deviceRecord;
        IDXGIFactory6* real = nullptr;
        ASSERT_EQ(CreateDXGIFactory2(0, IID_PPV_ARGS(&real)), S_OK);
        r->factory = new VendorFactory(real, c.vendor, c.noAdapter);
        // Neither 0 nor 1, so a path in SelectAdapter that forgets to write the flag is noticed.
        r->amdFlag = 7;
        EXPECT_EQ(app.SelectAdapter(), S_OK);
        EXPECT_EQ(r->amdFlag, c.amd) << std::hex << c.vendor << " " << c.noAdapter;
        // Holds in the third case as well: a device is made even when the preference query finds
        // no adapter.
        EXPECT_NE(r->device, nullptr);
        EXPECT_EQ(r->width, 1920u);
        // The same record serves each case, so both objects are released and nulled. Otherwise the
        // next case would overwrite them, and the record's deletion would meet stale pointers
        // after the last one.
        r->device->Release();
        r->device = nullptr;
        r->factory->Release();
        r->factory = nullptr;
    }
}

} // namespace
