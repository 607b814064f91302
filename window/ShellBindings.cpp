/*
 * Tells which key events belong to left Alt with Enter or 1 to 4. A claimed press marks its key as
 * taken, and the key's later Char and Up events go by that mark, not by Alt, so letting go of Alt
 * first changes nothing.
 */
#include <tolvar/window/ShellBindings.h>

#include <cstddef>

namespace tolvar {

namespace {
bool bound(int keycode) {
    return keycode == ALLEGRO_KEY_ENTER || (keycode >= ALLEGRO_KEY_1 && keycode <= ALLEGRO_KEY_4);
}
}  // namespace

bool ShellBindings::isShells(Kind kind, int keycode, bool altModifier) {
    if (keycode <= 0 || keycode >= ALLEGRO_KEY_MAX) {
        return false;
    }
    const auto k = static_cast<std::size_t>(keycode);
    switch (kind) {
        case Kind::Down:
            if (keycode == ALLEGRO_KEY_ALT) {
                leftAlt = true;
                return false;
            }
            // A press without the modifier shows that Alt is up, even if its release was not seen
            // here.
            if (!altModifier) {
                leftAlt = false;
            }
            if (bound(keycode) && leftAlt) {
                taken.set(k);
                return true;
            }
            return false;
        case Kind::Up:
            if (keycode == ALLEGRO_KEY_ALT) {
                leftAlt = false;
                return false;
            }
            if (taken[k]) {
                taken.reset(k);
                return true;
            }
            return false;
        case Kind::Char:
            return taken[k];
    }
    return false;
}

}  // namespace tolvar
