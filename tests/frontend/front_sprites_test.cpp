// Sprite layout files into the UI sprite table, and the loading-bar step.
#include "frontend/front.h"
#include "frontend/ui.h"

#include "filesys.h"
#include "support/sprite_layout.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// Marks a table entry that no load has written. The pages the tests pass, 4, 0 and 1, all differ
// from it, so the page field alone tells a filled entry from an untouched one.
constexpr uint16_t kUntouched = 0xEEEE;

// UiSpriteTable and the path base are globals, so the fixture copies the table before each test
// and puts it back afterwards. Every test starts from a table full of the pattern and an empty
// temporary directory as the resource root.
class SpriteLayoutTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The copy has to come before Reset, which overwrites the whole table.
        std::copy(std::begin(UiSpriteTable), std::end(UiSpriteTable), saved);
        path_SetBaseForTesting(dir.path().c_str());
        Reset();
    }
    void TearDown() override
    {
        path_SetBaseForTesting(nullptr);
        std::copy(std::begin(saved), std::end(saved), UiSpriteTable);
    }
    static void Reset()
    {
        std::fill(std::begin(UiSpriteTable), std::end(UiSpriteTable),
                  UiSpriteEntry{kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched});
    }
    // The loader is given a bare file name and looks under res/front/ of the base path, so the
    // file is written there.
    void Put(const char* name, const Bytes& file) const { dir.write(std::string("res/front/") + name, file.data(), file.size()); }
    // The entries that differ from the untouched pattern.
    static std::vector<int> Filled()
    {
        std::vector<int> out;
        for (int i = 0; i < UI_SPRITE_COUNT; ++i)
            if (UiSpriteTable[i].page != kUntouched)
                out.push_back(i);
        return out;
    }
    UiSpriteEntry saved[UI_SPRITE_COUNT] = {};
    TempDir dir;
    // Records take 8 bytes, so 512 bytes cannot hold the 70 records (560 bytes) of the "larger
    // than the buffer" case.
    uint8_t buffer[512] = {};
};

// The values differ within each record, so two swapped fields would show. 0xFF09 needs both bytes
// of the baseline, and 250 to 253 would turn negative if read as signed bytes.
const std::vector<SpriteLayoutRecord> kThree = {{0x1234, 10, 20, 30, 40}, {0x0005, 1, 2, 3, 4}, {0xFF09, 250, 251, 252, 253}};

std::vector<int> Range(int first, int count)
{
    std::vector<int> r;
    for (int i = 0; i < count; ++i)
        r.push_back(first + i);
    return r;
}

TEST_F(SpriteLayoutTest, RecordsFillEntriesByRepeatCountAndLength)
{
    struct Case {
        const char* what;
        std::optional<Bytes> file; // none: no file
        int32_t first;
        std::vector<int> filled;
    };
    // The repeat count comes last in the file, so dropping one byte leaves the records whole and
    // the count incomplete.
    Bytes shortByOne = WriteSpriteLayout(kThree, 1);
    shortByOne.pop_back();
    // A block of 12 bytes: one whole record and half of another.
    Bytes twelve = WriteSpriteLayout({kThree[0]}, 1, 12);
    // The length field takes 4 bytes and the record 8, so offset 12 is just past the record. Four
    // zero bytes there stretch the block to the 12 bytes its length states and keep the count
    // right behind it. Without them the count would be sought at offset 16, the end of the file,
    // which is the later case that fills nothing.
    twelve.insert(twelve.begin() + 12, 4, 0);
    const Case cases[] = {
        {"once", WriteSpriteLayout(kThree, 1), 10, Range(10, 3)},
        {"a repeat count of 0 fills nothing", WriteSpriteLayout(kThree, 0), 10, {}},
        {"three times the same", WriteSpriteLayout(kThree, 3), 10, Range(10, 3)},
        {"the largest count does not spin", WriteSpriteLayout(kThree, 0xFFFFFFFFu), 10, Range(10, 3)},
        {"L 0 fills nothing", WriteSpriteLayout({}, 1), 10, {}},
        {"L 12 holds one whole record", twelve, 0, Range(0, 1)},
        {"an L that puts the count past the file", WriteSpriteLayout({kThree[0]}, 1, 12), 0, {}},
        {"L past the end of the file", WriteSpriteLayout(kThree, 1, 800), 10, {}},
        {"L near 2^32", WriteSpriteLayout(kThree, 1, 0xFFFFFFF8u), 10, {}},
        {"a file cut inside its count", shortByOne, 10, {}},
        {"an empty file", Bytes{}, 10, {}},
        {"a missing file", std::nullopt, 10, {}},
        {"the table ends at 2,048", WriteSpriteLayout(kThree, 1), 2046, Range(2046, 2)},
        {"a first entry past the table", WriteSpriteLayout(kThree, 1), 2048, {}},
        {"a negative first entry", WriteSpriteLayout(kThree, 1), -1, {}},
        {"larger than the buffer", WriteSpriteLayout(std::vector<SpriteLayoutRecord>(70, kThree[1]), 1), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        // The cases share one file name, so the previous file has to go or the missing-file case
        // would load it.
        std::remove((dir.path() + "res/front/case.vrm").c_str());
        if (c.file)
            Put("case.vrm", *c.file);
        // The loader can print a message when it fails; capturing it keeps the test log readable.
        testing::internal::CaptureStdout();
        front_LoadSpriteTable("case.vrm", c.first, 256, buffer, (int32_t)sizeof buffer, 4);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(Filled(), c.filled);
    }
    // The values of each record, on the caller's page.
    Reset();
    // A repeat count of 2 writes the same three entries again, 100 to 102, rather than going on to
    // 103.
    Put("case.vrm", WriteSpriteLayout(kThree, 2));
    front_LoadSpriteTable("case.vrm", 100, 256, buffer, (int32_t)sizeof buffer, 4);
    const UiSpriteEntry& e = UiSpriteTable[100];
    EXPECT_EQ(e.baseline, 0x1234);
    EXPECT_EQ(e.page, 4);
    // The four bytes after the baseline are v, u, height and width in that order, so v comes
    // before u and height before width.
    EXPECT_EQ(e.v, 10);
    EXPECT_EQ(e.u, 20);
    EXPECT_EQ(e.height, 30);
    EXPECT_EQ(e.width, 40);
    EXPECT_EQ(UiSpriteTable[102].baseline, 0xFF09);
    EXPECT_EQ(UiSpriteTable[102].width, 253);
}

TEST_F(SpriteLayoutTest, AMissingFileAfterAGoodOneFillsNothing)
{
    Put("winsys0.vrm", WriteSpriteLayout(kThree, 1));
    front_LoadSpriteTable("winsys0.vrm", 1, 256, buffer, (int32_t)sizeof buffer, 0);
    EXPECT_EQ(Filled(), Range(1, 3));
    // Only the table is cleared here. A loader that went on after the failed read would parse the
    // old records again and fill 154 to 156.
    Reset();
    // The buffer still holds the first file's records.
    testing::internal::CaptureStdout();
    front_LoadSpriteTable("winif0.vrm", 154, 256, buffer, (int32_t)sizeof buffer, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Filled().empty());
    EXPECT_NE(out.find("winif0.vrm"), std::string::npos);
}

TEST(LoadingBarTest, AdvancesOnlyWhileALevelLoads)
{
    // A start value other than zero shows that the inactive call neither adds nor clears. The two
    // active calls then add up: 7 + 100 + 50 = 157.
    LoadProgress = 7;
    front_LoadingBarActive = 0;
    front_LoadingBarAdvance(100);
    EXPECT_EQ(LoadProgress, 7u);
    front_LoadingBarActive = 1;
    front_LoadingBarAdvance(100);
    front_LoadingBarAdvance(50);
    EXPECT_EQ(LoadProgress, 157u);
    front_LoadingBarActive = 0;
    LoadProgress = 0;
}

} // namespace
