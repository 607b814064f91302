#pragma once

#include <allegro5/joystick.h>

#include <string>
#include <vector>

namespace tolvar {

// The numbers of a gamepad's buttons and sticks where the library knows the pad (Allegro
// 5.2.11's gamepad mappings: on Linux a pad of its database of SDL mappings, on Windows every
// XInput pad, in the browser every pad with the standard mapping), the same on every platform:
// those of the library's ALLEGRO_GAMEPAD_BUTTON and ALLEGRO_GAMEPAD_STICK, which it declares only
// under ALLEGRO_UNSTABLE. Another pad (type unknown to the library) has its buttons and sticks in
// the order its driver reports them.
struct PadButton {
    static constexpr int A = 0, B = 1, X = 2, Y = 3, LeftShoulder = 4, RightShoulder = 5, Back = 6,
                         Start = 7, Guide = 8, LeftThumb = 9, RightThumb = 10;
};
// The D-pad is stick 0 (x, y each -1, 0 or 1), the left thumbstick stick 1 and the right one 2
// (x, y), each trigger a stick of one axis (0 at rest, 1 pressed fully).
struct PadStick {
    static constexpr int Dpad = 0, LeftThumb = 1, RightThumb = 2, LeftTrigger = 3, RightTrigger = 4;
};

// One gamepad as a game reads it once a pass (through Input::gamepad), numbered as above.
// Axes run from -1 to 1 (y grows downwards), 0 at rest.
class Gamepad {
  public:
    // What the window tells a pad when it is plugged in: id names the library's pad across its
    // reconfigurations (never dereferenced), axes holds the axis count of each stick, and now
    // the state the library reads at that moment, so a button already held reads as down.
    struct Plugged {
        const void* id = nullptr;
        std::string name;
        int buttons = 0;
        std::vector<int> axes;
        ALLEGRO_JOYSTICK_STATE now{};
    };

    // False until a pad is plugged into this number, and again once it is unplugged.
    bool connected() const { return id_ != nullptr; }
    // The library's name for the pad ("" when none is connected).
    const std::string& name() const { return name_; }

    int buttonCount() const { return static_cast<int>(down_.size()); }
    // The button is held now; was pressed, or released, in this pass (both when it was pressed
    // and released within one). False for a button the pad lacks.
    bool down(int button) const;
    bool pressed(int button) const;
    bool released(int button) const;

    int stickCount() const { return static_cast<int>(sticks_.size()); }
    int axisCount(int stick) const;
    // From -1 to 1; 0 for a stick or axis the pad lacks.
    float axis(int stick, int axis) const;

    // The window's side: the pad plugged in or out, a new pass begun, the library's events.
    void plug(const Plugged& pad);
    void unplug();
    void beginPass();
    void button(int button, bool down);
    void move(int stick, int axis, float pos);
    const void* id() const { return id_; }

  private:
    const void* id_ = nullptr;
    std::string name_;
    std::vector<bool> down_;
    std::vector<bool> pressed_;
    std::vector<bool> released_;
    std::vector<std::vector<float>> sticks_;
};

}  // namespace tolvar
