/*
 * Turns held keys and controller inputs into button words, then filters those words into fresh
 * presses and repeats. A masked read first copies the menu flag and game state into the shared
 * pad_State, then tries the keyboard for player 0 and falls back to the listed controllers, so
 * whichever device last produced input becomes player 1's. Hot-plug and detach handlers fill and
 * empty the controller list, and the assignment functions choose player 2's controller from it.
 * Rumble goes the other way, from a table row to the controller that the player holds at that
 * moment.
 */
#include "host/pad.h"

#include "frontend/front.h"
#include "game.h"
#include "host/save.h"
#include "host/steam.h"
#include "wHook.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// SDL controller buttons by index: 0 A, 1 B, 2 X, 3 Y, 4 back, 6 start,
// 9 and 10 shoulders, 11-14 d-pad up, down, left, right, 20 touchpad.
const PadButtonMap pad_PlayStationMap = {{0, 1, 2, 3, 9, 10, 20, 6, 4, 5, 7, 8, 11, 12, 14, 13}};
// The first four entries swap the pairs 0/1 and 2/3, so the A slot reads SDL button 1. The last
// four run up, down, right, left, hence 14 before 13, as SDL numbers left 13 and right 14.
const PadButtonMap pad_NintendoMap = {{1, 0, 3, 2, 9, 10, 4, 6, 4, 5, 7, 8, 11, 12, 14, 13}};
const PadButtonMap pad_DefaultMap = {{0, 1, 2, 3, 9, 10, 4, 6, 4, 5, 7, 8, 11, 12, 14, 13}};

const uint8_t pad_DeadZoneTable[PAD_DEADZONE_ROWS] = {16, 26, 36, 46, 56, 66, 76, 86, 106};

const PadRumbleRow pad_RumbleTable[PAD_RUMBLE_ROWS] = {
    {"none", 1, 0, 0, 0, 5},        {"hitsoft", 1, 2, 0, 64, 0},
    {"hitmed", 1, 4, 0, 64, 1},     {"hithard", 1, 4, 255, 64, 1},
    {"hitwall", 1, 1, 0, 255, 0},   {"hitperson", 1, 2, 255, 128, 1},
    {"hitweapon", 1, 3, 255, 128, 1}, {"blockshot", 1, 2, 255, 0, 2},
    {"fireblast", 1, 2, 0, 160, 0}, {"firemissl", 1, 6, 255, 64, 1},
    {"splodnear", 1, 4, 255, 180, 1}, {"splodefar", 1, 2, 255, 80, 0},
    {"pncperson", 1, 3, 0, 160, 1}, {"forcepush", 1, 3, 0, 80, 0},
    {"uiselect", 1, 1, 80, 80, 1},
};

// Starts with no slot assigned: 0 would be a valid list index, so -1 must mark "none". All else is
// zero, so nothing is armed and a button already held at start is not reported until it has been
// released once.
PadState pad_State = [] {
    PadState s{};
    s.assignIndex = -1;
    return s;
}();
uint32_t PadSpaceFlag = 0;
uint32_t pad_StickPushBit = 0x400;

namespace {

const uint8_t* g_keySource = nullptr;

const uint8_t* KeyState()
{
    if (g_keySource)
        return g_keySource;
    return SDL_GetKeyboardState(nullptr);
}

bool IsNintendo(const char* name)
{
    return name && (std::strcmp(name, "Nintendo Switch Pro Controller") == 0 ||
                    std::strcmp(name, "Nintendo Switch Joy-Con (L/R)") == 0);
}

// Takes a raw SDL button number, so callers pass a slot through the controller's map first.
bool Down(SDL_GameController* c, int32_t button)
{
    return SDL_GameControllerGetButton(c, (SDL_GameControllerButton)button) != 0;
}

// Dead zone of an option byte: options past the table give no dead zone.
float DeadZone(int32_t option)
{
    // With a zone of 0.0 the smallest deflection already counts as a direction, or as a full push
    // for the outer zone.
    if (option < 0 || option >= PAD_DEADZONE_ROWS)
        return 0.0f;
    int v = pad_DeadZoneTable[option];
    // Scales to the 0..1 range of the stick values: option 3 gives 46 / 127, about 0.36.
    return (float)(v < 127 ? v : 127) / 127.0f;
}

// Player 1 moves off a controller that player 2 takes: to the last other
// listed controller, or to the keyboard.
void MovePlayer1Off(SDL_GameController* taken)
{
    SDL_GameController* other = nullptr;
    for (int32_t i = 0; i < PAD_CONTROLLER_MAX; ++i)
        if (pad_State.list[i] && pad_State.list[i] != taken)
            other = pad_State.list[i];
    pad_State.player1 = other;
}

// Builds the word of one controller and leaves its stick position in the given slot of pad_State.
// The slot is overwritten even when the result is 0, so when several controllers are tried in turn
// the slot holds the values of the last one read.
PadWord ReadOne(SDL_GameController* c, int32_t slot, int32_t innerOption, int32_t outerOption,
                int32_t layoutOption)
{
    float x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0f;
    float y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY) / 32767.0f;
    float& sx = pad_State.stickX[slot];
    float& sy = pad_State.stickY[slot];
    sx = x;
    sy = y;
    const char* name = SDL_GameControllerName(c);
    if (!name)
        return 0;
    const PadButtonMap& map = *pad_MapForName(name);
    float inner = DeadZone(innerOption);
    float outer = DeadZone(outerOption);
    pad_State.innerDeadZone = inner;
    pad_State.outerDeadZone = outer;

    uint32_t w = 0;
    if (x < -inner)
        w |= PAD_LEFT;
    if (x > inner)
        w |= PAD_RIGHT;
    if (y < -inner)
        w |= PAD_UP;
    if (y > inner)
        w |= PAD_DOWN;
    // The position is cleared only when both axes rest inside the inner zone; if one axis is
    // outside, the other keeps its small value. The locals x and y stay untouched for the length
    // test below.
    if (!(w & (PAD_LEFT | PAD_RIGHT | PAD_UP | PAD_DOWN)))
        sx = sy = 0.0f;
    // Uses the length of the deflection, not the single axes: x = y = 0.3 gives about 0.42 and
    // passes an outer zone of 0.36 that neither axis would pass alone.
    if (std::sqrt(x * x + y * y) > outer)
        w |= pad_StickPushBit;

    // The d-pad adds to the stick position instead of replacing it, and the sum is not clamped:
    // stick and d-pad both fully right give 2.0. It must follow the dead-zone clearing above,
    // which would otherwise wipe it out.
    if (Down(c, map.button[PADMAP_UP])) {
        w |= PAD_UP;
        sy -= 1.0f;
    }
    if (Down(c, map.button[PADMAP_DOWN])) {
        w |= PAD_DOWN;
        sy += 1.0f;
    }
    if (Down(c, map.button[PADMAP_RIGHT])) {
        w |= PAD_RIGHT;
        sx += 1.0f;
    }
    if (Down(c, map.button[PADMAP_LEFT])) {
        w |= PAD_LEFT;
        sx -= 1.0f;
    }

    // Any other layout option moves three face buttons: A gives the right face, B the top and Y
    // the bottom, while X stays on the left. Menus force the standard layout, so confirm and back
    // do not move with the option.
    bool standard = layoutOption == 0 || pad_State.menuFlag != 0;
    if (Down(c, map.button[PADMAP_A]))
        w |= standard ? PAD_BOTTOM : PAD_RIGHT_FACE;
    if (Down(c, map.button[PADMAP_B]))
        w |= standard ? PAD_RIGHT_FACE : PAD_TOP;
    if (Down(c, map.button[PADMAP_X]))
        w |= PAD_LEFT_FACE;
    if (Down(c, map.button[PADMAP_Y]))
        w |= standard ? PAD_TOP : PAD_BOTTOM;
    if (Down(c, map.button[PADMAP_L1]))
        w |= PAD_L1;
    if (Down(c, map.button[PADMAP_R1]))
        w |= PAD_R1;
    if (Down(c, map.button[PADMAP_SELECT]))
        w |= PAD_SELECT;
    if (Down(c, map.button[PADMAP_START]))
        w |= PAD_START;
    if (SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 0)
        w |= PAD_L2;
    if (SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 0)
        w |= PAD_R2;
    return (PadWord)w;
}

// Index 2 is no player: it addresses the first listed controller, whoever holds it. A null result
// means no rumble, as for a player on the keyboard.
SDL_GameController* RumbleSlot(int32_t player)
{
    switch (player) {
    case 0:
        return pad_State.player1;
    case 1:
        return pad_State.player2;
    case 2:
        return pad_State.list[0];
    default:
        return nullptr;
    }
}

void NoJoysticksWarning()
{
    std::printf("Warning: No joysticks connected!\n");
}

} // namespace

const PadButtonMap* pad_MapForName(const char* name)
{
    if (!name)
        return &pad_DefaultMap;
    if (std::strcmp(name, "PS5 Controller") == 0 || std::strcmp(name, "PS4 Controller") == 0)
        return &pad_PlayStationMap;
    if (IsNintendo(name))
        return &pad_NintendoMap;
    return &pad_DefaultMap;
}

void pad_SetKeyStateSource(const uint8_t* state)
{
    g_keySource = state;
}

const uint8_t* pad_KeyState()
{
    return KeyState();
}

// The menu flag reaches beyond the keyboard: the controller read also uses it to force the
// standard face layout. It has to be set before a read to affect that read.
void pad_SetKeyboardContext(uint8_t menuFlag, uint8_t gameState)
{
    pad_State.menuFlag = menuFlag;
    pad_State.gameState = gameState;
}

PadWord pad_ReadKeyboard()
{
    const uint8_t* k = KeyState();
    if (!k)
        return 0;
    uint32_t w = 0;
    // One key stands for a whole combination: U, I, O and Y each give a face button together with
    // L1 and L2.
    const uint32_t chord = PAD_L1 | PAD_L2;
    if (k[SDL_SCANCODE_U])
        w |= PAD_RIGHT_FACE | chord;
    if (k[SDL_SCANCODE_I])
        w |= PAD_TOP | chord;
    if (k[SDL_SCANCODE_O])
        w |= PAD_BOTTOM | chord;
    if (k[SDL_SCANCODE_Y])
        w |= PAD_LEFT_FACE | chord;
    if (k[SDL_SCANCODE_H])
        w |= PAD_R1;
    if (k[SDL_SCANCODE_L])
        w |= PAD_TOP;
    if (k[SDL_SCANCODE_K])
        w |= PAD_LEFT_FACE;
    if (k[SDL_SCANCODE_T])
        w |= PAD_SELECT;

    bool up = k[SDL_SCANCODE_W] || k[SDL_SCANCODE_UP];
    bool down = k[SDL_SCANCODE_S] || k[SDL_SCANCODE_DOWN];
    bool left = k[SDL_SCANCODE_A] || k[SDL_SCANCODE_LEFT];
    bool right = k[SDL_SCANCODE_D] || k[SDL_SCANCODE_RIGHT];
    if (up)
        w |= PAD_UP;
    if (right)
        w |= PAD_RIGHT;
    if (down)
        w |= PAD_DOWN;
    if (left)
        w |= PAD_LEFT;
    // With opposite keys held, the word carries both directions but the position must pick one:
    // left wins over right, and up over down.
    pad_State.stickX[0] = left ? -1.0f : right ? 1.0f : 0.0f;
    pad_State.stickY[0] = up ? -1.0f : down ? 1.0f : 0.0f;
    // Ctrl counts only along with a direction. Alone it leaves the word at 0, so it does not take
    // player 1 away from a controller.
    if (k[SDL_SCANCODE_LCTRL] && (up || down || left || right))
        w |= pad_StickPushBit;

    bool confirm = k[SDL_SCANCODE_SPACE] || k[SDL_SCANCODE_RETURN];
    // Menus return early with their own meanings: Escape is the right face here but start during
    // play, and Left Shift is L1 alone instead of L1 with L2.
    if (pad_State.menuFlag) {
        if (k[SDL_SCANCODE_LSHIFT])
            w |= PAD_L1;
        if (k[SDL_SCANCODE_ESCAPE])
            w |= PAD_RIGHT_FACE;
        // Confirm means start while the game state is 0 and the bottom face in any other state.
        if (confirm)
            w |= pad_State.gameState == 0 ? PAD_START : PAD_BOTTOM;
        return (PadWord)w;
    }
    if (confirm && pad_State.gameState == 0)
        w |= PAD_SELECT;
    if (k[SDL_SCANCODE_LSHIFT] || k[SDL_SCANCODE_RSHIFT])
        w |= chord;
    if (k[SDL_SCANCODE_ESCAPE])
        w |= PAD_START;
    if (k[SDL_SCANCODE_J])
        w |= PAD_BOTTOM;
    if (confirm)
        w |= PAD_RIGHT_FACE;
    if (k[SDL_SCANCODE_SPACE] && PadSpaceFlag)
        w |= PAD_TOP;
    return (PadWord)w;
}

// Reads one player's word and, for player 0, also decides the device. Any key that yields a bit
// wins over the controllers and drops player 1's controller; otherwise the first listed controller
// with a nonzero word becomes player 1's. An idle read changes neither, so the last device stays
// in force.
PadWord pad_ReadController(int32_t player, int32_t innerOption, int32_t outerOption,
                           int32_t layoutOption)
{
    if (player == 0) {
        PadWord k = pad_ReadKeyboard();
        if (k) {
            pad_State.controllerInUse = 0;
            pad_State.player1 = nullptr;
            pad_State.lastFromController = 0;
            return k;
        }
    }
    if (SDL_NumJoysticks() <= 0)
        return 0;
    if (player == 1) {
        if (!pad_State.player2)
            return 0;
        return ReadOne(pad_State.player2, 1, innerOption, outerOption, layoutOption);
    }
    for (SDL_GameController* c : pad_State.list) {
        // Player 2's controller is skipped, or its buttons would also steer player 1 and make it
        // player 1's controller.
        if (!c || c == pad_State.player2)
            continue;
        PadWord w = ReadOne(c, 0, innerOption, outerOption, layoutOption);
        if (w) {
            if (player == 0) {
                pad_State.player1 = c;
                pad_State.controllerInUse = 1;
                pad_State.lastFromController = 1;
            }
            return w;
        }
    }
    return 0;
}

// Returns newly pressed buttons, plus held ones whose bits are in repeatMask. The caller keeps
// `previous` between calls; with null, each armed button that is held is reported on every call.
uint32_t pad_ReadButtonsMasked(int32_t player, uint32_t repeatMask, uint32_t* previous)
{
    pad_SetKeyboardContext(game_Record.FrontEndActive, game_Record.GameState);
    player &= ~0x8000;
    if (player < 0 || player >= PAD_PLAYER_MAX)
        return 0;
    // The option bytes by position: 19 + player, 21 + player, 15 + player.
    uint8_t bytes[OPTIONS_RECORD_SIZE];
    save_OptionsToBytes(&save_Options, bytes);
    uint32_t w = pad_ReadController(player, bytes[19 + player], bytes[21 + player],
                                    bytes[15 + player]);
    // Stores the raw word before arming, so pad_TestButton also sees buttons that this function
    // still suppresses.
    pad_State.held[player] = w;
    uint32_t& armed = pad_State.armed[player];
    // A bit counts only after an earlier read saw it up. After pad_ClearEdges with 0x10 held, this
    // gives 0; one read with it released arms it, and the next press gives 0x10. Arming after the
    // mask keeps that order.
    uint32_t p = w & armed;
    armed |= ~w;
    uint32_t before = previous ? *previous : 0;
    if (previous)
        *previous = p;
    // The XOR leaves the bits that changed. On the first read of a press, p = 0x10 and before = 0
    // return 0x10; on the next, both are 0x10 and the result is 0 unless repeatMask holds 0x10.
    return p & ((p ^ before) | repeatMask);
}

// Always returns 0. The read is done for its effects on the stick position and the active device,
// and the disarming makes buttons held now wait for a release before pad_ReadButtonsMasked reports
// them.
uint32_t pad_ReadButtons(int32_t player)
{
    player &= ~0x8000;
    if (player < 0 || player >= PAD_PLAYER_MAX)
        return 0;
    pad_State.armed[player] = 0;
    uint8_t bytes[OPTIONS_RECORD_SIZE];
    save_OptionsToBytes(&save_Options, bytes);
    pad_SetKeyboardContext(game_Record.FrontEndActive, game_Record.GameState);
    pad_ReadController(player, bytes[19 + player], bytes[21 + player], bytes[15 + player]);
    pad_State.armed[player] = 0;
    return 0;
}

void pad_ClearEdges()
{
    for (int i = 0; i < PAD_PLAYER_MAX; ++i) {
        pad_State.armed[i] = 0;
        pad_State.held[i] = 0;
    }
}

uint32_t pad_TestButton(int32_t player, int32_t bit)
{
    if (player < 0 || player >= PAD_PLAYER_MAX)
        return 0;
    // The result is the bit's mask, not 1: bit 5 gives 0x20. The modulo wraps the shift count,
    // which must stay below 32, so 33 tests bit 1.
    return pad_State.held[player] & (1u << ((uint32_t)bit % 32));
}

int32_t pad_UsingKeyboard()
{
    return pad_State.controllerInUse == 0 ? 1 : 0;
}

// The result is at least 1 even without a joystick, so it cannot tell "none" from "one";
// controllerInUse does.
int32_t pad_InitControllers()
{
    int n = SDL_NumJoysticks();
    if (n >= 1) {
        pad_State.controllerInUse = 1;
        return n;
    }
    NoJoysticksWarning();
    pad_State.controllerInUse = 0;
    return 1;
}

int32_t pad_CountControllers()
{
    return pad_InitControllers();
}

void pad_OnControllerAdded(int32_t deviceIndex)
{
    steam_InputRequery = 1;
    front_ModeFlags &= (uint8_t)~FRONT_MODE_DISCONNECTED;
    // Set when player 2's controller was detached. It is cleared at once, so only one new device
    // goes to player 2 and the next takes the ordinary path.
    if (pad_State.reopen) {
        pad_State.reopen = 0;
        SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
        if (!c)
            return;
        pad_State.player2 = c;
        int32_t at = pad_State.assignIndex;
        // A stale or missing slot takes the first free entry.
        if (at < 0 || at >= PAD_CONTROLLER_MAX) {
            at = -1;
            for (int32_t i = 0; i < PAD_CONTROLLER_MAX && at < 0; ++i)
                if (!pad_State.list[i])
                    at = i;
            pad_State.assignIndex = at;
        }
        if (at >= 0)
            pad_State.list[at] = c;
        // SDL hands back the same pointer for a device that is already open, so the new controller
        // may be player 1's; the two players must not share it.
        if (pad_State.player1 == c)
            MovePlayer1Off(c);
        return;
    }
    int32_t free = -1;
    for (int32_t i = 0; i < PAD_CONTROLLER_MAX && free < 0; ++i)
        if (!pad_State.list[i])
            free = i;
    if (free < 0)
        return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c)
        return;
    pad_State.list[free] = c;
    if (!pad_State.player1)
        pad_State.player1 = c;
}

void pad_OnJoystickAddedStub(int32_t) {}

// Drops at most one detached controller per call, so several lost together need several calls.
// assignIndex is left alone, which lets a returning player 2 controller go back into its old slot.
void pad_DropDetached()
{
    for (int32_t i = 0; i < PAD_CONTROLLER_MAX; ++i) {
        SDL_GameController* c = pad_State.list[i];
        if (!c || SDL_GameControllerGetAttached(c))
            continue;
        pad_State.list[i] = nullptr;
        if (c == pad_State.player1)
            front_ModeFlags |= FRONT_MODE_DISCONNECTED;
        if (c == pad_State.player2) {
            pad_State.reopen = 1;
            pad_State.player2 = nullptr;
        }
        return;
    }
}

// Looks for a device whose confirm button is down at this moment and gives it to player 1; returns
// 1 when one is found. Controllers come before the keyboard, and a keyboard confirm releases both
// players' controllers.
int32_t pad_DetectActiveDevice()
{
    for (SDL_GameController* c : pad_State.list) {
        if (!c)
            continue;
        const char* name = SDL_GameControllerName(c);
        if (!name)
            continue;
        if (Down(c, pad_MapForName(name)->button[PADMAP_A])) {
            pad_State.player1 = c;
            pad_State.deviceBits = 1;
            return 1;
        }
    }
    const uint8_t* k = KeyState();
    if (k && (k[SDL_SCANCODE_RETURN] || k[SDL_SCANCODE_SPACE])) {
        pad_State.controllerInUse = 0;
        pad_State.player1 = nullptr;
        pad_State.player2 = nullptr;
        return 1;
    }
    return 0;
}

// Returns 1 when a controller was picked for player 2, -1 on cancel and 0 when the queue ran out.
// It drains the shared SDL queue, so other events met on the way are lost to the main loop.
int32_t pad_PollAssignment()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // A quit stays queued for the main loop.
        if (e.type == SDL_QUIT) {
            // The loop must end here, or it would fetch the same quit again and never finish.
            SDL_PushEvent(&e);
            break;
        }
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)
            return -1;
        if (e.type != SDL_CONTROLLERBUTTONDOWN)
            continue;
        int32_t index = -1;
        for (int32_t i = 0; i < PAD_CONTROLLER_MAX && index < 0; ++i) {
            SDL_GameController* c = pad_State.list[i];
            // The event carries SDL's joystick instance id, not a list index, so each entry's own
            // id has to be compared.
            if (c && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == e.cbutton.which)
                index = i;
        }
        SDL_GameController* c = index >= 0 ? pad_State.list[index] : nullptr;
        SDL_GameController* named = c ? c : SDL_GameControllerFromInstanceID(e.cbutton.which);
        // Matches the A slot of the button maps: Nintendo controllers confirm with button 1 and
        // cancel with 0, all others the reverse. An unlisted controller may cancel but not
        // confirm.
        int confirm = IsNintendo(named ? SDL_GameControllerName(named) : nullptr) ? 1 : 0;
        if (e.cbutton.button == 1 - confirm)
            return -1;
        if (e.cbutton.button != confirm || !c)
            continue;
        if (host_SteamDeck && c == pad_State.player1)
            continue;
        pad_State.deviceBits |= 2;
        pad_State.player2 = c;
        pad_State.assignIndex = index;
        pad_State.chosen = 1;
        if (c == pad_State.player1)
            MovePlayer1Off(c);
        return 1;
    }
    // A call without a pick also undoes an earlier one, so polling must stop once 1 has been
    // returned.
    pad_State.player2 = nullptr;
    pad_State.chosen = 0;
    pad_State.assignIndex = -1;
    return 0;
}

// Hands the chosen controller on to player 1 and leaves player 2 empty. Without a choice it
// returns 0 and changes nothing.
int32_t pad_ConfirmAssignment()
{
    if (!pad_State.player2)
        return 0;
    pad_State.player1 = pad_State.player2;
    pad_State.player2 = nullptr;
    pad_State.chosen = 0;
    pad_State.deviceBits = 1;
    pad_ReleaseLegacyDevices();
    if (SDL_NumJoysticks() > 0) {
        pad_State.controllerInUse = 1;
    } else {
        NoJoysticksWarning();
        pad_State.controllerInUse = 0;
    }
    return 1;
}

void pad_StartVibration(int32_t player, int32_t effect)
{
    // The unsigned casts turn negative values into huge ones, so one comparison rejects both ends
    // of the range.
    if ((uint32_t)player > 1 || (uint32_t)effect >= PAD_RUMBLE_ROWS)
        return;
    // The player's vibration option is tested only here; a direct call to pad_Rumble ignores it.
    if (save_Options.vibration[player] == 0)
        return;
    const PadRumbleRow& row = pad_RumbleTable[effect];
    PadVibration& v = pad_State.vibration[player];
    v.duration = row.duration;
    v.low = row.low;
    v.high = row.high;
    v.last = row.last;
    pad_Rumble(player, effect);
}

void pad_Rumble(int32_t player, int32_t row)
{
    if ((uint32_t)row >= PAD_RUMBLE_ROWS)
        return;
    SDL_GameController* c = RumbleSlot(player);
    if (!c)
        return;
    const PadRumbleRow& r = pad_RumbleTable[row];
    // Stretches 0..255 to SDL's 0..65535, a factor of 257. "hithard" gives low 65535 and high
    // 16448, for 4 * 100 = 400 ms.
    Uint16 low = (Uint16)(r.low * 65535 / 255.0);
    Uint16 high = (Uint16)(r.high * 65535 / 255.0);
    SDL_GameControllerRumble(c, low, high, (Uint32)(r.duration * 100));
}

void pad_StopRumble(int32_t player)
{
    if (SDL_GameController* c = RumbleSlot(player))
        SDL_GameControllerRumble(c, 0, 0, 0);
}

void pad_UpdateVibration()
{
    // Only players with motor channels step; nothing gives a player any, and
    // each rumble ends after its own duration.
    for (PadVibration& v : pad_State.vibration)
        if (v.channelCount > 0 && v.duration > 0)
            --v.duration;
}

void pad_SelectReader(int32_t flag)
{
    pad_State.reader = flag;
}

void pad_ReleaseLegacyDevices() {}
