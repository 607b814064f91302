#pragma once

#include <allegro5/allegro.h>
#include <tolvar/window/Gamepad.h>
#include <tolvar/window/ShellBindings.h>

#include <bitset>
#include <string>
#include <vector>

namespace tolvar {

// A key's press, release or repeat, as the library numbers keys (ALLEGRO_KEY_*).
struct KeyEvent {
    int key = 0;
    bool down = false;
    // A press the keyboard's auto-repeat made while the key stays down (down is true).
    bool repeat = false;
};

// Which pad number was plugged in or out; the window logs each.
struct GamepadChange {
    int pad = 0;
    bool connected = false;
    std::string name;
};

// The input of one pass of the game: the keys, the characters typed, the mouse's buttons and
// wheel and the gamepads. The window starts it afresh when the pass takes in its events
// (Window::pollEvents) and feeds it every event of the pass, in order. What a game may rely on:
// - keyEvents() holds this pass's presses, releases and repeats in the order they came;
//   pressed, released and repeated answer from it, down from the keyboard as the window's player
//   holds it at the end of the pass (a key held while another window has the focus reads as up,
//   and one left down from before the focus came back as up until pressed again), so a key
//   pressed and released within one pass is pressed and released but not down.
// - characters() and text() hold what was typed this pass, repeats included, as the library
//   gives it: UTF-32 code points in order and the same as UTF-8. Control characters come as
//   the keys make them (Backspace 8, Tab 9, Enter 13, Escape 27, Delete 127), and keys that
//   type nothing (arrows, function keys) add none.
// - The shell's bindings never reach the game: the Enter of Alt+Enter and the digits of Alt+1..4
//   (left Alt, main Enter, main-row digits) appear in neither list, nor does their release or
//   repeat (ShellBindings). Left Alt itself does.
// - Nothing is taken in while another window has the focus.
// - Mouse buttons as the library numbers them: 1 left, 2 right, 3 middle. The wheel's turns of
//   this pass in wheel() (up positive) and wheelSideways().
// - Gamepads plugged in or out while the game runs are taken in by the shell. A pad keeps its
//   number while it stays plugged in; a pad plugged in takes the lowest number free, so a pad
//   unplugged and plugged in again gets its number back when no other took it meanwhile.
//   gamepadCount() is one past the highest number used; a number no pad holds reads as a
//   disconnected pad with no buttons.
class Input {
  public:
    // -- keys
    const std::vector<KeyEvent>& keyEvents() const { return keys; }
    bool pressed(int key) const;
    bool released(int key) const;
    bool repeated(int key) const;
    bool down(int key) const;
    const std::u32string& characters() const { return chars; }
    std::string text() const;

    // -- mouse
    bool mouseDown(int button) const;
    bool mousePressed(int button) const;
    bool mouseReleased(int button) const;
    int wheel() const { return wheelZ; }
    int wheelSideways() const { return wheelW; }

    // -- gamepads
    int gamepadCount() const { return static_cast<int>(pads.size()); }
    bool gamepadConnected(int pad) const { return gamepad(pad).connected(); }
    const Gamepad& gamepad(int pad) const;

    // -- the window's side
    // Starts a new pass: clears the last pass's events, characters and edges.
    void beginPass();
    // One event of the pass as the library delivered it; the caller drops keyboard events while
    // another window has the focus. Events of kinds other than keyboard, mouse and joystick
    // are ignored, as are a joystick's events before its pad is plugged in.
    void event(const ALLEGRO_EVENT& e);
    // The keys down for the window's player at the end of the pass (FocusKeys' view of the
    // library's snapshot).
    void keysHeld(const std::bitset<ALLEGRO_KEY_MAX>& keysDown);
    // The library's pads after a reconfiguration, in its order; answers which numbers were
    // plugged in or out.
    std::vector<GamepadChange> gamepadsNow(const std::vector<Gamepad::Plugged>& now);

  private:
    static constexpr int kMouseButtons = 32;

    // The pad the library's joystick id names, if plugged in.
    Gamepad* padOf(const void* id);
    void keyEvent(const ALLEGRO_KEYBOARD_EVENT& k);

    std::vector<KeyEvent> keys;
    std::u32string chars;
    std::bitset<ALLEGRO_KEY_MAX> held;
    ShellBindings bindings;
    std::bitset<kMouseButtons> mouseHeld;
    std::bitset<kMouseButtons> mouseDowns;
    std::bitset<kMouseButtons> mouseUps;
    int wheelZ = 0;
    int wheelW = 0;
    std::vector<Gamepad> pads;
};

// A code point as UTF-8, appended to out; one that is no Unicode scalar value (a surrogate or
// past U+10FFFF) as U+FFFD.
void appendUtf8(std::string& out, char32_t c);

}  // namespace tolvar
