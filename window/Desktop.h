#pragma once

#include <allegro5/allegro.h>

#include <memory>
#include <vector>

#include "window/Monitors.h"

namespace tolvar {

// The desktop as the window system has it now: its monitors and where the game's window stands.
// The library reads the monitors once, at start, and keeps a window position that goes stale
// when the window manager moves the window by itself, so each platform follows both itself.
// Nothing here may cost a round trip per frame: poll() only takes in what has arrived.
class Desktop {
  public:
    Desktop() = default;
    virtual ~Desktop() = default;
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    Desktop(Desktop&&) = delete;
    Desktop& operator=(Desktop&&) = delete;

    // Reads the monitors; false when the platform cannot say, and then the caller falls back
    // on the library's list.
    virtual bool open() = 0;

    // Follows the position of the display's window (its client area's top-left corner).
    virtual void track(ALLEGRO_DISPLAY* display) = 0;

    struct Changes {
        bool monitors = false;
        bool window = false;
    };
    // What changed since the last call, without waiting.
    virtual Changes poll() = 0;

    // The active monitors in the platform's order; ids survive mode changes and a monitor
    // being switched off and on again.
    virtual const std::vector<DesktopMonitor>& monitors() const = 0;

    // The tracked window's client-area corner in desktop pixels; false until it is known.
    virtual bool windowPosition(int& x, int& y) const = 0;

    // Destroys the game's display; a platform whose window system faults there overrides it.
    virtual void destroyDisplay(ALLEGRO_DISPLAY* display) { al_destroy_display(display); }
};

// The implementation of the platform this library is built for (one file per platform).
std::unique_ptr<Desktop> makeDesktop();

}  // namespace tolvar
