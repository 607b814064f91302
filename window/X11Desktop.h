#pragma once

#include <allegro5/allegro.h>
#include <tolvar/window/Monitors.h>

#include <memory>
#include <vector>

// The desktop as the X server has it now: the active monitors (RandR 1.5) and where the game's
// window stands. The library reads the monitors once, at start, and keeps a window position that
// goes stale when the window manager moves the window by itself, so both are followed here, on
// a connection of our own. The server's change notices are drained without waiting; the server
// is asked again only after one arrives, so a frame costs no round trip.
class X11Desktop {
  public:
    X11Desktop();
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;
    X11Desktop(X11Desktop&&) = delete;
    X11Desktop& operator=(X11Desktop&&) = delete;

    // Connects and reads the monitors; false without an X server or RandR 1.5, and then the
    // caller falls back on the library.
    bool open();
    bool isOpen() const { return connection != nullptr; }

    // Follows the position of the display's window (its client area's top-left corner).
    void track(ALLEGRO_DISPLAY* display);

    struct Changes {
        bool monitors = false;
        bool window = false;
    };
    // Takes in whatever the server reported since the last call, without waiting.
    Changes poll();

    // The active monitors in server order, ids are the monitors' names.
    const std::vector<DesktopMonitor>& monitors() const { return current; }

    // The tracked window's client-area corner in desktop pixels; false until it is known.
    bool windowPosition(int& x, int& y) const;

  private:
    void readMonitors();
    void readWindowPlace();

    struct Connection;  // Xlib's types stay out of this header
    std::unique_ptr<Connection> connection;
    int randrEventBase = 0;
    unsigned long root = 0;
    unsigned long window = 0;
    unsigned long topLevel = 0;  // the window manager's frame, or the window itself
    bool positionKnown = false;
    int x = 0;
    int y = 0;
    std::vector<DesktopMonitor> current;
};
