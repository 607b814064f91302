#pragma once

#include <X11/Xlib.h>

namespace tolvar {

// Makes Xlib's errors on one connection quiet for as long as it lives, so that a request about
// a window that has just gone does not reach Xlib's default handler, which ends the process.
// Errors on every other connection go on to the handler that was in place when the first trap
// was made. Any number of traps may live at once, on different connections or the same one;
// the last one to go puts that handler back only if no newer one was installed since (if one
// was, it stays, and the next trap goes in front of it).
// Made and destroyed on one thread; the errors may arrive on any.
class XErrorTrap {
  public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    XErrorTrap(XErrorTrap&&) = delete;
    XErrorTrap& operator=(XErrorTrap&&) = delete;

  private:
    Display* display;
};

}  // namespace tolvar
