#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "window/FramePacer.h"

namespace tolvar {

// The phase by name in a failure.
void PrintTo(FramePacer::Phase phase, std::ostream* out) {
    const char* const names[] = {"Unpaced", "Measuring", "Vsync", "Waiting"};
    *out << names[static_cast<int>(phase)];
}

namespace {

constexpr double k60 = 1.0 / 60;

TEST(PacedRate, TheSettingOrTheMonitorsRateOr60) {
    struct Case {
        int frameRate;
        double monitorHz;
        double rate;
    };
    const Case cases[] = {
        {-1, 60.0, 60.0},  {-1, 59.79, 59.79}, {-1, 144.0, 144.0},   {-1, 0.0, 60.0},
        {30, 144.0, 30.0}, {30, 0.0, 30.0},    {1000, 60.0, 1000.0}, {0, 60.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(pacedRate(c.frameRate, c.monitorHz), c.rate)
            << "frameRate " << c.frameRate << ", monitor " << c.monitorHz << " Hz";
    }
}

TEST(ChoosePacing, VsyncOnlyWhereTheFlipsAlreadyKeepThePeriod) {
    struct Case {
        const char* what;
        std::vector<double> intervals;
        double period;
        PaceMode mode;
    };
    const std::vector<Case> cases = {
        {"vsync at the asked rate", {k60, k60, k60, k60, k60, k60, k60, k60}, k60, PaceMode::Vsync},
        {"vsync with jitter and one missed refresh",
         {0.0160, 0.0172, 0.0168, 0.0333, 0.0165, 0.0167, 0.0170, 0.0163},
         k60,
         PaceMode::Vsync},
        {"a software renderer: no wait in the flip",
         {0.0015, 0.0016, 0.0014, 0.0017, 0.0015, 0.0016, 0.0015, 0.0016},
         k60,
         PaceMode::Wait},
        {"no vsync, but one slow frame",
         {0.002, 0.002, 0.002, 0.05, 0.002, 0.002, 0.002, 0.002},
         k60,
         PaceMode::Wait},
        {"vsync at 60 Hz, 30 asked",
         {k60, k60, k60, k60, k60, k60, k60, k60},
         1.0 / 30,
         PaceMode::Wait},
        {"vsync at 144 Hz, 60 asked",
         {1.0 / 144, 1.0 / 144, 1.0 / 144, 1.0 / 144},
         k60,
         PaceMode::Wait},
        {"drawing slower than the period", {0.05, 0.05, 0.05, 0.05}, k60, PaceMode::Wait},
        {"vsync at 59.79 Hz, 60 asked",
         {0.016725, 0.016725, 0.016725, 0.016725},
         k60,
         PaceMode::Vsync},
        // 50 Hz, where a fifth of the period is exact in binary: the bounds themselves count.
        {"a fifth slower than the period", {0.024, 0.024, 0.024, 0.024}, 0.02, PaceMode::Vsync},
        {"a fifth faster than the period", {0.016, 0.016, 0.016, 0.016}, 0.02, PaceMode::Vsync},
        {"past a fifth slower", {0.0241, 0.0241, 0.0241, 0.0241}, 0.02, PaceMode::Wait},
        {"nothing measured", {}, k60, PaceMode::Wait},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choosePacing(c.intervals, c.period), c.mode) << c.what;
    }
}

TEST(FlipTime, KeepsTheScheduleUnlessMoreThanAPeriodLate) {
    struct Case {
        double deadline;
        double now;
        double flip;
    };
    const Case cases[] = {
        {1.0, 0.99, 1.0},       // early: wait for the deadline
        {1.0, 1.0, 1.0},        // on time
        {1.0, 1.01, 1.0},       // late by less than a period: the schedule holds
        {1.0, 1.0 + k60, 1.0},  // exactly a period late still does
        {1.0, 1.02, 1.02},      // more than a period late: start again from now
        {1.0, 5.0, 5.0},        // a stall
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(flipTime(c.deadline, k60, c.now), c.flip)
            << "deadline " << c.deadline << ", now " << c.now;
    }
}

TEST(NextWakeMargin, RisesAtOnceAndShrinksSlowlyWithinItsBounds) {
    struct Case {
        const char* what;
        double margin;
        double lateness;
        double next;
    };
    const Case cases[] = {
        {"on time: a sixteenth of the way down", 0.5e-3, 0.0, 0.5e-3 - (0.5e-3 - 30e-6) / 16},
        {"woke early counts as on time", 0.5e-3, -0.2e-3, 0.5e-3 - (0.5e-3 - 30e-6) / 16},
        {"late past the margin: covered at once", 0.2e-3, 1e-3, 1.53e-3},
        {"late within the margin: still shrinks", 1e-3, 0.3e-3, 1e-3 - (1e-3 - 0.48e-3) / 16},
        {"a long stall: no more than the most", 0.5e-3, 0.1, kMaxWakeMargin},
        {"never below the least", kMinWakeMargin, 0.0, kMinWakeMargin},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(nextWakeMargin(c.margin, c.lateness), c.next, 1e-12) << c.what;
    }
}

TEST(NextWakeMargin, SettlesAboveSteadyLatenessAndForgetsASpike) {
    // Sleeps that wake 70 us late every time, as on a quiet machine: the margin settles where
    // they wake before the deadline, far below the half millisecond it starts from.
    double margin = kFirstWakeMargin;
    for (int i = 0; i < 200; ++i) {
        margin = nextWakeMargin(margin, 70e-6);
    }
    EXPECT_GT(margin, 70e-6);
    EXPECT_LT(margin, 0.15e-3);
    // One sleep 2 ms late (a busy moment): covered at once, back near the quiet margin within
    // a second of frames.
    margin = nextWakeMargin(margin, 2e-3);
    EXPECT_DOUBLE_EQ(margin, kMaxWakeMargin);
    for (int i = 0; i < 60; ++i) {
        margin = nextWakeMargin(margin, 70e-6);
    }
    EXPECT_LT(margin, 0.3e-3);
}

TEST(SecondWakesCloser, TheLatestWakeUpDecides) {
    struct Case {
        const char* what;
        std::vector<double> first;
        std::vector<double> second;
        bool secondWins;
    };
    // Wine 8's figures: its waitable timer ends on the server's millisecond tick, its
    // NtDelayExecution in the process; Windows' NtDelayExecution on the system's tick.
    const Case cases[] = {
        {"closer every time", {0.41e-3, 0.46e-3, 0.8e-3}, {0.1e-3, 0.16e-3, 0.2e-3}, true},
        {"a coarse second, stopped after its first try", {0.1e-3, 0.2e-3, 0.3e-3}, {15e-3}, false},
        {"closer on average but one later wake-up",
         {0.4e-3, 0.4e-3, 0.4e-3},
         {0.1e-3, 0.1e-3, 0.5e-3},
         false},
        {"a tie keeps the first", {0.2e-3, 0.3e-3}, {0.3e-3, 0.1e-3}, false},
        {"early wake-ups count by their value", {-0.1e-3, 0.0}, {-0.2e-3, -0.05e-3}, true},
        {"a second never tried", {0.4e-3}, {}, false},
        {"a first never tried", {}, {0.4e-3}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(secondWakesCloser(c.first, c.second), c.secondWins) << c.what;
    }
}

TEST(DescribePacing, NamesTheMeansAndTheRate) {
    EXPECT_EQ(describePacing(PaceMode::Vsync, 60.0), "frames paced by vsync at 60 a second");
    EXPECT_EQ(describePacing(PaceMode::Wait, 59.79),
              "frames paced by the loop's wait at 59.79 a second");
    EXPECT_EQ(describePacing(PaceMode::Wait, 30.0),
              "frames paced by the loop's wait at 30 a second");
    EXPECT_EQ(describePacing(PaceMode::Unpaced, 0.0), "frames unpaced");
}

constexpr FramePacer::Phase kUnpaced = FramePacer::Phase::Unpaced;
constexpr FramePacer::Phase kMeasuring = FramePacer::Phase::Measuring;
constexpr FramePacer::Phase kVsync = FramePacer::Phase::Vsync;
constexpr FramePacer::Phase kWaiting = FramePacer::Phase::Waiting;

// Drives a pacer as the window does, on a made-up clock: each frame takes `draw` seconds,
// then waits for its flip time, then the flip takes `flip` seconds (a vsync display's wait).
struct Pacing {
    FramePacer pacer;
    double now = 100.0;
    std::vector<double> flips;
    std::vector<std::string> lines;

    explicit Pacing(int frameRate) : pacer(frameRate) {}

    void frames(int n, double draw, double flip) {
        for (int i = 0; i < n; ++i) {
            now += draw;
            now = std::max(now, pacer.flipAt(now));
            now += flip;
            pacer.flipped(now);
            flips.push_back(now);
            if (std::string line = pacer.news(); !line.empty()) {
                lines.push_back(line);
            }
        }
    }
};

TEST(FramePacer, DecidesOnTheFlipThatCompletesItsMeasurement) {
    struct Case {
        const char* what;
        double draw, flip;
        std::string line;
        int frameRate;
        int decidedAt;  // the flip, counted from 1, after which the line comes
        FramePacer::Phase phase;
    };
    // The first flip's interval reaches back past the change and the next kSkipped are slow,
    // so kMeasured more make flip 11. Unpaced needs no measurement: its line comes at once.
    const Case cases[] = {
        {"no vsync", 0.002, 0.0001, "frames paced by the loop's wait at 60 a second", -1, 11,
         kWaiting},
        {"vsync", 0.002, k60 - 0.002, "frames paced by vsync at 60 a second", -1, 11, kVsync},
        {"30 asked", 0.002, 0.0, "frames paced by the loop's wait at 30 a second", 30, 11,
         kWaiting},
        {"unpaced", 0.002, 0.0, "frames unpaced", 0, 1, kUnpaced},
    };
    for (const Case& c : cases) {
        Pacing run(c.frameRate);
        run.pacer.follow(0, 60.0);
        int flips = 0;
        while (run.lines.empty() && flips < 50) {
            EXPECT_EQ(run.pacer.phase(), c.frameRate == 0 ? kUnpaced : kMeasuring)
                << c.what << ", before flip " << flips + 1;
            run.frames(1, c.draw, c.flip);
            ++flips;
        }
        EXPECT_EQ(run.pacer.phase(), c.phase) << c.what;
        EXPECT_EQ(flips, c.decidedAt) << c.what;
        EXPECT_EQ(run.lines, std::vector<std::string>{c.line}) << c.what;
    }
}

TEST(FramePacer, WaitsWhereTheDriverDoesNotAndKeepsNoDrift) {
    Pacing run(-1);
    run.pacer.follow(0, 60.0);
    run.frames(1000, 0.002, 0.0001);
    EXPECT_EQ(run.pacer.phase(), FramePacer::Phase::Waiting);
    ASSERT_EQ(run.lines,
              std::vector<std::string>{"frames paced by the loop's wait at 60 a second"});
    // 900 frames after the decision take exactly 900 periods: late wake-ups do not add up.
    EXPECT_NEAR(run.flips[999] - run.flips[99], 900 * k60, 0.0002);
}

TEST(FramePacer, LeavesTheWaitToAVsyncDisplay) {
    Pacing run(-1);
    run.pacer.follow(0, 60.0);
    // The flip itself blocks until the refresh.
    run.frames(100, 0.002, k60 - 0.002);
    EXPECT_EQ(run.pacer.phase(), FramePacer::Phase::Vsync);
    EXPECT_EQ(run.lines, std::vector<std::string>{"frames paced by vsync at 60 a second"});
    EXPECT_DOUBLE_EQ(run.pacer.flipAt(run.now), run.now) << "no wait of its own";
}

TEST(FramePacer, LeavesVsyncForTheWaitOnceTheFlipsComeFaster) {
    Pacing run(-1);
    run.pacer.follow(0, 60.0);
    // Drawing as slow as the period while measured (a busy machine) looks like vsync ...
    run.frames(20, k60, 0.0);
    EXPECT_EQ(run.pacer.phase(), kVsync);
    // ... until the flips come faster with nothing holding them.
    run.frames(60, 0.002, 0.0);
    EXPECT_EQ(run.pacer.phase(), FramePacer::Phase::Waiting);
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{"frames paced by vsync at 60 a second",
                                        "frames paced by the loop's wait at 60 a second"}));
    EXPECT_NEAR(run.flips[79] - run.flips[69], 10 * k60, 1e-9) << "paced from then on";
}

TEST(FramePacer, StaysWithVsyncThroughAMissedRefresh) {
    Pacing run(-1);
    run.pacer.follow(0, 60.0);
    run.frames(20, 0.002, k60 - 0.002);
    run.frames(1, 0.002, 2 * k60 - 0.002);  // one refresh missed
    run.frames(40, 0.002, k60 - 0.002);
    EXPECT_EQ(run.lines, std::vector<std::string>{"frames paced by vsync at 60 a second"});
}

TEST(FramePacer, UnpacedAtZeroFromTheStart) {
    Pacing run(0);
    EXPECT_EQ(run.pacer.phase(), kUnpaced);
    run.pacer.follow(0, 60.0);
    run.frames(50, 0.001, 0.0);
    EXPECT_EQ(run.pacer.phase(), kUnpaced);
    EXPECT_EQ(run.lines, std::vector<std::string>{"frames unpaced"});
    EXPECT_NEAR(run.flips[49] - run.flips[0], 49 * 0.001, 1e-9);
}

TEST(FramePacer, DecidesAgainAfterADisplayChangeAndLogsOnlyWhatChanged) {
    Pacing run(-1);
    run.pacer.follow(0, 60.0);
    run.frames(50, 0.002, 0.0);
    // Another monitor at the same rate: measured again, same outcome, no new line.
    run.pacer.follow(1, 60.0);
    run.frames(50, 0.002, 0.0);
    // A monitor at 59.79 Hz.
    run.pacer.follow(1, 59.79);
    run.frames(50, 0.002, 0.0);
    // Full-screen where the driver syncs.
    run.pacer.displayChanged();
    run.pacer.follow(1, 59.79);
    run.frames(50, 0.002, 1.0 / 59.79 - 0.002);
    EXPECT_EQ(run.lines, (std::vector<std::string>{
                             "frames paced by the loop's wait at 60 a second",
                             "frames paced by the loop's wait at 59.79 a second",
                             "frames paced by vsync at 59.79 a second",
                         }));
}

TEST(FramePacer, MeasuresAgainOnlyWhenTheMonitorItsRateOrTheDisplayChanged) {
    struct Case {
        const char* what;
        bool displayChanged;
        int monitor;
        double hz;
        FramePacer::Phase phase;  // right after the follow
    };
    // Each row follows a pacer that has decided for the loop's wait on monitor 0 at 60 Hz.
    const Case cases[] = {
        {"the same monitor and rate", false, 0, 60.0, kWaiting},
        {"another monitor at the same rate", false, 1, 60.0, kMeasuring},
        {"the same monitor at another rate", false, 0, 59.79, kMeasuring},
        {"the rate becomes known", false, 0, 0.0, kMeasuring},
        {"the display changed", true, 0, 60.0, kMeasuring},
    };
    for (const Case& c : cases) {
        Pacing run(-1);
        run.pacer.follow(0, 60.0);
        run.frames(20, 0.002, 0.0);
        ASSERT_EQ(run.pacer.phase(), kWaiting) << c.what;
        if (c.displayChanged) {
            run.pacer.displayChanged();
        }
        run.pacer.follow(c.monitor, c.hz);
        EXPECT_EQ(run.pacer.phase(), c.phase) << c.what;
        // Followed once, the same again changes nothing.
        run.pacer.follow(c.monitor, c.hz);
        EXPECT_EQ(run.pacer.phase(), c.phase) << c.what << ", followed twice";
    }
}

TEST(FramePacer, AStallRestartsTheScheduleInsteadOfRushing) {
    Pacing run(30);
    run.pacer.follow(0, 60.0);
    run.frames(50, 0.002, 0.0);
    run.now += 2.0;  // a stall
    run.frames(20, 0.002, 0.0);
    // After the stalled frame, the next ones come a period apart, not back to back.
    for (std::size_t i = 51; i < run.flips.size(); ++i) {
        EXPECT_NEAR(run.flips[i] - run.flips[i - 1], 1.0 / 30, 1e-9) << "frame " << i;
    }
}

}  // namespace
}  // namespace tolvar
