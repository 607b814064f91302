#include <windows.h>
// windows.h first: timeapi.h needs its types.
#include <timeapi.h>

#include "window/FramePacer.h"
#include "window/FrameWait.h"

// Windows 10 1803 and later; older systems refuse the flag and the timer falls back.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace tolvar {

namespace {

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
            return;
        }
        // Without it a wait ends on the system's tick: 15.6 ms unless the tick is raised to
        // 1 ms, and even then up to a tick late, which the wake margin learns.
        tickRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
        timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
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
        const double wake = deadline - margin;
        const double left = wake - now();
        if (left > 0.0) {
            sleepFor(left);
            margin = nextWakeMargin(margin, now() - wake);
        }
        // The rest waited out holding the core, never yielding it: on a busy machine a yielded
        // core comes back on the scheduler's next tick, milliseconds later.
        while (now() < deadline) {
            YieldProcessor();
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
    bool tickRaised = false;
    double margin = kFirstWakeMargin;
    double secondsPerCount = 0.0;
};

}  // namespace

std::unique_ptr<FrameWait> makeFrameWait() { return std::make_unique<WindowsFrameWait>(); }

}  // namespace tolvar
