// The tool kit's texture factory of effects and its two loaders: where the
// file is looked for, which loader takes it, and what reaches the GPU.
#include "gpu_util.h"

#include "dxtk/DDSTextureLoader.h"
#include "dxtk/EffectTextureFactory.h"
#include "dxtk/ResourceUploadBatch.h"
#include "dxtk/WICTextureLoader.h"
#include "filesys.h"
#include "support/images.h"
#include "support/tempdir.h"

#include <memory>
#include <stdexcept>
#include <string>

using namespace gpu_test;
using namespace DirectX;

namespace {

// The heap's usable slots are 0 to 7, so kSlots itself is the first index that must be refused. It
// must stay at least as large as the number of textures one test creates.
constexpr UINT kSlots = 8;

// Pattern with its colour bytes turned, so that two pictures differ.
TestImage Turned(int w, int h, uint8_t alpha = 255)
{
    TestImage img = TestImage::Pattern(w, h, alpha);
    // Every fourth byte is alpha and stays as given. The others are complemented, so a colour byte
    // of 200 becomes 55 and no colour byte keeps its value.
    for (size_t i = 0; i < img.rgba.size(); i++)
        if (i % 4 != 3)
            img.rgba[i] = (uint8_t)~img.rgba[i];
    return img;
}

// Gives each test its own device, queue and folder. The one command list is created open and must
// be open again after every Read, since the next Read records into it without a reset.
class EffectTextureFactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before the device exists, so that validation errors from the set-up count too.
        // TearDown compares against this number rather than zero, which keeps errors of earlier
        // tests out.
        errorsBefore = qvkgpu::ValidationErrorCount();
        ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)), S_OK);
        D3D12_COMMAND_QUEUE_DESC qd {D3D12_COMMAND_LIST_TYPE_DIRECT};
        ASSERT_EQ(device->CreateCommandQueue(&qd, IID_PPV_ARGS(&queue)), S_OK);
        ASSERT_EQ(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&allocator)), S_OK);
        ASSERT_EQ(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator.Get(), nullptr,
                                            IID_PPV_ARGS(&list)),
                  S_OK);
        D3D12_DESCRIPTOR_HEAP_DESC sd {D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, kSlots,
                                       D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        ASSERT_EQ(device->CreateDescriptorHeap(&sd, IID_PPV_ARGS(&heap)), S_OK);
        path_SetBaseForTesting(dir.path().c_str());
    }
    void TearDown() override
    {
        // The base path outlives the fixture, so it is given back while the folder still exists.
        // Otherwise the next user of paths would look in this test's folder.
        path_SetBaseForTesting(nullptr);
        EXPECT_EQ(qvkgpu::ValidationErrorCount(), errorsBefore);
    }

    // The file as the training textures' folder holds it.
    std::string Train1(const std::string& name) const { return dir.path() + "res/level/3ds/Train1/" + name; }

    // Runs the factory's recorded copies and reads the texture back.
    Image Read(ID3D12Resource* texture)
    {
        // The texture must arrive in the pixel shader state, which is where the loaders have to
        // leave it. No barrier back is recorded here, so read each texture once.
        auto toCopy = CD3DX12_RESOURCE_BARRIER::Transition(texture, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
                                                           D3D12_RESOURCE_STATE_COPY_SOURCE);
        list->ResourceBarrier(1, &toCopy);
        Image img = ReadBack(device.Get(), queue.Get(), list.Get(), texture);
        // The allocator can be reset only when the GPU has finished with its commands, and the
        // list only once it is closed; ReadBack must have seen to both. The allocator goes first
        // because resetting the list starts recording into it again.
        EXPECT_EQ(allocator->Reset(), S_OK);
        EXPECT_EQ(list->Reset(allocator.Get(), nullptr), S_OK);
        return img;
    }

    static void ExpectPixels(const Image& got, const TestImage& want)
    {
        // Sizes are checked first, so that the loop below stays inside both pictures. A failed
        // ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ(got.width, (UINT)want.width);
        ASSERT_EQ(got.height, (UINT)want.height);
        for (int r = 0; r < want.height; r++)
            for (int c = 0; c < want.width; c++) {
                const uint8_t* p = want.at(r, c);
                ASSERT_EQ(got.At((UINT)c, (UINT)r), Rgba(p[0], p[1], p[2], p[3])) << r << "," << c;
            }
    }

    ComPtr<ID3D12Device> device;
    ComPtr<ID3D12CommandQueue> queue;
    ComPtr<ID3D12CommandAllocator> allocator;
    ComPtr<ID3D12GraphicsCommandList> list;
    ComPtr<ID3D12DescriptorHeap> heap;
    uint32_t errorsBefore = 0;
    TempDir dir;
};

TEST_F(EffectTextureFactoryTest, TexturesComeFromTheTrainingFolderFirstThenByTheirName)
{
    // The first two pictures have the same size but different colours, so taking the wrong file
    // shows up as a pixel difference.
    const TestImage inFolder = TestImage::Pattern(5, 3, 200), here = Turned(5, 3), opaque = Turned(4, 2, 255);
    ASSERT_TRUE(WritePng(Train1("Skin.png"), inFolder));
    ASSERT_TRUE(WritePng(dir.path() + "skin.png", here));
    ASSERT_TRUE(WritePng(dir.path() + "loose/own.png", here));
    ASSERT_TRUE(WriteTga(Train1("plain.tga"), inFolder));
    ASSERT_TRUE(WriteDds(Train1("sheet.DDS"), inFolder));
    // Written with alpha 9 but compared with alpha 255: a file without an alpha channel has to
    // load as opaque.
    ASSERT_TRUE(WriteDds(Train1("bgrx.dds"), Turned(4, 2, 9), true, false));
    // Relative names are resolved from here, which is how loose/own.png can be found by its name
    // alone.
    InFolder cwd(dir.path());
    struct Case {
        std::wstring name;
        const TestImage& want;
    } const cases[] = {
        // Both exist: the training folder's wins (its name in any case).
        {L"skin.png", inFolder},
        // Only by the name itself.
        {L"loose/own.png", here},
        {L"plain.tga", inFolder},
        // .dds in any case goes to the DDS loader, blue and red in either order.
        {L"sheet.DDS", inFolder},
        {L"bgrx.dds", opaque},
    };
    ResourceUploadBatch batch(device.Get());
    batch.Begin();
    EffectTextureFactory factory(device.Get(), batch, heap.Get());
    // The returned value is the texture's index in the factory, counted from 0 in order of
    // creation. It equals the slot here only because both run with k.
    for (size_t k = 0; k < std::size(cases); k++)
        EXPECT_EQ(factory.CreateTexture(cases[k].name.c_str(), (int)k), k);
    // The copies are only recorded until End submits them. The wait must come before any Read, or
    // the textures might not be filled yet.
    batch.End(queue.Get()).wait();
    ASSERT_EQ(factory.ResourceCount(), std::size(cases));
    for (size_t k = 0; k < std::size(cases); k++) {
        SCOPED_TRACE(qvkdxtk::Utf8(cases[k].name.c_str()));
        ComPtr<ID3D12Resource> texture;
        factory.GetResource(k, &texture);
        ASSERT_NE(texture, nullptr);
        ExpectPixels(Read(texture.Get()), cases[k].want);
    }
    ComPtr<ID3D12Resource> none;
    // One past the last index must leave the pointer null and not throw.
    factory.GetResource(std::size(cases), &none);
    EXPECT_EQ(none, nullptr);
}

TEST_F(EffectTextureFactoryTest, AMissingOrUnreadableFileOrASlotOutsideTheHeapThrows)
{
    // PNG bytes under a .dds name: the loader is chosen by extension, not content, so the failure
    // has to come from the DDS loader.
    ASSERT_TRUE(WritePng(Train1("fake.dds"), TestImage::Pattern(2, 2)));
    dir.write("res/level/3ds/Train1/junk.png", "not a picture");
    // A good picture, so the two cases that use it can fail only because of their slot.
    ASSERT_TRUE(WritePng(Train1("fine.png"), TestImage::Pattern(2, 2)));
    struct Case {
        const wchar_t* name;
        int slot;
        const char* thrown;
        const char* traced;
    } const cases[] = {
        {L"none.png", 0, "EffectTextureFactory::CreateTexture",
         "ERROR: EffectTextureFactory could not find texture file 'none.png'"},
        {L"fake.dds", 0, "EffectTextureFactory::CreateDDSTextureFromFile", "CreateDDSTextureFromFile failed"},
        {L"junk.png", 0, "EffectTextureFactory::CreateWICTextureFromFile", "CreateWICTextureFromFile failed"},
        {L"fine.png", (int)kSlots, "EffectTextureFactory::CreateTexture", ""},
        {L"fine.png", -1, "EffectTextureFactory::CreateTexture", ""},
    };
    ResourceUploadBatch batch(device.Get());
    batch.Begin();
    EffectTextureFactory factory(device.Get(), batch, heap.Get());
    for (const Case& c : cases) {
        SCOPED_TRACE(qvkdxtk::Utf8(c.name) + " in slot " + std::to_string(c.slot));
        ::testing::internal::CaptureStderr();
        std::string what;
        try {
            factory.CreateTexture(c.name, c.slot);
        } catch (const std::exception& e) {
            what = e.what();
        }
        // Capture ends on both paths, thrown or not, because the next case starts a new one and
        // only one may be active at a time.
        const std::string traced = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(what, c.thrown);
        EXPECT_NE(traced.find(c.traced), std::string::npos) << traced;
    }
    // A refused call must leave no entry behind, even when the file itself was readable.
    EXPECT_EQ(factory.ResourceCount(), 0u);
    batch.End(queue.Get()).wait();
}

TEST_F(EffectTextureFactoryTest, TheDdsLoaderTakesOnlyUncompressed32BitImages)
{
    const TestImage img = TestImage::Pattern(3, 2, 77);
    const std::string good = dir.path() + "good.dds";
    ASSERT_TRUE(WriteDds(good, img));
    std::string bytes = ReadWholeFile(good);
    // Patches one 32-bit field, low byte first, in a copy of the good file: 1000 is stored as E8
    // 03 00 00. The offsets add 4 for the magic number before the header.
    auto variant = [&](const char* name, size_t at, uint32_t value) {
        std::string b = bytes;
        for (int i = 0; i < 4; i++)
            b[at + i] = (char)(value >> (8 * i));
        return dir.write(name, b);
    };
    const HRESULT notSupported = (HRESULT)0x80070032u, invalid = (HRESULT)0x8007000Du;
    // The wide case claims 1000 by 2 pixels of 4 bytes, 8000 bytes, where the file holds 24. The
    // short one stops at 100 of the 128 bytes that magic number and header take.
    struct Case {
        std::string path;
        HRESULT want;
    } const cases[] = {
        {good, S_OK},
        {variant("dxt.dds", 4 + 76, 0x4), notSupported},           // a four-character code
        {variant("bits16.dds", 4 + 84, 16), notSupported},         // 16 bits a pixel
        {variant("cube.dds", 4 + 108, 0x200), notSupported},       // a cube map
        {variant("wide.dds", 4 + 12, 1000), invalid},              // more pixels than the file holds
        {dir.write("short.dds", bytes.substr(0, 100)), invalid},   // a cut header
        {dir.path() + "absent.dds", (HRESULT)0x80070002u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ResourceUploadBatch batch(device.Get());
        batch.Begin();
        // A non-null marker that is never dereferenced. It proves that a failing loader sets the
        // pointer to null itself.
        ID3D12Resource* texture = reinterpret_cast<ID3D12Resource*>(1);
        // Widens byte by byte, which is right only for ASCII paths.
        const std::wstring wide(c.path.begin(), c.path.end());
        EXPECT_EQ(CreateDDSTextureFromFile(device.Get(), batch, wide.c_str(), &texture), c.want);
        batch.End(queue.Get()).wait();
        if (c.want != S_OK) {
            EXPECT_EQ(texture, nullptr);
            continue;
        }
        ASSERT_NE(texture, nullptr);
        ExpectPixels(Read(texture), img);
        // The loader hands its reference to the caller through a raw pointer, so it is released by
        // hand, after the last read.
        texture->Release();
    }
}

} // namespace
