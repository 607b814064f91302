/*
 * Sleeps and tells time on one clock, CLOCK_MONOTONIC, so a wake time reckoned from now() serves
 * directly as the absolute end of a sleep.
 */
#include <cerrno>
#include <cmath>
#include <ctime>

#include "window/FrameWait.h"

namespace tolvar {

namespace {

timespec toTimespec(double seconds) {
    timespec ts{};
    double whole = 0.0;
    const double fraction = std::modf(seconds, &whole);
    ts.tv_sec = static_cast<time_t>(whole);
    // For seconds of zero or more the fraction stays below 1, so tv_nsec stays below 1e9: 12.25
    // gives 12 and 250000000.
    ts.tv_nsec = static_cast<long>(fraction * 1e9);
    return ts;
}

class PosixFrameWait final : public SleepingFrameWait {
  public:
    double now() const override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }

  private:
    void sleepUntil(double wake) override {
        const timespec ts = toTimespec(wake);
        // A signal ends the sleep early with EINTR; as ts is absolute, sleeping again adds no
        // delay.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }

    void pause() override {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
        __asm__ __volatile__("yield");
#endif
    }
};

}  // namespace

std::unique_ptr<FrameWait> makeFrameWait() { return std::make_unique<PosixFrameWait>(); }

}  // namespace tolvar
