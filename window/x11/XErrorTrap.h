#pragma once

#include <X11/Xlib.h>

#include <functional>

namespace tolvar {

// Makes requests that may fail (about a window that has just gone, or the display's teardown)
// with their errors kept from every other handler: Xlib's default one ends the process, and
// so may a game's. Ours is installed for the call only: it runs `requests`, waits for the
// server's answer to each of them (XSync) and puts back the handler that was in place, the
// game's if it installed one. Errors on other connections meanwhile go on to that handler.
// Returns the code of the first error the requests caused on `display`, Success when none.
// Calls may nest (inside `requests`), on the same connection or another; one thread makes
// them at a time, as the handler they swap is the process's.
int trapXErrors(Display* display, const std::function<void()>& requests);

}  // namespace tolvar
