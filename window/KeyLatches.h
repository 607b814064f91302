#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace tolvar {

// What one pass of key handling asks the window to do, in this order:
// the mode switch first, then each zoom change.
struct KeyActions {
    bool toggleFullscreen = false;
    std::array<int, 4> zooms{};
    int zoomCount = 0;
};

// The keys the bindings read.
enum class BoundKey { Alt, Enter, Digit1, Digit2, Digit3, Digit4 };

// Edge detection for Alt+Enter and Alt+1..4. The two bindings re-arm
// differently: a digit whenever its key or Alt is up, Alt+Enter only once
// Alt and Enter are both up, so holding either key never repeats a switch.
struct KeyLatches {
    bool altDown = false;
    std::array<bool, 4> digitDown{};
    bool enterDown = false;
    bool enterLatched = false;
    std::array<bool, 4> digitLatched{};
    // Presses and releases reported since the last replay, oldest first.
    std::vector<std::pair<BoundKey, bool>> pending;

    // One pass on a snapshot of the keys.
    KeyActions update(bool alt, bool enter, const std::array<bool, 4>& digits);

    // Keeps a key event for the next replay; a game that never replays keeps only the latest.
    void queue(BoundKey key, bool down);
    // A snapshot misses a press released before the next one is taken, as when a mode switch
    // stalls a frame for seconds: each queued event is run as a pass of its own on the keys
    // last seen, one KeyActions per event. Dropped unused while the keys are not the window's.
    std::vector<KeyActions> replay(bool keysOurs);
};

}  // namespace tolvar
