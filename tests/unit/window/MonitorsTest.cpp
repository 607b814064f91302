/*
 * Checks how monitors read from the desktop get numbers that last, and what the game derives from
 * a number. adapterOrder makes the first list of ids, rememberMonitors adds ids to it as the
 * desktop changes, and numberedMonitors lists the monitors present in that order, so the index
 * into its result is the monitor's number. The other tests feed tables to the functions around
 * this: telling whether a reading differs from the last one, a mode's refresh rate, the adapter to
 * create on, and when and where to place a window.
 */
#include <gtest/gtest.h>
#include <tolvar/window/Layout.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Rects.h"
#include "window/Library.h"
#include "window/Monitors.h"

using namespace tolvar;

namespace {

// Two outputs side by side as the test desktop has them; ids stand for the outputs' names.
const unsigned long kLeft = 101;
const unsigned long kRight = 102;
// Not among the monitors at start, so it shows where a newcomer is numbered; SameMonitors uses it
// as a changed name for an unchanged rectangle.
const unsigned long kThird = 103;
const MonitorRect kBig = rect(0, 0, 1920, 1080);
// x2 and y2 are exclusive, so this is 1366x768 and touches kBig at column 1920 with neither gap
// nor overlap.
const MonitorRect kSmall = rect(1920, 0, 3286, 768);

// The output has its full size before the transform because that writes over existing elements; no
// monitors give an empty list.
std::vector<unsigned long> ids(const std::vector<DesktopMonitor>& monitors) {
    std::vector<unsigned long> out(monitors.size());
    std::transform(monitors.begin(), monitors.end(), out.begin(),
                   [](const DesktopMonitor& m) { return m.id; });
    return out;
}

// An adapter is paired with a monitor by equal rectangles, whatever the order of the desktop's
// list, and monitors left unpaired come last. With adapters {kBig} and the desktop listing kSmall
// then kBig, kLeft is paired first and kRight follows. A monitor is used up once paired, or two
// adapters of one rectangle would both give kLeft.
TEST(AdapterOrder, NumbersMonitorsAsTheLibrarysAdaptersAtStart) {
    struct Case {
        std::string what;
        std::vector<MonitorRect> adapters;
        std::vector<DesktopMonitor> desktop;
        std::vector<unsigned long> order;
    };
    const Case cases[] = {
        {"same order", {kBig, kSmall}, {{kLeft, kBig}, {kRight, kSmall}}, {kLeft, kRight}},
        // The server lists the primary monitor first; the library goes by its CRTCs.
        {"primary listed first",
         {kBig, kSmall},
         {{kRight, kSmall}, {kLeft, kBig}},
         {kLeft, kRight}},
        {"monitor the library does not list follows",
         {kBig},
         {{kRight, kSmall}, {kLeft, kBig}},
         {kLeft, kRight}},
        {"two monitors of one rectangle each take one adapter",
         {kBig, kBig},
         {{kLeft, kBig}, {kRight, kBig}},
         {kLeft, kRight}},
        {"adapter with no monitor is skipped",
         {rect(0, 0, 800, 600), kBig},
         {{kLeft, kBig}},
         {kLeft}},
        {"no RandR monitors", {kBig}, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(adapterOrder(c.adapters, c.desktop), c.order) << c.what;
    }
}

// The desktop changes step by step while the game runs; after each step the game numbers the
// monitors, finds the one under the window's corner and lays the screen out for it.
TEST(NumberedMonitors, FollowTheDesktopThroughChanges) {
    // The field monitor is an index into numbered, not into the remembered order: with the left
    // one off, kRight is number 0 although kLeft still comes before it in the order.
    struct Step {
        std::string what;
        std::vector<DesktopMonitor> desktop;
        std::vector<unsigned long> numbered;
        int cornerX, cornerY;
        int monitor;
        int scale;
        float offsetX, offsetY;
    };
    // The rows depend on those before them, since the order is carried along. The right one
    // returns listed first and is still number 1; the third is listed in the middle and still
    // becomes 2. The layout on 1366x768 is scale 3, the smaller of 4 across and 3 down, at (1366 -
    // 960) / 2 = 203 and (768 - 720) / 2 = 24.
    const Step steps[] = {
        {"start", {{kLeft, kBig}, {kRight, kSmall}}, {kLeft, kRight}, 2100, 100, 1, 3, 203, 24},
        {"right one switched off", {{kLeft, kBig}}, {kLeft}, 2100, 100, 0, 4, 320, 60},
        {"left one switched off instead", {{kRight, kSmall}}, {kRight}, 2100, 100, 0, 3, 203, 24},
        {"right one back, listed first",
         {{kRight, kSmall}, {kLeft, kBig}},
         {kLeft, kRight},
         2100,
         100,
         1,
         3,
         203,
         24},
        {"a third plugged in below",
         {{kLeft, kBig}, {kThird, rect(0, 1080, 1366, 1848)}, {kRight, kSmall}},
         {kLeft, kRight, kThird},
         10,
         1200,
         2,
         3,
         203,
         24},
        {"left one in a smaller mode, right one moved beside it",
         {{kLeft, rect(0, 0, 1366, 768)}, {kRight, rect(1366, 0, 2732, 768)}},
         {kLeft, kRight},
         1500,
         100,
         1,
         3,
         203,
         24},
        {"corner on no monitor",
         {{kLeft, kBig}, {kRight, kSmall}},
         {kLeft, kRight},
         2100,
         900,
         0,
         4,
         320,
         60},
    };
    // Built from the adapters once only; from here on the desktop's readings alone extend it.
    std::vector<unsigned long> order = adapterOrder({kBig, kSmall}, steps[0].desktop);
    for (const Step& s : steps) {
        // Comes before the numbering so that a monitor just plugged in has its place in the order.
        // Ids of absent monitors must stay in it, or one switched off and on again could come back
        // under another number.
        rememberMonitors(order, s.desktop);
        const std::vector<DesktopMonitor> numbered = numberedMonitors(order, s.desktop);
        EXPECT_EQ(ids(numbered), s.numbered) << s.what;
        // A corner on no monitor gives 0: (2100, 900) is below kSmall, which ends at row 768, so
        // the last step lays out for kBig.
        const int m = monitorAt(rectsOf(numbered), s.cornerX, s.cornerY);
        EXPECT_EQ(m, s.monitor) << s.what;
        // Must stop the test rather than just record a failure, since the next line indexes with
        // m.
        ASSERT_LT(static_cast<std::size_t>(m), numbered.size()) << s.what;
        const MonitorRect& r = numbered[static_cast<std::size_t>(m)].rect;
        const FullscreenLayout l = fittedLayout(r.x2 - r.x1, r.y2 - r.y1, 320, 240);
        EXPECT_EQ(l.scale, s.scale) << s.what;
        EXPECT_FLOAT_EQ(l.offsetX, s.offsetX) << s.what;
        EXPECT_FLOAT_EQ(l.offsetY, s.offsetY) << s.what;
    }
}

// A reading of the desktop that repeats the last one is no change: every other one is, down to
// a single edge moved by a pixel, a new refresh rate, a monitor's name changing hands or two
// monitors swapping.
TEST(SameMonitors, OnlyTheSameIdsRectanglesAndRatesInTheSameOrder) {
    // Entries written without a rate share the default one, so the row with 75.0 differs in its
    // rate alone.
    const std::vector<DesktopMonitor> both = {{kLeft, kBig}, {kRight, kSmall}};
    struct Case {
        const char* what;
        std::vector<DesktopMonitor> now;
        bool same;
    };
    const Case cases[] = {
        {"read again unchanged", both, true},
        {"listed the other way round", {{kRight, kSmall}, {kLeft, kBig}}, false},
        {"one switched off", {{kLeft, kBig}}, false},
        {"a third plugged in", {{kLeft, kBig}, {kRight, kSmall}, {kThird, kSmall}}, false},
        {"none left", {}, false},
        {"left edge one pixel right", {{kLeft, kBig}, {kRight, rect(1921, 0, 3286, 768)}}, false},
        {"top edge one pixel down", {{kLeft, kBig}, {kRight, rect(1920, 1, 3286, 768)}}, false},
        {"right edge one pixel left", {{kLeft, kBig}, {kRight, rect(1920, 0, 3285, 768)}}, false},
        {"bottom edge one pixel up", {{kLeft, kBig}, {kRight, rect(1920, 0, 3286, 767)}}, false},
        {"another mode", {{kLeft, rect(0, 0, 1366, 768)}, {kRight, kSmall}}, false},
        {"the same place under another name", {{kThird, kBig}, {kRight, kSmall}}, false},
        {"the two rectangles swapped", {{kLeft, kSmall}, {kRight, kBig}}, false},
        {"the same mode at another refresh rate", {{kLeft, kBig, 75.0}, {kRight, kSmall}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameMonitors(both, c.now), c.same) << c.what;
        // Asked both ways because the lists may differ in length: one being the start of the other
        // must not count as equal from either side.
        EXPECT_EQ(sameMonitors(c.now, both), c.same) << c.what << ", the other way round";
    }
    EXPECT_TRUE(sameMonitors({}, {}));
}

// The rate is the dot clock over hTotal x vTotal: 148500000 / (2200 x 1125) = 60. Interlacing
// doubles it, 74250000 / 2475000 = 30 becoming 60; double scan halves it, 12588000 / 104800 =
// 120.11 becoming 60.057. A zero total gives 0 instead of a division by zero.
TEST(ModeRefreshHz, FromTheModesTimings) {
    struct Case {
        const char* what;
        unsigned long dotClock;
        unsigned hTotal;
        unsigned vTotal;
        bool interlaced;
        bool doubleScan;
        double hz;
    };
    const Case cases[] = {
        {"1920x1080 at 60", 148500000, 2200, 1125, false, false, 60.0},
        {"1366x768 at 59.79", 85500000, 1792, 798, false, false, 59.789},
        {"1920x1080 interlaced", 74250000, 2200, 1125, true, false, 60.0},
        {"320x240 double-scanned", 12588000, 400, 262, false, true, 60.057},
        {"no timings", 0, 0, 0, false, false, 0.0},
        {"no lines", 148500000, 2200, 0, false, false, 0.0},
    };
    for (const Case& c : cases) {
        // The table's rates are rounded to three decimals, hence the tolerance.
        EXPECT_NEAR(modeRefreshHz(c.dotClock, c.hTotal, c.vTotal, c.interlaced, c.doubleScan), c.hz,
                    0.001)
            << c.what;
    }
}

// Below 5.2.11 the answer is 0 whatever was asked for, even -1; from 5.2.11 on the monitor passes
// through unchanged, -1 included. Release 255 of 5.2.10 checks that the last part of the version
// cannot carry it over the limit.
TEST(DisplayAdapter, OlderLibrariesCreateOnAdapterZero) {
    struct Case {
        std::uint32_t version;
        int monitor;
        int adapter;
    };
    const Case cases[] = {
        {allegroVersion(5, 2, 8, 0), 1, 0},    {allegroVersion(5, 2, 9, 1), 1, 0},
        {allegroVersion(5, 2, 10, 1), 1, 0},   {allegroVersion(5, 2, 10, 1), -1, 0},
        {allegroVersion(5, 2, 10, 255), 2, 0}, {allegroVersion(5, 2, 11, 0), 1, 1},
        {allegroVersion(5, 2, 11, 3), 1, 1},   {allegroVersion(5, 2, 11, 3), -1, -1},
        {allegroVersion(5, 3, 0, 0), 1, 1},    {allegroVersion(5, 2, 11, 3), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayAdapter(c.version, c.monitor), c.adapter)
            << std::hex << c.version << " monitor " << std::dec << c.monitor;
    }
}

TEST(CentredFrom, PositionIsRelativeToTheAdapterCreatedOn) {
    struct Case {
        MonitorRect createdOn, target;
        int w, h;
        int x, y;
    };
    // The result is the centred offset within the target plus the target's corner minus that of
    // the adapter created on. For 640x480 on 1366x768 the offset is (1366 - 640) / 2 = 363 and
    // (768 - 480) / 2 = 144; from an adapter at 1366 to a target at 0 that makes x = -1366 + 363 =
    // -1003.
    const Case cases[] = {
        // Created on the monitor itself: centred relative to its own corner.
        {kSmall, kSmall, 640, 480, 363, 144},
        // Created on adapter 0, shown on the right-hand monitor.
        {kBig, kSmall, 640, 480, 1920 + 363, 144},
        // Adapter 0 not at the desktop's origin, target left of it.
        {rect(1366, 0, 3286, 1080), rect(0, 0, 1366, 768), 640, 480, -1366 + 363, 144},
        // Larger than the target: its corner.
        {kBig, kSmall, 1600, 1200, 1920, 0},
    };
    for (const Case& c : cases) {
        const WindowPosition p = centredFrom(c.createdOn, c.target, c.w, c.h);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

TEST(MonitorToRefit, AFullScreenWindowNotCoveringTheMonitorItStandsOn) {
    const std::vector<MonitorRect> both = {kBig, kSmall};
    const std::vector<MonitorRect> bigLeft = {kBig};
    const std::vector<MonitorRect> smallAtOrigin = {rect(0, 0, 1366, 768)};
    struct Case {
        const char* what;
        std::vector<MonitorRect> monitors;
        MonitorRect window;
        // Empty means nothing to refit, which has to stay distinct from monitor 0. An empty
        // monitor list gives it too, although monitorAt answers 0 there.
        std::optional<int> expected;
    };
    // The window's corner picks the monitor, and all four edges must then match. (253, 140) lies
    // on kBig, but 1366x768 does not fill it, so 0 is to be refit; a corner at (1920, 0) with only
    // kBig left is on no monitor and falls back to 0.
    const Case cases[] = {
        {"covers monitor 0", both, kBig, std::nullopt},
        {"covers monitor 1", both, kSmall, std::nullopt},
        // Left behind when its monitor went: the old size, placed on the monitor left.
        {"monitor 1's size, moved onto monitor 0", bigLeft, rect(253, 140, 1619, 908), 0},
        {"monitor 1's size and place, monitor 1 gone", bigLeft, kSmall, 0},
        // The mode changed under it and the window kept its old size.
        {"monitor 1 grown to 1920x1080", {kBig, rect(1920, 0, 3840, 1080)}, kSmall, 1},
        {"monitor 0 shrunk to 1366x768", {rect(0, 0, 1366, 768), kSmall}, kBig, 0},
        {"monitor 1 moved to the origin", smallAtOrigin, kSmall, 0},
        // Off by one on any side is not covering.
        {"one column short", both, rect(1920, 0, 3285, 768), 1},
        {"one row too many", both, rect(0, 0, 1920, 1081), 0},
        {"one pixel right", both, rect(1, 0, 1921, 1080), 0},
        {"no monitor", {}, kBig, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(monitorToRefit(c.monitors, c.window), c.expected) << c.what;
    }
}

}  // namespace
