#pragma once

#include <allegro5/keyboard.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <utility>
#include <vector>

namespace tolvar {

// A set of keys, by the library's key code.
using KeySet = std::bitset<ALLEGRO_KEY_MAX>;

// The keys of a library snapshot.
KeySet keysDown(const ALLEGRO_KEYBOARD_STATE& state);

// Which keys of the library's snapshot are this window's. The library keeps its key state
// across focus changes (X11 and Windows alike): a key released while another window has the
// focus stays down in it, and a key held while the focus comes back reads as it was. So while
// the focus is away every key reads as up, and on its return each key the snapshot shows
// down is held back until the window learns its real state: the snapshot shows it up, or an
// event of this window presses or releases it.
struct FocusKeys {
    enum class Phase {
        // Another window has the focus (from the display's switch-out): every key reads as up
        // and key events are dropped.
        Away,
        // The keys' real state is to be learnt at the next view that names this window: at the
        // start (the library sends no switch-in for focus that arrives before the display's
        // events are listened to), after a switch-in (keys may have changed while away), and
        // after a view that was not the window's.
        Returning,
        // The last view was the window's, and no switch came since.
        Ours,
    };
    Phase phase = Phase::Returning;
    // Down in the snapshot, of unknown real state since the keys last became the window's.
    KeySet held;
    // Keys an event has shown since the keys last became the window's.
    KeySet learned;

    void switchIn();
    void switchOut();
    // A key's press or release; altDown is the event's Alt modifier (on X11 read from the
    // server with every key; on Windows the library's own, which starts empty at each
    // activation). False when the event is not the window's (the focus is away) and is to be
    // dropped.
    bool keyEvent(int keycode, bool altDown);
    // The keys down for the window from a snapshot of the library's keys; snapshotOurs is
    // whether the snapshot names this window's display (it does not while the window manager
    // grabs the keyboard, and the library sends no switch events for a grab).
    KeySet view(const KeySet& snapshot, bool snapshotOurs);
    // Whether the window has the focus, as its switch events tell.
    bool focused() const { return phase != Phase::Away; }
    // Whether the last view was the window's (read after view()).
    bool ours() const { return phase == Phase::Ours; }
};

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
    // Which keys are the window's; the window feeds it the focus and key events.
    FocusKeys focus;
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
