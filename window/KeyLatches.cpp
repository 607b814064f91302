#include "window/KeyLatches.h"

#include <cstddef>

namespace tolvar {

KeyActions KeyLatches::update(bool alt, bool enter, const std::array<bool, 4>& digits) {
    altDown = alt;
    enterDown = enter;
    digitDown = digits;

    KeyActions actions;
    if (altDown) {
        for (std::size_t i = 0; i < 4; ++i) {
            if (!digitDown[i]) {
                digitLatched[i] = false;
            }
        }
        if (enterDown && !enterLatched) {
            enterLatched = true;
            actions.toggleFullscreen = true;
        }
        for (std::size_t i = 0; i < 4; ++i) {
            if (digitDown[i] && !digitLatched[i]) {
                digitLatched[i] = true;
                actions.zooms[static_cast<std::size_t>(actions.zoomCount++)] =
                    static_cast<int>(i) + 1;
            }
        }
    } else {
        if (!enterDown) {
            enterLatched = false;
        }
        digitLatched.fill(false);
    }
    return actions;
}

}  // namespace tolvar
