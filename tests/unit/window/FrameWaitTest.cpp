#include <gtest/gtest.h>

#include <algorithm>

#include "window/FramePacer.h"
#include "window/FrameWait.h"

using namespace tolvar;

namespace {

// The shared wait on a clock of the test's own: a sleep wakes `late` seconds after the moment
// asked for, a pause takes `pauseStep`.
class ScriptedWait final : public SleepingFrameWait {
  public:
    ScriptedWait(double start, double late_, double pauseStep_)
        : clock(start), late(late_), pauseStep(pauseStep_) {}

    double now() const override { return clock; }

    int sleeps = 0;
    double sleptTo = -1.0;
    int pauses = 0;

  private:
    void sleepUntil(double wake) override {
        ++sleeps;
        sleptTo = wake;
        clock = std::max(clock, wake + late);
    }
    void pause() override {
        ++pauses;
        clock += pauseStep;
    }

    double clock;
    double late;
    double pauseStep;
};

TEST(SleepingFrameWait, SleepsToTheMarginAndWaitsOutTheRest) {
    constexpr double kStep = 1e-6;
    constexpr double kWake = 0.010 - kFirstWakeMargin;
    struct Case {
        const char* what;
        double start;
        double deadline;
        double late;
        bool sleeps;
        bool pauses;
    };
    const Case cases[] = {
        {"well before: a sleep to the margin, the rest held", 0.0, 0.010, 20e-6, true, true},
        {"a sleep that overshoots the deadline: nothing held", 0.0, 0.010, 1e-3, true, false},
        {"within the margin: no sleep, all held", 0.0098, 0.010, 0.0, false, true},
        {"at the moment to wake: no sleep", kWake, 0.010, 0.0, false, true},
        {"the deadline passed: back at once", 0.020, 0.010, 0.0, false, false},
    };
    for (const Case& c : cases) {
        ScriptedWait wait(c.start, c.late, kStep);
        wait.until(c.deadline);
        EXPECT_EQ(wait.sleeps, c.sleeps ? 1 : 0) << c.what;
        if (c.sleeps) {
            EXPECT_NEAR(wait.sleptTo, c.deadline - kFirstWakeMargin, 1e-12) << c.what;
            // The margin follows how late the sleep woke.
            EXPECT_NEAR(wait.wakeMargin(), nextWakeMargin(kFirstWakeMargin, c.late), 1e-12)
                << c.what;
        } else {
            EXPECT_DOUBLE_EQ(wait.wakeMargin(), kFirstWakeMargin) << c.what;
        }
        EXPECT_EQ(wait.pauses > 0, c.pauses) << c.what;
        EXPECT_GE(wait.now(), c.deadline) << c.what;
        if (c.pauses) {
            EXPECT_LT(wait.now(), c.deadline + kStep) << c.what;  // no pause past it
        }
    }
}

// A run of frames: each sleep that woke late widens the margin, so the next wakes sooner.
TEST(SleepingFrameWait, ALateWakeUpWidensTheNextMargin) {
    ScriptedWait wait(0.0, 1e-3, 1e-6);
    wait.until(0.010);
    const double after = wait.wakeMargin();
    EXPECT_GT(after, kFirstWakeMargin);
    wait.until(0.020);
    EXPECT_NEAR(wait.sleptTo, 0.020 - after, 1e-12);
}

}  // namespace
