#pragma once

#include <tolvar/window/Layout.h>

using namespace tolvar;

// A monitor rectangle from its corners (x2, y2 exclusive), for the tables of the window tests.
inline MonitorRect rect(int x1, int y1, int x2, int y2) {
    MonitorRect r{};
    r.x1 = x1;
    r.y1 = y1;
    r.x2 = x2;
    r.y2 = y2;
    return r;
}
