/*
 * Numbers the desktop's monitors so that a number keeps its meaning while they come and go.
 * adapterOrder seeds a list of ids by matching rectangles, rememberMonitors only ever appends to
 * it, and numberedMonitors turns it back into the monitors present now. The caller keeps the list
 * between calls; nothing here holds state. The other functions compare readings, work out refresh
 * rates and place or check a window.
 */
#include "window/Monitors.h"

#include <algorithm>

#include "window/Library.h"

namespace tolvar {

bool sameRect(const MonitorRect& a, const MonitorRect& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

namespace {

bool contains(const std::vector<unsigned long>& ids, unsigned long id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

std::vector<unsigned long> adapterOrder(const std::vector<MonitorRect>& adapters,
                                        const std::vector<DesktopMonitor>& desktop) {
    std::vector<unsigned long> order;
    for (const MonitorRect& adapter : adapters) {
        const auto match = std::find_if(desktop.begin(), desktop.end(), [&](const auto& m) {
            // Mirrored monitors share one rectangle, so an id already taken is passed over and the
            // second adapter gets the second monitor.
            return sameRect(m.rect, adapter) && !contains(order, m.id);
        });
        if (match != desktop.end()) {
            order.push_back(match->id);
        }
    }
    rememberMonitors(order, desktop);
    return order;
}

void rememberMonitors(std::vector<unsigned long>& order,
                      const std::vector<DesktopMonitor>& desktop) {
    for (const DesktopMonitor& m : desktop) {
        if (!contains(order, m.id)) {
            order.push_back(m.id);
        }
    }
}

std::vector<DesktopMonitor> numberedMonitors(const std::vector<unsigned long>& order,
                                             const std::vector<DesktopMonitor>& desktop) {
    std::vector<DesktopMonitor> numbered;
    // Walking the ids, not the desktop, gives the numbering: with order {7, 9, 4} and 9 gone, 7 is
    // number 0 and 4 is number 1.
    for (unsigned long id : order) {
        const auto match = std::find_if(desktop.begin(), desktop.end(),
                                        [id](const DesktopMonitor& m) { return m.id == id; });
        if (match != desktop.end()) {
            numbered.push_back(*match);
        }
    }
    return numbered;
}

std::vector<MonitorRect> rectsOf(const std::vector<DesktopMonitor>& monitors) {
    std::vector<MonitorRect> rects(monitors.size());
    std::transform(monitors.begin(), monitors.end(), rects.begin(),
                   [](const DesktopMonitor& m) { return m.rect; });
    return rects;
}

bool sameMonitors(const std::vector<DesktopMonitor>& a, const std::vector<DesktopMonitor>& b) {
    // Given both ends, std::equal finds lists of different length unequal instead of reading past
    // the shorter.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const DesktopMonitor& m, const DesktopMonitor& n) {
                          return m.id == n.id && sameRect(m.rect, n.rect) &&
                                 m.refreshHz == n.refreshHz;
                      });
}

double modeRefreshHz(unsigned long dotClock, unsigned hTotal, unsigned vTotal, bool interlaced,
                     bool doubleScan) {
    // Held as a double because half of an odd total counts: 74250000 / (2200 x 562.5) gives 60 Hz
    // for 1125 interlaced lines.
    auto lines = static_cast<double>(vTotal);
    if (interlaced) {
        lines /= 2.0;
    }
    if (doubleScan) {
        lines *= 2.0;
    }
    const double perFrame = static_cast<double>(hTotal) * lines;
    return perFrame > 0.0 ? static_cast<double>(dotClock) / perFrame : 0.0;
}

int displayAdapter(std::uint32_t libraryVersion, int monitor) {
    return libraryVersion < allegroVersion(5, 2, 11) ? 0 : monitor;
}

WindowPosition centredFrom(const MonitorRect& createdOn, const MonitorRect& target, int w, int h) {
    const WindowPosition centred = centredOn(target, w, h);
    // With createdOn.x1 = 1920, target.x1 = 0 and centred.x = 640 this gives -1280, which the
    // library's added 1920 turns back into 640.
    return {target.x1 - createdOn.x1 + centred.x, target.y1 - createdOn.y1 + centred.y};
}

std::optional<int> monitorToRefit(const std::vector<MonitorRect>& monitors,
                                  const MonitorRect& window) {
    // Must come first, since the index from monitorAt is used below without a check.
    if (monitors.empty()) {
        return std::nullopt;
    }
    const int index = monitorAt(monitors, window.x1, window.y1);
    if (sameRect(monitors[static_cast<std::size_t>(index)], window)) {
        return std::nullopt;
    }
    return index;
}

}  // namespace tolvar
