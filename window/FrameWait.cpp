/*
 * Sleeps, then spins up to the deadline; each sleep's overshoot sets the margin the next call
 * uses.
 */
#include "window/FrameWait.h"

namespace tolvar {

void SleepingFrameWait::until(double deadline) {
    const double wake = deadline - margin;
    if (wake > now()) {
        sleepUntil(wake);
        margin = nextWakeMargin(margin, now() - wake);
    }
    while (now() < deadline) {
        pause();
    }
}

}  // namespace tolvar
