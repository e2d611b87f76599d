// The front-end asset loader on a resource tree of tiny pictures, some of
// them missing: handles, UI sprite rows, messages and the loading bar.
#include "platform/draw_fixture.h"

#include "frontend/front.h"
#include "frontend/front_assets.h"
#include "frontend/lang.h"
#include "frontend/ui.h"
#include "support/sprite_layout.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace draw_test;

class FrontAssetsTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        std::copy(std::begin(FrontImageTable), std::end(FrontImageTable), savedImages);
        std::copy(std::begin(UiSpriteTable), std::end(UiSpriteTable), savedSprites);
        std::copy(std::begin(front_GlyphSets), std::end(front_GlyphSets), savedSets);
        savedLoaded = front_TexturesLoaded;
        front_TexturesLoaded = 0;
        lang_SelectLanguage(0);
        front_LoadingBarActive = 0;
        LoadProgress = 0;
    }
    void TearDown() override
    {
        std::copy(std::begin(savedImages), std::end(savedImages), FrontImageTable);
        std::copy(std::begin(savedSprites), std::end(savedSprites), UiSpriteTable);
        std::copy(std::begin(savedSets), std::end(savedSets), front_GlyphSets);
        std::fill(std::begin(front_KeyImages), std::end(front_KeyImages), nullptr);
        front_TexturesLoaded = savedLoaded;
        front_LoadingBarActive = 0;
        LoadProgress = 0;
        DrawTest::TearDown();
    }
    // A picture of the size under res/<file>.
    void Picture(const std::string& file, int w, int h)
    {
        ASSERT_TRUE(WritePng(dir.path() + "res/" + file, TestImage::Pattern(w, h)));
    }
    // Loads with the standard output captured; answers it.
    static std::string Load()
    {
        testing::internal::CaptureStdout();
        front_LoadTextures();
        return testing::internal::GetCapturedStdout();
    }
    std::string Message(const std::string& file) const
    {
        return "COULD NOT LOAD TEXTURE " + dir.path() + "res/" + file + " \n";
    }

    MaterialHandle savedImages[FRONT_IMAGE_COUNT] = {};
    UiSpriteEntry savedSprites[UI_SPRITE_COUNT] = {};
    GlyphSet savedSets[GLYPH_SET_COUNT] = {};
    int32_t savedLoaded = 0;
};

void ExpectSprite(int sprite, int page, int height, int width)
{
    const UiSpriteEntry& e = UiSpriteTable[sprite];
    EXPECT_EQ(e.baseline, 0) << "sprite " << sprite;
    EXPECT_EQ(e.page, page) << "sprite " << sprite;
    EXPECT_EQ(e.v, 0) << "sprite " << sprite;
    EXPECT_EQ(e.u, 0) << "sprite " << sprite;
    EXPECT_EQ(e.height, height) << "sprite " << sprite;
    EXPECT_EQ(e.width, width) << "sprite " << sprite;
}

TEST_F(FrontAssetsTest, PicturesAreLoadedWithTheirSizesAndTheirSpriteRows)
{
    Picture("front/winsys0.png", 16, 16);
    Picture("front/mainMenuTextBox.png", 12, 6);
    Picture("front/NewUI/BlueBackground.png", 4, 4);
    Picture("front/scorescreen/ExtraElements/score_WhiteLine.png", 3, 5);
    Picture("front/loadscreens/src/orig/feyl.png", 18, 10);
    Picture("front/scorescreen/kragg.png", 40, 44);
    const Bytes layout = WriteSpriteLayout({{7, 1, 2, 3, 4}}, 1);
    dir.write("res/front/winif0.vrm", layout.data(), layout.size());

    const std::string out = Load();

    ASSERT_NE(FrontImageTable[0], nullptr);
    ASSERT_NE(FrontImageTable[244], nullptr);
    EXPECT_EQ(FrontImageTable[244]->width, 12);
    EXPECT_EQ(FrontImageTable[244]->height, 6);
    // Every named row describes sprite 352: the last one, 248, wins.
    ExpectSprite(352, 248, 5, 3);
    // One file behind four numbers is one material.
    EXPECT_NE(FrontImageTable[175], nullptr);
    for (int n : {214, 219, 224})
        EXPECT_EQ(FrontImageTable[n], FrontImageTable[175]);
    // A file that cannot be read has the platform's stand-in picture.
    ASSERT_NE(FrontImageTable[1], nullptr);
    EXPECT_NE(FrontImageTable[1], FrontImageTable[3]);
    EXPECT_EQ(out.find("COULD NOT LOAD TEXTURE"), std::string::npos);

    // The white pair from the default folder.
    EXPECT_NE(FrontImageTable[249], nullptr);
    EXPECT_NE(FrontImageTable[250], nullptr);
    // The layout of page 1 from sprite 154.
    EXPECT_EQ(UiSpriteTable[154].page, 1);
    EXPECT_EQ(UiSpriteTable[154].baseline, 7);
    EXPECT_EQ(UiSpriteTable[154].width, 4);

    // Load and score screens at a quarter size, rounded toward zero.
    ASSERT_NE(FrontImageTable[80], nullptr);
    ExpectSprite(410, 80, 2, 4);
    ASSERT_NE(FrontImageTable[102], nullptr);  // character 6
    ExpectSprite(432, 102, 11, 10);
    EXPECT_EQ(front_TexturesLoaded, 1);
}

TEST_F(FrontAssetsTest, APictureThatCannotBeMadeIsNamedAndLeavesNothingStale)
{
    Picture("front/mainMenuTextBox.png", 12, 6);
    Picture("front/loadscreens/src/orig/feyl.png", 18, 10);
    static MaterialSlot stale{};
    FrontImageTable[81] = &stale;
    UiSpriteTable[411] = UiSpriteEntry{5, 5, 5, 5, 5, 5};
    UiSpriteTable[352] = UiSpriteEntry{9, 9, 9, 9, 9, 9};
    // No free material slot: nothing can be made.
    std::vector<MaterialSlot*> taken;
    while (MaterialSlot* slot = texture_GetMaterial(MATERIAL_RUN))
        taken.push_back(slot);

    const std::string out = Load();
    for (MaterialSlot* slot : taken)
        texture_FreeMaterial(slot);

    for (int n : {0, 119, 244, 248, 80, 81, 118, 249, 250})
        EXPECT_EQ(FrontImageTable[n], nullptr) << "image " << n;
    EXPECT_EQ(front_GlyphSets[0].image[0], nullptr);
    // The named rows keep the sprite's previous contents; the load and score
    // screens keep their page with a size of 0.
    const UiSpriteEntry& kept = UiSpriteTable[352];
    EXPECT_EQ(kept.baseline + kept.page + kept.v + kept.u + kept.height + kept.width, 6 * 9);
    ExpectSprite(410, 80, 0, 0);
    ExpectSprite(411, 81, 0, 0);
    ExpectSprite(448, 118, 0, 0);
    for (const std::string file : {"front/mainMenuTextBox.png", "front/", "front/loadscreens/src/orig/feyl.png",
                                   "front/scorescreen/MirekiGuard_Score.png", "platform/PC/KBM/esc.png",
                                   "platform/PC/CONTROLLER/Attack 1.png"})
        EXPECT_NE(out.find(Message(file)), std::string::npos) << file;
    EXPECT_EQ(front_TexturesLoaded, 1);
}

TEST_F(FrontAssetsTest, GlyphSetsAreNamedByTheActionTextsOfTheLanguage)
{
    Picture("platform/PC/KBM/Lock.png", 8, 8);
    Picture("platform/PC/KBM/Attack 1.png", 10, 6);
    Picture("platform/PC/KBM/esc.png", 8, 8);
    Picture("platform/PC/KBM/O_Key.png", 8, 8);
    Picture("platform/PC/PS5/Attack 1.png", 8, 8);
    Picture("platform/PC/PS5/controller.png", 30, 20);
    Picture("platform/PC/PS5/esc.png", 8, 8);  // not part of a controller set
    Picture("platform/PC/SWITCH/Force.png", 8, 8);
    Picture("platform/PC/XBOXSERIESX/HUD Toggle.png", 8, 8);

    Load();

    const GlyphSet& keyboard = front_GlyphSets[GLYPH_KEYBOARD - GLYPH_FIRST_TYPE];
    const GlyphSet& ps5 = front_GlyphSets[GLYPH_PS5 - GLYPH_FIRST_TYPE];
    ASSERT_NE(keyboard.image[3], nullptr);
    EXPECT_EQ(keyboard.image[3]->width, 10);
    auto width = [](MaterialHandle m) { return m ? m->width : -1; };
    EXPECT_EQ(width(keyboard.image[0]), 8);
    EXPECT_EQ(width(keyboard.image[1]), 256);  // the stand-in of a missing file
    EXPECT_EQ(width(keyboard.image[GLYPH_ESCAPE]), 8);
    EXPECT_EQ(width(front_KeyImages[0]), 256);
    EXPECT_EQ(width(front_KeyImages[2]), 8);
    EXPECT_EQ(width(ps5.image[3]), 8);
    EXPECT_EQ(width(ps5.image[GLYPH_DEVICE]), 30);
    EXPECT_EQ(ps5.image[GLYPH_ESCAPE], nullptr);
    // One Switch folder behind two resource types.
    EXPECT_EQ(width(front_GlyphSets[GLYPH_SWITCH_SPARE - GLYPH_FIRST_TYPE].image[7]), 8);
    EXPECT_EQ(front_GlyphSets[GLYPH_JOYCON - GLYPH_FIRST_TYPE].image[7],
              front_GlyphSets[GLYPH_SWITCH_SPARE - GLYPH_FIRST_TYPE].image[7]);
    EXPECT_EQ(width(front_GlyphSets[GLYPH_XBOX - GLYPH_FIRST_TYPE].image[6]), 8);

    // Loaded in another language, the pictures carry that language's names.
    lang_SelectLanguage(1);
    const std::string german = std::string("platform/PC/KBM/") + TextTable[249] + ".png";
    ASSERT_NE(german, "platform/PC/KBM/Lock.png");
    Picture(german, 6, 6);
    Load();
    EXPECT_EQ(width(keyboard.image[0]), 6);
    lang_SelectLanguage(0);
}

TEST_F(FrontAssetsTest, TheFrontEndLoadsItsPicturesOnce)
{
    Picture("front/mainMenuTextBox.png", 12, 6);
    testing::internal::CaptureStdout();
    front_Init(0);
    ASSERT_NE(FrontImageTable[244], nullptr);
    EXPECT_EQ(FrontImageTable[244]->width, 12);
    static MaterialSlot sentinel{};
    FrontImageTable[244] = &sentinel;
    front_Init(0);
    front_Init(1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(FrontImageTable[244], &sentinel);
}

TEST_F(FrontAssetsTest, WithTheLoadingBarActiveEveryPictureAdvancesIt)
{
    // No material is made (the table is full): only the steps count.
    std::vector<MaterialSlot*> taken;
    while (MaterialSlot* slot = texture_GetMaterial(MATERIAL_RUN))
        taken.push_back(slot);
    Load();
    EXPECT_EQ(LoadProgress, 0u);
    front_LoadingBarActive = 1;
    LoadProgress = 7;
    Load();
    // 100 for each of the 132 named, 15 load-screen and 23 score-screen
    // pictures; 50 for each of the 77 glyph pictures (eight sets of nine,
    // the escape key and four keys).
    EXPECT_EQ(LoadProgress, 7u + 100u * (132 + 15 + 23) + 50u * 77);
    for (MaterialSlot* slot : taken)
        texture_FreeMaterial(slot);
}

} // namespace
