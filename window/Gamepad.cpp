/*
 * Keeps one pad's held buttons, button edges and stick positions, all sized when plug() copies the
 * pad's state. After that button() and move() update them from events, and beginPass() clears the
 * edges but keeps held buttons and axes, so it has to run before a pass's events. Queries outside
 * those sizes answer false or zero.
 */
#include <tolvar/window/Gamepad.h>

#include <algorithm>
#include <cstddef>

namespace tolvar {

namespace {
bool at(const std::vector<bool>& bits, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < bits.size() && bits[static_cast<std::size_t>(i)];
}
}  // namespace

bool Gamepad::down(int b) const { return at(down_, b); }
bool Gamepad::pressed(int b) const { return at(pressed_, b); }
bool Gamepad::released(int b) const { return at(released_, b); }

int Gamepad::axisCount(int stick) const {
    if (stick < 0 || stick >= stickCount()) {
        return 0;
    }
    return static_cast<int>(sticks_[static_cast<std::size_t>(stick)].size());
}

float Gamepad::axis(int stick, int a) const {
    // axisCount() gives 0 for a bad stick, so this one test guards both indices.
    if (a < 0 || a >= axisCount(stick)) {
        return 0.0f;
    }
    return sticks_[static_cast<std::size_t>(stick)][static_cast<std::size_t>(a)];
}

void Gamepad::plug(const Plugged& pad) {
    id_ = pad.id;
    name_ = pad.name;
    const auto buttons = static_cast<std::size_t>(
        std::clamp(pad.buttons, 0, static_cast<int>(_AL_MAX_JOYSTICK_BUTTONS)));
    down_.assign(buttons, false);
    pressed_.assign(buttons, false);
    released_.assign(buttons, false);
    for (std::size_t b = 0; b < buttons; ++b) {
        // A button already held when the pad is plugged in reads as down with no press edge,
        // though letting it go still counts as a release.
        down_[b] = pad.now.button[b] != 0;
    }
    const std::size_t sticks =
        std::min(pad.axes.size(), static_cast<std::size_t>(_AL_MAX_JOYSTICK_STICKS));
    sticks_.assign(sticks, {});
    for (std::size_t s = 0; s < sticks; ++s) {
        const auto axes = static_cast<std::size_t>(
            std::clamp(pad.axes[s], 0, static_cast<int>(_AL_MAX_JOYSTICK_AXES)));
        for (std::size_t a = 0; a < axes; ++a) {
            sticks_[s].push_back(std::clamp(pad.now.stick[s].axis[a], -1.0f, 1.0f));
        }
    }
}

void Gamepad::unplug() { *this = Gamepad{}; }

void Gamepad::beginPass() {
    std::fill(pressed_.begin(), pressed_.end(), false);
    std::fill(released_.begin(), released_.end(), false);
}

void Gamepad::button(int b, bool isDown) {
    if (b < 0 || b >= buttonCount()) {
        return;
    }
    const auto i = static_cast<std::size_t>(b);
    // Only a change of state makes an edge. A press and release within one pass leave both edges
    // set and the button up.
    if (isDown && !down_[i]) {
        pressed_[i] = true;
    } else if (!isDown && down_[i]) {
        released_[i] = true;
    }
    down_[i] = isDown;
}

void Gamepad::move(int stick, int a, float pos) {
    if (a < 0 || a >= axisCount(stick)) {
        return;
    }
    sticks_[static_cast<std::size_t>(stick)][static_cast<std::size_t>(a)] =
        std::clamp(pos, -1.0f, 1.0f);
}

}  // namespace tolvar
