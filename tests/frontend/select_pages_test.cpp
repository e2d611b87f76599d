// The selection pages on the recorder of queued sprites and printed texts:
// the one-player page's neighbour cards, the list labels by page and flag,
// the skill box of characters without a sabre, the name bar by language, the
// back hints and the disconnect notice; the pair page's mirrored columns,
// arrows and colour hints, and the old sliding panel.
#include "front_fixture.h"

#include "frontend/select.h"
#include "host/texture.h"
#include "roster.h"
#include "support/audio.h"

#include <SDL_mixer.h>

#include <map>
#include <memory>

namespace {

using namespace front_test;

// Draws the selection pages and notices, or runs one selection step, and checks the queued sprites
// and recorded texts instead of pixels. Each front-end image gets a texture pointer of its own, by
// which Drawn finds its sprites in the queue. Both records grow until Clear empties them, so a
// count describes a single draw only after a Clear. The pages take much of their input from
// globals, which the fixture and the tests set before drawing. SelectSoundTest adds an open mixer
// to count started sounds.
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
            // The address of the image's own int serves as its texture pointer. It is unique and
            // is only compared here; it must not be dereferenced.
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
        // Queue order is kept because the pair page tests take the first entry as player 1's and
        // the last as player 2's.
        for (const SpriteRecord& s : host_Application->spriteQueue)
            if (s.texture == slots[image].texture)
                out.push_back(s.destination);
        return out;
    }
    bool Shows(const std::string& text) const
    {
        // The whole text has to match, so a label inside a longer line doesn't count.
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
    // Images 203 and 204 belong to characters 2 and 3, which are open but not next to 0, so they
    // must stay off the page.
    for (int32_t other : {203, 204})
        EXPECT_TRUE(Drawn(other).empty()) << other;
    // Both arrows, unless the page is drawn for the last time.
    EXPECT_EQ(Drawn(172).size() + Drawn(173).size(), 2u);
    Clear();
    front_DrawSelectPageOne(0, 1);
    EXPECT_TRUE(Drawn(172).empty());
    EXPECT_TRUE(Drawn(173).empty());
}

// The pages behind the game's own mixer: each sound started holds a channel.
class SelectSoundTest : public SelectPageTest {
protected:
    void SetUp() override
    {
        SelectPageTest::SetUp();
        WriteResidentBank(dir.path() + "res", 44100);
        mixer = std::make_unique<GameMixer>();
        ASSERT_TRUE(mixer->open());
    }
    void TearDown() override
    {
        // The mixer is closed first, in reverse of SetUp, while the fixture it was opened on still
        // stands.
        mixer.reset();
        SelectState = 0;
        SelectPageTest::TearDown();
    }
    std::unique_ptr<GameMixer> mixer;
};

TEST_F(SelectSoundTest, FindingTheNeighbourCardsIsSilentOnlyAStepSounds)
{
    // The draw has to find the open characters on both sides of 3. The count stays 0 only if that
    // search starts no sound.
    front_DrawSelectPageOne(3, 0);
    EXPECT_EQ(GameMixer::Playing(), 0) << "one page draw";
    const struct {
        const char* what;
        uint32_t press;
        int sounds;
    } cases[] = {
        {"a frame without presses", 0, 0},
        {"a step right", FRONT_RIGHT, 1},
        {"a step left", FRONT_LEFT, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Channel -1 halts all channels, so a sound from the previous case can't be counted in
        // this one.
        Mix_HaltChannel(-1);
        // State, character and press are set again for each case, since a step may have moved the
        // choice on.
        SelectState = 24;
        game_Record.PlayerCharacter[0] = 3;
        front_Input.press[0] = c.press;
        EXPECT_EQ(front_SelectStoryOne(), 0);
        EXPECT_EQ(GameMixer::Playing(), c.sounds);
    }
    front_Input.press[0] = 0;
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
        // The two labels come and go together. In story the flag decides, while versus shows them
        // even with the flag at 0.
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
        // Both forms are checked for each character, so a box that prints both or neither fails.
        // With a sabre the zero values are padded to two digits for the level and three for the
        // skill.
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
        // The index is set directly, without selecting that language's texts, because only the
        // bar's image and width are checked.
        LanguageIndex = c.language;
        front_DrawSelectPageOne(0, 1);
        const std::vector<ScreenRect> bar = Drawn(c.image);
        ASSERT_EQ(bar.size(), 1u);
        // The table holds half widths before scaling: language 1 needs image 186 at 570 *
        // UiScale169 pixels. The tolerance leaves room for rounding at both edges.
        EXPECT_NEAR(bar[0].right - bar[0].left, 2.0f * c.half * UiScale169, 2.0f);
        EXPECT_NEAR((bar[0].left + bar[0].right) / 2.0f, w / 2.0f, 1.0f);
    }
    LanguageIndex = 0;
}

TEST_F(SelectPageTest, BackHintsByDeviceAndNoneWhileDisconnected)
{
    // The same call prints texts 476 and 475 while no controller is in use, and 239 and 241 while
    // one is.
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
    // Without this the hints from the draw above would still be recorded, and the check for no
    // prints would fail.
    Clear();
    front_ModeFlags |= FRONT_MODE_DISCONNECTED;
    front_DrawSelectBackHints();
    EXPECT_TRUE(Prints().empty());
}

TEST_F(SelectPageTest, DisconnectNoticeStoresItsBoxAndPopsOnceTheFlagClears)
{
    Show(SCREEN_DISCONNECTED, SCREEN_TITLE);
    front_ModeFlags |= FRONT_MODE_DISCONNECTED;
    // A value other than -1 is planted so that the check below proves the draw wrote the field.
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
    // Screen y grows downward, so a higher box has the smaller top and the difference is positive.
    EXPECT_NEAR(box[0].top - Drawn(241)[0].top, 100.0f * UiScale169, 1.0f);
    game_Record.GameState = 0;
    Clear();
    // The notice removes itself: the first draw that finds the flag clear queues no sprite and
    // pops to the title beneath it.
    front_ModeFlags &= ~FRONT_MODE_DISCONNECTED;
    front_DrawDisconnectNotice();
    EXPECT_TRUE(host_Application->spriteQueue.empty());
    EXPECT_EQ(front_TopScreen(), SCREEN_TITLE);
}

TEST_F(SelectPageTest, TrainingPageShowsTheChosenLevel)
{
    const int32_t w = save_Options.width;
    // Choices 1 to 7 use images 227 to 233 and texts 321 to 327.
    for (int32_t n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        Clear();
        TrainingChoice = n;
        front_DrawTrainingPage(0);
        const std::vector<ScreenRect> card = Drawn(226 + n);
        ASSERT_EQ(card.size(), 1u);
        // In the right column, and not reversed (the sprite batch culls that).
        EXPECT_GT(card[0].left, w / 2);
        EXPECT_LT(card[0].left, card[0].right);
        EXPECT_TRUE(Shows(front_Text(320 + n)));
    }
}

TEST_F(SelectPageTest, PairPageColumnsMirrorEachOther)
{
    game_Record.PlayerCount = 2;
    SelectConfirm = 3;  // no arrows
    front_DrawSelectPagePair(0, 1, 0, 0, 0);
    const int32_t w = save_Options.width;
    // The shared images twice, player 1's column first; the portraits of
    // ids 0 and 1 once each.
    const struct {
        const char* what;
        int32_t left, right;
    } cases[] = {
        {"top bar", 190, 190},  {"frame", 183, 183},      {"portrait", 201, 202}, {"overlay", 184, 184},
        {"white bars", 192, 192}, {"name bar", 185, 185}, {"skill box", 189, 189},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<ScreenRect> a = Drawn(c.left), b = Drawn(c.right);
        // A shared image gives the same two-entry list for a and b, so the left column is entry 0
        // and the right is entry 1. The portraits differ by character, so each list has one entry
        // and both indices are 0.
        const size_t twice = c.left == c.right ? 2u : 1u;
        ASSERT_EQ(a.size(), twice);
        ASSERT_EQ(b.size(), twice);
        const ScreenRect& l = a[0];
        const ScreenRect& r = b[twice - 1];
        EXPECT_LT(l.left, l.right);
        EXPECT_LT(r.left, r.right);
        EXPECT_LE(l.right, w / 2);
        EXPECT_GE(r.left, w / 2);
        // Mirrored about the middle: in a window 1920 wide, a left rectangle from 100 to 700 needs
        // a right one from 1220 to 1820, within a pixel.
        EXPECT_NEAR(r.left, w - l.right, 1);
        EXPECT_NEAR(r.right, w - l.left, 1);
        EXPECT_EQ(r.top, l.top);
        EXPECT_EQ(r.bottom, l.bottom);
    }
}

TEST_F(SelectPageTest, PairPageArrowsByConfirmAndPlayers)
{
    const int32_t w = save_Options.width;
    // With two players confirm works as one bit each: 1 removes the first column's arrows, 2 the
    // second's, 3 both. With one player a single column has arrows, the first at confirm 0 and the
    // second at 1.
    const struct {
        uint8_t players;
        uint32_t confirm;
        bool first, second;
    } cases[] = {{2, 0, true, true},  {2, 1, false, true}, {2, 2, true, false},
                 {2, 3, false, false}, {1, 0, true, false}, {1, 1, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.players << " players, confirm " << c.confirm);
        Clear();
        game_Record.PlayerCount = c.players;
        SelectConfirm = c.confirm;
        // Player 2's turn presses right: only his right arrow is pressed.
        front_DrawSelectPagePair(0, 1, 0, FRONT_RIGHT, 0);
        size_t leftHalf = 0, rightHalf = 0;
        // Image 170 takes the place of the pressed right arrow, so it has to be counted with the
        // other two for a column to reach 2. A sprite ending at or before the middle belongs to
        // the left half.
        for (int32_t image : {172, 173, 170})
            for (const ScreenRect& r : Drawn(image))
                ++(r.right <= w / 2 ? leftHalf : rightHalf);
        EXPECT_EQ(leftHalf, c.first ? 2u : 0u);
        EXPECT_EQ(rightHalf, c.second ? 2u : 0u);
        EXPECT_EQ(Drawn(170).size(), c.second ? 1u : 0u);
        if (c.second) {
            // The last 172 in the queue is the second column's left arrow, and the pressed one has
            // to stand to its right.
            EXPECT_GT(Drawn(170)[0].left, Drawn(172).back().right);
            EXPECT_GE(Drawn(170)[0].left, w / 2);
        }
    }
}

// Holds the prompt flag as it was while the text printed; it is back at 0 once the page is drawn,
// so reading it afterwards would tell nothing.
struct HintPrint {
    std::string text;
    int32_t x;
    int32_t player2Glyphs;
};
// The recorder lambda captures nothing and reaches the list through this function. The list
// outlives a draw, so each case clears it first.
std::vector<HintPrint>& HintPrints()
{
    static std::vector<HintPrint> prints;
    return prints;
}

TEST_F(SelectPageTest, PairPageColourHintsStandUnderTheirColumn)
{
    ui_TextRecorder = [](const UiTextCall& call) {
        // Record must run first, because the next line takes the text from the entry it adds.
        Record(call);
        HintPrints().push_back({Prints().back().text, (int32_t)call.rect.left, Player2PromptFlag});
    };
    const int32_t w = save_Options.width;
    const std::string hint = front_Text(491);
    // Character 3 has the colour choice, 0 not.
    const struct {
        int32_t id1, id2;
        bool right;
    } cases[] = {{3, 0, false}, {0, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.right);
        HintPrints().clear();
        front_DrawSelectPagePair(c.id1, c.id2, 0, 0, 0);
        std::vector<HintPrint> shown;
        for (const HintPrint& p : HintPrints())
            if (p.text == hint)
                shown.push_back(p);
        // One of the two characters has the colour choice, so a second hint would mean the other
        // column printed one too.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].x > w / 2, c.right);
        // Player 2's hint takes its glyph from player 2's set.
        EXPECT_EQ(shown[0].player2Glyphs, c.right ? 1 : 0);
        EXPECT_EQ(Player2PromptFlag, 0);
    }
}

TEST_F(SelectPageTest, OldPanelSlidesOutAndInByNine)
{
    front_PanelSlide = PanelSlide{};
    game_Record.PlayerCharacter[1] = 0;
    // Steps (shown), then the panel's offset and bar; the title stands at
    // 340 - offset for player 2.
    const struct {
        int32_t steps, shown, offset, bar;
    } trace[] = {{1, 0, 9, 0},   {32, 0, 291, 0}, {1, 1, 282, 36}, {7, 1, 219, 288},
                 {1, 1, 210, 291}, {24, 1, 0, 291}, {1, 0, 9, 0}};
    // The offset moves by 9 a draw and stops at 0 and 291: after 9, 32 hidden draws would reach
    // 297 and stop at 291. Nine shown draws bring it to 210, and 24 more would pass 0 by 6.
    for (const auto& t : trace) {
        for (int32_t i = 0; i < t.steps; ++i) {
            // Cleared before each draw, so entry 0 below is the title from the last step alone.
            Clear();
            front_DrawPanelSlide(1, t.shown, 481);
        }
        SCOPED_TRACE(testing::Message() << "offset " << t.offset);
        EXPECT_EQ(front_PanelSlide.offset[1], t.offset);
        // The bar grows by 36 for each shown draw, 288 after eight, and the ninth stops at 291
        // instead of 324. One hidden draw sets it straight to 0, while the offset has only begun
        // to move.
        EXPECT_EQ(front_PanelSlide.bar[1], t.bar);
        // Only player 2's panel is drawn, so player 1's offset must not move.
        EXPECT_EQ(front_PanelSlide.offset[0], 0);
        ASSERT_FALSE(Prints().empty());
        EXPECT_EQ(Prints()[0].text, front_Text(481));
        EXPECT_EQ(Prints()[0].x, 340 - t.offset);
    }
    // The slide state is global and would otherwise carry its offset of 9 into a later test.
    front_PanelSlide = PanelSlide{};
}

} // namespace
