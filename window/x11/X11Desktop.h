#pragma once

#include <memory>
#include <vector>

#include "window/Desktop.h"

namespace tolvar {

// The desktop as the X server has it: the active monitors (RandR 1.5) and where the game's
// window stands, followed on a connection of our own. The server's change notices are drained
// without waiting; the server is asked again only after one arrives.
class X11Desktop final : public Desktop {
  public:
    X11Desktop();
    ~X11Desktop() override;
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;
    X11Desktop(X11Desktop&&) = delete;
    X11Desktop& operator=(X11Desktop&&) = delete;

    // Connects and reads the monitors; false without an X server or RandR 1.5.
    bool open() override;
    void track(ALLEGRO_DISPLAY* display) override;
    Changes poll() override;
    // In server order; ids are the monitors' names.
    const std::vector<DesktopMonitor>& monitors() const override { return current; }
    bool windowPosition(int& x, int& y) const override;
    void destroyDisplay(ALLEGRO_DISPLAY* display) override;
    bool placesFromAdapterCorner() const override { return true; }
    // Window managers keep a window grown past its monitor on it (the suite's four do).
    bool keepsGrownWindowsOnMonitor() const override { return true; }
    // A window manager may size the window as it maps it (a tiling one always does).
    void takeImposedSize(ALLEGRO_DISPLAY* display) override { al_acknowledge_resize(display); }
    // The window manager covers the monitor it has from the server.
    void coverMonitor(ALLEGRO_DISPLAY*, const MonitorRect&) override {}
    // The switch asked of the window manager without the library's wait (X11Desktop.cpp).
    void setFullscreenWindow(ALLEGRO_DISPLAY* display, bool on) override;
    void resizeDisplay(ALLEGRO_DISPLAY* display, int w, int h) override;
    void moveDisplay(ALLEGRO_DISPLAY* display, int x, int y) override;

  private:
    void readMonitors();
    void readWindowPlace();
    void askWindowPlace();  // the requests readWindowPlace traps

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
    // Set by the switch back to a window until the next poll: the resize and move that follow
    // it are asked without waiting, the move by the frame's extents from before full-screen.
    bool leaving = false;
    // Ours, where the library's flag would say it: a full-screen window is not resized.
    bool fullscreen = false;
    // The window's size as its last ConfigureNotify gave it.
    int seenW = 0;
    int seenH = 0;
    // The size asked on the way back, asked again (restoreTries times at most, until
    // restoreUntil) when a window manager that took the request before the switch back
    // restores the size from before full-screen over it (sway).
    void keepRestoring();
    int restoreW = 0;
    int restoreH = 0;
    int fullW = 0;
    int fullH = 0;
    int restoreTries = 0;
    double restoreUntil = 0.0;
    long frameLeft = 0;
    long frameTop = 0;
};

}  // namespace tolvar
