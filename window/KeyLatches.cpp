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

void KeyLatches::queue(BoundKey key, bool down) {
    // Far more than a player presses between two frames.
    constexpr std::size_t kMaxPending = 32;
    if (pending.size() >= kMaxPending) {
        pending.erase(pending.begin());
    }
    pending.emplace_back(key, down);
}

std::vector<KeyActions> KeyLatches::replay(bool keysOurs) {
    std::vector<KeyActions> passes;
    if (keysOurs) {
        for (const auto& [key, down] : pending) {
            bool alt = altDown;
            bool enter = enterDown;
            std::array<bool, 4> digits = digitDown;
            switch (key) {
                case BoundKey::Alt:
                    alt = down;
                    break;
                case BoundKey::Enter:
                    enter = down;
                    break;
                default:
                    digits[static_cast<std::size_t>(key) -
                           static_cast<std::size_t>(BoundKey::Digit1)] = down;
                    break;
            }
            passes.push_back(update(alt, enter, digits));
        }
    }
    pending.clear();
    return passes;
}

KeySet keysDown(const ALLEGRO_KEYBOARD_STATE& state) {
    KeySet down;
    for (int k = 1; k < ALLEGRO_KEY_MAX; ++k) {
        down[static_cast<std::size_t>(k)] = al_key_down(&state, k);
    }
    return down;
}

void FocusKeys::switchIn() {
    phase = Phase::Returning;
    learned.reset();
}

void FocusKeys::switchOut() { phase = Phase::Away; }

bool FocusKeys::keyEvent(int keycode, bool altDown) {
    if (!focused()) {
        return false;
    }
    if (keycode > 0 && keycode < ALLEGRO_KEY_MAX) {
        learned.set(static_cast<std::size_t>(keycode));
        held.reset(static_cast<std::size_t>(keycode));
    }
    // On X11 the library takes a press of the key it last saw pressed for a repeat and sends
    // no event, when the release went to another window: a held-back Alt pressed again shows
    // only in the modifiers of the next key, which X11 reads from the server.
    if (altDown) {
        learned.set(ALLEGRO_KEY_ALT);
        held.reset(ALLEGRO_KEY_ALT);
    }
    return true;
}

KeySet FocusKeys::view(const KeySet& snapshot, bool snapshotOurs) {
    if (!focused() || !snapshotOurs) {
        if (focused()) {
            phase = Phase::Returning;
        }
        learned.reset();
        return {};
    }
    if (phase == Phase::Returning) {
        held = snapshot & ~learned;
    }
    phase = Phase::Ours;
    held &= snapshot;  // seen up: from now on the snapshot tells
    return snapshot & ~held;
}

}  // namespace tolvar
