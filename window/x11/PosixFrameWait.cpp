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

// A hint to the processor that this is a wait loop (less power, the core's other thread runs).
inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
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
        // Waited out holding the core, never yielding it: on a busy machine a yielded core
        // comes back on the scheduler's next tick, milliseconds later.
        while (now() < deadline) {
            pause();
        }
    }

  private:
    double margin = kFirstWakeMargin;
};

}  // namespace

std::unique_ptr<FrameWait> makeFrameWait() { return std::make_unique<PosixFrameWait>(); }

}  // namespace tolvar
