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

    // The desktop's report since the last pass: new monitors (when monitorsChanged), the
    // window's corner as the window system has it now (when windowMoved), and the display's
    // size as the library has it.
    std::vector<PlaceStep> desktopChanged(bool monitorsChanged,
                                          const std::vector<MonitorRect>& monitors,
                                          bool windowMoved, int x, int y, int w, int h, double now);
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
    std::vector<PlaceStep> zoomTo(int k, int w, int h);
    // Once a pass: a full-screen window that the window manager left off its monitor after
    // the monitors changed is made to cover it, once the desktop has been quiet.
    std::vector<PlaceStep> tick(int w, int h, double now);

    bool fullscreen() const { return isFullscreen; }
    int zoom() const { return zoomNow; }
    // The monitor the window was last seen on (full-screen: the one it covers).
    int monitor() const { return monitorNow; }
    // The monitor holding the window's corner now.
    int monitorOfWindow() const;
    const std::vector<MonitorRect>& monitors() const { return monitorsNow; }
    // The window's corner: the last the desktop reported, or where a step of ours put it.
    WindowPosition corner() const { return {x, y}; }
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
    bool isFullscreen = false;
    int monitorNow = 0;
    std::vector<MonitorRect> monitorsNow;
    int x = 0;
    int y = 0;
    // Where the window stood when it went full-screen: the library re-centres it on the way
    // back, so it is put back here.
    std::optional<WindowPosition> windowedAt;
    // Set when the monitors change under a window, until it is seen wholly on them or moved.
    bool strandCheck = false;
    // When a full-screen window is next checked against its monitor; negative when no check
    // is due.
    double fitCheckAt = -1.0;
    // Refits still allowed since the monitors last changed.
    int refitsLeft = 0;
};

}  // namespace tolvar
