#pragma once

#include <X11/Xlib.h>

namespace tolvar {

// What the process does when a connection to the X server breaks (the server ended with the
// session, or crashed): it logs "the X server connection was lost" and ends at once with
// status 1, from whichever thread found the break first, on whichever connection. Installed
// in place of Xlib's handler, which calls exit() and can do so on two threads at once.
void endWhenXConnectionLost();
// The same for `display`'s own exit handler, where libX11 has one (1.7 and later): what
// Xlib calls should an I/O error handler a game installed return.
void endWhenXConnectionLost(Display* display);

}  // namespace tolvar
