#pragma once

#include <array>

namespace tolvar {

// What one pass of key handling asks the window to do, in this order:
// the mode switch first, then each zoom change.
struct KeyActions {
    bool toggleFullscreen = false;
    std::array<int, 4> zooms{};
    int zoomCount = 0;
};

// Edge detection for Alt+Enter and Alt+1..4. The two bindings re-arm
// differently: a digit whenever its key or Alt is up, Alt+Enter only once
// Alt and Enter are both up, so holding either key never repeats a switch.
struct KeyLatches {
    bool altDown = false;
    std::array<bool, 4> digitDown{};
    bool enterDown = false;
    bool enterLatched = false;
    std::array<bool, 4> digitLatched{};

    KeyActions update(bool alt, bool enter, const std::array<bool, 4>& digits);
};

}  // namespace tolvar
