/*
 * Drives the pad code through SDL virtual controllers and a fake keyboard array, then checks the
 * button words, stick values, player assignment and rumble that come out. A test plugs a
 * controller in, which sends SDL's added event to the pad code, changes buttons, axes or keys, and
 * calls a read or poll function. The results land both in return values and in the global
 * pad_State, so the fixture resets that state, the options and the key array around every test.
 * Attaching and detaching take effect in steps: an unplugged controller stays in pad_State until
 * pad_DropDetached runs.
 */
#include "host/pad.h"
#include "frontend/front.h"
#include "host/save.h"
#include "host/steam.h"
#include "wHook.h"
#include "support/second_pad.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Holds what a virtual controller was last told to play. The call count tells a repeated or
// missing send apart from one that merely left the same strengths behind.
struct RumbleLog {
    int calls = 0;
    Uint16 low = 0, high = 0;
};

// SDL calls this in place of a motor driver, passing back the userdata that Plug set. Returning 0
// reports success to SDL.
int RecordRumble(void* user, Uint16 low, Uint16 high)
{
    RumbleLog* log = (RumbleLog*)user;
    ++log->calls;
    log->low = low;
    log->high = high;
    return 0;
}

// Owns the SDL subsystems and the key array for one test. The pad code keeps its state in globals,
// so whatever a test leaves there would otherwise reach the next one.
class PadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT ends SetUp at once on failure, since nothing below has a meaning without SDL's
        // controller and event support.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
        pad_State = PadState{};
        // -1 means that no list slot is recorded for player 2. Zero would name the first slot, so
        // clearing the struct is not enough.
        pad_State.assignIndex = -1;
        PadSpaceFlag = 0;
        save_Options = save_DefaultOptions;
        std::memset(keys, 0, sizeof(keys));
        // From here the pad code reads this array instead of the real keyboard. It sees later
        // changes to the array without another call.
        pad_SetKeyStateSource(keys);
        host_SteamDeck = 0;
    }
    void TearDown() override
    {
        // Must come before the fixture is destroyed, because the pad code would otherwise keep a
        // pointer into its key array.
        pad_SetKeyStateSource(nullptr);
        // Device indexes close up after a detach, so removing index 0 until none is left reaches
        // every device without skipping one.
        while (SDL_NumJoysticks() > 0)
            SDL_JoystickDetachVirtual(0);
        pad_State = PadState{};
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
    }

    // Plugs in a virtual controller and delivers the events as the main
    // loop does; answers its game controller.
    SDL_GameController* Plug(const char* name, RumbleLog* log = nullptr)
    {
        SDL_VirtualJoystickDesc d = VirtualControllerDesc(name);
        // The log has to outlive the controller, since SDL hands this pointer to RecordRumble on
        // later rumble calls. Without a log no callback is set.
        d.userdata = log;
        d.Rumble = log ? RecordRumble : nullptr;
        int index = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(index, 0) << SDL_GetError();
        // Has to run before the lookup below: SDL finds a joystick by instance ID only once it has
        // been opened, and the pad code does that while handling the added event.
        Deliver();
        SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
        // The result is the handle the pad code itself opened, so tests can compare it with the
        // pointers in pad_State. It is null when the controller was not opened.
        return j ? SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(j)) : nullptr;
    }
    // Searches by instance ID because that stays with the device, while its index moves as others
    // come and go. The pad code is not told here; tests call pad_DropDetached when they want the
    // loss noticed.
    void Unplug(SDL_GameController* c)
    {
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id)
                SDL_JoystickDetachVirtual(i);
        Deliver();
    }
    // Empties the whole queue but passes on only added controllers. Removal and button events are
    // discarded, so a later poll does not find leftovers from plugging.
    void Deliver()
    {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_CONTROLLERDEVICEADDED)
                pad_OnControllerAdded(e.cdevice.which);
    }
    static void Set(SDL_GameController* c, int button, bool down)
    {
        SDL_JoystickSetVirtualButton(SDL_GameControllerGetJoystick(c), button, down ? 1 : 0);
        // The virtual button is only a pending value until this update copies it into the
        // controller state. The update also queues button events, which is why some tests flush
        // the queue before polling.
        SDL_GameControllerUpdate();
    }
    static void Axis(SDL_GameController* c, int axis, int16_t value)
    {
        SDL_JoystickSetVirtualAxis(SDL_GameControllerGetJoystick(c), axis, value);
        SDL_GameControllerUpdate();
    }
    static void Release(SDL_GameController* c)
    {
        SDL_Joystick* j = SDL_GameControllerGetJoystick(c);
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            SDL_JoystickSetVirtualButton(j, b, 0);
        // Sticks rest at 0, but axes 4 and 5 are the triggers and rest at the bottom of their
        // range, -32768. Left at 0, a trigger would not count as fully released.
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
            SDL_JoystickSetVirtualAxis(j, a, a >= 4 ? -32768 : 0);
        SDL_GameControllerUpdate();
    }

    // Indexed by SDL scancode, with 1 for a key that is down.
    uint8_t keys[SDL_NUM_SCANCODES];
};

// Applies one button or one axis at a time per row and compares the whole pad word, so an extra
// bit fails as surely as a missing one.
TEST_F(PadTest, ControllerInputsBecomePadWordsByModel)
{
    struct Case {
        const char* model;
        int button;       // -1: none
        int axis;         // -1: none
        int16_t value;
        int layout;       // button-layout option
        uint8_t menu;
        int inner, outer; // dead-zone options
        uint32_t want;
    };
    const char* ps = "PS5 Controller";
    const char* ns = "Nintendo Switch Pro Controller";
    const char* other = "Generic Test Pad";
    const int16_t lo = -32768;
    // The dead-zone rows follow from inner option 2, which stands for 36/127 of full travel: 32767
    // * 36 / 127 is about 9288.3, so 9288 reads as centred and 9289 as a push. 12000 passes the
    // inner limit but not the outer one at 106/127, about 27349, and so lacks PAD_STICK_OUT. An
    // outer option past its table drops that limit too, which is why -200 counts as fully out.
    const Case cases[] = {
        {ps, 0, -1, 0, 0, 0, 2, 8, PAD_BOTTOM},
        {ps, 0, -1, 0, 1, 0, 2, 8, PAD_RIGHT_FACE},
        {ps, 0, -1, 0, 1, 1, 2, 8, PAD_BOTTOM},  // a menu keeps the standard faces
        {ps, 1, -1, 0, 0, 0, 2, 8, PAD_RIGHT_FACE},
        {ps, 1, -1, 0, 1, 0, 2, 8, PAD_TOP},
        {ps, 2, -1, 0, 1, 0, 2, 8, PAD_LEFT_FACE},
        {ps, 3, -1, 0, 0, 0, 2, 8, PAD_TOP},
        {ps, 3, -1, 0, 1, 0, 2, 8, PAD_BOTTOM},
        {ps, 4, -1, 0, 0, 0, 2, 8, 0},
        {ps, 6, -1, 0, 0, 0, 2, 8, PAD_START},
        {ps, 9, -1, 0, 0, 0, 2, 8, PAD_L1},
        {ps, 10, -1, 0, 0, 0, 2, 8, PAD_R1},
        {ps, 11, -1, 0, 0, 0, 2, 8, PAD_UP},
        {ps, 12, -1, 0, 0, 0, 2, 8, PAD_DOWN},
        {ps, 13, -1, 0, 0, 0, 2, 8, PAD_LEFT},
        {ps, 14, -1, 0, 0, 0, 2, 8, PAD_RIGHT},
        {ps, -1, 4, 32767, 0, 0, 2, 8, PAD_L2},
        {ps, -1, 5, 32767, 0, 0, 2, 8, PAD_R2},
        {ps, -1, 0, lo, 0, 0, 2, 8, PAD_LEFT | PAD_STICK_OUT},
        {ps, -1, 1, 32767, 0, 0, 2, 8, PAD_DOWN | PAD_STICK_OUT},
        {ps, -1, 0, 12000, 0, 0, 2, 8, PAD_RIGHT},
        {ps, -1, 0, 9288, 0, 0, 2, 8, 0},           // at the inner dead zone
        {ps, -1, 0, 9289, 0, 0, 2, 8, PAD_RIGHT},   // just past it
        {ps, -1, 0, 200, 0, 0, 9, 8, PAD_RIGHT},    // option past the table: no dead zone
        {ps, -1, 0, -200, 0, 0, 255, 200, PAD_LEFT | PAD_STICK_OUT},
        {ns, 1, -1, 0, 0, 0, 2, 8, PAD_BOTTOM},
        {ns, 0, -1, 0, 0, 0, 2, 8, PAD_RIGHT_FACE},
        {ns, 3, -1, 0, 0, 0, 2, 8, PAD_LEFT_FACE},
        {ns, 4, -1, 0, 0, 0, 2, 8, PAD_SELECT},
        {ns, 20, -1, 0, 0, 0, 2, 8, 0},
        {other, 4, -1, 0, 0, 0, 2, 8, PAD_SELECT},
        {other, 0, -1, 0, 0, 0, 2, 8, PAD_BOTTOM},
    };
    // The touchpad (button 20) of the PlayStation models is their select.
    EXPECT_EQ(pad_MapForName("PS5 Controller")->button[PADMAP_SELECT], 20);
    // Compares addresses: models of one family share a single map object, and a controller without
    // a name gets the default map.
    EXPECT_EQ(pad_MapForName("PS4 Controller"), &pad_PlayStationMap);
    EXPECT_EQ(pad_MapForName("Nintendo Switch Joy-Con (L/R)"), &pad_NintendoMap);
    EXPECT_EQ(pad_MapForName(nullptr), &pad_DefaultMap);
    for (const char* model : {ps, ns, other}) {
        SDL_GameController* c = Plug(model);
        ASSERT_NE(c, nullptr);
        for (const Case& k : cases) {
            // A pointer comparison is enough, because rows and loop take their names from the same
            // three variables. A row written with its own string literal could be skipped
            // silently.
            if (k.model != model)
                continue;
            SCOPED_TRACE(std::string(model) + " button " + std::to_string(k.button) + " axis " +
                         std::to_string(k.axis) + "=" + std::to_string(k.value));
            // Clears the previous row's input, which would otherwise stay pressed and add its bits
            // to this row's word.
            Release(c);
            if (k.button >= 0)
                Set(c, k.button, true);
            if (k.axis >= 0)
                Axis(c, k.axis, k.value);
            // The menu value matters for controllers too: with layout 1, button 0 gives
            // PAD_RIGHT_FACE in play but PAD_BOTTOM in a menu.
            pad_SetKeyboardContext(k.menu, 6);
            EXPECT_EQ(pad_ReadController(0, k.inner, k.outer, k.layout), k.want);
        }
        Unplug(c);
        // pad_DropDetached is not called here, so the list would still hold the removed
        // controller. A fresh state lets the next model become player 1.
        pad_State = PadState{};
        pad_State.assignIndex = -1;
    }
}

// Checks the floats stored beside the pad word: stick positions as fractions of full travel, with
// positive y pointing down, and the two dead zones as fractions of 127.
TEST_F(PadTest, SticksAndDpadGiveTheStoredStickValues)
{
    SDL_GameController* c = Plug("PS4 Controller");
    Release(c);
    Axis(c, 0, -32767);
    // 16384 / 32767 is 0.50002, hence the tolerance in the y check. The stored value is the plain
    // fraction and is not stretched to allow for the dead zone.
    Axis(c, 1, 16384);
    pad_SetKeyboardContext(0, 6);
    // The outer limit is 106/127, about 0.835. The x axis at full travel passes it and brings
    // PAD_STICK_OUT, which y at one half would not.
    EXPECT_EQ(pad_ReadController(0, 2, 8, 0), PAD_LEFT | PAD_DOWN | PAD_STICK_OUT);
    EXPECT_FLOAT_EQ(pad_State.stickX[0], -1.0f);
    EXPECT_NEAR(pad_State.stickY[0], 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(pad_State.innerDeadZone, 36.0f / 127.0f);
    EXPECT_FLOAT_EQ(pad_State.outerDeadZone, 106.0f / 127.0f);
    Release(c);
    Set(c, 14, true);  // d-pad right, stick centred
    EXPECT_EQ(pad_ReadController(0, 2, 8, 0), PAD_RIGHT);
    // The d-pad writes the stick values as well, so code that reads only the stick follows a d-pad
    // press at full strength.
    EXPECT_FLOAT_EQ(pad_State.stickX[0], 1.0f);
    EXPECT_FLOAT_EQ(pad_State.stickY[0], 0.0f);
}

// Runs the keyboard through its play and menu layouts. The word depends on the keys together with
// the menu value, the state value and PadSpaceFlag, so a row sets all of them.
TEST_F(PadTest, KeyboardLayouts)
{
    struct Case {
        std::vector<SDL_Scancode> down;
        uint8_t menu, state;
        uint32_t spaceFlag;
        uint32_t want;
    };
    // One key can press several pad buttons: U, I, O and Y give a face button plus this pair, and
    // in play either shift key gives the pair alone.
    const uint32_t chord = PAD_L1 | PAD_L2;
    // Some keys change meaning with their context. Escape is PAD_START in play and PAD_RIGHT_FACE
    // in a menu, and J does nothing in a menu. Left control has no bit of its own; it adds
    // PAD_STICK_OUT only when a direction is down. With state 6, PadSpaceFlag adds PAD_TOP to
    // Space in play but leaves Return as it is.
    const Case cases[] = {
        {{SDL_SCANCODE_U}, 0, 6, 0, PAD_RIGHT_FACE | chord},
        {{SDL_SCANCODE_I}, 0, 6, 0, PAD_TOP | chord},
        {{SDL_SCANCODE_O}, 0, 6, 0, PAD_BOTTOM | chord},
        {{SDL_SCANCODE_Y}, 0, 6, 0, PAD_LEFT_FACE | chord},
        {{SDL_SCANCODE_H}, 0, 6, 0, PAD_R1},
        {{SDL_SCANCODE_L}, 0, 6, 0, PAD_TOP},
        {{SDL_SCANCODE_K}, 1, 6, 0, PAD_LEFT_FACE},
        {{SDL_SCANCODE_T}, 1, 0, 0, PAD_SELECT},
        {{SDL_SCANCODE_W, SDL_SCANCODE_RIGHT}, 0, 6, 0, PAD_UP | PAD_RIGHT},
        {{SDL_SCANCODE_LCTRL, SDL_SCANCODE_A}, 0, 6, 0, PAD_LEFT | PAD_STICK_OUT},
        {{SDL_SCANCODE_LCTRL}, 0, 6, 0, 0},
        // play layout
        {{SDL_SCANCODE_SPACE}, 0, 0, 0, PAD_SELECT | PAD_RIGHT_FACE},
        {{SDL_SCANCODE_RETURN}, 0, 6, 0, PAD_RIGHT_FACE},
        {{SDL_SCANCODE_SPACE}, 0, 6, 1, PAD_RIGHT_FACE | PAD_TOP},
        {{SDL_SCANCODE_RETURN}, 0, 6, 1, PAD_RIGHT_FACE},
        {{SDL_SCANCODE_LSHIFT}, 0, 6, 0, chord},
        {{SDL_SCANCODE_RSHIFT}, 0, 6, 0, chord},
        {{SDL_SCANCODE_ESCAPE}, 0, 6, 0, PAD_START},
        {{SDL_SCANCODE_J}, 0, 6, 0, PAD_BOTTOM},
        // menu layout
        {{SDL_SCANCODE_LSHIFT}, 1, 6, 0, PAD_L1},
        {{SDL_SCANCODE_RSHIFT}, 1, 6, 0, 0},
        {{SDL_SCANCODE_ESCAPE}, 1, 6, 0, PAD_RIGHT_FACE},
        {{SDL_SCANCODE_RETURN}, 1, 0, 0, PAD_START},
        {{SDL_SCANCODE_SPACE}, 1, 6, 1, PAD_BOTTOM},
        {{SDL_SCANCODE_J}, 1, 6, 0, 0},
    };
    for (const Case& c : cases) {
        // Keys from the row before would still be down, since the pad code reads the array as it
        // stands.
        std::memset(keys, 0, sizeof(keys));
        for (SDL_Scancode s : c.down)
            keys[s] = 1;
        PadSpaceFlag = c.spaceFlag;
        pad_SetKeyboardContext(c.menu, c.state);
        EXPECT_EQ(pad_ReadKeyboard(), c.want)
            << SDL_GetScancodeName(c.down[0]) << " menu " << (int)c.menu << " state " << (int)c.state;
    }
    std::memset(keys, 0, sizeof(keys));
    keys[SDL_SCANCODE_UP] = keys[SDL_SCANCODE_LEFT] = 1;
    pad_ReadKeyboard();
    // A diagonal is not shortened to unit length: up and left together give -1 on both axes.
    EXPECT_EQ(pad_State.stickX[0], -1.0f);
    EXPECT_EQ(pad_State.stickY[0], -1.0f);
}

// Follows one key through the rule for new presses: a button must first be seen up, which arms it,
// and is then reported on the way down. prev carries the last word between calls, so the sequence
// below must keep its order.
TEST_F(PadTest, ArmedMasksHoldBackButtonsUntilReleased)
{
    uint32_t prev = 0;
    // Nothing seen up yet: a held button waits.
    keys[SDL_SCANCODE_T] = 1;
    EXPECT_EQ(pad_ReadButtonsMasked(0, 0, &prev), 0u);
    keys[SDL_SCANCODE_T] = 0;
    // This read with the key up is what arms the button; it reports nothing itself. Without it the
    // next press would still be waiting.
    EXPECT_EQ(pad_ReadButtonsMasked(0, 0, &prev), 0u);
    keys[SDL_SCANCODE_T] = 1;
    EXPECT_EQ(pad_ReadButtonsMasked(0, 0, &prev), PAD_SELECT);
    EXPECT_EQ(pad_ReadButtonsMasked(0, 0, &prev), 0u);             // held: reported once
    // The second argument lists buttons that are reported on every read while held, instead of
    // once.
    EXPECT_EQ(pad_ReadButtonsMasked(0, PAD_SELECT, &prev), PAD_SELECT);  // in the repeat mask
    EXPECT_EQ(pad_ReadButtonsMasked(0x8000, PAD_SELECT, &prev), PAD_SELECT);  // bit 15 ignored

    // A disarm while held: nothing until released and pressed again.
    EXPECT_EQ(pad_ReadButtons(0), 0u);
    // A full repeat mask does not get round the disarm: the key is still down from before, so it
    // has to be seen up again first.
    EXPECT_EQ(pad_ReadButtonsMasked(0, 0xFFFF, &prev), 0u);
    keys[SDL_SCANCODE_T] = 0;
    EXPECT_EQ(pad_ReadButtonsMasked(0, 0, &prev), 0u);
    keys[SDL_SCANCODE_T] = 1;
    EXPECT_EQ(pad_ReadButtonsMasked(0, 0, &prev), PAD_SELECT);

    // Player indexes past the tables read nothing.
    EXPECT_EQ(pad_ReadButtonsMasked(4, 0xFFFF, &prev), 0u);
    EXPECT_EQ(pad_ReadButtons(-1), 0u);
    EXPECT_EQ(pad_TestButton(9, 3), 0u);
    // Written by hand, as no input is read for player 2 here. PAD_START is bit 11, and 43 - 32 =
    // 11 reaches the same bit.
    pad_State.held[1] = PAD_START;
    EXPECT_NE(pad_TestButton(1, 11), 0u);
    EXPECT_NE(pad_TestButton(1, 43), 0u);  // bit number modulo 32
    pad_ClearEdges();
    EXPECT_EQ(pad_TestButton(1, 11), 0u);
    // The armed mask is cleared along with the held words, so after pad_ClearEdges a button
    // already down has to be released before it counts.
    EXPECT_EQ(pad_State.armed[0], 0u);
}

// The Start button stays down throughout, so the changes of owner come from the H key alone.
TEST_F(PadTest, KeyboardAndControllerTakePlayerOneInTurn)
{
    SDL_GameController* c = Plug("PS5 Controller");
    ASSERT_EQ(pad_State.player1, c);
    Release(c);
    Set(c, 6, true);
    EXPECT_EQ(pad_ReadController(0, 2, 8, 0), PAD_START);
    EXPECT_EQ(pad_UsingKeyboard(), 0);
    EXPECT_EQ(pad_State.lastFromController, 1u);
    keys[SDL_SCANCODE_H] = 1;
    // The keyboard word replaces the controller's and is not merged with it: PAD_START is missing
    // although the button is still held.
    EXPECT_EQ(pad_ReadController(0, 2, 8, 0), PAD_R1);
    EXPECT_EQ(pad_UsingKeyboard(), 1);
    EXPECT_EQ(pad_State.player1, nullptr);
    keys[SDL_SCANCODE_H] = 0;
    // Once the key is up, the held button is enough to hand player 1 back to the controller; no
    // new press is needed.
    EXPECT_EQ(pad_ReadController(0, 2, 8, 0), PAD_START);
    EXPECT_EQ(pad_State.player1, c);
    EXPECT_EQ(pad_UsingKeyboard(), 0);
    // Player 2 reads only its own controller.
    EXPECT_EQ(pad_ReadController(1, 2, 8, 0), 0);
}

// Player 1's controller going raises the front end's disconnected flag
// until a controller is attached; player 2's does not. A quit stays queued
// through the assignment poll.
TEST_F(PadTest, DetachingPlayerOnesControllerIsReportedUntilOneIsAttached)
{
    // Belongs to the front end and is not reset by the fixture, so an earlier test could have left
    // the bit set.
    front_ModeFlags = 0;
    SDL_GameController* a = Plug("PS5 Controller");
    SDL_GameController* b = Plug("PS4 Controller");
    ASSERT_EQ(pad_State.player1, a);
    pad_State.player2 = b;
    Unplug(b);
    pad_DropDetached();
    EXPECT_EQ(front_ModeFlags & FRONT_MODE_DISCONNECTED, 0);
    Unplug(a);
    // The flag is raised here and not by the unplugging, because this call is what compares the
    // list with the devices still attached.
    pad_DropDetached();
    EXPECT_EQ(front_ModeFlags & FRONT_MODE_DISCONNECTED, FRONT_MODE_DISCONNECTED);
    Plug("PS4 Controller");
    EXPECT_EQ(front_ModeFlags & FRONT_MODE_DISCONNECTED, 0);

    // Leaves the quit pushed below as the only event, so the poll's answer of 0 cannot come from a
    // leftover button event.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(pad_PollAssignment(), 0);
    // Looks into the queue without removing anything, so it holds only if the poll left the quit
    // for the main loop.
    EXPECT_TRUE(SDL_QuitRequested());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// One long sequence in which each step starts from the slots and players the step before left
// behind. Steps cannot be moved or dropped without working out the later expectations again.
TEST_F(PadTest, HotPlugDetachAndAssignment)
{
    SDL_GameController* a = Plug("PS5 Controller");
    SDL_GameController* b = Plug("Nintendo Switch Pro Controller");
    EXPECT_EQ(steam_InputRequery, 1u);
    ASSERT_EQ(pad_State.list[0], a);
    ASSERT_EQ(pad_State.list[1], b);
    EXPECT_EQ(pad_State.player1, a);

    // On a Nintendo pad button 0 cancels and 1 confirms.
    Set(b, 0, true);
    // The poll has three answers: -1 for cancel, 0 for nothing chosen yet and 1 for a confirmed
    // choice.
    EXPECT_EQ(pad_PollAssignment(), -1);
    Set(b, 0, false);
    // Removes the events that pressing and releasing the button queued, so the next poll has
    // nothing to act on.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EXPECT_EQ(pad_PollAssignment(), 0);
    EXPECT_EQ(pad_State.assignIndex, -1);
    Set(b, 1, true);
    EXPECT_EQ(pad_PollAssignment(), 1);
    EXPECT_EQ(pad_State.player2, b);
    // Records the list slot of the chosen controller, here 1 for b. The slot is kept after the
    // controller leaves and decides where its replacement goes.
    EXPECT_EQ(pad_State.assignIndex, 1);
    EXPECT_EQ(pad_State.chosen, 1u);
    EXPECT_EQ(pad_State.deviceBits & 2u, 2u);
    Release(b);
    Release(a);
    Set(b, 11, true);
    EXPECT_EQ(pad_ReadController(1, 2, 8, 1), PAD_UP);
    EXPECT_EQ(pad_ReadController(0, 2, 8, 1), 0);  // player 1 skips player 2's pad

    // Player 2's controller leaves: the next one plugged in is player 2's, in its slot.
    Unplug(b);
    pad_DropDetached();
    EXPECT_EQ(pad_State.list[1], nullptr);
    EXPECT_EQ(pad_State.player2, nullptr);
    // Marks player 2's place as waiting. The next controller attached takes it and clears the
    // mark, while player 1 keeps its own controller.
    EXPECT_EQ(pad_State.reopen, 1u);
    SDL_GameController* c = Plug("PS4 Controller");
    EXPECT_EQ(pad_State.player2, c);
    EXPECT_EQ(pad_State.list[1], c);
    EXPECT_EQ(pad_State.reopen, 0u);
    EXPECT_EQ(pad_State.player1, a);

    // With no slot recorded the reopened controller takes the first free entry.
    Unplug(c);
    pad_DropDetached();
    // Forgets the slot while the reopen mark stays set. Slot 0 still holds a, so the first free
    // entry is 1, which is then recorded again.
    pad_State.assignIndex = -1;
    SDL_GameController* d = Plug("PS4 Controller");
    EXPECT_EQ(pad_State.player2, d);
    EXPECT_EQ(pad_State.list[1], d);
    EXPECT_EQ(pad_State.assignIndex, 1);

    // On other models button 0 confirms; the chosen pad may be player 1's own.
    Release(a);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Set(a, 0, true);
    EXPECT_EQ(pad_PollAssignment(), 1);
    EXPECT_EQ(pad_State.player2, a);
    EXPECT_EQ(pad_State.player1, d);  // the last other listed controller

    // Switching to one player: player 2's controller becomes player 1's.
    EXPECT_EQ(pad_ConfirmAssignment(), 1);
    EXPECT_EQ(pad_State.player1, a);
    EXPECT_EQ(pad_State.player2, nullptr);
    EXPECT_EQ(pad_State.deviceBits, 1u);
    // With no player 2 left there is nothing to hand over, so a second call answers 0.
    EXPECT_EQ(pad_ConfirmAssignment(), 0);

    // Five controllers at most.
    for (int i = 0; i < 4; ++i)
        Plug("Extra Controller");
    // Controllers a and d are still listed, so four more make six attached. The count shows that
    // the sixth is turned away and does not overwrite an entry.
    int listed = 0;
    for (SDL_GameController* e : pad_State.list)
        listed += e != nullptr;
    EXPECT_EQ(listed, PAD_CONTROLLER_MAX);
}

// Starts with nothing attached, then checks that player 1 goes to whichever device shows a press:
// first a controller, then the keyboard.
TEST_F(PadTest, DeviceDetectionAndControllerCount)
{
    // The warning goes to standard output, so capturing must begin before the call. The exact text
    // is part of the check.
    testing::internal::CaptureStdout();
    EXPECT_EQ(pad_InitControllers(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: No joysticks connected!\n");
    EXPECT_EQ(pad_State.controllerInUse, 0u);
    EXPECT_EQ(pad_ReadController(0, 2, 8, 0), 0);

    SDL_GameController* a = Plug("PS5 Controller");
    SDL_GameController* b = Plug("Nintendo Switch Pro Controller");
    EXPECT_EQ(pad_CountControllers(), 2);
    EXPECT_EQ(pad_State.controllerInUse, 1u);
    // Being attached is not enough: with no confirm button or key down, no device is detected.
    EXPECT_EQ(pad_DetectActiveDevice(), 0);
    Set(b, 1, true);  // the Nintendo model's confirm button
    EXPECT_EQ(pad_DetectActiveDevice(), 1);
    // The press decides, not the list order: b takes player 1 from a, which was plugged in first.
    EXPECT_EQ(pad_State.player1, b);
    EXPECT_EQ(pad_State.deviceBits, 1u);
    // Lets go of the confirm button so that the Return key is the only input left to detect.
    Release(b);
    keys[SDL_SCANCODE_RETURN] = 1;
    EXPECT_EQ(pad_DetectActiveDevice(), 1);
    EXPECT_EQ(pad_State.player1, nullptr);
    EXPECT_EQ(pad_UsingKeyboard(), 1);
    (void)a;
}

// Reads the strengths back from the virtual controllers' logs, which shows both what was sent and
// which player's controller got it.
TEST_F(PadTest, RumbleRows)
{
    RumbleLog one, two;
    SDL_GameController* a = Plug("PS5 Controller", &one);
    SDL_GameController* b = Plug("PS4 Controller", &two);
    pad_State.player2 = b;
    struct Case {
        int player, effect;
        uint8_t vibrationOption;
        RumbleLog* log;  // null: nothing sent
        Uint16 low, high;
    };
    // The strengths are bytes widened by 257: 64 * 257 = 16448, 80 * 257 = 20560, 180 * 257 =
    // 46260 and 255 * 257 = 65535. Row order matters, because SDL does not call the driver again
    // for strengths that are already playing; neighbouring rows for one controller therefore
    // differ.
    const Case cases[] = {
        {0, 3, 1, &one, 65535, 16448},
        {0, 14, 1, &one, 20560, 20560},
        {0, 0, 1, &one, 0, 0},
        {1, 10, 1, &two, 65535, 46260},
        {0, 5, 0, nullptr, 0, 0},   // vibration off
        {2, 5, 1, nullptr, 0, 0},   // no such player
        {0, 15, 1, nullptr, 0, 0},  // no such row
        {0, -1, 1, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.player) + "/" + std::to_string(c.effect));
        save_Options.vibration[0] = save_Options.vibration[1] = c.vibrationOption;
        // Both counts are taken so that a rumble sent to the wrong player is noticed in the rows
        // that expect nothing.
        int before1 = one.calls, before2 = two.calls;
        pad_StartVibration(c.player, c.effect);
        if (!c.log) {
            EXPECT_EQ(one.calls, before1);
            EXPECT_EQ(two.calls, before2);
            continue;
        }
        EXPECT_EQ(c.log->calls, (c.log == &one ? before1 : before2) + 1);
        EXPECT_EQ(c.log->low, c.low);
        EXPECT_EQ(c.log->high, c.high);
        EXPECT_EQ(pad_State.vibration[c.player].duration, pad_RumbleTable[c.effect].duration);
    }
    pad_Rumble(2, 4);  // the first listed controller
    EXPECT_EQ(one.high, 65535);
    pad_StopRumble(2);
    EXPECT_EQ(one.low, 0);
    EXPECT_EQ(one.high, 0);
    // Player numbers 3 and 7 are out of range and must reach neither controller, so the sum of
    // both counts has to stand still.
    int calls = one.calls + two.calls;
    pad_Rumble(3, 4);
    pad_StopRumble(7);
    pad_UpdateVibration();
    EXPECT_EQ(one.calls + two.calls, calls);
    (void)a;
}

} // namespace
