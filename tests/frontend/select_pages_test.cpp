// The selection pages on the recorder of queued sprites and printed texts:
// the one-player page's neighbour cards, the list labels by page and flag,
// the skill box of characters without a sabre, the name bar by language, the
// back hints and the disconnect notice.
#include "front_fixture.h"

#include "frontend/select.h"
#include "host/texture.h"
#include "roster.h"

#include <map>

namespace {

using namespace front_test;

class SelectPageTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        savedUnlock = UnlockFlags;
        UnlockFlags = 0;  // characters 0 to 4 open
        // Every front-end image a material of its own, known by its texture.
        for (int32_t i = 0; i < FRONT_IMAGE_COUNT; ++i) {
            slots[i] = MaterialSlot{};
            slots[i].texture = reinterpret_cast<Texture*>(&tags[i]);
            slots[i].width = 100;
            slots[i].height = 60;
            FrontImageTable[i] = &slots[i];
        }
        SelectConfirm = 0;
        SelectList[0] = SelectList[1] = 0;
        TrainingChoice = 1;
    }
    void TearDown() override
    {
        UnlockFlags = savedUnlock;
        SelectConfirm = 0;
        FrontTest::TearDown();
    }
    // The queued sprites of one image, in order.
    std::vector<ScreenRect> Drawn(int32_t image) const
    {
        std::vector<ScreenRect> out;
        for (const SpriteRecord& s : host_Application->spriteQueue)
            if (s.texture == slots[image].texture)
                out.push_back(s.destination);
        return out;
    }
    bool Shows(const std::string& text) const
    {
        for (const front_test::Printed& p : Prints())
            if (p.text == text)
                return true;
        return false;
    }
    void Clear()
    {
        Prints().clear();
        host_Application->spriteQueue.clear();
    }

    uint32_t savedUnlock = 0;
    MaterialSlot slots[FRONT_IMAGE_COUNT]{};
    int tags[FRONT_IMAGE_COUNT]{};
};

TEST_F(SelectPageTest, OnePlayerPageShowsTheNeighboursOfTheOpenList)
{
    front_DrawSelectPageOne(0, 0);
    // Portraits are images 201 + portrait index; the player characters keep
    // their ids. The centre card shows 0, the left 4 (the wrap below 0 finds
    // the last open one) and the right 1.
    const std::vector<ScreenRect> centre = Drawn(201), left = Drawn(205), right = Drawn(202);
    ASSERT_EQ(centre.size(), 1u);
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_LT(left[0].right, centre[0].left);
    EXPECT_GT(right[0].left, centre[0].right);
    for (int32_t other : {203, 204})
        EXPECT_TRUE(Drawn(other).empty()) << other;
    // Both arrows, unless the page is drawn for the last time.
    EXPECT_EQ(Drawn(172).size() + Drawn(173).size(), 2u);
    Clear();
    front_DrawSelectPageOne(0, 1);
    EXPECT_TRUE(Drawn(172).empty());
    EXPECT_TRUE(Drawn(173).empty());
}

TEST_F(SelectPageTest, ListLabelsByPageAndFlag)
{
    game_Record.PlayerCount = 2;
    const struct {
        const char* what;
        int32_t page;  // 0 one player, 1 pair, 2 pair in versus
        uint32_t flag;
        bool shown;
    } cases[] = {
        {"story, one player", 0, 0, false}, {"story, one player, flag", 0, 1, true},
        {"story, two players", 1, 0, false}, {"story, two players, flag", 1, 1, true},
        {"versus", 2, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        game_Record.NewGamePlusFlag = c.flag;
        if (c.page == 0)
            front_DrawSelectPageOne(0, 0);
        else
            front_DrawSelectPagePair(0, 1, 0, 0, c.page == 2);
        EXPECT_EQ(Shows("Classic"), c.shown);
        EXPECT_EQ(Shows("New Game +"), c.shown);
    }
}

TEST_F(SelectPageTest, SkillBoxReadsNotApplicableWithoutASabre)
{
    const struct {
        int32_t id;
        bool sabre;
    } cases[] = {{0, true}, {6, false}, {7, false}, {17, false}, {15, false}, {79, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Clear();
        front_DrawSelectPageOne(c.id, 1);
        EXPECT_EQ(Shows("Level: N/A"), !c.sabre);
        EXPECT_EQ(Shows("Skill: N/A"), !c.sabre);
        EXPECT_EQ(Shows("Level: 00"), c.sabre);
        EXPECT_EQ(Shows("Skill: 000"), c.sabre);
    }
}

TEST_F(SelectPageTest, NameBarByLanguage)
{
    const int32_t w = save_Options.width;
    const struct {
        int32_t language;
        int32_t image;
        float half;
    } cases[] = {{0, 185, 227.0f}, {2, 185, 227.0f}, {6, 185, 227.0f},
                 {1, 186, 285.0f}, {3, 186, 285.0f}, {4, 186, 285.0f}, {5, 187, 305.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        Clear();
        LanguageIndex = c.language;
        front_DrawSelectPageOne(0, 1);
        const std::vector<ScreenRect> bar = Drawn(c.image);
        ASSERT_EQ(bar.size(), 1u);
        EXPECT_NEAR(bar[0].right - bar[0].left, 2.0f * c.half * UiScale169, 2.0f);
        EXPECT_NEAR((bar[0].left + bar[0].right) / 2.0f, w / 2.0f, 1.0f);
    }
    LanguageIndex = 0;
}

TEST_F(SelectPageTest, BackHintsByDeviceAndNoneWhileDisconnected)
{
    pad_State.controllerInUse = 0;
    front_DrawSelectBackHints();
    EXPECT_TRUE(Shows(front_Text(476)));
    EXPECT_TRUE(Shows(front_Text(475)));
    Clear();
    pad_State.controllerInUse = 1;
    front_DrawSelectBackHints();
    EXPECT_TRUE(Shows(front_Text(239)));
    EXPECT_TRUE(Shows(front_Text(241)));
    pad_State.controllerInUse = 0;
    Clear();
    front_ModeFlags |= FRONT_MODE_DISCONNECTED;
    front_DrawSelectBackHints();
    EXPECT_TRUE(Prints().empty());
}

TEST_F(SelectPageTest, DisconnectNoticeStoresItsBoxAndPopsOnceTheFlagClears)
{
    Show(SCREEN_DISCONNECTED, SCREEN_TITLE);
    front_ModeFlags |= FRONT_MODE_DISCONNECTED;
    front_Menu.windowKind = 3;
    front_DrawDisconnectNotice();
    const std::vector<ScreenRect> box = Drawn(241);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(front_Menu.windowRect.left, box[0].left);
    EXPECT_EQ(front_Menu.windowRect.bottom, box[0].bottom);
    EXPECT_EQ(front_Menu.windowKind, -1);
    EXPECT_TRUE(Shows(front_Text(494)));
    EXPECT_EQ(front_TopScreen(), SCREEN_DISCONNECTED);
    // In play the box stands 100 higher.
    Clear();
    game_Record.GameState = 6;
    front_DrawDisconnectNotice();
    ASSERT_EQ(Drawn(241).size(), 1u);
    EXPECT_NEAR(box[0].top - Drawn(241)[0].top, 100.0f * UiScale169, 1.0f);
    game_Record.GameState = 0;
    Clear();
    front_ModeFlags &= ~FRONT_MODE_DISCONNECTED;
    front_DrawDisconnectNotice();
    EXPECT_TRUE(host_Application->spriteQueue.empty());
    EXPECT_EQ(front_TopScreen(), SCREEN_TITLE);
}

TEST_F(SelectPageTest, TrainingPageShowsTheChosenLevel)
{
    for (int32_t n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        Clear();
        TrainingChoice = n;
        front_DrawTrainingPage(0);
        EXPECT_EQ(Drawn(226 + n).size(), 1u);
        EXPECT_TRUE(Shows(front_Text(320 + n)));
    }
}

} // namespace
