/*
 * Decides from plain values whether the workarounds run and when a strayed window is due back;
 * only StrayWatch keeps state between calls.
 */
#include <algorithm>
#include <cstring>

#include "window/Monitors.h"
#include "window/windows/WineQuirks.h"

namespace tolvar {

bool wineQuirksWanted(bool underWine, const char* setting) {
    // The match is exact: "OFF" or an empty value leaves them on.
    return underWine && !(setting && std::strcmp(setting, "off") == 0);
}

bool strayedFromCover(const std::vector<MonitorRect>& monitors, const MonitorRect& covering,
                      const MonitorRect& window) {
    // Tested apart from the list, which may no longer hold covering.
    return !sameRect(window, covering) &&
           std::none_of(monitors.begin(), monitors.end(),
                        [&window](const MonitorRect& m) { return sameRect(m, window); });
}

bool StrayWatch::putBackDue(bool strayed, unsigned long long nowMs) {
    if (!strayed) {
        since = 0;
        return false;
    }
    if (since == 0) {
        since = nowMs;
        return false;
    }
    // First seen strayed at 1000: a pass at 1499 still waits, one at 1500 is due.
    if (nowMs - since < kStillMs) {
        return false;
    }
    since = 0;
    return true;
}

}  // namespace tolvar
