/*
 * Paces one display's flips by timing a few of them with no wait of its own, then either leaving
 * the timing to the driver or handing out deadlines a period apart. Each frame the caller runs
 * follow(), flipAt() and flipped() in that order, all on one clock. follow() may restart the
 * measurement, flipAt() reads the schedule, and flipped() gathers the intervals that pick the next
 * phase. The free functions hold the arithmetic and keep no state.
 */
#include "window/FramePacer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace tolvar {

namespace {
constexpr double kDefaultHz = 60.0;
constexpr double kVsyncTolerance = 0.2;
}  // namespace

double pacedRate(int frameRate, double monitorHz) {
    if (frameRate >= 0) {
        return frameRate;
    }
    return monitorHz > 0.0 ? monitorHz : kDefaultHz;
}

namespace {
// Must not be given an empty list. Of an even count it returns the upper middle value: of eight,
// the fifth smallest.
double median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}
}  // namespace

PaceMode choosePacing(std::vector<double> intervals, double period) {
    if (intervals.empty() || period <= 0.0) {
        return PaceMode::Wait;
    }
    const double typical = median(std::move(intervals));
    // At 60 Hz the period is 16.7 ms, so medians from about 13.3 to 20 ms count as vsync.
    return std::abs(typical - period) <= kVsyncTolerance * period ? PaceMode::Vsync
                                                                  : PaceMode::Wait;
}

double flipTime(double deadline, double period, double now) {
    return now - deadline > period ? now : deadline;
}

double nextWakeMargin(double margin, double lateness) {
    // Room above the latest wake-up: lateness varies from one sleep to the next.
    constexpr double kRoom = 1.5;
    constexpr double kGuard = 30e-6;
    // A sixteenth of the way down a frame: back to the quiet margin within about a second.
    constexpr double kShrink = 1.0 / 16.0;
    const double needed = std::max(lateness, 0.0) * kRoom + kGuard;
    // From a margin of 0.5 ms, waking 1 ms late raises it at once to 1.53 ms; waking 0.2 ms late
    // needs 0.33 ms and lowers it only to about 0.49 ms.
    const double next = needed >= margin ? needed : margin - (margin - needed) * kShrink;
    return std::clamp(next, kMinWakeMargin, kMaxWakeMargin);
}

bool secondWakesCloser(const std::vector<double>& first, const std::vector<double>& second) {
    if (second.empty()) {
        return false;
    }
    if (first.empty()) {
        return true;
    }
    return *std::max_element(second.begin(), second.end()) <
           *std::max_element(first.begin(), first.end());
}

std::string describePacing(PaceMode mode, double rate) {
    if (mode == PaceMode::Unpaced) {
        return "frames unpaced";
    }
    char number[32];
    // Matches the two decimals printed: 59.998 reads "60", not "60.00", while 59.94 keeps its
    // decimals.
    const bool whole = std::abs(rate - std::round(rate)) < 0.005;
    std::snprintf(number, sizeof number, whole ? "%.0f" : "%.2f", rate);
    return std::string("frames paced by ") +
           (mode == PaceMode::Vsync ? "vsync" : "the loop's wait") + " at " + number + " a second";
}

// Gives a valid phase and period before the first follow(), which still measures again because
// followed is empty.
FramePacer::FramePacer(int frameRate_) : frameRate(frameRate_) { measure(0.0); }

void FramePacer::displayChanged() { followed.reset(); }

void FramePacer::follow(int monitor, double monitorHz) {
    if (!followed || followed->monitor != monitor || followed->hz != monitorHz) {
        measure(monitorHz);
        followed = Followed{monitor, monitorHz};
    }
}

void FramePacer::measure(double monitorHz) {
    rate_ = pacedRate(frameRate, monitorHz);
    // Leaves before the division below, which a rate of 0 would break.
    if (rate_ <= 0.0) {
        phase_ = Phase::Unpaced;
        newsDue = true;
        return;
    }
    period = 1.0 / rate_;
    phase_ = Phase::Measuring;
    flips = 0;
    intervals.clear();
}

void FramePacer::decide(Phase decided, double now) {
    phase_ = decided;
    newsDue = true;
    // Waiting reads the deadline, so it is set afresh here; one left from an earlier schedule
    // could be long past.
    deadline = now + period;
    intervals.clear();
}

double FramePacer::flipAt(double now) {
    if (phase_ != Phase::Waiting) {
        return now;
    }
    const double at = flipTime(deadline, period, now);
    deadline = at + period;
    return at;
}

void FramePacer::flipped(double now) {
    if (phase_ == Phase::Measuring) {
        // The first three flips add no interval, the third only starting the clock, so eight
        // intervals take eleven flips.
        if (flips > kSkipped) {
            intervals.push_back(now - lastFlip);
        }
        ++flips;
        if (static_cast<int>(intervals.size()) == kMeasured) {
            decide(
                choosePacing(intervals, period) == PaceMode::Vsync ? Phase::Vsync : Phase::Waiting,
                now);
        }
    } else if (phase_ == Phase::Vsync) {
        // Drawing that happened to take a period while measured looks like vsync, and a driver
        // may stop syncing: while the flips keep the period nothing waits, so they are watched.
        intervals.push_back(now - lastFlip);
        if (static_cast<int>(intervals.size()) == kMeasured) {
            // Only fast flips end vsync, at 60 Hz a median under 13.3 ms; slow ones don't. Waiting
            // then lasts until the next measurement.
            if (median(intervals) < (1.0 - kVsyncTolerance) * period) {
                decide(Phase::Waiting, now);
            }
            intervals.clear();
        }
    }
    lastFlip = now;
}

std::string FramePacer::news() {
    if (phase_ == Phase::Measuring || !newsDue) {
        return {};
    }
    newsDue = false;
    const PaceMode mode = phase_ == Phase::Vsync     ? PaceMode::Vsync
                          : phase_ == Phase::Waiting ? PaceMode::Wait
                                                     : PaceMode::Unpaced;
    std::string line = describePacing(mode, rate_);
    // A new measurement that ends in the same pacing logs nothing.
    if (line == logged) {
        return {};
    }
    logged = line;
    return line;
}

}  // namespace tolvar
