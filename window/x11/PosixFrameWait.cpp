#include <sched.h>

#include <cerrno>
#include <cmath>
#include <ctime>

#include "window/FrameWait.h"

namespace tolvar {

namespace {

// Below this the kernel's timer slack (50 us by default) is a large part of a sleep: the rest
// is yielded away instead.
constexpr double kYieldBelow = 100e-6;
// What the coarse sleep leaves for the fine one: a wake-up late by more than this is rare.
constexpr double kFineShare = 500e-6;

timespec toTimespec(double seconds) {
    timespec ts{};
    double whole = 0.0;
    const double fraction = std::modf(seconds, &whole);
    ts.tv_sec = static_cast<time_t>(whole);
    ts.tv_nsec = static_cast<long>(fraction * 1e9);
    return ts;
}

void sleepUntil(double at) {
    const timespec ts = toTimespec(at);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

class PosixFrameWait final : public FrameWait {
  public:
    double now() const override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }

    void until(double deadline) override {
        if (deadline - now() > kFineShare) {
            sleepUntil(deadline - kFineShare);
        }
        // Each sleep aims at half of what is left, so a late wake-up never passes the deadline.
        while (true) {
            const double left = deadline - now();
            if (left <= 0.0) {
                return;
            }
            if (left > kYieldBelow) {
                sleepUntil(deadline - left / 2.0);
            } else {
                sched_yield();
            }
        }
    }
};

}  // namespace

std::unique_ptr<FrameWait> makeFrameWait() { return std::make_unique<PosixFrameWait>(); }

}  // namespace tolvar
