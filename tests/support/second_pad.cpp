/*
 * Plugs a virtual SDL pad in, moves it to player 2, sets its buttons and takes it out again. The
 * index from SecondPadAttach goes to SecondPadTake, and the controller that returns is what the
 * hold and unplug calls work on. Taking and unplugging both empty SDL's whole event queue, so
 * events a test still wants must be read before.
 */
#include "support/second_pad.h"

#include "host/pad.h"

SDL_VirtualJoystickDesc VirtualControllerDesc(const char* name)
{
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    d.name = name;
    return d;
}

int SecondPadAttach()
{
    // The offscreen window never has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_VirtualJoystickDesc d = VirtualControllerDesc("replay pad");
    return SDL_JoystickAttachVirtualEx(&d);
}

SDL_GameController* SecondPadTake(int index)
{
    SDL_Event e;
    // SDL finds only opened devices by instance id, so the pad layer must handle the added events
    // before the lookups below.
    while (SDL_PollEvent(&e))
        if (e.type == SDL_CONTROLLERDEVICEADDED)
            pad_OnControllerAdded(e.cdevice.which);
    SDL_Joystick* j = index >= 0 ? SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index)) : nullptr;
    SDL_GameController* c = j ? SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(j)) : nullptr;
    pad_State.player2 = c;
    // One controller must not drive both players.
    if (c && pad_State.player1 == c)
        pad_State.player1 = nullptr;
    return c;
}

void SecondPadHold(SDL_GameController* c, uint32_t buttons)
{
    if (!c)
        return;
    SDL_Joystick* j = SDL_GameControllerGetJoystick(c);
    for (int k = 0; k < SDL_CONTROLLER_BUTTON_MAX; ++k)
        SDL_JoystickSetVirtualButton(j, k, (buttons >> k) & 1u);
    // SDL applies virtual button values at its next update.
    SDL_GameControllerUpdate();
}

void SecondPadUnplug(SDL_GameController* c)
{
    if (!c)
        return;
    // Device indices shift as devices come and go; the instance id stays.
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id)
            SDL_JoystickDetachVirtual(i);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    pad_DropDetached();
    pad_State.player2 = nullptr;
}
