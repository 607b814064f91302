#pragma once

#include <memory>

#include "window/FramePacer.h"

namespace tolvar {

// The platform's monotonic clock and a wait on it that is exact without holding a core: it
// sleeps until shortly before the moment, by as much as its sleeps have lately overshot
// (nextWakeMargin), and waits out the rest holding the core.
class FrameWait {
  public:
    FrameWait() = default;
    virtual ~FrameWait() = default;
    FrameWait(const FrameWait&) = delete;
    FrameWait& operator=(const FrameWait&) = delete;
    FrameWait(FrameWait&&) = delete;
    FrameWait& operator=(FrameWait&&) = delete;

    // Seconds on the monotonic clock, from an arbitrary start.
    virtual double now() const = 0;
    // Returns once now() reaches `deadline`; at once when it has passed.
    virtual void until(double deadline) = 0;
    // Called after each flip. Where a frame is shown only once the program yields to the
    // platform (the browser), it yields there until the next frame is due.
    virtual void shown() {}
};

// The wait of a platform that sleeps: until() sleeps until shortly before the deadline, by the
// wake margin its sleeps have lately needed, and waits out the rest holding the core. The
// platform gives the clock, the sleep and the processor's pause.
class SleepingFrameWait : public FrameWait {
  public:
    void until(double deadline) final;
    // The margin the next sleep ends by before its deadline (seconds).
    double wakeMargin() const { return margin; }

  protected:
    // Returns at `wake` on now()'s clock or later.
    virtual void sleepUntil(double wake) = 0;
    // A hint to the processor that this is a wait loop; it never yields the core: on a busy
    // machine a yielded core comes back on the scheduler's next tick, milliseconds later.
    virtual void pause() = 0;

  private:
    double margin = kFirstWakeMargin;
};

// The implementation of the platform this library is built for (one file per platform).
std::unique_ptr<FrameWait> makeFrameWait();

}  // namespace tolvar
