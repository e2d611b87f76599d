// The in-game HUD on its quads: the rows of life icons, their fades and the
// blink, the hide rules, the panels, charges and counter by layout and level.
#include "actor.h"
#include "effects.h"
#include "frontend/effect.h"
#include "frontend/front.h"
#include "frontend/ui.h"
#include "frontend/ui_testing.h"
#include "game.h"
#include "heap.h"
#include "host/save.h"
#include "level.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The recorder is a plain function without access to the fixture, so the prints it receives are
// collected in this global.
std::vector<UiTextCall> gTexts;
void RecordText(const UiTextCall& c)
{
    gTexts.push_back(c);
}

// Cuts each UTF-16 unit to one char, which is exact for ASCII such as the digits compared here.
std::string Narrow(const std::u16string& s)
{
    return std::string(s.begin(), s.end());
}

// Sets up one player on level 1 with 9 lives allowed and 2 deaths, so 7 icons, in layout 2 at 1920
// x 1080. Several tests call SetUp again for each case, so it has to restore whatever a case may
// change.
class HudTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        heap_Init();
        effect_ResetLists();
        // Dropping the record after the effect lists are reset leaves no pointer to a quad from an
        // earlier case.
        game_Hud = HudRecord{};
        HudModeTimer = 0;
        game_Record = GameRecord{};
        game_Record.PlayerCount = 1;
        game_Record.ActiveLevelId = 1;
        game_Record.LivesAllowance = 9;
        game_Record.DeathCount = 2;
        for (int p = 0; p < 2; ++p) {
            game_Record.StatRows[p].Health = 100;
            game_Record.StatRows[p].MaxHealth = 100;
        }
        LevelId = 1;
        GameClock = 0;  // before the out-of-area rule starts
        CollectCounter = 0;
        save_Options = save_DefaultOptions;
        // Window writes the size into save_Options, so it has to follow the line that copies the
        // defaults over them.
        Window(1920, 1080);
        save_Options.hudMode = 2;
        for (ActorRecord& a : actor_Slots)
            a.slot = -1;
        gTexts.clear();
        ui_TextRecorder = RecordText;
    }
    void TearDown() override
    {
        // Without this, HUD text drawn after the test would still go into gTexts.
        ui_TextRecorder = nullptr;
        game_Hud = HudRecord{};
    }
    static void Window(int w, int h)
    {
        save_Options.width = w;
        save_Options.height = h;
        // Both scales are computed from the options' size, so they must be refreshed after it
        // changes.
        UiScale = ui_GetScaleY();
        UiScale169 = ui_GetScale169();
    }
    // Frames of the HUD; the prints of the last one are kept.
    static void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Clearing before each frame also invalidates any pointer that Text returned earlier.
            gTexts.clear();
            ::testing::internal::CaptureStdout();  // no fonts: the prints say so
            game_DrawHud();
            ::testing::internal::GetCapturedStdout();
        }
    }
    // A quad that was never created counts as not shown, and one that is fully transparent still
    // counts as shown.
    static bool Shown(const EffectQuad* q) { return q && !(q->flags & QUAD_HIDDEN); }
    // Counts by the hidden flag and not by alpha, so icons that have not begun to fade in are
    // included and one frame is enough to count them.
    static int ShownIcons()
    {
        int n = 0;
        for (const EffectQuad* q : game_Hud.lifeIcons)
            n += Shown(q);
        return n;
    }
    // Returns the first print whose whole text matches, or null. The pointer leads into gTexts and
    // lasts until the next frame is drawn.
    static const UiTextCall* Text(const std::string& s)
    {
        for (const UiTextCall& c : gTexts)
            if (Narrow(c.text) == s)
                return &c;
        return nullptr;
    }
};

TEST_F(HudTest, SevenLivesMakeARowOfFiveAndARowOfTwoBothCentred)
{
    struct Size {
        int w, h;
    };
    for (const Size sz : {Size{1920, 1080}, Size{1280, 720}, Size{2560, 1080}}) {
        SetUp();
        Window(sz.w, sz.h);
        Frames(1);
        const float s = UiScale, spacing = 38.0f * s;
        ASSERT_EQ(ShownIcons(), 7) << sz.w;
        const EffectQuad* const* q = game_Hud.lifeIcons;
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(q[i]->material, filesys_EffectMaterials[49]);
            EXPECT_EQ(q[i]->colourIndex, 8);
            // Icons 0 to 4 form the upper row and 5 and 6 the lower one, 82 - 44 = 38 units
            // further down, the same as the horizontal spacing. Coordinates are cut to whole
            // pixels, which is why the horizontal checks allow a difference of 1.
            EXPECT_EQ(q[i]->vertices[0].y, std::trunc(i < 5 ? 44.0f * s : 82.0f * s)) << i;
            EXPECT_EQ(q[i]->vertices[1].x - q[i]->vertices[0].x, std::trunc(54.0f * s)) << i;
        }
        for (int i = 1; i < 5; ++i)
            EXPECT_NEAR(q[i]->vertices[0].x - q[i - 1]->vertices[0].x, spacing, 1.0f);
        // Each row's middle is the screen's.
        const float mid = sz.w / 2.0f;
        // The middle of a row is the mean of its first icon's left edge and its last icon's right
        // edge.
        EXPECT_NEAR((q[0]->vertices[0].x + q[4]->vertices[1].x) / 2.0f, mid, 1.0f) << sz.w;
        EXPECT_NEAR((q[5]->vertices[0].x + q[6]->vertices[1].x) / 2.0f, mid, 1.0f) << sz.w;
    }
}

TEST_F(HudTest, LifeIconsFadeInOneAfterAnother)
{
    // At 10 a frame the first icon reaches 200 in frame 20, and the second takes its first 10 in
    // that same frame.
    Frames(20);
    EXPECT_EQ(game_Hud.lifeFade[0], 200);
    EXPECT_EQ(game_Hud.lifeFade[1], 10);
    EXPECT_EQ(game_Hud.lifeFade[2], 0);
    EXPECT_EQ(game_Hud.lifeIcons[0]->vertices[0].alpha, 200);
    // That makes 140 frames in all, enough for seven icons at 20 frames each.
    Frames(120);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(game_Hud.lifeFade[i], 200) << i;
}

TEST_F(HudTest, TheLastIconBlinksWhileEitherPlayerIsBelow25Health)
{
    struct Case {
        int row, health;
        bool blinks;
    };
    // The limit is strict, as 24 blinks and 25 does not. Row 1 counts even though PlayerCount is 1
    // here.
    const Case cases[] = {{0, 24, true}, {1, 24, true}, {0, 25, false}, {0, 100, false}};
    for (const Case& c : cases) {
        SetUp();
        Frames(200);  // all icons faded in
        game_Record.StatRows[c.row].Health = (int16_t)c.health;
        const EffectQuad* last = game_Hud.lifeIcons[6];
        std::vector<int> alphas;
        // The counter has 33 values, so 40 frames take in both its lowest and its highest.
        for (int f = 0; f < 40; ++f) {
            Frames(1);
            alphas.push_back(last->vertices[0].alpha);
            EXPECT_EQ(game_Hud.lifeIcons[5]->colourIndex, 8);
            EXPECT_EQ(last->colourIndex, c.blinks ? 2 : 8);
        }
        if (!c.blinks) {
            EXPECT_EQ(alphas.front(), 200);
            EXPECT_EQ(alphas.back(), 200);
            continue;
        }
        // 200 plus a counter running 0..32 and wrapping.
        const int top = *std::max_element(alphas.begin(), alphas.end());
        const int bottom = *std::min_element(alphas.begin(), alphas.end());
        EXPECT_EQ(top, 232) << c.row;
        EXPECT_EQ(bottom, 200) << c.row;
    }
}

TEST_F(HudTest, APauseHidesAtOnceAndTheHudComesBackOver75Frames)
{
    Frames(100);
    EXPECT_EQ(game_Hud.textLevelInt, 130);
    EXPECT_EQ(game_Hud.spriteLevelInt, 200);
    game_Record.OptionBits |= OPTION_PAUSED;
    Frames(1);
    EXPECT_EQ(game_Hud.textLevel, 113.75f);
    EXPECT_EQ(game_Hud.spriteLevel, 175.0f);
    EXPECT_EQ(game_Hud.lifeFade[0], 175);
    Frames(7);
    EXPECT_EQ(game_Hud.textLevelInt, 0);
    EXPECT_EQ(game_Hud.spriteLevelInt, 0);
    EXPECT_EQ(game_Hud.lifeFade[6], 0);
    game_Record.OptionBits &= ~OPTION_PAUSED;
    Frames(74);
    EXPECT_LT(game_Hud.spriteLevelInt, 200);
    Frames(1);
    EXPECT_EQ(game_Hud.spriteLevelInt, 200);
    // Summing 130 / 75 in floating point need not land exactly on 130, so a small tolerance is
    // allowed.
    EXPECT_NEAR(game_Hud.textLevel, 130.0f, 0.01f);
}

// Unlike a pause, the timer puts both levels at 0 from its first frame. It falls by one a frame,
// so 12 covers the twelve frames of the loop and the thirteenth begins the rise.
TEST_F(HudTest, AModeChangeHidesTheHudWithBothLevelsAtNothing)
{
    Frames(100);
    HudModeTimer = 12;
    for (int f = 0; f < 12; ++f) {
        Frames(1);
        EXPECT_EQ(game_Hud.textLevelInt, 0) << f;
        EXPECT_EQ(game_Hud.spriteLevelInt, 0) << f;
    }
    EXPECT_EQ(HudModeTimer, 0);
    Frames(1);
    EXPECT_GT(game_Hud.spriteLevelInt, 0);
}

TEST_F(HudTest, LayoutZeroFadesTheIconsOutAndDrawsNoPanelChargesOrCounter)
{
    // Level 1 shows the counter because of this bit; without it the assertion on counterIcon below
    // would fail.
    game_Record.OptionBits |= OPTION_SHOW_COUNTER;
    Frames(100);
    ASSERT_TRUE(Shown(game_Hud.panels[0]));
    ASSERT_TRUE(Shown(game_Hud.characterIcons[0]));
    ASSERT_TRUE(Shown(game_Hud.counterIcon));
    save_Options.hudMode = 0;
    Frames(1);
    EXPECT_FALSE(Shown(game_Hud.panels[0]));
    EXPECT_FALSE(Shown(game_Hud.characterIcons[0]));
    EXPECT_FALSE(Shown(game_Hud.counterIcon));
    EXPECT_TRUE(gTexts.empty());
    // The life icons are the exception: they lose 25 a frame, from 200 to 175 here, and are gone
    // after eight frames.
    EXPECT_EQ(game_Hud.lifeFade[0], 175);
    Frames(7);
    EXPECT_EQ(game_Hud.lifeFade[0], 0);
}

TEST_F(HudTest, LifeCountsOutsideTheRowsStayInsideTheQuads)
{
    struct Case {
        int allowance, deaths, icons;
    };
    // A damaged save: more deaths than lives, or a huge allowance.
    const Case cases[] = {{9, 12, 0}, {0, 3, 0}, {50, 10, 10}, {1000, -128, 10}, {9, 0, 9}, {INT32_MIN, 1, 0}};
    for (const Case& c : cases) {
        SetUp();
        game_Record.LivesAllowance = c.allowance;
        game_Record.DeathCount = (int8_t)c.deaths;
        Frames(2);
        EXPECT_EQ(ShownIcons(), c.icons) << c.allowance << " " << c.deaths;
        for (int i = 10; i < HUD_LIFE_ICONS; ++i)
            EXPECT_FALSE(Shown(game_Hud.lifeIcons[i]));
    }
}

TEST_F(HudTest, PanelsBySideAndLayout)
{
    game_Record.PlayerCount = 2;
    game_Record.StatRows[0].Score = 4321;
    game_Record.StatRows[1].Score = 77;
    Frames(100);
    const EffectQuad* p1 = game_Hud.panels[0];
    const EffectQuad* p2 = game_Hud.panels[1];
    ASSERT_TRUE(Shown(p1) && Shown(p2));
    EXPECT_EQ(p1->material, filesys_EffectMaterials[40]);
    EXPECT_EQ(p1->vertices[0].x, 48.0f);
    EXPECT_EQ(p1->vertices[1].x, 528.0f);
    EXPECT_EQ(p1->vertices[0].y, 36.0f);
    EXPECT_EQ(p1->vertices[2].y, 240.0f);
    // Player 2's panel is mirrored at the right edge.
    EXPECT_EQ(p2->vertices[0].x, 1872.0f);
    EXPECT_EQ(p2->vertices[1].x, 1392.0f);
    EXPECT_EQ(p1->vertices[0].alpha, 200);
    // Scores are padded with zeros to seven digits.
    const UiTextCall* s1 = Text("0004321");
    const UiTextCall* s2 = Text("0000077");
    ASSERT_TRUE(s1 && s2);
    EXPECT_EQ(s1->rect.left, 48 + 164);
    EXPECT_EQ(s1->rect.top, 36 + 24);
    // Player 2's score is placed from the panel's left edge at 1392, with an inset of 24 where
    // player 1's is 164.
    EXPECT_EQ(s2->rect.left, 1392 + 24);
    // The top byte of the colour is its alpha, which follows the text level of 130.
    EXPECT_EQ(s1->colour >> 24, 130u);

    // Layout 1: the scores alone, large, at the top corners.
    save_Options.hudMode = 1;
    Frames(1);
    EXPECT_FALSE(Shown(game_Hud.panels[0]));
    // The frame just drawn emptied gTexts, so the old pointer is stale and the text must be looked
    // up again.
    s1 = Text("0004321");
    ASSERT_TRUE(s1);
    EXPECT_EQ(s1->rect.left, 48);
    EXPECT_EQ(s1->rect.top, 62);
    EXPECT_EQ(s1->pixelSize, 77);
}

// Panel, charges and lives are decided separately by level: 11, 16 and 25 keep the panel without
// charges, 13 and 23 keep the lives alone, and 12 and 0 show none of the three.
TEST_F(HudTest, PanelsAndChargesOnlyOnTheirLevels)
{
    struct Case {
        int level;
        bool panel, charges, lives;
    };
    const Case cases[] = {
        {1, true, true, true},    {10, true, true, true},   {11, true, false, true}, {12, false, false, false},
        {13, false, false, true}, {14, true, true, true},   {15, true, true, true},  {16, true, false, true},
        {23, false, false, true}, {25, true, false, true},  {0, false, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        game_Record.ActiveLevelId = (uint8_t)c.level;
        Frames(1);
        EXPECT_EQ(Shown(game_Hud.panels[0]), c.panel) << c.level;
        EXPECT_EQ(Shown(game_Hud.characterIcons[0]), c.charges) << c.level;
        EXPECT_EQ(ShownIcons() > 0, c.lives) << c.level;
    }
}

TEST_F(HudTest, TheCounterShowsTheLevelCounterOrTheCollectedCount)
{
    struct Case {
        int level;
        bool counterBit;
        int collected;
        int material;
        const char* text;
        int dx, dy, pixelSize;
    };
    // The icon's rectangle: (0, 32, 192, 192) at the bottom centre, that is
    // x 864, y 856 in 1920 x 1080.
    const Case cases[] = {
        {1, true, 0, 43, "5", 144, 112, 14},
        {3, true, 0, 44, "5", 144, 112, 14},
        {11, false, 7, 43, "7", 144, 112, 43},
        {11, false, 12, 43, "12", 153 - 6, 115, 36},  // centred on its measured width (12 without fonts)
    };
    for (const Case& c : cases) {
        SetUp();
        game_Record.ActiveLevelId = (uint8_t)c.level;
        // LevelCounter is 5 in every case, so a printed 7 or 12 can only have come from
        // CollectCounter.
        game_Record.LevelCounter = 5;
        if (c.counterBit)
            game_Record.OptionBits |= OPTION_SHOW_COUNTER;
        CollectCounter = c.collected;
        Frames(1);
        const EffectQuad* q = game_Hud.counterIcon;
        ASSERT_TRUE(Shown(q)) << c.level;
        EXPECT_EQ(q->material, filesys_EffectMaterials[c.material]);
        EXPECT_EQ(q->vertices[0].x, 864.0f);
        EXPECT_EQ(q->vertices[0].y, 856.0f);
        const UiTextCall* t = Text(c.text);
        ASSERT_TRUE(t) << c.text;
        // For "12" the left edge is 864 + 153 - 6 = 1011, where 6 is half the measured width of
        // 12.
        EXPECT_EQ(t->rect.left, 864 + c.dx) << c.text;
        EXPECT_EQ(t->rect.top, 856 + c.dy) << c.text;
        EXPECT_EQ(t->pixelSize, c.pixelSize) << c.text;
    }
    // Elsewhere without the bit there is no counter.
    SetUp();
    Frames(1);
    EXPECT_FALSE(Shown(game_Hud.counterIcon));
}

} // namespace
