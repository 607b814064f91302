#pragma once

#include <allegro5/keyboard.h>

#include <bitset>

namespace tolvar {

// Which keyboard events belong to the shell's own bindings and so never reach the game: left
// Alt with the main Enter key (Alt+Enter) and left Alt with a main-row digit 1 to 4 (Alt+1..4),
// as the window's key handling counts them (the right-hand Alt, which the library reports as
// AltGr, the keypad's Enter and its digits are the game's). A bound key pressed while left Alt
// is down is the shell's until it is released: its press, its repeats, its characters and its
// release, even when Alt goes up first. Left Alt's own presses and releases stay the game's.
struct ShellBindings {
    enum class Kind { Down, Up, Char };

    // True while the left Alt key is down, as the events and the window's key state show it.
    bool leftAlt = false;
    // Bound keys pressed as a binding and not released since.
    std::bitset<ALLEGRO_KEY_MAX> taken;

    // One keyboard event, in the order they came; true when it is the shell's. altModifier is
    // the event's Alt modifier, read on a press only: a press without it means no Alt is down,
    // whatever release this window missed (on Windows the library's modifiers start empty at
    // each activation, as the window's key handling reads them). A character's modifiers are
    // not read: the library's SDL backend leaves them undefined.
    bool isShells(Kind kind, int keycode, bool altModifier);
    // The left Alt key as the window's own key state shows it at the end of a pass, which the
    // bindings read too (a press the library took for a repeat sends no event).
    void altSeen(bool down) { leftAlt = down; }
};

}  // namespace tolvar
