// Button glyphs: the device family of each player's glyph set, and the prompt
// glyphs queued in place of button characters.
#include "frontend/front_assets.h"

#include "d3d/d3dapp.h"
#include "frontend/front.h"
#include "frontend/ui.h"
#include "host/pad.h"
#include "host/save.h"
#include "host/texture.h"
#include "wHook.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Eight glyph sets of distinct fake materials: set s, entry e is slot
// [s][e], 20 + 2e texels wide and 10 + e high; entry 9 only in the
// keyboard's set.
class GlyphTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
        savedOptions = save_Options;
        std::copy(std::begin(front_GlyphSets), std::end(front_GlyphSets), savedSets);
        for (int s = 0; s < GLYPH_SET_COUNT; ++s)
            for (int e = 0; e < GLYPH_SET_SIZE; ++e) {
                MaterialSlot& m = slots[s][e];
                m = MaterialSlot{};
                m.texture = reinterpret_cast<Texture*>(&tags[s][e]);
                m.width = (int16_t)(20 + 2 * e);
                m.height = (int16_t)(10 + e);
                const bool empty = e == GLYPH_ESCAPE && s + GLYPH_FIRST_TYPE != GLYPH_KEYBOARD;
                front_GlyphSets[s].image[e] = empty ? nullptr : &m;
            }
        pad_State = PadState{};
        pad_State.assignIndex = -1;
        host_SteamInputTypes[0] = host_SteamInputTypes[1] = 0;
        save_Options.width = 1920;
        save_Options.height = 1080;
        UiScale169 = ui_GetScale169();
        GlyphScaleOverride = -1.0f;
        Player2PromptFlag = 0;
        host_Application->spriteQueue.clear();
    }
    void TearDown() override
    {
        host_Application->spriteQueue.clear();
        while (SDL_NumJoysticks() > 0)
            SDL_JoystickDetachVirtual(0);
        pad_State = PadState{};
        host_SteamInputTypes[0] = host_SteamInputTypes[1] = 0;
        std::copy(std::begin(savedSets), std::end(savedSets), front_GlyphSets);
        save_Options = savedOptions;
        UiScale169 = 0.0f;
        GlyphScaleOverride = -1.0f;
        Player2PromptFlag = 0;
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
    }

    static SDL_GameController* Plug(const char* name)
    {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(index, 0) << SDL_GetError();
        return SDL_GameControllerOpen(index);
    }

    // The family (resource type) of the set front_GetGlyphSet hands out.
    int32_t Family(int32_t player)
    {
        MaterialHandle out[GLYPH_SET_SIZE] = {};
        EXPECT_EQ(front_GetGlyphSet(player, out), 1);
        for (int s = 0; s < GLYPH_SET_COUNT; ++s)
            if (out[0] == &slots[s][0]) {
                for (int e = 0; e < GLYPH_SET_SIZE; ++e)
                    EXPECT_EQ(out[e], front_GlyphSets[s].image[e]);
                return GLYPH_FIRST_TYPE + s;
            }
        return -1;
    }
    // The set and entry of a queued sprite's material.
    std::pair<int32_t, int32_t> Glyph(const SpriteRecord& r) const
    {
        for (int s = 0; s < GLYPH_SET_COUNT; ++s)
            for (int e = 0; e < GLYPH_SET_SIZE; ++e)
                if (r.texture == slots[s][e].texture)
                    return {GLYPH_FIRST_TYPE + s, e};
        return {-1, -1};
    }
    static std::vector<SpriteRecord>& Queue() { return host_Application->spriteQueue; }

    MaterialSlot slots[GLYPH_SET_COUNT][GLYPH_SET_SIZE] = {};
    int tags[GLYPH_SET_COUNT][GLYPH_SET_SIZE] = {};
    GlyphSet savedSets[GLYPH_SET_COUNT] = {};
    OptionsRecord savedOptions{};
};

TEST_F(GlyphTest, PlayerOneTakesTheFamilyOfHisControllerFromSteamOrItsExactName)
{
    struct Case {
        const char* name;
        uint32_t steamType;
        int32_t family;
    } const cases[] = {
        {"PS5 Controller", 0, GLYPH_PS5},
        {"PS4 Controller", 0, GLYPH_PS4},
        {"Nintendo Switch Pro Controller", 0, GLYPH_SWITCH_PRO},
        {"Nintendo Switch Joy-Con (L/R)", 0, GLYPH_JOYCON},
        {"Xbox Series X Controller", 0, GLYPH_XBOX},
        {"ps5 controller", 0, GLYPH_GENERIC},  // names are compared exactly
        {"Gamepad 3000", 0, GLYPH_GENERIC},
        {"Xbox Series X Controller", 5, GLYPH_PS4},
        {"Gamepad 3000", 13, GLYPH_PS5},
        {"PS4 Controller", 3, GLYPH_PS4},
    };
    pad_State.controllerInUse = 1;
    for (const Case& c : cases) {
        SDL_GameController* pad = Plug(c.name);
        ASSERT_NE(pad, nullptr);
        pad_State.player1 = pad;
        host_SteamInputTypes[0] = c.steamType;
        EXPECT_EQ(Family(0), c.family) << c.name << " with Steam type " << c.steamType;
        SDL_GameControllerClose(pad);
        SDL_JoystickDetachVirtual(0);
    }
}

TEST_F(GlyphTest, WithoutAControllerOrWithTheKeyboardActiveTheKeyboardSetIsShown)
{
    SDL_GameController* pad = Plug("PS5 Controller");
    pad_State.list[0] = pad;
    pad_State.player2 = pad;
    pad_State.chosen = 1;
    // The keyboard is the active device: player 1 sees keys, player 2 his pad.
    pad_State.controllerInUse = 0;
    pad_State.player1 = pad;
    EXPECT_EQ(Family(0), GLYPH_KEYBOARD);
    EXPECT_EQ(Family(1), GLYPH_PS5);
    // A controller is active but player 1 has none.
    pad_State.controllerInUse = 1;
    pad_State.player1 = nullptr;
    EXPECT_EQ(Family(0), GLYPH_KEYBOARD);
    // Player 2 bound but without a controller.
    pad_State.player2 = nullptr;
    EXPECT_EQ(Family(1), GLYPH_KEYBOARD);
    SDL_GameControllerClose(pad);
}

TEST_F(GlyphTest, BeforePlayerTwoIsBoundHisSetComesFromTheControllerSlots)
{
    pad_State.controllerInUse = 1;
    // No controller in any slot: the generic set at once.
    EXPECT_EQ(Family(1), GLYPH_GENERIC);
    // Only player 1's controller: that controller's family.
    SDL_GameController* own = Plug("PS4 Controller");
    pad_State.player1 = own;
    pad_State.list[2] = own;
    EXPECT_EQ(Family(1), GLYPH_PS4);
    // Another controller in a later slot is the one searched for.
    SDL_GameController* other = Plug("Xbox Series X Controller");
    pad_State.list[4] = other;
    EXPECT_EQ(Family(1), GLYPH_XBOX);
    // Once bound, player 2's own controller counts, whatever the slots hold.
    pad_State.chosen = 1;
    pad_State.player2 = own;
    EXPECT_EQ(Family(1), GLYPH_PS4);
    // Steam's type of the second controller.
    host_SteamInputTypes[1] = 13;
    EXPECT_EQ(Family(1), GLYPH_PS5);
    SDL_GameControllerClose(own);
    SDL_GameControllerClose(other);
}

TEST_F(GlyphTest, APromptGlyphIsCentredOnItsPointAtItsScale)
{
    pad_State.controllerInUse = 0;  // keyboard set, index 1
    const ScreenRect noClip{-1, -1, -1, -1};
    const ScreenRect clip{10, 20, 300, 400};
    struct Case {
        int32_t glyph;
        float scale, override;
        int32_t window;  // height of a 16:9 window
        float x, y;
        ScreenRect expected;
    } const cases[] = {
        // Entry 3: 26 x 13 texels. d = 1: left 500 - 13, top 300 - (6.5 - 5).
        {3, 1.0f, -1.0f, 1080, 500.0f, 300.0f, {487, 298, 513, 311}},
        // d = 0.35: left trunc(500 - 4.55) = 495, top trunc(300 - 0.525) = 299,
        // right 495 + 9.1, bottom 299 + 4.55, each truncated.
        {3, 0.35f, -1.0f, 1080, 500.0f, 300.0f, {495, 299, 504, 303}},
        // The override wins over the text's scale.
        {3, 0.35f, 2.0f, 1080, 500.0f, 300.0f, {474, 297, 526, 323}},
        // The UI scale of a 2160-line window doubles d.
        {3, 1.0f, -1.0f, 2160, 500.0f, 300.0f, {474, 297, 526, 323}},
        // Entry 0: 20 x 10 at d = 1, a point with fractions.
        {0, 1.0f, 0.0f, 1080, 100.75f, 50.5f, {90, 50, 110, 60}},
    };
    for (const Case& c : cases) {
        Queue().clear();
        save_Options.width = c.window * 16 / 9;
        save_Options.height = c.window;
        UiScale169 = ui_GetScale169();
        GlyphScaleOverride = c.override;
        front_DrawPromptGlyph(c.glyph, c.scale, c.x, c.y, 255, 0, noClip);
        ASSERT_EQ(Queue().size(), 1u) << "glyph " << c.glyph << " scale " << c.scale;
        const SpriteRecord& r = Queue()[0];
        EXPECT_EQ(Glyph(r), std::make_pair((int32_t)GLYPH_KEYBOARD, c.glyph));
        EXPECT_EQ(r.destination.left, c.expected.left) << "scale " << c.scale << " override " << c.override;
        EXPECT_EQ(r.destination.top, c.expected.top);
        EXPECT_EQ(r.destination.right, c.expected.right);
        EXPECT_EQ(r.destination.bottom, c.expected.bottom);
        EXPECT_EQ(r.layerDepth, 0.0f);
        EXPECT_EQ(r.hasScissor, 0);
    }
    // The level is every byte of the colour; the clip and the depth pass on.
    Queue().clear();
    GlyphScaleOverride = -1.0f;
    front_DrawPromptGlyphEx(1, 1.0f, 200.0f, 200.0f, 0x80, 0, clip, 0.25f);
    ASSERT_EQ(Queue().size(), 1u);
    const SpriteRecord& r = Queue()[0];
    for (float channel : r.colour)
        EXPECT_NEAR(channel, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(r.layerDepth, 0.25f);
    EXPECT_EQ(r.hasScissor, 1);
    EXPECT_EQ(r.scissor.right, 300);
}

TEST_F(GlyphTest, TheEscapeGlyphAndPlayerTwosPromptFollowTheDevices)
{
    const ScreenRect noClip{-1, -1, -1, -1};
    SDL_GameController* ps5 = Plug("PS5 Controller");
    SDL_GameController* xbox = Plug("Xbox Series X Controller");
    pad_State.list[0] = ps5;
    pad_State.list[1] = xbox;
    pad_State.player1 = ps5;
    pad_State.player2 = xbox;
    pad_State.chosen = 1;
    struct Case {
        bool keyboard, player2Prompt;
        int32_t glyph, player;
        std::pair<int32_t, int32_t> drawn;  // family and entry; -1 nothing
    } const cases[] = {
        {true, false, 9, 0, {GLYPH_KEYBOARD, 9}},
        {false, false, 9, 0, {GLYPH_PS5, 3}},   // a controller shows its confirm glyph
        {false, false, 9, 1, {GLYPH_XBOX, 3}},
        {false, false, 3, 1, {GLYPH_XBOX, 3}},
        {true, true, 3, 0, {GLYPH_XBOX, 3}},    // "Player 2 Press": player 2's family
        {false, true, 3, 0, {GLYPH_XBOX, 3}},
        {false, true, 9, 0, {-1, -1}},          // entry 9 of a controller set is empty
        {true, false, 10, 0, {-1, -1}},
        {true, false, -1, 0, {-1, -1}},
    };
    for (const Case& c : cases) {
        Queue().clear();
        pad_State.controllerInUse = c.keyboard ? 0 : 1;
        Player2PromptFlag = c.player2Prompt ? 1 : 0;
        front_DrawPromptGlyph(c.glyph, 1.0f, 100.0f, 100.0f, 255, c.player, noClip);
        const std::string what = "glyph " + std::to_string(c.glyph) + " player " + std::to_string(c.player) +
                                 (c.keyboard ? " keyboard" : " controller") + (c.player2Prompt ? " prompt 2" : "");
        if (c.drawn.first < 0) {
            EXPECT_TRUE(Queue().empty()) << what;
            continue;
        }
        ASSERT_EQ(Queue().size(), 1u) << what;
        EXPECT_EQ(Glyph(Queue()[0]), c.drawn) << what;
    }
    // A set whose picture could not be made draws nothing for it.
    Queue().clear();
    pad_State.controllerInUse = 0;
    Player2PromptFlag = 0;
    front_GlyphSets[GLYPH_KEYBOARD - GLYPH_FIRST_TYPE].image[4] = nullptr;
    front_DrawPromptGlyph(4, 1.0f, 100.0f, 100.0f, 255, 0, noClip);
    EXPECT_TRUE(Queue().empty());
    SDL_GameControllerClose(ps5);
    SDL_GameControllerClose(xbox);
}

} // namespace
