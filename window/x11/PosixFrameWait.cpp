#include <sched.h>

#include <cerrno>
#include <cmath>
#include <ctime>

#include "window/FramePacer.h"
#include "window/FrameWait.h"

namespace tolvar {

namespace {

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
        const double wake = deadline - margin;
        if (wake > now()) {
            sleepUntil(wake);
            margin = nextWakeMargin(margin, now() - wake);
        }
        while (now() < deadline) {
            sched_yield();
        }
    }

  private:
    double margin = kFirstWakeMargin;
};

}  // namespace

std::unique_ptr<FrameWait> makeFrameWait() { return std::make_unique<PosixFrameWait>(); }

}  // namespace tolvar
