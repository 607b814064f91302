#pragma once

#include <tolvar/window/Layout.h>

#include <optional>
#include <vector>

namespace tolvar {

// One thing for the window to do, in the order given.
struct PlaceStep {
    enum class Kind {
        Fullscreen,    // make the display a full-screen window
        Windowed,      // make it a window again
        Resize,        // the display to w x h
        Move,          // the client area's top-left corner to (x, y), desktop pixels
        Cover,         // make the full-screen window cover `monitor` exactly
        StopCovering,  // it covers no monitor any more
    };
    Kind kind;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    MonitorRect monitor{};
};

// What the desktop reported since the last pass.
struct DesktopReport {
    // The monitors now, when they changed.
    std::optional<std::vector<MonitorRect>> monitors;
    // The window's corner as the window system has it now, when it moved.
    std::optional<WindowPosition> windowAt;
    // The display's size as the library has it.
    int w = 0;
    int h = 0;
    // The library's clock.
    double now = 0.0;
};

// Where the window stands and what size it has, decided in one place: it takes in what the
// desktop reports (its monitors, the window moved by the window system) and what the player
// asks (the mode switch, a zoom), and answers with the steps that carry them out. Pure: the
// window's real size is passed in as the library has it, times are the library's clock.
class Placement {
  public:
    // keepsGrownWindowsOnMonitor: the window system moves a window that grew past its monitor
    // back onto it by itself (an X11 window manager), so no step does.
    Placement(int screenW, int screenH, int zoom, bool keepsGrownWindowsOnMonitor);

    // The monitors and the window's corner when the display exists, before anything else.
    void start(const std::vector<MonitorRect>& monitors, int x, int y);

    // The window's mode, and whether a full-screen window waits to be checked against its
    // monitor.
    enum class Phase {
        Windowed,
        Fullscreen,
        // Full-screen after its monitors changed: checked against its monitor once the desktop
        // has been quiet, and refit when the window manager left it off.
        Settling,
    };

    std::vector<PlaceStep> desktopChanged(const DesktopReport& report);
    // The window's corner read just now, before a key acts on it.
    void windowAt(int x_, int y_) {
        x = x_;
        y = y_;
    }
    // The window system resized the display, and the library has taken the new size.
    void displayResized();
    // Alt+Enter.
    std::vector<PlaceStep> toggle(int w, int h);
    // Alt+1..4 (a zoom the display can have).
    std::vector<PlaceStep> zoomTo(int k);
    // Once a pass: a full-screen window that the window manager left off its monitor after
    // the monitors changed is made to cover it, once the desktop has been quiet.
    std::vector<PlaceStep> tick(int w, int h, double now);

    Phase phase() const { return phase_; }
    bool fullscreen() const { return phase_ != Phase::Windowed; }
    // Set when the monitors change under a window, until it is seen wholly on them or moved
    // onto them.
    bool watchingStrand() const { return strandWatch; }
    int zoom() const { return zoomNow; }
    // The monitor the window was last seen on (full-screen: the one it covers).
    int monitor() const { return monitorNow; }
    // The monitor holding the window's corner now.
    int monitorOfWindow() const;
    const std::vector<MonitorRect>& monitors() const { return monitorsNow; }
    // The monitor's rectangle; empty when there is no such monitor.
    MonitorRect monitorRect(int index) const;

  private:
    void enter(std::vector<PlaceStep>& steps, int w, int h);
    void leave(std::vector<PlaceStep>& steps);
    void move(std::vector<PlaceStep>& steps, WindowPosition to);

    int screenW;
    int screenH;
    int zoomNow;
    bool keepsGrown;
    Phase phase_ = Phase::Windowed;
    int monitorNow = 0;
    std::vector<MonitorRect> monitorsNow;
    int x = 0;
    int y = 0;
    // Where the window stood when it went full-screen: the library re-centres it on the way
    // back, so it is put back here.
    std::optional<WindowPosition> windowedAt;
    bool strandWatch = false;
    // Settling: when the window is next checked against its monitor, and the refits still
    // allowed since the monitors last changed.
    double checkAt = 0.0;
    int refitsLeft = 0;
};

}  // namespace tolvar
