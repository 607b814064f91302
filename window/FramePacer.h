#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolvar {

enum class PaceMode {
    Unpaced,  // frames as fast as presenting allows
    Vsync,    // the driver holds each flip to the monitor's refresh
    Wait,     // the loop waits for each frame's moment itself
};

// The frames a second to pace at: frameRate when it is 1 or more, the monitor's refresh rate
// when it is negative (60 where the system gives none, 0), 0 when it is 0 (unpaced).
double pacedRate(int frameRate, double monitorHz);

// How to pace at `period` seconds a frame, from the intervals between flips made with no wait of
// the loop's own. Vsync when their median lies within a fifth of the period: the driver holds
// the frames to it. Shorter, the driver does not wait (a software renderer, a remote X server, a
// compositor that ignores the request) or refreshes faster than asked; longer, drawing alone
// takes more than a period, and the wait costs nothing. Both of those wait.
PaceMode choosePacing(std::vector<double> intervals, double period);

// The moment to flip a frame due at `deadline`: the deadline, or now when the loop has fallen
// more than a period behind (a stall, a dragged window), so that the schedule starts again from
// now instead of rushing out frames to catch up. The next frame is due a period after it, never
// a period after the flip returned, so late wake-ups do not add up.
double flipTime(double deadline, double period, double now);

// How long before a deadline a wait's sleep is to end, so that what the sleep overshoots is
// waited out finely instead of making the frame late. A sleep wakes late by an amount the system
// decides (the kernel's timer slack, a tick, a busy machine), so the margin is learnt: after a
// sleep that woke `lateness` seconds after the moment asked for, the margin rises at once to
// cover it with room to spare, and otherwise shrinks slowly towards what the last wake-ups
// needed, within kMinWakeMargin and kMaxWakeMargin. Waiting out the margin holds the core, so it
// is kept no wider than the wake-ups show it must be.
double nextWakeMargin(double margin, double lateness);
constexpr double kMinWakeMargin = 50e-6;
constexpr double kMaxWakeMargin = 2.5e-3;
// Where a wait starts before it has seen a wake-up.
constexpr double kFirstWakeMargin = 0.5e-3;

// Which of two ways of sleeping a wait is to use, from how late each woke in trial sleeps of
// one length (seconds past the moment asked for): true when the latest of the second's came
// sooner than the latest of the first's, since the wake margin must cover the latest. A tie,
// or a second never tried, keeps the first.
bool secondWakesCloser(const std::vector<double>& first, const std::vector<double>& second);

// The log line for a pacing: "frames paced by vsync at 60 a second", "frames paced by the loop's
// wait at 59.79 a second", "frames unpaced".
std::string describePacing(PaceMode mode, double rate);

// Paces the flips of one display, measuring again whenever the display changes. Once paced by
// vsync it keeps watching: flips that come clearly faster than the period mean nothing holds them
// (the measurement took slow drawing for vsync, or the driver stopped syncing), and the loop
// waits from then on. Times are seconds on one monotonic clock; the caller waits and flips.
class FramePacer {
  public:
    enum class Phase {
        Unpaced,    // frameRate 0: every flip at once
        Measuring,  // the flips since the last change are timed before deciding
        Vsync,      // the driver holds the flips to the period; they are watched
        Waiting,    // the loop waits for each frame's moment itself
    };

    // frameRate as configured: negative for the monitor's rate, 0 unpaced, else at most that.
    explicit FramePacer(int frameRate);

    // The display's mode or size changed: the next follow() measures again.
    void displayChanged();
    // Once a frame, before flipAt: the monitor the window stands on and its refresh rate (0:
    // unknown). A change of either, or of the display, starts a new measurement.
    void follow(int monitor, double monitorHz);
    // When to flip the frame drawn now: a time not after `now` when no wait is due.
    double flipAt(double now);
    // The flip returned at `now`.
    void flipped(double now);
    // The line to log when the pacing differs from the one last logged; empty otherwise.
    std::string news();

    Phase phase() const { return phase_; }
    double rate() const { return rate_; }

    // Flips left out of a measurement (the first after a change are slow), and measured.
    static constexpr int kSkipped = 2;
    static constexpr int kMeasured = 8;

  private:
    struct Followed {
        int monitor;
        double hz;
    };
    void measure(double monitorHz);
    void decide(Phase decided, double now);

    int frameRate;
    double rate_ = 0.0;
    double period = 0.0;
    Phase phase_ = Phase::Unpaced;
    // What the pacing was last set up for; none until the first follow and after a change of
    // the display.
    std::optional<Followed> followed;
    bool newsDue = false;  // a decision news() has not looked at
    int flips = 0;         // since the measurement began
    double lastFlip = 0.0;
    double deadline = 0.0;
    std::vector<double> intervals;
    std::string logged;
};

}  // namespace tolvar
