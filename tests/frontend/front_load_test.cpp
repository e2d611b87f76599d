// The load screens: the level load screen's fade, bar and picture, the level
// intro's movies, the level select's wheel, panel, number and hints, the
// locked bonus levels stepped over, and numbers in sprite digits. Front-end
// pictures are material slots of their own, told apart on the sprite queue.
#include "front_fixture.h"

#include "host/movie.h"
#include "host/texture.h"
#include "memory.h"

#include <cmath>
#include <map>

namespace {

using namespace front_test;

// FakePlayer is a free function with no fixture to write to, so the movie numbers go into a static
// list. The list outlives a test, which is why SetUp clears it, and why a test with several cases
// must clear it between them.
std::vector<int32_t>& Movies()
{
    static std::vector<int32_t> played;
    return played;
}
void FakePlayer(int32_t number) { Movies().push_back(number); }

class LoadScreenTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        // The tests overwrite entries of the global sprite table through Sprite(), so the whole
        // table is copied here and put back in TearDown.
        std::copy(std::begin(UiSpriteTable), std::end(UiSpriteTable), savedSprites);
        savedLevel = LevelId;
        savedUnlocks = UnlockFlags;
        savedProgress = CharacterProgress[0];
        for (int32_t image : {164, 165, 166, 167, 168, 249})
            Page(image);
        front_LoadingBarActive = 0;
        front_BusyIcon = 0;
        front_OverlayLevel = 0;
        LoadProgress = 0;
        Movies().clear();
        movie_SetIndexPlayerForTesting(FakePlayer);
    }
    void TearDown() override
    {
        movie_SetIndexPlayerForTesting(nullptr);
        std::copy(std::begin(savedSprites), std::end(savedSprites), UiSpriteTable);
        LevelId = savedLevel;
        UnlockFlags = savedUnlocks;
        CharacterProgress[0] = savedProgress;
        front_LoadingBarActive = 0;
        front_BusyIcon = 0;
        front_LoadFade = 0;
        front_Browser = LevelBrowserState{};
        front_MenuVars.introMoviesOff = 0;
        LoadProgress = 0;
        UiTexelScaleX = UiTexelScaleY = 1.0f;
        // The table points into `slots`, a member of this fixture. The entries are set to null
        // before the fixture is destroyed, or they would dangle in the next test.
        for (auto& [image, slot] : slots)
            FrontImageTable[image] = nullptr;
        FrontTest::TearDown();
    }

    // Front-end image `image` as a slot of its own.
    void Page(int32_t image)
    {
        // A std::map does not move its nodes when it grows, so the address stored in
        // FrontImageTable stays valid while further pages are added. Calling this again for the
        // same image resets the same slot.
        MaterialSlot& s = slots[image];
        s = MaterialSlot{};
        // The texture is not a real one. The address of the image's own tag serves as a unique
        // identity for ImageOf to compare, so nothing drawn in these tests may dereference it.
        // `image` must be below FRONT_IMAGE_COUNT.
        s.texture = reinterpret_cast<Texture*>(&tags[image]);
        FrontImageTable[image] = &s;
    }
    // UI sprite `id` on a page of its own, 10 x 20 texels.
    void Sprite(int32_t id, int32_t image)
    {
        Page(image);
        UiSpriteTable[id] = UiSpriteEntry{0, (uint16_t)image, 0, 0, 20, 10};
    }
    // Finds the page by its texture pointer. A sprite whose texture belongs to no page gives -1,
    // so Of() passes over it while Images() keeps it as -1.
    int32_t ImageOf(const SpriteRecord& s) const
    {
        for (const auto& [image, slot] : slots)
            if (slot.texture == s.texture)
                return image;
        return -1;
    }
    static std::vector<SpriteRecord>& Queue() { return host_Application->spriteQueue; }
    // The queued sprites of `image`, in order.
    std::vector<SpriteRecord> Of(int32_t image) const
    {
        std::vector<SpriteRecord> out;
        for (const SpriteRecord& s : Queue())
            if (ImageOf(s) == image)
                out.push_back(s);
        return out;
    }
    std::vector<int32_t> Images() const
    {
        std::vector<int32_t> out;
        for (const SpriteRecord& s : Queue())
            out.push_back(ImageOf(s));
        return out;
    }
    // Packs the four float channels into bytes, the first channel lowest and the fourth in bits 24
    // to 31. Rounding recovers the byte from its share of 255: 127 / 255 comes back as 127, where
    // truncation could give 126.
    static uint32_t Word(const SpriteRecord& s)
    {
        uint32_t w = 0;
        for (int k = 0; k < 4; ++k)
            w |= (uint32_t)std::lround(s.colour[k] * 255.0f) << (8 * k);
        return w;
    }

    std::map<int32_t, MaterialSlot> slots;
    int tags[FRONT_IMAGE_COUNT] = {};
    UiSpriteEntry savedSprites[UI_SPRITE_COUNT] = {};
    LevelIdValue savedLevel = 0;
    uint32_t savedUnlocks = 0;
    CharacterProgressRecord savedProgress{};
};

TEST_F(LoadScreenTest, TheFadeInColoursTheBarAndThenStartsTheLevel)
{
    GameRecord& g = game_Record;
    g.GameState = 1;
    LevelId = 4;
    // The fade climbs from -256 to 0 in sixteen calls, 16 a call.
    front_LoadFade = -256;
    for (int frame = 1; frame <= 16; ++frame) {
        Queue().clear();
        front_DrawLevelLoadScreen();
        // The expected brightness is 15 on frame 1, 31 on frame 2, 239 on frame 15 and 255 on
        // frame 16. Multiplying by 0x01010101 copies that byte into all four channels, so frame 1
        // expects 0x0f0f0f0f.
        const uint32_t f = frame < 16 ? (uint32_t)(16 * frame - 1) : 0xff;
        for (int32_t image : {166, 167, 168}) {
            ASSERT_EQ(Of(image).size(), 1u) << image;
            EXPECT_EQ(Word(Of(image)[0]), f * 0x01010101u) << "frame " << frame << " image " << image;
        }
        EXPECT_EQ(g.GameState, 1) << frame;
    }
    EXPECT_EQ(front_LoadFade, 0);
    // The sixteenth call brings the fade to 0 but leaves the state at 1. It takes a seventeenth
    // call, which finds the fade already finished, to move it to 3.
    front_DrawLevelLoadScreen();
    EXPECT_EQ(g.GameState, 3) << "the level starts on the frame after the fade";
}

TEST_F(LoadScreenTest, TheBarShowsTheProgressAndThePictureTheLevel)
{
    front_LoadFade = 0;
    LoadProgress = 800;
    Sprite(414, 200);
    Sprite(424, 201);
    struct Case {
        uint8_t level;
        int32_t picture;
    };
    // Level 5 shows sprite 414, while levels 15 and 20 share sprite 424. The second check makes
    // sure the other picture is not drawn as well.
    for (const Case c : {Case{5, 200}, Case{15, 201}, Case{20, 201}}) {
        LevelId = c.level;
        Queue().clear();
        front_DrawLevelLoadScreen();
        EXPECT_EQ(Of(c.picture).size(), 1u) << (int)c.level;
        EXPECT_EQ(Of(c.picture == 200 ? 201 : 200).size(), 0u) << (int)c.level;
    }
    // The queue is cleared on each pass of the loop, so this reads the bar from the last frame
    // alone, the one for level 20.
    const std::vector<SpriteRecord> bar = Of(166);
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(bar[0].source.left, 100);
    EXPECT_EQ(bar[0].source.right, 1067);
    EXPECT_EQ(bar[0].source.bottom, 135);
    // The busy tint over everything.
    const std::vector<SpriteRecord> tint = Of(249);
    ASSERT_EQ(tint.size(), 1u);
    EXPECT_FLOAT_EQ(tint[0].layerDepth, 1.0f);
}

TEST_F(LoadScreenTest, TheBusyTintRisesToItsLimitAndThenClearsTheIcon)
{
    // The first call adds 5 and reaches 125, still short of the limit. Another 5 would make 130,
    // so the second call stops at 127 and clears the icon in that same call.
    front_OverlayLevel = 120;
    front_BusyIcon = 1;
    front_DrawLoadOverlay();
    EXPECT_EQ(front_OverlayLevel, 125);
    EXPECT_EQ(front_BusyIcon, 1);
    Queue().clear();
    front_DrawLoadOverlay();
    EXPECT_EQ(front_OverlayLevel, 127);
    EXPECT_EQ(front_BusyIcon, 0);
    ASSERT_EQ(Of(249).size(), 1u);
    // The divisions are whole-number ones: 1905 / 128 gives 14 (0x0e) and 127 / 2 gives 63 (0x3f).
    // Word() puts the first channel lowest, so the list reads from the right end of the constant.
    EXPECT_EQ(Word(Of(249)[0]), 0xff3f0e00u);  // 0, 127 x 15 / 128, 127 / 2, 255
}

TEST_F(LoadScreenTest, LoadingDoneFillsTheBarOnlyWhileItShows)
{
    // With no bar showing, the progress stays as it was and nothing is drawn, yet the busy icon is
    // still cleared.
    LoadProgress = 500;
    front_BusyIcon = 1;
    front_LoadingDone();
    EXPECT_EQ(LoadProgress, 500u);
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(front_BusyIcon, 0);

    // With the bar showing, 10000000 is added to the progress, so 500 becomes 10000500, and the
    // bar is switched off.
    front_LoadingBarActive = 1;
    front_BusyIcon = 1;
    front_LoadingDone();
    EXPECT_EQ(LoadProgress, 10000500u);
    EXPECT_EQ(front_LoadingBarActive, 0);
    EXPECT_EQ(front_BusyIcon, 0);
}

TEST_F(LoadScreenTest, TheLevelIntroPlaysTheIntroMoviesAndArmsTheBar)
{
    struct Case {
        uint8_t level;
        int16_t character;
        uint8_t off;
        std::vector<int32_t> movies;
        uint8_t bar;
    };
    const Case cases[] = {
        {1, 0, 0, {1}, 1},
        {8, 3, 0, {5}, 1},
        {8, 7, 0, {4}, 1},   // one movie for each of the first five characters
        {8, 3, 1, {}, 1},    // the intro movies switched off
        {1, 0, 1, {}, 1},
        {2, 0, 0, {}, 1},
        {0, 0, 0, {}, 0},    // the council backdrop shows no bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((int)c.level);
        Movies().clear();
        LevelId = c.level;
        game_Record.PlayerCharacter[0] = c.character;
        front_MenuVars.introMoviesOff = c.off;
        LoadProgress = 1234;
        // Starts the flag at the opposite of the expected value, so a call that left it untouched
        // would fail whether the bar should be on or off. The 1234 above does the same for the
        // progress reset.
        front_LoadingBarActive = 1 - c.bar;
        front_LevelIntro();
        EXPECT_EQ(Movies(), c.movies);
        EXPECT_EQ(LoadProgress, 0u);
        EXPECT_EQ(front_LoadingBarActive, c.bar);
        EXPECT_EQ(front_BusyIcon, c.bar);
    }
}

// ---------------------------------------------------------------------------
// The level select.

class LevelSelectTest : public LoadScreenTest {
protected:
    // Puts the two digit fonts on separate page ranges, so a test can tell which font was used and
    // read a digit's value from its page. With the four low unlock bits set and one player, no
    // bonus level is stepped over.
    void SetUp() override
    {
        LoadScreenTest::SetUp();
        for (int32_t d = 0; d < 10; ++d)
            Sprite(232 + d, 10 + d);  // the digits, pages 10 to 19
        for (int32_t d = 0; d < 10; ++d)
            Sprite(181 + d, 30 + d);  // the older digit font
        Sprite(242, 50);
        Sprite(245, 51);
        Sprite(248, 52);
        UnlockFlags = 0xf;
        game_Record.PlayerCount = 1;
    }
    // The digits drawn, in order, from the pages of the digit sprites.
    std::vector<int32_t> Digits(int32_t firstPage) const
    {
        std::vector<int32_t> out;
        for (int32_t image : Images())
            if (image >= firstPage && image < firstPage + 10)
                out.push_back(image - firstPage);
        return out;
    }
    // Both press words are rewritten on each call, so a press lasts a single frame. The queue is
    // emptied first and afterwards holds just this frame's sprites.
    void Frame(uint32_t press = 0)
    {
        front_Input.press[0] = press;
        front_Input.press[1] = 0;
        Queue().clear();
        front_DrawLevelSelect(1);
    }
};

TEST_F(LevelSelectTest, BeginPreparesTheBrowserAndSwapsCharacters)
{
    GameRecord& g = game_Record;
    struct Case {
        uint8_t swap[2];
        int16_t before[2], after[2];
        uint8_t players;
    };
    const Case cases[] = {
        {{1, 1}, {0, 1}, {6, 5}, 2},
        {{1, 0}, {4, 0}, {7, 0}, 2},
        {{0, 1}, {3, 4}, {3, 7}, 2},
        {{1, 1}, {0, 4}, {6, 4}, 1},  // player 2 plays only in a two-player game
    };
    for (const Case& c : cases) {
        g.PlayerCount = c.players;
        g.PlayerCharacter[0] = c.before[0];
        g.PlayerCharacter[1] = c.before[1];
        front_SwapBytes[0] = c.swap[0];
        front_SwapBytes[1] = c.swap[1];
        // These values all differ from the expected ones, so the checks below prove that the call
        // resets the pool, the state and the level.
        memory_PoolTable[2].used = 100;
        g.GameState = 7;
        LevelId = 9;
        front_Ring = ScreenRing{};
        front_ResetRing(SCREEN_FLOOR);
        front_BeginLoadScreen();
        EXPECT_EQ(g.PlayerCharacter[0], c.after[0]);
        EXPECT_EQ(g.PlayerCharacter[1], c.after[1]);
        EXPECT_EQ(memory_PoolTable[2].used, 0u);
        EXPECT_EQ(g.GameState, 0);
        EXPECT_EQ(LevelId, 1);
        EXPECT_EQ(front_LoadFade, -256);
        EXPECT_EQ(front_BusyIcon, 1);
        EXPECT_EQ(front_TopScreen(), 26);
        // The ring index wraps at eight, so the entry below the top is found with a mask: below
        // index 0 lies entry 7.
        EXPECT_EQ(front_Ring.ids[(front_Ring.index - 1) & 7], SCREEN_TITLE);
    }
    front_SwapBytes[0] = front_SwapBytes[1] = 0;
}

TEST_F(LevelSelectTest, AStepTurnsTheWheelOverNineFramesAndASecondWaitsForIt)
{
    LevelId = 1;
    front_Browser.offset = 0;
    // The level changes at once and the offset starts at 32. Eight more frames bring it to 0.
    Frame(FRONT_DOWN);
    EXPECT_EQ(LevelId, 2);
    EXPECT_EQ(front_Browser.offset, 32);
    EXPECT_EQ(front_Browser.panelShown, 0);
    for (int frame = 2; frame <= 9; ++frame) {
        EXPECT_NE(front_Browser.offset, 0) << frame;
        // The press on frame 5 is dropped, not kept for later: the level is still 2 once the wheel
        // has stopped.
        Frame(frame == 5 ? FRONT_DOWN : 0);  // refused while the wheel turns
    }
    EXPECT_EQ(front_Browser.offset, 0);
    EXPECT_EQ(LevelId, 2);
    Frame(FRONT_UP);
    EXPECT_EQ(LevelId, 1);
    EXPECT_EQ(front_Browser.offset, -32);
}

TEST_F(LevelSelectTest, ThePanelOpensOverTenFramesAndShowsTheLevelsIcons)
{
    // A best rank of 2 on level 3 should light the first two of the three icons fully and leave
    // the third at alpha 127.
    CharacterProgress[0].bestRank[3] = 2;
    game_Record.PlayerCharacter[0] = 0;
    LevelId = 3;
    front_Browser = LevelBrowserState{};
    front_Browser.panelHeight = 2;
    front_Browser.panelY = 134;
    front_LoadFade = -100;
    // The panel starts closed at y 134 and rises to 124 over ten calls. The tenth call also marks
    // it shown, records the browsed level and restarts the fade at -256, which is why the fade was
    // set to -100 beforehand.
    for (int frame = 1; frame <= 9; ++frame) {
        front_DrawLevelPanel();
        EXPECT_EQ(front_Browser.panelShown, 0) << frame;
    }
    front_DrawLevelPanel();
    EXPECT_EQ(front_Browser.panelShown, 1);
    EXPECT_EQ(front_Browser.browsedLevel, 3);
    EXPECT_EQ(front_LoadFade, -256);
    EXPECT_EQ(front_Browser.panelY, 124);

    Queue().clear();
    front_DrawLevelPanel();
    std::vector<uint32_t> alphas;
    for (int32_t image : {50, 51, 52}) {
        ASSERT_EQ(Of(image).size(), 1u) << image;
        alphas.push_back(Word(Of(image)[0]) >> 24);
    }
    EXPECT_EQ(alphas, (std::vector<uint32_t>{255, 255, 127}));

    // The wheel moving again closes it.
    front_Browser.offset = 8;
    front_DrawLevelPanel();
    EXPECT_EQ(front_Browser.panelHeight, 2);
    EXPECT_EQ(front_Browser.spin, 23);
}

TEST_F(LevelSelectTest, TheNumberInDigitSpritesMovesRightForEnglishAndChinese)
{
    front_Browser.offset = 0;
    struct Case {
        uint8_t level;
        std::vector<int32_t> digits;
    };
    for (const Case& c : {Case{7, {0, 7}}, Case{22, {2, 2}}}) {
        LevelId = c.level;
        Frame();
        EXPECT_EQ(Digits(10), c.digits) << (int)c.level;
    }
    // The texel scale is shared by all UI drawing, so it must be back at 1 once the screen has
    // been drawn.
    EXPECT_FLOAT_EQ(UiTexelScaleX, 1.0f);
    EXPECT_FLOAT_EQ(UiTexelScaleY, 1.0f);

    std::map<int32_t, int32_t> left;
    // LevelId is still 22 from the loop above, so both digits come from page 12 and the first one
    // queued is the left one. Languages 0 and 6 must place it 20 pixels to the right of language
    // 1.
    for (int32_t language : {0, 1, 6}) {
        save_Options.language = (uint8_t)language;
        lang_SelectLanguage(language);
        Frame();
        ASSERT_EQ(Of(12).size(), 2u) << language;  // the two 2s
        left[language] = Of(12)[0].destination.left;
    }
    save_Options.language = 0;
    lang_SelectLanguage(0);
    EXPECT_EQ(left[0] - left[1], 20);
    EXPECT_EQ(left[6] - left[1], 20);
}

TEST_F(LevelSelectTest, LockedBonusLevelsAreSteppedOver)
{
    struct Case {
        const char* what;
        uint32_t unlocks;
        uint8_t players;
        int32_t level, back, want;
    };
    // Clearing bit 1 (0xd) locks level 12 and clearing bit 3 (0x7) locks level 14. The search goes
    // on past several locked levels: from 14 backwards with none open it passes 13, 12 and 11 and
    // ends at 10. With two players, 14 is skipped even when its bit is set.
    const Case cases[] = {
        {"forward over a locked 12", 0xd, 1, 12, 0, 13},
        {"back over a locked 12", 0xd, 1, 12, 1, 11},
        {"a locked 14 wraps to the story", 0x7, 1, 14, 0, 1},
        {"two players skip 14 forward", 0xf, 2, 14, 0, 1},
        {"two players skip 14 back", 0xf, 2, 14, 1, 13},
        {"all locked, back to the story", 0x0, 1, 14, 1, 10},
        {"all locked, forward", 0x0, 1, 11, 0, 1},
        {"an open level stays", 0xf, 1, 14, 0, 14},
        {"a story level stays", 0x0, 2, 5, 0, 5},
    };
    for (const Case& c : cases) {
        UnlockFlags = c.unlocks;
        game_Record.PlayerCount = c.players;
        // 99 is no expected result, so the cases where the level stays also prove that the
        // function writes LevelId.
        LevelId = 99;
        front_SkipLockedBonusLevel(c.level, c.back);
        EXPECT_EQ(LevelId, c.want) << c.what;
    }
}

TEST_F(LevelSelectTest, NumberSpritesArePaddedAndBounded)
{
    Queue().clear();
    // A count of 4 pads 42 with leading zeros to 0042, drawn in the font on pages 30 to 39.
    front_DrawNumberSprites(42, 4, 100, 50, 128, 128, 128);
    EXPECT_EQ(Digits(30), (std::vector<int32_t>{0, 0, 4, 2}));
    const std::vector<SpriteRecord>& q = Queue();
    ASSERT_EQ(q.size(), 4u);
    // Each digit starts one pixel past the one before.
    EXPECT_EQ(q[1].destination.left, q[0].destination.right + 1);

    // However many digits are asked for, the text stays within its buffer.
    for (int32_t count : {1000, 1 << 30, -5}) {
        Queue().clear();
        front_DrawNumberSprites(42, count, 0, 0, 128, 128, 128);
        const std::vector<int32_t> d = Digits(30);
        // This has to stop the test when it fails, because the index d.size() - 2 below would wrap
        // around on a shorter list.
        ASSERT_GE(d.size(), 2u) << count;
        EXPECT_LE(d.size(), (size_t)FRONT_NUMBER_DIGITS) << count;
        // Whatever the count is limited to, the number's own digits must survive at the end: even
        // a count of -5 still shows 4 and 2.
        EXPECT_EQ(d[d.size() - 2], 4) << count;
        EXPECT_EQ(d.back(), 2) << count;
    }
}

} // namespace
