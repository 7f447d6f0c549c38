// Gamepads through SDL's game-controller interface (only its joystick and
// game-controller subsystems: the window stays Qt's). Pads may come and go
// while the program runs; any of them drives the console. Each console
// button has a pad button (remappable), and the left stick beyond the dead
// zone moves the d-pad as well.
#pragma once

#include <SDL.h>

#include <array>
#include <functional>
#include <map>

#include "input/input.h"

// A stick this far from its centre (of 32767) counts as pushed.
constexpr int stick_dead_zone = 12000;

class Gamepads {
public:
    Gamepads();
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // False when SDL's subsystems could not be started: no pads then.
    bool available() const { return available_; }
    // The pad button of each console button, in key-role order.
    void set_map(const std::array<int, key_role_count>& buttons) { map_ = buttons; }
    int connected() const { return int(pads_.size()); }

    // Takes SDL's events: pads connected and disconnected, buttons pressed.
    // Then calls on_role for each console button whose state changed, and
    // on_button for each pad button that went down.
    void poll();
    std::function<void(int role, bool down)> on_role;
    std::function<void(int button)> on_button;

private:
    bool role_held(int role) const;

    bool available_ = false;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    std::array<int, key_role_count> map_{};
    std::array<bool, key_role_count> held_{};
};
