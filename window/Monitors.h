#pragma once

#include <tolvar/window/Layout.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace tolvar {

// One monitor as the desktop has it now. The id (the output's name on X11) survives mode
// changes and the monitor being switched off and on again, so its number can too.
struct DesktopMonitor {
    unsigned long id = 0;
    MonitorRect rect{};
    double refreshHz = 0.0;  // 0 where the system gives no rate
};

// Ids in the order that numbers the monitors, seeded from the library's adapters: at start the
// monitor with index i is the library's adapter i, so the configured monitor keeps its meaning.
// Desktop monitors that match no adapter follow, in the order the desktop lists them.
std::vector<unsigned long> adapterOrder(const std::vector<MonitorRect>& adapters,
                                        const std::vector<DesktopMonitor>& desktop);

// Appends the ids of monitors not seen before, so a monitor plugged in later numbers after
// those already known, and one switched off and on again keeps its place among them.
void rememberMonitors(std::vector<unsigned long>& order,
                      const std::vector<DesktopMonitor>& desktop);

// The desktop's current monitors, numbered by the remembered order; a monitor that is gone
// leaves no gap.
std::vector<DesktopMonitor> numberedMonitors(const std::vector<unsigned long>& order,
                                             const std::vector<DesktopMonitor>& desktop);

std::vector<MonitorRect> rectsOf(const std::vector<DesktopMonitor>& monitors);

bool sameRect(const MonitorRect& a, const MonitorRect& b);

// Whether two readings of the desktop list the same monitors: the same ids with the same
// rectangles and refresh rates in the same order. Anything else lays the screen out again, so a
// reading that only repeats the last one must not count as a change.
bool sameMonitors(const std::vector<DesktopMonitor>& a, const std::vector<DesktopMonitor>& b);

// A display mode's refresh rate in Hz from its timings (X11's RandR gives no other): an
// interlaced mode shows two fields per frame, a double-scanned one each line twice. 0 where the
// timings are missing.
double modeRefreshHz(unsigned long dotClock, unsigned hTotal, unsigned vTotal, bool interlaced,
                     bool doubleScan);

// Allegro 5.2.8 to 5.2.10 ask for the monitor of the adapter a display was created on whenever
// its window moves, and crash once that monitor is switched off. Adapter 0 is the one least
// likely to go, so older versions create every display there and place the window by position.
int displayAdapter(std::uint32_t libraryVersion, int monitor);

// The position to hand the library for a window of w x h centred on `target`, when the display
// is created on the adapter whose rectangle is `createdOn` (the library adds that adapter's
// corner to the position).
WindowPosition centredFrom(const MonitorRect& createdOn, const MonitorRect& target, int w, int h);

// The monitor a full-screen window must be made to cover again: the one holding its top-left
// corner (as everywhere else), when the window does not cover that monitor exactly, because the
// window manager left it at its old size or place after the monitors changed. None when it
// covers it, or when there is no monitor to cover.
std::optional<int> monitorToRefit(const std::vector<MonitorRect>& monitors,
                                  const MonitorRect& window);

}  // namespace tolvar
