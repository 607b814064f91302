#include "window/Placement.h"

#include "window/Monitors.h"

namespace tolvar {

namespace {

// How long the desktop must stay quiet after its monitors change before a full-screen window is
// checked against its monitor: window managers that refit the window themselves do so first.
constexpr double kFitSettleSeconds = 0.5;

// Refits tried after one change of the monitors. mutter on X11 refuses full-screen to a window
// still larger than the monitor it now stands on; once the first refit has made it windowed
// and small, the second is taken.
constexpr int kMaxRefits = 2;

PlaceStep step(PlaceStep::Kind kind) { return PlaceStep{kind}; }

}  // namespace

Placement::Placement(int screenW_, int screenH_, int zoom_, bool keepsGrownWindowsOnMonitor)
    : screenW(screenW_),
      screenH(screenH_),
      zoomNow(zoom_),
      keepsGrown(keepsGrownWindowsOnMonitor) {}

void Placement::start(const std::vector<MonitorRect>& monitors, int x_, int y_) {
    monitorsNow = monitors;
    x = x_;
    y = y_;
    monitorNow = monitorOfWindow();
}

int Placement::monitorOfWindow() const { return monitorAt(monitorsNow, x, y); }

MonitorRect Placement::monitorRect(int index) const {
    if (index >= 0 && static_cast<std::size_t>(index) < monitorsNow.size()) {
        return monitorsNow[static_cast<std::size_t>(index)];
    }
    return MonitorRect{};
}

void Placement::move(std::vector<PlaceStep>& steps, WindowPosition to) {
    PlaceStep s = step(PlaceStep::Kind::Move);
    s.x = to.x;
    s.y = to.y;
    steps.push_back(s);
    // Until the desktop reports otherwise, the window stands where it was asked to.
    x = to.x;
    y = to.y;
}

std::vector<PlaceStep> Placement::desktopChanged(const DesktopReport& report) {
    std::vector<PlaceStep> steps;
    const bool monitorsChanged = report.monitors.has_value();
    const bool windowMoved = report.windowAt.has_value();
    if (monitorsChanged) {
        monitorsNow = *report.monitors;
    }
    if (windowMoved) {
        x = report.windowAt->x;
        y = report.windowAt->y;
    }
    // A full-screen window the window manager has moved to another monitor (its own gone, or
    // resized) is laid out for the monitor it now covers.
    if (fullscreen() && (monitorsChanged || windowMoved)) {
        monitorNow = monitorOfWindow();
        if (monitorsChanged) {
            PlaceStep cover = step(PlaceStep::Kind::Cover);
            cover.monitor = monitorRect(monitorNow);
            steps.push_back(cover);
            refitsLeft = kMaxRefits;
        }
        // Every change puts the check off until the desktop is quiet.
        if (monitorsChanged || phase_ == Phase::Settling) {
            phase_ = Phase::Settling;
            checkAt = report.now + kFitSettleSeconds;
        }
    }
    // A window whose monitor went away may be left mostly off the desktop; the window system
    // may move it by itself first, so it is checked until it is seen wholly on the monitors.
    if (monitorsChanged) {
        strandWatch = true;
    }
    if (!fullscreen() && strandWatch && (monitorsChanged || windowMoved)) {
        const std::optional<WindowPosition> onto =
            ontoMonitors(monitorsNow, x, y, report.w, report.h);
        if (!onto) {
            strandWatch = false;
        } else if (onto->x != x || onto->y != y) {
            move(steps, *onto);
            strandWatch = false;
        }
    }
    return steps;
}

void Placement::displayResized() {
    if (fullscreen()) {
        monitorNow = monitorOfWindow();
    }
}

void Placement::leave(std::vector<PlaceStep>& steps) {
    steps.push_back(step(PlaceStep::Kind::Windowed));
    steps.push_back(step(PlaceStep::Kind::StopCovering));
    phase_ = Phase::Windowed;
    // The window manager restores the size from before full-screen, and a resize asked while
    // full-screen is dropped: ask again so a zoom chosen meanwhile shows now.
    PlaceStep resize = step(PlaceStep::Kind::Resize);
    resize.w = screenW * zoomNow;
    resize.h = screenH * zoomNow;
    steps.push_back(resize);
    // Back where it stood, unless its monitor went away meanwhile.
    if (windowedAt) {
        const std::optional<WindowPosition> onto =
            ontoMonitors(monitorsNow, windowedAt->x, windowedAt->y, resize.w, resize.h);
        move(steps, onto ? *onto : *windowedAt);
    }
}

void Placement::enter(std::vector<PlaceStep>& steps, int w, int h) {
    // A window manager covers the monitor it judges the window to stand on, by rules of its
    // own for a window across two monitors; a window wholly on the monitor it is to cover
    // leaves no doubt.
    const WindowPosition inside = keptInside(monitorRect(monitorNow), x, y, w, h);
    if (monitorsNow.empty()) {
        windowedAt = WindowPosition{x, y};
    } else {
        if (inside.x != x || inside.y != y) {
            move(steps, inside);
        }
        windowedAt = inside;
    }
    steps.push_back(step(PlaceStep::Kind::Fullscreen));
    PlaceStep cover = step(PlaceStep::Kind::Cover);
    cover.monitor = monitorRect(monitorNow);
    steps.push_back(cover);
    phase_ = Phase::Fullscreen;
}

std::vector<PlaceStep> Placement::toggle(int w, int h) {
    // The player's switch settles the window's place: no check stays due.
    monitorNow = monitorOfWindow();
    std::vector<PlaceStep> steps;
    if (fullscreen()) {
        leave(steps);
    } else {
        enter(steps, w, h);
    }
    return steps;
}

std::vector<PlaceStep> Placement::zoomTo(int k) {
    zoomNow = k;
    std::vector<PlaceStep> steps;
    PlaceStep resize = step(PlaceStep::Kind::Resize);
    resize.w = screenW * k;
    resize.h = screenH * k;
    steps.push_back(resize);
    // Where no window manager moves it, a window grown past its monitor's edge would show part
    // of the picture off the desktop: it goes wholly onto the monitor it stands on.
    if (!fullscreen() && !keepsGrown && !monitorsNow.empty()) {
        const WindowPosition inside =
            keptInside(monitorRect(monitorOfWindow()), x, y, resize.w, resize.h);
        if (inside.x != x || inside.y != y) {
            move(steps, inside);
        }
    }
    return steps;
}

std::vector<PlaceStep> Placement::tick(int w, int h, double now) {
    std::vector<PlaceStep> steps;
    if (phase_ != Phase::Settling || now < checkAt) {
        return steps;
    }
    phase_ = Phase::Fullscreen;
    MonitorRect window{};
    window.x1 = x;
    window.y1 = y;
    window.x2 = x + w;
    window.y2 = y + h;
    const std::optional<int> target = monitorToRefit(monitorsNow, window);
    if (!target || refitsLeft <= 0) {
        return steps;
    }
    --refitsLeft;
    // Some window managers leave a full-screen window at its old size and place when its
    // monitor changes or goes (openbox; mutter after a mode change). Leaving full-screen and
    // entering it again, on the monitor the window stands on, has them cover that monitor.
    leave(steps);
    const MonitorRect m = monitorRect(*target);
    const int windowedW = screenW * zoomNow;
    const int windowedH = screenH * zoomNow;
    const WindowPosition at = centredOn(m, windowedW, windowedH);
    move(steps, {m.x1 + at.x, m.y1 + at.y});
    monitorNow = monitorOfWindow();
    enter(steps, windowedW, windowedH);
    // Looked at again once settled, in case the window manager refused this one.
    phase_ = Phase::Settling;
    checkAt = now + kFitSettleSeconds;
    return steps;
}

}  // namespace tolvar
