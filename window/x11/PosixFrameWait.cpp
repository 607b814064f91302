#include <sched.h>

#include <cerrno>
#include <cmath>
#include <ctime>

#include "window/FrameWait.h"

namespace tolvar {

namespace {

// What the sleep leaves to be yielded away. A sleep of less than a millisecond woke up as
// much as 4 ms late on a 2-core virtual machine (intervals of 16 and 20 ms instead of 16.67),
// where a sleep to a moment further off came on time; the yields cost about 3 % of a core.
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
        while (now() < deadline) {
            sched_yield();
        }
    }
};

}  // namespace

std::unique_ptr<FrameWait> makeFrameWait() { return std::make_unique<PosixFrameWait>(); }

}  // namespace tolvar
