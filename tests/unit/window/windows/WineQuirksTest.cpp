/*
 * Tables of cases for the rules behind the Wine workarounds: whether they are wanted, whether a
 * window has left its place, and when it is due to be put back. The Wine flag, the setting, the
 * rectangles and the time are all arguments, so no case needs a real window or a real wait.
 * StrayWatch carries state from one reading to the next, so its steps must run in order.
 */
#include <gtest/gtest.h>
#include <tolvar/window/Layout.h>

#include <vector>

#include "../Rects.h"
#include "window/windows/WineQuirks.h"

using namespace tolvar;

namespace {

const MonitorRect kBig = rect(0, 0, 1920, 1080);
// Begins at x 1920, the exclusive right edge of kBig, so the two touch without overlapping. Its
// size is 3286 - 1920 = 1366 by 768.
const MonitorRect kSmall = rect(1920, 0, 3286, 768);

TEST(WineQuirksWanted, UnderWineUnlessTurnedOff) {
    struct Case {
        const char* what;
        const char* setting;  // null: unset
        bool underWine;
        bool wanted;
    };
    // Only the exact lowercase word turns the workarounds off under Wine, and no setting turns
    // them on outside it.
    const Case cases[] = {
        {"Windows itself", nullptr, false, false},
        {"Windows, the variable set off", "off", false, false},
        {"Windows, the variable set otherwise", "on", false, false},
        {"Wine", nullptr, true, true},
        {"Wine, turned off", "off", true, false},
        {"Wine, the variable empty", "", true, true},
        {"Wine, another word", "no", true, true},
        {"Wine, off in capitals", "OFF", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wineQuirksWanted(c.underWine, c.setting), c.wanted) << c.what;
    }
}

TEST(StrayedFromCover, OnlyAPlaceOffEveryMonitorIsStrayed) {
    const std::vector<MonitorRect> both = {kBig, kSmall};
    struct Case {
        const char* what;
        std::vector<MonitorRect> monitors;
        MonitorRect covering;
        MonitorRect window;
        bool strayed;
    };
    // A window is in place when its whole rectangle equals a monitor's or the one it was covering.
    // Overlap is not enough: the mid-move window has kBig's size, shifted by 1200 and 100, and
    // still counts as strayed.
    const Case cases[] = {
        {"where it was put", both, kSmall, kSmall, false},
        // Wine's stale place: monitor 1's size at the desktop's origin.
        {"monitor 1's size at 0, 0", both, kSmall, rect(0, 0, 1366, 768), true},
        {"moved wholly onto the other monitor", both, kSmall, kBig, false},
        {"mid-move, partly on both", both, kBig, rect(1200, 100, 3120, 1180), true},
        {"one pixel off", both, kSmall, rect(1921, 0, 3287, 768), true},
        // The monitor it covered went; the game covers another once it has laid out again.
        {"its monitor gone, left where it was", {kBig}, kSmall, kSmall, false},
        {"no monitor at all", {}, kBig, rect(0, 0, 640, 480), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strayedFromCover(c.monitors, c.covering, c.window), c.strayed) << c.what;
    }
}

TEST(StrayWatch, PutBackOnlyAfterStandingStrayedHalfASecond) {
    struct Step {
        bool strayed;
        unsigned long long nowMs;
        bool due;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // The wait is inclusive: from 1000, 499 ms is too soon and 500 ms is due. A reading in place
    // cancels it, so in the third case the count restarts at 1400 and ends at 1900.
    const Case cases[] = {
        {"never strayed", {{false, 1000, false}, {false, 2000, false}}},
        {"strayed and stood", {{true, 1000, false}, {true, 1499, false}, {true, 1500, true}}},
        {"back in place before the time",
         {{true, 1000, false},
          {false, 1200, false},
          {true, 1400, false},
          {true, 1800, false},
          {true, 1900, true}}},
        // Once put back it is watched afresh: a second stale place waits its own half second.
        {"again after a put-back",
         {{true, 1000, false},
          {true, 1600, true},
          {true, 1700, false},
          {true, 2100, false},
          {true, 2200, true}}},
    };
    for (const Case& c : cases) {
        StrayWatch watch;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            EXPECT_EQ(watch.putBackDue(s.strayed, s.nowMs), s.due) << c.what << ", step " << i;
        }
    }
}

TEST(StrayWatch, AMoveStartsTheWaitAgain) {
    StrayWatch watch;
    EXPECT_FALSE(watch.putBackDue(true, 1000));
    EXPECT_FALSE(watch.putBackDue(true, 1400));
    // Without this call the reading at 1600 would be due, 600 ms after the first. With it the wait
    // counts from 1600, so 2000 is 400 ms in and 2100 completes it.
    watch.moved();
    EXPECT_FALSE(watch.putBackDue(true, 1600));  // seen strayed afresh
    EXPECT_FALSE(watch.putBackDue(true, 2000));
    EXPECT_TRUE(watch.putBackDue(true, 2100));
}

}  // namespace
