#include <windows.h>
// windows.h first: timeapi.h needs its types.
#include <timeapi.h>

#include "window/FrameWait.h"

// Windows 10 1803 and later; older systems refuse the flag and the timer falls back.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace tolvar {

namespace {

// Without the high-resolution timer a wait ends on the system's tick: 15.6 ms unless the tick
// is raised to 1 ms (timeBeginPeriod), and even then up to a tick late.
constexpr double kFineShareHighResolution = 0.6e-3;
constexpr double kFineShareTicked = 1.6e-3;
// The last stretch is yielded away: a timer set for less wakes too late too often.
constexpr double kYieldBelow = 0.2e-3;

// The timer and, where it falls back, the raised system tick: both held here alone, from
// construction to destruction.
class WindowsFrameWait final : public FrameWait {
  public:
    WindowsFrameWait() {
        LARGE_INTEGER frequency{};
        QueryPerformanceFrequency(&frequency);
        secondsPerCount = 1.0 / static_cast<double>(frequency.QuadPart);
        timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                       TIMER_ALL_ACCESS);
        if (timer) {
            highResolution = true;
            fineShare = kFineShareHighResolution;
            return;
        }
        tickRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
        timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        fineShare = kFineShareTicked;
    }

    ~WindowsFrameWait() override {
        if (timer) {
            CloseHandle(timer);
        }
        if (tickRaised) {
            timeEndPeriod(1);
        }
    }
    WindowsFrameWait(const WindowsFrameWait&) = delete;
    WindowsFrameWait& operator=(const WindowsFrameWait&) = delete;
    WindowsFrameWait(WindowsFrameWait&&) = delete;
    WindowsFrameWait& operator=(WindowsFrameWait&&) = delete;

    double now() const override {
        LARGE_INTEGER count{};
        QueryPerformanceCounter(&count);
        return static_cast<double>(count.QuadPart) * secondsPerCount;
    }

    void until(double deadline) override {
        // Most of the time in one sleep; then, with the high-resolution timer, sleeps of half
        // what is left; the last stretch yielded to other threads.
        while (true) {
            const double left = deadline - now();
            if (left <= 0.0) {
                return;
            }
            if (left > fineShare) {
                sleepFor(left - fineShare);
            } else if (highResolution && left > kYieldBelow) {
                sleepFor(left / 2.0);
            } else if (!SwitchToThread()) {
                YieldProcessor();
            }
        }
    }

  private:
    void sleepFor(double seconds) {
        // Relative due times are negative, in 100-nanosecond units.
        LARGE_INTEGER due{};
        due.QuadPart = -static_cast<LONGLONG>(seconds * 1e7);
        if (timer && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(timer, INFINITE);
        } else {
            Sleep(static_cast<DWORD>(seconds * 1000.0));
        }
    }

    HANDLE timer = nullptr;
    bool highResolution = false;
    bool tickRaised = false;
    double fineShare = kFineShareTicked;
    double secondsPerCount = 0.0;
};

}  // namespace

std::unique_ptr<FrameWait> makeFrameWait() { return std::make_unique<WindowsFrameWait>(); }

}  // namespace tolvar
