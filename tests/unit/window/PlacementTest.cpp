/*
 * Drives a Placement through scripted inputs (switches to and from full-screen, zooms, desktop
 * reports and timer ticks) and compares the steps it returns and the phase it is left in. No
 * window is opened: the steps are plain data, which words() turns into short strings, and the
 * tables supply the window sizes and times a real desktop would report. State carries over from
 * one input to the next within a sequence, so the order of the rows matters, while each sequence
 * starts with a fresh Placement. The second test follows the watch kept on a window whose monitor
 * has gone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Rects.h"
#include "window/Placement.h"

using namespace tolvar;

namespace tolvar {
// The phase by name in a failure.
void PrintTo(Placement::Phase phase, std::ostream* out) {
    // Indexed by the enumerator's value, so the names must keep the order of Placement::Phase, and
    // a new phase needs its name here.
    const char* const names[] = {"Windowed", "Fullscreen", "Settling"};
    *out << names[static_cast<int>(phase)];
}
}  // namespace tolvar

namespace {

const MonitorRect kBig = rect(0, 0, 1920, 1080);
// Starts at the column where kBig ends, so a 640 wide window at x = 1700 has 220 columns on kBig
// and 420 here.
const MonitorRect kSmall = rect(1920, 0, 3286, 768);

// The tables spell out this form after "cover", so changing it means changing them.
std::string name(const MonitorRect& m) {
    return std::to_string(m.x1) + "," + std::to_string(m.y1) + "-" + std::to_string(m.x2) + "," +
           std::to_string(m.y2);
}

// The steps as short words, so a sequence reads as a line of the table.
std::vector<std::string> words(const std::vector<PlaceStep>& steps) {
    std::vector<std::string> out;
    for (const PlaceStep& s : steps) {
        // A new kind of step needs a case here, or it would be missing from the words and the
        // tables could not see it. Only the fields printed for a kind are compared.
        switch (s.kind) {
            case PlaceStep::Kind::Fullscreen:
                out.emplace_back("fullscreen");
                break;
            case PlaceStep::Kind::Windowed:
                out.emplace_back("windowed");
                break;
            case PlaceStep::Kind::Resize:
                out.push_back("resize " + std::to_string(s.w) + "x" + std::to_string(s.h));
                break;
            case PlaceStep::Kind::Move:
                out.push_back("move " + std::to_string(s.x) + "," + std::to_string(s.y));
                break;
            case PlaceStep::Kind::Cover:
                out.push_back("cover " + name(s.monitor));
                break;
            case PlaceStep::Kind::StopCovering:
                out.emplace_back("stop covering");
                break;
        }
    }
    return out;
}

using Phase = Placement::Phase;
constexpr Phase kWindowed = Phase::Windowed;
constexpr Phase kFullscreen = Phase::Fullscreen;
// Full-screen after a change of monitors, with a check still due: a tick after the quiet time ends
// it or refits the window, and a switch by the player drops it.
constexpr Phase kSettling = Phase::Settling;

// One input, the steps it must give and the phase it must leave.
struct Step {
    std::string what;
    // Takes the Placement when it is run, so the tables can be built before any Placement exists.
    std::function<std::vector<PlaceStep>(Placement&)> input;
    std::vector<std::string> want;
    Phase after;
};

struct Sequence {
    std::string what;
    // True where the window manager keeps a grown window on its monitor, so a zoom gives a resize
    // alone. When false the move comes too: 960x720 at (1500, 500) would reach 2460 and 1220, past
    // 1920x1080, so it goes to (960, 360).
    bool keepsGrown;
    std::vector<MonitorRect> monitors;
    int x, y;  // the window's corner at start (320x240 at zoom 2: 640x480)
    std::vector<Step> steps;
};

// The size is the window's at that moment. On leaving it is the full-screen size, and the size to
// go back to comes from the zoom instead: toggle(1920, 1080) at zoom 2 still gives "resize
// 640x480".
std::function<std::vector<PlaceStep>(Placement&)> toggle(int w, int h) {
    return [w, h](Placement& p) { return p.toggle(w, h); };
}
std::function<std::vector<PlaceStep>(Placement&)> zoom(int k) {
    return [k](Placement& p) { return p.zoomTo(k); };
}
std::function<std::vector<PlaceStep>(Placement&)> monitorsNow(const std::vector<MonitorRect>& m,
                                                              int w, int h, double now) {
    // The monitors are captured by copy because the lambda runs long after the argument, often a
    // temporary, has gone. The empty position means that no move of the window is reported, so the
    // corner known before still counts.
    return [m, w, h, now](Placement& p) { return p.desktopChanged({m, std::nullopt, w, h, now}); };
}
std::function<std::vector<PlaceStep>(Placement&)> movedTo(int x, int y, int w, int h) {
    return [x, y, w, h](Placement& p) {
        // No monitor list means unchanged monitors, which is not the same as an empty list,
        // meaning none are left.
        return p.desktopChanged({std::nullopt, WindowPosition{x, y}, w, h, 1.0});
    };
}
// The time is compared with that of the last change: after one at 10.0, a tick at 10.4 is too
// early and one at 10.5 is due.
std::function<std::vector<PlaceStep>(Placement&)> tick(int w, int h, double now) {
    return [w, h, now](Placement& p) { return p.tick(w, h, now); };
}

const std::vector<std::string> kNothing;

TEST(Placement, SequencesOfReportsAndKeys) {
    const MonitorRect bigger1 = rect(1920, 0, 3840, 1080);
    // In the refit sequence the target is the middle of the changed monitor: 1920 + (1920 - 640) /
    // 2 = 2560 and (1080 - 480) / 2 = 300. The first refit goes back to the old corner (2000, 100)
    // before moving there; the second already starts from (2560, 300), so its two moves are equal.
    // The halves of a second are exact in binary, so a tick at 10.5 falls right on the limit.
    const Sequence sequences[] = {
        {"Alt+Enter across two monitors: inside the monitor under the corner, and back",
         true,
         {kBig, kSmall},
         1700,
         100,
         {{"enter",
           toggle(640, 480),
           {"move 1280,100", "fullscreen", "cover 0,0-1920,1080"},
           kFullscreen},
          {"leave",
           toggle(1920, 1080),
           {"windowed", "stop covering", "resize 640x480", "move 1280,100"},
           kWindowed}}},
        {"a zoom chosen while full-screen shows once windowed, where it stood",
         true,
         {kBig, kSmall},
         100,
         100,
         {{"enter", toggle(640, 480), {"fullscreen", "cover 0,0-1920,1080"}, kFullscreen},
          {"Alt+3", zoom(3), {"resize 960x720"}, kFullscreen},
          {"leave",
           toggle(1920, 1080),
           {"windowed", "stop covering", "resize 960x720", "move 100,100"},
           kWindowed}}},
        {"a zoom past the monitor's edge moves the window where no window manager does",
         false,
         {kBig, kSmall},
         1500,
         500,
         {{"Alt+3", zoom(3), {"resize 960x720", "move 960,360"}, kWindowed},
          {"Alt+1 inside", zoom(1), {"resize 320x240"}, kWindowed}}},
        {"a window manager keeps a grown window on its monitor by itself",
         true,
         {kBig, kSmall},
         1500,
         500,
         {{"Alt+3", zoom(3), {"resize 960x720"}, kWindowed}}},
        {"monitor 1 switched off under a window: onto monitor 0, checked no more",
         true,
         {kBig, kSmall},
         2000,
         100,
         {{"monitor 1 off", monitorsNow({kBig}, 640, 480, 5.0), {"move 1280,100"}, kWindowed},
          {"moved by the player", movedTo(1500, 900, 640, 480), kNothing, kWindowed}}},
        {"the window manager moved the stranded window first: nothing to do, nor later",
         true,
         {kBig, kSmall},
         2000,
         100,
         {{"monitor 1 off, the window already moved",
           [](Placement& p) {
               // One report brings both the lost monitor and the new corner. At (500, 100) the
               // window is wholly on kBig, so there is nothing to move and the watch ends, which
               // is why the later move to (1500, 900), partly off, is left alone.
               return p.desktopChanged(
                   {std::vector<MonitorRect>{kBig}, WindowPosition{500, 100}, 640, 480, 5.0});
           },
           kNothing, kWindowed},
          {"moved by the player, partly off", movedTo(1500, 900, 640, 480), kNothing, kWindowed}}},
        {"a full-screen window left at its old size is refit after a quiet half second, twice",
         true,
         {kBig, kSmall},
         2000,
         100,
         {{"enter", toggle(640, 480), {"fullscreen", "cover 1920,0-3286,768"}, kFullscreen},
          {"monitor 1 given 1920x1080",
           monitorsNow({kBig, bigger1}, 1366, 768, 10.0),
           {"cover 1920,0-3840,1080"},
           kSettling},
          {"not yet quiet", tick(1366, 768, 10.4), kNothing, kSettling},
          {"refit",
           tick(1366, 768, 10.5),
           {"windowed", "stop covering", "resize 640x480", "move 2000,100", "move 2560,300",
            "fullscreen", "cover 1920,0-3840,1080"},
           kSettling},
          {"refused: once more",
           tick(1366, 768, 11.0),
           {"windowed", "stop covering", "resize 640x480", "move 2560,300", "move 2560,300",
            "fullscreen", "cover 1920,0-3840,1080"},
           kSettling},
          {"no third refit", tick(1366, 768, 11.5), kNothing, kFullscreen}}},
        {"a full-screen window that covers its monitor is left alone",
         true,
         {kBig, kSmall},
         2000,
         100,
         {{"enter", toggle(640, 480), {"fullscreen", "cover 1920,0-3286,768"}, kFullscreen},
          {"window manager covers it", movedTo(1920, 0, 1366, 768), kNothing, kFullscreen},
          {"monitor 0 changed",
           monitorsNow({rect(0, 0, 1600, 900), kSmall}, 1366, 768, 3.0),
           {"cover 1920,0-3286,768"},
           kSettling},
          {"checked", tick(1366, 768, 3.5), kNothing, kFullscreen}}},
        {"the player's switch cancels a pending check",
         true,
         {kBig, kSmall},
         2000,
         100,
         {{"enter", toggle(640, 480), {"fullscreen", "cover 1920,0-3286,768"}, kFullscreen},
          {"monitor 1 given 1920x1080",
           monitorsNow({kBig, bigger1}, 1366, 768, 10.0),
           {"cover 1920,0-3840,1080"},
           kSettling},
          {"leave",
           toggle(1366, 768),
           {"windowed", "stop covering", "resize 640x480", "move 2000,100"},
           kWindowed},
          {"no refit of a window", tick(640, 480, 11.0), kNothing, kWindowed}}},
        {"the monitor it went full-screen on is gone: back onto the one it covers now",
         true,
         {kBig, kSmall},
         2000,
         100,
         {{"enter", toggle(640, 480), {"fullscreen", "cover 1920,0-3286,768"}, kFullscreen},
          {"monitor 1 off, the window manager moved it onto monitor 0",
           [](Placement& p) {
               // The window already fills kBig, so only the cover is renewed. Leaving then brings
               // the old corner (2000, 100) inside the monitor that is left: x = 1920 - 640 =
               // 1280.
               return p.desktopChanged(
                   {std::vector<MonitorRect>{kBig}, WindowPosition{0, 0}, 1920, 1080, 5.0});
           },
           {"cover 0,0-1920,1080"},
           kSettling},
          {"leave",
           toggle(1920, 1080),
           {"windowed", "stop covering", "resize 640x480", "move 1280,100"},
           kWindowed}}},
        {"no monitor at all: nothing to keep inside or go back onto",
         true,
         {},
         50,
         60,
         {{"enter", toggle(640, 480), {"fullscreen", "cover 0,0-0,0"}, kFullscreen},
          {"leave",
           toggle(640, 480),
           {"windowed", "stop covering", "resize 640x480", "move 50,60"},
           kWindowed}}},
    };
    for (const Sequence& seq : sequences) {
        Placement p(320, 240, 2, seq.keepsGrown);
        p.start(seq.monitors, seq.x, seq.y);
        for (const Step& step : seq.steps) {
            SCOPED_TRACE(seq.what + ": " + step.what);
            // The input runs once, here, and must do so before the phase is read. A mismatch does
            // not stop the sequence, so later steps run on from whatever state it left; the first
            // failure is the one to look at.
            EXPECT_EQ(words(step.input(p)), step.want);
            EXPECT_EQ(p.phase(), step.after);
        }
    }
}

// The watch can end only while the window is windowed. In full-screen no move is given at the
// change, so it lasts until a report after the switch back: at (1500, 900) a 640x480 window sticks
// out of kBig and goes to (1920 - 640, 1080 - 480) = (1280, 600).
TEST(Placement, WatchesForAStrandedWindowUntilItIsSeenOnTheMonitors) {
    struct Case {
        const char* what;
        int x, y;                            // the window's corner at start, windowed (640x480)
        bool fullscreen;                     // when the monitors change
        bool watching;                       // right after the change
        std::vector<std::string> afterMove;  // the steps of a move to (1500, 900), windowed
        // False in each row: either the watch was over before the move, or this report ends it.
        bool watchingAfter;
    };
    const Case cases[] = {
        {"a window wholly on monitor 0 has nothing to watch", 100, 100, false, false, kNothing,
         false},
        {"a window moved onto monitor 0 at once is watched no more", 2000, 100, false, false,
         kNothing, false},
        {"full-screen, the watch waits until it is a window again, partly off",
         2000,
         100,
         true,
         true,
         {"move 1280,600"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Placement p(320, 240, 2, true);
        p.start({kBig, kSmall}, c.x, c.y);
        if (c.fullscreen) {
            p.toggle(640, 480);
        }
        // The steps are dropped here, as the sequences above check them. For the window at (2000,
        // 100) giving the move is enough to end the watch, before any report that it has arrived.
        p.desktopChanged({std::vector<MonitorRect>{kBig}, std::nullopt, 640, 480, 5.0});
        EXPECT_EQ(p.watchingStrand(), c.watching);
        if (c.fullscreen) {
            // Leaving full-screen must not end the watch by itself, or the report that follows
            // would give no move.
            p.toggle(1920, 1080);
        }
        // The same corner, partly off kBig, in each case: only a watch still running turns it into
        // a move, otherwise it is the player's own choice and stays.
        EXPECT_EQ(words(p.desktopChanged({std::nullopt, WindowPosition{1500, 900}, 640, 480, 6.0})),
                  c.afterMove);
        EXPECT_EQ(p.watchingStrand(), c.watchingAfter);
    }
}

}  // namespace
