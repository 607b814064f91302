/*
 * Turns the library's events and key snapshots into one pass's answers for the game. A pass starts
 * with beginPass(), which empties the event lists, edges and wheel sums; event() then files what
 * arrives, and the queries read the result. Held keys come from the snapshot given to keysHeld(),
 * while presses, releases and repeats come from events, so a quick tap can read as pressed yet not
 * down. Pads gain and lose their numbers in gamepadsNow(), and joystick events find their pad by
 * its handle.
 */
#include <tolvar/window/Input.h>

#include <algorithm>
#include <cstddef>

#include "window/GamepadSlots.h"

namespace tolvar {

namespace {
bool inKeyRange(int key) { return key > 0 && key < ALLEGRO_KEY_MAX; }

template <typename Match>
bool anyKeyEvent(const std::vector<KeyEvent>& events, Match match) {
    return std::any_of(events.begin(), events.end(), match);
}
}  // namespace

bool Input::pressed(int key) const {
    // Repeats are stored with down set too, so they have to be excluded here.
    return anyKeyEvent(keys,
                       [key](const KeyEvent& e) { return e.key == key && e.down && !e.repeat; });
}

bool Input::released(int key) const {
    return anyKeyEvent(keys, [key](const KeyEvent& e) { return e.key == key && !e.down; });
}

bool Input::repeated(int key) const {
    return anyKeyEvent(keys, [key](const KeyEvent& e) { return e.key == key && e.repeat; });
}

bool Input::down(int key) const { return inKeyRange(key) && held[static_cast<std::size_t>(key)]; }

std::string Input::text() const {
    std::string out;
    for (const char32_t c : chars) {
        appendUtf8(out, c);
    }
    return out;
}

bool Input::mouseDown(int button) const {
    return button > 0 && button < kMouseButtons && mouseHeld[static_cast<std::size_t>(button)];
}

bool Input::mousePressed(int button) const {
    return button > 0 && button < kMouseButtons && mouseDowns[static_cast<std::size_t>(button)];
}

bool Input::mouseReleased(int button) const {
    return button > 0 && button < kMouseButtons && mouseUps[static_cast<std::size_t>(button)];
}

const Gamepad& Input::gamepad(int pad) const {
    // Callers get a reference even for a number no pad holds, so one shared empty pad stands in.
    static const Gamepad none;
    if (pad < 0 || pad >= gamepadCount()) {
        return none;
    }
    return pads[static_cast<std::size_t>(pad)];
}

// Held keys and held mouse buttons are left alone, since they outlast a pass.
void Input::beginPass() {
    keys.clear();
    chars.clear();
    mouseDowns.reset();
    mouseUps.reset();
    wheelZ = 0;
    wheelW = 0;
    for (Gamepad& pad : pads) {
        pad.beginPass();
    }
}

// The pointer is good only until gamepadsNow() next resizes the list; null means no connected pad
// has this handle.
Gamepad* Input::padOf(const void* id) {
    const auto it = std::find_if(pads.begin(), pads.end(), [id](const Gamepad& pad) {
        return pad.connected() && pad.id() == id;
    });
    return it == pads.end() ? nullptr : &*it;
}

void Input::keyEvent(const ALLEGRO_KEYBOARD_EVENT& k) {
    if (k.type == ALLEGRO_EVENT_KEY_CHAR) {
        // A character belonging to a shell binding is dropped whole, giving neither a repeat nor
        // text.
        if (bindings.isShells(ShellBindings::Kind::Char, k.keycode, false)) {
            return;
        }
        // Repeats are taken from character events, whose first one for a press is not a repeat;
        // the press itself comes from the key-down event below.
        if (k.repeat && inKeyRange(k.keycode)) {
            keys.push_back({k.keycode, true, true});
        }
        if (k.unichar > 0) {
            chars.push_back(static_cast<char32_t>(k.unichar));
        }
        return;
    }
    const bool isDown = k.type == ALLEGRO_EVENT_KEY_DOWN;
    if (!inKeyRange(k.keycode) ||
        bindings.isShells(isDown ? ShellBindings::Kind::Down : ShellBindings::Kind::Up, k.keycode,
                          (k.modifiers & ALLEGRO_KEYMOD_ALT) != 0)) {
        return;
    }
    keys.push_back({k.keycode, isDown, false});
}

void Input::event(const ALLEGRO_EVENT& e) {
    switch (e.type) {
        case ALLEGRO_EVENT_KEY_DOWN:
        case ALLEGRO_EVENT_KEY_UP:
        case ALLEGRO_EVENT_KEY_CHAR:
            keyEvent(e.keyboard);
            return;
        case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
        case ALLEGRO_EVENT_MOUSE_BUTTON_UP: {
            const unsigned b = e.mouse.button;
            if (b == 0 || b >= static_cast<unsigned>(kMouseButtons)) {
                return;
            }
            const bool isDown = e.type == ALLEGRO_EVENT_MOUSE_BUTTON_DOWN;
            // The held state follows each event while the edges only accumulate, so a click that
            // starts and ends within one pass still shows as both pressed and released.
            mouseHeld[b] = isDown;
            (isDown ? mouseDowns : mouseUps).set(b);
            return;
        }
        case ALLEGRO_EVENT_MOUSE_AXES:
            // Wheel steps add up over the pass: two up and one down leave 1.
            wheelZ += e.mouse.dz;
            wheelW += e.mouse.dw;
            return;
        case ALLEGRO_EVENT_JOYSTICK_AXIS:
            if (Gamepad* pad = padOf(e.joystick.id)) {
                pad->move(e.joystick.stick, e.joystick.axis, e.joystick.pos);
            }
            return;
        case ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN:
        case ALLEGRO_EVENT_JOYSTICK_BUTTON_UP:
            if (Gamepad* pad = padOf(e.joystick.id)) {
                pad->button(e.joystick.button, e.type == ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN);
            }
            return;
        default:
            return;
    }
}

void Input::keysHeld(const std::bitset<ALLEGRO_KEY_MAX>& keysDown) {
    held = keysDown;
    bindings.altSeen(keysDown[ALLEGRO_KEY_ALT]);
}

std::vector<GamepadChange> Input::gamepadsNow(const std::vector<Gamepad::Plugged>& now) {
    std::vector<PadName> before(pads.size());
    std::transform(pads.begin(), pads.end(), before.begin(), [](const Gamepad& pad) {
        return PadName{pad.id(), pad.name()};
    });
    std::vector<PadName> names(now.size());
    std::transform(now.begin(), now.end(), names.begin(), [](const Gamepad::Plugged& pad) {
        return PadName{pad.id, pad.name};
    });
    const std::vector<int> slots = gamepadSlots(before, names);

    std::vector<bool> kept(before.size(), false);
    std::vector<bool> fresh(now.size(), true);
    for (std::size_t i = 0; i < now.size(); ++i) {
        const auto s = static_cast<std::size_t>(slots[i]);
        // The slot number alone does not tell a kept pad from a new one that took over a freed
        // number, so the identity is compared again.
        if (s < before.size() && before[s].id != nullptr && before[s].id == now[i].id &&
            before[s].name == now[i].name) {
            kept[s] = true;
            fresh[i] = false;
        }
    }
    std::vector<GamepadChange> changes;
    for (std::size_t s = 0; s < before.size(); ++s) {
        // Departures go before arrivals because a new pad may take the freed number in the same
        // call. If B replaces A at 0, the changes are A gone from 0, then B at 0; the other order
        // would unplug B.
        if (before[s].id != nullptr && !kept[s]) {
            changes.push_back({static_cast<int>(s), false, before[s].name});
            pads[s].unplug();
        }
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
        // Pads that stayed are not plugged again, which would wipe their edges for this pass.
        if (!fresh[i]) {
            continue;
        }
        const auto s = static_cast<std::size_t>(slots[i]);
        if (s >= pads.size()) {
            pads.resize(s + 1);
        }
        pads[s].plug(now[i]);
        changes.push_back({slots[i], true, now[i].name});
    }
    // Only free numbers at the end are dropped. A gap in the middle stays, since closing it would
    // renumber the pads after it.
    while (!pads.empty() && !pads.back().connected()) {
        pads.pop_back();
    }
    return changes;
}

void appendUtf8(std::string& out, char32_t c) {
    // Surrogates and values past the Unicode range have no valid UTF-8 form, so they become the
    // replacement character.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = 0xFFFD;
    }
    const auto byte = [&out](char32_t v) { out.push_back(static_cast<char>(v)); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | (c >> 6));
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC gives E2 82 AC: the top 4 bits go in the lead byte, then two groups of 6.
        byte(0xE0 | (c >> 12));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | (c >> 18));
        byte(0x80 | ((c >> 12) & 0x3F));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

}  // namespace tolvar
