/*
 * Drives texture loading, uploading, handle caching and release against a real D3D12 device and
 * compares the pixels the GPU ends up with to the pictures written to disk. The fixture builds a
 * device record, installs it through host_Application and empties the process-wide caches and
 * material table, so that tests do not see each other's entries. Most checks run through ReadBack,
 * which submits whatever the open command list holds, waits and reopens it, so updates recorded
 * earlier take effect there. An upload batch has to end before ReadBack is called. After each test
 * the fixture releases what is left and counts live GPU objects and validation errors.
 */
#include "d3d/d3dapp.h"
#include "d3d12/diagnostics.h"
#include "game.h"
#include "gpu_util.h"
#include "host/texture.h"
#include "host/texture2d.h"
#include "support/images.h"
#include "support/tempdir.h"

#include <directx/d3dx12.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The running application, as the shell sets it.
extern CD3DApplication* host_Application;

namespace {

// A device record with what the texture code uses (device, queue, command
// list, fences, shader-resource heap), installed as the running
// application's.
class TextureGpuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The count runs on across tests, so TearDown compares with this starting value and
        // charges a test with its own errors alone.
        errorsBefore = qvkgpu::ValidationErrorCount();
        rec = new DeviceRecord;
        ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&rec->device)), S_OK);
        D3D12_COMMAND_QUEUE_DESC queue {};
        queue.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
        ASSERT_EQ(rec->device->CreateCommandQueue(&queue, IID_PPV_ARGS(&rec->commandQueue)), S_OK);
        for (UINT i = 0; i < kBackBufferCount; i++) {
            ASSERT_EQ(rec->device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT,
                                                          IID_PPV_ARGS(&rec->commandAllocators[i])),
                      S_OK);
            // Fences start at 0 while the next values are set to 1 below, so a wait for 1 is not
            // met until the queue signals it.
            ASSERT_EQ(rec->device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&rec->fences[i])), S_OK);
        }
        ASSERT_EQ(rec->device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, rec->commandAllocators[0],
                                                 nullptr, IID_PPV_ARGS(&rec->commandList)),
                  S_OK);
        // CreateCommandList hands back a list that is already recording, so the flag is set by
        // hand to match; ReadBack expects an open list.
        rec->commandListOpen = 1;
        // As after the device's start-up, the next fence values lie ahead.
        rec->fenceValues[0] = rec->fenceValues[1] = 1;
        // An auto-reset event that starts unsignalled: a wait that succeeds resets it, so the next
        // wait blocks again.
        rec->fenceEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        D3D12_DESCRIPTOR_HEAP_DESC heap {};
        heap.Type = D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV;
        heap.NumDescriptors = kSrvHeapSize;
        heap.Flags = D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE;
        ASSERT_EQ(rec->device->CreateDescriptorHeap(&heap, IID_PPV_ARGS(&rec->srvHeap)), S_OK);
        // The record is installed once it is complete; a failed ASSERT above leaves SetUp before
        // host_Application is changed.
        app.deviceRecord = rec;
        saved = host_Application;
        host_Application = &app;
        ResetTable();
    }

    // The order matters: handles and textures go first, while the device record still exists, then
    // the application lets go of the record, and the objects are counted once the record itself is
    // gone.
    void TearDown() override
    {
        ResetTable();
        texture_ReleaseAll();
        host_Application = saved;
        // The application object outlives the record, so its pointer is cleared before the record
        // is deleted.
        app.deviceRecord = nullptr;
        // D3D12 objects must not be destroyed while submitted work still uses them.
        rec->WaitForGpu();
        delete rec;
        // LevelId is a global that several tests set; it is put back so that the next test does
        // not inherit a level's name rules.
        LevelId = 0;
        // Every texture released its GPU objects exactly once.
        EXPECT_EQ(qvkgpu::LiveObjectCount(), 0) << qvkgpu::DescribeLiveObjects();
        EXPECT_EQ(qvkgpu::ValidationErrorCount(), errorsBefore);
    }

    static void ResetTable()
    {
        ::testing::internal::CaptureStdout();
        // The mask has all 32 type bits set, so a table entry matches whatever its type. The flush
        // writes to stdout, which is captured to keep it out of the test log.
        texture_Flush(0xFFFFFFFF);
        ::testing::internal::GetCapturedStdout();
        // A flush frees table slots but does not empty the map of names, so a name could still
        // lead to a freed slot without this.
        host_ClearMaterialCache();
        host_ResetTextureRules();
    }

    // The texture's pixels as bytes R, G, B, A, rows top-down.
    std::vector<uint8_t> ReadBack(ID3D12Resource* texture)
    {
        gpu_test::ReadBackBuffer buffer(rec->device, texture);
        if (!buffer.buffer)
            return {};
        ID3D12GraphicsCommandList* list = rec->commandList;
        EXPECT_TRUE(rec->IsCommandListOpen());
        // The texture is taken to be in the pixel shader state, where a finished upload leaves it.
        // A copy needs it as a copy source, and the second barrier puts it back so that another
        // ReadBack of the same texture starts from the same state.
        auto toCopy = CD3DX12_RESOURCE_BARRIER::Transition(texture, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
                                                           D3D12_RESOURCE_STATE_COPY_SOURCE);
        list->ResourceBarrier(1, &toCopy);
        buffer.Copy(list, texture);
        auto back = CD3DX12_RESOURCE_BARRIER::Transition(texture, D3D12_RESOURCE_STATE_COPY_SOURCE,
                                                         D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        list->ResourceBarrier(1, &back);
        // A list must be closed before it is executed. Updates recorded into it before this call
        // run now, ahead of the copy.
        EXPECT_EQ(rec->CloseCommandList(), S_OK);
        ID3D12CommandList* lists[] = {list};
        rec->commandQueue->ExecuteCommandLists(1, lists);
        // Both the allocator's reset and the reading of the buffer need the GPU to be done with
        // the list.
        rec->WaitForGpu();
        ID3D12CommandAllocator* allocator = rec->commandAllocators[rec->frameIndex];
        EXPECT_EQ(allocator->Reset(), S_OK);
        // Resetting the list starts recording again, so the flag below has to follow; later loads
        // and updates go on using this list.
        EXPECT_EQ(list->Reset(allocator, nullptr), S_OK);
        rec->commandListOpen = 1;
        // The rows come without the padding of the copy's row pitch, since ExpectImage compares
        // the size with width * height * 4.
        return buffer.Rows();
    }

    // Compares row by row, so that a failure names the row. With flipped set, row r is held
    // against row height - 1 - r: in a picture 5 high, row 0 must equal the file's row 4. A failed
    // ASSERT leaves this helper but not the calling test.
    static void ExpectImage(const std::vector<uint8_t>& got, const TestImage& img, bool flipped)
    {
        // Checked first, since the comparisons below index by the picture's size and would read
        // past a shorter result.
        ASSERT_EQ(got.size(), img.rgba.size());
        for (int r = 0; r < img.height; r++) {
            int row = flipped ? img.height - 1 - r : r;
            ASSERT_EQ(std::memcmp(&got[(size_t)r * img.width * 4], img.at(row, 0), (size_t)img.width * 4), 0)
                << "row " << r;
        }
    }

    // Each handle shows its picture as decoded ahead, copied from the
    // upload buffer its worker filled, each in a slot of its own; without
    // workers (one core) each load decoded its file, which now holds later.
    void ExpectDecodedAhead(const std::vector<MaterialHandle>& handles, const std::vector<TestImage>& images,
                            const TestImage& later, uint64_t filledBefore)
    {
        // hardware_concurrency may return 0 when the number is unknown; that counts as having no
        // workers here.
        const bool workers = std::thread::hardware_concurrency() > 1;
        // The counter runs on, so the difference is what this test added: one filled buffer for
        // each picture with workers, none without.
        EXPECT_EQ(texture_AheadUploadCount() - filledBefore, workers ? images.size() : 0u);
        for (size_t k = 0; k < images.size(); k++) {
            SCOPED_TRACE(k);
            ASSERT_NE(handles[k], nullptr);
            const TestImage& want = workers ? images[k] : later;
            EXPECT_EQ(handles[k]->width, want.width);
            EXPECT_EQ(handles[k]->height, want.height);
            ExpectImage(ReadBack(handles[k]->texture->resource), want, false);
            // Comparing with each earlier handle covers every pair, so two textures sharing a view
            // slot are caught.
            for (size_t j = 0; j < k; j++)
                EXPECT_NE(handles[k]->texture->srvIndex, handles[j]->texture->srvIndex);
        }
    }

    static bool Listed(const Texture* t)
    {
        for (Texture* p = TextureList; p; p = p->listNext)
            if (p == t)
                return true;
        return false;
    }

    CD3DApplication app;
    // Made in SetUp and deleted in TearDown; tests borrow it.
    DeviceRecord* rec = nullptr;
    CD3DApplication* saved = nullptr;
    uint32_t errorsBefore = 0;
    // Tests append relative names straight to its path(), which therefore has to end in a
    // separator.
    TempDir dir;
};

TEST_F(TextureGpuTest, FilePixelsReachTheGpuAsStoredOrFlipped)
{
    // A row of 7 texels is 28 bytes, which a D3D12 buffer copy pads to a pitch of 256, so a copy
    // that ignored the pitch would shift the rows. Width and height differ, so swapping them would
    // show as well.
    TestImage img = TestImage::Pattern(7, 5, 90);
    std::string png = dir.path() + "res/front/pic.png";
    std::string tga = dir.path() + "res/model/tga/skin.tga";
    ASSERT_TRUE(WritePng(png, img));
    ASSERT_TRUE(WriteTga(tga, img));
    // PNG and TGA must give the same result, although a TGA's rows are stored bottom-up: the
    // loader turns them before the flip argument applies.
    for (const std::string& path : {png, tga})
        for (int flip : {0, 1}) {
            SCOPED_TRACE(path + (flip ? " flipped" : ""));
            // The third argument comes back as primitiveKind; the second chooses whether the rows
            // are turned over.
            Texture* t = texture_LoadFile(path.c_str(), flip, 2, rec);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->pixelWidth, 7u);
            EXPECT_EQ(t->pixelHeight, 5u);
            EXPECT_EQ(t->bitDepth, 32u);
            EXPECT_EQ(t->primitiveKind, 2u);
            EXPECT_GE(t->srvIndex, 0);
            EXPECT_EQ(t->GetResource(), t->resource);
            ExpectImage(ReadBack(t->resource), img, flip != 0);
            delete t;
        }
}

// The files are overwritten after the workers have decoded them and before the handles are made. A
// handle that shows the first picture must thus have used the decoded copy, and one that shows the
// 1 x 1 picture must have read the file.
TEST_F(TextureGpuTest, PicturesDecodedAheadReachTheGpuInTheirSlots)
{
    const std::vector<TestImage> images = {TestImage::Pattern(7, 5, 90), TestImage::Pattern(3, 8),
                                           TestImage::Pattern(16, 2, 1), TestImage::Pattern(5, 3, 70)};
    std::vector<std::string> names;
    // Stops one short, since the last picture is written as a TGA below. With the missing file
    // there are five names for four pictures.
    for (size_t k = 0; k + 1 < images.size(); k++) {
        names.push_back(dir.path() + "res/front/p" + std::to_string(k) + ".png");
        ASSERT_TRUE(WritePng(names.back(), images[k]));
    }
    // A TGA file too (stored bottom-up, shown as stored).
    names.push_back(dir.path() + "res/effects/glow.TGA");
    ASSERT_TRUE(WriteTga(names.back(), images.back()));
    names.push_back(dir.path() + "res/front/missing.png");
    TextureDecodeAhead ahead(names);
    // The workers must have read the files before they are overwritten, or they might decode the
    // later picture.
    ahead.Wait();
    // A texture decoding its file now would show this picture instead.
    const TestImage later = TestImage::Pattern(1, 1);
    for (size_t k = 0; k < images.size(); k++)
        ASSERT_TRUE(k + 1 < images.size() ? WritePng(names[k], later) : WriteTga(names[k], later));
    std::vector<MaterialHandle> handles;
    // Taken before the handles are made, as the helper checks how much the counter grew from here.
    const uint64_t filledAhead = texture_AheadUploadCount();
    {
        // The batch ends with this block, so its uploads are sent before any pixels are read back.
        TextureUploadBatch batch;
        for (const std::string& name : names)
            handles.push_back(host_CreateMaterialHandle(name.c_str(), MATERIAL_FRONT, 0));
    }
    // Each picture's rows were put in its upload buffer where it was decoded
    // (widths of 7 and 3 texels make rows the copy pads).
    ExpectDecodedAhead(handles, images, later, filledAhead);
    // The missing file is the grid, as without the workers.
    ASSERT_NE(handles.back(), nullptr);
    EXPECT_EQ(handles.back()->width, 256);
}

TEST_F(TextureGpuTest, PicturesDecodedBeforeTheDeviceAndAListJoiningLaterAllArriveFilledAhead)
{
    const std::vector<TestImage> images = {TestImage::Pattern(7, 5, 90), TestImage::Pattern(3, 8),
                                           TestImage::Pattern(16, 2, 1), TestImage::Pattern(5, 3, 70)};
    std::vector<std::string> names;
    for (size_t k = 0; k < images.size(); k++) {
        names.push_back(dir.path() + "res/front/q" + std::to_string(k) + ".png");
        ASSERT_TRUE(WritePng(names.back(), images[k]));
    }
    // The first two are listed while there is no device yet, as at the
    // process start.
    app.deviceRecord = nullptr;
    // With no device record there is nothing to make upload buffers with, so these two pictures
    // can be decoded but not yet put into one.
    TextureDecodeAhead first({names[0], names[1]});
    first.Wait();
    app.deviceRecord = rec;
    const uint64_t filledAhead = texture_AheadUploadCount();
    std::vector<MaterialHandle> handles;
    const TestImage later = TestImage::Pattern(1, 1);
    {
        // A second list while the first lives joins its queue; the first's
        // pictures now go into upload buffers too.
        TextureDecodeAhead second({names[2], names[3], names[1]});
        // The second list has joined the first's queue, so this wait has to cover its names too,
        // because the files are overwritten next. names[1] stands in both lists, yet the count
        // checked at the end stays four: a duplicate is filled once.
        first.Wait();
        for (const std::string& name : names)
            ASSERT_TRUE(WritePng(name, later));
        // Declared after the second list, the batch is destroyed before it, so its last uploads
        // are sent while both lists still live.
        TextureUploadBatch batch;
        for (const std::string& name : names)
            handles.push_back(host_CreateMaterialHandle(name.c_str(), MATERIAL_FRONT, 0));
    }
    ExpectDecodedAhead(handles, images, later, filledAhead);
}

TEST_F(TextureGpuTest, ABigBatchIsSentWhileItIsRecordedAndEveryPictureArrives)
{
    // Three pictures of 2 MB: the batch goes to the GPU once it holds
    // 4 MB, before the batch's scope ends, and the third follows at the end.
    std::vector<TestImage> images;
    std::vector<std::string> names;
    for (int k = 0; k < 3; k++) {
        // 1024 * 512 * 4 is 2,097,152 bytes, so the second picture brings the batch to 4 MB and
        // triggers the one submission counted inside. The third starts a new total of 2 MB, which
        // stays below the limit.
        images.push_back(TestImage::Pattern(1024, 512, (uint8_t)(40 + k)));
        names.push_back(dir.path() + "res/big" + std::to_string(k) + ".tga");
        ASSERT_TRUE(WriteTga(names.back(), images.back()));
    }
    std::vector<Texture*> textures;
    uint64_t sentInside = 0;
    {
        TextureUploadBatch batch;
        const uint64_t before = qvkgpu::SubmissionCount();
        for (const std::string& name : names)
            textures.push_back(texture_LoadFile(name.c_str(), 0, 0, rec));
        // Read inside the block, before the batch's destructor sends the rest, which would add
        // another submission.
        sentInside = qvkgpu::SubmissionCount() - before;
    }
    EXPECT_EQ(sentInside, 1u);
    for (size_t k = 0; k < textures.size(); k++) {
        SCOPED_TRACE(names[k]);
        ASSERT_NE(textures[k], nullptr);
        ExpectImage(ReadBack(textures[k]->resource), images[k], false);
        delete textures[k];
    }
}

// An upload that cannot be submitted fails its load, as a texture that
// cannot be made does: no texture; the next load goes through.
TEST_F(TextureGpuTest, ALoadWhoseUploadCannotBeSubmittedFails)
{
    const TestImage image = TestImage::Pattern(4, 4, 30);
    const std::string name = dir.path() + "res/front/sent.png";
    ASSERT_TRUE(WritePng(name, image));
    // No batch is open, so the load submits its own upload at once and meets the failing signal
    // within the call, where it can still return null.
    qvkgpu::FailNextQueueSignals(1);
    EXPECT_EQ(texture_LoadFile(name.c_str(), 0, 0, rec), nullptr);
    // Disarms a failure that was not used up, so that neither the next load nor TearDown's wait
    // runs into it.
    qvkgpu::FailNextQueueSignals(0);
    Texture* t = texture_LoadFile(name.c_str(), 0, 0, rec);
    ASSERT_NE(t, nullptr);
    ExpectImage(ReadBack(t->resource), image, false);
    delete t;
}

TEST_F(TextureGpuTest, AFileThatCannotBeUsedBecomesTheGrid)
{
    std::string missing = dir.path() + "res/level/3ds/none.tga";
    std::string broken = dir.write("res/level/3ds/broken.png", "PNG? no");
    for (const std::string& path : {missing, broken}) {
        // Flip is set here, but the grid is not turned over. Flipped, the probe at row 3, column
        // 40 would come from row 252, and with 252 % 16 = 12 and 40 % 16 = 8 it would have the
        // fill colour instead of the line colour expected.
        Texture* t = texture_LoadFile(path.c_str(), 1, 0, rec);
        ASSERT_NE(t, nullptr) << path;
        EXPECT_STREQ(t->fileName, path.c_str());
        EXPECT_EQ(t->pixelWidth, 256u);
        EXPECT_EQ(t->pixelHeight, 256u);
        EXPECT_EQ(t->bitDepth, 32u);
        EXPECT_GE(t->srvIndex, 0);
        std::vector<uint8_t> px = ReadBack(t->resource);
        ASSERT_EQ(px.size(), 256u * 256u * 4u);
        // The probes fit a grid that repeats every 16 texels, with lines over the first 4 rows and
        // columns of each cell. Row 16 is a line again since 16 % 16 = 0, while 255, 255 is fill
        // since 255 % 16 = 15. Both colours have alpha 0.
        struct Probe {
            int r, c;
            uint8_t rgba[4];
        } probes[] = {
            {0, 0, {63, 127, 255, 0}},   {3, 40, {63, 127, 255, 0}},  {40, 3, {63, 127, 255, 0}},
            {4, 4, {255, 63, 127, 0}},   {15, 15, {255, 63, 127, 0}}, {16, 20, {63, 127, 255, 0}},
            {255, 255, {255, 63, 127, 0}},
        };
        for (const Probe& p : probes)
            EXPECT_EQ(std::memcmp(&px[((size_t)p.r * 256 + p.c) * 4], p.rgba, 4), 0) << p.r << "," << p.c;
        delete t;
    }
    // The grid stands in for a file that cannot be used, not for a missing name: a null path gives
    // no texture.
    EXPECT_EQ(texture_LoadFile(nullptr, 0, 0, rec), nullptr);
}

TEST_F(TextureGpuTest, ViewSlotsAreGivenBackAndAFullHeapFailsCleanly)
{
    std::string path = dir.path() + "a.png";
    ASSERT_TRUE(WritePng(path, TestImage::Pattern(2, 2)));
    Texture* a = texture_LoadFile(path.c_str(), 0, 0, rec);
    ASSERT_NE(a, nullptr);
    int32_t slot = a->srvIndex;
    delete a;
    Texture* b = texture_LoadFile(path.c_str(), 0, 0, rec);
    ASSERT_NE(b, nullptr);
    // Deleting a texture gives its slot back, and the next texture gets that same slot.
    EXPECT_EQ(b->srvIndex, slot);

    // Take every slot that is left.
    std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> taken;
    // A handle whose ptr is 0 means that the heap is full, which ends the loop.
    for (D3D12_CPU_DESCRIPTOR_HANDLE h; (h = rec->AllocateSrvDescriptor()).ptr;)
        taken.push_back(h);
    // The extra one is the slot b holds, so no slot was lost when a was deleted.
    EXPECT_EQ(taken.size() + 1, (size_t)kSrvHeapSize);
    Texture* head = TextureList;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(texture_LoadFile(path.c_str(), 0, 0, rec), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Deleting " + path + "\n"), std::string::npos);
    // The failed texture must have unlinked itself before it was destroyed, or the list would
    // start with a dangling pointer.
    EXPECT_EQ(TextureList, head);

    // Material handles fail the same way and keep no slot.
    EXPECT_EQ(host_CreateMaterialHandle(path.c_str(), 4, 0), nullptr);
    // Type 0 marks a free entry, so the failed handle left nothing behind in the table.
    EXPECT_EQ(texture_MaterialTable[0].type, 0u);

    // With exactly one slot free, the next load has to succeed and has to take this one.
    rec->FreeSrvDescriptor(taken.back());
    Texture* c = texture_LoadFile(path.c_str(), 0, 0, rec);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->srvIndex, (int32_t)rec->GetSrvIndex(taken.back()));
    // This slot belongs to c now and is given back when c is deleted; freeing it in the loop below
    // would free it twice.
    taken.pop_back();
    for (auto h : taken)
        rec->FreeSrvDescriptor(h);
}

TEST_F(TextureGpuTest, DebugNamesStartAtTheResourceFolder)
{
    struct Case {
        std::string file, name;
    } cases[] = {
        {dir.path() + "res/level/3ds/a.tga", "res/level/3ds/a.tga"},
        // Paths with backslashes are named whole.
        {"C:\\game\\res\\a.tga", "C:\\game\\res\\a.tga"},
        {"/res", "/res"},
    };
    for (const Case& c : cases) {
        // None of these files exists, so each load makes the grid, which is enough here: the debug
        // name comes from the path and not from the picture.
        Texture* t = texture_LoadFile(c.file.c_str(), 0, 0, rec);
        ASSERT_NE(t, nullptr) << c.file;
        char text[300] = {};
        UINT size = sizeof(text);
        // The size goes in as the buffer's capacity and comes out as the number of bytes stored,
        // so the string is built with that length and does not rely on a terminator.
        ASSERT_EQ(t->resource->GetPrivateData(WKPDID_D3DDebugObjectName, &size, text), S_OK);
        EXPECT_EQ(std::string(text, size), c.name);
        delete t;
    }
}

TEST_F(TextureGpuTest, ReleaseAllDeletesNewestFirst)
{
    // Starts from an empty list, so that the links checked below involve just the two textures
    // made here.
    texture_ReleaseAll();
    EXPECT_EQ(TextureList, nullptr);
    std::string p1 = dir.path() + "one.tga", p2 = dir.path() + "two.tga";
    // The files do not exist, so both are grids; the test needs their place in the list and not
    // their pixels.
    Texture* one = texture_LoadFile(p1.c_str(), 0, 0, rec);
    Texture* two = texture_LoadFile(p2.c_str(), 0, 0, rec);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(TextureList, two);
    EXPECT_EQ(two->listNext, one);
    EXPECT_EQ(one->listPrev, two);
    ::testing::internal::CaptureStderr();
    // Deletes both textures, so one and two must not be used after this; the order is read from
    // the log instead.
    texture_ReleaseAll();
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(TextureList, nullptr);
    size_t first = log.find("Deleting " + p2), second = log.find("Deleting " + p1);
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
}

TEST_F(TextureGpuTest, BlankTexturesTakeTheirPixelsThroughUpdate)
{
    Texture* t = Texture::TextureBlank(6, 3, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 6u);
    EXPECT_EQ(t->pixelHeight, 3u);
    EXPECT_EQ(t->bitDepth, 32u);
    EXPECT_STREQ(t->fileName, "UNASSIGNED!");
    ASSERT_NE(t->resource, nullptr);
    EXPECT_GE(t->srvIndex, 0);
    TestImage img = TestImage::Pattern(6, 3, 33);
    // Too few bytes are refused; a whole image is copied when the list runs.
    TestImage half = TestImage::Pattern(6, 1, 7);
    // 6 * 1 * 4 is 24 bytes where the texture needs 72; copying three rows would read past the end
    // of the data.
    t->Update(half.rgba.data(), (uint32_t)half.rgba.size());
    t->Update(img.rgba.data(), (uint32_t)img.rgba.size());
    // Update records the copy into the open list, and ReadBack is what submits it.
    ExpectImage(ReadBack(t->resource), img, false);
    delete t;
}

TEST_F(TextureGpuTest, ARowBandReplacesOnlyItsRows)
{
    // Six texels of four bytes make a row pitch that the copy must pad.
    Texture* t = Texture::TextureBlank(6, 5, 0);
    ASSERT_NE(t, nullptr);
    TestImage first = TestImage::Pattern(6, 5, 33), second = TestImage::Pattern(6, 5, 99);
    t->Update(first.rgba.data(), (uint32_t)first.rgba.size());
    struct Case {
        uint32_t firstRow, rowCount;
        std::vector<int> changed;
    };
    const Case cases[] = {
        {1, 2, {1, 2}},       // a band inside
        {3, 9, {3, 4}},       // cut at the last row
        {0, 1, {0}},          // the first row alone
        {5, 1, {}},           // past the end: nothing
        {2, 0, {}},           // no rows: nothing
    };
    for (const Case& c : cases) {
        // Puts back the first picture, so that each case starts alike and does not see the rows
        // changed by the one before.
        t->Update(first.rgba.data(), (uint32_t)first.rgba.size());
        // The pointer is to the start of the whole picture and not of the band: row 1 of the
        // texture is to receive row 1 of the second picture.
        t->UpdateRows(second.rgba.data(), c.firstRow, c.rowCount);
        TestImage want = first;
        for (int row : c.changed)
            std::memcpy(want.at(row, 0), second.at(row, 0), 6 * 4);
        SCOPED_TRACE(testing::Message() << "rows " << c.firstRow << " + " << c.rowCount);
        ExpectImage(ReadBack(t->resource), want, false);
    }
    delete t;
}

TEST_F(TextureGpuTest, HandlesAreMadeOncePerNameAndReloadedAfterAFlush)
{
    TestImage img = TestImage::Pattern(8, 4);
    ASSERT_TRUE(WriteTga(dir.path() + "Res/Model/TGA/Hero_Skin.TGA", img));
    // Names reach the mixed-case file, not the grid.
    std::string name = dir.path() + "res/model/tga/hero_skin.tga";
    // The flags carry two things: MATERIAL_FLIP turns the rows over, and the 1 arrives as the
    // texture's primitiveKind.
    MaterialHandle h = host_CreateMaterialHandle(name.c_str(), 2, MATERIAL_FLIP | 1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h, &texture_MaterialTable[0]);
    EXPECT_EQ(h->type, 2u);
    EXPECT_EQ(h->width, 8);
    EXPECT_EQ(h->height, 4);
    EXPECT_STREQ(h->fileName, name.c_str());
    ASSERT_NE(h->texture, nullptr);
    EXPECT_EQ(h->texture->primitiveKind, 1u);
    ExpectImage(ReadBack(h->texture->resource), img, true);

    // Same name: same handle whatever the type and flags; another case of
    // the name is another entry.
    EXPECT_EQ(host_CreateMaterialHandle(name.c_str(), 0x10, 2), h);
    EXPECT_EQ(h->type, 2u);
    std::string upper = dir.path() + "res/model/tga/HERO_SKIN.tga";
    MaterialHandle other = host_CreateMaterialHandle(upper.c_str(), 8, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, h);

    // A flush of the player type frees the slot and forgets the name.
    ::testing::internal::CaptureStdout();
    // The mask 0x2 matches the first handle's type of 2 but not the other's type of 8, so that one
    // keeps its texture for the checks further down.
    texture_Flush(0x2);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(h->type, 0u);
    EXPECT_EQ(h->texture, nullptr);
    MaterialHandle again = host_CreateMaterialHandle(name.c_str(), 4, 0);
    // The freed entry is the first free one again, so the pointer is the same, but its contents
    // are new: type 4, primitiveKind 0 and rows no longer flipped.
    EXPECT_EQ(again, h);
    EXPECT_EQ(again->type, 4u);
    ASSERT_NE(again->texture, nullptr);
    EXPECT_EQ(again->texture->primitiveKind, 0u);
    ExpectImage(ReadBack(again->texture->resource), img, false);

    // Released handles lose their texture and their cache entry.
    host_ReleaseMaterialHandle(other);
    EXPECT_EQ(other->texture, nullptr);
    // Releasing drops the texture but leaves the type, so the entry does not count as free, and
    // the next request for this name gets a different one.
    EXPECT_EQ(other->type, 8u);
    MaterialHandle fresh = host_CreateMaterialHandle(upper.c_str(), 8, 0);
    EXPECT_NE(fresh, other);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->texture, nullptr);
}

TEST_F(TextureGpuTest, HandleSettingsFollowTheNameRulesOfTheLevel)
{
    struct Case {
        int level;
        const char* relative;
        int32_t drawMode, shade, pointSample;
    } cases[] = {
        {6, "res/level/jpx/zenth1/bus.tga", 1, 100, 0},
        {7, "res/level/jpx/ruins/bus.tga", 0, -1, 0},
        {1, "res/front/LOADBAR_GRADIENT.png", 0, -1, 1},
    };
    for (const Case& c : cases) {
        // Set before the handle is made, because the settings depend on the level as well as on
        // the name: bus.tga gets draw mode 1 and shade 100 in the first case and the plain 0 and
        // -1 in the second.
        LevelId = (LevelIdValue)c.level;
        std::string path = dir.path() + c.relative;
        MaterialHandle h = host_CreateMaterialHandle(path.c_str(), 4, 0);
        ASSERT_NE(h, nullptr) << c.relative;
        EXPECT_EQ(h->drawMode, c.drawMode) << c.relative;
        EXPECT_EQ(h->shade, c.shade) << c.relative;
        EXPECT_EQ(h->pointSample, c.pointSample) << c.relative;
        EXPECT_EQ(h->width, 256) << "grid";
    }
}

TEST_F(TextureGpuTest, DestroyedCachesForgetEveryHandle)
{
    LevelId = 1;
    MaterialHandle level = host_GetLevelTextureHandle("rock.tga", 4, 0);
    ASSERT_NE(level, nullptr);
    // The full path the level lookup built, copied so that the same texture can be asked for by
    // its whole name.
    const std::string path = level->fileName;
    ASSERT_EQ(host_CreateMaterialHandle(path.c_str(), 4, 0), level);  // the material cache's entry
    host_DestroyMaterialCaches();
    // The slot is still in use: a new request makes a second one.
    MaterialHandle again = host_CreateMaterialHandle(path.c_str(), 4, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, level);
    EXPECT_EQ(host_GetLevelTextureHandle("rock.tga", 4, 0), again);  // found anew through the cache
}

TEST_F(TextureGpuTest, LevelTexturesComeFromTheLevelFolderAndTheArenaUsesTheGuildShip)
{
    LevelId = 25;
    // The type 0xFFFFFFFF leaves no particular type named; the entry must still share a bit with
    // 0xF80, since the flush with that mask frees it below.
    MaterialHandle h = host_GetLevelTextureHandle("rock.tga", 0xFFFFFFFF, 0);
    ASSERT_NE(h, nullptr);
    std::string name = h->fileName;
    const std::string tail = "res/level/jpx/feyl/rock.tga";
    // A shorter name would make the subtraction in the next line wrap round and substr throw.
    ASSERT_GE(name.size(), tail.size());
    EXPECT_EQ(name.substr(name.size() - tail.size()), tail);
    EXPECT_EQ(host_GetLevelTextureHandle("rock.tga", 4, 0), h);
    // The level-mesh flush frees the slot; the map is emptied on its own.
    ::testing::internal::CaptureStdout();
    texture_Flush(0xF80);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(h->type, 0u);
    // The same short name is asked for next in another level, so the map is emptied before that.
    host_ClearMaterialCache();
    LevelId = 3;
    MaterialHandle v = host_GetLevelTextureHandle("rock.tga", 0xFFFFFFFF, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(std::string(v->fileName).find("res/level/jpx/vexa/rock.tga"), std::string::npos);
}

TEST_F(TextureGpuTest, WithoutADeviceNothingIsMadeAndNothingIsKept)
{
    std::string path = dir.path() + "x.png";
    ASSERT_TRUE(WritePng(path, TestImage::Pattern(2, 2)));
    // A record without a device has to be refused just like a null record.
    DeviceRecord empty;
    EXPECT_EQ(texture_LoadFile(path.c_str(), 0, 0, &empty), nullptr);
    EXPECT_EQ(texture_LoadFile(path.c_str(), 0, 0, nullptr), nullptr);
    host_Application = nullptr;
    // Unlike texture_LoadFile, TextureBlank still returns an object without a device, but one
    // whose resource is null.
    EXPECT_EQ(Texture::TextureBlank(4, 4, 0)->resource, nullptr);
    EXPECT_EQ(host_CreateMaterialHandle(path.c_str(), 4, 0), nullptr);
    Texture loose(path.c_str());
    // Decoding the file needs no device, so it works although no application is installed.
    ASSERT_EQ(loose.LoadImage(0), S_OK);
    EXPECT_EQ(loose.CheckDeviceObjects(&empty), E_INVALIDARG);
    // The record is passed in, so this works while host_Application is null, and the refused call
    // before it has not spoiled the texture.
    EXPECT_EQ(loose.CheckDeviceObjects(rec), S_OK);
    // Put back before the test ends, so that TearDown releases things with the application in
    // place.
    host_Application = &app;
}

// A picture whose every colour byte differs from Pattern's, opaque.
TestImage Other(int w, int h)
{
    TestImage img = TestImage::Pattern(w, h);
    // Index 3 of each group of four is alpha and is left alone. XOR with a value other than zero
    // changes any byte, 0x00 to 0xA5 for instance, so a texel left from the old picture cannot
    // match.
    for (size_t i = 0; i < img.rgba.size(); i++)
        if (i % 4 != 3)
            img.rgba[i] ^= 0xA5;
    return img;
}

// Tests that set a level folder of their own set this one when they finish, since the fixture does
// not reset the folder.
const char kDeveloperLevelFolder[] = "c:\\nu_perol\\work\\level";

TEST_F(TextureGpuTest, LevelBitmapsComeFromTheLevelFolderOrAWholePath)
{
    TestImage img = TestImage::Pattern(5, 4);
    ASSERT_TRUE(WriteBmp(dir.path() + "levels/Rock.BMP", img));
    // Here c: is an ordinary folder below the temporary one, so the drive path resolves relative
    // to the current folder.
    ASSERT_TRUE(WriteBmp(dir.path() + "c:/maps/far.bmp", img));
    ASSERT_TRUE(WritePng(dir.path() + "levels/pic.bmp", img));
    // Relative names are looked up from the current folder, so the temporary folder has to be the
    // current one while the cases run.
    InFolder here(dir.path());
    // Kept in a variable because the cases hold its c_str() pointer through the whole loop.
    const std::string levels = dir.path() + "levels";
    struct Case {
        const char* folder;
        const char* name;
        bool loads;
    } const cases[] = {
        {levels.c_str(), "rock.bmp", true},
        // A drive letter makes a whole path (here beside the folder run in).
        {levels.c_str(), "c:\\maps\\far.bmp", true},
        // Without a folder the name stands alone.
        {nullptr, "levels\\rock.bmp", true},
        {levels.c_str(), "pic.bmp", false},  // a PNG under a BMP's name
        {levels.c_str(), "none.bmp", false},
        {nullptr, "rock.bmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        texture_SetLevelFolder(c.folder);
        Texture t(c.name);
        if (!c.loads) {
            EXPECT_EQ(t.LoadLevelBitmap(), TEXTURE_LEVEL_BITMAP_FAILED);
            EXPECT_EQ(t.bitmap, nullptr);
            continue;
        }
        ASSERT_EQ(t.LoadLevelBitmap(), S_OK);
        EXPECT_EQ(t.pixelWidth, 5u);
        EXPECT_EQ(t.pixelHeight, 4u);
        // This path fills the bitmap and leaves the pixel array of the ordinary loader null.
        EXPECT_EQ(t.pixels, nullptr);
        std::vector<uint8_t> bits(img.rgba.size());
        // GetBitmapBits returns the number of bytes it copied, here 5 * 4 * 4 = 80; a smaller
        // number would mean a bitmap of another size or depth.
        ASSERT_EQ(GetBitmapBits(t.bitmap, (LONG)bits.size(), bits.data()), (LONG)bits.size());
        EXPECT_EQ(bits, img.rgba);
        // The bitmap makes the GPU texture.
        ASSERT_EQ(t.CreateFromBitmap(rec), S_OK);
        ExpectImage(ReadBack(t.resource), img, false);
    }
    texture_SetLevelFolder(kDeveloperLevelFolder);
}

TEST_F(TextureGpuTest, AnUploadFromTheBitmapReplacesTheTexturesPixels)
{
    const TestImage first = TestImage::Pattern(6, 4), second = Other(6, 4);
    const std::string a = dir.path() + "a.png";
    ASSERT_TRUE(WritePng(a, first));
    ASSERT_TRUE(WriteBmp(dir.path() + "b.bmp", second));
    ASSERT_TRUE(WriteBmp(dir.path() + "small.bmp", Other(3, 4)));
    texture_SetLevelFolder(dir.path().c_str());
    // LoadLevelBitmap takes its name from fileName, so changing that gives an existing texture a
    // bitmap from another file while its GPU texture stays.
    auto named = [](Texture* t, const char* name) {
        std::snprintf(t->fileName, sizeof t->fileName, "%s", name);
        return t->LoadLevelBitmap();
    };
    // Without a GPU texture, or with a bitmap smaller than it: refused.
    Texture loose("b.bmp");
    ASSERT_EQ(loose.LoadLevelBitmap(), S_OK);
    EXPECT_EQ(loose.UploadFromBitmap(rec), E_INVALIDARG);
    Texture* t = texture_LoadFile(a.c_str(), 0, 0, rec);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(named(t, "small.bmp"), S_OK);
    // A bitmap 3 texels wide cannot fill rows of 6, so the call is refused and the texture must
    // still show its first picture.
    EXPECT_EQ(t->UploadFromBitmap(rec), E_INVALIDARG);
    ExpectImage(ReadBack(t->resource), first, false);
    delete t;
    // At once, and recorded with the texture's own first upload.
    for (bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "batched" : "at once");
        {
            // Left null when not batched. In a batch, the texture's first upload and its
            // replacement are recorded together and the replacement has to come last; the block's
            // end sends them before ReadBack.
            std::unique_ptr<TextureUploadBatch> batch(batched ? new TextureUploadBatch : nullptr);
            t = texture_LoadFile(a.c_str(), 0, 0, rec);
            ASSERT_NE(t, nullptr);
            ASSERT_EQ(named(t, "b.bmp"), S_OK);
            EXPECT_EQ(t->UploadFromBitmap(rec), S_OK);
        }
        ExpectImage(ReadBack(t->resource), second, false);
        delete t;
    }
    texture_SetLevelFolder(kDeveloperLevelFolder);
}

TEST_F(TextureGpuTest, ATextureIsMadeAnewFromItsPixelsInItsViewSlot)
{
    const TestImage img = TestImage::Pattern(256, 256), other = Other(256, 256);
    const std::string big = dir.path() + "big.png", small = dir.path() + "small.png";
    ASSERT_TRUE(WritePng(big, img));
    ASSERT_TRUE(WritePng(small, TestImage::Pattern(7, 5)));
    Texture* t = texture_LoadFile(big.c_str(), 0, 0, rec);
    ASSERT_NE(t, nullptr);
    const int32_t slot = t->srvIndex;
    // A loaded file's pixels stay in memory after the upload. Changing them here shows that the
    // new texture is made from them and not from the file.
    std::memcpy(t->pixels, other.rgba.data(), other.rgba.size());
    EXPECT_EQ(t->RecreateFromPixels(rec), S_OK);
    // The slot stays the same, so whatever refers to the texture by its view index keeps working.
    EXPECT_EQ(t->srvIndex, slot);
    ExpectImage(ReadBack(t->resource), other, false);
    delete t;
    // A texture without a view takes one.
    {
        // LoadImage only decodes, so this texture has neither a resource nor a view yet.
        Texture loose(big.c_str());
        ASSERT_EQ(loose.LoadImage(0), S_OK);
        EXPECT_EQ(loose.RecreateFromPixels(rec), S_OK);
        EXPECT_GE(loose.srvIndex, 0);
        ExpectImage(ReadBack(loose.resource), img, false);
    }
    // Pixels of another size, or none (the grid of a missing file): the copy
    // would read past them, so nothing is made.
    for (const std::string& path : {small, dir.path() + "missing.png"}) {
        SCOPED_TRACE(path);
        t = texture_LoadFile(path.c_str(), 0, 0, rec);
        ASSERT_NE(t, nullptr);
        // Kept to show that a refused call leaves the old resource in place. The grid of the
        // missing file is 256 x 256 too, so its size alone would not have it refused; its lack of
        // pixels must.
        ID3D12Resource* before = t->resource;
        EXPECT_EQ(t->RecreateFromPixels(rec), E_INVALIDARG);
        EXPECT_EQ(t->resource, before);
        delete t;
    }
}

} // namespace
