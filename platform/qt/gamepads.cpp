#include "platform/qt/gamepads.h"

#include <cstdlib>

namespace {

constexpr Uint32 subsystems = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;

// The stick direction of each d-pad role; none for the others.
struct StickDirection {
    SDL_GameControllerAxis axis;
    int sign;
};
constexpr std::array<StickDirection, key_role_count> stick_of_role = {{
    {SDL_CONTROLLER_AXIS_LEFTY, -1}, {SDL_CONTROLLER_AXIS_LEFTY, 1},
    {SDL_CONTROLLER_AXIS_LEFTX, -1}, {SDL_CONTROLLER_AXIS_LEFTX, 1},
    {SDL_CONTROLLER_AXIS_INVALID, 0}, {SDL_CONTROLLER_AXIS_INVALID, 0}, {SDL_CONTROLLER_AXIS_INVALID, 0},
}};

}  // namespace

Gamepads::Gamepads() {
    // The program has no SDL window, so pads report also while SDL thinks
    // it is in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SDL would otherwise take SIGINT and SIGTERM for its own quit event,
    // which nobody here reads: the program would no longer stop on them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    available_ = SDL_InitSubSystem(subsystems) == 0;
}

Gamepads::~Gamepads() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
    if (available_) SDL_QuitSubSystem(subsystems);
}

bool Gamepads::role_held(int role) const {
    StickDirection stick = stick_of_role[size_t(role)];
    for (const auto& [id, pad] : pads_) {
        if (SDL_GameControllerGetButton(pad, SDL_GameControllerButton(map_[size_t(role)]))) return true;
        if (stick.sign != 0 && SDL_GameControllerGetAxis(pad, stick.axis) * stick.sign > stick_dead_zone) return true;
    }
    return false;
}

void Gamepads::poll() {
    if (!available_) return;
    SDL_GameControllerUpdate();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which))
                pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = pads_.find(event.cdevice.which); it != pads_.end()) {
                SDL_GameControllerClose(it->second);
                pads_.erase(it);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (on_button) on_button(event.cbutton.button);
            break;
        default:
            break;
        }
    }
    for (int role = 0; role < key_role_count; ++role) {
        bool held = role_held(role);
        if (held == held_[size_t(role)]) continue;
        held_[size_t(role)] = held;
        if (on_role) on_role(role, held);
    }
}
