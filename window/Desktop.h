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
    // The same, read at this moment where the platform keeps no copy that its events refresh:
    // a key acts where the window stands when it is pressed.
    virtual bool windowPositionNow(int& x, int& y) { return windowPosition(x, y); }

    // Sets the window's icons from bitmaps of the sides the game has (the library picks and
    // scales); a platform whose window system faults there overrides it.
    virtual void setIcons(ALLEGRO_DISPLAY* display, std::vector<ALLEGRO_BITMAP*>& bitmaps) {
        al_set_display_icons(display, static_cast<int>(bitmaps.size()), bitmaps.data());
    }

    // Destroys the game's display; a platform whose window system faults there overrides it.
    virtual void destroyDisplay(ALLEGRO_DISPLAY* display) { al_destroy_display(display); }

    // True when the library takes a new window's position relative to the corner of the
    // adapter it is created on; false when it takes desktop coordinates.
    virtual bool placesFromAdapterCorner() const = 0;

    // True where the window system moves a window that grew past its monitor back onto it (an
    // X11 window manager); false where it stays as placed, part of it off the desktop (Windows).
    virtual bool keepsGrownWindowsOnMonitor() const = 0;

    // Called once the library and its input drivers are installed, before any display exists:
    // what the platform's drivers must be told before they start.
    virtual void beforeDisplays() {}

    // Called once the game listens to the display's events: a size the window system gave the
    // window before that came with no event, so the library is told the size it really has.
    // Windows sizes a new window only as asked.
    virtual void takeImposedSize(ALLEGRO_DISPLAY* display) { static_cast<void>(display); }

    // The mode switch and the steps that follow it: the display made a full-screen window (on)
    // or a window again, resized, its client area's corner moved. The library's calls unless a
    // platform works around a fault of them.
    virtual void setFullscreenWindow(ALLEGRO_DISPLAY* display, bool on) {
        al_set_display_flag(display, ALLEGRO_FULLSCREEN_WINDOW, on);
    }
    virtual void resizeDisplay(ALLEGRO_DISPLAY* display, int w, int h) {
        al_resize_display(display, w, h);
    }
    virtual void moveDisplay(ALLEGRO_DISPLAY* display, int x, int y) {
        al_set_window_position(display, x, y);
    }

    // Called after the library made the display a full-screen window: makes it cover exactly
    // `monitor` where the library sized it from a stale monitor list. A window manager that
    // covers the monitor by itself (and a page's canvas) needs nothing.
    virtual void coverMonitor(ALLEGRO_DISPLAY* display, const MonitorRect& monitor) {
        static_cast<void>(display);
        static_cast<void>(monitor);
    }
    // Called when the display leaves full-screen: it covers no monitor any more.
    virtual void stopCovering() {}
};

// The implementation of the platform this library is built for (one file per platform).
std::unique_ptr<Desktop> makeDesktop();

}  // namespace tolvar
