/*
 * Integer and pixel arithmetic for placing the game's screen and its window, with no calls to the
 * library. fittedLayout() picks a whole-number scale and centres the image, and logicalPixelAt()
 * goes the other way, from a point to a game pixel. The rest choose a monitor or adapter and move
 * a window so that it can be seen.
 */
#include <tolvar/window/Layout.h>

#include <algorithm>
#include <cmath>

namespace tolvar {

FullscreenLayout fittedLayout(int areaW, int areaH, int screenW, int screenH, int maxScale) {
    FullscreenLayout l;
    l.monitorW = areaW;
    l.monitorH = areaH;
    // The screen sizes divide here and must not be zero. A 320x200 screen in 1920x1080 gives 6 and
    // 5, so the scale is 5, the image 1600x1000 and the offsets 160 and 40.
    l.scaleX = std::max(0, areaW) / screenW;
    l.scaleY = std::max(0, areaH) / screenH;
    l.scale = std::min(l.scaleX, l.scaleY);
    if (maxScale > 0) {
        l.scale = std::min(l.scale, maxScale);
    }
    // An area smaller than the screen still gets scale 1; the offsets then turn negative and the
    // image overhangs evenly.
    l.scale = std::max(1, l.scale);
    l.scaledW = static_cast<float>(screenW * l.scale);
    l.scaledH = static_cast<float>(screenH * l.scale);
    l.offsetX = (static_cast<float>(areaW) - l.scaledW) * 0.5f;
    l.offsetY = (static_cast<float>(areaH) - l.scaledH) * 0.5f;
    return l;
}

bool coversArea(const FullscreenLayout& l) {
    return l.offsetX <= 0.0f && l.offsetY <= 0.0f &&
           l.offsetX + l.scaledW >= static_cast<float>(l.monitorW) &&
           l.offsetY + l.scaledH >= static_cast<float>(l.monitorH);
}

int monitorAt(const std::vector<MonitorRect>& monitors, int x, int y) {
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const MonitorRect& m = monitors[i];
        // The right and bottom edges are exclusive, so a point on a shared border belongs to one
        // monitor.
        if (m.x1 <= x && x < m.x2 && m.y1 <= y && y < m.y2) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

int usableAdapter(int requested, int adapterCount) {
    if (requested == -1 || (requested >= 0 && requested < adapterCount)) {
        return requested;
    }
    return 0;
}

WindowPosition centredOn(const MonitorRect& monitor, int windowW, int windowH) {
    const int monitorW = monitor.x2 - monitor.x1;
    const int monitorH = monitor.y2 - monitor.y1;
    // The result is measured from the monitor's own corner, and is 0 on an axis where the window
    // is larger.
    return {std::max(0, (monitorW - windowW) / 2), std::max(0, (monitorH - windowH) / 2)};
}

WindowPosition keptInside(const MonitorRect& monitor, int x, int y, int windowW, int windowH) {
    // The outer max wins when the window does not fit, keeping its left and top edges on the
    // monitor.
    return {std::max(monitor.x1, std::min(x, monitor.x2 - windowW)),
            std::max(monitor.y1, std::min(y, monitor.y2 - windowH))};
}

namespace {

long long overlap(const MonitorRect& m, int x, int y, int w, int h) {
    const long long across = std::min(m.x2, x + w) - std::max(m.x1, x);
    const long long down = std::min(m.y2, y + h) - std::max(m.y1, y);
    return across > 0 && down > 0 ? across * down : 0;
}

}  // namespace

std::optional<WindowPosition> ontoMonitors(const std::vector<MonitorRect>& monitors, int x, int y,
                                           int windowW, int windowH) {
    if (monitors.empty()) {
        return std::nullopt;
    }
    // Monitors do not overlap, so the window is wholly shown when their shares add up to it.
    long long shown = 0;
    // A window that touches no monitor goes to the first one, and equal shares favour the earlier.
    std::size_t most = 0;
    long long mostShown = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const long long share = overlap(monitors[i], x, y, windowW, windowH);
        shown += share;
        if (share > mostShown) {
            most = i;
            mostShown = share;
        }
    }
    if (shown >= static_cast<long long>(windowW) * windowH) {
        return std::nullopt;
    }
    return keptInside(monitors[most], x, y, windowW, windowH);
}

int maxDisplaySide(int driverMaxSurface) {
    return driverMaxSurface > 0 ? std::min(kMaxWindowSide, driverMaxSurface) : kMaxWindowSide;
}

std::optional<LogicalPoint> logicalPixelAt(const ImagePlacement& image, int x, int y) {
    if (image.scale <= 0) {
        return std::nullopt;
    }
    // In doubles every int coordinate and every half-pixel offset is exact, so a centre that
    // lies on a square's edge is found on it, and no sum can overflow.
    const double s = image.scale;
    // The pixel's centre is tested, and floor sends points just before the image to -1, where a
    // cast would give 0. At scale 3 and offset 10, x 12 gives 0, 13 gives 1 and 9 gives -1.
    const double lx = std::floor((x + 0.5 - image.offsetX) / s);
    const double ly = std::floor((y + 0.5 - image.offsetY) / s);
    if (lx < 0.0 || ly < 0.0 || lx >= image.screenW || ly >= image.screenH) {
        return std::nullopt;
    }
    return LogicalPoint{static_cast<int>(lx), static_cast<int>(ly)};
}

}  // namespace tolvar
