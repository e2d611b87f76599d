// Keys and pad 0 for the developer screens: key codes straight into the
// host's key tables, Shift and Control through the async key state, and a
// virtual game controller whose buttons make the wanted PadWord.
#pragma once

#include "d3d/d3dapp.h"
#include "host/pad.h"
#include "host/save.h"
#include "win32/win32.h"
#include "support/second_pad.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>

class EditorInput {
public:
    EditorInput();
    ~EditorInput();
    EditorInput(const EditorInput&) = delete;
    EditorInput& operator=(const EditorInput&) = delete;

    // Pressed this frame; the last one given is the frame's last key.
    void Press(uint32_t code);
    void Hold(uint32_t code, bool down = true);
    void Shift(bool down);
    void Ctrl(bool down);
    // The pad buttons held from now on (directions, faces, L1, R1, L2, R2,
    // select, start).
    void Pad(uint32_t held);
    // What the frame end does: no key pressed, no last key.
    void EndFrame();
    // Everything released.
    void Clear();

private:
    uint8_t asyncKeys_[SDL_NUM_SCANCODES] = {};
    uint8_t padKeys_[SDL_NUM_SCANCODES] = {};
    SDL_GameController* pad_ = nullptr;
};


namespace editor_input_detail {

// SDL buttons of the default map in the standard layout.
struct Button {
    uint32_t bit;
    SDL_GameControllerButton button;
};
const Button kButtons[] = {
    {PAD_BOTTOM, SDL_CONTROLLER_BUTTON_A},         {PAD_RIGHT_FACE, SDL_CONTROLLER_BUTTON_B},
    {PAD_LEFT_FACE, SDL_CONTROLLER_BUTTON_X},      {PAD_TOP, SDL_CONTROLLER_BUTTON_Y},
    {PAD_L1, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},  {PAD_R1, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {PAD_SELECT, SDL_CONTROLLER_BUTTON_BACK},      {PAD_START, SDL_CONTROLLER_BUTTON_START},
    {PAD_UP, SDL_CONTROLLER_BUTTON_DPAD_UP},       {PAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {PAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT}, {PAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
};

} // namespace editor_input_detail

inline EditorInput::EditorInput()
{
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
    win32_SetAsyncKeySource(asyncKeys_);
    pad_SetKeyStateSource(padKeys_);
    pad_State = PadState{};
    pad_State.assignIndex = -1;
    save_Options = save_DefaultOptions;
    save_Options.controlScheme[0] = 0;

    SDL_VirtualJoystickDesc d = VirtualControllerDesc("Editor Test Pad");
    int index = SDL_JoystickAttachVirtualEx(&d);
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (e.type == SDL_CONTROLLERDEVICEADDED)
            pad_OnControllerAdded(e.cdevice.which);
    if (index >= 0)
        if (SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index)))
            pad_ = SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(j));
    Clear();
}

inline EditorInput::~EditorInput()
{
    Clear();
    win32_SetAsyncKeySource(nullptr);
    pad_SetKeyStateSource(nullptr);
    while (SDL_NumJoysticks() > 0)
        SDL_JoystickDetachVirtual(0);
    pad_State = PadState{};
    pad_State.assignIndex = -1;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

inline void EditorInput::Press(uint32_t code)
{
    host_Application->keyPressed[code & 0xFF] = 1;
    host_Application->lastKey = code;
}

inline void EditorInput::Hold(uint32_t code, bool down)
{
    host_Application->keyHeld[code & 0xFF] = down ? 1 : 0;
}

inline void EditorInput::Shift(bool down)
{
    asyncKeys_[SDL_SCANCODE_LSHIFT] = down ? 1 : 0;
}

inline void EditorInput::Ctrl(bool down)
{
    asyncKeys_[SDL_SCANCODE_LCTRL] = down ? 1 : 0;
}

inline void EditorInput::Pad(uint32_t held)
{
    if (!pad_)
        return;
    SDL_Joystick* j = SDL_GameControllerGetJoystick(pad_);
    for (const editor_input_detail::Button& b : editor_input_detail::kButtons)
        SDL_JoystickSetVirtualButton(j, b.button, (held & b.bit) ? 1 : 0);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERLEFT, (held & PAD_L2) ? 32767 : -32768);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, (held & PAD_R2) ? 32767 : -32768);
    SDL_GameControllerUpdate();
}

inline void EditorInput::EndFrame()
{
    std::memset(host_Application->keyPressed, 0, sizeof host_Application->keyPressed);
    host_Application->lastKey = 0;
}

inline void EditorInput::Clear()
{
    EndFrame();
    std::memset(host_Application->keyHeld, 0, sizeof host_Application->keyHeld);
    std::memset(asyncKeys_, 0, sizeof asyncKeys_);
    if (pad_) {
        SDL_Joystick* j = SDL_GameControllerGetJoystick(pad_);
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            SDL_JoystickSetVirtualButton(j, b, 0);
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
            SDL_JoystickSetVirtualAxis(j, a, a >= SDL_CONTROLLER_AXIS_TRIGGERLEFT ? -32768 : 0);
        SDL_GameControllerUpdate();
    }
}
