/*
 * Numbers pads in two rounds, so that a new pad listed early cannot take the number of one still
 * connected.
 */
#include "window/GamepadSlots.h"

#include <cstddef>

namespace tolvar {

std::vector<int> gamepadSlots(const std::vector<PadName>& before, const std::vector<PadName>& now) {
    std::vector<int> slots(now.size(), -1);
    std::vector<bool> used(before.size(), false);
    for (std::size_t i = 0; i < now.size(); ++i) {
        for (std::size_t s = 0; s < before.size(); ++s) {
            // The used mark keeps two entries with equal id and name from sharing a number.
            if (!used[s] && before[s].id != nullptr && before[s].id == now[i].id &&
                before[s].name == now[i].name) {
                used[s] = true;
                slots[i] = static_cast<int>(s);
                break;
            }
        }
    }
    // With A, B, C before and D, C, A now, C and A keep 2 and 0, and D gets 1.
    std::size_t next = 0;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (slots[i] >= 0) {
            continue;
        }
        while (next < used.size() && used[next]) {
            ++next;
        }
        if (next == used.size()) {
            used.push_back(false);
        }
        used[next] = true;
        slots[i] = static_cast<int>(next);
    }
    return slots;
}

}  // namespace tolvar
