#include <windows.h>
// windows.h first: timeapi.h needs its types.
#include <timeapi.h>

#include <algorithm>
#include <vector>

#include "window/FramePacer.h"
#include "window/FrameWait.h"
#include "window/windows/WineQuirks.h"

// Windows 10 1803 and later; older systems refuse the flag and the timer falls back.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace tolvar {

namespace {

// ntdll's sleep in 100-nanosecond units, which Sleep calls with whole milliseconds.
using DelayExecution = LONG(NTAPI*)(BOOLEAN alertable, PLARGE_INTEGER interval);

// The timer and, where it falls back, the raised system tick: both held here alone, from
// construction to destruction.
class WindowsFrameWait final : public SleepingFrameWait {
  public:
    explicit WindowsFrameWait(const WineQuirks& wine) {
        LARGE_INTEGER frequency{};
        QueryPerformanceFrequency(&frequency);
        secondsPerCount = 1.0 / static_cast<double>(frequency.QuadPart);
        if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
            delayExecution = reinterpret_cast<DelayExecution>(
                reinterpret_cast<void*>(GetProcAddress(ntdll, "NtDelayExecution")));
        }
        timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                       TIMER_ALL_ACCESS);
        if (!timer) {
            // Without it a wait ends on the system's tick: 15.6 ms unless the tick is raised
            // to 1 ms, and even then up to a tick late, which the wake margin learns.
            tickRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
            timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        }
        if (wine.trySleeps()) {
            chooseSleep();
        }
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

  private:
    void sleepUntil(double wake) override {
        const double left = wake - now();
        if (left > 0.0) {
            sleepFor(left, byDelay);
        }
    }

    void pause() override { YieldProcessor(); }

    // Under Wine (WineQuirks::trySleeps): Windows ends a waitable timer's wait close to its
    // moment and NtDelayExecution on the system's tick, while Wine 8.0 ends the timer's on its
    // server's millisecond tick and NtDelayExecution sooner, in the process. The one the wake
    // margin must cover least, and so holds the core least, is found by trying both before the
    // first frame: a few milliseconds, or one tick where NtDelayExecution is coarse. Goes once
    // Wine's timer wakes as closely as its delay.
    void chooseSleep() {
        if (!timer || !delayExecution) {
            return;
        }
        constexpr double kTrial = 0.5e-3;
        constexpr int kTrials = 3;
        std::vector<double> timerLate;
        std::vector<double> delayLate;
        timerLate.reserve(kTrials);
        delayLate.reserve(kTrials);
        for (int i = 0; i < kTrials; ++i) {
            timerLate.push_back(timedSleep(kTrial, false));
        }
        const double timerWorst = *std::max_element(timerLate.begin(), timerLate.end());
        for (int i = 0; i < kTrials; ++i) {
            delayLate.push_back(timedSleep(kTrial, true));
            if (delayLate.back() > timerWorst) {
                break;  // one later wake-up decides: no second tick's wait
            }
        }
        byDelay = secondWakesCloser(timerLate, delayLate);
    }

    // How late a sleep of `seconds` by NtDelayExecution (`delay`) or by the timer woke.
    double timedSleep(double seconds, bool delay) {
        const double start = now();
        sleepFor(seconds, delay);
        return now() - start - seconds;
    }

    void sleepFor(double seconds, bool delay) {
        // Relative due times are negative, in 100-nanosecond units.
        LARGE_INTEGER due{};
        due.QuadPart = -static_cast<LONGLONG>(seconds * 1e7);
        if (delay) {
            delayExecution(FALSE, &due);
        } else if (timer && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(timer, INFINITE);
        } else {
            Sleep(static_cast<DWORD>(seconds * 1000.0));
        }
    }

    HANDLE timer = nullptr;
    DelayExecution delayExecution = nullptr;
    bool byDelay = false;  // sleeps by NtDelayExecution, else by the timer
    bool tickRaised = false;
    double secondsPerCount = 0.0;
};

}  // namespace

std::unique_ptr<FrameWait> makeFrameWait() {
    return std::make_unique<WindowsFrameWait>(WineQuirks::once());
}

}  // namespace tolvar
